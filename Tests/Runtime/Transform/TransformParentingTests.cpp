/*
 * Moves transforms between parents, sibling positions, block sizes and scenes, and checks the
 * pointers, the node thread and the notifications that result. The fixture registers one recorder
 * for three transform messages and four for the hierarchy change kinds, and they append to lists
 * at file level. Node creates a transform that reports to all of them, and Clear empties the lists
 * after the set-up so that the next call is seen alone. The last test also installs hooks that put
 * simple lists in place of scenes.
 */
#include "Runtime/BaseClasses/MessageIdentifiers.h"

#include "Tests/Runtime/Transform/TransformTestFixture.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace
{
// The recorders are plain functions without access to the fixture, so their results are kept at
// file level and emptied by SetUp and Clear.
std::vector<std::string> g_Messages;
std::vector<std::pair<uint32_t, uint32_t>> g_HierarchyKinds; // (kind, count)

void RecordMessage(void* receiver, int messageID, MessageData&)
{
    // The cast relies on SetUp registering this callback for TestComponent only.
    TestComponent* component = static_cast<TestComponent*>(receiver);
    // An entry is the message name and the receiver's name, for example "OnTransformParentChanged
    // Moved".
    g_Messages.push_back(std::string(MessageHandler::Get().MessageIDToMessageIdentifier(messageID).messageName) + " " +
                         component->GetName());
}

// The callback receives nodes and a count but not the kind of change, so each kind gets its own
// instantiation with the number built in.
template<uint32_t kKind>
void RecordKind(const TransformAccess*, uint32_t count)
{
    g_HierarchyKinds.push_back({kKind, count});
}

class TransformParentingTest : public TransformTest
{
protected:
    void SetUp() override
    {
        TransformTest::SetUp();
        // These lists outlive a test, so leftovers from the one before must go.
        g_Messages.clear();
        g_HierarchyKinds.clear();
        MessageHandler& handler = MessageHandler::Get();
        for (const MessageIdentifier* m : {&kBeforeTransformParentChanged, &kTransformParentChanged, &kTransformChildrenChanged})
            handler.RegisterMessageCallback(TypeOf<TestComponent>(), *m, &RecordMessage, nullptr);
        // Registration alone is not the last step: the callbacks are resolved once all three are
        // in.
        handler.ResolveCallbacks();

        TransformHierarchyChangeDispatch& d = *gTransformHierarchyChangeDispatch;
        // The numbers 1, 2, 4 and 8 stand for access, children, parent and destroy in the strings
        // that Kinds returns.
        m_Slots[0] = d.RegisterSystem(TransformHierarchyChangeDispatch::kHierarchyChangeAccess, &RecordKind<1>);
        m_Slots[1] = d.RegisterSystem(TransformHierarchyChangeDispatch::kHierarchyChangeChildren, &RecordKind<2>);
        m_Slots[2] = d.RegisterSystem(TransformHierarchyChangeDispatch::kHierarchyChangeParent, &RecordKind<4>);
        m_Slots[3] = d.RegisterSystem(TransformHierarchyChangeDispatch::kHierarchyChangeDestroy, &RecordKind<8>);
    }
    void TearDown() override
    {
        // The systems are unregistered before the base class tears the transforms down, so that
        // destruction does not reach the recorders.
        for (TransformHierarchyChangeSystemHandle& slot : m_Slots)
            gTransformHierarchyChangeDispatch->UnregisterSystem(slot);
        TransformTest::TearDown();
        // The reset clears the registered callbacks, so Transform's own handlers are registered
        // and resolved again for the tests that follow.
        ResetMessageCallbacks();
        Transform::RegisterMessageHandlers();
        MessageHandler::Get().ResolveCallbacks();
    }

    // A game object with a recording component; hierarchy interests in all slots.
    Transform* Node(const char* name, Transform* parent = nullptr)
    {
        // Attaching t to its parent happens inside Make and may already be recorded, which is why
        // tests call Clear once their tree is complete.
        Transform* t = Make(name, parent, {TypeOf<TestComponent>()});
        Interest(t);
        return t;
    }
    // Interest is held per transform and system, so a transform made with plain Make stays out of
    // the dispatch unless it is passed here.
    void Interest(Transform* t)
    {
        for (TransformHierarchyChangeSystemHandle slot : m_Slots)
            gTransformHierarchyChangeDispatch->SetSystemInterested(t->GetTransformAccess(), slot, true);
    }
    void Clear()
    {
        g_Messages.clear();
        g_HierarchyKinds.clear();
    }
    // Kinds dispatched, in order, as a string such as "4 2 2".
    static std::string Kinds()
    {
        std::string s;
        for (const auto& k : g_HierarchyKinds)
            s += (s.empty() ? "" : " ") + std::to_string(k.first);
        return s;
    }
    static std::vector<std::string> Names(const std::vector<Transform*>& transforms)
    {
        std::vector<std::string> names;
        for (Transform* t : transforms)
            names.push_back(t->GetName());
        return names;
    }

    // -1 marks a slot with no system until SetUp fills it.
    TransformHierarchyChangeSystemHandle m_Slots[4] = {-1, -1, -1, -1};
};
} // namespace

