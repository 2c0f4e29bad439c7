// The three performance events as a server reads them (Python's json, base64
// and struct), from the envelope the connect client sends.
#include "Runtime/PerformanceReporting/PerformanceReportingEvents.h"
#include "Runtime/PerformanceReporting/PerformanceReportingRenderingInfo.h"

#include "Tests/Support/RunCommand.h"
#include "Tests/Support/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace VorlaEngine::Analytics;
using VorlaEngine::CloudWebService::CloudServiceEvent;

namespace
{
    // Larger than 32 bits can hold (4294967295 at most), so a timestamp cut short on its way to
    // the server would not read back as the same number.
    const uint64_t kStamp = 1767139200123ull;

    // Takes the event by non-const reference because it overwrites the timestamp. With kStamp in
    // place of a clock value, the expected lines can name the whole text, "ts" included. Call the
    // event's setters first, since the text is made here.
    std::string Envelope(CloudServiceEvent& event)
    {
        event.SetTimestamp(kStamp);
        core::string text;
        event.ToJsonString(text, kPerformanceEventVersion, kPerformanceServiceName);
        return text.c_str();
    }

    // One line per event, as events_reference.py prints it.
    std::vector<std::string> PythonRead(const std::vector<std::string>& lines)
    {
        const std::string folder = MakeTestFolder("perf-events");
        const std::string path = folder + "/events.txt";
        {
            // Binary mode keeps '\n' a single byte on Windows too. The inner scope closes and
            // flushes the file before the Python process opens it.
            std::ofstream file(path, std::ios::binary);
            for (const std::string& line : lines)
                file << line << '\n';
        }
        int status = 0;
        const std::string out = RunCommand(std::string(VORLA_NUMPY_PYTHON) + " " + VORLA_SOURCE_DIR +
                                               "/Tests/Runtime/PerformanceReporting/events_reference.py " + path,
                                           &status);
        // EXPECT and not ASSERT, because gtest's ASSERT macros need a function returning void. A
        // failed run still returns whatever was printed, so callers assert the number of lines
        // before they index into them.
        EXPECT_EQ(status, 0) << out;
        std::vector<std::string> read;
        std::istringstream stream(out);
        std::string line;
        while (std::getline(stream, line))
            read.push_back(line);
        return read;
    }

    // Reads kBinCount values, so the array must hold at least that many. The result is in decimal
    // with commas between: bins 0, 3, 1 give "0,3,1".
    std::string Counts(const uint32_t* bins)
    {
        std::string text;
        for (uint32_t i = 0; i < RenderingInfoEvent::kBinCount; ++i)
            text += (i ? "," : "") + std::to_string(bins[i]);
        return text;
    }
}

TEST(PerformanceEvents, TypeNamesAndFlags)
{
    RenderingInfoEvent rendering;
    SceneLoadTimeEvent scene;
    StartupTimeEvent startup;
    EXPECT_EQ(std::string(rendering.GetName().c_str()), "renderingInfo");
    EXPECT_EQ(std::string(scene.GetName().c_str()), "sceneLoadingTime");
    EXPECT_EQ(std::string(startup.GetName().c_str()), "startupTime");
    EXPECT_EQ(rendering.GetFlags(), 0u);
    EXPECT_EQ(scene.GetFlags(), 0u);
    EXPECT_EQ(startup.GetFlags(), 1u);
}

