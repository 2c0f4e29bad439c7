// The older tracker: its trigger's messages, the parameters it builds from
// member paths and fixed texts, the values it keeps for a lost target while
// the parameter names stay, and the hash of those names.
#include "Platform/ManagedRuntime/ClassLibrary/CorlibCollections.h"
#include "Platform/ManagedRuntime/DravikRuntime.h"
#include "Runtime/BaseClasses/BatchDelete.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/VorlaAnalytics/VorlaAnalytics.h"
#include "Scripts/Analytics/AnalyticsScripts.h"
#include "Scripts/Analytics/AnalyticsScriptClasses.h"
#include "Scripts/Analytics/AnalyticsTracker.h"
#include "Tests/Runtime/VorlaAnalytics/RecordingClient.h"
#include "Tests/Scripts/Analytics/TrackerTestSupport.h"
#include "Tests/Scripts/Engine/EngineScriptTestSupport.h"
#include "Tests/Support/LogCapture.h"

#include <map>

using namespace AnalyticsScripts;
using namespace TrackerTests;
using EngineScriptTests::Call;
using EngineScriptTests::Outcome;

namespace
{
DravikClass* PackageClass(const char* name)
{
    return dravik_class_from_name(dravik_image_loaded(kAnalyticsPackageAssembly), kAnalyticsNamespace, name);
}

// A null name or path stays a null reference here instead of becoming an empty string. The hash
// test uses that to get a field without a name. m_DoStatic is not set, so the field reads its
// target unless NewStatic changes it afterwards.
FieldWithTargetScript* NewField(const char* name, void* target, const char* path)
{
    auto* field = reinterpret_cast<FieldWithTargetScript*>(dravik_object_new(PackageClass("FieldWithTarget")));
    field->m_ParamName = name != nullptr ? dravik_string_new(name) : nullptr;
    // The target arrives as void*, so the compiler checks nothing. The caller must pass a pointer
    // whose object begins with an ObjectScript, as the probes do.
    field->m_Target = static_cast<VorlaEngineScripts::ObjectScript*>(target);
    field->m_FieldPath = path != nullptr ? dravik_string_new(path) : nullptr;
    return field;
}

// A fixed-text field has neither target nor path, so its parameter can come from m_StaticString
// alone. Unlike in NewField, the text goes straight into dravik_string_new and must not be null.
FieldWithTargetScript* NewStatic(const char* name, const char* text)
{
    FieldWithTargetScript* field = NewField(name, nullptr, nullptr);
    field->m_DoStatic = true;
    field->m_StaticString = dravik_string_new(text);
    return field;
}

// Copies the tracker's managed dictionary into a sorted map, so a comparison ignores insertion
// order but still fails on an extra or absent parameter.
std::map<std::string, std::string> Parameters(AnalyticsTrackerScript* tracker)
{
    std::map<std::string, std::string> out;
    void* key = nullptr;
    void* value = nullptr;
    // The walk starts at cursor 0, hands each returned cursor back for the next entry and ends on
    // a negative one. An empty dictionary therefore gives an empty map.
    for (int32_t cursor = dravik_dictionary_next(tracker->eventParameters, 0, &key, &value); cursor >= 0;
         cursor = dravik_dictionary_next(tracker->eventParameters, cursor, &key, &value))
    {
        // key and value point at the entry's slots, not at the strings, so both need a dereference
        // before use. A null value is shown as "<null>" to keep it apart from an empty text.
        DravikObject* text = *static_cast<DravikObject**>(value);
        out[dravik_string_to_utf8(*static_cast<DravikString**>(key))] =
            text != nullptr ? dravik_string_to_utf8(reinterpret_cast<DravikString*>(text)) : "<null>";
    }
    return out;
}

struct OldTrackerTest : TrackerTest
{
    AnalyticsTrackerScript* NewTracker(GameObject& go, int32_t trigger)
    {
        // Name and trigger are written after the component is added. Tests that depend on
        // lifecycle messages activate the object later, so even a tracker that sends during
        // activation finds both in place.
        auto* tracker = reinterpret_cast<AnalyticsTrackerScript*>(AddComponent(go, kAnalyticsNamespace, "AnalyticsTracker"));
        tracker->m_EventName = dravik_string_new("score_changed");
        tracker->m_Trigger = trigger;
        return tracker;
    }
    // Calls the method directly and returns its Outcome, so an exception can be inspected. A send
    // started by an engine message has its exception logged instead.
    static Outcome TriggerEvent(AnalyticsTrackerScript* tracker)
    {
        return Call(PackageClass("AnalyticsTracker"), "TriggerEvent", tracker);
    }
    static void Add(AnalyticsTrackerScript* tracker, FieldWithTargetScript* field)
    {
        // Goes through m_TrackableProperty and its list without a check, so both must exist. The
        // field itself may be null, which the damaged-data test relies on.
        dravik_list_add(tracker->m_TrackableProperty->m_Fields, field);
    }
};

// The older tracker over a running service: what its sends give
// Analytics.CustomEvent arrives in the queued events.
struct OldTrackerServiceTest : OldTrackerTest
{
    // Owned by the fixture. The service is built on this client, so TearDown deletes it after
    // releasing the service.
    AnalyticsTestSupport::RecordingClient* client = nullptr;
    VorlaAnalytics* service = nullptr;
    // The static field through which the script class Analytics finds its handler. It outlives a
    // single test, so SetUp fills it and TearDown empties it.
    static DravikField* HandlerField()
    {
        DravikClass* analytics =
            dravik_class_from_name(dravik_image_loaded(VorlaAnalyticsScripts::kVorlaAnalyticsModuleAssembly), kAnalyticsNamespace, "Analytics");
        return dravik_class_get_field_from_name(analytics, "s_VorlaAnalyticsHandler");
    }
    void SetUp() override
    {
        OldTrackerTest::SetUp();
        client = new AnalyticsTestSupport::RecordingClient();
        service = VORLA_NEW(VorlaAnalytics, kMemCloudService)(client);
        auto* handler = reinterpret_cast<VorlaAnalyticsScripts::VorlaAnalyticsHandlerScript*>(dravik_object_new(
            dravik_class_from_name(dravik_image_loaded(VorlaAnalyticsScripts::kVorlaAnalyticsModuleAssembly), kAnalyticsNamespace,
                                   "VorlaAnalyticsHandler")));
        // Two references now exist: the fixture's own and this one, which belongs to the handler's
        // m_Ptr. TearDown gives back each separately.
        service->Retain();
        handler->m_Ptr = service;
        // The static accessors take the address of the reference variable, here and in TearDown,
        // not the object itself.
        dravik_field_static_set_value(HandlerField(), &handler);
    }
    // The queued events' texts from their names on.
    std::vector<std::string> Sent() const
    {
        std::vector<std::string> sent;
        // What precedes the "name" key is cut off, so the expected texts need not contain it. A
        // text without that key is kept whole and shows up complete in a failure message.
        for (const std::string& json : client->queued)
            sent.push_back(json.find("\"name\"") != std::string::npos ? json.substr(json.find("\"name\"")) : json);
        return sent;
    }
    void TearDown() override
    {
        // The handler is read back from the static field because a test may have replaced it or
        // cleared its pointer. If m_Ptr is already null, the handler's reference is taken as given
        // back and is not released a second time.
        VorlaAnalyticsScripts::VorlaAnalyticsHandlerScript* handler = nullptr;
        dravik_field_static_get_value(HandlerField(), &handler);
        if (handler != nullptr && handler->m_Ptr != nullptr)
        {
            // The pointer is cleared before its reference is dropped, so the handler does not keep
            // an address it no longer has a share in.
            handler->m_Ptr = nullptr;
            service->Release();
        }
        handler = nullptr;
        dravik_field_static_set_value(HandlerField(), &handler);
        // This is the fixture's own reference from SetUp. It goes before the client is deleted,
        // because the service was constructed with that client.
        service->Release();
        delete client;
        OldTrackerTest::TearDown();
    }
};
} // namespace

