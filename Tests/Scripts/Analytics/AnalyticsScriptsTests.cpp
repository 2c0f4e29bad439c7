// The script side of custom events on the managed runtime, over the real
// analytics internal calls and a service whose connect client records what
// it queues: the name check, the two send paths, each kind of dictionary
// value as it arrives in the event, the refusals and the bindings' releases.
#include "Scripts/Analytics/AnalyticsScripts.h"

#include "Platform/ManagedRuntime/ClassLibrary/CorlibCollections.h"
#include "Platform/ManagedRuntime/ClassLibrary/CorlibDecimal.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Runtime/CloudWebServices/CloudEventInfo.h"
#include "Runtime/Scripting/InternalCalls.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Runtime/VorlaAnalytics/VorlaAnalytics.h"
#include "Runtime/VorlaConnect/ConfigHandler.h"
#include "Runtime/VorlaAnalytics/VorlaAnalyticsBindings.h"
#include "Runtime/VorlaConnect/VorlaConnectClient.h"
#include "Scripts/Analytics/AnalyticsScriptClasses.h"
#include "Tests/Runtime/ScriptingBackend/ScriptingTestEnvironment.h"
#include "Tests/Runtime/VorlaAnalytics/RecordingClient.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/RunCommand.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace VorlaAnalyticsScripts;
using VorlaEngine::CloudWebService::CloudEventInfo;

namespace
{
// Which send call the script side made: the two handler calls go through
// these counters on their way to the native functions.
int s_NameSends = 0;
// SetUp sets both counters back to zero, so each test counts its own calls only.
int s_DataSends = 0;

int32_t CountingSendName(ScriptingObjectPtr self, ICallString name)
{
    // Counting comes before the native call and its result is passed on unchanged, so a refused
    // send is counted too and the script still sees the real outcome.
    ++s_NameSends;
    return VorlaAnalyticsHandler_CUSTOM_SendCustomEventName(self, name);
}

int32_t CountingSendData(ScriptingObjectPtr self, ScriptingObjectPtr data)
{
    ++s_DataSends;
    return VorlaAnalyticsHandler_CUSTOM_SendCustomEvent(self, data);
}

// Registered under the callers' full signatures, which the runtime prefers
// to the native side's plain names.
void RegisterCountingSends()
{
    scripting_add_internal_call<&CountingSendName>("VorlaEngine.Analytics.VorlaAnalyticsHandler::SendCustomEventName(System.String)");
    scripting_add_internal_call<&CountingSendData>(
        "VorlaEngine.Analytics.VorlaAnalyticsHandler::SendCustomEvent(VorlaEngine.Analytics.CustomEventData)");
}
// The comma expression makes the registration run while the program's statics are initialised,
// ahead of the tests; the constant exists only to carry that call.
const bool s_CountingAdded = (AddInternalCallRegistration(&RegisterCountingSends), true);

// The native events made while s_TrackEvents is set, and every native event
// freed, which a finalizer does on the collector's thread.
bool s_TrackEvents = false;
// Filled during the script's create call on the test's own thread, so it needs no lock, unlike the
// set of freed events.
std::set<void*> s_MadeEvents;
std::set<void*> s_FreedEvents;
std::mutex s_FreedMutex;

// Gives null for a missing object and for one whose native event is already gone.
void* NativeEventOf(ScriptingObjectPtr self)
{
    return self != nullptr ? reinterpret_cast<CustomEventDataScript*>(self)->m_Ptr : nullptr;
}

void TrackingCreate(ScriptingObjectPtr self, ICallString name)
{
    // The native create has to run first, because it is what stores the pointer read below.
    CustomEventData_CUSTOM_InternalCreate(self, name);
    if (s_TrackEvents)
        s_MadeEvents.insert(NativeEventOf(self));
}

void TrackingDestroy(ScriptingObjectPtr self)
{
    // The pointer is read before the native destroy, after which the field is null. A second
    // destroy therefore records nothing.
    if (void* event = NativeEventOf(self))
    {
        std::lock_guard<std::mutex> lock(s_FreedMutex);
        // The sets hold bare addresses for comparison; they are not followed once the event is
        // freed.
        s_FreedEvents.insert(event);
    }
    CustomEventData_CUSTOM_InternalDestroy(self);
}

void RegisterTrackingEvents()
{
    // These wrappers stay in place for the whole program, so events of other tests pass through
    // them as well and their frees are recorded.
    scripting_add_internal_call<&TrackingCreate>("VorlaEngine.Analytics.CustomEventData::InternalCreate(System.String)");
    scripting_add_internal_call<&TrackingDestroy>("VorlaEngine.Analytics.CustomEventData::InternalDestroy()");
}
const bool s_TrackingAdded = (AddInternalCallRegistration(&RegisterTrackingEvents), true);

using AnalyticsTestSupport::RecordingClient;

// The lookup finds the assembly only after SetUpTestSuite has loaded it.
DravikImage* Module()
{
    return dravik_image_loaded(kVorlaAnalyticsModuleAssembly);
}

DravikClass* AnalyticsClass(const char* name)
{
    return dravik_class_from_name(Module(), "VorlaEngine.Analytics", name);
}

DravikClass* Corlib(const char* name)
{
    return dravik_class_from_name(dravik_get_corlib(), "System", name);
}

// The method of that name whose parameter types read as given ("A,B").
DravikMethod* Method(DravikClass* klass, const char* name, const std::string& parameters)
{
    // Collects the parameter lists of the overloads that did not match, so that a failure shows
    // what the class offers.
    std::string seen;
    for (DravikMethod* method : dravik_class_get_methods(klass))
    {
        if (std::strcmp(dravik_method_get_name(method), name) != 0)
            continue;
        std::string types;
        for (int i = 0; i < dravik_method_get_param_count(method); ++i)
            types += (i > 0 ? "," : "") + dravik_type_get_name(dravik_method_get_param_type(method, i));
        // The comparison is on full type names joined by commas without spaces, such as
        // "System.String,System.Int32", so overloads that differ in one parameter stay apart.
        if (types == parameters)
            return method;
        seen += " (" + types + ")";
    }
    ADD_FAILURE() << "no " << name << "(" << parameters << ") among" << seen;
    return nullptr;
}

// A call as script code makes it; the error it raises, if any, comes back.
struct Call
{
    // At most one of the two says something useful: a raised error leaves no result to read, and a
    // method without a return value gives neither.
    DravikObject* result = nullptr;
    DravikObject* error = nullptr;

