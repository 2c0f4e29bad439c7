/*
 * Checks how draw state turns into Metal pipelines, depth-stencil states and encoder calls. The
 * drawing tests build a PipeKey, by hand or through PrepareDrawPipeline, fetch its pipeline from
 * the cache, encode a small draw, wait for it and compare pixels with numpy or fixed bytes. The
 * rest compare translated values, counts, labels and log lines directly. Each test of the main
 * fixture gets a new cache, one pass-through program pair and the index of a single-sampled RGBA8
 * target, and the cases inside a test share that cache.
 */
#include "Runtime/GfxDevice/metal/PipelineStatesMetal.h"

#include "Runtime/GfxDevice/VertexBufferData.h"
#include "Runtime/GfxDevice/metal/BufferMetal.h"
#include "Runtime/GfxDevice/metal/DrawMetal.h"
#include "Runtime/GfxDevice/metal/GpuProgramMetal.h"
#include "Tests/Runtime/GfxDevice/metal/MetalSurfaceTestKit.h"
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
// Hands on what vmain writes to location 0, so a drawn pixel shows the colour the vertex stream
// delivered.
const char* const kFragmentSource = "#pragma entry fragment fmain\n"
                                    "layout(location = 0) in vec4 v_Color;\n"
                                    "layout(location = 0) out vec4 o_Color;\n"
                                    "void main() { o_Color = v_Color; }\n";
// Channel n feeds attribute n, which fits the location numbers in the sources: position 0, normal
// 1, colour 2.
const int8_t kChannelIsAttribute[kShaderChannelCount] = {0, 1, 2, 3, 4, 5, 6, 7};
// Bits 0 and 2, that is 5: the channels vmain reads.
const uint32_t kPositionAndColour = (1u << kShaderChannelVertex) | (1u << kShaderChannelColor);

// Describes an immutable vertex buffer with all other fields zero. Tests reuse it for indirect
// arguments, and for indices after changing target and stride.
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
        // The last argument repeats the name from the source's entry directive.
        ASSERT_TRUE(vertex->CreateFromSource(kShaderVertex, kVertexSource, strlen(kVertexSource), "vmain"));
        ASSERT_TRUE(fragment->CreateFromSource(kShaderFragment, kFragmentSource, strlen(kFragmentSource), "fmain"));
        // Zeroed first, because unused colour slots count when format sets are compared; the test
        // of the 257th set relies on that.
        metal::RTFormatDesc rgba = {};
        rgba.colorFormats[0] = MTLPixelFormatRGBA8Unorm;
        rgba.colorCount = 1;
        rgba.sampleCount = 1;
        formatIndex = cache->FormatIndex(rgba);
    }
    void TearDown() override
    {
        // The cache goes before the programs that its pipelines were made from.
        delete cache;
        delete vertex;
        delete fragment;
        MetalDeviceTest::TearDown();
    }

    // Float3 positions in stream 0; the colour, when given, in stream 1.
    VertexDeclarationMetal Declaration(int colourFormat = -1, int colourDimension = 0)
    {
        VertexChannelsInfo info = {};
        // Stream, offset, format, dimension: format 0 with dimension 3 is Float3, 12 bytes a
        // vertex, hence the stride of 12 in the tests.
        info.channels[kShaderChannelVertex] = {0, 0, 0, 3};
        // With -1 the channel stays zeroed and counts as missing from the mesh. Formats are the
        // numbers that metal::VertexFormat takes, such as 0 for float and 2 for normalised bytes.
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
    // Equal keys must hash alike, or the second lookup would miss the first pipeline.
    EXPECT_EQ(metal::PipeKeyHashFunctor()(triangles), metal::PipeKeyHashFunctor()(strip));
    MTLRenderPipelineState* shared = cache->GetPipeline(triangles, kChannelIsAttribute);
    ASSERT_NE(shared, nullptr);
    // The same pointer and a count of one show a hit, not a second, equal pipeline.
    EXPECT_EQ(cache->GetPipeline(strip, kChannelIsAttribute), shared);
    EXPECT_EQ(cache->PipelineCount(), 1u);

    // The declaration is unchanged, still 12 bytes of position; the stride alone is part of the
    // pipeline's vertex layout and so calls for another one.
    const metal::PipeKey wider =
        metal::MakePipeKey(vertex, fragment, &declaration, nullptr, identity, stride16, 1, mask, formatIndex, 0);
    MTLRenderPipelineState* second = cache->GetPipeline(wider, kChannelIsAttribute);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, shared);

    // Formats gives back the stored set, here copied and changed. FormatIndex adds a set it has
    // not seen and returns the old index for one it has, as the repeated call shows.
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

    // All three pipelines use this fragment program, so dropping it takes the count from 3 to 0.
    cache->RemoveProgram(fragment);
    EXPECT_EQ(cache->PipelineCount(), 0u);
}