TEST_F(TransformParentingTest, RefusalsChangeNothing)
{
    Transform* a = Node("A");
    Transform* b = Node("B", a);
    Transform* c = Node("C", b);
    Clear();

    // Success without a change returns true and a refusal returns false. Neither may send a
    // message, which the empty list below confirms for all three calls.
    EXPECT_TRUE(b->SetParent(a)); // already its parent
    EXPECT_FALSE(a->SetParent(c)); // under its own descendant
    EXPECT_FALSE(a->SetParent(a));
    EXPECT_TRUE(g_Messages.empty());
    EXPECT_EQ(c->GetParent(), b);
    EXPECT_EQ(a->GetParent(), nullptr);

    // Being destroyed: refused without a message.
    Transform* d = Node("D");
    // From here on d counts as being destroyed. It is refused both as the one that moves and as
    // the new parent, and nothing is logged.
    d->GetGameObject().WillDestroyGameObject();
    LogCapture log;
    EXPECT_FALSE(d->SetParent(a));
    EXPECT_FALSE(c->SetParent(d));
    EXPECT_TRUE(log.Lines().empty());
    ExpectConsistent(*a->GetTransformHierarchy());
    EXPECT_EQ(a->GetChildrenCount(), 1);
}

TEST_F(TransformParentingTest, RefusedWhileTheParentIsActivating)
{
    Transform* parent = Node("Parent");
    Transform* child = Node("Child", parent);
    Transform* other = Node("Other");
    // While the parent deactivates, its child's component tries to move.
    TestComponent& component = *child->GetGameObject().QueryComponent<TestComponent>();
    // The lambda captures nothing, so the target and the result have to be static for it to reach
    // them.
    static Transform* s_Other;
    static bool s_Result;
    s_Other = other;
    // Starts as true, so a false afterwards proves both that the callback ran and that the move
    // was refused.
    s_Result = true;
    component.onDeactivate = [](TestComponent& self) {
        s_Result = self.GetGameObject().QueryComponent<Transform>()->SetParent(s_Other);
    };
    LogCapture log;
    // Takes child's component down as well, so the callback asks for the move in the middle of the
    // parent's change of state.
    parent->GetGameObject().Deactivate();
    // Removed so that later deactivations, such as those during tear-down, do not try the move
    // again.
    component.onDeactivate = nullptr;
    EXPECT_FALSE(s_Result);
    EXPECT_EQ(log.Count("Cannot change GameObject hierarchy while activating or deactivating the parent."), 1u);
    EXPECT_EQ(child->GetParent(), parent);
}