TEST_F(OldTrackerServiceTest, SendsCarryTheEventNameAndTheParametersTextsAndItsArgumentErrorsLeaveTheMessage)
{
    GameObject& go = NewObject("player");
    ProbeScript* probe = NewProbe(go);
    probe->number = 7;
    AnalyticsTrackerScript* tracker = NewTracker(go, kTrackerStart);
    Add(tracker, NewField("score", probe, "number"));
    Add(tracker, NewStatic("level", "2"));
    go.SetSelfActive(true);
    // With the start trigger, activation alone sends nothing; the frame that delivers Start does.
    // The probe's number 7 then arrives as "7", and the parameters follow the order in which the
    // fields were added.
    RunFrame();
    // Texts, not numbers: each value is stored as its text form.
    EXPECT_EQ(Sent(), (std::vector<std::string>{"\"name\":\"score_changed\",\"custom_params\":{\"score\":\"7\",\"level\":\"2\"}}}"}));

    // An empty name: CustomEvent's argument error leaves TriggerEvent and the
    // message handler alike, and nothing is queued.
    tracker->m_EventName = dravik_string_empty();
    // The direct call exposes the exception's class. The second object below takes the same error
    // through its Awake message, where it can be seen in the log alone.
    EXPECT_EQ(TriggerEvent(tracker).ExceptionClass(), "System.ArgumentException");
    GameObject& other = NewObject("unnamed");
    AnalyticsTrackerScript* unnamed = NewTracker(other, kTrackerAwake);
    unnamed->m_EventName = nullptr;
    LogCapture log;
    other.SetSelfActive(true);
    EXPECT_NE(log.Text().find("Cannot send a custom event with a null or empty name"), std::string::npos) << log.Text();
    // The one queued event is the successful send from the start of the test; neither failed
    // attempt added another.
    EXPECT_EQ(client->queued.size(), 1u);
}

