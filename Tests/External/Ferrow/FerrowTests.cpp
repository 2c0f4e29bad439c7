/*
 * Checks BlitImage, ClearImage and FlipImageY on whole images. Same-format stretches are compared
 * byte for byte with a numpy script that carries out the 16.16 formulas, and mixed-format
 * stretches with the same work done in separate convert and stretch steps; small cases are worked
 * by hand. In BlitImage, mode 0 copies or converts without scaling, 1 takes the nearest pixel and
 * 2 blends bilinearly. Refused calls are checked by their log text and by known values in the
 * destination that must survive.
 */
#include "External/Ferrow/Ferrow.h"
#include "Tests/Runtime/Graphics/ImageTestSupport.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace
{
class Ferrow : public ::testing::Test
{
protected:
    void SetUp() override { imagetests::EnsureHalfTables(); }
};

std::vector<uint8_t> RandomBytes(size_t n, unsigned seed)
{
    // The standard fixes the sequence mt19937 gives for a seed, so a failing case can be repeated
    // with the same bytes.
    std::mt19937 random(seed);
    std::vector<uint8_t> bytes(n);
    for (uint8_t& b : bytes)
        b = uint8_t(random());
    return bytes;
}

// The Part's stretch formulas rendered by numpy for 8-bit channels: the
// 16.16 steps and starts per axis, then nearest or the truncating bilinear
// blend (horizontal first, then vertical).
const char* kStretchReference = R"(
import sys, struct
import numpy as np
data = sys.stdin.buffer.read()
sw, sh, dw, dh, ch, mode = struct.unpack('<6i', data[:24])
src = np.frombuffer(data[24:], dtype=np.uint8).reshape(sh, sw, ch).astype(np.int64)
def steps(s, d):
    if mode == 2:
        if d < s:
            step = (s * 65536) // d
            return ((step >> 1) - 0x8000) & 0xFFFFFFFF, step
        return 0, (s * 65536 - 65536) // (d - 1 if d > 1 else 1)
    step = (s * 65536) // d
    return step >> 1, step
xs, xstep = steps(sw, dw)
ys, ystep = steps(sh, dh)
x = (xs + xstep * np.arange(dw, dtype=np.int64)) & 0xFFFFFFFF
y = (ys + ystep * np.arange(dh, dtype=np.int64)) & 0xFFFFFFFF
i = x >> 16
r = y >> 16
if mode == 1:
    out = src[r][:, i]
else:
    pad = np.concatenate([src, np.zeros((sh, 1, ch), np.int64)], axis=1)
    j = np.minimum(r + 1, sh - 1)
    wx = ((x >> 8) & 255)[None, :, None]
    wy = ((y & 0xFFFF) >> 8)[:, None, None]
    def horizontal(rows):
        p = pad[rows]
        return (p[:, i] * (256 - wx) + p[:, i + 1] * wx) >> 8
    out = (horizontal(r) * (256 - wy) + horizontal(j) * wy) >> 8
sys.stdout.buffer.write(out.astype(np.uint8).tobytes())
)";