// A channel the mesh lacks reads (1, 1, 1, 1) from the constant default
// stream; a stream of stride 0 gives every vertex its first element.
TEST_F(PipelineStatesMetalTest, MissingChannelReadsOnesAndStrideZeroRepeatsTheFirstElement)
{
    // One colour source: a format of -1 means the mesh has no colour, and firstSlot is where the
    // vertex streams begin among the buffer slots.
    struct Case
    {
        const char* name;
        int colourFormat;
        int colourDimension;
        std::vector<uint8_t> colourBytes;
        const char* colourExpr; // numpy: the colour as floats 0..1
        int firstSlot;
    };
    const float colourFloats[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    std::vector<uint8_t> floatBytes(16);
    memcpy(floatBytes.data(), colourFloats, 16);
    const Case cases[] = {
        {"missing", -1, 0, {}, "[1.0, 1.0, 1.0, 1.0]", 0},
        {"missing, streams from slot 3", -1, 0, {}, "[1.0, 1.0, 1.0, 1.0]", 3},
        {"stride 0 float4", 0, 4, floatBytes, "[0.25, 0.5, 0.75, 1.0]", 0},
        {"stride 0 unorm8x4", 2, 4, {32, 96, 160, 224}, "np.array([32, 96, 160, 224]) / 255.0", 5},
    };
    // One triangle over the whole 8 x 8 target.
    const float positions[] = {-1, -1, 0, 3, -1, 0, -1, 3, 0};
    MetalScratchBufferManager orphans;
    BufferMetal positionBuffer(device, &orphans, VertexDesc(sizeof(positions)), positions);
    // Owned here and released only after the last draw has finished.
    MTLBuffer* ones = metal::NewDefaultAttributeBuffer(device);

    std::ostringstream script;
    script << "import numpy as np\n";
    std::vector<std::vector<uint8_t>> images;
    // Declarations live as long as the pipelines keyed by their addresses.
    std::vector<VertexDeclarationMetal> declarations;
    // Filled completely before the first key is made, because growing the vector could move the
    // declarations to other addresses.
    for (const Case& c : cases)
        declarations.push_back(Declaration(c.colourFormat, c.colourDimension));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        VertexDeclarationMetal& declaration = declarations[&c - cases];
        std::vector<uint8_t> colourBytes = c.colourBytes;
        // Brings each case to the buffer's 16 bytes: the unorm8x4 colour has 4 and the missing
        // colours none. The padding is not part of a colour.
        colourBytes.resize(16);
        BufferMetal colourBuffer(device, &orphans, VertexDesc(16), colourBytes.data());
        const bool hasColour = c.colourFormat >= 0;
        // Stride 0 keeps all three vertices on the one colour in the buffer. Without a colour the
        // stream count is 1 and this entry is not used.
        const uint32_t strides[] = {12, 0};
        const metal::PipeKey key = metal::MakePipeKey(vertex, fragment, &declaration, nullptr, MetalIORemapState(),
                                                      strides, hasColour ? 2 : 1, kPositionAndColour, formatIndex, c.firstSlot);
        // The mask asks for colour in all cases, so the default stream is needed exactly when the
        // declaration lacks it.
        EXPECT_EQ(key.NeedsDefaultAttributes(), !hasColour);
        MTLRenderPipelineState* pipeline = cache->GetPipeline(key, kChannelIsAttribute);
        ASSERT_NE(pipeline, nullptr);

        MTLTexture* target = NewTexture(MTLPixelFormatRGBA8Unorm, 8, 8);
        MTLCommandBuffer* commands = queue->commandBuffer();
        MTLRenderCommandEncoder* encoder = commands->renderCommandEncoderWithDescriptor(ColorPass(target, MTLLoadActionClear));
        encoder->setRenderPipelineState(pipeline);
        // Buffers and strides in the order of the key's strides; the two must agree, as the
        // pipeline's layout was made from the key.
        const metal::MetalDrawStream streams[] = {{&positionBuffer, 12}, {&colourBuffer, 0}};
        DrawBuffersRange range = {};
        range.topology = kPrimitiveTriangles;
        range.vertexCount = 3;
        metal::MetalDrawStatistics statistics;
        metal::DrawBufferRanges(encoder, key, nullptr, 2, streams, hasColour ? 2 : 1, &range, 1, ones, false,
                                statistics);
        encoder->endEncoding();
        commands->commit();
        // The wait has to come before the readback, and before colourBuffer is destroyed at the
        // end of the iteration.
        commands->waitUntilCompleted();
        images.push_back(ReadRGBA8(target));
        target->release();
        EXPECT_EQ(statistics.primitives, 1u);
        // One line per case with 64 pixels of 4 channels. For the float colour, 0.25, 0.5, 0.75
        // and 1 times 255 round to 64, 128, 191 and 255.
        script << "print(' '.join(str(int(v)) for v in np.tile(np.round(np.array(" << c.colourExpr
               << ", dtype=np.float64) * 255.0).astype(np.uint8), 64)))\n";
    }
    Release(ones);

    // Python runs once for all cases; line i of its output belongs to images[i], and the texts
    // have to agree exactly.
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
    // Starts after the programs are made, so only messages from the cache are counted.
    LogCapture log;
    // The first call tries and logs; the second finds the stored failure and returns null without
    // trying again.
    EXPECT_EQ(cache->GetPipeline(key, kChannelIsAttribute), nullptr);
    EXPECT_EQ(cache->GetPipeline(key, kChannelIsAttribute), nullptr);
    EXPECT_EQ(log.Count("Metal: Error creating pipeline state (vnormal): Render pipeline state creation failed\n"), 1u)
        << log.Text();
    // The failed pipeline counts as an entry, which is what stops the retry.
    EXPECT_EQ(cache->PipelineCount(), 1u);
    // A missing program is not cached.
    const metal::PipeKey noFragment = metal::MakePipeKey(vertex, nullptr, &declaration, nullptr, MetalIORemapState(),
                                                         strides, 1, 1u << kShaderChannelVertex, formatIndex, 0);
    // Refused before an entry is made, so the count stays at 1.
    EXPECT_EQ(cache->GetPipeline(noFragment, kChannelIsAttribute), nullptr);
    EXPECT_EQ(cache->PipelineCount(), 1u);
}

