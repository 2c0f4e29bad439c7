/*
 * Checks how managed wrappers behave while their native object lives and after it has been
 * destroyed. The tests create a native GameObject, wrap it, call managed methods by name and
 * compare the results with the native side. Destroying the native object leaves the wrapper usable
 * as a managed reference, and much of the code is about what such a wrapper then equals, returns
 * or raises. A wrapper must be made before its object is destroyed, and each test destroys the
 * GameObjects it made. The last test covers tracked references, which hold a bare native pointer.
 */
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Scripts/Engine/ObjectScripts.h"
#include "Tests/Scripts/Engine/EngineScriptTestSupport.h"

#include <gtest/gtest.h>

using namespace EngineScriptTests;

namespace
{
// The caller owns the object and has to end it with DestroySingleObject; a wrapper made for it
// does not keep it alive.
GameObject* MakeGameObject(const char* name)
{
    auto* go = static_cast<GameObject*>(Object::Produce(TypeOf<GameObject>(), TypeOf<GameObject>(), 0, kMemBaseObject, kCreateObjectDefault));
    go->Reset();
    go->SetName(name);
    return go;
}

// The class name decides the managed type of the wrapper and has to suit the native object, as
// nothing here compares the two.
DravikObject* WrapperOf(Object* object, const char* className = "GameObject")
{
    return reinterpret_cast<DravikObject*>(scripting_vorla_engine_object_new(EngineClass(className), object));
}

DravikClass* ObjectClass()
{
    return EngineClass("Object");
}

// The operands are references, so they are passed as they are and not by address as value types
// would be. Either may be null.
bool Compare(const char* op, DravikObject* a, DravikObject* b)
{
    return Call(ObjectClass(), op, nullptr, {a, b}).Bool();
}
} // namespace

TEST(ManagedObject, DestroyedHandleEqualsNullButKeepsItsIdentity)
{
    GameObject* kept = MakeGameObject("kept");
    GameObject* doomed = MakeGameObject("doomed");
    GameObject* alsoDoomed = MakeGameObject("also doomed");
    // The wrappers are made while all three objects are alive. Two of the objects then go, which
    // leaves managed references that are not null themselves but have nothing behind them.
    DravikObject* live = WrapperOf(kept);
    DravikObject* gone = WrapperOf(doomed);
    DravikObject* alsoGone = WrapperOf(alsoDoomed);
    DestroySingleObject(doomed);
    DestroySingleObject(alsoDoomed);

    struct Case
    {
        DravikObject* a;
        DravikObject* b;
        bool equal;
    };
    // Both operand orders are listed because null may stand on either side. The relation is not
    // transitive: gone and alsoGone each equal null, yet they differ from each other because each
    // keeps its own identity.
    const Case cases[] = {
        {nullptr, nullptr, true}, {live, nullptr, false}, {nullptr, live, false}, {gone, nullptr, true},
        {nullptr, gone, true},    {live, live, true},     {gone, gone, true},     {gone, alsoGone, false},
        {live, gone, false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Compare("CompareBaseObjects", c.a, c.b), c.equal);
        EXPECT_EQ(Compare("op_Equality", c.a, c.b), c.equal);
        EXPECT_EQ(Compare("op_Inequality", c.a, c.b), !c.equal);
    }
    // The implicit conversion is the one to bool that scripts use in conditions, and it must
    // follow the same rule as the comparison with null.
    EXPECT_TRUE(Call(ObjectClass(), "op_Implicit", nullptr, {live}).Bool());
    EXPECT_FALSE(Call(ObjectClass(), "op_Implicit", nullptr, {gone}).Bool());
    // Reading the ID of a destroyed object gives 0 and raises nothing.
    EXPECT_EQ(Call(ObjectClass(), "GetInstanceID", gone).Int(), 0);
    DestroySingleObject(kept);
}

