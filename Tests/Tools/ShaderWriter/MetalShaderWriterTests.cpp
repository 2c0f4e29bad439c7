/*
 * Checks the Metal shader writer from source text to stored bytes. The first half runs
 * ReflectMetalFunction over the project's shader sources and compares its layout with what
 * glslangValidator and spirv-dis report for the same text, both as written and with single
 * keywords defined. A table of small declarations then covers what reflection refuses and how it
 * numbers offsets and samplers. The last two tests build stored programs and read them back, once
 * through the shader layer's loader and once through a Python script, so writer and reader can't
 * share a mistake unnoticed. The external tools must be on the path for the comparisons to pass.
 */
#include "Tools/ShaderWriter/MetalShaderWriter.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/metal/GpuProgramMetal.h"
#include "Runtime/GfxDevice/metal/MetalShaderSource.h"
#include "Runtime/Shaders/GpuProgramData.h"
#include "Runtime/Shaders/SerializedSubProgram.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/Support/RunCommand.h"
#include "Tests/Support/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

namespace
{
// The source directory comes in as a macro from the build, so the tests read the shaders of the
// source tree whatever the working directory is.
const std::string kSources = std::string(VORLA_SOURCE_DIR) + "/Data/Shaders";

// The half of a comparison that comes from glslang, keyed by name so that the order in which
// either side lists things does not matter.
struct GlslangView
{
    std::map<std::string, std::pair<int, int>> blocks; // name: size, binding
    std::map<std::string, int> members;                // name: offset
    std::map<std::string, int> opaque;                 // name: binding
    std::map<std::string, int> locations;              // input name: location
};

// What glslang makes of the function: its reflection and the SPIR-V decorations.
bool CompileWithGlslang(const std::string& folder, const std::string& text, const char* stage, const std::string& entry,
                        GlslangView& view)
{
    const std::string source = folder + "/function.glsl", spirv = folder + "/function.spv";
    // The stream is a temporary, destroyed at the end of this statement, so the text is flushed
    // and the file closed before the validator opens it.
    std::ofstream(source) << text;
    int status = 0;
    // The entry name is defined as a macro with -D, which is how one text holding several
    // functions is narrowed to one: the parts under #ifdef of that name stay in. The -l and -q
    // options link the stage and print its reflection, while -V and -o write the SPIR-V that is
    // disassembled next.
    const std::string reflection = RunCommand("glslangValidator --glsl-version 450 -V -S " + std::string(stage) + " -D" +
                                                  entry + " -l -q -o " + spirv + " " + source,
                                              &status);
    if (status != 0)
        return false;
    const std::string disassembly = RunCommand("spirv-dis --no-color " + spirv, &status);
    if (status != 0)
        return false;

    std::istringstream lines(reflection);
    std::string section;
    // Captures name, offset, size and binding. The name must consist of word characters up to the
    // colon, so lines for names with brackets or dots, such as an array element, do not match and
    // stay out of the view.
    const std::regex entryLine(R"(^(\w+): offset (-?\d+), type \w+, size (\d+), index -?\d+, binding (-?\d+))");
    for (std::string line; std::getline(lines, line);)
    {
        std::smatch m;
        // A line ending in a colon is a section heading. The same entry format serves several
        // sections, so the latest heading decides which map an entry goes into.
        if (!line.empty() && line.back() == ':')
            section = line;
        else if (std::regex_search(line, m, entryLine))
        {
            const int offset = std::stoi(m[2]), size = std::stoi(m[3]), binding = std::stoi(m[4]);
            // Members of blocks and opaque objects share one section and are told apart by offset:
            // a member has one of 0 or more, whereas a texture or sampler has a negative one and
            // only its binding counts.
            if (section == "Uniform block reflection:")
                view.blocks[m[1]] = {size, binding};
            else if (section == "Uniform reflection:" && offset >= 0)
                view.members[m[1]] = offset;
            else if (section == "Uniform reflection:")
                view.opaque[m[1]] = binding;
        }
    }
    // Names by id, then the decorations of those ids.
    std::map<std::string, std::string> names;
    // SPIR-V places all names ahead of all decorations, so one pass is enough: by the time a
    // Location decoration is met, the name for its id is already in the map. Outputs carry
    // locations as well, so the map holds more than inputs.
    const std::regex nameLine(R"(OpName (%\w+) \"(\w+)\")");
    const std::regex decoration(R"(OpDecorate (%\w+) Location (\d+))");
    std::istringstream spirvLines(disassembly);
    for (std::string line; std::getline(spirvLines, line);)
    {
        std::smatch m;
        if (std::regex_search(line, m, nameLine))
            names[m[1]] = m[2];
        else if (std::regex_search(line, m, decoration))
            view.locations[names[m[1]]] = std::stoi(m[2]);
    }
    return true;
}

const char* GlslangStage(MetalFunctionStage stage)
{
    return stage == MetalFunctionStage::kVertex ? "vert" : stage == MetalFunctionStage::kFragment ? "frag" : "comp";
}
// The writer's layout of the function against glslang's for the same text.
void CompareWithGlslang(const std::string& folder, const std::string& text, const MetalShaderEntry& entry,
                        const std::string& what)
{
    // The fatal checks here leave only this function. The loops that call it go on with the next
    // entry, so one run can report several functions that differ.
    shaderwriter::MetalFunctionLayout layout;
    ASSERT_TRUE(shaderwriter::ReflectMetalFunction(text, entry.name.c_str(), layout)) << what;
    GlslangView glslang;
    ASSERT_TRUE(CompileWithGlslang(folder, text, GlslangStage(entry.stage), entry.name.c_str(), glslang)) << what;

    // The loop below looks up just the writer's blocks in glslang's list. Comparing the counts
    // also catches a block that glslang has and the writer missed.
    EXPECT_EQ(layout.blocks.size(), glslang.blocks.size()) << what;
    for (const shaderwriter::MetalBlock& block : layout.blocks)
    {
        // Fatal, because the indexing on the next lines would otherwise add an empty entry and
        // report a size and binding of 0 instead of a missing block.
        ASSERT_EQ(glslang.blocks.count(block.name), 1u) << what << " " << block.name;
        EXPECT_EQ(int(block.size), glslang.blocks[block.name].first) << what << " " << block.name;
        EXPECT_EQ(block.binding, glslang.blocks[block.name].second) << what << " " << block.name;
        for (const shaderwriter::MetalBlockMember& member : block.members)
        {
            // Members absent from the parsed reflection have no offset to compare and are passed
            // over. The loop after this one covers the opposite direction.
            if (glslang.members.count(member.name) != 0)
            {
                EXPECT_EQ(int(member.offset), glslang.members[member.name]) << what << " " << member.name;
            }
        }
    }
    // Each member glslang lists must be in one of the writer's blocks. The block is not checked,
    // since the view keys members by their name alone.
    for (const auto& [name, offset] : glslang.members)
    {
        bool found = false;
        for (const shaderwriter::MetalBlock& block : layout.blocks)
            for (const shaderwriter::MetalBlockMember& member : block.members)
                found = found || member.name == name;
        EXPECT_TRUE(found) << what << " " << name;
    }
    for (const shaderwriter::MetalTexture& texture : layout.textures)
    {
        if (glslang.opaque.count(texture.name) != 0)
        {
            EXPECT_EQ(texture.binding, glslang.opaque[texture.name]) << what << " " << texture.name;
        }
        // A separate sampler named after the texture, else the combined one's own binding.
        const std::string separate = "sampler" + texture.name;
        // A negative sampler means the layout binds none, so there is nothing to compare. For a
        // texture named _A the separate sampler would be sampler_A; without one, a combined
        // sampler has a single binding that serves as both texture and sampler.
        if (texture.sampler >= 0 && glslang.opaque.count(separate) != 0)
        {
            EXPECT_EQ(texture.sampler, glslang.opaque[separate]) << what << " " << texture.name;
        }
        else if (texture.sampler >= 0 && glslang.opaque.count(texture.name) != 0)
        {
            EXPECT_EQ(texture.sampler, glslang.opaque[texture.name]) << what << " " << texture.name;
        }
    }
    for (const shaderwriter::MetalVertexInput& input : layout.inputs)
        EXPECT_EQ(input.location, glslang.locations[input.name]) << what << " " << input.name;
    // The location map of a vertex function also holds its outputs, so the in_ prefix picks out
    // the vertex inputs, each of which the writer must have found.
    if (entry.stage == MetalFunctionStage::kVertex)
        for (const auto& [name, location] : glslang.locations)
            if (name.rfind("in_", 0) == 0)
            {
                bool found = false;
                for (const shaderwriter::MetalVertexInput& input : layout.inputs)
                    found = found || input.name == name;
                EXPECT_TRUE(found) << what << " " << name;
            }
}
} // namespace

