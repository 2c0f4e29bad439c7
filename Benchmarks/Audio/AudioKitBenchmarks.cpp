// The kit's mixer beside OpenAL Soft's own loopback rendering of the same
// work: 32 looping mono voices at assorted pitches, one second at 48 kHz;
// and the kit's idle updates and single blocks beside copying the same blocks.
#include "Platform/Audio/AudioKit.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace
{
// Compares the audio kit's mixing with two yardsticks: OpenAL Soft's loopback renderer for 32
// pitched voices, and plain memory copies for a nearly silent graph. VoiceBuffer and VoicePitch
// give both mixers the same sources, and both write a second of audio per iteration. The quiet
// cases share QuietGraph, which is either updated from a simulated frame clock or asked directly
// for single blocks. No sound device paces the work.
constexpr int kVoices = 32;
constexpr int kRate = 48000;

// Gives each voice its own length and tone, so the loops don't wrap together. Voice 3 has 24000 +
// 291 samples of a 161 Hz sine.
std::vector<float> VoiceBuffer(int voice)
{
    std::vector<float> x(kRate / 2 + voice * 97);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = static_cast<float>(0.2 * std::sin(2 * M_PI * (110.0 + 17.0 * voice) * i / kRate));
    return x;
}

// Spreads pitches from 0.5 for voice 0 to about 1.47 for voice 31; voice 16 plays at exactly 1.
// Most voices therefore need resampling.
float VoicePitch(int voice)
{
    return 0.5f + voice / static_cast<float>(kVoices);
}

void BM_KitMix_32Voices(benchmark::State& state)
{
    FMOD::System* system = nullptr;
    FMOD_System_Create(&system);
    system->setOutput(FMOD_OUTPUTTYPE_NOSOUND);
    // The channel count and output are set before init, which is where the system takes up its
    // configuration.
    system->setSoftwareChannels(kVoices);
    system->init(kVoices, FMOD_INIT_NORMAL, nullptr);
    std::vector<std::vector<float>> buffers;
    for (int v = 0; v < kVoices; ++v)
    {
        buffers.push_back(VoiceBuffer(v));
        FMOD_CREATESOUNDEXINFO info = {};
        info.cbsize = sizeof(info);
        // The length is in bytes, not samples: voice 0 has 24000 floats, so 96000. Raw data has no
        // header, so the channel count, rate and format must be given here too.
        info.length = static_cast<unsigned int>(buffers.back().size() * sizeof(float));
        info.numchannels = 1;
        info.defaultfrequency = kRate;
        info.format = FMOD_SOUND_FORMAT_PCMFLOAT;
        FMOD::Sound* sound = nullptr;
        system->createSound(reinterpret_cast<const char*>(buffers.back().data()),
            FMOD_OPENMEMORY | FMOD_OPENRAW | FMOD_LOOP_NORMAL | FMOD_2D, &info, &sound);
        FMOD::Channel* channel = nullptr;
        system->playSound(FMOD_CHANNEL_FREE, sound, false, &channel);
        // Pitch is expressed as a playback rate, so voice 0 runs at 24000 Hz.
        channel->setFrequency(kRate * VoicePitch(v));
    }
    // Two interleaved floats per frame: one second of stereo is 96000 floats, while mixInto is
    // passed the frame count.
    std::vector<float> out(static_cast<size_t>(kRate) * 2);
    for (auto _ : state)
    {
        system->mixInto(out.data(), kRate);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    system->release();
}
BENCHMARK(BM_KitMix_32Voices)->Unit(benchmark::kMillisecond);

void BM_OpenALSoftLoopback_32Voices(benchmark::State& state)
{
    // The loopback calls belong to an extension, so they are looked up at run time, and the
    // benchmark is skipped if either is absent.
    auto openLoopback = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    auto render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
    if (openLoopback == nullptr || render == nullptr)
    {
        state.SkipWithError("no loopback device");
        return;
    }
    ALCdevice* device = openLoopback(nullptr);
    // Pairs of key and value, ended by the zero. They request stereo float at the kit's rate and
    // enough mono sources for all the voices.
    const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT,
        ALC_FREQUENCY, kRate, ALC_MONO_SOURCES, kVoices, 0};
    ALCcontext* context = alcCreateContext(device, attributes);
    // The al calls below act on the current context, so this must come before sources and buffers
    // are generated.
    alcMakeContextCurrent(context);
    std::vector<ALuint> sources(kVoices), buffers(kVoices);
    alGenSources(kVoices, sources.data());
    alGenBuffers(kVoices, buffers.data());
    for (int v = 0; v < kVoices; ++v)
    {
        // This vector may die at the end of the turn because alBufferData copies the samples.
        const std::vector<float> x = VoiceBuffer(v);
        alBufferData(buffers[v], AL_FORMAT_MONO_FLOAT32, x.data(), static_cast<ALsizei>(x.size() * sizeof(float)), kRate);
        alSourcei(sources[v], AL_BUFFER, static_cast<ALint>(buffers[v]));
        alSourcei(sources[v], AL_LOOPING, AL_TRUE);
        // A relative source at the default position sits on the listener, so distance doesn't
        // change its level.
        alSourcei(sources[v], AL_SOURCE_RELATIVE, AL_TRUE);
        alSourcef(sources[v], AL_PITCH, VoicePitch(v));
        alSourcePlay(sources[v]);
    }
    std::vector<float> out(static_cast<size_t>(kRate) * 2);
    for (auto _ : state)
    {
        render(device, out.data(), kRate);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    // Sources go first because a buffer still attached to a source can't be deleted. The context
    // is then released before it is destroyed, and the device closes last.
    alDeleteSources(kVoices, sources.data());
    alDeleteBuffers(kVoices, buffers.data());
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(context);
    alcCloseDevice(device);
}
BENCHMARK(BM_OpenALSoftLoopback_32Voices)->Unit(benchmark::kMillisecond);

// A quiet screen's audio: nothing plays, one unit at the master group copies
// its input on, and four empty groups below; each update renders the blocks
// a 60 Hz frame's clock makes due. Beside it, copying those blocks once.
constexpr unsigned int kIdleBlock = 1024;

// The length counts frames, so it is multiplied by the channel count. The output must have room
// for as many channels as come in.
FMOD_RESULT CopyOn(FMOD_DSP_STATE*, float* in, float* out, unsigned int length, int inchannels, int)
{
    std::memcpy(out, in, sizeof(float) * length * static_cast<size_t>(inchannels));
    return FMOD_OK;
}

// Each call moves time on by one frame, whatever the real time: the first returns 1/60 and the
// sixtieth returns 1.
double FrameClock(void* user)
{
    return static_cast<double>(++*static_cast<int64_t*>(user)) / 60.0;
}

// The graph: PlayVoice adds one looping mono sound in the first empty group,
// which the unit then passes on.
struct QuietGraph
{
    FMOD::System* system = nullptr;
    FMOD::ChannelGroup* groups[4] = {};
    // Held as a member so the samples outlive PlayVoice and last as long as the graph.
    std::vector<float> voice;

    QuietGraph()
    {
        FMOD_System_Create(&system);
        system->setOutput(FMOD_OUTPUTTYPE_NOSOUND);
        system->setDSPBufferSize(kIdleBlock, 4);
        system->init(32, FMOD_INIT_NORMAL, nullptr);
        FMOD::ChannelGroup* master = nullptr;
        system->getMasterChannelGroup(&master);
        // Zeroing the description leaves every callback but read unset.
        FMOD_DSP_DESCRIPTION desc = {};
        desc.read = &CopyOn;
        FMOD::DSP* unit = nullptr;
        system->createDSP(&desc, &unit);
        master->addDSP(unit, nullptr);
        // Builds two chains under the master: group 1 inside group 0, and group 3 inside group 2.
        // An odd group needs its predecessor to exist already.
        for (int i = 0; i < 4; ++i)
        {
            system->createChannelGroup("g", &groups[i]);
            (i % 2 == 0 ? master : groups[i - 1])->addGroup(groups[i]);
        }
    }
    ~QuietGraph() { system->release(); }

    void PlayVoice()
    {
        voice = VoiceBuffer(0);
        FMOD_CREATESOUNDEXINFO info = {};
        info.cbsize = sizeof(info);
        info.length = static_cast<unsigned int>(voice.size() * sizeof(float));
        info.numchannels = 1;
        info.defaultfrequency = kRate;
        info.format = FMOD_SOUND_FORMAT_PCMFLOAT;
        FMOD::Sound* sound = nullptr;
        system->createSound(reinterpret_cast<const char*>(voice.data()),
            FMOD_OPENMEMORY | FMOD_OPENRAW | FMOD_LOOP_NORMAL | FMOD_2D, &info, &sound);
        FMOD::Channel* channel = nullptr;
        // Started paused so that it can't be mixed before it has been moved to its group. From
        // group 1 it passes through group 0 to the master and its unit.
        system->playSound(FMOD_CHANNEL_FREE, sound, true, &channel);
        channel->setChannelGroup(groups[1]);
        channel->setPaused(false);
    }

    void MixBlocks(benchmark::State& state)
    {
        std::vector<float> out(kIdleBlock * 2);
        for (auto _ : state)
        {
            system->mixInto(out.data(), kIdleBlock);
            benchmark::DoNotOptimize(out.data());
            benchmark::ClobberMemory();
        }
    }

    // As a frame sees it: the rest of the frame's work has pushed the graph
    // and its buffers out of the near caches (an untimed walk over 4 MB).
    void MixBlocksCold(benchmark::State& state)
    {
        std::vector<float> out(kIdleBlock * 2);
        // 4 << 17 is 524288 elements of 8 bytes, which makes 4 MB.
        std::vector<uint64_t> other(size_t(4) << 17, 1);
        uint64_t sum = 0;
        for (auto _ : state)
        {
            state.PauseTiming();
            // Writing as well as reading touches the whole array, and the sum is then marked as
            // used so the walk isn't removed.
            for (uint64_t& v : other)
                sum += ++v;
            benchmark::DoNotOptimize(sum);
            state.ResumeTiming();
            system->mixInto(out.data(), kIdleBlock);
            benchmark::DoNotOptimize(out.data());
            benchmark::ClobberMemory();
        }
    }
};

void BM_KitUpdate_IdleUnit(benchmark::State& state)
{
    QuietGraph graph;
    int64_t frame = 0;
    // The clock's state is this local counter, so the graph's time follows the clock calls and not
    // the speed of the loop.
    graph.system->setVirtualClock(&FrameClock, &frame);
    for (auto _ : state)
        graph.system->update();
}
BENCHMARK(BM_KitUpdate_IdleUnit);

void BM_CopyBlocks_Idle(benchmark::State& state)
{
    std::vector<float> from(kIdleBlock * 2), to(kIdleBlock * 2);
    int64_t frame = 0;
    uint64_t done = 0;
    for (auto _ : state)
    {
        const uint64_t due = static_cast<uint64_t>(static_cast<double>(++frame) / 60.0 * kRate);
        // done carries over between frames, so whole blocks are copied only when due. A frame
        // needs 800 samples: frames 1 to 4 copy one block each, reaching 4096, and frame 5, with
        // 4000 due, copies none.
        for (; done < due; done += kIdleBlock)
            std::memcpy(to.data(), from.data(), sizeof(float) * from.size());
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_CopyBlocks_Idle);

// One block of the quiet graph, mixed into a buffer as a device's thread asks
// for it, idle and with the voice.
void BM_KitMixBlock_Idle(benchmark::State& state)
{
    QuietGraph graph;
    graph.MixBlocks(state);
}
BENCHMARK(BM_KitMixBlock_Idle);

void BM_KitMixBlock_IdleCold(benchmark::State& state)
{
    QuietGraph graph;
    graph.MixBlocksCold(state);
}
// The count is fixed because the untimed walk costs far more than a block; a count chosen from
// timed work alone could make the run very long.
BENCHMARK(BM_KitMixBlock_IdleCold)->Iterations(20000);

void BM_KitMixBlock_OneVoice(benchmark::State& state)
{
    QuietGraph graph;
    // The voice must be playing before the loop starts, as that is the one difference from the
    // idle case.
    graph.PlayVoice();
    graph.MixBlocks(state);
}
BENCHMARK(BM_KitMixBlock_OneVoice);
}
BENCHMARK_MAIN();
