// Draws of the OpenGL ES device on llvmpipe: coloured triangles through
// DrawBuffers read back against a numpy rasteriser, the draw statistics, the
// instance counts and index offsets that reach GL.

#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/TexturesGLES.h"

#include "Runtime/Math/Matrix4x4.h"
#include "Tests/Runtime/Graphics/ImageTestSupport.h"
#include "Tests/Support/GLESDeviceHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// Draws through the device and compares the pixels with answers worked out apart from it. In the
// first test the same vertices and matrices go to DrawTriangles and, as bytes, to a Python script;
// the two images are then compared away from triangle edges. In the second a fragment shader
// stores into a texture, whose texels are checked against a formula. That test needs a higher API
// level, so it starts its own harness and does not use the fixture.
typedef GLESDeviceHarness::Vertex Vertex;

// Copies the value's bytes as they lie in memory, so it fits only plain types without pointers.
// The script has to read the same widths in the same order.
template<class T>
void Append(std::vector<uint8_t>& out, const T& value)
{
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&value);
    out.insert(out.end(), bytes, bytes + sizeof(T));
}

// The numpy rasteriser's image and near-edge mask for the same scene.
struct Reference
{
    std::vector<uint8_t> rgba;
    // One byte a pixel, in the order of the colours; non-zero marks a pixel too close to an edge
    // to compare.
    std::vector<uint8_t> nearEdge;
};

Reference Rasterise(int width, int height, const float clear[4], const Matrix4x4f& world, const Matrix4x4f& viewProjection,
                    const std::vector<Vertex>& vertices)
{
    // The layout is width and height as 32-bit integers, four clear floats, the two matrices, a
    // 32-bit vertex count and then the vertices. Any change here has to be made in the script as
    // well.
    std::vector<uint8_t> input;
    Append(input, int32_t(width));
    Append(input, int32_t(height));
    for (int i = 0; i < 4; ++i)
        Append(input, clear[i]);
    for (float value : world.m_Data)
        Append(input, value);
    for (float value : viewProjection.m_Data)
        Append(input, value);
    Append(input, int32_t(vertices.size()));
    for (const Vertex& v : vertices)
        Append(input, v);

    std::ifstream script(std::string(VORLA_SOURCE_DIR) + "/Tests/Scripts/GfxDevice/rasterise_triangles.py");
    std::stringstream program;
    program << script.rdbuf();
    const std::vector<uint8_t> result = imagetests::RunPython(program.str(), input);
    Reference reference;
    const size_t pixels = static_cast<size_t>(width) * height;
    // Four colour bytes and one mask byte a pixel: 64 by 48 gives 3072 pixels and 15360 bytes. On
    // any other size the result stays empty, and the caller's size check stops the test before it
    // indexes into it.
    if (result.size() != pixels * 5)
    {
        ADD_FAILURE() << "the rasteriser wrote " << result.size() << " bytes";
        return reference;
    }
    // The colours of all pixels come first and the whole mask after them, not interleaved.
    reference.rgba.assign(result.begin(), result.begin() + pixels * 4);
    reference.nearEdge.assign(result.begin() + pixels * 4, result.end());
    return reference;
}

class GfxDeviceGLESDrawTest : public ::testing::Test
{
protected:
    // Width and height differ, so mixing them up cannot go unnoticed.
    void SetUp() override { m_Harness.Start(64, 48); }
    void TearDown() override { m_Harness.Stop(); }

    GLESDeviceHarness m_Harness;
};

