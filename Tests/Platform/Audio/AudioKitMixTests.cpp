// What the mixer puts out, checked against numpy: tones and the pan law,
// resampling, starts at a tick, group volumes and pitch, effect callbacks.
#include "Platform/Audio/AudioKitInternal.h"
#include "Tests/Platform/Audio/AudioKitTestSupport.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <thread>

using namespace audiokittest;

// OpenAL Soft reads its backend list once, at its first call: its null
// backend plays at a device's pace without hardware, for every test here
// (unless the test names another, as the no-device test's child does).
static const int kNullBackend = setenv("ALSOFT_DRIVERS", "null", 0);

namespace
{
std::vector<float> Tone(size_t frames, double hz, double rate)
{
    std::vector<float> x(frames);
    for (size_t i = 0; i < frames; ++i)
        x[i] = static_cast<float>(0.9 * std::sin(2 * M_PI * hz * i / rate) + 0.05 * std::cos(2 * M_PI * 3 * hz * i / rate));
    return x;
}

std::string Folder()
{
    const std::string folder = MakeTestFolder("audiokit");
    EXPECT_FALSE(folder.empty());
    return folder;
}
}

// Mono at pan p plays min(1, 1 - p) left and min(1, 1 + p) right, times the volume.
TEST(AudioKitMix, MonoTonePanLawMatchesNumpy)
{
    const std::string folder = Folder();
    const std::vector<float> tone = Tone(4000, 440, 48000);
    WriteFloats(folder + "/in.f32", tone);
    const float pans[] = {-1.0f, -0.5f, 0.0f, 0.3f, 1.0f};
    for (const float pan : pans)
    {
        Kit kit;
        FMOD::Channel* channel = kit.Play(kit.Pcm(tone, 1, 48000), true);
        ASSERT_EQ(FMOD_OK, channel->setPan(pan));
        ASSERT_EQ(FMOD_OK, channel->setVolume(0.8f));
        ASSERT_EQ(FMOD_OK, channel->setPaused(false));
        WriteFloats(folder + "/out.f32", kit.Mix(3000));
        const std::string result = Numpy(folder, "p = " + std::to_string(pan) + R"(
x = np.fromfile(folder + '/in.f32', dtype=np.float32).astype(np.float64)[:3000]
y = np.fromfile(folder + '/out.f32', dtype=np.float32).reshape(-1, 2)
left = 0.8 * min(1.0, 1.0 - p) * x
right = 0.8 * min(1.0, 1.0 + p) * x
print('%.3g' % max(np.abs(y[:, 0] - left).max(), np.abs(y[:, 1] - right).max()))
)");
        EXPECT_LT(std::stod(result), 1e-6) << "pan " << pan << ": " << result;
    }
}

namespace
{
// A user sound's reader: a ramp of 16-bit samples, one call at a time.
struct Ramp
{
    int next = 0;
    int calls = 0;
};

FMOD_RESULT ReadRamp16(FMOD::Sound* sound, void* data, unsigned int bytes)
{
    void* user = nullptr;
    sound->getUserData(&user);
    Ramp& ramp = *static_cast<Ramp*>(user);
    ++ramp.calls;
    int16_t* out = static_cast<int16_t*>(data);
    for (unsigned int i = 0; i < bytes / 2; ++i)
        out[i] = static_cast<int16_t>(ramp.next++ * 8);
    return FMOD_OK;
}

FMOD_RESULT ReadRampFloat(FMOD::Sound* sound, void* data, unsigned int bytes)
{
    void* user = nullptr;
    sound->getUserData(&user);
    Ramp& ramp = *static_cast<Ramp*>(user);
    ++ramp.calls;
    float* out = static_cast<float*>(data);
    for (unsigned int i = 0; i < bytes / 4; ++i)
        out[i] = static_cast<float>(ramp.next++) / 4096.0f;
    return FMOD_OK;
}
}

// User sounds: a sample is read whole at creation (and converted from PCM16);
// a stream is read a decode buffer at a time as the mixer reaches it.
TEST(AudioKitMix, UserSoundsAreReadThroughTheirReader)
{
    Kit kit;
    Ramp sampleRamp, streamRamp;
    FMOD_CREATESOUNDEXINFO info = {};
    info.cbsize = sizeof(info);
    info.numchannels = 1;
    info.defaultfrequency = 48000;
    info.format = FMOD_SOUND_FORMAT_PCM16;
    info.length = 3000 * 2;
    info.decodebuffersize = 1000;
    info.pcmreadcallback = &ReadRamp16;
    info.userdata = &sampleRamp;
    FMOD::Sound* sample = nullptr;
    ASSERT_EQ(FMOD_OK, kit.system->createSound(nullptr, FMOD_OPENUSER | FMOD_LOOP_OFF, &info, &sample));
    EXPECT_EQ(3, sampleRamp.calls);
    unsigned int length = 0;
    sample->getLength(&length, FMOD_TIMEUNIT_PCM);
    EXPECT_EQ(3000u, length);
    info.format = FMOD_SOUND_FORMAT_PCMFLOAT;
    info.length = 3000 * 4;
    info.pcmreadcallback = &ReadRampFloat;
    info.userdata = &streamRamp;
    FMOD::Sound* stream = nullptr;
    ASSERT_EQ(FMOD_OK, kit.system->createStream(nullptr, FMOD_OPENUSER | FMOD_LOOP_OFF, &info, &stream));
    EXPECT_EQ(0, streamRamp.calls);
    FMOD::Channel* a = kit.Play(sample, true);
    a->setPan(-1);
    a->setPaused(false);
    FMOD::Channel* b = kit.Play(stream, true);
    b->setPan(1);
    b->setPaused(false);
    const std::vector<float> out = kit.Mix(2500);
    EXPECT_EQ(3, streamRamp.calls);
    for (int i : {0, 1, 999, 1000, 2499})
    {
        EXPECT_FLOAT_EQ(i * 8 / 32768.0f, out[2 * i]) << i;
        EXPECT_FLOAT_EQ(i / 4096.0f, out[2 * i + 1]) << i;
    }
}

