/*
 * Drives the global renderer scene through real game objects and checks its node array, the
 * handles the renderers hold and the visibility messages they send. Renderers join by activation
 * or enabling and leave by disabling or deactivation, at once or, while adding and removing is
 * prevented, through a queue applied later. The scene is shared between tests, so node counts are
 * compared with a count taken at the start. The fixture destroys its objects and then applies the
 * queue, leaving no pending work for the next test.
 */
#include "Runtime/Camera/RendererScene.h"

#include "Runtime/Transform/Transform.h"
#include "Tests/Runtime/Camera/GraphicsObjectEnvironment.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

using namespace graphicstests;

namespace
{
class RendererSceneTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureGraphicsObjectClasses();
        g_MessageLog.clear();
    }
    void TearDown() override
    {
        // The objects go first and the queue is applied after them, so a removal that was queued
        // during destruction is also carried out here.
        for (GameObject* go : m_Objects)
            DestroyGameObject(go);
        GetRendererScene().ApplyPendingAddRemoveNodes();
        g_MessageLog.clear();
    }

    // With activate false the renderer is built on an inactive object, so a test can pick the
    // moment it joins the scene. The MessageRecorder on the same object is what puts lines such as
    // "seen OnBecameVisible" into g_MessageLog.
    MeshRenderer* NewRenderer(const char* name, bool activate = true)
    {
        GameObject* go = NewPlayerTestGameObject(name);
        AddNew<MessageRecorder>(*go);
        MeshRenderer* renderer = AddNew<MeshRenderer>(*go);
        if (activate)
            go->Activate();
        m_Objects.push_back(go);
        return renderer;
    }

    // A cull whose dynamic list names the renderers' nodes.
    void SeeInOneCamera(std::vector<int> dynamicIndices)
    {
        // The four other lists keep their default state. The dynamic list points into the by-value
        // vector, so it is valid only until this method returns.
        IndexList lists[5];
        lists[kDynamicRenderers].indices = dynamicIndices.data();
        lists[kDynamicRenderers].size = int(dynamicIndices.size());
        lists[kDynamicRenderers].reservedSize = int(dynamicIndices.size());
        GetRendererScene().UpdateVisibility(lists);
    }

    std::vector<GameObject*> m_Objects;
};
}

TEST_F(RendererSceneTest, HandleIsSetExactlyWhileEnabledOnAnActiveGameObject)
{
    MeshRenderer* inactive = NewRenderer("inactive", false);
    // -1 is the handle of a renderer that has no node.
    EXPECT_EQ(inactive->GetSceneHandle(), -1);

    MeshRenderer* renderer = NewRenderer("r");
    const int handle = renderer->GetSceneHandle();
    ASSERT_GE(handle, 0);
    EXPECT_EQ(GetRendererScene().GetRendererNode(handle).renderer, static_cast<BaseRenderer*>(renderer));

    renderer->SetEnabled(false);
    EXPECT_EQ(renderer->GetSceneHandle(), -1);
    renderer->SetEnabled(true);
    EXPECT_GE(renderer->GetSceneHandle(), 0);
    renderer->GetGameObject().Deactivate();
    EXPECT_EQ(renderer->GetSceneHandle(), -1);
}

TEST_F(RendererSceneTest, DisablingAVisibleRendererSendsBecameInvisibleOnce)
{
    MeshRenderer* renderer = NewRenderer("seen");
    // A handle counts over all nodes with the static ones first, while the dynamic list counts
    // from the first dynamic node. With 3 static nodes, handle 5 is dynamic index 2.
    SeeInOneCamera({renderer->GetSceneHandle() - GetRendererScene().GetStaticObjectCount()});
    EXPECT_TRUE(renderer->IsVisibleInScene());
    renderer->SetEnabled(false);
    GetRendererScene().NotifyInvisible();
    // A second call with nothing changed must not repeat the message.
    GetRendererScene().NotifyInvisible();
    EXPECT_EQ(g_MessageLog, (std::vector<std::string>{"seen OnBecameVisible", "seen OnBecameInvisible"}));
}

TEST_F(RendererSceneTest, RemovalWithAHandleOutOfRangeIsAnError)
{
    NewRenderer("one");
    RendererScene& scene = GetRendererScene();
    // The two values just outside the valid range 0 to count - 1. A failed removal returns null
    // and leaves the array as it was.
    for (int handle : {-1, scene.GetNodeCount()})
    {
        LogCapture log;
        const int before = scene.GetNodeCount();
        EXPECT_EQ(scene.RemoveRenderer(handle), nullptr);
        EXPECT_EQ(log.Count("Invalid SceneHandle"), 1u);
        EXPECT_EQ(scene.GetNodeCount(), before);
    }
}

TEST_F(RendererSceneTest, RemovingADynamicNodeMovesTheLastNodeIntoItsSlot)
{
    RendererScene& scene = GetRendererScene();
    const int base = scene.GetNodeCount();
    MeshRenderer* a = NewRenderer("a");
    NewRenderer("b");
    MeshRenderer* c = NewRenderer("c");
    // New nodes are appended, so a, b and c take base, base + 1 and base + 2.
    ASSERT_EQ(a->GetSceneHandle(), base);
    ASSERT_EQ(c->GetSceneHandle(), base + 2);

    a->SetEnabled(false);
    EXPECT_EQ(scene.GetNodeCount(), base + 2);
    // c moved from base + 2 into the freed slot, and its own handle must follow. A stale handle
    // would make the disabling of c below address the wrong slot.
    EXPECT_EQ(c->GetSceneHandle(), base);
    EXPECT_EQ(scene.GetRendererNode(base).renderer, static_cast<BaseRenderer*>(c));

    c->SetEnabled(false); // now the last but one: b moves in
    EXPECT_EQ(scene.GetNodeCount(), base + 1);
}

