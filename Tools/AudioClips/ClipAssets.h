#pragma once
// The data builder's audio clips: each "<Name>.clip" source in Data/Audio
// names a sound file or a generated tone and how the clip loads; the clips of
// one folder are packed, a sound bank each, into one ".resource" file that
// their stored clips point into.
//
// A source is statements in the scene sources' text form, one a line, each
// at most once:
//   folder app|engine         which data folder gets the clip (required)
//   source <path>             a sound file packed as it is (Ogg Vorbis)
//   tone <hz> <seconds> <rate> a full-scale sine, mono 16-bit PCM
//   format <0|1>              compression format: 0 PCM, 1 Vorbis (required)
//   loadType <0|1|2>          decoded, compressed in memory, streamed (default 0)
// with exactly one of source and tone; a tone is PCM, a source Vorbis.

#include <cstdint>
#include <string>
#include <vector>

namespace clipassets
{
struct ClipSource
{
    std::string name;
    std::string folder;
    std::string sourcePath;
    bool isTone = false;
    double toneHz = 0.0;
    double toneSeconds = 0.0;
    int toneRate = 0;
    int format = -1;
    int loadType = 0;
};

// One source's text; false with "<file> line N: <why>" when it is malformed.
bool ParseClipSource(const std::string& name, const std::string& file, const std::string& text, ClipSource& out,
                     std::string& error);

// Every "*.clip" of the folder, in name order; false with the reason.
bool ReadClipSources(const std::string& folder, std::vector<ClipSource>& out, std::string& error);

// A clip as packed: what its stored record says.
struct PackedClip
{
    std::string name;
    int channels = 0;
    int frequency = 0;
    int bitsPerSample = 16;
    float length = 0.0f;
    int format = 0;
    int loadType = 0;
    // The clip's bank inside the resource file.
    uint64_t offset = 0;
    uint64_t size = 0;
};

// The tone's samples: round(32767 sin(2 pi hz n / rate)) for n below
// round(seconds x rate).
std::vector<int16_t> ToneSamples(double hz, double seconds, int rate);

// Packs the clips (a bank each, 16-byte aligned, one after the other) into
// `resource`; reads the source files. False with the reason.
bool PackClips(const std::vector<ClipSource>& sources, std::vector<uint8_t>& resource, std::vector<PackedClip>& clips,
               std::string& error);
} // namespace clipassets