// The names the shader gives its programs: the error names the vertex
// program, the label is the fragment program's; a program not yet named
// goes by its entry point.
TEST_F(PipelineStatesMetalTest, PipelinesGoByTheProgramsNames)
{
    GpuProgramMetal normalVertex(device);
    ASSERT_TRUE(normalVertex.CreateFromSource(kShaderVertex, kNormalVertexSource, strlen(kNormalVertexSource), "vnormal"));
    // Named before the pipeline is asked for, since the message is written during GetPipeline.
    normalVertex.SetProgramName("Hidden/Normals");
    VertexDeclarationMetal declaration = Declaration();
    const uint32_t strides[] = {12};
    LogCapture log;
    EXPECT_EQ(cache->GetPipeline(metal::MakePipeKey(&normalVertex, fragment, &declaration, nullptr, MetalIORemapState(),
                                                    strides, 1, 1u << kShaderChannelVertex, formatIndex, 0),
                                 kChannelIsAttribute),
              nullptr);
    // The text up to the colon is enough here; the reason after it is checked in the test before
    // this one.
    EXPECT_EQ(log.Count("Metal: Error creating pipeline state (Hidden/Normals): "), 1u) << log.Text();

    // Neither program was given a name, so the label falls back to fmain, the fragment entry
    // point.
    const metal::PipeKey unnamed = metal::MakePipeKey(vertex, fragment, &declaration, nullptr, MetalIORemapState(),
                                                      strides, 1, kPositionAndColour, formatIndex, 0);
    MTLRenderPipelineState* state = cache->GetPipeline(unnamed, kChannelIsAttribute);
    ASSERT_NE(state, nullptr);
    EXPECT_STREQ(state->label(), "fmain");
    // Same source, another object: the key names a different program, so the lookup cannot return
    // the pipeline labelled fmain.
    GpuProgramMetal namedFragment(device);
    ASSERT_TRUE(namedFragment.CreateFromSource(kShaderFragment, kFragmentSource, strlen(kFragmentSource), "fmain"));
    namedFragment.SetProgramName("Unlit/Colour");
    state = cache->GetPipeline(metal::MakePipeKey(vertex, &namedFragment, &declaration, nullptr, MetalIORemapState(),
                                                  strides, 1, kPositionAndColour, formatIndex, 0),
                               kChannelIsAttribute);
    ASSERT_NE(state, nullptr);
    EXPECT_STREQ(state->label(), "Unlit/Colour");
    // The programs go before the cache does.
    cache->RemoveProgram(&normalVertex);
    cache->RemoveProgram(&namedFragment);
}

TEST(PipelineStatesMetal, RasterValuesCombineBiasesAndChooseTheCulledFace)
{
    GfxRasterState raster = {};
    raster.depthBias = 3;
    raster.slopeScaledDepthBias = 0.5f;
    // The raster state's bias and the extra bias are added and negated: -(3 + 1) = -4 and -(0.5 +
    // 2) = -2.5. depthClip is still 0, which selects clamping.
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
    // A forced mode of 0 or more replaces the raster state's mode and -1 keeps it. When exactly
    // one backface flag is set, front and back change places: forced 2 is back with both flags,
    // front with one. Mode 0 and the unknown 7 cull nothing.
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
    // Inverted projection flips the winding to counter-clockwise, the last flag selects lines and
    // depthClip 1 turns clipping on.
    const metal::RasterValues inverted = metal::ComputeRasterValues(raster, -1, false, false, true, 0, 0, true);
    EXPECT_EQ(inverted.winding, MTLWindingCounterClockwise);
    EXPECT_EQ(inverted.fillMode, MTLTriangleFillModeLines);
    EXPECT_EQ(inverted.depthClip, MTLDepthClipModeClip);
}

namespace
{
GfxBlendState::RenderTarget BlendRecord(uint8_t mask, uint8_t src, uint8_t dst)
{
    // The factors serve colour and alpha alike, and the zeros after them leave the operation at
    // Add.
    return {mask, src, dst, src, dst, 0, 0, 0};
}
} // namespace

// Record 0 {mask 15, One, Zero, Add} leaves blending off; the same factors
// with write mask 0 turn it on and write nothing; a real blend blends. The
// fragment writes (0.5, 0.25, 1, 0.5) over a clear of (0.2, 0.4, 0.6, 1).
TEST_F(PipelineStatesMetalTest, BlendRecordsDecideBlendingAndWriteMask)
{
    struct Case
    {
        const char* name;
        GfxBlendState::RenderTarget record;
        const char* numpy; // the expected colour from s (source) and d (clear)
    };
    // Factors 5 and 10 are source alpha and one minus source alpha. With s[3] = 0.5 the blend
    // gives (0.35, 0.325, 0.8, 0.75). In the mask, 8 is red and 1 is alpha, so green and blue keep
    // the clear colour.
    const Case cases[] = {
        {"default record", BlendRecord(15, 1, 0), "s"},
        {"mask 0", BlendRecord(0, 1, 0), "d"},
        {"alpha blend", BlendRecord(15, 5, 10), "s * s[3] + d * (1 - s[3])"},
        {"red and alpha only", BlendRecord(8 | 1, 1, 0), "np.array([s[0], d[1], d[2], s[3]])"},
    };
    const float colour[4] = {0.5f, 0.25f, 1.0f, 0.5f};
    const float positions[] = {-1, -1, 0, 3, -1, 0, -1, 3, 0};
    MetalScratchBufferManager orphans;
    BufferMetal positionBuffer(device, &orphans, VertexDesc(sizeof(positions)), positions);
    BufferMetal colourBuffer(device, &orphans, VertexDesc(16), colour);
    VertexDeclarationMetal declaration = Declaration(0, 4);
    // Sized at once and not grown, as each key is made from the address of its element.
    std::vector<DeviceBlendState> blends(std::size(cases));
    std::ostringstream script;
    script << "import numpy as np\ns = np.array([0.5, 0.25, 1.0, 0.5])\nd = np.array([0.2, 0.4, 0.6, 1.0])\n";
    std::vector<std::string> got;
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        blends[i] = {};
        blends[i].sourceState.renderTargets[0] = cases[i].record;
        // The colour buffer holds a single element, so stride 0 repeats it for all three vertices.
        const uint32_t strides[] = {12, 0};
        const metal::PipeKey key = metal::MakePipeKey(vertex, fragment, &declaration, &blends[i], MetalIORemapState(),
                                                      strides, 2, kPositionAndColour, formatIndex, 0);
        MTLRenderPipelineState* pipeline = cache->GetPipeline(key, kChannelIsAttribute);
        ASSERT_NE(pipeline, nullptr) << cases[i].name;
        MTLTexture* target = NewTexture(MTLPixelFormatRGBA8Unorm, 4, 4);
        MTLCommandBuffer* commands = queue->commandBuffer();
        MTLRenderCommandEncoder* encoder =
            commands->renderCommandEncoderWithDescriptor(ColorPass(target, MTLLoadActionClear, {0.2, 0.4, 0.6, 1.0}));
        encoder->setRenderPipelineState(pipeline);
        const metal::MetalDrawStream streams[] = {{&positionBuffer, 12}, {&colourBuffer, 0}};
        DrawBuffersRange range = {};
        range.topology = kPrimitiveTriangles;
        range.vertexCount = 3;
        metal::MetalDrawStatistics statistics;
        // No default stream is passed, because the declaration supplies both channels the mask
        // asks for.
        metal::DrawBufferRanges(encoder, key, nullptr, 2, streams, 2, &range, 1, nullptr, false, statistics);
        encoder->endEncoding();
        commands->commit();
        commands->waitUntilCompleted();
        const std::vector<uint8_t> pixels = ReadRGBA8(target);
        target->release();
        std::ostringstream line;
        // The triangle covers the target with one colour, so the first pixel is enough.
        for (int b = 0; b < 4; ++b)
            line << (b ? " " : "") << int(pixels[b]);
        got.push_back(line.str());
        script << "print(' '.join(str(int(v)) for v in np.round(np.clip(" << cases[i].numpy
               << ", 0, 1) * 255.0).astype(np.uint8)))\n";
    }
    std::istringstream expected(Numpy(script.str()));
    for (size_t i = 0; i < got.size(); ++i)
    {
        std::string line;
        std::getline(expected, line);
        // One step of rounding between the blender and numpy.
        std::istringstream a(got[i]), b(line);
        for (int channel = 0; channel < 4; ++channel)
        {
            int x = -1, y = -1;
            a >> x;
            b >> y;
            EXPECT_NEAR(x, y, 1) << cases[i].name << " channel " << channel << ": " << got[i] << " vs " << line;
        }
    }
}

