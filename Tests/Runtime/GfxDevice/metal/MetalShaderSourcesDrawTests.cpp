// The stored Metal programs of the shader sources, made as the program
// factory makes them and drawn on the stand-in's device: what they draw
// against numpy, remapped outputs included.
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/metal/GpuProgramMetal.h"
#include "Runtime/GfxDevice/metal/MetalShaderSource.h"
#include "Tests/Platform/Metal/MetalTestKit.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/TempFolder.h"
#include "Tools/ShaderWriter/MetalShaderWriter.h"

#include <sstream>

namespace
{
using namespace metaltest;

const std::string kSources = std::string(VORLA_SOURCE_DIR) + "/Data/Shaders";

// Holds one vertex and one fragment program for a test: MakePrograms fills them, PipelineFor
// builds pipelines from them and TearDown destroys them.
struct MetalSourceDraw : MetalFixture
{
    GpuProgramMetal* vertex = nullptr;
    GpuProgramMetal* fragment = nullptr;

    // The source's two functions as the program factory makes them from the
    // writer's blobs.
    void MakePrograms(const char* file)
    {
        const std::string text = shaderwriter::ReadShaderSource(kSources, file);
        ASSERT_FALSE(text.empty());
        const std::vector<uint8_t> v = shaderwriter::MetalProgramBlob("VERTEX", text);
        const std::vector<uint8_t> f = shaderwriter::MetalProgramBlob("FRAGMENT", text);
        // Without errors or warnings: either would put the whole source in the log.
        LogCapture log;
        // The capture spans both creations, so one check covers them.
        vertex = CreateMetalShaderLumaq(device, kShaderGpuProgramMetalVS, v.data(), v.size());
        fragment = CreateMetalShaderLumaq(device, kShaderGpuProgramMetalFS, f.data(), f.size());
        EXPECT_TRUE(log.Text().empty()) << log.Text();
        ASSERT_TRUE(vertex->IsSupported());
        ASSERT_TRUE(fragment->IsSupported());
    }
    void TearDown() override
    {
        // A test that stops before both programs are made leaves a pointer null. The programs go
        // before the base class's own tear-down, since they were made with its device.
        if (vertex != nullptr)
            VORLA_DELETE(vertex, kMemGfxDevice);
        if (fragment != nullptr)
            VORLA_DELETE(fragment, kMemGfxDevice);
        MetalFixture::TearDown();
    }

    // Colour attachment `attachment` of `count`, all RGBA8; the others write nothing.
    MTLRenderPipelineState* PipelineFor(const MetalIORemapState& state, int attachment, int count,
                                        MTLVertexDescriptor* vertexDescriptor)
    {
        MTLRenderPipelineDescriptor* d = MTLRenderPipelineDescriptor::New();
        // The vertex function keeps the default mapping; only the fragment function is taken in
        // the variant that `state` asks for.
        d->setVertexFunction(vertex->GetShader(MetalIORemapState()));
        d->setFragmentFunction(fragment->GetShader(state));
        d->setVertexDescriptor(vertexDescriptor);
        for (int i = 0; i < count; ++i)
        {
            d->colorAttachments()->objectAtIndexedSubscript(i)->setPixelFormat(MTLPixelFormatRGBA8Unorm);
            // Mask 0 keeps the attachment in the pipeline, so its format still matches the pass,
            // but stops writes to it.
            d->colorAttachments()->objectAtIndexedSubscript(i)->setWriteMask(i == attachment ? MTLColorWriteMaskAll : 0);
        }
        MTLError* error = nullptr;
        // The caller owns the pipeline and releases it; the descriptor is no longer needed once
        // this returns.
        MTLRenderPipelineState* pipeline = device->newRenderPipelineStateWithDescriptor(d, &error);
        EXPECT_NE(pipeline, nullptr) << (error != nullptr ? error->localizedFailureReason() : "");
        d->release();
        return pipeline;
    }
};

// Joins the bytes as decimal numbers for a Python list: {0, 255} gives 0,255. Without the cast to
// int they would be streamed as characters.
std::string Bytes(const std::vector<uint8_t>& bytes)
{
    std::ostringstream out;
    for (size_t i = 0; i < bytes.size(); ++i)
        out << (i ? "," : "") << int(bytes[i]);
    return out.str();
}
} // namespace