TEST(ManagedObject, EqualsRefusesOtherObjectsAndMatchesNullOnlyWhenGone)
{
    GameObject* go = MakeGameObject("equals");
    DravikObject* wrapper = WrapperOf(go);
    // A managed string is a valid object but has no native engine object behind it, so Equals must
    // refuse it without raising.
    DravikObject* text = reinterpret_cast<DravikObject*>(dravik_string_new("text"));
    EXPECT_FALSE(Call(ObjectClass(), "Equals", wrapper, {text}).Bool());
    EXPECT_FALSE(Call(ObjectClass(), "Equals", wrapper, {nullptr}).Bool());
    EXPECT_TRUE(Call(ObjectClass(), "Equals", wrapper, {wrapper}).Bool());
    DestroySingleObject(go);
    // The same call gave false before the object was destroyed; only the native side has changed
    // in between.
    EXPECT_TRUE(Call(ObjectClass(), "Equals", wrapper, {nullptr}).Bool());
}

TEST(ManagedObject, InstanceIDIsReadFromTheNativeObjectAtTheOffsetAskedOnce)
{
    GameObject* go = MakeGameObject("id");
    DravikObject* wrapper = WrapperOf(go);
    EXPECT_EQ(Call(ObjectClass(), "GetInstanceID", wrapper).Int(), go->GetInstanceID());
    // The managed side finds the ID at a byte offset inside the native object, so its offset and
    // the native one must be the same or it would read some other member.
    Outcome offset = Call(ObjectClass(), "GetOffsetOfInstanceIDInCPlusPlusObject", nullptr);
    EXPECT_EQ(offset.Int(), (int32_t)Object::GetOffsetOfInstanceIdMember());
    // GetInstanceID has already run on a live object, so the static field must hold the offset by
    // now. It is read straight from the static data, without another managed call that could fill
    // it.
    auto* statics = static_cast<VorlaEngineScripts::ObjectStatics*>(dravik_class_get_static_data(ObjectClass()));
    EXPECT_EQ(statics->OffsetOfInstanceIDInCPlusPlusObject, offset.Int());
    DestroySingleObject(go);
}

TEST(ManagedObject, NameAndTextGoThroughTheNativeObject)
{
    GameObject* go = MakeGameObject("before");
    DravikObject* wrapper = WrapperOf(go);
    EXPECT_EQ(Call(ObjectClass(), "get_name", wrapper).String(), "before");
    EXPECT_EQ(Call(ObjectClass(), "set_name", wrapper, {dravik_string_new("after")}).exception, nullptr);
    // The native getter confirms that the new name reached the engine object and was not merely
    // kept on the wrapper.
    EXPECT_STREQ(go->GetName(), "after");
    EXPECT_EQ(Call(ObjectClass(), "ToString", wrapper).String(), "after (VorlaEngine.GameObject)");
    int32_t flags = Object::kHideFlagsNone | 4;
    EXPECT_EQ(Call(ObjectClass(), "set_hideFlags", wrapper, {&flags}).exception, nullptr);
    EXPECT_EQ((int32_t)go->GetHideFlags(), 4);
    DestroySingleObject(go);
    // ToString has to work on a destroyed object as well: it gives the text "null", where get_name
    // would raise.
    EXPECT_EQ(Call(ObjectClass(), "ToString", wrapper).String(), "null");
}

