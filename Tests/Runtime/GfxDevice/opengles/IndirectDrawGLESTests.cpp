// Indirect draws on llvmpipe at level 4: the counts come from a compute
// buffer, and a missing arguments buffer draws nothing.

#include "Runtime/GfxDevice/opengles/BufferGLES.h"
#include "Tests/Support/GLESDeviceHarness.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
// A full-screen triangle from the vertex number: no vertex inputs.
const char* const kVertexIdProgram = R"(#version 310 es
#ifdef VERTEX
void main()
{
    gl_Position = vec4(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0, 0.0, 1.0);
}
#endif
#ifdef FRAGMENT
precision mediump float;
out vec4 o_Color;
void main() { o_Color = vec4(1.0, 0.0, 1.0, 1.0); }
#endif
)";

// A plain bit value, 64, which Arguments casts to GfxBufferTarget when it fills the buffer
// description.
constexpr uint32_t kIndirectArgumentsTarget = 1u << 6;

// The fixture starts an 8 x 8 harness for each test. Arguments turns words into a buffer on that
// device, and the draws name the buffer by its id. The fixture keeps the buffers alive until
// TearDown, so a test can pass an id around without holding the buffer itself.
class IndirectDrawGLESTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Harness.Start(8, 8, 6);
        GfxRasterState raster = {};
        // With culling off, the winding of the triangle cannot decide whether pixels appear, so a
        // count of zero comes from the draw itself.
        raster.cullMode = kCullOff;
        raster.depthClip = 1;
        Device().SetRasterState(Device().CreateRasterState(raster));
    }
    void TearDown() override
    {
        // The buffers are released while the device still runs. Left to the member destructors,
        // they would go only after Stop.
        m_Arguments.clear();
        m_Harness.Stop();
    }
    GfxDeviceGLES& Device() { return m_Harness.Device(); }

    // Each word is 4 bytes, so eight words make a 32-byte buffer, enough for two non-indexed
    // records of 16 bytes. Every call adds another buffer, and earlier ids keep their buffers.
    ComputeBufferID Arguments(std::vector<uint32_t> words)
    {
        GfxBufferDesc desc = {};
        desc.size = static_cast<uint32_t>(words.size() * 4);
        desc.target = static_cast<GfxBufferTarget>(kIndirectArgumentsTarget);
        desc.mode = kGfxBufferModeImmutable;
        desc.stride = 4;
        // The buffer is constructed directly from the description, so its compute id has to be in
        // there first; GetComputeID then hands it back for the draw calls.
        desc.computeID = Device().CreateComputeBufferID();
        m_Arguments.push_back(std::make_unique<BufferGLES>(desc, words.data()));
        return m_Arguments.back()->GetComputeID();
    }
    // How many pixels are not the clear colour.
    int DrawnPixels()
    {
        const std::vector<uint8_t> pixels = m_Harness.ReadPixels();
        int drawn = 0;
        // Steps over RGBA texels and ignores alpha, which is opaque in both the clear and the
        // shader. The count holds only after a clear to black: the magenta triangle then counts
        // through red and blue, and a full target gives 8 * 8 = 64.
        for (size_t i = 0; i < pixels.size(); i += 4)
            drawn += pixels[i] != 0 || pixels[i + 1] != 0 || pixels[i + 2] != 0 ? 1 : 0;
        return drawn;
    }

    GLESDeviceHarness m_Harness;
    std::vector<std::unique_ptr<BufferGLES>> m_Arguments;
};

