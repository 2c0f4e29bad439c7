/*
 * Follows transform objects while their node blocks are built, rebuilt, cleaned up and repaired.
 * Loaded makes bare transforms that have only a stored pose, and Link joins them by pointers;
 * waking or rebuilding then turns such a pointer tree into one block, and clearing writes the
 * poses back into the stored fields. Other tests use Make from the base fixture for transforms
 * with game objects. Tests that link loose transforms by hand cut those links again at the end,
 * because TearDown destroys the transforms one by one.
 */
#include "Tests/Runtime/Transform/TransformTestFixture.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
// Adds loose transforms to the base fixture. Those made by Loaded belong to m_Loose until TearDown
// destroys them.
class TransformLifecycleTest : public TransformTest
{
protected:
    void TearDown() override
    {
        TransformTest::TearDown();
        // Destruction runs in creation order, which often means a parent before its children. A
        // test must have cut the links between loose transforms and released their blocks by now.
        for (Transform* t : m_Loose)
            DestroySingleObject(t);
        m_Loose.clear();
    }
    // A transform without a game object or a hierarchy, as the loader leaves it.
    Transform* Loaded(const Vector3f& position = Vector3f::zero)
    {
        Transform* t = NewTestObject<Transform>();
        // The pose goes into the stored fields only; there is no node until a wake or a rebuild
        // makes one.
        t->SetSerializedLocalPose(position, Quaternionf::identity, Vector3f::one);
        m_Loose.push_back(t);
        return t;
    }
    // Joins both directions by pointer and touches no block, so blocks that exist already are out
    // of date until the next rebuild. It does not check for an old parent or a duplicate entry.
    static void Link(Transform* child, Transform* parent)
    {
        child->SetParentInternal(parent);
        parent->GetChildrenInternal().push_back(child);
    }

    // Holds what Loaded created, in creation order.
    std::vector<Transform*> m_Loose;
};
} // namespace

TEST_F(TransformLifecycleTest, RegisteredAsTypeFourWithAFreshState)
{
    const Vorla::Type* type = Vorla::Type::FindTypeByPersistentTypeID(4);
    ASSERT_NE(type, nullptr);
    EXPECT_STREQ(type->GetName(), "Transform");
    EXPECT_EQ(type->GetBaseClass(), TypeOf<Vorla::Component>());
    Transform* t = Loaded();
    EXPECT_FALSE(t->HasTransformHierarchy());
    // Without a block there is no node, and the unsigned index then holds the converted -1.
    EXPECT_EQ(t->GetTransformAccess().index, static_cast<uint32_t>(-1));
    EXPECT_EQ(t->GetParent(), nullptr);
    EXPECT_EQ(t->GetChildrenCount(), 0);
    // All three parts differ from their defaults, so Reset has to overwrite each one for the
    // checks below to pass.
    t->SetSerializedLocalPose(Vector3f(1, 2, 3), Quaternionf(0, 1, 0, 0), Vector3f(2, 2, 2));
    t->Reset();
    EXPECT_EQ(t->GetSerializedLocalPosition(), Vector3f::zero);
    EXPECT_EQ(t->GetSerializedLocalRotation(), Quaternionf::identity);
    EXPECT_EQ(t->GetSerializedLocalScale(), Vector3f::one);
}