TEST_F(OldTrackerTest, EachTriggerSendsInItsMessageAndPauseSendsOnBothWays)
{
    // Each send builds the parameters, which reads the probe's counting property once.
    const std::map<int32_t, std::string> expected = {
        {kTrackerExternal, ""},
        {kTrackerAwake, "activate"},
        {kTrackerStart, "start"},
        {kTrackerOnEnable, "activate"},
        {kTrackerOnDisable, "disable"},
        {kTrackerOnApplicationPause, "pause,resume"},
        {kTrackerOnDestroy, "destroy"},
    };
    // Every trigger gets a fresh object that passes through the same six steps, so a send in a
    // wrong phase shows up as an extra name in sentIn. Awake and OnEnable both expect "activate"
    // because both messages come from the one SetSelfActive call.
    for (const auto& [trigger, phases] : expected)
    {
        GameObject& go = NewObject("tracker");
        // The id is taken while the object exists, because the last step looks the object up
        // through it before destroying it.
        const int id = go.GetInstanceID();
        ProbeScript* probe = NewProbe(go);
        AnalyticsTrackerScript* tracker = NewTracker(go, trigger);
        Add(tracker, NewField("reads", probe, "reads"));
        std::string sentIn;
        LogCapture quiet;   // the service is not running: each send is refused and logged
        auto step = [&](const char* name, auto&& action) {
            // The reads added by the action are its sends, and each appends the step's name once.
            // For the pause trigger, Pause(true) and Pause(false) raise the counter by one each,
            // giving "pause,resume". Comparing with the count before makes earlier triggers' reads
            // irrelevant.
            const int before = ProbeReads();
            action();
            for (int i = before; i < ProbeReads(); ++i)
                sentIn += (sentIn.empty() ? "" : ",") + std::string(name);
        };
        step("activate", [&] { go.SetSelfActive(true); });
        step("start", [] { RunFrame(); });
        step("pause", [] { Pause(true); });
        step("resume", [] { Pause(false); });
        // The object is deactivated before it is destroyed, so the OnDisable tracker reports
        // "disable" and destruction does not disable it a second time.
        step("disable", [&] { go.SetSelfActive(false); });
        step("destroy", [&] {
            DestroyObjectHighLevel(Object::IDToPointer(id));
            RunFrame();
        });
        EXPECT_EQ(sentIn, phases) << "trigger " << trigger;
    }
}

