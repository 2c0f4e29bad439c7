// The frame-time measure against a numpy float32 replay of the same frames,
// and the few figures the reports rely on.
#include "Runtime/PerformanceReporting/PerformanceReportingRenderingInfo.h"

#include "Tests/Support/RunCommand.h"
#include "Tests/Support/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <vector>

using VorlaEngine::Analytics::PerformanceReportingRenderingInfo;

namespace
{
    const uint32_t kBins = PerformanceReportingRenderingInfo::kBinCount;

    // The bit pattern of a float as an integer: 1.0f gives 1065353216. Compared this way floats
    // must agree exactly, infinity needs no special text, and no digits are lost between C++ and
    // Python. The memcpy avoids the undefined behaviour of reading a float through an integer
    // pointer.
    uint32_t Bits(float value)
    {
        uint32_t bits;
        std::memcpy(&bits, &value, sizeof(bits));
        return bits;
    }

    // A run of identical frames. Replay measures it count times, and PythonReplay writes it as one
    // line of the reference's input.
    struct FrameRun
    {
        float time;
        uint32_t count;
        uint32_t drawCalls;
        uint32_t batches;
    };

    using State = std::map<std::string, std::vector<uint64_t>>;

    // The reference's final state after the same runs of frames.
    State PythonReplay(int rate, float minimumSpan, const std::vector<FrameRun>& runs, bool wrap = false)
    {
        const std::string folder = MakeTestFolder("perf-measure");
        const std::string path = folder + "/frames.txt";
        {
            std::ofstream file(path);
            // The rate and span come first, then one line per run. The script depends on this
            // order. Floats go as bit patterns because a stream prints six significant digits by
            // default, which would turn 1/60 into a different float.
            file << rate << ' ' << Bits(minimumSpan) << '\n';
            for (const FrameRun& run : runs)
                file << Bits(run.time) << ' ' << run.count << ' ' << run.drawCalls << ' ' << run.batches << '\n';
        }
        int status = 0;
        const std::string out = RunCommand(std::string(VORLA_NUMPY_PYTHON) + " " + VORLA_SOURCE_DIR +
                                               "/Tests/Runtime/PerformanceReporting/measure_reference.py " + path +
                                               (wrap ? " wrap" : ""),
                                           &status);
        EXPECT_EQ(status, 0) << out;
        State state;
        std::istringstream lines(out);
        std::string line;
        // Each output line is a key followed by whole numbers, and the numbers of a repeated key
        // are appended to the earlier ones.
        while (std::getline(lines, line))
        {
            std::istringstream fields(line);
            std::string key;
            fields >> key;
            uint64_t value;
            // Extraction stops at the end of the line or at the first word that is not a number. A
            // key without numbers makes no entry, so an error text from the script ends up as
            // missing keys in ExpectSameState.
            while (fields >> value)
                state[key].push_back(value);
        }
        return state;
    }

    // Expects a newly built info, because the reference starts from the rate alone and knows
    // nothing of earlier frames. The keys below must be spelled as the script prints them.
    State Replay(PerformanceReportingRenderingInfo& info, float minimumSpan, const std::vector<FrameRun>& runs)
    {
        for (const FrameRun& run : runs)
        {
            for (uint32_t i = 0; i < run.count; ++i)
                info.Measure(run.time, minimumSpan, run.drawCalls, run.batches);
        }
        State state;
        for (uint32_t i = 0; i < kBins; ++i)
        {
            state["edges"].push_back(Bits(info.GetBinEdges()[i]));
            state["bins"].push_back(info.GetFrameBins()[i]);
            state["worst"].push_back(info.GetWorstBins()[i]);
        }
        state["target_bin"] = {info.GetTargetBin()};
        state["window_size"] = {info.GetWindowSize()};
        state["target_time"] = {Bits(info.GetTargetFrameTime())};
        state["dropped"] = {info.GetDroppedFrames()};
        state["worst_dropped"] = {info.GetWorstDroppedFrames()};
        state["counter"] = {info.GetFrameCounter()};
        state["position"] = {info.GetWritePosition()};
        state["span"] = {Bits(info.GetSpan())};
        state["draws"] = {Bits(info.GetDrawCallAverage())};
        state["batches"] = {Bits(info.GetBatchAverage())};
        return state;
    }