TEST_F(TransformParentingTest, MoveWithinOneHierarchy)
{
    Transform* root = Node("Root");
    Transform* p = Node("P", root);
    Transform* p1 = Node("P1", p);
    Transform* o = Node("O", root);
    Transform* moved = Node("Moved", o);
    Node("MovedChild", moved);
    // Before the move the thread reads Root, P, P1, O, Moved, MovedChild.
    TransformHierarchy* h = root->GetTransformHierarchy();
    Clear();

    // Both blocks are the same here, so the two nodes are only unlinked and threaded in again
    // behind P1, the last node of P's subtree.
    ASSERT_TRUE(moved->SetParent(p, Transform::kSetParentKeepLocalPose));
    EXPECT_EQ(moved->GetTransformHierarchy(), h);
    EXPECT_EQ(Names(ChainTransforms(*h)), (std::vector<std::string>{"Root", "P", "P1", "Moved", "MovedChild", "O"}));
    ExpectConsistent(*h);
    // P now counts itself, P1, Moved and MovedChild. O is back to counting itself alone.
    EXPECT_EQ(h->deepChildCount[p->GetTransformAccess().index], 4u);
    EXPECT_EQ(h->deepChildCount[o->GetTransformAccess().index], 1u);
    // Parent kind to the subtree, then children to the old and the new parent's lines.
    EXPECT_EQ(Kinds(), "4 2 2");
    // The moved subtree: Moved and MovedChild.
    EXPECT_EQ(g_HierarchyKinds[0].second, 2u);
    EXPECT_EQ(g_HierarchyKinds[1].second, 2u); // O and Root
    EXPECT_EQ(g_HierarchyKinds[2].second, 2u); // P and Root
    (void)p1;
}

TEST_F(TransformParentingTest, MoveIntoAnotherHierarchyGrowsItAndFreesTheOldNodes)
{
    Transform* a = Node("A");
    Transform* moved = Node("Moved", a);
    Node("MovedChild", moved);
    Transform* b = Node("B");
    TransformHierarchy* oldH = a->GetTransformHierarchy();
    TransformHierarchy* before = b->GetTransformHierarchy();
    // A lone root has a block for exactly one node, so there is no room for the two that arrive.
    EXPECT_EQ(before->capacity, 1u);
    Clear();

    ASSERT_TRUE(moved->SetParent(b, Transform::kSetParentKeepLocalPose));
    // Growing replaces the block, so the pointer in before must not be read after the move.
    TransformHierarchy* h = b->GetTransformHierarchy();
    EXPECT_EQ(h->capacity, 6u); // twice the needed 3
    EXPECT_EQ(moved->GetTransformHierarchy(), h);
    EXPECT_EQ(Names(ChainTransforms(*h)), (std::vector<std::string>{"B", "Moved", "MovedChild"}));
    ExpectConsistent(*h);
    // A still lives in the old block, so oldH stays valid. Its thread ends at node 0, and the two
    // nodes that left are free again, starting at 1.
    EXPECT_EQ(oldH->deepChildCount[0], 1u);
    EXPECT_EQ(oldH->nextIndices[0], -1);
    EXPECT_EQ(oldH->firstFree, 1);
    ExpectConsistent(*oldH);
    // Growth re-addresses B (kind 1), the move is kind 5.
    EXPECT_EQ(Kinds(), "1 1 4 2 2");
}

TEST_F(TransformParentingTest, DetachAndAttachRoots)
{
    Transform* a = Node("A");
    Transform* child = Node("Child", a);
    Node("Grandchild", child);
    Clear();

    // Without a parent the subtree needs a block of its own, sized to its two nodes and with Child
    // as node 0.
    ASSERT_TRUE(child->SetParent(nullptr, Transform::kSetParentKeepLocalPose));
    TransformHierarchy* own = child->GetTransformHierarchy();
    EXPECT_NE(own, a->GetTransformHierarchy());
    EXPECT_EQ(own->capacity, 2u);
    EXPECT_EQ(child->GetTransformAccess().index, 0u);
    ExpectConsistent(*own);
    ExpectConsistent(*a->GetTransformHierarchy());
    // The subtree gets a new address and a new parent (1 and 4). A lost a child (2), and there is
    // no new parent to tell.
    EXPECT_EQ(Kinds(), "1 4 2");

    Transform* b = Node("B");
    Clear();
    ASSERT_TRUE(child->SetParent(b, Transform::kSetParentKeepLocalPose));
    EXPECT_EQ(child->GetTransformHierarchy(), b->GetTransformHierarchy());
    EXPECT_EQ(Names(ChainTransforms(*b->GetTransformHierarchy())),
              (std::vector<std::string>{"B", "Child", "Grandchild"}));
    ExpectConsistent(*b->GetTransformHierarchy());
    // The first 1 comes from growing B's block, then 1 and 4 from the move. The single 2 is for B,
    // as Child had no old parent.
    EXPECT_EQ(Kinds(), "1 1 4 2");
}

