/*
 * Clones game objects, components and plain objects, then checks names, references, transforms and
 * awake behaviour of the copies. CloneObject does the work in one call, while InstantiateObject
 * places the clone and leaves waking it to AwakeAndActivateClonedObjects, with one remap table
 * passed through both. References to something inside the cloned tree must move to the copy, and
 * those to something outside must stay. Tests build their trees with Make and register what they
 * own in two lists that TearDown empties. The last test runs the per-frame step that derives
 * anchored positions from moved rect transforms.
 */
#include "Runtime/Misc/CloneObject.h"

#include "Runtime/Misc/PlayerLoopCallbacks.h"
#include "Runtime/Misc/PlayerLoopSteps.h"

#include "Runtime/Transform/RectTransform.h"
#include "Runtime/Transform/Transform.h"
#include "Tests/Runtime/GameCode/PlayerObjectTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
// Ownership rule for tests: m_Roots holds parentless game objects and m_Objects holds objects that
// are not part of a tree. Children must not be listed, because DestroyTree reaches them through
// their root and would otherwise destroy them twice.
class CloneObjectTest : public ::testing::Test
{
protected:
    void SetUp() override { EnsurePlayerObjectClasses(); }
    void TearDown() override
    {
        for (GameObject* root : m_Roots)
            DestroyTree(root);
        for (Object* object : m_Objects)
            DestroySingleObject(object);
    }

    // An active game object with a transform and a referencer.
    GameObject* Make(const char* name, Transform* parent = nullptr, bool rect = false)
    {
        GameObject* go = NewPlayerTestObject<GameObject>();
        go->Reset();
        go->SetName(name);
        Transform* t = rect ? NewPlayerTestObject<UI::RectTransform>() : NewPlayerTestObject<Transform>();
        t->Reset();
        go->AddComponentInternal(t);
        go->AddComponentInternal(NewPlayerTestObject<TestReferencer>());
        // A child keeps its local pose and is left out of m_Roots, since its root takes it down.
        if (parent != nullptr)
            t->SetParent(parent, Transform::kSetParentKeepLocalPose);
        else
            m_Roots.push_back(go);
        // Activation comes last, when the transform, the referencer and the parent link are all in
        // place.
        go->Activate();
        return go;
    }
    // The game object must hold the component, as the query result is dereferenced directly.
    // Asking for a Transform also finds a RectTransform, which the rect tests rely on before they
    // cast.
    static Transform& TransformOf(GameObject* go) { return *go->QueryComponent<Transform>(); }
    static TestReferencer& ReferencerOf(GameObject* go) { return *go->QueryComponent<TestReferencer>(); }
    // Accepts whatever CloneObject returns: a game object as it is, or a component, from which it
    // goes to the owner. The clone is registered just when it has no parent; below a parent it is
    // destroyed with that parent's tree. It needs a transform, so a clone without one must be
    // added to m_Roots by hand.
    GameObject* Track(Object* clone)
    {
        GameObject* go = clone->Is<GameObject>() ? static_cast<GameObject*>(clone)
                                                 : static_cast<Vorla::Component*>(clone)->GetGameObjectPtr();
        if (TransformOf(go).GetParent() == nullptr)
            m_Roots.push_back(go);
        return go;
    }

    // Works bottom up: the children's trees first, then the link to the parent, then the
    // components, and the game object last.
    static void DestroyTree(GameObject* go)
    {
        if (Transform* t = go->QueryComponent<Transform>())
        {
            // The loop ends because each recursive call removes that child from this transform's
            // list. Taking the last child leaves the indices of the others unchanged.
            while (t->GetChildrenCount() > 0)
                DestroyTree(t->GetChild(t->GetChildrenCount() - 1).GetGameObjectPtr());
            t->RemoveFromParent(Transform::kRemoveFromParentDestroy);
        }
        while (go->GetComponentCount() > 0)
        {
            Vorla::Component* component = go->GetComponentPtrAtIndex(go->GetComponentCount() - 1);
            // The slot is erased before the component is destroyed, so the game object does not
            // hold a pointer to a dead component.
            go->GetComponentContainerInternal().erase(go->GetComponentContainerInternal().end() - 1);
            DestroySingleObject(component);
        }
        DestroySingleObject(go);
    }

