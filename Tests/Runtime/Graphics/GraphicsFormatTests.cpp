/*
 * Tests the format descriptor table and the functions around it: mip sizes, type queries, fallback
 * links and the mapping from texture, render texture and depth formats. Formats are mostly given
 * as plain numbers turned into the enumeration by one helper, so a renumbering breaks the cases
 * even if the names stay. Many expected values come from arithmetic or family rules, and tests
 * that walk the whole table catch entries that a sample would miss. The tests share no state and
 * can run in any order.
 */
#include "Runtime/Graphics/GraphicsFormat.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
GraphicsFormat F(int value)
{
    return static_cast<GraphicsFormat>(value);
}

TEST(GraphicsFormat, MipmapSizesOfEveryFormatFamily)
{
    struct Case
    {
        int width, height, format;
        uint64_t bytes;
    };
    // Sides are rounded up to whole blocks: 5x3 in 5x5 blocks (130) is one block of 16 bytes, 6x6
    // needs 2 x 2 blocks, 64 bytes. A side of zero or less gives 0.
    const Case cases[] = {
        // PVRTC 2 bits: both sides raised to 16, then 2 x 16 x 16 bits.
        { 1, 1, 107, 64 },
        { 1, 1, 109, 32 },
        { 1, 1, 117, 8 },
        { 1, 1, 124, 8 },
        { 1, 1, 126, 16 },
        { 1, 1, 94, 8 },
        { 5, 3, 130, 16 },
        { 6, 6, 130, 64 },
        { 1, 1, 115, 8 },
        { 0, 4, 8, 0 },
        { 4, -1, 8, 0 },
        { 3, 3, 7, 27 },
        { 7, 5, 52, 560 },
        { 1, 1, 140, 2 },
        // Past 32 bits: four gibibytes, not a wrapped 0.
        { 16384, 16384, 52, 4294967296ull },
        { 65536, 65536, 94, 2147483648ull },
        { 32768, 32768, 8, 4294967296ull },
    };
    for (const Case& c : cases)
        EXPECT_EQ(ComputeMipmapSize(c.width, c.height, F(c.format)), c.bytes) << c.width << "x" << c.height << " of " << c.format;
    // The extra count multiplies a single size: 4 x 4 x 4 bytes is 64, times 6 is 384, and a count
    // of 0 gives 0.
    EXPECT_EQ(ComputeMipmapSize(4, 4, 6, kFormatRGBA8_UNorm), 384u);
    EXPECT_EQ(ComputeMipmapSize(4, 4, 0, kFormatRGBA8_UNorm), 0u);
}

TEST(GraphicsFormat, MinimumMipWidthIsTheBlockWhereWholeBlocksAreKept)
{
    // PVRTC gives 16 at 2 bits and 8 at 4 bits, ETC and EAC give 4. DXT1 (94) and ASTC (128) give
    // 1 although they are block formats too, so this width is no substitute for the block width.
    const std::pair<int, uint32_t> cases[] = { { 107, 16 }, { 109, 8 }, { 117, 4 }, { 124, 4 }, { 94, 1 }, { 128, 1 }, { 8, 1 }, { 0, 1 } };
    for (const auto& [format, width] : cases)
        EXPECT_EQ(ComputeMinMipmapWidth(F(format)), width) << format;
}

// Asks about each format in ascending order, so comparing with a full list also catches a format
// that answers true and should not.
std::vector<int> Where(bool (*query)(GraphicsFormat))
{
    std::vector<int> formats;
    for (int f = 0; f < kGraphicsFormatCount; ++f)
        if (query(F(f)))
            formats.push_back(f);
    return formats;
}

