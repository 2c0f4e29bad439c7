#pragma once
// The Metal platform's stored programs: each variant's vertex and fragment
// function as program entries whose code is the Metal program blob, with
// the parameter lists the Metal device cannot reflect (vertex inputs,
// constant buffers and their members, textures and their samplers) read
// from the source's declarations. The source language is described in
// Runtime/GfxDevice/metal/MetalShaderSource.h.

#include "Runtime/Shaders/SerializedShader.h"
#include "Tools/ShaderWriter/ShaderWriter.h"

#include <cstdint>
#include <string>
#include <vector>

struct ShaderPlatformBlobs;

namespace shaderwriter
{
constexpr uint32_t kMetalPlatform = 14;
constexpr int32_t kMetalVertexProgramType = 23;
constexpr int32_t kMetalFragmentProgramType = 24;

// One member of a uniform block: std140 offset, parameter type (0 float,
// 1 int, 2 bool, 5 uint), vector columns or a 4 x 4 matrix.
struct MetalBlockMember
{
    std::string name;
    uint32_t type = 0;
    uint32_t columns = 1;
    bool matrix = false;
    uint32_t arraySize = 0;
    uint32_t offset = 0;
};

struct MetalBlock
{
    std::string name;
    int binding = 0;
    // The end of the last member.
    uint32_t size = 0;
    std::vector<MetalBlockMember> members;
};

struct MetalTexture
{
    std::string name;
    int binding = 0;
    int dimension = 2;
    bool multisampled = false;
    // A combined texture's own binding, unless a constant sampler names it;
    // a separate texture's the binding of the sampler named "sampler" + name;
    // else -1.
    int sampler = -1;
};

struct MetalVertexInput
{
    std::string name;
    int location = 0;
    // The mesh channel its name stands for (in_POSITION0, in_TEXCOORD1...).
    int channel = 0;
};

struct MetalFunctionLayout
{
    std::vector<MetalVertexInput> inputs;
    std::vector<MetalBlock> blocks;
    std::vector<MetalTexture> textures;
};

// The declarations the function sees (its name defined, the source's own
// defines applied). False, with the reason on stderr, when a declaration is
// outside what the device can fill: a member packed into a vec3's fourth
// component, a scalar or vec2 array, an unknown type or input name.
bool ReflectMetalFunction(const std::string& source, const std::string& entry, MetalFunctionLayout& out);

// The program blob: source offset, the entry name and its NUL, the source.
std::vector<uint8_t> MetalProgramBlob(const std::string& entry, const std::string& source);

// One entry of the newest layout with the function's parameter lists.
std::vector<uint8_t> MetalProgramEntry(int32_t programType, const std::vector<std::string>& keywords,
                                       const std::string& entry, const std::string& source,
                                       const MetalFunctionLayout& layout);

// Each variant's source declares one vertex and one fragment entry; entry i
// of the blob is variant i's vertex function, entry count + i its fragment
// function. Null, with the reason on stderr, when a variant lacks an entry,
// does not reflect or compression fails; the caller owns the result
// (kMemShader).
ShaderPlatformBlobs* CompressForMetal(const std::vector<ProgramVariant>& variants);

// The Metal sub-programs of a pass: vertex entry i and fragment entry
// variantCount + i for each listed variant.
void AddMetalPrograms(Lumaq::SerializedPass& pass, const std::vector<uint32_t>& variantIndices,
                      uint32_t variantCount);

// Appends the second platforms' section to the first (both owned by the
// caller, kMemShader); `second` is deleted.
void AppendPlatforms(ShaderPlatformBlobs& first, ShaderPlatformBlobs* second);
} // namespace shaderwriter
