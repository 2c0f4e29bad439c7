/*
 * Draws small scenes through render command encoders, reads the pixels back and compares them with
 * values worked out on the CPU. Two fixtures supply the shaders: one paints a constant colour, the
 * other passes a colour from the vertices. The draw tests build a pipeline, bind data at the
 * indices the shader and vertex descriptor name, draw, end the encoder and run the command buffer,
 * and only then read the target. The targets are a few pixels wide, so a wrong offset, step or
 * winding shows in a known byte.
 */
#include "Tests/Platform/Metal/MetalTestKit.h"

#include <sstream>

namespace metaltest
{
namespace
{
// Both stages live in one source, and each entry name is also the macro that guards its block. The
// uniform sits at binding 3, so the colour must be bound at fragment buffer index 3. A depth of
// 0.5 keeps the triangle inside the 0 to 1 clip range.
const char* kFlatSource = R"(
#pragma entry vertex flatVertex
#pragma entry fragment flatFragment
#ifdef flatVertex
layout(location = 0) in vec2 position;
void main() { gl_Position = vec4(position, 0.5, 1.0); }
#endif
#ifdef flatFragment
layout(binding = 3) uniform Colour { vec4 colour; };
layout(location = 0) out vec4 result;
void main() { result = colour; }
#endif
)";

MTLVertexDescriptor* Float2At(uint64_t buffer, uint64_t stride)
{
    // The attribute's buffer index and the layout's index must be the same number, as the stride
    // is looked up by buffer. Float2At(0, 8) reads two 4-byte floats a vertex from buffer 0.
    MTLVertexDescriptor* d = MTLVertexDescriptor::vertexDescriptor();
    d->attributes()->objectAtIndexedSubscript(0)->setFormat(MTLVertexFormatFloat2);
    d->attributes()->objectAtIndexedSubscript(0)->setBufferIndex(buffer);
    d->layouts()->objectAtIndexedSubscript(buffer)->setStride(stride);
    return d;
}

// numpy's coverage of a triangle given in clip space (y up) on a target
// whose row 0 is the top: '1' inside, '0' outside, '?' within half a pixel
// of an edge (either answer is right there).
std::string Coverage(const std::vector<float>& xy, int width, int height)
{
    std::ostringstream script;
    // Clip space is mapped to pixels with y turned over: on 64 x 48 the corner (-0.9, 0.9) becomes
    // (3.2, 2.4). Samples lie at pixel centres, hence the 0.5 added to the grid. Dividing by the
    // edge length turns each side value into a distance in pixels, which gives the 0.5 limits
    // their meaning. The sign of the distances depends on the order of the corners, so they are
    // negated when their sum is negative.
    script << "import numpy as np\n"
           << "v = np.array([" << xy[0] << "," << xy[1] << "," << xy[2] << "," << xy[3] << "," << xy[4] << "," << xy[5]
           << "]).reshape(3, 2)\n"
           << "W, H = " << width << ", " << height << "\n"
           << "p = np.stack([(v[:, 0] + 1) / 2 * W, (1 - v[:, 1]) / 2 * H], 1)\n"
           << "ys, xs = np.mgrid[0:H, 0:W] + 0.5\n"
           << "def side(a, b):\n"
           << "    e = b - a\n"
           << "    return (e[0] * (ys - a[1]) - e[1] * (xs - a[0])) / np.hypot(e[0], e[1])\n"
           << "d = np.stack([side(p[0], p[1]), side(p[1], p[2]), side(p[2], p[0])])\n"
           << "if d.sum() < 0: d = -d\n"
           << "inside = (d > 0.5).all(0)\n"
           << "edge = ~inside & (d > -0.5).all(0)\n"
           << "print(''.join('?' if e else ('1' if i else '0') for e, i in zip(edge.ravel(), inside.ravel())))\n";
    std::string out = Numpy(script.str());
    // The newline that print adds is dropped so that the string holds one character a pixel and
    // can be indexed by pixel number.
    while (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out;
}
} // namespace

// Holds the flat shaders and a buffer with opaque red for tests that draw in one colour. A test
// may bind its own constants at index 3 in place of the red buffer.
struct RenderEncoder : MetalFixture
{
    MTLLibrary* library = nullptr;
    MTLBuffer* colour = nullptr;
    void SetUp() override
    {
        // The base fixture goes first because the device it provides is used below; TearDown runs
        // the other way round.
        MetalFixture::SetUp();
        std::string error;
        library = Compile(kFlatSource, &error);
        // A fatal failure here leaves SetUp at once. googletest then skips the test body but still
        // calls TearDown, with colour still null.
        ASSERT_NE(nullptr, library) << error;
        const float red[4] = {1, 0, 0, 1};
        colour = device->newBufferWithBytes(red, sizeof(red), 0);
    }
    void TearDown() override
    {
        Release(colour);
        Release(library);
        MetalFixture::TearDown();
    }

