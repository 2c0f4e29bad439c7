// A raw PCM file as the audio kit reads it through its file hooks: the first
// four bytes pick the sample format, channel count, file offset and playback
// rate, the rest is the file. The sound is played with a loop and mixed.
#include "Platform/Audio/AudioKit.h"
#include "Tests/Fuzz/FuzzKitPlayback.h"
#include "Tests/Fuzz/FuzzMemoryFile.h"
#include "Tests/Fuzz/FuzzSupport.h"

#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4)
        return 0;
    static FMOD::System* system = [] {
        FMOD::System* s = fuzzkitplayback::SilentSystem(4);
        fuzzmemoryfile::Install(*s);
        return s;
    }();
    fuzzmemoryfile::Use(data + 4, size - 4);
    FMOD_CREATESOUNDEXINFO info = {};
    info.cbsize = sizeof(info);
    info.format = static_cast<FMOD_SOUND_FORMAT>(data[0] % 7);
    info.numchannels = data[1] % 10;
    info.fileoffset = data[2] % 16;
    info.defaultfrequency = 48000;
    FMOD::Sound* sound = nullptr;
    if (system->createSound("memory", FMOD_OPENRAW | FMOD_LOOP_NORMAL, &info, &sound) != FMOD_OK)
        return 0;
    unsigned int length = 0;
    sound->getLength(&length, FMOD_TIMEUNIT_PCM);
    if (length > 0)
        sound->setLoopPoints(data[3] % length, FMOD_TIMEUNIT_PCM, length - 1, FMOD_TIMEUNIT_PCM);
    FMOD::Channel* channel = nullptr;
    if (system->playSound(FMOD_CHANNEL_FREE, sound, false, &channel) == FMOD_OK)
    {
        channel->setFrequency(1000.0f + 500.0f * data[3]);
        channel->setPan(data[2] / 127.5f - 1.0f);
        std::vector<float> out(512 * 2);
        system->mixInto(out.data(), 512);
        volatile float sink = out[0] + out[1023];
        (void)sink;
        channel->stop();
    }
    sound->release();
    system->update();
    return 0;
}

bool WriteFuzzSeeds(const std::string& folder)
{
    std::vector<std::string> seeds;
    // PCM16 mono, offset 2, a short ramp.
    std::string pcm16 = FuzzBytes("\x02\x01\x02\x05hd");
    for (int i = 0; i < 64; ++i)
    {
        const int16_t v = static_cast<int16_t>(i * 300);
        pcm16.append(reinterpret_cast<const char*>(&v), 2);
    }
    seeds.push_back(pcm16);
    // Float stereo, no offset.
    std::string floats = FuzzBytes("\x05\x02\x00\x30");
    for (int i = 0; i < 32; ++i)
    {
        const float v = static_cast<float>(i) / 32.0f;
        floats.append(reinterpret_cast<const char*>(&v), 4);
    }
    seeds.push_back(floats);
    // 24-bit, 8 channels, a file shorter than one frame.
    seeds.push_back(FuzzBytes("\x03\x08\x01\xff\x01\x02\x03"));
    // 8-bit mono, offset past the end.
    seeds.push_back(FuzzBytes("\x01\x01\x0f\x00\x80"));
    return SaveFuzzSeeds(folder, seeds);
}
