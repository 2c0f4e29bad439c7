// The GL back end's split of a program's stage source into its header
// (white space, directive and comment lines) and body, and the Adreno line
// inserted between them: header and body always make up the source again.
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"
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
    const core::string source(reinterpret_cast<const char*>(data), size);
    core::string header, body;
    gles::SplitSourceIntoHeaderAndProgram(source, header, body);
    Check(header.size() + body.size() == source.size());
    Check(header + body == source);
    core::string patched;
    gles::PatchShaderSourceForAdrenoES3Workaround(source, patched);
    Check(patched.size() == source.size() + std::strlen("#define VORLA_ADRENO_ES3 1\n"));
    return 0;
}

bool WriteFuzzSeeds(const std::string& folder)
{
    return SaveFuzzSeed(folder, "version", std::string("#version 300 es\nprecision mediump float;\nvoid main() {}\n")) &&
           SaveFuzzSeed(folder, "comments", std::string("// a\n/* b\n c */  #extension X : enable\r\nuniform float u;")) &&
           SaveFuzzSeed(folder, "open-comment", std::string("#version 100\n/* never closed")) &&
           SaveFuzzSeed(folder, "only-header", std::string("#define A\n#define B")) &&
           SaveFuzzSeed(folder, "nul", FuzzBytes("#if\0x\n/\0*\n"));
}
