// The standard-events layer and the event payload over the analytics
// script classes: a recording native side stands in for the analytics
// service's internal calls (whose own tests check its limits), so each test
// sees the events as they reach native code and picks the service's answer.
#include "Scripts/Analytics/AnalyticsEvent.h"
#include "Scripts/Analytics/AnalyticsPackageScriptClasses.h"
#include "Scripts/Analytics/AnalyticsScriptClasses.h"
#include "Scripts/Analytics/StandardEventPayload.h"

#include "Platform/ManagedRuntime/ClassLibrary/CorlibCollections.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/SerializationCommandQueue.h"
#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/TransferScriptingObject.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Scripting/ICallString.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/Transform/Transform.h"
#include "Scripts/Engine/GameObjectScripts.h"
#include "Tests/Runtime/ScriptingBackend/ScriptingTestEnvironment.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"
#include "Tests/Scripts/Engine/EngineScriptTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using namespace AnalyticsScripts;
using EngineScriptTests::Call;
using EngineScriptTests::Outcome;
using ScriptingTests::LogEntries;

namespace
{
// ---- the recording native side ----

struct SentEvent
{
    std::string name;
    std::vector<std::pair<std::string, std::string>> parameters;
};

// Events being built, by their script object's field (index + 1), and those sent.
std::vector<SentEvent> s_Building;
std::vector<SentEvent> s_Sent;
int32_t s_Answer = 0;

void*& NativeField(ScriptingObjectPtr self)
{
    return *reinterpret_cast<void**>(reinterpret_cast<char*>(self) + 16);
}

SentEvent& Building(ScriptingObjectPtr self)
{
    return s_Building[reinterpret_cast<uintptr_t>(NativeField(self)) - 1];
}

std::string Text(ICallString text)
{
    return text.ToUTF8().c_str();
}

void EventCreate(ScriptingObjectPtr self, ICallString name)
{
    s_Building.push_back({Text(name), {}});
    NativeField(self) = reinterpret_cast<void*>(uintptr_t(s_Building.size()));
}

void EventDestroy(ScriptingObjectPtr self)
{
    if (self != nullptr)
        NativeField(self) = nullptr;
}

bool Add(ScriptingObjectPtr self, ICallString key, std::string value)
{
    Building(self).parameters.emplace_back(Text(key), std::move(value));
    return true;
}

bool AddString(ScriptingObjectPtr self, ICallString key, ICallString value)
{
    return Add(self, key, Text(value));
}
template<class T>
bool AddNumber(ScriptingObjectPtr self, ICallString key, T value)
{
    return Add(self, key, std::to_string(value));
}

void HandlerCreate(ScriptingObjectPtr self)
{
    NativeField(self) = &s_Answer;
}

void HandlerDestroy(ScriptingObjectPtr self)
{
    NativeField(self) = nullptr;
}

int32_t SendName(ScriptingObjectPtr, ICallString name)
{
    s_Sent.push_back({Text(name), {}});
    return s_Answer;
}

int32_t SendData(ScriptingObjectPtr, ScriptingObjectPtr data)
{
    s_Sent.push_back(Building(data));
    return s_Answer;
}

#define EVENT_CALL(name) "VorlaEngine.Analytics.CustomEventData::" name
void RegisterRecordingService()
{
    scripting_add_internal_call<&EventCreate>(EVENT_CALL("InternalCreate"));
    scripting_add_internal_call<&EventDestroy>(EVENT_CALL("InternalDestroy"));
    scripting_add_internal_call<&AddString>(EVENT_CALL("AddString"));
    scripting_add_internal_call<&AddNumber<bool>>(EVENT_CALL("AddBool"));
    scripting_add_internal_call<&AddNumber<char16_t>>(EVENT_CALL("AddChar"));
    scripting_add_internal_call<&AddNumber<uint8_t>>(EVENT_CALL("AddByte"));
    scripting_add_internal_call<&AddNumber<int8_t>>(EVENT_CALL("AddSByte"));
    scripting_add_internal_call<&AddNumber<int16_t>>(EVENT_CALL("AddInt16"));
    scripting_add_internal_call<&AddNumber<uint16_t>>(EVENT_CALL("AddUInt16"));
    scripting_add_internal_call<&AddNumber<int32_t>>(EVENT_CALL("AddInt32"));
    scripting_add_internal_call<&AddNumber<uint32_t>>(EVENT_CALL("AddUInt32"));
    scripting_add_internal_call<&AddNumber<int64_t>>(EVENT_CALL("AddInt64"));
    scripting_add_internal_call<&AddNumber<uint64_t>>(EVENT_CALL("AddUInt64"));
    scripting_add_internal_call<&AddNumber<double>>(EVENT_CALL("AddDouble"));
    scripting_add_internal_call<&HandlerCreate>("VorlaEngine.Analytics.VorlaAnalyticsHandler::InternalCreate");
    scripting_add_internal_call<&HandlerDestroy>("VorlaEngine.Analytics.VorlaAnalyticsHandler::InternalDestroy");
    scripting_add_internal_call<&SendName>("VorlaEngine.Analytics.VorlaAnalyticsHandler::SendCustomEventName");
    scripting_add_internal_call<&SendData>("VorlaEngine.Analytics.VorlaAnalyticsHandler::SendCustomEvent");
}
#undef EVENT_CALL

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

struct ParamDesc
{
    const char* name;
    ValuePropertyScript* value;
    bool required = false;
    const char* group = nullptr;
};

StandardEventPayloadScript* Payload(const char* name, std::initializer_list<ParamDesc> parameters)
{
    auto* payload = New<StandardEventPayloadScript>("StandardEventPayload");
    payload->m_Name = dravik_string_new(name);
    for (const ParamDesc& desc : parameters)
    {
        auto* parameter = New<AnalyticsEventParamScript>("AnalyticsEventParam", {dravik_string_new(desc.name)});
        parameter->m_Value = desc.value;
        parameter->m_RequirementType = desc.required ? kRequirementRequired : kRequirementNone;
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
};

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
};
const DravikMethodDefinition kHolderMethods[] = {
    {"get_next", "PayloadTests.Holder", "", kDravikMethodPublic | kDravikMethodSpecialName, DravikInstanceThunkFor<&HolderNext>},
    {"get_text", "System.String", "", kDravikMethodPublic | kDravikMethodSpecialName, DravikInstanceThunkFor<&HolderTextRaises>},
};
const DravikClassDefinition kTestClasses[] = {
    {"PayloadTests", "Holder", "VorlaEngine.Object", kDravikClassPublic, sizeof(Holder), kHolderFields, kHolderMethods},
};

constexpr uint32_t kLogTypeBits = 0x700;   // the scripting log, warning and error flags

class StandardEvents : public EngineScriptTests::BatchDeleteTest
{
protected:
    void SetUp() override
    {
        BatchDeleteTest::SetUp();
        RegisterAnalyticsScriptClasses();
        RegisterAnalyticsPackageScriptClasses();
        RegisterRecordingService();
        static const bool testClasses = dravik_image_add_classes(dravik_image_register("PayloadTests.dll"), kTestClasses);
        (void)testClasses;
        s_Sent.clear();
        s_Answer = 0;
        SetDebugMode(false);
    }
    void TearDown() override
    {
        for (int32_t id : m_Objects)
            if (Object* go = Object::IDToPointer(id))
                DestroyObjectHighLevel(static_cast<GameObject*>(go));
        BatchDeleteTest::TearDown();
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
};
} // namespace

TEST_F(StandardEvents, EachResultIsLoggedAtItsLevelAndReturned)
{
    struct Case
    {
        int32_t answer;
        bool debugMode;
        uint32_t logType;   // 0: nothing logged
        const char* resultText;
    };
    const Case cases[] = {
        {0, false, 0, nullptr},          {0, true, 0x400, "Ok"},
        {1, false, 0x200, "NoService"},  {2, false, 0x200, "AnalyticsDisabled"},
        {3, false, 0x100, "TooManyParameters"}, {4, false, 0x200, "SizeLimitReached"},
        {5, false, 0x200, "HourlyLimitReached"}, {6, false, 0x100, "Reserved"},
        {9, false, 0x200, "9"},
    };
    for (const Case& c : cases)
    {
        s_Answer = c.answer;
        SetDebugMode(c.debugMode);
        LogEntries log;
        const Outcome sent = Custom("level_done", EventData({{"score", "10"}}));
        ASSERT_EQ(sent.exception, nullptr) << sent.ExceptionMessage();
        EXPECT_EQ(sent.Int(), c.answer);
        if (c.logType == 0)
        {
            EXPECT_TRUE(log.entries.empty()) << c.answer;
            continue;
        }
        ASSERT_EQ(log.entries.size(), 1u) << c.answer;
        EXPECT_EQ(log.entries[0].mode & kLogTypeBits, c.logType) << c.answer;
        EXPECT_NE(log.entries[0].message.find("'level_done'"), std::string::npos) << log.entries[0].message;
        EXPECT_NE(log.entries[0].message.find(std::string(": ") + c.resultText), std::string::npos) << log.entries[0].message;
    }
}

TEST_F(StandardEvents, DebugModeDetailListsThePairsInOrder)
{
    SetDebugMode(true);
    LogEntries log;
    ASSERT_EQ(Custom("three", EventData({{"b", "1"}, {"a", "2"}, {"c", "3"}})).exception, nullptr);
    ASSERT_EQ(Custom("bare", nullptr).exception, nullptr);
    ASSERT_EQ(log.entries.size(), 2u);
    EXPECT_EQ(log.entries[0].message, "Analytics event 'three' sent: Ok\n3 parameters:\n  b: 1\n  a: 2\n  c: 3");
    EXPECT_EQ(log.entries[1].message, "Analytics event 'bare' sent: Ok\nno parameters");
    // The data path and the name-only path reach the service as such.
    ASSERT_EQ(s_Sent.size(), 2u);
    EXPECT_EQ(s_Sent[0].parameters, (std::vector<std::pair<std::string, std::string>>{{"b", "1"}, {"a", "2"}, {"c", "3"}}));
    EXPECT_EQ(s_Sent[1].name, "bare");
}

TEST_F(StandardEvents, ANullOrEmptyNameRaisesTheArgumentErrorAndSendsNothing)
{
    for (const char* name : {static_cast<const char*>(nullptr), ""})
    {
        LogEntries log;
        const Outcome sent = Custom(name, EventData({{"a", "1"}}));
        EXPECT_EQ(sent.ExceptionClass(), "System.ArgumentException");
        EXPECT_EQ(sent.ExceptionMessage(), "The event name must not be null or empty.");
        EXPECT_TRUE(log.entries.empty());
    }
    EXPECT_TRUE(s_Sent.empty());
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
    EXPECT_TRUE(log.entries.empty());
    EXPECT_TRUE(s_Sent.empty());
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
    };
    for (const Case& c : cases)
    {
        s_Sent.clear();
        const Outcome sent = Send(c.payload);
        if (c.refusal == nullptr)
        {
            EXPECT_EQ(sent.exception, nullptr) << c.what << ": " << sent.ExceptionMessage();
            EXPECT_EQ(s_Sent.size(), 1u) << c.what;
            continue;
        }
        EXPECT_EQ(sent.ExceptionClass(), "System.Exception") << c.what;
        EXPECT_EQ(sent.ExceptionMessage(), c.refusal) << c.what;
        EXPECT_TRUE(s_Sent.empty()) << c.what;
    }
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
        {kPropertyStatic, nullptr, "System.String", false}, {kPropertyStatic, "", "No.Such.Type", true},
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
    StandardEventPayloadScript* payload = Payload("  level_done ", {{"score", StaticValue("  42 ", "System.Int32")}});
    const Outcome sent = Send(payload);
    ASSERT_EQ(sent.exception, nullptr) << sent.ExceptionMessage();
    ASSERT_EQ(s_Sent.size(), 1u);
    EXPECT_EQ(s_Sent[0].name, "level_done");
    EXPECT_EQ(s_Sent[0].parameters, (std::vector<std::pair<std::string, std::string>>{{"score", "42"}}));
}

