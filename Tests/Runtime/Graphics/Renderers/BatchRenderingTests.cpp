/*
 * Runs batches of render nodes through RenderMultipleMeshes against a recording graphics device
 * and checks how many ranges were drawn and how big they are. The fixture builds small meshes and
 * queue nodes. Each draw test then names the nodes and sub-meshes of a run as index pairs, draws
 * it through the Render helper or directly, and reads the device's record. Two tests skip the
 * queue: one asks CanUseDynamicBatching about its limits, the other calls the vertex and index job
 * by hand and compares its output buffers.
 */
#include "Runtime/Camera/BatchRendering.h"

#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/GfxDevice/GeometryJobs.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/DrawUtil.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Tests/Runtime/Camera/GraphicsObjectEnvironment.h"
#include "Tests/Runtime/Graphics/Mesh/MeshTestDevice.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace graphicstests;

namespace
{
constexpr ShaderChannelMask kPosition = 1u << 0;

// Owns what a run refers to: the meshes, their rendering data and the queue. Nodes keep raw
// pointers into m_Data, so that vector must neither move nor shrink while the queue has nodes.
class BatchRenderingTest : public meshtests::RecordingDeviceTest
{
protected:
    void SetUp() override
    {
        EnsureGraphicsObjectClasses();
        meshtests::RecordingDeviceTest::SetUp();
        CreateJobQueue("Test Jobs", "Test Worker", 2);
        // AddNode stores the address of an element, so growth past this capacity would leave
        // earlier nodes with dangling pointers. A test that needs more than 16 nodes must raise
        // it.
        m_Data.reserve(16);
    }
    void TearDown() override
    {
        // Rendering data is released while the meshes it was initialised from still exist; the
        // meshes are destroyed only after the nodes are gone.
        for (MeshRenderingData& data : m_Data)
            data.Release();
        m_Queue.GetNodes().clear();
        for (Mesh* mesh : m_Meshes)
            DestroySingleObject(mesh);
        // The frame's geometry jobs are ended while the job queue still exists.
        GetGfxDevice().EndGeometryJobFrame();
        DestroyJobQueue();
        meshtests::RecordingDeviceTest::TearDown();
    }

    // vertexCount points along x; each sub-mesh is `indices` of its topology.
    Mesh* MakeMesh(size_t vertexCount, const std::vector<std::vector<uint32_t>>& subMeshes,
                   GfxPrimitiveType topology = kPrimitiveTriangles)
    {
        Mesh* mesh = NewMesh("batched");
        m_Meshes.push_back(mesh);
        std::vector<Vector3f> points(vertexCount);
        // y cycles 0, 1, 2 so that neighbouring points are not all on one line, and a transformed
        // vertex can be recognised by both coordinates.
        for (size_t i = 0; i < vertexCount; ++i)
            points[i] = Vector3f(float(i), float(i % 3), 0.0f);
        mesh->SetVertices(points.data(), points.size());
        // The sub-mesh slots must exist before the loop fills them by index.
        mesh->SetSubMeshCount(uint32_t(subMeshes.size()), false);
        for (size_t s = 0; s < subMeshes.size(); ++s)
            mesh->SetIndices(subMeshes[s].data(), uint32_t(subMeshes[s].size()), uint32_t(s), topology);
        mesh->CreateMesh();
        return mesh;
    }

    // A mesh-renderer node of the mesh; staticSubMeshes non-zero marks it statically batched.
    int AddNode(Mesh* mesh, const Matrix4x4f& world, uint32_t transformType = 0, uint16_t staticSubMeshes = 0)
    {
        m_Data.emplace_back();
        MeshRenderingData& data = m_Data.back();
        data.Init(mesh, nullptr, 0, nullptr, nullptr);
        const int index = m_Queue.GetNodesCount();
        m_Queue.GetNodes().resize_uninitialized(size_t(index) + 1);
        RenderNode& node = m_Queue.GetNode(index);
        // The resize leaves the new node's memory uninitialised, so every field not set below has
        // to be zeroed here.
        std::memset(&node, 0, sizeof(node));
        node.worldMatrix = world;
        node.transformType = transformType;
        node.staticBatchInfo = {0, staticSubMeshes};
        node.rendererFlags = 1; // mesh renderer
        // Nodes made from the same mesh get the same value here.
        node.meshUniqueIndex = int32_t(mesh->GetMeshID());
        node.rendererData = &data;
        node.executeCallback = &DrawUtil::DrawMeshRawFromNodeQueue;
        node.executeBatchedCallback = &RenderMultipleMeshes;
        return index;
    }

