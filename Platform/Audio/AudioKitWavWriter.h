#pragma once
// Writes the kit's final mix as a 32-bit float WAV file; install it as the
// mix observer, and remove it again before closing (observers run on the
// mixer thread). Sizes in the header are set when the file is closed.

#include "Platform/Audio/AudioKit.h"

#include <cstdint>
#include <cstdio>
#include <string>

namespace FMOD
{
namespace kit
{
class WavWriter
{
public:
    WavWriter() = default;
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;
    ~WavWriter() { Close(); }

    bool Open(const std::string& path, int rate, int channels);
    void Write(const float* samples, unsigned int frames);
    // Patches the sizes and closes; false when a write failed.
    bool Close();
    uint64_t FramesWritten() const { return m_Frames; }

    // A mix observer for System::setMixObserver with the writer as user data.
    static void Observe(const float* samples, unsigned int frames, int channels, void* userdata);

private:
    std::FILE* m_File = nullptr;
    int m_Channels = 0;
    int m_Rate = 0;
    uint64_t m_Frames = 0;
    bool m_Failed = false;
};
}
}
