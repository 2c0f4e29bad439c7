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
    return *static_cast<GameObject*>(gameObject->base.m_CachedPtr);
}

void Parent(GameObjectScript* child, GameObjectScript* parent)
{
    Native(child).QueryComponent<Transform>()->SetParent(Native(parent).QueryComponent<Transform>());
}

// root (Speaker) > active (LoudSpeaker), inactive (Other)
struct Scene
{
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
        SetActive(inactive, false);
    }
    ~Scene() { DestroyObjectHighLevel(&Native(root)); }
};

using ComponentQueryScriptsTest = BatchDeleteTest;

DravikObject* AsObject(ComponentScript* component)
{
    return reinterpret_cast<DravikObject*>(component);
}
} // namespace

TEST_F(ComponentQueryScriptsTest, SearchesFollowTheActivityRules)
{
    Scene s;
    ASSERT_NE(s.speaker, nullptr);
    ASSERT_NE(s.loud, nullptr);
    ASSERT_NE(s.other, nullptr);
    struct Case
    {
        const char* what;
        DravikObject* found;
        DravikObject* expected;
    };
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

    EXPECT_EQ(Elements(GetComponentsInternal(s.root, ScriptType("Speaker"), true, true, false, false, nullptr)),
              (std::vector<DravikObject*>{s.speaker, s.loud}));
    EXPECT_EQ(Elements(GetComponentsInternal(s.root, ScriptType("ITalk"), true, true, true, false, nullptr)),
              (std::vector<DravikObject*>{s.speaker, s.loud}));
    EXPECT_EQ(Elements(GetComponentsInternal(s.root, EngineType("MonoBehaviour"), true, true, true, false, nullptr)),
              (std::vector<DravikObject*>{s.speaker, s.loud, s.other}));
    DravikObject* untyped = GetComponentsInternal(s.root, ScriptType("Speaker"), false, false, true, false, nullptr);
    EXPECT_EQ(dravik_class_get_element_class(dravik_object_get_class(untyped)), EngineClass("Component"));
}

TEST_F(ComponentQueryScriptsTest, FastPathAgreesWithTheFullSearch)
{
    Scene s;
    for (DravikObject* type : {EngineType("Transform"), EngineType("Component"), EngineType("MonoBehaviour"), EngineType("Behaviour"),
                               ScriptType("Speaker"), ScriptType("ITalk"), ScriptType("Other")})
    {
        EXPECT_EQ(AsObject(GetComponentFastPath(s.root, type)), AsObject(GetComponent(s.root, type)));
        ComponentScript* transform = reinterpret_cast<ComponentScript*>(GetTransform(s.active));
        EXPECT_EQ(AsObject(GetComponentFastPath(transform, type)), AsObject(GetComponent(s.active, type)));
    }
}

TEST_F(ComponentQueryScriptsTest, NullTypeAndDestroyedOwnerAreRefused)
{
    Scene s;
    DravikClass* gameObject = EngineClass("GameObject");
    Outcome noType = Call(gameObject, "GetComponent", s.root, {nullptr});
    EXPECT_EQ(noType.ExceptionClass(), "System.ArgumentException");
    EXPECT_EQ(noType.ExceptionMessage(), "Type cannot be null.");

    DravikObject* speakerType = ScriptType("Speaker");
    ComponentScript* loud = reinterpret_cast<ComponentScript*>(s.loud);
    DestroyObjectHighLevel(static_cast<Object*>(loud->base.m_CachedPtr));
    struct
    {
        ComponentScript* result;
        void* filler;
    } record{reinterpret_cast<ComponentScript*>(s.speaker), nullptr};
    void* slotEnd = &record.filler;
    Outcome fast = Call(EngineClass("Component"), "GetComponentFastPath", loud, {speakerType, &slotEnd});
    EXPECT_EQ(fast.ExceptionClass(), "System.NullReferenceException");
    EXPECT_EQ(record.result, nullptr);
}

TEST_F(ComponentQueryScriptsTest, ListFormsFillTheGivenListAndReturnNothing)
{
    Scene s;
    DravikObject* list = dravik_list_new(EngineClass("Component"), 0);
    DravikObject* unrelated = reinterpret_cast<DravikObject*>(GetTransform(s.root));
    dravik_list_add(list, &unrelated);
    // The component form fills from index 0 with the own matches only.
    ComponentScript* speaker = reinterpret_cast<ComponentScript*>(s.speaker);
    EXPECT_EQ(Call(EngineClass("Component"), "GetComponentsForListInternal", speaker, {ScriptType("ITalk"), list}).exception, nullptr);
    ASSERT_EQ(dravik_list_count(list), 1);
    EXPECT_EQ(*static_cast<DravikObject**>(dravik_list_element_addr(list, 0)), s.speaker);
    EXPECT_EQ(GetComponentsInternal(s.root, ScriptType("Speaker"), true, true, true, false, list), nullptr);
    ASSERT_EQ(dravik_list_count(list), 2);
    EXPECT_EQ(*static_cast<DravikObject**>(dravik_list_element_addr(list, 1)), s.loud);
    DravikObject* items = Call(EngineClass("NoAllocHelpers"), "ExtractArrayFromList", nullptr, {list}).result;
    EXPECT_EQ(items, reinterpret_cast<DravikObject*>(dravik_list_get_items(list)));
}
