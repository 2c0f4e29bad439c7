// Result codes, virtual voices, end callbacks, 3D panning, the virtual
// driver's clock, output plug-ins, memory hooks and the WAV writer.
#include "Tests/Platform/Audio/AudioKitTestSupport.h"

#include "Platform/Audio/AudioKitInternal.h"
#include "Platform/Audio/AudioKitWavWriter.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <future>
#include <mutex>
#include <thread>
#include <unistd.h>

using namespace audiokittest;

TEST(AudioKitResults, TextsCoverTheListAndUnknownBeyond)
{
    for (int code = 0; code <= 95; ++code)
    {
        const char* text = FMOD_ErrorString(static_cast<FMOD_RESULT>(code));
        ASSERT_NE(nullptr, text);
        EXPECT_GT(std::strlen(text), 5u) << code;
        EXPECT_STRNE("Unknown error.", text) << code;
    }
    EXPECT_STREQ("Unknown error.", FMOD_ErrorString(static_cast<FMOD_RESULT>(96)));
    EXPECT_STREQ("Unknown error.", FMOD_ErrorString(static_cast<FMOD_RESULT>(-1)));
}

TEST(AudioKitResults, CallsAnswerTheirCodes)
{
    FMOD::System* system = nullptr;
    ASSERT_EQ(FMOD_OK, FMOD_System_Create(&system));
    EXPECT_EQ(FMOD_ERR_INVALID_PARAM, system->setSoftwareFormat(192000, FMOD_SOUND_FORMAT_PCMFLOAT, 0, 0, FMOD_DSP_RESAMPLER_LINEAR));
    EXPECT_EQ(FMOD_ERR_INVALID_PARAM, system->setSoftwareFormat(48000, FMOD_SOUND_FORMAT_NONE, 0, 0, FMOD_DSP_RESAMPLER_LINEAR));
    EXPECT_EQ(FMOD_OK, system->setSoftwareFormat(44100, FMOD_SOUND_FORMAT_PCM16, 0, 0, FMOD_DSP_RESAMPLER_LINEAR));
    int rate = 0;
    FMOD_SOUND_FORMAT format = FMOD_SOUND_FORMAT_NONE;
    system->getSoftwareFormat(&rate, &format, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(44100, rate);
    EXPECT_EQ(FMOD_SOUND_FORMAT_PCMFLOAT, format);
    EXPECT_EQ(FMOD_OK, system->setSoftwareFormat(48000, FMOD_SOUND_FORMAT_PCMFLOAT, 0, 0, FMOD_DSP_RESAMPLER_LINEAR));
    EXPECT_EQ(FMOD_ERR_INVALID_PARAM, system->setDSPBufferSize(10000, 4));
    unsigned int block = 0;
    int buffers = 0;
    system->getDSPBufferSize(&block, &buffers);
    EXPECT_EQ(1024u, block);
    EXPECT_EQ(4, buffers);
    EXPECT_EQ(FMOD_ERR_INVALID_PARAM, system->setDriver(3));
    EXPECT_EQ(FMOD_ERR_INVALID_PARAM, system->init(0, FMOD_INIT_NORMAL, nullptr));
    EXPECT_EQ(FMOD_ERR_UNINITIALIZED, system->update());
    ASSERT_EQ(FMOD_OK, system->setOutput(FMOD_OUTPUTTYPE_NOSOUND));
    ASSERT_EQ(FMOD_OK, system->init(4, FMOD_INIT_NORMAL, nullptr));
    EXPECT_EQ(FMOD_ERR_INITIALIZED, system->init(4, FMOD_INIT_NORMAL, nullptr));
    FMOD::DSP* dsp = nullptr;
    EXPECT_EQ(FMOD_ERR_UNSUPPORTED, system->createDSPByType(static_cast<FMOD_DSP_TYPE>(99), &dsp));
    FMOD::Sound* sound = nullptr;
    EXPECT_EQ(FMOD_ERR_FILE_NOTFOUND, system->createSound("no-such-file.ogg", FMOD_DEFAULT, nullptr, &sound));
    EXPECT_EQ(FMOD_ERR_INVALID_PARAM, system->set3DListenerAttributes(1, nullptr, nullptr, nullptr, nullptr));
    unsigned int version = 0;
    EXPECT_EQ(FMOD_OK, system->getVersion(&version));
    EXPECT_EQ(FMOD_VERSION, version);
    char name[64];
    FMOD_GUID guid;
    EXPECT_EQ(FMOD_OK, system->getDriverInfo(0, name, sizeof(name), &guid));
    system->release();

    // The debug level is kept as given.
    for (unsigned int level : {0u, 3u, 0xFFu})
    {
        EXPECT_EQ(FMOD_OK, FMOD_Debug_SetLevel(level));
        unsigned int got = 1234;
        EXPECT_EQ(FMOD_OK, FMOD_Debug_GetLevel(&got));
        EXPECT_EQ(level, got);
    }
    FMOD_Debug_SetLevel(0);
}

// The real voice count mixes the most important channels; the rest run on
// silently as virtual voices and come back when room frees.
TEST(AudioKitVoices, QuietestAreVirtualAndKeepTheirPlace)
{
    Kit kit(8, 2);
    const std::vector<float> ones(48000, 1.0f);
    FMOD::Sound* sound = kit.Pcm(ones, 1, 48000);
    const float volumes[] = {0.1f, 0.5f, 0.25f, 0.4f};
    FMOD::Channel* channels[4];
    for (int i = 0; i < 4; ++i)
    {
        channels[i] = kit.Play(sound, true);
        channels[i]->setVolume(volumes[i]);
        channels[i]->setPan(-1);
        channels[i]->setPaused(false);
    }
    std::vector<float> out = kit.Mix(256);
    EXPECT_FLOAT_EQ(0.9f, out[0]);
    const bool expectVirtual[] = {true, false, true, false};
    for (int i = 0; i < 4; ++i)
    {
        bool isVirtual = false;
        channels[i]->isVirtual(&isVirtual);
        EXPECT_EQ(expectVirtual[i], isVirtual) << i;
        unsigned int position = 0;
        channels[i]->getPosition(&position, FMOD_TIMEUNIT_PCM);
        EXPECT_EQ(256u, position) << i;
    }
    // Priority outranks audibility.
    channels[0]->setPriority(0);
    out = kit.Mix(256);
    EXPECT_FLOAT_EQ(0.6f, out[0]);
    channels[1]->stop();
    channels[3]->stop();
    out = kit.Mix(256);
    EXPECT_FLOAT_EQ(0.35f, out[0]);
}

TEST(AudioKitVoices, FullKitStealsTheWeakestOrRefuses)
{
    Kit kit(2, 2);
    const std::vector<float> ones(4800, 1.0f);
    FMOD::Sound* sound = kit.Pcm(ones, 1, 48000);
    FMOD::Channel* a = kit.Play(sound);
    FMOD::Channel* b = kit.Play(sound);
    a->setVolume(0.2f);
    FMOD::Channel* c = kit.Play(sound);
    ASSERT_NE(nullptr, c);
    bool playing = true;
    a->isPlaying(&playing);
    EXPECT_FALSE(playing);
    EXPECT_EQ(FMOD_ERR_INVALID_HANDLE, a->setVolume(1));
    b->setPriority(0);
    c->setPriority(0);
    FMOD::Channel* d = nullptr;
    EXPECT_EQ(FMOD_ERR_CHANNEL_ALLOC, kit.system->playSound(FMOD_CHANNEL_FREE, sound, false, &d));
}

namespace
{
std::vector<std::pair<FMOD::Channel*, void*>> g_Ends;

FMOD_RESULT RecordEnd(FMOD::Channel* channel, FMOD_CHANNEL_CALLBACKTYPE type, void*, void*)
{
    if (type != FMOD_CHANNEL_CALLBACKTYPE_END)
        return FMOD_OK;
    void* data = nullptr;
    EXPECT_EQ(FMOD_OK, channel->getUserData(&data));
    EXPECT_EQ(FMOD_OK, channel->setUserData(nullptr));
    g_Ends.emplace_back(channel, data);
    return FMOD_OK;
}
}

// A channel that plays out, or is stopped, is reported at the next update only.
TEST(AudioKitVoices, EndCallbacksComeInUpdate)
{
    g_Ends.clear();
    Kit kit;
    const std::vector<float> ones(300, 1.0f);
    FMOD::Sound* sound = kit.Pcm(ones, 1, 48000);
    FMOD::Channel* shortOne = kit.Play(sound, true);
    int tagShort = 1, tagStopped = 2;
    shortOne->setUserData(&tagShort);
    shortOne->setCallback(&RecordEnd);
    shortOne->setPaused(false);
    FMOD::Channel* looping = kit.Play(sound, true);
    looping->setMode(FMOD_LOOP_NORMAL);
    looping->setUserData(&tagStopped);
    looping->setCallback(&RecordEnd);
    looping->setPaused(false);
    kit.Mix(1024);
    EXPECT_TRUE(g_Ends.empty());
    bool playing = true;
    shortOne->isPlaying(&playing);
    EXPECT_FALSE(playing);
    looping->stop();
    ASSERT_EQ(FMOD_OK, kit.system->update());
    ASSERT_EQ(2u, g_Ends.size());
    EXPECT_EQ(shortOne, g_Ends[0].first);
    EXPECT_EQ(&tagShort, g_Ends[0].second);
    EXPECT_EQ(looping, g_Ends[1].first);
    EXPECT_EQ(&tagStopped, g_Ends[1].second);
    kit.system->update();
    EXPECT_EQ(2u, g_Ends.size());
}

namespace
{
float g_RolloffGain = 1;
float g_RolloffDistance = -1;
float Rolloff(FMOD::Channel*, float distance)
{
    g_RolloffDistance = distance;
    return g_RolloffGain;
}
}

// 3D pan is the lateral direction in listener space times (1 - spread / 360),
// 0 at distance 0; the pan level blends 2D and 3D linearly.
TEST(AudioKitVoices, ThreeDPanAndRolloff)
{
    Kit kit;
    kit.system->set3DRolloffCallback(&Rolloff);
    const FMOD_VECTOR origin = {0, 0, 0}, forward = {0, 0, 1}, up = {0, 1, 0};
    kit.system->set3DListenerAttributes(0, &origin, nullptr, &forward, &up);
    const std::vector<float> ones(48000, 1.0f);
    FMOD::Sound* sound = kit.Pcm(ones, 1, 48000, FMOD_LOOP_NORMAL | FMOD_3D);
    struct Case
    {
        FMOD_VECTOR position;
        float spread, level, gain, left, right;
    };
    const Case cases[] = {
        {{10, 0, 0}, 0, 1, 0.5f, 0.0f, 0.5f},
        {{-3, 0, 4}, 0, 1, 1, 1.0f, 0.4f},
        {{10, 0, 0}, 180, 1, 1, 0.5f, 1.0f},
        {{0, 0, 0}, 0, 1, 1, 1.0f, 1.0f},
        {{10, 0, 0}, 0, 0.5f, 0.5f, 0.75f * 0.5f, 0.75f},
        {{10, 0, 0}, 0, 0, 0.1f, 1.0f, 1.0f},
    };
    for (const Case& c : cases)
    {
        FMOD::Channel* channel = kit.Play(sound, true);
        g_RolloffGain = c.gain;
        channel->set3DAttributes(&c.position, nullptr);
        channel->set3DSpread(c.spread);
        channel->set3DPanLevel(c.level);
        channel->setPaused(false);
        const std::vector<float> out = kit.Mix(8);
        EXPECT_NEAR(c.left, out[2], 1e-6) << c.position.x << " " << c.spread << " " << c.level;
        EXPECT_NEAR(c.right, out[3], 1e-6) << c.position.x << " " << c.spread << " " << c.level;
        EXPECT_NEAR(std::sqrt(c.position.x * c.position.x + c.position.z * c.position.z), g_RolloffDistance, 1e-5);
        channel->stop();
    }
    // Cones: pointing away from the listener it plays the outside volume,
    // toward it in full; across, half way between 0 and 360 wide, it plays
    // half way between 1 and the outside volume. A new channel has no cone.
    {
        g_RolloffGain = 1;
        FMOD::Channel* coned = kit.Play(sound, true);
        const FMOD_VECTOR at = {0, 0, 10}, away = {0, 0, 1}, toward = {0, 0, -1};
        coned->set3DAttributes(&at, nullptr);
        ASSERT_EQ(FMOD_OK, coned->set3DConeSettings(90, 270, 0.2f));
        coned->set3DConeOrientation(const_cast<FMOD_VECTOR*>(&away));
        coned->setPaused(false);
        std::vector<float> out = kit.Mix(4);
        EXPECT_NEAR(0.2f, out[0], 1e-5);
        coned->set3DConeOrientation(const_cast<FMOD_VECTOR*>(&toward));
        out = kit.Mix(4);
        EXPECT_NEAR(1.0f, out[0], 1e-5);
        coned->set3DConeSettings(0, 360, 0.2f);
        const FMOD_VECTOR side = {1, 0, 0};
        coned->set3DConeOrientation(const_cast<FMOD_VECTOR*>(&side));
        out = kit.Mix(4);
        EXPECT_NEAR(0.6f, out[0], 1e-5);
        coned->stop();
    }
    // Turning the listener to face +x puts the same source in front.
    const FMOD_VECTOR facing = {1, 0, 0};
    kit.system->set3DListenerAttributes(0, nullptr, nullptr, &facing, nullptr);
    FMOD::Channel* channel = kit.Play(sound, true);
    const FMOD_VECTOR ahead = {10, 0, 0};
    g_RolloffGain = 1;
    channel->set3DAttributes(&ahead, nullptr);
    channel->setPaused(false);
    const std::vector<float> out = kit.Mix(4);
    EXPECT_NEAR(1.0f, out[0], 1e-6);
    EXPECT_NEAR(1.0f, out[1], 1e-6);
}

// Doppler: a source moving off at a tenth of the speed of sound plays at
// 340 / 374 of its rate; doppler scale 0 (the manager's choice) turns it off.
TEST(AudioKitVoices, DopplerFollowsTheVelocities)
{
    const float scales[] = {1.0f, 0.0f};
    for (const float scale : scales)
    {
        Kit kit;
        kit.system->set3DSettings(scale, 1, 1);
        const std::vector<float> ones(48000, 1.0f);
        FMOD::Channel* channel = kit.Play(kit.Pcm(ones, 1, 48000, FMOD_LOOP_OFF | FMOD_3D), true);
        const FMOD_VECTOR position = {0, 0, 10}, velocity = {0, 0, 34};
        channel->set3DAttributes(&position, &velocity);
        channel->setPaused(false);
        kit.Mix(11000);
        unsigned int frame = 0;
        channel->getPosition(&frame, FMOD_TIMEUNIT_PCM);
        // Within a frame: the rate is a float.
        EXPECT_NEAR(scale > 0 ? 10000.0 : 11000.0, frame, 1.0) << scale;
    }
}

namespace
{
double g_Now = 0;
double Now(void*) { return g_Now; }
}

// Headless, update renders every block whose start the caller's clock has
// passed, and the same input gives the same file.
TEST(AudioKitOutput, VirtualDriverFollowsTheClockAndWritesRepeatableWav)
{
    const std::string folder = MakeTestFolder("audiokit-wav");
    std::string bytes[2];
    for (int run = 0; run < 2; ++run)
    {
        Kit kit;
        FMOD::kit::WavWriter writer;
        const std::string path = folder + "/mix" + std::to_string(run) + ".wav";
        ASSERT_TRUE(writer.Open(path, 48000, 2));
        kit.system->setMixObserver(&FMOD::kit::WavWriter::Observe, &writer);
        g_Now = 10.0;
        kit.system->setVirtualClock(&Now, nullptr);
        kit.system->update();
        EXPECT_EQ(0u, kit.Clock());
        std::vector<float> tone(4800);
        for (size_t i = 0; i < tone.size(); ++i)
            tone[i] = static_cast<float>(std::sin(i * 0.05));
        FMOD::Channel* channel = kit.Play(kit.Pcm(tone, 1, 48000, FMOD_LOOP_NORMAL), true);
        channel->setPan(0.25f);
        channel->setPaused(false);
        // 2400 samples in: the blocks starting at 0, 1024 and 2048.
        g_Now = 10.05;
        kit.system->update();
        EXPECT_EQ(3u * 1024u, kit.Clock());
        // 24000 samples in: block 23 starts at 23552.
        g_Now = 10.5;
        kit.system->update();
        EXPECT_EQ(24u * 1024u, kit.Clock());
        kit.system->update();
        EXPECT_EQ(24u * 1024u, kit.Clock());
        kit.system->setMixObserver(nullptr, nullptr);
        ASSERT_TRUE(writer.Close());
        EXPECT_EQ(24u * 1024u, writer.FramesWritten());
        bytes[run] = RunCommand("od -An -tx1 " + path + " | md5sum");
    }
    EXPECT_EQ(bytes[0], bytes[1]);
    const std::string result = RunCommand(std::string(VORLA_NUMPY_PYTHON) + " -c \"" +
        "import numpy as np; from scipy.io import wavfile; r, y = wavfile.read('" + folder + "/mix0.wav'); " +
        "x = np.sin(np.arange(4800) * 0.05).astype(np.float32); " +
        "print(r, y.dtype, y.shape[0], y.shape[1], '%.3g' % np.abs(y[:4800, 0] - 0.75 * x).max())\"");
    EXPECT_EQ("48000 float32 24576 2", result.substr(0, result.rfind(' '))) << result;
    EXPECT_LT(std::stod(result.substr(result.rfind(' '))), 1e-6) << result;
}

namespace
{
struct PluginRecord
{
    int rate = 0, channels = 0, format = 0, inits = 0, closes = 0;
    FMOD_OUTPUT_STATE* state = nullptr;
} g_Plugin;

FMOD_RESULT PluginDrivers(FMOD_OUTPUT_STATE*, int* count)
{
    *count = 1;
    return FMOD_OK;
}

FMOD_RESULT PluginName(FMOD_OUTPUT_STATE*, int, char* name, int length)
{
    std::snprintf(name, length, "%s", "Recorder");
    return FMOD_OK;
}

FMOD_RESULT PluginInit(FMOD_OUTPUT_STATE* state, int, FMOD_INITFLAGS, int* rate, int channels, FMOD_SOUND_FORMAT* format, int, int, void*)
{
    g_Plugin.state = state;
    g_Plugin.rate = *rate;
    g_Plugin.channels = channels;
    *format = FMOD_SOUND_FORMAT_PCMFLOAT;
    g_Plugin.format = *format;
    ++g_Plugin.inits;
    return FMOD_OK;
}

FMOD_RESULT PluginClose(FMOD_OUTPUT_STATE*)
{
    ++g_Plugin.closes;
    return FMOD_OK;
}
}

TEST(AudioKitOutput, PluginOutputPullsTheMix)
{
    g_Plugin = PluginRecord();
    FMOD::System* system = nullptr;
    FMOD_System_Create(&system);
    FMOD_OUTPUT_DESCRIPTION desc = {};
    desc.name = "Recorder";
    desc.version = 0x10000;
    desc.getnumdrivers = &PluginDrivers;
    desc.getdrivername = &PluginName;
    desc.init = &PluginInit;
    desc.close = &PluginClose;
    unsigned int handle = 99;
    ASSERT_EQ(FMOD_OK, system->registerOutput(&desc, &handle));
    // Registered again, as at every restart, it keeps its handle.
    unsigned int again = 99;
    ASSERT_EQ(FMOD_OK, system->registerOutput(&desc, &again));
    EXPECT_EQ(handle, again);
    FMOD_OUTPUTTYPE type = FMOD_OUTPUTTYPE_UNKNOWN;
    ASSERT_EQ(FMOD_OK, system->createOutput(handle, &type));
    EXPECT_EQ(FMOD_OK, system->setOutput(type));
    int drivers = 0;
    system->getNumDrivers(&drivers);
    EXPECT_EQ(1, drivers);
    char name[32];
    system->getDriverInfo(0, name, sizeof(name), nullptr);
    EXPECT_STREQ("Recorder", name);
    ASSERT_EQ(FMOD_OK, system->init(16, FMOD_INIT_NORMAL, nullptr));
    EXPECT_EQ(48000, g_Plugin.rate);
    EXPECT_EQ(2, g_Plugin.channels);
    EXPECT_EQ(FMOD_SOUND_FORMAT_PCMFLOAT, g_Plugin.format);
    std::vector<float> buffer(3000 * 2);
    ASSERT_EQ(FMOD_OK, g_Plugin.state->readfrommixer(g_Plugin.state, buffer.data(), 3000));
    unsigned int hi = 0, lo = 0;
    system->getDSPClock(&hi, &lo);
    EXPECT_EQ(3000u, lo);
    system->close();
    EXPECT_EQ(1, g_Plugin.closes);
    system->release();
}

namespace
{
// A plug-in output with its own thread pulling blocks, as a device would,
// and an effect on that thread which waits for a lock the caller holds.
struct Pulling
{
    std::thread thread;
    std::atomic<bool> stop{false};
    std::atomic<int> blocks{0};
    std::atomic<bool> insideEffect{false};
    std::mutex callerLock;
} g_Pulling;

FMOD_RESULT PullingInit(FMOD_OUTPUT_STATE* state, int, FMOD_INITFLAGS, int*, int channels, FMOD_SOUND_FORMAT*, int length, int, void*)
{
    g_Pulling.stop = false;
    g_Pulling.thread = std::thread([state, channels, length] {
        std::vector<float> block(static_cast<size_t>(length) * channels);
        while (!g_Pulling.stop.load())
        {
            state->readfrommixer(state, block.data(), static_cast<unsigned int>(length));
            ++g_Pulling.blocks;
            std::this_thread::yield();
        }
    });
    return FMOD_OK;
}

// Its close waits for the thread, which may be asking the mixer for a block.
FMOD_RESULT PullingClose(FMOD_OUTPUT_STATE*)
{
    g_Pulling.stop = true;
    if (g_Pulling.thread.joinable())
        g_Pulling.thread.join();
    return FMOD_OK;
}

FMOD_RESULT WaitingRead(FMOD_DSP_STATE*, float* in, float* out, unsigned int length, int inchannels, int)
{
    g_Pulling.insideEffect = true;
    std::lock_guard<std::mutex> guard(g_Pulling.callerLock);
    std::memcpy(out, in, sizeof(float) * length * inchannels);
    return FMOD_OK;
}

// Adds the waiting effect to the master group and returns once the mixer
// thread is inside it (it waits there while the caller holds callerLock).
void HoldMixerInsideEffect(FMOD::System* system)
{
    FMOD::ChannelGroup* master = nullptr;
    system->getMasterChannelGroup(&master);
    FMOD_DSP_DESCRIPTION waiting = {};
    waiting.read = &WaitingRead;
    FMOD::DSP* dsp = nullptr;
    ASSERT_EQ(FMOD_OK, system->createDSP(&waiting, &dsp));
    ASSERT_EQ(FMOD_OK, master->addDSP(dsp, nullptr));
    while (!g_Pulling.insideEffect.load())
        std::this_thread::yield();
}

// A system on the pulling output, blocks of 256 frames, not yet started.
void CreatePullingSystem(FMOD::System** system)
{
    ASSERT_EQ(FMOD_OK, FMOD_System_Create(system));
    FMOD_OUTPUT_DESCRIPTION desc = {};
    desc.name = "Puller";
    desc.init = &PullingInit;
    desc.close = &PullingClose;
    unsigned int handle = 0;
    FMOD_OUTPUTTYPE type = FMOD_OUTPUTTYPE_UNKNOWN;
    ASSERT_EQ(FMOD_OK, (*system)->registerOutput(&desc, &handle));
    ASSERT_EQ(FMOD_OK, (*system)->createOutput(handle, &type));
    ASSERT_EQ(FMOD_OK, (*system)->setDSPBufferSize(256, 4));
}
}

// While the mixer thread sits in an effect waiting for a lock the caller
// holds, the caller still reads the format (as the script buffers do under
// their own lock); closing stops an output whose thread is still pulling.
TEST(AudioKitOutput, FormatReadsDoNotWaitForTheMixerThread)
{
    FMOD::System* system = nullptr;
    ASSERT_NO_FATAL_FAILURE(CreatePullingSystem(&system));
    {
        std::unique_lock<std::mutex> held(g_Pulling.callerLock);
        g_Pulling.insideEffect = false;
        ASSERT_EQ(FMOD_OK, system->init(8, FMOD_INIT_NORMAL, nullptr));
        ASSERT_NO_FATAL_FAILURE(HoldMixerInsideEffect(system));
        // The mixer thread is now inside the effect, inside the kit.
        std::future<std::vector<int>> reads = std::async(std::launch::async, [system] {
            unsigned int length = 0;
            int buffers = 0, rate = 0, channels = 0, inputs = 0;
            FMOD_SPEAKERMODE mode = FMOD_SPEAKERMODE_RAW;
            system->getDSPBufferSize(&length, &buffers);
            system->getSoftwareFormat(&rate, nullptr, &channels, &inputs, nullptr, nullptr);
            system->getSpeakerMode(&mode);
            return std::vector<int>{static_cast<int>(length), buffers, rate, channels, static_cast<int>(mode)};
        });
        const bool answered = reads.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
        held.unlock();
        ASSERT_TRUE(answered);
        EXPECT_EQ((std::vector<int>{256, 4, 48000, 2, FMOD_SPEAKERMODE_STEREO}), reads.get());
    }
    const int before = g_Pulling.blocks.load();
    while (g_Pulling.blocks.load() < before + 2)
        std::this_thread::yield();
    ASSERT_EQ(FMOD_OK, system->close());
    EXPECT_FALSE(g_Pulling.thread.joinable());
    system->release();
}

// The audio sources ask every channel once per pass whether it is virtual:
// the answer comes while the mixer thread holds the kit inside an effect,
// and it is the one the mixer's last voice choice gave.
TEST(AudioKitOutput, VoiceQueriesDoNotWaitForTheMixerThread)
{
    FMOD::System* system = nullptr;
    ASSERT_NO_FATAL_FAILURE(CreatePullingSystem(&system));
    ASSERT_EQ(FMOD_OK, system->setSoftwareChannels(1));
    {
        std::unique_lock<std::mutex> held(g_Pulling.callerLock);
        g_Pulling.insideEffect = false;
        ASSERT_EQ(FMOD_OK, system->init(8, FMOD_INIT_NORMAL, nullptr));
        const std::vector<float> ones(4800, 1.0f);
        FMOD::Sound* sound = PcmSound(system, ones, 1, 48000, FMOD_LOOP_NORMAL | FMOD_2D);
        ASSERT_NE(nullptr, sound);
        // Loud and quiet on the one real voice, a paused one, an ended one.
        FMOD::Channel* channels[4] = {};
        const float volumes[] = {1.0f, 0.1f, 0.5f, 0.5f};
        for (int i = 0; i < 4; ++i)
        {
            ASSERT_EQ(FMOD_OK, system->playSound(FMOD_CHANNEL_FREE, sound, true, &channels[i]));
            channels[i]->setVolume(volumes[i]);
        }
        channels[0]->setPaused(false);
        channels[1]->setPaused(false);
        channels[3]->stop();
        const int before = g_Pulling.blocks.load();
        while (g_Pulling.blocks.load() < before + 2)
            std::this_thread::yield();
        ASSERT_NO_FATAL_FAILURE(HoldMixerInsideEffect(system));
        // The mixer thread is now inside the effect, inside the kit.
        std::future<std::vector<int>> reads = std::async(std::launch::async, [&channels] {
            std::vector<int> answers;
            for (FMOD::Channel* channel : channels)
            {
                bool isVirtual = false;
                const FMOD_RESULT result = channel->isVirtual(&isVirtual);
                answers.push_back(result == FMOD_OK ? (isVirtual ? 1 : 0) : -static_cast<int>(result));
            }
            answers.push_back(-static_cast<int>(channels[0]->isVirtual(nullptr)));
            return answers;
        });
        const bool answered = reads.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
        held.unlock();
        ASSERT_TRUE(answered);
        EXPECT_EQ((std::vector<int>{0, 1, 0, -FMOD_ERR_INVALID_HANDLE, -FMOD_ERR_INVALID_PARAM}), reads.get());
        // Once the loud one ends, the quiet one takes the real voice.
        channels[0]->stop();
        const int after = g_Pulling.blocks.load();
        while (g_Pulling.blocks.load() < after + 2)
            std::this_thread::yield();
        bool isVirtual = true;
        EXPECT_EQ(FMOD_OK, channels[1]->isVirtual(&isVirtual));
        EXPECT_FALSE(isVirtual);
        EXPECT_EQ(FMOD_ERR_INVALID_HANDLE, channels[0]->isVirtual(&isVirtual));
    }
    ASSERT_EQ(FMOD_OK, system->close());
    system->release();
}

// Without a device the start answers 60 and leaves the system closed; the
// no-sound output then starts. OpenAL Soft picks its backends once per
// process, so a child run of this test has none.
TEST(AudioKitOutput, NoDeviceAnswers60AndTheNoSoundOutputStillStarts)
{
    if (std::getenv("VORLA_AUDIOKIT_NO_DEVICE") == nullptr)
    {
        char self[4096] = {};
        ASSERT_GT(readlink("/proc/self/exe", self, sizeof(self) - 1), 0);
        int status = -1;
        const std::string out = RunCommand(std::string("ALSOFT_DRIVERS=absent VORLA_AUDIOKIT_NO_DEVICE=1 ") + self +
            " --gtest_filter=AudioKitOutput.NoDeviceAnswers60AndTheNoSoundOutputStillStarts 2>&1", &status);
        EXPECT_EQ(0, status) << out;
        EXPECT_NE(std::string::npos, out.find("[  PASSED  ] 1 test")) << out;
        return;
    }
    FMOD::System* system = nullptr;
    FMOD_System_Create(&system);
    ASSERT_EQ(FMOD_OK, system->setOutput(FMOD_OUTPUTTYPE_OPENAL));
    EXPECT_EQ(FMOD_ERR_OUTPUT_INIT, system->init(8, FMOD_INIT_NORMAL, nullptr));
    FMOD::ChannelGroup* master = nullptr;
    EXPECT_EQ(FMOD_ERR_UNINITIALIZED, system->getMasterChannelGroup(&master));
    EXPECT_EQ(FMOD_OK, system->setOutput(FMOD_OUTPUTTYPE_NOSOUND));
    EXPECT_EQ(FMOD_OK, system->init(8, FMOD_INIT_NORMAL, nullptr));
    EXPECT_EQ(FMOD_OK, system->getMasterChannelGroup(&master));
    system->release();
}

namespace
{
std::atomic<long> g_Live{0};
std::atomic<long> g_Allocs{0};
std::atomic<unsigned int> g_TypesSeen{0};
void* HookAlloc(unsigned int size, FMOD_MEMORY_TYPE type, const char*)
{
    ++g_Allocs;
    g_TypesSeen |= type;
    ++g_Live;
    return std::malloc(size);
}
void* HookRealloc(void* p, unsigned int size, FMOD_MEMORY_TYPE, const char*) { return std::realloc(p, size); }
void HookFree(void* p, FMOD_MEMORY_TYPE, const char*)
{
    if (p != nullptr)
        --g_Live;
    std::free(p);
}
}

// Everything the kit allocates goes through the hooks and comes back; the
// hooks change only while no system lives.
TEST(AudioKitOutput, MemoryHooksSeeEveryBlockReturned)
{
    ASSERT_EQ(FMOD_OK, FMOD_Memory_Initialize(nullptr, 0, &HookAlloc, &HookRealloc, &HookFree, FMOD_MEMORY_ALL));
    {
        Kit kit(16, 8);
        const std::vector<float> ones(2000, 0.5f);
        FMOD::Channel* channel = kit.Play(kit.Pcm(ones, 1, 48000));
        FMOD::ChannelGroup* group = nullptr;
        kit.system->createChannelGroup("g", &group);
        channel->setChannelGroup(group);
        FMOD::DSP* dsp = nullptr;
        kit.system->createDSPByType(FMOD_DSP_TYPE_LOWPASS, &dsp);
        group->addDSP(dsp, nullptr);
        // While a system lives the hooks stay: its blocks go back to them.
        EXPECT_EQ(FMOD_ERR_INITIALIZED, FMOD_Memory_Initialize(nullptr, 0, nullptr, nullptr, nullptr, FMOD_MEMORY_ALL));
        kit.Mix(4096);
        kit.system->update();
    }
    EXPECT_GT(g_Allocs.load(), 50);
    EXPECT_EQ(0, g_Live.load());
    // Sound data and block buffers come with their own memory types.
    EXPECT_EQ(FMOD_MEMORY_SAMPLEDATA | FMOD_MEMORY_DSP_OUTPUTBUFFER, g_TypesSeen.load());
    EXPECT_EQ(FMOD_ERR_UNSUPPORTED, FMOD_Memory_Initialize(&g_Live, 64, nullptr, nullptr, nullptr, FMOD_MEMORY_ALL));
    ASSERT_EQ(FMOD_OK, FMOD_Memory_Initialize(nullptr, 0, nullptr, nullptr, nullptr, FMOD_MEMORY_ALL));
}

namespace
{
// Hooks with a ceiling, as an allocator out of memory: larger asks get null.
std::atomic<long> g_CeilingLive{0};
void* CeilingAlloc(unsigned int size, FMOD_MEMORY_TYPE, const char*)
{
    if (size > (256u << 20))
        return nullptr;
    ++g_CeilingLive;
    return std::malloc(size);
}
void* CeilingRealloc(void* p, unsigned int size, FMOD_MEMORY_TYPE, const char*) { return std::realloc(p, size); }
void CeilingFree(void* p, FMOD_MEMORY_TYPE, const char*)
{
    if (p != nullptr)
        --g_CeilingLive;
    std::free(p);
}
}

// Lengths of user sounds the hooks cannot give answer the memory error
// (43), leaving nothing behind and the kit working.
TEST(AudioKitOutput, SoundsLargerThanTheMemoryHooksGiveAnswer43)
{
    ASSERT_EQ(FMOD_OK, FMOD_Memory_Initialize(nullptr, 0, &CeilingAlloc, &CeilingRealloc, &CeilingFree, FMOD_MEMORY_ALL));
    {
        Kit kit(8, 8);
        struct Case
        {
            FMOD_MODE mode;
            unsigned int length, decode;
            int channels;
        };
        const Case cases[] = {
            {FMOD_OPENUSER | FMOD_CREATESAMPLE, 0xFFFFFFF0u, 0, 1},
            {FMOD_OPENUSER | FMOD_CREATESTREAM, 0xFFFFFFF0u, 0xFFFFFFFFu, 8},
            {FMOD_OPENUSER | FMOD_CREATESAMPLE, 0xFFFFFFF0u, 0, 8},
        };
        for (const Case& c : cases)
        {
            FMOD_CREATESOUNDEXINFO info = {};
            info.cbsize = sizeof(info);
            info.length = c.length;
            info.numchannels = c.channels;
            info.defaultfrequency = 48000;
            info.format = FMOD_SOUND_FORMAT_PCMFLOAT;
            info.decodebuffersize = c.decode;
            FMOD::Sound* sound = nullptr;
            EXPECT_EQ(FMOD_ERR_MEMORY, kit.system->createSound(nullptr, c.mode, &info, &sound)) << c.mode;
            EXPECT_EQ(nullptr, sound);
        }
        FMOD::Channel* channel = kit.Play(kit.Pcm(std::vector<float>(64, 0.5f), 1, 48000));
        ASSERT_NE(nullptr, channel);
        EXPECT_FLOAT_EQ(0.5f, kit.Mix(8)[0]);
    }
    EXPECT_EQ(0, g_CeilingLive.load());
    ASSERT_EQ(FMOD_OK, FMOD_Memory_Initialize(nullptr, 0, nullptr, nullptr, nullptr, FMOD_MEMORY_ALL));
}

namespace
{
std::vector<std::pair<int, bool>> g_Scopes;
FMOD_RESULT RecordScope(FMOD::System*, FMOD_SYSTEM_CALLBACKTYPE type, void*, void* open)
{
    g_Scopes.emplace_back(static_cast<int>(type), open != nullptr);
    return FMOD_OK;
}
}

// Sound creation opens and closes a memory scope through the system callback;
// drivers keep their names and identities from one system to the next.
TEST(AudioKitOutput, SoundCreationScopeAndDriverIdentities)
{
    g_Scopes.clear();
    {
        Kit kit;
        kit.system->setCallback(&RecordScope);
        kit.Pcm(std::vector<float>(16, 0.0f), 1, 48000);
        ASSERT_EQ(2u, g_Scopes.size());
        EXPECT_EQ(std::make_pair(7, true), g_Scopes[0]);
        EXPECT_EQ(std::make_pair(7, false), g_Scopes[1]);
    }
    FMOD::System* a = nullptr;
    FMOD::System* b = nullptr;
    FMOD_System_Create(&a);
    FMOD_System_Create(&b);
    int count = 0;
    ASSERT_EQ(FMOD_OK, a->getNumDrivers(&count));
    ASSERT_GE(count, 1);
    char nameA[256], nameB[256];
    FMOD_GUID guidA, guidB;
    a->getDriverInfo(0, nameA, sizeof(nameA), &guidA);
    b->getDriverInfo(0, nameB, sizeof(nameB), &guidB);
    EXPECT_GT(std::strlen(nameA), 0u);
    EXPECT_STREQ(nameA, nameB);
    EXPECT_EQ(0, std::memcmp(&guidA, &guidB, sizeof(guidA)));
    FMOD_CAPS caps = 0;
    FMOD_SPEAKERMODE mode = FMOD_SPEAKERMODE_RAW;
    EXPECT_EQ(FMOD_OK, a->getDriverCaps(0, &caps, nullptr, &mode));
    EXPECT_EQ(FMOD_SPEAKERMODE_STEREO, mode);
    EXPECT_EQ(FMOD_ERR_INVALID_PARAM, a->getDriverInfo(count, nameA, sizeof(nameA), nullptr));
    a->release();
    b->release();
}

namespace
{
int g_ListChanges = 0, g_DriversInCallback = 0;
FMOD_RESULT CountListChanges(FMOD::System* system, FMOD_SYSTEM_CALLBACKTYPE type, void*, void*)
{
    if (type != FMOD_SYSTEM_CALLBACKTYPE_DEVICELISTCHANGED)
        return FMOD_OK;
    ++g_ListChanges;
    system->getNumDrivers(&g_DriversInCallback);
    // As the audio manager may: select the device again, which reopens it.
    int driver = 0;
    system->getDriver(&driver);
    return system->setDriver(driver);
}
}

// The device output looks at the device list from its own thread; a change
// becomes the system's list at the next update, which then tells the system
// callback, outside the kit's lock, so that it may select another device.
TEST(AudioKitOutput, DeviceListChangesAreToldInUpdate)
{
    FMOD::System* system = nullptr;
    ASSERT_EQ(FMOD_OK, FMOD_System_Create(&system));
    int listed = 0;
    system->getNumDrivers(&listed);
    // A device that went away after the list was read, listed first; the
    // default device is then the second and selected.
    FMOD::kit::Vector<FMOD::kit::Driver>& drivers = system->state->drivers;
    drivers.insert(drivers.begin(), FMOD::kit::Driver{"Unplugged headset", FMOD_GUID{}});
    ASSERT_EQ(FMOD_OK, system->setDriver(1));
    ASSERT_EQ(FMOD_OK, system->setCallback(&CountListChanges));
    g_ListChanges = 0;
    const FMOD_RESULT result = system->init(8, FMOD_INIT_NORMAL, nullptr);
    if (result == FMOD_ERR_OUTPUT_INIT)
    {
        system->release();
        GTEST_SKIP() << "no OpenAL device here";
    }
    ASSERT_EQ(FMOD_OK, result);
    for (int i = 0; i < 2000 && g_ListChanges == 0; ++i)
    {
        ASSERT_EQ(FMOD_OK, system->update());
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(1, g_ListChanges);
    EXPECT_EQ(listed, g_DriversInCallback);
    // The selected device keeps its place by name.
    int driver = -1, now = 0;
    system->getDriver(&driver);
    system->getNumDrivers(&now);
    EXPECT_EQ(0, driver);
    EXPECT_EQ(listed, now);
    for (int i = 0; i < 10; ++i)
        system->update();
    EXPECT_EQ(1, g_ListChanges);
    system->close();
    system->release();
}

namespace
{
struct HookFile
{
    FILE* file = nullptr;
};
int g_Opens = 0, g_Closes = 0, g_Reads = 0;

FMOD_RESULT HookOpen(const char* name, int, unsigned int* size, void** handle, void**)
{
    ++g_Opens;
    FILE* f = std::fopen(name, "rb");
    if (f == nullptr)
        return FMOD_ERR_FILE_NOTFOUND;
    std::fseek(f, 0, SEEK_END);
    *size = static_cast<unsigned int>(std::ftell(f));
    std::fseek(f, 0, SEEK_SET);
    *handle = new HookFile{f};
    return FMOD_OK;
}

FMOD_RESULT HookClose(void* handle, void*)
{
    ++g_Closes;
    std::fclose(static_cast<HookFile*>(handle)->file);
    delete static_cast<HookFile*>(handle);
    return FMOD_OK;
}

// As the engine's reader: a short read answers end of file with what it read.
FMOD_RESULT HookRead(void* handle, void* buffer, unsigned int size, unsigned int* read, void*)
{
    ++g_Reads;
    *read = static_cast<unsigned int>(std::fread(buffer, 1, size, static_cast<HookFile*>(handle)->file));
    return *read < size ? FMOD_ERR_FILE_EOF : FMOD_OK;
}

FMOD_RESULT HookSeek(void* handle, unsigned int position, void*)
{
    return std::fseek(static_cast<HookFile*>(handle)->file, position, SEEK_SET) == 0 ? FMOD_OK : FMOD_ERR_FILE_BAD;
}
}

// Raw PCM files are read through the file hooks when set (else the C
// library), from the file offset; missing files answer the hooks' code.
TEST(AudioKitOutput, RawFilesReadThroughTheFileHooks)
{
    const std::string folder = MakeTestFolder("audiokit-raw");
    const std::string path = folder + "/tone.raw";
    {
        FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(nullptr, f);
        const char header[6] = {'h', 'e', 'a', 'd', 'e', 'r'};
        std::fwrite(header, 1, sizeof(header), f);
        for (int16_t i = 0; i < 500; ++i)
        {
            const int16_t v = static_cast<int16_t>(i * 64);
            std::fwrite(&v, 2, 1, f);
        }
        std::fclose(f);
    }
    for (const bool hooked : {true, false})
    {
        g_Opens = g_Closes = g_Reads = 0;
        Kit kit;
        if (hooked)
            kit.system->setFileSystem(&HookOpen, &HookClose, &HookRead, &HookSeek, 0);
        FMOD_CREATESOUNDEXINFO info = {};
        info.cbsize = sizeof(info);
        info.numchannels = 1;
        info.defaultfrequency = 48000;
        info.format = FMOD_SOUND_FORMAT_PCM16;
        info.fileoffset = 6;
        FMOD::Sound* sound = nullptr;
        ASSERT_EQ(FMOD_OK, kit.system->createSound(path.c_str(), FMOD_OPENRAW | FMOD_LOOP_OFF, &info, &sound));
        EXPECT_EQ(hooked ? 1 : 0, g_Opens);
        EXPECT_EQ(g_Opens, g_Closes);
        unsigned int length = 0;
        sound->getLength(&length, FMOD_TIMEUNIT_PCM);
        EXPECT_EQ(500u, length);
        kit.Play(sound);
        const std::vector<float> out = kit.Mix(500);
        EXPECT_FLOAT_EQ(499 * 64 / 32768.0f, out[2 * 499]);
        EXPECT_EQ(FMOD_ERR_FILE_NOTFOUND, kit.system->createSound((folder + "/none.raw").c_str(), FMOD_OPENRAW, &info, &sound));
    }
}
