// The two notifications' script side as native code raises them through the
// connect module's record: subscribers in subscription order, none at all,
// one that fails, and the delegate types' asynchronous pair.
#include "Scripts/Analytics/ConnectModuleScripts.h"

#include "Platform/ManagedRuntime/ClassLibrary/CorlibDelegates.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Runtime/Scripting/ModuleScriptingClasses.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Scripts/Analytics/AnalyticsScriptClasses.h"
#include "Tests/Runtime/ScriptingBackend/ScriptingTestEnvironment.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

using namespace VorlaAnalyticsScripts;

namespace
{
// What the subscribers were called with, in call order.
std::vector<std::string> s_Calls;
// Written by First and Updated, to tell whether a call ran on the test's thread or another one.
std::thread::id s_LastThread;

// Records all four arguments, so swapped or truncated values show in the text. The flag prints as
// 0 or 1: state 3, id -9, elapsed 1234 and false give "first 3 -9 1234 0".
void First(int32_t state, int64_t id, int64_t elapsed, bool changed)
{
    s_Calls.push_back("first " + std::to_string(state) + " " + std::to_string(id) + " " + std::to_string(elapsed) + " " +
                      std::to_string(changed));
    s_LastThread = std::this_thread::get_id();
}

void Second(int32_t state, int64_t, int64_t, bool)
{
    s_Calls.push_back("second " + std::to_string(state));
}

// The call is recorded before the exception is raised, so s_Calls proves that the subscriber was
// reached.
void Failing(int32_t, int64_t, int64_t, bool)
{
    s_Calls.push_back("failing");
    dravik_raise_exception(dravik_get_exception_invalid_operation("subscriber failed"));
}

void Updated()
{
    s_Calls.push_back("updated");
    s_LastThread = std::this_thread::get_id();
}

void FailingUpdated()
{
    s_Calls.push_back("failing updated");
    dravik_raise_exception(dravik_get_exception_invalid_operation("subscriber failed"));
}

// The parameter types in order, as the method table needs them. They must agree with the C++
// subscribers' parameters; the enum state arrives there as an int32_t.
constexpr const char* kSession = "VorlaEngine.Analytics.AnalyticsSessionState,System.Int64,System.Int64,System.Boolean";
// Static methods need no instance, which is why the handlers below are created with a null target.
constexpr uint32_t kStatic = kDravikMethodPublic | kDravikMethodStatic;
const DravikMethodDefinition kSubscriberMethods[] = {
    {"First", "System.Void", kSession, kStatic, DravikThunkFor<&First>},
    {"Second", "System.Void", kSession, kStatic, DravikThunkFor<&Second>},
    {"Failing", "System.Void", kSession, kStatic, DravikThunkFor<&Failing>},
    {"Updated", "System.Void", "", kStatic, DravikThunkFor<&Updated>},
    {"FailingUpdated", "System.Void", "", kStatic, DravikThunkFor<&FailingUpdated>},
};
// The subscribers hold no instance data, so the class is just the size of the object header.
const DravikClassDefinition kSubscriberClasses[] = {
    {"ConnectModuleTests", "Subscribers", nullptr, kDravikClassPublic, sizeof(DravikObject), {}, kSubscriberMethods},
};
// The same name is used to register the image, to look up its class and to list it for the
// MonoManager, so all three must stay in step.
constexpr const char* kSubscriberAssembly = "ConnectModuleTests.dll";

DravikClass* ConnectClass(const char* nameSpace, const char* name)
{
    return dravik_class_from_name(dravik_image_loaded(kVorlaConnectModuleAssembly), nameSpace, name);
}

DravikClass* SessionInfo()
{
    return ConnectClass("VorlaEngine.Analytics", "AnalyticsSessionInfo");
}

DravikClass* RemoteSettings()
{
    return ConnectClass("VorlaEngine", "RemoteSettings");
}

// Builds a new delegate on each call. Delegates compare by target and method, so a second one for
// the same method can remove the first from an event. The method is found by name, with -1 leaving
// its parameter count open.
DravikObject* SessionHandler(const char* method)
{
    DravikClass* subscribers = dravik_class_from_name(dravik_image_loaded(kSubscriberAssembly), "ConnectModuleTests", "Subscribers");
    // The slash in the type name selects a delegate type nested in AnalyticsSessionInfo.
    return dravik_delegate_new(ConnectClass("VorlaEngine.Analytics", "AnalyticsSessionInfo/SessionStateChanged"), nullptr,
                               dravik_class_get_method_from_name(subscribers, method, -1));
}

// The counterpart for the parameterless update event. Its delegate type differs from the session
// one, so the two kinds of handler cannot be exchanged.
DravikObject* UpdatedHandler(const char* method)
{
    DravikClass* subscribers = dravik_class_from_name(dravik_image_loaded(kSubscriberAssembly), "ConnectModuleTests", "Subscribers");
    return dravik_delegate_new(ConnectClass("VorlaEngine", "RemoteSettings/UpdatedEventHandler"), nullptr,
                               dravik_class_get_method_from_name(subscribers, method, -1));
}

// The event's add or remove accessor, as a script reaches it.
DravikObject* Change(DravikClass* klass, const char* accessor, DravikObject* handler)
{
    void* arguments[] = {handler};
    DravikObject* error = nullptr;
    // The accessors are static, hence the null instance. An exception from the accessor is
    // returned to the caller, and null means that the change was made.
    dravik_runtime_invoke(dravik_class_get_method_from_name(klass, accessor, 1), nullptr, arguments, &error);
    return error;
}

// A missing error gives an empty text, so comparing with the expected message also fails when
// nothing was raised.
std::string Message(ScriptingExceptionPtr error)
{
    return error ? dravik_string_to_utf8(dravik_exception_get_message(reinterpret_cast<DravikObject*>(error))) : "";
}

class ConnectModuleScriptsTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        LogCapture quiet;
        RegisterAnalyticsScriptClasses();
        // The static initializer adds the classes once per process, even if the suite is set up
        // again.
        static const bool added = dravik_image_add_classes(dravik_image_register(kSubscriberAssembly), kSubscriberClasses);
        (void)added;
        // Both the module's and the subscribers' assemblies are named here, so their images are
        // registered first.
        ScriptingTests::ReplaceMonoManager({"VorlaEngine.dll", "VorlaEngine.CoreModule.dll", kVorlaConnectModuleAssembly, kSubscriberAssembly});
        GetVorlaConnectScriptingClasses();
    }
    static void TearDownTestSuite()
    {
        LogCapture quiet;
        // The replaced manager is global state, so suites that run later get the standard one
        // back.
        ScriptingTests::RestoreStandardMonoManager();
    }
    void SetUp() override { s_Calls.clear(); }
    // The events are static and keep their subscribers between tests. Removing a handler that is
    // not subscribed changes nothing, so the whole set can be removed whatever the test added. One
    // removal takes away one subscription, which is enough because no test leaves the same method
    // subscribed twice.
    void TearDown() override
    {
        for (const char* method : {"First", "Second", "Failing"})
            Change(SessionInfo(), "remove_sessionStateChanged", SessionHandler(method));
        for (const char* method : {"Updated", "FailingUpdated"})
            Change(RemoteSettings(), "remove_Updated", UpdatedHandler(method));
    }
};
} // namespace

