/*
 * Exercises the path from managed code through internal calls into the engine, and the binding
 * between native objects and their managed wrappers. Most call tests go through RunCall, which
 * invokes a static method of the managed Calls class and hands back the exception, whose class and
 * message are then compared as text. The wrapper tests work on the native side, following one
 * object's handle and cached pointer through connection, collection and destruction. Native
 * objects made here are destroyed by the test that made them, since destruction is part of what is
 * checked.
 */
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Scripting/InternalCalls.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/Scripting/ScriptingProfiler.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Tests/Runtime/ScriptingBackend/ScriptingTestEnvironment.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

using namespace ScriptingTests;

namespace
{
// Runs a static method of ScriptTests.Calls with one argument; the exception it throws, if any.
ScriptingExceptionPtr RunCall(const char* name, ScriptingArguments& arguments, ScriptingObjectPtr* result = nullptr)
{
    // The count of -1 matches any number of parameters, so the name alone picks the method and
    // must not be overloaded in Calls.
    ScriptingInvocation invocation(scripting_class_get_method_from_name(TestClass("Calls"), name, -1));
    invocation.m_Arguments = arguments;
    // The exceptions are expected and go back to the caller, so they are kept out of the log.
    invocation.logException = false;
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr r = invocation.Invoke(&exception);
    if (result != nullptr)
        *result = r;
    return exception;
}

std::string ClassOf(ScriptingExceptionPtr e)
{
    ScriptingClassPtr k = scripting_object_get_class(e);
    return std::string(scripting_class_get_namespace(k)) + "." + scripting_class_get_name(k);
}

std::string MessageOf(ScriptingExceptionPtr e)
{
    return dravik_string_to_utf8(dravik_exception_get_message(reinterpret_cast<DravikObject*>(e)));
}

// The result must be a boxed 32-bit integer. Nothing checks the type or a null, so callers first
// assert that no exception was thrown.
int IntResult(ScriptingObjectPtr r) { return *static_cast<int32_t*>(scripting_object_unbox(r)); }

GameObject* NewGameObject()
{
    GameObject* go = static_cast<GameObject*>(Object::Produce(TypeOf<GameObject>(), TypeOf<GameObject>(), 0, kMemBaseObject, kCreateObjectDefault));
    // A freshly produced object gets its default values here, before anything uses it.
    go->Reset();
    return go;
}
} // namespace

TEST(DravikInitialization, InternalCallsRegisteredBeforeTheRuntimeStarts)
{
    // The flag was recorded when the calls were registered, whereas the next line asks about the
    // present: registration came first, and the runtime has started since.
    EXPECT_FALSE(RuntimeWasRunningAtRegistration());
    EXPECT_TRUE(dravik_runtime_is_running());
    EXPECT_STREQ(dravik_domain_get_friendly_name(dravik_get_root_domain()), "DRAVIK Root Domain");
    EXPECT_STREQ(dravik_get_assembly_dir(), "Data/Managed");
    EXPECT_EQ(dravik_runtime_unhandled_exception_policy_get(), 0);
    ASSERT_NE(profiling::GetScriptingProfiler(), nullptr);
    EXPECT_FALSE(profiling::GetScriptingProfiler()->IsDeepProfiling());
    EXPECT_EQ(profiling::GetScriptingProfiler()->GetMarkerCount(), 0u);
}

TEST(InternalCalls, FoundBySignatureExactlyThenByTheNameCutAtTheParenthesis)
{
    ScriptingArguments five;
    five.AddInt(5);
    ScriptingObjectPtr result = nullptr;
    ASSERT_EQ(RunCall("CallEcho", five, &result), nullptr);
    EXPECT_EQ(IntResult(result), 1005);   // the exact signature wins over the bare name
    ASSERT_EQ(RunCall("CallCut", five, &result), nullptr);
    // The value 10 is 5 doubled, reached through an entry registered without a parameter list.
    EXPECT_EQ(IntResult(result), 10);
    EXPECT_EQ(dravik_lookup_internal_call("ScriptTests.ICalls::Double"), dravik_lookup_internal_call("ScriptTests.ICalls::Double(System.Int32)"));
    // Only the parenthesis and what follows it are cut off. The remaining name must match in full,
    // so a mere prefix of Double finds nothing.
    EXPECT_EQ(dravik_lookup_internal_call("ScriptTests.ICalls::Doubl(System.Int32)"), nullptr);
}

TEST(InternalCalls, UnregisteredCallRaisesMissingMethodAndTheSlotStaysNull)
{
    ScriptingArguments none;
    // The second round shows that a failed lookup leaves nothing behind: the slot is still null,
    // so the call raises the same exception again instead of jumping through a bad pointer.
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        ScriptingExceptionPtr e = RunCall("CallMissing", none);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(ClassOf(e), "System.MissingMethodException");
        EXPECT_EQ(MessageOf(e), "ScriptTests.ICalls::Missing(System.Int32)");
        EXPECT_EQ(MissingSlot(), nullptr);
    }
}