// A stereo sound keeps its sides; the pan weighs them as a balance.
TEST(AudioKitMix, StereoSoundIsBalancedBySides)
{
    Kit kit;
    std::vector<float> frames;
    for (int i = 0; i < 64; ++i)
    {
        frames.push_back(0.5f);
        frames.push_back(-0.25f);
    }
    FMOD::Channel* channel = kit.Play(kit.Pcm(frames, 2, 48000), true);
    channel->setPan(0.5f);
    channel->setPaused(false);
    const std::vector<float> out = kit.Mix(32);
    EXPECT_FLOAT_EQ(0.25f, out[0]);
    EXPECT_FLOAT_EQ(-0.25f, out[1]);
}

// On a mono output every channel of a sound is heard, each equally (pan has
// nothing to steer); resampled like any other sound.
TEST(AudioKitMix, MonoOutputHearsEveryChannelOfTheSound)
{
    const std::string folder = Folder();
    for (const int channels : {1, 2, 4})
    {
        std::vector<float> samples;
        for (int i = 0; i < 3000; ++i)
            for (int k = 0; k < channels; ++k)
                samples.push_back(static_cast<float>(std::sin(0.01 * i * (k + 1) + k) * (k + 1) / 4.0));
        WriteFloats(folder + "/in.f32", samples);
        Kit kit(8, 8, FMOD_SPEAKERMODE_MONO);
        FMOD::Channel* channel = kit.Play(kit.Pcm(samples, channels, 24000), true);
        channel->setVolume(0.7f);
        channel->setPan(0.5f);
        channel->setPaused(false);
        std::vector<float> out(2000);
        ASSERT_EQ(FMOD_OK, kit.system->mixInto(out.data(), 2000));
        WriteFloats(folder + "/out.f32", out);
        const std::string result = Numpy(folder, "ch = " + std::to_string(channels) + R"(
x = np.fromfile(folder + '/in.f32', dtype=np.float32).astype(np.float64).reshape(-1, ch).mean(axis=1)
y = np.fromfile(folder + '/out.f32', dtype=np.float32)
ref = 0.7 * np.interp(np.arange(len(y)) * 0.5, np.arange(len(x)), x)
print('%.3g' % np.abs(y - ref).max())
)");
        EXPECT_LT(std::stod(result), 1e-5) << channels << " channels: " << result;
    }
}

// At a negative frequency a sample plays backwards from its position,
// interpolated as forwards: to its first frame, where it ends, or looping,
// from the loop start back round to the loop end.
TEST(AudioKitMix, NegativeFrequenciesPlayBackwards)
{
    const std::string folder = Folder();
    const std::vector<float> tone = Tone(2000, 330, 48000);
    WriteFloats(folder + "/in.f32", tone);
    struct Case
    {
        float frequency;
        unsigned int position;
        bool loop;
    };
    const Case cases[] = {{-48000, 1000, false}, {-24000, 1000, false}, {-96000, 300, true}, {-36000, 300, true}, {-44100, 1999, false}};
    for (const Case& c : cases)
    {
        Kit kit;
        FMOD::Sound* sound = kit.Pcm(tone, 1, 48000, c.loop ? FMOD_LOOP_NORMAL : FMOD_LOOP_OFF);
        ASSERT_EQ(FMOD_OK, sound->setLoopPoints(200, FMOD_TIMEUNIT_PCM, 599, FMOD_TIMEUNIT_PCM));
        FMOD::Channel* channel = kit.Play(sound, true);
        ASSERT_EQ(FMOD_OK, channel->setFrequency(c.frequency));
        ASSERT_EQ(FMOD_OK, channel->setPosition(c.position, FMOD_TIMEUNIT_PCM));
        channel->setPaused(false);
        WriteFloats(folder + "/out.f32", kit.Mix(3000));
        bool playing = true;
        channel->isPlaying(&playing);
        EXPECT_EQ(c.loop, playing) << c.frequency;
        char vars[96];
        std::snprintf(vars, sizeof(vars), "step = %.9g / 48000\npos = %u\nloop = %d\n", c.frequency, c.position, c.loop ? 1 : 0);
        const std::string result = Numpy(folder, std::string(vars) + R"(
x = np.fromfile(folder + '/in.f32', dtype=np.float32).astype(np.float64)
y = np.fromfile(folder + '/out.f32', dtype=np.float32).astype(np.float64).reshape(-1, 2)
ref = np.zeros(len(y))
p = float(pos)
for j in range(len(y)):
    if loop:
        if p < 200:
            p = 200 + (p - 200) % 400
    elif p < 0:
        break
    i = int(np.floor(p))
    f = p - i
    n = i + 1
    if loop and n == 600:
        n = 200
    b = x[n] if n < len(x) else 0.0
    ref[j] = x[i] + (b - x[i]) * f
    p += step
print('%.3g' % max(np.abs(y[:, 0] - ref).max(), np.abs(y[:, 1] - ref).max()))
)");
        EXPECT_LT(std::stod(result), 1e-5) << c.frequency << " from " << c.position << ": " << result;
    }
}

