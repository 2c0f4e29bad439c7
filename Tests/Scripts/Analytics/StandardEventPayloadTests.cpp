// The standard-events layer and the event payload on the managed runtime,
// over the real analytics internal calls and a service whose connect client
// records what it queues: each test sees the events as the service writes
// them and reaches the service's answers through its own limits.
#include "Scripts/Analytics/AnalyticsEvent.h"
#include "Scripts/Analytics/AnalyticsPackageScriptClasses.h"
#include "Scripts/Analytics/AnalyticsScriptClasses.h"
#include "Scripts/Analytics/AnalyticsScripts.h"
#include "Scripts/Analytics/StandardEventPayload.h"

#include "Platform/ManagedRuntime/ClassLibrary/CorlibCollections.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/CloudWebServices/CloudEventInfo.h"
#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/SerializationCommandQueue.h"
#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/TransferScriptingObject.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/VorlaAnalytics/VorlaAnalytics.h"
#include "Runtime/VorlaConnect/ConfigHandler.h"
#include "Runtime/VorlaConnect/VorlaConnectClient.h"
#include "Scripts/Engine/GameObjectScripts.h"
#include "Tests/Runtime/ScriptingBackend/ScriptingTestEnvironment.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"
#include "Tests/Runtime/VorlaAnalytics/RecordingClient.h"
#include "Tests/Scripts/Engine/EngineScriptTestSupport.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using namespace AnalyticsScripts;
using EngineScriptTests::Call;
using EngineScriptTests::Outcome;
using ScriptingTests::LogEntries;
using VorlaEngine::CloudWebService::CloudEventInfo;