// Offsets, sizes, bindings and locations the writer stores are those glslang
// gives the same function.
TEST(MetalShaderWriter, EveryFunctionOfTheSourcesReflectsAsGlslangCompilesIt)
{
    const std::string folder = MakeTestFolder("metal-reflect");
    ASSERT_FALSE(folder.empty());
    // Files are picked up by their ending, so a new .metal file in the folder is covered without a
    // change here.
    const std::vector<std::string> files = FilesEndingWith(kSources, ".metal");
    int functions = 0;
    for (const std::string& file : files)
    {
        // The search from position 0 makes this a test for the prefix; files starting with
        // Include- are not checked as shaders by themselves.
        if (file.rfind("Include-", 0) == 0)
            continue;
        const std::string text = shaderwriter::ReadShaderSource(kSources, file);
        ASSERT_FALSE(text.empty()) << file;
        MetalShaderDirectives directives;
        ASSERT_TRUE(ScanMetalShaderDirectives(text.data(), text.size(), directives)) << file;
        // The directives list the functions the text declares. Each is compared on its own, with
        // the same text but a different entry name.
        for (const MetalShaderEntry& entry : directives.entries)
        {
            CompareWithGlslang(folder, text, entry, file + " " + entry.name.c_str());
            ++functions;
        }
    }
    // An empty folder or a wrong path would run no comparison at all and pass, so at least one
    // function must have been seen.
    EXPECT_GT(functions, 0);
}