    std::string ErrorClass() const { return error ? dravik_class_get_full_name(dravik_object_get_class(error)) : ""; }
    std::string ErrorMessage() const { return error ? dravik_string_to_utf8(dravik_exception_get_message(error)) : ""; }
    // A missing result reads as -100 so that a call that raised cannot pass for the 0 of a
    // successful send.
    int32_t Int() const { return result ? *static_cast<int32_t*>(dravik_object_unbox(result)) : -100; }
    bool Bool() const { return result && *static_cast<bool*>(dravik_object_unbox(result)); }
};

// A reference argument is passed as the object itself and a value argument as the address of the
// value, as with the integers given to Add. Static methods take a null target.
Call Invoke(DravikMethod* method, void* target, std::vector<void*> arguments)
{
    Call call;
    call.result = dravik_runtime_invoke(method, target, arguments.data(), &call.error);
    return call;
}

constexpr const char* kEventData = "System.Collections.Generic.IDictionary`2<System.String,System.Object>";

Call CustomEvent(DravikString* name)
{
    return Invoke(Method(AnalyticsClass("Analytics"), "CustomEvent", "System.String"), nullptr, {name});
}

Call CustomEvent(DravikString* name, DravikObject* eventData)
{
    // A null dictionary still selects this overload, because the method is looked up by its
    // parameter types and not by the arguments.
    return Invoke(Method(AnalyticsClass("Analytics"), "CustomEvent", std::string("System.String,") + kEventData), nullptr, {name, eventData});
}

DravikObject* NewEventData()
{
    // Object as the value type is what lets one dictionary hold boxed numbers, strings and null
    // side by side.
    return dravik_dictionary_new(Corlib("String"), Corlib("Object"));
}

template<class T>
void Put(DravikObject* dictionary, const char* key, const char* valueClass, T value)
{
    // T must have the size and layout of the named class, since the box is filled from the address
    // of the value.
    DravikString* text = dravik_string_new(key);
    dravik_dictionary_set(dictionary, text, dravik_value_box(Corlib(valueClass), &value));
}

void PutObject(DravikObject* dictionary, const char* key, DravikObject* value)
{
    dravik_dictionary_set(dictionary, dravik_string_new(key), value);
}

// The envelope's text from the event's name on.
std::string FromName(const std::string& json)
{
    // What comes before the name in the envelope is cut off, so the tests need not know it.
    // Without a name the whole text comes back and shows up in the failed comparison.
    const size_t at = json.find("\"name\"");
    return at == std::string::npos ? json : json.substr(at);
}

DravikField* HandlerField()
{
    return dravik_class_get_field_from_name(AnalyticsClass("Analytics"), "s_VorlaAnalyticsHandler");
}

// A handler bound to the service, as InternalCreate binds one when the
// analytics manager exists.
__attribute__((noinline)) VorlaAnalyticsHandlerScript* BoundHandler(VorlaAnalytics* service)
{
    VorlaAnalyticsHandlerScript* handler =
        reinterpret_cast<VorlaAnalyticsHandlerScript*>(dravik_object_new(AnalyticsClass("VorlaAnalyticsHandler")));
    // The handler owns one reference, which its Dispose or its finalizer gives back; setting the
    // pointer without this would release a reference nobody took.
    service->Retain();
    handler->m_Ptr = service;
    return handler;
}

// Each test gets its own service and recording client, with a bound handler put into the static
// field the scripts send through. The script classes and the loaded assemblies are shared by the
// whole suite.
class AnalyticsScriptsTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        LogCapture quiet;
        RegisterAnalyticsScriptClasses();
        // The tests look up classes in both the analytics and the connect module, so both have to
        // be in the list of loaded assemblies.
        ScriptingTests::ReplaceMonoManager({"VorlaEngine.dll", "VorlaEngine.CoreModule.dll", kVorlaAnalyticsModuleAssembly,
                                            kVorlaConnectModuleAssembly});
    }
    static void TearDownTestSuite()
    {
        LogCapture quiet;
        ScriptingTests::RestoreStandardMonoManager();
    }
    void SetUp() override
    {
        // The service is handed this client but does not own it: TearDown deletes it itself.
        m_Client = new RecordingClient();
        // The fixture holds the reference that comes with creation, and the handler made below
        // takes a second one.
        m_Analytics = VORLA_NEW(VorlaAnalytics, kMemCloudService)(m_Client);
        m_Analytics->RegisterGlobalCallbacks();
        VorlaAnalyticsHandlerScript* handler = BoundHandler(m_Analytics);
        // With the field filled, Analytics.CustomEvent uses this handler and does not make one of
        // its own.
        dravik_field_static_set_value(HandlerField(), &handler);
        s_NameSends = s_DataSends = 0;
    }
    void TearDown() override
    {
        // Read back from the field and not remembered, because a test may have replaced or unbound
        // the handler in the meantime.
        VorlaAnalyticsHandlerScript* handler = nullptr;
        dravik_field_static_get_value(HandlerField(), &handler);
        if (handler != nullptr && handler->m_Ptr != nullptr)
        {
            // Clearing the pointer before the release keeps the handler's finalizer, which may run
            // much later, from giving the same reference back again.
            handler->m_Ptr = nullptr;
            m_Analytics->Release();
        }
        handler = nullptr;
        // An empty field drops the last root of this handler and leaves nothing of this service
        // for the next test.
        dravik_field_static_set_value(HandlerField(), &handler);
        // The fixture's own reference goes last, and the client is deleted only after it because
        // the service was built on it.
        m_Analytics->Release();
        delete m_Client;
    }

    // Room for every kind in one event.
    void RaiseLimits()
    {
        // The event with every kind carries 17 parameters; the raised limits keep the count and
        // the total size from turning it away.
        m_Client->GetConfigHandler().ConfigChanged(
            R"({"analytics": {"events": {"custom_event": {"max_num_of_items": 100, "max_total_items_size": 5000}}}})");
    }

    // The queued events' texts from their names on.
    std::vector<std::string> Sent() const
    {
        std::vector<std::string> sent;
        for (const std::string& json : m_Client->queued)
            sent.push_back(FromName(json));
        return sent;
    }

    RecordingClient* m_Client = nullptr;
    VorlaAnalytics* m_Analytics = nullptr;
};
} // namespace

