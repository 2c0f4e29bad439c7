/*
 * Checks depth testing, stencil testing and multisample resolve by rendering white triangles and
 * reading the attachments back. One shader pair serves the three tests: positions come from vertex
 * buffer 0, and the depth of the whole triangle from the x component of a block in buffer 1.
 * Float2 and DepthStencil build the descriptors and states around it. The pipeline's attachment
 * formats and sample count have to agree with those of the pass it draws in.
 */
#include "Tests/Platform/Metal/MetalTestKit.h"

namespace metaltest
{
namespace
{
// A triangle at a depth given by a constant block; colour white.
const char* kDepthSource = R"(
#pragma entry vertex depthVertex
#pragma entry fragment white
#ifdef depthVertex
layout(location = 0) in vec2 position;
layout(binding = 1) uniform Depth { vec4 z; };
void main() { gl_Position = vec4(position, z.x, 1.0); }
#endif
#ifdef white
layout(location = 0) out vec4 c;
void main() { c = vec4(1.0); }
#endif
)";

// Attribute 0 is two floats read from buffer 0, 8 bytes to a vertex. The descriptor comes from a
// factory method rather than New, so callers use it without releasing it.
MTLVertexDescriptor* Float2()
{
    MTLVertexDescriptor* d = MTLVertexDescriptor::vertexDescriptor();
    d->attributes()->objectAtIndexedSubscript(0)->setFormat(MTLVertexFormatFloat2);
    d->layouts()->objectAtIndexedSubscript(0)->setStride(8);
    return d;
}

// Builds a state with the same stencil rule for front and back faces, so the winding of a triangle
// has no influence on the result. The stencil-fail and depth-fail operations stay at their
// defaults. The caller owns the returned state and must release it.
MTLDepthStencilState* DepthStencil(MTLDevice* device, MTLCompareFunction depth, bool write,
    MTLCompareFunction stencil, MTLStencilOperation pass)
{
    MTLDepthStencilDescriptor* d = MTLDepthStencilDescriptor::New();
    d->setDepthCompareFunction(depth);
    d->setDepthWriteEnabled(write);
    MTLStencilDescriptor* s = MTLStencilDescriptor::New();
    s->setStencilCompareFunction(stencil);
    s->setDepthStencilPassOperation(pass);
    d->setFrontFaceStencil(s);
    d->setBackFaceStencil(s);
    s->release();
    MTLDepthStencilState* state = device->newDepthStencilStateWithDescriptor(d);
    d->release();
    return state;
}
} // namespace

using DepthStencilPasses = MetalFixture;

