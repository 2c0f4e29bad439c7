/*
 * Checks the lists of intermediate renderers that a process-wide manager keeps for each camera ID,
 * and the search for the renderers of the scene. Asking the manager for a camera's list creates it
 * if there is none, while a ready-made list can be registered only for a camera that has none yet.
 * The last test uses real game objects and therefore needs the graphics classes registered first.
 */
#include "Runtime/Camera/IntermediateRendererManager.h"

#include "Tests/Runtime/Camera/GraphicsObjectEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace graphicstests;

namespace
{
// Camera IDs no camera of the test process takes.
constexpr int32_t kCameraA = 900001, kCameraB = 900003, kCameraC = 900005;

void AddRenderers(IntermediateRenderers& list, int count)
{
    for (int i = 0; i < count; ++i)
        list.Add(VORLA_NEW(IntermediateRenderer, kMemRenderer)());
}

class IntermediateRendererManagerTest : public ::testing::Test
{
protected:
    // The manager outlives the tests, so all three IDs are removed whichever of them a test used.
    // Removing an ID without a list must therefore be harmless.
    void TearDown() override
    {
        for (int32_t camera : {kCameraA, kCameraB, kCameraC})
            GetIntermediateRendererManager().RemoveIntermediateRenderers(camera);
    }
};
} // namespace

TEST_F(IntermediateRendererManagerTest, ClearingAllEmptiesEveryCamerasListAndKeepsItRegistered)
{
    IntermediateRendererManager& manager = GetIntermediateRendererManager();
    IntermediateRenderers& a = manager.GetIntermediateRenderers(kCameraA);
    IntermediateRenderers& b = manager.GetIntermediateRenderers(kCameraB);
    AddRenderers(a, 2);
    AddRenderers(b, 3);
    manager.ClearAllIntermediateRenderers();
    EXPECT_EQ(0u, manager.GetCullData(kCameraA).count);
    EXPECT_EQ(0u, manager.GetCullData(kCameraB).count);
    // Comparing addresses shows that clearing emptied the list in place; a list removed and made
    // anew could sit elsewhere and would leave the references a and b dangling.
    EXPECT_EQ(&a, &manager.GetIntermediateRenderers(kCameraA));
    EXPECT_EQ(&b, &manager.GetIntermediateRenderers(kCameraB));
}

TEST_F(IntermediateRendererManagerTest, AddingRegistersAListOnlyForACameraWithoutOne)
{
    IntermediateRendererManager& manager = GetIntermediateRendererManager();
    // Clearing a camera that never had a list makes none: the add that follows registers.
    manager.ClearIntermediateRenderers(kCameraC, 0);
    auto* given = VORLA_NEW(IntermediateRenderers, kMemRenderer)(kMemRenderer);
    AddRenderers(*given, 1);
    // On success the manager takes the list over, which is why the test deletes the refused one
    // but not this one.
    ASSERT_TRUE(manager.AddIntermediateRenderers(given, kCameraC));
    EXPECT_EQ(given, &manager.GetIntermediateRenderers(kCameraC));
    EXPECT_EQ(1u, manager.GetCullData(kCameraC).count);

    // A second list for the same camera is refused and stays the caller's.
    auto* second = VORLA_NEW(IntermediateRenderers, kMemRenderer)(kMemRenderer);
    EXPECT_FALSE(manager.AddIntermediateRenderers(second, kCameraC));
    EXPECT_EQ(given, &manager.GetIntermediateRenderers(kCameraC));
    VORLA_DELETE(second, kMemRenderer);
    // Camera A has no list here, so the refusal is due to the null pointer and not to an existing
    // entry.
    EXPECT_FALSE(manager.AddIntermediateRenderers(nullptr, kCameraA));
}

TEST(ExtractAllRenderersInScene, KeepsSceneRenderersEnabledOrNotAndLeavesOutThoseOfAssetFiles)
{
    EnsureGraphicsObjectClasses();
    GameObject* go = NewActiveGameObject("renderers");
    auto* enabled = AddNew<MeshRenderer>(*go);
    GameObject* other = NewActiveGameObject("disabled");
    auto* disabled = AddNew<MeshRenderer>(*other);
    disabled->SetEnabled(false);
    GameObject* asset = NewActiveGameObject("asset");
    auto* persistent = AddNew<MeshRenderer>(*asset);
    // Marks the renderer as part of an asset file, which is what the search leaves out; being
    // disabled does not exclude one.
    persistent->SetIsPersistent(true);

    Renderer* before = nullptr;
    dynamic_array<Renderer*> found(kMemTempAlloc);
    // A null entry marks what the caller already held, so the test can see whether the search
    // appends or overwrites.
    found.push_back(before);
    ExtractAllRenderersInScene(found);
    ASSERT_FALSE(found.empty());
    EXPECT_EQ(nullptr, found[0]);   // appended after what the caller holds
    // Looks for single renderers instead of comparing counts, since other objects alive in the
    // process may be found too.
    auto has = [&found](Renderer* r) { return std::find(found.begin(), found.end(), r) != found.end(); };
    EXPECT_TRUE(has(enabled));
    EXPECT_TRUE(has(disabled));
    EXPECT_FALSE(has(persistent));

    // The mark is taken back before the objects are destroyed, so this one goes down the same path
    // as the scene objects.
    persistent->SetIsPersistent(false);
    for (GameObject* object : {go, other, asset})
        DestroyGameObject(object);
}