    // Draws the triangle in red over a black clear into a new 64 x 48 target.
    std::vector<uint8_t> DrawTriangle(const std::vector<float>& xy, MTLCullMode cull = MTLCullModeNone,
        MTLWinding winding = MTLWindingClockwise)
    {
        MTLTexture* target = NewTexture(MTLPixelFormatRGBA8Unorm, 64, 48);
        MTLRenderPipelineState* pipeline = Pipeline(library, "flatVertex", "flatFragment", MTLPixelFormatRGBA8Unorm,
            Float2At(0, 8));
        // A fatal assertion would not compile here, because it returns without a value and this
        // method returns the pixels.
        EXPECT_NE(nullptr, pipeline);
        MTLCommandBuffer* cb = queue->commandBuffer();
        MTLRenderCommandEncoder* encoder =
            cb->renderCommandEncoderWithDescriptor(ColorPass(target, MTLLoadActionClear, {0, 0, 0, 1}));
        encoder->setRenderPipelineState(pipeline);
        // Six floats make 24 bytes, which is three vertices at the stride of 8 given above.
        encoder->setVertexBytes(xy.data(), xy.size() * 4, 0);
        encoder->setFragmentBuffer(colour, 0, 3);
        encoder->setCullMode(cull);
        encoder->setFrontFacingWinding(winding);
        encoder->drawPrimitives(MTLPrimitiveTypeTriangle, 0, 3);
        // The target may be read only after the command buffer has run, so this comes before
        // ReadRGBA8.
        EndAndRun(encoder, cb);
        std::vector<uint8_t> pixels = ReadRGBA8(target);
        Release(pipeline);
        target->release();
        return pixels;
    }
};

TEST_F(RenderEncoder, TriangleLandsWhereClipSpaceWithYUpPutsItOnATopLeftTarget)
{
    // A triangle in the upper-left of clip space: the top rows of the target.
    const std::vector<float> xy = {-0.9f, 0.9f, 0.2f, 0.7f, -0.6f, -0.3f};
    // Culling is off by default here, so the order of the corners cannot hide the triangle.
    const std::vector<uint8_t> pixels = DrawTriangle(xy);
    const std::string expected = Coverage(xy, 64, 48);
    ASSERT_EQ(size_t(64 * 48), expected.size());
    int inside = 0;
    for (int i = 0; i < 64 * 48; ++i)
    {
        // Without blending or multisampling a pixel is either full red or the black clear; a mixed
        // colour fails the test even on an edge.
        const bool red = pixels[i * 4] == 255 && pixels[i * 4 + 1] == 0;
        const bool black = pixels[i * 4] == 0 && pixels[i * 4 + 1] == 0 && pixels[i * 4 + 3] == 255;
        ASSERT_TRUE(red || black) << i;
        if (expected[i] == '?')
            continue;
        inside += expected[i] == '1';
        EXPECT_EQ(expected[i] == '1', red) << "pixel " << i % 64 << ", " << i / 64;
    }
    // Guards against a pass in which nothing was compared. The corners fall at about (3.2, 2.4),
    // (38.4, 7.2) and (12.8, 31.2), an area of some 484 pixels, so well over 200 remain after the
    // edge band is left out.
    EXPECT_GT(inside, 200);
}

TEST_F(RenderEncoder, CullingFollowsTheWindingAsSeenOnTheTarget)
{
    // Counter-clockwise as seen (clip space y up, the image the right way up).
    const std::vector<float> ccw = {-0.5f, -0.5f, 0.5f, -0.5f, 0.0f, 0.5f};
    // The triangle is front-facing when the winding is counter-clockwise and back-facing when it
    // is clockwise. Culling back faces thus keeps it in the first case and drops it in the second,
    // culling front faces keeps it in the third, and without culling the winding has no say.
    struct Case
    {
        MTLCullMode cull;
        MTLWinding winding;
        bool drawn;
    } cases[] = {
        {MTLCullModeBack, MTLWindingCounterClockwise, true},
        {MTLCullModeBack, MTLWindingClockwise, false},
        {MTLCullModeFront, MTLWindingClockwise, true},
        {MTLCullModeNone, MTLWindingClockwise, true},
    };
    for (const Case& c : cases)
    {
        const std::vector<uint8_t> pixels = DrawTriangle(ccw, c.cull, c.winding);
        // Row 24, column 32 of the 64-wide target: pixel 1568, whose red byte is at 6272. It lies
        // well inside the triangle, so the edge rules play no part.
        const size_t centre = (24 * 64 + 32) * 4;
        EXPECT_EQ(c.drawn ? 255 : 0, pixels[centre]) << c.cull << " " << c.winding;
    }
}

TEST_F(RenderEncoder, ClearByLoadActionWithoutDrawingAndLoadKeepsTheContents)
{
    MTLTexture* target = NewTexture(MTLPixelFormatRGBA8Unorm, 8, 8);
    MTLCommandBuffer* cb = queue->commandBuffer();
    // The clear belongs to the pass and not to a draw, so ending the encoder straight away must
    // still fill the target.
    cb->renderCommandEncoderWithDescriptor(ColorPass(target, MTLLoadActionClear, {0.2, 0.4, 0.6, 1.0}))->endEncoding();
    // A second pass that loads and draws nothing keeps the clear.
    cb->renderCommandEncoderWithDescriptor(ColorPass(target, MTLLoadActionLoad))->endEncoding();
    // Both passes sit in one command buffer and run in the order they were encoded, so the second
    // loads what the first cleared.
    cb->commit();
    cb->waitUntilCompleted();
    const std::vector<uint8_t> pixels = ReadRGBA8(target);
    for (size_t i = 0; i < pixels.size(); i += 4)
    {
        // The clear values were picked to be whole steps of 255: 0.2 is 51, 0.4 is 102 and 0.6 is
        // 153, so exact comparison works.
        EXPECT_EQ(51, pixels[i]);
        EXPECT_EQ(102, pixels[i + 1]);
        EXPECT_EQ(153, pixels[i + 2]);
        EXPECT_EQ(255, pixels[i + 3]);
    }
    target->release();
}
} // namespace metaltest

