/*
 * Converts between stored texel bytes and colours, for single pixels, bilinear samples and
 * rectangles. Uncompressed reads compute a byte address from the row stride and pixel size, then
 * go through ReadPixelImpl; writes go through WritePixel. Compressed reads first decode the blocks
 * covering the request into a temporary DecodedRegion, copy the wanted pixels out with CopyOutput,
 * then free the region. The byte and float overloads of the pixel functions hand some formats to
 * each other, so their format lists have to be kept in step. The code holds no mutable state of
 * its own, and problems are reported through ErrorString.
 */
#include "Runtime/Graphics/ImagePixel.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/RGB9e5.h"
#include "Runtime/Graphics/TextureDecompression.h"
#include "Runtime/Graphics/TextureFormatInfo.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/FloatToHalfConverter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

const char* const kUnsupportedGetPixelOpFormatMessage =
    "Unsupported texture format - needs to be ARGB32, RGBA32, BGRA32, RGB24, Alpha8, RGBAFloat, RGBAHalf or one of supported compressed formats.";
const char* const kUnsupportedSetPixelOpFormatMessage =
    "Unsupported texture format - needs to be ARGB32, RGBA32, RGB24, Alpha8 or one of float formats";

namespace
{
constexpr float kByteToFloat = 0.003921569f;

// Rounds to the nearest of 256 steps: 0.5 gives 127.5 + 0.5 = 128, and anything from 1 up gives
// 255.
uint8_t FloatToUnit(float v)
{
    // The negated comparison also catches NaN, which fails every ordering test; converting NaN to
    // an integer would be undefined.
    if (!(v > 0.0f))
        return 0;
    return uint8_t(std::min(v, 1.0f) * 255.0f + 0.5f);
}

// q(v, n): 0 below zero, else min(v, 1) x n + 0.5 truncated.
uint32_t Quantize(float v, uint32_t n)
{
    // NaN takes this exit too. The result therefore stays within 0 to n, which lets the packed
    // writers shift and OR fields without one spilling into its neighbour.
    if (!(v >= 0.0f))
        return 0;
    return uint32_t(std::min(v, 1.0f) * float(n) + 0.5f);
}

// Builds the little-endian word byte by byte, so p needs no alignment and the result does not
// depend on the host's byte order.
uint32_t Load16(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8);
}

