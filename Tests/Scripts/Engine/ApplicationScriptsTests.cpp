/*
 * Calls the application, display, time and synchronization-context scripts by managed method name
 * and compares the outcome with native state. The queue tests post delegates onto a context that
 * the fixture installs, then drain it; the delegates report through gRan, and gContext points at
 * the context under test. The other tests read or write process-wide state directly: the clock,
 * the display list, and the static delegate fields of the Application class. The clock and those
 * fields are put back or cleared afterwards, while the display list stays as the test left it. The
 * asynchronous test needs EndInvoke to return before it reads what its handlers wrote.
 */
#include "Platform/ManagedRuntime/ClassLibrary/CorlibDelegates.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Platform/ManagedRuntime/DravikMonitor.h"
#include "Runtime/Graphics/DisplayList.h"
#include "Runtime/Misc/PlayerEngineHooks.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Scripts/Engine/ApplicationScripts.h"
#include "Scripts/Engine/MathScripts.h"
#include "Tests/Runtime/ScriptingBackend/ScriptingTestEnvironment.h"
#include "Tests/Scripts/Engine/EngineScriptTestSupport.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace EngineScriptTests;
using namespace VorlaEngineScripts;

namespace
{
DravikClass* CorlibThreading(const char* name)
{
    return dravik_class_from_name(dravik_get_corlib(), "System.Threading", name);
}

DravikObject* CurrentContext()
{
    return Call(CorlibThreading("SynchronizationContext"), "get_Current", nullptr).result;
}

void SetCurrentContext(DravikObject* context)
{
    Call(CorlibThreading("SynchronizationContext"), "SetSynchronizationContext", nullptr, {context});
}

// What the callbacks saw, in order.
std::vector<std::string> gRan;
// Record and Requeue dereference this without a check, so it must be set before a posted callback
// runs. It is null outside the fixture's tests.
SynchronizationContextScript* gContext = nullptr;

// The state must be a managed string. The lock is sampled while the callback runs, so state "0"
// run from the drain is stored as "0 locked".
void Record(DravikObject*, DravikObject* state)
{
    const std::string text = dravik_string_to_utf8(reinterpret_cast<DravikString*>(state));
    gRan.push_back(text + (dravik_monitor_is_entered(&gContext->m_AsyncWorkQueue->header) ? " locked" : " unlocked"));
}

// Declared ahead because the method table needs its address, while its body needs Callback, which
// in turn depends on that table.
void Requeue(DravikObject* self, DravikObject*);
void Throw(DravikObject*, DravikObject*)
{
    // Recorded before raising, so the log still shows that the callback was reached.
    gRan.push_back("throw");
    dravik_raise_exception(dravik_get_exception_invalid_operation("callback failed"));
}

// Each row takes one System.Object, which matches the parameter count of 1 that Callback uses for
// its lookup.
const DravikMethodDefinition kWorkMethods[] = {
    {"Record", "System.Void", "System.Object", kDravikMethodPublic, DravikInstanceThunkFor<&Record>},
    {"Requeue", "System.Void", "System.Object", kDravikMethodPublic, DravikInstanceThunkFor<&Requeue>},
    {"Throw", "System.Void", "System.Object", kDravikMethodPublic, DravikInstanceThunkFor<&Throw>},
};
const DravikClassDefinition kWorkClasses[] = {
    {"AppTests", "Work", nullptr, kDravikClassPublic, sizeof(DravikObject), {}, kWorkMethods},
};

DravikObject* Callback(const char* method)
{
    // The function-local static registers the class on the first call only, although the tests
    // build many callbacks.
    static const bool registered = dravik_image_add_classes(dravik_image_register("AppScriptTests.dll"), kWorkClasses);
    (void)registered;
    DravikClass* work = dravik_class_from_name(dravik_image_loaded("AppScriptTests.dll"), "AppTests", "Work");
    // Every delegate gets its own new Work instance as target; the methods keep their results in
    // globals, so the instance carries no state.
    return dravik_delegate_new(CorlibThreading("SendOrPostCallback"), dravik_object_new(work), dravik_class_get_method_from_name(work, method, 1));
}

DravikObject* Text(const char* text)
{
    return reinterpret_cast<DravikObject*>(dravik_string_new(text));
}

// Runs in the middle of a drain and posts Record with the same state, so "again" produces
// "requeue" and later "again locked".
void Requeue(DravikObject*, DravikObject* state)
{
    gRan.push_back("requeue");
    PostWork(gContext, Callback("Record"), state, nullptr);
}

// A fresh main-thread context for each test; the previous one is put back.
class SynchronizationContextTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        previous = CurrentContext();
        // Initialization keeps a context that is already current, so the old one has to be cleared
        // first or the test would inherit its queue.
        SetCurrentContext(nullptr);
        Call(EngineClass("VorlaSynchronizationContext"), "InitializeSynchronizationContext", nullptr);
        // Reads back what initialization installed, which must happen after that call and before
        // any test posts work.
        gContext = reinterpret_cast<SynchronizationContextScript*>(CurrentContext());
        gRan.clear();
    }
    void TearDown() override
    {
        SetCurrentContext(previous);
        gContext = nullptr;
    }
    // The drain is a static method without a context argument. The whole Outcome is returned so
    // that tests can inspect a raised exception.
    Outcome ExecuteTasks() { return Call(EngineClass("VorlaSynchronizationContext"), "ExecuteTasks", nullptr); }
    DravikObject* previous = nullptr;
};
} // namespace

