// Reading a cached 1024 x 1024 RGBA output with its chain against the LZ4
// block decode alone: the header checks, the file read and the allocation
// should cost little beside the decode.
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/ProceduralMaterial.h"
#include "Runtime/Graphics/SubstanceSystem.h"

#include <benchmark/benchmark.h>
#include <lz4.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
// Measures a whole cached texture read against a bare LZ4 decode of the same block. The
// constructor makes up the pixels of a mip chain, compresses them once and writes a header and the
// block to a file in a temporary folder. The destructor removes the file before the folder,
// because rmdir takes only an empty one. Chain() builds this on first use for both benchmarks, and
// both count the unpacked size as bytes processed.
struct CachedChain
{
    std::vector<uint8_t> pixels;
    std::vector<uint8_t> block;
    std::string folder;

    CachedChain()
    {
        const int mips = CalculateMipMapCount3D(1024, 1024, 1);
        // The offset of the level one past the last is the size of the whole chain.
        pixels.resize(size_t(CalculateMipMapOffset(1024, 1024, kTexFormatRGBA32, mips)));
        // A checker with noise in it compresses about as a generated output does.
        uint32_t state = 1;
        for (size_t i = 0; i < pixels.size(); ++i)
        {
            state = state * 1664525u + 1013904223u;
            // i / 4 is the pixel index. The checker flips every 64 pixels and every 64 rows of
            // 1024, and the top three bits of state add 0 to 7. Byte 256 is pixel 64, so it falls
            // between 200 and 207.
            pixels[i] = uint8_t((((i / 4) / 64 + (i / 4 / 1024) / 64) & 1) * 200 + (state >> 29));
        }
        block.resize(size_t(LZ4_compressBound(int(pixels.size()))));
        // The inner call fills the block at its worst-case size; the resize then trims it to the
        // length returned and keeps the front.
        block.resize(size_t(LZ4_compress_default(reinterpret_cast<const char*>(pixels.data()),
                                                 reinterpret_cast<char*>(block.data()), int(pixels.size()),
                                                 int(block.size()))));
        // mkdtemp writes the folder's real name over the X characters, so the pattern has to be a
        // writable array.
        char pattern[] = "/tmp/vorla-procedural-bench-XXXXXX";
        folder = mkdtemp(pattern);
        // Bytes 8 to 11 stay zero; the memcpy calls store the other fields in the machine's own
        // byte order.
        uint8_t header[20] = {};
        const uint32_t magic = 0xF0000D01, compressed = uint32_t(block.size()), unpacked = uint32_t(pixels.size());
        const uint16_t side = 1024;
        std::memcpy(header, &magic, 4);
        std::memcpy(header + 4, &side, 2);
        std::memcpy(header + 6, &side, 2);
        std::memcpy(header + 12, &compressed, 4);
        std::memcpy(header + 16, &unpacked, 4);
        FILE* file = std::fopen((folder + "/1.cache").c_str(), "wb");
        std::fwrite(header, 1, sizeof(header), file);
        std::fwrite(block.data(), 1, block.size(), file);
        std::fclose(file);
    }
    ~CachedChain()
    {
        std::remove((folder + "/1.cache").c_str());
        rmdir(folder.c_str());
    }
};

CachedChain& Chain()
{
    static CachedChain s_Chain;
    return s_Chain;
}
} // namespace

static void BM_ReadCachedTexture_1024(benchmark::State& state)
{
    CachedChain& chain = Chain();
    ProceduralMaterialData material;
    ProceduralTextureData record;
    // Both fields carry the number 1, the second in its upper 32 bits, in step with the file
    // 1.cache and the outputs[1] lookup below.
    record.textureInstanceID = 1;
    record.substanceTextureUID = uint64_t(1) << 32;
    const core::string folder(chain.folder.c_str());
    for (auto _ : state)
    {
        ProceduralMaterialData::Outputs outputs;
        core::string path;
        if (!material.ReadCachedTexture(path, outputs, folder, record, false))
            state.SkipWithError("the cached file did not read");
        // Without this each iteration would leave a whole decoded chain allocated.
        SubstanceSystem::OnFree(outputs[1].buffer);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(chain.pixels.size()));
}
BENCHMARK(BM_ReadCachedTexture_1024);

static void BM_LZ4DecompressSafe_1024(benchmark::State& state)
{
    CachedChain& chain = Chain();
    for (auto _ : state)
    {
        // Allocated inside the loop, so this figure also pays for a new buffer each time.
        void* pixels = std::malloc(chain.pixels.size());
        const int n = LZ4_decompress_safe(reinterpret_cast<const char*>(chain.block.data()), static_cast<char*>(pixels),
                                          int(chain.block.size()), int(chain.pixels.size()));
        benchmark::DoNotOptimize(n);
        std::free(pixels);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(chain.pixels.size()));
}
BENCHMARK(BM_LZ4DecompressSafe_1024);
