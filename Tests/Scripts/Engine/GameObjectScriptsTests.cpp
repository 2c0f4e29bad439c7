/*
 * Calls the script side of game objects, components, coroutines and resources by method name and
 * compares the answers with the native objects behind the wrappers. Wrappers come from the script
 * constructor, and a helper follows their cached pointer to the native object for checks and
 * clean-up. The fixtures are aliases of the batch delete fixture, since the tests destroy game
 * objects. Each test destroys what it creates in the scene, and the resource test also swaps in
 * its own manager and has to put the previous one back.
 */
#include "Platform/ManagedRuntime/ClassLibrary/CorlibCollections.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Scripting/TextAsset.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Runtime/Transform/Transform.h"
#include "Scripts/Engine/CoroutineScripts.h"
#include "Scripts/Engine/GameObjectScripts.h"
#include "Tests/Scripts/Engine/EngineScriptTestSupport.h"

#include <gtest/gtest.h>

using namespace EngineScriptTests;
using namespace VorlaEngineScripts;

namespace
{
// The cast is unchecked, so the wrapper must belong to a game object; a Transform wrapper would
// give a pointer of the wrong type.
GameObject* NativeOf(DravikObject* wrapper)
{
    return static_cast<GameObject*>(Scripting::GetCachedPtrFromScriptingWrapper(reinterpret_cast<ScriptingObjectPtr>(wrapper)));
}

// A null name is passed on as a null string and not as an empty one, because the constructor
// treats them differently: null gives "New Game Object" and "" stays "".
DravikObject* ScriptGameObject(const char* name)
{
    return reinterpret_cast<DravikObject*>(NewGameObject(name != nullptr ? dravik_string_new(name) : nullptr));
}

DravikObject* TypeObject(const char* className)
{
    return dravik_class_get_type_object(EngineClass(className));
}
using GameObjectScriptTest = BatchDeleteTest;
using MonoBehaviourScriptTest = BatchDeleteTest;
using ResourcesScriptTest = BatchDeleteTest;
} // namespace

TEST_F(GameObjectScriptTest, ConstructorMakesANamedGameObjectWithATransform)
{
    struct Case
    {
        const char* name;
        const char* expected;
    };
    for (Case c : {Case{nullptr, "New Game Object"}, Case{"Player", "Player"}, Case{"", ""}})
    {
        DravikObject* wrapper = ScriptGameObject(c.name);
        GameObject* go = NativeOf(wrapper);
        ASSERT_NE(go, nullptr);
        EXPECT_STREQ(go->GetName(), c.expected);
        // Checks the way back as well: the native object must lead to the very wrapper that made
        // it.
        EXPECT_EQ(Scripting::GetCachedScriptingObject(*go), reinterpret_cast<ScriptingObjectPtr>(wrapper));
        // Must hold before index 0 is read. The count of one also shows that the constructor adds
        // the Transform and nothing else.
        ASSERT_EQ(go->GetComponentCount(), 1);
        EXPECT_TRUE(go->GetComponentPtrAtIndex(0)->Is<Transform>());
        DestroyObjectHighLevel(go);
    }
}

TEST_F(GameObjectScriptTest, TransformAndGameObjectComeBackThroughOneWrapperEach)
{
    DravikObject* wrapper = ScriptGameObject("holder");
    DravikClass* gameObject = EngineClass("GameObject");
    DravikClass* component = EngineClass("Component");
    DravikObject* transform = Call(gameObject, "get_transform", wrapper).result;
    ASSERT_NE(transform, nullptr);
    EXPECT_EQ(dravik_object_get_class(transform), EngineClass("Transform"));
    // Compares pointers, so a second call has to return the existing wrapper and not an equal new
    // one.
    EXPECT_EQ(Call(gameObject, "get_transform", wrapper).result, transform);
    EXPECT_EQ(Call(component, "get_transform", transform).result, transform);
    EXPECT_EQ(Call(component, "get_gameObject", transform).result, wrapper);
    DestroyObjectHighLevel(NativeOf(wrapper));
    // Only the game object was destroyed, but its Transform went with it. The managed handle is
    // still a valid object, so the call reaches the method and throws there.
    EXPECT_EQ(Call(component, "get_transform", transform).ExceptionClass(), "System.NullReferenceException");
}

