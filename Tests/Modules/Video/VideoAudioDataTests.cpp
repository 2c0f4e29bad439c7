// The video audio sink without the kit: its ring size, what the mixer reads
// after starts, underruns and skips (against a numpy model of the stream),
// and the track records that feed it.
#include "Modules/Video/Public/VideoAudioData.h"
#include "Modules/Video/Public/VideoPlayback.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/RunCommand.h"
#include "Tests/Support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <atomic>
#include <cmath>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace
{
// numpy's model of a sink: the queued stream (value k = (37k mod 1000) / 1000
// − 0.5 for the k-th sample offered), the ring's capacity, the skips, and the
// reads with their 64-frame silence, fade-in and fade-out on the float32 fade
// curve. Ops: qN queues N frames, rN reads N frames, c clears the queues.
const char* const kReference = R"PY(
import sys
import numpy as np
f32 = np.float32
c, cap, ops, out_path = int(sys.argv[1]), int(sys.argv[2]) // 4, sys.argv[3].split(','), sys.argv[4]
curve = (f32(0.5) - f32(0.5) * np.cos(np.arange(64, dtype=f32) * f32(0.049087387))).astype(f32)
F = 64 * c

def gains(n, falling):
    step = f32(64) / f32(n)
    pos = np.arange(n, dtype=f32) * step
    fl = np.floor(pos)
    idx, nxt = fl.astype(int), np.minimum(63, np.floor(fl + step)).astype(int)
    a, b = (curve[63 - idx], curve[63 - nxt]) if falling else (curve[idx], curve[nxt])
    return (a + (pos - fl) * (b - a)).astype(f32)

def fade(x, falling):
    n = min(len(x) // c, 64)
    if n == 0:
        return x
    y = x.copy().reshape(-1, c)
    if falling:
        y[len(y) - n:] = (y[len(y) - n:] * gains(n, True)[:, None]).astype(f32)
    else:
        y[:n] = (y[:n] * gains(n, False)[:, None]).astype(f32)
    return y.reshape(-1)

ring = np.zeros(0, dtype=f32)
skip, pending, owed, offered, outs, dropped = 0, True, F, 0, [], []
for op in ops:
    if op[0] == 'q':
        n = int(op[1:]) * c
        sig = (((np.arange(offered, offered + n) * 37) % 1000).astype(f32) / f32(1000) - f32(0.5)).astype(f32)
        offered += n
        w = min(n, cap - len(ring)) // c * c
        ring = np.concatenate([ring, sig[:w]])
        dropped.append((n - w) // c)
    elif op == 'c':
        skip += len(ring) // c
    else:
        out = np.zeros(int(op[1:]) * c, dtype=f32)
        outs.append(out)
        if len(ring) == 0:
            continue
        view, vlen = 0, len(out)
        if skip > 0:
            k = min(F, skip * c, vlen) // c * c
            seg, ring = ring[:k], ring[k:]
            out[:len(seg)] = fade(seg, True)
            pending, owed = True, F
            view, vlen = len(seg), vlen - len(seg)
            rf = len(seg) // c
            drop = min((skip - min(rf, skip)) * c, len(ring))
            ring = ring[drop:]
            skip -= drop // c + rf
        elif pending:
            s = min(owed, vlen)
            owed -= s
            view, vlen = view + s, vlen - s
        got = min(vlen, len(ring)) // c * c
        seg, ring = ring[:got].copy(), ring[got:]
        if got > 0 and pending:
            seg = fade(seg, False)
            pending = False
        if len(ring) == 0 or got < vlen:
            seg = fade(seg, True)
            pending, owed = True, F
        out[view:view + got] = seg
np.concatenate(outs + [np.zeros(0, dtype=f32)]).astype(f32).tofile(out_path)
print(' '.join(str(d) for d in dropped))
)PY";

float Offered(uint64_t k)
{
    return static_cast<float>((k * 37) % 1000) / 1000.0f - 0.5f;
}

// A record that queues into its own sink, as the player sets one up.
struct Track
{
    explicit Track(uint32_t channels, uint32_t rate)
    {
        VideoPlayback::AudioTrack record;
        record.audioData = new (kMemVideo, 16, __FILE__, __LINE__) VideoAudioData(channels, rate);
        record.channelCount = static_cast<uint16_t>(channels);
        record.enabled = true;
        record.queueing = true;
        playback.GetAudioTracks().push_back(record);
    }
    VideoAudioData& Sink() { return *playback.GetAudioTracks()[0].audioData; }

    VideoPlayback playback;
};

struct SinkRun
{
    std::vector<float> output;
    std::string dropped;
};

// Runs the ops on a sink of its own: the outputs of the reads one after the
// other, and the frames each queue discarded.
SinkRun RunOps(uint32_t channels, uint32_t rate, const std::string& ops)
{
    Track track(channels, rate);
    SinkRun run;
    uint64_t offered = 0;
    std::istringstream in(ops);
    for (std::string op; std::getline(in, op, ',');)
    {
        if (op == "c")
        {
            track.playback.ClearAudioSourceQueues();
            continue;
        }
        const uint32_t frames = static_cast<uint32_t>(std::stoul(op.substr(1)));
        std::vector<float> samples(size_t(frames) * channels);
        if (op[0] == 'q')
        {
            for (float& s : samples)
                s = Offered(offered++);
            const uint32_t before = track.Sink().GetRing().GetFilledBytes();
            EXPECT_TRUE(track.playback.QueueAudioSourceSamples(0, samples.data(), frames));
            const uint32_t taken = (track.Sink().GetRing().GetFilledBytes() - before) / (4 * channels);
            run.dropped += (run.dropped.empty() ? "" : " ") + std::to_string(frames - taken);
        }
        else
        {
            track.Sink().GetSampleFrames(samples.data(), static_cast<uint32_t>(samples.size()));
            run.output.insert(run.output.end(), samples.begin(), samples.end());
        }
    }
    return run;
}

SinkRun RunNumpy(uint32_t channels, uint32_t rate, const std::string& ops)
{
    const std::string folder = MakeTestFolder("video-audio");
    const std::string script = folder + "/sink.py", out = folder + "/out.f32";
    std::ofstream(script) << kReference;
    int status = -1;
    std::string printed = RunCommand(std::string(VORLA_NUMPY_PYTHON) + " " + script + " " + std::to_string(channels) +
                                         " " + std::to_string(VideoAudioData::RingCapacityFor(channels, rate)) + " " +
                                         ops + " " + out,
                                     &status);
    EXPECT_EQ(status, 0) << printed;
    const std::string bytes = FileBytes(out);
    SinkRun run;
    run.output.resize(bytes.size() / sizeof(float));
    std::memcpy(run.output.data(), bytes.data(), run.output.size() * sizeof(float));
    while (!printed.empty() && (printed.back() == '\n' || printed.back() == ' '))
        printed.pop_back();
    run.dropped = printed;
    return run;
}
} // namespace

TEST(VideoAudioData, TheRingHoldsOneToTwoSecondsInAPowerOfTwo)
{
    struct Case
    {
        uint32_t channels, rate, bytes;
    };
    const Case cases[] = {
        {2, 48000, 524288},   // 65536 stereo frames
        {2, 44100, 524288},   // 705600 bytes a second
        {1, 48000, 262144},   // 384000
        {6, 48000, 2097152},  // 2304000
        {1, 128, 512},        // exactly 1024 bytes a second: the power below
        {3, 100, 2048},       // a frame that does not divide the ring
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(VideoAudioData::RingCapacityFor(c.channels, c.rate), c.bytes) << c.channels << " x " << c.rate;
        VideoAudioData sink(c.channels, c.rate);
        EXPECT_EQ(sink.GetRing().GetCapacity(), c.bytes);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(sink.GetRing().m_Data) % 16, 0u);
        EXPECT_TRUE(sink.IsFadeInPending());
        EXPECT_FALSE(sink.IsReleased());
        EXPECT_EQ(sink.GetDSP(), nullptr);
    }
}

