/*
 * Runs render node extraction and scene node preparation over fake renderer lists and compares the
 * results with ids and pointers worked out by hand. Test callbacks write nodes whose fields record
 * the renderer they came from and whether a job or the main thread prepared them. The fixture
 * registers those callbacks with a job queue and turns the lists into cull output; a test fills
 * the lists, calls Cull, then begins and ends an extraction. The same cull output, moved into a
 * CullResults, feeds the shared scene and the preparation of will-render and callback renderers.
 * The gap-closing step is also tested alone on small hand-made blocks.
 */
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/SceneNodePreparation.h"
#include "Runtime/Camera/SharedRendererScene.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Tests/Runtime/Camera/GraphicsObjectEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <set>
#include <vector>

namespace
{
constexpr RendererType kTypeA = RendererType(13);
constexpr RendererType kTypeB = RendererType(14);
// The fixture registers no callbacks for this type, so its nodes have to take the path for types
// without any.
constexpr RendererType kTypeUnregistered = RendererType(15);

// Node ids: list * 100000 + renderer index, 200000 + ... from the main thread.
uint32_t NodeID(const RenderNodeQueuePrepareThreadContext& thread)
{
    // thread.index is a position in the visible list, and indices turns it into a renderer index.
    // The id thus names the renderer: entry 637 of the dynamic list gives 100637.
    return uint32_t(thread.listIndex * 100000 + thread.indices[thread.index]);
}

void WriteNode(RenderNodeQueuePrepareThreadContext& thread, uint32_t id, uint32_t type)
{
    // writeIndex moves only when a node is written, so entries handed to the main thread leave no
    // hole between the nodes of a block.
    RenderNode& node = thread.nodes[thread.writeIndex++];
    // Zeroing leaves the cleanup callback and property sheet pointers null, so a later queue
    // Cleanup finds nothing to call or release for these nodes.
    std::memset(static_cast<void*>(&node), 0, sizeof(node));
    node.layer = id;
    node.auxWord0 = type;
}

int g_MainThreadBelow = 0; // job callbacks hand visible positions below this to the main thread
// Filled by MainPrepare without a lock, which relies on that callback running on one thread at a
// time.
std::vector<uint32_t> g_MainThreadOrder;

// Handles a run of consecutive entries of its own type and stops at the first entry of another,
// leaving thread.index on it so that preparation can go on there with that type's callback.
template<uint32_t kType>
void JobPrepare(RenderNodeQueuePrepareThreadContext& thread)
{
    for (; thread.index < thread.end; ++thread.index)
    {
        const SceneNode& node = thread.CurrentSceneNode();
        if (node.renderer->GetRendererType() != kType)
            break;
        if (thread.listIndex == kDynamicRenderers && thread.index < g_MainThreadBelow)
            QueuePrepareNodeToMainThread(thread);
        else
            WriteNode(thread, NodeID(thread), kType);
    }
}

// Walks a run as JobPrepare does, but adds 100 to the stored type. A node of type 13 thus carries
// 113 when the main thread wrote it and 13 when a job did.
template<uint32_t kType>
void MainPrepare(RenderNodeQueuePrepareThreadContext& thread)
{
    for (; thread.index < thread.end; ++thread.index)
    {
        if (thread.CurrentSceneNode().renderer->GetRendererType() != kType)
            break;
        g_MainThreadOrder.push_back(NodeID(thread));
        WriteNode(thread, NodeID(thread), kType + 100);
    }
}

// Renderers of the given types in one list, all visible.
struct FakeList
{
    // Owns the renderers, which the destructor deletes. The nodes hold plain pointers to them, so
    // the list must outlive any extraction result that is still read.
    std::vector<IntermediateRenderer*> renderers;
    std::vector<SceneNode> nodes;
    std::vector<AABB> bounds;

