#include "Runtime/Graphics/ETC2Decompression.h"
#include "Runtime/Graphics/Image.h"
#include "Tests/Support/GuardedBuffer.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

namespace
{
// One 64-bit block assembled from bit fields, stored big-endian.
struct Block
{
    uint64_t bits = 0;
    Block& Set(int high, int low, uint64_t value)
    {
        const uint64_t mask = ((uint64_t(1) << (high - low + 1)) - 1) << low;
        bits = (bits & ~mask) | ((value << low) & mask);
        return *this;
    }
    // Pixel (x, y) gets the 2-bit index: msb at 16 + 4x + y, lsb at 4x + y.
    Block& Index(int x, int y, int index)
    {
        const int p = x * 4 + y;
        return Set(16 + p, 16 + p, index >> 1).Set(p, p, index & 1);
    }
    // EAC: the 3-bit index of pixel (x, y) at bits 47 - 3p .. 45 - 3p.
    Block& EACIndex(int x, int y, int index)
    {
        const int p = x * 4 + y;
        return Set(47 - 3 * p, 45 - 3 * p, uint64_t(index));
    }
    void Store(uint8_t* out) const
    {
        for (int i = 0; i < 8; ++i)
            out[i] = uint8_t(bits >> (56 - 8 * i));
    }
};

std::array<uint8_t, 4> Pixel(const std::vector<uint8_t>& rgba, int width, int x, int y)
{
    const uint8_t* p = rgba.data() + (size_t(y) * width + x) * 4;
    return { p[0], p[1], p[2], p[3] };
}

std::vector<uint8_t> DecodeRGB(const Block& block)
{
    uint8_t bytes[8];
    block.Store(bytes);
    std::vector<uint8_t> out(64);
    DecompressETC2_RGB8_RGBA8888(out.data(), bytes, 4, 4, 4, 4);
    return out;
}

typedef std::array<uint8_t, 4> RGBA;

// A differential block: R 10 + 2, G 20 - 1, B 5 + 3; tables 3 and 5; flipped.
Block DifferentialBlock()
{
    return Block().Set(63, 59, 10).Set(58, 56, 2).Set(55, 51, 20).Set(50, 48, 7).Set(47, 43, 5).Set(42, 40, 3).Set(39, 37, 3).Set(36, 34, 5)
        .Set(33, 33, 1).Set(32, 32, 1);
}

TEST(ETC2Decompression, EveryColourModeDecodesHandMadeBlocks)
{
    // Individual: 4-bit colours (8, 4, 2) and (1, 2, 3), tables 0 and 7, side by side.
    Block individual = Block().Set(63, 60, 8).Set(59, 56, 1).Set(55, 52, 4).Set(51, 48, 2).Set(47, 44, 2).Set(43, 40, 3).Set(39, 37, 0).Set(36, 34, 7);
    std::vector<uint8_t> out = DecodeRGB(individual);
    EXPECT_EQ(Pixel(out, 4, 0, 0), (RGBA{ 138, 70, 36, 255 }));
    EXPECT_EQ(Pixel(out, 4, 3, 1), (RGBA{ 64, 81, 98, 255 }));

    Block differential = DifferentialBlock().Index(0, 0, 1).Index(2, 3, 3);
    out = DecodeRGB(differential);
    EXPECT_EQ(Pixel(out, 4, 0, 0), (RGBA{ 124, 207, 83, 255 }));
    EXPECT_EQ(Pixel(out, 4, 2, 3), (RGBA{ 19, 76, 0, 255 }));

    // T: red overflows (31 + 1); paint colours C1, C2 + d, C2, C2 - d with d = 16.
    Block t = Block().Set(63, 59, 31).Set(58, 56, 1).Set(55, 52, 2).Set(51, 48, 3).Set(47, 44, 4).Set(43, 40, 5).Set(39, 36, 6).Set(35, 34, 1)
                  .Set(33, 33, 1).Set(32, 32, 1).Index(1, 2, 3).Index(2, 0, 1);
    out = DecodeRGB(t);
    EXPECT_EQ(Pixel(out, 4, 0, 0), (RGBA{ 221, 34, 51, 255 }));
    EXPECT_EQ(Pixel(out, 4, 1, 2), (RGBA{ 52, 69, 86, 255 }));
    EXPECT_EQ(Pixel(out, 4, 2, 0), (RGBA{ 84, 101, 118, 255 }));

    // H: green overflows; C1 (10, 1, 10) >= C2 (3, 4, 5) adds 1 to the distance index (5: d = 32).
    Block h = Block().Set(62, 59, 10).Set(58, 56, 0).Set(55, 51, 31).Set(50, 48, 1).Set(47, 47, 0).Set(46, 43, 3).Set(42, 39, 4).Set(38, 35, 5)
                  .Set(34, 34, 1).Set(33, 33, 1).Set(32, 32, 0).Index(0, 0, 1).Index(3, 3, 2).Index(1, 0, 3);
    out = DecodeRGB(h);
    EXPECT_EQ(Pixel(out, 4, 1, 1), (RGBA{ 202, 49, 202, 255 }));
    EXPECT_EQ(Pixel(out, 4, 0, 0), (RGBA{ 138, 0, 138, 255 }));
    EXPECT_EQ(Pixel(out, 4, 3, 3), (RGBA{ 83, 100, 117, 255 }));
    EXPECT_EQ(Pixel(out, 4, 1, 0), (RGBA{ 19, 36, 53, 255 }));

    // Planar: blue overflows; origin (32, 16, 26) in 6-7-6 bits, both gradients to 0.
    Block planar = Block().Set(62, 57, 32).Set(56, 56, 0).Set(54, 49, 16).Set(48, 48, 0).Set(47, 43, 31).Set(42, 40, 1).Set(39, 39, 0)
                       .Set(33, 33, 1);
    out = DecodeRGB(planar);
    EXPECT_EQ(Pixel(out, 4, 0, 0), (RGBA{ 130, 32, 105, 255 }));
    EXPECT_EQ(Pixel(out, 4, 1, 0), (RGBA{ 98, 24, 79, 255 }));
    EXPECT_EQ(Pixel(out, 4, 3, 3), (RGBA{ 0, 0, 0, 255 }));
}

TEST(ETC2Decompression, PunchThroughIndexTwoIsTransparentBlackWithoutTheOpaqueFlag)
{
    Block block = DifferentialBlock().Set(33, 33, 0).Index(1, 1, 2).Index(0, 1, 3);
    uint8_t bytes[8];
    block.Store(bytes);
    std::vector<uint8_t> out(64);
    DecompressETC2_RGB8A1_RGBA8888(out.data(), bytes, 4, 4, 4, 4);
    EXPECT_EQ(Pixel(out, 4, 1, 1), (RGBA{ 0, 0, 0, 0 }));
    // Index 0 has modifier 0: the base colour itself.
    EXPECT_EQ(Pixel(out, 4, 0, 0), (RGBA{ 82, 165, 41, 255 }));
    EXPECT_EQ(Pixel(out, 4, 0, 1), (RGBA{ 40, 123, 0, 255 }));
    std::vector<uint16_t> words(16, 0xFFFF);
    DecompressETC2_RGB8A1_RGBA4444(words.data(), bytes, 4, 4, 4, 4);
    EXPECT_EQ(words[1 * 4 + 1], 0);
    EXPECT_EQ(words[0], (82 >> 4) << 12 | (165 >> 4) << 8 | (41 >> 4) << 4 | 0xF);

    // With the flag set index 2 is an ordinary colour.
    block.Set(33, 33, 1);
    block.Store(bytes);
    DecompressETC2_RGB8A1_RGBA8888(out.data(), bytes, 4, 4, 4, 4);
    EXPECT_EQ(Pixel(out, 4, 1, 1)[3], 255);
}

TEST(ETC2Decompression, EACValuesAndAlphaHalves)
{
    // Base 100, multiplier 2, table 3.
    Block eac = Block().Set(63, 56, 100).Set(55, 52, 2).Set(51, 48, 3).EACIndex(0, 0, 7).EACIndex(1, 0, 3);
    uint8_t bytes[16];
    eac.Store(bytes);
    std::vector<uint8_t> out(64, 0x55);
    DecompressEAC_R_R001(out.data(), bytes, 4, 4, 4, 4);
    EXPECT_EQ(Pixel(out, 4, 0, 0), (RGBA{ 124, 0, 0, 255 }));
    EXPECT_EQ(Pixel(out, 4, 1, 0), (RGBA{ 74, 0, 0, 255 }));
    EXPECT_EQ(Pixel(out, 4, 2, 2), (RGBA{ 96, 0, 0, 255 }));

    // RG: the green block is the second half; multiplier 0 gives the base everywhere.
    Block green = Block().Set(63, 56, 77).Set(55, 52, 0).Set(51, 48, 9).EACIndex(2, 2, 7);
    green.Store(bytes + 8);
    DecompressEAC_RG_RG01(out.data(), bytes, 4, 4, 4, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
        {
            EXPECT_EQ(Pixel(out, 4, x, y)[1], 77);
            EXPECT_EQ(Pixel(out, 4, x, y)[2], 0);
            EXPECT_EQ(Pixel(out, 4, x, y)[3], 255);
        }

    // RGBA8 into RGBA4444: the EAC nibble stays while the colour fills bits 4-15
    // (index 0 of table 3: +13 on the base colour).
    Block alpha = Block().Set(63, 56, 0xA7);
    alpha.Store(bytes);
    DifferentialBlock().Store(bytes + 8);
    std::vector<uint16_t> words(16, 0xFFFF);
    DecompressETC2_RGBA8_RGBA4444(words.data(), bytes, 4, 4, 4, 4);
    EXPECT_EQ(words[0], (95 >> 4) << 12 | (178 >> 4) << 8 | (54 >> 4) << 4 | 0xA);
    DecompressETC2_RGBA8_RGBA8888(out.data(), bytes, 4, 4, 4, 4);
    EXPECT_EQ(Pixel(out, 4, 0, 0), (RGBA{ 95, 178, 54, 0xA7 }));
}

TEST(ETC2Decompression, ClippedAndHalfSizeDestinations)
{
    // 6 x 6: 2 x 2 blocks; the right blocks write 2 columns, the bottom 2 rows,
    // into a destination of exactly 6 x 6 pixels that ends at a guard page.
    std::vector<uint8_t> blocks(4 * 8);
    for (int i = 0; i < 4; ++i)
    {
        Block b = Block().Set(63, 60, uint64_t(i * 4)).Set(59, 56, uint64_t(i * 4 + 1)).Set(39, 37, 1).Set(36, 34, 1);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                b.Index(x, y, (x + y) & 3);
        b.Store(blocks.data() + 8 * i);
    }
    std::vector<uint8_t> full(16 * 16 * 4);
    DecompressETC2_RGB8_RGBA8888(full.data(), blocks.data(), 8, 8, 16, 16);
    std::vector<uint8_t> zeros(6 * 6 * 4, 0);
    GuardedBuffer guarded(zeros.data(), zeros.size());
    DecompressETC2_RGB8_RGBA8888(guarded.data(), blocks.data(), 6, 6, 6, 6);
    std::vector<uint8_t> clipped(guarded.data(), guarded.data() + guarded.size());
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x)
        {
            // The same texel of the same block as the unclipped 8 x 8 decode.
            const int bx = x / 4, by = y / 4;
            EXPECT_EQ(Pixel(clipped, 6, x, y), Pixel(full, 16, bx * 4 + x % 4, by * 4 + y % 4)) << x << "," << y;
        }

    // A destination narrower than the image: one 2 x 2 group per block,
    // each pixel the truncated average of four.
    std::vector<uint8_t> half(4 * 4 * 4);
    DecompressETC2_RGB8_RGBA8888_Downscaled(half.data(), blocks.data(), 8, 8, 4, 4);
    std::vector<uint8_t> whole(8 * 8 * 4);
    DecompressETC2_RGB8_RGBA8888(whole.data(), blocks.data(), 8, 8, 8, 8);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            for (int c = 0; c < 3; ++c)
            {
                const int sum = Pixel(whole, 8, 2 * x, 2 * y)[c] + Pixel(whole, 8, 2 * x + 1, 2 * y)[c] + Pixel(whole, 8, 2 * x, 2 * y + 1)[c] +
                                Pixel(whole, 8, 2 * x + 1, 2 * y + 1)[c];
                EXPECT_EQ(Pixel(half, 4, x, y)[c], sum >> 2);
            }

    // The choosers pick by destination format; others decode nothing.
    std::vector<uint8_t> untouched(64, 0x33);
    DecompressETC2_RGB(kTexFormatARGB32, false, untouched.data(), blocks.data(), 4, 4, 4, 4);
    EXPECT_EQ(untouched, std::vector<uint8_t>(64, 0x33));
    std::vector<uint16_t> words(16);
    DecompressETC2_RGB(kTexFormatRGB565, false, words.data(), blocks.data(), 4, 4, 4, 4);
    EXPECT_EQ(words[0] >> 11, Pixel(full, 16, 0, 0)[0] >> 3);
}

TEST(ETC2Decompression, DXT5nmNormalsRebuildZ)
{
    uint8_t pixels[8] = { 0, 128, 0, 128, 0, 0, 0, 0 };
    ConvertDXT5nmNormalMapToPlain(pixels, 2);
    EXPECT_EQ(std::vector<uint8_t>(pixels, pixels + 8), (std::vector<uint8_t>{ 128, 128, 254, 255, 0, 0, 0, 255 }));
    uint8_t image[4] = { 9, 255, 9, 128 };
    ImageReference view(1, 1, 4, kTexFormatRGBA32, image);
    ConvertDXT5nmNormalMapToPlain(view);
    EXPECT_EQ(image[0], 128);
    EXPECT_EQ(image[3], 255);
}
} // namespace
