/*
 * Follows a canvas batch from creation to the render node it writes, the draws that node issues
 * and its clean-up, mostly by watching reference counts. A batch holds references to the shared
 * canvas buffers and to the property sheets of its sub-batches; AddAsRenderNode gives the node its
 * own copy of the sub-batches with further sheet references. The node can therefore outlive the
 * batch until the queue's Cleanup. Deleting the canvas empties its batches through the AssetUsers
 * list, and a batch without a camera goes to the scene's list instead.
 */
#include "Runtime/Camera/CanvasBatchIntermediateRenderer.h"

#include "Runtime/Allocator/AtomicPageAllocator.h"
#include "Runtime/Camera/RenderNode.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Tests/Runtime/Camera/CameraTestSupport.h"
#include "Tests/Runtime/Camera/GraphicsObjectEnvironment.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace graphicstests;

namespace
{
DrawBuffersRange Range(uint32_t firstIndexByte, uint32_t indexCount)
{
    DrawBuffersRange range = {};
    range.topology = GfxPrimitiveType(0);
    range.firstIndexByte = firstIndexByte;
    range.indexCount = indexCount;
    // Matches the vertex buffer made in SetUp: 256 bytes at a stride of 32 are 8 vertices.
    range.vertexCount = 8;
    return range;
}

class CanvasBatchRendererTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureGraphicsObjectClasses();
        // The device has to be running before the buffers below are created through GetGfxDevice.
        m_Device.Start();
        m_Shader = NewBuiltShader("Test/Canvas", 1);
        m_Material = NewPlayerTestObject<Material>();
        m_Material->Reset();
        m_Material->SetShader(m_Shader);
        // The fixture keeps the one reference it starts with, so a test expects refCount to be 1
        // plus the number of live batches that still hold the buffers.
        m_Buffers = VORLA_NEW(UI::CanvasBuffers, kMemRenderer)(kMemRenderer);
        GfxDevice& device = GetGfxDevice();
        m_Buffers->vertexBuffer = device.CreateBuffer({256, kGfxBufferTargetVertex, kGfxBufferModeDynamic, 32},
                                                      nullptr, GfxUpdateBufferFlags(0));
        // 64 bytes of 2-byte indices make 32 indices. The furthest range used here starts at byte
        // 12 with 12 indices and ends at byte 36.
        m_Buffers->indexBuffer = device.CreateBuffer({64, kGfxBufferTargetIndex, kGfxBufferModeDynamic, 2}, nullptr,
                                                     GfxUpdateBufferFlags(0));
        m_Queue.GetNodes().resize_uninitialized(1);
        // The resize leaves the node's memory unset. Zeroing it gives null callbacks, which is how
        // a test can tell that no node was written.
        std::memset(static_cast<void*>(&m_Queue.GetNode(0)), 0, sizeof(RenderNode));
    }
    void TearDown() override
    {
        // Drops the fixture's own reference while the device is still up; the tests have destroyed
        // their batches by then.
        m_Buffers->Release();
        DestroySingleObject(m_Material);
        DestroySingleObject(m_Shader);
        m_Device.TearDown();
    }

    CanvasBatchIntermediateRenderer* NewBatch(bool clipping, AssetUsers* canvas = nullptr)
    {
        CanvasBatchIntermediateRenderer* batch = CanvasBatchIntermediateRenderer::Create();
        Matrix4x4f m;
        m.SetIdentity();
        // The 7 and the 5 come back as the node's canvasSortOrder and layer, and 32 as its stride,
        // so a change here must be matched in the test that checks the node's contents.
        batch->Initialize(canvas, m_Buffers, nullptr, 32, m, 7, AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1)),
                          PPtr<Material>(m_Material), 5, kShadowCastingOff, false, clipping);
        return batch;
    }

    DeprecatedSourceData Source(BaseRenderer* renderer)
    {
        DeprecatedSourceData source;
        source.renderer = renderer;
        source.lodFade = 0.0f;
        // The queue holds a single node, so 0 is the only valid index, and it is also what a
        // successful AddAsRenderNode returns.
        source.nodeIndex = 0;
        source.pageAllocator = &m_Thread;
        return source;
    }

    bool NodeHasClipKeyword(const RenderNode& node) const
    {
        EXPECT_EQ(node.materialCount, 1);
        // EXPECT_EQ only records a failure and carries on, so the count is tested again before the
        // first material is read.
        if (node.materialCount != 1 || node.materials[0].sharedMaterialData == nullptr)
            return false;
        return node.materials[0].sharedMaterialData->GetKeywords().IsEnabled(keywords::Create("VORLA_UI_CLIP_RECT"));
    }

    CameraRecordingDevice m_Device;
    Shader* m_Shader = nullptr;
    Material* m_Material = nullptr;
    UI::CanvasBuffers* m_Buffers = nullptr;
    AtomicPageAllocator m_Pages{"canvas", kMemTempAlloc};
    // Built on m_Pages, so it must be declared after it; members are constructed in this order and
    // destroyed in reverse.
    PerThreadPageAllocator m_Thread{m_Pages};
    RenderNodeQueue m_Queue{kMemTempAlloc};
};
} // namespace

