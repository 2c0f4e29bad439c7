#include "Tests/Platform/Metal/MetalTestKit.h"

#include <fstream>

#include "Platform/Metal/MetalNative.h"

namespace metaltest
{
using Libraries = MetalFixture;

namespace
{
// A full-target quad from the vertex id alone.
const char* kQuadVertex = R"(
#ifdef quadVertex
layout(location = 0) out vec2 uv;
void main()
{
    vec2 corner = vec2(gl_VertexIndex & 1, gl_VertexIndex >> 1);
    uv = vec2(corner.x, 1.0 - corner.y);
    gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0);
}
#endif
)";

// Writes the function's SPIR-V words to a file, runs the disassembler on it and returns the text.
// The file name is fixed, so each call overwrites the last one's output. A failing command is
// reported as a test failure, with its error output included because stderr is merged into the
// text.
std::string Disassemble(MTLFunction* function)
{
    const std::string path = std::string(getenv("HOME")) + "/function.spv";
    std::ofstream out(path, std::ios::binary);
    const std::vector<uint32_t>& words = function->native()->spirv;
    out.write(reinterpret_cast<const char*>(words.data()), std::streamsize(words.size() * 4));
    // Closed before the command starts, so that the disassembler finds the whole module on disk.
    out.close();
    int status = -1;
    const std::string text = RunCommand(std::string(VORLA_SPIRV_DIS) + " " + path + " 2>&1", &status);
    EXPECT_EQ(0, status) << text;
    return text;
}
} // namespace

TEST_F(Libraries, EachDeclaredEntryIsAFunctionOfItsKind)
{
    MTLLibrary* library = Compile(std::string("#pragma entry vertex quadVertex\n#pragma entry fragment paint\n") +
        kQuadVertex + "#ifdef paint\nlayout(location = 0) out vec4 c;\nvoid main() { c = vec4(1.0); }\n#endif\n");
    ASSERT_NE(nullptr, library);
    // The names must come back in the order of the entry lines.
    EXPECT_EQ((std::vector<std::string>{"quadVertex", "paint"}), library->functionNames());
    MTLFunction* vertex = library->newFunctionWithName("quadVertex");
    MTLFunction* fragment = library->newFunctionWithName("paint");
    ASSERT_NE(nullptr, vertex);
    ASSERT_NE(nullptr, fragment);
    EXPECT_EQ(MTLFunctionTypeVertex, vertex->functionType());
    EXPECT_EQ(MTLFunctionTypeFragment, fragment->functionType());
    EXPECT_STREQ("paint", fragment->name());
    // An unknown name gives null, so there is nothing to release.
    EXPECT_EQ(nullptr, library->newFunctionWithName("missing"));
    vertex->release();
    fragment->release();
    library->release();
}

TEST_F(Libraries, ErrorsComeBackWithTheCompilersLinesAndNoLibrary)
{
    struct Case
    {
        const char* source;
        const char* reasonContains;
    } cases[] = {
        {"#pragma entry fragment broken\n\nvoid main() { undefinedName = 1.0; }\n", "3:"},
        {"void main() {}\n", "no '#pragma entry'"},
        // Entry lines that name nothing (or no identifier) declare no function.
        {"#pragma entry fragment\nvoid main() {}\n", "names no function"},
        {"#pragma entry fragment a:1\nvoid main() {}\n", "names no function"},
        {"#pragma entry geometry g\nvoid main() {}\n", "names no function"},
        {"#pragma entry fragment f\nlayout(binding = 40) uniform B { vec4 v; };\nlayout(location = 0) out vec4 c;\n"
         "void main() { c = v; }\n", "beyond the Metal slots"},
    };
    for (const Case& c : cases)
    {
        std::string error;
        MTLLibrary* library = Compile(c.source, &error);
        EXPECT_EQ(nullptr, library) << c.source;
        EXPECT_NE(std::string::npos, error.find(c.reasonContains)) << error;
        // The expectation above does not stop the test, so a library returned against it is still
        // released.
        Release(library);
    }
}