void Store16(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

float LoadFloat(const uint8_t* p)
{
    float f;
    // memcpy rather than a pointer cast, because p may be unaligned and a cast would break the
    // aliasing rules. The four bytes are taken in host order, unlike Load16.
    std::memcpy(&f, p, 4);
    return f;
}

void StoreFloat(uint8_t* p, float f)
{
    std::memcpy(p, &f, 4);
}

float LoadHalf(const uint8_t* p)
{
    return HalfToFloat(uint16_t(Load16(p)));
}

void StoreHalf(uint8_t* p, float f)
{
    Store16(p, FloatToHalfConverter::Convert(f));
}

// W4, W5 and W6 widen a 4, 5 or 6 bit field to 8 bits by repeating its top bits at the bottom, so
// zero stays 0 and the field's maximum becomes 255. For example W4(8) = 136, W5(16) = 128 | 4 =
// 132 and W6(32) = 128 | 2 = 130. The argument must already be masked to its width.
uint8_t W4(uint32_t v) { return uint8_t(v * 17); }
uint8_t W5(uint32_t v) { return uint8_t((v << 3) | (v >> 2)); }
uint8_t W6(uint32_t v) { return uint8_t((v << 2) | (v >> 4)); }

// Gate for reading one pixel of a compressed image. Formats 30 to 33, which IsPartiallyDecodable
// accepts for a whole-image read, are absent here.
bool IsDecodableSinglePixelFormat(int f)
{
    return f == 34 || (f >= 45 && f <= 59) || f == 64 || f == 65;
}

// Brings a coordinate into 0 to n - 1 in place, or to 0 when the axis is empty and the coordinate
// is not negative or the mode clamps.
void Wrap(int& c, int n, TextureWrapMode mode)
{
    if (c >= 0 && c < n)
        return;
    if (mode != kTexWrapRepeat)
    {
        c = (n < 1 || c < 0) ? 0 : n - 1;
        return;
    }
    // Without this exit the division and remainder below would divide by zero.
    if (n == 0)
    {
        c = 0;
        return;
    }
    // C++ division truncates toward zero, so this adds enough whole periods to make c non-negative
    // before the remainder. With n = 4, c = -5 gives -5 / 4 = -1, adds 2 x 4 and lands on 3; c =
    // -4 becomes 4, which the remainder turns into 0.
    if (c < 0)
        c += (1 - c / n) * n;
    c %= n;
}

// A plain cast truncates toward zero, which would send -0.25 to 0 and give GetImagePixelBilinear a
// negative weight. Subtracting just under one first turns -0.25 into about -1.25, which truncates
// to -1.
int FloorToInt(float f)
{
    return f < 0.0f ? int(f - 0.99999994f) : int(f);
}

// Copies the requested rectangle out of a decoded region into a tightly packed array of blockWidth
// colours per row. There is no general body, so a new colour type needs its own specialization.
template<class Color>
void CopyOutput(const DecodedRegion& region, int x, int y, int blockWidth, int blockHeight, Color* out);

template<>
void CopyOutput<ColorRGBAf>(const DecodedRegion& region, int x, int y, int blockWidth, int blockHeight, ColorRGBAf* out)
{
    // The region starts at x and y rounded down to the multiple, so the remainder is the offset
    // inside it: with a multiple of 4, x = 5 lies at column 1 of a region that starts at 4.
    const int ox = x % region.multiple, oy = y % region.multiple;
    for (int j = 0; j < blockHeight; ++j)
        for (int i = 0; i < blockWidth; ++i)
        {
            const size_t at = size_t(oy + j) * region.regionWidth + size_t(ox + i);
            // Float regions hold 16 bytes per pixel and the others 4. The copy relies on
            // ColorRGBAf being four packed floats in r, g, b, a order.
            if (region.isFloat)
                std::memcpy(&out[j * blockWidth + i], region.pixels + at * 16, 16);
            else
            {
                const uint8_t* p = region.pixels + at * 4;
                out[j * blockWidth + i] = ColorRGBAf(p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f);
            }
        }
}

template<>
void CopyOutput<ColorRGBA32>(const DecodedRegion& region, int x, int y, int blockWidth, int blockHeight, ColorRGBA32* out)
{
    const int ox = x % region.multiple, oy = y % region.multiple;
    for (int j = 0; j < blockHeight; ++j)
        for (int i = 0; i < blockWidth; ++i)
        {
            const size_t at = size_t(oy + j) * region.regionWidth + size_t(ox + i);
            if (region.isFloat)
            {
                // Going to bytes loses whatever lies outside 0 to 1: a decoded 2.0 is stored as
                // 255. The ColorRGBAf specialization keeps such values.
                ColorRGBAf c;
                std::memcpy(&c, region.pixels + at * 16, 16);
                out[j * blockWidth + i] = ColorRGBA32FromFloat(c);
            }
            else
            {
                const uint8_t* p = region.pixels + at * 4;
                out[j * blockWidth + i] = ColorRGBA32(p[0], p[1], p[2], p[3]);
            }
        }
}

// Validates a read rectangle and logs the reason when it is refused. An empty rectangle counts as
// an error, not as a read of nothing.
bool CheckBlockRead(int width, int height, int x, int y, int blockWidth, int blockHeight)
{
    if (blockWidth <= 0 || blockHeight <= 0)
    {
        ErrorString("Width and height must be positive");
        return false;
    }
    if (x < 0 || y < 0 || x + blockWidth > width || y + blockHeight > height)
    {
        // Each later test that applies replaces the earlier message.
        char message[255] = {};
        // With width 4, x = -1 and blockWidth 6, the first text is written and then overwritten by
        // (-1 + 6 > 4), so a single message is logged.
        if (x < 0)
            snprintf(message, sizeof(message), "Texture rectangle is out of bounds (%d < 0)", x);
        if (y < 0)
            snprintf(message, sizeof(message), "Texture rectangle is out of bounds (%d < 0)", y);
        if (x + blockWidth > width)
            snprintf(message, sizeof(message), "Texture rectangle is out of bounds (%d + %d > %d)", x, blockWidth, width);
        if (y + blockHeight > height)
            snprintf(message, sizeof(message), "Texture rectangle is out of bounds (%d + %d > %d)", y, blockHeight, height);
        ErrorString(message);
        return false;
    }
    return true;
}

// Uncompressed formats that ReadBlock accepts. The list differs from the one in
// SetImagePixelBlock: 14 appears only here, and 15, 16, 18 and 19 only there, so a format added to
// one is not picked up by the other.
bool IsBlockReadFormat(int f)
{
    return f == 1 || f == 3 || f == 4 || f == 5 || f == 7 || f == 14 || f == 17 || f == 20 || f == 22;
}

// Decides whether a rectangle of a compressed image may be decoded by itself.
bool IsPartiallyDecodable(int f, int width, int height, int x, int y, int blockWidth, int blockHeight)
{
    if (f == 34 || (f >= 48 && f <= 59) || f == 64 || (f >= 45 && f <= 47) || f == 65)
        return true;
    // These formats pass only when the rectangle is the entire image, starting at the origin.
    return f >= 30 && f <= 33 && x == 0 && y == 0 && blockWidth == width && blockHeight == height;
}

// Shared body of both GetImagePixelBlock overloads. Every refusal comes before the first write to
// colors, so a false result leaves the caller's array as it was. The array must hold blockWidth x
// blockHeight entries, since its size is not passed in.
template<class Color>
bool ReadBlock(const uint8_t* data, int width, int height, TextureFormat format, int x, int y, int blockWidth, int blockHeight, Color* colors)
{
    // This has to come first: the decoding and addressing below use the rectangle without checking
    // it again.
    if (!CheckBlockRead(width, height, x, y, blockWidth, blockHeight))
        return false;
    if (IsAnyCompressedTextureFormat(format))
    {
        if (!IsPartiallyDecodable(format, width, height, x, y, blockWidth, blockHeight))
        {
            ErrorString("Cannot access pixel data of compressed texture formats which cannot be partially decompressed (such as Crunch).");
            return false;
        }
        // The region is owned here. CopyOutput must run before the free, and an early return added
        // between the two would leak the pixels.
        DecodedRegion region = HandleDecompression(data, width, height, format, x, y, blockWidth, blockHeight);
        CopyOutput<Color>(region, x, y, blockWidth, blockHeight, colors);
        FreeDecodedRegion(region);
        return true;
    }
    // Refusing the format before the loop logs one error; ReadPixelImpl would log one for each
    // pixel.
    if (!IsBlockReadFormat(format))
    {
        ErrorString(kUnsupportedGetPixelOpFormatMessage);
        return false;
    }
    const int bpp = GetBytesFromTextureFormat(format);
    const size_t rowBytes = size_t(GetRowBytesFromWidthAndFormat(width, format));
    for (int j = 0; j < blockHeight; ++j)
    {
        // The stride is that of the whole image row, not of the block. The size_t arithmetic keeps
        // offsets into large images from overflowing int.
        const uint8_t* row = data + rowBytes * size_t(y + j) + size_t(x) * bpp;
        for (int i = 0; i < blockWidth; ++i)
            ReadPixelImpl(row + size_t(i) * bpp, format, colors[j * blockWidth + i]);
    }
    return true;
}

// The storage of one block row of blocks: block bytes x blocks across.
size_t BlockBytes(int format)
{
    // Returns the size of a single block; HandleDecompression multiplies it by the number of
    // blocks across. A format not listed here is taken to use 16 bytes, so a new 8-byte format
    // must be added or its offsets will be doubled.
    if (format == 34 || format == 41 || format == 42 || format == 45 || format == 46 || format == 60 || format == 64 || format == 10 ||
        format == 26 || format == 35)
        return 8;
    return 16;
}

// Formats 48 to 53 and 54 to 59 run through the same six block sides, hence the remainder: 50 and
// 56 both give index 2, a side of 6. Zero tells HandleDecompression to take its multiple from the
// format table instead.
int ASTCBlockSide(int format)
{
    static const int kSides[6] = { 4, 5, 6, 8, 10, 12 };
    return format >= 48 && format <= 59 ? kSides[(format - 48) % 6] : 0;
}
} // namespace