TEST_F(GfxDeviceGLESDrawTest, TrianglesDrawnThroughDrawBuffersMatchAnIndependentRasterisation)
{
    GfxDeviceGLES& device = m_Harness.Device();
    GlslGpuProgramGLES* program = m_Harness.MakeProgram(GLESDeviceHarness::ColorProgramText());
    ASSERT_NE(program, nullptr);
    m_Harness.UseProgram(program);

    // A world translation and a view-projection scale, uploaded by the
    // device as the program's built-in matrices.
    Matrix4x4f world;
    world.SetIdentity();
    // Elements 12 and 13 are the x and y translation of a column-major matrix. With the scale
    // below, the vertex at 0.37, -0.87 moves to 0.47, -0.92 and ends at 0.423, -0.736.
    world.m_Data[12] = 0.1f;
    world.m_Data[13] = -0.05f;
    Matrix4x4f view;
    view.SetIdentity();
    Matrix4x4f projection;
    projection.SetIdentity();
    projection.m_Data[0] = 0.9f;
    projection.m_Data[5] = 0.8f;
    device.SetViewMatrix(view);
    device.SetProjectionMatrix(projection);
    // Comes after both matrices are set, since it combines them; the combined matrix is read back
    // for the rasteriser further down.
    device.UpdateViewProjectionMatrix();
    device.SetWorldMatrix(world);

    // No culling, so both windings draw; later triangles cover earlier ones.
    GfxRasterState raster = {};
    raster.cullMode = kCullOff;
    raster.depthClip = 1;
    device.SetRasterState(device.CreateRasterState(raster));

    const std::vector<Vertex> vertices = {
        { -0.93f, -0.91f, 0, 1, 0, 0, 1 }, { 0.37f, -0.87f, 0, 1, 0, 0, 1 }, { -0.41f, 0.63f, 0, 1, 0, 0, 1 },
        { 0.07f, 0.11f, 0, 0, 1, 0, 1 },   { 0.83f, 0.29f, 0, 0, 1, 0, 1 },  { 0.21f, 0.87f, 0, 0, 1, 0, 1 },
        { -0.61f, -0.33f, 0, 1, 0, 0, 1 }, { -0.13f, 0.77f, 0, 0, 1, 0, 1 }, { 0.53f, -0.69f, 0, 0, 0, 1, 1 },
    };
    // Blue 0.25 becomes 63.75 and so 64 in eight bits, the value the loop below uses to tell
    // background from triangle.
    const float clear[4] = { 0.0f, 0.0f, 0.25f, 1.0f };
    m_Harness.Clear(clear[0], clear[1], clear[2], clear[3]);
    m_Harness.DrawTriangles(vertices, *program);
    EXPECT_EQ(m_Harness.Api().glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    const std::vector<uint8_t> pixels = m_Harness.ReadPixels();
    // The view-projection comes from the device's built-in values, so whatever the device does to
    // the projection is in both images. The world matrix is the test's own.
    const Reference reference =
        Rasterise(m_Harness.Width(), m_Harness.Height(), clear, world, device.GetBuiltinParamValues().matrices[kShaderMatViewProj], vertices);
    ASSERT_EQ(reference.rgba.size(), pixels.size());
    int compared = 0, coloured = 0, wrong = 0;
    for (size_t i = 0; i < reference.nearEdge.size(); ++i)
    {
        // Two rasterisers may disagree on which side of an edge a pixel centre falls, so those
        // pixels are left out.
        if (reference.nearEdge[i] != 0)
            continue;
        ++compared;
        bool same = true;
        // Up to 3 steps of 255 are allowed for, because interpolated colours can round
        // differently.
        for (int c = 0; c < 4; ++c)
            same &= std::abs(int(pixels[i * 4 + c]) - int(reference.rgba[i * 4 + c])) <= 3;
        wrong += same ? 0 : 1;
        coloured += reference.rgba[i * 4 + 2] != 64 ? 1 : 0;
        // Only the first five wrong pixels are printed; a wrong matrix would otherwise report a
        // great many.
        if (!same && wrong <= 5)
            ADD_FAILURE() << "pixel " << i % m_Harness.Width() << "," << i / m_Harness.Width() << " is "
                          << int(pixels[i * 4]) << "," << int(pixels[i * 4 + 1]) << "," << int(pixels[i * 4 + 2])
                          << " instead of " << int(reference.rgba[i * 4]) << "," << int(reference.rgba[i * 4 + 1]) << ","
                          << int(reference.rgba[i * 4 + 2]);
    }
    EXPECT_EQ(wrong, 0);
    // Guards against an empty success: a mask over nearly everything would leave nothing to be
    // wrong. More than 1536 of the 3072 pixels must have been compared.
    EXPECT_GT(compared, m_Harness.Width() * m_Harness.Height() / 2) << "most pixels are away from edges";
    EXPECT_GT(coloured, 500) << "the triangles cover a good part of the target";

    // Nine vertices in one call make three triangles. The clear ran in the same frame, so these
    // numbers also show that it is not counted as a draw.
    const GfxDeviceStats::Draws& draws = device.GetFrameStats().m_Draws;
    EXPECT_EQ(draws.calls, 1u);
    EXPECT_EQ(draws.ranges, 1u);
    EXPECT_EQ(draws.primitives, 3u);
    EXPECT_EQ(draws.vertices, 9u);
}
// Writes its pixel's position into the image on unit 1 and draws white.
const char* const kImageStoreProgram = R"(#version 310 es
#ifdef VERTEX
in vec4 _glesVertex;
void main() { gl_Position = _glesVertex; }
#endif
#ifdef FRAGMENT
precision highp float;
layout(rgba8, binding = 1) writeonly uniform highp image2D target;
out vec4 o_Color;
void main()
{
    ivec2 p = ivec2(gl_FragCoord.xy);
    imageStore(target, p, vec4(float(p.x) / 7.0, float(p.y) / 7.0, 0.2, 1.0));
    o_Color = vec4(1.0);
}
#endif
)";

