#include "Tools/ShaderWriter/ShaderWriter.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Shaders/GpuProgramData.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Utilities/CompressionLz4.h"

#include <cstdio>
#include <cstring>

namespace shaderwriter
{
namespace
{
void Word(std::vector<uint8_t>& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(value >> (8 * i)));
}

void Text(std::vector<uint8_t>& out, const std::string& text)
{
    Word(out, uint32_t(text.size()));
    out.insert(out.end(), text.begin(), text.end());
    while (out.size() % 4 != 0)
        out.push_back(0);
}
} // namespace

std::vector<uint8_t> ProgramEntry(int32_t programType, const std::vector<std::string>& keywords, const std::string& code)
{
    std::vector<uint8_t> out;
    Word(out, Lumaq::kGpuProgramDataVersionMultisampledTextures);
    Word(out, uint32_t(programType));
    for (int i = 0; i < 4; ++i)
        Word(out, 0);
    Word(out, uint32_t(keywords.size()));
    for (const std::string& keyword : keywords)
        Text(out, keyword);
    Text(out, code);
    Word(out, 1); // source map: position
    Word(out, 0); // vertex input pairs
    Word(out, 0); // constant buffers
    Word(out, 0); // resource bindings
    return out;
}

std::vector<uint8_t> Blob(const std::vector<std::vector<uint8_t>>& entries)
{
    std::vector<uint8_t> out;
    Word(out, uint32_t(entries.size()));
    uint32_t offset = uint32_t(4 + 8 * entries.size());
    for (const std::vector<uint8_t>& entry : entries)
    {
        Word(out, offset);
        Word(out, uint32_t(entry.size()));
        offset += uint32_t(entry.size());
    }
    for (const std::vector<uint8_t>& entry : entries)
        out.insert(out.end(), entry.begin(), entry.end());
    return out;
}

ShaderPlatformBlobs* CompressForPlatform(uint32_t platform, const std::vector<uint8_t>& blob)
{
    Lz4Compressor compressor;
    dynamic_array<uint8_t> compressed(kMemTempAlloc);
    compressed.resize_uninitialized(compressor.CalculateCompressedBufferSize(blob.size()));
    size_t size = compressed.size();
    if (!compressor.CompressMemory(blob.data(), blob.size(), compressed.data(), &size, kCompressionLevelNormal))
        return nullptr;
    ShaderPlatformBlobs* blobs = VORLA_NEW(ShaderPlatformBlobs, kMemShader)();
    blobs->platforms.push_back(platform);
    blobs->offsets.push_back(0);
    blobs->compressedLengths.push_back(uint32_t(size));
    blobs->decompressedLengths.push_back(uint32_t(blob.size()));
    blobs->compressedBlob.assign(compressed.data(), compressed.data() + size);
    return blobs;
}

Lumaq::SerializedPass GlslPass(const char* name, const std::vector<uint32_t>& blobIndices, int32_t programType)
{
    Lumaq::SerializedPass pass;
    pass.m_Name = name;
    pass.m_State.m_Name = name;
    // Opaque, no culling, depth test always, depth write on.
    pass.m_State.culling.val = 0;
    pass.m_State.zTest.val = 8;
    pass.m_State.zWrite.val = 1;
    pass.m_State.zClip.val = 1;
    pass.m_State.stencilReadMask.val = 255;
    pass.m_State.stencilWriteMask.val = 255;
    pass.m_State.stencilOp.comp.val = 8;
    pass.m_State.stencilOpFront.comp.val = 8;
    pass.m_State.stencilOpBack.comp.val = 8;
    pass.m_ProgramMask = (1u << 1) | (1u << 2);
    for (int stage = 1; stage <= 2; ++stage)
    {
        for (uint32_t index : blobIndices)
        {
            Lumaq::SerializedSubProgram sub;
            sub.m_BlobIndex = index;
            sub.m_GpuProgramType = programType;
            pass.m_Programs[stage].m_SubPrograms.push_back(sub);
        }
    }
    return pass;
}

std::string ReadTextFile(const std::string& path)
{
    std::string text;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return text;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof(buffer), file)) > 0)
        text.append(buffer, n);
    std::fclose(file);
    return text;
}
} // namespace shaderwriter