// Keywords change what a function declares: each one the sources test, on
// its own, as a variant defines it.
TEST(MetalShaderWriter, KeywordVariantsReflectAsGlslangCompilesThem)
{
    const std::string folder = MakeTestFolder("metal-keywords");
    ASSERT_FALSE(folder.empty());
    // Takes the first name after #ifdef, #if defined or #elif defined, with or without a
    // parenthesis. A condition on two names, such as defined(A) || defined(B), yields A only, and
    // #ifndef is not matched.
    const std::regex keyword(R"(#\s*(?:ifdef|if defined|elif defined)\s*\(?\s*(\w+))");
    for (const char* file : {"UI-Default.metal", "Text-DistanceField.metal", "Standard.metal"})
    {
        const std::string text = shaderwriter::ReadShaderSource(kSources, file);
        ASSERT_FALSE(text.empty()) << file;
        MetalShaderDirectives directives;
        ASSERT_TRUE(ScanMetalShaderDirectives(text.data(), text.size(), directives)) << file;
        std::set<std::string> keywords;
        // Entry names are tested with #ifdef too but select the function, so defining one as a
        // keyword would mix two functions; they are left out along with names starting with XLT_.
        // The set keeps a keyword tested in several places from being run more than once.
        for (std::sregex_iterator it(text.begin(), text.end(), keyword), end; it != end; ++it)
            if (directives.FindEntry((*it)[1].str().c_str()) == nullptr && (*it)[1].str().rfind("XLT_", 0) != 0)
                keywords.insert((*it)[1]);
        // Without this, an expression that matched nothing would let the file pass with no variant
        // compared.
        EXPECT_FALSE(keywords.empty()) << file;
        for (const std::string& name : keywords)
        {
            // The define goes ahead of the whole text so that every condition in it sees the
            // keyword.
            const std::string variant = "#define " + name + " 1\n" + text;
            for (const MetalShaderEntry& entry : directives.entries)
                CompareWithGlslang(folder, variant, entry, std::string(file) + " " + name + " " + entry.name.c_str());
        }
    }
}

