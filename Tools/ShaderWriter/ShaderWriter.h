#pragma once
// Makes stored shaders for the data builder and tests: program entries in the
// blob format, the blob with its table, its LZ4 compression for one
// platform, and passes whose stages read blob entries.

#include "Runtime/Shaders/SerializedShader.h"

#include <cstdint>
#include <string>
#include <vector>

struct ShaderPlatformBlobs;

namespace shaderwriter
{
constexpr uint32_t kGLES3Platform = 9;
constexpr int32_t kGLES3ProgramType = 4;

// An entry of the newest layout without parameter lists: the GL device
// reflects them from the program.
std::vector<uint8_t> ProgramEntry(int32_t programType, const std::vector<std::string>& keywords, const std::string& code);
// The entry count, the (offset, length) table, then the entries.
std::vector<uint8_t> Blob(const std::vector<std::vector<uint8_t>>& entries);
// The blob compressed by the engine's LZ4 compressor as the one platform's
// section; null when compression fails. The caller owns the result (kMemShader).
ShaderPlatformBlobs* CompressForPlatform(uint32_t platform, const std::vector<uint8_t>& blob);

// A normal pass with a vertex and a fragment program, each one variant per
// listed blob entry.
Lumaq::SerializedPass GlslPass(const char* name, const std::vector<uint32_t>& blobIndices,
                               int32_t programType = kGLES3ProgramType);

// The whole file's text; empty when it cannot be read.
std::string ReadTextFile(const std::string& path);
} // namespace shaderwriter