TEST_F(TransformParentingTest, KeepingTheWorldPose)
{
    Transform* parent = Node("Parent");
    parent->SetLocalPosition(Vector3f(1, 0, 0));
    parent->SetLocalScale(Vector3f(2, 2, 2));
    Transform* child = Node("Child");
    child->SetLocalPosition(Vector3f(3, 0, 0));
    // The local pose is solved from the world pose: (3 - 1) / 2 = 1 for the position and 1 / 2 =
    // 0.5 for the scale.
    ASSERT_TRUE(child->SetParent(parent, Transform::kSetParentKeepWorldPose));
    ExpectNear(child->GetLocalPosition(), Vector3f(1, 0, 0));
    ExpectNear(child->GetLocalScale(), Vector3f(0.5f, 0.5f, 0.5f));
    ExpectNear(child->GetPosition(), Vector3f(3, 0, 0));

    Transform* other = Node("Other");
    other->SetLocalPosition(Vector3f(3, 0, 0));
    // The local pose stays and the world pose follows the parent: 1 + 2 * 3 = 7.
    ASSERT_TRUE(other->SetParent(parent, Transform::kSetParentKeepLocalPose));
    ExpectNear(other->GetLocalPosition(), Vector3f(3, 0, 0));
    ExpectNear(other->GetPosition(), Vector3f(7, 0, 0));
}

TEST_F(TransformParentingTest, MessagesReachOldParentBeforeNewAndParentsBeforeChildren)
{
    Transform* oldParent = Node("Old");
    Transform* newParent = Node("New");
    Transform* moved = Node("Moved", oldParent);
    Node("Deep", moved);
    Clear();
    // The messages come in three rounds: the whole subtree before the move, the subtree again
    // after it, and then the two parents whose children changed.
    ASSERT_TRUE(moved->SetParent(newParent));
    const std::vector<std::string> expected = {
        "OnBeforeTransformParentChanged Moved", "OnBeforeTransformParentChanged Deep",
        "OnTransformParentChanged Moved",       "OnTransformParentChanged Deep",
        "OnTransformChildrenChanged Old",       "OnTransformChildrenChanged New",
    };
    EXPECT_EQ(g_Messages, expected);
}

TEST_F(TransformParentingTest, ReparentingMarksParentInterest)
{
    TransformChangeSystemHandle parentSystem =
        TransformChangeDispatch::gTransformChangeDispatch->RegisterSystem(TransformChangeDispatch::kInterestedInParent);
    Transform* a = Node("A");
    Transform* b = Node("B");
    Transform* c = Node("C", a);
    // Only c has interest in this system, so neither A nor B may show up in the result.
    TransformChangeDispatch::gTransformChangeDispatch->SetSystemInterested(c->GetTransformAccess(), parentSystem, true);
    ASSERT_TRUE(c->SetParent(b));
    dynamic_array<TransformAccessReadOnly> out(kMemTempAlloc);
    EXPECT_EQ(TransformChangeDispatch::gTransformChangeDispatch->GetAndClearChangedTransforms(parentSystem, out), 1u);
    // The reported access must already name the block c lives in after the move, not the one it
    // left.
    EXPECT_EQ(out[0].hierarchy, b->GetTransformHierarchy());
    // The dispatch is shared beyond this test, so the system has to be removed by hand.
    TransformChangeDispatch::gTransformChangeDispatch->UnregisterSystem(parentSystem);
}

