#include "Runtime/GfxDevice/metal/PipelineStatesMetal.h"

#include "Runtime/GfxDevice/VertexBufferData.h"
#include "Runtime/GfxDevice/metal/BufferMetal.h"
#include "Runtime/GfxDevice/metal/DrawMetal.h"
#include "Runtime/GfxDevice/metal/GpuProgramMetal.h"
#include "Tests/Runtime/GfxDevice/metal/MetalTestDevice.h"
#include "Tests/Support/LogCapture.h"

#include <sstream>

using namespace metaltest;

namespace
{
// Position at attribute 0 (channel 0), colour at attribute 2 (channel 2).
const char* const kVertexSource = "#pragma entry vertex vmain\n"
                                  "layout(location = 0) in vec4 in_POSITION0;\n"
                                  "layout(location = 2) in vec4 in_COLOR0;\n"
                                  "layout(location = 0) out vec4 v_Color;\n"
                                  "void main() { gl_Position = in_POSITION0; v_Color = in_COLOR0; }\n";
// Reads a normal (channel 1) besides the position.
const char* const kNormalVertexSource = "#pragma entry vertex vnormal\n"
                                        "layout(location = 0) in vec4 in_POSITION0;\n"
                                        "layout(location = 1) in vec3 in_NORMAL0;\n"
                                        "void main() { gl_Position = in_POSITION0 + vec4(in_NORMAL0, 0.0); }\n";
const char* const kFragmentSource = "#pragma entry fragment fmain\n"
                                    "layout(location = 0) in vec4 v_Color;\n"
                                    "layout(location = 0) out vec4 o_Color;\n"
                                    "void main() { o_Color = v_Color; }\n";
const int8_t kChannelIsAttribute[kShaderChannelCount] = {0, 1, 2, 3, 4, 5, 6, 7};
const uint32_t kPositionAndColour = (1u << kShaderChannelVertex) | (1u << kShaderChannelColor);

GfxBufferDesc VertexDesc(uint32_t size)
{
    GfxBufferDesc desc{};
    desc.size = size;
    desc.target = kGfxBufferTargetVertex;
    desc.mode = kGfxBufferModeImmutable;
    return desc;
}

class PipelineStatesMetalTest : public MetalDeviceTest
{
protected:
    void SetUp() override
    {
        MetalDeviceTest::SetUp();
        cache = new metal::PipelineStateCache(device);
        vertex = new GpuProgramMetal(device);
        fragment = new GpuProgramMetal(device);
        ASSERT_TRUE(vertex->CreateFromSource(kShaderVertex, kVertexSource, strlen(kVertexSource), "vmain"));
        ASSERT_TRUE(fragment->CreateFromSource(kShaderFragment, kFragmentSource, strlen(kFragmentSource), "fmain"));
        metal::RTFormatDesc rgba = {};
        rgba.colorFormats[0] = MTLPixelFormatRGBA8Unorm;
        rgba.colorCount = 1;
        rgba.sampleCount = 1;
        formatIndex = cache->FormatIndex(rgba);
    }
    void TearDown() override
    {
        delete cache;
        delete vertex;
        delete fragment;
        MetalDeviceTest::TearDown();
    }

    // Float3 positions in stream 0; the colour, when given, in stream 1.
    VertexDeclarationMetal Declaration(int colourFormat = -1, int colourDimension = 0)
    {
        VertexChannelsInfo info = {};
        info.channels[kShaderChannelVertex] = {0, 0, 0, 3};
        if (colourFormat >= 0)
            info.channels[kShaderChannelColor] = {1, 0, uint8_t(colourFormat), uint8_t(colourDimension)};
        return VertexDeclarationMetal(info);
    }

    metal::PipelineStateCache* cache = nullptr;
    GpuProgramMetal* vertex = nullptr;
    GpuProgramMetal* fragment = nullptr;
    int formatIndex = -1;
};
} // namespace

