// The shader-text helpers on the bytes: the guarded-block extraction with
// the first line as the guard name and the rest as the source, and the
// array-of-structure split of the whole input as a uniform name. The
// extracted block and the rest together never hold more than the source.
#include "Runtime/GfxDevice/GLSLUtilities.h"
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
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QuietFuzzLog();
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const size_t newline = bytes.find('\n');
    const std::string name = newline == std::string::npos ? bytes : bytes.substr(0, newline);
    const std::string source = newline == std::string::npos ? std::string() : bytes.substr(newline + 1);
    core::string rest;
    const core::string block = glsl::ExtractDefineBlock(core::string(name.data(), name.size()),
                                                        core::string(source.data(), source.size()), &rest);
    Check(block.size() + rest.size() <= source.size());

    const std::string uniform(bytes.c_str());
    core::string structName, member, error;
    int index = 0;
    if (glsl::IsStructArrayUniform(uniform.c_str(), structName, member, index, error) && error.empty())
        Check(structName.size() + member.size() < uniform.size());
    bool suffix = false;
    glsl::IsShaderParameterArray(uniform.c_str(), uniform.size(), 1, &suffix);
    return 0;
}

bool WriteFuzzSeeds(const std::string& folder)
{
    return SaveFuzzSeed(folder, "nested", std::string("VERTEX\n#ifdef VERTEX\na\n#if B\nb\n#endif\n#endif\nrest\n")) &&
           SaveFuzzSeed(folder, "longer-name", std::string("VERTEX\n#ifdef VERTEXLIGHT\nx\n#endif\n")) &&
           SaveFuzzSeed(folder, "unfinished", std::string("X\n#ifdef X\nopen")) &&
           SaveFuzzSeed(folder, "struct", std::string("lights[3].color")) &&
           SaveFuzzSeed(folder, "nested-array", std::string("a[1].b[2].c"));
}