TEST(MetalShaderWriter, DeclarationsTheDeviceCannotFillAreRefused)
{
    // Each declaration is placed inside the part that belongs to f and closed by an empty main, so
    // the declaration is the only thing that differs between cases.
    const std::string head = "#pragma entry fragment f\n#ifdef f\n";
    // The first four break on std140 layout: a float after a vec3 moves into its last four bytes,
    // at offset 12, while elements of float and vec2 arrays and columns of a mat3 are spaced 16
    // bytes apart. The next three lack a binding, and the last is a uniform outside any block.
    const char* const cases[] = {
        "layout(std140, set = 0, binding = 0) uniform B { vec3 a; float b; };\n",
        "layout(std140, set = 0, binding = 0) uniform B { float a[4]; };\n",
        "layout(std140, set = 0, binding = 0) uniform B { vec2 a[2]; };\n",
        "layout(std140, set = 0, binding = 0) uniform B { mat3 a; };\n",
        "layout(std140) uniform B { vec4 a; };\n",
        "uniform texture2D t;\n",
        "layout(set = 0) uniform sampler s;\n",
        "uniform vec4 loose;\n",
    };
    for (const char* declaration : cases)
    {
        shaderwriter::MetalFunctionLayout layout;
        EXPECT_FALSE(shaderwriter::ReflectMetalFunction(head + declaration + "void main() {}\n#endif\n", "f", layout))
            << declaration;
    }
    // A vertex input needs a name the writer knows; having a location is not enough.
    shaderwriter::MetalFunctionLayout layout;
    EXPECT_FALSE(shaderwriter::ReflectMetalFunction(
        "#pragma entry vertex v\nlayout(location = 0) in vec4 in_WHATEVER;\nvoid main() {}\n", "v", layout));
    // The text declares an entry f but no g, and asking for an undeclared function fails instead
    // of giving an empty layout.
    EXPECT_FALSE(shaderwriter::ReflectMetalFunction(head + "void main() {}\n#endif\n", "g", layout));
    // A vec3 followed by a 16-byte aligned member is fine; the other stage's
    // declarations are not the function's; a constant sampler is not bound.
    ASSERT_TRUE(shaderwriter::ReflectMetalFunction(
        "#pragma entry vertex v\n#pragma entry fragment f\n#pragma sampler _C filter=nearest\n"
        "#ifdef v\nlayout(std140, binding = 2) uniform VB { mat4 m; };\n#endif\n"
        "#ifdef f\nlayout(std140, binding = 0) uniform B { vec3 a; vec4 b; float c; /* x */ int d; };\n"
        "layout(binding = 0) uniform texture2D _A;\nlayout(binding = 3) uniform sampler sampler_A;\n"
        "layout(binding = 1) uniform lowp samplerCube _B;\nlayout(binding = 2) uniform sampler2D _C;\n"
        "void main() {}\n#endif\n",
        "f", layout));
    // VB belongs to v alone, so one block remains. By std140, a takes bytes 0 to 11, b must start
    // on a multiple of 16 and lands at 16, c follows at 32 and d at 36. The size is where d ends,
    // 40, not rounded up to 48. The comment between c and d must not be read as a member.
    ASSERT_EQ(layout.blocks.size(), 1u);
    ASSERT_EQ(layout.blocks[0].members.size(), 4u);
    EXPECT_EQ(layout.blocks[0].members[1].offset, 16u);
    EXPECT_EQ(layout.blocks[0].members[3].offset, 36u);
    EXPECT_EQ(layout.blocks[0].members[3].type, 1u);
    EXPECT_EQ(layout.blocks[0].size, 40u);
    ASSERT_EQ(layout.textures.size(), 3u);
    EXPECT_EQ(layout.textures[0].sampler, 3);
    EXPECT_EQ(layout.textures[1].dimension, 4);
    EXPECT_EQ(layout.textures[1].sampler, 1);
    EXPECT_EQ(layout.textures[2].binding, 2);
    EXPECT_EQ(layout.textures[2].sampler, -1);
}