// A channel at another frequency, and under a group's pitch, reads the sound
// at frequency / 48000 frames per output frame, linearly interpolated.
TEST(AudioKitMix, ResamplingMatchesNumpyInterpolation)
{
    const std::string folder = Folder();
    const std::vector<float> tone = Tone(1000, 300, 48000);
    WriteFloats(folder + "/in.f32", tone);
    struct Case
    {
        float frequency;
        float groupPitch;
        bool loop;
    };
    const Case cases[] = {{36000, 1, true}, {48000, 1.5f, true}, {24000, 1, false}, {72000, 1, false}, {44100, 1, true}};
    for (const Case& c : cases)
    {
        Kit kit;
        FMOD::ChannelGroup* group = nullptr;
        ASSERT_EQ(FMOD_OK, kit.system->createChannelGroup("pitched", &group));
        group->setPitch(c.groupPitch);
        FMOD::Channel* channel = kit.Play(kit.Pcm(tone, 1, 48000, c.loop ? FMOD_LOOP_NORMAL : FMOD_LOOP_OFF), true);
        channel->setFrequency(c.frequency);
        channel->setChannelGroup(group);
        channel->setPaused(false);
        WriteFloats(folder + "/out.f32", kit.Mix(3000));
        const double step = static_cast<double>(c.frequency) * c.groupPitch / 48000.0;
        const std::string result = Numpy(folder, "step = " + std::to_string(step) + "\nloop = " + (c.loop ? "True" : "False") + R"(
x = np.fromfile(folder + '/in.f32', dtype=np.float32).astype(np.float64)
y = np.fromfile(folder + '/out.f32', dtype=np.float32).reshape(-1, 2)[:, 0]
n = len(x)
pos = np.arange(len(y)) * step
if loop:
    pos = np.mod(pos, n)
    ext = np.concatenate([x, x[:1]])
else:
    ext = np.concatenate([x, [0.0]])
i = np.floor(pos).astype(int)
f = pos - i
ok = i < n
ref = np.zeros(len(y))
ref[ok] = ext[i[ok]] + (ext[np.minimum(i[ok] + 1, n)] - ext[i[ok]]) * f[ok]
print('%.3g' % np.abs(y - ref).max())
)");
        EXPECT_LT(std::stod(result), 2e-5) << c.frequency << " x " << c.groupPitch << ": " << result;
        bool playing = true;
        channel->isPlaying(&playing);
        EXPECT_EQ(c.loop, playing) << c.frequency;
    }
}

// A start at a DSP tick begins exactly there, inside a block or blocks later;
// end and pause ticks cut it off at their sample.
TEST(AudioKitMix, DelaysStartEndAndPauseAtTheirTick)
{
    const std::string folder = Folder();
    const std::vector<float> tone = Tone(5000, 500, 48000);
    WriteFloats(folder + "/in.f32", tone);
    struct Case
    {
        unsigned int start, end, pause;
    };
    const Case cases[] = {{1500, 0, 0}, {100, 2999, 0}, {2048, 0, 2500}, {0, 700, 0}};
    for (const Case& c : cases)
    {
        Kit kit;
        FMOD::Channel* channel = kit.Play(kit.Pcm(tone, 1, 48000), true);
        ASSERT_EQ(FMOD_OK, channel->setDelay(FMOD_DELAYTYPE_DSPCLOCK_START, 0, c.start));
        if (c.end != 0)
            channel->setDelay(FMOD_DELAYTYPE_DSPCLOCK_END, 0, c.end);
        if (c.pause != 0)
            channel->setDelay(FMOD_DELAYTYPE_DSPCLOCK_PAUSE, 0, c.pause);
        channel->setPaused(false);
        WriteFloats(folder + "/out.f32", kit.Mix(4096));
        const unsigned int stop = c.end != 0 ? c.end : c.pause != 0 ? c.pause : 4096;
        const std::string result = Numpy(folder, "start, stop = " + std::to_string(c.start) + ", " + std::to_string(stop) + R"(
x = np.fromfile(folder + '/in.f32', dtype=np.float32)
y = np.fromfile(folder + '/out.f32', dtype=np.float32).reshape(-1, 2)[:, 0]
ref = np.zeros(len(y), dtype=np.float32)
ref[start:stop] = x[:stop - start]
print('%.3g' % np.abs(y - ref).max())
)");
        EXPECT_LT(std::stod(result), 1e-7) << c.start << ": " << result;
        bool paused = false;
        channel->getPaused(&paused);
        EXPECT_EQ(c.pause != 0, paused);
    }
    // The clock is 64 bits: a start in its high word is far off and stays silent.
    Kit kit;
    FMOD::Channel* channel = kit.Play(kit.Pcm(tone, 1, 48000), true);
    channel->setDelay(FMOD_DELAYTYPE_DSPCLOCK_START, 1, 0);
    unsigned int hi = 0, lo = 0;
    channel->getDelay(FMOD_DELAYTYPE_DSPCLOCK_START, &hi, &lo);
    EXPECT_EQ(1u, hi);
    EXPECT_EQ(0u, lo);
    channel->setPaused(false);
    for (float v : kit.Mix(2048))
        ASSERT_EQ(0.0f, v);
    EXPECT_EQ(2048u, kit.Clock());
}

// Volumes multiply down the tree; a muted group silences its subtree.
TEST(AudioKitMix, GroupVolumesMultiplyDownTheTree)
{
    Kit kit;
    FMOD::ChannelGroup *outer = nullptr, *inner = nullptr, *other = nullptr;
    kit.system->createChannelGroup("outer", &outer);
    kit.system->createChannelGroup("inner", &inner);
    kit.system->createChannelGroup("other", &other);
    ASSERT_EQ(FMOD_OK, outer->addGroup(inner));
    EXPECT_EQ(FMOD_ERR_INVALID_PARAM, inner->addGroup(outer));
    FMOD::ChannelGroup* parent = nullptr;
    inner->getParentGroup(&parent);
    EXPECT_EQ(outer, parent);
    outer->setVolume(0.5f);
    inner->setVolume(0.25f);
    kit.master->setVolume(0.8f);
    const std::vector<float> ones(512, 1.0f);
    FMOD::Channel* a = kit.Play(kit.Pcm(ones, 1, 48000), true);
    a->setChannelGroup(inner);
    a->setPaused(false);
    FMOD::Channel* b = kit.Play(kit.Pcm(ones, 1, 48000), true);
    b->setChannelGroup(other);
    b->setVolume(0.5f);
    b->setPaused(false);
    int count = 0;
    inner->getNumChannels(&count);
    EXPECT_EQ(1, count);
    std::vector<float> out = kit.Mix(64);
    EXPECT_FLOAT_EQ(0.8f * (0.5f * 0.25f + 0.5f), out[10]);
    other->setMute(true);
    out = kit.Mix(64);
    EXPECT_FLOAT_EQ(0.8f * 0.5f * 0.25f, out[10]);
    outer->setMute(true);
    out = kit.Mix(64);
    EXPECT_EQ(0.0f, out[10]);

    // Released, a group hands its channels and children to its parent.
    other->setMute(false);
    ASSERT_EQ(FMOD_OK, outer->release());
    inner->getParentGroup(&parent);
    EXPECT_EQ(kit.master, parent);
    int groups = 0;
    kit.master->getNumGroups(&groups);
    EXPECT_EQ(2, groups);
    out = kit.Mix(64);
    EXPECT_FLOAT_EQ(0.8f * (0.25f + 0.5f), out[10]);
    ASSERT_EQ(FMOD_OK, inner->release());
    FMOD::ChannelGroup* now = nullptr;
    a->getChannelGroup(&now);
    EXPECT_EQ(kit.master, now);
    out = kit.Mix(64);
    EXPECT_FLOAT_EQ(0.8f * (1.0f + 0.5f), out[10]);
}

