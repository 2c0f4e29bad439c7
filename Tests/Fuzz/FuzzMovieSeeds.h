#pragma once
// Tiny movies made by ffmpeg that harnesses start their corpora from, and the
// check that an image handed out is whole.

#include "Platform/CoreVideo/CVPixelBuffer.h"
#include "Tests/Fuzz/FuzzSupport.h"

#include <cstdlib>
#include <string>

namespace fuzzmovieseeds
{
// How the damaged copies differ from the movie: from a third on, every
// `flipStep`th byte is xored with `flipMask`; the truncated copy keeps
// `keepNumerator / keepDenominator` of the bytes.
struct Damage
{
    size_t flipStep;
    int flipMask;
    size_t keepNumerator;
    size_t keepDenominator;
};

// The movie ffmpeg makes from `arguments`, and the same damaged two ways.
inline bool MovieSeeds(const std::string& folder, const char* name, const char* arguments, const Damage& damage)
{
    const std::string path = FuzzScratchFolder() + "/" + name;
    const std::string command = std::string("ffmpeg -nostdin -hide_banner -loglevel error -y ") + arguments + " '" + path + "'";
    std::string bytes;
    if (std::system(command.c_str()) != 0 || !ReadFuzzFile(path, bytes) || bytes.empty())
        return false;
    std::string flipped = bytes;
    for (size_t i = flipped.size() / 3; i < flipped.size(); i += damage.flipStep)
        flipped[i] = static_cast<char>(flipped[i] ^ damage.flipMask);
    return SaveFuzzSeed(folder, std::string("seed-") + name, bytes) &&
           SaveFuzzSeed(folder, std::string("seed-truncated-") + name,
                        bytes.substr(0, bytes.size() * damage.keepNumerator / damage.keepDenominator)) &&
           SaveFuzzSeed(folder, std::string("seed-flipped-") + name, flipped);
}

// Aborts unless the image has a size and locks; touches its last pixel, as a
// BGRA row of 4 bytes a pixel: the whole image must be there.
inline void TouchWholeImage(corevideo::CVPixelBufferRef image)
{
    const size_t width = corevideo::CVPixelBufferGetWidth(image), height = corevideo::CVPixelBufferGetHeight(image);
    if (width == 0 || height == 0 || corevideo::CVPixelBufferLockBaseAddress(image, corevideo::kCVPixelBufferLock_ReadOnly) != corevideo::kCVReturnSuccess)
        std::abort();
    const volatile uint8_t* last = static_cast<const uint8_t*>(corevideo::CVPixelBufferGetBaseAddress(image)) +
                                   (height - 1) * corevideo::CVPixelBufferGetBytesPerRow(image) + width * 4 - 1;
    (void)*last;
    corevideo::CVPixelBufferUnlockBaseAddress(image, corevideo::kCVPixelBufferLock_ReadOnly);
}
} // namespace fuzzmovieseeds