TEST_F(Libraries, BindingsMoveToTheStageAndKindRangesOfTheOneSet)
{
    MTLLibrary* library = Compile(R"(
#pragma entry fragment sampleIt
layout(binding = 2) uniform texture2D image;
layout(binding = 5) uniform sampler pick;
layout(binding = 4) uniform Globals { vec4 tint; };
layout(location = 0) out vec4 c;
void main() { c = tint * texture(sampler2D(image, pick), vec2(0.5)); }
)");
    ASSERT_NE(nullptr, library);
    MTLFunction* function = library->newFunctionWithName("sampleIt");
    const std::string text = Disassemble(function);
    // Fragment range 128; textures +32, samplers +64, buffers +0.
    EXPECT_NE(std::string::npos, text.find("OpDecorate %image Binding " + std::to_string(128 + 32 + 2))) << text;
    // With the offsets added, the image at 2 lands on 162, the sampler at 5 on 197 and the uniform
    // block at 4 on 132. Separate ranges let a texture, a sampler and a buffer share a Metal index
    // without meeting in the one set.
    EXPECT_NE(std::string::npos, text.find("OpDecorate %pick Binding " + std::to_string(128 + 64 + 5))) << text;
    // The block has no instance name, so only the number is looked for.
    EXPECT_NE(std::string::npos, text.find("Binding " + std::to_string(128 + 4))) << text;
    EXPECT_EQ(std::string::npos, text.find("DescriptorSet 1")) << text;
    function->release();
    library->release();
}

TEST_F(Libraries, TextBeforeTheSourceReachesTheCompilerAsGiven)
{
    // The remap defines lead the source; the function reads them.
    MTLLibrary* library = Compile(std::string("#define XLT_REMAP_I {0,1,2,3,4,5,6,7}\n#define XLT_REMAP_O {7,6,5,4,3,2,1,0}\n") +
        "#pragma entry vertex quadVertex\n#pragma entry fragment remapped\n" + kQuadVertex + R"(
#ifdef remapped
const int outputs[8] = XLT_REMAP_O;
layout(location = 0) out vec4 c;
void main() { c = vec4(float(outputs[0]) / 255.0, float(outputs[1]) / 255.0, 0.0, 1.0); }
#endif
)");
    ASSERT_NE(nullptr, library);
    MTLTexture* target = NewTexture(MTLPixelFormatRGBA8Unorm, 4, 4);
    MTLRenderPipelineState* pipeline = Pipeline(library, "quadVertex", "remapped", MTLPixelFormatRGBA8Unorm);
    ASSERT_NE(nullptr, pipeline);
    MTLCommandBuffer* cb = queue->commandBuffer();
    MTLRenderCommandEncoder* encoder = cb->renderCommandEncoderWithDescriptor(ColorPass(target, MTLLoadActionClear));
    encoder->setRenderPipelineState(pipeline);
    // No vertex buffer is bound: indices 0 to 3 give the corners (0, 0), (1, 0), (0, 1) and (1,
    // 1), which the strip joins into a full quad.
    encoder->drawPrimitives(MTLPrimitiveTypeTriangleStrip, 0, 4);
    EndAndRun(encoder, cb);
    const std::vector<uint8_t> pixels = ReadRGBA8(target);
    EXPECT_EQ(7, pixels[0]);
    EXPECT_EQ(6, pixels[1]);
    pipeline->release();
    target->release();
    library->release();
}

