/*
 * Checks how single pixels and rectangles of pixels are read from and written to raw image bytes
 * in many texture formats. The tests build small byte buffers by hand, pass them to the pixel
 * functions and compare the result with values worked out on paper or, for compressed formats,
 * with a decode of the whole image. Refused calls are checked twice, by the returned flag or
 * untouched output and by the message that LogCapture collected. That log accumulates until Clear,
 * so the order of calls and clears matters when a test expects a message to be absent.
 */
#include "Runtime/Graphics/ImagePixel.h"
#include "Runtime/Graphics/TextureDecompression.h"
#include "Tests/Runtime/Graphics/ImageTestSupport.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace
{
// The half-float formats convert through precomputed tables, which must be filled before a pixel
// is touched. EnsureHalfTables does the work on its first call only, so running it before each
// test costs nothing.
class ImagePixel : public ::testing::Test
{
protected:
    void SetUp() override { imagetests::EnsureHalfTables(); }
};

TEST_F(ImagePixel, WrapModesAndBilinearSampling)
{
    // The eight alpha values 10 to 80 differ, so the value read back tells which column the wrap
    // mode picked.
    uint8_t row[8];
    for (int i = 0; i < 8; ++i)
        row[i] = uint8_t(10 * (i + 1));
    struct Case
    {
        TextureWrapMode mode;
        int x, column;
    };
    // Repeat has to cope with negative x, where the C++ remainder is negative too: -9 % 8 is -1,
    // which must become column 7. The exact multiple -8 must give column 0 and not 8, one past the
    // row.
    const Case cases[] = { { kTexWrapRepeat, -1, 7 }, { kTexWrapRepeat, 8, 0 }, { kTexWrapRepeat, -9, 7 }, { kTexWrapRepeat, -8, 0 },
                           { kTexWrapClamp, -1, 0 }, { kTexWrapClamp, 100, 7 }, { kTexWrapClamp, 3, 3 } };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(GetImagePixel(row, 8, 1, kTexFormatAlpha8, c.mode, c.mode, c.x, 0).a, row[c.column] / 255.0f) << c.x;

    // u = 0.5 on two pixels lands on pixel 1 with weight 1, not between the two.
    const uint8_t two[8] = { 0, 0, 0, 255, 255, 255, 255, 255 };
    // The sample position is u times the width without a half-pixel shift: 0.5 * 2 = 1.0, so pixel
    // 1 with fraction 0.
    const ColorRGBAf sample = GetImagePixelBilinear(two, 2, 1, kTexFormatRGBA32, kTexWrapClamp, kTexWrapClamp, 0.5f, 0.0f);
    EXPECT_FLOAT_EQ(sample.r, 1.0f);
    // 0.25 * 2 = 0.5 lies halfway between black pixel 0 and white pixel 1, hence 0.5.
    const ColorRGBAf quarter = GetImagePixelBilinear(two, 2, 1, kTexFormatRGBA32, kTexWrapClamp, kTexWrapClamp, 0.25f, 0.0f);
    EXPECT_FLOAT_EQ(quarter.r, 0.5f);
}

TEST_F(ImagePixel, WritesQuantizeAndReadsWidenPerFormat)
{
    uint8_t word[2] = {};
    WritePixel(word, ColorRGBAf(1, 0.5f, 0, 1), kTexFormatRGB565);
    // Red 31 << 11 is 0xF800 and green 32 << 5 is 0x0400. Green 0.5 * 63 = 31.5 has to round up to
    // 32, which makes the float and the byte colour (128) store the same word.
    EXPECT_EQ(word[0] | (word[1] << 8), 0xFC00);
    WritePixel(word, ColorRGBA32(255, 128, 0, 255), kTexFormatRGB565);
    EXPECT_EQ(word[0] | (word[1] << 8), 0xFC00);
    // The one alpha bit is the top bit of the second byte. It switches between 127 and 128, so
    // both neighbours are tried.
    WritePixel(word, ColorRGBA32(0, 0, 0, 128), kTexFormatARGB1555);
    EXPECT_EQ(word[1] & 0x80, 0x80);
    WritePixel(word, ColorRGBA32(0, 0, 0, 127), kTexFormatARGB1555);
    EXPECT_EQ(word[1] & 0x80, 0);

    uint8_t argbFloat[16];
    WritePixel(argbFloat, ColorRGBAf(0.1f, 0.2f, 0.3f, 0.4f), kTexFormatARGBFloat);
    ColorRGBAf back;
    ReadPixelImpl(argbFloat, kTexFormatARGBFloat, back);
    EXPECT_EQ(back, ColorRGBAf(0.1f, 0.2f, 0.3f, 0.4f));
    ColorRGBA32 eight;
    ReadPixelImpl(argbFloat, kTexFormatARGBFloat, eight);
    // Floats become bytes by rounding to nearest: 0.1 * 255 = 25.5 gives 26 and 0.3 * 255 = 76.5
    // gives 77, where truncation would give 25 and 76.
    EXPECT_EQ(eight, ColorRGBA32(26, 51, 77, 102));

    uint8_t a8 = 0;
    // A negative alpha must clamp to 0; wrapping into the byte would leave some other value.
    WritePixel(&a8, ColorRGBAf(0, 0, 0, -3), kTexFormatAlpha8);
    EXPECT_EQ(a8, 0);
    ReadPixelImpl(&a8, kTexFormatAlpha8, eight);
    // Alpha8 has no colour of its own, so a read fills r, g and b with white.
    EXPECT_EQ(eight, ColorRGBA32(255, 255, 255, 0));
    uint8_t grey = 0;
    WritePixel(&grey, ColorRGBA32(100, 50, 200, 0), kTexFormatGrey8);
    EXPECT_EQ(grey, 82); // 29.9 + 29.35 + 22.8
    uint8_t half[2];
    WritePixel(half, ColorRGBA32(255, 0, 0, 0), kTexFormatRHalf);
    // 0x3C00 is 1.0 as a half float: byte 255 is scaled to 1 before the conversion.
    EXPECT_EQ(half[0] | (half[1] << 8), 0x3C00);

    // A format without a layout reports and leaves the output alone.
    LogCapture log;
    ColorRGBAf untouched(9, 9, 9, 9);
    ReadPixelImpl(word, kTexFormatYUY2, untouched);
    EXPECT_EQ(untouched.r, 9.0f);
    EXPECT_TRUE(log.Contains(kUnsupportedGetPixelOpFormatMessage));
}

TEST_F(ImagePixel, BlockReadsAndWritesCheckTheirArguments)
{
    std::vector<uint8_t> data(4 * 4 * 4, 7);
    std::vector<ColorRGBAf> colors(16);
    LogCapture log;
    // The four numbers after the format are x, y, width and height, so this asks for a width of 0.
    EXPECT_FALSE(GetImagePixelBlock(data.data(), 4, 4, kTexFormatRGBA32, 0, 0, 0, 2, colors.data()));
    EXPECT_TRUE(log.Contains("Width and height must be positive"));
    log.Clear();
    // x is negative and the rows run past the bottom: the later test's message wins.
    EXPECT_FALSE(GetImagePixelBlock(data.data(), 4, 4, kTexFormatRGBA32, -1, 2, 2, 3, colors.data()));
    EXPECT_TRUE(log.Contains("Texture rectangle is out of bounds (2 + 3 > 4)"));
    EXPECT_FALSE(log.Contains("(-1 < 0)"));
    log.Clear();
    EXPECT_FALSE(GetImagePixelBlock(data.data(), 4, 4, kTexFormatRGBA32, -1, 0, 2, 2, colors.data()));
    EXPECT_TRUE(log.Contains("Texture rectangle is out of bounds (-1 < 0)"));

    // The number after the rectangle is the length of the colour array: 3 is one short of 2 * 2.
    EXPECT_FALSE(SetImagePixelBlock(data.data(), 4, 4, kTexFormatRGBA32, 0, 0, 2, 2, 3, colors.data()));
    EXPECT_TRUE(log.Contains("Array size must be at least width*height"));
    EXPECT_FALSE(SetImagePixelBlock(data.data(), 4, 4, kTexFormatRGBA32, 3, 0, 2, 2, 4, colors.data()));
    EXPECT_TRUE(log.Contains("Texture rectangle is out of bounds"));
    log.Clear();
    // The two directions support different formats: a BGRA32 block can be read but not written.
    EXPECT_TRUE(GetImagePixelBlock(data.data(), 4, 4, kTexFormatBGRA32, 0, 0, 2, 2, colors.data()));
    EXPECT_FALSE(SetImagePixelBlock(data.data(), 4, 4, kTexFormatBGRA32, 0, 0, 2, 2, 4, colors.data()));
    EXPECT_TRUE(log.Contains(kUnsupportedSetPixelOpFormatMessage));
    EXPECT_FALSE(SetImagePixelBlock(data.data(), 4, 4, kTexFormatETC2_RGB, 0, 0, 2, 2, 4, colors.data()));
    EXPECT_FALSE(GetImagePixelBlock(data.data(), 4, 4, kTexFormatARGB4444, 0, 0, 1, 1,
                                    colors.data()));
}

TEST_F(ImagePixel, BlockWritesStoreEachFloatLayoutAndReadBack)
{
    // These values fit exactly in all three layouts, including the shared exponent of RGB9e5: with
    // a maximum of 3.5 its step is 1/128, and 0.125 is 16 steps. Values above 1 show that nothing
    // is clamped. Alpha is not compared, since RGB9e5 has none.
    const ColorRGBAf colors[4] = { { 0.5f, 0.25f, 2.0f, 1.0f }, { 0, 0, 0, 0 }, { 1, 1, 1, 0.5f }, { 3.5f, 0.125f, 0, 1 } };
    for (TextureFormat f : { kTexFormatRGBAFloat, kTexFormatRGBAHalf, kTexFormatRGB9e5Float })
    {
        // 16 bytes per pixel is the size of RGBAFloat, the largest of the three formats.
        std::vector<uint8_t> data(16 * 2 * 2, 0);
        ASSERT_TRUE(SetImagePixelBlock(data.data(), 2, 2, f, 0, 0, 2, 2, 4, colors));
        ColorRGBAf read[4];
        ASSERT_TRUE(GetImagePixelBlock(data.data(), 2, 2, f, 0, 0, 2, 2, read));
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_FLOAT_EQ(read[i].r, colors[i].r) << f;
            EXPECT_FLOAT_EQ(read[i].g, colors[i].g) << f;
            EXPECT_FLOAT_EQ(read[i].b, colors[i].b) << f;
        }
    }
    // RFloat stores only r; Alpha8 only alpha.
    float r[4] = {};
    ASSERT_TRUE(SetImagePixelBlock(reinterpret_cast<uint8_t*>(r), 2, 2, kTexFormatRFloat, 0, 0, 2, 2, 4, colors));
    EXPECT_EQ(r[3], 3.5f);
    uint8_t alpha[4] = {};
    ASSERT_TRUE(SetImagePixelBlock(alpha, 2, 2, kTexFormatAlpha8, 0, 0, 2, 2, 4, colors));
    // Colour 2 has alpha 0.5, and 127.5 rounds up to 128.
    EXPECT_EQ(alpha[2], 128);
}