// The draw's colour output is not looked at; what counts is the side effect of its fragments.
// Target and texture are both 8 by 8, so the fragment at x, y writes the texel at x, y and every
// texel gets a value.
TEST(GfxDeviceGLESRandomWriteTest, ATextureTargetTakesTheStoresOfADrawsFragmentProgram)
{
    // Level 4 (selected API 6): random-write targets in draws.
    GLESDeviceHarness harness;
    harness.Start(8, 8, 6);
    GfxDeviceGLES& device = harness.Device();
    ASSERT_TRUE(GetGraphicsCaps().hasRandomWriteTarget);
    GlslGpuProgramGLES* program = harness.MakeProgram(kImageStoreProgram);
    ASSERT_NE(program, nullptr);
    harness.UseProgram(program);
    const TextureID id = device.CreateTextureID();
    // Starting from zero makes a missed store visible, since each stored texel has blue 51 and
    // alpha 255.
    std::vector<uint8_t> zeros(8 * 8 * 4, 0);
    device.UploadTexture2D(id, kTexDim2D, zeros.data(), static_cast<int>(zeros.size()), 8, 8, kFormatRGBA8_UNorm, 1, 0);
    // Slot 1 has to match the binding = 1 of the shader's image, and has to be set before the
    // draw.
    device.SetRandomWriteTargetTexture(1, id);
    GfxRasterState raster = {};
    raster.cullMode = kCullOff;
    raster.depthClip = 1;
    device.SetRasterState(device.CreateRasterState(raster));
    harness.Clear(0.0f, 0.0f, 0.0f, 1.0f);
    // The vertex shader passes positions through unchanged, so corners at -1 and 1 cover the whole
    // target. The vertex colours are not used.
    const std::vector<GLESDeviceHarness::Vertex> quad = {
        { -1, -1, 0, 0, 0, 0, 1 }, { 1, -1, 0, 0, 0, 0, 1 }, { 1, 1, 0, 0, 0, 0, 1 },
        { -1, -1, 0, 0, 0, 0, 1 }, { 1, 1, 0, 0, 0, 0, 1 }, { -1, 1, 0, 0, 0, 0, 1 },
    };
    harness.DrawTriangles(quad, *program);
    const GLESTexture* record = gles::QueryTexture(id);
    ASSERT_NE(record, nullptr);
    EXPECT_NE(record->writeTime, 0u) << "stamped as written by shaders";
    ApiGLES& api = harness.Api();
    // GL does not order image stores against later framebuffer reads by itself. Without this
    // barrier glReadPixels could return texels from before the stores.
    api.glMemoryBarrier(GL_FRAMEBUFFER_BARRIER_BIT);
    GLuint framebuffer = 0;
    api.glGenFramebuffers(1, &framebuffer);
    api.glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    api.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, record->texture, 0);
    std::vector<uint8_t> texels(8 * 8 * 4, 0);
    api.glReadPixels(0, 0, 8, 8, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    api.glBindFramebuffer(GL_FRAMEBUFFER, 0);
    api.glDeleteFramebuffers(1, &framebuffer);
    // The framebuffer was bound and deleted through the raw entry points, so the cache is reset
    // before the device goes on using the wrapper.
    api.Invalidate(GetCurrentContextGLES());
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
        {
            const uint8_t* t = &texels[static_cast<size_t>((y * 8 + x) * 4)];
            // At x = 3 the shader stores 3/7, which is 109.29 of 255 and rounds to 109; at y = 5
            // it is 182.14 and so 182.
            ASSERT_EQ(t[0], static_cast<uint8_t>(std::lround(x / 7.0 * 255.0))) << x << "," << y;
            ASSERT_EQ(t[1], static_cast<uint8_t>(std::lround(y / 7.0 * 255.0))) << x << "," << y;
            ASSERT_EQ(t[2], 51);
            ASSERT_EQ(t[3], 255);
        }
    // The slot is emptied before the texture is deleted, so the device does not keep a deleted
    // texture as a write target.
    device.ClearRandomWriteTargets();
    device.DeleteTexture(id);
    harness.Stop();
}

} // namespace