TEST_F(MetalSourceDraw, TheClearSourceFillsTheTargetWithTheClearColour)
{
    MakePrograms("Internal-Clear.metal");
    // No vertex descriptor: the three vertices are made without a vertex stream, and the single
    // triangle has to cover all 16 x 8 pixels.
    MTLRenderPipelineState* pipeline = PipelineFor(MetalIORemapState(), 0, 1, nullptr);
    ASSERT_NE(pipeline, nullptr);
    MTLTexture* target = NewTexture(MTLPixelFormatRGBA8Unorm, 16, 8);
    MTLCommandBuffer* commands = queue->commandBuffer();
    MTLRenderCommandEncoder* encoder = commands->renderCommandEncoderWithDescriptor(ColorPass(target, MTLLoadActionClear));
    encoder->setRenderPipelineState(pipeline);
    const float depth[4] = {0.5f, 0, 0, 0};
    const float colour[4] = {0.2f, 0.4f, 0.6f, 1.0f};
    encoder->setVertexBytes(depth, sizeof(depth), 0);
    encoder->setFragmentBytes(colour, sizeof(colour), 0);
    encoder->drawPrimitives(MTLPrimitiveTypeTriangle, 0, 3);
    encoder->endEncoding();
    commands->commit();
    commands->waitUntilCompleted();
    const std::vector<uint8_t> pixels = ReadRGBA8(target);
    // The colour in bytes: 0.2, 0.4, 0.6 and 1 times 255 are 51, 102, 153 and 255, whole numbers
    // that need no tolerance. The first wrong pixel ends the test, so a bad draw is not reported
    // 128 times.
    for (size_t i = 0; i < pixels.size(); i += 4)
        ASSERT_EQ(std::vector<uint8_t>(pixels.begin() + i, pixels.begin() + i + 4), std::vector<uint8_t>({51, 102, 153, 255}))
            << i / 4;
    Release(pipeline);
    target->release();
}

// The blit copy over the full target samples each texel once: numpy's tinted
// texture, in the attachment the remapping names for output 0.
TEST_F(MetalSourceDraw, TheBlitCopyDrawsItsTintedTextureIntoTheRemappedAttachment)
{
    MakePrograms("Internal-BlitCopy.metal");
    constexpr int kSize = 4;
    std::vector<uint8_t> texels(kSize * kSize * 4);
    // 37 is odd, so the 64 values are all different and a swapped or repeated texel shows. The
    // first four are 11, 48, 85 and 122.
    for (size_t i = 0; i < texels.size(); ++i)
        texels[i] = uint8_t((i * 37 + 11) % 256);
    MTLTexture* source = NewTexture(MTLPixelFormatRGBA8Unorm, kSize, kSize, 1, MTLTextureUsageShaderRead);
    source->replaceRegion(MTLRegionMake2D(0, 0, kSize, kSize), 0, texels.data(), kSize * 4);
    // A descriptor left at Metal's defaults filters nearest, so a pixel gets one texel unmixed.
    MTLSamplerDescriptor* samplerDescriptor = MTLSamplerDescriptor::New();
    MTLSamplerState* sampler = device->newSamplerStateWithDescriptor(samplerDescriptor);
    samplerDescriptor->release();

    // Position (x, y, 0, 1) and UV, the UV origin at the target's top left.
    const float quad[6][6] = {{-1, 1, 0, 1, 0, 0}, {1, 1, 0, 1, 1, 0}, {-1, -1, 0, 1, 0, 1},
                              {1, 1, 0, 1, 1, 0},  {1, -1, 0, 1, 1, 1}, {-1, -1, 0, 1, 0, 1}};
    // Matches the quad's rows: four position floats at offset 0, two UV floats at offset 16, 24
    // bytes in all. Buffer index 0 is taken by the globals, so the quad is at 1.
    MTLVertexDescriptor* layout = MTLVertexDescriptor::vertexDescriptor();
    layout->attributes()->objectAtIndexedSubscript(0)->setFormat(MTLVertexFormatFloat4);
    layout->attributes()->objectAtIndexedSubscript(0)->setBufferIndex(1);
    layout->attributes()->objectAtIndexedSubscript(3)->setFormat(MTLVertexFormatFloat2);
    layout->attributes()->objectAtIndexedSubscript(3)->setOffset(16);
    layout->attributes()->objectAtIndexedSubscript(3)->setBufferIndex(1);
    layout->layouts()->objectAtIndexedSubscript(1)->setStride(24);

    MetalIORemapState toSecond;
    toSecond.outputs = 0x01234561u; // output 0 at attachment 1
    MTLRenderPipelineState* pipeline = PipelineFor(toSecond, 1, 2, layout);
    ASSERT_NE(pipeline, nullptr);
    // One function from creation with the default mapping and one for toSecond.
    EXPECT_EQ(fragment->GetCachedFunctionCount(), 2u);

    MTLTexture* first = NewTexture(MTLPixelFormatRGBA8Unorm, kSize, kSize);
    MTLTexture* second = NewTexture(MTLPixelFormatRGBA8Unorm, kSize, kSize);
    MTLRenderPassDescriptor* pass = ColorPass(first, MTLLoadActionClear, {0, 0, 0, 0});
    MTLRenderPassColorAttachmentDescriptor* other = pass->colorAttachments()->objectAtIndexedSubscript(1);
    // The second attachment is set up by hand, as ColorPass was given one target. Without the
    // store action its pixels need not survive the pass to be read back.
    other->setTexture(second);
    other->setLoadAction(MTLLoadActionClear);
    other->setStoreAction(MTLStoreActionStore);
    other->setClearColor({0, 0, 0, 0});

    float globals[36] = {};
    // The diagonal of a 4 x 4 matrix is at elements 0, 5, 10 and 15. The second matrix starts at
    // 16 and the scale and offset vector at 32, which makes 36 floats.
    for (int i = 0; i < 4; ++i)
        globals[i * 5] = globals[16 + i * 5] = 1.0f; // both matrices identity
    globals[32] = globals[33] = 1.0f;                 // _MainTex_ST (1, 1, 0, 0)
    const float tint[4] = {0.5f, 1.0f, 0.25f, 1.0f};
    MTLCommandBuffer* commands = queue->commandBuffer();
    MTLRenderCommandEncoder* encoder = commands->renderCommandEncoderWithDescriptor(pass);
    encoder->setRenderPipelineState(pipeline);
    encoder->setVertexBytes(globals, sizeof(globals), 0);
    encoder->setVertexBytes(quad, sizeof(quad), 1);
    encoder->setFragmentBytes(tint, sizeof(tint), 0);
    encoder->setFragmentTexture(source, 0);
    encoder->setFragmentSamplerState(sampler, 0);
    encoder->drawPrimitives(MTLPrimitiveTypeTriangle, 0, 6);
    encoder->endEncoding();
    commands->commit();
    commands->waitUntilCompleted();

    const std::string expected = Numpy("import numpy as np\n"
                                       "t = np.array([" + Bytes(texels) + "], float).reshape(4, 4, 4) / 255\n"
                                       "c = np.clip(np.rint(t * [0.5, 1.0, 0.25, 1.0] * 255), 0, 255).astype(int)\n"
                                       "print(','.join(str(v) for v in c.ravel()))\n");
    std::vector<int> reference;
    std::stringstream values(expected);
    // The last piece carries the newline that print adds; stoi stops before it.
    for (std::string value; std::getline(values, value, ',');)
        reference.push_back(std::stoi(value));
    const std::vector<uint8_t> drawn = ReadRGBA8(second);
    // Guards the indexing of `reference` below.
    ASSERT_EQ(drawn.size(), reference.size());
    // Allows one step for rounding: the first byte is 11 and its tint 0.5, so the exact result 5.5
    // lies halfway between 5 and 6.
    for (size_t i = 0; i < drawn.size(); ++i)
        EXPECT_LE(std::abs(int(drawn[i]) - reference[i]), 1) << i;
    // Attachment 0 was cleared to zero and has write mask 0. Output sent there by mistake would be
    // missing from `second` rather than visible here.
    for (uint8_t untouched : ReadRGBA8(first))
        EXPECT_EQ(untouched, 0);

    Release(pipeline);
    Release(sampler);
    source->release();
    first->release();
    second->release();
}