TEST_F(SynchronizationContextTest, SecondInitializationKeepsTheFirstContext)
{
    ASSERT_NE(gContext, nullptr);
    EXPECT_EQ(dravik_object_get_class(&gContext->header), EngineClass("VorlaSynchronizationContext"));
    Call(EngineClass("VorlaSynchronizationContext"), "InitializeSynchronizationContext", nullptr);
    // Compares addresses, so an equal-looking replacement context would fail.
    EXPECT_EQ(CurrentContext(), &gContext->header);
    // The array has 20 slots while the queue is still empty; the drain test posts 26 requests to
    // go past that.
    EXPECT_EQ(dravik_array_length(gContext->m_AsyncWorkQueue->m_Items), 20u);
}

TEST_F(SynchronizationContextTest, DrainRunsInOrderUnderTheLockIncludingWorkQueuedDuringIt)
{
    EXPECT_EQ(ExecuteTasks().exception, nullptr);   // empty queue
    for (int i = 0; i < 25; ++i)   // more than the initial room
        PostWork(gContext, Callback("Record"), Text(std::to_string(i).c_str()), nullptr);
    PostWork(gContext, Callback("Requeue"), Text("again"), nullptr);
    EXPECT_EQ(ExecuteTasks().exception, nullptr);
    // 25 numbered records, the "requeue" entry and the record it posted make 27, so one
    // ExecuteTasks call also ran the work added during the drain.
    ASSERT_EQ(gRan.size(), 27u);
    EXPECT_EQ(gRan[0], "0 locked");
    EXPECT_EQ(gRan[24], "24 locked");
    EXPECT_EQ(gRan[25], "requeue");
    EXPECT_EQ(gRan[26], "again locked");
    EXPECT_EQ(gContext->m_AsyncWorkQueue->m_Count, 0);
}

TEST_F(SynchronizationContextTest, ThrowingCallbackLeavesLaterRequestsQueuedAndTheLockFree)
{
    DravikObject* handle = dravik_object_new(CorlibThreading("EventWaitHandle"));
    bool initial = false;
    int32_t manual = 1;
    // Starts unsignalled in manual-reset mode, so a signal sent during the drain would still be
    // visible to the WaitOne below.
    Call(CorlibThreading("EventWaitHandle"), ".ctor", handle, {&initial, &manual});
    PostWork(gContext, Callback("Record"), Text("first"), nullptr);
    // The handle belongs to the request that throws, which makes it possible to tell whether a
    // failing callback still signals its waiter.
    PostWork(gContext, Callback("Throw"), nullptr, handle);
    PostWork(gContext, Callback("Record"), Text("later"), nullptr);
    Outcome failed = ExecuteTasks();
    EXPECT_EQ(failed.ExceptionClass(), "System.InvalidOperationException");
    EXPECT_EQ(gRan, (std::vector<std::string>{"first locked", "throw"}));
    // The exception leaves the drain while the queue is locked, so this checks that the lock is
    // released on that path too.
    EXPECT_FALSE(dravik_monitor_is_entered(&gContext->m_AsyncWorkQueue->header));
    int32_t noWait = 0;
    // A timeout of zero returns at once with the current state instead of blocking the test.
    EXPECT_FALSE(Call(CorlibThreading("EventWaitHandle"), "WaitOne", handle, {&noWait}).Bool());   // never signalled

    // The second drain raises nothing, which shows that the throwing request had already left the
    // queue and that only "later" remained.
    EXPECT_EQ(ExecuteTasks().exception, nullptr);
    EXPECT_EQ(gRan.back(), "later locked");
}