namespace
{
struct EffectLog
{
    std::thread::id thread;
    int inChannels = 0, outChannels = 0;
    unsigned int frames = 0;
    int calls = 0;
    float add = 0, scale = 1;
};

FMOD_RESULT AffineRead(FMOD_DSP_STATE* state, float* in, float* out, unsigned int length, int inchannels, int outchannels)
{
    void* data = nullptr;
    state->instance->getUserData(&data);
    EffectLog& log = *static_cast<EffectLog*>(data);
    log.thread = std::this_thread::get_id();
    log.inChannels = inchannels;
    log.outChannels = outchannels;
    log.frames += length;
    ++log.calls;
    for (unsigned int i = 0; i < length * static_cast<unsigned int>(inchannels); ++i)
        out[i] = (in[i] + log.add) * log.scale;
    return FMOD_OK;
}

FMOD::DSP* Affine(Kit& kit, EffectLog& log, const char* name)
{
    FMOD_DSP_DESCRIPTION desc = {};
    std::snprintf(desc.name, sizeof(desc.name), "%s", name);
    desc.read = &AffineRead;
    desc.userdata = &log;
    FMOD::DSP* dsp = nullptr;
    EXPECT_EQ(FMOD_OK, kit.system->createDSP(&desc, &dsp));
    return dsp;
}
}

// Units of a chain see equal channel counts; the newest sits nearest the
// head, so it processes last. Bypass passes through, inactive is silent.
TEST(AudioKitMix, EffectChainsCallBackInOrderWithEqualChannels)
{
    const std::string folder = Folder();
    const std::vector<float> tone = Tone(2048, 660, 48000);
    WriteFloats(folder + "/in.f32", tone);
    Kit kit(32, 32, FMOD_SPEAKERMODE_QUAD);
    EffectLog first, second, onChannel;
    first.add = 0.25f;
    second.scale = 2;
    onChannel.scale = 0.5f;
    FMOD::ChannelGroup* group = nullptr;
    kit.system->createChannelGroup("fx", &group);
    FMOD::DSP* a = Affine(kit, first, "first");
    FMOD::DSP* b = Affine(kit, second, "second");
    ASSERT_EQ(FMOD_OK, group->addDSP(a, nullptr));
    ASSERT_EQ(FMOD_OK, group->addDSP(b, nullptr));
    FMOD::Channel* channel = kit.Play(kit.Pcm(tone, 1, 48000), true);
    channel->setChannelGroup(group);
    ASSERT_EQ(FMOD_OK, channel->addDSP(Affine(kit, onChannel, "half"), nullptr));
    channel->setPaused(false);
    std::vector<float> out(1024 * 4);
    ASSERT_EQ(FMOD_OK, kit.system->mixInto(out.data(), 1024));
    std::vector<float> left;
    for (size_t i = 0; i < 1024; ++i)
        left.push_back(out[i * 4]);
    WriteFloats(folder + "/out.f32", left);
    const std::string result = Numpy(folder, R"(
x = np.fromfile(folder + '/in.f32', dtype=np.float32)[:1024].astype(np.float64)
y = np.fromfile(folder + '/out.f32', dtype=np.float32)
print('%.3g' % np.abs(y - (x * 0.5 + 0.25) * 2).max())
)");
    EXPECT_LT(std::stod(result), 1e-6) << result;
    for (const EffectLog* log : {&first, &second, &onChannel})
    {
        EXPECT_EQ(4, log->inChannels);
        EXPECT_EQ(4, log->outChannels);
        EXPECT_EQ(1024u, log->frames);
    }
    // The master head reaches the group's head, then b, then a, per DSP calls.
    FMOD::DSP* head = nullptr;
    group->getDSPHead(&head);
    FMOD::DSP* below = nullptr;
    head->getInput(0, &below, nullptr);
    EXPECT_EQ(b, below);
    char name[32];
    below->getInfo(name, nullptr, nullptr, nullptr, nullptr);
    EXPECT_STREQ("second", name);

    b->setBypass(true);
    kit.system->mixInto(out.data(), 16);
    EXPECT_NEAR(tone[1024 + 5] * 0.5f + 0.25f, out[5 * 4], 1e-6);
    b->setBypass(false);
    a->setActive(false);
    kit.system->mixInto(out.data(), 16);
    EXPECT_FLOAT_EQ(0.0f, out[5 * 4]);
    // Removed, a leaves its inputs joined to its output.
    a->setActive(true);
    ASSERT_EQ(FMOD_OK, a->remove());
    kit.system->mixInto(out.data(), 16);
    EXPECT_NEAR(tone[1024 + 32 + 5] * 0.5f * 2, out[5 * 4], 1e-6);
}

