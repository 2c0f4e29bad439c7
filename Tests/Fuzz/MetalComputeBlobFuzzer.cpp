// The Metal compute-program blob as the device gets it from a compute
// shader: the split into kernel source and the trailing threadgroup size,
// then the directive scan of the source, without compiling. The source and
// the trailer always lie inside the blob.
#include "Runtime/GfxDevice/metal/ComputeMetal.h"
#include "Runtime/GfxDevice/metal/MetalShaderSource.h"
#include "Tests/Fuzz/FuzzSupport.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
void Check(bool condition)
{
    if (!condition)
        std::abort();
}

uint32_t LittleEndian(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QuietFuzzLog();
    const metal::ComputeBlobParts parts = metal::SplitComputeProgramBlob(data, size);
    Check(parts.valid == (size >= metal::kComputeBlobTrailerSize));
    if (!parts.valid)
        return 0;
    const uint8_t* source = reinterpret_cast<const uint8_t*>(parts.source);
    Check(source == data && parts.sourceLength + metal::kComputeBlobTrailerSize == size);
    for (int i = 0; i < 3; ++i)
        Check(parts.threadGroupSize[i] == LittleEndian(data + parts.sourceLength + 4 * i));

    // What the blob's maker would have written gives the same blob back.
    const dynamic_array<uint8_t> again = metal::MakeComputeProgramBlob(
        parts.source, parts.sourceLength, parts.threadGroupSize[0], parts.threadGroupSize[1], parts.threadGroupSize[2]);
    Check(again.size() == size && std::memcmp(again.data(), data, size) == 0);

    MetalShaderDirectives directives;
    if (ScanMetalShaderDirectives(parts.source, parts.sourceLength, directives))
    {
        for (const MetalShaderEntry& entry : directives.entries)
            Check(!entry.name.empty() && directives.FindEntry(entry.name.c_str()) == &entry);
    }
    else
        Check(directives.entries.empty() && directives.samplers.empty());
    return 0;
}

bool WriteFuzzSeeds(const std::string& folder)
{
    // Kernels as compute shaders store them, with threadgroups that fit the
    // device's limit and one that does not.
    const char* fill = "#pragma entry kernel computeMain\n"
                       "layout(local_size_x_id = 0, local_size_y_id = 1, local_size_z_id = 2) in;\n"
                       "layout(std430, binding = 1) buffer Out { uint counter; uint values[]; };\n"
                       "void main() { values[gl_GlobalInvocationID.x] = gl_GlobalInvocationID.x + 1u; }\n";
    const char* image = "#pragma entry kernel computeMain\n"
                        "layout(local_size_x_id = 0, local_size_y_id = 1, local_size_z_id = 2) in;\n"
                        "layout(binding = 0, rgba8) uniform writeonly image2D target;\n"
                        "void main() { imageStore(target, ivec2(gl_GlobalInvocationID.xy), vec4(1.0)); }\n";
    struct Seed
    {
        const char* name;
        const char* source;
        uint32_t x, y, z;
    };
    const Seed seeds[] = {
        {"fill-8", fill, 8, 1, 1},
        {"image-8x8", image, 8, 8, 1},
        {"fill-32x32x2", fill, 32, 32, 2},
    };
    for (const Seed& seed : seeds)
    {
        const dynamic_array<uint8_t> blob =
            metal::MakeComputeProgramBlob(seed.source, std::strlen(seed.source), seed.x, seed.y, seed.z);
        if (!SaveFuzzSeed(folder, seed.name, blob.data(), blob.size()))
            return false;
    }
    return SaveFuzzSeed(folder, "five-bytes", FuzzBytes("#prag")) &&
           SaveFuzzSeed(folder, "trailer-only", FuzzBytes("\x01\0\0\0\x01\0\0\0\x01\0\0\0")) &&
           SaveFuzzSeed(folder, "eleven-bytes", FuzzBytes("\x01\0\0\0\x01\0\0\0\x01\0\0")) &&
           SaveFuzzSeed(folder, "nul-in-source",
                        FuzzBytes("#pragma entry kernel computeMain\n\0junk\xff\xff\xff\xff\0\0\0\0\x02\0\0\0"));
}
