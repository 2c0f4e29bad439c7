/*
 * Exercises the script side of coroutines, yield instructions, async operations and scene events
 * by invoking managed methods on objects built in the test. Callbacks are static functions
 * registered as managed methods and wrapped in delegates by Listener; they leave their traces in
 * globals, which a test resets before it uses them. Enumerators and yield instructions are stepped
 * by hand, so no frame loop or loaded scene is needed.
 */
#include "Platform/ManagedRuntime/ClassLibrary/CorlibCollections.h"
#include "Platform/ManagedRuntime/ClassLibrary/CorlibDelegates.h"
#include "Scripts/Engine/CoroutineScripts.h"
#include "Tests/Scripts/Engine/EngineScriptTestSupport.h"

#include <gtest/gtest.h>

using namespace EngineScriptTests;
using namespace VorlaEngineScripts;

namespace
{
// CoroTests.Receiver: a target for calls by name.
DravikString* ReceiverTake(DravikObject*, DravikString* text)
{
    // The prefix shows in the result that the method really ran and received its argument.
    return dravik_string_concat(dravik_string_new("took "), text);
}

// The delegates are made without a target object, so the callbacks can only reach the tests
// through globals.
bool gPredicate = false;
bool Predicate() { return gPredicate; }
int gCompletions = 0;
void Completed(DravikObject*) { ++gCompletions; }
std::vector<std::pair<int32_t, int32_t>> gLoaded;
void Loaded(SceneScript scene, int32_t mode) { gLoaded.push_back({scene.m_Handle, mode}); }

// Declared private on purpose: the call by name has to reach private methods too. The instance
// thunk supplies the receiver as the first parameter.
const DravikMethodDefinition kReceiverMethods[] = {
    {"Take", "System.String", "System.String", kDravikMethodPrivate, DravikInstanceThunkFor<&ReceiverTake>},
};
// The parameter types must match those of the delegate types used below. The scene load mode is an
// enum in the managed signature and arrives in Loaded as a plain int32_t.
const DravikMethodDefinition kListenerMethods[] = {
    {"Predicate", "System.Boolean", "", kDravikMethodPublic | kDravikMethodStatic, DravikThunkFor<&Predicate>},
    {"Completed", "System.Void", "VorlaEngine.AsyncOperation", kDravikMethodPublic | kDravikMethodStatic, DravikThunkFor<&Completed>},
    {"Loaded", "System.Void", "VorlaEngine.SceneManagement.Scene,VorlaEngine.SceneManagement.LoadSceneMode",
     kDravikMethodPublic | kDravikMethodStatic, DravikThunkFor<&Loaded>},
};
const DravikClassDefinition kClasses[] = {
    {"CoroTests", "Receiver", nullptr, kDravikClassPublic, sizeof(DravikObject), {}, kReceiverMethods},
    {"CoroTests", "Listeners", nullptr, kDravikClassPublic, sizeof(DravikObject), {}, kListenerMethods},
};

DravikClass* TestClass(const char* name)
{
    static DravikImage* const image = [] {
        DravikImage* i = dravik_image_register("CoroutineScriptTests.dll");
        dravik_image_add_classes(i, kClasses);
        return i;
    }();
    return dravik_class_from_name(image, "CoroTests", name);
}

DravikClass* ClassNamed(const char* typeName)
{
    // Goes through the type name parser, so constructed generics such as
    // System.Func`1<System.Boolean> can be given as text.
    return dravik_class_from_type(dravik_type_from_name(typeName, nullptr));
}

DravikObject* Listener(const char* delegateType, const char* method)
{
    DravikClass* listeners = TestClass("Listeners");
    // The null target fits the static listener methods. In place of a parameter count -1 is
    // passed; each name occurs once in the table, so the name alone settles the method.
    return dravik_delegate_new(ClassNamed(delegateType), nullptr, dravik_class_get_method_from_name(listeners, method, -1));
}

// An enumerator over a list of two ints: MoveNext answers true, true, false.
DravikObject* TwoStepEnumerator()
{
    DravikObject* list = dravik_list_new(dravik_class_from_name(dravik_get_corlib(), "System", "Int32"), 2);
    for (int32_t value : {1, 2})
        dravik_list_add(list, &value);
    // The returned object holds the position in the list, so the same one has to be used for all
    // steps of a walk.
    return Call(dravik_object_get_class(list), "GetEnumerator", list).result;
}

DravikClass* SetupCoroutine()
{
    return EngineClass("SetupCoroutine");
}
} // namespace