// Separate depth and stencil textures share one image in the pass: what the
// first pass stores, the second loads and tests against.
TEST_F(DepthStencilPasses, SeparateDepthAndStencilTexturesAreStoredAndLoadedAcrossPasses)
{
    MTLLibrary* library = Compile(kDepthSource);
    ASSERT_NE(nullptr, library);
    const int W = 32, H = 32;
    MTLTexture* colour = NewTexture(MTLPixelFormatRGBA8Unorm, W, H);
    MTLTexture* depth = NewTexture(MTLPixelFormatDepth32Float, W, H);
    MTLTexture* stencil = NewTexture(MTLPixelFormatStencil8, W, H);
    ASSERT_NE(nullptr, depth);
    ASSERT_NE(nullptr, stencil);
    std::string error;
    MTLRenderPipelineState* pipeline = Pipeline(library, "depthVertex", "white", MTLPixelFormatRGBA8Unorm, Float2(),
        &error, MTLPixelFormatDepth32Float, MTLPixelFormatStencil8);
    ASSERT_NE(nullptr, pipeline) << error;
    // The first state lets each fragment through, writing its depth and replacing the stencil with
    // the reference value. The second writes no depth, changes no stencil and passes only where
    // the stencil already equals the reference.
    MTLDepthStencilState* mark = DepthStencil(device, MTLCompareFunctionAlways, true, MTLCompareFunctionAlways,
        MTLStencilOperationReplace);
    MTLDepthStencilState* onMark = DepthStencil(device, MTLCompareFunctionAlways, false, MTLCompareFunctionEqual,
        MTLStencilOperationKeep);

    // Left half of the target.
    const float left[] = {-1, -1, 0, -1, -1, 1, 0, -1, 0, 1, -1, 1};
    // One oversized triangle: its corners at 3 lie outside the clip square, so the part inside
    // covers the target completely.
    const float whole[] = {-1, -1, 3, -1, -1, 3};
    // The shader's block is a vec4, so four floats are passed although only the first is used.
    const float half[4] = {0.5f, 0, 0, 0};
    MTLCommandBuffer* cb = queue->commandBuffer();
    // Both passes go into one command buffer. Depth and stencil are cleared only in the first,
    // while colour is cleared in both, so the final colour shows the second draw alone.
    for (int passIndex = 0; passIndex < 2; ++passIndex)
    {
        MTLRenderPassDescriptor* pass = ColorPass(colour, MTLLoadActionClear, {0, 0, 0, 1});
        pass->depthAttachment()->setTexture(depth);
        pass->depthAttachment()->setLoadAction(passIndex == 0 ? MTLLoadActionClear : MTLLoadActionLoad);
        // Without a store here and on the stencil below, the second pass would have no defined
        // contents to load.
        pass->depthAttachment()->setStoreAction(MTLStoreActionStore);
        // Differs from the 0.5 that is drawn, so cleared and drawn pixels can be told apart. In
        // the second pass the load action makes it irrelevant.
        pass->depthAttachment()->setClearDepth(0.25);
        pass->stencilAttachment()->setTexture(stencil);
        pass->stencilAttachment()->setLoadAction(passIndex == 0 ? MTLLoadActionClear : MTLLoadActionLoad);
        pass->stencilAttachment()->setStoreAction(MTLStoreActionStore);
        pass->stencilAttachment()->setClearStencil(0);
        MTLRenderCommandEncoder* encoder = cb->renderCommandEncoderWithDescriptor(pass);
        ASSERT_NE(nullptr, encoder);
        encoder->setRenderPipelineState(pipeline);
        encoder->setVertexBytes(half, sizeof(half), 1);
        encoder->setDepthStencilState(passIndex == 0 ? mark : onMark);
        // The same 7 is written by the first pass and compared against by the second, so it has to
        // be set on both encoders.
        encoder->setStencilReferenceValue(7);
        if (passIndex == 0)
        {
            encoder->setVertexBytes(left, sizeof(left), 0);
            encoder->drawPrimitives(MTLPrimitiveTypeTriangle, 0, 6);
        }
        else
        {
            encoder->setVertexBytes(whole, sizeof(whole), 0);
            encoder->drawPrimitives(MTLPrimitiveTypeTriangle, 0, 3);
        }
        encoder->endEncoding();
    }
    cb->commit();
    cb->waitUntilCompleted();

    std::vector<float> depths(W * H);
    // The row pitch follows the format: four bytes a pixel for the float depth, one for the
    // stencil.
    depth->getBytes(depths.data(), W * 4, MTLRegionMake2D(0, 0, W, H), 0);
    std::vector<uint8_t> stencils(W * H);
    stencil->getBytes(stencils.data(), W, MTLRegionMake2D(0, 0, W, H), 0);
    const std::vector<uint8_t> pixels = ReadRGBA8(colour);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
        {
            // With W at 32, column 15 is the last one marked and must read 0.5, 7 and 255. Column
            // 16 keeps the cleared 0.25 and 0, and stays black because the second draw fails the
            // stencil test there.
            const bool marked = x < W / 2;
            const int i = y * W + x;
            ASSERT_FLOAT_EQ(marked ? 0.5f : 0.25f, depths[i]) << x << "," << y;
            ASSERT_EQ(marked ? 7 : 0, stencils[i]) << x << "," << y;
            // The second pass drew only where the stencil it loaded says 7.
            ASSERT_EQ(marked ? 255 : 0, pixels[i * 4]) << x << "," << y;
        }
    mark->release();
    onMark->release();
    pipeline->release();
    colour->release();
    depth->release();
    stencil->release();
    library->release();
}

