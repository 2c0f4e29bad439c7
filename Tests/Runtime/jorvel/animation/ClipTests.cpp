// Streamed, dense and constant clip sampling; the streamed cubics against a
// numpy reader of the same key stream, and crafted streams that lie.
#include "Runtime/jorvel/animation/Clip.h"
#include "Runtime/jorvel/memory/JorvelAllocator.h"
#include "Tests/Support/AnimationAssets.h"
#include "Tests/Support/RunCommand.h"
#include "Tests/Support/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

using namespace jorvel::animation;
using jorvel_test::ClipBlob;
using jorvel_test::ClipBuilder;

namespace
{
JorvelAllocator g_Allocator(kMemAnimation);

struct Sampler
{
    explicit Sampler(const Clip& c) : clip(c)
    {
        memory = CreateClipMemory(clip, GetClipCurveCount(clip), g_Allocator);
        output = CreateClipOutput(clip, g_Allocator);
    }
    ~Sampler()
    {
        DestroyClipMemory(memory, g_Allocator);
        DestroyClipOutput(output, g_Allocator);
    }
    std::vector<float> At(float time)
    {
        ClipInput input;
        input.m_Time = time;
        EvaluateClip(clip, input, *memory, *output);
        return std::vector<float>(output->m_Values.Get(), output->m_Values.Get() + output->m_Count);
    }
    const Clip& clip;
    ClipMemory* memory;
    ClipOutput* output;
};

// Six curves (one block of four and two single lanes), keys at uneven times,
// every curve keyed by the first frame, the last frame past every sample.
ClipBuilder SixCurveStream()
{
    ClipBuilder b;
    b.streamedCurves = 6;
    std::vector<jorvel_test::StreamedKey> first;
    for (uint32_t c = 0; c < 6; ++c)
        first.push_back({c, 0.5f * c - 1.0f, 0.25f * c, -1.5f + c, 0.1f * c});
    b.Frame(0.0f, first);
    b.Frame(0.25f, {{2, 3.0f, -2.0f, 1.0f, 0.5f}, {5, -1.0f, 0.0f, 2.0f, -0.25f}});
    b.Frame(0.5f, {{0, 1.0f, 1.0f, 1.0f, 1.0f}});
    b.Frame(0.75f, {{1, -2.0f, 0.5f, 0.0f, 3.0f}, {4, 0.0f, 0.0f, 0.0f, 7.0f}, {5, 1.0f, 2.0f, 3.0f, 4.0f}});
    b.Frame(1000.0f, {{0, 0, 0, 0, 0}});
    return b;
}

TEST(StreamedClip, CubicsMatchNumpyForwardAndBackward)
{
    const ClipBuilder builder = SixCurveStream();
    const ClipBlob blob = builder.Build();
    const std::vector<float> times = {0.0f, 0.1f, 0.25f, 0.3f, 0.6f, 0.2f, 0.75f, 0.9f, 0.4f, 1.5f, 0.0f};
    const std::string folder = MakeTestFolder("streamed-clip");
    std::ofstream(folder + "/stream.bin", std::ios::binary)
        .write(reinterpret_cast<const char*>(builder.stream.data()), 4 * builder.stream.size());
    std::ostringstream command;
    command << VORLA_NUMPY_PYTHON << " '" VORLA_SOURCE_DIR "/Tests/Runtime/jorvel/animation/streamed_clip_reference.py' '" << folder
            << "/stream.bin' 6";
    for (float t : times)
        command << ' ' << t;
    int status = -1;
    std::istringstream reference(RunCommand(command.str(), &status));
    ASSERT_EQ(status, 0);

    Sampler sampler(blob.clip());
    for (float t : times)
    {
        const std::vector<float> values = sampler.At(t);
        for (size_t c = 0; c < values.size(); ++c)
        {
            double expected = 0.0;
            ASSERT_TRUE(reference >> expected) << t;
            EXPECT_NEAR(values[c], expected, 1e-5 * (1.0 + std::fabs(expected))) << "time " << t << " curve " << c;
        }
    }
}

TEST(StreamedClip, CursorReadsOnlyNewFramesAndRestartsOnlyBackward)
{
    ClipBuilder builder = SixCurveStream();
    ClipBlob blob = builder.Build();
    Clip& clip = blob.clip();
    Sampler sampler(clip);
    const std::vector<float> atHalf = sampler.At(0.5f);
    const uint32_t cursor = sampler.memory->m_StreamedClipCache.m_ReadByteOffset;

    // Consumed frames are not read again while time goes forward or stays.
    uint32_t* words = clip.m_StreamedClip.m_Data.Get();
    words[2 + 4] = ClipBuilder::Bits(42.0f); // the constant term of curve 0's first key
    words[0] = ClipBuilder::Bits(0.0f);
    const uint32_t frame05 = 2 + 6 * 5 + 2 + 2 * 5;
    words[frame05 + 2 + 4] = ClipBuilder::Bits(-42.0f);
    EXPECT_EQ(sampler.At(0.5f), atHalf);
    EXPECT_EQ(sampler.memory->m_StreamedClipCache.m_ReadByteOffset, cursor);
    EXPECT_FLOAT_EQ(sampler.At(0.6f)[0], ((1.0f * 0.1f + 1.0f) * 0.1f + 1.0f) * 0.1f + 1.0f);

    // Back in time: the cursor restarts and reads the changed keys.
    EXPECT_FLOAT_EQ(sampler.At(0.5f)[0], -42.0f);
    EXPECT_FLOAT_EQ(sampler.At(0.1f)[0], ((-1.0f * 0.1f + 0.0f) * 0.1f - 1.5f) * 0.1f + 42.0f);
}

TEST(StreamedClip, LaterTimeThenEarlierEqualsEarlierFirst)
{
    const ClipBlob blob = SixCurveStream().Build();
    Sampler first(blob.clip());
    Sampler back(blob.clip());
    back.At(1.0f);
    EXPECT_EQ(back.At(0.5f), first.At(0.5f));
}

TEST(StreamedClip, KeyFrameAtExactlyTheTimeApplies)
{
    const ClipBlob blob = SixCurveStream().Build();
    Sampler sampler(blob.clip());
    sampler.At(0.2f);
    const std::vector<float> values = sampler.At(0.25f);
    EXPECT_FLOAT_EQ(values[2], 0.5f);
    EXPECT_FLOAT_EQ(values[5], -0.25f);
}

// Each stream ends in words that would set curve 0 to 999 if read.
TEST(StreamedClip, CraftedStreamsAreReadOnlyInsideTheirSize)
{
    struct Case
    {
        const char* name;
        std::vector<uint32_t> words;
        uint32_t size;
        float expected;
    };
    const auto F = ClipBuilder::Bits;
    const std::vector<uint32_t> trap = {F(0.5f), 1, 0, F(0), F(0), F(0), F(999.0f)};
    auto with = [&](std::vector<uint32_t> head) {
        head.insert(head.end(), trap.begin(), trap.end());
        return head;
    };
    const Case cases[] = {
        // No frame after the sampled time: the seek stops at the size.
        {"no final frame", with({F(0.0f), 1, 0, F(0), F(0), F(0), F(2.0f)}), 7, 2.0f},
        // A key count that runs past the size: the frame is not read.
        {"lying key count", with({F(0.0f), 1, 0, F(0), F(0), F(0), F(2.0f), F(0.25f), 2, 0, F(0), F(0), F(0), F(3.0f)}), 14, 2.0f},
        {"huge key count", with({F(0.0f), 0xFFFFFFFFu, 0, F(0), F(0), F(0), F(2.0f)}), 7, 0.0f},
        // A size cutting a frame header in half.
        {"half a header", with({F(0.0f), 1, 0, F(0), F(0), F(0), F(2.0f), F(0.25f)}), 8, 2.0f},
        // A key naming a curve the clip does not have is skipped.
        {"curve past the count", with({F(0.0f), 2, 7, F(0), F(0), F(0), F(5.0f), 0, F(0), F(0), F(0), F(2.0f)}), 12, 2.0f},
        {"empty stream", trap, 0, 0.0f},
    };
    for (const Case& c : cases)
    {
        ClipBuilder builder;
        builder.streamedCurves = 1;
        builder.stream = c.words;
        builder.streamSize = c.size;
        const ClipBlob blob = builder.Build();
        Sampler sampler(blob.clip());
        EXPECT_FLOAT_EQ(sampler.At(1.0f)[0], c.expected) << c.name;
        EXPECT_LE(sampler.memory->m_StreamedClipCache.m_ReadByteOffset, 4 * c.size) << c.name;
        EXPECT_FLOAT_EQ(sampler.At(2.0f)[0], c.expected) << c.name;
    }
}

TEST(DenseClip, InterpolatesClampsAndExtrapolatesBeforeTheBegin)
{
    ClipBuilder builder;
    builder.denseFrames = 2;
    builder.denseCurves = 2;
    builder.denseRate = 10.0f;
    builder.denseSamples = {1.0f, -2.0f, 3.0f, 6.0f};
    const ClipBlob blob = builder.Build();
    struct Case
    {
        float time;
        float curve0, curve1;
    };
    const Case cases[] = {
        {0.05f, 2.0f, 2.0f}, {5.0f, 3.0f, 6.0f}, {-0.05f, 0.0f, -6.0f}, {0.0f, 1.0f, -2.0f}, {0.1f, 3.0f, 6.0f}, {NAN, 1.0f, -2.0f},
    };
    for (const Case& c : cases)
    {
        float out[2];
        SampleClip(blob.clip().m_DenseClip, c.time, out);
        EXPECT_NEAR(out[0], c.curve0, 1e-5f) << c.time;
        EXPECT_NEAR(out[1], c.curve1, 1e-5f) << c.time;
    }
}

TEST(DenseClip, FrameCountBeyondTheSamplesReadsOnlyWholeFrames)
{
    ClipBuilder builder;
    builder.denseFrames = 1000;
    builder.denseCurves = 2;
    builder.denseRate = 1.0f;
    builder.denseSamples = {1.0f, 2.0f, 3.0f, 4.0f, 5.0f};
    const ClipBlob blob = builder.Build();
    float out[2];
    SampleClip(blob.clip().m_DenseClip, 500.0f, out);
    EXPECT_FLOAT_EQ(out[0], 3.0f);
    EXPECT_FLOAT_EQ(out[1], 4.0f);
}

TEST(Clip, EvaluatesStreamedDenseThenConstantIntoOneOutput)
{
    ClipBuilder builder;
    builder.streamedCurves = 2;
    builder.Frame(0.0f, {{0, 0, 0, 1.0f, 0}, {1, 0, 0, 0, 5.0f}}).Frame(10.0f, {{0, 0, 0, 0, 0}});
    builder.denseFrames = 2;
    builder.denseCurves = 1;
    builder.denseRate = 1.0f;
    builder.denseSamples = {0.0f, 10.0f};
    builder.constants = {7.0f, 8.0f};
    const ClipBlob blob = builder.Build();
    ASSERT_EQ(GetClipCurveCount(blob.clip()), 5u);
    Sampler sampler(blob.clip());
    EXPECT_EQ(sampler.memory->m_ConstantClipValueCount, 2u);
    EXPECT_EQ(sampler.At(0.5f), (std::vector<float>{0.5f, 5.0f, 5.0f, 7.0f, 8.0f}));

    // A clone starts with a fresh cursor and the same constant count.
    ClipMemory* clone = CloneClipMemory(*sampler.memory, g_Allocator);
    EXPECT_EQ(clone->m_ConstantClipValueCount, 2u);
    EXPECT_EQ(clone->m_StreamedClipCache.m_ReadByteOffset, 0u);
    EXPECT_EQ(clone->m_StreamedClipCache.m_Time, -INFINITY);
    DestroyClipMemory(clone, g_Allocator);

    // A total larger than the clip copies only the constants the clip has;
    // a smaller output gets only the parts that fit.
    ClipMemory* wide = CreateClipMemory(blob.clip(), 50, g_Allocator);
    ClipOutput* narrow = CreateClipOutput(3, g_Allocator);
    ClipInput input;
    input.m_Time = 0.5f;
    EvaluateClip(blob.clip(), input, *wide, *narrow);
    EXPECT_EQ(std::vector<float>(narrow->m_Values.Get(), narrow->m_Values.Get() + 3), (std::vector<float>{0.5f, 5.0f, 5.0f}));
    DestroyClipOutput(narrow, g_Allocator);
    // Too small for the streamed part: the later parts keep their places
    // and do not fit either, so nothing lands in the streamed curves' slot.
    ClipOutput* single = CreateClipOutput(1, g_Allocator);
    EvaluateClip(blob.clip(), input, *wide, *single);
    EXPECT_EQ(single->m_Values.Get()[0], 0.0f);
    DestroyClipOutput(single, g_Allocator);
    DestroyClipMemory(wide, g_Allocator);
}
} // namespace