TEST_F(ConnectModuleScriptsTest, WithoutSubscribersBothRaisesDoNothing)
{
    ScriptingExceptionPtr error = nullptr;
    // The same error variable serves both raises and has to stay null through each.
    VorlaConnectScriptingClasses::CallSessionStateChanged(1, 5, 6, true, &error);
    EXPECT_EQ(error, nullptr);
    ScriptingInvocation update(GetVorlaConnectScriptingClasses().callOnUpdate);
    update.Invoke(&error);
    EXPECT_EQ(error, nullptr);
    EXPECT_TRUE(s_Calls.empty());
}

TEST_F(ConnectModuleScriptsTest, SubscribersRunInSubscriptionOrderUntilOneFails)
{
    // Second is subscribed before First, so the expected order can come from the subscriptions
    // alone and not from the names or the method table.
    ASSERT_EQ(Change(SessionInfo(), "add_sessionStateChanged", SessionHandler("Second")), nullptr);
    ASSERT_EQ(Change(SessionInfo(), "add_sessionStateChanged", SessionHandler("First")), nullptr);
    VorlaConnectScriptingClasses::CallSessionStateChanged(3, -9, 1234, false);
    EXPECT_EQ(s_Calls, (std::vector<std::string>{"second 3", "first 3 -9 1234 0"}));

    // A failing subscriber ends the raise; its error reaches the caller.
    s_Calls.clear();
    // Second is taken out and added again behind Failing, making the order First, Failing, Second.
    // Second is then missing from the calls because the failure stopped the raise.
    Change(SessionInfo(), "remove_sessionStateChanged", SessionHandler("Second"));
    Change(SessionInfo(), "add_sessionStateChanged", SessionHandler("Failing"));
    Change(SessionInfo(), "add_sessionStateChanged", SessionHandler("Second"));
    ScriptingExceptionPtr error = nullptr;
    VorlaConnectScriptingClasses::CallSessionStateChanged(1, 2, 3, true, &error);
    EXPECT_EQ(Message(error), "subscriber failed");
    EXPECT_EQ(s_Calls, (std::vector<std::string>{"first 1 2 3 1", "failing"}));

    s_Calls.clear();
    Change(RemoteSettings(), "add_Updated", UpdatedHandler("FailingUpdated"));
    Change(RemoteSettings(), "add_Updated", UpdatedHandler("Updated"));
    ScriptingInvocation update(GetVorlaConnectScriptingClasses().callOnUpdate);
    // The failure is meant to come back through the error argument, so the invocation is told not
    // to log it.
    update.logException = false;
    // error still holds the session event's exception and is cleared, so the message checked next
    // can belong to this invocation alone.
    error = nullptr;
    update.Invoke(&error);
    EXPECT_EQ(Message(error), "subscriber failed");
    EXPECT_EQ(s_Calls, (std::vector<std::string>{"failing updated"}));
    // With the failing handler gone, the same invocation reaches Updated, which shows that the
    // earlier failure did not drop the remaining subscriber.
    Change(RemoteSettings(), "remove_Updated", UpdatedHandler("FailingUpdated"));
    s_Calls.clear();
    update.Invoke(&error);
    EXPECT_EQ(s_Calls, (std::vector<std::string>{"updated"}));
}