// A non-indexed record is four words: vertex count, instance count, first vertex and a base
// instance. The second record therefore starts at word 4, which is byte 16.
TEST_F(IndirectDrawGLESTest, NullGeometryTakesItsCountsFromTheArgumentsBuffer)
{
    ASSERT_TRUE(GetGraphicsCapsGLES().hasIndirectDraw);
    GlslGpuProgramGLES* program = m_Harness.MakeProgram(kVertexIdProgram);
    ASSERT_NE(program, nullptr);
    m_Harness.UseProgram(program);

    // Offset 16 skips a first record of zero vertices.
    const ComputeBufferID arguments = Arguments({ 0, 1, 0, 0, 3, 1, 0, 0 });
    // The two cases without a usable buffer also pass offset 16, where the real buffer holds a
    // drawable record. Their zero therefore comes from the id and not from an empty record, as the
    // last case shows with the same offset.
    struct Case { ComputeBufferID id; unsigned offset; int drawn; } cases[] = {
        { arguments, 0, 0 },                  // zero vertices
        { ComputeBufferID(), 16, 0 },         // no buffer
        { ComputeBufferID(4242), 16, 0 },     // an id that names no buffer
        { arguments, 16, 64 },
    };
    for (const Case& c : cases)
    {
        // Clearing inside the loop keeps pixels of one case out of the count of the next.
        m_Harness.Clear(0, 0, 0, 1);
        Device().DrawNullGeometryIndirect(kPrimitiveTriangles, c.id, c.offset);
        EXPECT_EQ(DrawnPixels(), c.drawn) << "id " << c.id.m_ID << " offset " << c.offset;
    }
    // GL keeps an error until it is queried, so one check after the loop covers the refused draws
    // as well as the real one.
    EXPECT_EQ(m_Harness.Api().glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(IndirectDrawGLESTest, IndexedDrawsReadIndicesOfTheIndexBuffersOwnSize)
{
    GlslGpuProgramGLES* program = m_Harness.MakeProgram(kVertexIdProgram);
    ASSERT_NE(program, nullptr);
    m_Harness.UseProgram(program);
    // count, instances, first index, base vertex, base instance
    const ComputeBufferID arguments = Arguments({ 3, 1, 0, 0, 0 });
    // The record asks for three indices, so the fourth entry is never drawn, though it is part of
    // the 8 bytes uploaded.
    const uint16_t shortIndices[4] = { 0, 1, 2, 0 };
    const uint32_t longIndices[3] = { 0, 1, 2 };
    struct Case { const void* data; uint32_t size; uint32_t stride; } cases[] = {
        { shortIndices, sizeof(shortIndices), 2 },
        // Read as 16-bit indices these would be 0, 0, 1: a degenerate triangle.
        { longIndices, sizeof(longIndices), 4 },
    };
    for (const Case& c : cases)
    {
        // The stride is the size of one index, 2 or 4 bytes. The draw call takes no index type, so
        // the buffer is the only place the device can learn it from.
        GfxBufferDesc desc = { c.size, kGfxBufferTargetIndex, kGfxBufferModeImmutable, c.stride };
        GfxBuffer* indices = Device().CreateBuffer(desc, c.data, 0);
        m_Harness.Clear(0, 0, 0, 1);
        Device().DrawIndexedNullGeometryIndirect(kPrimitiveTriangles, indices, arguments, 0);
        EXPECT_EQ(DrawnPixels(), 64) << "index size " << c.stride;
        // A fresh clear, then two draws that must both be dropped: one without an index buffer,
        // one with indices but no streams or declaration. They share a single count, since a pixel
        // from either would make it nonzero.
        m_Harness.Clear(0, 0, 0, 1);
        Device().DrawIndexedNullGeometryIndirect(kPrimitiveTriangles, nullptr, arguments, 0);
        Device().DrawBuffersIndirect(indices, nullptr, 0, nullptr, 0, kPrimitiveTriangles, arguments, 0);
        EXPECT_EQ(DrawnPixels(), 0) << "no index buffer, no declaration: nothing drawn";
        Device().DeleteBuffer(indices);
    }
    EXPECT_EQ(m_Harness.Api().glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(IndirectDrawGLESTest, BuffersDrawnIndirectlyUseTheirStreamsAndDeclaration)
{
    GlslGpuProgramGLES* program = m_Harness.MakeProgram(GLESDeviceHarness::ColorProgramText());
    ASSERT_NE(program, nullptr);
    m_Harness.UseProgram(program);
    // With identity matrices the vertex positions are already clip coordinates, so the corners
    // (-1,-1), (3,-1) and (-1,3) cover the whole target.
    Matrix4x4f identity;
    identity.SetIdentity();
    Device().SetViewMatrix(identity);
    Device().SetProjectionMatrix(identity);
    Device().UpdateViewProjectionMatrix();
    Device().SetWorldMatrix(identity);
    const std::vector<GLESDeviceHarness::Vertex> vertices = {
        { -1, -1, 0, 0, 1, 0, 1 }, { 3, -1, 0, 0, 1, 0, 1 }, { -1, 3, 0, 0, 1, 0, 1 },
    };
    GfxBufferDesc desc = { static_cast<uint32_t>(vertices.size() * sizeof(GLESDeviceHarness::Vertex)),
                           kGfxBufferTargetVertex, kGfxBufferModeImmutable, sizeof(GLESDeviceHarness::Vertex) };
    GfxBuffer* buffer = Device().CreateBuffer(desc, vertices.data(), 0);
    VertexChannelsInfo channels = {};
    // Channel 0 is three floats at offset 0, and channel 2 is four floats at offset 12, right
    // after them (3 * 4 bytes). These offsets must follow the layout of the harness's Vertex.
    channels.channels[0] = ChannelInfo{ 0, 0, kVertexFormatFloat, 3 };
    channels.channels[2] = ChannelInfo{ 0, 12, kVertexFormatFloat, 4 };
    VertexDeclaration* declaration = Device().GetVertexDeclaration(channels);
    const VertexStreamSource stream = { buffer, sizeof(GLESDeviceHarness::Vertex) };
    m_Harness.Clear(0, 0, 0, 1);
    // A null index buffer selects the non-indexed form, so the arguments are the four-word record
    // and not the five-word one.
    Device().DrawBuffersIndirect(nullptr, &stream, 1, declaration, program->GetChannelMask(), kPrimitiveTriangles,
                                 Arguments({ 3, 1, 0, 0 }), 0);
    const std::vector<uint8_t> pixels = m_Harness.ReadPixels();
    // ASSERT stops at the first wrong pixel, so a failed draw gives one message instead of 64.
    for (size_t i = 0; i < pixels.size(); i += 4)
        ASSERT_EQ((std::vector<uint8_t>(pixels.begin() + i, pixels.begin() + i + 4)),
                  (std::vector<uint8_t>{ 0, 255, 0, 255 })) << "pixel " << i / 4;
    EXPECT_EQ(m_Harness.Api().glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    Device().DeleteBuffer(buffer);
}
} // namespace