namespace
{
// ---- the service ----

using AnalyticsTestSupport::RecordingClient;

DravikField* HandlerField()
{
    DravikClass* analytics = dravik_class_from_name(dravik_image_loaded(VorlaAnalyticsScripts::kVorlaAnalyticsModuleAssembly),
                                                    kAnalyticsNamespace, "Analytics");
    return dravik_class_get_field_from_name(analytics, "s_VorlaAnalyticsHandler");
}

// The process-wide handler of Analytics, bound to the service or not at all.
__attribute__((noinline)) void SetHandler(VorlaAnalytics* service)
{
    auto* handler = reinterpret_cast<VorlaAnalyticsScripts::VorlaAnalyticsHandlerScript*>(
        dravik_object_new(VorlaEngineScripts::ScriptClassOf<VorlaAnalyticsScripts::VorlaAnalyticsHandlerScript>()));
    if (service != nullptr)
    {
        service->Retain();
        handler->m_Ptr = service;
    }
    dravik_field_static_set_value(HandlerField(), &handler);
}

void ReleaseHandler(VorlaAnalytics* service)
{
    VorlaAnalyticsScripts::VorlaAnalyticsHandlerScript* handler = nullptr;
    dravik_field_static_get_value(HandlerField(), &handler);
    if (handler != nullptr && handler->m_Ptr != nullptr)
    {
        handler->m_Ptr = nullptr;
        service->Release();
    }
    handler = nullptr;
    dravik_field_static_set_value(HandlerField(), &handler);
}

// ---- script objects ----

DravikClass* PackageClass(const char* name)
{
    return dravik_class_from_name(dravik_image_loaded(kAnalyticsPackageAssembly), kAnalyticsNamespace, name);
}

DravikClass* StandardEventsClass()
{
    return dravik_class_from_name(dravik_image_loaded(kStandardEventsAssembly), kAnalyticsNamespace, "AnalyticsEvent");
}

template<class T>
T* New(const char* className, std::initializer_list<void*> arguments = {})
{
    return reinterpret_cast<T*>(EngineScriptTests::New(PackageClass(className), arguments));
}

ValuePropertyScript* StaticValue(const char* value, const char* valueType = "System.String")
{
    auto* property = New<ValuePropertyScript>("ValueProperty");
    property->m_Value = value != nullptr ? dravik_string_new(value) : nullptr;
    property->m_ValueType = dravik_string_new(valueType);
    return property;
}

ValuePropertyScript* DynamicValue(VorlaEngineScripts::ObjectScript* target, const char* path)
{
    auto* field = New<TrackableFieldScript>("TrackableField", {nullptr});
    field->base.m_Target = target;
    field->base.m_Path = dravik_string_new(path);
    auto* property = New<ValuePropertyScript>("ValueProperty");
    property->m_PropertyType = kPropertyDynamic;
    property->m_Target = field;
    return property;
}

// A null name stands for a null entry in the list.
struct ParamDesc
{
    const char* name;
    ValuePropertyScript* value;
    int32_t requirement = kRequirementNone;
    const char* group = nullptr;
};

StandardEventPayloadScript* Payload(const char* name, std::initializer_list<ParamDesc> parameters)
{
    auto* payload = New<StandardEventPayloadScript>("StandardEventPayload");
    payload->m_Name = dravik_string_new(name);
    for (const ParamDesc& desc : parameters)
    {
        if (desc.name == nullptr)
        {
            dravik_list_add(payload->m_Parameters->m_Parameters, nullptr);
            continue;
        }
        auto* parameter = New<AnalyticsEventParamScript>("AnalyticsEventParam", {dravik_string_new(desc.name)});
        parameter->m_Value = desc.value;
        parameter->m_RequirementType = desc.requirement;
        parameter->m_GroupID = desc.group != nullptr ? dravik_string_new(desc.group) : nullptr;
        dravik_list_add(payload->m_Parameters->m_Parameters, parameter);
    }
    return payload;
}

Outcome Send(StandardEventPayloadScript* payload)
{
    Outcome outcome;
    DravikMethod* send = dravik_class_get_method_from_name(PackageClass("StandardEventPayload"), "Send", 0);
    outcome.result = dravik_runtime_invoke_virtual(send, &payload->header, nullptr, &outcome.exception);
    return outcome;
}

// The shared dictionary's pairs as "key=value", in order.
std::vector<std::string> SharedEventData()
{
    DravikObject* data = nullptr;
    dravik_field_static_get_value(dravik_class_get_field_from_name(PackageClass("StandardEventPayload"), "sharedEventData"), &data);
    std::vector<std::string> pairs;
    void* key = nullptr;
    void* value = nullptr;
    for (int32_t cursor = data ? dravik_dictionary_next(data, 0, &key, &value) : -1; cursor != -1;
         cursor = dravik_dictionary_next(data, cursor, &key, &value))
        pairs.push_back(dravik_string_to_utf8(*static_cast<DravikString**>(key)) + "=" +
                        dravik_string_to_utf8(*static_cast<DravikString**>(value)));
    return pairs;
}

void SetDebugMode(bool on)
{
    dravik_field_static_set_value(dravik_class_get_field_from_name(StandardEventsClass(), "s_DebugMode"), &on);
}

DravikObject* EventData(std::initializer_list<std::pair<const char*, const char*>> pairs)
{
    DravikClass* string = dravik_class_from_name(dravik_get_corlib(), "System", "String");
    DravikObject* data = dravik_dictionary_new(string, dravik_class_from_name(dravik_get_corlib(), "System", "Object"));
    for (const auto& [key, value] : pairs)
        dravik_dictionary_set(data, dravik_string_new(key), dravik_string_new(value));
    return data;
}

Outcome Custom(const char* name, DravikObject* data)
{
    return Call(StandardEventsClass(), "Custom", nullptr, {name != nullptr ? dravik_string_new(name) : nullptr, data});
}

// An engine-object script class with fields behind properties: next is a
// property over the child field, and the text property's getter raises, so
// its field of the same name is read.
struct Holder
{
    VorlaEngineScripts::ObjectScript base;
    Holder* child;
    DravikString* text;
    int32_t count;
    int32_t rank;   // behind a property of the same name that reads ten times it
};

int32_t HolderRank(Holder* self)
{
    return self->rank * 10;
}

Holder* HolderNext(Holder* self)
{
    return self->child;
}

DravikString* HolderTextRaises(Holder*)
{
    dravik_raise_exception(dravik_get_exception_invalid_operation("not readable"));
}

const DravikFieldDefinition kHolderFields[] = {
    {"child", "PayloadTests.Holder", offsetof(Holder, child)},
    {"text", "System.String", offsetof(Holder, text)},
    {"count", "System.Int32", offsetof(Holder, count)},
    {"rank", "System.Int32", offsetof(Holder, rank)},
};
const DravikMethodDefinition kHolderMethods[] = {
    {"get_next", "PayloadTests.Holder", "", kDravikMethodPublic | kDravikMethodSpecialName, DravikInstanceThunkFor<&HolderNext>},
    {"get_text", "System.String", "", kDravikMethodPublic | kDravikMethodSpecialName, DravikInstanceThunkFor<&HolderTextRaises>},
    {"get_rank", "System.Int32", "", kDravikMethodPublic | kDravikMethodSpecialName, DravikInstanceThunkFor<&HolderRank>},
};
const DravikClassDefinition kTestClasses[] = {
    {"PayloadTests", "Holder", "VorlaEngine.Object", kDravikClassPublic, sizeof(Holder), kHolderFields, kHolderMethods},
};

constexpr uint32_t kLogTypeBits = 0x700;   // the scripting log, warning and error flags

class StandardEvents : public EngineScriptTests::BatchDeleteTest
{
protected:
    static void SetUpTestSuite()
    {
        LogCapture quiet;
        RegisterAnalyticsScriptClasses();
        RegisterAnalyticsPackageScriptClasses();
        static const bool testClasses = dravik_image_add_classes(dravik_image_register("PayloadTests.dll"), kTestClasses);
        (void)testClasses;
    }
    void SetUp() override
    {
        BatchDeleteTest::SetUp();
        StartService();
        SetDebugMode(false);
    }
    void TearDown() override
    {
        for (int32_t id : m_Objects)
            if (Object* go = Object::IDToPointer(id))
                DestroyObjectHighLevel(static_cast<GameObject*>(go));
        StopService();
        BatchDeleteTest::TearDown();
    }
    void StartService()
    {
        m_Client = new RecordingClient();
        m_Analytics = VORLA_NEW(VorlaAnalytics, kMemCloudService)(m_Client);
        m_Analytics->RegisterGlobalCallbacks();
        SetHandler(m_Analytics);
    }
    void StopService()
    {
        ReleaseHandler(m_Analytics);
        m_Analytics->Release();
        delete m_Client;
    }
    void Configure(const char* json) { m_Client->GetConfigHandler().ConfigChanged(json); }
    // The queued events' texts from their names on.
    std::vector<std::string> Sent() const
    {
        std::vector<std::string> sent;
        for (const std::string& json : m_Client->queued)
        {
            const size_t at = json.find("\"name\"");
            sent.push_back(at == std::string::npos ? json : json.substr(at));
        }
        return sent;
    }
    // A game object at (x, 2, 3) with no parent.
    VorlaEngineScripts::GameObjectScript* MakeGameObject(const char* name, float x)
    {
        VorlaEngineScripts::GameObjectScript* go = VorlaEngineScripts::NewGameObject(dravik_string_new(name));
        auto* native = static_cast<GameObject*>(Scripting::GetCachedPtrFromScriptingWrapper(reinterpret_cast<ScriptingObjectPtr>(go)));
        m_Objects.push_back(native->GetInstanceID());
        auto* transform = static_cast<Transform*>(
            Scripting::GetCachedPtrFromScriptingWrapper(reinterpret_cast<ScriptingObjectPtr>(VorlaEngineScripts::GetTransform(go))));
        transform->SetLocalPosition(Vector3f(x, 2, 3));
        return go;
    }
    std::vector<int32_t> m_Objects;
    RecordingClient* m_Client = nullptr;
    VorlaAnalytics* m_Analytics = nullptr;
};

// The outcome lines AnalyticsEvent logged, without the service's own.
std::vector<LogEntries::Entry> OutcomeLines(const LogEntries& log)
{
    std::vector<LogEntries::Entry> lines;
    for (const LogEntries::Entry& entry : log.entries)
        if (entry.message.rfind("Analytics event '", 0) == 0)
            lines.push_back(entry);
    return lines;
}
} // namespace