    // Node counts and parent links agree with the transforms.
    static void ExpectConsistent(Transform& root)
    {
        // The hierarchy is read once from the root, and each transform reached must share it. A
        // child still attached to an old hierarchy after cloning or parenting would show up here.
        const TransformHierarchy& h = *root.GetTransformHierarchy();
        std::vector<Transform*> stack{&root};
        while (!stack.empty())
        {
            Transform* t = stack.back();
            stack.pop_back();
            EXPECT_EQ(t->GetTransformHierarchy(), &h);
            // The index must lead back to the same transform, so the array slot and the object
            // agree in both directions.
            EXPECT_EQ(h.transforms[t->GetTransformAccess().index], t);
            // A node's deep count includes itself. In a chain of root, child and grandchild the
            // counts are 3, 2 and 1, so each must equal 1 plus the counts of its direct children.
            uint32_t deep = 1;
            for (int i = 0; i < t->GetChildrenCount(); ++i)
            {
                Transform& child = t->GetChild(i);
                EXPECT_EQ(child.GetParent(), t);
                // Parent links exist twice, as pointers between transforms and as indices in the
                // hierarchy, and both must name the same parent.
                EXPECT_EQ(h.parentIndices[child.GetTransformAccess().index],
                          static_cast<int32_t>(t->GetTransformAccess().index));
                deep += h.deepChildCount[child.GetTransformAccess().index];
                stack.push_back(&child);
            }
            EXPECT_EQ(h.deepChildCount[t->GetTransformAccess().index], deep);
        }
    }

    std::vector<GameObject*> m_Roots;
    std::vector<Object*> m_Objects;
};
} // namespace

TEST_F(CloneObjectTest, HierarchyReferencesItsOwnCopiesAndKeepsOutsideOnes)
{
    TestAsset* asset = NewPlayerTestObject<TestAsset>();
    m_Objects.push_back(asset);
    GameObject* root = Make("root");
    GameObject* child = Make("child", &TransformOf(root));
    GameObject* grandchild = Make("grandchild", &TransformOf(child));
    TransformOf(child).SetLocalPosition(Vector3f(1.0f, 2.0f, 3.0f));
    ReferencerOf(root).m_Value = 7;
    // The three targets cover different cases: a component deeper in the cloned tree, an asset
    // outside it, and the game object that owns the referencer.
    ReferencerOf(root).m_Target = &ReferencerOf(grandchild);
    ReferencerOf(child).m_Target = asset;
    ReferencerOf(grandchild).m_Target = grandchild;

    Object* result = CloneObject(*root);
    ASSERT_NE(result, nullptr);
    ASSERT_TRUE(result->Is<GameObject>());
    GameObject* clone = Track(result);
    EXPECT_NE(clone, root);
    // The suffix goes to the top object of the clone; the child below keeps its plain name.
    EXPECT_STREQ(clone->GetName(), "root(Clone)");
    ASSERT_EQ(TransformOf(clone).GetChildrenCount(), 1);
    GameObject* childClone = TransformOf(clone).GetChild(0).GetGameObjectPtr();
    EXPECT_STREQ(childClone->GetName(), "child");
    GameObject* grandchildClone = TransformOf(childClone).GetChild(0).GetGameObjectPtr();
    EXPECT_NE(childClone, child);
    EXPECT_NE(grandchildClone, grandchild);

    EXPECT_EQ(ReferencerOf(clone).m_Value, 7);
    // The target moves to the copied referencer two levels down. The asset was not cloned, so the
    // child's copy still names the original asset.
    EXPECT_EQ(ReferencerOf(clone).m_Target.GetInstanceID(), ReferencerOf(grandchildClone).GetInstanceID());
    EXPECT_EQ(ReferencerOf(childClone).m_Target.GetInstanceID(), asset->GetInstanceID());
    EXPECT_EQ(ReferencerOf(grandchildClone).m_Target.GetInstanceID(), grandchildClone->GetInstanceID());
    // The sources are untouched.
    EXPECT_EQ(ReferencerOf(root).m_Target.GetInstanceID(), ReferencerOf(grandchild).GetInstanceID());

    // Components belong to their clone game objects; the pose came along.
    EXPECT_EQ(ReferencerOf(childClone).GetGameObjectPtr(), childClone);
    EXPECT_EQ(TransformOf(childClone).GetLocalPosition(), Vector3f(1.0f, 2.0f, 3.0f));
    // A clone without a parent gets a hierarchy of its own and does not join that of its source.
    EXPECT_NE(TransformOf(clone).GetTransformHierarchy(), TransformOf(root).GetTransformHierarchy());
    ExpectConsistent(TransformOf(clone));
    ExpectConsistent(TransformOf(root));
    EXPECT_TRUE(clone->IsActive());
    EXPECT_TRUE(grandchildClone->IsActive());
}