TEST_F(ImagePixel, CompressedReadsDecodeTheBlocksThatCoverThePixels)
{
    // The fixed seed makes each run decode the same blocks.
    std::mt19937 random(3);
    // ETC2 RGB 8 x 8 (every bit pattern is a valid block): a 3 x 3 read at
    // (5, 2) equals the same pixels of the whole decoded image.
    std::vector<uint8_t> etc(4 * 8);
    for (uint8_t& b : etc)
        b = uint8_t(random());
    std::vector<uint8_t> whole(8 * 8 * 4);
    DecompressNativeTextureFormat(kTexFormatETC2_RGB, kTexFormatRGBA32, 8, 8, reinterpret_cast<const uint32_t*>(etc.data()), 8, 8,
                                  reinterpret_cast<uint32_t*>(whole.data()));
    ColorRGBA32 block[9];
    // Rows 2 to 4 cross the block border at y = 4, so two blocks must be decoded and joined.
    ASSERT_TRUE(GetImagePixelBlock(etc.data(), 8, 8, kTexFormatETC2_RGB, 5, 2, 3, 3, block));
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(std::memcmp(&block[j * 3 + i], &whole[((2 + j) * 8 + 5 + i) * 4], 4), 0);
    // Wrapping comes before the block lookup: x = 13 becomes 5 and y = -1 becomes 7.
    const ColorRGBAf one = GetImagePixel(etc.data(), 8, 8, kTexFormatETC2_RGB, kTexWrapRepeat, kTexWrapRepeat, 13, -1);
    EXPECT_FLOAT_EQ(one.r, whole[(7 * 8 + 5) * 4] / 255.0f);

    // ASTC 12 x 12 with 6 x 6 blocks: the region is aligned to the block side.
    std::vector<uint8_t> astc(4 * 16);
    for (uint8_t& b : astc)
        b = uint8_t(random());
    std::vector<uint8_t> astcWhole(12 * 12 * 4);
    DecompressNativeTextureFormat(kTexFormatASTC_RGB_6x6, kTexFormatRGBA32, 12, 12, reinterpret_cast<const uint32_t*>(astc.data()), 12, 12,
                                  reinterpret_cast<uint32_t*>(astcWhole.data()));
    ColorRGBA32 astcBlock[6];
    // Columns 4 to 6 and rows 5 to 6 cross both borders at 6, so the small region touches all four
    // blocks.
    ASSERT_TRUE(GetImagePixelBlock(astc.data(), 12, 12, kTexFormatASTC_RGB_6x6, 4, 5, 3, 2, astcBlock));
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(std::memcmp(&astcBlock[j * 3 + i], &astcWhole[((5 + j) * 12 + 4 + i) * 4], 4), 0) << i << "," << j;

    // PVRTC only as a whole image; DXT never.
    std::vector<uint8_t> pvrtc(4 * 8, 0);
    ColorRGBAf colors[16];
    LogCapture log;
    // PVRTC blends neighbouring blocks, so a part cannot be decoded alone. The successful read has
    // to come first, because the next check relies on the message not being in the log yet.
    EXPECT_TRUE(GetImagePixelBlock(pvrtc.data(), 4, 4, kTexFormatPVRTC_RGB4, 0, 0, 4, 4, colors));
    const char* crunch = "Cannot access pixel data of compressed texture formats which cannot be partially decompressed (such as Crunch).";
    EXPECT_FALSE(log.Contains(crunch));
    EXPECT_FALSE(GetImagePixelBlock(pvrtc.data(), 4, 4, kTexFormatPVRTC_RGB4, 0, 0, 2, 2, colors));
    EXPECT_TRUE(log.Contains(crunch));
    EXPECT_FALSE(GetImagePixelBlock(pvrtc.data(), 4, 4, kTexFormatDXT1, 0, 0, 4, 4, colors));
    // A single-pixel read has no flag to return, so an unsupported format yields opaque white and
    // a log message.
    const ColorRGBAf dxt = GetImagePixel(pvrtc.data(), 4, 4, kTexFormatDXT1, kTexWrapClamp, kTexWrapClamp, 0, 0);
    EXPECT_EQ(dxt, ColorRGBAf(1, 1, 1, 1));
    EXPECT_TRUE(log.Contains(kUnsupportedGetPixelOpFormatMessage));
}
} // namespace