TEST_F(StandardEvents, EachResultIsLoggedAtItsLevelAndReturned)
{
    struct Case
    {
        const char* what;
        const char* config;   // the remote configuration's section, or null
        bool unbound;
        int parameters;
        size_t nameLength;
        bool sendFirst;       // one event before the one looked at
        bool debugMode;
        int32_t result;
        uint32_t logType;     // 0: nothing logged
        const char* resultText;
    };
    const Case cases[] = {
        {"accepted", nullptr, false, 1, 10, false, false, 0, 0, nullptr},
        {"accepted in debug mode", nullptr, false, 1, 10, false, true, 0, 0x400, "Ok"},
        {"no service", nullptr, true, 1, 10, false, false, 1, 0x200, "NoService"},
        {"switched off", R"({"analytics": {"enabled": false}})", false, 1, 10, false, false, 2, 0x200, "AnalyticsDisabled"},
        {"11 parameters", nullptr, false, 11, 10, false, false, 3, 0x100, "TooManyParameters"},
        {"101-byte name", nullptr, false, 1, 101, false, false, 4, 0x200, "SizeLimitReached"},
        {"hourly limit", R"({"analytics": {"events": {"custom_event": {"max_event_per_hour": 1}}}})", false, 1, 10, true, false, 5, 0x200,
         "HourlyLimitReached"},
    };
    for (const Case& c : cases)
    {
        StopService();
        StartService();
        if (c.config != nullptr)
            Configure(c.config);
        if (c.unbound)
        {
            ReleaseHandler(m_Analytics);
            SetHandler(nullptr);
        }
        const std::string name(c.nameLength, 'n');
        if (c.sendFirst)
        {
            ASSERT_EQ(Custom(name.c_str(), nullptr).exception, nullptr) << c.what;
        }
        DravikObject* data = EventData({});
        for (int i = 0; i < c.parameters; ++i)
            dravik_dictionary_set(data, dravik_string_new(("p" + std::to_string(i)).c_str()), dravik_string_new("1"));
        SetDebugMode(c.debugMode);
        LogEntries log;
        const Outcome sent = Custom(name.c_str(), data);
        ASSERT_EQ(sent.exception, nullptr) << c.what << ": " << sent.ExceptionMessage();
        EXPECT_EQ(sent.Int(), c.result) << c.what;
        const std::vector<LogEntries::Entry> lines = OutcomeLines(log);
        if (c.logType == 0)
        {
            EXPECT_TRUE(lines.empty()) << c.what;
            continue;
        }
        ASSERT_EQ(lines.size(), 1u) << c.what;
        EXPECT_EQ(lines[0].mode & kLogTypeBits, c.logType) << c.what;
        EXPECT_EQ(lines[0].message.rfind("Analytics event '" + name + "' ", 0), 0u) << lines[0].message;
        EXPECT_NE(lines[0].message.find(std::string(": ") + c.resultText), std::string::npos) << lines[0].message;
    }
}