TEST_F(SynchronizationContextTest, AnotherCurrentContextIsLeftAlone)
{
    PostWork(gContext, Callback("Record"), Text("kept"), nullptr);
    DravikObject* other = New(CorlibThreading("SynchronizationContext"));
    SetCurrentContext(other);
    // The drain works on whichever context is current, so with a plain SynchronizationContext
    // installed the posted request stays in gContext's queue.
    ExecuteTasks();
    EXPECT_TRUE(gRan.empty());
    EXPECT_EQ(gContext->m_AsyncWorkQueue->m_Count, 1);
}

TEST_F(SynchronizationContextTest, FixedStepHookDrainsTheQueue)
{
    PostWork(gContext, Callback("Record"), Text("stepped"), nullptr);
    // Asserted because the pointer is called on the next line; the hook must reach the same queue
    // as ExecuteTasks.
    ASSERT_NE(GetPlayerEngineHooks().executeSynchronizationTasks, nullptr);
    GetPlayerEngineHooks().executeSynchronizationTasks();
    EXPECT_EQ(gRan, (std::vector<std::string>{"stepped locked"}));
}

TEST(ApplicationScripts, PlatformEditorAndOperatingSystemFamily)
{
    EXPECT_EQ(Call(EngineClass("Application"), "get_platform", nullptr).Int(), 8);
    EXPECT_FALSE(Call(EngineClass("Application"), "get_isEditor", nullptr).Bool());
    EXPECT_EQ(Call(EngineClass("SystemInfo"), "get_operatingSystemFamily", nullptr).Int(), 0);
}

TEST(ApplicationScripts, TimeReadsTheTimeManagerAndRealtimeWaitsFollowIt)
{
    TimeManager& time = GetTimeManager();
    // The manager is shared by the whole process, so its clock is copied here and restored before
    // the realtime check.
    const TimeManager::ClockState saved = time.activeClock;
    // These values are exact binary fractions, so the float comparisons below can demand equality.
    time.activeClock.deltaTime = 0.25f;
    time.activeClock.unscaledDeltaTime = 0.5f;
    time.activeClock.unscaledTime = 12.75;
    EXPECT_EQ(Call(EngineClass("Time"), "get_deltaTime", nullptr).Float(), 0.25f);
    EXPECT_EQ(Call(EngineClass("Time"), "get_unscaledDeltaTime", nullptr).Float(), 0.5f);
    EXPECT_EQ(Call(EngineClass("Time"), "get_unscaledTime", nullptr).Float(), 12.75f);
    time.activeClock = saved;
    // The two clocks are read at slightly different moments, hence a tolerance of half a second.
    EXPECT_NEAR(Call(EngineClass("Time"), "get_realtimeSinceStartup", nullptr).Float(), (float)time.GetRealtime(), 0.5f);

    WaitForSecondsRealtimeScript* wait = NewWaitForSecondsRealtime(3600.0f);
    EXPECT_TRUE(Call(EngineClass("WaitForSecondsRealtime"), "get_keepWaiting", wait).Bool());
    // Moving the deadline one second into the past ends the wait without sleeping through the 3600
    // seconds.
    wait->m_WaitUntilTime = RealtimeSinceStartup() - 1.0f;
    EXPECT_FALSE(Call(EngineClass("WaitForSecondsRealtime"), "get_keepWaiting", wait).Bool());
}