TEST_F(TransformLifecycleTest, AwakeBuildsTheHierarchyFromTheObjectTree)
{
    Transform* root = Loaded(Vector3f(1, 0, 0));
    Transform* a = Loaded(Vector3f(0, 1, 0));
    Transform* b = Loaded(Vector3f(0, 0, 1));
    Transform* a1 = Loaded(Vector3f(2, 0, 0));
    // The order of the Link calls is the order of the children, and so decides where a and b come
    // in the thread.
    Link(a, root);
    Link(b, root);
    Link(a1, a);
    b->SetSerializedLocalPose(Vector3f(0, 0, 1), Quaternionf::identity, Vector3f(1, 2, 1));

    // Waking the deepest transform must climb to the root and build the block for the whole tree,
    // not just for a1's branch. The block is sized exactly: 4 transforms, capacity 4, nothing
    // free.
    a1->AwakeFromLoad(kDidLoadFromDisk);
    TransformHierarchy* h = root->GetTransformHierarchy();
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->capacity, 4u);
    EXPECT_EQ(h->firstFree, -1);
    // The thread is depth first, so a1 follows its parent a and comes before b. That makes a1 node
    // 2 with parent index 1, and b node 3.
    EXPECT_EQ(ChainTransforms(*h), (std::vector<Transform*>{root, a, a1, b}));
    EXPECT_EQ(h->deepChildCount[0], 4u);
    EXPECT_EQ(h->deepChildCount[1], 2u);
    EXPECT_EQ(h->parentIndices[2], 1);
    // The scale (1, 2, 1) is non-uniform, which is type 2.
    EXPECT_EQ(h->transformTypes[3], 2u);
    // Without rotation or scale above a1 the positions add up: (1, 0, 0) + (0, 1, 0) + (2, 0, 0).
    ExpectNear(a1->GetPosition(), Vector3f(3, 1, 0));
    // New nodes start with the deprecated system changed; it alone does not queue.
    EXPECT_TRUE(a->GetHasChangedDeprecated());
    EXPECT_EQ(h->dispatchIndex, -1);

    // A second rebuild keeps what the nodes hold now.
    a->SetLocalPosition(Vector3f(5, 5, 5));
    a->SetHasChangedDeprecated(false);
    a->RebuildTransformHierarchy();
    EXPECT_NE(root->GetTransformHierarchy(), nullptr);
    ExpectNear(a->GetLocalPosition(), Vector3f(5, 5, 5));
    EXPECT_FALSE(a->GetHasChangedDeprecated());

    // Clearing writes the pose back into the stored fields.
    root->ClearTransformHierarchyAndApplyToSerializedData();
    // The call on the root releases the whole tree, so a loses its block as well.
    EXPECT_FALSE(a->HasTransformHierarchy());
    EXPECT_FALSE(root->HasTransformHierarchy());
    EXPECT_EQ(a->GetSerializedLocalPosition(), Vector3f(5, 5, 5));
    // Once the block is gone only raw pointers remain. Both directions are cut, so destroying one
    // loose transform cannot lead to another.
    for (Transform* t : {a1, b, a})
        t->SetParentInternal(nullptr);
    root->GetChildrenInternal().clear();
    a->GetChildrenInternal().clear();
}

TEST_F(TransformLifecycleTest, RebuildTakesOverASubtreeThatHadItsOwnBlock)
{
    Transform* root = Loaded(Vector3f(1, 0, 0));
    // Two blocks exist from here on: one for root alone and one for sub with leaf.
    root->RebuildTransformHierarchy();
    Transform* sub = Loaded();
    Transform* leaf = Loaded();
    Link(leaf, sub);
    sub->RebuildTransformHierarchy();
    // This position is written while leaf lives in sub's block, so it shows whether the later
    // rebuild carries live poses over.
    leaf->SetLocalPosition(Vector3f(0, 7, 0));
    TransformHierarchy* subBlock = sub->GetTransformHierarchy();
    ASSERT_NE(subBlock, root->GetTransformHierarchy());

    // Joined by pointers only, as the loader and the merge do.
    Link(sub, root);
    // The rebuild walks down from root, finds nodes that belong to another block and has to move
    // them into the new one, together with their poses.
    root->RebuildTransformHierarchy();
    TransformHierarchy* h = root->GetTransformHierarchy();
    EXPECT_EQ(ChainTransforms(*h), (std::vector<Transform*>{root, sub, leaf}));
    EXPECT_EQ(leaf->GetTransformHierarchy(), h);
    // (1, 0, 0) from root, nothing from sub, and (0, 7, 0) carried over from the old block.
    ExpectNear(leaf->GetPosition(), Vector3f(1, 7, 0));
    for (Transform* t : {leaf, sub})
        t->SetParentInternal(nullptr);
    root->ClearTransformHierarchyAndApplyToSerializedData();
    root->GetChildrenInternal().clear();
    sub->GetChildrenInternal().clear();
}