TEST_F(CloneObjectTest, ComponentClonesItsGameObjectAndCloneOfCloneAppendsAgain)
{
    GameObject* root = Make("root");
    Make("child", &TransformOf(root));
    // Passing a component clones its whole game object, children included, and returns the
    // component that matches the argument.
    Object* result = CloneObject(ReferencerOf(root));
    ASSERT_NE(result, nullptr);
    ASSERT_TRUE(result->Is<TestReferencer>());
    GameObject* clone = Track(result);
    EXPECT_NE(clone, root);
    // Two components are the transform and the referencer that Make adds.
    EXPECT_EQ(clone->GetComponentCount(), 2);
    EXPECT_EQ(TransformOf(clone).GetChildrenCount(), 1);
    EXPECT_STREQ(clone->GetName(), "root(Clone)");

    // The suffix is appended to whatever name the source has, even one that already ends in it.
    GameObject* again = Track(CloneObject(*clone));
    EXPECT_STREQ(again->GetName(), "root(Clone)(Clone)");
}

TEST_F(CloneObjectTest, GameObjectWithoutTransformClonesItsComponentsAndProperties)
{
    // Built by hand because Make adds a transform in every case. DestroyTree copes with the lack
    // of one by skipping the child and parent steps.
    GameObject* go = NewPlayerTestObject<GameObject>();
    go->Reset();
    go->SetName("loose");
    go->SetLayer(5);
    TestReferencer* referencer = NewPlayerTestObject<TestReferencer>();
    referencer->m_Value = 7;
    go->AddComponentInternal(referencer);
    m_Roots.push_back(go);

    Object* result = CloneObject(*go);
    ASSERT_NE(result, nullptr);
    ASSERT_TRUE(result->Is<GameObject>());
    GameObject* clone = static_cast<GameObject*>(result);
    // Registered directly, as Track would read the parent of a transform that this clone does not
    // have.
    m_Roots.push_back(clone);
    EXPECT_NE(clone, go);
    EXPECT_STREQ(clone->GetName(), "loose(Clone)");
    EXPECT_EQ(clone->GetLayer(), 5u);
    ASSERT_EQ(clone->GetComponentCount(), 1);
    TestReferencer& copy = ReferencerOf(clone);
    EXPECT_NE(&copy, referencer);
    // The value shows that the component's data was copied, not just that a component of the right
    // type was created.
    EXPECT_EQ(copy.m_Value, 7);
    EXPECT_EQ(copy.GetGameObjectPtr(), clone);
}

TEST_F(CloneObjectTest, TransformResultIsTheClonesTransform)
{
    GameObject* root = Make("root");
    Object* result = CloneObject(TransformOf(root));
    ASSERT_NE(result, nullptr);
    ASSERT_TRUE(result->Is<Transform>());
    GameObject* clone = Track(result);
    // The result must be the very transform that the clone owns, not the source's.
    EXPECT_EQ(result, &TransformOf(clone));
    EXPECT_NE(clone, root);
}

TEST_F(CloneObjectTest, ClonesClearHideFlagsAndAwakeAsCreatedFromCode)
{
    GameObject* root = Make("root");
    root->SetHideFlags(Object::kHideInHierarchy);
    ReferencerOf(root).SetHideFlags(Object::kDontSaveInBuild);
    GameObject* clone = Track(CloneObject(*root));
    EXPECT_EQ(clone->GetHideFlags(), Object::kHideFlagsNone);
    EXPECT_EQ(ReferencerOf(clone).GetHideFlags(), Object::kHideFlagsNone);
    // A list of exactly one entry shows both the mode used and that the clone was awakened once.
    EXPECT_EQ(ReferencerOf(clone).awakeModes, (std::vector<int>{kInstantiateOrCreateFromCodeAwakeFromLoad}));
}