TEST_F(GameObjectScriptTest, DestroyedObjectEqualsNullWhileTheHandleStays)
{
    DravikObject* wrapper = ScriptGameObject("doomed");
    DravikClass* object = EngineClass("Object");
    // A bool is a value, so it is passed by address, while the wrapper is passed as itself.
    bool allowAssets = false;
    EXPECT_EQ(Call(object, "DestroyImmediate", nullptr, {wrapper, &allowAssets}).exception, nullptr);
    EXPECT_NE(wrapper, nullptr);
    EXPECT_TRUE(Call(object, "op_Equality", nullptr, {wrapper, nullptr}).Bool());
    EXPECT_FALSE(Call(object, "op_Implicit", nullptr, {wrapper}).Bool());
    // On a destroyed object GetInstanceID still answers, with 0, whereas get_name on the next line
    // throws.
    EXPECT_EQ(Call(object, "GetInstanceID", wrapper).Int(), 0);
    EXPECT_EQ(Call(object, "get_name", wrapper).ExceptionClass(), "System.NullReferenceException");
    // Destroying what is gone, or nothing, does nothing.
    EXPECT_EQ(Call(object, "DestroyImmediate", nullptr, {wrapper, &allowAssets}).exception, nullptr);
    EXPECT_EQ(Call(object, "DestroyImmediate", nullptr, {nullptr, &allowAssets}).exception, nullptr);
}

TEST_F(GameObjectScriptTest, FindReturnsActiveObjectsByPath)
{
    DravikObject* parent = ScriptGameObject("FindRoot");
    DravikObject* child = ScriptGameObject("Leaf");
    NativeOf(child)->QueryComponent<Transform>()->SetParent(NativeOf(parent)->QueryComponent<Transform>());
    DravikClass* gameObject = EngineClass("GameObject");
    EXPECT_EQ(Call(gameObject, "Find", nullptr, {dravik_string_new("FindRoot/Leaf")}).result, child);
    // A bare name also finds an object that has a parent; the full path is not required.
    EXPECT_EQ(Call(gameObject, "Find", nullptr, {dravik_string_new("Leaf")}).result, child);
    EXPECT_EQ(Call(gameObject, "Find", nullptr, {dravik_string_new("Nowhere")}).result, nullptr);
    bool inactive = false;
    // Only the child is switched off. Its parent stays active, so the failed search that follows
    // is due to the leaf's own state.
    Call(gameObject, "SetActive", child, {&inactive});
    EXPECT_EQ(Call(gameObject, "Find", nullptr, {dravik_string_new("FindRoot/Leaf")}).result, nullptr);
    // The child hangs below the parent and is destroyed with it, so it gets no call of its own.
    DestroyObjectHighLevel(NativeOf(parent));
}

TEST_F(GameObjectScriptTest, InstantiateRefusesANullSourceAndClonesALiveOne)
{
    DravikObject* source = ScriptGameObject("Original");
    GameObjectScript* clone = Instantiate(reinterpret_cast<GameObjectScript*>(source));
    ASSERT_NE(clone, nullptr);
    EXPECT_NE(reinterpret_cast<DravikObject*>(clone), source);
    EXPECT_STREQ(NativeOf(reinterpret_cast<DravikObject*>(clone))->GetName(), "Original(Clone)");
    DravikObject* exception = nullptr;
    // Internal_CloneSingle is invoked directly, so the exception seen is the one thrown by the
    // inner method for a null source.
    DravikMethod* cloneSingle = dravik_class_get_method_from_name(EngineClass("Object"), "Internal_CloneSingle", 1);
    // One parameter whose value is null, which is not the same as passing no parameter array.
    void* nothing[] = {nullptr};
    dravik_runtime_invoke(cloneSingle, nullptr, nothing, &exception);
    ASSERT_NE(exception, nullptr);
    EXPECT_EQ(dravik_class_get_full_name(dravik_object_get_class(exception)), "System.NullReferenceException");
    // The clone is a separate object, so both it and the source have to be destroyed.
    DestroyObjectHighLevel(NativeOf(reinterpret_cast<DravikObject*>(clone)));
    DestroyObjectHighLevel(NativeOf(source));
}