ColorRGBA32 ColorRGBA32FromFloat(const ColorRGBAf& c)
{
    return ColorRGBA32(FloatToUnit(c.r), FloatToUnit(c.g), FloatToUnit(c.b), FloatToUnit(c.a));
}

// Stores one byte colour at d, which must have room for a full pixel of the format. Channels the
// format lacks are dropped, and a format without a case logs an error and leaves d untouched.
// ARGBFloat and RGB9e5Float have a case only in the float overload.
void WritePixel(uint8_t* d, const ColorRGBA32& c, TextureFormat format)
{
    switch (format)
    {
        case kTexFormatAlpha8: d[0] = c.a; break;
        // The shift truncates, keeping the high four bits: 0x8F is stored as 8 and reads back as
        // 136. The float overload rounds instead.
        case kTexFormatARGB4444: Store16(d, (uint32_t(c.a >> 4) << 12) | (uint32_t(c.r >> 4) << 8) | (uint32_t(c.g >> 4) << 4) | (c.b >> 4)); break;
        case kTexFormatRGB24: d[0] = c.r; d[1] = c.g; d[2] = c.b; break;
        case kTexFormatRGBA32: d[0] = c.r; d[1] = c.g; d[2] = c.b; d[3] = c.a; break;
        case kTexFormatARGB32: d[0] = c.a; d[1] = c.r; d[2] = c.g; d[3] = c.b; break;
        // For (255, 128, 0) the fields are 31, 32 and 0, which pack to 0xFC00 and are stored as
        // the bytes 00 FC.
        case kTexFormatRGB565: Store16(d, (uint32_t(c.r >> 3) << 11) | (uint32_t(c.g >> 2) << 5) | (c.b >> 3)); break;
        case kTexFormatBGR24: d[0] = c.b; d[1] = c.g; d[2] = c.r; break;
        case kTexFormatRGBA4444: Store16(d, (uint32_t(c.r >> 4) << 12) | (uint32_t(c.g >> 4) << 8) | (uint32_t(c.b >> 4) << 4) | (c.a >> 4)); break;
        case kTexFormatBGRA32: d[0] = c.b; d[1] = c.g; d[2] = c.r; d[3] = c.a; break;
        case kTexFormatRHalf: StoreHalf(d, c.r * kByteToFloat); break;
        case kTexFormatRGHalf: StoreHalf(d, c.r * kByteToFloat); StoreHalf(d + 2, c.g * kByteToFloat); break;
        case kTexFormatRGBAHalf:
            StoreHalf(d, c.r * kByteToFloat);
            StoreHalf(d + 2, c.g * kByteToFloat);
            StoreHalf(d + 4, c.b * kByteToFloat);
            StoreHalf(d + 6, c.a * kByteToFloat);
            break;
        case kTexFormatRFloat: StoreFloat(d, c.r * kByteToFloat); break;
        case kTexFormatRGFloat: StoreFloat(d, c.r * kByteToFloat); StoreFloat(d + 4, c.g * kByteToFloat); break;
        case kTexFormatRGBAFloat:
            StoreFloat(d, c.r * kByteToFloat);
            StoreFloat(d + 4, c.g * kByteToFloat);
            StoreFloat(d + 8, c.b * kByteToFloat);
            StoreFloat(d + 12, c.a * kByteToFloat);
            break;
        case kTexFormatRGBFloat:
            StoreFloat(d, c.r * kByteToFloat);
            StoreFloat(d + 4, c.g * kByteToFloat);
            StoreFloat(d + 8, c.b * kByteToFloat);
            break;
        case kTexFormatRGBA32Native: d[0] = c.a; d[1] = c.b; d[2] = c.g; d[3] = c.r; break;
        // The weighted sum is truncated: pure red 100 gives 29.9 and stores 29, while the float
        // overload rounds the same colour to 30.
        case kTexFormatGrey8: d[0] = uint8_t(int(0.299f * c.r + 0.587f * c.g + 0.114f * c.b)); break;
        case kTexFormatARGB1555:
            // Only the top bit of alpha survives, so 128 and above become opaque and 127 becomes
            // transparent.
            Store16(d, (uint32_t(c.a >> 7) << 15) | (uint32_t(c.r >> 3) << 10) | (uint32_t(c.g >> 3) << 5) | (c.b >> 3));
            break;
        default: ErrorString(kUnsupportedSetPixelOpFormatMessage); break;
    }
}