TEST_F(PipelineStatesMetalTest, BlendingOnAFormatThatCannotBlendIsLoggedAndLeftOff)
{
    GpuProgramMetal integerFragment(device);
    // Writes an integer colour, as an RGBA8Uint attachment requires, and reads nothing from the
    // vertex program.
    const char* source = "#pragma entry fragment fint\n"
                         "layout(location = 0) out uvec4 o_Color;\n"
                         "void main() { o_Color = uvec4(7u); }\n";
    ASSERT_TRUE(integerFragment.CreateFromSource(kShaderFragment, source, strlen(source), "fint"));
    metal::RTFormatDesc integer = {};
    integer.colorFormats[0] = MTLPixelFormatRGBA8Uint;
    integer.colorCount = 1;
    integer.sampleCount = 1;
    DeviceBlendState blend = {};
    // The record asks for alpha blending, which Metal does not offer for integer formats.
    blend.sourceState.renderTargets[0] = BlendRecord(15, 5, 10);
    VertexDeclarationMetal declaration = Declaration(0, 4);
    const uint32_t strides[] = {12, 16};
    const metal::PipeKey key = metal::MakePipeKey(vertex, &integerFragment, &declaration, &blend, MetalIORemapState(),
                                                  strides, 2, kPositionAndColour, cache->FormatIndex(integer), 0);
    LogCapture log;
    // A pipeline is still made, only without blending. 73 is the raw value of
    // MTLPixelFormatRGBA8Uint.
    EXPECT_NE(cache->GetPipeline(key, kChannelIsAttribute), nullptr);
    EXPECT_EQ(log.Count("Metal: Blending not supported for format 73\n"), 1u) << log.Text();
}

TEST_F(PipelineStatesMetalTest, DepthStencilStatesTranslateAndSwapFacesUnderInvertedProjection)
{
    DeviceDepthState depth = {};
    depth.sourceState.depthWrite = 1;
    depth.sourceState.depthFunc = 4; // LessEqual
    DeviceStencilState stencil = {};
    GfxStencilState& s = stencil.sourceState;
    s.stencilEnable = 1;
    s.readMask = 0x0F;
    s.writeMask = 0xF0;
    // The numbers are the engine's own: 3 becomes Equal, pass 2 Replace, fail 1 Zero and depth
    // fail 6 IncrementWrap, as checked below. A face whose function is 0 has its test off even
    // though stencilEnable is set.
    s.stencilFuncFront = 3; // Equal
    s.stencilPassOpFront = 2;
    s.stencilFailOpFront = 1;
    s.stencilZFailOpFront = 6;
    s.stencilFuncBack = 0; // off
    auto key = [&](bool invert, bool hasDepth, bool hasStencil) {
        metal::DepthStencilKey k;
        // Clears any padding as well, so that keys with the same fields also agree byte for byte.
        memset(&k, 0, sizeof(k));
        k.depthState = &depth;
        k.stencilState = &stencil;
        k.invertProjection = invert;
        k.hasDepth = hasDepth;
        k.hasStencil = hasStencil;
        return k;
    };
    MTLDepthStencilState* plain = cache->GetDepthStencil(key(false, true, true), true);
    ASSERT_NE(plain, nullptr);
    // The number in the label counts the states made so far, starting at 0.
    EXPECT_STREQ(plain->label(), "DepthState_#0");
    EXPECT_EQ(plain->depthCompareFunction(), MTLCompareFunctionLessEqual);
    EXPECT_TRUE(plain->isDepthWriteEnabled());
    EXPECT_TRUE(plain->front().enabled);
    EXPECT_EQ(plain->front().compare, MTLCompareFunctionEqual);
    EXPECT_EQ(plain->front().pass, MTLStencilOperationReplace);
    EXPECT_EQ(plain->front().fail, MTLStencilOperationZero);
    EXPECT_EQ(plain->front().depthFail, MTLStencilOperationIncrementWrap);
    EXPECT_EQ(plain->front().readMask, 0x0Fu);
    EXPECT_EQ(plain->front().writeMask, 0xF0u);
    EXPECT_FALSE(plain->back().enabled);
    // Equal fields find the state made before; nothing new is created, as the count of 3 at the
    // end confirms.
    EXPECT_EQ(cache->GetDepthStencil(key(false, true, true), true), plain);

    // An inverted projection reverses the winding on screen, so what was the front face arrives as
    // the back one and the two stencil settings change places.
    MTLDepthStencilState* inverted = cache->GetDepthStencil(key(true, true, true), true);
    EXPECT_STREQ(inverted->label(), "DepthState_#1");
    EXPECT_FALSE(inverted->front().enabled);
    EXPECT_TRUE(inverted->back().enabled);
    EXPECT_EQ(inverted->back().compare, MTLCompareFunctionEqual);

    // Without a depth attachment nothing is written; without a stencil one
    // there is no stencil test.
    MTLDepthStencilState* bare = cache->GetDepthStencil(key(false, false, false), true);
    // depthWrite is 1 in the source state; the missing attachment overrides it.
    EXPECT_FALSE(bare->isDepthWriteEnabled());
    EXPECT_FALSE(bare->front().enabled);
    EXPECT_EQ(cache->DepthStencilCount(), 3u);
}