TEST_F(MonoBehaviourScriptTest, CoroutinesStartOnlyFromScriptComponentsAndNeedAnEnumerator)
{
    DravikClass* behaviour = EngineClass("MonoBehaviour");
    DravikObject* notABehaviour = ScriptGameObject("plain");
    // A MonoBehaviour handle bound to a game object: not a script component.
    DravikObject* impostor = reinterpret_cast<DravikObject*>(dravik_object_new(behaviour));
    // Gives the handle a live native object of the wrong kind, so the calls get past a null check
    // and meet the check for a script component.
    reinterpret_cast<ObjectScript*>(impostor)->m_CachedPtr = NativeOf(notABehaviour);
    // Used only as a routine that is not null; each call that receives it is expected to end in an
    // exception.
    DravikObject* enumerator = reinterpret_cast<DravikObject*>(NewWaitForSeconds(1.0f));

    struct Case
    {
        DravikObject* self;
        DravikObject* routine;
        const char* method;
        const char* exception;
        const char* message;
    };
    // The rows show the order of the checks. A null routine is reported first, whatever self is:
    // the impostor with a null routine gives "(null)" and not the ArgumentException. With a
    // routine present, a null self gives an empty message and the impostor is told that it is no
    // MonoBehaviour.
    const Case cases[] = {
        {nullptr, nullptr, "StartCoroutine", "System.NullReferenceException", "(null)"},
        {impostor, nullptr, "StartCoroutine", "System.NullReferenceException", "(null)"},
        {nullptr, enumerator, "StartCoroutine", "System.NullReferenceException", ""},
        {impostor, enumerator, "StartCoroutine", "System.ArgumentException", "Coroutines can only be started from a MonoBehaviour"},
    };
    for (const Case& c : cases)
    {
        // The overload is chosen by its first parameter type, because name and parameter count
        // alone need not single out one StartCoroutine.
        Outcome outcome = CallOverload(behaviour, c.method, "System.Collections.IEnumerator", c.self, {c.routine});
        EXPECT_EQ(outcome.ExceptionClass(), c.exception);
        EXPECT_EQ(outcome.ExceptionMessage(), c.message);
    }
    Outcome stop = CallOverload(behaviour, "StopCoroutine", "System.Collections.IEnumerator", impostor, {enumerator});
    EXPECT_EQ(stop.ExceptionMessage(), "Coroutines can only be stopped on a MonoBehaviour");
    Outcome stopNull = CallOverload(behaviour, "StopCoroutine", "VorlaEngine.Coroutine", impostor, {nullptr});
    // The null coroutine is reported before the wrong self, in the same order as for starting.
    EXPECT_EQ(stopNull.ExceptionMessage(), "(null)");
    DestroyObjectHighLevel(NativeOf(notABehaviour));
}

TEST_F(ResourcesScriptTest, BuiltinResourceNeedsATypeAndAPath)
{
    DravikClass* resources = EngineClass("Resources");
    Outcome noPath = Call(resources, "GetBuiltinResource", nullptr, {TypeObject("TextAsset"), dravik_string_new("")});
    EXPECT_EQ(noPath.ExceptionClass(), "System.ArgumentException");
    EXPECT_EQ(noPath.ExceptionMessage(), "Invalid path");
    // The path is valid here, so the message can only come from the missing type.
    Outcome noType = Call(resources, "GetBuiltinResource", nullptr, {nullptr, dravik_string_new("x")});
    EXPECT_EQ(noType.ExceptionMessage(), "(null)");
    Outcome loadNoType = Call(resources, "Load", nullptr, {dravik_string_new("x"), nullptr});
    EXPECT_EQ(loadNoType.ExceptionMessage(), "(null)");
}