// Stores one float colour. Integer formats clamp and round through Quantize, while the float and
// half cases pass the channels on without clamping, so values above 1 or below 0 are not cut off
// here.
void WritePixel(uint8_t* d, const ColorRGBAf& c, TextureFormat format)
{
    switch (format)
    {
        case kTexFormatAlpha8: d[0] = uint8_t(Quantize(c.a, 255)); break;
        case kTexFormatARGB4444:
            Store16(d, (Quantize(c.a, 15) << 12) | (Quantize(c.r, 15) << 8) | (Quantize(c.g, 15) << 4) | Quantize(c.b, 15));
            break;
        case kTexFormatRGB24:
        case kTexFormatRGBA32:
        case kTexFormatARGB32:
        case kTexFormatBGR24:
        case kTexFormatBGRA32:
        case kTexFormatRGBA32Native:
            // Formats with 8 bits per channel are rounded to bytes and passed to the byte
            // overload, which keeps their channel orders in one place.
            WritePixel(d, ColorRGBA32(uint8_t(Quantize(c.r, 255)), uint8_t(Quantize(c.g, 255)), uint8_t(Quantize(c.b, 255)), uint8_t(Quantize(c.a, 255))),
                       format);
            break;
        case kTexFormatARGBFloat: StoreFloat(d, c.a); StoreFloat(d + 4, c.r); StoreFloat(d + 8, c.g); StoreFloat(d + 12, c.b); break;
        // A value of 0.5 in all three channels gives 16, 32 and 16, which pack to 0x8410.
        case kTexFormatRGB565: Store16(d, (Quantize(c.r, 31) << 11) | (Quantize(c.g, 63) << 5) | Quantize(c.b, 31)); break;
        case kTexFormatRGBA4444:
            Store16(d, (Quantize(c.r, 15) << 12) | (Quantize(c.g, 15) << 8) | (Quantize(c.b, 15) << 4) | Quantize(c.a, 15));
            break;
        case kTexFormatRHalf: StoreHalf(d, c.r); break;
        case kTexFormatRGHalf: StoreHalf(d, c.r); StoreHalf(d + 2, c.g); break;
        case kTexFormatRGBAHalf: StoreHalf(d, c.r); StoreHalf(d + 2, c.g); StoreHalf(d + 4, c.b); StoreHalf(d + 6, c.a); break;
        case kTexFormatRFloat: StoreFloat(d, c.r); break;
        case kTexFormatRGFloat: StoreFloat(d, c.r); StoreFloat(d + 4, c.g); break;
        case kTexFormatRGBAFloat: std::memcpy(d, &c, 16); break;
        case kTexFormatRGB9e5Float:
        {
            rgb9e5 packed;
            // This format has no alpha field, so c.a is lost.
            float3_to_rgb9e5(c, packed);
            std::memcpy(d, &packed, 4);
            break;
        }
        case kTexFormatRGBFloat: StoreFloat(d, c.r); StoreFloat(d + 4, c.g); StoreFloat(d + 8, c.b); break;
        case kTexFormatGrey8: d[0] = uint8_t(Quantize(0.299f * c.r + 0.587f * c.g + 0.114f * c.b, 255)); break;
        case kTexFormatARGB1555:
            // The threshold of 0.5 matches the top-bit test of the byte overload; a NaN alpha
            // compares false and is stored as transparent.
            Store16(d, (c.a >= 0.5f ? 0x8000u : 0u) | (Quantize(c.r, 31) << 10) | (Quantize(c.g, 31) << 5) | Quantize(c.b, 31));
            break;
        default: ErrorString(kUnsupportedSetPixelOpFormatMessage); break;
    }
}

