/*
 * Builds a WAV and a tracker module in memory as byte strings, appending each field in file order.
 * The WAV's numbers go through Put16 and Put32, low byte first, while the module's words are
 * pushed high byte first by hand.
 */
#pragma once
// Small sound files that harnesses start their corpora from.

#include <cmath>
#include <cstdint>
#include <string>

namespace fuzzsoundseeds
{
inline void Put16(std::string& s, uint16_t v)
{
    s.push_back(static_cast<char>(v & 0xFF));
    s.push_back(static_cast<char>(v >> 8));
}

inline void Put32(std::string& s, uint32_t v)
{
    Put16(s, static_cast<uint16_t>(v));
    Put16(s, static_cast<uint16_t>(v >> 16));
}

// A 16-bit mono WAV of a short ramp.
inline std::string Wav()
{
    std::string pcm;
    // Runs from -30000 to 399 * 150 - 30000 = 29850, inside the signed 16-bit range; the cast
    // keeps the two's complement bits.
    for (int i = 0; i < 400; ++i)
        Put16(pcm, static_cast<uint16_t>(i * 150 - 30000));
    std::string w = "RIFF";
    // Counts what follows this field: 4 for "WAVE", 24 for the format chunk, 8 for the data
    // header, then 800 sample bytes, making 836.
    Put32(w, static_cast<uint32_t>(36 + pcm.size()));
    w += "WAVEfmt ";
    Put32(w, 16);
    Put16(w, 1);
    Put16(w, 1);
    Put32(w, 22050);
    Put32(w, 44100);
    Put16(w, 2);
    Put16(w, 16);
    w += "data";
    Put32(w, static_cast<uint32_t>(pcm.size()));
    return w + pcm;
}

// A four-channel module: one looped 32-byte cycle struck in the first row.
inline std::string Module()
{
    std::string m(20, '\0');
    m.replace(0, 4, "seed");
    // Lengths are in two-byte words, so 16 words must match the 32 sample bytes appended last.
    auto sampleHeader = [&](uint16_t words, uint8_t volume, uint16_t loopWords) {
        std::string h(22, '\0');
        h.push_back(static_cast<char>(words >> 8));
        h.push_back(static_cast<char>(words & 0xFF));
        h.push_back(0);
        h.push_back(static_cast<char>(volume));
        h.push_back(0);
        h.push_back(0);
        h.push_back(static_cast<char>(loopWords >> 8));
        h.push_back(static_cast<char>(loopWords & 0xFF));
        return h;
    };
    m += sampleHeader(16, 64, 16);
    for (int i = 0; i < 30; ++i)
        m += sampleHeader(0, 0, 1);
    m.push_back(1);
    m.push_back(127);
    m += std::string(128, '\0');
    m += "M.K.";
    std::string pattern(64 * 4 * 4, '\0');
    pattern[0] = static_cast<char>(0x01);
    pattern[1] = static_cast<char>(0xAC);
    pattern[2] = static_cast<char>(0x10);
    m += pattern;
    for (int i = 0; i < 32; ++i)
        m.push_back(static_cast<char>(static_cast<int8_t>(100 * std::sin(2 * M_PI * i / 32))));
    return m;
}
} // namespace fuzzsoundseeds