// A damaged file's repairs can cut a subtree out of the children lists after
// a wake built a block over them. The next rebuild must not leave the cut
// nodes pointing into the block it frees: they keep their pose and get a
// block of their own.
TEST_F(TransformLifecycleTest, RebuildLetsGoOfNodesTheListsNoLongerReach)
{
    Transform* root = Loaded(Vector3f(1, 0, 0));
    Transform* cut = Loaded();
    Transform* leaf = Loaded(Vector3f(0, 0, 2));
    Link(cut, root);
    Link(leaf, cut);
    root->RebuildTransformHierarchy();
    // The block is already built, so this pose reaches the stored field only if the node is read
    // back before its block goes away.
    cut->SetLocalPosition(Vector3f(0, 7, 0));

    // Only pointers are cut here. cut and leaf still have their nodes in root's block, which the
    // wake below replaces.
    root->GetChildrenInternal().clear();
    cut->SetParentInternal(nullptr);
    Transform* late = Loaded();
    Link(late, root);
    // Rebuilds from root's current list, which reaches root and late but not the other two. Those
    // must be released first, with their poses written to the stored fields.
    late->AwakeFromLoad(kDidLoadFromDisk);
    EXPECT_EQ(ChainTransforms(*root->GetTransformHierarchy()), (std::vector<Transform*>{root, late}));
    ASSERT_FALSE(cut->HasTransformHierarchy());
    ASSERT_FALSE(leaf->HasTransformHierarchy());
    EXPECT_EQ(cut->GetSerializedLocalPosition(), Vector3f(0, 7, 0));

    // The wake builds a second block from the stored poses, with cut as its root. leaf then lies
    // at (0, 7, 0) + (0, 0, 2).
    cut->AwakeFromLoad(kDidLoadFromDisk);
    ASSERT_TRUE(cut->HasTransformHierarchy());
    EXPECT_EQ(ChainTransforms(*cut->GetTransformHierarchy()), (std::vector<Transform*>{cut, leaf}));
    ExpectNear(leaf->GetPosition(), Vector3f(0, 7, 2));
    leaf->SetParentInternal(nullptr);
    late->SetParentInternal(nullptr);
    cut->ClearTransformHierarchyAndApplyToSerializedData();
    root->ClearTransformHierarchyAndApplyToSerializedData();
    cut->GetChildrenInternal().clear();
    root->GetChildrenInternal().clear();
}

// The same cut made by the check itself: a child that names another parent
// leaves the block that was built while the list still held it.
TEST_F(TransformLifecycleTest, ConsistencyCutsARemovedChildOutOfABuiltBlock)
{
    Transform* parent = Loaded();
    Transform* other = Loaded();
    Transform* child = Loaded(Vector3f(0, 3, 0));
    Transform* kept = Loaded();
    Link(kept, parent);
    // The link is one-sided: parent lists child, but child names other. The rebuild follows the
    // children lists, so child still gets a node in parent's block.
    parent->GetChildrenInternal().push_back(child);
    child->SetParentInternal(other);
    parent->RebuildTransformHierarchy();
    ASSERT_EQ(child->GetTransformHierarchy(), parent->GetTransformHierarchy());

    LogCapture log;
    // Dropping child from the list is not enough once a block exists. The block has to be rebuilt
    // without it, and child has to let go of its node and keep its pose.
    parent->CheckConsistency();
    EXPECT_EQ(log.Count("CheckConsistency: Transform child has another parent"), 1u);
    EXPECT_EQ(ChainTransforms(*parent->GetTransformHierarchy()), (std::vector<Transform*>{parent, kept}));
    EXPECT_FALSE(child->HasTransformHierarchy());
    EXPECT_EQ(child->GetSerializedLocalPosition(), Vector3f(0, 3, 0));
    for (Transform* t : {child, kept})
        t->SetParentInternal(nullptr);
    parent->ClearTransformHierarchyAndApplyToSerializedData();
    parent->GetChildrenInternal().clear();
}

TEST_F(TransformLifecycleTest, DefaultAwakeCopiesTheStoredPose)
{
    Transform* t = Make("Node");
    t->SetSerializedLocalPose(Vector3f(1, 2, 3), Quaternionf::identity, Vector3f(3, 3, 3));
    // t already has a node, so this wake copies the stored pose into it instead of building a
    // block. The scale type is worked out again at the same time: (3, 3, 3) is uniform, type 1.
    t->AwakeFromLoad(kDefaultAwakeFromLoad);
    ExpectNear(t->GetLocalPosition(), Vector3f(1, 2, 3));
    EXPECT_EQ(t->GetTransformHierarchy()->transformTypes[0], 1u);
    t->AwakeFromLoad(kActivateAwakeFromLoad);
    ExpectNear(t->GetLocalPosition(), Vector3f(1, 2, 3));
}

