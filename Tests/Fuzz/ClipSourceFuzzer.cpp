// The data builder's clip sources: the bytes read as one source, which gives
// a clip within the bounds the packer relies on, or one error naming the file.
#include "Tests/Fuzz/FuzzSupport.h"
#include "Tools/AudioClips/ClipAssets.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    clipassets::ClipSource clip;
    std::string error;
    if (!clipassets::ParseClipSource("Fuzz", "Fuzz.clip", std::string(reinterpret_cast<const char*>(data), size), clip,
                                     error))
    {
        if (error.compare(0, 9, "Fuzz.clip") != 0)
            std::abort();
        return 0;
    }
    const bool bounded = clip.format == (clip.isTone ? 0 : 1) && clip.loadType >= 0 && clip.loadType <= 2 &&
                         (clip.folder == "app" || clip.folder == "engine") &&
                         (clip.isTone ? clip.toneSeconds > 0 && clip.toneSeconds <= 10 && clip.toneRate >= 1000 &&
                                            clip.toneRate <= 192000 && clip.toneHz > 0 && clip.toneHz < clip.toneRate / 2.0
                                      : !clip.sourcePath.empty());
    if (!bounded)
        std::abort();
    // A short tone is cheap to make; its length is what the bounds allow.
    if (clip.isTone && clip.toneSeconds * clip.toneRate < 4096 &&
        clipassets::ToneSamples(clip.toneHz, clip.toneSeconds, clip.toneRate).size() > 4096)
        std::abort();
    return 0;
}

bool WriteFuzzSeeds(const std::string& folder)
{
    return SaveFuzzSeed(folder, "seed-tone", FuzzBytes("# a tone\nfolder engine\ntone 1000 0.5 48000\nformat 0\nloadType 0\n")) &&
           SaveFuzzSeed(folder, "seed-file",
                        FuzzBytes("folder app\nsource \"/usr/share/sounds/x.oga\" # packed\nformat 1\nloadType 2\n")) &&
           SaveFuzzSeed(folder, "seed-bad-rate", FuzzBytes("folder engine\ntone 1000 0.5 500\nformat 0\n")) &&
           SaveFuzzSeed(folder, "seed-twice", FuzzBytes("folder app\ntone 1 1 8000\nsource a\nformat 1\n")) &&
           SaveFuzzSeed(folder, "seed-numbers", FuzzBytes("folder engine\ntone 1e3 nan 4.8e4\nformat 0x0\n"));
}
