/*
 * Tests how small meshes are merged into one draw: indices are shifted to their place among the
 * batch's vertices, strips are joined, and vertices are transformed into one packed layout. The
 * first tests call the index and vertex functions directly on hand-made data. A device test then
 * runs the whole path, where a batch is opened, meshes are appended while they fit, and the draw
 * is issued on closing. The last one covers the default streams that a draw binds for channels its
 * chunk does not hold.
 */
#include "Runtime/GfxDevice/DynamicBatching.h"

#include "Runtime/GfxDevice/GfxDeviceRecording.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Math/Matrix4x4.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
std::vector<std::string> Entries(const GfxDeviceRecording& device, const char* prefix)
{
    std::vector<std::string> out;
    for (const core::string& e : device.RecordOf(prefix))
        out.push_back(e.c_str());
    return out;
}

TEST(DynamicBatchingIndices, CopiesWithTheVertexOffsetAndJoinsStripsWithRepeatedIndices)
{
    struct Case
    {
        const char* name;
        std::vector<uint16_t> before;
        std::vector<uint16_t> source;
        size_t firstVertex;
        size_t baseVertex;
        bool strip;
        std::vector<uint16_t> written;
    };
    // An index becomes index - firstVertex + baseVertex: 5 - 5 + 1 = 1 in the second case. An odd
    // strip repeats its last index, so that a strip joined later starts at an even position and
    // keeps its winding. The join repeats the earlier strip's last index and the new one's first,
    // 3 and 4; the triangles across the seam then have two equal corners and cover nothing.
    const Case cases[] = {
        { "list moved up", {}, { 0, 1, 2 }, 0, 10, false, { 10, 11, 2 + 10 } },
        { "list moved down", {}, { 5, 6, 7 }, 5, 1, false, { 1, 2, 3 } },
        { "first strip, even", {}, { 0, 1, 2, 3 }, 0, 0, true, { 0, 1, 2, 3 } },
        { "first strip, odd", {}, { 0, 1, 2 }, 0, 0, true, { 0, 1, 2, 2 } },
        { "second strip joins", { 0, 1, 2, 3 }, { 0, 1, 2, 3 }, 0, 4, true, { 3, 4, 4, 5, 6, 7 } },
        { "empty", { 9 }, {}, 0, 4, true, {} },
    };
    for (const Case& c : cases)
    {
        std::vector<uint16_t> out(c.before);
        // The output grows by two indices at most in these cases (4 become 6), so with four spare
        // slots a 0xEEEE marker is left after it to show an overrun.
        out.resize(c.before.size() + c.source.size() + 4, 0xEEEE);
        // The source starts two bytes into its block.
        std::vector<uint16_t> block(1, 0xFFFF);
        block.insert(block.end(), c.source.begin(), c.source.end());
        // The offset 2 is in bytes and skips the 0xFFFF; the result is the number of indices
        // written.
        const size_t n = TransformIndices(out.data() + c.before.size(), block.data(), 2, c.source.size(), c.firstVertex,
                                          c.baseVertex, c.strip);
        EXPECT_EQ(c.written, std::vector<uint16_t>(out.begin() + c.before.size(), out.begin() + c.before.size() + n))
            << c.name;
        EXPECT_EQ(0xEEEE, out[c.before.size() + n]) << c.name;
    }
}

// Hot stream: position (0), normal (12), tangent (24): 40 bytes. Cold stream
// at byte 80: colour as 4 bytes (0) then UV0 as 2 floats (4): 12 bytes.
struct TwoStreamMesh
{
    uint8_t bytes[80 + 2 * 12];
    VertexBufferData data;

    TwoStreamMesh()
    {
        memset(&data, 0, sizeof(data));
        data.channels.channels[kShaderChannelPosition] = ChannelInfo{ 0, 0, kVertexFormatFloat, 3 };
        data.channels.channels[kShaderChannelNormal] = ChannelInfo{ 0, 12, kVertexFormatFloat, 3 };
        data.channels.channels[kShaderChannelTangent] = ChannelInfo{ 0, 24, kVertexFormatFloat, 4 };
        data.channels.channels[kShaderChannelColor] = ChannelInfo{ 1, 0, kVertexFormatColor, 4 };
        data.channels.channels[kShaderChannelTexCoord0] = ChannelInfo{ 1, 4, kVertexFormatFloat, 2 };
        // The masks name the channels a stream holds: 0x83 is bits 0, 1 and 7, 0x0C is bits 2 and
        // 3. The stream's byte offset and stride follow.
        data.streams[0] = VertexStreamInfo{ 0x83, 0, 40 };
        data.streams[1] = VertexStreamInfo{ 0x0C, 80, 12 };
        // Points into this same object, so a copied TwoStreamMesh would still read the bytes of
        // the one it came from.
        data.buffer = bytes;
        data.bufferSize = sizeof(bytes);
        data.vertexCount = 2;
        for (int v = 0; v < 2; ++v)
        {
            const float hot[10] = { 1.0f + v, 2.0f, 3.0f, 1.0f, 1.0f, 0.0f, 0.0f, 1.0f, 0.0f, -1.0f };
            memcpy(bytes + v * 40, hot, sizeof(hot));
            const uint8_t color[4] = { uint8_t(10 + v), 20, 30, 40 };
            const float uv[2] = { 0.25f * v, 0.5f };
            memcpy(bytes + 80 + v * 12, color, 4);
            memcpy(bytes + 80 + v * 12 + 4, uv, 8);
        }
    }
};

