/*
 * Runs the blit kernels straight from their function tables on a few pixels and checks the bytes
 * they write. Conversions go through RunKernel, which fills an InnerInfo with two pointers and a
 * pixel count; the stretch kernels also need a start and a step, so that test fills the record
 * itself. Most expected values are worked out by hand, while float and half conversions are also
 * compared with reference bits that a Python script makes from the same input.
 */
#include "External/Ferrow/FerrowKernels.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Tests/Runtime/Graphics/ImageTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <set>
#include <utility>
#include <vector>

using namespace fwcore;

namespace
{
class FerrowKernels : public ::testing::Test
{
protected:
    void SetUp() override
    {
        imagetests::EnsureHalfTables();
        EnsurePalmono();
    }
};

// Takes texture format numbers, not table positions: the numbers are sparse, from 1 to 1002 in the
// pairs listed below, and IntegerFormatIndex maps them to rows and columns. A pair without a
// kernel gives null, which RunKernel would call unchecked.
InnerFunction Remap(int source, int destination)
{
    return gIntegerRemapBlitTable[IntegerFormatIndex(source)][IntegerFormatIndex(destination)];
}

void RunKernel(InnerFunction kernel, void* destination, const void* source, uint64_t count)
{
    // Fields not set here stay zero, start and step included, which suits conversions of one
    // source pixel to one destination pixel. The count is in pixels, so each buffer must hold that
    // many in its own format.
    InnerInfo info = {};
    info.destination = destination;
    info.source = source;
    info.count = count;
    kernel(info);
}

TEST_F(FerrowKernels, IntegerConversionsWidenByReplicationAndNarrowByTruncation)
{
    const uint8_t argb[4] = { 200, 255, 128, 0 };
    uint16_t word = 0;
    // Red 255 >> 3 = 31, green 128 >> 2 = 32 and blue 0 pack to 31 << 11 | 32 << 5 = 0xFC00; alpha
    // 200 has no field and is dropped.
    RunKernel(Remap(kTexFormatARGB32, kTexFormatRGB565), &word, argb, 1);
    EXPECT_EQ(word, 0xFC00);
    uint8_t back[4] = {};
    RunKernel(Remap(kTexFormatRGB565, kTexFormatARGB32), back, &word, 1);
    // Green 32 widens to 32 << 2 | 32 >> 4 = 130, not the original 128, and the absent alpha comes
    // back as 255.
    EXPECT_EQ(std::vector<uint8_t>(back, back + 4), (std::vector<uint8_t>{ 255, 255, 130, 0 }));

    const uint8_t grey200 = 200;
    RunKernel(Remap(kTexFormatGrey8, kTexFormatRGB565), &word, &grey200, 1);
    EXPECT_EQ(word >> 11, 25);
    EXPECT_EQ((word >> 5) & 63, 50);
    EXPECT_EQ(word & 31, 25);

    const uint8_t white[4] = { 255, 255, 255, 255 };
    uint8_t grey = 0;
    RunKernel(Remap(kTexFormatARGB32, kTexFormatGrey8), &grey, white, 1);
    EXPECT_EQ(grey, 254); // 76 + 149 + 29

    // 4-bit alpha to 1 bit keeps the top bit; the 1555 alpha widens to 0 or 255.
    const uint16_t argb4444 = 0x8F00;
    // 0x8F00 holds alpha 8 and red 15. Each 4-bit field fills both halves of its byte, so 8
    // becomes 0x88 = 136 and 15 becomes 255.
    uint8_t wide[4] = {};
    RunKernel(Remap(kTexFormatARGB4444, kTexFormatARGB32), wide, &argb4444, 1);
    EXPECT_EQ(std::vector<uint8_t>(wide, wide + 4), (std::vector<uint8_t>{ 136, 255, 0, 0 }));
    const uint8_t rgba[4] = { 8, 16, 24, 128 };
    uint16_t w1555 = 0;
    RunKernel(Remap(kTexFormatRGBA32, kTexFormatARGB1555), &w1555, rgba, 1);
    EXPECT_EQ(w1555, 0x8000 | (1 << 10) | (2 << 5) | 3);

    // Alpha8 to the hub leaves the colour black, the hub to Alpha8 keeps alpha only.
    const uint8_t alpha = 77;
    RunKernel(Remap(kTexFormatAlpha8, kTexFormatARGB32), wide, &alpha, 1);
    EXPECT_EQ(std::vector<uint8_t>(wide, wide + 4), (std::vector<uint8_t>{ 77, 0, 0, 0 }));
    uint8_t a8 = 0;
    RunKernel(Remap(kTexFormatARGB32, kTexFormatAlpha8), &a8, argb, 1);
    EXPECT_EQ(a8, 200);
}

TEST_F(FerrowKernels, ExactlyTheFortyOneIntegerPairsExist)
{
    const std::set<std::pair<int, int>> expected = {
        { 1001, 7 }, { 1001, 3 }, { 1001, 2 }, { 1001, 5 }, { 1, 5 }, { 7, 1001 }, { 7, 3 }, { 7, 2 }, { 7, 5 }, { 7, 8 }, { 3, 1001 },
        { 3, 7 }, { 3, 2 }, { 3, 5 }, { 1002, 5 }, { 1002, 4 }, { 2, 1001 }, { 2, 7 }, { 2, 3 }, { 2, 5 }, { 2, 1000 }, { 5, 1001 },
        { 5, 1 }, { 5, 7 }, { 5, 3 }, { 5, 1002 }, { 5, 2 }, { 5, 8 }, { 5, 1000 }, { 5, 13 }, { 5, 14 }, { 5, 4 }, { 8, 5 },
        { 1000, 5 }, { 13, 5 }, { 13, 1000 }, { 14, 5 }, { 14, 1000 }, { 4, 1002 }, { 4, 5 }, { 4, 1000 },
    };
    // A set drops repeated pairs, so this count catches a duplicate or lost entry in the list
    // before the table is compared with it.
    ASSERT_EQ(expected.size(), 41u);
    std::set<std::pair<int, int>> present;
    for (int s = 0; s < 13; ++s)
        for (int d = 0; d < 13; ++d)
            if (gIntegerRemapBlitTable[s][d] != nullptr)
                present.insert({ gIntegerRemapBlitFormats[s], gIntegerRemapBlitFormats[d] });
    EXPECT_EQ(present, expected);
    // The diagonal is null: a float image going to its own format finds no kernel here, so callers
    // have to handle that case separately.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(gFloatToFloatRemapBlitTable[i][i], nullptr);
}

TEST_F(FerrowKernels, FloatToIntegerClampsAndFillsAbsentChannels)
{
    const float values[3] = { -0.5f, 1.7f, 0.5f };
    uint8_t out[12] = {};
    RunKernel(gFloatToIntegerRemapBlitTable[FloatFormatIndex(kTexFormatRFloat)], out, values, 3);
    // Four bytes per pixel, alpha first: red -0.5 clamps to 0, while alpha and the green and blue
    // missing from the source become 255. Bytes 5 and 9 are the red of the next two pixels; 0.5 *
    // 255 = 127.5 rounds up to 128.
    EXPECT_EQ(std::vector<uint8_t>(out, out + 4), (std::vector<uint8_t>{ 255, 0, 255, 255 }));
    EXPECT_EQ(out[5], 255);
    EXPECT_EQ(out[9], 128);
    const float nan = std::nanf("");
    RunKernel(gFloatToIntegerRemapBlitTable[FloatFormatIndex(kTexFormatRFloat)], out, &nan, 1);
    EXPECT_EQ(out[1], 0);

    const float rg[2] = { 0.25f, 2.0f };
    uint16_t halves[4] = {};
    RunKernel(gFloatToFloatRemapBlitTable[FloatFormatIndex(kTexFormatRGFloat)][FloatFormatIndex(kTexFormatRGBAHalf)], halves, rg, 1);
    // Halves are not clamped to 1, so 2.0 stays 2.0 (0x4000). The two channels missing from the
    // source are filled with 1.0, which is 0x3C00.
    EXPECT_EQ(halves[0], 0x3400);
    EXPECT_EQ(halves[1], 0x4000);
    EXPECT_EQ(halves[2], 0x3C00);
    EXPECT_EQ(halves[3], 0x3C00);

    // ARGBFloat keeps alpha first.
    const uint8_t argb[4] = { 255, 0, 51, 102 };
    float f[4] = {};
    RunKernel(gIntegerToFloatRemapBlitTable[FloatFormatIndex(kTexFormatARGBFloat)], f, argb, 1);
    EXPECT_FLOAT_EQ(f[0], 255 * 0.003921569f);
    EXPECT_FLOAT_EQ(f[2], 51 * 0.003921569f);
}

TEST_F(FerrowKernels, HalvesAgreeWithPythonStructAndRoundTiesAwayFromZero)
{
    std::mt19937 random(7);
    // The fixed entries sit on edges: 65504 is the largest finite half, 65519 still rounds down to
    // it and 65520 is the first to become infinity. 6.1e-5 lies just below the smallest normal
    // half, and -1e-8 must become minus zero.
    std::vector<float> values = { 0.0f, -0.0f, 1.0f, -2.5f, 65504.0f, 65519.0f, 65520.0f, 1e6f, -1e-8f, 6.1e-5f, 5.96e-8f, 3e-8f,
                                  INFINITY, -INFINITY };
    for (int e = -28; e <= 17; ++e)
        for (int i = 0; i < 40; ++i)
        {
            const float m = std::uniform_real_distribution<float>(1.0f, 2.0f)(random);
            values.push_back((i & 1 ? -1.0f : 1.0f) * std::ldexp(m, e));
        }
    std::vector<uint16_t> ours(values.size());
    RunKernel(gFloatToFloatRemapBlitTable[FloatFormatIndex(kTexFormatRFloat)][FloatFormatIndex(kTexFormatRHalf)], ours.data(), values.data(),
        values.size());
    const std::vector<uint8_t> reference = imagetests::RunPython(R"(
import struct, sys, math
data = sys.stdin.buffer.read()
out = bytearray()
def half_value(h):
    return struct.unpack('<e', struct.pack('<H', h))[0]
for (v,) in struct.iter_unpack('<f', data):
    sign = 0x8000 if math.copysign(1.0, v) < 0 else 0
    try:
        h = struct.unpack('<H', struct.pack('<e', v))[0]
    except OverflowError:
        h = sign | 0x7C00
    hv = half_value(h)
    if not math.isinf(hv) and hv != v:
        n = h + 1 if abs(hv) < abs(v) else h - 1
        nv = half_value(n)
        # struct rounds ties to even; the engine rounds them away from zero.
        if abs(v - hv) == abs(v - nv) and abs(nv) > abs(hv):
            h = n
    out += struct.pack('<H', h)
sys.stdout.buffer.write(out)
)",
                                                                 imagetests::Bytes(values));
    ASSERT_EQ(reference.size(), ours.size() * 2);
    for (size_t i = 0; i < ours.size(); ++i)
        EXPECT_EQ(ours[i], uint16_t(reference[2 * i] | (reference[2 * i + 1] << 8))) << values[i];

