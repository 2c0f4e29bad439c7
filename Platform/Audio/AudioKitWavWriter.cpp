/*
 * Streams float samples to disk behind a 44-byte header whose sizes are known only at the end.
 * Open writes the header with a data size of zero, Write appends samples and counts frames, and
 * Close seeks back and rewrites the header from that count. Nothing here locks, so calls on one
 * writer must not overlap.
 */
#include "Platform/Audio/AudioKitWavWriter.h"

#include <cstring>

namespace FMOD
{
namespace kit
{
namespace
{
// Stores the low byte first whatever the host's byte order: 0x12345678 becomes 78 56 34 12.
void Put32(unsigned char* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<unsigned char>(v >> (8 * i));
}

void Put16(unsigned char* p, uint16_t v)
{
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}

// RIFF header, a 16-byte format chunk of IEEE floats, the data chunk's head.
void Header(unsigned char* h, int rate, int channels, uint32_t dataBytes)
{
    std::memcpy(h, "RIFF", 4);
    Put32(h + 4, 36 + dataBytes);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    Put32(h + 16, 16);
    Put16(h + 20, 3);
    Put16(h + 22, static_cast<uint16_t>(channels));
    Put32(h + 24, static_cast<uint32_t>(rate));
    Put32(h + 28, static_cast<uint32_t>(rate * channels * 4));
    Put16(h + 32, static_cast<uint16_t>(channels * 4));
    Put16(h + 34, 32);
    std::memcpy(h + 36, "data", 4);
    Put32(h + 40, dataBytes);
}
}

bool WavWriter::Open(const std::string& path, int rate, int channels)
{
    // Finishes an earlier file while m_Rate, m_Channels and m_Frames still describe it.
    Close();
    if (rate <= 0 || channels <= 0)
        return false;
    m_File = std::fopen(path.c_str(), "wb");
    if (m_File == nullptr)
        return false;
    m_Channels = channels;
    m_Frames = 0;
    m_Failed = false;
    unsigned char h[44];
    Header(h, rate, channels, 0);
    m_Failed = std::fwrite(h, 1, sizeof(h), m_File) != sizeof(h);
    m_Rate = rate;
    return !m_Failed;
}

void WavWriter::Write(const float* samples, unsigned int frames)
{
    if (m_File == nullptr || m_Failed)
        return;
    // The data chunk's size is 32 bits: stop at its end rather than wrap.
    const uint64_t limit = (0xFFFFFFFFull - 36) / (4ull * m_Channels);
    // With 2 channels the limit is 536870907 frames; frames past it are dropped without setting
    // m_Failed.
    if (m_Frames + frames > limit)
        frames = static_cast<unsigned int>(limit - m_Frames);
    const size_t count = static_cast<size_t>(frames) * m_Channels;
    if (std::fwrite(samples, sizeof(float), count, m_File) != count)
        m_Failed = true;
    m_Frames += frames;
}

bool WavWriter::Close()
{
    if (m_File == nullptr)
        return !m_Failed;
    unsigned char h[44];
    // The cap in Write keeps this product within 32 bits, so the cast loses nothing.
    Header(h, m_Rate, m_Channels, static_cast<uint32_t>(m_Frames * 4 * m_Channels));
    if (std::fseek(m_File, 0, SEEK_SET) != 0 || std::fwrite(h, 1, sizeof(h), m_File) != sizeof(h))
        m_Failed = true;
    if (std::fclose(m_File) != 0)
        m_Failed = true;
    m_File = nullptr;
    return !m_Failed;
}

void WavWriter::Observe(const float* samples, unsigned int frames, int channels, void* userdata)
{
    WavWriter* writer = static_cast<WavWriter*>(userdata);
    // Write takes m_Channels samples per frame, so a buffer with another channel count is skipped
    // whole.
    if (writer != nullptr && channels == writer->m_Channels)
        writer->Write(samples, frames);
}
}
}
