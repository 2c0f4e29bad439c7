// The asynchronous pair on delegates shaped as notifications are: a void
// delegate of an enumeration, two 64-bit integers and a boolean, combined
// from two subscribers, and a void delegate without parameters. Both
// subscribers run on the pool in subscription order with the boxed values.

#include "Tests/Platform/ManagedRuntime/ClassLibraryCalls.h"

#include "Platform/ManagedRuntime/ClassLibrary/CorlibDelegates.h"

#include <atomic>
#include <mutex>
#include <thread>

namespace
{
// Static native listeners are wrapped in two delegate classes, started with BeginInvoke and waited
// for with EndInvoke. Each listener reports through Record, which adds the kind of thread it ran
// on, so the list shows values, order and thread together. Pool threads write the list while the
// test thread reads it, so g_Lock guards both sides. The callback only bumps an atomic counter,
// which the test polls separately.
std::mutex g_Lock;
std::vector<std::string> g_Calls;
std::atomic<int> g_Callbacks{0};

void Record(const std::string& call)
{
    std::lock_guard<std::mutex> lock(g_Lock);
    // The thread is asked for here, in the listener's own call, so the suffix names the thread
    // that ran the listener.
    g_Calls.push_back(call + (dravik_thread_is_main() ? " on main" : " on pool"));
}

// Writes out all four arguments, so a value lost or swapped on the way shows in the text: 3,
// 9000000000, -5 and true give "first 3 9000000000 -5 changed". The enumeration arrives as a plain
// 32-bit integer.
void First(int32_t state, int64_t id, int64_t elapsed, bool changed)
{
    Record("first " + std::to_string(state) + " " + std::to_string(id) + " " + std::to_string(elapsed) + (changed ? " changed" : " same"));
}
// Has to share First's parameter list to be combined with it, though it records only the first two
// values.
void Second(int32_t state, int64_t id, int64_t, bool)
{
    Record("second " + std::to_string(state) + " " + std::to_string(id));
}
void Updated()
{
    Record("updated");
}
void Done(DravikObject*)
{
    g_Callbacks.fetch_add(1);
}

// Serves both delegate classes: it never looks at the arguments, so it fits four parameters as
// well as none.
DravikObject* InvokeBody(const DravikMethod*, void* target, void** args)
{
    return dravik_delegate_invoke(static_cast<DravikObject*>(target), args, nullptr);
}

constexpr uint32_t kSlot = kDravikMethodPublic | kDravikMethodVirtual | kDravikMethodNewSlot;
// BeginInvoke repeats Invoke's parameters and adds the callback and the state. The test finds
// these methods by the same type names, so a signature changed here must be changed there too.
const DravikMethodDefinition kStateChangedMethods[] = {
    {"Invoke", "System.Void", "Notify.State,System.Int64,System.Int64,System.Boolean", kSlot, InvokeBody},
    {"BeginInvoke", "System.IAsyncResult", "Notify.State,System.Int64,System.Int64,System.Boolean,System.AsyncCallback,System.Object", kSlot,
     &dravik_delegate_begin_invoke},
    {"EndInvoke", "System.Void", "System.IAsyncResult", kSlot, &dravik_delegate_end_invoke},
};
const DravikMethodDefinition kUpdatedMethods[] = {
    {"Invoke", "System.Void", "", kSlot, InvokeBody},
    {"BeginInvoke", "System.IAsyncResult", "System.AsyncCallback,System.Object", kSlot, &dravik_delegate_begin_invoke},
    {"EndInvoke", "System.Void", "System.IAsyncResult", kSlot, &dravik_delegate_end_invoke},
};
constexpr uint32_t kStatic = kDravikMethodPublic | kDravikMethodStatic;
const DravikMethodDefinition kListenerMethods[] = {
    {"First", "System.Void", "Notify.State,System.Int64,System.Int64,System.Boolean", kStatic, DravikThunkFor<&First>},
    {"Second", "System.Void", "Notify.State,System.Int64,System.Int64,System.Boolean", kStatic, DravikThunkFor<&Second>},
    {"Updated", "System.Void", "", kStatic, DravikThunkFor<&Updated>},
    {"Done", "System.Void", "System.IAsyncResult", kStatic, DravikThunkFor<&Done>},
};
constexpr uint32_t kLiteral = kDravikFieldPublic | kDravikFieldStatic | kDravikFieldLiteral;
const DravikFieldDefinition kStateFields[] = {
    {"Started", "Notify.State", 0, kLiteral, {}, 1},
    {"Resumed", "Notify.State", 0, kLiteral, {}, 3},
};
constexpr uint32_t kSealed = kDravikClassPublic | kDravikClassSealed;
const DravikClassDefinition kClasses[] = {
    {"Notify", "State", "System.Enum", kSealed, 0, kStateFields},
    {"Notify", "StateChanged", "System.MulticastDelegate", kSealed, sizeof(CorlibDelegate), {}, kStateChangedMethods},
    {"Notify", "Updated", "System.MulticastDelegate", kSealed, sizeof(CorlibDelegate), {}, kUpdatedMethods},
    {"Notify", "Listener", nullptr, kDravikClassPublic, sizeof(DravikObject), {}, kListenerMethods},
};

DravikClass* Class(const char* name)
{
    // The image is registered by the first call only; each call then looks its class up by name.
    static const bool registered = dravik_image_add_classes(dravik_image_register("AsyncNotificationTests.dll"), kClasses);
    (void)registered;
    return dravik_class_from_name(dravik_image_loaded("AsyncNotificationTests.dll"), "Notify", name);
}

// The count must equal the listener's number of parameters, 4 for First and Second and 0 for
// Updated, because the lookup uses it along with the name.
DravikObject* Subscriber(const char* delegateClass, const char* method, int count)
{
    return dravik_delegate_new(Class(delegateClass), nullptr, dravik_class_get_method_from_name(Class("Listener"), method, count));
}

// Returns a copy taken under the lock, so the caller can compare it without holding the lock.
std::vector<std::string> Calls()
{
    std::lock_guard<std::mutex> lock(g_Lock);
    return g_Calls;
}

class AsyncNotificationTests : public DravikTest
{
protected:
    void SetUp() override
    {
        DravikTest::SetUp();
        std::lock_guard<std::mutex> lock(g_Lock);
        g_Calls.clear();
        g_Callbacks = 0;
    }
};
} // namespace