namespace metaltest
{
namespace
{
// The colour passes through both stages unchanged, so a pixel shows which element of the colour
// buffer its vertices fetched. The attribute is a vec4 whatever the format in the buffer;
// normalized bytes arrive as floats from 0 to 1.
const char* kColourSource = R"(
#pragma entry vertex colourVertex
#pragma entry fragment colourFragment
#ifdef colourVertex
layout(location = 0) in vec2 position;
layout(location = 1) in vec4 colour;
layout(location = 0) out vec4 shade;
void main() { shade = colour; gl_Position = vec4(position, 0.0, 1.0); }
#endif
#ifdef colourFragment
layout(location = 0) in vec4 shade;
layout(location = 0) out vec4 result;
void main() { result = shade; }
#endif
)";
} // namespace

// Shares only the library between its tests. Each one asks Layout for the stride, step function
// and format it is about, and must then bind positions at index 1 and colours at index 2.
struct VertexLayouts : MetalFixture
{
    MTLLibrary* library = nullptr;
    void SetUp() override
    {
        MetalFixture::SetUp();
        library = Compile(kColourSource);
        ASSERT_NE(nullptr, library);
    }
    void TearDown() override
    {
        Release(library);
        MetalFixture::TearDown();
    }
    // Positions at buffer 1 (stride 8), colours at buffer 2 with the given
    // layout.
    MTLVertexDescriptor* Layout(uint64_t colourStride, MTLVertexStepFunction step,
        MTLVertexFormat colourFormat = MTLVertexFormatFloat4)
    {
        MTLVertexDescriptor* d = MTLVertexDescriptor::vertexDescriptor();
        d->attributes()->objectAtIndexedSubscript(0)->setFormat(MTLVertexFormatFloat2);
        d->attributes()->objectAtIndexedSubscript(0)->setBufferIndex(1);
        d->attributes()->objectAtIndexedSubscript(1)->setFormat(colourFormat);
        d->attributes()->objectAtIndexedSubscript(1)->setBufferIndex(2);
        d->layouts()->objectAtIndexedSubscript(1)->setStride(8);
        d->layouts()->objectAtIndexedSubscript(2)->setStride(colourStride);
        d->layouts()->objectAtIndexedSubscript(2)->setStepFunction(step);
        // Metal wants a step rate of 0 with the constant step function; the per-vertex and
        // per-instance steps used here advance by one element at a time.
        d->layouts()->objectAtIndexedSubscript(2)->setStepRate(step == MTLVertexStepFunctionConstant ? 0 : 1);
        return d;
    }
};