TEST_F(TransformLifecycleTest, CleanupOfARootFreesItsHierarchy)
{
    Transform* root = Make("Root");
    Transform* child = Make("Child", root);
    // A child's cleanup takes only the child out, and the root keeps the block. The block goes
    // away with the cleanup of the root itself.
    child->MainThreadCleanup();
    EXPECT_FALSE(child->HasTransformHierarchy());
    EXPECT_TRUE(root->HasTransformHierarchy());
    root->MainThreadCleanup();
    EXPECT_FALSE(root->HasTransformHierarchy());
    // Tear-down needs blocks again.
    root->EnsureTransformHierarchyExists();
}

TEST_F(TransformLifecycleTest, ConsistencyRepairsThePose)
{
    struct Case
    {
        Quaternionf stored;
        Quaternionf repaired;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // A zero quaternion has no direction to normalize and becomes identity. A NaN component
    // becomes 0 before normalizing, so (nan, 0, 0, 1) ends as (0, 0, 0, 1). The last case has
    // length 5, since 9 + 16 = 25, which gives 3 / 5 = 0.6 and 4 / 5 = 0.8.
    const Case cases[] = {
        {Quaternionf(0, 0, 0, 0), Quaternionf::identity},
        {Quaternionf(0, 0, 0, 1.000001f), Quaternionf(0, 0, 0, 1.000001f)},
        {Quaternionf(0, 0, 0, 2), Quaternionf(0, 0, 0, 1)},
        {Quaternionf(nan, 0, 0, 1), Quaternionf(0, 0, 0, 1)},
        {Quaternionf(0, 3, 0, 4), Quaternionf(0, 0.6f, 0, 0.8f)},
    };
    for (const Case& c : cases)
    {
        Transform* t = Loaded();
        // Position and scale are repaired per component: NaN and infinity become 0 while finite
        // values such as the 1 in x stay.
        t->SetSerializedLocalPose(Vector3f(1, nan, std::numeric_limits<float>::infinity()), c.stored,
                                  Vector3f(nan, 1, 1));
        t->CheckConsistency();
        const Quaternionf q = t->GetSerializedLocalRotation();
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(q[i], c.repaired[i], 1e-6f);
        EXPECT_EQ(t->GetSerializedLocalPosition(), Vector3f(1, 0, 0));
        EXPECT_EQ(t->GetSerializedLocalScale(), Vector3f(0, 1, 1));
    }
}

TEST_F(TransformLifecycleTest, ConsistencyRepairsTheChildrenLists)
{
    Transform* parent = Loaded();
    Transform* other = Loaded();
    Transform* child = Loaded();
    Transform* stranger = Loaded();
    Transform* forgotten = Loaded();
    child->SetParentInternal(parent);
    stranger->SetParentInternal(other);
    forgotten->SetParentInternal(parent);
    // A reference to the parent's own list, so the checks below see the repairs directly.
    Transform::TransformComList& list = parent->GetChildrenInternal();
    // The list now reads child, null, stranger, child, child, while forgotten names this parent
    // but is missing from it.
    list.push_back(child);
    list.push_back(nullptr);
    list.push_back(stranger);
    list.push_back(child);
    list.push_back(child);

    LogCapture log;
    forgotten->CheckConsistency(); // appends itself to its parent's list
    // Drops the null entry, stranger and the repeats, and keeps the first entry for child and the
    // appended forgotten, in that order.
    parent->CheckConsistency();
    EXPECT_EQ(log.Count("CheckConsistency: Transform child can't be loaded"), 1u);
    EXPECT_EQ(log.Count("CheckConsistency: Transform child has another parent"), 1u);
    // Both extra entries for child are covered by a single message.
    EXPECT_EQ(log.Count("CheckConsistency: Transform child is linked multiple times to parent; removed extraneous "
                        "links from parent"),
              1u);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0], child);
    EXPECT_EQ(list[1], forgotten);
    for (Transform* t : {child, stranger, forgotten})
        t->SetParentInternal(nullptr);
    list.clear();
}