TEST_F(TransformParentingTest, ParentChangeActivatesTheSubtree)
{
    Transform* inactive = Make("Inactive", nullptr, {TypeOf<TestComponent>()}, false);
    Transform* child = Node("Child");
    ASSERT_TRUE(child->GetGameObject().IsActive());
    // Child keeps its own active flag but now has an inactive ancestor. That is why activating the
    // parent below brings it back without a call on Child.
    ASSERT_TRUE(child->SetParent(inactive));
    EXPECT_FALSE(child->GetGameObject().IsActive());
    EXPECT_FALSE(child->GetGameObject().IsActiveListMember());
    inactive->GetGameObject().Activate();
    EXPECT_TRUE(child->GetGameObject().IsActive());
}

TEST_F(TransformParentingTest, SiblingIndex)
{
    Transform* p = Node("P");
    Transform* a = Node("A", p);
    Node("A1", a);
    Transform* b = Node("B", p);
    Transform* c = Node("C", p);
    Node("C1", c);
    TransformHierarchy* h = p->GetTransformHierarchy();
    TransformChangeSystemHandle order =
        TransformChangeDispatch::gTransformChangeDispatch->RegisterSystem(TransformChangeDispatch::kInterestedInSiblingOrder);
    TransformChangeDispatch::gTransformChangeDispatch->SetSystemInterested(c->GetTransformAccess(), order, true);
    Clear();

    // The second argument decides whether the parent gets a message: this call sends one, and the
    // later moves with false send none. C's whole subtree moves in the thread, so C1 comes along.
    c->SetSiblingIndexInternal(0, true);
    EXPECT_EQ(&p->GetChild(0), c);
    EXPECT_EQ(Names(ChainTransforms(*h)), (std::vector<std::string>{"P", "C", "C1", "A", "A1", "B"}));
    ExpectConsistent(*h);
    EXPECT_EQ(g_Messages, (std::vector<std::string>{"OnTransformChildrenChanged P"}));
    EXPECT_EQ(Kinds(), "2");
    dynamic_array<TransformAccessReadOnly> out(kMemTempAlloc);
    EXPECT_EQ(TransformChangeDispatch::gTransformChangeDispatch->GetAndClearChangedTransforms(order, out), 1u);

    Clear();
    c->SetSiblingIndexInternal(0, true); // already there
    EXPECT_TRUE(g_Messages.empty());

    // An index past the end is limited to the last position, here 2.
    c->SetSiblingIndexInternal(10, false);
    EXPECT_EQ(&p->GetChild(2), c);
    EXPECT_EQ(Names(ChainTransforms(*h)), (std::vector<std::string>{"P", "A", "A1", "B", "C", "C1"}));
    EXPECT_TRUE(g_Messages.empty());

    b->SetSiblingIndexInternal(0, false);
    EXPECT_EQ(Names(ChainTransforms(*h)), (std::vector<std::string>{"P", "B", "A", "A1", "C", "C1"}));
    // The index counts siblings, not nodes: A with A1 must land behind C1, the end of C's subtree,
    // and not directly behind C.
    a->SetSiblingIndexInternal(2, false);
    EXPECT_EQ(Names(ChainTransforms(*h)), (std::vector<std::string>{"P", "B", "C", "C1", "A", "A1"}));
    ExpectConsistent(*h);
    TransformChangeDispatch::gTransformChangeDispatch->UnregisterSystem(order);
}