TEST_F(AnalyticsScriptsTest, ANullOrEmptyNameRaisesTheArgumentErrorAndSendsNothing)
{
    // The cast gives both list elements the same type, which a bare nullptr would not allow.
    for (DravikString* name : {static_cast<DravikString*>(nullptr), dravik_string_empty()})
    {
        // For each name the three calls cover the overload without a dictionary, a null dictionary
        // and an empty one, so the name check has to come before the choice of path.
        for (const Call& call : {CustomEvent(name), CustomEvent(name, nullptr), CustomEvent(name, NewEventData())})
        {
            EXPECT_EQ(call.ErrorClass(), "System.ArgumentException");
            // Searching backwards from position 0 tests for a prefix, so the message may go on
            // after this text.
            EXPECT_EQ(call.ErrorMessage().rfind("Cannot send a custom event with a null or empty name", 0), 0u) << call.ErrorMessage();
        }
    }
    // The error is raised on the script side, before either native send function is reached.
    EXPECT_EQ(s_NameSends + s_DataSends, 0);
    EXPECT_TRUE(m_Client->queued.empty());
}

TEST_F(AnalyticsScriptsTest, ANullDictionaryTakesTheNamePathAnEmptyOneTheDataPath)
{
    // The dictionary overload hands a null dictionary on to the name call, which is why the name
    // counter moves here.
    Call named = CustomEvent(dravik_string_new("named"), nullptr);
    EXPECT_EQ(named.error, nullptr);
    EXPECT_EQ(named.Int(), 0);
    EXPECT_EQ(s_NameSends, 1);
    EXPECT_EQ(s_DataSends, 0);

    Call empty = CustomEvent(dravik_string_new("empty"), NewEventData());
    EXPECT_EQ(empty.error, nullptr);
    EXPECT_EQ(empty.Int(), 0);
    EXPECT_EQ(s_NameSends, 1);
    EXPECT_EQ(s_DataSends, 1);

    EXPECT_EQ(CustomEvent(dravik_string_new("plain")).Int(), 0);
    // The second name send is the call without a dictionary; the first was the null dictionary
    // above.
    EXPECT_EQ(s_NameSends, 2);
    // Neither path writes parameters it does not have.
    EXPECT_EQ(Sent(), (std::vector<std::string>{"\"name\":\"named\"}}", "\"name\":\"empty\"}}", "\"name\":\"plain\"}}"}));
}