    void Add(RendererType type, uint32_t flags = 0)
    {
        renderers.push_back(VORLA_NEW(IntermediateRenderer, kMemRenderer)(type));
        SceneNode node;
        node.renderer = renderers.back();
        node.flags = flags;
        nodes.push_back(node);
        bounds.push_back(AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1)));
    }
    ~FakeList()
    {
        for (IntermediateRenderer* r : renderers)
            VORLA_DELETE(r, kMemRenderer);
    }
    // Points straight into the vectors, so a later Add may reallocate them and leave this data
    // dangling. Add all renderers before calling Cull.
    RendererCullData Data() const { return {bounds.data(), nodes.data(), nodes.size()}; }
};

class RenderNodeExtraction : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The block test expects a split into five jobs, which depends on these three workers.
        CreateJobQueue("Extraction Jobs", "Extraction Worker", 3);
        RegisterPrepareRenderNodesCallback(kTypeA, &MainPrepare<kTypeA>, &JobPrepare<kTypeA>);
        RegisterPrepareRenderNodesCallback(kTypeB, &MainPrepare<kTypeB>, &JobPrepare<kTypeB>);
        g_MainThreadBelow = 0;
        g_MainThreadOrder.clear();
    }
    void TearDown() override
    {
        // Null callbacks clear the entries, because the table is global and would otherwise carry
        // these types into other tests.
        RegisterPrepareRenderNodesCallback(kTypeA, nullptr, nullptr);
        RegisterPrepareRenderNodesCallback(kTypeB, nullptr, nullptr);
        for (int i = 0; i < kVisibleListCount; ++i)
            DestroyIndexList(m_Output.visible[i]);
        DestroyJobQueue();
    }

    // Every entry of list i visible.
    void Cull()
    {
        for (int i = 0; i < kVisibleListCount; ++i)
        {
            m_Renderers[i] = m_Lists[i].Data();
            // Frees the list of an earlier Cull before a new one is allocated. The capacity below
            // has to cover all nodes, since the loop writes indices without a check.
            DestroyIndexList(m_Output.visible[i]);
            InitIndexList(m_Output.visible[i], int(m_Lists[i].nodes.size()));
            for (int k = 0; k < int(m_Lists[i].nodes.size()); ++k)
                m_Output.visible[i].indices[m_Output.visible[i].size++] = k;
        }
    }

    FakeList m_Lists[kVisibleListCount];
    RendererCullData m_Renderers[kVisibleListCount];
    CullingOutput m_Output;
};
} // namespace

TEST_F(RenderNodeExtraction, AnEmptyCullGivesANullContextAndLeavesTheQueueAlone)
{
    Cull();
    RenderNodeQueue queue(kMemTempAlloc);
    queue.GetNodes().resize_uninitialized(2);
    std::memset(static_cast<void*>(queue.GetNodes().data()), 0, 2 * sizeof(RenderNode));
    // Two existing nodes and a matching prepared count give the empty extraction something it
    // could wrongly reset. Both must still be 2 at the end, and ending a null context must return
    // false.
    queue.SetPreparedCount(2);
    RenderNodeQueuePrepareContext* context = BeginRenderQueueExtraction(queue, m_Renderers, m_Output, nullptr, 3);
    EXPECT_EQ(context, nullptr);
    EXPECT_FALSE(EndRenderQueueExtraction(context));
    EXPECT_EQ(queue.GetNodesCount(), 2);
    EXPECT_EQ(queue.GetPreparedCount(), 2);
}