// Separate textures and samplers at Metal indices, and a constant sampler
// named in the source, both read a 4 x 4 image onto 8 x 8 as numpy's
// nearest upscale.
TEST_F(Libraries, TexturesAndSamplersBindAtTheirMetalIndices)
{
    MTLLibrary* library = Compile(std::string("#pragma entry vertex quadVertex\n#pragma entry fragment separate\n"
                                              "#pragma entry fragment constant\n#pragma sampler constantPick filter=nearest address=clamp\n") +
        kQuadVertex + R"(
#ifndef quadVertex
layout(location = 0) in vec2 uv;
layout(location = 0) out vec4 c;
#endif
#ifdef separate
layout(binding = 2) uniform texture2D image;
layout(binding = 1) uniform sampler pick;
void main() { c = texture(sampler2D(image, pick), uv); }
#endif
#ifdef constant
layout(binding = 3) uniform sampler2D constantPick;
void main() { c = texture(constantPick, uv); }
#endif
)");
    ASSERT_NE(nullptr, library);
    uint8_t texels[4 * 4 * 4];
    // Red alone tells the 16 texels apart, and the other channels vary differently, so swapped
    // channels show up too. Texel 3 is 48, 207, 111, 255.
    for (int i = 0; i < 16; ++i)
    {
        texels[i * 4 + 0] = uint8_t(i * 16);
        texels[i * 4 + 1] = uint8_t(255 - i * 16);
        texels[i * 4 + 2] = uint8_t((i * 37) & 255);
        texels[i * 4 + 3] = 255;
    }
    MTLTexture* image = NewTexture(MTLPixelFormatRGBA8Unorm, 4, 4, 1, MTLTextureUsageShaderRead);
    image->replaceRegion(MTLRegionMake2D(0, 0, 4, 4), 0, texels, 16);
    MTLSamplerDescriptor* sd = MTLSamplerDescriptor::New();
    MTLSamplerState* nearest = device->newSamplerStateWithDescriptor(sd);
    sd->release();

    std::string script = "import numpy as np\nt = np.array([";
    for (uint8_t v : texels)
        script += std::to_string(v) + ",";
    // Repeating each row and then each column twice is the nearest upscale from 4 x 4 to 8 x 8.
    script += "], dtype=np.uint8).reshape(4, 4, 4)\nprint(' '.join(map(str, t.repeat(2, 0).repeat(2, 1).ravel())))\n";
    std::istringstream expectedText(Numpy(script));
    std::vector<int> expected;
    for (int v; expectedText >> v;)
        expected.push_back(v);
    // The loop above stops at the first thing that is not a number, so a short or broken output is
    // caught here, before expected is indexed.
    ASSERT_EQ(size_t(8 * 8 * 4), expected.size());

    for (const char* fragment : {"separate", "constant"})
    {
        MTLTexture* target = NewTexture(MTLPixelFormatRGBA8Unorm, 8, 8);
        MTLRenderPipelineState* pipeline = Pipeline(library, "quadVertex", fragment, MTLPixelFormatRGBA8Unorm);
        ASSERT_NE(nullptr, pipeline) << fragment;
        MTLCommandBuffer* cb = queue->commandBuffer();
        MTLRenderCommandEncoder* encoder =
            cb->renderCommandEncoderWithDescriptor(ColorPass(target, MTLLoadActionClear));
        encoder->setRenderPipelineState(pipeline);
        // The index follows the binding in each shader: 2 for the separate image, 3 for the
        // combined one. The sampler set next matters only to the first, as the other brings its
        // own.
        encoder->setFragmentTexture(image, std::string(fragment) == "separate" ? 2 : 3);
        encoder->setFragmentSamplerState(nearest, 1);
        encoder->drawPrimitives(MTLPrimitiveTypeTriangleStrip, 0, 4);
        EndAndRun(encoder, cb);
        const std::vector<uint8_t> pixels = ReadRGBA8(target);
        // Nearest sampling blends nothing, so bytes must match exactly. Pixel (5, 2) samples at
        // 5.5 / 8 and 2.5 / 8, which fall in texel (2, 1).
        for (size_t i = 0; i < pixels.size(); ++i)
            ASSERT_EQ(expected[i], pixels[i]) << fragment << " byte " << i;
        pipeline->release();
        target->release();
    }
    nearest->release();
    image->release();
    library->release();
}
} // namespace metaltest