    // Draws one run without an instancing batcher. An instance is {node index, sub-mesh index}, so
    // {1, 0} is sub-mesh 0 of the second node added. The record is cleared first, which lets a
    // test call this repeatedly and count only the latest run's ranges.
    void Render(const std::vector<BatchInstanceData>& instances, bool dynamic, ShaderChannelMask channels = kPosition)
    {
        const RenderMultipleData data = {instances.data(), instances.size(), dynamic, nullptr};
        Device().ClearRecord();
        RenderMultipleMeshes(m_Queue, data, channels);
    }

    std::vector<Mesh*> m_Meshes;
    std::vector<MeshRenderingData> m_Data;
    RenderNodeQueue m_Queue{kMemTempAlloc};
};

Matrix4x4f Translation(float x)
{
    Matrix4x4f m;
    m.SetTranslate(Vector3f(x, 0, 0));
    return m;
}

// Triangles that all share vertex 0, giving 3 * (n - 2) indices: Fan(4) is 0,1,2, 0,2,3 and
// Fan(300) has 894. Fewer than three vertices give an empty list.
std::vector<uint32_t> Fan(size_t vertexCount)
{
    std::vector<uint32_t> indices;
    for (uint32_t i = 1; i + 1 < vertexCount; ++i)
        indices.insert(indices.end(), {0u, i, i + 1});
    return indices;
}
} // namespace

// Each rejected case departs from the accepted first one in the property its note names, with few
// enough channels that the vertex-times-channel product is not the cause, except in the second
// case, which tests that product.
TEST_F(BatchRenderingTest, DynamicBatchingLimits)
{
    const SharedMeshData& small = MakeMesh(300, {Fan(300)})->GetSharedMeshData();
    const SharedMeshData& large = MakeMesh(301, {Fan(301)})->GetSharedMeshData();
    // Copies are altered, so the cases that use the small mesh itself still see 16-bit indices and
    // a filled index buffer.
    SharedMeshData wide(small);
    wide.m_IndexFormat = kIndexFormatUInt32;
    SharedMeshData noIndices(small);
    noIndices.m_IndexBuffer.clear();
    struct Case
    {
        const SharedMeshData* mesh;
        ShaderChannelMask channels;
        int vertexCount;
        int baseVertex;
        bool expected;
    } cases[] = {
        {&small, 0x7, 300, 0, true},     // 300 x 3 channels = 900
        {&small, 0xF, 300, 0, false},    // 1200
        {&large, 0x1, 301, 0, false},    // more than 300 vertices
        {&small, 0x1, 300, 1, false},    // a base vertex
        {&wide, 0x1, 300, 0, false},     // 32-bit indices
        {&noIndices, 0x1, 300, 0, false} // no CPU indices
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, CanUseDynamicBatching(*c.mesh, c.channels, c.vertexCount, c.baseVertex))
            << c.vertexCount << " " << c.channels << " " << c.baseVertex;
}

TEST_F(BatchRenderingTest, TwoStripsAreOneDrawJoinedByTheLastAndTheFirstNewIndex)
{
    Mesh* strip = MakeMesh(4, {{0, 1, 2, 3}}, kPrimitiveTriangleStrip);
    AddNode(strip, Translation(0));
    AddNode(strip, Translation(10));
    // Read after both nodes are added, so references held by their rendering data are already
    // counted and only those taken by the draw could change the number.
    const int32_t references = strip->GetSharedMeshData().GetRefCount();
    Render({{0, 0}, {1, 0}}, true);
    // A fatal check, because the next line indexes the first range.
    ASSERT_EQ(1u, Device().GetDrawnRanges().size());
    const DrawBuffersRange& range = Device().GetDrawnRanges()[0];
    EXPECT_EQ(kPrimitiveTriangleStrip, range.topology);
    EXPECT_EQ(10u, range.indexCount); // 4 + 2 + 4
    EXPECT_EQ(8u, range.vertexCount);
    // The batch's references to the mesh data are dropped once it is drawn.
    EXPECT_EQ(references, strip->GetSharedMeshData().GetRefCount());
}