TEST_F(Ferrow, StretchesEqualNumpyRenderingsOfTheFormulas)
{
    struct Case
    {
        int sw, sh, dw, dh, mode;
    };
    // The sizes cover shrinking, enlarging, both at once and a single pixel. In mode 2, shrinking
    // 4 to 2 steps by 131072 from 65536 - 32768 = 32768, the middle of a pair; enlarging 2 to 4
    // steps by (131072 - 65536) / 3 = 21845 from 0. Enlarging from 1 x 1 gives a step of 0.
    const Case cases[] = { { 2, 2, 4, 4, 2 }, { 4, 1, 2, 1, 2 }, { 7, 5, 3, 2, 2 }, { 5, 3, 13, 11, 2 }, { 9, 9, 4, 7, 2 },
                           { 3, 3, 2, 2, 1 }, { 5, 7, 11, 3, 1 }, { 16, 16, 5, 5, 1 }, { 1, 1, 3, 3, 2 } };
    for (const Case& c : cases)
    {
        Image src(c.sw, c.sh, kTexFormatRGBA32);
        const std::vector<uint8_t> pixels = RandomBytes(size_t(c.sw) * c.sh * 4, unsigned(c.sw * 131 + c.dw));
        // This copy, like the compare below, counts on RGBA32 rows lying next to each other
        // without padding.
        std::memcpy(src.GetImageData(), pixels.data(), pixels.size());
        Image dst(c.dw, c.dh, kTexFormatRGBA32);
        fwcore::BlitImage(src, dst, c.mode);

        std::vector<uint8_t> input(24);
        const int header[6] = { c.sw, c.sh, c.dw, c.dh, 4, c.mode };
        std::memcpy(input.data(), header, 24);
        input.insert(input.end(), pixels.begin(), pixels.end());
        const std::vector<uint8_t> expected = imagetests::RunPython(kStretchReference, input);
        // Fatal, so that memcmp does not read past a short answer from the script.
        ASSERT_EQ(expected.size(), size_t(c.dw) * c.dh * 4);
        EXPECT_EQ(std::memcmp(expected.data(), dst.GetImageData(), expected.size()), 0)
            << c.sw << "x" << c.sh << " -> " << c.dw << "x" << c.dh << " mode " << c.mode;
    }
}

TEST_F(Ferrow, BilinearEnlargingEndsJustShortOfTheLastColumn)
{
    // 2 x 2 to 4 x 4: step 21845, so the last column samples x = 65535.
    uint8_t pixels[16] = { 0, 0, 0, 0, 255, 255, 255, 255, 0, 0, 0, 0, 255, 255, 255, 255 };
    ImageReference src(2, 2, 8, kTexFormatRGBA32, pixels);
    Image dst(4, 4, kTexFormatRGBA32);
    fwcore::BlitImage(src, dst, 2);
    const uint8_t* row = dst.GetRowPtr(0);
    EXPECT_EQ(row[0], 0);
    // The second sample is at x = 21845 with weight 21845 >> 8 = 85, hence 255 * 85 >> 8 = 84. The
    // last weight is 255 of 256, so the bright column is not quite reached.
    EXPECT_EQ(row[4], (255 * ((21845 >> 8) & 255)) >> 8);
    EXPECT_EQ(row[12], (255 * 255) >> 8); // 254, not 255

    // 3 x 3 to 2 x 2 nearest: step 98304 from 49152.
    uint8_t grid[9];
    for (int i = 0; i < 9; ++i)
        grid[i] = uint8_t(i * 10);
    ImageReference small(3, 3, 3, kTexFormatAlpha8, grid);
    Image out(2, 2, kTexFormatAlpha8);
    fwcore::BlitImage(small, out, 1);
    // The samples fall at 49152 and 147456, which shifted right by 16 are source pixels 0 and 2.
    // The last corner is therefore entry 2 * 3 + 2 = 8, value 80.
    EXPECT_EQ(out.GetRowPtr(0)[0], 0);
    EXPECT_EQ(out.GetRowPtr(1)[1], 80);
}