TEST(PipelineStatesMetal, TranslationTables)
{
    // The index is the engine's number, so the order of this table matters. Both 0 and 8 give
    // Always.
    const MTLCompareFunction compare[] = {MTLCompareFunctionAlways, MTLCompareFunctionNever, MTLCompareFunctionLess,
                                          MTLCompareFunctionEqual, MTLCompareFunctionLessEqual,
                                          MTLCompareFunctionGreater, MTLCompareFunctionNotEqual,
                                          MTLCompareFunctionGreaterEqual, MTLCompareFunctionAlways};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(metal::CompareFunction(i), compare[i]) << i;
    const MTLBlendFactor factors[] = {MTLBlendFactorZero, MTLBlendFactorOne, MTLBlendFactorDestinationColor,
                                      MTLBlendFactorSourceColor, MTLBlendFactorOneMinusDestinationColor,
                                      MTLBlendFactorSourceAlpha, MTLBlendFactorOneMinusSourceColor,
                                      MTLBlendFactorDestinationAlpha, MTLBlendFactorOneMinusDestinationAlpha,
                                      MTLBlendFactorSourceAlphaSaturated, MTLBlendFactorOneMinusSourceAlpha};
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ(metal::BlendFactor(i), factors[i]) << i;
    // 4 is Max; 5 and 35 have no translation and fall back to Add.
    EXPECT_EQ(metal::BlendOperation(4), MTLBlendOperationMax);
    EXPECT_EQ(metal::BlendOperation(5), MTLBlendOperationAdd);
    EXPECT_EQ(metal::BlendOperation(35), MTLBlendOperationAdd);
    // Metal has no quad primitive, so quads go out as triangles.
    EXPECT_EQ(metal::PrimitiveType(kPrimitiveQuads), MTLPrimitiveTypeTriangle);
    EXPECT_EQ(metal::PrimitiveType(kPrimitiveLineStrip), MTLPrimitiveTypeLineStrip);
    struct Format
    {
        int format, dimension;
        MTLVertexFormat expected;
    };
    // Format number, components, result. A lone half, a fifth component and format 13 have no
    // match and give Invalid.
    const Format formats[] = {
        {0, 1, MTLVertexFormatFloat},           {1, 1, MTLVertexFormatInvalid}, {1, 4, MTLVertexFormatHalf4},
        {2, 4, MTLVertexFormatUChar4Normalized}, {4, 2, MTLVertexFormatChar2Normalized},
        {6, 3, MTLVertexFormatShort3Normalized}, {7, 4, MTLVertexFormatUChar4}, {10, 2, MTLVertexFormatShort2},
        {11, 1, MTLVertexFormatUInt},            {12, 3, MTLVertexFormatInt3},  {13, 1, MTLVertexFormatInvalid},
        {0, 5, MTLVertexFormatInvalid},
    };
    for (const Format& f : formats)
        EXPECT_EQ(metal::VertexFormat(f.format, f.dimension), f.expected) << f.format << " x " << f.dimension;
    struct Count
    {
        GfxPrimitiveType topology;
        uint32_t n, primitives;
    };
    // Leftover vertices are dropped: 7 make two triangles, and 9 make two quads of two triangles
    // each. Strips count n - 2 triangles or n - 1 lines, and a triangle strip of one vertex gives
    // 0 instead of wrapping below zero.
    const Count counts[] = {{kPrimitiveTriangles, 7, 2}, {kPrimitiveTriangleStrip, 6, 4}, {kPrimitiveQuads, 9, 4},
                            {kPrimitiveLines, 5, 2},     {kPrimitiveLineStrip, 5, 4},     {kPrimitivePoints, 5, 5},
                            {kPrimitiveTriangleStrip, 1, 0}};
    for (const Count& c : counts)
        EXPECT_EQ(PrimitiveCount(c.topology, c.n), c.primitives) << c.topology;
}

using PipelineRenderTargetMetalTest = MetalSurfaceTest;