TEST_F(StandardEvents, DebugModeDetailListsThePairsInOrder)
{
    SetDebugMode(true);
    LogEntries log;
    ASSERT_EQ(Custom("three", EventData({{"b", "1"}, {"a", "2"}, {"c", "3"}})).exception, nullptr);
    ASSERT_EQ(Custom("bare", nullptr).exception, nullptr);
    const std::vector<LogEntries::Entry> lines = OutcomeLines(log);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].message, "Analytics event 'three' sent: Ok\n3 parameters:\n  b: 1\n  a: 2\n  c: 3");
    EXPECT_EQ(lines[1].message, "Analytics event 'bare' sent: Ok\nno parameters");
    // The data path and the name-only path reach the service as such.
    EXPECT_EQ(Sent(), (std::vector<std::string>{"\"name\":\"three\",\"custom_params\":{\"b\":\"1\",\"a\":\"2\",\"c\":\"3\"}}}",
                                                "\"name\":\"bare\"}}"}));
}

TEST_F(StandardEvents, ANullOrEmptyNameRaisesTheArgumentErrorAndSendsNothing)
{
    for (const char* name : {static_cast<const char*>(nullptr), ""})
    {
        LogEntries log;
        const Outcome sent = Custom(name, EventData({{"a", "1"}}));
        EXPECT_EQ(sent.ExceptionClass(), "System.ArgumentException");
        EXPECT_EQ(sent.ExceptionMessage(), "The event name must not be null or empty.");
        EXPECT_TRUE(OutcomeLines(log).empty());
    }
    EXPECT_TRUE(m_Client->queued.empty());
}

TEST_F(StandardEvents, TheAnalyticsErrorForAnUnsupportedValuePassesThroughUnlogged)
{
    SetDebugMode(true);
    DravikObject* data = EventData({{"a", "1"}});
    DravikObject* list = dravik_list_new(dravik_class_from_name(dravik_get_corlib(), "System", "Int32"), 0);
    dravik_dictionary_set(data, dravik_string_new("list"), list);
    LogEntries log;
    const Outcome sent = Custom("with_list", data);
    EXPECT_EQ(sent.ExceptionClass(), "System.ArgumentException");
    EXPECT_TRUE(OutcomeLines(log).empty());
    EXPECT_TRUE(m_Client->queued.empty());
}

