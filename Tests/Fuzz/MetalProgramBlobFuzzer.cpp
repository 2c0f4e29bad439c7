// The Metal program blob as a program gets it from a stored shader: the
// split into entry name and source, then the directive scan of the source,
// without compiling. The name and the source always lie inside the blob.
#include "Runtime/GfxDevice/metal/GpuProgramMetal.h"
#include "Runtime/GfxDevice/metal/MetalShaderSource.h"
#include "Tests/Fuzz/FuzzSupport.h"
#include "Tools/ShaderWriter/MetalShaderWriter.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
// The blob is split first, and the name and source that come out are checked against the input's
// own bounds before the source is scanned. A blob without source stops after the name checks. A
// scan that succeeds must give entries and samplers that can be found again by name, and one that
// fails must leave both lists empty.
void Check(bool condition)
{
    if (!condition)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QuietFuzzLog();
    const MetalProgramBlobParts parts = SplitMetalProgramBlob(data, size);
    Check(size >= 5 || (!parts.hasSource && parts.entryName.empty()));
    // Written as an addition because size - 4 would wrap around for inputs shorter than four
    // bytes.
    Check(parts.entryName.size() + 4 <= size || parts.entryName.empty());
    // A zero inside the name would make c_str users see a shorter name than size() reports.
    Check(std::memchr(parts.entryName.c_str(), 0, parts.entryName.size()) == nullptr);
    if (!parts.hasSource)
        return 0;
    // The source runs to the blob's last byte. As its start lies strictly before the end, a
    // reported source has at least one byte.
    Check(parts.source >= data && parts.source < data + size && parts.source + parts.sourceLength == data + size);
    MetalShaderDirectives directives;
    if (ScanMetalShaderDirectives(reinterpret_cast<const char*>(parts.source), parts.sourceLength, directives))
    {
        // Comparing addresses also demands distinct names: with two equal ones, the lookup could
        // return only one of them and the other would abort. The loop variable must stay a
        // reference, since a copy has another address.
        for (const MetalShaderEntry& entry : directives.entries)
            Check(!entry.name.empty() && directives.FindEntry(entry.name.c_str()) == &entry);
        for (const MetalConstantSampler& sampler : directives.samplers)
            Check(directives.FindSampler(sampler.name.c_str()) == &sampler);
    }
    else
        Check(directives.entries.empty() && directives.samplers.empty());
    return 0;
}

bool WriteFuzzSeeds(const std::string& folder)
{
    // The blobs the writer stores for the sources' functions.
    const std::string sources = std::string(VORLA_SOURCE_DIR) + "/Data/Shaders";
    int written = 0;
    for (const char* name : {"Internal-BlitCopy.metal", "Unlit-Color.metal", "Internal-Font.metal"})
    {
        const std::string text = shaderwriter::ReadShaderSource(sources, name);
        if (text.empty())
            return false;
        for (const char* entry : {"VERTEX", "FRAGMENT"})
        {
            const std::vector<uint8_t> blob = shaderwriter::MetalProgramBlob(entry, text);
            if (!SaveFuzzSeed(folder, std::string(name) + "-" + entry, blob.data(), blob.size()))
                return false;
            ++written;
        }
    }
    // In "bad-directive" the leading 6 covers the four offset bytes, "v" and its zero, so the
    // source starts at byte 6. The literal in "offset-past-end" is split because a hex escape
    // would otherwise take the following "f" as a further digit.
    return written > 0 &&
           SaveFuzzSeed(folder, "name-without-nul", FuzzBytes("\x0c\0\0\0vertexMa")) &&
           SaveFuzzSeed(folder, "offset-past-end", FuzzBytes("\xff\xff\xff\xff" "f\0#pragma entry vertex f\n")) &&
           SaveFuzzSeed(folder, "bad-directive", FuzzBytes("\x06\0\0\0v\0#pragma sampler t filter=x\n#pragma entry vertex v")) &&
           SaveFuzzSeed(folder, "short", FuzzBytes("\x04\0\0"));
}