// The first read after creation is 64 frames of silence, then the samples
// fading in over 64 frames from a gain of 0; later reads pass them unchanged.
TEST(VideoAudioData, TheFirstReadIsSilenceThenAFadeIn)
{
    const SinkRun run = RunOps(2, 48000, "q1000,r512,r256");
    ASSERT_EQ(run.output.size(), 768u * 2);
    for (uint32_t k = 0; k < 128; ++k)
        ASSERT_EQ(run.output[k], 0.0f) << "silent sample " << k;
    EXPECT_EQ(run.output[128], 0.0f) << "the fade starts at gain 0";
    EXPECT_NE(run.output[130], 0.0f);
    EXPECT_LT(std::abs(run.output[130]), std::abs(Offered(2)));
    for (uint32_t k = 128 + 128; k < 1024; ++k)
        ASSERT_EQ(run.output[k], Offered(k - 128)) << "sample " << k << " passes unchanged after the fade";
    for (uint32_t k = 1024; k < 1536; ++k)
        ASSERT_EQ(run.output[k], Offered(k - 128));
}

// Whole sequences against numpy: starts, underruns (fade-out, then silence
// and a fade-in when samples come again), clears (at most 64 old frames fade
// out, the rest drop), overflow of a small ring, frames that do not divide
// the ring, and an empty ring's silence.
TEST(VideoAudioData, ReadsMatchTheNumpyModel)
{
    struct Case
    {
        uint32_t channels, rate;
        const char* ops;
    };
    const Case cases[] = {
        {2, 48000, "q1000,r512,r512,r512,q200,r512"},
        {2, 48000, "r256,r256,q100,r256"},                 // empty ring first: silence, nothing changes
        {2, 48000, "q1000,r256,c,r512,q300,r512"},         // clear, then new audio after the read
        {2, 48000, "q1000,r256,c,q300,r512,r512"},         // new audio queued before the read
        {2, 48000, "q2000,r128,c,r32,r32,q100,r256"},      // the skip's fade split by a short view
        {2, 48000, "q40,r256,c,c,q90,r256"},               // a clear of fewer than 64 frames, twice
        {2, 100, "q200,r64,q100,r300,q150,r10,r100,r100"}, // a 128-frame ring overflowing and wrapping
        {3, 100, "q100,r50,q150,r80,q120,r200,c,q50,r100,q170,r90,r90,r90"},
        {1, 48000, "q5000,r1024,c,r1024,q64,r100"},
        {6, 48000, "q700,r333,r333,c,q10,r333"},
        // Reads of 64 frames or fewer: the silence is owed across them.
        {2, 48000, "q500,r32,r32,r32,r32,r64,r64"},
        {2, 48000, "q500,r64,r64,r20,c,r16,r30,r30,r30,q100,r64,r64"},
    };
    LogCapture overflows;
    for (const Case& c : cases)
    {
        const SinkRun ours = RunOps(c.channels, c.rate, c.ops);
        const SinkRun numpy = RunNumpy(c.channels, c.rate, c.ops);
        EXPECT_EQ(ours.dropped, numpy.dropped) << c.ops;
        ASSERT_EQ(ours.output.size(), numpy.output.size()) << c.ops;
        for (size_t k = 0; k < ours.output.size(); ++k)
            ASSERT_NEAR(ours.output[k], numpy.output[k], 1e-7f) << c.channels << " ch " << c.ops << " sample " << k;
    }
}