TEST_F(AsyncNotificationTests, CombinedSubscribersRunOnThePoolInOrderAndEndInvokeAnswersNothing)
{
    // The combined delegate is begun once and runs both listeners, in the order they are given
    // here.
    DravikObject* both = dravik_delegate_combine(Subscriber("StateChanged", "First", 4), Subscriber("StateChanged", "Second", 4));
    DravikObject* callback = dravik_delegate_new(CorlibClass("System", "AsyncCallback"), nullptr, dravik_class_get_method_from_name(Class("Listener"), "Done", 1));
    int32_t state = 3;
    // 9000000000 does not fit in 32 bits and -5 needs its sign, so a value cut short or widened
    // wrongly on the way would change the recorded text.
    int64_t id = 9000000000LL, elapsed = -5;
    bool changed = true;
    DravikObject* stateObject = &dravik_string_new("token")->object;
    // Value types are passed by address, while the callback and the state are references and go in
    // as their own pointers.
    void* args[] = {&state, &id, &elapsed, &changed, callback, stateObject};
    DravikObject* exception = nullptr;
    DravikObject* result = dravik_runtime_invoke(FindMethod(Class("StateChanged"), "BeginInvoke",
                                                            {"Notify.State", "System.Int64", "System.Int64", "System.Boolean", "System.AsyncCallback", "System.Object"}),
                                                 both, args, &exception);
    ASSERT_EQ(exception, nullptr);
    ASSERT_NE(result, nullptr);
    state = 0, id = 0;   // the call took the values, not the variables
    void* endArgs[] = {result};
    // A void EndInvoke has no answer to box, so null is the expected result and only the exception
    // slot tells success from failure. Both listeners have finished by the time it returns, which
    // is why the list is read next without further waiting.
    EXPECT_EQ(dravik_runtime_invoke(FindMethod(Class("StateChanged"), "EndInvoke", {"System.IAsyncResult"}), both, endArgs, &exception), nullptr);
    EXPECT_EQ(exception, nullptr);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"first 3 9000000000 -5 changed on pool", "second 3 9000000000 on pool"}));
    // The wait is bounded: if the callback never comes, the loop ends and the next check fails
    // instead of the test hanging.
    for (int spins = 0; g_Callbacks.load() == 0 && spins < 100000000; ++spins)
        std::this_thread::yield();
    // One callback for the whole call, not one for each of the two combined listeners.
    EXPECT_EQ(g_Callbacks.load(), 1);
    DravikClass* iface = CorlibClass("System", "IAsyncResult");
    // Compares pointers: the state comes back as the same object that was passed in.
    EXPECT_EQ(dravik_runtime_invoke_virtual(dravik_class_get_method_from_name(iface, "get_AsyncState", 0), result, nullptr, nullptr), stateObject);

    // Without parameters, without a callback.
    DravikObject* updated = Subscriber("Updated", "Updated", 0);
    // The callback and the state are still parameters of BeginInvoke when unused, so two null
    // entries are needed rather than an empty array.
    void* noCallback[] = {nullptr, nullptr};
    DravikObject* second = dravik_runtime_invoke(FindMethod(Class("Updated"), "BeginInvoke", {"System.AsyncCallback", "System.Object"}), updated,
                                                 noCallback, &exception);
    ASSERT_EQ(exception, nullptr);
    void* secondEnd[] = {second};
    dravik_runtime_invoke(FindMethod(Class("Updated"), "EndInvoke", {"System.IAsyncResult"}), updated, secondEnd, &exception);
    EXPECT_EQ(exception, nullptr);
    // EndInvoke has returned, so the listener's entry is already the last one in the list.
    EXPECT_EQ(Calls().back(), "updated on pool");
}
