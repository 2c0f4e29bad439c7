#include "Tests/Platform/Metal/MetalTestKit.h"

#include <sstream>

namespace metaltest
{
namespace
{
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
    while (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out;
}
} // namespace

struct RenderEncoder : MetalFixture
{
    MTLLibrary* library = nullptr;
    MTLBuffer* colour = nullptr;
    void SetUp() override
    {
        MetalFixture::SetUp();
        std::string error;
        library = Compile(kFlatSource, &error);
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
        EXPECT_NE(nullptr, pipeline);
        MTLCommandBuffer* cb = queue->commandBuffer();
        MTLRenderCommandEncoder* encoder =
            cb->renderCommandEncoderWithDescriptor(ColorPass(target, MTLLoadActionClear, {0, 0, 0, 1}));
        encoder->setRenderPipelineState(pipeline);
        encoder->setVertexBytes(xy.data(), xy.size() * 4, 0);
        encoder->setFragmentBuffer(colour, 0, 3);
        encoder->setCullMode(cull);
        encoder->setFrontFacingWinding(winding);
        encoder->drawPrimitives(MTLPrimitiveTypeTriangle, 0, 3);
        encoder->endEncoding();
        cb->commit();
        cb->waitUntilCompleted();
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
    const std::vector<uint8_t> pixels = DrawTriangle(xy);
    const std::string expected = Coverage(xy, 64, 48);
    ASSERT_EQ(size_t(64 * 48), expected.size());
    int inside = 0;
    for (int i = 0; i < 64 * 48; ++i)
    {
        const bool red = pixels[i * 4] == 255 && pixels[i * 4 + 1] == 0;
        const bool black = pixels[i * 4] == 0 && pixels[i * 4 + 1] == 0 && pixels[i * 4 + 3] == 255;
        ASSERT_TRUE(red || black) << i;
        if (expected[i] == '?')
            continue;
        inside += expected[i] == '1';
        EXPECT_EQ(expected[i] == '1', red) << "pixel " << i % 64 << ", " << i / 64;
    }
    EXPECT_GT(inside, 200);
}

TEST_F(RenderEncoder, CullingFollowsTheWindingAsSeenOnTheTarget)
{
    // Counter-clockwise as seen (clip space y up, the image the right way up).
    const std::vector<float> ccw = {-0.5f, -0.5f, 0.5f, -0.5f, 0.0f, 0.5f};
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
        const size_t centre = (24 * 64 + 32) * 4;
        EXPECT_EQ(c.drawn ? 255 : 0, pixels[centre]) << c.cull << " " << c.winding;
    }
}

TEST_F(RenderEncoder, ClearByLoadActionWithoutDrawingAndLoadKeepsTheContents)
{
    MTLTexture* target = NewTexture(MTLPixelFormatRGBA8Unorm, 8, 8);
    MTLCommandBuffer* cb = queue->commandBuffer();
    cb->renderCommandEncoderWithDescriptor(ColorPass(target, MTLLoadActionClear, {0.2, 0.4, 0.6, 1.0}))->endEncoding();
    // A second pass that loads and draws nothing keeps the clear.
    cb->renderCommandEncoderWithDescriptor(ColorPass(target, MTLLoadActionLoad))->endEncoding();
    cb->commit();
    cb->waitUntilCompleted();
    const std::vector<uint8_t> pixels = ReadRGBA8(target);
    for (size_t i = 0; i < pixels.size(); i += 4)
    {
        EXPECT_EQ(51, pixels[i]);
        EXPECT_EQ(102, pixels[i + 1]);
        EXPECT_EQ(153, pixels[i + 2]);
        EXPECT_EQ(255, pixels[i + 3]);
    }
    target->release();
}
} // namespace metaltest
