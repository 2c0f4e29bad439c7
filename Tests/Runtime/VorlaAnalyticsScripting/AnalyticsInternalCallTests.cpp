// The analytics internal calls as script code reaches them: resolved by their
// full names with argument lists, raising the null-reference errors from
// managed code, and the handler's results when only the service is missing.
#include "Platform/ManagedRuntime/ClassLibrary/CorlibTypes.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Runtime/VorlaAnalytics/VorlaAnalytics.h"
#include "Scripts/Engine/EngineScriptClasses.h"
#include "Tests/Runtime/ScriptingBackend/ScriptingTestEnvironment.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// A script object of the event data or the handler: its native pointer first.
struct BoundScript
{
    DravikObject header;
    void* m_Ptr;
};

#define DATA_CALL(name) "VorlaEngine.Analytics.CustomEventData::" name
#define HANDLER_CALL(name) "VorlaEngine.Analytics.VorlaAnalyticsHandler::" name

// Each wrapper below makes a single internal call, resolved by its full name. kCallMethods
// publishes the wrappers as managed static methods, so that a test goes from Call through managed
// code to the internal call, and a raised error comes back as an exception object.
void Create(DravikObject* self, DravikString* name)
{
    VORLA_INTERNAL_CALL(void, DATA_CALL("InternalCreate(System.String)"), self, name);
}
void Destroy(DravikObject* self)
{
    VORLA_INTERNAL_CALL(void, DATA_CALL("InternalDestroy()"), self);
}
bool AddString(DravikObject* self, DravikString* key, DravikString* value)
{
    return VORLA_INTERNAL_CALL(bool, DATA_CALL("AddString(System.String,System.String)"), self, key, value);
}
bool AddBool(DravikObject* self, DravikString* key, bool value)
{
    return VORLA_INTERNAL_CALL(bool, DATA_CALL("AddBool(System.String,System.Boolean)"), self, key, value);
}
bool AddChar(DravikObject* self, DravikString* key, char16_t value)
{
    return VORLA_INTERNAL_CALL(bool, DATA_CALL("AddChar(System.String,System.Char)"), self, key, value);
}
bool AddInt64(DravikObject* self, DravikString* key, int64_t value)
{
    return VORLA_INTERNAL_CALL(bool, DATA_CALL("AddInt64(System.String,System.Int64)"), self, key, value);
}
bool AddDouble(DravikObject* self, DravikString* key, double value)
{
    return VORLA_INTERNAL_CALL(bool, DATA_CALL("AddDouble(System.String,System.Double)"), self, key, value);
}
void Bind(DravikObject* self)
{
    VORLA_INTERNAL_CALL(void, HANDLER_CALL("InternalCreate()"), self);
}
int32_t SendName(DravikObject* self, DravikString* name)
{
    return VORLA_INTERNAL_CALL(int32_t, HANDLER_CALL("SendCustomEventName(System.String)"), self, name);
}
int32_t SendData(DravikObject* self, DravikObject* data)
{
    // The resolved name gives the event's managed type, while the wrapper takes a plain object;
    // this lets the tests pass a Bound object in place of a real event.
    return VORLA_INTERNAL_CALL(int32_t, HANDLER_CALL("SendCustomEvent(VorlaEngine.Analytics.CustomEventData)"), self, data);
}
#undef DATA_CALL
#undef HANDLER_CALL