// The stored entries read back through the shader layer's reader, and the
// program blob inside splits into the entry name and the whole source.
TEST(MetalShaderWriter, StoredEntriesCarryTheBlobAndTheParameterLists)
{
    const std::string text = shaderwriter::ReadShaderSource(kSources, "Internal-Font.metal");
    ASSERT_FALSE(text.empty());
    // Two variants of one shader, the second with a keyword, still end up under a single platform.
    ShaderPlatformBlobs* blobs = shaderwriter::CompressForMetal({{{}, text}, {{"KEYWORD_B"}, text}});
    ASSERT_NE(blobs, nullptr);
    ASSERT_EQ(blobs->platforms.size(), 1u);
    EXPECT_EQ(blobs->platforms[0], shaderwriter::kMetalPlatform);
    // The returned blobs belong to the caller and are freed under the shader memory label, like
    // the loaded programs further down.
    VORLA_DELETE(blobs, kMemShader);

    // Both functions come from one text, so each needs its own reflection; the stored entries then
    // carry the same source but different names and parameter lists.
    shaderwriter::MetalFunctionLayout vertexLayout, fragmentLayout;
    ASSERT_TRUE(shaderwriter::ReflectMetalFunction(text, "VERTEX", vertexLayout));
    ASSERT_TRUE(shaderwriter::ReflectMetalFunction(text, "FRAGMENT", fragmentLayout));
    const std::vector<uint8_t> vertex =
        shaderwriter::MetalProgramEntry(shaderwriter::kMetalVertexProgramType, {}, "VERTEX", text, vertexLayout);
    const std::vector<uint8_t> fragment =
        shaderwriter::MetalProgramEntry(shaderwriter::kMetalFragmentProgramType, {"K"}, "FRAGMENT", text, fragmentLayout);

    size_t codeOffset = 0;
    // The loader gets the start and end of the bytes and hands back a program that this test has
    // to delete. A null result means the entry could not be read, so it is checked before any
    // field.
    Lumaq::SerializedSubProgram* v = Lumaq::LoadGpuProgramFromData(vertex.data(), vertex.data() + vertex.size(), codeOffset);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->m_GpuProgramType, 23);
    const MetalProgramBlobParts parts = SplitMetalProgramBlob(v->m_ProgramCode.data(), v->m_ProgramCode.size());
    EXPECT_STREQ(parts.entryName.c_str(), "VERTEX");
    // Fatal, since the source pointer and length are used right after.
    ASSERT_TRUE(parts.hasSource);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(parts.source), parts.sourceLength), text);
    // Position, colour and first UVs at attributes 0, 2 and 3.
    EXPECT_EQ(v->m_Channels.m_SourceMap, (1 << 0) | (1 << 2) | (1 << 3));
    ASSERT_EQ(v->m_Channels.m_Channels.size(), 3u);
    // The channel list follows the attributes in use, so index 1 is attribute 2, the colour. Its
    // target is the attribute number plus 12, here 14.
    EXPECT_EQ(v->m_Channels.m_Channels[1].source, 2);
    EXPECT_EQ(v->m_Channels.m_Channels[1].target, 12 + 2);
    ASSERT_EQ(v->m_ConstantBuffers.size(), 1u);
    EXPECT_STREQ(v->m_ConstantBuffers[0].m_Name.c_str(), "VGlobals");
    // Two 4x4 float matrices of 64 bytes each give 128, which puts the second at offset 64.
    EXPECT_EQ(v->m_ConstantBuffers[0].m_Size, 128);
    ASSERT_EQ(v->m_ConstantBuffers[0].m_MatrixParams.size(), 2u);
    EXPECT_EQ(v->m_ConstantBuffers[0].m_MatrixParams[1].m_Index, 64);
    EXPECT_EQ(v->m_ConstantBuffers[0].m_MatrixParams[1].m_RowCount, 4);
    ASSERT_EQ(v->m_ConstantBufferBindings.size(), 1u);
    EXPECT_EQ(v->m_ConstantBufferBindings[0].m_Index, 0);
    // Parameters inside a constant buffer are listed with that buffer only, so the program's own
    // lists stay empty.
    EXPECT_TRUE(v->m_MatrixParams.empty() && v->m_VectorParams.empty());
    VORLA_DELETE(v, kMemShader);

    Lumaq::SerializedSubProgram* f =
        Lumaq::LoadGpuProgramFromData(fragment.data(), fragment.data() + fragment.size(), codeOffset);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->m_GpuProgramType, 24);
    ASSERT_EQ(f->m_ConstantBuffers.size(), 1u);
    // The fragment block holds one four-component vector, which is stored as a vector parameter,
    // unlike the matrices of the vertex block.
    ASSERT_EQ(f->m_ConstantBuffers[0].m_VectorParams.size(), 1u);
    EXPECT_EQ(f->m_ConstantBuffers[0].m_VectorParams[0].m_Dim, 4);
    ASSERT_EQ(f->m_TextureParams.size(), 1u);
    EXPECT_STREQ(f->m_TextureParams[0].m_Name.c_str(), "_MainTex");
    EXPECT_EQ(f->m_TextureParams[0].m_Index, 0);
    EXPECT_EQ(f->m_TextureParams[0].m_SamplerIndex, 0);
    EXPECT_EQ(f->m_TextureParams[0].m_Dim, 2);
    VORLA_DELETE(f, kMemShader);
}

