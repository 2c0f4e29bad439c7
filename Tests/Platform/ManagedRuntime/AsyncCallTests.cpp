// Asynchronous delegate calls: BeginInvoke queues the call on the thread
// pool with its values boxed, EndInvoke waits and answers or raises.
#include "Tests/Platform/ManagedRuntime/DravikTestSupport.h"

#include "Platform/ManagedRuntime/ClassLibrary/CorlibDelegates.h"
#include "Platform/ManagedRuntime/ClassLibrary/CorlibTypes.h"

#include <atomic>
#include <string>
#include <thread>

namespace
{
// A delegate class with Invoke, BeginInvoke and EndInvoke is declared over native bodies and
// driven through runtime invokes, as managed code would use it. Measure runs on a pool thread and
// spins until g_Release is set, which lets a test look at a call that is still pending. The other
// globals carry back what the target and the callback saw. A test must set g_Release before it
// calls End, or End waits for a call that cannot finish.
std::atomic<bool> g_Release{false};
std::atomic<bool> g_RanOnMain{false};
std::atomic<int> g_CallbackCalls{0};
DravikObject* g_CallbackState = nullptr;   // read only while the test's objects are alive

// For 40 and "abc" the answer is 40 + 3 = 43. A null text raises on the pool thread, and the
// exception reaches the test only through EndInvoke.
int32_t Measure(int32_t base, DravikString* text)
{
    while (!g_Release.load())
        std::this_thread::yield();
    g_RanOnMain = dravik_thread_is_main();
    if (text == nullptr)
        dravik_raise_exception(dravik_get_exception_argument_null("text"));
    return base + dravik_string_length(text);
}

void Done(DravikObject* result)
{
    DravikClass* iface = CorlibClass("System", "IAsyncResult");
    // Stored before the counter goes up. The test waits for a non-zero count and only then reads
    // this plain pointer, so the atomic puts the write ahead of the read.
    g_CallbackState = dravik_runtime_invoke_virtual(dravik_class_get_method_from_name(iface, "get_AsyncState", 0), result, nullptr, nullptr);
    g_CallbackCalls.fetch_add(1);
}

// Body of the managed Invoke: the target is the delegate object itself, and the argument array is
// passed on as it came.
DravikObject* InvokeBody(const DravikMethod*, void* target, void** args)
{
    return dravik_delegate_invoke(static_cast<DravikObject*>(target), args, nullptr);
}

// The three signatures depend on each other. BeginInvoke takes Invoke's parameters followed by the
// callback and the state, and EndInvoke takes the result object and returns Invoke's return type.
// A change to Invoke has to be repeated in the other two.
const DravikMethodDefinition kMeasureMethods[] = {
    {"Invoke", "System.Int32", "System.Int32,System.String", kDravikMethodPublic | kDravikMethodVirtual | kDravikMethodNewSlot, InvokeBody},
    {"BeginInvoke", "System.IAsyncResult", "System.Int32,System.String,System.AsyncCallback,System.Object",
     kDravikMethodPublic | kDravikMethodVirtual | kDravikMethodNewSlot, &dravik_delegate_begin_invoke},
    {"EndInvoke", "System.Int32", "System.IAsyncResult", kDravikMethodPublic | kDravikMethodVirtual | kDravikMethodNewSlot,
     &dravik_delegate_end_invoke},
};
const DravikMethodDefinition kTargetMethods[] = {
    {"Measure", "System.Int32", "System.Int32,System.String", kDravikMethodPublic | kDravikMethodStatic, DravikThunkFor<&Measure>},
    {"Done", "System.Void", "System.IAsyncResult", kDravikMethodPublic | kDravikMethodStatic, DravikThunkFor<&Done>},
};
const DravikClassDefinition kClasses[] = {
    {"Async", "MeasureHandler", "System.MulticastDelegate", kDravikClassPublic | kDravikClassSealed, sizeof(CorlibDelegate), {}, kMeasureMethods},
    {"Async", "Target", nullptr, kDravikClassPublic, sizeof(DravikObject), {}, kTargetMethods},
};

DravikClass* AsyncClass(const char* name)
{
    // Registered once, by the first caller; both classes are then looked up by name.
    static const bool registered = dravik_image_add_classes(dravik_image_register("AsyncCallTests.dll"), kClasses);
    (void)registered;
    return dravik_class_from_name(dravik_image_loaded("AsyncCallTests.dll"), "Async", name);
}

// Each call makes a separate delegate over the same static method. The second test relies on this
// to get two delegates that differ only in identity.
DravikObject* NewMeasure()
{
    return dravik_delegate_new(AsyncClass("MeasureHandler"), nullptr, dravik_class_get_method_from_name(AsyncClass("Target"), "Measure", 2));
}

// The base is taken by reference so that the argument array holds the address of the caller's own
// variable. The test can then change that variable after the call was queued and show that the
// queued value is unaffected. Strings and objects go in as their pointers.
DravikObject* Begin(DravikObject* delegate, int32_t& base, DravikString* text, DravikObject* callback, DravikObject* state)
{
    void* params[] = {&base, text, callback, state};
    DravikObject* exception = nullptr;
    DravikObject* result = dravik_runtime_invoke(dravik_class_get_method_from_name(AsyncClass("MeasureHandler"), "BeginInvoke", 4), delegate,
                                                 params, &exception);
    EXPECT_EQ(exception, nullptr);
    return result;
}

// Unlike Begin, this leaves the exception to the caller, since several callers expect one. On
// success the answer is the boxed integer.
DravikObject* End(DravikObject* delegate, DravikObject* result, DravikObject** exception)
{
    void* params[] = {result};
    return dravik_runtime_invoke(dravik_class_get_method_from_name(AsyncClass("MeasureHandler"), "EndInvoke", 1), delegate, params, exception);
}

bool IsCompleted(DravikObject* result)
{
    // The getter is found on the interface, so it is invoked virtually to reach the implementation
    // in the result's own class.
    DravikClass* iface = CorlibClass("System", "IAsyncResult");
    DravikObject* box = dravik_runtime_invoke_virtual(dravik_class_get_method_from_name(iface, "get_IsCompleted", 0), result, nullptr, nullptr);
    return *static_cast<bool*>(dravik_object_unbox(box));
}

class AsyncCallTests : public DravikTest
{
protected:
    void SetUp() override
    {
        DravikTest::SetUp();
        // Every test starts with Measure held back, so one that does not care about the pending
        // state still has to release it.
        g_Release = false;
        g_CallbackCalls = 0;
        g_CallbackState = nullptr;
    }
};
} // namespace