TEST(ManagedObject, CallsOnADeletedObjectsWrapperRaiseAnEmptyNullReference)
{
    GameObject* go = MakeGameObject("deleted");
    DravikObject* wrapper = WrapperOf(go);
    DestroySingleObject(go);
    int32_t layer = 3;
    bool flag = true;
    struct Case
    {
        const char* className;
        const char* method;
        // The array behind each list lives as long as the cases array, because the list is bound
        // to it during aggregate initialization. The pointers inside refer to the locals above,
        // which must outlive the loop too.
        std::initializer_list<void*> arguments;
    };
    // The argument values do not matter, since each call has to raise before using them; layer
    // serves set_hideFlags simply as an int32. Methods of both classes are called on the same
    // GameObject wrapper.
    const Case cases[] = {
        {"Object", "get_name", {}},
        {"Object", "set_name", {dravik_string_new("x")}},
        {"Object", "set_hideFlags", {&layer}},
        {"GameObject", "get_layer", {}},
        {"GameObject", "set_layer", {&layer}},
        {"GameObject", "SetActive", {&flag}},
        {"GameObject", "get_activeSelf", {}},
        {"GameObject", "get_activeInHierarchy", {}},
    };
    for (const Case& c : cases)
    {
        Outcome outcome = Call(EngineClass(c.className), c.method, wrapper, c.arguments);
        EXPECT_EQ(outcome.ExceptionClass(), "System.NullReferenceException") << c.method;
        // The message must be empty, not a default text, so the class alone identifies the error.
        EXPECT_EQ(outcome.ExceptionMessage(), "") << c.method;
    }
    // Optional parameters read a deleted object as null and raise nothing.
    EXPECT_EQ(Call(ObjectClass(), "DontDestroyOnLoad", nullptr, {wrapper}).exception, nullptr);
    EXPECT_EQ(Call(ObjectClass(), "DontDestroyOnLoad", nullptr, {nullptr}).exception, nullptr);
}

TEST(ManagedObject, GameObjectActivityAndLayerReachTheEngine)
{
    GameObject* go = MakeGameObject("activity");
    DravikObject* wrapper = WrapperOf(go);
    DravikClass* gameObject = EngineClass("GameObject");
    int32_t layer = 5;
    EXPECT_EQ(Call(gameObject, "set_layer", wrapper, {&layer}).exception, nullptr);
    EXPECT_EQ(Call(gameObject, "get_layer", wrapper).Int(), 5);
    bool active = true;
    EXPECT_EQ(Call(gameObject, "SetActive", wrapper, {&active}).exception, nullptr);
    EXPECT_TRUE(Call(gameObject, "get_activeSelf", wrapper).Bool());
    // This is compared with the native state and not with a fixed true, as SetActive sets only the
    // object's own flag.
    EXPECT_EQ(Call(gameObject, "get_activeInHierarchy", wrapper).Bool(), go->IsActive());
    active = false;
    Call(gameObject, "SetActive", wrapper, {&active});
    EXPECT_FALSE(Call(gameObject, "get_activeSelf", wrapper).Bool());
    // An object that is itself inactive can never be active in the hierarchy, so here the value is
    // fixed.
    EXPECT_FALSE(Call(gameObject, "get_activeInHierarchy", wrapper).Bool());
    DestroySingleObject(go);
}

TEST(ManagedObject, TrackedReferencesCompareByTheirRecord)
{
    DravikClass* tracked = EngineClass("TrackedReference");
    // The class is abstract for scripts; a plain instance stands for a subclass.
    auto make = [&](void* record) {
        auto* r = reinterpret_cast<VorlaEngineScripts::TrackedReferenceScript*>(dravik_object_new(tracked));
        r->m_Ptr = record;
        return reinterpret_cast<DravikObject*>(r);
    };
    // The two integers only supply distinct addresses to act as records; their values play no
    // part.
    int recordA = 0, recordB = 0;
    DravikObject* a1 = make(&recordA);
    DravikObject* a2 = make(&recordA);
    DravikObject* b = make(&recordB);
    DravikObject* empty = make(nullptr);
    struct Case
    {
        DravikObject* x;
        DravikObject* y;
        bool equal;
    };
    // Two separate instances with one record are equal, and an instance with a null record equals
    // a null reference.
    for (const Case& c : {Case{a1, a2, true}, Case{a1, b, false}, Case{empty, nullptr, true}, Case{nullptr, a1, false},
                          Case{nullptr, nullptr, true}})
        EXPECT_EQ(Call(tracked, "op_Equality", nullptr, {c.x, c.y}).Bool(), c.equal);
    EXPECT_TRUE(Call(tracked, "Equals", a1, {a2}).Bool());
    EXPECT_FALSE(Call(tracked, "Equals", a1, {dravik_string_new("x")}).Bool());
    // Objects that are equal must have equal hashes, or they would be lost as keys in a hash
    // table.
    EXPECT_EQ(Call(tracked, "GetHashCode", a1).Int(), Call(tracked, "GetHashCode", a2).Int());
}