// A kit that pulls 32 frames at a time still hears the video: the 64 silent
// frames span two reads, the third starts the fade-in.
TEST(VideoAudioData, ShortReadsEndTheSilenceAfter64Frames)
{
    const SinkRun run = RunOps(2, 48000, "q500,r32,r32,r32,r32");
    ASSERT_EQ(run.output.size(), 4u * 64);
    for (uint32_t k = 0; k < 128; ++k)
        ASSERT_EQ(run.output[k], 0.0f) << "sample " << k;
    EXPECT_EQ(run.output[128], 0.0f) << "the fade starts at gain 0";
    EXPECT_NE(run.output[130], 0.0f) << "the fade-in has begun";
    EXPECT_EQ(run.output[192 + 40], Offered(64 + 40)) << "past the fade: the samples unchanged";
}

TEST(VideoAudioData, AClearFadesOutAtMost64OldFramesThenSilenceThenNewAudioFadesIn)
{
    Track track(2, 48000);
    std::vector<float> old(2000, 0.5f), fresh(400, -0.25f), out(1024);
    ASSERT_TRUE(track.playback.QueueAudioSourceSamples(0, old.data(), 1000));
    track.Sink().GetSampleFrames(out.data(), 256);
    track.playback.ClearAudioSourceQueues();
    EXPECT_EQ(track.Sink().GetFramesToSkip(), 1000 - 64);

    track.Sink().GetSampleFrames(out.data(), 1024);
    EXPECT_EQ(track.Sink().GetFramesToSkip(), 0);
    EXPECT_TRUE(track.Sink().GetRing().IsEmpty()) << "the rest of the old audio is dropped";
    EXPECT_GT(out[0], 0.49f) << "the fade-out starts near full gain";
    for (uint32_t k = 0; k < 128; k += 2)
        EXPECT_LE(out[k + 2 < 128 ? k + 2 : k], out[k]) << "falling at frame " << k / 2;
    for (uint32_t k = 128; k < 1024; ++k)
        ASSERT_EQ(out[k], 0.0f) << "nothing of the old audio after its fade-out";

    ASSERT_TRUE(track.playback.QueueAudioSourceSamples(0, fresh.data(), 200));
    track.Sink().GetSampleFrames(out.data(), 1024);
    for (uint32_t k = 0; k < 128; ++k)
        ASSERT_EQ(out[k], 0.0f) << "silence before the new audio";
    EXPECT_EQ(out[128], 0.0f);
    EXPECT_EQ(out[128 + 2 * 100], -0.25f) << "the new audio after its fade-in";
}

