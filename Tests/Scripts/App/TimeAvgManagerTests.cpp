// Time averaging over the plug-in's lists and the engine's frame steps:
// sample timing, the 20000-sample stop, statistics, the pause while the
// meter's ID is missing, stops by hand, by the limit and by a silent meter,
// and a writer that keeps failing.
#include "Scripts/App/TimeAvgManager.h"

#include "Runtime/Utilities/SystemInfo.h"
#include "Tests/Scripts/App/AveragingScreenTestSupport.h"

#include <unistd.h>

using namespace App;
using namespace AppTests;
using namespace VorlaEngineScripts;

namespace
{
const char* const kId = "0000D431";

struct TimeTest : AppScreenTest
{
    TimeAvgManagerScript* time = nullptr;
    ScreenParts parts{};
    // The same two objects that time->stopObjects holds. SetUp shows the first and hides the
    // second; a stopped record leaves them the other way round.
    std::vector<GameObjectScript*> stops;

    void SetUp() override
    {
        AppScreenTest::SetUp();
        time = reinterpret_cast<TimeAvgManagerScript*>(NewScreen("TimeAvgManager", "time"));
        parts = MakeScreenParts(*this);
        parts.Into(time);
        time->timeText = parts.counter;
        time->deviceId = dravik_string_new(kId);
        DravikArray* array = dravik_array_new(dravik_class_from_type(dravik_type_from_name("VorlaEngine.GameObject", nullptr)), 2);
        for (uint32_t i = 0; i < 2; ++i)
        {
            stops.push_back(NewObject("stop"));
            Show(stops.back(), i == 0);
            dravik_array_set_ref(array, i, &stops.back()->base.header);
        }
        time->stopObjects = array;
        // The meter is heard before a test starts its record, so the ID is already listed with a
        // reading.
        Hear(kId, Line("54321", "3", "C"));
    }
    // One frame of that step, then the screen's Update.
    std::string Step(float seconds)
    {
        // Tick comes first, because Update works with the frame time it sets.
        Tick(seconds);
        // The result is the class name of an exception that left Update, or an empty string when
        // there was none.
        return Call(time, "TimeAvgManager", "Update");
    }
    std::string TimeText() { return LabelText(parts.counter); }
};
} // namespace

TEST_F(TimeTest, SamplesComeEachWholeSecondOnePerFrame)
{
    TimeAvgStartRecord(time);
    EXPECT_EQ(TimeText(), "Time: 0 s");
    // 0.25 has an exact binary form, so three frames give 0.75 s and the fourth lands on 1.0 s
    // with no rounding.
    for (int i = 0; i < 3; ++i)
        Step(0.25f);
    EXPECT_EQ(time->sampleCount, 0);
    EXPECT_EQ(TimeText(), "Time: 0 s");
    Step(0.25f);
    EXPECT_EQ(time->sampleCount, 1) << "at 1 s";
    EXPECT_EQ(TimeText(), "Time: 1 s");
    // A long frame is caught up one sample at a time: 1.9 + 1.2 = 3.1 s makes three samples due
    // while one is taken. This frame takes the second, the next one the third, though it adds no
    // time, and the one after finds nothing due.
    time->elapsed = 1.9f;
    Step(1.2f);
    EXPECT_EQ(time->sampleCount, 2) << "3.1 s: sample 2 now";
    Step(0.0f);
    EXPECT_EQ(time->sampleCount, 3) << "sample 3 the next frame";
    Step(0.0f);
    EXPECT_EQ(time->sampleCount, 3);
    EXPECT_EQ(TimeText(), "Time: 3 s");
}

TEST_F(TimeTest, StatisticsOfMarkedSamplesAndCo2)
{
    TimeAvgStartRecord(time);
    const struct
    {
        const char* velocity;
        const char* co2;
    } samples[] = {{"10", "400"}, {"#99", "401"}, {"20", "403"}};
    for (const auto& sample : samples)
    {
        Hear(kId, Line("54321", "3", "C", sample.velocity, "120.5", "25.0", "50.0", sample.co2));
        Step(1.0f);
    }
    EXPECT_EQ(time->sampleCount, 3);
    // A marked value counts as 0 and stays in the average: velocity gives (10 + 0 + 20) / 3 = 10
    // with a minimum of 0. CO2 gives 1204 / 3 = 401.33, shown as 401.
    EXPECT_EQ(LabelText(parts.values[kVelocity]), "20\nAVG 10  MIN 0  MAX 20");
    EXPECT_EQ(LabelText(parts.values[kCo2]), "403\nAVG 401  MIN 400  MAX 403");
    // This line hides the CO2 and humidity rows, yet its sample still goes into the CO2 list,
    // which grows from 3 to 4.
    Hear(kId, Line("54321", "1", "C"));
    Step(1.0f);
    EXPECT_FALSE(Active(parts.rows[kCo2]) || Active(parts.rows[kHumidity]));
    EXPECT_EQ(dravik_list_count(time->lists.values[kCo2]), 4) << "every sample holds all seven";
}

TEST_F(TimeTest, TheMissingIdPausesTheRecordWithALogLineEachFrame)
{
    TimeAvgStartRecord(time);
    Step(1.0f);
    ClearMeters();
    for (int i = 0; i < 3; ++i)
        Step(1.0f);
    EXPECT_EQ(log->Count("TimeAvgManager: the chosen meter is not in the device list"), 3u);
    EXPECT_EQ(time->sampleCount, 1);
    // Paused frames add no time. Had they counted, elapsed would stand at 4.0 and samples would
    // fall due for seconds in which nothing was heard.
    EXPECT_EQ(time->elapsed, 1.0f);
    Hear(kId, Line("54321", "3", "C"));
    Step(1.0f);
    EXPECT_EQ(time->sampleCount, 2) << "the record goes on";
}