TEST(GraphicsFormat, FloatHalfAndIntegerQueries)
{
    EXPECT_EQ(Where(&IsFloatFormat), (std::vector<int>{ 49, 50, 51, 52, 86, 90, 91 }));
    EXPECT_EQ(Where(&IsHalfFormat), (std::vector<int>{ 45, 46, 47, 48 }));
    // The query is wide: none (0) and the floating formats 45 and 52 answer true as well, so true
    // does not prove integer texels.
    for (int f : { 0, 13, 20, 29, 37, 44, 45, 52 })
        EXPECT_TRUE(IsIntegerFormat(F(f))) << f;
    for (int f : { 8, 94, 5, 61 })
        EXPECT_FALSE(IsIntegerFormat(F(f))) << f;
    EXPECT_EQ(Where(&IsAlphaOnlyFormat), (std::vector<int>{ 61, 62 }));
    EXPECT_EQ(Where(&IsStencilFormat), (std::vector<int>{ 89, 91, 92 }));
    EXPECT_EQ(Where(&IsDepthFormat), (std::vector<int>{ 87, 88, 89, 90, 91, 143, 144 }));
}

// The families follow fixed rules: check the table against them rather
// than against itself.
TEST(GraphicsFormat, DescriptorsObeyTheirFamilyRules)
{
    const uint32_t eightBitFlags[] = { 0x1c, 0x18, 0x28, 0x50, 0x60 };
    for (int group = 0; group < 5; ++group)
    {
        for (int components = 1; components <= 4; ++components)
        {
            // Formats 1 to 20 are five groups of four; group 1 with 4 components is 1 + 4 + 3 = 8.
            // The smaller ones fall back to the four-component member, which ends the chain.
            const int format = 1 + group * 4 + components - 1;
            const GraphicsFormatDesc& desc = GetDesc(F(format));
            EXPECT_EQ(desc.blockSize, components) << format;
            EXPECT_EQ(desc.flags, eightBitFlags[group]) << format;
            EXPECT_EQ(desc.fallbackFormat, components == 4 ? kFormatNone : F(1 + group * 4 + 3)) << format;
            EXPECT_EQ(desc.alphaFormat, F(1 + group * 4 + 3)) << format;
            EXPECT_EQ(desc.colorComponents + desc.alphaComponents, components) << format;
        }
    }
    for (int format = 21; format <= 36; ++format)
        EXPECT_EQ(GetBlockSize(F(format)), 2u * (GetColorComponentCount(F(format)) + GetAlphaComponentCount(F(format)))) << format;
    for (int format = 93; format <= 139; ++format)
    {
        const GraphicsFormatDesc& desc = GetDesc(F(format));
        EXPECT_TRUE(IsCompressedFormat(F(format))) << format;
        const bool pvrtc = format >= 107 && format <= 114;
        const bool astc = format >= 128;
        if (pvrtc)
        {
            // 32 bytes is 8 x 8 texels at 4 bits or 16 x 8 at 2 bits, which is why both rates
            // share one block size and height.
            EXPECT_EQ(desc.blockSize, 32) << format;
            EXPECT_EQ(desc.blockHeight, 8) << format;
        }
        else if (astc)
        {
            EXPECT_EQ(desc.blockSize, 16) << format;
            EXPECT_EQ(desc.blockWidth, desc.blockHeight) << format;
        }
        else
        {
            EXPECT_TRUE(desc.blockSize == 8 || desc.blockSize == 16) << format;
            EXPECT_EQ(desc.blockWidth, 4) << format;
        }
    }
    // The loop above shows that 93 to 139 are compressed; the count of 47 shows that nothing else
    // is.
    EXPECT_EQ(Where(&IsCompressedFormat).size(), 139u - 93u + 1u);
    // The stand-ins repeat format 55 with their own twins.
    for (int format = 141; format <= 144; ++format)
    {
        EXPECT_EQ(GetDesc(F(format)).fallbackFormat, kFormatRGBA4_UNorm);
        EXPECT_EQ(GetTextureFormat(F(format)), kTexFormatRGBA4444);
    }
    EXPECT_EQ(GetDesc(F(141)).renderTextureFormat, kRTFormatDefault);
    EXPECT_EQ(GetDesc(F(144)).renderTextureFormat, kRTFormatShadowMap);
    EXPECT_STREQ(GetDesc(F(73)).name, "B5G6B5");
    EXPECT_STREQ(GetDesc(F(120)).name, "ETC2 punchthrough");
    EXPECT_STREQ(GetDesc(F(145)).name, "Video");
    EXPECT_STREQ(GetDesc(F(8)).name, "");
}

