/*
 * Answers questions about texture formats from fixed tables and number ranges: channel layout,
 * bytes per pixel, compression, size limits, and float or alpha content. Many tests use the
 * numeric enum values directly, so renumbering or inserting a format means checking each range
 * here. The functions only read constants and keep no state. The last one picks the mip level to
 * read for a blit from the two sizes alone.
 */
#include "Runtime/Graphics/TextureFormatInfo.h"

#include <algorithm>

namespace
{
// An absent channel: no bits, no shift and an empty mask.
constexpr TexFormatChannel kNone = { 0, 0, 0 };

// Channels are passed alpha first, then red, green and blue, whatever their order in memory. Each
// holds its bit count, shift and mask.
constexpr TexFormatInfo Integer(uint32_t bytes, TexFormatChannel a, TexFormatChannel r, TexFormatChannel g, TexFormatChannel b)
{
    return { 1, 0, 0, 0, bytes, a, r, g, b };
}

constexpr TexFormatInfo Float(bool half, uint32_t bytes, TexFormatChannel a, TexFormatChannel r, TexFormatChannel g, TexFormatChannel b)
{
    // Exactly one of the two flags is set: the first for full floats, the second for halves.
    return { 0, uint8_t(half ? 0 : 1), uint8_t(half ? 1 : 0), 0, bytes, a, r, g, b };
}

// Float formats count whole components instead of bits: C(2) is one component at index 2 with mask
// 4.
constexpr TexFormatChannel C(uint32_t index)
{
    return { 1, index, 1u << index };
}

const TexFormatInfo gTexFormatA8Info = Integer(1, { 8, 0, 0xFF }, kNone, kNone, kNone);
const TexFormatInfo gTexFormatR8Info = Integer(1, kNone, { 8, 0, 0xFF }, kNone, kNone);
const TexFormatInfo gTexFormatRG88Info = Integer(2, kNone, { 8, 8, 0xFF00 }, { 8, 0, 0xFF }, kNone);
// The mask has to match the other two numbers: 5 bits shifted by 11 give 0xF800.
const TexFormatInfo gTexFormatRGB565Info = Integer(2, kNone, { 5, 11, 0xF800 }, { 6, 5, 0x7E0 }, { 5, 0, 0x1F });
const TexFormatInfo gTexFormatARGB1555Info = Integer(2, { 1, 15, 0x8000 }, { 5, 10, 0x7C00 }, { 5, 5, 0x3E0 }, { 5, 0, 0x1F });
const TexFormatInfo gTexFormatRGBA4444Info = Integer(2, { 4, 0, 0xF }, { 4, 12, 0xF000 }, { 4, 8, 0xF00 }, { 4, 4, 0xF0 });
const TexFormatInfo gTexFormatARGB4444Info = Integer(2, { 4, 12, 0xF000 }, { 4, 8, 0xF00 }, { 4, 4, 0xF0 }, { 4, 0, 0xF });
// From here on the integer names list the channels from the lowest byte up, so red has shift 0.
// The packed 16-bit names above run from the highest bit down.
const TexFormatInfo gTexFormatRGB888Info = Integer(3, kNone, { 8, 0, 0xFF }, { 8, 8, 0xFF00 }, { 8, 16, 0xFF0000 });
const TexFormatInfo gTexFormatBGR888Info = Integer(3, kNone, { 8, 16, 0xFF0000 }, { 8, 8, 0xFF00 }, { 8, 0, 0xFF });
const TexFormatInfo gTexFormatRGBA8888Info = Integer(4, { 8, 24, 0xFF000000 }, { 8, 0, 0xFF }, { 8, 8, 0xFF00 }, { 8, 16, 0xFF0000 });
const TexFormatInfo gTexFormatABGR8888Info = Integer(4, { 8, 0, 0xFF }, { 8, 24, 0xFF000000 }, { 8, 16, 0xFF0000 }, { 8, 8, 0xFF00 });
const TexFormatInfo gTexFormatARGB8888Info = Integer(4, { 8, 0, 0xFF }, { 8, 8, 0xFF00 }, { 8, 16, 0xFF0000 }, { 8, 24, 0xFF000000 });
const TexFormatInfo gTexFormatBGRA8888Info = Integer(4, { 8, 24, 0xFF000000 }, { 8, 16, 0xFF0000 }, { 8, 8, 0xFF00 }, { 8, 0, 0xFF });
const TexFormatInfo gTexFormatRHalfInfo = Float(true, 2, kNone, C(0), kNone, kNone);
const TexFormatInfo gTexFormatRGHalfInfo = Float(true, 4, kNone, C(0), C(1), kNone);
const TexFormatInfo gTexFormatRGBAHalfInfo = Float(true, 8, C(3), C(0), C(1), C(2));
const TexFormatInfo gTexFormatRFloatInfo = Float(false, 4, kNone, C(0), kNone, kNone);
const TexFormatInfo gTexFormatRGFloatInfo = Float(false, 8, kNone, C(0), C(1), kNone);
const TexFormatInfo gTexFormatRGBFloatInfo = Float(false, 12, kNone, C(0), C(1), C(2));
const TexFormatInfo gTexFormatRGBAFloatInfo = Float(false, 16, C(3), C(0), C(1), C(2));
// Alpha is the first component here, unlike in the RGBA layout before it.
const TexFormatInfo gTexFormatARGBFloatInfo = Float(false, 16, C(0), C(1), C(2), C(3));

bool In(int v, int lo, int hi)
{
    // Both ends belong to the range.
    return v >= lo && v <= hi;
}
} // namespace

