#pragma once
// Makes stored shaders for the data builder and tests: program entries in the
// blob format, the blob with its table, its LZ4 compression per platform, the
// GLSL ES 1.00 form of our GLSL ES 3.00 sources, and passes whose stages read
// blob entries.

#include "Runtime/Shaders/SerializedShader.h"

#include <cstdint>
#include <string>
#include <vector>

struct ShaderPlatformBlobs;

namespace shaderwriter
{
constexpr uint32_t kGLES3Platform = 9;
constexpr int32_t kGLES3ProgramType = 4;
constexpr uint32_t kGLES2Platform = 5;
constexpr int32_t kGLES2ProgramType = 5;

// One program variant: its keywords, its GLSL ES 3.00 text and, for shaders
// that run on Metal too, the same variant in the Metal source language.
struct ProgramVariant
{
    std::vector<std::string> keywords;
    std::string code;
    std::string metalCode = {};
};

// An entry of the newest layout without parameter lists: the GL device
// reflects them from the program.
std::vector<uint8_t> ProgramEntry(int32_t programType, const std::vector<std::string>& keywords, const std::string& code);
// The entry count, the (offset, length) table, then the entries.
std::vector<uint8_t> Blob(const std::vector<std::vector<uint8_t>>& entries);
// The blob compressed by the engine's LZ4 compressor as the one platform's
// section; null when compression fails. The caller owns the result (kMemShader).
ShaderPlatformBlobs* CompressForPlatform(uint32_t platform, const std::vector<uint8_t>& blob);
// The variants for both OpenGL ES platforms: the GLSL ES 3.00 blob and the
// GLSL ES 1.00 one, entry i the same variant in each, so that one pass made
// with kGLESProgramTypes reads either; when every variant has its Metal text,
// the Metal platform follows (its entries as CompressForMetal numbers them).
// Null when compression fails; the caller owns the result (kMemShader).
ShaderPlatformBlobs* CompressForGLES(const std::vector<ProgramVariant>& variants);

// Our GLSL ES 3.00 sources as GLSL ES 1.00: the version line, attributes and
// varyings for the stage blocks' inputs and outputs, texture2D, gl_FragColor
// for the one colour output, the derivatives extension where a fragment
// block uses fwidth and the shadow-sampler one where it uses shadow2DEXT.
// What ES 2 cannot do at all (the vertex number, cube shadow samplers) a
// source keeps under "#if __VERSION__ >= 300" beside a form that ES 2 can run.
std::string GlslES100FromES300(const std::string& code);

inline const std::vector<int32_t> kGLESProgramTypes = {kGLES3ProgramType, kGLES2ProgramType};

// A normal pass with a vertex and a fragment program, each one variant per
// listed blob entry and program type.
Lumaq::SerializedPass GlslPass(const char* name, const std::vector<uint32_t>& blobIndices,
                               const std::vector<int32_t>& programTypes = {kGLES3ProgramType});

// The whole file's text; empty when it cannot be read.
std::string ReadTextFile(const std::string& path);
// A shader source with each line `#include "name"` replaced by the text of
// that file in the same folder (nested includes too); empty when a file is
// missing or the includes nest too deep.
std::string ReadShaderSource(const std::string& folder, const std::string& name);
// The Metal source beside a GLSL one ("Unlit-Color.glsl": "Unlit-Color.metal"),
// read as ReadShaderSource reads; empty when there is none.
std::string ReadMetalSourceBeside(const std::string& folder, const std::string& glslName);
} // namespace shaderwriter
