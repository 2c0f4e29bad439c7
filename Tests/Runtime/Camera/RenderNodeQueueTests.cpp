/*
 * Tests the render node queue's cleanup, its page memory and its table of preparation callbacks,
 * and the intermediate renderers whose nodes go into such a queue. Ownership is checked by
 * counting: reference counts on a property sheet, recorded cleanup calls, and a renderer subclass
 * that counts its destructions. The remaining tests check alignment and clamping on small inputs,
 * and the values a renderer without an instance id writes into a node.
 */
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Camera/RenderNodeQueue.h"

#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Tests/Runtime/Camera/GraphicsObjectEnvironment.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
std::vector<int> g_CleanedNodes;

void RecordCleanup(RenderNodeQueue&, int nodeIndex)
{
    g_CleanedNodes.push_back(nodeIndex);
}

// Counts its destructions.
class CountedIntermediateRenderer : public IntermediateRenderer
{
public:
    // Keeps a reference to the caller's counter, so the counter has to outlive the renderer.
    explicit CountedIntermediateRenderer(int& destroyed) : m_Destroyed(destroyed) {}
    ~CountedIntermediateRenderer() override { ++m_Destroyed; }

private:
    int& m_Destroyed;
};
}

TEST(RenderNodeQueue, CleanupRunsCallbacksAndDropsThePropertySheetReferences)
{
    ShaderPropertySheet* sheet = VORLA_NEW(ShaderPropertySheet, kMemShader)(kMemShader);
    {
        RenderNodeQueue queue(kMemTempAlloc);
        queue.GetNodes().resize_uninitialized(3);
        for (int i = 0; i < 3; ++i)
        {
            RenderNode& node = queue.GetNode(i);
            std::memset(&node, 0, sizeof(node));
            // Node 1 gets no callback, so Cleanup has to skip the null and still release that
            // node's sheet. The recorded indices are therefore 0 and 2.
            node.cleanupCallback = i != 1 ? &RecordCleanup : nullptr;
            node.customProperties = sheet;
            sheet->Retain();
        }
        // One reference from creation and one for each of the three nodes. Cleanup gives back the
        // three, and the test releases the last one itself.
        EXPECT_EQ(sheet->GetRefCount(), 4);
        g_CleanedNodes.clear();
        queue.Cleanup();
        EXPECT_EQ(g_CleanedNodes, (std::vector<int>{0, 2}));
        EXPECT_EQ(sheet->GetRefCount(), 1);
        EXPECT_EQ(queue.GetNodesCount(), 0);
    }
    sheet->Release();
}

TEST(RenderNodeQueue, PageMemoryIsAlignedAndLargeRequestsGetTheirOwnPage)
{
    AtomicPageAllocator pages("test", kMemTempAlloc);
    PerThreadPageAllocator thread(pages);
    char* a = static_cast<char*>(AllocateFromPages(thread, 3));
    char* b = static_cast<char*>(AllocateFromPages(thread, 20));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % 16, 0u);
    // The 3 bytes of the first request are rounded up to 16, which keeps the next address aligned.
    EXPECT_EQ(b - a, 16);
    const int before = pages.GetPageCount();
    // Too large for the page in use, so exactly one page is added for it.
    void* big = AllocateFromPages(thread, 100000);
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(pages.GetPageCount(), before + 1);
    std::memset(big, 0xAB, 100000); // the whole request is usable

    DeprecatedSourceData source{nullptr, 0.0f, 0, &thread};
    char* c = static_cast<char*>(source.ReserveAdditionalData(5));
    char* d = static_cast<char*>(source.ReserveAdditionalData(1));
    // Additional data is rounded to 8 bytes and not 16, so the 5 bytes asked for first take up 8.
    EXPECT_EQ(d - c, 8);
}

TEST(RenderNodeQueue, PreparationCallbacksAreKeptPerRendererType)
{
    auto main = [](RenderNodeQueuePrepareThreadContext&) {};
    // The lambdas capture nothing, so they convert to plain function pointers, which is also what
    // makes the comparison below possible.
    auto job = [](RenderNodeQueuePrepareThreadContext& thread) { QueuePrepareNodeToMainThread(thread); };
    RegisterPrepareRenderNodesCallback(9, main, job);
    EXPECT_EQ(GetRenderNodeCallbacks(9).jobCallback, static_cast<PrepareRenderNodesCallback>(job));
    EXPECT_EQ(GetRenderNodeCallbacks(10).mainThreadCallback, nullptr);
    // A type number as high as 99 has to give null callbacks, just like the unregistered type 10.
    EXPECT_EQ(GetRenderNodeCallbacks(99).mainThreadCallback, nullptr);

    RenderNodeQueuePrepareThreadContext thread;
    thread.listIndex = 1;
    thread.index = 4;
    GetRenderNodeCallbacks(9).jobCallback(thread);
    ASSERT_EQ(thread.mainThreadNodes.size(), 1u);
    // A queued node is recorded as its list and its position in the visible list, here 1 and 4, so
    // the main thread can find the entry again later.
    EXPECT_EQ(thread.mainThreadNodes[0].listIndex, 1);
    EXPECT_EQ(thread.mainThreadNodes[0].visibleIndex, 4);
    RegisterPrepareRenderNodesCallback(9, nullptr, nullptr);
}