TEST_F(StandardEvents, MemberPathsFollowPropertiesThenFields)
{
    VorlaEngineScripts::GameObjectScript* go = MakeGameObject("Player One", 1.5f);
    auto* target = reinterpret_cast<VorlaEngineScripts::ObjectScript*>(go);
    // transform and position are properties, x only a field of the position.
    StandardEventPayloadScript* payload = Payload("moved", {{"x", DynamicValue(target, "transform.position.x")},
                                                            {"who", DynamicValue(target, "name")},
                                                            {"parent", DynamicValue(target, "transform.parent")}});
    const Outcome sent = Send(payload);
    ASSERT_EQ(sent.exception, nullptr) << sent.ExceptionMessage();
    ASSERT_EQ(s_Sent.size(), 1u);
    // A member that holds null is invalid and left out.
    EXPECT_EQ(s_Sent[0].parameters, (std::vector<std::pair<std::string, std::string>>{{"x", "1.5"}, {"who", "Player One"}}));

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
        {"child.next.text", "text 2"},   // a field, a property, then the field behind a raising getter
        {"next.next.next", nullptr},
    };
    for (const PathCase& c : paths)
    {
        s_Sent.clear();
        ASSERT_EQ(Send(Payload("held", {{"v", DynamicValue(&holders[0]->base, c.path)}})).exception, nullptr) << c.path;
        ASSERT_EQ(s_Sent.size(), 1u) << c.path;
        if (c.sent == nullptr)
            EXPECT_TRUE(s_Sent[0].parameters.empty()) << c.path;
        else
            EXPECT_EQ(s_Sent[0].parameters, (std::vector<std::pair<std::string, std::string>>{{"v", c.sent}})) << c.path;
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
    EXPECT_EQ(s_Sent.size(), 1u);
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
}