// A damaged file whose parent links loop: its own parent, or a loop above it.
// The link that closes the loop is dropped, and the walks up end.
TEST_F(TransformLifecycleTest, ConsistencyBreaksParentLoops)
{
    // The smallest loop is a transform that is its own parent. The second loop below is a -> b ->
    // a, with below hanging under it and not being part of it.
    Transform* self = Loaded();
    self->SetParentInternal(self);
    Transform* below = Loaded();
    Transform* a = Loaded();
    Transform* b = Loaded();
    below->SetParentInternal(a);
    a->SetParentInternal(b);
    b->SetParentInternal(a);

    LogCapture log;
    self->CheckConsistency();
    // The walk goes from below to a and to b, whose parent a has been visited already. That makes
    // b's link the closing one: b becomes a root, while below -> a and a -> b survive.
    below->CheckConsistency();
    // One message for each of the two loops.
    EXPECT_EQ(log.Count("CheckConsistency: Transform parent chain loops back on itself; the transform becomes a root"), 2u);
    EXPECT_EQ(self->GetParent(), nullptr);
    EXPECT_EQ(below->GetParent(), a);
    EXPECT_EQ(a->GetParent(), b);
    EXPECT_EQ(b->GetParent(), nullptr);
    // The checks may append a transform to its parent's list, so the lists are emptied along with
    // the parent pointers.
    for (Transform* t : {self, below, a, b})
    {
        t->SetParentInternal(nullptr);
        t->GetChildrenInternal().clear();
    }
}

TEST_F(TransformLifecycleTest, GameObjectRepairsMoveAndMergeTransforms)
{
    // A transform in position 2 moves to the front, the others keep their order.
    GameObject* go = NewTestGameObject("Loaded", {TypeOf<TestComponent>(), TypeOf<OtherTestComponent>()});
    m_Objects.push_back(go);
    Transform* t = NewTestObject<Transform>();
    t->Reset();
    GameObject::AddComponentInternal(*go, t);
    Vorla::Component* first = go->GetComponentPtrAtIndex(0);
    LogCapture log;
    go->CheckConsistency();
    // Moving the transform to the front is not reported in the log.
    EXPECT_FALSE(log.Contains("Transform"));
    ASSERT_EQ(go->GetComponentCount(), 3);
    EXPECT_EQ(go->GetComponentPtrAtIndex(0), t);
    EXPECT_EQ(go->GetComponentPtrAtIndex(1), first);

    // A second transform is merged into the first; its children come along.
    Transform* parent = Make("Parent");
    // The second transform on the same object is the one that gets the parent and the child. t
    // starts with neither, so whatever it has after the merge came from surplus.
    Transform* surplus = NewTestObject<Transform>();
    surplus->Reset();
    GameObject::AddComponentInternal(*go, surplus);
    surplus->AwakeFromLoad(kDefaultAwakeFromLoad);
    Transform* kid = Make("Kid");
    ASSERT_TRUE(kid->SetParent(surplus, Transform::kSetParentKeepLocalPose));
    ASSERT_TRUE(surplus->SetParent(parent, Transform::kSetParentKeepLocalPose));
    t->AwakeFromLoad(kDefaultAwakeFromLoad);

    log.Clear();
    go->CheckConsistency();
    EXPECT_EQ(log.Count("GameObject has multiple Transform components! Merged into single one."), 1u);
    // Three components plus the surplus one made four, and the merge removes one.
    ASSERT_EQ(go->GetComponentCount(), 3);
    EXPECT_EQ(go->QueryComponent<Transform>(), t);
    EXPECT_EQ(t->GetParent(), parent);
    EXPECT_EQ(kid->GetParent(), t);
    // The parent must list t in place of surplus, not both.
    ASSERT_EQ(parent->GetChildrenCount(), 1);
    EXPECT_EQ(&parent->GetChild(0), t);
    ExpectConsistent(*parent->GetTransformHierarchy());
    EXPECT_EQ(kid->GetTransformHierarchy(), parent->GetTransformHierarchy());
}

