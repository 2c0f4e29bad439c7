// Unpacking a crunched 1024 x 1024 DXT1 texture beside decoding the same
// image from a PNG with libpng.

#include "External/TextureCompressors/Crunch/crn_decomp.h"
#include "Tools/CrnWriter/CrnWriter.h"

#include <benchmark/benchmark.h>
#include <png.h>

#include <cstring>
#include <random>
#include <vector>

namespace
{
// Decodes one made-up picture from two file formats. Picture() draws DXT1 blocks, WriteCrn packs
// them, and Pixels() expands the same blocks to RGBA for libpng to encode. TheFiles() does this
// once, on first use, and the benchmarks read only the finished bytes. The results differ in kind:
// the crunch case ends with compressed blocks, the PNG case with plain pixels.
constexpr int kSide = 1024;
constexpr int kBlocks = kSide / 4;

// A picture of coherent regions: endpoints and selectors drawn from pools
// (as a crunching encoder's palettes would hold them), repeated over
// neighbouring blocks.
crnwriter::CrnTexture Picture()
{
    std::mt19937 random(7);
    std::vector<uint32_t> endpoints(4096), selectors(2048);
    for (uint32_t& e : endpoints)
    {
        const uint32_t c0 = random() & 0xFFFF, c1 = random() & 0xFFFF;
        // Puts the larger colour in the low half, the order DXT1 uses for its four-colour mode:
        // 0x1234 and 0xF800 give 0x1234F800.
        e = c0 > c1 ? c0 | c1 << 16 : c1 | c0 << 16;
    }
    for (uint32_t& s : selectors)
        s = uint32_t(random());
    crnwriter::CrnTexture t;
    t.format = 0;
    t.width = t.height = kSide;
    t.blocks.resize(1);
    for (int y = 0; y < kBlocks; ++y)
        for (int x = 0; x < kBlocks; ++x)
        {
            crnwriter::CrnBlock b;
            // Each square of 3 x 3 blocks shares one region number; blocks 3 to 5 of the top rows
            // get 17.
            const uint32_t region = uint32_t((y / 3) * 91 + (x / 3) * 17);
            // About three blocks in four take their region's own endpoint, and the rest one up to
            // 63 entries further on. The modulo wraps at the end of the pool.
            b.colorEndpoint = endpoints[(region + (random() % 4 == 0 ? random() % 64 : 0)) % endpoints.size()];
            b.colorSelector = selectors[(uint32_t(x * 7 + y * 13) + random() % 8) % selectors.size()];
            // Blocks are stored row by row, the order in which Pixels() indexes them.
            t.blocks[0].push_back(b);
        }
    return t;
}

struct Rgb
{
    uint32_t r, g, b;
};

Rgb Expand(uint32_t c)
{
    const uint32_t r = c >> 11, g = (c >> 5) & 63, b = c & 31;
    // Repeats each channel's top bits in its low bits, so that the full range is reached: red 31
    // gives 248 | 7 = 255, and red 16 gives 128 | 4 = 132.
    return { r << 3 | r >> 2, g << 2 | g >> 4, b << 3 | b >> 2 };
}

// The picture's pixels, for the PNG.
std::vector<uint8_t> Pixels(const crnwriter::CrnTexture& t)
{
    std::vector<uint8_t> pixels(size_t(kSide) * kSide * 4);
    for (int by = 0; by < kBlocks; ++by)
        for (int bx = 0; bx < kBlocks; ++bx)
        {
            const crnwriter::CrnBlock& b = t.blocks[0][size_t(by) * kBlocks + bx];
            const Rgb c0 = Expand(b.colorEndpoint & 0xFFFF), c1 = Expand(b.colorEndpoint >> 16);
            for (int p = 0; p < 16; ++p)
            {
                const uint32_t i = (b.colorSelector >> (2 * p)) & 3;
                // Pixel p lies in row p / 4 and column p % 4 of its block. For bx 1, by 0 and p 5
                // that is row 1, column 5, so pixel 1029 and byte 4116.
                uint8_t* out = &pixels[((size_t(by) * 4 + p / 4) * kSide + bx * 4 + p % 4) * 4];
                // i steps from c0 to c1 in thirds: with reds of 255 and 0, i = 1 gives 2 * 255 / 3
                // = 170.
                out[0] = uint8_t(((3 - i) * c0.r + i * c1.r) / 3);
                out[1] = uint8_t(((3 - i) * c0.g + i * c1.g) / 3);
                out[2] = uint8_t(((3 - i) * c0.b + i * c1.b) / 3);
                out[3] = 255;
            }
        }
    return pixels;
}

struct Files
{
    std::vector<uint8_t> crn, png;
};

const Files& TheFiles()
{
    static const Files files = [] {
        Files f;
        const crnwriter::CrnTexture t = Picture();
        f.crn = crnwriter::WriteCrn(t);
        const std::vector<uint8_t> pixels = Pixels(t);
        png_image image;
        std::memset(&image, 0, sizeof(image));
        image.version = PNG_IMAGE_VERSION;
        image.width = kSide;
        image.height = kSide;
        image.format = PNG_FORMAT_RGBA;
        png_alloc_size_t size = 0;
        // With no buffer the call only reports the size needed. The second call writes the file,
        // and the last resize trims to the size it reports.
        png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr);
        f.png.resize(size);
        png_image_write_to_memory(&image, f.png.data(), &size, 0, pixels.data(), 0, nullptr);
        f.png.resize(size);
        return f;
    }();
    return files;
}

void BM_CrnUnpack_DXT1_1024(benchmark::State& state)
{
    const std::vector<uint8_t>& crn = TheFiles().crn;
    // A DXT1 block takes 8 bytes, so 256 x 256 blocks need 524288.
    std::vector<uint8_t> blocks(size_t(kBlocks) * kBlocks * 8);
    for (auto _ : state)
    {
        void* context = crnd::crnd_unpack_begin(crn.data(), uint32_t(crn.size()));
        void* faces[1] = { blocks.data() };
        // The level is unpacked only if the context was created, as || stops at the null test.
        if (!context || !crnd::crnd_unpack_level(context, faces, uint32_t(blocks.size()), 0, 0))
            state.SkipWithError("unpack failed");
        crnd::crnd_unpack_end(context);
        benchmark::DoNotOptimize(blocks.data());
    }
    state.counters["file_bytes"] = double(crn.size());
}
BENCHMARK(BM_CrnUnpack_DXT1_1024)->Unit(benchmark::kMillisecond);

void BM_LibpngDecode_1024(benchmark::State& state)
{
    const std::vector<uint8_t>& png = TheFiles().png;
    std::vector<uint8_t> pixels(size_t(kSide) * kSide * 4);
    for (auto _ : state)
    {
        // libpng's image struct serves a single read, so it is set up afresh in each iteration.
        png_image image;
        std::memset(&image, 0, sizeof(image));
        image.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_memory(&image, png.data(), png.size()))
            state.SkipWithError("png read failed");
        // Must stand between the two calls: the first fills in the file's own format, and this
        // asks for four bytes per pixel, which the buffer is sized for.
        image.format = PNG_FORMAT_RGBA;
        if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr))
            state.SkipWithError("png decode failed");
        benchmark::DoNotOptimize(pixels.data());
    }
    state.counters["file_bytes"] = double(png.size());
}
BENCHMARK(BM_LibpngDecode_1024)->Unit(benchmark::kMillisecond);
} // namespace