// Each kind goes through its own adder in the dictionary's order; a null is
// the null text, an enumeration member its name, a structure its text form.
TEST_F(AnalyticsScriptsTest, EachKindOfValueArrivesAsItsAdderWritesIt)
{
    RaiseLimits();
    DravikObject* data = NewEventData();
    PutObject(data, "s", reinterpret_cast<DravikObject*>(dravik_string_new("text")));
    PutObject(data, "null", nullptr);
    // A character arrives as its number, 65 for 'A', and not as text.
    Put<char16_t>(data, "c", "Char", u'A');
    Put<int8_t>(data, "i8", "SByte", -128);
    Put<uint8_t>(data, "u8", "Byte", 255);
    Put<int16_t>(data, "i16", "Int16", -32768);
    Put<uint16_t>(data, "u16", "UInt16", 65535);
    Put<int32_t>(data, "i32", "Int32", -7);
    Put<uint32_t>(data, "u32", "UInt32", 4294967295u);
    // This one arrives as 18446744073709551615, the same 64 bits read without a sign.
    Put<int64_t>(data, "i64", "Int64", -1);
    // One below the largest value: a detour through a double would round it to 2 to the power of
    // 64, so its exact digits show that it stays an integer.
    Put<uint64_t>(data, "u64", "UInt64", 18446744073709551614ull);
    Put<bool>(data, "b", "Boolean", true);
    // Widened directly to a double, this float would print as 0.10000000149011612; the expected
    // 0.1 shows the rounding on the way through the decimal type.
    Put<float>(data, "f", "Single", 0.1f);
    Put<double>(data, "d", "Double", 0.1);
    CorlibDecimal decimal{};
    ASSERT_TRUE(corlib_decimal_from_double(1.25, 15, &decimal));
    Put<CorlibDecimal>(data, "m", "Decimal", decimal);
    // The box holds only the number; the expected "Paused" shows that the name is looked up from
    // the enumeration's class.
    int32_t paused = 2;
    PutObject(data, "enum", dravik_value_box(dravik_class_from_name(dravik_image_loaded(kVorlaConnectModuleAssembly), "VorlaEngine.Analytics",
                                                                    "AnalyticsSessionState"),
                                             &paused));
    // A Guid keeps its first three groups low byte first and the last eight bytes in order, so the
    // leading bytes appear reversed within their groups in the expected text.
    const uint8_t guidBytes[16] = {0x78, 0x56, 0x34, 0x12, 0xbc, 0x9a, 0xf0, 0xde, 1, 2, 3, 4, 5, 6, 7, 8};
    PutObject(data, "guid", dravik_value_box(Corlib("Guid"), guidBytes));

    Call call = CustomEvent(dravik_string_new("kinds"), data);
    ASSERT_EQ(call.error, nullptr) << call.ErrorMessage();
    EXPECT_EQ(call.Int(), 0);
    // Stops here if nothing was queued, since the next line reads the first entry.
    ASSERT_EQ(m_Client->queued.size(), 1u);
    EXPECT_EQ(Sent()[0], "\"name\":\"kinds\",\"custom_params\":{\"s\":\"text\",\"null\":\"null\",\"c\":65,\"i8\":-128,\"u8\":255,"
                         "\"i16\":-32768,\"u16\":65535,\"i32\":-7,\"u32\":4294967295,\"i64\":18446744073709551615,"
                         "\"u64\":18446744073709551614,\"b\":true,\"f\":0.1,\"d\":0.1,\"m\":1.25,\"enum\":\"Paused\","
                         "\"guid\":\"12345678-9abc-def0-0102-030405060708\"}}}");
}