// A multisampled surface that renders into its resolved texture is drawn
// single-sampled unless the device stores and resolves in the pass.
TEST_F(PipelineRenderTargetMetalTest, FormatsOfTheActiveTarget)
{
    // Four samples and no flags: at first the surface is drawn multisampled.
    ColorRenderSurfaceMetal* color = NewColor(8, 8, 4, 0);
    metal::CreateColorRenderSurface(device, color, kRTFormatARGB32);
    DepthRenderSurfaceMetal* depth = NewDepth(8, 8, 4, 0);
    metal::CreateDepthRenderSurface(device, depth, kDepthFormatMin24bits_Stencil);
    const RenderSurfaceMetal* colors[] = {color};

    metal::RTFormatDesc desc = metal::DescribeRenderTarget(colors, 1, depth, false);
    EXPECT_EQ(desc.colorCount, 1);
    EXPECT_EQ(desc.colorFormats[0], uint16_t(metal::PixelFormat(color)));
    EXPECT_EQ(desc.colorFormats[1], 0);
    EXPECT_EQ(desc.sampleCount, 4);
    // A combined depth and stencil request ends up as two Metal formats.
    EXPECT_EQ(desc.depthFormat, MTLPixelFormatDepth32Float);
    EXPECT_EQ(desc.stencilFormat, MTLPixelFormatStencil8);
    bool hasDepth = false, hasStencil = false;
    metal::DepthAttachments(depth, hasDepth, hasStencil);
    EXPECT_TRUE(hasDepth);
    EXPECT_TRUE(hasStencil);

    // Only the flag changes, not the textures. The last argument of DescribeRenderTarget says
    // whether the device stores and resolves in the pass; with it the count remains 4, without it
    // the count drops to 1.
    color->renderSurfaceFlags |= metal::kUseResolvedBuffer;
    EXPECT_EQ(metal::DescribeRenderTarget(colors, 1, depth, false).sampleCount, 1);
    EXPECT_EQ(metal::DescribeRenderTarget(colors, 1, depth, true).sampleCount, 4);

    metal::PipelineStateCache cache(device);
    // desc was taken before the flag was set and has four samples, so the description with storing
    // and resolving equals it. One sample, and then no depth, are new sets and take the next two
    // indices.
    const int first = cache.FormatIndex(desc);
    EXPECT_EQ(cache.FormatIndex(metal::DescribeRenderTarget(colors, 1, depth, true)), first);
    EXPECT_EQ(cache.FormatIndex(metal::DescribeRenderTarget(colors, 1, depth, false)), first + 1);
    EXPECT_EQ(cache.FormatIndex(metal::DescribeRenderTarget(colors, 1, nullptr, true)), first + 2);

    DepthRenderSurfaceMetal* placeholder = NewDepth(8, 8, 1, metal::kSurfaceDummy);
    // Both variables are still true from the call above, so false here shows that the function
    // writes them for a placeholder too.
    metal::DepthAttachments(placeholder, hasDepth, hasStencil);
    EXPECT_FALSE(hasDepth);
    EXPECT_FALSE(hasStencil);
    Free(placeholder);
    Free(depth);
    Free(color);
}

// A depth-only target: the colour placeholder has no texture, so the
// pipeline takes the depth attachment's sample count (1 when it renders
// into its resolved copy).
TEST_F(PipelineRenderTargetMetalTest, PlaceholderColourTakesTheDepthSampleCount)
{
    // The record says four samples, but a dummy has no texture to take a count from.
    ColorRenderSurfaceMetal* placeholder = NewColor(8, 8, 4, metal::kSurfaceDummy);
    DepthRenderSurfaceMetal* depth = NewDepth(8, 8, 4, 0);
    metal::CreateDepthRenderSurface(device, depth, kDepthFormatMin24bits_Stencil);
    ASSERT_EQ(depth->texture->sampleCount(), 4u);
    const RenderSurfaceMetal* colors[] = {placeholder};
    const metal::RTFormatDesc desc = metal::DescribeRenderTarget(colors, 1, depth, false);
    EXPECT_EQ(desc.colorFormats[0], 0);
    EXPECT_EQ(desc.depthFormat, MTLPixelFormatDepth32Float);
    EXPECT_EQ(desc.sampleCount, 4);
    // Without a depth surface either, the count falls back to 1 in spite of the 4 in the
    // placeholder's record.
    EXPECT_EQ(metal::DescribeRenderTarget(colors, 1, nullptr, false).sampleCount, 1);
    depth->renderSurfaceFlags |= metal::kUseResolvedBuffer;
    EXPECT_EQ(metal::DescribeRenderTarget(colors, 1, depth, false).sampleCount, 1);
    EXPECT_EQ(metal::DescribeRenderTarget(colors, 1, depth, true).sampleCount, 4);
    Free(depth);
    Free(placeholder);
}

namespace
{
// One pair of draws, red then green, under one culling setup.
struct DrawStateCase
{
    const char* name;
    int forcedCull;
    bool backfaceMode, userBackface;
    // Reference sent with the first draw, then set without marking the
    // state dirty before a second draw.
    uint32_t firstRef, laterRef;
    std::vector<uint8_t> expected; // centre pixel
};
} // namespace