TEST_F(OldTrackerTest, ParametersComeFromPropertiesFieldsAndFixedTexts)
{
    GameObject& go = NewObject("player");
    ProbeScript* first = NewProbe(go);
    ProbeScript* second = NewProbe(go);
    ProbeScript* third = NewProbe(go);
    // The chain makes "next.next.number" end at third, whose number is 42. A walk that stopped at
    // first would give 1, so the two results cannot be confused.
    first->next = second;
    second->next = third;
    first->number = 1;
    third->number = 42;
    third->ratio = 0.25f;
    first->text = dravik_string_new(" spaced ");
    AnalyticsTrackerScript* tracker = NewTracker(go, kTrackerExternal);
    Add(tracker, NewField("deep", first, "next.next.number"));
    Add(tracker, NewField("ratio", third, "ratio"));
    Add(tracker, NewField("reads", first, "reads"));
    Add(tracker, NewField("text", first, "text"));
    Add(tracker, NewField("name", first, "gameObject.name"));
    Add(tracker, NewStatic("level", "3"));
    // A field with no target and no fixed text is skipped.
    Add(tracker, NewField("skipped", nullptr, "number"));
    // No service runs in this fixture, so the send is refused and logged. That raises no
    // exception, and the parameters built for it remain readable in the tracker.
    LogCapture quiet;
    const Outcome sent = TriggerEvent(tracker);
    EXPECT_EQ(sent.exception, nullptr) << sent.ExceptionClass() << ": " << sent.ExceptionMessage();
    const std::map<std::string, std::string> expected = {
        {"deep", "42"}, {"ratio", "0.25"}, {"reads", "1"}, {"text", " spaced "}, {"name", "player"}, {"level", "3"},
    };
    EXPECT_EQ(Parameters(tracker), expected);
}

TEST_F(OldTrackerTest, NullsOnTheWayOrAtTheEndRaiseAndNothingIsSent)
{
    GameObject& go = NewObject("player");
    ProbeScript* probe = NewProbe(go);
    AnalyticsTrackerScript* tracker = NewTracker(go, kTrackerExternal);
    // probe->next is null, so this path breaks in the middle, before "number" can be read.
    Add(tracker, NewField("gone", probe, "next.number"));
    EXPECT_EQ(TriggerEvent(tracker).ExceptionClass(), "System.NullReferenceException");
    // The list is emptied between the cases; otherwise the earlier field would raise first and
    // hide what the next one does.
    dravik_list_clear(tracker->m_TrackableProperty->m_Fields);
    // Here the path resolves completely, but its final value is null and has no text form. The
    // next case names a member that does not exist and raises the same exception.
    Add(tracker, NewField("last", probe, "next"));
    EXPECT_EQ(TriggerEvent(tracker).ExceptionClass(), "System.NullReferenceException");
    dravik_list_clear(tracker->m_TrackableProperty->m_Fields);
    Add(tracker, NewField("unknown", probe, "nothing"));
    EXPECT_EQ(TriggerEvent(tracker).ExceptionClass(), "System.NullReferenceException");
    // None of the three failed builds left an entry behind.
    EXPECT_TRUE(Parameters(tracker).empty());
}

TEST_F(OldTrackerTest, DamagedStoredParametersRaiseInsteadOfCrashing)
{
    GameObject& go = NewObject("damaged");
    AnalyticsTrackerScript* tracker = NewTracker(go, kTrackerExternal);
    TrackablePropertyScript* property = tracker->m_TrackableProperty;
    // The list is remembered separately because the second case sets property->m_Fields to null,
    // and the third needs the list back.
    DravikObject* fields = property->m_Fields;
    struct Case
    {
        const char* what;
        TrackablePropertyScript* property;
        DravikObject* fields;
        bool nullEntry;
    };
    const Case cases[] = {{"no property", nullptr, fields, false}, {"no field list", property, nullptr, false}, {"a null field", property, fields, true}};
    for (const Case& c : cases)
    {
        // Both links are written on every pass, which also repairs what the previous case broke.
        // The list is then cleared through the saved pointer, since property->m_Fields may be null
        // at that moment.
        tracker->m_TrackableProperty = c.property;
        property->m_Fields = c.fields;
        dravik_list_clear(fields);
        // Add follows the tracker's own links, so it can run just in the case where property and
        // list are both present.
        if (c.nullEntry)
            Add(tracker, nullptr);
        EXPECT_EQ(TriggerEvent(tracker).ExceptionClass(), "System.NullReferenceException") << c.what;
    }
}

