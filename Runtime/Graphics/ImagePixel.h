#pragma once
// Reading and writing single pixels and blocks of pixels of CPU texture
// data, for every uncompressed storage format with a pixel layout, and
// reading some compressed formats by decoding the blocks that cover the
// pixels. Works on the caller's buffers; any thread.

#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Math/Color.h"

#include <cstdint>

class ImageReference;

extern const char* const kUnsupportedGetPixelOpFormatMessage;
extern const char* const kUnsupportedSetPixelOpFormatMessage;

// Each channel clamped to [0, 1], times 255, plus 0.5, truncated.
ColorRGBA32 ColorRGBA32FromFloat(const ColorRGBAf& color);

void WritePixel(uint8_t* destination, const ColorRGBA32& color, TextureFormat format);
void WritePixel(uint8_t* destination, const ColorRGBAf& color, TextureFormat format);
void ReadPixelImpl(const uint8_t* source, TextureFormat format, ColorRGBA32& out);
void ReadPixelImpl(const uint8_t* source, TextureFormat format, ColorRGBAf& out);

// Per axis: repeat wraps, any other mode clamps.
ColorRGBAf GetImagePixel(const uint8_t* data, int width, int height, TextureFormat format, TextureWrapMode wrapU, TextureWrapMode wrapV, int x,
                         int y);
// Row y, column x of the view, without checks.
ColorRGBAf GetImagePixel(const ImageReference& image, int x, int y);
// No half-pixel offset: u = 0 samples exactly column 0.
ColorRGBAf GetImagePixelBilinear(const uint8_t* data, int width, int height, TextureFormat format, TextureWrapMode wrapU,
                                 TextureWrapMode wrapV, float u, float v);

// Colours row by row, block width per row; false with the error logged.
bool GetImagePixelBlock(const uint8_t* data, int width, int height, TextureFormat format, int x, int y, int blockWidth, int blockHeight,
                        ColorRGBAf* colors);
bool GetImagePixelBlock(const uint8_t* data, int width, int height, TextureFormat format, int x, int y, int blockWidth, int blockHeight,
                        ColorRGBA32* colors);
bool SetImagePixelBlock(uint8_t* data, int width, int height, TextureFormat format, int x, int y, int blockWidth, int blockHeight,
                        int colorCount, const ColorRGBAf* colors);

// A decoded block-aligned region; the caller frees pixels (temporary memory).
struct DecodedRegion
{
    uint8_t* pixels;
    int multiple;
    int regionWidth;
    bool isFloat;
};
DecodedRegion HandleDecompression(const uint8_t* data, int width, int height, TextureFormat format, int x, int y, int blockWidth, int blockHeight);
void FreeDecodedRegion(DecodedRegion& region);