TEST_F(StandardEvents, PayloadRefusalsComeInOrderAndSendNothing)
{
    const char* const kNoName = "The event payload has no name.";
    const char* const kUnnamed = "A parameter with a valid value has no name.";
    const char* const kRequired = "A required parameter, or every member of a required group, has no valid value.";
    struct Case
    {
        const char* what;
        StandardEventPayloadScript* payload;
        const char* refusal;   // null: sent
    };
    const Case cases[] = {
        // The name is checked before the parameters, which would fail too.
        {"empty name", Payload("", {{"", StaticValue("1")}, {"x", StaticValue(""), true}}), kNoName},
        {"valid static value without a name", Payload("e", {{"", StaticValue("1")}}), kUnnamed},
        {"invalid value without a name", Payload("e", {{"", StaticValue("")}}), nullptr},
        {"one valid member of a group", Payload("e", {{"a", StaticValue(""), true, "g"}, {"b", StaticValue("1"), true, "g"}}), nullptr},
        {"no valid member of a group", Payload("e", {{"a", StaticValue(""), true, "g"}, {"b", StaticValue(""), true, "g"}}), kRequired},
        {"one invalid ungrouped", Payload("e", {{"a", StaticValue("1"), true}, {"b", StaticValue(""), true, ""}}), kRequired},
        {"invalid but not required", Payload("e", {{"a", StaticValue("1"), true}, {"b", StaticValue("")}}), nullptr},
        {"requirement 2 is not required", Payload("e", {{"a", StaticValue("1"), true}, {"b", StaticValue(""), 2}}), nullptr},
        {"null entries are skipped", Payload("e", {{nullptr, nullptr}, {"a", StaticValue("1"), true}, {nullptr, nullptr}}), nullptr},
    };
    // A refusal leaves the shared dictionary as the last send filled it.
    ASSERT_EQ(Send(Payload("warm", {{"kept", StaticValue("1")}})).exception, nullptr);
    for (const Case& c : cases)
    {
        m_Client->queued.clear();
        const std::vector<std::string> shared = SharedEventData();
        const Outcome sent = Send(c.payload);
        if (c.refusal == nullptr)
        {
            EXPECT_EQ(sent.exception, nullptr) << c.what << ": " << sent.ExceptionMessage();
            EXPECT_EQ(m_Client->queued.size(), 1u) << c.what;
            continue;
        }
        EXPECT_EQ(sent.ExceptionClass(), "System.Exception") << c.what;
        EXPECT_EQ(sent.ExceptionMessage(), c.refusal) << c.what;
        EXPECT_TRUE(m_Client->queued.empty()) << c.what;
        EXPECT_EQ(SharedEventData(), shared) << c.what;
    }
    // The editor always stores a value; without one the checks meet null.
    m_Client->queued.clear();
    EXPECT_EQ(Send(Payload("e", {{"a", nullptr}})).ExceptionClass(), "System.NullReferenceException");
    EXPECT_TRUE(m_Client->queued.empty());
}

TEST_F(StandardEvents, StaticValueValidityFollowsItsTypeWhenEmpty)
{
    struct Case
    {
        int32_t propertyType;
        const char* value;
        const char* valueType;
        bool valid;
    };
    const Case cases[] = {
        {kPropertyStatic, "", "System.Int32", true},  {kPropertyStatic, "", "System.String", false},
        {kPropertyStatic, nullptr, "System.String", false}, {kPropertyStatic, nullptr, "System.Int32", true},
        {kPropertyStatic, "", "No.Such.Type", true},
        {kPropertyStatic, "", "!!0", true},   // a type parameter's name finds no type
        {kPropertyStatic, "text", "System.String", true}, {kPropertyDisabled, "1", "System.Int32", false},
        {kPropertyDynamic, "1", "System.Int32", false},   // no target
    };
    for (const Case& c : cases)
    {
        ValuePropertyScript* property = StaticValue(c.value, c.valueType);
        property->m_PropertyType = c.propertyType;
        EXPECT_EQ(ValuePropertyIsValid(property), c.valid) << c.propertyType << " '" << (c.value ? c.value : "<null>") << "' " << c.valueType;
    }
}

