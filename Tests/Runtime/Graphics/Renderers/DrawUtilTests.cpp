/*
 * Runs DrawUtil's mesh, text-mesh and procedural draws against a recording device, then reads back
 * the ranges, streams and calls it kept. The mesh tests clear the record just before drawing, so
 * the ranges they count come from that draw, while the procedural tests compare the frame's draw
 * counters before and after. Graphics caps are global state, so a test that changes them takes a
 * copy first and writes it back at its end. The second fixture installs its own device hook,
 * because the text-mesh path it checks belongs to the Metal renderer.
 */
#include "Runtime/Graphics/DrawUtil.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Tests/Runtime/Camera/GraphicsObjectEnvironment.h"
#include "Tests/Runtime/Graphics/Mesh/MeshTestDevice.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace graphicstests;

namespace
{
constexpr ShaderChannelMask kPositionOnly = 1u << 0;
// The bits are position (0), normal (1) and UV (3), so the mask is 1 + 2 + 8 = 11.
constexpr ShaderChannelMask kPositionNormalUV = (1u << 0) | (1u << 1) | (1u << 3);

// Owns the meshes of its tests: whatever is pushed to m_Meshes is destroyed in TearDown, before
// the base fixture shuts down, so tests must not destroy those meshes themselves.
class DrawUtilTest : public meshtests::RecordingDeviceTest
{
protected:
    void SetUp() override
    {
        EnsureGraphicsObjectClasses();
        meshtests::RecordingDeviceTest::SetUp();
    }
    void TearDown() override
    {
        for (Mesh* mesh : m_Meshes)
            DestroySingleObject(mesh);
        meshtests::RecordingDeviceTest::TearDown();
    }

    // Four corners; sub-mesh i (of count) is the triangle list {0,1,2, 1,3,2}
    // or, when quads, the one quad {0,1,3,2}.
    Mesh* CornerMesh(int subMeshes, GfxPrimitiveType topology = kPrimitiveTriangles)
    {
        Mesh* mesh = NewMesh("corners");
        // Listed at once, so the mesh is still destroyed when a later ASSERT leaves the test
        // early.
        m_Meshes.push_back(mesh);
        // The corners run row by row, so walking round the square is 0, 1, 3, 2. The quad needs
        // that order; 0, 1, 2, 3 would cross itself.
        const Vector3f p[4] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(1, 1, 0)};
        mesh->SetVertices(p, 4);
        // The sub-meshes must exist before the loop fills them by number.
        mesh->SetSubMeshCount(uint32_t(subMeshes), false);
        const uint32_t triangles[6] = {0, 1, 2, 1, 3, 2};
        const uint32_t quad[4] = {0, 1, 3, 2};
        for (int i = 0; i < subMeshes; ++i)
        {
            // Topologies other than quads fall through to the triangle list.
            if (topology == kPrimitiveQuads)
                mesh->SetIndices(quad, 4, uint32_t(i), kPrimitiveQuads);
            else
                mesh->SetIndices(triangles, 6, uint32_t(i), kPrimitiveTriangles);
        }
        return mesh;
    }

    std::vector<Mesh*> m_Meshes;
};

Matrix4x4f Translation(float x, float y, float z)
{
    Matrix4x4f m;
    m.SetTranslate(Vector3f(x, y, z));
    return m;
}
} // namespace

TEST_F(DrawUtilTest, MinusOneDrawsEverySubMeshAndRestoresTheWorldMatrix)
{
    Mesh* mesh = CornerMesh(3);
    GfxDevice& device = GetGfxDevice();
    // The offset (5, 6, 7) differs from the (1, 2, 3) used for the draws, so a draw that left its
    // own matrix on the device would fail the comparison.
    const Matrix4x4f before = Translation(5, 6, 7);
    device.SetWorldMatrix(before);
    Device().ClearRecord();
    DrawUtil::DrawMesh(kPositionOnly, *mesh, -1, Translation(1, 2, 3), TransformType(1));
    EXPECT_EQ(Device().GetDrawnRanges().size(), 3u);
    // Compares all 16 floats bit for bit: the old matrix has to come back exactly, not merely
    // closely.
    EXPECT_EQ(std::memcmp(device.GetWorldMatrix().GetPtr(), before.GetPtr(), sizeof(float) * 16), 0);

    Device().ClearRecord();
    // This overload takes the matrix before the sub-mesh index, and 1 names a single sub-mesh,
    // hence one range instead of three.
    DrawUtil::DrawMesh(kPositionOnly, *mesh, Translation(1, 2, 3), 1);
    EXPECT_EQ(Device().GetDrawnRanges().size(), 1u);
    EXPECT_EQ(std::memcmp(device.GetWorldMatrix().GetPtr(), before.GetPtr(), sizeof(float) * 16), 0);
}

