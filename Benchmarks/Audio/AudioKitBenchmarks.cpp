// The kit's mixer beside OpenAL Soft's own loopback rendering of the same
// work: 32 looping mono voices at assorted pitches, one second at 48 kHz.
#include "Platform/Audio/AudioKit.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
constexpr int kVoices = 32;
constexpr int kRate = 48000;

std::vector<float> VoiceBuffer(int voice)
{
    std::vector<float> x(kRate / 2 + voice * 97);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = static_cast<float>(0.2 * std::sin(2 * M_PI * (110.0 + 17.0 * voice) * i / kRate));
    return x;
}

float VoicePitch(int voice)
{
    return 0.5f + voice / static_cast<float>(kVoices);
}

void BM_KitMix_32Voices(benchmark::State& state)
{
    FMOD::System* system = nullptr;
    FMOD_System_Create(&system);
    system->setOutput(FMOD_OUTPUTTYPE_NOSOUND);
    system->setSoftwareChannels(kVoices);
    system->init(kVoices, FMOD_INIT_NORMAL, nullptr);
    std::vector<std::vector<float>> buffers;
    for (int v = 0; v < kVoices; ++v)
    {
        buffers.push_back(VoiceBuffer(v));
        FMOD_CREATESOUNDEXINFO info = {};
        info.cbsize = sizeof(info);
        info.length = static_cast<unsigned int>(buffers.back().size() * sizeof(float));
        info.numchannels = 1;
        info.defaultfrequency = kRate;
        info.format = FMOD_SOUND_FORMAT_PCMFLOAT;
        FMOD::Sound* sound = nullptr;
        system->createSound(reinterpret_cast<const char*>(buffers.back().data()),
            FMOD_OPENMEMORY | FMOD_OPENRAW | FMOD_LOOP_NORMAL | FMOD_2D, &info, &sound);
        FMOD::Channel* channel = nullptr;
        system->playSound(FMOD_CHANNEL_FREE, sound, false, &channel);
        channel->setFrequency(kRate * VoicePitch(v));
    }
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
    auto openLoopback = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    auto render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
    if (openLoopback == nullptr || render == nullptr)
    {
        state.SkipWithError("no loopback device");
        return;
    }
    ALCdevice* device = openLoopback(nullptr);
    const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT,
        ALC_FREQUENCY, kRate, ALC_MONO_SOURCES, kVoices, 0};
    ALCcontext* context = alcCreateContext(device, attributes);
    alcMakeContextCurrent(context);
    std::vector<ALuint> sources(kVoices), buffers(kVoices);
    alGenSources(kVoices, sources.data());
    alGenBuffers(kVoices, buffers.data());
    for (int v = 0; v < kVoices; ++v)
    {
        const std::vector<float> x = VoiceBuffer(v);
        alBufferData(buffers[v], AL_FORMAT_MONO_FLOAT32, x.data(), static_cast<ALsizei>(x.size() * sizeof(float)), kRate);
        alSourcei(sources[v], AL_BUFFER, static_cast<ALint>(buffers[v]));
        alSourcei(sources[v], AL_LOOPING, AL_TRUE);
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
    alDeleteSources(kVoices, sources.data());
    alDeleteBuffers(kVoices, buffers.data());
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(context);
    alcCloseDevice(device);
}
BENCHMARK(BM_OpenALSoftLoopback_32Voices)->Unit(benchmark::kMillisecond);
}
BENCHMARK_MAIN();
