/*
 * Checks how native functions registered as internal calls are found again from the signature
 * strings callers use, and what a call with no registration does. The first test fills the
 * runtime's table through dravik_add_internal_call and looks names up in several spellings. The
 * second goes through a small class whose method body asks for a name that was not added, and
 * reads the exception that comes out of the invoke.
 */
#include "Tests/Platform/ManagedRuntime/DravikTestSupport.h"

namespace
{
int32_t GetAnswer()
{
    return 42;
}
int32_t GetOther()
{
    return 7;
}

using InternalCallTests = DravikTest;

TEST_F(InternalCallTests, RegisteredNamesResolveFromCallerSignatures)
{
    // Registered without a parameter list, so the name answers for whatever list a caller appends;
    // the next one carries its list and matches only that exact text.
    dravik_add_internal_call("ICallTests.Thing::get_answer", reinterpret_cast<const void*>(&GetAnswer), "int32_t (*)()");
    dravik_add_internal_call("ICallTests.Thing::Exact(System.Int32)", reinterpret_cast<const void*>(&GetOther), "int32_t (*)(int32_t)");

    struct Case
    {
        const char* signature;
        const void* expected;
    };
    const Case cases[] = {
        {"ICallTests.Thing::get_answer", reinterpret_cast<const void*>(&GetAnswer)},
        {"ICallTests.Thing::get_answer()", reinterpret_cast<const void*>(&GetAnswer)},
        {"ICallTests.Thing::get_answer(VorlaEngine.Vector3&,System.Int32)", reinterpret_cast<const void*>(&GetAnswer)},
        {"ICallTests.Thing::Exact(System.Int32)", reinterpret_cast<const void*>(&GetOther)},
        {"ICallTests.Thing::Exact(System.Single)", nullptr},
        {"ICallTests.Thing::Exact", nullptr},
        {"ICallTests.Thing::get_answe", nullptr},
        {"ICallTests.Thing::missing()", nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dravik_lookup_internal_call(c.signature), c.expected) << c.signature;
    // A lower bound, so registrations made elsewhere in the process do not upset the test.
    EXPECT_GE(dravik_internal_call_count(), 2u);
    auto fn = reinterpret_cast<int32_t (*)()>(dravik_lookup_internal_call("ICallTests.Thing::get_answer()"));
    EXPECT_EQ(fn(), 42);
}

void ResolveMissing()
{
    // Nothing registers this name, so the resolve raises instead of returning, and the full
    // signature becomes the message.
    dravik_resolve_internal_call("ICallTests.Thing::Unregistered(System.String)");
}

const DravikMethodDefinition kMethods[] = {
    {"Unregistered", "System.Void", "", kDravikMethodPublic | kDravikMethodStatic, DravikThunkFor<&ResolveMissing>},
};
const DravikClassDefinition kClasses[] = {
    {"ICallTests", "Thing", nullptr, kDravikClassPublic, sizeof(DravikObject), {}, kMethods},
};

TEST_F(InternalCallTests, AnUnregisteredCallRaisesMissingMethodWithTheSignature)
{
    DravikImage* image = dravik_image_register("ICallTests.dll");
    dravik_image_add_classes(image, kClasses);
    DravikClass* k = dravik_class_from_name(image, "ICallTests", "Thing");
    DravikObject* exception = nullptr;
    // The slot receives the exception raised inside the method body; with null there it would keep
    // unwinding into the test.
    dravik_runtime_invoke(dravik_class_get_method_from_name(k, "Unregistered", 0), nullptr, nullptr, &exception);
    ASSERT_NE(exception, nullptr);
    EXPECT_EQ(exception->klass, CorlibClass("System", "MissingMethodException"));
    EXPECT_EQ(Utf8(&dravik_exception_get_message(exception)->object), "ICallTests.Thing::Unregistered(System.String)");
}
} // namespace