// The stencil holds 1 and the test is Equal; the triangle is clockwise on
// screen (front-facing). Red is drawn first, then green.
TEST_F(PipelineStatesMetalTest, DrawStateCullsAndSendsTheStencilReferenceOnlyWhenMarked)
{
    // In the third case reference 0 fails and the later 1 is not sent, so both draws vanish; in
    // the fourth, 1 stays in force and green covers red.
    const DrawStateCase cases[] = {
        {"cull back, both backface flags", 2, true, true, 1, 1, {0, 255, 0, 255}},
        {"cull back, one backface flag culls the front", 2, true, false, 1, 1, {0, 0, 0, 255}},
        {"reference 0 fails, 1 unmarked is not sent", -1, false, false, 0, 1, {0, 0, 0, 255}},
        {"reference 1 passes, 0 unmarked is not sent", -1, false, false, 1, 0, {0, 255, 0, 255}},
    };
    // Up first, then right: the order of the corners makes the triangle clockwise. Swapping the
    // last two would turn its back to the viewer.
    const float positions[] = {-1, -1, 0, -1, 3, 0, 3, -1, 0};
    const float red[4] = {1, 0, 0, 1}, green[4] = {0, 1, 0, 1};
    MetalScratchBufferManager orphans;
    BufferMetal positionBuffer(device, &orphans, VertexDesc(sizeof(positions)), positions);
    BufferMetal redBuffer(device, &orphans, VertexDesc(16), red);
    BufferMetal greenBuffer(device, &orphans, VertexDesc(16), green);
    VertexDeclarationMetal declaration = Declaration(0, 4);
    metal::RTFormatDesc formats = cache->Formats(formatIndex);
    formats.depthFormat = MTLPixelFormatDepth32Float;
    formats.stencilFormat = MTLPixelFormatStencil8;
    DeviceDepthState depth = {};
    // 8 is Always and depth is not written, so only culling and the stencil decide what appears.
    depth.sourceState.depthFunc = 8;
    DeviceStencilState stencil = {};
    // Enabled with full masks and function 3, Equal, on both faces. The zero operations have to
    // leave the stencil at 1 for the second draw.
    stencil.sourceState = {1, 0xFF, 0xFF, 0, 3, 0, 0, 0, 3, 0, 0, 0};
    DeviceRasterState raster = {};

    for (const DrawStateCase& c : cases)
    {
        MTLTexture* target = NewTexture(MTLPixelFormatRGBA8Unorm, 8, 8);
        MTLTexture* depthTexture = NewTexture(MTLPixelFormatDepth32Float, 8, 8, 1, MTLTextureUsageRenderTarget);
        MTLTexture* stencilTexture = NewTexture(MTLPixelFormatStencil8, 8, 8, 1, MTLTextureUsageRenderTarget);
        MTLRenderPassDescriptor* pass = ColorPass(target, MTLLoadActionClear);
        pass->depthAttachment()->setTexture(depthTexture);
        pass->depthAttachment()->setLoadAction(MTLLoadActionClear);
        pass->depthAttachment()->setClearDepth(1.0);
        pass->stencilAttachment()->setTexture(stencilTexture);
        pass->stencilAttachment()->setLoadAction(MTLLoadActionClear);
        pass->stencilAttachment()->setClearStencil(1);
        MTLCommandBuffer* commands = queue->commandBuffer();
        MTLRenderCommandEncoder* encoder = commands->renderCommandEncoderWithDescriptor(pass);

        // A new encoder has nothing set yet, so the draw state starts afresh with each case, and
        // its first use sends the reference unasked.
        metal::MetalDrawState state;
        state.vertexProgram = vertex;
        state.fragmentProgram = fragment;
        state.attributeOfChannel = kChannelIsAttribute;
        state.raster = &raster;
        state.depth = &depth;
        state.stencil = &stencil;
        state.stencilRef = c.firstRef;
        // The pass has depth and stencil attachments, and Metal wants the pipeline's formats to
        // match those of the pass.
        state.formatIndex = cache->FormatIndex(formats);
        state.hasDepth = state.hasStencil = true;
        state.forcedCullMode = c.forcedCull;
        state.backfaceMode = c.backfaceMode;
        state.userBackface = c.userBackface;
        const uint32_t strides[] = {12, 0};
        DrawBuffersRange range = {};
        range.topology = kPrimitiveTriangles;
        range.vertexCount = 3;
        metal::MetalDrawStatistics statistics;
        for (BufferMetal* colour : {&redBuffer, &greenBuffer})
        {
            // PrepareDrawPipeline fills in the key, which ApplyDrawState and DrawBufferRanges then
            // need, so the three calls keep this order.
            metal::PipeKey key;
            MTLRenderPipelineState* pipeline =
                metal::PrepareDrawPipeline(*cache, state, &declaration, strides, 2, kPositionAndColour, key);
            const metal::PipeKeyPrepareResult prepared = metal::ApplyDrawState(encoder, *cache, state, key, pipeline);
            ASSERT_TRUE(prepared.success) << c.name;
            // Sending the state clears the flags, and nothing in the loop sets them again.
            EXPECT_FALSE(state.depthStencilDirty);
            EXPECT_FALSE(state.rasterDirty);
            const metal::MetalDrawStream streams[] = {{&positionBuffer, 12}, {colour, 0}};
            metal::DrawBufferRanges(encoder, key, nullptr, 2, streams, 2, &range, 1, nullptr, false, statistics);
            // Changes the value but not the flag, so the green draw must still be tested against
            // firstRef.
            state.stencilRef = c.laterRef;
        }
        encoder->endEncoding();
        commands->commit();
        commands->waitUntilCompleted();
        const std::vector<uint8_t> pixels = ReadRGBA8(target);
        // Row 4, column 4 with 8 pixels a row and four bytes each: byte 144.
        const size_t centre = (4 * 8 + 4) * 4;
        EXPECT_EQ(std::vector<uint8_t>(pixels.begin() + centre, pixels.begin() + centre + 4), c.expected) << c.name;
        target->release();
        depthTexture->release();
        stencilTexture->release();
    }
}