    // By hand: 1 + 2^-11 lies halfway between 0x3C00 and 0x3C01.
    const float tie = 1.0f + std::ldexp(1.0f, -11);
    uint16_t h = 0;
    RunKernel(gFloatToFloatRemapBlitTable[FloatFormatIndex(kTexFormatRFloat)][FloatFormatIndex(kTexFormatRHalf)], &h, &tie, 1);
    EXPECT_EQ(h, 0x3C01);

    // Every half widens exactly.
    std::vector<uint16_t> all(65536);
    for (int i = 0; i < 65536; ++i)
        all[size_t(i)] = uint16_t(i);
    std::vector<float> widened(all.size());
    RunKernel(gFloatToFloatRemapBlitTable[FloatFormatIndex(kTexFormatRHalf)][FloatFormatIndex(kTexFormatRFloat)], widened.data(), all.data(),
        all.size());
    const std::vector<uint8_t> exact = imagetests::RunPython(R"(
import struct, sys
data = sys.stdin.buffer.read()
sys.stdout.buffer.write(b''.join(struct.pack('<f', v) for (v,) in struct.iter_unpack('<e', data)))
)",
                                                             imagetests::Bytes(all));
    ASSERT_EQ(exact.size(), widened.size() * 4);
    for (size_t i = 0; i < widened.size(); ++i)
    {
        float expected;
        std::memcpy(&expected, exact.data() + 4 * i, 4);
        // NaN is tested as a class because its payload bits may differ. Other values are compared
        // bit by bit, so zero does not pass for minus zero.
        if (std::isnan(expected))
            EXPECT_TRUE(std::isnan(widened[i])) << i;
        else
            EXPECT_EQ(std::memcmp(&expected, &widened[i], 4), 0) << i;
    }
}