TEST_F(ResourcesScriptTest, LoadFindsTheLowerCasedPathAndTheAskedType)
{
    // Makes a native object by hand. Reset and AwakeFromLoad follow Produce in that order, so the
    // object has its default values before it is woken.
    auto produce = [](const Vorla::Type* type) {
        Object* object = Object::Produce(type, type, 0, kMemBaseObject, kCreateObjectDefault);
        object->Reset();
        object->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
        return object;
    };
    ResourceManager* manager = static_cast<ResourceManager*>(produce(TypeOf<ResourceManager>()));
    // Kept so that the context can be restored at the end; later tests would otherwise find this
    // test's manager.
    Object* previous = GetManagerPtrFromContext(kResourceManager);
    SetManagerPtrInContext(kResourceManager, manager);
    TextAsset* text = static_cast<TextAsset*>(produce(TypeOf<TextAsset>()));
    text->SetText(core::string("hello"));
    DravikObject* holderWrapper = ScriptGameObject("holder");
    GameObject* holder = NativeOf(holderWrapper);
    // The keys are stored in lower case with forward slashes. Load has to bring the asked path
    // into that form, so "Notes/ReadMe" and "notes\readme" both reach this entry.
    manager->m_Container.insert({core::string("notes/readme"), PPtr<Object>(text)});
    manager->m_Container.insert({core::string("prefabs/holder"), PPtr<Object>(holder)});

    DravikClass* resources = EngineClass("Resources");
    struct Case
    {
        const char* path;
        const char* type;
        Object* expected;
    };
    // The type decides as well as the path: the text answers to its base type Object, but asking
    // for it as a GameObject gives null even though the path exists.
    const Case cases[] = {
        {"Notes/ReadMe", "TextAsset", text},
        {"notes\\readme", "Object", text},
        {"notes/readme", "GameObject", nullptr},
        {"Prefabs/Holder", "GameObject", holder},
        // A game object answers with its component of the asked type.
        {"prefabs/holder", "Transform", holder->QueryComponent<Transform>()},
        {"notes/missing", "TextAsset", nullptr},
    };
    for (const Case& c : cases)
    {
        Outcome loaded = Call(resources, "Load", nullptr, {dravik_string_new(c.path), TypeObject(c.type)});
        // A failed load returns a null wrapper, which has no cached pointer to follow, so it is
        // mapped to a null native object for the comparison.
        Object* native = loaded.result != nullptr
                             ? static_cast<Object*>(Scripting::GetCachedPtrFromScriptingWrapper(reinterpret_cast<ScriptingObjectPtr>(loaded.result)))
                             : nullptr;
        EXPECT_EQ(native, c.expected) << c.path << " as " << c.type;
    }

    // Restored before the manager is destroyed, so the context does not point at a dead object.
    SetManagerPtrInContext(kResourceManager, previous);
    DestroyObjectHighLevel(holder);
    DestroySingleObject(text);
    DestroySingleObject(manager);
}

// The two lengths of NoAllocHelpers: an array's and a list's, 0 for null;
// the list form is a generic definition in the class's metadata.
TEST(NoAllocHelpersScripts, SafeLengthOfArraysAndListsAndNull)
{
    // Capacity 8 with three elements added, so that count and capacity differ and cannot be
    // mistaken for each other.
    DravikObject* list = dravik_list_new(dravik_class_from_name(dravik_get_corlib(), "System", "Int32"), 8);
    for (int32_t value : {4, 5, 6})
        dravik_list_add(list, &value);
    EXPECT_EQ(3, NoAllocHelpersSafeLength<int32_t>(list));
    EXPECT_EQ(0, NoAllocHelpersSafeLength<int32_t>(nullptr));
    // The cast picks the array overload; a bare nullptr would not say which form is meant.
    EXPECT_EQ(0, NoAllocHelpersSafeLength(static_cast<DravikArray*>(nullptr)));
    EXPECT_EQ(8, int(dravik_array_length(dravik_list_get_items(list))));
    // For the backing array the length is the capacity, 8, while the list holding it reported 3.
    EXPECT_EQ(8, NoAllocHelpersSafeLength(dravik_list_get_items(list)));

    DravikClass* helpers = dravik_class_from_name(dravik_image_loaded("VorlaEngine.CoreModule.dll"), "VorlaEngine", "NoAllocHelpers");
    ASSERT_NE(nullptr, helpers);
    int generic = 0, plain = 0;
    for (DravikMethod* method : dravik_class_get_methods(helpers))
        if (std::string(dravik_method_get_name(method)) == "SafeLength")
            ++(dravik_method_is_generic(method) ? generic : plain);
    EXPECT_EQ(1, generic);
    EXPECT_EQ(1, plain);
}