TEST_F(DrawUtilTest, ASubMeshIndexPastTheLastDrawsTheLast)
{
    Mesh* mesh = CornerMesh(2);
    const DrawBuffersRange last = mesh->GetSubMeshDrawBuffersRange(1, false);
    Device().ClearRecord();
    DrawUtil::DrawMeshRaw(kPositionOnly, *mesh, 9);
    ASSERT_EQ(Device().GetDrawnRanges().size(), 1u);
    // Both sub-meshes have six indices, so the count alone could not show which was drawn; the
    // start in the index buffer does.
    EXPECT_EQ(Device().GetDrawnRanges()[0].firstIndexByte, last.firstIndexByte);
    EXPECT_EQ(Device().GetDrawnRanges()[0].indexCount, last.indexCount);
}

TEST_F(DrawUtilTest, AQuadSubMeshIsDrawnAsATriangleList)
{
    Mesh* mesh = CornerMesh(1, kPrimitiveQuads);
    Device().ClearRecord();
    DrawUtil::DrawMeshRaw(kPositionOnly, *mesh, 0);
    ASSERT_EQ(Device().GetDrawnRanges().size(), 1u);
    EXPECT_EQ(Device().GetDrawnRanges()[0].topology, kPrimitiveTriangles);
    // The quad's four indices become two triangles, 2 * 3 = 6.
    EXPECT_EQ(Device().GetDrawnRanges()[0].indexCount, 6u);
}

TEST_F(DrawUtilTest, AnEmptyMeshDrawsNothing)
{
    // With no vertices or indices set, neither the request for all sub-meshes nor the one for
    // sub-mesh 0 may reach the device.
    Mesh* mesh = NewMesh("empty");
    m_Meshes.push_back(mesh);
    Device().ClearRecord();
    DrawUtil::DrawMesh(kPositionOnly, *mesh, -1, Translation(0, 0, 0), TransformType(1));
    DrawUtil::DrawMeshRaw(kPositionOnly, *mesh, 0);
    EXPECT_TRUE(Device().GetDrawnRanges().empty());
}

TEST_F(DrawUtilTest, ProceduralDrawsOfSeveralInstancesNeedInstancing)
{
    // Only EXPECT checks stand between here and the restore, so a failed check does not skip it.
    const bool saved = GetGraphicsCaps().hasInstancing;
    GetGraphicsCaps().hasInstancing = false;
    // A reference to the live counters, whereas callsBefore below is a copy to measure against.
    GfxDeviceStats::Draws& draws = GetGfxDevice().GetFrameStats().m_Draws;
    const auto callsBefore = draws.calls;
    {
        LogCapture log;
        DrawUtil::DrawProcedural(kPrimitiveTriangles, 3, 2);
        EXPECT_TRUE(log.Contains("Can't do instanced Graphics.DrawProcedural"));
    }
    EXPECT_EQ(draws.calls, callsBefore);
    // A single instance needs no instancing, so this draw goes through with the capability still
    // off.
    DrawUtil::DrawProcedural(kPrimitiveTriangles, 3, 1);
    EXPECT_EQ(draws.calls, callsBefore + 1);
    GetGraphicsCaps().hasInstancing = saved;
}

// Indirect draws need instancing and compute together and a real buffer;
// one that draws counts one of everything, the GPU holding the real counts.
TEST_F(DrawUtilTest, IndirectProceduralDrawsNeedInstancingComputeAndABuffer)
{
    GraphicsCaps& caps = GetGraphicsCaps();
    const GraphicsCaps saved = caps;
    struct Case
    {
        bool instancing, compute;
        uint32_t buffer;
        // Null marks the case that must draw; otherwise this is the text expected exactly once in
        // the log.
        const char* error;
    };
    // The first two rows each lack one capability but have a buffer, and the third has both but
    // buffer 0, so each refusal has a single cause.
    const Case cases[] = {
        {false, true, 5, "Can't do indirect Graphics.DrawProcedural"},
        {true, false, 5, "Can't do indirect Graphics.DrawProcedural"},
        {true, true, 0, "Graphics.DrawProceduralIndirect with invalid buffer"},
        {true, true, 5, nullptr},
    };
    GfxDeviceStats::Draws& draws = GetGfxDevice().GetFrameStats().m_Draws;
    for (const Case& c : cases)
    {
        caps.hasInstancing = c.instancing;
        // Sets or clears the compute bit alone and leaves the other shader capabilities as they
        // were saved.
        caps.shaderCaps = c.compute ? (saved.shaderCaps | kShaderRequireCompute) : (saved.shaderCaps & ~kShaderRequireCompute);
        // A copy, unlike the draws reference, so the checks below measure what this case alone
        // added.
        const GfxDeviceStats::Draws before = draws;
        Device().ClearRecord();
        LogCapture log;
        DrawUtil::DrawProceduralIndirect(kPrimitiveLines, ComputeBufferID(c.buffer), 16);
        const dynamic_array<core::string> drawn = Device().RecordOf("DrawNullGeometryIndirect");
        if (c.error != nullptr)
        {
            EXPECT_EQ(log.Count(c.error), 1u) << log.Text();
            EXPECT_TRUE(drawn.empty());
            EXPECT_EQ(draws.calls, before.calls);
            continue;
        }
        EXPECT_EQ(log.Text(), "");
        ASSERT_EQ(drawn.size(), 1u);
        EXPECT_EQ(std::string(drawn[0].c_str()), "DrawNullGeometryIndirect(" + std::to_string(int(kPrimitiveLines)) + ",5,16)");
        EXPECT_EQ(draws.calls, before.calls + 1);
        EXPECT_EQ(draws.ranges, before.ranges + 1);
        EXPECT_EQ(draws.triangles, before.triangles + 1);
        EXPECT_EQ(draws.primitives, before.primitives + 1);
        EXPECT_EQ(draws.vertices, before.vertices + 1);
    }
    caps = saved;
}