// Taking the lowest unit out of a group's or a channel's chain leaves the
// rest in place for what joins later: a channel and a child group that come
// after the removal still pass through the unit above it, and the gains of
// the connections around a removed unit carry over to the one joining them.
TEST(AudioKitMix, RemovingTheLowestUnitKeepsTheChainForLaterJoins)
{
    Kit kit;
    EffectLog lowLog, highLog, channelLow, channelHigh;
    lowLog.add = 100; // would show if it stayed in the chain
    highLog.scale = 0.5f;
    channelLow.add = 100;
    channelHigh.scale = 3;
    FMOD::ChannelGroup* group = nullptr;
    kit.system->createChannelGroup("fx", &group);
    FMOD::DSP* low = Affine(kit, lowLog, "low");
    FMOD::DSP* high = Affine(kit, highLog, "high");
    ASSERT_EQ(FMOD_OK, group->addDSP(low, nullptr));
    ASSERT_EQ(FMOD_OK, group->addDSP(high, nullptr));
    ASSERT_EQ(FMOD_OK, low->remove());

    const std::vector<float> ones(4096, 1.0f);
    FMOD::Sound* sound = kit.Pcm(ones, 1, 48000);
    FMOD::Channel* channel = kit.Play(sound, true);
    ASSERT_EQ(FMOD_OK, channel->setChannelGroup(group));
    ASSERT_EQ(FMOD_OK, channel->setPaused(false));
    std::vector<float> out = kit.Mix(16);
    EXPECT_FLOAT_EQ(0.5f, out[2 * 4]);

    FMOD::ChannelGroup* child = nullptr;
    kit.system->createChannelGroup("child", &child);
    ASSERT_EQ(FMOD_OK, group->addGroup(child));
    ASSERT_EQ(FMOD_OK, channel->setChannelGroup(child));
    out = kit.Mix(16);
    EXPECT_FLOAT_EQ(0.5f, out[2 * 4]);

    // A channel's own chain (under the group's halving unit): the unit above
    // the removed one stays on the sound.
    FMOD::DSP* cLow = Affine(kit, channelLow, "channel low");
    FMOD::DSP* cHigh = Affine(kit, channelHigh, "channel high");
    ASSERT_EQ(FMOD_OK, channel->addDSP(cLow, nullptr));
    ASSERT_EQ(FMOD_OK, channel->addDSP(cHigh, nullptr));
    ASSERT_EQ(FMOD_OK, cLow->remove());
    out = kit.Mix(16);
    EXPECT_FLOAT_EQ(1.5f, out[2 * 4]);
    // A gain on the head's input stays when the unit under it goes.
    FMOD::DSP* head = nullptr;
    channel->getDSPHead(&head);
    FMOD::DSPConnection* post = nullptr;
    ASSERT_EQ(FMOD_OK, head->getInput(0, nullptr, &post));
    ASSERT_EQ(FMOD_OK, post->setMix(0.5f));
    out = kit.Mix(16);
    EXPECT_FLOAT_EQ(0.75f, out[2 * 4]);
    ASSERT_EQ(FMOD_OK, cHigh->remove());
    out = kit.Mix(16);
    EXPECT_FLOAT_EQ(0.5f * 0.5f, out[2 * 4]);
    EXPECT_EQ(0, lowLog.calls);
    EXPECT_EQ(0, channelLow.calls);
    EXPECT_EQ(FMOD_OK, low->release());
    EXPECT_EQ(FMOD_OK, cLow->release());
    EXPECT_EQ(FMOD_OK, cHigh->release());
}

namespace
{
// A played unit that makes a sound of its own: every frame it writes is kept.
struct Generator
{
    int channels = 1;
    long frame = 0;
    bool channelsMatch = true;
    std::vector<float> written;
};

FMOD_RESULT GenerateRead(FMOD_DSP_STATE* state, float*, float* out, unsigned int length, int inchannels, int outchannels)
{
    void* data = nullptr;
    state->instance->getUserData(&data);
    Generator& g = *static_cast<Generator*>(data);
    g.channelsMatch = g.channelsMatch && inchannels == g.channels && outchannels == g.channels;
    for (unsigned int i = 0; i < length; ++i, ++g.frame)
        for (int k = 0; k < g.channels; ++k)
        {
            const float v = static_cast<float>(std::sin(0.01 * g.frame * (k + 1) + k) * (k + 1) / 4.0);
            out[i * g.channels + k] = v;
            g.written.push_back(v);
        }
    return FMOD_OK;
}
}

// A played unit runs at its channel's frequency and in its own channel
// count: a mono one follows the pan law, a stereo one the balance, and the
// mixer reads its frames as they come due, across blocks.
TEST(AudioKitMix, PlayedUnitsRunAtTheirChannelsFrequency)
{
    const std::string folder = Folder();
    struct Case
    {
        int channels;
        float frequency, pan;
    };
    const Case cases[] = {{1, 24000, 0}, {1, 48000, -0.5f}, {2, 36000, 0.25f}, {2, 44100, 0}, {2, 96000, 0}, {2, 144000, -1}};
    for (const Case& c : cases)
    {
        Kit kit;
        Generator g;
        g.channels = c.channels;
        FMOD_DSP_DESCRIPTION desc = {};
        std::snprintf(desc.name, sizeof(desc.name), "%s", "generator");
        desc.channels = c.channels;
        desc.read = &GenerateRead;
        desc.userdata = &g;
        FMOD::DSP* unit = nullptr;
        ASSERT_EQ(FMOD_OK, kit.system->createDSP(&desc, &unit));
        FMOD::Channel* channel = nullptr;
        ASSERT_EQ(FMOD_OK, kit.system->playDSP(FMOD_CHANNEL_FREE, unit, true, &channel));
        channel->setMode(0x52);
        channel->setFrequency(c.frequency);
        channel->setPan(c.pan);
        const FMOD_VECTOR origin = {0, 0, 0};
        channel->set3DPanLevel(0);
        channel->set3DAttributes(&origin, nullptr);
        channel->setPaused(false);
        std::vector<float> out = kit.Mix(1500);
        const std::vector<float> more = kit.Mix(1700);
        out.insert(out.end(), more.begin(), more.end());
        WriteFloats(folder + "/in.f32", g.written);
        WriteFloats(folder + "/out.f32", out);
        char vars[128];
        std::snprintf(vars, sizeof(vars), "ch = %d\nstep = %.9g / 48000\np = %.9g\n", c.channels, c.frequency, c.pan);
        const std::string result = Numpy(folder, std::string(vars) + R"(
x = np.fromfile(folder + '/in.f32', dtype=np.float32).astype(np.float64).reshape(-1, ch)
y = np.fromfile(folder + '/out.f32', dtype=np.float32).astype(np.float64).reshape(-1, 2)
t = np.arange(len(y)) * step
ok = t + 1 < len(x)
gains = [min(1.0, 1.0 - p), min(1.0, 1.0 + p)]
err = 0
for side in range(2):
    src = x[:, 0] if ch == 1 else x[:, side]
    ref = gains[side] * np.interp(t, np.arange(len(x)), src)
    err = max(err, np.abs(y[ok, side] - ref[ok]).max())
# The unit is read no further than the output needs.
print('%.3g %d' % (err, len(x) - int(np.ceil(t[-1] + step))))
)");
        double error = 1;
        int spare = -1;
        std::sscanf(result.c_str(), "%lf %d", &error, &spare);
        EXPECT_LT(error, 1e-5) << c.channels << " at " << c.frequency << ": " << result;
        EXPECT_GE(spare, 0) << result;
        EXPECT_LE(spare, 2) << result;
        EXPECT_TRUE(g.channelsMatch);
        channel->stop();
        unit->release();
    }
}