TEST(SetupCoroutine, InvokeMoveNextWritesEachStepsAnswerAsOneByte)
{
    DravikObject* enumerator = TwoStepEnumerator();
    for (uint8_t expected : {1, 1, 0})
    {
        // The start value is neither 0 nor 1, so a byte that was never written cannot pass for an
        // answer.
        uint8_t answer = 0xAA;
        // The method takes an address as a value argument, so what is passed on is the address of
        // the variable that holds it.
        void* address = &answer;
        EXPECT_EQ(Call(SetupCoroutine(), "InvokeMoveNext", nullptr, {enumerator, &address}).exception, nullptr);
        EXPECT_EQ(answer, expected);
    }
    // A zero address has to be refused with an exception before anything is written through it.
    void* zero = nullptr;
    EXPECT_EQ(Call(SetupCoroutine(), "InvokeMoveNext", nullptr, {enumerator, &zero}).ExceptionClass(), "System.ArgumentException");
}

TEST(SetupCoroutine, InvokeMemberCallsByNameThroughReflection)
{
    DravikObject* receiver = dravik_object_new(TestClass("Receiver"));
    Outcome took = Call(SetupCoroutine(), "InvokeMember", nullptr, {receiver, dravik_string_new("Take"), dravik_string_new("this")});
    EXPECT_EQ(took.exception, nullptr);
    EXPECT_EQ(took.String(), "took this");
    int32_t number = 4;
    // The name fits but the argument is a boxed integer where Take wants a string. The lookup
    // takes the argument's type into account, so this fails in the same way as an unknown name.
    DravikObject* boxed = dravik_value_box(dravik_class_from_name(dravik_get_corlib(), "System", "Int32"), &number);
    EXPECT_EQ(Call(SetupCoroutine(), "InvokeMember", nullptr, {receiver, dravik_string_new("Take"), boxed}).ExceptionClass(),
              "System.MissingMethodException");
    EXPECT_EQ(Call(SetupCoroutine(), "InvokeMember", nullptr, {receiver, dravik_string_new("Missing"), nullptr}).ExceptionClass(),
              "System.MissingMethodException");
}

TEST(YieldInstructions, WaitUntilKeepsWaitingUntilItsPredicateHolds)
{
    DravikObject* wait = reinterpret_cast<DravikObject*>(NewWaitUntil(Listener("System.Func`1<System.Boolean>", "Predicate")));
    DravikClass* custom = EngineClass("CustomYieldInstruction");
    gPredicate = false;
    // MoveNext answers whether to keep waiting, so it is the opposite of the predicate: false
    // gives true, and true gives false. It is looked up on the base class, where it is declared.
    EXPECT_TRUE(Call(custom, "MoveNext", wait).Bool());
    EXPECT_EQ(Call(custom, "get_Current", wait).result, nullptr);
    gPredicate = true;
    EXPECT_FALSE(Call(custom, "MoveNext", wait).Bool());
    // The instruction must itself be an IEnumerator, as that is the interface through which
    // MoveNext and Current are used.
    EXPECT_NE(dravik_object_isinst(wait, dravik_class_from_name(dravik_get_corlib(), "System.Collections", "IEnumerator")), nullptr);
    EXPECT_FLOAT_EQ(NewWaitForSeconds(1.5f)->m_Seconds, 1.5f);
}