TEST_F(DepthStencilPasses, ADepthTestKeepsTheNearerOfTwoTriangles)
{
    MTLLibrary* library = Compile(kDepthSource);
    ASSERT_NE(nullptr, library);
    MTLTexture* colour = NewTexture(MTLPixelFormatRGBA8Unorm, 16, 16);
    MTLTexture* depth = NewTexture(MTLPixelFormatDepth32Float, 16, 16);
    MTLRenderPipelineState* pipeline = Pipeline(library, "depthVertex", "white", MTLPixelFormatRGBA8Unorm, Float2(),
        nullptr, MTLPixelFormatDepth32Float);
    ASSERT_NE(nullptr, pipeline);
    MTLDepthStencilDescriptor* d = MTLDepthStencilDescriptor::New();
    // Less needs depth writes as well: if the nearer triangle left no depth behind, the farther
    // one would be compared with the clear value and pass.
    d->setDepthCompareFunction(MTLCompareFunctionLess);
    d->setDepthWriteEnabled(true);
    MTLDepthStencilState* less = device->newDepthStencilStateWithDescriptor(d);
    d->release();
    MTLRenderPassDescriptor* pass = ColorPass(colour, MTLLoadActionClear);
    pass->depthAttachment()->setTexture(depth);
    pass->depthAttachment()->setLoadAction(MTLLoadActionClear);
    pass->depthAttachment()->setStoreAction(MTLStoreActionStore);
    pass->depthAttachment()->setClearDepth(1.0);
    MTLCommandBuffer* cb = queue->commandBuffer();
    MTLRenderCommandEncoder* encoder = cb->renderCommandEncoderWithDescriptor(pass);
    encoder->setRenderPipelineState(pipeline);
    encoder->setDepthStencilState(less);
    const float whole[] = {-1, -1, 3, -1, -1, 3};
    encoder->setVertexBytes(whole, sizeof(whole), 0);
    const float near[4] = {0.3f, 0, 0, 0}, far[4] = {0.6f, 0, 0, 0};
    // The nearer triangle goes first, so draw order alone would leave the farther one on top. 0.3
    // passes against the cleared 1.0, and 0.6 then fails against the stored 0.3.
    encoder->setVertexBytes(near, sizeof(near), 1);
    encoder->drawPrimitives(MTLPrimitiveTypeTriangle, 0, 3);
    encoder->setVertexBytes(far, sizeof(far), 1);
    encoder->drawPrimitives(MTLPrimitiveTypeTriangle, 0, 3);
    EndAndRun(encoder, cb);
    std::vector<float> depths(16 * 16);
    depth->getBytes(depths.data(), 16 * 4, MTLRegionMake2D(0, 0, 16, 16), 0);
    // Depth is what gets checked, since both triangles are white and the colour could not tell
    // them apart.
    for (float v : depths)
        ASSERT_FLOAT_EQ(0.3f, v);
    less->release();
    pipeline->release();
    colour->release();
    depth->release();
    library->release();
}