TEST_F(VertexLayouts, AConstantStepGivesEveryVertexTheFirstElement)
{
    MTLTexture* target = NewTexture(MTLPixelFormatRGBA8Unorm, 8, 8);
    MTLRenderPipelineState* pipeline = Pipeline(library, "colourVertex", "colourFragment", MTLPixelFormatRGBA8Unorm,
        Layout(16, MTLVertexStepFunctionConstant));
    ASSERT_NE(nullptr, pipeline);
    // One triangle that covers the whole target: its long edge passes through the corner (1, 1),
    // so the visible square lies within it.
    const float positions[] = {-1, -1, 3, -1, -1, 3};
    // Only the first colour may be read; the others would show.
    const float colours[] = {1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0};
    MTLCommandBuffer* cb = queue->commandBuffer();
    MTLRenderCommandEncoder* encoder = cb->renderCommandEncoderWithDescriptor(ColorPass(target, MTLLoadActionClear));
    encoder->setRenderPipelineState(pipeline);
    encoder->setVertexBytes(positions, sizeof(positions), 1);
    encoder->setVertexBytes(colours, sizeof(colours), 2);
    encoder->drawPrimitives(MTLPrimitiveTypeTriangle, 0, 3);
    EndAndRun(encoder, cb);
    // The first colour is opaque white, so every byte must be 255, alpha included. A zero colour
    // reaching even one corner would pull the interpolated values down.
    for (uint8_t v : ReadRGBA8(target))
        ASSERT_EQ(255, v);
    pipeline->release();
    target->release();
}

