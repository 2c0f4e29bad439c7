#pragma once
// Software decoding of compressed storage formats into plain pixels, for
// devices that cannot sample a format and for CPU reads of compressed data.
// Decoders keep no state between calls (the ASTC kit's tables are built
// once); any thread.

#include "Runtime/Graphics/TextureFormat.h"

#include <cstdint>

// Decodes width x height pixels of one compressed image into rows of
// destination-width pixels: PVRTC and ASTC into 8-bit RGBA, ETC2 and EAC by
// the destination format (4 RGBA32, 7 RGB565, 13 RGBA4444). False, with the
// output untouched, when the source format has no decoder (DXT, BC, ATC,
// signed EAC, crunched data).
bool DecompressNativeTextureFormat(TextureFormat sourceFormat, TextureFormat destinationFormat, int width, int height, const uint32_t* source,
                                   int destinationWidth, int destinationHeight, uint32_t* destination);
// The same for one mip level; the data already points at the level.
bool DecompressNativeTextureFormatWithMipLevel(TextureFormat sourceFormat, TextureFormat destinationFormat, int width, int height, int mipLevel,
                                               const uint32_t* source, int destinationWidth, int destinationHeight, uint32_t* destination);

// Square ASTC blocks of blockWidth x blockHeight texels, 16 bytes each, in
// row order; copies min(destination height, height) rows of width pixels.
void DecompressASTC(const uint32_t* source, int width, int height, int destinationWidth, int destinationHeight, uint32_t* destination,
                    int blockWidth, int blockHeight);
// Reports an internal error of the ASTC kit on the console.
void astc_codec_internal_error(const char* file, int line);

// PVRTC at 2 or 4 bits per pixel into 8-bit RGBA; reads max(width / 8 or
// width / 4, 2) x max(height / 4, 2) blocks of 8 bytes in twiddled order.
void DecompressPVRTC(const uint8_t* source, bool twoBitsPerPixel, int width, int height, int destinationWidth, uint8_t* destination);
uint32_t TwiddleX_PVRTC(uint32_t column, uint32_t blocksX, uint32_t blocksY);
uint32_t TwiddleY_PVRTC(uint32_t row, uint32_t blocksX, uint32_t blocksY);

// The console line printed before a compressed format is decoded on the CPU.
void PrintWarningAboutDecompressingTexture(TextureFormat format);