TEST_F(StandardEvents, NamesAndValuesAreSentTrimmed)
{
    auto* parameter = New<AnalyticsEventParamScript>("AnalyticsEventParam", {dravik_string_new("  score\t")});
    EXPECT_EQ(dravik_string_to_utf8(parameter->m_Name), "score");
    DravikObject* unnamed = dravik_object_new(PackageClass("AnalyticsEventParam"));
    EXPECT_EQ(Call(PackageClass("AnalyticsEventParam"), ".ctor", unnamed, {nullptr}).ExceptionClass(), "System.NullReferenceException");
    StandardEventPayloadScript* payload = Payload("  level_done ", {{"score", StaticValue("  42 ", "System.Int32")}});
    const Outcome sent = Send(payload);
    ASSERT_EQ(sent.exception, nullptr) << sent.ExceptionMessage();
    EXPECT_EQ(Sent(), (std::vector<std::string>{"\"name\":\"level_done\",\"custom_params\":{\"score\":\"42\"}}}"}));
    // A missing fixed text of a number type is valid and has no value: it goes as the null text.
    m_Client->queued.clear();
    ASSERT_EQ(Send(Payload("unset", {{"n", StaticValue(nullptr, "System.Int32")}})).exception, nullptr);
    EXPECT_EQ(Sent(), (std::vector<std::string>{"\"name\":\"unset\",\"custom_params\":{\"n\":\"null\"}}}"}));
}

TEST_F(StandardEvents, MemberPathsFollowPropertiesThenFields)
{
    VorlaEngineScripts::GameObjectScript* go = MakeGameObject("Player One", 1.5f);
    auto* target = reinterpret_cast<VorlaEngineScripts::ObjectScript*>(go);
    // transform and position are properties, x only a field of the position,
    // sqrMagnitude a property of the boxed position.
    StandardEventPayloadScript* payload = Payload("moved", {{"x", DynamicValue(target, "transform.position.x")},
                                                            {"who", DynamicValue(target, "name")},
                                                            {"parent", DynamicValue(target, "transform.parent")},
                                                            {"sq", DynamicValue(target, "transform.position.sqrMagnitude")}});
    const Outcome sent = Send(payload);
    ASSERT_EQ(sent.exception, nullptr) << sent.ExceptionMessage();
    // A member that holds null is invalid and left out.
    EXPECT_EQ(Sent(), (std::vector<std::string>{"\"name\":\"moved\",\"custom_params\":{\"x\":\"1.5\",\"who\":\"Player One\",\"sq\":\"15.25\"}}}"}));

    for (const char* path : {"transform.parent.name", "transform.nothing", "transform.", "transform..position"})
    {
        ValuePropertyScript* broken = DynamicValue(target, path);
        DravikObject* exception = nullptr;
        DravikMethod* isValid = dravik_class_get_method_from_name(PackageClass("ValueProperty"), "IsValid", 0);
        dravik_runtime_invoke(isValid, broken, nullptr, &exception);
        ASSERT_NE(exception, nullptr) << path;
        EXPECT_EQ(dravik_class_get_full_name(dravik_object_get_class(exception)), "System.NullReferenceException") << path;
    }
    // Holders over the game object's native object: a chain of three, the last without a child.
    DravikClass* holderClass = dravik_class_from_name(dravik_image_loaded("PayloadTests.dll"), "PayloadTests", "Holder");
    Holder* holders[3];
    for (int i = 0; i < 3; ++i)
    {
        holders[i] = reinterpret_cast<Holder*>(dravik_object_new(holderClass));
        holders[i]->base.m_CachedPtr = target->m_CachedPtr;
        holders[i]->text = dravik_string_new(("  text " + std::to_string(i)).c_str());
        holders[i]->count = 10 + i;
        holders[i]->rank = 10 + i;
    }
    holders[0]->child = holders[1];
    holders[1]->child = holders[2];
    struct PathCase
    {
        const char* path;
        const char* sent;   // null: left out
    };
    const PathCase paths[] = {
        {"next.next.count", "12"},   // two properties, then a field
        {"next.next.rank", "120"},   // a property wins over the field of its name
        {"child.next.text", "text 2"},   // a field, a property, then the field behind a raising getter
        {"next.next.next", nullptr},
    };
    for (const PathCase& c : paths)
    {
        m_Client->queued.clear();
        ASSERT_EQ(Send(Payload("held", {{"v", DynamicValue(&holders[0]->base, c.path)}})).exception, nullptr) << c.path;
        // No valid parameter: an event without parameters.
        const std::string expected = c.sent == nullptr ? "\"name\":\"held\"}}"
                                                       : "\"name\":\"held\",\"custom_params\":{\"v\":\"" + std::string(c.sent) + "\"}}}";
        EXPECT_EQ(Sent(), std::vector<std::string>{expected}) << c.path;
    }

    // Without a path, or once the target is gone, there is no value.
    EXPECT_FALSE(ValuePropertyIsValid(DynamicValue(target, "")));
    DestroyObjectHighLevel(static_cast<GameObject*>(Object::IDToPointer(m_Objects.back())));
    m_Objects.pop_back();
    EXPECT_FALSE(ValuePropertyIsValid(DynamicValue(target, "name")));
}