// A float keeps the seven significant digits the decimal type gives it:
// the doubles that arrive are those Python finds by rounding to seven, and
// to the decimal type's 28 places when seven would need more.
TEST_F(AnalyticsScriptsTest, FloatsArriveWithSevenSignificantDigits)
{
    RaiseLimits();
    // The values probe the rounding rule. 16777217 is stored as 16777216 and becomes 16777220 at
    // seven digits; 1.5e-27 just fits into 28 places, 4.4e-28 is cut to 4e-28, and 1e-30 ends as
    // zero.
    const float values[] = {0.1f,  1.0f / 3.0f, 123456.7f, -2.5e-5f, 16777217.0f, 3.14159265f,
                            1e-28f, 7.0e20f,     1.5e-27f,  4.4e-28f, -5e-29f,     1e-30f};
    std::ostringstream bits;
    DravikObject* data = NewEventData();
    int index = 0;
    for (float value : values)
    {
        // The bits travel as an integer, so Python works on exactly the same float and no printed
        // form can shift it.
        uint32_t word;
        std::memcpy(&word, &value, sizeof(word));
        bits << (index ? "," : "") << word;
        // The index goes up only here, after the comma test above has used it, so the first word
        // gets no comma and its key is f0.
        Put<float>(data, ("f" + std::to_string(index++)).c_str(), "Single", value);
    }
    ASSERT_EQ(CustomEvent(dravik_string_new("floats"), data).Int(), 0);
    ASSERT_EQ(m_Client->queued.size(), 1u);
    const std::string sent = Sent()[0];

    int status = 0;
    // The script keeps the seven-digit form if its last digit lies within 28 places, and otherwise
    // rounds the float's exact value to 28 places. It prints the results as doubles in the order
    // of the input.
    const std::string reference =
        RunCommand(std::string(VORLA_NUMPY_PYTHON) + " -c \"import numpy as np; from decimal import Decimal as D; " +
                       "v = np.array([" + bits.str() + "], dtype=np.uint32).view(np.float32); " +
                       "r = lambda x: D('%.7g' % x) if D('%.7g' % x).as_tuple().exponent >= -28 else D(x).quantize(D('1e-28')); " +
                       "print(' '.join(repr(float(r(float(x)))) for x in v))\"",
                   &status);
    ASSERT_EQ(status, 0);
    std::istringstream expected(reference);
    for (int i = 0; i < index; ++i)
    {
        std::string want;
        expected >> want;
        // The closing quote and colon belong to the key, so that looking for f1 does not stop at
        // f10 or f11.
        const std::string key = "\"f" + std::to_string(i) + "\":";
        const size_t at = sent.find(key);
        ASSERT_NE(at, std::string::npos) << sent;
        // Both texts are parsed back to doubles and compared exactly: a different spelling of the
        // same number passes, a difference in the last bit does not.
        EXPECT_EQ(std::strtod(sent.c_str() + at + key.size(), nullptr), std::strtod(want.c_str(), nullptr)) << key << " in " << sent;
    }

    // As the decimal type has no room for them, a float beyond its range
    // and one that is no number are refused, and the event is not sent.
    for (float outside : {3.0e38f, std::numeric_limits<float>::quiet_NaN()})
    {
        // The decimal type ends near 7.9e28, so 3e38 is far outside while the 7e20 above still
        // fits.
        DravikObject* refused = NewEventData();
        Put<float>(refused, "f", "Single", outside);
        EXPECT_EQ(CustomEvent(dravik_string_new("outside"), refused).ErrorClass(), "System.OverflowException");
    }
    // The one entry is the accepted event from the first half of the test.
    EXPECT_EQ(m_Client->queued.size(), 1u);
}

