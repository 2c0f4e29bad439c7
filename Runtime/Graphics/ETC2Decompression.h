#pragma once
// Software decoding of ETC2 (RGB8, RGB8A1, RGBA8) and unsigned EAC (R11,
// RG11) blocks into RGB565, RGBA4444 or RGBA8888 rows, full or half size,
// and the DXT5nm normal-map conversion. Stateless; any thread. Every entry
// takes (destination, source, width, height, destination width,
// destination height): the image size in texels and the destination's size
// in pixels; a destination narrower or lower than the image gets half size.

#include "Runtime/Graphics/TextureFormat.h"

#include <cstdint>

class ImageReference;

void DecompressETC2_RGB8_RGB565(void* destination, const void* source, int width, int height, int destinationWidth, int destinationHeight);
void DecompressETC2_RGB8_RGBA8888(void* destination, const void* source, int width, int height, int destinationWidth, int destinationHeight);
void DecompressETC2_RGB8_RGBA8888_Downscaled(void* destination, const void* source, int width, int height, int destinationWidth,
                                             int destinationHeight);
void DecompressETC2_RGB8A1_RGBA4444(void* destination, const void* source, int width, int height, int destinationWidth, int destinationHeight);
void DecompressETC2_RGB8A1_RGBA8888(void* destination, const void* source, int width, int height, int destinationWidth, int destinationHeight);
void DecompressETC2_RGB8A1_RGBA8888_Downscaled(void* destination, const void* source, int width, int height, int destinationWidth,
                                               int destinationHeight);
void DecompressETC2_RGBA8_RGBA4444(void* destination, const void* source, int width, int height, int destinationWidth, int destinationHeight);
void DecompressETC2_RGBA8_RGBA8888(void* destination, const void* source, int width, int height, int destinationWidth, int destinationHeight);
void DecompressETC2_RGBA8_RGBA8888_Downscaled(void* destination, const void* source, int width, int height, int destinationWidth,
                                              int destinationHeight);
void DecompressEAC_R_R001(void* destination, const void* source, int width, int height, int destinationWidth, int destinationHeight);
void DecompressEAC_RG_RG01(void* destination, const void* source, int width, int height, int destinationWidth, int destinationHeight);

// Choose by destination format: 7 RGB565 (RGB only), 13 RGBA4444 (the alpha
// sources), 4 RGBA32 full or half size; any other format decodes nothing.
void DecompressETC2_RGB(TextureFormat destinationFormat, bool halfSize, void* destination, const void* source, int width, int height,
                        int destinationWidth, int destinationHeight);
void DecompressETC2_RGBA1(TextureFormat destinationFormat, bool halfSize, void* destination, const void* source, int width, int height,
                          int destinationWidth, int destinationHeight);
void DecompressETC2_RGBA8(TextureFormat destinationFormat, bool halfSize, void* destination, const void* source, int width, int height,
                          int destinationWidth, int destinationHeight);

// In place over count 4-byte pixels: (b0, b1, b2, b3) becomes
// (b3, b1, reconstructed z, 255).
void ConvertDXT5nmNormalMapToPlain(unsigned char* pixels, int count);
// The view's data as width x height packed pixels.
void ConvertDXT5nmNormalMapToPlain(ImageReference& image);
