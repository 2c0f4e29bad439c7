#include "Runtime/GfxDevice/metal/MetalShaderSource.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
bool Scan(const std::string& text, MetalShaderDirectives& out)
{
    // Passes size() rather than a C length, so a NUL inside the string still reaches the scanner.
    return ScanMetalShaderDirectives(text.data(), text.size(), out);
}
} // namespace

TEST(MetalShaderSource, EntriesAndConstantSamplersAreReadInOrder)
{
    const std::string source = "// blit\n"
                               "  #pragma entry vertex vprog\r\n"
                               "#pragma\tentry fragment fshader\n"
                               "#pragma sampler _MainTex filter=nearest\n"
                               "#pragma sampler _Lut address=mirror filter=linear compare=lessequal\n"
                               "#pragma entry kernel computeMain\n"
                               "#pragma optimize off\n"
                               "#ifdef vprog\nvoid main() {}\n#endif";
    MetalShaderDirectives d;
    ASSERT_TRUE(Scan(source, d));
    ASSERT_EQ(d.entries.size(), 3u);
    EXPECT_EQ(d.entries[0].stage, MetalFunctionStage::kVertex);
    EXPECT_STREQ(d.entries[0].name.c_str(), "vprog");
    EXPECT_EQ(d.entries[1].stage, MetalFunctionStage::kFragment);
    EXPECT_STREQ(d.entries[1].name.c_str(), "fshader");
    EXPECT_EQ(d.entries[2].stage, MetalFunctionStage::kKernel);
    ASSERT_EQ(d.samplers.size(), 2u);
    EXPECT_STREQ(d.samplers[0].name.c_str(), "_MainTex");
    EXPECT_EQ(d.samplers[0].filter, MetalSamplerFilter::kNearest);
    // This sampler gave neither an address nor a compare, so clamp here and kNone below are the
    // defaults.
    EXPECT_EQ(d.samplers[0].address, MetalSamplerAddress::kClamp);
    EXPECT_EQ(d.FindSampler("_Lut"), &d.samplers[1]);
    EXPECT_EQ(d.samplers[1].filter, MetalSamplerFilter::kLinear);
    EXPECT_EQ(d.samplers[1].address, MetalSamplerAddress::kMirror);
    EXPECT_EQ(d.samplers[1].compare, MetalSamplerCompare::kLessEqual);
    EXPECT_EQ(d.samplers[0].compare, MetalSamplerCompare::kNone);
    EXPECT_NE(d.FindEntry("fshader"), nullptr);
    EXPECT_EQ(d.FindEntry("main"), nullptr);
}

TEST(MetalShaderSource, MalformedDirectivesRefuseTheSourceWithTheirLine)
{
    struct Case
    {
        const char* text;
        int line;
    };
    const Case cases[] = {
        {"#pragma entry geometry g\n", 1},
        {"\n#pragma entry vertex\n", 2},
        {"#pragma entry vertex 9lives\n", 1},
        {"#pragma entry vertex a-b\n", 1},
        {"#pragma entry vertex v // the vertex stage\n", 1},
        {"#pragma entry vertex v\n#pragma entry fragment v\n", 2},
        {"#pragma sampler\n", 1},
        {"#pragma sampler 2tex filter=linear\n", 1},
        {"#pragma sampler t filter=bilinear\n", 1},
        {"#pragma sampler t address=wrap\n", 1},
        {"#pragma sampler t compare=never\n", 1},
        {"#pragma sampler t filter = linear\n", 1},
        {"\n\n#pragma sampler t filter=linear\n#pragma sampler t address=repeat\n", 4},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        MetalShaderDirectives d;
        EXPECT_FALSE(Scan(c.text, d)) << c.text;
        // In the duplicate cases the first directive was valid on its own, yet it must be gone
        // too.
        EXPECT_TRUE(d.entries.empty() && d.samplers.empty()) << c.text;
        EXPECT_TRUE(log.Contains("Metal: bad directive at line " + std::to_string(c.line) + ": ")) << c.text << log.Text();
    }
}

TEST(MetalShaderSource, TextEndsAtItsLengthOrAtANul)
{
    // The length is explicit because a constructor taking only the pointer would stop at the NUL:
    // 23 characters, the NUL, then 25 more make 49.
    const std::string withNul("#pragma entry vertex v\n\0#pragma entry fragment f\n", 49);
    MetalShaderDirectives d;
    ASSERT_TRUE(Scan(withNul, d));
    ASSERT_EQ(d.entries.size(), 1u);

    // Cut inside the second directive: the first one alone, the cut word refused.
    const std::string text = "#pragma entry vertex v\n#pragma entry fragment fshader";
    // Dropping three characters leaves fsha. The object still holds v from the scan before, so a
    // count of two also shows that it was emptied first.
    ASSERT_TRUE(ScanMetalShaderDirectives(text.data(), text.size() - 3, d));
    ASSERT_EQ(d.entries.size(), 2u);
    EXPECT_STREQ(d.entries[1].name.c_str(), "fsha");
    LogCapture log;
    // Ends right after the word fragment, so the directive has no name.
    EXPECT_FALSE(ScanMetalShaderDirectives(text.data(), text.find("fshader") - 1, d));
    EXPECT_TRUE(ScanMetalShaderDirectives(text.data(), 0, d));
    EXPECT_TRUE(d.entries.empty());
}