TEST(DynamicBatchingVertices, TransformsPointsAndDirectionsAndCopiesTheColdChannelsAsOneBlock)
{
    TwoStreamMesh mesh;
    // Scale (2, 1, 1), then move by (10, 20, 30).
    Matrix4x4f m;
    m.SetIdentity();
    m.Get(0, 0) = 2.0f;
    m.Get(0, 3) = 10.0f;
    m.Get(1, 3) = 20.0f;
    m.Get(2, 3) = 30.0f;
    const ShaderChannelMask all = 0x8F;
    // Position 12, normal 12, colour with UV0 4 + 8, tangent 16. The output follows channel order,
    // which puts the tangent last, at byte 36, although it lies in the hot stream.
    ASSERT_EQ(12u + 12u + 12u + 16u, GetTransformedVertexStride(mesh.data, all));
    struct Case
    {
        uint32_t flags;
        float normal[3];
    };
    // Plain: the normal scales with the axes; inverse transpose: against them.
    const Case cases[] = { { kTransformNone, { 2.0f, 1.0f, 0.0f } },
                           { kTransformNormalsInverseTranspose, { 0.5f, 1.0f, 0.0f } } };
    for (const Case& c : cases)
    {
        uint8_t out[52];
        // One vertex is taken, vertex 1, whose position is (2, 2, 3): x becomes 2 * 2 + 10 = 14, y
        // 2 + 20 = 22 and z 3 + 30 = 33.
        EXPECT_EQ(1u, TransformVertices(out, m, mesh.data, 1, 1, all, GfxTransformVerticesFlags(c.flags), 0));
        float f[3];
        memcpy(f, out, 12);
        EXPECT_EQ(14.0f, f[0]);
        EXPECT_EQ(22.0f, f[1]);
        EXPECT_EQ(33.0f, f[2]);
        memcpy(f, out + 12, 12);
        // The normal (1, 1, 0) is a direction, so the move does not reach it, and it is not
        // brought back to unit length either.
        EXPECT_EQ(c.normal[0], f[0]);
        EXPECT_EQ(c.normal[1], f[1]);
        EXPECT_EQ(c.normal[2], f[2]);
        // Vertex 1's colour bytes and UV0 from the cold stream.
        EXPECT_EQ(0, memcmp(mesh.bytes + 80 + 12, out + 24, 12));
        float t[4];
        memcpy(t, out + 36, 16);
        // The tangent lies along y, where the scale is 1, so it stays (0, 1, 0); its w of -1 is
        // copied and not transformed.
        EXPECT_EQ(0.0f, t[0]);
        EXPECT_EQ(1.0f, t[1]);
        EXPECT_EQ(0.0f, t[2]);
        EXPECT_EQ(-1.0f, t[3]);
    }
    // Channels outside the mask are neither transformed nor copied.
    EXPECT_EQ(12u + 4u, GetTransformedVertexStride(mesh.data, 0x05));
}

class DeviceDynamicBatchTest : public ::testing::Test
{
protected:
    void SetUp() override { GetGraphicsCaps() = GraphicsCaps(); }
    void TearDown() override { GetGraphicsCaps() = GraphicsCaps(); }

    GfxDeviceRecording device{ kGfxRendererOpenGLES3x };
};