TEST_F(BatchRenderingTest, DynamicBatchingIsOffWithoutTheRunsPermissionOrForANodeThatForbidsIt)
{
    Mesh* mesh = MakeMesh(3, {{0, 1, 2}});
    AddNode(mesh, Translation(0));
    AddNode(mesh, Translation(1));
    // Same mesh as the other two; only the transform type sets it apart.
    AddNode(mesh, Translation(2), kOddNegativeScaleTransform);
    Render({{0, 0}, {1, 0}}, false);
    EXPECT_EQ(2u, Device().GetDrawnRanges().size());
    // The forbidding node comes first here and last in the next run, so both positions are
    // covered.
    Render({{2, 0}, {0, 0}}, true);
    EXPECT_EQ(2u, Device().GetDrawnRanges().size());
    // The first two nodes still merge, 3 + 3 = 6 indices, and the third is drawn alone with its
    // own 3.
    Render({{0, 0}, {1, 0}, {2, 0}}, true);
    ASSERT_EQ(2u, Device().GetDrawnRanges().size());
    EXPECT_EQ(6u, Device().GetDrawnRanges()[0].indexCount);
    EXPECT_EQ(3u, Device().GetDrawnRanges()[1].indexCount);
}

TEST_F(BatchRenderingTest, StaticBatchesMergeContinuousSubMeshesIntoOneDraw)
{
    // The sub-meshes lie one after another in the index buffer, at indices 0, 3 and 6, which is
    // what allows a single range to cover them.
    Mesh* combined = MakeMesh(9, {{0, 1, 2}, {3, 4, 5}, {6, 7, 8}});
    for (int i = 0; i < 3; ++i)
        AddNode(combined, Matrix4x4f::identity, 0, 1);
    Render({{0, 0}, {1, 1}, {2, 2}}, true);
    ASSERT_EQ(1u, Device().GetDrawnRanges().size());
    EXPECT_EQ(9u, Device().GetDrawnRanges()[0].indexCount);
    EXPECT_EQ(0u, Device().GetDrawnRanges()[0].firstVertex);
    EXPECT_EQ(9u, Device().GetDrawnRanges()[0].vertexCount);

    // A gap starts a second range of the same draw.
    Render({{0, 0}, {2, 2}}, true);
    ASSERT_EQ(2u, Device().GetDrawnRanges().size());
    // Sub-mesh 2 starts at index 6, and 6 indices of 2 bytes each make 12.
    EXPECT_EQ(12u, Device().GetDrawnRanges()[1].firstIndexByte);
}

TEST_F(BatchRenderingTest, AStaticRunStopsAtTheIndexCap)
{
    // Two halves exceed the cap even when the division rounds down: for a cap of 101, 50 + 3 = 53
    // and 53 + 53 = 106. The sub-meshes are adjacent, so nothing but the cap separates them.
    const uint32_t half = uint32_t(GfxDevice::GetMaxStaticBatchIndices() / 2 + 3);
    std::vector<uint32_t> big(half);
    // Only vertices 0 to 2 exist, so the long index list repeats them.
    for (uint32_t i = 0; i < half; ++i)
        big[i] = i % 3;
    Mesh* combined = MakeMesh(3, {big, big});
    AddNode(combined, Matrix4x4f::identity, 0, 1);
    AddNode(combined, Matrix4x4f::identity, 0, 1);
    Render({{0, 0}, {1, 1}}, true);
    EXPECT_EQ(2u, Device().GetDrawnRanges().size());
}