// The three platforms of a shader whose variants carry Metal text, read by
// an independent struct reader: vertex functions first, then fragment ones,
// each with its keywords, blob and parameter lists.
TEST(MetalShaderWriter, AShaderWithMetalVariantsStoresTheMetalPlatformAfterBothOpenGLESOnes)
{
    const std::string glsl = shaderwriter::ReadShaderSource(kSources, "Internal-Font.glsl");
    const std::string metal = shaderwriter::ReadMetalSourceBeside(kSources, "Internal-Font.glsl");
    ASSERT_FALSE(glsl.empty());
    ASSERT_FALSE(metal.empty());
    // A shader without a .metal file beside it reads as empty text and not as an error.
    EXPECT_TRUE(shaderwriter::ReadMetalSourceBeside(kSources, "Internal-Missing.glsl").empty());
    // The added line is 20 characters long, so the source lengths in the decoded output show which
    // variant's text each entry holds.
    const std::string keyed = "#define VORLA_KEY 1\n" + metal;
    ShaderPlatformBlobs* blobs = shaderwriter::CompressForGLES({{{}, glsl, metal}, {{"VORLA_KEY"}, glsl, keyed}});
    ASSERT_NE(blobs, nullptr);

    const std::string folder = MakeTestFolder("metal-section");
    const std::string path = folder + "/sections.bin";
    {
        // The inner scope closes the file before the script opens it. It starts with the number of
        // platforms and four words for each, 13 words or 52 bytes for three platforms, followed by
        // the compressed data that the offsets refer to.
        std::ofstream file(path, std::ios::binary);
        auto word = [&](uint32_t v) { file.write(reinterpret_cast<const char*>(&v), 4); };
        word(uint32_t(blobs->platforms.size()));
        for (size_t i = 0; i < blobs->platforms.size(); ++i)
        {
            word(blobs->platforms[i]);
            word(blobs->offsets[i]);
            word(blobs->compressedLengths[i]);
            word(blobs->decompressedLengths[i]);
        }
        file.write(reinterpret_cast<const char*>(blobs->compressedBlob.data()), std::streamsize(blobs->compressedBlob.size()));
    }
    VORLA_DELETE(blobs, kMemShader);
    // Starts as a failure, so a status that was not set can't pass for success.
    int status = -1;
    const std::string decoded = RunCommand("/usr/bin/python3 " + std::string(VORLA_SOURCE_DIR) +
                                               "/Tests/Tools/ShaderWriter/decode_metal_section.py " + path,
                                           &status);
    ASSERT_EQ(status, 0) << decoded;
    // The lengths are taken from the texts at run time, so editing the shader's code does not by
    // itself break the expected output.
    const std::string n = std::to_string(metal.size()), k = std::to_string(keyed.size());
    // Within a stage the entries keep the order of the variants passed in, with "-" standing for
    // no keywords or no inputs. The map value 13 is 1 + 4 + 8, the bits of attributes 0, 2 and 3,
    // and the inputs pair each with its target, 12 higher. Each entry lists an unnamed buffer of
    // size 0 ahead of its real one. Comparing the whole output as one string also catches an extra
    // entry or parameter, which checks on single fields would miss.
    const std::string expected =
        "platforms 9 5 14\n"
        "entry 0 type 23 name VERTEX keywords - source " + n + " map 13 inputs 0:12,2:14,3:15\n"
        "  buffer '' 0 \n"
        "  buffer 'VGlobals' 128 vorla_ObjectToWorld@0:0,4,4,1,0 vorla_MatrixVP@64:0,4,4,1,0\n"
        "  resource VGlobals kind 1 index 0 extra 0\n"
        "entry 1 type 23 name VERTEX keywords VORLA_KEY source " + k + " map 13 inputs 0:12,2:14,3:15\n"
        "  buffer '' 0 \n"
        "  buffer 'VGlobals' 128 vorla_ObjectToWorld@0:0,4,4,1,0 vorla_MatrixVP@64:0,4,4,1,0\n"
        "  resource VGlobals kind 1 index 0 extra 0\n"
        "entry 2 type 24 name FRAGMENT keywords - source " + n + " map 0 inputs -\n"
        "  buffer '' 0 \n"
        "  buffer 'FGlobals' 16 _Color@0:0,1,4,0,0\n"
        "  resource _MainTex kind 0 index 0 extra 2 multisampled 0\n"
        "  resource FGlobals kind 1 index 0 extra 0\n"
        "entry 3 type 24 name FRAGMENT keywords VORLA_KEY source " + k + " map 0 inputs -\n"
        "  buffer '' 0 \n"
        "  buffer 'FGlobals' 16 _Color@0:0,1,4,0,0\n"
        "  resource _MainTex kind 0 index 0 extra 2 multisampled 0\n"
        "  resource FGlobals kind 1 index 0 extra 0\n";
    EXPECT_EQ(decoded, expected);
}