TEST_F(AsyncCallTests, TheCallRunsOnThePoolWithItsValuesBoxedAndEndInvokeAnswers)
{
    DravikObject* measure = NewMeasure();
    DravikObject* callback =
        dravik_delegate_new(CorlibClass("System", "AsyncCallback"), nullptr, dravik_class_get_method_from_name(AsyncClass("Target"), "Done", 1));
    DravikObject* state = &dravik_string_new("state")->object;
    int32_t base = 40;
    DravikObject* result = Begin(measure, base, dravik_string_new("abc"), callback, state);
    ASSERT_NE(result, nullptr);
    // The call has not run yet: the variable's later value does not reach it.
    base = 1000;
    // Measure cannot return while g_Release is false, so this holds however the threads are
    // scheduled.
    EXPECT_FALSE(IsCompleted(result));
    g_Release = true;

    DravikObject* exception = nullptr;
    DravikObject* answer = End(measure, result, &exception);
    ASSERT_EQ(exception, nullptr);
    // 40 + 3; had the later value of the variable been used, the answer would be 1003.
    EXPECT_EQ(*static_cast<int32_t*>(dravik_object_unbox(answer)), 43);
    EXPECT_TRUE(IsCompleted(result));
    EXPECT_FALSE(g_RanOnMain.load());
    // EndInvoke waits for the call, not necessarily for its callback, so the test waits for the
    // counter before it reads the state.
    while (g_CallbackCalls.load() == 0)
        std::this_thread::yield();
    EXPECT_EQ(g_CallbackState, state);

    // A result can be ended only once; the second attempt raises.
    End(measure, result, &exception);
    ASSERT_NE(exception, nullptr);
    EXPECT_STREQ(dravik_class_get_name(exception->klass), "InvalidOperationException");
}

TEST_F(AsyncCallTests, EndInvokeRaisesWhatTheCallRaisedAndRefusesOtherCallsResults)
{
    // Nothing here looks at a pending call, so Measure is let through from the start.
    g_Release = true;
    DravikObject* measure = NewMeasure();
    int32_t base = 1;
    DravikObject* failing = Begin(measure, base, nullptr, nullptr, nullptr);
    DravikObject* exception = nullptr;
    End(measure, failing, &exception);
    ASSERT_NE(exception, nullptr);
    EXPECT_STREQ(dravik_class_get_name(exception->klass), "ArgumentNullException");

    DravikObject* other = NewMeasure();
    DravikObject* result = Begin(other, base, dravik_string_new("x"), nullptr, nullptr);
    // Both delegates have the same class and target method, so the refusal shows that a result
    // belongs to the delegate object that began it.
    End(measure, result, &exception);
    ASSERT_NE(exception, nullptr);
    EXPECT_STREQ(dravik_class_get_name(exception->klass), "ArgumentException");
    End(measure, nullptr, &exception);
    ASSERT_NE(exception, nullptr);
    EXPECT_STREQ(dravik_class_get_name(exception->klass), "ArgumentNullException");
    // The refused attempt did not use up the result: its own delegate can still end it. The slot
    // still holds the previous exception, so the null check also relies on the invoke clearing it.
    End(other, result, &exception);
    EXPECT_EQ(exception, nullptr);
}