// Static, so the bound object travels as an ordinary first argument and can be null.
constexpr uint32_t kStatic = kDravikMethodPublic | kDravikMethodStatic;
// Return type and argument list must agree with the function behind the thunk in number, order and
// type. Call finds a method by its name and argument count, so the count here matters for the
// lookup too.
const DravikMethodDefinition kCallMethods[] = {
    {"Create", "System.Void", "System.Object,System.String", kStatic, DravikThunkFor<&Create>},
    {"Destroy", "System.Void", "System.Object", kStatic, DravikThunkFor<&Destroy>},
    {"AddString", "System.Boolean", "System.Object,System.String,System.String", kStatic, DravikThunkFor<&AddString>},
    {"AddBool", "System.Boolean", "System.Object,System.String,System.Boolean", kStatic, DravikThunkFor<&AddBool>},
    {"AddChar", "System.Boolean", "System.Object,System.String,System.Char", kStatic, DravikThunkFor<&AddChar>},
    {"AddInt64", "System.Boolean", "System.Object,System.String,System.Int64", kStatic, DravikThunkFor<&AddInt64>},
    {"AddDouble", "System.Boolean", "System.Object,System.String,System.Double", kStatic, DravikThunkFor<&AddDouble>},
    {"Bind", "System.Void", "System.Object", kStatic, DravikThunkFor<&Bind>},
    {"SendName", "System.Int32", "System.Object,System.String", kStatic, DravikThunkFor<&SendName>},
    {"SendData", "System.Int32", "System.Object,System.Object", kStatic, DravikThunkFor<&SendData>},
};
// The offset comes from BoundScript itself, so the managed field and the C++ member name the same
// memory: the internal calls keep their native pointer there and the tests read it.
const DravikFieldDefinition kBoundFields[] = {
    {"m_Ptr", "System.IntPtr", offsetof(BoundScript, m_Ptr), kDravikFieldFamily},
};
// Calls has static methods alone and needs no more than the object header. Bound has the size of
// BoundScript, so that a new object has room for m_Ptr.
const DravikClassDefinition kTestClasses[] = {
    {"AnalyticsCallTests", "Calls", nullptr, kDravikClassPublic, sizeof(DravikObject), {}, kCallMethods},
    {"AnalyticsCallTests", "Bound", nullptr, kDravikClassPublic, sizeof(BoundScript), kBoundFields},
};

DravikClass* TestClass(const char* name)
{
    // The function-local static registers the classes on the first call and not again, however
    // many tests ask for a class.
    static const bool registered = dravik_image_add_classes(dravik_image_register("AnalyticsCallTests.dll"), kTestClasses);
    (void)registered;
    return dravik_class_from_name(dravik_image_loaded("AnalyticsCallTests.dll"), "AnalyticsCallTests", name);
}

// The outcome of one managed call. A raised exception leaves no result to unbox, so tests check
// the exception before calling Int or Bool, which read the boxed value without a check of their
// own.
struct Outcome
{
    DravikObject* result;
    DravikObject* exception;

    std::string Message() const
    {
        return exception != nullptr ? ScriptingTests::Utf8(reinterpret_cast<ScriptingObjectPtr>(reinterpret_cast<CorlibException*>(exception)->message)) : "";
    }
    std::string Kind() const { return exception != nullptr ? dravik_class_get_name(dravik_object_get_class(exception)) : ""; }
    int32_t Int() const { return *static_cast<int32_t*>(dravik_object_unbox(result)); }
    bool Bool() const { return *static_cast<bool*>(dravik_object_unbox(result)); }
};

// The call as script code makes it.
Outcome Call(const char* method, std::initializer_list<void*> arguments)
{
    DravikMethod* found = dravik_class_get_method_from_name(TestClass("Calls"), method, static_cast<int>(arguments.size()));
    EXPECT_NE(found, nullptr) << method;
    DravikObject* exception = nullptr;
    // Reference arguments are passed as the object pointers themselves and value arguments as the
    // address of the value, which is why the tests hand in &flag or &minusOne. The cast is needed
    // because an initializer list has constant elements.
    DravikObject* result = dravik_runtime_invoke(found, nullptr, const_cast<void**>(arguments.begin()), &exception);
    return {result, exception};
}

BoundScript* NewBound()
{
    return reinterpret_cast<BoundScript*>(dravik_object_new(TestClass("Bound")));
}
} // namespace