TEST(DisplayScripts, PlaceholderFirstThenTheDeliveredListWithEmptyListsRefused)
{
    DisplayStatics& statics = GetDisplayStatics();
    // The static field is read only after get_main has returned an object, so it holds whatever
    // that call set up.
    DisplayScript* before = Call(EngineClass("Display"), "get_main", nullptr).result ? statics._mainDisplay : nullptr;
    ASSERT_NE(before, nullptr);

    // The addresses of a and b serve only as two distinct non-null handles; the integers are never
    // read.
    int a = 0, b = 0;
    void* const displays[] = {&a, &b};
    DisplayListHooks hooks = GetDisplayListHooks();
    ASSERT_NE(hooks.recreateScriptingDisplayList, nullptr);
    hooks.recreateScriptingDisplayList(displays, 2);
    ASSERT_EQ(dravik_array_length(statics.displays), 2u);
    // Element 0 of the delivered list becomes the main display, so it must carry the first handle.
    EXPECT_EQ(statics._mainDisplay->nativeDisplay, &a);
    EXPECT_EQ(reinterpret_cast<DisplayScript*>(dravik_array_get_ref(statics.displays, 1))->nativeDisplay, &b);

    // The script side refuses an empty list: element 0 is read after the array is stored.
    DisplayScript* main = statics._mainDisplay;
    DravikArray* none = dravik_array_new(dravik_class_from_name(dravik_get_corlib(), "System", "IntPtr"), 0);
    EXPECT_EQ(Call(EngineClass("Display"), "RecreateDisplayList", nullptr, {none}).ExceptionClass(), "System.IndexOutOfRangeException");
    // The empty array stays stored after the exception, but the main display is assigned only
    // after the failed read and so keeps its old value.
    EXPECT_EQ(dravik_array_length(statics.displays), 0u);
    EXPECT_EQ(statics._mainDisplay, main);
    // Sizes are 0 x 0 until the display manager answers.
    EXPECT_EQ(Call(EngineClass("Display"), "get_renderingWidth", main).Int(), 0);
    EXPECT_EQ(Call(EngineClass("Display"), "get_systemHeight", main).Int(), 0);
}

namespace
{
int32_t gMouseAtX = 0;
int32_t gMouseAtY = 0;
// Stands in for the native call: it keeps the coordinates it was given and returns 1, which the
// caller should hand back as z.
int32_t RelativeMouseAtStub(int32_t x, int32_t y, int32_t* relativeX, int32_t* relativeY)
{
    gMouseAtX = x;
    gMouseAtY = y;
    *relativeX = 7;
    *relativeY = -2;
    return 1;
}
} // namespace

TEST(DisplayScripts, RelativeMouseAtTruncatesTowardZeroAndReturnsTheDisplayAsZ)
{
    scripting_add_internal_call<&RelativeMouseAtStub>("VorlaEngine.Display::RelativeMouseAtImpl(System.Int32,System.Int32,System.Int32&,System.Int32&)");
    // Truncation turns 10.9 into 10 and -3.7 into -3, where flooring would give -4. The input z of
    // 5 must not appear in the result.
    Vector3Script position{10.9f, -3.7f, 5.0f};
    const Outcome result = Call(EngineClass("Display"), "RelativeMouseAt", nullptr, {&position});
    // Asserted because the next line unboxes the result, which needs a call that succeeded.
    ASSERT_EQ(result.ExceptionClass(), "");
    const Vector3Script relative = *static_cast<Vector3Script*>(dravik_object_unbox(result.result));
    EXPECT_EQ(gMouseAtX, 10);
    EXPECT_EQ(gMouseAtY, -3);
    EXPECT_EQ(relative.x, 7.0f);
    EXPECT_EQ(relative.y, -2.0f);
    EXPECT_EQ(relative.z, 1.0f);
}

namespace
{
int mainCalls = 0;
int threadedCalls = 0;
void MainLog(DravikString*, DravikString*, int32_t) { ++mainCalls; }
void ThreadedLog(DravikString*, DravikString*, int32_t) { ++threadedCalls; }
} // namespace

TEST(ApplicationScripts, LogCallbackSeparatesTheMainThreadHandler)
{
    // Laid over the raw static data of the Application class, so the order and size of these
    // fields must match its static layout; a mismatch would store the delegates in the wrong
    // slots.
    struct ApplicationStatics
    {
        DravikObject* lowMemory;
        DravikObject* main;
        DravikObject* threaded;
    };
    auto& statics = *static_cast<ApplicationStatics*>(dravik_class_get_static_data(EngineClass("Application")));
    static const DravikMethodDefinition methods[] = {
        {"Main", "System.Void", "System.String,System.String,VorlaEngine.LogType", kDravikMethodPublic | kDravikMethodStatic,
         DravikThunkFor<&MainLog>},
        {"Threaded", "System.Void", "System.String,System.String,VorlaEngine.LogType", kDravikMethodPublic | kDravikMethodStatic,
         DravikThunkFor<&ThreadedLog>},
    };
    static const DravikClassDefinition classes[] = {{"AppTests", "LogListener", nullptr, kDravikClassPublic, sizeof(DravikObject), {}, methods}};
    dravik_image_add_classes(dravik_image_register("AppLogTests.dll"), classes);
    DravikClass* listener = dravik_class_from_name(dravik_image_loaded("AppLogTests.dll"), "AppTests", "LogListener");
    DravikClass* callback = EngineClass("Application/LogCallback");
    // Both handlers are static methods, so the delegates have no target; the lookup uses their
    // three parameters.
    statics.main = dravik_delegate_new(callback, nullptr, dravik_class_get_method_from_name(listener, "Main", 3));
    statics.threaded = dravik_delegate_new(callback, nullptr, dravik_class_get_method_from_name(listener, "Threaded", 3));
    int32_t type = 3;
    // With the flag false only the threaded handler runs, giving counts 0 and 1. With it true both
    // run, giving 1 and 2.
    bool onMain = false;
    Call(EngineClass("Application"), "CallLogCallback", nullptr, {Text("t"), Text("s"), &type, &onMain});
    EXPECT_EQ(mainCalls, 0);
    EXPECT_EQ(threadedCalls, 1);
    onMain = true;
    Call(EngineClass("Application"), "CallLogCallback", nullptr, {Text("t"), Text("s"), &type, &onMain});
    EXPECT_EQ(mainCalls, 1);
    EXPECT_EQ(threadedCalls, 2);
    // Cleared so that later log callbacks in this process do not reach these counters.
    statics.main = statics.threaded = nullptr;
}

