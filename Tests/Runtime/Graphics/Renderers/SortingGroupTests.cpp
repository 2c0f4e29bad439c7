/*
 * Exercises sorting groups on real GameObjects through the one global manager: how groups queue
 * up, what records Update leaves behind, and which group a renderer ends up in. The tests change a
 * group or the hierarchy, call Update to drain the queue, and then read the records or the
 * renderer. Because the manager outlives each test, the fixture keeps a list of the objects it
 * made and destroys them afterwards.
 */
#include "Runtime/2D/Renderer/SortingGroup.h"

#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Transform/Transform.h"
#include "Tests/Runtime/Camera/GraphicsObjectEnvironment.h"

#include <gtest/gtest.h>

using namespace graphicstests;

namespace
{
class SortingGroupTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureGraphicsObjectClasses();
        ASSERT_NE(GetSortingGroupManagerPtr(), nullptr);
    }
    void TearDown() override
    {
        // A child is created after its parent, so walking the list backwards destroys children
        // first.
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
            DestroyGameObject(*it);
        // One more Update after the objects are gone keeps this test's pending work out of the
        // next one; the first test asserts a group count of zero.
        GetSortingGroupManager().Update();
    }
    GameObject* NewObject(const char* name, GameObject* parent = nullptr)
    {
        GameObject* go = NewActiveGameObject(name);
        // The parent is attached before the caller adds components, so a SortingGroup added later
        // already has its ancestors in place.
        if (parent != nullptr)
            go->QueryComponent<Transform>()->SetParent(parent->QueryComponent<Transform>(),
                                                       Transform::kSetParentKeepLocalPose);
        m_Objects.push_back(go);
        return go;
    }
    std::vector<GameObject*> m_Objects;
};
} // namespace

TEST_F(SortingGroupTest, WithNoGroupNothingIsRecordedAndInvalidIDsAreIgnored)
{
    SortingGroupManager& manager = GetSortingGroupManager();
    ASSERT_EQ(manager.GetGroupCount(), 0u);
    manager.SetSortingGroupNeedsSorting(kInvalidSortingGroupID);
    manager.SetSortingGroupNeedsSorting(0);
    manager.Update();
    dynamic_array<SortingGroupData> records(kMemTempAlloc);
    // Three stale entries make the emptiness check meaningful: CopyTo has to replace the array's
    // contents, not append to them.
    records.resize_uninitialized(3);
    manager.CopyTo(records);
    EXPECT_TRUE(records.empty());
    EXPECT_EQ(manager.GetFirstQueued(), nullptr);
}

TEST_F(SortingGroupTest, ATopLevelGroupsRecordHasItsPositionAndTheDefaultLayering)
{
    GameObject* go = NewObject("group");
    go->QueryComponent<Transform>()->SetPosition(Vector3f(3, -2, 5));
    SortingGroup* group = AddNew<SortingGroup>(*go);
    ASSERT_TRUE(group->IsAddedToManager());
    SortingGroupManager& manager = GetSortingGroupManager();
    EXPECT_EQ(manager.GetFirstQueued(), group);
    manager.SetSortingGroupNeedsSorting(kInvalidSortingGroupID);
    // With one group the count is 1, one past the last valid index, so this must be ignored just
    // like the invalid ID.
    manager.SetSortingGroupNeedsSorting(uint32_t(manager.GetGroupCount()));
    manager.Update();
    EXPECT_EQ(manager.GetFirstQueued(), nullptr);
    dynamic_array<SortingGroupData> records(kMemTempAlloc);
    manager.CopyTo(records);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].layering, 0x80008000u);
    EXPECT_FLOAT_EQ(records[0].bounds.m_Center.x, 3);
    EXPECT_FLOAT_EQ(records[0].bounds.m_Center.y, -2);
    EXPECT_FLOAT_EQ(records[0].bounds.m_Center.z, 5);
    EXPECT_FLOAT_EQ(records[0].bounds.m_Extent.x, 1);

    group->SetSortingOrder(-3);
    manager.Update();
    manager.CopyTo(records);
    // An order of -3 lowers the value by three, to 0x80007FFD, so as unsigned numbers negative
    // orders compare below the default.
    EXPECT_EQ(records[0].layering, 0x80008000u - 3u);
}

TEST_F(SortingGroupTest, QueuingTheFirstGroupAgainKeepsTheOrderAndTheSecondMovesToTheFront)
{
    SortingGroup* a = AddNew<SortingGroup>(*NewObject("a"));
    SortingGroup* b = AddNew<SortingGroup>(*NewObject("b"));
    SortingGroupManager& manager = GetSortingGroupManager();
    // Adding a group queues it at the front, so the one added last comes first.
    ASSERT_EQ(manager.GetFirstQueued(), b);
    manager.SetSortingGroupNeedsSorting(b->GetIndex());
    EXPECT_EQ(manager.GetFirstQueued(), b);
    // This time the group sits behind another one, so it has to be unlinked and put back at the
    // head.
    manager.SetSortingGroupNeedsSorting(a->GetIndex());
    EXPECT_EQ(manager.GetFirstQueued(), a);
    manager.Update();
    EXPECT_EQ(manager.GetFirstQueued(), nullptr);
    EXPECT_FALSE(a->GetNeedsSorting());
    EXPECT_FALSE(b->GetNeedsSorting());
}

TEST_F(SortingGroupTest, ADisabledNearestGroupYieldsToTheNextOneUp)
{
    GameObject* outerObject = NewObject("outer");
    SortingGroup* outer = AddNew<SortingGroup>(*outerObject);
    GameObject* innerObject = NewObject("inner", outerObject);
    SortingGroup* inner = AddNew<SortingGroup>(*innerObject);
    GameObject* leaf = NewObject("leaf", innerObject);
    MeshRenderer* renderer = AddNew<MeshRenderer>(*leaf);
    SortingGroupManager& manager = GetSortingGroupManager();
    EXPECT_EQ(inner->GetEnclosingGroupID(), outer->GetIndex());
    EXPECT_EQ(inner->GetRootGroup(), outer);
    manager.Update();
    EXPECT_EQ(FindEnabledAncestorSortingGroup(*renderer), inner);
    EXPECT_EQ(renderer->GetSortingGroupID(0), outer->GetIndex()); // members sort with the top-level group

    inner->SetEnabled(false);
    // The ancestor lookup sees the disabled state at once, while the ID stored on the renderer is
    // checked after Update.
    EXPECT_EQ(FindEnabledAncestorSortingGroup(*renderer), outer);
    manager.Update();
    EXPECT_EQ(renderer->GetSortingGroupID(0), outer->GetIndex());
    EXPECT_EQ(renderer->GetSortingGroupOrder(0), 0u);

    outer->SetEnabled(false);
    EXPECT_EQ(FindEnabledAncestorSortingGroup(*renderer), nullptr);
    manager.Update();
    EXPECT_EQ(renderer->GetSortingGroupID(0), kInvalidSortingGroupID);
    dynamic_array<SortingGroupData> records(kMemTempAlloc);
    manager.CopyTo(records);
    EXPECT_TRUE(records.empty());
}