// Reads one pixel as bytes. An unsupported format logs an error and leaves out unchanged, so a
// caller that needs a defined result must set it beforehand, as GetImagePixel does.
void ReadPixelImpl(const uint8_t* s, TextureFormat format, ColorRGBA32& out)
{
    switch (format)
    {
        // An alpha-only texel reads as white with the stored alpha.
        case kTexFormatAlpha8: out = ColorRGBA32(255, 255, 255, s[0]); break;
        case kTexFormatARGB4444:
        {
            const uint32_t w = Load16(s);
            // The top field needs no mask because Load16 returns at most 16 bits. For 0x8F01,
            // alpha 8 becomes 136, red 15 becomes 255, green is 0 and blue 1 becomes 17.
            out = ColorRGBA32(W4((w >> 8) & 15), W4((w >> 4) & 15), W4(w & 15), W4(w >> 12));
            break;
        }
        case kTexFormatRGB24: out = ColorRGBA32(s[0], s[1], s[2], 255); break;
        case kTexFormatRGBA32: out = ColorRGBA32(s[0], s[1], s[2], s[3]); break;
        case kTexFormatARGB32: out = ColorRGBA32(s[1], s[2], s[3], s[0]); break;
        case kTexFormatRGB565:
        {
            const uint32_t w = Load16(s);
            out = ColorRGBA32(W5(w >> 11), W6((w >> 5) & 63), W5(w & 31), 255);
            break;
        }
        case kTexFormatBGR24: out = ColorRGBA32(s[2], s[1], s[0], 255); break;
        case kTexFormatRGBA4444:
        {
            const uint32_t w = Load16(s);
            out = ColorRGBA32(W4(w >> 12), W4((w >> 8) & 15), W4((w >> 4) & 15), W4(w & 15));
            break;
        }
        case kTexFormatBGRA32: out = ColorRGBA32(s[2], s[1], s[0], s[3]); break;
        case kTexFormatRGBA32Native: out = ColorRGBA32(s[3], s[2], s[1], s[0]); break;
        case kTexFormatGrey8: out = ColorRGBA32(s[0], s[0], s[0], 255); break;
        case kTexFormatARGB1555:
        {
            const uint32_t w = Load16(s);
            out = ColorRGBA32(W5((w >> 10) & 31), W5((w >> 5) & 31), W5(w & 31), (w & 0x8000) ? 255 : 0);
            break;
        }
        case kTexFormatARGBFloat:
        case kTexFormatRHalf:
        case kTexFormatRGHalf:
        case kTexFormatRGBAHalf:
        case kTexFormatRFloat:
        case kTexFormatRGFloat:
        case kTexFormatRGBAFloat:
        case kTexFormatRGB9e5Float:
        case kTexFormatRGBFloat:
        {
            ColorRGBAf f;
            // The float overload decodes these formats and the result is then clamped to bytes.
            // That overload calls back here only for the 8-bit formats; if a format were forwarded
            // by both, the two would recurse without end.
            ReadPixelImpl(s, format, f);
            out = ColorRGBA32FromFloat(f);
            break;
        }
        default: ErrorString(kUnsupportedGetPixelOpFormatMessage); break;
    }
}