TEST_F(CloneObjectTest, ACloneDestroyedByItsOwnAwakeGivesNoResult)
{
    // Made before the hook is installed, so waking the source cannot trigger the destruction.
    GameObject* root = Make("root");
    // As a script's Awake destroying its own object at once.
    TestReferencer::s_OnAwake = [](TestReferencer& referencer) { DestroyTree(referencer.GetGameObjectPtr()); };
    // The hook destroys the whole clone while it is being awakened, so CloneObject has to notice
    // that its result is gone and return null. There is then nothing to track.
    Object* result = CloneObject(TransformOf(root));
    // The hook is static and would act on clones in later tests if it stayed set.
    TestReferencer::s_OnAwake = nullptr;
    EXPECT_EQ(result, nullptr);
    // The original is untouched.
    EXPECT_EQ(TransformOf(root).GetGameObjectPtr(), root);
}

TEST_F(CloneObjectTest, PlainObjectClonesAloneWithItsFields)
{
    TestAsset* asset = NewPlayerTestObject<TestAsset>();
    TestAsset* other = NewPlayerTestObject<TestAsset>();
    m_Objects.push_back(asset);
    m_Objects.push_back(other);
    asset->m_Amount = 2.5f;
    asset->m_Other = other;
    // Counted once both assets exist. A growth of one proves that the referenced asset was not
    // cloned along with the first.
    const size_t before = Object::GetLoadedObjectCount();
    Object* clone = CloneObject(*asset);
    ASSERT_NE(clone, nullptr);
    m_Objects.push_back(clone);
    EXPECT_EQ(Object::GetLoadedObjectCount(), before + 1);
    ASSERT_TRUE(clone->Is<TestAsset>());
    EXPECT_NE(clone, asset);
    EXPECT_EQ(static_cast<TestAsset*>(clone)->m_Amount, 2.5f);
    EXPECT_EQ(static_cast<TestAsset*>(clone)->m_Other.GetInstanceID(), other->GetInstanceID());
}

TEST_F(CloneObjectTest, InstantiateBelowParentPlacesTheClone)
{
    GameObject* parent = Make("parent");
    Make("sibling", &TransformOf(parent));
    GameObject* source = Make("source");
    Make("sourceChild", &TransformOf(source));
    // The parent is moved away from the origin to tell world from local coordinates. A position of
    // x = 1 taken as local would end up at x = 11.
    TransformOf(parent).SetPosition(Vector3f(10.0f, 0.0f, 0.0f));

    TempRemapTable table;
    Object* result = InstantiateObject(*source, &TransformOf(parent), Vector3f(1.0f, 2.0f, 3.0f),
                                       Quaternionf(0.0f, 0.0f, 0.0f, 1.0f), table);
    ASSERT_NE(result, nullptr);
    // Awakening and activation are a separate second step, which gets the table used during
    // instantiation.
    AwakeAndActivateClonedObjects(&result, table);
    // The clone is not tracked: it hangs below a root that is already listed.
    GameObject* clone = static_cast<GameObject*>(result);
    EXPECT_STREQ(clone->GetName(), "source(Clone)");
    EXPECT_EQ(TransformOf(clone).GetParent(), &TransformOf(parent));
    ASSERT_EQ(TransformOf(parent).GetChildrenCount(), 2);
    // The clone is appended after the existing sibling, so it has index 1.
    EXPECT_EQ(&TransformOf(parent).GetChild(1), &TransformOf(clone));
    const Vector3f position = TransformOf(clone).GetPosition();
    EXPECT_NEAR(position.x, 1.0f, 1e-5f);
    EXPECT_NEAR(position.y, 2.0f, 1e-5f);
    EXPECT_NEAR(position.z, 3.0f, 1e-5f);
    EXPECT_EQ(TransformOf(clone).GetChildrenCount(), 1);
    ExpectConsistent(TransformOf(parent));
    EXPECT_EQ(table.size(), 6u); // two game objects, each with a transform and a referencer
}