TEST_F(PipelineStatesMetalTest, TopologyAloneSharesAPipelineAStrideOrSampleCountMakesAnother)
{
    VertexDeclarationMetal declaration = Declaration();
    const uint32_t stride12[] = {12}, stride16[] = {16};
    const uint32_t mask = kPositionAndColour;
    const MetalIORemapState identity;
    // The draws differ in topology only: nothing of it reaches the key.
    const metal::PipeKey triangles =
        metal::MakePipeKey(vertex, fragment, &declaration, nullptr, identity, stride12, 1, mask, formatIndex, 0);
    const metal::PipeKey strip =
        metal::MakePipeKey(vertex, fragment, &declaration, nullptr, identity, stride12, 1, mask, formatIndex, 0);
    EXPECT_EQ(metal::PipeKeyHashFunctor()(triangles), metal::PipeKeyHashFunctor()(strip));
    MTLRenderPipelineState* shared = cache->GetPipeline(triangles, kChannelIsAttribute);
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(cache->GetPipeline(strip, kChannelIsAttribute), shared);
    EXPECT_EQ(cache->PipelineCount(), 1u);

    const metal::PipeKey wider =
        metal::MakePipeKey(vertex, fragment, &declaration, nullptr, identity, stride16, 1, mask, formatIndex, 0);
    MTLRenderPipelineState* second = cache->GetPipeline(wider, kChannelIsAttribute);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, shared);

    metal::RTFormatDesc multisampled = cache->Formats(formatIndex);
    multisampled.sampleCount = 4;
    const int msaaIndex = cache->FormatIndex(multisampled);
    EXPECT_NE(msaaIndex, formatIndex);
    EXPECT_EQ(cache->FormatIndex(multisampled), msaaIndex);
    const metal::PipeKey msaa =
        metal::MakePipeKey(vertex, fragment, &declaration, nullptr, identity, stride12, 1, mask, msaaIndex, 0);
    MTLRenderPipelineState* third = cache->GetPipeline(msaa, kChannelIsAttribute);
    EXPECT_NE(third, nullptr);
    EXPECT_NE(third, shared);
    EXPECT_EQ(cache->PipelineCount(), 3u);

    cache->RemoveProgram(fragment);
    EXPECT_EQ(cache->PipelineCount(), 0u);
}

// A channel the mesh lacks reads (1, 1, 1, 1) from the constant default
// stream; a stream of stride 0 gives every vertex its first element.
TEST_F(PipelineStatesMetalTest, MissingChannelReadsOnesAndStrideZeroRepeatsTheFirstElement)
{
    struct Case
    {
        const char* name;
        int colourFormat;
        int colourDimension;
        std::vector<uint8_t> colourBytes;
        const char* colourExpr; // numpy: the colour as floats 0..1
    };
    const float colourFloats[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    std::vector<uint8_t> floatBytes(16);
    memcpy(floatBytes.data(), colourFloats, 16);
    const Case cases[] = {
        {"missing", -1, 0, {}, "[1.0, 1.0, 1.0, 1.0]"},
        {"stride 0 float4", 0, 4, floatBytes, "[0.25, 0.5, 0.75, 1.0]"},
        {"stride 0 unorm8x4", 2, 4, {32, 96, 160, 224}, "np.array([32, 96, 160, 224]) / 255.0"},
    };
    // One triangle over the whole 8 x 8 target.
    const float positions[] = {-1, -1, 0, 3, -1, 0, -1, 3, 0};
    MetalScratchBufferManager orphans;
    BufferMetal positionBuffer(device, &orphans, VertexDesc(sizeof(positions)), positions);
    MTLBuffer* ones = metal::NewDefaultAttributeBuffer(device);

    std::ostringstream script;
    script << "import numpy as np\n";
    std::vector<std::vector<uint8_t>> images;
    // Declarations live as long as the pipelines keyed by their addresses.
    std::vector<VertexDeclarationMetal> declarations;
    for (const Case& c : cases)
        declarations.push_back(Declaration(c.colourFormat, c.colourDimension));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        VertexDeclarationMetal& declaration = declarations[&c - cases];
        std::vector<uint8_t> colourBytes = c.colourBytes;
        colourBytes.resize(16);
        BufferMetal colourBuffer(device, &orphans, VertexDesc(16), colourBytes.data());
        const bool hasColour = c.colourFormat >= 0;
        const uint32_t strides[] = {12, 0};
        const metal::PipeKey key = metal::MakePipeKey(vertex, fragment, &declaration, nullptr, MetalIORemapState(),
                                                      strides, hasColour ? 2 : 1, kPositionAndColour, formatIndex, 0);
        EXPECT_EQ(key.NeedsDefaultAttributes(), !hasColour);
        MTLRenderPipelineState* pipeline = cache->GetPipeline(key, kChannelIsAttribute);
        ASSERT_NE(pipeline, nullptr);

        MTLTexture* target = NewTexture(MTLPixelFormatRGBA8Unorm, 8, 8);
        MTLCommandBuffer* commands = queue->commandBuffer();
        MTLRenderCommandEncoder* encoder = commands->renderCommandEncoderWithDescriptor(ColorPass(target, MTLLoadActionClear));
        encoder->setRenderPipelineState(pipeline);
        const metal::MetalDrawStream streams[] = {{&positionBuffer, 12}, {&colourBuffer, 0}};
        DrawBuffersRange range = {};
        range.topology = kPrimitiveTriangles;
        range.vertexCount = 3;
        metal::MetalDrawStatistics statistics;
        metal::DrawBufferRanges(encoder, key, nullptr, 2, streams, hasColour ? 2 : 1, &range, 1, ones, false,
                                statistics);
        encoder->endEncoding();
        commands->commit();
        commands->waitUntilCompleted();
        images.push_back(ReadRGBA8(target));
        target->release();
        EXPECT_EQ(statistics.primitives, 1u);
        script << "print(' '.join(str(int(v)) for v in np.tile(np.round(np.array(" << c.colourExpr
               << ", dtype=np.float64) * 255.0).astype(np.uint8), 64)))\n";
    }
    Release(ones);

    std::istringstream expected(Numpy(script.str()));
    for (size_t i = 0; i < images.size(); ++i)
    {
        std::string line;
        std::getline(expected, line);
        std::ostringstream got;
        for (size_t b = 0; b < images[i].size(); ++b)
            got << (b ? " " : "") << int(images[i][b]);
        EXPECT_EQ(got.str(), line) << cases[i].name;
    }
}