TEST_F(StandardEvents, DuplicateNamesRaiseTheDictionaryErrorAndSendNothing)
{
    StandardEventPayloadScript* first = Payload("first", {{"a", StaticValue("1")}});
    ASSERT_EQ(Send(first).exception, nullptr);
    StandardEventPayloadScript* twice = Payload("twice", {{"a", StaticValue("1")}, {" a ", StaticValue("2")}});
    const Outcome sent = Send(twice);
    EXPECT_EQ(sent.ExceptionClass(), "System.ArgumentException");
    EXPECT_EQ(sent.ExceptionMessage(), "An item with the same key has already been added.");
    EXPECT_EQ(m_Client->queued.size(), 1u);
}

namespace
{
// A payload's fields as a value the transfer helpers run, as a tracker stores it.
struct StoredPayload
{
    ScriptingObjectPtr object;
    static const char* GetTypeString() { return "StandardEventPayload"; }
    template<class T>
    void Transfer(T& transfer)
    {
        TransferScriptingObject(transfer, object, scripting_object_get_class(object), nullptr);
    }
};
} // namespace

TEST_F(StandardEvents, PayloadStoredFormRoundTripsUnderItsFieldNames)
{
    static const bool registered = (AddCommonTransferFunctionsToScriptingTraitsCache(), true);
    (void)registered;
    // Nested objects are stored only for classes of the script manager's assemblies.
    ScriptingTests::ReplaceMonoManager({"VorlaEngine.dll", "VorlaEngine.CoreModule.dll", "ScriptingTests.dll", kAnalyticsPackageAssembly});
    struct Restore
    {
        ~Restore() { ScriptingTests::RestoreStandardMonoManager(); }
    } restore;
    ValuePropertyScript* dynamic = DynamicValue(nullptr, "transform.position.x");   // references are the remapper's
    dynamic->m_ValueType = dravik_string_new("System.Single");
    StandardEventPayloadScript* source = Payload("level_done", {{"score", StaticValue("42", "System.Int32"), true, "g"},
                                                                {"x", dynamic}});
    StoredPayload write{reinterpret_cast<ScriptingObjectPtr>(source)};
    const std::vector<uint8_t> bytes = WriteValue(write);
    // Made without its constructor, as a reader may make it.
    auto* copy = reinterpret_cast<StandardEventPayloadScript*>(dravik_object_new(PackageClass("StandardEventPayload")));
    StoredPayload read{reinterpret_cast<ScriptingObjectPtr>(copy)};
    EXPECT_EQ(ReadValue(read, bytes), bytes.size());
    EXPECT_EQ(dravik_string_to_utf8(copy->m_Name), "level_done");
    EXPECT_EQ(dravik_string_to_utf8(copy->m_StandardEventType), "custom");
    EXPECT_TRUE(copy->m_IsEventExpanded);
    ASSERT_NE(copy->m_Parameters, nullptr);
    ASSERT_EQ(dravik_list_count(copy->m_Parameters->m_Parameters), 2);
    auto* first = *static_cast<AnalyticsEventParamScript**>(dravik_list_element_addr(copy->m_Parameters->m_Parameters, 0));
    auto* second = *static_cast<AnalyticsEventParamScript**>(dravik_list_element_addr(copy->m_Parameters->m_Parameters, 1));
    EXPECT_EQ(dravik_string_to_utf8(first->m_Name), "score");
    EXPECT_EQ(first->m_RequirementType, kRequirementRequired);
    EXPECT_EQ(dravik_string_to_utf8(first->m_GroupID), "g");
    EXPECT_EQ(dravik_string_to_utf8(first->m_Value->m_Value), "42");
    EXPECT_EQ(dravik_string_to_utf8(first->m_Value->m_ValueType), "System.Int32");
    EXPECT_TRUE(first->m_Value->m_EnumTypeIsCustomizable);
    EXPECT_EQ(second->m_Value->m_PropertyType, kPropertyDynamic);
    ASSERT_NE(second->m_Value->m_Target, nullptr);
    EXPECT_EQ(dravik_string_to_utf8(second->m_Value->m_Target->base.m_Path), "transform.position.x");

    TypeTree tree;
    GenerateTree(write, tree);
    for (const char* path :
         {"m_IsEventExpanded", "m_StandardEventType", "m_Name", "m_Parameters/m_Parameters/Array/data/m_RequirementType",
          "m_Parameters/m_Parameters/Array/data/m_GroupID", "m_Parameters/m_Parameters/Array/data/m_Tooltip",
          "m_Parameters/m_Parameters/Array/data/m_Name", "m_Parameters/m_Parameters/Array/data/m_Value/m_PropertyType",
          "m_Parameters/m_Parameters/Array/data/m_Value/m_ValueType", "m_Parameters/m_Parameters/Array/data/m_Value/m_Value",
          "m_Parameters/m_Parameters/Array/data/m_Value/m_Target/m_Target", "m_Parameters/m_Parameters/Array/data/m_Value/m_Target/m_Path",
          "m_Parameters/m_Parameters/Array/data/m_Value/m_Target/m_ValidTypeNames"})
        EXPECT_FALSE(FindNode(tree, path).IsNull()) << path;
    EXPECT_TRUE(FindNode(tree, "sharedEventData").IsNull());

    // Scenes store the fields in this order.
    auto childNames = [&](const char* path) {
        std::vector<std::string> names;
        for (TypeTreeIterator child = FindNode(tree, path).Children(); !child.IsNull(); child = child.Next())
            names.push_back(child.Name());
        return names;
    };
    using Names = std::vector<std::string>;
    EXPECT_EQ(childNames(""), (Names{"m_IsEventExpanded", "m_StandardEventType", "m_Parameters", "m_Name"}));
    const std::string param = "m_Parameters/m_Parameters/Array/data";
    EXPECT_EQ(childNames(param.c_str()), (Names{"m_RequirementType", "m_GroupID", "m_Tooltip", "m_Name", "m_Value"}));
    EXPECT_EQ(childNames((param + "/m_Value").c_str()),
              (Names{"m_EditingCustomValue", "m_PopupIndex", "m_CustomValue", "m_FixedType", "m_EnumType", "m_EnumTypeIsCustomizable",
                     "m_CanDisable", "m_PropertyType", "m_ValueType", "m_Value", "m_Target"}));
    EXPECT_EQ(childNames((param + "/m_Value/m_Target").c_str()), (Names{"m_Target", "m_Path", "m_ValidTypeNames", "m_Type", "m_EnumType"}));
}