// A list or an array is no parameter value: the walk stops with the
// argument error naming the type, and the event is not sent.
TEST_F(AnalyticsScriptsTest, AReferenceTypeValueRaisesAndNothingIsSent)
{
    // The name is only the part of the message that is looked for, so the list's type arguments
    // need not be spelled out.
    struct Case
    {
        DravikObject* value;
        const char* typeName;
    } cases[] = {
        {dravik_list_new(Corlib("Int32"), 0), "System.Collections.Generic.List`1"},
        {reinterpret_cast<DravikObject*>(dravik_array_new(Corlib("Int32"), 2)), "System.Int32[]"},
    };
    for (const Case& c : cases)
    {
        DravikObject* data = NewEventData();
        // A valid value on either side of the bad one shows that parameters already added do not
        // lead to a partial event.
        Put<int32_t>(data, "first", "Int32", 1);
        PutObject(data, "bad", c.value);
        Put<int32_t>(data, "after", "Int32", 2);
        Call call = CustomEvent(dravik_string_new("refused"), data);
        EXPECT_EQ(call.ErrorClass(), "System.ArgumentException");
        EXPECT_NE(call.ErrorMessage().find(std::string("Invalid type: ") + c.typeName), std::string::npos) << call.ErrorMessage();
    }
    // The walk over the dictionary comes before the native send, so the error leaves the counter
    // untouched.
    EXPECT_EQ(s_DataSends, 0);
    EXPECT_TRUE(m_Client->queued.empty());
}