TEST_F(VertexLayouts, InstancesStepThroughTheirOwnElementsAndIndicesPickVertices)
{
    MTLTexture* target = NewTexture(MTLPixelFormatRGBA8Unorm, 4, 2);
    // A stride of 4 holds one colour of four bytes, and the buffer advances by instance and not by
    // vertex.
    MTLRenderPipelineState* pipeline = Pipeline(library, "colourVertex", "colourFragment", MTLPixelFormatRGBA8Unorm,
        Layout(4, MTLVertexStepFunctionPerInstance, MTLVertexFormatUChar4Normalized));
    ASSERT_NE(nullptr, pipeline);
    // Vertices 0-3 the left half, 4-7 the right; indices draw both halves.
    const float positions[] = {-1, -1, 0, -1, -1, 1, 0, 1, 0, -1, 1, -1, 0, 1, 1, 1};
    // These indices reach only vertices 4 to 7, so a draw that ignored the index buffer would land
    // on the left half.
    const uint16_t indices[] = {4, 5, 6, 6, 5, 7};
    MTLBuffer* indexBuffer = device->newBufferWithBytes(indices, sizeof(indices), 0);
    // Element 0 is red and element 1 is blue, one for each instance of the strip.
    const uint8_t instanceColours[] = {255, 0, 0, 255, 0, 0, 255, 255};
    MTLDepthStencilState* none = nullptr;
    MTLCommandBuffer* cb = queue->commandBuffer();
    MTLRenderCommandEncoder* encoder = cb->renderCommandEncoderWithDescriptor(ColorPass(target, MTLLoadActionClear));
    encoder->setRenderPipelineState(pipeline);
    // A null depth stencil state must be accepted and leave the following draws unaffected.
    encoder->setDepthStencilState(none);
    encoder->setVertexBytes(positions, sizeof(positions), 1);
    encoder->setVertexBytes(instanceColours, sizeof(instanceColours), 2);
    // Two instances over the left half: the second (blue) is drawn last.
    encoder->drawPrimitives(MTLPrimitiveTypeTriangleStrip, 0, 4, 2);
    // The right half from the index buffer, one instance (red).
    encoder->drawIndexedPrimitives(MTLPrimitiveTypeTriangle, 6, MTLIndexTypeUInt16, indexBuffer, 0, 1);
    EndAndRun(encoder, cb);
    const std::vector<uint8_t> pixels = ReadRGBA8(target);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
        {
            const uint8_t* p = &pixels[(y * 4 + x) * 4];
            // Columns 0 and 1 are blue because instance 1 painted over instance 0. Columns 2 and 3
            // are red because the indexed draw has only instance 0.
            EXPECT_EQ(x < 2 ? 0 : 255, p[0]) << x << "," << y;
            EXPECT_EQ(x < 2 ? 255 : 0, p[2]) << x << "," << y;
        }
    indexBuffer->release();
    pipeline->release();
    target->release();
}

TEST_F(VertexLayouts, IndirectDrawsTakeTheirCountsFromTheBuffer)
{
    MTLTexture* target = NewTexture(MTLPixelFormatRGBA8Unorm, 4, 2);
    MTLRenderPipelineState* pipeline = Pipeline(library, "colourVertex", "colourFragment", MTLPixelFormatRGBA8Unorm,
        Layout(16, MTLVertexStepFunctionPerVertex));
    ASSERT_NE(nullptr, pipeline);
    const float positions[] = {-1, -1, 0, -1, -1, 1, 0, 1, 0, -1, 1, -1, 0, 1, 1, 1};
    // Vertices 0 to 3 are red and 4 to 7 green, so the colour of a pixel tells which half of the
    // vertex buffer was drawn.
    float colours[8 * 4];
    for (int i = 0; i < 8; ++i)
    {
        colours[i * 4 + 0] = i < 4 ? 1.0f : 0.0f;
        colours[i * 4 + 1] = i < 4 ? 0.0f : 1.0f;
        colours[i * 4 + 2] = 0.0f;
        colours[i * 4 + 3] = 1.0f;
    }
    // {vertex count, instances, first vertex, first instance}: the right
    // half only; the indexed form {count, instances, first, base, first
    // instance} draws nothing (no instances).
    const uint32_t arguments[] = {4, 1, 4, 0, 6, 0, 0, 0, 0};
    // Both argument blocks share this buffer. The first takes four 32-bit words, bytes 0 to 15,
    // which is why the indexed draw starts at offset 16 and reads 6, 0, 0, 0, 0.
    MTLBuffer* argumentBuffer = device->newBufferWithBytes(arguments, sizeof(arguments), 0);
    // If the indexed draw did run, these indices would paint the left half red.
    const uint16_t indices[] = {0, 1, 2, 2, 1, 3};
    MTLBuffer* indexBuffer = device->newBufferWithBytes(indices, sizeof(indices), 0);
    MTLCommandBuffer* cb = queue->commandBuffer();
    MTLRenderCommandEncoder* encoder = cb->renderCommandEncoderWithDescriptor(ColorPass(target, MTLLoadActionClear));
    encoder->setRenderPipelineState(pipeline);
    encoder->setVertexBytes(positions, sizeof(positions), 1);
    encoder->setVertexBytes(colours, sizeof(colours), 2);
    encoder->drawPrimitivesIndirect(MTLPrimitiveTypeTriangleStrip, argumentBuffer, 0);
    encoder->drawIndexedPrimitivesIndirect(MTLPrimitiveTypeTriangle, MTLIndexTypeUInt16, indexBuffer, 0, argumentBuffer, 16);
    EndAndRun(encoder, cb);
    const std::vector<uint8_t> pixels = ReadRGBA8(target);
    // The first vertex of 4 selects the green strip, so only columns 2 and 3 have green. The top
    // row is enough, as both halves span the full height.
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(x < 2 ? 0 : 255, pixels[x * 4 + 1]) << x;
    // No red on the left shows that the indirect indexed draw with zero instances left the target
    // alone.
    for (int x = 0; x < 2; ++x)
        EXPECT_EQ(0, pixels[x * 4]) << x;
    argumentBuffer->release();
    indexBuffer->release();
    pipeline->release();
    target->release();
}

