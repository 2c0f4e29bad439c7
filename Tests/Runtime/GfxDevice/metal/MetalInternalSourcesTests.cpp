// The device's own program sources (the blit and the drawn clear), compiled
// at run time: glslang compiles each entry and its reflection and SPIR-V
// show the names, bindings, offsets and locations the device relies on;
// the directive scan finds the entries and the blit's constant sampler.
#include "Runtime/GfxDevice/metal/BlitMetal.h"
#include "Runtime/GfxDevice/metal/ClearMetal.h"
#include "Runtime/GfxDevice/metal/MetalShaderSource.h"
#include "Tests/Support/RunCommand.h"
#include "Tests/Support/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace
{
// One compile of one entry point. A source text holds several entries, so entry is also the macro
// that selects the one to build, and stage is the name glslang knows the stage by.
struct EntryCase
{
    const char* source;
    size_t length;
    const char* stage;
    const char* entry;
    // Lines glslang's reflection or the disassembly must hold.
    std::vector<std::string> expected;
};

TEST(MetalInternalSources, GlslangCompilesEachEntryWithItsInterface)
{
    // The clear's uniform block is 128 bytes, two 4x4 float matrices of 64 each, so the second
    // starts at 64. The comma after an offset keeps 64 from matching a longer number such as 640.
    // For the clear's fragment outputs, targets 0 and 7 are checked as the two ends of the range.
    const EntryCase cases[] = {
        {metal::kClearShaderSource, metal::kClearShaderSourceLength, "vert", "mtlClearVertexShader",
         {"VGlobals: offset -1, type ffffffff, size 128, index 0, binding 0",
          "hlslcc_mtx4x4vorla_ObjectToWorld: offset 0,", "hlslcc_mtx4x4vorla_MatrixVP: offset 64,",
          "OpDecorate %in_POSITION0 Location 0", "OpDecorate %in_COLOR0 Location 1"}},
        {metal::kClearShaderSource, metal::kClearShaderSourceLength, "frag", "mtlClearFragmentShader",
         {"OpDecorate %SV_Target0 Location 0", "OpDecorate %SV_Target7 Location 7"}},
        {metal::kBlitShaderSource, metal::kBlitShaderSourceLength, "vert", "vprog", {"OpDecorate %in_pos Location 0"}},
        {metal::kBlitShaderSource, metal::kBlitShaderSourceLength, "frag", "fshader",
         {"blit_tex_sampler: offset -1, type 8b5e, size 1, index -1, binding 0", "OpDecorate %o_color Location 0"}},
    };
    const std::string folder = MakeTestFolder("metal-internal-sources");
    ASSERT_FALSE(folder.empty());
    for (const EntryCase& c : cases)
    {
        SCOPED_TRACE(c.entry);
        // Files are named after the entry, so entries that share a source do not overwrite each
        // other's output.
        const std::string path = folder + "/" + c.entry + ".glsl", spirv = folder + "/" + c.entry + ".spv";
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before glslang opens it.
        std::ofstream(path) << std::string(c.source, c.length);
        int status = -1;
        // The stage is given with -S because the .glsl extension does not tell it. -V produces
        // SPIR-V, -l links and -q prints the reflection. Error output is merged in so that a
        // failure shows its diagnostics.
        const std::string reflection = RunCommand(std::string("glslangValidator --glsl-version 450 -V -S ") + c.stage +
                                                      " -D" + c.entry + " -l -q -o " + spirv + " " + path + " 2>&1",
                                                  &status);
        ASSERT_EQ(0, status) << reflection;
        // A warning leaves the exit status at 0, so it has to be looked for in the text.
        EXPECT_EQ(std::string::npos, reflection.find("WARNING")) << reflection;
        const std::string disassembly = RunCommand("spirv-dis --no-color " + spirv, &status);
        ASSERT_EQ(0, status);
        // Block offsets and bindings come from the reflection and locations from the disassembly.
        // Searching both joined lets a case list its lines without saying which tool prints them.
        for (const std::string& line : c.expected)
            EXPECT_NE(std::string::npos, (reflection + disassembly).find(line)) << line << "\n" << reflection;
    }
}

TEST(MetalInternalSources, DirectivesNameTheEntriesAndTheBlitSampler)
{
    // These scans read the source text alone, without glslang, and must find the same entry names
    // that the compile test selects by macro.
    MetalShaderDirectives clear, blit;
    ASSERT_TRUE(ScanMetalShaderDirectives(metal::kClearShaderSource, metal::kClearShaderSourceLength, clear));
    ASSERT_TRUE(ScanMetalShaderDirectives(metal::kBlitShaderSource, metal::kBlitShaderSourceLength, blit));
    // The lookup gives null for a name it does not find, so each one is asserted before its stage
    // is read.
    ASSERT_NE(nullptr, clear.FindEntry("mtlClearVertexShader"));
    EXPECT_EQ(MetalFunctionStage::kVertex, clear.FindEntry("mtlClearVertexShader")->stage);
    ASSERT_NE(nullptr, clear.FindEntry("mtlClearFragmentShader"));
    EXPECT_EQ(MetalFunctionStage::kFragment, clear.FindEntry("mtlClearFragmentShader")->stage);
    ASSERT_NE(nullptr, blit.FindEntry("vprog"));
    EXPECT_EQ(MetalFunctionStage::kVertex, blit.FindEntry("vprog")->stage);
    ASSERT_NE(nullptr, blit.FindEntry("fshader"));
    EXPECT_EQ(MetalFunctionStage::kFragment, blit.FindEntry("fshader")->stage);
    const MetalConstantSampler* sampler = blit.FindSampler("blit_tex_sampler");
    ASSERT_NE(nullptr, sampler);
    // Linear filtering blends neighbouring texels when a blit scales, and clamping keeps samples
    // at the border from wrapping to the opposite edge.
    EXPECT_EQ(MetalSamplerFilter::kLinear, sampler->filter);
    EXPECT_EQ(MetalSamplerAddress::kClamp, sampler->address);
    EXPECT_EQ(MetalSamplerCompare::kNone, sampler->compare);
}
} // namespace