TEST_F(CanvasBatchRendererTest, ABatchWithoutSubBatchesWritesNoNode)
{
    CanvasBatchIntermediateRenderer* batch = NewBatch(false);
    EXPECT_EQ(batch->AddAsRenderNode(m_Queue, Source(batch)), -1);
    EXPECT_EQ(m_Queue.GetNode(0).executeCallback, nullptr);
    // One reference from the fixture and one from the batch. The batch holds the buffers even with
    // nothing to draw, and Destroy gives them back.
    EXPECT_EQ(m_Buffers->refCount, 2);
    batch->Destroy();
    EXPECT_EQ(m_Buffers->refCount, 1);
}

TEST_F(CanvasBatchRendererTest, TheNodeTakesTheClipKeywordAsTheBatchNeedsItAndTheMaterialKeepsItsOwn)
{
    // All four combinations are run. The node's keyword must follow the batch's clipping flag
    // whatever the material says, and the material's own setting must come through unchanged. For
    // example, a material with the keyword and a batch without clipping gives a node without it.
    for (bool materialHasKeyword : {false, true})
    {
        for (bool clipping : {false, true})
        {
            if (materialHasKeyword)
                m_Material->EnableKeyword("VORLA_UI_CLIP_RECT");
            else
                m_Material->DisableKeyword("VORLA_UI_CLIP_RECT");
            CanvasBatchIntermediateRenderer* batch = NewBatch(clipping);
            batch->AddSubBatch(Range(0, 6), nullptr);
            ASSERT_EQ(batch->AddAsRenderNode(m_Queue, Source(batch)), 0);
            RenderNode& node = m_Queue.GetNode(0);
            EXPECT_EQ(NodeHasClipKeyword(node), clipping) << materialHasKeyword << clipping;
            EXPECT_EQ(m_Material->IsKeywordEnabled("VORLA_UI_CLIP_RECT"), materialHasKeyword)
                << materialHasKeyword << clipping;
            // Cleanup lets go of what the node holds; the node is then made and zeroed again, so
            // the next combination starts from the same state as SetUp left.
            m_Queue.Cleanup();
            m_Queue.GetNodes().resize_uninitialized(1);
            std::memset(static_cast<void*>(&m_Queue.GetNode(0)), 0, sizeof(RenderNode));
            batch->Destroy();
        }
    }
}

TEST_F(CanvasBatchRendererTest, TheNodeCarriesTheBuffersAndACopyOfTheSubBatchesWithTheirOwnReferences)
{
    ShaderPropertySheet* first = VORLA_NEW(ShaderPropertySheet, kMemShader)(kMemShader);
    ShaderPropertySheet* second = VORLA_NEW(ShaderPropertySheet, kMemShader)(kMemShader);
    CanvasBatchIntermediateRenderer* batch = NewBatch(false);
    batch->AddSubBatch(Range(0, 6), first);
    batch->AddSubBatch(Range(12, 12), second);
    // One reference is the test's own and one is the batch's. Adding the node raises the count to
    // 3.
    EXPECT_EQ(first->GetRefCount(), 2);
    ASSERT_EQ(batch->AddAsRenderNode(m_Queue, Source(batch)), 0);
    RenderNode& node = m_Queue.GetNode(0);
    EXPECT_EQ(first->GetRefCount(), 3);
    EXPECT_EQ(second->GetRefCount(), 3);
    EXPECT_EQ(node.canvasSortOrder, 7);
    EXPECT_EQ(node.layer, 5u);
    EXPECT_EQ(node.executeCallback, &CanvasBatchIntermediateRenderer_Render);
    EXPECT_EQ(node.cleanupCallback, &CanvasBatchIntermediateRenderer_Cleanup);
    const auto& data = *static_cast<const CanvasBatchIntermediateRenderer::NodeData*>(node.rendererData);
    EXPECT_EQ(data.vertexBuffer, m_Buffers->vertexBuffer);
    EXPECT_EQ(data.indexBuffer, m_Buffers->indexBuffer);
    EXPECT_EQ(data.stride, 32u);
    ASSERT_EQ(data.subBatchCount, 2u);
    // The node must not point into the batch's array, because the batch is destroyed before the
    // node is cleaned up.
    EXPECT_NE(data.subBatches, batch->GetSubBatches().data());
    EXPECT_EQ(data.subBatches[1].sheet, second);
    EXPECT_EQ(data.subBatches[1].range.firstIndexByte, 12u);

    // The node draws each sub-batch with its sheet, 16-bit indices, one stream.
    m_Device.Device().ClearRecord();
    CanvasBatchIntermediateRenderer_Render(m_Queue, 0, ShaderChannelMask(1), 0);
    const dynamic_array<core::string> draws = m_Device.Device().RecordOf("DrawBuffers");
    ASSERT_EQ(draws.size(), 2u);
    // The range shows in the third and fourth values, start byte and index count: 0 and 6 here, 12
    // and 12 in the next draw. The 8 is the vertex count and the 32 the stride.
    EXPECT_EQ(draws[0], "DrawBuffers(2,0,0,6,0,0,8,1,32,1)");
    EXPECT_EQ(draws[1], "DrawBuffers(2,0,12,12,0,0,8,1,32,1)");
    EXPECT_EQ(m_Device.Device().RecordOf("SetShaderPropertiesCopied").size(), 2u);

    // The batch goes with the frame; the node keeps its sheets until its clean-up.
    batch->Destroy();
    // Down from 3 as the batch's reference goes; the node's and the test's remain. The buffers are
    // back at 1 at once, so the node holds no reference to them.
    EXPECT_EQ(first->GetRefCount(), 2);
    EXPECT_EQ(m_Buffers->refCount, 1);
    m_Queue.Cleanup();
    EXPECT_EQ(first->GetRefCount(), 1);
    EXPECT_EQ(second->GetRefCount(), 1);
    // The last references are the ones the test got at creation.
    first->Release();
    second->Release();
}