TEST_F(AnalyticsScriptsTest, TypedAddKeepsTheFirstValueAndFailsOnceDisposed)
{
    DravikClass* dataClass = AnalyticsClass("CustomEventData");
    // This only allocates the object; the constructor invoked next is what creates the native
    // event under the given name.
    DravikObject* data = dravik_object_new(dataClass);
    ASSERT_EQ(Invoke(Method(dataClass, ".ctor", "System.String"), data, {dravik_string_new("typed")}).error, nullptr);
    int32_t one = 1;
    float tenth = 0.1f;
    EXPECT_TRUE(Invoke(Method(dataClass, "Add", "System.String,System.Int32"), data, {dravik_string_new("k"), &one}).Bool());
    // The key is already taken, so the call returns false, even for another type. The text sent
    // below still has 1 under "k".
    EXPECT_FALSE(Invoke(Method(dataClass, "Add", "System.String,System.String"), data, {dravik_string_new("k"), dravik_string_new("x")}).Bool());
    EXPECT_TRUE(Invoke(Method(dataClass, "Add", "System.String,System.Single"), data, {dravik_string_new("f"), &tenth}).Bool());

    DravikClass* handlerClass = AnalyticsClass("VorlaAnalyticsHandler");
    VorlaAnalyticsHandlerScript* handler = nullptr;
    // Fetches the handler that SetUp bound, so this send goes to the recording client.
    dravik_field_static_get_value(HandlerField(), &handler);
    // This overload takes the event data directly and does not dispose of it, which leaves the
    // object to the test for the steps below.
    Call sent = Invoke(Method(handlerClass, "CustomEvent", "VorlaEngine.Analytics.CustomEventData"), handler, {data});
    EXPECT_EQ(sent.Int(), 0);
    EXPECT_EQ(Sent(), (std::vector<std::string>{"\"name\":\"typed\",\"custom_params\":{\"k\":1,\"f\":0.1}}}"}));

    DravikMethod* dispose = Method(dataClass, "Dispose", "");
    // The first Dispose frees the native event and clears the pointer; the second finds null and
    // returns without an error.
    EXPECT_EQ(Invoke(dispose, data, {}).error, nullptr);
    EXPECT_EQ(reinterpret_cast<CustomEventDataScript*>(data)->m_Ptr, nullptr);
    EXPECT_EQ(Invoke(dispose, data, {}).error, nullptr);
    Call late = Invoke(Method(dataClass, "Add", "System.String,System.Int32"), data, {dravik_string_new("late"), &one});
    EXPECT_EQ(late.ErrorClass(), "System.NullReferenceException");
    EXPECT_EQ(late.ErrorMessage(), "UserCustomEvent has already been destroyed");
    // The check for a destroyed event sits in the adders for single values, so a dictionary
    // without entries never reaches it.
    Call again = Invoke(Method(dataClass, "Add", kEventData), data, {NewEventData()});
    EXPECT_EQ(again.error, nullptr) << "an empty dictionary adds nothing";
    // The handler makes its own check before sending, with a message that differs from the one of
    // the adders.
    Call lateSend = Invoke(Method(handlerClass, "CustomEvent", "VorlaEngine.Analytics.CustomEventData"), handler, {data});
    EXPECT_EQ(lateSend.ErrorClass(), "System.NullReferenceException");
    EXPECT_EQ(lateSend.ErrorMessage(), "UserCustomEvent is null");
    EXPECT_EQ(m_Client->queued.size(), 1u);
}

namespace
{
// Kept out of line so that the references to the dictionaries and their event data live in this
// call's frame, not in the test's, where they could keep the objects reachable.
__attribute__((noinline)) void SendDroppingTheEventData(int count)
{
    for (int i = 0; i < count; ++i)
    {
        DravikObject* data = NewEventData();
        Put<int32_t>(data, "i", "Int32", i);
        EXPECT_EQ(CustomEvent(dravik_string_new("dropped"), data).Int(), 0);
    }
}
} // namespace

// A send with a dictionary leaves its event data to the collector, whose
// finalizer frees the native event.
TEST_F(AnalyticsScriptsTest, TheEventDataOfASendIsFreedWhenCollected)
{
    // Earlier tests have left freed addresses behind, and an allocator may hand the same address
    // out again. A stale entry would then pass for the free of a new event.
    s_MadeEvents.clear();
    {
        std::lock_guard<std::mutex> lock(s_FreedMutex);
        s_FreedEvents.clear();
    }
    // Tracking covers just the three sends, so the set holds exactly their events.
    s_TrackEvents = true;
    SendDroppingTheEventData(3);
    s_TrackEvents = false;
    ASSERT_EQ(s_MadeEvents.size(), 3u);
    EXPECT_EQ(m_Client->queued.size(), 3u);
    // The collection has to finish before the lock is taken: the finalizer needs the same mutex in
    // TrackingDestroy and would otherwise wait for this test.
    ScriptingTests::CollectThoroughly();
    std::lock_guard<std::mutex> lock(s_FreedMutex);
    for (void* event : s_MadeEvents)
        EXPECT_EQ(s_FreedEvents.count(event), 1u) << "native event " << event << " was not freed";
}