TEST_F(FerrowKernels, StretchesClearsAndFlips)
{
    // Halving with start 0x8000 and step 0x20000 averages pairs and truncates.
    const uint8_t row[4] = { 1, 2, 200, 101 };
    uint8_t half[2] = {};
    InnerInfo info = {};
    info.destination = half;
    info.source = row;
    info.source2 = row;
    info.count = 2;
    info.xStart = 0x8000;
    info.xStep = 0x20000;
    gIntegerBilitearFilterTable[IntegerFormatIndex(kTexFormatAlpha8)](info);
    // The start 0x8000 gives both neighbours weight 128 of 256: (1 + 2) * 128 >> 8 = 1 and, one
    // step on at 2.5, (200 + 101) * 128 >> 8 = 150. Both source rows are the same, so the vertical
    // blend changes nothing.
    EXPECT_EQ(half[0], 1);
    EXPECT_EQ(half[1], 150);

    const uint8_t pixels[9] = { 1, 2, 3, 4, 5, 6, 7, 8, 9 };
    uint8_t copy[9] = {};
    info = {};
    info.destination = copy;
    info.source = pixels;
    info.count = 3;
    info.xStep = 0x10000;
    gIntegerPointFilterTable[2](info);
    EXPECT_EQ(std::memcmp(copy, pixels, 9), 0);

    uint8_t px[3] = { 0x11, 0x22, 0x33 };
    // The colour is written low byte first. The last argument masks the bits to keep: 0 replaces
    // the whole pixel, all ones leaves it as it was.
    gClearTable[2](px, 1, 0x00AABBCC, 0);
    EXPECT_EQ(std::vector<uint8_t>(px, px + 3), (std::vector<uint8_t>{ 0xCC, 0xBB, 0xAA }));
    gClearTable[2](px, 1, 0, 0xFFFFFFFF);
    EXPECT_EQ(std::vector<uint8_t>(px, px + 3), (std::vector<uint8_t>{ 0xCC, 0xBB, 0xAA }));

    uint8_t a[6] = { 1, 2, 3, 4, 5, 6 }, b[6] = { 9, 8, 7, 6, 5, 4 };
    gFlipTable[2](a, b, 2);
    EXPECT_EQ(std::vector<uint8_t>(a, a + 6), (std::vector<uint8_t>{ 9, 8, 7, 6, 5, 4 }));
    EXPECT_EQ(std::vector<uint8_t>(b, b + 6), (std::vector<uint8_t>{ 1, 2, 3, 4, 5, 6 }));
}
} // namespace