TEST_F(OldTrackerTest, ALostTargetKeepsItsLastValueUntilAParameterNameChanges)
{
    GameObject& go = NewObject("player");
    // The probe sits on its own object, so destroying the target leaves the tracker alive.
    GameObject& other = NewObject("target");
    ProbeScript* probe = NewProbe(other);
    probe->number = 7;
    AnalyticsTrackerScript* tracker = NewTracker(go, kTrackerExternal);
    FieldWithTargetScript* field = NewField("score", probe, "number");
    Add(tracker, field);
    Add(tracker, NewStatic("level", "2"));
    LogCapture quiet;
    TriggerEvent(tracker);
    EXPECT_EQ(Parameters(tracker), (std::map<std::string, std::string>{{"score", "7"}, {"level", "2"}}));
    DestroyObjectHighLevel(Object::IDToPointer(other.GetInstanceID()));
    RunFrame();
    // The names are unchanged, so the entry for the dead target stays at "7" instead of being
    // removed or raising an error.
    EXPECT_EQ(TriggerEvent(tracker).exception, nullptr);
    EXPECT_EQ(Parameters(tracker), (std::map<std::string, std::string>{{"score", "7"}, {"level", "2"}}));
    // Renaming the parameter discards the old entries. The dead target supplies no new value, so
    // neither "score" nor "points" is present afterwards, while the fixed text is stored again.
    field->m_ParamName = dravik_string_new("points");
    EXPECT_EQ(TriggerEvent(tracker).exception, nullptr);
    EXPECT_EQ(Parameters(tracker), (std::map<std::string, std::string>{{"level", "2"}}));
}

TEST_F(OldTrackerTest, TheFieldsHashFollowsNamesAndOrderOnly)
{
    auto* property = reinterpret_cast<TrackablePropertyScript*>(EngineScriptTests::New(PackageClass("TrackableProperty")));
    auto hash = [&] { return Call(PackageClass("TrackableProperty"), "GetHashCode", property).Int(); };
    // 17 is the starting value, returned unchanged for an empty list.
    EXPECT_EQ(hash(), 17);
    dravik_list_add(property->m_Fields, NewField("a", nullptr, "x"));
    dravik_list_add(property->m_Fields, NewField("b", nullptr, "y"));
    const int32_t ab = hash();
    *static_cast<DravikObject**>(dravik_list_element_addr(property->m_Fields, 0)) = reinterpret_cast<DravikObject*>(NewStatic("a", "z"));
    EXPECT_EQ(hash(), ab) << "targets, paths and fixed texts do not count";
    // Swapping the two slots in place keeps the same names and changes just their order, which
    // must alter the hash.
    std::swap(*static_cast<DravikObject**>(dravik_list_element_addr(property->m_Fields, 0)),
              *static_cast<DravikObject**>(dravik_list_element_addr(property->m_Fields, 1)));
    EXPECT_NE(hash(), ab);
    // 17 * 23 + hash("a"), wrapping, with the runtime's own string hash.
    dravik_list_clear(property->m_Fields);
    dravik_list_add(property->m_Fields, NewField("a", nullptr, "x"));
    // The string's hash is asked of the runtime, so the test does not depend on a particular hash
    // value.
    const int32_t a = Call(dravik_class_from_name(dravik_get_corlib(), "System", "String"), "GetHashCode", dravik_string_new("a")).Int();
    // The sum is 391 plus the hash of "a". It is computed unsigned because signed overflow is
    // undefined in C++, while the script's arithmetic wraps.
    EXPECT_EQ(hash(), static_cast<int32_t>(17u * 23u + static_cast<uint32_t>(a)));
    // A null name has no hash to ask for, so one such field makes the whole call raise. The call
    // is written out here because the lambda would unwrap an integer result.
    dravik_list_add(property->m_Fields, NewField(nullptr, nullptr, "x"));
    EXPECT_EQ(Call(PackageClass("TrackableProperty"), "GetHashCode", property).ExceptionClass(), "System.NullReferenceException");
}