TEST(IntermediateRenderers, ClearFromAnIndexDestroysTheRestAndKeepsTheFirst)
{
    int destroyed = 0;
    IntermediateRenderers list;
    for (int i = 0; i < 5; ++i)
    {
        IntermediateRenderer* r = VORLA_NEW(CountedIntermediateRenderer, kMemRenderer)(destroyed);
        Matrix4x4f m;
        m.SetIdentity();
        r->Initialize(m, AABB(Vector3f(float(i), 0, 0), Vector3f(1, 1, 1)), PPtr<Material>(), i, kDefaultSceneMask,
                      kShadowCastingOn, true);
        // The list takes ownership: Clear destroys the renderers, and the test never deletes one.
        list.Add(r);
    }
    // The argument is the number kept. Renderers 0 and 1 stay and 2 to 4 are destroyed; the box
    // and node at index 1 must still belong to renderer 1.
    list.Clear(2);
    EXPECT_EQ(destroyed, 3);
    ASSERT_EQ(list.GetRendererCount(), 2u);
    EXPECT_EQ(list.GetBoundingBoxes()[1].m_Center.x, 1.0f);
    EXPECT_EQ(list.GetSceneNodes()[1].layer, 1u);
    list.Clear(0);
    EXPECT_EQ(destroyed, 5);
}

TEST(IntermediateRenderers, InitializeKeepsLayersInRangeAndMarksTheRendererVisible)
{
    struct Case
    {
        int layer;
        int expected;
    };
    // Layers outside 0 to 31 fall back to 0 and are not clamped to the nearest end: 40 becomes 0,
    // not 31. This keeps the shift for the layer mask within 32 bits.
    const Case cases[] = {{40, 0}, {-1, 0}, {31, 31}, {5, 5}};
    for (const Case& c : cases)
    {
        IntermediateRenderer r;
        Matrix4x4f m;
        m.SetIdentity();
        // A translation of 10 along x, which has to move the centre of the local box from 0 to 10
        // in world space.
        m.Get(0, 3) = 10.0f;
        r.Initialize(m, AABB(Vector3f(0, 0, 0), Vector3f(1, 2, 3)), PPtr<Material>(), c.layer, 7, kShadowCastingOff,
                     false);
        EXPECT_EQ(r.GetLayer(), c.expected) << c.layer;
        EXPECT_EQ(r.GetLayerMask(), 1u << c.expected);
        EXPECT_NE(r.GetRendererData().rendererFlags & kVisibleInSceneBit, 0u);
        EXPECT_EQ(r.GetRendererData().rendererFlags & 0xE00u, 0u); // no motion vectors
        EXPECT_EQ(r.GetTransformInfo().worldAABB.m_Center.x, 10.0f);
        EXPECT_EQ(r.GetSceneMask(), 7u);
    }
}

TEST(IntermediateRenderers, TheirNodesCarryNoInstanceIDAndNoLODMask)
{
    graphicstests::EnsureGraphicsObjectClasses();
    IntermediateRenderer r;
    Matrix4x4f m;
    m.SetIdentity();
    r.Initialize(m, AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1)), PPtr<Material>(), 40, kDefaultSceneMask,
                 kShadowCastingOn, true);
    RenderNode node;
    // Filled with a non-zero pattern so that a field left unwritten by FlattenCommonData does not
    // pass for a zero.
    std::memset(&node, 0xCD, sizeof(node));
    BaseRenderer::FlattenCommonData(r, r.GetTransformInfo(), 0.25f, node);
    EXPECT_EQ(node.instanceID, 0);
    EXPECT_EQ(node.lodMask, 0);
    // The renderer was given layer 40, which Initialize turned into 0.
    EXPECT_EQ(node.layer, 0u);
    EXPECT_EQ(node.lodFade, 0.25f);
    EXPECT_EQ(node.renderer, &r);
    EXPECT_EQ(node.globalLayeringData.layerAndOrder, 0x80008000u);
    EXPECT_EQ(node.globalLayeringData.sortingGroup, 0xFFFFF000u);
    EXPECT_EQ(node.lightmapIndex, 0xFFFF);
    EXPECT_EQ(node.customProperties, nullptr);
    EXPECT_EQ(node.customPropertiesHash[0], 0u);
    EXPECT_EQ(node.lppvHandle, -1);
}
