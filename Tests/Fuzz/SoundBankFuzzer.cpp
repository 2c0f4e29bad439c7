// Sound data as the audio kit opens it: the first byte picks the load type
// (sample, compressed sample, stream) and whether the bytes come from memory
// or through the file hooks at an offset; the rest is a bank, WAV, Ogg or
// tracker file. Every sub-sound (or the sound) is played to its end, fast.
#include "Platform/Audio/AudioKit.h"
#include "Platform/Audio/AudioKitBank.h"
#include "Tests/Fuzz/FuzzKitPlayback.h"
#include "Tests/Fuzz/FuzzMemoryFile.h"
#include "Tests/Fuzz/FuzzSoundSeeds.h"
#include "Tests/Fuzz/FuzzSupport.h"

#include <cmath>
#include <string>
#include <vector>

namespace
{
void PlayToEnd(FMOD::System* system, FMOD::Sound* sound, bool loop)
{
    unsigned int length = 0;
    sound->getLength(&length, FMOD_TIMEUNIT_PCM);
    if (loop && length > 2)
    {
        sound->setMode(FMOD_LOOP_NORMAL);
        sound->setLoopPoints(length / 3, FMOD_TIMEUNIT_PCM, length - 1, FMOD_TIMEUNIT_PCM);
    }
    // Halfway through the loop, once it has played a while.
    fuzzkitplayback::PlayFastToEnd(system, sound, [&](int block, FMOD::Channel* channel) {
        if (loop && block == 9)
            channel->setPosition(length / 2, FMOD_TIMEUNIT_PCM);
    });
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    static FMOD::System* system = [] {
        FMOD::System* s = fuzzkitplayback::SilentSystem(8);
        fuzzmemoryfile::Install(*s);
        return s;
    }();
    const unsigned int pick = data[0];
    const FMOD_MODE loads[] = {FMOD_CREATESAMPLE, FMOD_CREATECOMPRESSEDSAMPLE, FMOD_CREATESTREAM};
    const FMOD_MODE mode = loads[pick % 3] | FMOD_LOOP_OFF | FMOD_2D;
    const bool throughHooks = (pick / 3) % 2 != 0;
    const bool loop = (pick / 6) % 2 != 0;
    FMOD_CREATESOUNDEXINFO info = {};
    info.cbsize = sizeof(info);
    FMOD::Sound* sound = nullptr;
    FMOD_RESULT r;
    if (throughHooks)
    {
        // Seven bytes before the data, as a clip's range inside a resource.
        static std::vector<uint8_t> file;
        file.assign(7, 0xEE);
        file.insert(file.end(), data + 1, data + size);
        fuzzmemoryfile::Use(file.data(), file.size());
        info.fileoffset = 7;
        info.length = static_cast<unsigned int>(size - 1);
        r = system->createSound("resource", mode, &info, &sound);
    }
    else
    {
        info.length = static_cast<unsigned int>(size - 1);
        r = system->createSound(reinterpret_cast<const char*>(data + 1), mode | FMOD_OPENMEMORY, &info, &sound);
    }
    if (r != FMOD_OK)
        return 0;
    int count = 0;
    sound->getNumSubSounds(&count);
    if (count == 0)
        PlayToEnd(system, sound, loop);
    for (int i = 0; i < count && i < 4; ++i)
    {
        FMOD::Sound* sub = nullptr;
        if (sound->getSubSound(i, &sub) == FMOD_OK)
            PlayToEnd(system, sub, loop);
    }
    sound->release();
    system->update();
    return 0;
}

namespace
{
std::string Bytes(const std::vector<uint8_t>& v)
{
    return std::string(v.begin(), v.end());
}

}

bool WriteFuzzSeeds(const std::string& folder)
{
    std::vector<std::string> payloads;
    audiokit::BankSubSound pcm;
    pcm.channels = 2;
    pcm.frequency = 44100;
    pcm.frames = 300;
    for (int i = 0; i < 600; ++i)
    {
        pcm.data.push_back(static_cast<uint8_t>(i * 7));
        pcm.data.push_back(static_cast<uint8_t>(i >> 2));
    }
    std::vector<uint8_t> bank;
    if (!audiokit::WriteSoundBank({pcm}, bank))
        return false;
    payloads.push_back(Bytes(bank));
    // With a Vorbis sub-sound, and the Ogg file alone, when the shutter sound is installed.
    std::string ogg;
    if (ReadFuzzFile("/usr/share/sounds/freedesktop/stereo/camera-shutter.oga", ogg))
    {
        audiokit::BankSubSound vorbis;
        vorbis.format = audiokit::kBankVorbis;
        vorbis.data.assign(ogg.begin(), ogg.end());
        if (audiokit::ReadVorbisInfo(vorbis.data.data(), vorbis.data.size(), &vorbis.channels, &vorbis.frequency, &vorbis.frames) &&
            audiokit::WriteSoundBank({pcm, vorbis}, bank))
            payloads.push_back(Bytes(bank));
        payloads.push_back(ogg);
    }
    payloads.push_back(fuzzsoundseeds::Wav());
    payloads.push_back(fuzzsoundseeds::Module());
    payloads.push_back(FuzzBytes("ID3\x03\0\0\0\0\0\0\xff\xfb\x90\x64"));
    std::vector<std::string> seeds;
    // Each payload as a sample from memory, a compressed sample through the
    // hooks and a looping stream through the hooks.
    for (const std::string& p : payloads)
        for (const char pick : {'\x00', '\x04', '\x0b'})
            seeds.push_back(std::string(1, pick) + p);
    return SaveFuzzSeeds(folder, seeds);
}
