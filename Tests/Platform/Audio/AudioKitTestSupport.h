/*
 * A test builds a Kit, makes sounds with Pcm, starts them with Play and pulls the result out with
 * Mix, so the test itself decides how many frames are mixed. FMOD calls are mostly wrapped in
 * EXPECT_EQ, so a refused call marks the test failed but lets it run on. For a reference check,
 * WriteFloats saves raw floats to a file and Numpy runs a script that reads them.
 */
#pragma once
// A kit on the virtual driver, sounds from float arrays, and numpy checks of
// what it mixes: the reference reads our input and output back from files.

#include "Platform/Audio/AudioKit.h"
#include "Tests/Support/RunCommand.h"
#include "Tests/Support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace audiokittest
{
// A sample of float frames read from memory; null (and a failure) when the kit refuses it.
inline FMOD::Sound* PcmSound(FMOD::System* system, const std::vector<float>& samples, int channels, int frequency,
                             FMOD_MODE mode = FMOD_LOOP_OFF | FMOD_2D)
{
    FMOD_CREATESOUNDEXINFO info = {};
    info.cbsize = sizeof(info);
    // The length is in bytes, not frames: 480 stereo frames are 960 floats, so 3840 bytes.
    info.length = static_cast<unsigned int>(samples.size() * sizeof(float));
    info.numchannels = channels;
    info.defaultfrequency = frequency;
    info.format = FMOD_SOUND_FORMAT_PCMFLOAT;
    FMOD::Sound* sound = nullptr;
    // Raw data has no header to parse, so the channel count, rate and format can come only from
    // info.
    EXPECT_EQ(FMOD_OK, system->createSound(reinterpret_cast<const char*>(samples.data()),
                                           mode | FMOD_OPENMEMORY | FMOD_OPENRAW | FMOD_CREATESAMPLE, &info, &sound));
    return sound;
}

struct Kit
{
    FMOD::System* system = nullptr;
    FMOD::ChannelGroup* master = nullptr;

    explicit Kit(int virtualVoices = 32, int realVoices = 32, FMOD_SPEAKERMODE mode = FMOD_SPEAKERMODE_STEREO)
    {
        // Output type, speaker mode and voice count are set between creation and init, because
        // FMOD fixes them when it initialises.
        EXPECT_EQ(FMOD_OK, FMOD_System_Create(&system));
        EXPECT_EQ(FMOD_OK, system->setOutput(FMOD_OUTPUTTYPE_NOSOUND));
        EXPECT_EQ(FMOD_OK, system->setSpeakerMode(mode));
        EXPECT_EQ(FMOD_OK, system->setSoftwareChannels(realVoices));
        EXPECT_EQ(FMOD_OK, system->init(virtualVoices, FMOD_INIT_NORMAL, nullptr));
        EXPECT_EQ(FMOD_OK, system->getMasterChannelGroup(&master));
    }
    ~Kit()
    {
        if (system != nullptr)
            system->release();
    }

    FMOD::Sound* Pcm(const std::vector<float>& samples, int channels, int frequency, FMOD_MODE mode = FMOD_LOOP_OFF | FMOD_2D)
    {
        return PcmSound(system, samples, channels, frequency, mode);
    }

    FMOD::Channel* Play(FMOD::Sound* sound, bool paused = false)
    {
        FMOD::Channel* channel = nullptr;
        EXPECT_EQ(FMOD_OK, system->playSound(FMOD_CHANNEL_FREE, sound, paused, &channel));
        return channel;
    }

    std::vector<float> Mix(unsigned int frames)
    {
        // Two floats per frame, left and right interleaved: 512 frames give 1024 floats.
        std::vector<float> out(static_cast<size_t>(frames) * 2);
        EXPECT_EQ(FMOD_OK, system->mixInto(out.data(), frames));
        return out;
    }

    uint64_t Clock()
    {
        unsigned int hi = 0, lo = 0;
        system->getDSPClock(&hi, &lo);
        // The cast must come before the shift, as a 32-bit value cannot be shifted by 32. With hi
        // 1 and lo 5 the clock reads 4294967301.
        return (static_cast<uint64_t>(hi) << 32) | lo;
    }
};

inline void WriteFloats(const std::string& path, const std::vector<float>& values)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    // A failed ASSERT returns from this function only, which gtest permits because it returns
    // void.
    ASSERT_NE(nullptr, f);
    std::fwrite(values.data(), sizeof(float), values.size(), f);
    std::fclose(f);
}

inline std::vector<float> ReadFloats(const std::string& path)
{
    std::vector<float> values;
    FILE* f = std::fopen(path.c_str(), "rb");
    // A file that cannot be opened gives an empty vector, the same as an empty file.
    if (f == nullptr)
        return values;
    float v;
    while (std::fread(&v, sizeof(float), 1, f) == 1)
        values.push_back(v);
    std::fclose(f);
    return values;
}

// Runs numpy code with `folder` bound to the test's folder; the code prints
// what the test compares.
inline std::string Numpy(const std::string& folder, const std::string& code)
{
    const std::string script = folder + "/check.py";
    FILE* f = std::fopen(script.c_str(), "w");
    if (f == nullptr)
        return "no script";
    std::fprintf(f, "import numpy as np\nfolder = %s\n%s\n", ("'" + folder + "'").c_str(), code.c_str());
    std::fclose(f);
    int status = 0;
    // Standard error is merged into the output, so a Python traceback ends up in the string that
    // the test compares and prints.
    std::string out = RunCommand(std::string(VORLA_NUMPY_PYTHON) + " " + script + " 2>&1", &status);
    return status == 0 ? out : "python failed: " + out;
}
}
