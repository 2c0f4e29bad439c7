/*
 * Checks script transforms and rectangle transforms against the native objects behind them. A
 * typical test builds script objects through the fixture, changes them from one side, script or
 * native, and reads the result from the other. Script members are reached either through C++
 * functions such as TransformSetParent or by name through Call, whose Outcome holds a returned
 * object or an exception. The fixture remembers the instance IDs of the game objects it makes and
 * destroys the survivors after the test, so a test may reparent them freely.
 */
#include "Platform/ManagedRuntime/ClassLibrary/CorlibDelegates.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/Transform/Transform.h"
#include "Scripts/Engine/GeometryScripts.h"
#include "Scripts/Engine/TransformScripts.h"
#include "Tests/Runtime/ScriptingBackend/ScriptingTestEnvironment.h"
#include "Tests/Scripts/Engine/EngineScriptTestSupport.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace EngineScriptTests;
using namespace VorlaEngineScripts;
using ScriptingTests::LogEntries;

namespace
{
// The cast is unchecked, so T must match the native object behind the wrapper.
template<class T>
T* NativeOf(void* wrapper)
{
    return static_cast<T*>(Scripting::GetCachedPtrFromScriptingWrapper(static_cast<ScriptingObjectPtr>(wrapper)));
}

// Copies a boxed value out of a call's outcome. Neither null nor the type is checked, so the call
// must have returned a boxed T.
template<class T>
T Value(const Outcome& o)
{
    return *static_cast<T*>(dravik_object_unbox(o.result));
}

class TransformScriptTest : public BatchDeleteTest
{
protected:
    // The recorded ID is the game object's, not the transform's, because TearDown destroys whole
    // game objects.
    TransformScript* MakeTransform(const char* name)
    {
        GameObjectScript* go = NewGameObject(dravik_string_new(name));
        objects.push_back(NativeOf<GameObject>(go)->GetInstanceID());
        return GetTransform(go);
    }
    // Adds the component by script type and casts the general result down. Callers get whatever
    // AddComponent answered, so a null is theirs to check.
    RectTransformScript* MakeRect(const char* name)
    {
        GameObjectScript* go = NewGameObject(dravik_string_new(name));
        objects.push_back(NativeOf<GameObject>(go)->GetInstanceID());
        return reinterpret_cast<RectTransformScript*>(AddComponent(go, ScriptTypeOf<RectTransformScript>()));
    }
    // Each ID is looked up just before use. Destroying a parent takes its children along, so a
    // child's later lookup finds nothing and is skipped instead of being destroyed twice.
    void TearDown() override
    {
        // Children went with their parents.
        for (int32_t id : objects)
            if (Object* go = Object::IDToPointer(id))
                DestroyObjectHighLevel(static_cast<GameObject*>(go));
        // The base fixture is torn down last, once this test's objects are gone.
        BatchDeleteTest::TearDown();
    }
    // Instance IDs, not pointers: a pointer to a child would dangle after its parent was
    // destroyed, while an ID can still be looked up.
    std::vector<int32_t> objects;
};

DravikClass* TransformClass()
{
    return EngineClass("Transform");
}

DravikClass* RectClass()
{
    return EngineClass("RectTransform");
}
} // namespace