// A job writes each instance's indices moved to its place in the chunk (a
// strip joined to the previous one by its last and its first new index) and
// its vertices through its own matrix.
TEST_F(BatchRenderingTest, TheJobJoinsStripsAndTransformsEachInstance)
{
    Mesh* strip = MakeMesh(4, {{0, 1, 2, 3}}, kPrimitiveTriangleStrip);
    const SharedMeshData& mesh = strip->GetSharedMeshData();
    DynamicBatchJob job = {};
    job.primitive = kPrimitiveTriangleStrip;
    job.channels = kPosition;
    job.instanceCount = 2;
    // Position only: three floats of 4 bytes.
    job.vertexStride = 12;
    for (int i = 0; i < 2; ++i)
    {
        DynamicBatchJob::Instance& instance = job.instances[i];
        instance.matrix = Translation(10.0f * float(i));
        // Both instances read the same source vertices and indices; only their matrices differ.
        instance.vertexData = mesh.m_VertexData.GetVertexBufferData();
        instance.indices = reinterpret_cast<const uint16_t*>(mesh.m_IndexBuffer.data());
        instance.indexCount = 4;
        instance.firstVertex = 0;
        instance.vertexCount = 4;
    }
    // Filler values that no correct result contains, so a slot the job leaves unwritten fails the
    // comparison.
    std::vector<uint16_t> indices(10, 0xFFFF);
    std::vector<float> vertices(8 * 3, -1.0f);
    DynamicVBOGeometryJobData entry = {vertices.data(), indices.data(), 8, 10, 12, 2, &job};
    ProcessDynamicBatchGeometryJob(&entry, 0);
    // The first strip is copied as is. Then come its last index 3 and the second strip's first
    // index 4 as the join, followed by 0 to 3 moved up by the 4 vertices already written.
    EXPECT_EQ((std::vector<uint16_t>{0, 1, 2, 3, 3, 4, 4, 5, 6, 7}), indices);
    EXPECT_EQ(10u, GetDynamicBatchIndexCount(kPrimitiveTriangleStrip, 4, true) +
                       GetDynamicBatchIndexCount(kPrimitiveTriangleStrip, 4, false));
    // x is the point's number plus 10 for the second instance; y is that number modulo 3, so the
    // fourth point is back at 0.
    const float expected[8][2] = {{0, 0}, {1, 1}, {2, 2}, {3, 0}, {10, 0}, {11, 1}, {12, 2}, {13, 0}};
    for (int v = 0; v < 8; ++v)
    {
        EXPECT_FLOAT_EQ(expected[v][0], vertices[v * 3 + 0]) << v;
        EXPECT_FLOAT_EQ(expected[v][1], vertices[v * 3 + 1]) << v;
        EXPECT_FLOAT_EQ(0.0f, vertices[v * 3 + 2]) << v;
    }
}

// With a batcher the whole run is one instanced draw of the shared sub-mesh,
// static and dynamic batching aside.
TEST_F(BatchRenderingTest, AnInstancedRunIsOneInstancedDrawOfTheSubMesh)
{
    // The capabilities are shared by the whole process, so they are put back at the end and the
    // instancing code is notified again.
    const GraphicsCaps saved = GetGraphicsCaps();
    GetGraphicsCaps().hasInstancing = true;
    GetGraphicsCaps().maxConstantBufferSize = 16384;
    Instancing::OnGraphicsCapsChanged();
    GpuProgramParameters vs;
    const int cb = vs.AddConstantBuffer("VorlaInstancing_PerDraw0", 4096, 0, kConstantBufferInstancing);
    // An array of 32 matrices of 64 bytes takes 2048 of the buffer's 4096 bytes; the batcher's
    // instance limit is expected to equal the array length.
    vs.AddMatrixParam("vorla_ObjectToWorldArray", 0, 32, kShaderParamFloat, 4, 4, cb, -1, nullptr);
    InstancingBatcher batcher;
    const GpuProgramParameters* stages[] = {&vs};
    batcher.BuildFrom(stages, 1, nullptr);
    ASSERT_EQ(32, batcher.GetMaxInstanceCount());

    Mesh* mesh = MakeMesh(3, {{0, 1, 2}});
    // Only the first node is marked static, and dynamic batching is allowed below, so the single
    // draw shows that neither setting splits or redirects an instanced run.
    for (int i = 0; i < 3; ++i)
        AddNode(mesh, Translation(float(i)), 0, i == 0 ? 1 : 0);
    const std::vector<BatchInstanceData> instances = {{0, 0}, {1, 0}, {2, 0}};
    const RenderMultipleData data = {instances.data(), instances.size(), true, &batcher};
    Device().ClearRecord();
    RenderMultipleMeshes(m_Queue, data, kPosition);
    ASSERT_EQ(1u, Device().GetDrawnRanges().size());
    EXPECT_EQ(3u, Device().GetDrawnRanges()[0].instanceCount);
    // Still 3, not 9: the geometry is drawn three times by instance count instead of being copied
    // per node.
    EXPECT_EQ(3u, Device().GetDrawnRanges()[0].indexCount);
    GetGraphicsCaps() = saved;
    Instancing::OnGraphicsCapsChanged();
}