    // Walks only our keys, so the reference may hold more, such as "copies". Comparing whole
    // vectors checks their lengths as well. A missing key ends this function, not the calling
    // test.
    void ExpectSameState(const State& ours, const State& reference, const std::string& label)
    {
        for (const auto& [key, values] : ours)
        {
            auto found = reference.find(key);
            ASSERT_NE(found, reference.end()) << label << ": the reference has no " << key;
            EXPECT_EQ(values, found->second) << label << ": " << key;
        }
    }
}

TEST(PerformanceMeasure, AtSixtyFramesTheTargetBinIs24AndTheWindowHoldsTwoMinutes)
{
    PerformanceReportingRenderingInfo info(60);
    // Bin 24 covers 0.0165 to 0.017 s, and 1/60 s (0.01667) falls between those edges. The window
    // has 60 x 120 = 7200 entries and starts out filled with target frames, all counted in bin 24.
    EXPECT_EQ(info.GetTargetBin(), 24u);
    EXPECT_EQ(info.GetWindowSize(), 7200u);
    EXPECT_EQ(info.GetFrameBins()[24], 7200u);
    EXPECT_FLOAT_EQ(info.GetBinEdges()[23], 0.0165f);
    EXPECT_FLOAT_EQ(info.GetBinEdges()[24], 0.017f);
    // An infinite last edge gives even the longest frame a bin.
    EXPECT_TRUE(std::isinf(info.GetBinEdges()[119]));
    uint64_t total = 0;
    for (uint32_t i = 0; i < kBins; ++i)
        total += info.GetFrameBins()[i] + info.GetWorstBins()[i];
    // With 7200 already found in bin 24, this total proves that the other frame bins and the whole
    // worst copy start at zero.
    EXPECT_EQ(total, 7200u);
}

TEST(PerformanceMeasure, RatesBelowOneBuildForSixty)
{
    // Used as they stand, 0 would divide by zero and -1 would give a negative frame time. A rate
    // of 1 is taken as given, as a later test shows.
    for (int rate : {-1, 0})
    {
        PerformanceReportingRenderingInfo info(rate);
        EXPECT_EQ(info.GetTargetBin(), 24u) << rate;
        EXPECT_EQ(info.GetWindowSize(), 7200u) << rate;
        EXPECT_EQ(info.GetFrameBins()[24], 7200u) << rate;
        EXPECT_EQ(info.GetTargetFrameTime(), 1.0f / 60.0f) << rate;
    }
}

