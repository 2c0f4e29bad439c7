/*
 * Builds a small tree of game objects with script components and checks that component searches
 * give the right objects through direct calls, invoked managed methods and instantiated generic
 * methods. Scene sets up the tree for each test and tears it down through its root, so the tests
 * do not share objects, while the script classes are registered once and reused. Results are
 * compared by object identity, which means a search must return the very managed object that
 * AddComponent gave back. CallGeneric picks a generic method by name and parameter types,
 * instantiates it for one class and invokes it.
 */
#include "Platform/ManagedRuntime/ClassLibrary/CorlibCollections.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Runtime/Transform/Transform.h"
#include "Scripts/Engine/GameObjectScripts.h"
#include "Tests/Scripts/Engine/EngineScriptTestSupport.h"

#include <gtest/gtest.h>

using namespace EngineScriptTests;
using namespace VorlaEngineScripts;

namespace
{
// Only Speaker lists the interface. LoudSpeaker gets it through its base class, which the
// interface searches below rely on.
const char* const kTalker[] = {"QueryTests.ITalk"};
constexpr uint32_t kSize = sizeof(MonoBehaviourScript);
const DravikClassDefinition kClasses[] = {
    {"QueryTests", "ITalk", nullptr, kDravikClassPublic | kDravikClassInterface | kDravikClassAbstract, 0},
    {"QueryTests", "Speaker", "VorlaEngine.MonoBehaviour", kDravikClassPublic, kSize, {}, {}, {}, kTalker},
    {"QueryTests", "LoudSpeaker", "QueryTests.Speaker", kDravikClassPublic, kSize},
    {"QueryTests", "Other", "VorlaEngine.MonoBehaviour", kDravikClassPublic, kSize},
};

// Script classes in an assembly the test script manager lists.
DravikObject* ScriptType(const char* name)
{
    // Runs once, on the first request for a type, so the classes are added to the image a single
    // time.
    static DravikImage* const image = [] {
        DravikImage* i = dravik_image_register("ScriptingTests.dll");
        dravik_image_add_classes(i, kClasses);
        return i;
    }();
    return dravik_class_get_type_object(dravik_class_from_name(image, "QueryTests", name));
}

DravikObject* EngineType(const char* name)
{
    return dravik_class_get_type_object(EngineClass(name));
}

GameObjectScript* Named(const char* name)
{
    return NewGameObject(dravik_string_new(name));
}

GameObject& Native(GameObjectScript* gameObject)
{
    // The script object keeps its native counterpart in m_CachedPtr. It is dereferenced without a
    // check, so this may only be used while the native object is alive.
    return *static_cast<GameObject*>(gameObject->base.m_CachedPtr);
}

void Parent(GameObjectScript* child, GameObjectScript* parent)
{
    // Game objects have no parent link of their own here; the hierarchy is made by linking their
    // transforms.
    Native(child).QueryComponent<Transform>()->SetParent(Native(parent).QueryComponent<Transform>());
}

// root (Speaker) > active (LoudSpeaker), inactive (Other)
struct Scene
{
    // Members are initialised in the order of declaration, so the three game objects exist before
    // the constructor body links them and adds components.
    GameObjectScript* root = Named("QueryRoot");
    GameObjectScript* active = Named("Active");
    GameObjectScript* inactive = Named("Inactive");
    DravikObject* speaker;
    DravikObject* loud;
    DravikObject* other;

    Scene()
    {
        Parent(active, root);
        Parent(inactive, root);
        speaker = reinterpret_cast<DravikObject*>(AddComponent(root, ScriptType("Speaker")));
        loud = reinterpret_cast<DravikObject*>(AddComponent(active, ScriptType("LoudSpeaker")));
        other = reinterpret_cast<DravikObject*>(AddComponent(inactive, ScriptType("Other")));
        // Switched off last, after its component is in place. The root stays active, so only this
        // branch of the tree is inactive.
        SetActive(inactive, false);
    }
    // Only the root is handed over, as the other two objects hang below it.
    ~Scene() { DestroyObjectHighLevel(&Native(root)); }
};

using ComponentQueryScriptsTest = BatchDeleteTest;

// Changes the pointer type only, so a search that found nothing still compares equal to nullptr.
DravikObject* AsObject(ComponentScript* component)
{
    return reinterpret_cast<DravikObject*>(component);
}
} // namespace