TEST_F(PipelineStatesMetalTest, FailedCreationLogsOnceAndIsNotRetried)
{
    GpuProgramMetal normalVertex(device);
    ASSERT_TRUE(normalVertex.CreateFromSource(kShaderVertex, kNormalVertexSource, strlen(kNormalVertexSource), "vnormal"));
    VertexDeclarationMetal declaration = Declaration();
    const uint32_t strides[] = {12};
    // The function reads the normal, but the draw asks for the position only:
    // the vertex layout leaves attribute 1 undescribed.
    const metal::PipeKey key = metal::MakePipeKey(&normalVertex, fragment, &declaration, nullptr, MetalIORemapState(),
                                                  strides, 1, 1u << kShaderChannelVertex, formatIndex, 0);
    LogCapture log;
    EXPECT_EQ(cache->GetPipeline(key, kChannelIsAttribute), nullptr);
    EXPECT_EQ(cache->GetPipeline(key, kChannelIsAttribute), nullptr);
    EXPECT_EQ(log.Count("Metal: Error creating pipeline state (vnormal): Render pipeline state creation failed\n"), 1u)
        << log.Text();
    EXPECT_EQ(cache->PipelineCount(), 1u);
    // A missing program is not cached.
    const metal::PipeKey noFragment = metal::MakePipeKey(vertex, nullptr, &declaration, nullptr, MetalIORemapState(),
                                                         strides, 1, 1u << kShaderChannelVertex, formatIndex, 0);
    EXPECT_EQ(cache->GetPipeline(noFragment, kChannelIsAttribute), nullptr);
    EXPECT_EQ(cache->PipelineCount(), 1u);
}

TEST(PipelineStatesMetal, RasterValuesCombineBiasesAndChooseTheCulledFace)
{
    GfxRasterState raster = {};
    raster.depthBias = 3;
    raster.slopeScaledDepthBias = 0.5f;
    const metal::RasterValues biased = metal::ComputeRasterValues(raster, -1, false, false, false, 1.0f, 2.0f, false);
    EXPECT_FLOAT_EQ(biased.depthBias, -4.0f);
    EXPECT_FLOAT_EQ(biased.slopeScale, -2.5f);
    EXPECT_EQ(biased.depthClip, MTLDepthClipModeClamp);

    struct Case
    {
        int rasterCull, forced;
        bool backfaceMode, userBackface;
        MTLCullMode expected;
    };
    const Case cases[] = {
        {0, 2, true, true, MTLCullModeBack},   {0, 2, true, false, MTLCullModeFront},
        {0, 2, false, true, MTLCullModeFront}, {1, -1, false, false, MTLCullModeFront},
        {1, -1, true, false, MTLCullModeBack}, {2, 0, false, false, MTLCullModeNone},
        {7, -1, false, false, MTLCullModeNone},
    };
    for (const Case& c : cases)
    {
        raster.cullMode = c.rasterCull;
        EXPECT_EQ(metal::ComputeRasterValues(raster, c.forced, c.backfaceMode, c.userBackface, false, 0, 0, false).cullMode,
                  c.expected)
            << c.rasterCull << " " << c.forced << " " << c.backfaceMode << c.userBackface;
    }
    raster.depthClip = 1;
    const metal::RasterValues inverted = metal::ComputeRasterValues(raster, -1, false, false, true, 0, 0, true);
    EXPECT_EQ(inverted.winding, MTLWindingCounterClockwise);
    EXPECT_EQ(inverted.fillMode, MTLTriangleFillModeLines);
    EXPECT_EQ(inverted.depthClip, MTLDepthClipModeClip);
}