TEST_F(TransformParentingTest, RemoveFromParentForDestruction)
{
    Transform* p = Node("P");
    Transform* a = Node("A", p);
    Node("A1", a);
    Transform* b = Node("B", p);
    // Written by hand, as a handle must exist for its release to be visible.
    a->GetTransformHierarchy()->transformHandles[a->GetTransformAccess().index] = 9;
    TransformInternal::GetFreeTransformHandles().clear();
    Clear();
    a->RemoveFromParent(Transform::kRemoveFromParentDestroy);
    EXPECT_EQ(p->GetChildrenCount(), 1);
    EXPECT_EQ(Names(ChainTransforms(*p->GetTransformHierarchy())), (std::vector<std::string>{"P", "B"}));
    // The destroy kind goes to the two nodes of A's subtree first, then the children kind goes to
    // P.
    EXPECT_EQ(Kinds(), "8 2");
    EXPECT_EQ(g_HierarchyKinds[0].second, 2u);
    EXPECT_EQ(g_Messages, (std::vector<std::string>{"OnTransformChildrenChanged P"}));
    // A1 never had a handle, so only A's is released.
    ASSERT_EQ(TransformInternal::GetFreeTransformHandles().size(), 1u);
    EXPECT_EQ(TransformInternal::GetFreeTransformHandles()[0], 9);
    TransformInternal::GetFreeTransformHandles().clear();
    ExpectConsistent(*p->GetTransformHierarchy());
    (void)b;
}

TEST_F(TransformParentingTest, TreeQueries)
{
    Transform* a = Node("A");
    Transform* b = Node("B", a);
    Transform* c = Node("C", b);
    Transform* d = Node("D", a);
    EXPECT_EQ(GetTransformDepth(*a), 0);
    EXPECT_EQ(GetTransformDepth(*c), 2);
    EXPECT_TRUE(IsChildOrSameTransform(*c, *c));
    EXPECT_TRUE(IsChildOrSameTransform(*c, *a));
    EXPECT_FALSE(IsChildOrSameTransform(*a, *c));
    EXPECT_EQ(&c->GetRoot(), a);
    // The result is the last node of the subtree in thread order, not the last direct child as
    // such. For A that is D, and for B it is C.
    EXPECT_EQ(a->FindLastChildIndex(), static_cast<int32_t>(d->GetTransformAccess().index));
    EXPECT_EQ(b->FindLastChildIndex(), static_cast<int32_t>(c->GetTransformAccess().index));
    // Find returns an iterator into the direct children. C is a grandchild of A, so the search on
    // the next line ends at end().
    EXPECT_EQ(a->Find(d) - a->GetChildrenInternal().begin(), 1);
    EXPECT_EQ(a->Find(c), a->GetChildrenInternal().end());
}

TEST_F(TransformParentingTest, CapacityChangesCompactTheTree)
{
    Transform* root = Node("Root");
    Transform* a = Node("A", root);
    Transform* b = Node("B", root);
    Node("B1", b);
    // Puts A behind B's subtree, so the thread order differs from the order in which the nodes
    // were created.
    a->SetSiblingIndexInternal(1, false);
    root->SetLocalPosition(Vector3f(1, 2, 3));
    Clear();
    // The new block is filled in thread order, which is why the indices then read 0, 1, 2, 3 while
    // the names keep the order of the tree.
    root->SetHierarchyCapacity(16);
    TransformHierarchy* h = root->GetTransformHierarchy();
    EXPECT_EQ(h->capacity, 16u);
    EXPECT_EQ(Chain(*h), (std::vector<int32_t>{0, 1, 2, 3}));
    EXPECT_EQ(Names(ChainTransforms(*h)), (std::vector<std::string>{"Root", "B", "B1", "A"}));
    ExpectConsistent(*h);
    ExpectNear(root->GetLocalPosition(), Vector3f(1, 2, 3));
    // One dispatch covers all four nodes, since each of them has a new address.
    EXPECT_EQ(Kinds(), "1");
    EXPECT_EQ(g_HierarchyKinds[0].second, 4u);

    root->EnsureCapacityIncrease(10);
    EXPECT_EQ(root->GetTransformHierarchy(), h); // 4 + 10 fits in 16
    // 4 + 13 = 17 does not fit in 16, so the block grows to twice the need, 34.
    root->EnsureCapacityIncrease(13);
    EXPECT_EQ(root->GetTransformHierarchy()->capacity, 34u);
}