TEST(GraphicsFormat, FallbackChainsEnd)
{
    struct Case
    {
        int from;
        std::vector<int> chain;
    };
    const Case cases[] = {
        { 1, { 4 } },
        { 45, { 48, 52 } },
        { 93, { 4 } },
        { 73, { 53, 8 } },
        { 8, {} },
    };
    for (const Case& c : cases)
    {
        std::vector<int> chain;
        // The limit of 10 turns a loop into a failed comparison instead of a hang.
        for (GraphicsFormat f = GetDesc(F(c.from)).fallbackFormat; f != kFormatNone && chain.size() < 10; f = GetDesc(f).fallbackFormat)
            chain.push_back(f);
        EXPECT_EQ(chain, c.chain) << c.from;
    }
    // No chain loops anywhere.
    for (int from = 0; from < kGraphicsFormatCount; ++from)
    {
        int steps = 0;
        // ASSERT leaves the test at the eighth step; with EXPECT a looping chain would never end.
        for (GraphicsFormat f = GetDesc(F(from)).fallbackFormat; f != kFormatNone; f = GetDesc(f).fallbackFormat)
            ASSERT_LT(++steps, 8) << from;
    }
}

TEST(GraphicsFormat, StorageRenderTargetAndDepthFormatsMap)
{
    EXPECT_EQ(GetGraphicsFormat(kTexFormatDXT1, kTexColorSpaceLinear), kFormatRGB_DXT1_UNorm);
    EXPECT_EQ(GetGraphicsFormat(kTexFormatDXT1, kTexColorSpaceSRGB), kFormatRGB_DXT1_sRGB);
    EXPECT_EQ(GetGraphicsFormat(kTexFormatRGB565, kTexColorSpaceSRGB), kFormatR5G6B5_UNorm);
    // RG16 maps to the same linear format in both colour spaces, so asking for sRGB does not
    // guarantee an sRGB format.
    EXPECT_EQ(GetGraphicsFormat(kTexFormatRG16, kTexColorSpaceLinear), kFormatRG8_UNorm);
    EXPECT_EQ(GetGraphicsFormat(kTexFormatRG16, kTexColorSpaceSRGB), kFormatRG8_UNorm);
    EXPECT_EQ(GetGraphicsFormat(static_cast<TextureFormat>(34), kTexColorSpaceSRGB), kFormatRGB_ETC2_sRGB);
    for (int t = 37; t <= 40; ++t)
        EXPECT_EQ(GetGraphicsFormat(static_cast<TextureFormat>(t), kTexColorSpaceSRGB), kFormatNone) << t;
    EXPECT_EQ(GetGraphicsFormat(kRTFormatARGB32, kTexColorSpaceSRGB), kFormatRGBA8_sRGB);
    EXPECT_EQ(GetGraphicsFormat(kRTFormatDepth, kTexColorSpaceLinear), kFormatDepthAuto);
    EXPECT_EQ(GetGraphicsFormat(kRTFormatBGR101010_XR, kTexColorSpaceSRGB), kFormatBGR10XR_sRGB);
    EXPECT_EQ(GetGraphicsFormat(kDepthFormatMin16bits_NoStencil), kFormatD16_UInt);
    EXPECT_EQ(GetGraphicsFormat(kDepthFormatMin24bits_Stencil), kFormatD24_UInt_S8_UInt);

    // Where storage formats share a format, its descriptor names the first;
    // and an sRGB entry is the sRGB form of a format of the same storage.
    for (int t = 1; t < kTexFormatTotalCount; ++t)
    {
        const GraphicsFormat linear = GetGraphicsFormat(static_cast<TextureFormat>(t), kTexColorSpaceLinear);
        const GraphicsFormat srgb = GetGraphicsFormat(static_cast<TextureFormat>(t), kTexColorSpaceSRGB);
        if (linear == kFormatNone)
            continue;
        EXPECT_LE(static_cast<int>(GetTextureFormat(linear)), t) << t;
        EXPECT_NE(GetTextureFormat(linear), kTexFormatNone) << t;
        if (srgb != linear)
        {
            EXPECT_TRUE(IsSRGBFormat(srgb)) << t;
        }
    }
}
} // namespace