TEST(PerformanceEvents, ARenderingInfoCarriesTheWorstBinsAsBase64AndALineFeed)
{
    // Before any copy: 480 zero bytes are 640 "A", then the line feed.
    PerformanceReportingRenderingInfo fresh(60);
    // The 480 bytes divide evenly by 3: 160 groups of 4 characters make 640, with no "=" padding
    // at the end.
    RenderingInfoEvent empty;
    empty.SetFrameStats(fresh.GetWorstBins(), fresh.GetWorstDroppedFrames(), fresh.GetDrawCallAverage(),
                        fresh.GetBatchAverage());
    const std::string emptyLine = Envelope(empty);
    // In the JSON text the line feed is the two characters backslash and n. A raw one would split
    // the envelope in two in the file PythonRead writes, which holds one event per line.
    EXPECT_NE(emptyLine.find("\"frame_bins\":\"" + std::string(640, 'A') + "\\n\",\"frame_drops\":0,"), std::string::npos)
        << emptyLine;

    // After a stall, the copy with large counts in every byte position.
    PerformanceReportingRenderingInfo info(60);
    // Frames 0, 50, 100, 150, 200 and 250 stall for 0.3 s and the other 294 last 0.0171 s, about
    // 6.8 s in all. That is well past the minimum span of 1 s, so a worst copy can be taken.
    for (int i = 0; i < 300; ++i)
        info.Measure(i % 50 == 0 ? 0.3f : 0.0171f, 1.0f, 250, 90);
    uint32_t bins[RenderingInfoEvent::kBinCount];
    // The four bytes of the added value all differ, so a swapped byte order decodes to another
    // number, and its top bit is set, so a signed read would come out negative.
    for (uint32_t i = 0; i < RenderingInfoEvent::kBinCount; ++i)
        bins[i] = info.GetWorstBins()[i] + (i == 7 ? 0xA1B2C3D4u : 0u);
    RenderingInfoEvent stall;
    // The averages are cut, not rounded: 37.9 must arrive as 37 and 12.2 as 12.
    stall.SetFrameStats(bins, info.GetWorstDroppedFrames(), 37.9f, 12.2f);

    const std::vector<std::string> read = PythonRead({emptyLine, Envelope(stall)});
    ASSERT_EQ(read.size(), 2u);
    const uint32_t zeros[RenderingInfoEvent::kBinCount] = {};
    EXPECT_EQ(read[0], "perf.renderingInfo.v1 ts=" + std::to_string(kStamp) + " frame_bins=640:" + Counts(zeros) +
                           " frame_drops=0 draw_calls=0 batches=0");
    EXPECT_EQ(read[1], "perf.renderingInfo.v1 ts=" + std::to_string(kStamp) + " frame_bins=640:" + Counts(bins) +
                           " frame_drops=" + std::to_string(info.GetWorstDroppedFrames()) +
                           " draw_calls=37 batches=12");
    // Shows that a copy really was taken. Without one the dropped count would be 0 and the
    // comparison above would prove little.
    EXPECT_GT(info.GetWorstDroppedFrames(), 0u);
}

TEST(PerformanceEvents, SceneTimesAreNanosecondsAndStartUpTimesMicrosecondsWithZeroMembersAbsent)
{
    SceneLoadTimeEvent scene;
    // Times go in as milliseconds and come out multiplied by 10^6: 12.5 becomes 12500000 and 3.25
    // becomes 3250000. The 0.0 still reads back as integrate_time=0, unlike a zero in the start-up
    // event, which leaves its member out.
    scene.SetSceneLoad("Measure", 2, 12.5f, 0.0f, 3.25f, 1500.75f);
    SceneLoadTimeEvent negative;
    // A negative time must read as 0, because converting a negative float to an unsigned integer
    // is undefined in C++. The 0.001 ms becomes 1000.
    negative.SetSceneLoad("", 0, -1.0f, 0.001f, 0.0f, 0.0f);

    StartupTimeEvent startup;
    startup.SetGraphicsTimingInfo(0.25);
    // The arguments are the assemblies time, then the domain time. The 0.0 is why the expected
    // line has no domain_done between gfx_done and assemblies_done.
    startup.SetAssembliesTimingInfo(1.5, 0.0);
    startup.SetSceneTimingInfo(2.5, 0.0, 3.75);

    // A long start-up keeps whole microseconds (single precision would not);
    // a time below one microsecond truncates to 0 and is absent.
    StartupTimeEvent late;
    late.SetGraphicsTimingInfo(1234.567891);
    // 0.5 microseconds truncates to 0 and drops assemblies_done, while exactly 1 microsecond is
    // the smallest time that stays, as domain_done=1.
    late.SetAssembliesTimingInfo(0.0000005, 0.000001);
    // A day in microseconds, 86400123456, does not fit in 32 bits, so this also checks that the
    // member is 64 bits wide.
    late.SetSceneTimingInfo(0.0, 0.0, 86400.123456);

    const std::vector<std::string> read =
        PythonRead({Envelope(scene), Envelope(negative), Envelope(startup), Envelope(late)});
    ASSERT_EQ(read.size(), 4u);
    const std::string ts = " ts=" + std::to_string(kStamp);
    // In single precision 1500.75 ms x 10^6 is 1500749952.
    EXPECT_EQ(read[0], "perf.sceneLoadingTime.v1" + ts +
                           " scene_name=\"Measure\" scene_index=2 background_time=12500000 integrate_time=0"
                           " ts_integrate_time=3250000 total_time=" +
                           std::to_string(static_cast<uint64_t>(1500.75f * 1000000.0f)));
    EXPECT_EQ(read[1], "perf.sceneLoadingTime.v1" + ts +
                           " scene_name=\"\" scene_index=0 background_time=0 integrate_time=1000"
                           " ts_integrate_time=0 total_time=0");
    EXPECT_EQ(read[2], "perf.startupTime.v1" + ts + " gfx_done=250000 assemblies_done=1500000 first_scene=2500000"
                                                    " scene_done=3750000");
    EXPECT_EQ(read[3], "perf.startupTime.v1" + ts + " gfx_done=1234567891 domain_done=1 scene_done=86400123456");
}