TEST_F(TransformScriptTest, PosesAndMatricesAgreeWithTheNativeTransform)
{
    TransformScript* parent = MakeTransform("parent");
    TransformScript* child = MakeTransform("child");
    TransformSetParent(child, parent, false);
    Transform* nativeParent = NativeOf<Transform>(parent);
    Transform* nativeChild = NativeOf<Transform>(child);
    // The parent's pose is set natively after the child was attached, so the child's world values
    // have to pick up a later change in the parent.
    nativeParent->SetLocalPosition(Vector3f(1, 2, 3));
    nativeParent->SetLocalRotation(EulerToQuaternion(Vector3f(0.3f, 1.1f, -0.4f), math::kOrderZXY));
    // A uniform scale lets the lossy scale come out as 2 on an axis whatever the rotation; an
    // uneven one would mix with the rotation.
    nativeParent->SetLocalScale(Vector3f(2, 2, 2));
    TransformSetLocalPosition(child, {4, -5, 6});

    const Vector3f world = nativeChild->GetPosition();
    const Vector3Script scriptWorld = TransformGetPosition(child);
    EXPECT_FLOAT_EQ(scriptWorld.x, world.x);
    EXPECT_FLOAT_EQ(scriptWorld.y, world.y);
    EXPECT_FLOAT_EQ(scriptWorld.z, world.z);
    EXPECT_EQ(nativeChild->GetLocalPosition(), Vector3f(4, -5, 6));

    const Matrix4x4f native = nativeChild->GetLocalToWorldMatrix();
    const Matrix4x4Script matrix = Value<Matrix4x4Script>(Call(TransformClass(), "get_localToWorldMatrix", child));
    // A byte comparison demands more than equal numbers: the script matrix must also have the
    // native memory layout, element for element.
    EXPECT_EQ(std::memcmp(&native, &matrix, sizeof(matrix)), 0);

    Vector3Script point{0.5f, 0.25f, -1};
    const Vector3Script out = Value<Vector3Script>(Call(TransformClass(), "TransformPoint", child, {&point}));
    const Vector3f expected = nativeChild->TransformPoint(Vector3f(0.5f, 0.25f, -1));
    EXPECT_FLOAT_EQ(out.x, expected.x);
    EXPECT_FLOAT_EQ(out.z, expected.z);
    // Arguments are passed by address as mutable pointers, so the const result is copied first.
    Vector3Script back = out;
    const Vector3Script local = Value<Vector3Script>(Call(TransformClass(), "InverseTransformPoint", child, {&back}));
    // The round trip through rotation and scale rounds, hence a tolerance instead of exact
    // equality with the starting point.
    EXPECT_NEAR(local.x, 0.5f, 1e-4f);
    EXPECT_NEAR(local.y, 0.25f, 1e-4f);

    const Vector3Script lossy = Value<Vector3Script>(Call(TransformClass(), "get_lossyScale", child));
    EXPECT_NEAR(lossy.x, 2.0f, 1e-4f);
}

TEST_F(TransformScriptTest, ChildrenParentsAndTheOutOfBoundsRefusal)
{
    TransformScript* root = MakeTransform("root");
    TransformScript* a = MakeTransform("a");
    TransformScript* b = MakeTransform("b");
    EXPECT_EQ(TransformGetParent(root), nullptr);
    TransformSetParent(a, root, true);
    // The same parenting as above, but by method name. It appends b after a, which gives b index
    // 1.
    Call(TransformClass(), "SetParent", b, {root});
    EXPECT_EQ(TransformChildCount(root), 2);
    EXPECT_EQ(TransformGetChild(root, 1), b);

    // With two children the valid indexes are 0 and 1, so these are the first one past the end and
    // one below the start.
    for (int32_t index : {2, -1})
    {
        Outcome o = Call(TransformClass(), "GetChild", root, {&index});
        EXPECT_EQ(o.ExceptionClass(), "VorlaEngine.VorlaException");
        EXPECT_EQ(o.ExceptionMessage(), "Transform child out of bounds");
    }
    Call(TransformClass(), "SetAsFirstSibling", b);
    EXPECT_EQ(TransformGetChild(root, 0), b);

    EXPECT_TRUE(Call(TransformClass(), "IsChildOf", a, {root}).Bool());
    // A transform counts as its own child here.
    EXPECT_TRUE(Call(TransformClass(), "IsChildOf", root, {root}).Bool());
    EXPECT_FALSE(Call(TransformClass(), "IsChildOf", root, {a}).Bool());
    // A null argument raises instead of answering false.
    EXPECT_EQ(Call(TransformClass(), "IsChildOf", root, {nullptr}).ExceptionClass(), "System.NullReferenceException");

    // A null parent with false keeps the local values and makes a root.
    NativeOf<Transform>(root)->SetLocalPosition(Vector3f(10, 0, 0));
    // With root at x = 10, keeping the world position would turn the local x into 11 on detaching;
    // the check for (1, 1, 1) rules that out.
    TransformSetLocalPosition(a, {1, 1, 1});
    TransformSetParent(a, nullptr, false);
    EXPECT_EQ(TransformGetParent(a), nullptr);
    EXPECT_EQ(NativeOf<Transform>(a)->GetLocalPosition(), Vector3f(1, 1, 1));

    // The enumerator reads the count on every step: a child added meanwhile is seen.
    DravikObject* enumerator = Call(TransformClass(), "GetEnumerator", root).result;
    // The class is taken from the enumerator object itself, so the test need not know its name.
    DravikClass* enumeratorClass = dravik_object_get_class(enumerator);
    std::vector<DravikObject*> seen;
    while (Call(enumeratorClass, "MoveNext", enumerator).Bool())
    {
        seen.push_back(Call(enumeratorClass, "get_Current", enumerator).result);
        // Only b is left under root when the loop starts. Attaching a after the first step raises
        // the count from 1 to 2, so the next MoveNext has to succeed once more.
        if (seen.size() == 1)
            TransformSetParent(a, root, true);
    }
    ASSERT_EQ(seen.size(), 2u);
    // The script structs embed their bases, so the innermost header is the object pointer that the
    // enumerator returned.
    EXPECT_EQ(seen[1], &a->base.base.header);

    bool changed = false;
    Call(TransformClass(), "set_hasChanged", root, {&changed});
    EXPECT_FALSE(Call(TransformClass(), "get_hasChanged", root).Bool());
}

