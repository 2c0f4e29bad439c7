#pragma once
// Per-storage-format facts the image code, the texture classes and the back
// ends ask: pixel sizes, validity, block multiples and channel layouts.
// Constant tables; any thread.

#include "Runtime/Graphics/TextureFormat.h"

#include <cstdint>

// One channel of a layout: for integer layouts bit count, shift and mask in
// the little-endian pixel word; for float and half layouts 1 when present,
// its component index and 1 << index. All zero when the channel is absent.
struct TexFormatChannel
{
    uint32_t bits;
    uint32_t shift;
    uint32_t mask;
};

struct TexFormatInfo
{
    uint8_t isInteger;
    uint8_t isFloat;
    uint8_t isHalf;
    uint8_t spare;
    uint32_t bytesPerPixel;
    TexFormatChannel alpha;
    TexFormatChannel red;
    TexFormatChannel green;
    TexFormatChannel blue;
};

// The layout record; formats without one of their own (4, 22, 1001, the
// compressed formats) get the RGBA8888 record.
const TexFormatInfo& GetTextureFormatInfo(TextureFormat format);

// Bytes per pixel, 0 for the block-compressed formats.
int GetBytesFromTextureFormat(TextureFormat format);
// 0 for the compressed formats, else GetBytesFromTextureFormat.
int GetBytesForOnePixel(TextureFormat format);
int GetRowBytesFromWidthAndFormat(int width, TextureFormat format);
int GetMaxBytesPerPixel(TextureFormat format = kTexFormatNone);

// True for 1 to 36 and 41 to 65.
bool IsValidTextureFormat(TextureFormat format);
// The block-compressed storage formats (DXT, BC, PVRTC, ETC, ATC, EAC, ASTC, crunched).
bool IsCompressedTextureFormat(TextureFormat format);
bool IsCompressedCrunchTextureFormat(TextureFormat format);
bool IsAnyCompressedTextureFormat(TextureFormat format);
// 4 for the 4 x 4 block formats, else 1 (PVRTC and ASTC included).
int GetTextureSizeAllowedMultiple(TextureFormat format);
int GetMinimumTextureMipSizeForFormat(TextureFormat format);

bool IsHDRFormat(TextureFormat format);
bool IsHalfTextureFormat(TextureFormat format);
bool IsFloatTextureFormat(TextureFormat format);
bool HasAlphaTextureFormat(TextureFormat format);
bool IsDepthRTFormat(RenderTextureFormat format);
bool IsHDRRTFormat(RenderTextureFormat format);

// The larger of the log2 differences of the two sides, at least 0.
int SourceMipLevelForBlit(int sourceWidth, int sourceHeight, int destinationWidth, int destinationHeight);