TEST_F(RenderNodeExtraction, ABlockQueuedWhollyToTheMainThreadIsFilledFromLaterBlocks)
{
    // 638 dynamic entries and two more: five jobs of 128 with three workers;
    // the whole first block goes to the main thread, the rest are prepared in jobs.
    for (int i = 0; i < 638; ++i)
        m_Lists[kDynamicRenderers].Add(i % 3 == 0 ? kTypeB : kTypeA);
    // Two unregistered-type entries behind them in another list: the
    // deprecated main-thread path adds the first (the second is pending removal).
    m_Lists[kCameraIntermediateRenderers].Add(kTypeUnregistered);
    m_Lists[kCameraIntermediateRenderers].Add(kTypeUnregistered, kSceneNodeRemovalPending);
    Cull();
    // Equal to the size of the first block, so that block writes no node in its job. The other
    // four blocks write 128 + 128 + 128 + 126 = 510.
    g_MainThreadBelow = 128;

    RenderNodeQueue queue(kMemTempAlloc);
    RenderNodeQueuePrepareContext* context = BeginRenderQueueExtraction(queue, m_Renderers, m_Output, nullptr, 0);
    ASSERT_NE(context, nullptr);
    ASSERT_EQ(context->jobCount, 5);
    EXPECT_EQ(context->blocks[0].count, 128);
    EXPECT_TRUE(EndRenderQueueExtraction(context));

    // 510 nodes from jobs, 128 from the main-thread callback and 1 of the unregistered type; the
    // entry pending removal adds none.
    ASSERT_EQ(queue.GetNodesCount(), 639);
    EXPECT_EQ(queue.GetPreparedCount(), 639);
    // The dense part holds the 510 job nodes; the first block's 128 follow in visible order.
    std::set<uint32_t> jobIDs;
    for (int i = 0; i < 510; ++i)
    {
        const RenderNode& node = queue.GetNode(i);
        // The remainder recovers the renderer index from the id, and with it the type that Add was
        // given. Closing the gaps may reorder job nodes, so they are checked by content and not by
        // position.
        EXPECT_EQ(node.auxWord0, (node.layer % 100000) % 3 == 0 ? uint32_t(kTypeB) : uint32_t(kTypeA)) << i;
        jobIDs.insert(node.layer);
    }
    // A set of 510 ids, together with the smallest and largest below, shows that no node was lost
    // or copied twice.
    EXPECT_EQ(jobIDs.size(), 510u);
    EXPECT_EQ(*jobIDs.begin(), 100000u + 128u);
    EXPECT_EQ(*jobIDs.rbegin(), 100000u + 637u);
    for (int i = 0; i < 128; ++i)
    {
        EXPECT_EQ(queue.GetNode(510 + i).layer, 100000u + uint32_t(i));
        // The extra 100 shows that these nodes came from MainPrepare.
        EXPECT_EQ(queue.GetNode(510 + i).auxWord0, (i % 3 == 0 ? uint32_t(kTypeB) : uint32_t(kTypeA)) + 100u);
    }
    EXPECT_EQ(g_MainThreadOrder.size(), 128u);
    EXPECT_EQ(queue.GetNode(638).renderer, m_Lists[kCameraIntermediateRenderers].renderers[0]);
    EXPECT_EQ(queue.GetNode(638).instanceID, 0);

    // A second extraction of the same count reports no change.
    queue.Cleanup();
    // The new total of 639 is compared with this prepared count, so equal numbers make End return
    // false. With the limit at 0 no entry of the dynamic list is queued to the main thread this
    // time.
    queue.SetPreparedCount(639);
    g_MainThreadBelow = 0;
    EXPECT_FALSE(EndRenderQueueExtraction(BeginRenderQueueExtraction(queue, m_Renderers, m_Output, nullptr, 0)));
    EXPECT_EQ(queue.GetNodesCount(), 639);
}