TEST(AsyncOperationScript, CompletionEventRunsItsCallbackOnce)
{
    auto* operation = reinterpret_cast<AsyncOperationScript*>(New(EngineClass("AsyncOperation")));
    gCompletions = 0;
    EXPECT_EQ(Call(EngineClass("AsyncOperation"), "add_completed", operation,
                   {Listener("System.Action`1<VorlaEngine.AsyncOperation>", "Completed")})
                  .exception,
              nullptr);
    Call(EngineClass("AsyncOperation"), "InvokeCompletionEvent", operation);
    // The first call uses up the callback, so the second one finds nothing to run and the counter
    // stays at 1.
    Call(EngineClass("AsyncOperation"), "InvokeCompletionEvent", operation);
    EXPECT_EQ(gCompletions, 1);
    // Without a native operation the finalizer's release does nothing.
    EXPECT_EQ(Call(EngineClass("AsyncOperation"), "InternalDestroy", operation).exception, nullptr);
}

TEST(SceneScript, ScenesAreEqualByHandleAndOnlyToScenes)
{
    DravikClass* scene = CoreClass("VorlaEngine.SceneManagement", "Scene");
    SceneScript a{7}, same{7}, other{8};
    // A method of a value type gets the address of the bare struct as its target, while the
    // argument has to be boxed because Equals takes an object.
    EXPECT_TRUE(Call(scene, "Equals", &a, {dravik_value_box(scene, &same)}).Bool());
    EXPECT_FALSE(Call(scene, "Equals", &a, {dravik_value_box(scene, &other)}).Bool());
    int32_t seven = 7;
    // The boxed integer has the same value as the handle, so only the check of its class can make
    // the answer false.
    EXPECT_FALSE(Call(scene, "Equals", &a, {dravik_value_box(dravik_class_from_name(dravik_get_corlib(), "System", "Int32"), &seven)}).Bool());
    EXPECT_EQ(Call(scene, "GetHashCode", &a).Int(), 7);
    EXPECT_EQ(Call(scene, "get_handle", &a).Int(), 7);
}

TEST(SceneManagerScript, SceneEventsReachTheirListenersOnly)
{
    DravikClass* manager = CoreClass("VorlaEngine.SceneManagement", "SceneManager");
    SceneScript scene{3};
    int32_t additive = 1;
    gLoaded.clear();
    // Raising the event with no listener must neither throw nor record anything.
    EXPECT_EQ(Call(manager, "Internal_SceneLoaded", nullptr, {&scene, &additive}).exception, nullptr);
    EXPECT_TRUE(gLoaded.empty());
    DravikObject* listener = Listener(
        "VorlaEngine.Events.VorlaAction`2<VorlaEngine.SceneManagement.Scene,VorlaEngine.SceneManagement.LoadSceneMode>", "Loaded");
    ASSERT_NE(listener, nullptr);
    Call(manager, "add_sceneLoaded", nullptr, {listener});
    EXPECT_EQ(Call(manager, "Internal_SceneLoaded", nullptr, {&scene, &additive}).exception, nullptr);
    // The event is static and would keep the listener beyond this test. Removal is given the same
    // delegate object that was added.
    Call(manager, "remove_sceneLoaded", nullptr, {listener});
    Call(manager, "Internal_SceneLoaded", nullptr, {&scene, &additive});
    // The event was raised three times, before adding, while listening and after removing, and
    // only the middle one may be recorded: scene handle 3 with mode 1.
    EXPECT_EQ(gLoaded, (std::vector<std::pair<int32_t, int32_t>>{{3, 1}}));
    EXPECT_EQ(Call(manager, "Internal_SceneUnloaded", nullptr, {&scene}).exception, nullptr);
    // The unload and active scene events have no listener in this test, so these two calls only
    // check that raising them does not throw.
    EXPECT_EQ(Call(manager, "Internal_ActiveSceneChanged", nullptr, {&scene, &scene}).exception, nullptr);
}