TEST(InternalCalls, NullOrDestroyedSelfRaisesAnEmptyNullReference)
{
    ScriptingArguments nullSelf;
    nullSelf.AddObject(nullptr);
    ScriptingExceptionPtr e = RunCall("UseSelf", nullSelf);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(ClassOf(e), "System.NullReferenceException");
    // The empty message sets this apart from the explicit null check, which reports "(null)".
    EXPECT_EQ(MessageOf(e), "");

    GameObject* go = NewGameObject();
    ScriptingObjectPtr wrapper = scripting_vorla_engine_object_new(EngineClass("Object"), go);
    ASSERT_NE(wrapper, nullptr);
    EXPECT_EQ(Scripting::GetCachedPtrFromScriptingWrapper(wrapper), go);
    ScriptingArguments live;
    live.AddObject(wrapper);
    ScriptingObjectPtr result = nullptr;
    ASSERT_EQ(RunCall("UseSelf", live, &result), nullptr);
    EXPECT_EQ(IntResult(result), go->GetInstanceID());

    // Destruction clears the native pointer in the wrapper, while the managed object lives on. The
    // same argument list can therefore be used again, and it now fails just as a null self does.
    DestroySingleObject(go);
    EXPECT_EQ(Scripting::GetCachedPtrFromScriptingWrapper(wrapper), nullptr);
    e = RunCall("UseSelf", live);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(ClassOf(e), "System.NullReferenceException");
    EXPECT_EQ(MessageOf(e), "");
}

TEST(InternalCalls, EngineRefusalsAreVorlaExceptionsCutToTheBuffer)
{
    struct Case
    {
        int length;
        size_t expected;
    };
    // The longest message kept has 5119 characters: a length of 5119 passes whole, 5120 loses one
    // character and 6000 loses 881.
    for (Case c : {Case{10, 10}, Case{5119, 5119}, Case{5120, 5119}, Case{6000, 5119}})
    {
        ScriptingArguments length;
        length.AddInt(c.length);
        ScriptingExceptionPtr e = RunCall("Refuse", length);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(ClassOf(e), "VorlaEngine.VorlaException");
        EXPECT_EQ(MessageOf(e), std::string(c.expected, 'x')) << c.length;
    }
}

TEST(InternalCalls, RaiseIfNullSaysNull)
{
    ScriptingArguments value;
    value.AddObject(nullptr);
    ScriptingExceptionPtr e = RunCall("CheckNull", value);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(ClassOf(e), "System.NullReferenceException");
    EXPECT_EQ(MessageOf(e), "(null)");
    ScriptingArguments some;
    // A plain managed object is enough here, because the check concerns the reference and not a
    // native object behind it.
    some.AddObject(scripting_object_new(TestClass("Base")));
    EXPECT_EQ(RunCall("CheckNull", some), nullptr);
}

TEST(ScriptingWrappers, SecondWrapperOfAnObjectStaysUnbound)
{
    GameObject* go = NewGameObject();
    ScriptingObjectPtr first = scripting_vorla_engine_object_new(EngineClass("Object"), go);
    // This creates the managed object without binding it, unlike the call above, which also ties
    // the wrapper to the native object.
    ScriptingObjectPtr second = scripting_object_new(EngineClass("Object"));
    // An object keeps its first wrapper. Connecting another returns the existing one, so callers
    // must go on with the returned reference and not with the one they passed in.
    EXPECT_EQ(Scripting::ConnectScriptingWrapperToObject(second, go), first);
    EXPECT_EQ(Scripting::GetCachedPtrFromScriptingWrapper(second), nullptr);
    EXPECT_EQ(Scripting::GetCachedScriptingObject(*go), first);
    EXPECT_EQ(Scripting::GetInstanceIDFor(first), go->GetInstanceID());
    // An instance ID of 0 stands for a wrapper without a native object, whether it was never bound
    // or its object has been destroyed.
    EXPECT_EQ(Scripting::GetInstanceIDFor(second), 0);
    DestroySingleObject(go);
    EXPECT_EQ(Scripting::GetInstanceIDFor(first), 0);
}

namespace
{
// Kept out of line so that the new wrapper's address does not linger in the test's own stack
// frame, where the collector could find it and keep the wrapper alive.
__attribute__((noinline)) void HoldCollectableWrapperWeakly(GameObject* go)
{
    ObjectScriptingHandle& handle = go->GetCachedScriptingHandle();
    handle.handle = dravik_gchandle_new_weakref(reinterpret_cast<DravikObject*>(scripting_object_new(EngineClass("Object"))), false);
    handle.weakness = 1;
    handle.cachedObject = nullptr;
}
} // namespace

TEST(ScriptingWrappers, CollectedWeakWrapperIsReplacedWithoutLeakingItsHandle)
{
    GameObject* go = NewGameObject();
    HoldCollectableWrapperWeakly(go);
    CollectThoroughly();
    ASSERT_EQ(Scripting::GetCachedScriptingObject(*go), nullptr);
    // The count is taken after the collection and still includes the weak handle, whose target is
    // gone but whose slot is not freed.
    const size_t handles = dravik_gchandle_count();
    ScriptingObjectPtr wrapper = scripting_object_new(EngineClass("Object"));
    EXPECT_EQ(Scripting::ConnectScriptingWrapperToObject(wrapper, go), wrapper);
    // Connecting frees the dead handle and allocates one for the new wrapper, so the total stays
    // level; a leak would show as one more.
    EXPECT_EQ(dravik_gchandle_count(), handles);
    EXPECT_EQ(go->GetCachedScriptingHandle().weakness, 2);
    EXPECT_EQ(Scripting::GetCachedScriptingObject(*go), wrapper);
    DestroySingleObject(go);
    // Destroying the object releases that replacement too, which leaves one handle fewer than when
    // the dead one was still counted.
    EXPECT_EQ(dravik_gchandle_count(), handles - 1);
}