TEST_F(CloneObjectTest, InstantiateBelowParentOfTheSameTree)
{
    GameObject* root = Make("root");
    GameObject* child = Make("child", &TransformOf(root));
    Make("leaf", &TransformOf(child));
    TempRemapTable table;
    // The source lies in the same tree as the new parent, so the hierarchy being copied from is
    // also the one that grows.
    Object* result = InstantiateObject(*child, &TransformOf(root), Vector3f(0.0f, 0.0f, 0.0f),
                                       Quaternionf(0.0f, 0.0f, 0.0f, 1.0f), table);
    ASSERT_NE(result, nullptr);
    AwakeAndActivateClonedObjects(&result, table);
    EXPECT_EQ(TransformOf(root).GetChildrenCount(), 2);
    ExpectConsistent(TransformOf(root));
    // The root's slot is 0. It counts itself, the child and leaf, and their two copies: 1 + 2 + 2
    // = 5.
    EXPECT_EQ(TransformOf(root).GetTransformHierarchy()->deepChildCount[0], 5u);
}

TEST_F(CloneObjectTest, RectTransformCloneIsPlaced)
{
    GameObject* source = Make("panel", nullptr, true);
    auto* rect = static_cast<UI::RectTransform*>(&TransformOf(source));
    rect->SetAnchorMin(Vector2f(0.25f, 0.0f));
    rect->SetSizeDelta(Vector2f(30.0f, 40.0f));
    rect->SetPivot(Vector2f(0.0f, 1.0f));
    TempRemapTable table;
    Object* result = InstantiateObject(*source, nullptr, Vector3f(4.0f, 5.0f, 0.0f),
                                       Quaternionf(0.0f, 0.0f, 0.0f, 1.0f), table);
    ASSERT_NE(result, nullptr);
    AwakeAndActivateClonedObjects(&result, table);
    GameObject* clone = Track(result);
    ASSERT_TRUE(TransformOf(clone).Is<UI::RectTransform>());
    auto* cloneRect = static_cast<UI::RectTransform*>(&TransformOf(clone));
    const Vector2f anchored = cloneRect->GetAnchoredPosition();
    // Without a parent, the position passed in comes back as the anchored position, while the
    // source stays at (0, 0).
    EXPECT_NEAR(anchored.x, 4.0f, 1e-5f);
    EXPECT_NEAR(anchored.y, 5.0f, 1e-5f);
    EXPECT_EQ(rect->GetAnchoredPosition(), Vector2f(0.0f, 0.0f));
    // The rectangle fields came along.
    EXPECT_EQ(cloneRect->GetAnchorMin(), Vector2f(0.25f, 0.0f));
    EXPECT_EQ(cloneRect->GetSizeDelta(), Vector2f(30.0f, 40.0f));
    EXPECT_EQ(cloneRect->GetPivot(), Vector2f(0.0f, 1.0f));
    // There is no parent rectangle for the anchors to stretch against, so the width is the size
    // delta's x, 30.
    EXPECT_FLOAT_EQ(cloneRect->GetRect().width, 30.0f);
}

namespace
{
// The same game objects, for the per-frame rect-transform step.
class RectTransformStepTest : public CloneObjectTest
{
};
} // namespace

TEST_F(RectTransformStepTest, DerivesAnchoredPositionsOfMovedRects)
{
    InitPlayerLoopCallbacks();
    ASSERT_NE(gPlayerLoopCallbacks.PostLateUpdate.UpdateRectTransform, nullptr);
    GameObject* panel = Make("panel", nullptr, true);
    auto* rect = static_cast<UI::RectTransform*>(&TransformOf(panel));
    rect->GetRect();
    rect->SetLocalPosition(Vector3f(6.0f, 7.0f, 0.0f));
    const TransformAccess access = rect->GetTransformAccess();
    const uint64_t mask = gRectTransformGlobalTChangeSystem.Mask();
    // Moving the rect must have set its change bit. Without this check, finding the bit clear
    // after the step would prove nothing.
    ASSERT_NE(access.hierarchy->changedSystems[access.index] & mask, 0u);
    gPlayerLoopCallbacks.PostLateUpdate.UpdateRectTransform();
    EXPECT_EQ(access.hierarchy->changedSystems[access.index] & mask, 0u);
    // The local position (6, 7) becomes the anchored position of this parentless rect once the
    // step has run.
    EXPECT_EQ(rect->GetAnchoredPosition(), Vector2f(6.0f, 7.0f));
    // The callback table is global and the fixture does not clear it, so the test does.
    CleanupPlayerLoopCallbacks();
    EXPECT_EQ(gPlayerLoopCallbacks.PostLateUpdate.UpdateRectTransform, nullptr);
}