TEST_F(StandardEvents, TrackableFieldKeepsTheTextFormsOfItsValidTypes)
{
    DravikClass* typeClass = dravik_class_from_name(dravik_get_corlib(), "System", "Type");
    DravikArray* types = dravik_array_new(typeClass, 2);
    dravik_array_set_ref(types, 0, dravik_class_get_type_object(dravik_class_from_name(dravik_get_corlib(), "System", "Int32")));
    dravik_array_set_ref(types, 1, dravik_class_get_type_object(PackageClass("PropertyType")));
    auto* field = New<TrackableFieldScript>("TrackableField", {types});
    ASSERT_NE(field->m_ValidTypeNames, nullptr);
    ASSERT_EQ(dravik_array_length(field->m_ValidTypeNames), 2u);
    EXPECT_EQ(dravik_string_to_utf8(reinterpret_cast<DravikString*>(dravik_array_get_ref(field->m_ValidTypeNames, 0))), "System.Int32");
    EXPECT_EQ(dravik_string_to_utf8(reinterpret_cast<DravikString*>(dravik_array_get_ref(field->m_ValidTypeNames, 1))),
              "VorlaEngine.Analytics.PropertyType");
    // No types, or none given: the names stay unset.
    EXPECT_EQ(New<TrackableFieldScript>("TrackableField", {dravik_array_new(typeClass, 0)})->m_ValidTypeNames, nullptr);
    EXPECT_EQ(New<TrackableFieldScript>("TrackableField", {nullptr})->m_ValidTypeNames, nullptr);
}