TEST_F(ComponentQueryScriptsTest, SearchesFollowTheActivityRules)
{
    Scene s;
    // Checked first because a null component would make a search that finds nothing look right:
    // with s.other null, the case for the inactive child would compare null with null.
    ASSERT_NE(s.speaker, nullptr);
    ASSERT_NE(s.loud, nullptr);
    ASSERT_NE(s.other, nullptr);
    struct Case
    {
        const char* what;
        DravikObject* found;
        DravikObject* expected;
    };
    // A direct lookup ignores activity, so the inactive object still gives its own component. The
    // child search looks at the start object too, which is why asking the childless active object
    // for Speaker gives its LoudSpeaker. Other under the root is found only when the flag includes
    // inactive objects. The parent search for Speaker begins at the object itself and climbs from
    // the inactive child to the root.
    const Case cases[] = {
        {"own component", AsObject(GetComponent(s.root, ScriptType("Speaker"))), s.speaker},
        {"own component of an inactive object", AsObject(GetComponent(s.inactive, ScriptType("Other"))), s.other},
        {"derived class", AsObject(GetComponentInChildren(s.active, ScriptType("Speaker"), false)), s.loud},
        {"child skipped while inactive", AsObject(GetComponentInChildren(s.root, ScriptType("Other"), false)), nullptr},
        {"child found with inactive", AsObject(GetComponentInChildren(s.root, ScriptType("Other"), true)), s.other},
        {"parent search starts at itself", AsObject(GetComponentInParent(s.active, ScriptType("Speaker"))), s.loud},
        {"parent search skips an inactive start", AsObject(GetComponentInParent(s.inactive, ScriptType("Speaker"))), s.speaker},
        {"interface", AsObject(GetComponent(s.active, ScriptType("ITalk"))), s.loud},
        {"not a component", AsObject(GetComponent(s.root, EngineType("GameObject"))), nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.found, c.expected) << c.what;

    // The parent's match comes before the child's, and the derived LoudSpeaker counts as a
    // Speaker.
    EXPECT_EQ(Elements(GetComponentsInternal(s.root, ScriptType("Speaker"), true, true, false, false, nullptr)),
              (std::vector<DravikObject*>{s.speaker, s.loud}));
    // Inactive objects are included this time, yet the result stays at two, since Other does not
    // implement the interface.
    EXPECT_EQ(Elements(GetComponentsInternal(s.root, ScriptType("ITalk"), true, true, true, false, nullptr)),
              (std::vector<DravikObject*>{s.speaker, s.loud}));
    // Asking for the common base class matches all three scripts, the one on the inactive object
    // included because the fourth argument is true.
    EXPECT_EQ(Elements(GetComponentsInternal(s.root, EngineType("MonoBehaviour"), true, true, true, false, nullptr)),
              (std::vector<DravikObject*>{s.speaker, s.loud, s.other}));
    // With the second argument false the array is typed as Component and not as the class searched
    // for, so callers cannot cast it to a Speaker array.
    DravikObject* untyped = GetComponentsInternal(s.root, ScriptType("Speaker"), false, false, true, false, nullptr);
    EXPECT_EQ(dravik_class_get_element_class(dravik_object_get_class(untyped)), EngineClass("Component"));
}

TEST_F(ComponentQueryScriptsTest, FastPathAgreesWithTheFullSearch)
{
    Scene s;
    // The list mixes built-in classes, base classes, a script class and an interface. Other sits
    // on neither start object, so both searches also have to agree on finding nothing.
    for (DravikObject* type : {EngineType("Transform"), EngineType("Component"), EngineType("MonoBehaviour"), EngineType("Behaviour"),
                               ScriptType("Speaker"), ScriptType("ITalk"), ScriptType("Other")})
    {
        EXPECT_EQ(AsObject(GetComponentFastPath(s.root, type)), AsObject(GetComponent(s.root, type)));
        // The same comparison starts from a component: the transform of the active object must
        // lead to the same result as the game object it belongs to.
        ComponentScript* transform = reinterpret_cast<ComponentScript*>(GetTransform(s.active));
        EXPECT_EQ(AsObject(GetComponentFastPath(transform, type)), AsObject(GetComponent(s.active, type)));
    }
}

TEST_F(ComponentQueryScriptsTest, NullTypeAndDestroyedOwnerAreRefused)
{
    Scene s;
    DravikClass* gameObject = EngineClass("GameObject");
    // The null stands for the type argument, and the refusal must arrive as a managed exception
    // with the exact message.
    Outcome noType = Call(gameObject, "GetComponent", s.root, {nullptr});
    EXPECT_EQ(noType.ExceptionClass(), "System.ArgumentException");
    EXPECT_EQ(noType.ExceptionMessage(), "Type cannot be null.");

    DravikObject* speakerType = ScriptType("Speaker");
    ComponentScript* loud = reinterpret_cast<ComponentScript*>(s.loud);
    // Only the native half is destroyed; the managed object stays reachable through loud, which is
    // the state a script is in when it holds on to a destroyed component.
    DestroyObjectHighLevel(static_cast<Object*>(loud->base.m_CachedPtr));
    // Gives the result slot a known neighbour: filler follows it directly, so the address of
    // filler is also the end of the slot. The slot starts out holding the speaker, so the last
    // check can tell a slot that was cleared from one that was never written.
    struct
    {
        ComponentScript* result;
        void* filler;
    } record{reinterpret_cast<ComponentScript*>(s.speaker), nullptr};
    void* slotEnd = &record.filler;
    // The call gets the address just past the result slot and writes one pointer before it. That
    // address is itself a value argument, so it is passed by its own address.
    Outcome fast = Call(EngineClass("Component"), "GetComponentFastPath", loud, {speakerType, &slotEnd});
    EXPECT_EQ(fast.ExceptionClass(), "System.NullReferenceException");
    // Although the call throws, the slot must have been set to null, so the caller does not go on
    // with the old value.
    EXPECT_EQ(record.result, nullptr);
}

TEST_F(ComponentQueryScriptsTest, ListFormsFillTheGivenListAndReturnNothing)
{
    Scene s;
    DravikObject* list = dravik_list_new(EngineClass("Component"), 0);
    DravikObject* unrelated = reinterpret_cast<DravikObject*>(GetTransform(s.root));
    // The list starts with an element that does not match, which shows whether the call replaces
    // the contents or appends to them.
    dravik_list_add(list, &unrelated);
    // The component form fills from index 0 with the own matches only.
    ComponentScript* speaker = reinterpret_cast<ComponentScript*>(s.speaker);
    EXPECT_EQ(Call(EngineClass("Component"), "GetComponentsForListInternal", speaker, {ScriptType("ITalk"), list}).exception, nullptr);
    // The count is asserted before the element is read, so that a short list ends the test and no
    // index out of range is used. One element means the transform added above is gone.
    ASSERT_EQ(dravik_list_count(list), 1);
    EXPECT_EQ(*static_cast<DravikObject**>(dravik_list_element_addr(list, 0)), s.speaker);
    // When a list is given, the matches go into it and the return value is null. The list then
    // holds the speaker at index 0 and the loud speaker at index 1.
    EXPECT_EQ(GetComponentsInternal(s.root, ScriptType("Speaker"), true, true, true, false, list), nullptr);
    ASSERT_EQ(dravik_list_count(list), 2);
    EXPECT_EQ(*static_cast<DravikObject**>(dravik_list_element_addr(list, 1)), s.loud);
    // The result must be the list's own backing array, compared by address, and not a copy of it.
    DravikObject* items = Call(EngineClass("NoAllocHelpers"), "ExtractArrayFromList", nullptr, {list}).result;
    EXPECT_EQ(items, reinterpret_cast<DravikObject*>(dravik_list_get_items(list)));
}

namespace
{
// A script's call of the generic method of that name and parameter types,
// instantiated for T.
Outcome CallGeneric(DravikClass* klass, const char* name, const char* parameters, DravikClass* t, void* target,
                    std::initializer_list<void*> arguments = {})
{
    Outcome outcome;
    for (DravikMethod* method : dravik_class_get_methods(klass))
    {
        // Overloads that are not generic share these names, so they are passed over here.
        if (!dravik_method_is_generic(method) || std::string(dravik_method_get_name(method)) != name)
            continue;
        // Spells the parameter types as the caller writes them, joined by commas without spaces. A
        // method without parameters gives an empty string and so matches "".
        std::string types;
        for (int i = 0; i < dravik_method_get_param_count(method); ++i)
            types += (i ? "," : "") + dravik_type_get_name(dravik_method_get_param_type(method, i));
        if (types != parameters)
            continue;
        // The span covers just the one class t, so only methods with a single type parameter fit
        // this helper.
        DravikMethod* inflated = dravik_method_inflate(method, std::span<DravikClass* const>(&t, 1));
        // The invocation wants a modifiable array of argument pointers, which an initializer list
        // cannot give, hence the copy. No arguments at all are passed as null.
        std::vector<void*> values(arguments);
        outcome.result = dravik_runtime_invoke(inflated, target, values.empty() ? nullptr : values.data(), &outcome.exception);
        return outcome;
    }
    // Reached only when no overload matched. It gathers the parameter types of every method with
    // that name, generic or not, so the failure message shows what could have been meant.
    std::string seen;
    for (DravikMethod* method : dravik_class_get_methods(klass))
        if (std::string(dravik_method_get_name(method)) == name)
            for (int i = 0; i < dravik_method_get_param_count(method); ++i)
                seen += " " + dravik_type_get_name(dravik_method_get_param_type(method, i));
    // ADD_FAILURE marks the test as failed but does not leave it, so the caller goes on with an
    // outcome that holds no result.
    ADD_FAILURE() << "no generic " << name << "(" << parameters << "); parameters seen:" << seen;
    return outcome;
}

std::vector<DravikObject*> ListElements(DravikObject* list)
{
    std::vector<DravikObject*> out;
    // Goes by the count and not by the backing array, whose spare capacity would add null entries.
    // Each slot holds a reference, so this fits lists of reference types only.
    for (int32_t i = 0; i < dravik_list_count(list); ++i)
        out.push_back(*static_cast<DravikObject**>(dravik_list_element_addr(list, i)));
    return out;
}
} // namespace

// The generic forms through their instantiations, as script code calls them:
// each finds what its Type form finds, typed as T.
TEST_F(ComponentQueryScriptsTest, GenericFormsFindWhatTheTypeFormsFind)
{
    Scene s;
    DravikClass* speaker = dravik_type_object_get_class(ScriptType("Speaker"));
    DravikClass* other = dravik_type_object_get_class(ScriptType("Other"));
    DravikClass* talk = dravik_type_object_get_class(ScriptType("ITalk"));
    DravikClass* gameObject = EngineClass("GameObject");
    DravikClass* component = EngineClass("Component");
    // The flags need names because value arguments are passed by address.
    bool inactiveToo = true, activeOnly = false;
    ComponentScript* loud = reinterpret_cast<ComponentScript*>(s.loud);
    ComponentScript* speakerComponent = reinterpret_cast<ComponentScript*>(s.speaker);

    struct Case
    {
        const char* what;
        DravikObject* found;
        DravikObject* expected;
    };
    // Both the game object and the component versions are covered. The child search without
    // parameters has to skip the inactive object, just as the Type form does when its flag is
    // false.
    const Case cases[] = {
        {"own", CallGeneric(gameObject, "GetComponent", "", speaker, s.root).result, s.speaker},
        {"derived", CallGeneric(gameObject, "GetComponent", "", speaker, s.active).result, s.loud},
        {"none", CallGeneric(gameObject, "GetComponent", "", other, s.root).result, nullptr},
        {"inactive child skipped", CallGeneric(gameObject, "GetComponentInChildren", "", other, s.root).result, nullptr},
        {"inactive child with the flag", CallGeneric(gameObject, "GetComponentInChildren", "System.Boolean", other, s.root, {&inactiveToo}).result,
         s.other},
        {"component's own", CallGeneric(component, "GetComponent", "", talk, loud).result, s.loud},
        {"component's parent search from itself", CallGeneric(component, "GetComponentInParent", "", speaker, loud).result, s.loud},
        {"component's child", CallGeneric(component, "GetComponentInChildren", "System.Boolean", other, speakerComponent, {&inactiveToo}).result,
         s.other},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.found, c.expected) << c.what;

    const Outcome array = CallGeneric(gameObject, "GetComponentsInChildren", "System.Boolean", speaker, s.root, {&activeOnly});
    EXPECT_EQ(Elements(array.result), (std::vector<DravikObject*>{s.speaker, s.loud}));
    // The array is typed by T, even though one of its elements is a LoudSpeaker.
    EXPECT_EQ(dravik_class_get_element_class(dravik_object_get_class(array.result)), speaker) << "a T array";
    EXPECT_EQ(Elements(CallGeneric(component, "GetComponents", "", talk, loud).result), (std::vector<DravikObject*>{s.loud}));

    // The list is made for Speaker because the method is instantiated with T as Speaker, and its
    // list parameter then has that same element type.
    DravikObject* list = dravik_list_new(speaker, 0);
    EXPECT_EQ(CallGeneric(gameObject, "GetComponentsInParent", "System.Boolean,System.Collections.Generic.List`1", speaker, s.active,
                          {&activeOnly, list})
                  .exception,
              nullptr);
    // A parent search lists the start object first and then climbs, the reverse of the order in
    // which the child search met these two.
    EXPECT_EQ(ListElements(list), (std::vector<DravikObject*>{s.loud, s.speaker}));

    // Added and given back as T.
    DravikObject* added = CallGeneric(gameObject, "AddComponent", "", other, s.active).result;
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(dravik_object_get_class(added), other);
    // The active object had no component of this class before, so finding one proves that the new
    // component was really attached.
    EXPECT_EQ(CallGeneric(gameObject, "GetComponent", "", other, s.active).result, added);
}