// Four samples per pixel resolved into a single-sampled texture: each pixel
// holds the share of the standard sample positions the triangle covers.
TEST_F(DepthStencilPasses, MultisampledPassResolvesToTheCoveredShareOfFourSamples)
{
    MTLLibrary* library = Compile(kDepthSource);
    ASSERT_NE(nullptr, library);
    const int W = 16, H = 16;
    MTLTexture* msaa = NewTexture(MTLPixelFormatRGBA8Unorm, W, H, 4);
    MTLTexture* resolved = NewTexture(MTLPixelFormatRGBA8Unorm, W, H);
    ASSERT_NE(nullptr, msaa);
    // The last argument is the sample count, which must match the four samples of the texture
    // being drawn to.
    MTLRenderPipelineState* pipeline = Pipeline(library, "depthVertex", "white", MTLPixelFormatRGBA8Unorm, Float2(),
        nullptr, MTLPixelFormatInvalid, MTLPixelFormatInvalid, 4);
    ASSERT_NE(nullptr, pipeline);
    // No edge runs along a pixel row or column, so the edges cut pixels into varying shares. The
    // script below repeats these coordinates and the target size, and all of them must change
    // together.
    const float xy[] = {-0.83f, -0.71f, 0.77f, -0.29f, -0.21f, 0.93f};
    MTLRenderPassDescriptor* pass = ColorPass(msaa, MTLLoadActionClear, {0, 0, 0, 1});
    // The resolve averages each pixel's samples into the single-sampled texture, the one that is
    // read back.
    pass->colorAttachments()->objectAtIndexedSubscript(0)->setStoreAction(MTLStoreActionMultisampleResolve);
    pass->colorAttachments()->objectAtIndexedSubscript(0)->setResolveTexture(resolved);
    MTLCommandBuffer* cb = queue->commandBuffer();
    MTLRenderCommandEncoder* encoder = cb->renderCommandEncoderWithDescriptor(pass);
    encoder->setRenderPipelineState(pipeline);
    encoder->setVertexBytes(xy, sizeof(xy), 0);
    const float z[4] = {0.5f, 0, 0, 0};
    encoder->setVertexBytes(z, sizeof(z), 1);
    encoder->drawPrimitives(MTLPrimitiveTypeTriangle, 0, 3);
    EndAndRun(encoder, cb);
    const std::vector<uint8_t> pixels = ReadRGBA8(resolved);

    // Corners go from clip space to pixels with y flipped: (-0.83, -0.71) becomes (1.36, 13.68).
    // The array s holds the four sample offsets within a pixel. A sample counts as covered when it
    // lies on the same side of all three edges, with either sign accepted so that winding does not
    // matter.
    std::string script = "import numpy as np\n"
                         "v = np.array([-0.83, -0.71, 0.77, -0.29, -0.21, 0.93]).reshape(3, 2)\n"
                         "W, H = 16, 16\n"
                         "p = np.stack([(v[:, 0] + 1) / 2 * W, (1 - v[:, 1]) / 2 * H], 1)\n"
                         "s = np.array([[0.375, 0.125], [0.875, 0.375], [0.125, 0.625], [0.625, 0.875]])\n"
                         "ys, xs = np.mgrid[0:H, 0:W]\n"
                         "def side(a, b, px, py):\n"
                         "    e = b - a\n"
                         "    return e[0] * (py - a[1]) - e[1] * (px - a[0])\n"
                         "count = np.zeros((H, W), int)\n"
                         "for sx, sy in s:\n"
                         "    px, py = xs + sx, ys + sy\n"
                         "    d = np.stack([side(p[0], p[1], px, py), side(p[1], p[2], px, py), side(p[2], p[0], px, py)])\n"
                         "    count += ((d > 0).all(0) | (d < 0).all(0)).astype(int)\n"
                         "print(' '.join(map(str, count.ravel())))\n";
    std::istringstream in(Numpy(script));
    int partial = 0;
    for (int i = 0; i < W * H; ++i)
    {
        // If the script's output runs short, the value stays at -1 and the assertion below stops
        // the test.
        int samples = -1;
        in >> samples;
        ASSERT_GE(samples, 0);
        // Adds one for each pixel with one to three samples covered, the ones that only
        // multisampling gets right.
        partial += samples > 0 && samples < 4;
        // White over black makes the red channel the covered share: one sample gives 63.75, two
        // give 127.5 and three 191.25. The tolerance leaves room for rounding in the resolve.
        EXPECT_NEAR(samples * 255.0 / 4.0, pixels[i * 4], 1.5) << "pixel " << i % W << "," << i / W;
    }
    // Makes sure that the comparison included enough edge pixels to mean something, rather than
    // only full and empty ones.
    EXPECT_GT(partial, 8);
    pipeline->release();
    msaa->release();
    resolved->release();
    library->release();
}
} // namespace metaltest