TEST_F(VertexLayouts, PipelinesRefuseWhatTheFunctionsCannotRun)
{
    std::string error;
    // Attribute 1 gets no format, although the vertex function reads a colour at location 1.
    MTLVertexDescriptor* noColour = MTLVertexDescriptor::vertexDescriptor();
    noColour->attributes()->objectAtIndexedSubscript(0)->setFormat(MTLVertexFormatFloat2);
    noColour->layouts()->objectAtIndexedSubscript(0)->setStride(8);
    EXPECT_EQ(nullptr, Pipeline(library, "colourVertex", "colourFragment", MTLPixelFormatRGBA8Unorm, noColour, &error));
    EXPECT_NE(std::string::npos, error.find("vertex attribute 1")) << error;
    // The descriptor is the same as before, but the error must now be about the function's stage.
    // The string is reused, and the earlier text would not match the new search.
    EXPECT_EQ(nullptr, Pipeline(library, "colourFragment", "colourFragment", MTLPixelFormatRGBA8Unorm, noColour, &error));
    EXPECT_NE(std::string::npos, error.find("not a vertex function")) << error;
    // Functions and layout fit together here, which leaves the compressed colour format as the one
    // reason for refusal.
    EXPECT_EQ(nullptr, Pipeline(library, "colourVertex", "colourFragment", MTLPixelFormatPVRTC_RGB_4BPP,
                           Layout(16, MTLVertexStepFunctionPerVertex), &error));
    EXPECT_NE(std::string::npos, error.find("cannot render")) << error;
}