// Without the analytics manager the process handler is made unbound, once,
// and every send through it comes back as NoService.
TEST_F(AnalyticsScriptsTest, TheProcessHandlerIsMadeOnceAndWithoutAServiceSaysSo)
{
    VorlaAnalyticsHandlerScript* bound = nullptr;
    dravik_field_static_get_value(HandlerField(), &bound);
    // Unbinding by hand mirrors what TearDown does: the pointer goes first, so the handler cannot
    // give back the reference released on the next line.
    bound->m_Ptr = nullptr;
    m_Analytics->Release();
    VorlaAnalyticsHandlerScript* none = nullptr;
    // An empty field makes the next send create the process handler anew.
    dravik_field_static_set_value(HandlerField(), &none);

    EXPECT_EQ(CustomEvent(dravik_string_new("a")).Int(), int32_t(AnalyticsResult::kNoService));
    DravikMethod* get = Method(AnalyticsClass("Analytics"), "GetVorlaAnalyticsHandler", "");
    DravikObject* first = Invoke(get, nullptr, {}).result;
    ASSERT_NE(first, nullptr);
    // There is no analytics manager in this test, so the new handler found no service to hold; the
    // fixture's service is not picked up.
    EXPECT_EQ(reinterpret_cast<VorlaAnalyticsHandlerScript*>(first)->m_Ptr, nullptr);
    EXPECT_EQ(CustomEvent(dravik_string_new("b"), NewEventData()).Int(), int32_t(AnalyticsResult::kNoService));
    // The same object after two sends and a direct call shows that being unbound does not cause a
    // new handler to be made. TearDown later sees its null pointer and releases nothing for it.
    EXPECT_EQ(Invoke(get, nullptr, {}).result, first);
    EXPECT_TRUE(m_Client->queued.empty());
}

namespace
{
// Out of line for the same reason as above: the only reference to the handler is gone when this
// returns.
__attribute__((noinline)) void DropBoundHandler(VorlaAnalytics* service)
{
    BoundHandler(service);
}
} // namespace

// The collector's finalizer gives the service's reference back; Dispose
// gives it at once, and only once.
TEST_F(AnalyticsScriptsTest, AHandlerReleasesItsServiceOnDisposeOrWhenCollected)
{
    // The count already includes the fixture's reference and that of its own handler, so the test
    // compares against it and not against a fixed number.
    const int32_t before = m_Analytics->GetReferenceCount();
    DropBoundHandler(m_Analytics);
    // The dropped handler still holds its reference until a collection has run, which the
    // unchanged count after it confirms.
    EXPECT_EQ(m_Analytics->GetReferenceCount(), before + 1);
    ScriptingTests::CollectThoroughly();
    EXPECT_EQ(m_Analytics->GetReferenceCount(), before);

    VorlaAnalyticsHandlerScript* handler = BoundHandler(m_Analytics);
    DravikMethod* dispose = Method(AnalyticsClass("VorlaAnalyticsHandler"), "Dispose", "");
    EXPECT_EQ(Invoke(dispose, handler, {}).error, nullptr);
    EXPECT_EQ(handler->m_Ptr, nullptr);
    EXPECT_EQ(Invoke(dispose, handler, {}).error, nullptr);
    // Back to the starting count and not one below it: the second Dispose found the pointer
    // cleared and released nothing.
    EXPECT_EQ(m_Analytics->GetReferenceCount(), before);
    // A disposed handler answers with a result code and raises no error, unlike disposed event
    // data.
    Call unbound = Invoke(Method(AnalyticsClass("VorlaAnalyticsHandler"), "CustomEvent", "System.String"), handler, {dravik_string_new("x")});
    EXPECT_EQ(unbound.Int(), int32_t(AnalyticsResult::kNoService));
}