TEST(RenderNodeExtractionGaps, NodesFromTheEndOfTheLastBlocksCloseEveryGap)
{
    struct Case
    {
        std::vector<int> written; // per block of 4
        int dense;
    };
    // For {3, 0, 4, 2} slots 0 to 2, 8 to 11 and 12 to 13 are written, 9 nodes in all. Slots 3 to
    // 7 are the gaps below 9, and the five nodes in slots 9 to 13 move down to fill them.
    const Case cases[] = {
        {{4, 4, 4}, 12}, {{3, 0, 4, 2}, 9}, {{0, 0, 0, 1}, 1}, {{0, 0, 0}, 0}, {{2, 4, 0, 0}, 6}, {{1}, 1},
    };
    for (const Case& c : cases)
    {
        const int blocks = int(c.written.size());
        std::vector<RenderNode> nodes(size_t(blocks) * 4);
        std::vector<RenderNodeQueuePrepareContext::BlockRange> ranges;
        std::set<uint32_t> expected;
        for (int k = 0; k < blocks; ++k)
        {
            ranges.push_back({k * 4, 4});
            for (int i = 0; i < 4; ++i)
            {
                std::memset(static_cast<void*>(&nodes[size_t(k * 4 + i)]), 0, sizeof(RenderNode));
                // Ids are the slot number plus one, so 0 can mark a slot nobody wrote.
                nodes[size_t(k * 4 + i)].layer = i < c.written[size_t(k)] ? uint32_t(k * 4 + i + 1) : 0u;
                if (i < c.written[size_t(k)])
                    expected.insert(uint32_t(k * 4 + i + 1));
            }
        }
        const int dense =
            RenderNodeQueueInternal::CopyNodesIntoJobGaps(nodes.data(), ranges.data(), c.written.data(), blocks);
        ASSERT_EQ(dense, c.dense);
        // Compared as sets, because the order after the moves is free. A gap left open would show
        // up as id 0.
        std::set<uint32_t> got;
        for (int i = 0; i < dense; ++i)
            got.insert(nodes[size_t(i)].layer);
        EXPECT_EQ(got, expected) << "case with " << blocks << " blocks, dense " << c.dense;
    }
}

TEST_F(RenderNodeExtraction, TheSharedSceneIsMadeOnceAndHoldsTheExtractedNodes)
{
    for (int i = 0; i < 5; ++i)
        m_Lists[kStaticRenderers].Add(kTypeA);
    Cull();
    CullResults results;
    for (int i = 0; i < kVisibleListCount; ++i)
    {
        results.sceneCullParameters.renderers[i] = m_Renderers[i];
        // Swapping hands the index lists over, so each still has one owner and the fixture's
        // TearDown does not free a list that results uses.
        std::swap(results.cullingOutput.visible[i], m_Output.visible[i]);
    }
    // Another part of the test program may already have set up the probe manager, so the test
    // creates one, and later removes it, only if there was none.
    const bool ownProbes = GetReflectionProbesPtr() == nullptr;
    if (ownProbes)
        ReflectionProbes::InitializeClass();
    GetReflectionProbesPtr()->UpdateSampleData();
    SharedRendererScene* scene = results.GetOrCreateSharedRendererScene();
    // The probe checks below run after this, so the scene must not depend on the manager still
    // being there.
    if (ownProbes)
        ReflectionProbes::CleanupClass();
    ASSERT_NE(scene, nullptr);
    // No probe slots: every renderer gets the default reflection, which
    // covers everything with the black cube's neutral decode values.
    EXPECT_EQ(0u, scene->reflectionProbes.GetSlotCount());
    const float inf = std::numeric_limits<float>::infinity();
    for (const ReflectionSample::Entry& entry : scene->reflectionProbes.defaultSample.entries)
    {
        EXPECT_EQ(Vector3f(inf, inf, inf), entry.bounds.m_Extent);
        EXPECT_EQ(builtintex::GetBlackCubeTextureID(), entry.texture);
        EXPECT_EQ(Vector4f(1, 1, 0, 0), entry.hdrDecodeValues);
    }
    EXPECT_EQ(scene->renderNodeQueue.GetNodesCount(), 5);
    EXPECT_EQ(scene->commandBufferNodeQueue.GetNodesCount(), 0);
    EXPECT_EQ(scene->refCount.load(), 1);
    EXPECT_EQ(results.GetOrCreateSharedRendererScene(), scene);
    EXPECT_EQ(scene->renderNodeQueue.GetNodesCount(), 5); // not extracted again
    // Raises the count from 1 to 2. Destroying the scene through results drops it to 1 and clears
    // only the pointer in results, so the scene can still be read until the Release below.
    scene->AddRef();
    results.DestroySharedRendererScene();
    EXPECT_EQ(results.sharedRendererScene, nullptr);
    EXPECT_EQ(scene->refCount.load(), 1); // a render job still holds it
    scene->Release();
}