// Returns a reference to a shared constant that the caller must not free.
const TexFormatInfo& GetTextureFormatInfo(TextureFormat format)
{
    switch (format)
    {
        case kTexFormatAlpha8: return gTexFormatA8Info;
        case kTexFormatARGB4444: return gTexFormatARGB4444Info;
        case kTexFormatRGB24: return gTexFormatRGB888Info;
        case kTexFormatARGB32: return gTexFormatARGB8888Info;
        case kTexFormatARGBFloat: return gTexFormatARGBFloatInfo;
        case kTexFormatRGB565: return gTexFormatRGB565Info;
        case kTexFormatBGR24: return gTexFormatBGR888Info;
        case kTexFormatRGBA4444: return gTexFormatRGBA4444Info;
        case kTexFormatBGRA32: return gTexFormatBGRA8888Info;
        case kTexFormatRHalf: return gTexFormatRHalfInfo;
        case kTexFormatRGHalf: return gTexFormatRGHalfInfo;
        case kTexFormatRGBAHalf: return gTexFormatRGBAHalfInfo;
        case kTexFormatRFloat: return gTexFormatRFloatInfo;
        case kTexFormatRGFloat: return gTexFormatRGFloatInfo;
        case kTexFormatRGBAFloat: return gTexFormatRGBAFloatInfo;
        // Shares the layout of two 8-bit channels, which has the same 2 bytes per pixel.
        case kTexFormatYUY2:
        case kTexFormatRG16: return gTexFormatRG88Info;
        case kTexFormatRGBFloat: return gTexFormatRGBFloatInfo;
        case kTexFormatR8: return gTexFormatR8Info;
        case kTexFormatRGBA32Native: return gTexFormatABGR8888Info;
        case kTexFormatARGB1555: return gTexFormatARGB1555Info;
        // Covers RGBA32 itself and also each format without a case, compressed ones included, so
        // the result does not show whether a format is known.
        default: return gTexFormatRGBA8888Info;
    }
}

// Compressed formats have no size in whole bytes per pixel and give 0, as do unknown values.
// Callers that divide by the result must rule this out first.
int GetBytesFromTextureFormat(TextureFormat format)
{
    switch (format)
    {
        case 1: return 1;
        case 2: return 2;
        case 3: return 3;
        case 4: return 4;
        case 5: return 4;
        case 6: return 16;
        case 7: return 2;
        case 8: return 3;
        case 9: return 2;
        case 13: return 2;
        case 14: return 4;
        case 15: return 2;
        case 16: return 4;
        case 17: return 8;
        case 18: return 4;
        case 19: return 8;
        case 20: return 16;
        case 21: return 2;
        case 22: return 4;
        case 23: return 12;
        case 62: return 2;
        case 63: return 1;
        case 1000: return 4;
        case 1001: return 1;
        case 1002: return 2;
        default: return 0;
    }
}

int GetBytesForOnePixel(TextureFormat format)
{
    return IsAnyCompressedTextureFormat(format) ? 0 : GetBytesFromTextureFormat(format);
}

int GetRowBytesFromWidthAndFormat(int width, TextureFormat format)
{
    // Rows are packed without padding: 5 pixels of RGB24 take 15 bytes.
    return width * GetBytesFromTextureFormat(format);
}