TEST_F(Ferrow, MixedFormatStretchesRunInTheWorkingFormat)
{
    // RGB565 to RGBA32 at another size stretches in RGBA32: the same as
    // converting first, unlike stretching the 5-6-5 fields.
    Image src(5, 3, kTexFormatRGB565);
    const std::vector<uint8_t> words = RandomBytes(5 * 3 * 2, 3);
    std::memcpy(src.GetImageData(), words.data(), words.size());
    Image direct(9, 7, kTexFormatRGBA32);
    fwcore::BlitImage(src, direct, 2);

    Image converted(5, 3, kTexFormatRGBA32);
    fwcore::BlitImage(src, converted, 0);
    Image expected(9, 7, kTexFormatRGBA32);
    fwcore::BlitImage(converted, expected, 2);
    EXPECT_EQ(std::memcmp(direct.GetImageData(), expected.GetImageData(), 9 * 7 * 4), 0);

    Image stretched565(9, 7, kTexFormatRGB565);
    fwcore::BlitImage(src, stretched565, 2);
    Image other(9, 7, kTexFormatRGBA32);
    fwcore::BlitImage(stretched565, other, 0);
    // Keeps the check above meaningful: if both orders agreed on this input, it would prove
    // nothing. Blending the fields 0 and 31 halfway gives 15, which widens to 123, whereas
    // blending 0 and 255 in RGBA32 gives 127.
    EXPECT_NE(std::memcmp(direct.GetImageData(), other.GetImageData(), 9 * 7 * 4), 0);

    // ARGB1555 has no bilinear kernel: it goes through ARGB32 and back.
    Image a1555(4, 4, kTexFormatARGB1555);
    const std::vector<uint8_t> w1555 = RandomBytes(32, 4);
    std::memcpy(a1555.GetImageData(), w1555.data(), 32);
    Image shrunk(2, 2, kTexFormatARGB1555);
    fwcore::BlitImage(a1555, shrunk, 2);
    Image wide(4, 4, kTexFormatARGB32), wideSmall(2, 2, kTexFormatARGB32), back(2, 2, kTexFormatARGB1555);
    fwcore::BlitImage(a1555, wide, 0);
    fwcore::BlitImage(wide, wideSmall, 2);
    fwcore::BlitImage(wideSmall, back, 0);
    EXPECT_EQ(std::memcmp(shrunk.GetImageData(), back.GetImageData(), 8), 0);
}

TEST_F(Ferrow, CopiesClearsAndFlips)
{
    // Mode 0 between sizes copies the top-left overlap only.
    uint8_t big[16];
    for (int i = 0; i < 16; ++i)
        big[i] = uint8_t(i + 1);
    ImageReference src4(4, 4, 4, kTexFormatAlpha8, big);
    uint8_t two[9] = { 0, 0, 0, 0, 0, 0, 0, 0, 0 };
    ImageReference dst3(3, 3, 3, kTexFormatAlpha8, two);
    fwcore::BlitImage(src4, dst3, 0);
    EXPECT_EQ(std::vector<uint8_t>(two, two + 9), (std::vector<uint8_t>{ 1, 2, 3, 5, 6, 7, 9, 10, 11 }));

    // (-2, -2): the source's bottom-right 2 x 2 into the destination's top-left.
    uint8_t target[16] = {};
    ImageReference dst4(4, 4, 4, kTexFormatAlpha8, target);
    // Negative offsets move the source left and up, so destination (0, 0) takes source (2, 2),
    // which holds 2 * 4 + 2 + 1 = 11. Bytes outside the overlap keep their zeros.
    fwcore::BlitImage(src4, dst4, -2, -2);
    EXPECT_EQ(std::vector<uint8_t>(target, target + 16), (std::vector<uint8_t>{ 11, 12, 0, 0, 15, 16, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 }));

    uint16_t words[4] = { 0x1234, 0x1234, 0x1234, 0x1234 };
    ImageReference rgb565(2, 2, 4, kTexFormatRGB565, words);
    // Mode 1 writes the colour: red 255 becomes 31 << 11 = 0xF800. Mode 2 writes alpha alone, so
    // it changes nothing in RGB565, which has none, and in ARGB32 touches just the first byte of
    // each pixel.
    fwcore::ClearImage(rgb565, ColorRGBA32(255, 0, 0, 9), 1);
    EXPECT_EQ(words[3], 0xF800);
    fwcore::ClearImage(rgb565, ColorRGBA32(0, 255, 0, 255), 2);
    EXPECT_EQ(words[0], 0xF800);

    uint8_t argb[8] = { 1, 2, 3, 4, 5, 6, 7, 8 };
    ImageReference argb32(2, 1, 8, kTexFormatARGB32, argb);
    fwcore::ClearImage(argb32, ColorRGBA32(9, 9, 9, 200), 2);
    EXPECT_EQ(std::vector<uint8_t>(argb, argb + 8), (std::vector<uint8_t>{ 200, 2, 3, 4, 200, 6, 7, 8 }));

    uint8_t rows[6] = { 1, 1, 2, 2, 3, 3 };
    ImageReference three(2, 3, 2, kTexFormatAlpha8, rows);
    fwcore::FlipImageY(three);
    EXPECT_EQ(std::vector<uint8_t>(rows, rows + 6), (std::vector<uint8_t>{ 3, 3, 2, 2, 1, 1 }));
    ImageReference one(6, 1, 6, kTexFormatAlpha8, rows);
    fwcore::FlipImageY(one);
    EXPECT_EQ(rows[0], 3);
}