TEST_F(TransformScriptTest, DestroyedTransformRaisesTheNullError)
{
    // Made without the fixture's helper, since the test destroys the game object itself. The
    // script wrapper outlives the native transform, and calls on it must raise.
    GameObjectScript* go = NewGameObject(dravik_string_new("gone"));
    TransformScript* t = GetTransform(go);
    DestroyObjectHighLevel(NativeOf<GameObject>(go));
    EXPECT_EQ(Call(TransformClass(), "get_childCount", t).ExceptionClass(), "System.NullReferenceException");
    EXPECT_EQ(Call(TransformClass(), "get_childCount", t).ExceptionMessage(), "");
}

TEST_F(TransformScriptTest, EdgeInsetsSizesAndOffsets)
{
    RectTransformScript* r = MakeRect("rect");
    ASSERT_NE(r, nullptr);
    UI::RectTransform* native = NativeOf<UI::RectTransform>(r);
    native->SetPivot(Vector2f(0.5f, 0.5f));
    // With the pivot in the middle, the position lies inset + size / 2 from the chosen edge: 10 +
    // 50 = 60. It is negative for the right edge, whose anchors sit at 1, and positive for the
    // bottom edge, whose anchors sit at 0.
    float inset = 10, size = 100;
    int32_t right = 1;
    Call(RectClass(), "SetInsetAndSizeFromParentEdge", r, {&right, &inset, &size});
    EXPECT_EQ(native->GetAnchorMin().x, 1.0f);
    EXPECT_EQ(native->GetAnchorMax().x, 1.0f);
    EXPECT_EQ(native->GetSizeDelta().x, 100.0f);
    EXPECT_EQ(native->GetAnchoredPosition().x, -60.0f);
    int32_t bottom = 3;
    Call(RectClass(), "SetInsetAndSizeFromParentEdge", r, {&bottom, &inset, &size});
    EXPECT_EQ(native->GetAnchorMin().y, 0.0f);
    EXPECT_EQ(native->GetAnchoredPosition().y, 60.0f);

    // Setting an offset to its current value changes nothing.
    native->SetSizeDelta(Vector2f(40, 20));
    native->SetAnchoredPosition(Vector2f(3, 4));
    // The lower-left offset is position minus pivot times size: (3, 4) - (20, 10) = (-17, -6).
    Vector2Script offsetMin{3 - 20, 4 - 10};
    Call(RectClass(), "set_offsetMin", r, {&offsetMin});
    EXPECT_EQ(native->GetSizeDelta(), Vector2f(40, 20));
    EXPECT_EQ(native->GetAnchoredPosition(), Vector2f(3, 4));
    // Moving the lower-left corner by (-2, -4) grows the size and moves the centre by half.
    offsetMin = {3 - 20 - 2, 4 - 10 - 4};
    Call(RectClass(), "set_offsetMin", r, {&offsetMin});
    EXPECT_EQ(native->GetSizeDelta(), Vector2f(42, 24));
    EXPECT_EQ(native->GetAnchoredPosition(), Vector2f(2, 2));
    // The upper-right corner is now at (2 + 21, 2 + 12) = (23, 14). Raising only its x by 8 widens
    // the rectangle from 42 to 50 and moves the centre by 4, from 2 to 6; y stays as it was.
    Vector2Script offsetMax{2 + 21 + 8, 2 + 12};
    Call(RectClass(), "set_offsetMax", r, {&offsetMax});
    EXPECT_EQ(native->GetSizeDelta(), Vector2f(50, 24));
    EXPECT_EQ(native->GetAnchoredPosition(), Vector2f(6, 2));
}