TEST_F(TransformLifecycleTest, ActivityFollowsTheParentChain)
{
    // The last argument creates the object inactive, so everything below it starts inactive too.
    Transform* root = Make("Root", nullptr, {}, false);
    Transform* child = Make("Child", root);
    Transform* grandchild = Make("Grandchild", child);
    EXPECT_FALSE(grandchild->GetGameObject().IsActive());
    root->GetGameObject().Activate();
    EXPECT_TRUE(child->GetGameObject().IsActive());
    EXPECT_TRUE(grandchild->GetGameObject().IsActive());
    EXPECT_TRUE(grandchild->GetGameObject().IsActiveListMember());
    // Only child's own flag is cleared. grandchild keeps its flag but loses its activity and its
    // place in the active list, because one inactive ancestor is enough.
    child->GetGameObject().Deactivate();
    EXPECT_FALSE(grandchild->GetGameObject().IsActive());
    EXPECT_FALSE(grandchild->GetGameObject().IsActiveListMember());
    EXPECT_TRUE(grandchild->GetGameObject().IsSelfActive());
}

TEST_F(TransformLifecycleTest, InstantiatedSubtreeGetsItsPointersFromTheNodes)
{
    Transform* a = Loaded(Vector3f(1, 0, 0));
    Transform* b = Loaded(Vector3f(0, 1, 0));
    Transform* c = Loaded(Vector3f(0, 0, 1));
    Transform* b1 = Loaded();
    // Depth-first order makes the source nodes a, b, b1, c, so c is node 3 although it was linked
    // before b1.
    Link(b, a);
    Link(c, a);
    Link(b1, b);
    a->RebuildTransformHierarchy();
    const TransformHierarchy& source = *a->GetTransformHierarchy();

    // What the cloner does: copy the nodes, give each its clone, map the indices.
    TransformHierarchy* h = TransformInternal::CreateTransformHierarchy(4, kMemTransform);
    TransformInternal::CopyTransformSubhierarchy(source, 0, *h, 0, 0, 0, true);
    Transform* sources[4];
    int32_t nodeMap[4];
    int32_t d = 0;
    // Walks the source by its thread, not by index, because that is the order in which the copy
    // filled the new block. d counts the new nodes, and nodeMap leads from a source index to the
    // new one.
    for (int32_t s = 0; s != -1; s = source.nextIndices[s], ++d)
    {
        sources[d] = source.transforms[s];
        nodeMap[s] = d;
        h->transforms[d] = Loaded();
    }
    // Translates parent indices from source numbering to the new one; the subtree's root stays at
    // -1.
    for (int32_t s = 0; s != -1; s = source.nextIndices[s])
        h->parentIndices[nodeMap[s]] = source.parentIndices[s] >= 0 ? nodeMap[source.parentIndices[s]] : -1;
    // The clones have nodes by now but no pointers to each other. This call fills in parents,
    // children lists and hierarchy from the nodes, so transforms and parentIndices must be
    // complete before it.
    Transform::InstantiateTransformSubhierarchyInternal(*h, sources, nodeMap, 0);

    Transform* cloneA = h->transforms[0];
    ASSERT_EQ(cloneA->GetChildrenCount(), 2);
    Transform* cloneB = &cloneA->GetChild(0);
    EXPECT_EQ(cloneB, h->transforms[1]);
    EXPECT_EQ(&cloneA->GetChild(1), h->transforms[3]);
    EXPECT_EQ(cloneB->GetParent(), cloneA);
    EXPECT_EQ(&cloneB->GetChild(0), h->transforms[2]);
    EXPECT_EQ(cloneA->GetParent(), nullptr);
    ExpectConsistent(*h);
    // (1, 0, 0) from the root clone plus (0, 1, 0) from cloneB, although the clones' own stored
    // positions were zero: the poses came with the nodes.
    ExpectNear(cloneB->GetPosition(), Vector3f(1, 1, 0));

    // The clones and their sources are separate trees in separate blocks, so each is taken apart
    // on its own.
    for (int32_t i = 1; i < 4; ++i)
        h->transforms[i]->SetParentInternal(nullptr);
    for (int32_t i = 0; i < 4; ++i)
        h->transforms[i]->GetChildrenInternal().clear();
    cloneA->ClearTransformHierarchyAndApplyToSerializedData();
    for (Transform* t : {b, c, b1})
        t->SetParentInternal(nullptr);
    a->ClearTransformHierarchyAndApplyToSerializedData();
    a->GetChildrenInternal().clear();
    b->GetChildrenInternal().clear();
}