TEST(VideoAudioData, AnOverflowDiscardsTheExcessWithTheCount)
{
    Track track(2, 48000);
    std::vector<float> samples(2 * 70000, 0.1f);
    LogCapture log;
    EXPECT_TRUE(track.playback.QueueAudioSourceSamples(0, samples.data(), 70000));
    EXPECT_EQ(track.Sink().GetRing().GetFilledBytes(), 524288u) << "65536 frames kept";
    EXPECT_EQ(log.Count("VideoPlayback audio buffer overflow.  4464 sample frames discarded."), 1u) << log.Text();
    log.Clear();
    EXPECT_TRUE(track.playback.QueueAudioSourceSamples(0, samples.data(), 3));
    EXPECT_EQ(log.Count("VideoPlayback audio buffer overflow.  3 sample frames discarded."), 1u) << log.Text();
    log.Clear();
    EXPECT_TRUE(track.playback.QueueAudioSourceSamples(0, samples.data(), 0)) << "nothing to queue";
    EXPECT_EQ(log.Text(), "");
}

// Refused samples leave the ring as it was.
TEST(VideoAudioData, RefusedSamplesChangeNothing)
{
    Track track(2, 48000);
    std::vector<float> samples(200, 0.1f);
    VideoPlayback::AudioTrack& record = track.playback.GetAudioTracks()[0];
    EXPECT_FALSE(track.playback.QueueAudioSourceSamples(1, samples.data(), 100)) << "beyond the records";
    record.queueing = false;
    EXPECT_FALSE(track.playback.QueueAudioSourceSamples(0, samples.data(), 100)) << "not queueing";
    record.queueing = true;
    track.Sink().SetReleased();
    EXPECT_FALSE(track.playback.QueueAudioSourceSamples(0, samples.data(), 100)) << "released";
    EXPECT_TRUE(track.Sink().GetRing().IsEmpty());

    VideoPlayback empty;
    EXPECT_FALSE(empty.QueueAudioSourceSamples(0, samples.data(), 100));
    EXPECT_FALSE(empty.IsAudioTrackEnabled(0));
    EXPECT_FALSE(empty.HasAudioSource(0));
    EXPECT_TRUE(empty.SetupAudioSourceOutput(0, 0, 48000)) << "no channels: nothing to set up";
    EXPECT_TRUE(empty.SetupAudioSourceOutput(0, 2, 0)) << "no rate: nothing to set up";
    EXPECT_TRUE(track.playback.IsAudioTrackEnabled(0));
    EXPECT_FALSE(track.playback.HasAudioSource(0)) << "no source set";
}

// The tap queues and clears on its own thread while the mixer reads: no lock,
// and every sample out is silence, a faded or a whole input sample.
TEST(VideoAudioData, TheTapAndTheMixerRunTogether)
{
    Track track(2, 4000); // a 32768-byte ring: overflows and underruns both happen
    LogCapture overflows;
    std::atomic<bool> done{false};
    std::thread tap([&] {
        std::vector<float> block(2 * 300);
        for (int round = 0; round < 3000; ++round)
        {
            for (size_t k = 0; k < block.size(); ++k)
                block[k] = 0.25f + 0.5f * static_cast<float>((round * 31 + k) % 97) / 97.0f;
            track.playback.QueueAudioSourceSamples(0, block.data(), 300);
            if (round % 50 == 49)
                track.playback.ClearAudioSourceQueues();
            if (round % 7 == 0)
                std::this_thread::yield();
        }
        done = true;
    });
    std::vector<float> out(2 * 256);
    bool bounded = true;
    uint64_t reads = 0;
    while (!done || !track.Sink().GetRing().IsEmpty())
    {
        track.Sink().GetSampleFrames(out.data(), static_cast<uint32_t>(out.size()));
        for (float v : out)
            bounded = bounded && std::isfinite(v) && v >= 0.0f && v <= 0.75f;
        ++reads;
    }
    tap.join();
    EXPECT_TRUE(bounded);
    EXPECT_GT(reads, 0u);
    EXPECT_TRUE(track.Sink().GetRing().IsEmpty());
    EXPECT_GE(track.Sink().GetFramesToSkip(), 0);
}