TEST_F(TransformScriptTest, SizeWithAnchorsUsesOnlyARectangleParent)
{
    RectTransformScript* parent = MakeRect("parent");
    RectTransformScript* child = MakeRect("child");
    NativeOf<UI::RectTransform>(parent)->SetSizeDelta(Vector2f(200, 80));
    TransformSetParent(&child->base, &parent->base, false);
    UI::RectTransform* native = NativeOf<UI::RectTransform>(child);
    native->SetAnchorMin(Vector2f(0.25f, 0));
    native->SetAnchorMax(Vector2f(0.75f, 1));
    // The size delta is the wanted size minus the part of the parent spanned by the anchors.
    // Horizontally that is half of 200, so 150 - 100 = 50; vertically it is all of 80, so 150 - 80
    // = 70.
    float size = 150;
    int32_t horizontal = 0, vertical = 1;
    Call(RectClass(), "SetSizeWithCurrentAnchors", child, {&horizontal, &size});
    EXPECT_EQ(native->GetSizeDelta().x, 150.0f - 200.0f * 0.5f);
    Call(RectClass(), "SetSizeWithCurrentAnchors", child, {&vertical, &size});
    EXPECT_EQ(native->GetSizeDelta().y, 150.0f - 80.0f);

    // A parent without a rectangle has no size to offer, so the parent size reads as zero.
    TransformScript* plain = MakeTransform("plain");
    TransformSetParent(&child->base, plain, false);
    const Vector2Script none = RectTransformGetParentSize(child);
    EXPECT_EQ(none.x, 0.0f);
    EXPECT_EQ(none.y, 0.0f);
}

TEST_F(TransformScriptTest, CornersNeedFourSlotsAndWorldCornersFollowTheMatrix)
{
    RectTransformScript* r = MakeRect("rect");
    UI::RectTransform* native = NativeOf<UI::RectTransform>(r);
    native->SetSizeDelta(Vector2f(10, 20));
    native->SetLocalPosition(Vector3f(100, 0, 0));
    DravikClass* vector3 = EngineClass("Vector3");

    DravikArray* three = dravik_array_new(vector3, 3);
    {
        LogEntries entries;
        LogCapture quiet;
        Call(RectClass(), "GetLocalCorners", r, {three});
        Call(RectClass(), "GetWorldCorners", r, {nullptr});
        // Both refused calls log one entry each; a too short array and a null array are reported,
        // not written to.
        ASSERT_EQ(entries.entries.size(), 2u);
        EXPECT_EQ(entries.entries[0].mode & 0x100u, 0x100u);
        EXPECT_NE(entries.entries[0].message, entries.entries[1].message);
    }
    // The first corner's x would be -5, so a zero shows that the short array was not filled even
    // in part.
    EXPECT_EQ(static_cast<Vector3Script*>(dravik_array_addr(three, sizeof(Vector3Script), 0))->x, 0.0f);

    DravikArray* five = dravik_array_new(vector3, 5);
    // A marker in the fifth slot: a longer array is accepted, but nothing past the fourth element
    // may be written.
    static_cast<Vector3Script*>(dravik_array_addr(five, sizeof(Vector3Script), 4))->x = 7;
    Call(RectClass(), "GetLocalCorners", r, {five});
    auto corner = [&](uint32_t i) { return *static_cast<Vector3Script*>(dravik_array_addr(five, sizeof(Vector3Script), i)); };
    // Half of 10 by 20 on each side of the centre. The order is lower left, upper left, upper
    // right, lower right.
    EXPECT_EQ(corner(0).x, -5.0f);
    EXPECT_EQ(corner(0).y, -10.0f);
    EXPECT_EQ(corner(1).y, 10.0f);
    EXPECT_EQ(corner(2).x, 5.0f);
    EXPECT_EQ(corner(3).y, -10.0f);
    EXPECT_EQ(corner(4).x, 7.0f);
    Call(RectClass(), "GetWorldCorners", r, {five});
    // The local corners shifted by the position: 100 - 5 and 100 + 5.
    EXPECT_EQ(corner(0).x, 95.0f);
    EXPECT_EQ(corner(2).x, 105.0f);
}