void ReadPixelImpl(const uint8_t* s, TextureFormat format, ColorRGBAf& out)
{
    switch (format)
    {
        case kTexFormatAlpha8:
        case kTexFormatRGB24:
        case kTexFormatRGBA32:
        case kTexFormatARGB32:
        case kTexFormatBGR24:
        case kTexFormatBGRA32:
        case kTexFormatRGBA32Native:
        case kTexFormatGrey8:
        {
            ColorRGBA32 c;
            // Goes through the byte overload so that channel order and the defaults for absent
            // channels are defined once.
            ReadPixelImpl(s, format, c);
            out = ColorRGBAf(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f);
            break;
        }
        case kTexFormatARGB4444:
        {
            const uint32_t w = Load16(s);
            out = ColorRGBAf(((w >> 8) & 15) / 15.0f, ((w >> 4) & 15) / 15.0f, (w & 15) / 15.0f, (w >> 12) / 15.0f);
            break;
        }
        case kTexFormatRGBA4444:
        {
            const uint32_t w = Load16(s);
            out = ColorRGBAf((w >> 12) / 15.0f, ((w >> 8) & 15) / 15.0f, ((w >> 4) & 15) / 15.0f, (w & 15) / 15.0f);
            break;
        }
        case kTexFormatRGB565:
        {
            const uint32_t w = Load16(s);
            // Packed fields are divided by their own maximum rather than widened to bytes first.
            // For five bits the results differ slightly: 16 / 31 is about 0.516, whereas the
            // widened 132 / 255 is about 0.518.
            out = ColorRGBAf((w >> 11) / 31.0f, ((w >> 5) & 63) / 63.0f, (w & 31) / 31.0f, 1.0f);
            break;
        }
        case kTexFormatARGB1555:
        {
            const uint32_t w = Load16(s);
            out = ColorRGBAf(((w >> 10) & 31) / 31.0f, ((w >> 5) & 31) / 31.0f, (w & 31) / 31.0f, (w & 0x8000) ? 1.0f : 0.0f);
            break;
        }
        case kTexFormatARGBFloat: out = ColorRGBAf(LoadFloat(s + 4), LoadFloat(s + 8), LoadFloat(s + 12), LoadFloat(s)); break;
        // Channels that the half and float formats do not store read as 1, not 0.
        case kTexFormatRHalf: out = ColorRGBAf(LoadHalf(s), 1, 1, 1); break;
        case kTexFormatRGHalf: out = ColorRGBAf(LoadHalf(s), LoadHalf(s + 2), 1, 1); break;
        case kTexFormatRGBAHalf: out = ColorRGBAf(LoadHalf(s), LoadHalf(s + 2), LoadHalf(s + 4), LoadHalf(s + 6)); break;
        case kTexFormatRFloat: out = ColorRGBAf(LoadFloat(s), 1, 1, 1); break;
        case kTexFormatRGFloat: out = ColorRGBAf(LoadFloat(s), LoadFloat(s + 4), 1, 1); break;
        case kTexFormatRGBAFloat: std::memcpy(&out, s, 16); break;
        case kTexFormatRGB9e5Float:
        {
            uint32_t packed;
            std::memcpy(&packed, s, 4);
            out = rgb9e5_to_float3(packed);
            break;
        }
        case kTexFormatRGBFloat: out = ColorRGBAf(LoadFloat(s), LoadFloat(s + 4), LoadFloat(s + 8), 1); break;
        default: ErrorString(kUnsupportedGetPixelOpFormatMessage); break;
    }
}