TEST_F(CanvasBatchRendererTest, ADeletedCanvasLeavesItsBatchesWithNothingToDraw)
{
    AssetUsers users;
    AssetUsers* canvas = &users;
    ShaderPropertySheet* sheet = VORLA_NEW(ShaderPropertySheet, kMemShader)(kMemShader);
    CanvasBatchIntermediateRenderer* batch = NewBatch(false, canvas);
    CanvasBatchIntermediateRenderer* other = NewBatch(false, canvas);
    batch->AddSubBatch(Range(0, 6), sheet);
    // Initialize enters a batch in the canvas's user list, so two batches make two users, and the
    // buffers count 1 + 2 = 3.
    EXPECT_EQ(users.GetCount(), 2u);
    EXPECT_EQ(m_Buffers->refCount, 3);

    users.NotifyAndClear(1); // bounds: nothing changes
    EXPECT_EQ(batch->GetSubBatches().size(), 1u);
    // The canvas is gone: the batches drop their sheets and buffers and leave the list, but the
    // objects themselves stay alive and still have to be destroyed below.
    users.NotifyAndClear(0);
    EXPECT_EQ(users.GetCount(), 0u);
    EXPECT_TRUE(batch->GetSubBatches().empty());
    EXPECT_EQ(batch->GetCanvasBuffers(), nullptr);
    EXPECT_EQ(sheet->GetRefCount(), 1);
    EXPECT_EQ(m_Buffers->refCount, 1);
    EXPECT_EQ(batch->AddAsRenderNode(m_Queue, Source(batch)), -1);

    // Destroyed after the canvas, a batch no longer touches its list.
    batch->Destroy();
    other->Destroy();
    EXPECT_EQ(users.GetCount(), 0u);

    // One destroyed before the canvas leaves the list.
    CanvasBatchIntermediateRenderer* early = NewBatch(false, canvas);
    EXPECT_TRUE(users.Contains(early));
    early->Destroy();
    EXPECT_EQ(users.GetCount(), 0u);
    sheet->Release();
}

TEST_F(CanvasBatchRendererTest, ABatchWithoutACameraJoinsTheScenesListAndItsClearGivesTheBuffersBack)
{
    IntermediateRenderers& list = GetRendererScene().GetIntermediateRenderers();
    // The scene's list is shared and may already hold renderers, so the test works relative to the
    // count it finds.
    const size_t before = list.GetRendererCount();
    AddCanvasIntermediateRenderer(nullptr, m_Buffers, nullptr, 32, Matrix4x4f::identity, 1,
                                  AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1)), PPtr<Material>(m_Material), 0,
                                  kShadowCastingOff, false, nullptr, false);
    EXPECT_EQ(list.GetRendererCount(), before + 1);
    EXPECT_EQ(m_Buffers->refCount, 2);
    // Removes the renderers from this index on, which is just the one added above. The test has no
    // pointer to that batch, so the buffer count falling to 1 is the evidence that it was let go.
    list.Clear(before);
    EXPECT_EQ(list.GetRendererCount(), before);
    EXPECT_EQ(m_Buffers->refCount, 1);
}