// A handler of another delegate type is refused and the event keeps its subscribers.
TEST_F(ConnectModuleScriptsTest, AHandlerOfAnotherTypeIsRefused)
{
    Change(RemoteSettings(), "add_Updated", UpdatedHandler("Updated"));
    // The accessor casts its argument to the session delegate type. The cast fails on an update
    // handler, and Change hands back the resulting exception.
    DravikObject* error = Change(SessionInfo(), "add_sessionStateChanged", UpdatedHandler("Updated"));
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(dravik_class_get_full_name(dravik_object_get_class(error)), "System.InvalidCastException");
    // Raising the session event afterwards calls nobody, so the refused handler was not stored.
    VorlaConnectScriptingClasses::CallSessionStateChanged(1, 2, 3, true);
    EXPECT_TRUE(s_Calls.empty());
}

// BeginInvoke queues the call on the thread pool with its arguments boxed;
// EndInvoke waits for it.
TEST_F(ConnectModuleScriptsTest, TheAsynchronousPairRunsTheCallOnThePool)
{
    DravikObject* session = SessionHandler("First");
    DravikClass* sessionClass = dravik_object_get_class(session);
    int32_t state = 2;
    int64_t id = 77, elapsed = 600000;
    bool changed = true;
    // Value arguments are passed by address, so these variables must live through the call. The
    // two nulls at the end are the callback and the state object that BeginInvoke takes after the
    // delegate's own parameters.
    void* beginArguments[] = {&state, &id, &elapsed, &changed, nullptr, nullptr};
    DravikObject* error = nullptr;
    // Six arguments: the delegate's four, the callback and the state object.
    DravikObject* pending = dravik_runtime_invoke(dravik_class_get_method_from_name(sessionClass, "BeginInvoke", 6), session, beginArguments, &error);
    ASSERT_EQ(error, nullptr);
    ASSERT_NE(pending, nullptr);
    void* endArguments[] = {pending};
    // EndInvoke is called on the same delegate that began the call. s_Calls and s_LastThread are
    // read after it returns, when the pool thread has finished writing them.
    dravik_runtime_invoke(dravik_class_get_method_from_name(sessionClass, "EndInvoke", 1), session, endArguments, &error);
    EXPECT_EQ(error, nullptr);
    EXPECT_EQ(s_Calls, (std::vector<std::string>{"first 2 77 600000 1"}));
    EXPECT_NE(s_LastThread, std::this_thread::get_id());

    DravikObject* updated = UpdatedHandler("Updated");
    DravikClass* updatedClass = dravik_object_get_class(updated);
    // This delegate has no parameters of its own, so just the callback and the state object
    // remain.
    void* updatedBegin[] = {nullptr, nullptr};
    pending = dravik_runtime_invoke(dravik_class_get_method_from_name(updatedClass, "BeginInvoke", 2), updated, updatedBegin, &error);
    ASSERT_NE(pending, nullptr);
    void* updatedEnd[] = {pending};
    dravik_runtime_invoke(dravik_class_get_method_from_name(updatedClass, "EndInvoke", 1), updated, updatedEnd, &error);
    EXPECT_EQ(error, nullptr);
    // The session call from the first half is still in the list, so the last entry is the one to
    // check.
    EXPECT_EQ(s_Calls.back(), "updated");
}