// Decodes the smallest block-aligned area that covers the rectangle, or the whole image for the
// PVRTC range. The rectangle must already lie inside the image, as nothing here checks it. The
// returned pixels belong to the caller, who releases them with FreeDecodedRegion.
DecodedRegion HandleDecompression(const uint8_t* data, int width, int height, TextureFormat format, int x, int y, int blockWidth, int blockHeight)
{
    DecodedRegion region = {};
    region.isFloat = format == kTexFormatBC6H;
    const TextureFormat outputFormat = region.isFloat ? kTexFormatRGBAFloat : kTexFormatRGBA32;
    if (format >= kTexFormatPVRTC_RGB2 && format <= kTexFormatPVRTC_RGBA4)
    {
        // The whole image is decoded here, so the region starts at column 0 and a multiple equal
        // to the width makes CopyOutput's remainder give x itself.
        region.multiple = width;
        region.regionWidth = width;
        const size_t bytes = size_t(CalculateImageSize(width, height, outputFormat));
        region.pixels = static_cast<uint8_t*>(VORLA_MALLOC(kMemTempAlloc, bytes));
        std::memset(region.pixels, 0, bytes);
        DecompressNativeTextureFormat(format, outputFormat, width, height, reinterpret_cast<const uint32_t*>(data), width, height,
                                      reinterpret_cast<uint32_t*>(region.pixels));
        return region;
    }
    // ASTC blocks are larger than the format's allowed multiple: align to the block side.
    const int m = ASTCBlockSide(format) != 0 ? ASTCBlockSide(format) : GetTextureSizeAllowedMultiple(format);
    // Start is rounded down and end rounded up to whole blocks. With m = 4, x = 3 and blockWidth =
    // 2, ax is 0 and the end is (3 + 2 + 3) / 4 * 4 = 8, so two blocks are decoded for two pixels
    // that straddle a border.
    const int ax = x / m * m, ay = y / m * m;
    const int regionWidth = (x + blockWidth + m - 1) / m * m - ax;
    const int regionHeight = (y + blockHeight + m - 1) / m * m - ay;
    region.multiple = m;
    region.regionWidth = regionWidth;
    const size_t bytes = size_t(CalculateImageSize(regionWidth, regionHeight, outputFormat));
    region.pixels = static_cast<uint8_t*>(VORLA_MALLOC(kMemTempAlloc, bytes));
    // Formats without a decoder (crunched data) read as zeros rather than stale memory.
    std::memset(region.pixels, 0, bytes);
    // Offsets in whole blocks, so widths that are not multiples of the block stay aligned.
    const size_t blocksAcross = size_t((width + m - 1) / m);
    // A partly filled last block still occupies full storage: width 10 with m = 4 gives 3 blocks,
    // or 24 bytes a row at 8 bytes per block.
    const size_t rowBytes = blocksAcross * BlockBytes(format);
    const size_t pixelBytes = region.isFloat ? 16 : 4;
    // Decodes one row of blocks per call, because in the source the region's rows are separated by
    // the image's remaining blocks unless the region spans the full width.
    for (int row = 0; row < regionHeight / m; ++row)
    {
        const uint8_t* source = data + rowBytes * size_t(ay / m + row) + size_t(ax / m) * BlockBytes(format);
        // Each row of blocks yields m rows of pixels: with m = 4, a region 8 wide and 4 bytes per
        // pixel, the destination advances by 128 bytes.
        uint8_t* destination = region.pixels + size_t(row) * m * regionWidth * pixelBytes;
        DecompressNativeTextureFormat(format, outputFormat, regionWidth, m, reinterpret_cast<const uint32_t*>(source), regionWidth, m,
                                      reinterpret_cast<uint32_t*>(destination));
    }
    return region;
}

void FreeDecodedRegion(DecodedRegion& region)
{
    if (region.pixels != nullptr)
        VORLA_FREE(kMemTempAlloc, region.pixels);
    // Clearing the pointer makes a second call on the same region do nothing.
    region.pixels = nullptr;
}

ColorRGBAf GetImagePixel(const uint8_t* data, int width, int height, TextureFormat format, TextureWrapMode wrapU, TextureWrapMode wrapV, int x,
                         int y)
{
    // Both coordinates are wrapped before anything else, since the address and the decode below
    // assume they lie inside the image.
    Wrap(x, width, wrapU);
    Wrap(y, height, wrapV);
    if (IsAnyCompressedTextureFormat(format))
    {
        if (!IsDecodableSinglePixelFormat(format))
        {
            ErrorString(kUnsupportedGetPixelOpFormatMessage);
            return ColorRGBAf(1, 1, 1, 1);
        }
        // Decodes the whole covering block for a single pixel, so reading many pixels this way
        // repeats work that GetImagePixelBlock does once.
        DecodedRegion region = HandleDecompression(data, width, height, format, x, y, 1, 1);
        ColorRGBAf color;
        CopyOutput<ColorRGBAf>(region, x, y, 1, 1, &color);
        FreeDecodedRegion(region);
        return color;
    }
    const int rowBytes = GetRowBytesFromWidthAndFormat(width, format);
    // White is the result when ReadPixelImpl refuses the format, matching the compressed branch
    // above.
    ColorRGBAf color(1, 1, 1, 1);
    ReadPixelImpl(data + int64_t(rowBytes) * y + int64_t(x) * GetBytesFromTextureFormat(format), format, color);
    return color;
}

ColorRGBAf GetImagePixel(const ImageReference& image, int x, int y)
{
    ColorRGBAf color(1, 1, 1, 1);
    ReadPixelImpl(image.GetRowPtr(y) + int64_t(x) * GetBytesFromTextureFormat(image.GetFormat()), image.GetFormat(), color);
    return color;
}