namespace
{
// The listener is a static method with no instance to hold state, so it records here and the test
// clears the list before sending.
std::vector<DravikObject*> gReapplied;
void Reapply(DravikObject* driven)
{
    gReapplied.push_back(driven);
}
// Describes a script method whose body is the C++ function above, so that a script delegate can be
// bound to it.
const DravikMethodDefinition kListenerMethods[] = {
    {"Reapply", "System.Void", "VorlaEngine.RectTransform", kDravikMethodPublic | kDravikMethodStatic, DravikThunkFor<&Reapply>},
};
const DravikClassDefinition kListenerClasses[] = {
    {"TransformTests", "Listener", nullptr, kDravikClassPublic, sizeof(DravikObject), {}, kListenerMethods},
};
} // namespace

TEST_F(TransformScriptTest, DrivenPropertiesReachListenersAndTheParentSetterWarns)
{
    dravik_image_add_classes(dravik_image_register("TransformScriptTests.dll"), kListenerClasses);
    DravikClass* listener = dravik_class_from_name(dravik_image_loaded("TransformScriptTests.dll"), "TransformTests", "Listener");
    // The delegate's target is null because the method is static. The event's accessors are static
    // too, hence the null instance in the calls below.
    DravikObject* handler =
        dravik_delegate_new(EngineClass("RectTransform/ReapplyDrivenProperties"), nullptr, dravik_class_get_method_from_name(listener, "Reapply", 1));
    RectTransformScript* r = MakeRect("driven");
    gReapplied.clear();
    Call(RectClass(), "add_reapplyDrivenProperties", nullptr, {handler});
    Call(RectClass(), "SendReapplyDrivenProperties", nullptr, {r});
    ASSERT_EQ(gReapplied.size(), 1u);
    EXPECT_EQ(gReapplied[0], &r->base.base.base.header);
    Call(RectClass(), "remove_reapplyDrivenProperties", nullptr, {handler});
    Call(RectClass(), "SendReapplyDrivenProperties", nullptr, {r});
    // The count still stands at 1 from the first send, which shows that the removed handler was
    // not called again.
    EXPECT_EQ(gReapplied.size(), 1u);

    TransformScript* parent = MakeTransform("holder");
    LogEntries entries;
    LogCapture quiet;
    // The property setter, unlike the SetParent calls, is expected to log an entry naming the
    // rectangle, yet it still changes the parent.
    Call(TransformClass(), "set_parent", r, {parent});
    ASSERT_EQ(entries.entries.size(), 1u);
    EXPECT_EQ(entries.entries[0].mode, 0x4200u);
    EXPECT_EQ(entries.entries[0].instanceID, NativeOf<Object>(r)->GetInstanceID());
    EXPECT_EQ(TransformGetParent(&r->base), parent);
}