// Every function of the sources compiles on the device as the program
// factory makes it, fragment functions remapped too, with nothing logged.
TEST_F(MetalSourceDraw, EveryFunctionOfTheSourcesCompilesOnTheDevice)
{
    int functions = 0;
    for (const std::string& file : FilesEndingWith(kSources, ".metal"))
    {
        // rfind with position 0 tests for a prefix; files named this way are not scanned for
        // entries.
        if (file.rfind("Include-", 0) == 0)
            continue;
        const std::string text = shaderwriter::ReadShaderSource(kSources, file);
        MetalShaderDirectives directives;
        ASSERT_TRUE(ScanMetalShaderDirectives(text.data(), text.size(), directives)) << file;
        for (const MetalShaderEntry& entry : directives.entries)
        {
            const bool isVertex = entry.stage == MetalFunctionStage::kVertex;
            // The blob is asked for by the entry's own name, so each function a source declares
            // gets a program of its own.
            const std::vector<uint8_t> blob = shaderwriter::MetalProgramBlob(entry.name.c_str(), text);
            // One capture per function, so a failure shows only that function's messages.
            LogCapture log;
            GpuProgramMetal* program = CreateMetalShaderLumaq(
                device, isVertex ? kShaderGpuProgramMetalVS : kShaderGpuProgramMetalFS, blob.data(), blob.size());
            EXPECT_TRUE(program->IsSupported()) << file << " " << entry.name.c_str();
            if (!isVertex)
            {
                MetalIORemapState swapped;
                // Differs from the default mapping, so GetShader has to make a second function
                // while the log is still being captured.
                swapped.outputs = 0x01234576u;
                EXPECT_NE(program->GetShader(swapped), nullptr) << file;
            }
            EXPECT_TRUE(log.Text().empty()) << file << " " << entry.name.c_str() << "\n" << log.Text();
            VORLA_DELETE(program, kMemGfxDevice);
            ++functions;
        }
    }
    // Fails when the folder is missing or the loop finds nothing, which would otherwise pass
    // unnoticed.
    EXPECT_GT(functions, 30);
}
