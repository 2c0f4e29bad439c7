/*
 * Pins texture format properties and channel layouts to fixed values, and compares the
 * shared-exponent colour encoder bit for bit with a Python script. The encoder test collects its
 * inputs as one flat array of float triples, packs each triple here, sends the same floats to the
 * script and compares the two lists of words. The format tests only query functions, so their
 * order does not matter.
 */
#include "Runtime/Graphics/RGB9e5.h"
#include "Runtime/Graphics/TextureFormatInfo.h"
#include "Tests/Runtime/Graphics/ImageTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace
{
TEST(TextureFormatInfo, ValidityMultiplesAndMinimumMipSizes)
{
    // 37 to 40 are a gap inside the valid range, so comparing with the first and last value alone
    // would not do. 1, 36, 41 and 65 below are the valid neighbours of rejected values.
    for (int f : { 37, 38, 39, 40, 0, 66, 1000, 1002 })
        EXPECT_FALSE(IsValidTextureFormat(TextureFormat(f))) << f;
    for (int f : { 1, 36, 41, 65 })
        EXPECT_TRUE(IsValidTextureFormat(TextureFormat(f))) << f;
    EXPECT_EQ(GetMinimumTextureMipSizeForFormat(TextureFormat(28)), 1);
    EXPECT_EQ(GetMinimumTextureMipSizeForFormat(kTexFormatDXT1), 4);
    EXPECT_EQ(GetMinimumTextureMipSizeForFormat(kTexFormatPVRTC_RGB2), 16);
    EXPECT_EQ(GetMinimumTextureMipSizeForFormat(kTexFormatETC_RGB4_3DS), 8);
    EXPECT_EQ(GetTextureSizeAllowedMultiple(kTexFormatASTC_RGB_4x4), 1);
    EXPECT_EQ(GetTextureSizeAllowedMultiple(kTexFormatETC2_RGBA8Crunched), 4);
    EXPECT_EQ(GetBytesFromTextureFormat(kTexFormatARGB1555), 2);
    EXPECT_EQ(GetBytesFromTextureFormat(kTexFormatASTC_RGB_4x4), 0);
    EXPECT_EQ(GetBytesForOnePixel(kTexFormatETC_RGB4), 0);
    EXPECT_EQ(GetRowBytesFromWidthAndFormat(5, kTexFormatRGBFloat), 60);
    EXPECT_FALSE(HasAlphaTextureFormat(kTexFormatRGBA32Native));
    EXPECT_TRUE(HasAlphaTextureFormat(kTexFormatASTC_RGBA_6x6));
    EXPECT_FALSE(HasAlphaTextureFormat(kTexFormatASTC_RGB_6x6));
    EXPECT_TRUE(IsHDRFormat(kTexFormatBC6H));
    EXPECT_FALSE(IsHDRFormat(kTexFormatYUY2));
    // The larger reduction decides: 1024 to 128 is a factor of 8, hence level 3, although 256 to
    // 128 needs only level 1. Enlarging stays at level 0.
    EXPECT_EQ(SourceMipLevelForBlit(1024, 256, 128, 128), 3);
    EXPECT_EQ(SourceMipLevelForBlit(16, 16, 64, 64), 0);
}

TEST(TextureFormatInfo, LayoutRecords)
{
    const TexFormatInfo& rgba = GetTextureFormatInfo(kTexFormatRGBA32);
    EXPECT_EQ(rgba.bytesPerPixel, 4u);
    EXPECT_EQ(rgba.alpha.mask, 0xFF000000u);
    EXPECT_EQ(rgba.red.mask, 0xFFu);
    // Addresses are compared, not contents: DXT5 and Grey8 have no record of their own and give
    // the one of RGBA32.
    EXPECT_EQ(&GetTextureFormatInfo(kTexFormatDXT5), &rgba);
    EXPECT_EQ(&GetTextureFormatInfo(kTexFormatGrey8), &rgba);
    EXPECT_EQ(&GetTextureFormatInfo(kTexFormatYUY2), &GetTextureFormatInfo(kTexFormatRG16));
    EXPECT_EQ(GetTextureFormatInfo(kTexFormatR8).bytesPerPixel, 1u);
    const TexFormatInfo& argbFloat = GetTextureFormatInfo(kTexFormatARGBFloat);
    EXPECT_TRUE(argbFloat.isFloat);
    EXPECT_EQ(argbFloat.alpha.shift, 0u);
    EXPECT_EQ(argbFloat.blue.mask, 8u);
    EXPECT_TRUE(GetTextureFormatInfo(kTexFormatRGHalf).isHalf);
    EXPECT_EQ(GetTextureFormatInfo(kTexFormatARGB1555).alpha.mask, 0x8000u);
}

TEST(RGB9e5, SharedExponentPackingAgreesWithTheExtensionsReferenceCode)
{
    struct Case
    {
        ColorRGBAf color;
        uint32_t r, g, b, exponent;
    };
    // A channel is mantissa * 2^(exponent - 24). So 1 is 256 * 2^-8, and 65535 is clamped to the
    // largest value, 511 * 2^7 = 65408.
    const Case cases[] = { { { 1, 0, 0 }, 256, 0, 0, 16 }, { { 65535, 0, 0 }, 511, 0, 0, 31 }, { { 0.5f, 0.25f, 0 }, 256, 128, 0, 15 } };
    for (const Case& c : cases)
    {
        rgb9e5 packed = 0;
        float3_to_rgb9e5(c.color, packed);
        EXPECT_EQ(packed & 0x1FF, c.r);
        EXPECT_EQ((packed >> 9) & 0x1FF, c.g);
        EXPECT_EQ((packed >> 18) & 0x1FF, c.b);
        EXPECT_EQ(packed >> 27, c.exponent);
    }

    std::mt19937 random(11);
    // Triples for zero, a value too small to store, the clamp limit, a negative channel and
    // rounding come first. The fourth is decoded again at the end, so its position matters.
    std::vector<float> values = { 0, 0, 0, 1e-9f, 0, 0, 65408, 65409, 1e9f, -3, 0.5f, 2, 511.5f / 512.0f, 0.0f, 1.0f };
    for (int i = 0; i < 3000; ++i)
        values.push_back(std::ldexp(std::uniform_real_distribution<float>(0.0f, 1.0f)(random), int(random() % 36) - 20));
    // 15 + 3000 values already divide by three; this matters only when the counts change.
    while (values.size() % 3)
        values.push_back(0);
    std::vector<uint32_t> ours;
    for (size_t i = 0; i < values.size(); i += 3)
    {
        rgb9e5 packed;
        float3_to_rgb9e5(ColorRGBAf(values[i], values[i + 1], values[i + 2], 1), packed);
        ours.push_back(packed);
    }
    // A transcription of the extension's reference encoder.
    const std::vector<uint8_t> reference = imagetests::RunPython(R"(
import struct, sys, math
N, B, EMAX = 9, 15, 31
MAXV = (2**N - 1) / 2**N * 2**(EMAX - B)
def clamp(x):
    if x > 0.0:
        return MAXV if x >= MAXV else x
    return 0.0
def floor_log2(x):
    bits = struct.unpack('<I', struct.pack('<f', x))[0]
    return ((bits >> 23) & 0xFF) - 127
out = bytearray()
data = sys.stdin.buffer.read()
vals = [v for (v,) in struct.iter_unpack('<f', data)]
for i in range(0, len(vals), 3):
    rc, gc, bc = (clamp(struct.unpack('<f', struct.pack('<f', v))[0]) for v in vals[i:i+3])
    mx = max(rc, gc, bc)
    e = max(-B - 1, floor_log2(mx)) + 1 + B
    denom = 2.0 ** (e - B - N)
    maxm = math.floor(mx / denom + 0.5)
    if maxm == 2**N:
        denom *= 2
        e += 1
    r = math.floor(rc / denom + 0.5); g = math.floor(gc / denom + 0.5); b = math.floor(bc / denom + 0.5)
    out += struct.pack('<I', r | (g << 9) | (b << 18) | (e << 27))
sys.stdout.buffer.write(out)
)",
                                                                 imagetests::Bytes(values));
    // Checked first because the loop reads four bytes of the script's output for each packed word.
    ASSERT_EQ(reference.size(), ours.size() * 4);
    for (size_t i = 0; i < ours.size(); ++i)
    {
        uint32_t expected;
        std::memcpy(&expected, reference.data() + 4 * i, 4);
        EXPECT_EQ(ours[i], expected) << values[3 * i] << " " << values[3 * i + 1] << " " << values[3 * i + 2];
    }
    // The negative channel was clamped to 0. The maximum 2 gives exponent 17 and steps of 2^-7, so
    // 0.5 and 2 are stored exactly, as 64 and 256.
    const ColorRGBAf decoded = rgb9e5_to_float3(ours[3]); // (-3, 0.5, 2)
    EXPECT_EQ(decoded.r, 0.0f);
    EXPECT_FLOAT_EQ(decoded.g, 0.5f);
    EXPECT_FLOAT_EQ(decoded.b, 2.0f);
}
} // namespace
