// Ferrow's mip chain and format conversion beside their anchors: the stb
// resizer's box-filter halvings and a plain per-pixel conversion loop.

#include "External/Ferrow/Ferrow.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Math/FloatToHalfConverter.h"

#define STB_IMAGE_RESIZE_IMPLEMENTATION
#define STB_IMAGE_RESIZE_STATIC
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#include <stb/stb_image_resize.h>
#pragma GCC diagnostic pop

#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

namespace
{
// A power of two, so halving reaches 1 without a remainder. Level 0 takes 1024 * 1024 * 4 =
// 4194304 bytes.
constexpr int kSide = 1024;

std::vector<uint8_t> RandomBytes(size_t n)
{
    // The fixed seed gives the same bytes on every call, so the two sides of a comparison work on
    // identical input.
    std::mt19937 random(1);
    std::vector<uint8_t> bytes(n);
    for (uint8_t& b : bytes)
        b = uint8_t(random());
    return bytes;
}

// Level 0 followed by room for the whole chain.
std::vector<uint8_t> MipBuffer()
{
    std::vector<uint8_t> buffer(size_t(CalculateImageMipMapSize(kSide, kSide, kTexFormatRGBA32)) + 16);
    const std::vector<uint8_t> level0 = RandomBytes(size_t(kSide) * kSide * 4);
    std::memcpy(buffer.data(), level0.data(), level0.size());
    return buffer;
}

void BM_Ferrow_MipChain_RGBA32(benchmark::State& state)
{
    std::vector<uint8_t> buffer = MipBuffer();
    for (auto _ : state)
    {
        // Works in place: the smaller levels go into the room behind level 0 in the same buffer.
        CreateMipMap(buffer.data(), kSide, kSide, 1, kTexFormatRGBA32);
        benchmark::ClobberMemory();
    }
    // Counts the bytes of level 0 alone. The stb row uses the same figure, so the two rates
    // compare directly.
    state.SetBytesProcessed(int64_t(state.iterations()) * kSide * kSide * 4);
}
BENCHMARK(BM_Ferrow_MipChain_RGBA32)->Unit(benchmark::kMillisecond);

void BM_Stbir_MipChain_RGBA32(benchmark::State& state)
{
    std::vector<uint8_t> buffer = MipBuffer();
    for (auto _ : state)
    {
        uint8_t* current = buffer.data();
        // Ten resizes, 1024 to 512 down to 2 to 1. Each level is the source of the next, and level
        // 0 is never written, so every iteration starts from the same image.
        for (int w = kSide; w > 1; w /= 2)
        {
            uint8_t* next = current + size_t(w) * w * 4;
            // The output pitch w * 2 is (w / 2) * 4 bytes. Alpha is channel 3, and the
            // premultiplied flag keeps the resizer from weighting colours by it. The linear colour
            // space avoids an sRGB round trip.
            stbir_resize_uint8_generic(current, w, w, w * 4, next, w / 2, w / 2, w * 2, 4, 3, STBIR_FLAG_ALPHA_PREMULTIPLIED, STBIR_EDGE_CLAMP,
                                       STBIR_FILTER_BOX, STBIR_COLORSPACE_LINEAR, nullptr);
            current = next;
        }
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kSide * kSide * 4);
}
BENCHMARK(BM_Stbir_MipChain_RGBA32)->Unit(benchmark::kMillisecond);

void BM_Ferrow_Convert_RGB565ToRGBA32(benchmark::State& state)
{
    const std::vector<uint8_t> words = RandomBytes(size_t(kSide) * kSide * 2);
    std::vector<uint8_t> out(size_t(kSide) * kSide * 4 + 16);
    // The words are const, so the blit may only read through this reference. Rows are packed: 2048
    // bytes here and 4096 in the destination.
    ImageReference source(kSide, kSide, kSide * 2, kTexFormatRGB565, const_cast<uint8_t*>(words.data()));
    ImageReference destination(kSide, kSide, kSide * 4, kTexFormatRGBA32, out.data());
    for (auto _ : state)
    {
        destination.BlitImage(source);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kSide * kSide);
}
BENCHMARK(BM_Ferrow_Convert_RGB565ToRGBA32)->Unit(benchmark::kMillisecond);

void BM_PlainLoop_Convert_RGB565ToRGBA32(benchmark::State& state)
{
    const std::vector<uint8_t> words = RandomBytes(size_t(kSide) * kSide * 2);
    std::vector<uint8_t> out(size_t(kSide) * kSide * 4);
    for (auto _ : state)
    {
        const uint8_t* s = words.data();
        uint8_t* d = out.data();
        for (size_t i = 0; i < size_t(kSide) * kSide; ++i, s += 2, d += 4)
        {
            // Puts the word together low byte first, whatever the host's byte order.
            const uint32_t w = uint32_t(s[0]) | (uint32_t(s[1]) << 8);
            const uint32_t r = w >> 11, g = (w >> 5) & 63, b = w & 31;
            // Copying the top bits into the low ones stretches the range to the full 0 to 255: 31
            // becomes 248 | 7 = 255, and 16 becomes 128 | 4 = 132. Green has six bits, so it
            // shifts by 2 and 4.
            d[0] = uint8_t((r << 3) | (r >> 2));
            d[1] = uint8_t((g << 2) | (g >> 4));
            d[2] = uint8_t((b << 3) | (b >> 2));
            // RGB565 carries no alpha, so each pixel becomes opaque.
            d[3] = 255;
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kSide * kSide);
}
BENCHMARK(BM_PlainLoop_Convert_RGB565ToRGBA32)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    // The tables are filled before any benchmark runs, so building them is never timed.
    FloatToHalfConverter::InitializePrecomputeTables();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