// Blends the four pixels around (u x width, v x height). For width 4 and u = 0.375, fx is 1.5, so
// columns 1 and 2 contribute equally.
ColorRGBAf GetImagePixelBilinear(const uint8_t* data, int width, int height, TextureFormat format, TextureWrapMode wrapU,
                                 TextureWrapMode wrapV, float u, float v)
{
    const float fx = u * float(width), fy = v * float(height);
    const int x0 = FloorToInt(fx), y0 = FloorToInt(fy);
    ColorRGBAf p[2][2];
    if (IsAnyCompressedTextureFormat(format))
    {
        if (!IsDecodableSinglePixelFormat(format))
        {
            ErrorString(kUnsupportedGetPixelOpFormatMessage);
            return ColorRGBAf(1, 1, 1, 1);
        }
        // When all four neighbours lie inside the image, one 2 x 2 read decodes the blocks once.
        // At an edge each neighbour has to wrap by itself: with width 4 and x0 = 3, the right-hand
        // one is column 0 under repeat and column 3 under clamp.
        if (x0 >= 0 && y0 >= 0 && x0 + 1 < width && y0 + 1 < height)
        {
            ColorRGBAf block[4];
            // The result can go unused because the rectangle was just tested and
            // IsPartiallyDecodable accepts every format that passed the check above. If those two
            // lists diverge, a refusal here would leave block unfilled.
            GetImagePixelBlock(data, width, height, format, x0, y0, 2, 2, block);
            p[0][0] = block[0];
            p[0][1] = block[1];
            p[1][0] = block[2];
            p[1][1] = block[3];
        }
        else
            for (int j = 0; j < 2; ++j)
                for (int i = 0; i < 2; ++i)
                    p[j][i] = GetImagePixel(data, width, height, format, wrapU, wrapV, x0 + i, y0 + j);
    }
    else
    {
        const int rowBytes = GetRowBytesFromWidthAndFormat(width, format);
        const int bpp = GetBytesFromTextureFormat(format);
        for (int j = 0; j < 2; ++j)
            for (int i = 0; i < 2; ++i)
            {
                // Wraps copies, because the blend weights below still need the unwrapped x0 and
                // y0.
                int x = x0 + i, y = y0 + j;
                Wrap(x, width, wrapU);
                Wrap(y, height, wrapV);
                p[j][i] = ColorRGBAf(1, 1, 1, 1);
                ReadPixelImpl(data + int64_t(rowBytes) * y + int64_t(x) * bpp, format, p[j][i]);
            }
    }
    const float a = fx - float(x0), b = fy - float(y0);
    // Blends along x within each row, then along y between the rows. For rows 0, 1 and 2, 3 with a
    // = 0.25 and b = 0.5, the rows give 0.25 and 2.25, and the result is 1.25.
    auto mix = [&](float ColorRGBAf::*c) {
        return (p[0][0].*c * (1 - a) + p[0][1].*c * a) * (1 - b) + (p[1][0].*c * (1 - a) + p[1][1].*c * a) * b;
    };
    return ColorRGBAf(mix(&ColorRGBAf::r), mix(&ColorRGBAf::g), mix(&ColorRGBAf::b), mix(&ColorRGBAf::a));
}

bool GetImagePixelBlock(const uint8_t* data, int width, int height, TextureFormat format, int x, int y, int blockWidth, int blockHeight,
                        ColorRGBAf* colors)
{
    return ReadBlock(data, width, height, format, x, y, blockWidth, blockHeight, colors);
}

bool GetImagePixelBlock(const uint8_t* data, int width, int height, TextureFormat format, int x, int y, int blockWidth, int blockHeight,
                        ColorRGBA32* colors)
{
    return ReadBlock(data, width, height, format, x, y, blockWidth, blockHeight, colors);
}

// Writes a rectangle of colours, read from the array row by row. All checks come before the first
// write, so a false result means the image was not changed.
bool SetImagePixelBlock(uint8_t* data, int width, int height, TextureFormat format, int x, int y, int blockWidth, int blockHeight,
                        int colorCount, const ColorRGBAf* colors)
{
    if (IsAnyCompressedTextureFormat(format))
    {
        ErrorString(kUnsupportedSetPixelOpFormatMessage);
        return false;
    }
    if (blockWidth <= 0 || blockHeight <= 0)
    {
        ErrorString("Width and height must be positive");
        return false;
    }
    // The product is taken in 64 bits because 65536 x 65536 would overflow int. A longer array is
    // accepted and its extra entries are ignored.
    if (int64_t(colorCount) < int64_t(blockWidth) * blockHeight)
    {
        ErrorString("Array size must be at least width*height");
        return false;
    }
    if (x < 0 || y < 0 || x + blockWidth > width || y + blockHeight > height)
    {
        ErrorString("Texture rectangle is out of bounds");
        return false;
    }
    switch (format)
    {
        // Only these formats reach the loop, though WritePixel may handle more; a refused one logs
        // a single error instead of one per pixel.
        case 1: case 3: case 4: case 5: case 7: case 15: case 16: case 17: case 18: case 19: case 20: case 22: break;
        default: ErrorString(kUnsupportedSetPixelOpFormatMessage); return false;
    }
    const int bpp = GetBytesFromTextureFormat(format);
    const size_t rowBytes = size_t(GetRowBytesFromWidthAndFormat(width, format));
    for (int j = 0; j < blockHeight; ++j)
    {
        // Steps by the image's full row stride, so pixels to the left and right of the rectangle
        // are left alone.
        uint8_t* row = data + rowBytes * size_t(y + j) + size_t(x) * bpp;
        for (int i = 0; i < blockWidth; ++i)
            WritePixel(row + size_t(i) * bpp, colors[j * blockWidth + i], format);
    }
    return true;
}