TEST(AnalyticsInternalCalls, EveryAddWithoutItsEventRaisesAndNothingIsAdded)
{
    BoundScript* data = NewBound();
    DravikString* key = dravik_string_new("k");
    DravikString* text = dravik_string_new("v");
    bool flag = true;
    char16_t letter = u'x';
    int64_t wide = -1;
    double number = 0.5;
    // Before any event, after the event was destroyed, and with no object at all.
    for (const char* stage : {"unbound", "destroyed", "null"})
    {
        // The order of the stages matters: "unbound" needs an object on which Create has not run,
        // and "destroyed" then uses the same object for a full create and destroy.
        SCOPED_TRACE(stage);
        if (std::string(stage) == "destroyed")
        {
            ASSERT_EQ(Call("Create", {&data->header, dravik_string_new("e")}).exception, nullptr);
            ASSERT_NE(data->m_Ptr, nullptr);
            ASSERT_EQ(Call("Destroy", {&data->header}).exception, nullptr);
            // Destroy has to clear the pointer. The later adds see null and raise, where a stale
            // pointer would lead them into freed memory.
            EXPECT_EQ(data->m_Ptr, nullptr);
        }
        DravikObject* self = std::string(stage) == "null" ? nullptr : &data->header;
        const std::pair<const char*, void*> adds[] = {
            {"AddString", text}, {"AddBool", &flag}, {"AddChar", &letter}, {"AddInt64", &wide}, {"AddDouble", &number}};
        for (const auto& [method, value] : adds)
        {
            const Outcome outcome = Call(method, {self, key, value});
            EXPECT_EQ(outcome.Kind(), "NullReferenceException") << method;
            EXPECT_EQ(outcome.Message(), "UserCustomEvent has already been destroyed") << method;
        }
    }
    // Destroying twice, or nothing, is no error.
    EXPECT_EQ(Call("Destroy", {&data->header}).exception, nullptr);
    EXPECT_EQ(Call("Destroy", {nullptr}).exception, nullptr);
}

TEST(AnalyticsInternalCalls, TheSendsTestTheirArgumentsBeforeTheService)
{
    // No analytics manager: the handler stays unbound.
    BoundScript* handler = NewBound();
    ASSERT_EQ(Call("Bind", {&handler->header}).exception, nullptr);
    EXPECT_EQ(handler->m_Ptr, nullptr);
    BoundScript* data = NewBound();
    ASSERT_EQ(Call("Create", {&data->header, dravik_string_new("e")}).exception, nullptr);
    // An event object on which Create was not called: not null itself, but without a native event.
    // SendData treats it like a null argument.
    BoundScript* empty = NewBound();

    struct Case
    {
        const char* method;
        DravikObject* self;
        void* argument;
        const char* raised;
    };
    // A null handler and an unbound one give the same result. When the argument is bad, that error
    // wins over the missing service; when the argument is good, the call raises nothing and
    // returns the no-service code.
    const Case cases[] = {
        {"SendName", &handler->header, nullptr, "customEventName is null"},
        {"SendName", nullptr, nullptr, "customEventName is null"},
        {"SendName", &handler->header, dravik_string_new("named"), nullptr},
        {"SendName", nullptr, dravik_string_new("named"), nullptr},
        // The event is tested first, even on an unbound handler.
        {"SendData", nullptr, nullptr, "UserCustomEvent is null"},
        {"SendData", &handler->header, &empty->header, "UserCustomEvent is null"},
        {"SendData", &handler->header, &data->header, nullptr},
        {"SendData", nullptr, &data->header, nullptr},
    };
    for (const Case& c : cases)
    {
        const Outcome outcome = Call(c.method, {c.self, c.argument});
        if (c.raised != nullptr)
        {
            EXPECT_EQ(outcome.Kind(), "NullReferenceException") << c.method << " " << c.raised;
            EXPECT_EQ(outcome.Message(), c.raised);
        }
        else
        {
            ASSERT_EQ(outcome.exception, nullptr) << outcome.Message();
            EXPECT_EQ(outcome.Int(), VorlaEngine::Analytics::kAnalyticsResultNoService) << c.method;
        }
    }

    // A live event takes its parameters through the same resolution.
    DravikString* key = dravik_string_new("k");
    // The first add returns true and the second, with the same key, returns false without an
    // exception, so a repeated key is an ordinary result and the count stays at 1.
    int64_t minusOne = -1;
    Outcome added = Call("AddInt64", {&data->header, key, &minusOne});
    ASSERT_EQ(added.exception, nullptr) << added.Message();
    EXPECT_TRUE(added.Bool());
    added = Call("AddInt64", {&data->header, key, &minusOne});
    ASSERT_EQ(added.exception, nullptr);
    EXPECT_FALSE(added.Bool());
    // m_Ptr points straight at the native event, so it can be inspected from here without another
    // internal call.
    EXPECT_EQ(static_cast<VorlaEngine::Analytics::UserCustomEvent*>(data->m_Ptr)->GetParameterCount(), 1u);
    EXPECT_EQ(Call("Destroy", {&data->header}).exception, nullptr);
}
