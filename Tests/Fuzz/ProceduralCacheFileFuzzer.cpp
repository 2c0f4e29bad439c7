// A procedural cache file of arbitrary bytes read as one output: header only
// and in full. A read that succeeds must hand back as many pixel bytes as its
// size, format and mip count need.
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/ProceduralMaterial.h"
#include "Runtime/Graphics/SubstanceSystem.h"
#include "Runtime/Utilities/CompressionLz4.h"
#include "Tests/Fuzz/FuzzSupport.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
// Stores the input as a cache file in a scratch folder and has the material code read it back
// twice, the second time with pixels. Both reads fill the same outputs, whose buffers are released
// at the end of the run. The seeds come from CacheFile, which compresses a flat image and puts a
// matching header before it, and some are then altered so that header and data disagree.
void WriteFile(const std::string& path, const void* data, size_t size)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return;
    std::fwrite(data, 1, size, file);
    std::fclose(file);
}

std::string CacheFile(uint16_t width, uint16_t height, uint8_t mips)
{
    // A mip count of 0 stands for the full chain, here and in the entry point; the header keeps
    // the 0 as given.
    const int levels = mips != 0 ? mips : CalculateMipMapCount3D(width, height, 1);
    std::vector<uint8_t> pixels(size_t(CalculateMipMapOffset(width, height, kTexFormatRGBA32, levels)), 0x5A);
    Lz4Compressor compressor;
    std::vector<uint8_t> packed(compressor.CalculateCompressedBufferSize(pixels.size()));
    // Goes in as the room available and comes back as the bytes used, which is the length stored
    // and appended below.
    size_t packedSize = packed.size();
    compressor.CompressMemory(pixels.data(), pixels.size(), packed.data(), &packedSize, kCompressionLevelNormal);
    // The header is 20 bytes: magic at 0, width at 4, height at 6, mip count at 10, compressed
    // size at 12 and unpacked size at 16. Bytes 8, 9 and 11 stay zero.
    std::string bytes(20, '\0');
    const uint32_t magic = 0xF0000D01, compressed = uint32_t(packedSize), unpacked = uint32_t(pixels.size());
    std::memcpy(&bytes[0], &magic, 4);
    std::memcpy(&bytes[4], &width, 2);
    std::memcpy(&bytes[6], &height, 2);
    bytes[10] = char(mips);
    std::memcpy(&bytes[12], &compressed, 4);
    std::memcpy(&bytes[16], &unpacked, 4);
    bytes.append(reinterpret_cast<const char*>(packed.data()), packedSize);
    return bytes;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QuietFuzzLog();
    const std::string folder = FuzzScratchFolder();
    ProceduralTextureData record;
    record.textureInstanceID = 1;
    // The 9 in the upper half matches the file name 9.cache, and the instance ID 1 is the key
    // looked up in outputs; change them together.
    record.substanceTextureUID = uint64_t(9) << 32;
    WriteFile(folder + "/9.cache", data, size);
    ProceduralMaterialData material;
    ProceduralMaterialData::Outputs outputs;
    core::string path;
    const core::string where(folder.c_str());
    (void)material.ReadCachedTexture(path, outputs, where, record, true);
    if (material.ReadCachedTexture(path, outputs, where, record, false))
    {
        const SubstanceTexture_& output = outputs[1];
        const int mips = output.mipmapCount != 0 ? output.mipmapCount
                                                 : CalculateMipMapCount3D(output.level0Width, output.level0Height, 1);
        // Reading the last byte of the chain the uploader would read.
        const uint64_t bytes = CalculateMipMapOffset(output.level0Width, output.level0Height, kTexFormatRGBA32, mips);
        // The volatile read cannot be optimised away, so a memory checker sees a buffer that is
        // too short. For 16 x 8 with one level it touches byte 511. Other pixel formats are
        // skipped because the size was worked out for RGBA32.
        if (output.pixelFormat == 0 && bytes > 0)
            (void)*(static_cast<volatile uint8_t*>(output.buffer) + bytes - 1);
    }
    // Runs after a failed read too, so buffers do not pile up from one input to the next.
    for (auto& entry : outputs)
        SubstanceSystem::OnFree(entry.second.buffer);
    return 0;
}

bool WriteFuzzSeeds(const std::string& folder)
{
    std::string doubled = CacheFile(16, 8, 1);
    // Changes the low byte of the width from 16 to 32: the header now calls for 1024 bytes of
    // pixels while its unpacked size still says 512.
    doubled[4] = 32;
    // The last two seeds cover length: one byte too many after the data, and a file cut at most 10
    // bytes past its header.
    return SaveFuzzSeeds(folder, {CacheFile(16, 8, 0), CacheFile(4, 4, 1), doubled, CacheFile(16, 8, 0) + "x",
                                  CacheFile(64, 2, 3).substr(0, 30)});
}
