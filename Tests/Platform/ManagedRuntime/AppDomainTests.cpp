// The domain's unhandled-exception event: subscribers hear exceptions nobody
// caught, with the domain as sender, before the embedder's hook.
#include "Tests/Platform/ManagedRuntime/DravikTestSupport.h"

#include "Platform/ManagedRuntime/ClassLibrary/CorlibDelegates.h"

#include <string>
#include <vector>

namespace
{
// Static native functions stand in as managed listeners, are subscribed to the domain's event, and
// exceptions are then handed straight to dravik_unhandled_exception. Each listener and the hook
// append an entry to g_Heard, so one vector shows both who ran and in what order. The vector
// outlives a test, so SetUp empties it and the test empties it again between its rounds.
std::vector<std::string> g_Heard;

DravikObject* CurrentDomain()
{
    return dravik_runtime_invoke(dravik_class_get_method_from_name(CorlibClass("System", "AppDomain"), "get_CurrentDomain", 0), nullptr, nullptr,
                                 nullptr);
}

// Builds one entry from the event's two arguments. The getters return boxed values, so the boolean
// has to be unboxed. With the current domain as sender, the message "fatal" and a true flag, the
// entry is "domain fatal terminating".
void Heard(DravikObject* sender, DravikObject* args)
{
    DravikClass* argsClass = CorlibClass("System", "UnhandledExceptionEventArgs");
    DravikObject* exception = dravik_runtime_invoke(dravik_class_get_method_from_name(argsClass, "get_ExceptionObject", 0), args, nullptr, nullptr);
    DravikObject* terminating = dravik_runtime_invoke(dravik_class_get_method_from_name(argsClass, "get_IsTerminating", 0), args, nullptr, nullptr);
    g_Heard.push_back(std::string(sender == CurrentDomain() ? "domain " : "other ") + dravik_string_to_utf8(dravik_exception_get_message(exception)) +
                      (*static_cast<bool*>(dravik_object_unbox(terminating)) ? " terminating" : ""));
}

void HeardAndRaises(DravikObject*, DravikObject*)
{
    // Recorded before the raise, because nothing after the raise runs and the entry is the proof
    // that this listener was reached.
    g_Heard.push_back("raises");
    dravik_raise_exception(dravik_get_exception_invalid_operation("again"));
}

const DravikMethodDefinition kListenerMethods[] = {
    {"Heard", "System.Void", "System.Object,System.UnhandledExceptionEventArgs", kDravikMethodPublic | kDravikMethodStatic, DravikThunkFor<&Heard>},
    {"HeardAndRaises", "System.Void", "System.Object,System.UnhandledExceptionEventArgs", kDravikMethodPublic | kDravikMethodStatic,
     DravikThunkFor<&HeardAndRaises>},
};
const DravikClassDefinition kClasses[] = {
    {"Domains", "Listener", nullptr, kDravikClassPublic, sizeof(DravikObject), {}, kListenerMethods},
};

DravikObject* Handler(const char* method)
{
    // The static initialiser registers the image on the first call only; later calls go straight
    // to the lookup.
    static const bool registered = dravik_image_add_classes(dravik_image_register("AppDomainTests.dll"), kClasses);
    (void)registered;
    DravikClass* listener = dravik_class_from_name(dravik_image_loaded("AppDomainTests.dll"), "Domains", "Listener");
    // The listener methods are static, hence the null target. The lookup goes by name and
    // parameter count, so a listener must take exactly two parameters.
    return dravik_delegate_new(CorlibClass("System", "UnhandledExceptionEventHandler"), nullptr,
                               dravik_class_get_method_from_name(listener, method, 2));
}

void Subscribe(const char* accessor, DravikObject* handler)
{
    // A reference argument goes into the array as the object pointer itself, not as the address of
    // a variable holding it.
    void* params[] = {handler};
    dravik_runtime_invoke(dravik_class_get_method_from_name(CorlibClass("System", "AppDomain"), accessor, 1), CurrentDomain(), params, nullptr);
}

class AppDomainTests : public DravikTest
{
protected:
    void SetUp() override
    {
        DravikTest::SetUp();
        g_Heard.clear();
    }
};
} // namespace

TEST_F(AppDomainTests, SubscribersHearUnhandledExceptionsBeforeTheHookUntilTheyLeave)
{
    // Heard recognises the sender by comparing pointers, which works only if the getter returns
    // the same object each time.
    EXPECT_EQ(CurrentDomain(), CurrentDomain());
    DravikObject* heard = Handler("Heard");
    DravikObject* raises = Handler("HeardAndRaises");
    Subscribe("add_UnhandledException", heard);
    Subscribe("add_UnhandledException", raises);
    // A static local can be used inside the lambda without a capture, so the hook stays a
    // captureless function.
    static std::vector<std::string>* const heardList = &g_Heard;
    dravik_install_unhandled_exception_hook([](DravikObject*, void*) { heardList->push_back("hook"); }, nullptr);

    dravik_unhandled_exception(dravik_get_exception_invalid_operation("lost"));
    // A subscriber that raises ends the event; the hook still runs.
    EXPECT_EQ(g_Heard, (std::vector<std::string>{"domain lost", "raises", "hook"}));

    g_Heard.clear();
    // With the policy at 1 the arguments report a terminating exception, while the order of
    // listeners and hook stays the same. It goes back to 0 right after the call, before anything
    // is checked.
    dravik_runtime_unhandled_exception_policy_set(1);
    dravik_unhandled_exception(dravik_get_exception_invalid_operation("fatal"));
    dravik_runtime_unhandled_exception_policy_set(0);
    EXPECT_EQ(g_Heard, (std::vector<std::string>{"domain fatal terminating", "raises", "hook"}));

    g_Heard.clear();
    // Removal is given the very delegates that were added; afterwards only the hook is left to
    // hear the exception.
    Subscribe("remove_UnhandledException", raises);
    Subscribe("remove_UnhandledException", heard);
    dravik_unhandled_exception(dravik_get_exception_invalid_operation("alone"));
    dravik_install_unhandled_exception_hook(nullptr, nullptr);
    EXPECT_EQ(g_Heard, (std::vector<std::string>{"hook"}));
}