// Vertices 0-2 cover the target; 3-5 lie outside it.
TEST_F(PipelineStatesMetalTest, IndirectDrawsMatchOnTheGpuAndThroughTheCpuFallback)
{
    // The vertex number alone gives the position: 0 to 2 are (-1, -1), (3, -1) and (-1, 3), while
    // 3 to 5 are (3, 3), (-1, 7) and (3, 7).
    const char* vertexSource = "#pragma entry vertex vnull\n"
                               "void main() { gl_Position = vec4(float((gl_VertexIndex & 1) * 4 - 1),\n"
                               "                                 float((gl_VertexIndex >> 1) * 4 - 1), 0.0, 1.0); }\n";
    const char* fragmentSource = "#pragma entry fragment fgreen\n"
                                 "layout(location = 0) out vec4 o_Color;\n"
                                 "void main() { o_Color = vec4(0.0, 1.0, 0.0, 1.0); }\n";
    GpuProgramMetal nullVertex(device), green(device);
    ASSERT_TRUE(nullVertex.CreateFromSource(kShaderVertex, vertexSource, strlen(vertexSource), "vnull"));
    ASSERT_TRUE(green.CreateFromSource(kShaderFragment, fragmentSource, strlen(fragmentSource), "fgreen"));
    // No declaration, streams or channels, as the vertex function reads no attributes.
    const metal::PipeKey key = metal::MakePipeKey(&nullVertex, &green, nullptr, nullptr, MetalIORemapState(), nullptr,
                                                  0, 0, formatIndex, 0);
    MTLRenderPipelineState* pipeline = cache->GetPipeline(key, kChannelIsAttribute);
    ASSERT_NE(pipeline, nullptr);

    MetalScratchBufferManager orphans;
    const uint16_t indices[] = {0, 1, 2, 3, 4, 5};
    GfxBufferDesc indexDesc = VertexDesc(sizeof(indices));
    indexDesc.target = kGfxBufferTargetIndex;
    // Two bytes, the size of a uint16_t index.
    indexDesc.stride = 2;
    BufferMetal indexBuffer(device, &orphans, indexDesc, indices);
    // Non-indexed at 0 and 16, indexed at 32 and 52.
    const uint32_t words[] = {3, 1, 0, 0, 3, 1, 3, 0, 3, 1, 0, 0, 0, 3, 1, 3, 0, 0};
    BufferMetal arguments(device, &orphans, VertexDesc(sizeof(words)), words);
    const std::vector<uint8_t> drawn = {0, 255, 0, 255}, clear = {0, 0, 0, 255};
    struct Case
    {
        const char* name;
        bool indexed;
        uint32_t offset;
        std::vector<uint8_t> expected;
    };
    // Offsets are in bytes. 16 reaches the words 3, 1, 3, 0, which start at vertex 3; 32 reaches
    // five words for an indexed draw. The array is 72 bytes long, so arguments at 64 would end at
    // 80.
    const Case cases[] = {
        {"vertices 0-2", false, 0, drawn},
        {"vertices 3-5", false, 16, clear},
        {"indices 0-2", true, 32, drawn},
        {"arguments past the end", false, 64, clear},
    };
    for (bool gpu : {true, false})
        for (const Case& c : cases)
        {
            // Arguments past the end are tried only on the CPU path, which has to draw nothing for
            // them.
            if (gpu && c.offset + 16 > sizeof(words))
                continue;
            MTLTexture* target = NewTexture(MTLPixelFormatRGBA8Unorm, 4, 4);
            MTLCommandBuffer* commands = queue->commandBuffer();
            MTLRenderCommandEncoder* encoder = commands->renderCommandEncoderWithDescriptor(ColorPass(target, MTLLoadActionClear));
            encoder->setRenderPipelineState(pipeline);
            metal::DrawIndirect(encoder, kPrimitiveTriangles, c.indexed ? &indexBuffer : nullptr, &arguments, c.offset,
                                gpu);
            encoder->endEncoding();
            commands->commit();
            commands->waitUntilCompleted();
            const std::vector<uint8_t> pixels = ReadRGBA8(target);
            target->release();
            // Byte 20 is the second pixel of the second row: 16 bytes a row plus 4.
            EXPECT_EQ(std::vector<uint8_t>(pixels.begin() + 20, pixels.begin() + 24), c.expected)
                << c.name << (gpu ? " on the GPU" : " on the CPU");
        }

    // Shared by the two draws below, so the totals add up.
    metal::MetalDrawStatistics statistics;
    MTLTexture* target = NewTexture(MTLPixelFormatRGBA8Unorm, 4, 4);
    MTLCommandBuffer* commands = queue->commandBuffer();
    MTLRenderCommandEncoder* encoder = commands->renderCommandEncoderWithDescriptor(ColorPass(target, MTLLoadActionClear));
    encoder->setRenderPipelineState(pipeline);
    // From index 3: the triangle outside; then the one that covers.
    metal::DrawIndexedNullGeometry(encoder, kPrimitiveTriangles, &indexBuffer, 3, 0, 3, false, statistics);
    EXPECT_EQ(statistics.primitives, 1u);
    // Three vertices and two instances make 2 triangles; the expected 4 means the true argument
    // doubles them, while the whole still counts as one draw call.
    metal::DrawNullGeometry(encoder, kPrimitiveTriangles, 3, 2, true, statistics);
    encoder->endEncoding();
    commands->commit();
    commands->waitUntilCompleted();
    EXPECT_EQ(statistics.drawCalls, 2u);
    EXPECT_EQ(statistics.primitives, 1u + 4u);
    const std::vector<uint8_t> pixels = ReadRGBA8(target);
    target->release();
    EXPECT_EQ(std::vector<uint8_t>(pixels.begin() + 20, pixels.begin() + 24), drawn);
}

TEST_F(PipelineStatesMetalTest, The257thTargetFormatSetDrawsNothingAndSaysSoOnce)
{
    LogCapture log;
    metal::RTFormatDesc desc = cache->Formats(formatIndex);
    int last = formatIndex;
    for (int i = 1; i <= 257; ++i)
    {
        // colorCount stays 1, but slot 1 still tells the sets apart. The fixture's own set has
        // index 0, so set i gets index i.
        desc.colorFormats[1] = uint16_t(i);
        last = cache->FormatIndex(desc);
    }
    EXPECT_EQ(last, 257);
    // Indices 256 and 257 are both over the limit, yet the message comes once.
    EXPECT_EQ(log.Count("Metal: more than 256 render-target format sets; draws into the later ones are skipped\n"), 1u);

    VertexDeclarationMetal declaration = Declaration(0, 4);
    metal::MetalDrawState state;
    state.vertexProgram = vertex;
    state.fragmentProgram = fragment;
    state.attributeOfChannel = kChannelIsAttribute;
    const uint32_t strides[] = {12, 16};
    metal::PipeKey key;
    // Index 256 is the 257th set and gets no pipeline; 255 is the last that does, and the largest
    // value one byte holds.
    state.formatIndex = 256;
    EXPECT_EQ(metal::PrepareDrawPipeline(*cache, state, &declaration, strides, 2, kPositionAndColour, key), nullptr);
    state.formatIndex = 255;
    EXPECT_NE(metal::PrepareDrawPipeline(*cache, state, &declaration, strides, 2, kPositionAndColour, key), nullptr);
    EXPECT_EQ(key.FormatIndex(), 255);
}