TEST_F(RendererSceneTest, AnAdditionWhilePreventedAppliesLaterAndADeactivateCancelsIt)
{
    RendererScene& scene = GetRendererScene();
    MeshRenderer* later = NewRenderer("later", false);
    MeshRenderer* cancelled = NewRenderer("cancelled", false);

    scene.SetPreventAddRemoveRenderer(true);
    later->GetGameObject().Activate();
    cancelled->GetGameObject().Activate();
    EXPECT_EQ(later->GetSceneHandle(), -1);
    EXPECT_EQ(cancelled->GetSceneHandle(), -1);
    // This renderer has no node yet, so deactivating it has to withdraw the queued addition.
    // Otherwise an inactive renderer would get a handle when the queue is applied.
    cancelled->GetGameObject().Deactivate();
    scene.SetPreventAddRemoveRenderer(false);

    scene.ApplyPendingAddRemoveNodes();
    EXPECT_GE(later->GetSceneHandle(), 0);
    EXPECT_EQ(cancelled->GetSceneHandle(), -1);
    EXPECT_TRUE(scene.GetPendingAdd().empty());
}

TEST_F(RendererSceneTest, QueuedRemovalsApplyTheLargestHandleFirst)
{
    RendererScene& scene = GetRendererScene();
    const int base = scene.GetNodeCount();
    std::vector<MeshRenderer*> renderers;
    for (int i = 0; i < 8; ++i)
        renderers.push_back(NewRenderer(("n" + std::to_string(i)).c_str()));

    // Applied in the order queued, removing 3 would move node 7 into slot 3, and the queued handle
    // base + 7 would then lie past the end and log this error.
    LogCapture log;
    scene.SetPreventAddRemoveRenderer(true);
    renderers[3]->SetEnabled(false);
    renderers[7]->SetEnabled(false);
    // Queued: the nodes stay, marked for removal.
    EXPECT_EQ(scene.GetNodeCount(), base + 8);
    EXPECT_NE(scene.GetRendererNode(base + 3).flags & kSceneNodeRemovalPending, 0u);
    scene.SetPreventAddRemoveRenderer(false);
    scene.ApplyPendingAddRemoveNodes();

    EXPECT_FALSE(log.Contains("Invalid SceneHandle"));
    EXPECT_EQ(scene.GetNodeCount(), base + 6);
    // 7 went first, so 6 (not the removed 7) moved into slot 3.
    EXPECT_EQ(scene.GetRendererNode(base + 3).renderer, static_cast<BaseRenderer*>(renderers[6]));
    EXPECT_EQ(renderers[6]->GetSceneHandle(), base + 3);
    // After the moves each renderer's handle must still equal the index of its node.
    for (int i = 0; i < scene.GetNodeCount(); ++i)
        EXPECT_EQ(static_cast<Renderer*>(scene.GetRendererNode(i).renderer)->GetSceneHandle(), i);
}

TEST_F(RendererSceneTest, DisableAndEnableInOnePreventedPhaseReplacesTheNode)
{
    RendererScene& scene = GetRendererScene();
    const int base = scene.GetNodeCount();
    MeshRenderer* r = NewRenderer("again");
    scene.SetPreventAddRemoveRenderer(true);
    r->SetEnabled(false);
    r->SetEnabled(true);
    scene.SetPreventAddRemoveRenderer(false);
    scene.ApplyPendingAddRemoveNodes();
    // One node, neither lost nor doubled, and without the removal mark, which would keep it out of
    // culling.
    EXPECT_EQ(scene.GetNodeCount(), base + 1);
    EXPECT_EQ(r->GetSceneHandle(), base);
    EXPECT_EQ(scene.GetRendererNode(base).flags & kSceneNodeRemovalPending, 0u);
}

TEST_F(RendererSceneTest, TwoCamerasInOneFrameGiveOneBecameVisibleAndOneBecameInvisibleLater)
{
    MeshRenderer* r = NewRenderer("twice");
    const int index = r->GetSceneHandle() - GetRendererScene().GetStaticObjectCount();
    SeeInOneCamera({index});
    SeeInOneCamera({index});
    EXPECT_EQ(g_MessageLog, std::vector<std::string>{"twice OnBecameVisible"});
    // Each call closes a frame: this one still finds the sighting from the two culls and stays
    // silent, the next finds none and sends the message.
    GetRendererScene().NotifyInvisible(); // next frame: seen last frame
    EXPECT_EQ(g_MessageLog.size(), 1u);
    GetRendererScene().NotifyInvisible(); // the frame after: not seen in between
    EXPECT_EQ(g_MessageLog, (std::vector<std::string>{"twice OnBecameVisible", "twice OnBecameInvisible"}));
    EXPECT_FALSE(r->IsVisibleInScene());
}