TEST_F(Ferrow, RefusedConversionsLogAndWriteNothing)
{
    // The capture has to exist before the first blit to catch its message. The three texts differ,
    // so an earlier message cannot satisfy a later check.
    LogCapture log;
    uint8_t rg[8] = { 1, 2, 3, 4, 5, 6, 7, 8 };
    uint8_t rgba[16];
    std::memset(rgba, 0xAB, sizeof(rgba));
    ImageReference src(2, 2, 4, kTexFormatRG16, rg);
    ImageReference dst(2, 2, 8, kTexFormatRGBA32, rgba);
    fwcore::BlitImage(src, dst, 0);
    EXPECT_TRUE(log.Contains("Remapping between formats 62 -> 4 is not supported"));
    for (uint8_t b : rgba)
        EXPECT_EQ(b, 0xAB);

    float r[4] = { 1, 2, 3, 4 };
    uint16_t h[1] = { 0x5555 };
    ImageReference rfloat(2, 2, 8, kTexFormatRFloat, r);
    ImageReference rhalf(1, 1, 2, kTexFormatRHalf, h);
    fwcore::BlitImage(rfloat, rhalf, 2);
    EXPECT_TRUE(log.Contains("Bilinear floating-point blitter is not supported for different pixel formats"));
    EXPECT_EQ(h[0], 0x5555);

    fwcore::ClearImage(rfloat, ColorRGBA32(1, 2, 3, 4), 3);
    EXPECT_TRUE(log.Contains("Clearing float images not supported in player"));
    EXPECT_EQ(r[0], 1.0f);
}

TEST_F(Ferrow, FloatAndIntegerImagesConvertAndRescaleThroughTheFloatFormat)
{
    // RGBA32 to RGBAHalf without rescale, and back.
    uint8_t rgba[8] = { 0, 51, 255, 128, 255, 0, 0, 255 };
    ImageReference src(2, 1, 8, kTexFormatRGBA32, rgba);
    Image half(2, 1, kTexFormatRGBAHalf);
    fwcore::BlitImage(src, half, 0);
    Image back(2, 1, kTexFormatRGBA32);
    fwcore::BlitImage(half, back, 0);
    // Bytes survive the trip because a half in the range 0 to 1 is off by at most 2^-12, about
    // 0.06 of a byte step, and rounding brings the byte back.
    EXPECT_EQ(std::memcmp(back.GetImageData(), rgba, 8), 0);

    // An RFloat image shrunk into Alpha8... through the float format first.
    float ramp[4] = { 0.0f, 1.0f, 0.5f, 0.5f };
    ImageReference rf(4, 1, 16, kTexFormatRFloat, ramp);
    Image rgb(2, 1, kTexFormatRGB24);
    fwcore::BlitImage(rf, rgb, 2);
    // Averaging in float gives (0 + 1) / 2 = 0.5, and 127.5 rounds to 128; converting to bytes
    // first would give (0 + 255) * 128 >> 8 = 127. Green is missing from the source and becomes
    // 255.
    EXPECT_EQ(rgb.GetRowPtr(0)[0], 128);
    EXPECT_EQ(rgb.GetRowPtr(0)[1], 255);
    EXPECT_EQ(rgb.GetRowPtr(0)[3], 128);
}
} // namespace