TEST_F(RenderEncoder, BlendingViewportAndScissorApplyToTheDraw)
{
    MTLTexture* target = NewTexture(MTLPixelFormatRGBA8Unorm, 8, 8);
    // Built by hand because blending and the write mask are set on the colour attachment itself.
    MTLRenderPipelineDescriptor* d = MTLRenderPipelineDescriptor::New();
    MTLFunction* v = library->newFunctionWithName("flatVertex");
    MTLFunction* f = library->newFunctionWithName("flatFragment");
    d->setVertexFunction(v);
    d->setFragmentFunction(f);
    MTLVertexDescriptor* vd = MTLVertexDescriptor::vertexDescriptor();
    vd->attributes()->objectAtIndexedSubscript(0)->setFormat(MTLVertexFormatFloat2);
    // The attribute's buffer index keeps its default of 0, which matches this layout and the
    // vertex bytes bound at 0 below.
    vd->layouts()->objectAtIndexedSubscript(0)->setStride(8);
    d->setVertexDescriptor(vd);
    MTLRenderPipelineColorAttachmentDescriptor* c = d->colorAttachments()->objectAtIndexedSubscript(0);
    c->setPixelFormat(MTLPixelFormatRGBA8Unorm);
    c->setBlendingEnabled(true);
    c->setSourceRGBBlendFactor(MTLBlendFactorSourceAlpha);
    c->setDestinationRGBBlendFactor(MTLBlendFactorOneMinusSourceAlpha);
    c->setSourceAlphaBlendFactor(MTLBlendFactorOne);
    c->setDestinationAlphaBlendFactor(MTLBlendFactorZero);
    // In Metal's mask red is 8, green 4, blue 2 and alpha 1, so the missing 2 protects blue.
    c->setWriteMask(8 | 4 | 1); // no blue
    MTLRenderPipelineState* pipeline = device->newRenderPipelineStateWithDescriptor(d, nullptr);
    ASSERT_NE(nullptr, pipeline);
    const float src[4] = {1.0f, 0.0f, 1.0f, 0.25f};
    const float whole[] = {-1, -1, 3, -1, -1, 3};
    MTLCommandBuffer* cb = queue->commandBuffer();
    MTLRenderCommandEncoder* encoder =
        cb->renderCommandEncoderWithDescriptor(ColorPass(target, MTLLoadActionClear, {0.2, 0.4, 0.6, 1.0}));
    encoder->setRenderPipelineState(pipeline);
    encoder->setVertexBytes(whole, sizeof(whole), 0);
    encoder->setFragmentBytes(src, sizeof(src), 3);
    // Top-left quadrant by the viewport, then its left column by the scissor.
    encoder->setViewport(MTLViewport{0, 0, 4, 4, 0, 1});
    encoder->setScissorRect(MTLScissorRect{0, 0, 2, 8});
    encoder->drawPrimitives(MTLPrimitiveTypeTriangle, 0, 3);
    EndAndRun(encoder, cb);
    const std::vector<uint8_t> pixels = ReadRGBA8(target);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
        {
            const uint8_t* p = &pixels[(y * 8 + x) * 4];
            const bool drawn = x < 2 && y < 4;
            // 0.25 * src + 0.75 * dst; blue masked; alpha replaced.
            EXPECT_NEAR(drawn ? 255 * (0.25 + 0.75 * 0.2) : 51, p[0], 1) << x << "," << y;
            // Green becomes 0.75 * 102 = 76.5, which may round either way, hence the tolerance of
            // 1. Drawn red comes to 255 * 0.4 = 102, and alpha is the source's 0.25, about 64.
            EXPECT_NEAR(drawn ? 255 * (0.75 * 0.4) : 102, p[1], 1) << x << "," << y;
            EXPECT_NEAR(153, p[2], 1) << x << "," << y;
            EXPECT_NEAR(drawn ? 64 : 255, p[3], 1) << x << "," << y;
        }
    // Objects from the New and new... calls are owned by the test and released here; the vertex
    // descriptor and the pass are not.
    pipeline->release();
    v->release();
    f->release();
    d->release();
    target->release();
}
} // namespace metaltest

namespace metaltest
{
TEST_F(RenderEncoder, ConstantsBoundAtAnyFourByteOffsetAreRead)
{
    MTLTexture* target = NewTexture(MTLPixelFormatRGBA8Unorm, 4, 4);
    MTLRenderPipelineState* pipeline = Pipeline(library, "flatVertex", "flatFragment", MTLPixelFormatRGBA8Unorm,
        Float2At(0, 8));
    ASSERT_NE(nullptr, pipeline);
    MTLBuffer* constants = device->newBufferWithLength(256, 0);
    const float green[4] = {0, 1, 0, 1};
    // Offset 36 is a multiple of 4 but not of 16. Rounded down to 32, the read would take the zero
    // stored at byte 36 as its green value, and the check for 255 would fail.
    memcpy(static_cast<uint8_t*>(constants->contents()) + 36, green, sizeof(green));
    const float whole[] = {-1, -1, 3, -1, -1, 3};
    MTLCommandBuffer* cb = queue->commandBuffer();
    MTLRenderCommandEncoder* encoder = cb->renderCommandEncoderWithDescriptor(ColorPass(target, MTLLoadActionClear));
    encoder->setRenderPipelineState(pipeline);
    encoder->setVertexBytes(whole, sizeof(whole), 0);
    encoder->setFragmentBuffer(constants, 36, 3);
    encoder->drawPrimitives(MTLPrimitiveTypeTriangle, 0, 3);
    EndAndRun(encoder, cb);
    const std::vector<uint8_t> pixels = ReadRGBA8(target);
    // The triangle covers the whole target, so the first pixel stands for all of them.
    EXPECT_EQ(0, pixels[0]);
    EXPECT_EQ(255, pixels[1]);
    constants->release();
    pipeline->release();
    target->release();
}
} // namespace metaltest