TEST_F(TimeTest, TheTwentyThousandthSampleStopsTheRecordTheNextFrame)
{
    TimeAvgStartRecord(time);
    const std::vector<std::string> fields = SplitLine(Line("54321", "3", "C"));
    // Filling the lists directly saves 19999 frames. sampleCount and elapsed are then set to
    // match, because AddSample is given the lists and not the screen.
    for (int i = 0; i < kMaxSamples - 1; ++i)
        AddSample(time->lists, fields);
    time->sampleCount = kMaxSamples - 1;
    // 19999.5 s plus the 0.5 s frame is exactly 20000 s, so the last sample falls due in this one
    // step.
    time->elapsed = static_cast<float>(kMaxSamples - 1) + 0.5f;
    Step(0.5f);
    EXPECT_EQ(time->sampleCount, kMaxSamples);
    // The frame that takes sample 20000 leaves the record running. The next one meets the full
    // count, saves and stops without taking a sample 20001.
    EXPECT_TRUE(time->recording);
    EXPECT_TRUE(Files().empty());
    Step(1.0f);
    EXPECT_FALSE(time->recording);
    const std::vector<std::string> files = Files();
    ASSERT_EQ(files.size(), 2u);
    const std::string report = Read(files[0]);
    EXPECT_NE(report.find("Samples: 20000\n"), std::string::npos);
    EXPECT_NE(report.find("\n20000,"), std::string::npos);
    EXPECT_EQ(report.find("\n20001,"), std::string::npos);
    EXPECT_FALSE(Active(stops[0]));
    EXPECT_TRUE(Active(stops[1]));
}

TEST_F(TimeTest, ASilentMeterEndsTheRecordWithASaveAndASecondStopSavesAgain)
{
    TimeAvgStartRecord(time);
    Step(1.0f);
    Step(1.0f);
    // An ID that is gone pauses the record; a listed one that is flagged absent ends it, and the
    // next frame saves the two samples.
    SetPresent(kId, false);
    EXPECT_EQ(Step(1.0f), "");
    EXPECT_FALSE(time->recording);
    EXPECT_TRUE(Active(parts.lostNotice));
    EXPECT_EQ(Files().size(), 2u);
    Hear(kId, Line("54321", "3", "C"));
    Step(1.0f);
    EXPECT_TRUE(Active(parts.lostNotice)) << "kept until a reset or start";
    // Stopping does not empty the sample lists, so a second stop writes another pair of files
    // beside the first.
    TimeAvgStopRecord(time);
    EXPECT_EQ(Files().size(), 4u) << "the same samples again";
    TimeAvgReset(time);
    Step(1.0f);
    EXPECT_FALSE(Active(parts.lostNotice));
    EXPECT_EQ(LabelText(parts.values[kVelocity]), "5.25") << "idle: the live view";
}

TEST_F(TimeTest, AStopWithoutSamplesWritesNothingAndOneWithoutTheIdUsesTheLastLine)
{
    TimeAvgStartRecord(time);
    TimeAvgStopRecord(time);
    EXPECT_FALSE(time->recording);
    EXPECT_TRUE(Files().empty());
    TimeAvgStartRecord(time);
    // The record starts while the last line still reads 54321. The next frame samples the 777
    // line, and once the meters are cleared the stop can take 777 for the file name just from the
    // line the record kept.
    Hear(kId, Line("777", "2", "F"));
    Step(1.0f);
    ClearMeters();
    TimeAvgStopRecord(time);
    const std::vector<std::string> files = Files();
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0], "777-000-2637.txt");
}

TEST_F(TimeTest, AFailingWriterEndsTheRecordOnLossAndIsNotRetried)
{
    BlockReports("54321");
    TimeAvgStartRecord(time);
    Step(1.0f);
    SetPresent(kId, false);
    // The exception leaves Update, but the record is already off and the stop objects are
    // switched, so later frames do not try to write again.
    EXPECT_EQ(Step(1.0f), "System.IO.IOException");
    EXPECT_FALSE(time->recording);
    EXPECT_FALSE(Active(stops[0]));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Step(1.0f), "");
    EXPECT_TRUE(Active(parts.lostNotice));
}

TEST_F(TimeTest, AMetricLineWithoutAVolumeMarkerGivesRowsOnlyAndAnEmptyCompanion)
{
    TimeAvgStartRecord(time);
    Hear(kId, Line("54321", "1", "C", "5.25", "120.5", "25.0", "50.0", "400", "XYZ"));
    Step(1.0f);
    Step(1.0f);
    TimeAvgStopRecord(time);
    const std::vector<std::string> files = Files();
    ASSERT_EQ(files.size(), 2u);
    const std::string report = Read(files[0]);
    // There is no heading here: the report opens with the line break in front of row 1.
    EXPECT_EQ(report.substr(0, 3), "\n1,") << report;
    EXPECT_NE(report.find("\n2,"), std::string::npos);
    EXPECT_EQ(report.find("Time averaging"), std::string::npos);
    EXPECT_EQ(Read(files[1]), "\n");
}