namespace
{
// Does nothing when called; its registration is what makes the slot of type B count as having a
// callback.
void TypeBCulled()
{
}
} // namespace

TEST_F(RenderNodeExtraction, NodePreparationFindsWillRenderAndCallbackRenderersInListAndVisibleOrder)
{
    // Enough entries for several blocks per list; every third static
    // renderer handles OnWillRenderObject, only type B has culling callbacks.
    for (int i = 0; i < 1300; ++i)
        m_Lists[kStaticRenderers].Add(kTypeA, i % 3 == 0 ? uint32_t(kSceneNodeWillRenderObject) : 0u);
    for (int i = 0; i < 1100; ++i)
        m_Lists[kDynamicRenderers].Add(i % 4 == 1 ? kTypeB : kTypeA, i % 5 == 0 ? uint32_t(kSceneNodeWillRenderObject) : 0u);
    Cull();
    const int slotB = int(kTypeB) % int(GlobalCallbacks::kRendererTypeCount);
    // Has to be registered before PrepareSceneNodes, as renderers are collected only for slots
    // that have callbacks. It is removed again once the fence is complete.
    GlobalCallbacks::Get().rendererCullCallbacks[slotB].Register(&TypeBCulled);

    CullResults results;
    std::vector<BaseRenderer*> will, typeB;
    for (int list = 0; list < kVisibleListCount; ++list)
    {
        results.sceneCullParameters.renderers[list] = m_Renderers[list];
        // Only the odd entries are visible.
        IndexList& visible = m_Output.visible[list];
        // Compacts the list in place. kept never runs ahead of k, so no index is overwritten
        // before it has been read.
        int kept = 0;
        for (int k = 0; k < visible.size; ++k)
        {
            if (visible.indices[k] % 2 == 0)
                continue;
            const SceneNode& node = m_Lists[list].nodes[size_t(visible.indices[k])];
            visible.indices[kept++] = visible.indices[k];
            // Of the odd entries, 217 static ones (3, 9, up to 1299) and 110 dynamic ones (5, 15,
            // up to 1095) carry the flag. All 275 type B entries have odd indices, so the filter
            // drops none of them.
            if (node.flags & kSceneNodeWillRenderObject)
                will.push_back(node.renderer);
            if (node.renderer->GetRendererType() == kTypeB)
                typeB.push_back(node.renderer);
        }
        visible.size = kept;
        std::swap(results.cullingOutput.visible[list], visible);
    }
    PrepareSceneNodes(results);
    // The lists are filled by jobs, so they may be read only after this fence.
    CompleteFenceInternal(results.prepareNodesFence);
    GlobalCallbacks::Get().rendererCullCallbacks[slotB].Unregister(&TypeBCulled);

    EXPECT_FALSE(will.empty());
    // Vectors are compared and not sets, so results joined from several blocks in the wrong order
    // would fail.
    EXPECT_EQ(will, std::vector<BaseRenderer*>(results.willRenderObjectRenderers.begin(),
                                               results.willRenderObjectRenderers.end()));
    EXPECT_FALSE(typeB.empty());
    // The slots other than type B's have to stay empty.
    for (int slot = 0; slot < kRendererTypeCallbackCount; ++slot)
    {
        const dynamic_array<BaseRenderer*>& found = results.visibleRenderersByType[slot];
        EXPECT_EQ(slot == slotB ? typeB : std::vector<BaseRenderer*>(),
                  std::vector<BaseRenderer*>(found.begin(), found.end()))
            << slot;
    }
}