TEST(PerformanceMeasure, OneFrameWeighsItsTimeInTargetFramesAndCountsWhatItDropped)
{
    // The weight is the time divided by the target time, cut to a whole number and at least 1: 0.1
    // s weighs 6, and 0.004 s still weighs 1. Dropped frames are worked out separately, so they
    // are not always the weight less one: 0.05 s weighs 3 but drops 1. A NaN goes to the last bin
    // with weight 1 and drops nothing.
    struct Case
    {
        float time;
        uint32_t bin;
        uint32_t weight;
        uint32_t dropped;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // 0.05 s drops 1, not 2: (0.05 - 1/60) / (1/60) is just below 2 in single precision.
    const Case cases[] = {
        {0.004f, 0, 1, 0},     {1.0f / 60.0f, 24, 1, 0}, {0.1f, 78, 6, 5},
        {0.05f, 61, 3, 1},     {5.0f, 119, 299, 298},    {nan, 119, 1, 0},
    };
    for (const Case& c : cases)
    {
        PerformanceReportingRenderingInfo info(60);
        // Bin 24 already holds 7200, so only the growth is compared: one target frame takes it to
        // 7201.
        const uint32_t before = info.GetFrameBins()[c.bin];
        info.Measure(c.time, 1.0f, 0, 0);
        EXPECT_EQ(info.GetFrameBins()[c.bin] - before, c.weight) << c.time;
        EXPECT_EQ(info.GetDroppedFrames(), c.dropped) << c.time;
        EXPECT_EQ(info.FindBin(c.time), c.bin) << c.time;
    }
}

TEST(PerformanceMeasure, NoCopyIsTakenInTheFirstSecondHoweverManyFramesDrop)
{
    // The wait is counted in measured frame time, not clock time. Nine frames stay below the
    // minimum span of 1 s passed to Measure, so the worst copy must remain empty despite the
    // drops.
    PerformanceReportingRenderingInfo info(60);
    // Nine frames of 0.1 s: 45 dropped frames, 0.9 s of frames.
    for (int i = 0; i < 9; ++i)
        info.Measure(0.1f, 1.0f, 0, 0);
    EXPECT_EQ(info.GetDroppedFrames(), 45u);
    EXPECT_EQ(info.GetWorstDroppedFrames(), 0u);
    for (uint32_t i = 0; i < kBins; ++i)
        ASSERT_EQ(info.GetWorstBins()[i], 0u) << i;
}

// Mixed frames, against the numpy replay: edges, bins, window position, dropped
// counts, the worst copy, the span and both averages, bit for bit.
TEST(PerformanceMeasure, MixedFramesMatchTheFloat32Replay)
{
    struct Case
    {
        const char* label;
        int rate;
        float minimumSpan;
        std::vector<FrameRun> runs;
    };
    // At 30 frames a second the window has 3600 entries, so the 3840 frames of the third case
    // replace the oldest 240. A minimum span of 0 in the fourth removes the wait before the first
    // copy, and the rate of -1 in the last is built as 60.
    const std::vector<Case> cases = {
        {"steady then a stall", 60, 1.0f, {{1.0f / 60.0f, 200, 10, 4}, {0.25f, 8, 120, 30}, {0.016f, 400, 7, 3}}},
        {"a worse stretch later", 60, 1.0f, {{0.033f, 300, 1, 1}, {0.0169f, 90, 2, 2}, {0.07f, 150, 3, 3}, {0.04f, 50, 9, 9}}},
        {"the window turns over", 30, 1.0f, {{0.034f, 3700, 5, 2}, {0.1f, 40, 6, 1}, {0.02f, 100, 0, 0}}},
        {"fast frames and no span", 120, 0.0f, {{0.004f, 500, 1, 1}, {0.0091f, 300, 2, 1}, {0.5f, 3, 4, 4}}},
        {"an unlimited rate", -1, 1.0f, {{0.0166f, 150, 3, 3}, {0.2f, 20, 3, 3}, {2.0f, 2, 3, 3}}},
    };
    for (const Case& c : cases)
    {
        // A new object for each case, since counts left from the case before would not be in the
        // reference.
        PerformanceReportingRenderingInfo info(c.rate);
        const State ours = Replay(info, c.minimumSpan, c.runs);
        const State reference = PythonReplay(c.rate, c.minimumSpan, c.runs);
        ExpectSameState(ours, reference, c.label);
        // Every case reaches a worst stretch, so the copy is compared too.
        ASSERT_EQ(reference.count("copies"), 1u) << c.label;
        EXPECT_GE(reference.at("copies")[0], 1u) << c.label;
    }
}

// The oldest entry goes out with the current frame's weight: when the bin (or
// the dropped count) holds less than that, it empties instead of wrapping to
// about 4 x 10^9.
TEST(PerformanceMeasure, AWindowTurningOverUnderHeavierFramesNeverWraps)
{
    // At one frame a second the target bin is 116; frames of 1.1 s fill bin
    // 117 with weight 1 each, then frames of 5 s take it out five at a time.
    const std::vector<FrameRun> runs = {{1.1f, 130, 0, 0}, {5.0f, 200, 0, 0}};
    PerformanceReportingRenderingInfo info(1);
    // The window is only 120 entries long here, so the 130 frames of 1.1 s already turn it over
    // before the heavier frames arrive.
    ASSERT_EQ(info.GetTargetBin(), 116u);
    ASSERT_EQ(info.GetWindowSize(), 120u);
    const State ours = Replay(info, 1.0f, runs);
    ExpectSameState(ours, PythonReplay(1, 1.0f, runs), "rate 1");
    for (uint32_t i = 0; i < kBins; ++i)
    {
        // 120 frames of weight 5 make 600, so 1200 leaves room for correct counts yet catches a
        // wrapped one.
        EXPECT_LE(info.GetFrameBins()[i], 1200u) << i;
        EXPECT_LE(info.GetWorstBins()[i], 1200u) << i;
    }
    // A 5 s frame drops 4 at this rate, so a full window holds 480.
    EXPECT_LE(info.GetDroppedFrames(), 1000u);
    EXPECT_LE(info.GetWorstDroppedFrames(), 1000u);

    // The unchecked subtraction would have sent wrapped counts: the case shows the fault.
    const State wrapped = PythonReplay(1, 1.0f, runs, true);
    uint64_t largest = 0;
    for (uint64_t count : wrapped.at("bins"))
        largest = std::max(largest, count);
    // Taking 5 from an unsigned 32-bit count of 2 gives 4294967293. Should the runs be changed so
    // that no bin runs short, this fails, and the limits above can't pass for want of a real case.
    EXPECT_GT(largest, 4000000000u);
}
