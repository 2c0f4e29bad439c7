// The shadow-receiving, meta and realtime-lightmapped entries of the lit
// shaders, as the data builder makes them (the source with its defines, and
// its GLSL ES 1.00 form for the OpenGL ES 2 platform), compile and link in
// Mesa's compiler: ES 2 has no cube shadow samplers and 2D ones only by extension.
#include "Tests/Support/GLESDeviceHarness.h"
#include "Tools/ShaderWriter/ShaderWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
std::string WithDefines(std::string code, const std::vector<std::string>& defines)
{
    std::string lines;
    for (const std::string& define : defines)
        lines += "#define " + define + " 1\n";
    code.insert(code.find('\n') + 1, lines);
    return code;
}

struct Entry
{
    const char* source;
    std::vector<std::string> defines;
};

void ExpectLinkInBothLanguages(const std::vector<Entry>& entries)
{
    GLESDeviceHarness harness;
    harness.Start(16, 16);
    for (const Entry& entry : entries)
    {
        const std::string code = shaderwriter::ReadShaderSource(std::string(VORLA_SOURCE_DIR) + "/Data/Shaders", entry.source);
        ASSERT_FALSE(code.empty()) << entry.source;
        std::string name = entry.source;
        for (const std::string& define : entry.defines)
            name += " " + define;
        const std::string es3 = WithDefines(code, entry.defines);
        EXPECT_NE(harness.MakeProgram(es3), nullptr) << name;
        const std::string es2 = shaderwriter::GlslES100FromES300(es3);
        EXPECT_EQ(es2.rfind("#version 100\n", 0), 0u) << name;
        EXPECT_NE(harness.MakeProgram(es2), nullptr) << name << " as GLSL ES 1.00\n" << es2;
    }
    harness.Stop();
}
} // namespace

TEST(LightShadersGLES, ShadowedEntriesLinkInBothLanguages)
{
    std::vector<Entry> entries = {
        {"Standard.glsl", {"VORLA_BASE_PASS", "VORLA_COLORSPACE_GAMMA", "SHADOWS_SCREEN"}},
        {"Standard.glsl", {"VORLA_BASE_PASS", "VORLA_COLORSPACE_GAMMA", "VERTEXLIGHT_ON", "SHADOWS_SCREEN"}},
        {"Standard.glsl", {"SHADOWS_SCREEN"}},
        {"Standard.glsl", {"SPOT", "SHADOWS_DEPTH"}},
        {"Standard.glsl", {"POINT", "SHADOWS_CUBE"}},
        {"Standard.glsl", {"VORLA_SHADOW_CASTER"}},
    };
    for (const char* source : {"Internal-DeferredShading.glsl", "Internal-PrePassLighting.glsl"})
        for (const char* hdr : {"", "VORLA_HDR_ON"})
            for (const std::vector<std::string>& light :
                 {std::vector<std::string>{"SHADOWS_SCREEN"}, {"SPOT", "SHADOWS_DEPTH"}, {"POINT", "SHADOWS_CUBE"}})
            {
                std::vector<std::string> defines = {"VORLA_LIGHT_PASS"};
                if (*hdr != '\0')
                    defines.push_back(hdr);
                defines.insert(defines.end(), light.begin(), light.end());
                entries.push_back({source, defines});
            }
    ExpectLinkInBothLanguages(entries);
}

// The default diffuse surface's meta pass and its base pass over the
// realtime lightmap, as the data builder makes them.
TEST(LightShadersGLES, MetaAndRealtimeLightmapEntriesLinkInBothLanguages)
{
    ExpectLinkInBothLanguages({
        {"Standard.glsl", {"VORLA_META_PASS"}},
        {"Standard.glsl", {"VORLA_BASE_PASS", "VORLA_COLORSPACE_GAMMA", "DYNAMICLIGHTMAP_ON"}},
        {"Standard.glsl", {"VORLA_BASE_PASS", "VORLA_COLORSPACE_GAMMA", "DYNAMICLIGHTMAP_ON", "DIRLIGHTMAP_COMBINED"}},
        {"Standard.glsl", {"VORLA_BASE_PASS", "VORLA_COLORSPACE_GAMMA", "DYNAMICLIGHTMAP_ON", "SHADOWS_SCREEN"}},
    });
}