TEST_F(DeviceDynamicBatchTest, TwoStripMeshesDrawAsOneJoinedStripAndCountAsOneBatch)
{
    TwoStreamMesh mesh;
    mesh.data.vertexCount = 4;
    // Position only: a 12-byte output, read from the 40-byte hot stream.
    uint8_t bytes[4 * 40] = {};
    for (int v = 0; v < 4; ++v)
    {
        const float p[3] = { float(v), 0.0f, 0.0f };
        memcpy(bytes + v * 40, p, 12);
    }
    mesh.data.buffer = bytes;
    const uint16_t strip[4] = { 0, 1, 2, 3 };
    device.BeginDynamicBatching(1, 1, 12, nullptr, 8, 20, kPrimitiveTriangleStrip);
    ASSERT_TRUE(device.IsDynamicBatchingActive());
    Matrix4x4f identity;
    identity.SetIdentity();
    device.DynamicBatchMesh(identity, mesh.data, 0, 4, strip, 4, kTransformNone, 0);
    device.DynamicBatchMesh(identity, mesh.data, 0, 4, strip, 4, kTransformNone, 0);
    // A third mesh would pass the eight vertices asked for: it is left out.
    device.DynamicBatchMesh(identity, mesh.data, 0, 4, strip, 4, kTransformNone, 0);
    // What the appended meshes recorded is dropped, so the entries checked below come from End:
    // the draw is issued there and not per mesh.
    device.ClearRecord();
    device.EndDynamicBatching(kOddNegativeScaleTransform);
    EXPECT_FALSE(device.IsDynamicBatchingActive());
    // An odd number of negative scales mirrors the mesh and reverses its winding, which the
    // backface mode has to make up for.
    EXPECT_EQ((std::vector<std::string>{ "SetBackfaceMode(1)" }), Entries(device, "SetBackfaceMode"));
    // 4 + 2 + 4 indices over 8 vertices.
    EXPECT_EQ((std::vector<std::string>{ "DrawBuffers(2,1,0,10,0,0,8,1,12,1)" }), Entries(device, "DrawBuffers"));
    const GenericDynamicVBO& vbo = static_cast<GenericDynamicVBO&>(device.GetDynamicVBO());
    const uint16_t* indices = reinterpret_cast<const uint16_t*>(GfxDeviceRecording::BufferBytes(vbo.GetIndexBuffers()[0]));
    EXPECT_EQ((std::vector<uint16_t>{ 0, 1, 2, 3, 3, 4, 4, 5, 6, 7 }), std::vector<uint16_t>(indices, indices + 10));
    const GfxDeviceStats::Draws& draws = device.GetFrameStats().m_Draws;
    EXPECT_EQ(1u, draws.dynamicBatches);
    EXPECT_EQ(2u, draws.dynamicBatchedMeshes);
    // A strip of 10 indices counts as 10 - 2 = 8 triangles, the four without area at the seam
    // included.
    EXPECT_EQ(8u, draws.dynamicBatchedPrimitives);
    EXPECT_EQ(8u, draws.dynamicBatchedVertices);

    // Without an open batch nothing is written or drawn.
    device.ClearRecord();
    device.DynamicBatchMesh(identity, mesh.data, 0, 4, strip, 4, kTransformNone, 0);
    device.EndDynamicBatching(kNoScaleTransform);
    EXPECT_TRUE(Entries(device, "DrawBuffers").empty());
    EXPECT_EQ(1u, device.GetFrameStats().m_Draws.dynamicBatches);
}

TEST_F(DeviceDynamicBatchTest, ChunksGetTheDefaultStreamsForChannelsTheyLack)
{
    struct Case
    {
        bool zeroStride;
        ShaderChannelMask needed;
        std::string draw;
        std::vector<uint32_t> strides;
    };
    // The chunk has only positions; colour takes the 16-byte stream, normal
    // and tangent share the 28-byte one.
    const Case cases[] = {
        { false, 0x07, "DrawBuffers(0,0,0,0,0,0,3,3,12,7)", { 12, 16, 28 } },
        { false, 0x81, "DrawBuffers(0,0,0,0,0,0,3,2,12,129)", { 12, 28 } },
        { false, 0x01, "DrawBuffers(0,0,0,0,0,0,3,1,12,1)", { 12 } },
        { true, 0x87, "DrawBuffers(0,0,0,0,0,0,3,3,12,135)", { 12, 0, 0 } },
    };
    for (const Case& c : cases)
    {
        GfxDeviceRecording fresh(kGfxRendererOpenGLES3x);
        // One-vertex buffers; bound with stride 0 they serve any count.
        fresh.CreateDefaultVertexBuffers();
        GetGraphicsCaps().hasZeroStrideDefaultStreams = c.zeroStride;
        DynamicVBO& vbo = fresh.GetDynamicVBO();
        DynamicVBOChunkHandle handle;
        ASSERT_TRUE(vbo.GetChunk(12, 3, 0, kPrimitiveTriangles, &handle));
        vbo.ReleaseChunk(handle, 3, 0);
        fresh.ClearRecord();
        // 0x01 is what the chunk holds; the needed bits beyond it go to the default streams.
        vbo.DrawChunk(handle, c.needed, 0x01, nullptr, nullptr, 0);
        EXPECT_EQ((std::vector<std::string>{ c.draw }), Entries(fresh, "DrawBuffers")) << c.needed;
        std::vector<uint32_t> strides;
        for (const VertexStreamSource& stream : fresh.GetLastDrawStreams())
        {
            EXPECT_NE(nullptr, stream.buffer);
            strides.push_back(stream.stride);
        }
        EXPECT_EQ(c.strides, strides) << c.needed;
        GetGraphicsCaps() = GraphicsCaps();
    }
}
} // namespace