int GetMaxBytesPerPixel(TextureFormat)
{
    // An upper bound for all formats, equal to the largest size in GetBytesFromTextureFormat.
    return 16;
}

bool IsValidTextureFormat(TextureFormat format)
{
    // Leaves out 0, the unused numbers 37 to 40 and the CPU-only formats from 1000 up.
    return In(format, 1, 36) || In(format, 41, 65);
}

bool IsCompressedTextureFormat(TextureFormat format)
{
    // Crunched formats are left out because they must be decrunched before their blocks can be
    // read. IsAnyCompressedTextureFormat includes them.
    return In(format, 10, 12) || In(format, 24, 27) || In(format, 30, 36) || In(format, 41, 59);
}

bool IsCompressedCrunchTextureFormat(TextureFormat format)
{
    return format == 28 || format == 29 || format == 64 || format == 65;
}

bool IsAnyCompressedTextureFormat(TextureFormat format)
{
    return IsCompressedTextureFormat(format) || IsCompressedCrunchTextureFormat(format);
}

int GetTextureSizeAllowedMultiple(TextureFormat format)
{
    // These formats need sizes in steps of 4 pixels. PVRTC and ASTC are not listed and give 1.
    if (In(format, 10, 12) || In(format, 24, 29) || In(format, 34, 36) || In(format, 41, 47) || format == 64 || format == 65)
        return 4;
    return 1;
}

int GetMinimumTextureMipSizeForFormat(TextureFormat format)
{
    // Two blocks of 8 pixels at 2 bits per pixel; the 4-bit formats below need two blocks of 4.
    // This matches the two-block minimum in DecompressPVRTC.
    if (format == 30 || format == 31)
        return 16;
    if (In(format, 32, 33) || format == 60 || format == 61)
        return 8;
    if (In(format, 10, 12) || In(format, 24, 27) || In(format, 34, 36) || In(format, 41, 47) || format == 64 || format == 65)
        return 4;
    return 1;
}

bool IsHDRFormat(TextureFormat format)
{
    // Wider than the half and float tests together: 22 and 24 count as HDR but are in neither of
    // those.
    return format == 6 || In(format, 15, 20) || format == 22 || format == 23 || format == 24;
}

bool IsHalfTextureFormat(TextureFormat format)
{
    return In(format, 15, 17);
}

bool IsFloatTextureFormat(TextureFormat format)
{
    return format == 6 || In(format, 18, 20) || format == 23;
}

bool HasAlphaTextureFormat(TextureFormat format)
{
    switch (format)
    {
        case 1: case 2: case 4: case 5: case 6: case 9: case 11: case 12: case 13: case 14: case 17: case 20:
        case 25: case 29: case 31: case 33: case 36: case 46: case 47: case 61: case 65:
            return true;
        default:
            // Of the ASTC formats only the RGBA group has alpha; 48 to 53 give false.
            return In(format, 54, 59);
    }
}

bool IsDepthRTFormat(RenderTextureFormat format)
{
    return format == kRTFormatDepth || format == kRTFormatShadowMap;
}

bool IsHDRRTFormat(RenderTextureFormat format)
{
    // Half and float targets plus the packed format 22. The placeholder for the default HDR
    // format, 9, gives false.
    return format == 2 || In(format, 11, 15) || format == 22;
}

namespace
{
int FloorLog2(int v)
{
    // Rounds down, so 5 gives 2. Values of 1 or less, including 0, give 0 without entering the
    // loop.
    int r = 0;
    while (v > 1)
    {
        v >>= 1;
        ++r;
    }
    return r;
}
} // namespace

int SourceMipLevelForBlit(int sourceWidth, int sourceHeight, int destinationWidth, int destinationHeight)
{
    // Each difference is the number of halvings between the two sizes. Because both logarithms
    // round down, 255 against 128 gives 0 and the level stays larger than the destination.
    const int x = FloorLog2(sourceWidth) - FloorLog2(destinationWidth);
    const int y = FloorLog2(sourceHeight) - FloorLog2(destinationHeight);
    // The axis that shrinks more decides: 1024 x 512 into 256 x 256 gives 2 and 1, so level 2 of
    // 256 x 128 is used. Enlarging gives level 0. The result is not limited to the existing
    // levels; SourceMip does that.
    return std::max(0, std::max(x, y));
}