namespace
{
// The Metal renderer, whose text meshes go through the dynamic buffer.
class MetalDrawUtilTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureGraphicsObjectClasses();
        // Made through the direct path of the GLES renderers, answering as Metal.
        m_Hooks.Install([](GfxDeviceRenderer) -> GfxDevice* {
            return VORLA_NEW(meshtests::DeclaringRecordingDevice, kMemGfxDevice)(kGfxRendererMetal);
        });
        // The hook has to be in place by now, since this call creates the device. A fatal failure
        // in SetUp also keeps the test body from running without the expected device.
        ASSERT_NE(InitializeGfxDevice(), nullptr);
        ASSERT_EQ(GetGfxDevice().GetRenderer(), kGfxRendererMetal);
    }
    void TearDown() override
    {
        m_Hooks.Restore();
    }
    // The cast holds only while the current device is the recording one made by the hook.
    GfxDeviceRecording& Device() { return static_cast<GfxDeviceRecording&>(GetGfxDevice()); }

    RecordingDeviceHooks m_Hooks;
};
} // namespace

// The default text layout (position, normal, UV: 32 bytes a vertex) is wider
// than a mesh of positions only (12 bytes): the copy stops at the mesh's own
// bytes and the rest of the chunk is zero.
TEST_F(MetalDrawUtilTest, ATextMeshNarrowerThanTheDefaultLayoutIsCopiedOnlyAsFarAsItsBytes)
{
    Mesh* mesh = NewMesh("text");
    // Twelve distinct non-zero values, so copied data cannot be mistaken for the zero fill.
    const Vector3f p[4] = {Vector3f(1, 2, 3), Vector3f(4, 5, 6), Vector3f(7, 8, 9), Vector3f(10, 11, 12)};
    mesh->SetVertices(p, 4);
    const uint32_t triangles[6] = {0, 1, 2, 1, 3, 2};
    mesh->SetIndices(triangles, 6, 0, kPrimitiveTriangles);
    const SharedMeshData& shared = mesh->GetSharedMeshData();
    const size_t available = shared.m_VertexData.GetDataSize();
    // The positions take 4 * 12 = 48 bytes and the default layout 4 * 32 = 128. Without this gap
    // there would be no tail to check.
    ASSERT_LT(available, size_t(4 * 32));

    DefaultMeshVertexFormat format(kPositionNormalUV);
    Device().ClearRecord();
    DrawUtil::DrawTextMeshRaw(kPositionNormalUV, *mesh, format);
    ASSERT_EQ(Device().GetDrawnRanges().size(), 1u);
    ASSERT_FALSE(Device().GetLastDrawStreams().empty());
    const VertexStreamSource& stream = Device().GetLastDrawStreams()[0];
    EXPECT_EQ(stream.stride, 32u);
    const DrawBuffersRange& range = Device().GetDrawnRanges()[0];
    EXPECT_EQ(range.indexCount, 6u);
    const uint8_t* bytes = GfxDeviceRecording::BufferBytes(stream.buffer);
    ASSERT_NE(bytes, nullptr);
    // The chunk may start anywhere in the buffer, so its address comes from the range: a first
    // vertex of 10 would put it at byte 10 * 32 = 320.
    const uint8_t* chunk = bytes + size_t(range.baseVertex + range.firstVertex) * stream.stride;
    // Compared as one unbroken run: the copy does not spread the 12-byte positions over the
    // 32-byte vertices.
    EXPECT_EQ(std::memcmp(chunk, shared.m_VertexData.GetDataPtr(), available), 0);
    for (size_t i = available; i < size_t(4 * 32); ++i)
        ASSERT_EQ(chunk[i], 0) << i;
    DestroySingleObject(mesh);
}