namespace
{
std::string gAsyncLog;
// Starts as true so that the later check fails if the handler never ran.
bool gAsyncOnMain = true;
// Runs on a pool thread and writes plain globals; the test may read them only after EndInvoke has
// returned.
void AsyncLog(DravikString* text, DravikString* stack, int32_t type)
{
    gAsyncOnMain = dravik_thread_is_main();
    gAsyncLog = dravik_string_to_utf8(text) + "|" + dravik_string_to_utf8(stack) + "|" + std::to_string(type);
}
int gAsyncLowMemory = 0;
void AsyncLowMemory() { ++gAsyncLowMemory; }
} // namespace

TEST(ApplicationScripts, EventDelegatesRunAsynchronouslyOnThePoolAndEndInvokeWaits)
{
    static const DravikMethodDefinition methods[] = {
        {"Log", "System.Void", "System.String,System.String,VorlaEngine.LogType", kDravikMethodPublic | kDravikMethodStatic, DravikThunkFor<&AsyncLog>},
        {"LowMemory", "System.Void", "", kDravikMethodPublic | kDravikMethodStatic, DravikThunkFor<&AsyncLowMemory>},
    };
    static const DravikClassDefinition classes[] = {{"AppTests", "AsyncListener", nullptr, kDravikClassPublic, sizeof(DravikObject), {}, methods}};
    static const bool registered = dravik_image_add_classes(dravik_image_register("AppAsyncTests.dll"), classes);
    (void)registered;
    DravikClass* listener = dravik_class_from_name(dravik_image_loaded("AppAsyncTests.dll"), "AppTests", "AsyncListener");

    // The log type is boxed for the queue and unboxed for the handler.
    DravikObject* log = dravik_delegate_new(EngineClass("Application/LogCallback"), nullptr, dravik_class_get_method_from_name(listener, "Log", 3));
    int32_t type = 2;
    // The two trailing nulls are the optional completion callback and its state object, which this
    // test does not use.
    Outcome begun = Call(EngineClass("Application/LogCallback"), "BeginInvoke", log, {Text("text"), Text("stack"), &type, nullptr, nullptr});
    // Asserted because begun.result is the handle that EndInvoke waits on.
    ASSERT_EQ(begun.exception, nullptr) << begun.ExceptionMessage();
    Outcome ended = Call(EngineClass("Application/LogCallback"), "EndInvoke", log, {begun.result});
    ASSERT_EQ(ended.exception, nullptr) << ended.ExceptionMessage();
    EXPECT_EQ(gAsyncLog, "text|stack|2");
    EXPECT_FALSE(gAsyncOnMain);

    // Both delegate types take no parameters and return nothing, so one handler serves them both.
    for (const char* klass : {"Application/LowMemoryCallback", "Display/DisplaysUpdatedDelegate"})
    {
        DravikObject* callback = dravik_delegate_new(EngineClass(klass), nullptr, dravik_class_get_method_from_name(listener, "LowMemory", 0));
        // The counter carries over between the two passes, so each compares against its own
        // starting value.
        const int before = gAsyncLowMemory;
        Outcome started = Call(EngineClass(klass), "BeginInvoke", callback, {nullptr, nullptr});
        EXPECT_EQ(Call(EngineClass(klass), "EndInvoke", callback, {started.result}).exception, nullptr) << klass;
        EXPECT_EQ(gAsyncLowMemory, before + 1) << klass;
    }
}