namespace
{
// A stand-in scene manager: one list of roots per scene.
struct FakeScene
{
    // The roots in the order in which they were added.
    std::vector<Transform*> roots;
};
FakeScene g_SceneA, g_SceneB;
// Null means that new roots are not put into any scene.
FakeScene* g_LoadScene = nullptr;

// The result only serves as an identity. It does not point at a real VorlaScene, so it may be
// passed around and compared, but only the hooks below may look inside, after casting it back.
VorlaScene* AsScene(FakeScene* s)
{
    return reinterpret_cast<VorlaScene*>(s);
}
VorlaScene* LoadScene()
{
    return AsScene(g_LoadScene);
}
VorlaScene* ActiveScene()
{
    return AsScene(&g_SceneB);
}
void AddRoot(VorlaScene& scene, Transform& t)
{
    FakeScene& s = reinterpret_cast<FakeScene&>(scene);
    s.roots.push_back(&t);
    TransformSceneRootLink& link = t.GetSceneRootLink();
    // A link that points at itself counts as linked, while null pointers mean unlinked.
    link.prev = link.next = &link;
    t.SetSceneInternal(&scene);
}
void RemoveRoot(VorlaScene& scene, Transform& t)
{
    FakeScene& s = reinterpret_cast<FakeScene&>(scene);
    // t must be in the list: erasing the end iterator would be undefined behaviour.
    s.roots.erase(std::find(s.roots.begin(), s.roots.end(), &t));
    t.GetSceneRootLink().prev = t.GetSceneRootLink().next = nullptr;
    t.SetSceneInternal(nullptr);
}
} // namespace

TEST_F(TransformParentingTest, SceneRootsFollowParenting)
{
    g_SceneA.roots.clear();
    g_SceneB.roots.clear();
    // The hooks are global, so they must be in place before the first root is made and be taken
    // out again at the end.
    SetTransformSceneHooks(TransformSceneHooks{&LoadScene, &ActiveScene, &AddRoot, &RemoveRoot, nullptr});
    g_LoadScene = &g_SceneA;
    Transform* a = Node("A");
    Transform* child = Node("Child", a);
    Node("Grandchild", child);
    Transform* b = Node("B");
    EXPECT_EQ(g_SceneA.roots, (std::vector<Transform*>{a, b}));
    // Child is not a root and is not in the list, but it reports the scene of its tree.
    EXPECT_EQ(child->GetScene(), AsScene(&g_SceneA));

    // A root that moves into another tree leaves the scene's roots.
    ASSERT_TRUE(b->SetParent(a));
    EXPECT_EQ(g_SceneA.roots, (std::vector<Transform*>{a}));
    // A detached child becomes a root of its old root's scene.
    ASSERT_TRUE(child->SetParent(nullptr));
    EXPECT_EQ(g_SceneA.roots, (std::vector<Transform*>{a, child}));
    // Child and Grandchild, and nothing to spare.
    EXPECT_EQ(child->GetTransformHierarchy()->capacity, 2u);
    // Without a scene on the old root, the active scene takes it.
    ASSERT_TRUE(b->SetParent(child));
    // Takes the scene away from b's root by hand, so detaching b finds none there and falls back
    // to ActiveScene, which returns g_SceneB.
    RemoveRoot(*AsScene(&g_SceneA), *child);
    ASSERT_TRUE(b->SetParent(nullptr));
    EXPECT_EQ(g_SceneB.roots, (std::vector<Transform*>{b}));

    // Clean-up of a root unlinks it.
    g_LoadScene = nullptr;
    b->MainThreadCleanup();
    EXPECT_TRUE(g_SceneB.roots.empty());
    b->EnsureTransformHierarchyExists();
    // Taken out before tear-down, so destroying the transforms no longer calls the fake lists.
    SetTransformSceneHooks(TransformSceneHooks{});
    for (FakeScene* s : {&g_SceneA, &g_SceneB})
    {
        // The roots still listed have links that point at themselves. With the hooks gone nothing
        // else would unlink them, so they are reset here before they are destroyed.
        for (Transform* t : s->roots)
            t->GetSceneRootLink().prev = t->GetSceneRootLink().next = nullptr;
        s->roots.clear();
    }
}