// With a device, effects run on the mixer thread the output feeds from.
TEST(AudioKitMix, DeviceOutputRunsEffectsOnItsMixerThread)
{
    FMOD::System* system = nullptr;
    ASSERT_EQ(FMOD_OK, FMOD_System_Create(&system));
    const FMOD_RESULT result = system->init(32, FMOD_INIT_NORMAL, nullptr);
    if (result == FMOD_ERR_OUTPUT_INIT)
    {
        system->release();
        GTEST_SKIP() << "no OpenAL device here";
    }
    ASSERT_EQ(FMOD_OK, result);
    FMOD::ChannelGroup* master = nullptr;
    system->getMasterChannelGroup(&master);
    EffectLog log;
    FMOD_DSP_DESCRIPTION desc = {};
    desc.read = &AffineRead;
    desc.userdata = &log;
    FMOD::DSP* dsp = nullptr;
    system->createDSP(&desc, &dsp);
    master->addDSP(dsp, nullptr);
    // The output asks for blocks as the device plays; wait for four more.
    unsigned int hi = 0, from = 0;
    system->getDSPClock(&hi, &from);
    for (int i = 0; i < 2000; ++i)
    {
        unsigned int lo = 0;
        system->getDSPClock(&hi, &lo);
        if (lo >= from + 4 * 1024)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    system->close();
    EXPECT_GE(log.calls, 4);
    EXPECT_NE(std::this_thread::get_id(), log.thread);
    system->release();
}

// The master group's head feeds the sound card unit; a restart keeps the
// caller's units, unplugged, and they work again once added back.
TEST(AudioKitMix, RestartKeepsCallerUnitsAndTheRootUnit)
{
    Kit kit;
    EffectLog log;
    log.scale = 0.5f;
    FMOD::DSP* unit = Affine(kit, log, "kept");
    ASSERT_EQ(FMOD_OK, kit.master->addDSP(unit, nullptr));
    FMOD::DSP* head = nullptr;
    kit.master->getDSPHead(&head);
    FMOD::DSP* root = nullptr;
    ASSERT_EQ(FMOD_OK, head->getOutput(0, &root, nullptr));
    char name[32];
    root->getInfo(name, nullptr, nullptr, nullptr, nullptr);
    EXPECT_STREQ("FMOD SoundCard Unit", name);
    int inputs = 0;
    root->getNumInputs(&inputs);
    EXPECT_EQ(1, inputs);

    ASSERT_EQ(FMOD_OK, kit.system->close());
    ASSERT_EQ(FMOD_OK, kit.system->init(8, FMOD_INIT_NORMAL, nullptr));
    void* data = nullptr;
    ASSERT_EQ(FMOD_OK, unit->getUserData(&data));
    EXPECT_EQ(&log, data);
    kit.system->getMasterChannelGroup(&kit.master);
    ASSERT_EQ(FMOD_OK, kit.master->addDSP(unit, nullptr));
    FMOD::Channel* channel = kit.Play(kit.Pcm(std::vector<float>(256, 1.0f), 1, 48000));
    ASSERT_NE(nullptr, channel);
    const std::vector<float> out = kit.Mix(64);
    EXPECT_FLOAT_EQ(0.5f, out[0]);
    EXPECT_EQ(FMOD_OK, unit->release());
}

namespace
{
// Doubles its input, then writes over it in place.
FMOD_RESULT DoubleAndScribble(FMOD_DSP_STATE*, float* in, float* out, unsigned int length, int inchannels, int)
{
    for (unsigned int i = 0; i < length * static_cast<unsigned int>(inchannels); ++i)
    {
        out[i] = in[i] * 2;
        in[i] = 7;
    }
    return FMOD_OK;
}
}

// Silent blocks reuse cleared buffers: a sound that starts and ends, a unit
// that writes over its own input, and units switched off, bypassed and back
// between silent blocks must leave exact silence after them.
TEST(AudioKitMix, SilenceAroundSoundAndUnitChangesIsExact)
{
    Kit kit;
    FMOD::ChannelGroup *outer = nullptr, *inner = nullptr;
    kit.system->createChannelGroup("outer", &outer);
    kit.system->createChannelGroup("inner", &inner);
    ASSERT_EQ(FMOD_OK, outer->addGroup(inner));
    FMOD_DSP_DESCRIPTION desc = {};
    std::snprintf(desc.name, sizeof(desc.name), "%s", "scribble");
    desc.read = &DoubleAndScribble;
    FMOD::DSP* scribble = nullptr;
    ASSERT_EQ(FMOD_OK, kit.system->createDSP(&desc, &scribble));
    ASSERT_EQ(FMOD_OK, inner->addDSP(scribble, nullptr));
    FMOD_DSP_DESCRIPTION passDesc = {};
    std::snprintf(passDesc.name, sizeof(passDesc.name), "%s", "pass");
    FMOD::DSP* pass = nullptr;
    ASSERT_EQ(FMOD_OK, kit.system->createDSP(&passDesc, &pass));
    ASSERT_EQ(FMOD_OK, outer->addDSP(pass, nullptr));

    // Each step's change, then three blocks whose every sample is `expect`.
    struct Step
    {
        const char* what;
        std::function<void()> change;
        float expect;
    };
    const std::vector<Step> steps = {
        {"before any sound", [] {}, 0.0f},
        {"a sound of ones through the doubling unit", [&] {
             FMOD::Channel* c = kit.Play(kit.Pcm(std::vector<float>(256 * 3, 1.0f), 1, 48000), true);
             c->setChannelGroup(inner);
             c->setPaused(false);
         }, 2.0f},
        {"after the sound ended", [] {}, 0.0f},
        {"pass-through unit bypassed", [&] { pass->setBypass(true); }, 0.0f},
        {"pass-through unit switched off", [&] { pass->setBypass(false); pass->setActive(false); }, 0.0f},
        {"a sound with the pass-through unit off", [&] {
             FMOD::Channel* c = kit.Play(kit.Pcm(std::vector<float>(256 * 3, 1.0f), 1, 48000), true);
             c->setChannelGroup(inner);
             c->setPaused(false);
         }, 0.0f},
        {"pass-through unit back on", [&] { pass->setActive(true); }, 0.0f},
        {"a sound once more", [&] {
             FMOD::Channel* c = kit.Play(kit.Pcm(std::vector<float>(256 * 3, 1.0f), 1, 48000), true);
             c->setChannelGroup(inner);
             c->setPaused(false);
         }, 2.0f},
        {"silence at the end", [] {}, 0.0f},
    };
    for (const Step& step : steps)
    {
        step.change();
        for (int block = 0; block < 3; ++block)
        {
            const std::vector<float> out = kit.Mix(256);
            size_t wrong = 0;
            for (const float v : out)
                wrong += v != step.expect;
            EXPECT_EQ(0u, wrong) << step.what << ", block " << block << ": first sample " << out[0];
        }
    }
}

namespace
{
// Passes its input on, then sets frames [from, to) to `value` when the
// block's plan says so; counts the blocks whose output did not start as +0.
struct Patch
{
    struct Write
    {
        unsigned int from = 0, to = 0;
        float value = 0;
    };
    std::vector<Write> plan; // one per block
    size_t calls = 0;
    size_t dirtyStarts = 0;
};

FMOD_RESULT PatchRead(FMOD_DSP_STATE* state, float* in, float* out, unsigned int length, int inchannels, int)
{
    void* data = nullptr;
    state->instance->getUserData(&data);
    Patch& patch = *static_cast<Patch*>(data);
    const size_t count = static_cast<size_t>(length) * inchannels;
    for (size_t i = 0; i < count; ++i)
    {
        uint32_t bits;
        std::memcpy(&bits, &out[i], sizeof(bits));
        if (bits != 0)
        {
            ++patch.dirtyStarts;
            break;
        }
    }
    std::copy(in, in + count, out);
    const Patch::Write w = patch.calls < patch.plan.size() ? patch.plan[patch.calls] : Patch::Write{};
    for (unsigned int f = w.from; f < w.to && f < length; ++f)
        for (int k = 0; k < inchannels; ++k)
            out[f * inchannels + k] = w.value;
    ++patch.calls;
    return FMOD_OK;
}
}

namespace
{
void AddUnit(Kit& kit, FMOD::ChannelGroup* group, const char* name, decltype(FMOD_DSP_DESCRIPTION::read) read, void* user)
{
    FMOD_DSP_DESCRIPTION desc = {};
    std::snprintf(desc.name, sizeof(desc.name), "%s", name);
    desc.read = read;
    desc.userdata = user;
    FMOD::DSP* unit = nullptr;
    ASSERT_EQ(FMOD_OK, kit.system->createDSP(&desc, &unit));
    ASSERT_EQ(FMOD_OK, group->addDSP(unit, nullptr));
}

// A mono sound of ones, length samples long, heard in group from tick start.
void PlayOnesFrom(Kit& kit, FMOD::ChannelGroup* group, uint64_t start, uint64_t length)
{
    FMOD::Channel* c = kit.Play(kit.Pcm(std::vector<float>(length, 1.0f), 1, 48000), true);
    ASSERT_EQ(FMOD_OK, c->setDelay(FMOD_DELAYTYPE_DSPCLOCK_START, 0, static_cast<unsigned int>(start)));
    c->setChannelGroup(group);
    c->setPaused(false);
}
} // namespace

// A unit whose blocks are zeros, then a few samples, then zeros again, with a
// channel joining mid-block and ending: each sample is the group's volume
// times the unit's output, bit for bit, at volumes 1, 0.5 and infinite (zeros
// then read as NaN), and the unit always starts from a cleared output.
TEST(AudioKitMix, UnitBlocksOfZerosMixAsAnyOther)
{
    constexpr unsigned int kBlock = 256;
    constexpr uint64_t kStart = 5 * kBlock + 100, kLength = 2 * kBlock;
    using W = Patch::Write;
    const std::vector<W> plan = {{}, {}, {128, 256, 0.5f}, {}, {}, {}, {}, {}, {}, {0, 256, -0.0f}, {}, {0, 1, 0.25f}, {}};
    for (const float volume : {1.0f, 0.5f, INFINITY})
    {
        Kit kit;
        FMOD::ChannelGroup* group = nullptr;
        ASSERT_EQ(FMOD_OK, kit.system->createChannelGroup("g", &group));
        ASSERT_EQ(FMOD_OK, group->setVolume(volume));
        Patch patch;
        patch.plan = plan;
        ASSERT_NO_FATAL_FAILURE(AddUnit(kit, group, "patch", &PatchRead, &patch));
        for (size_t block = 0; block < plan.size(); ++block)
        {
            if (block == 5)
            {
                ASSERT_NO_FATAL_FAILURE(PlayOnesFrom(kit, group, kStart, kLength));
            }
            const std::vector<float> out = kit.Mix(kBlock);
            size_t wrong = 0;
            for (unsigned int f = 0; f < kBlock; ++f)
            {
                const uint64_t tick = block * kBlock + f;
                const float channel = tick >= kStart && tick < kStart + kLength ? 1.0f : 0.0f;
                const bool written = f >= plan[block].from && f < plan[block].to;
                const float expect = 0.0f + volume * (written ? plan[block].value : channel);
                for (int k = 0; k < 2; ++k)
                {
                    const float got = out[f * 2 + k];
                    uint32_t a, b;
                    std::memcpy(&a, &got, sizeof(a));
                    std::memcpy(&b, &expect, sizeof(b));
                    wrong += !(a == b || (std::isnan(got) && std::isnan(expect)));
                }
            }
            EXPECT_EQ(0u, wrong) << "volume " << volume << ", block " << block;
        }
        EXPECT_EQ(plan.size(), patch.calls);
        EXPECT_EQ(0u, patch.dirtyStarts) << "volume " << volume;
    }
}

// Buffers of +0 and buffers with one other bit pattern at each place a wide
// step, its lanes and the tail after the last step can put it: only all +0
// reads as zeros, as a plain loop over the bits says.
TEST(AudioKitMix, ZeroCheckSeesEveryOtherBitPattern)
{
    const uint32_t patterns[] = {0x80000000u, 0x00000001u, 0x7fc00000u, 0x3f800000u, 0xffffffffu, 0x00400000u};
    const size_t lengths[] = {0, 1, 7, 8, 31, 32, 33, 63, 64, 65, 500, 2048, 2051};
    for (const size_t length : lengths)
    {
        std::vector<float> data(length + 1, 0.0f);
        // Offset by one sample: the kit's buffers need not be aligned to a step.
        float* begin = data.data() + 1;
        EXPECT_TRUE(FMOD::kit::AllPositiveZeros(begin, length)) << length;
        std::vector<size_t> places = {0, length / 2, length - 1};
        for (size_t step = 0; step + 32 <= length; step += 32)
            for (size_t lane : {0, 7, 8, 15, 16, 24, 31})
                places.push_back(step + lane);
        for (const size_t place : places)
        {
            if (place >= length)
                continue;
            for (const uint32_t bits : patterns)
            {
                std::memcpy(begin + place, &bits, sizeof(bits));
                uint32_t any = 0;
                for (size_t i = 0; i < length; ++i)
                {
                    uint32_t b;
                    std::memcpy(&b, begin + i, sizeof(b));
                    any |= b;
                }
                EXPECT_EQ(any == 0, FMOD::kit::AllPositiveZeros(begin, length))
                    << "length " << length << ", place " << place << ", bits " << std::hex << bits;
                begin[place] = 0.0f;
            }
        }
        // Anything just past the end is not read as part of the buffer.
        data.push_back(1.0f);
        EXPECT_TRUE(FMOD::kit::AllPositiveZeros(data.data() + 1, length)) << length;
    }
}

namespace
{
// Passes its input on, then writes `bits` over its own input at samples
// [from, to) when the block's plan says so; keeps each block's input as the
// call found it.
struct InPlace
{
    struct Write
    {
        size_t from = 0, to = 0;
        uint32_t bits = 0;
    };
    std::vector<Write> plan; // one per block
    std::vector<std::vector<float>> starts;
};

FMOD_RESULT InPlaceRead(FMOD_DSP_STATE* state, float* in, float* out, unsigned int length, int inchannels, int)
{
    void* data = nullptr;
    state->instance->getUserData(&data);
    InPlace& unit = *static_cast<InPlace*>(data);
    const size_t count = static_cast<size_t>(length) * inchannels;
    const InPlace::Write w = unit.starts.size() < unit.plan.size() ? unit.plan[unit.starts.size()] : InPlace::Write{};
    unit.starts.emplace_back(in, in + count);
    std::copy(in, in + count, out);
    for (size_t i = w.from; i < w.to && i < count; ++i)
        std::memcpy(in + i, &w.bits, sizeof(w.bits));
    return FMOD_OK;
}

bool SameBits(const std::vector<float>& a, const std::vector<float>& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}
}

// A unit that writes over parts of its own input in place (a -0, a denormal,
// a NaN, +0, in the first sample, the middle, the tail after the last wide
// step) between silent blocks and around a sound that joins and ends
// mid-block: each block it starts from the same input, and the mix is the
// same, bit for bit, as with a unit that leaves its input alone; the silent
// blocks' inputs are all +0.
TEST(AudioKitMix, UnitWritingItsInputStartsEachBlockFromTheMix)
{
    // 250 frames of two channels: 500 samples, a tail of 20 after 15 steps of 32.
    constexpr unsigned int kBlock = 250;
    constexpr uint64_t kStart = 6 * kBlock + 90, kLength = kBlock + 40;
    using W = InPlace::Write;
    const std::vector<W> plan = {{},
                                 {0, 1, 0x80000000u},
                                 {},
                                 {499, 500, 0x00000001u},
                                 {},
                                 {250, 251, 0x7fc00000u},
                                 {},
                                 {480, 500, 0x80000000u},
                                 {0, 500, 0x00000000u},
                                 {},
                                 {0, 500, 0x3f800000u},
                                 {},
                                 {}};
    struct Run
    {
        InPlace unit;
        std::vector<std::vector<float>> mixes;
    };
    auto play = [&](const std::vector<W>& writes, Run& run) {
        Kit kit;
        FMOD::ChannelGroup* group = nullptr;
        ASSERT_EQ(FMOD_OK, kit.system->createChannelGroup("g", &group));
        run.unit.plan = writes;
        ASSERT_NO_FATAL_FAILURE(AddUnit(kit, group, "in place", &InPlaceRead, &run.unit));
        for (size_t block = 0; block < plan.size(); ++block)
        {
            if (block == 5)
            {
                ASSERT_NO_FATAL_FAILURE(PlayOnesFrom(kit, group, kStart, kLength));
            }
            run.mixes.push_back(kit.Mix(kBlock));
        }
    };
    Run untouched, written;
    play({}, untouched);
    play(plan, written);
    ASSERT_EQ(plan.size(), untouched.unit.starts.size());
    ASSERT_EQ(plan.size(), written.unit.starts.size());
    const std::vector<float> zeros(static_cast<size_t>(kBlock) * 2, 0.0f);
    for (size_t block = 0; block < plan.size(); ++block)
    {
        EXPECT_TRUE(SameBits(untouched.unit.starts[block], written.unit.starts[block])) << "block " << block;
        EXPECT_TRUE(SameBits(untouched.mixes[block], written.mixes[block])) << "block " << block;
        const bool audible = (block + 1) * kBlock > kStart && block * kBlock < kStart + kLength;
        if (!audible)
            EXPECT_TRUE(SameBits(zeros, written.unit.starts[block])) << "block " << block;
        else
            EXPECT_FALSE(SameBits(zeros, written.unit.starts[block])) << "block " << block;
    }
}
