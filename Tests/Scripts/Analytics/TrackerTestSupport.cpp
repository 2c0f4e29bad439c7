/*
 * Gives the tracker tests a small fake world: a table-driven script image with a probe and a
 * recording payload, a hand-stepped player loop, and builders for tracked values. SetUp registers
 * the image through TestClass, lists it in a script manager and clears the shared counters, so the
 * builders and class lookups rely on it having run. RunFrame advances the frame number and the
 * clocks. Each send then stores that frame number in gSends, where tests read it back through
 * Sends().
 */
#include "Tests/Scripts/Analytics/TrackerTestSupport.h"

#include "Platform/ManagedRuntime/ClassLibrary/CorlibCollections.h"
#include "Platform/ManagedRuntime/DravikRuntime.h"
#include "Runtime/BaseClasses/BatchDelete.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/GameCode/BehaviourManager.h"
#include "Runtime/Misc/DelayedCallManager.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/VorlaAnalytics/VorlaAnalyticsBindings.h"
#include "Scripts/Analytics/AnalyticsTrackerScriptClasses.h"
#include "Scripts/Analytics/AnalyticsPackageScriptClasses.h"
#include "Tests/Runtime/ScriptingBackend/ScriptingTestEnvironment.h"

namespace TrackerTests
{
using namespace AnalyticsScripts;
using namespace VorlaEngineScripts;

namespace
{
std::vector<int> gSends;
int gFailAt = 0;
int gProbeReads = 0;

// The send is recorded before the failure check, so a refused send still leaves its frame in
// gSends.
int32_t RecordingSend(StandardEventPayloadScript*)
{
    gSends.push_back(GetTimeManager().frameCount);
    // The size just after the push is this send's number, counted from 1. With gFailAt = 2 the
    // second call finds size 2 and raises; 0 never matches, because the size is at least 1 here.
    if (static_cast<int>(gSends.size()) == gFailAt)
        dravik_raise_exception(dravik_exception_from_name_msg(dravik_get_corlib(), "System", "Exception", "refused"));
    return 0;
}

void RecordingConstruct(StandardEventPayloadScript* self)
{
    StandardEventPayloadConstruct(self);
}

// Returns the probe's number, not the count: with number = 7 a read yields 7 and raises
// gProbeReads by one.
int32_t ProbeGetReads(ProbeScript* self)
{
    ++gProbeReads;
    return self->number;
}

// Script-side names and types of ProbeScript's members. A member added to the struct needs a row
// here to be visible by name; offsetof keeps the rows right when the layout shifts.
const DravikFieldDefinition kProbeFields[] = {
    {"number", "System.Int32", offsetof(ProbeScript, number)},
    {"small", "System.Byte", offsetof(ProbeScript, small)},
    {"text", "System.String", offsetof(ProbeScript, text)},
    {"flag", "System.Boolean", offsetof(ProbeScript, flag)},
    {"mode", "VorlaEngine.Analytics.TriggerBool", offsetof(ProbeScript, mode)},
    {"ratio", "System.Single", offsetof(ProbeScript, ratio)},
    {"next", "TrackerTests.Probe", offsetof(ProbeScript, next)},
};
const DravikMethodDefinition kProbeMethods[] = {
    {"get_reads", "System.Int32", "", kDravikMethodPublic | kDravikMethodSpecialName, DravikInstanceThunkFor<&ProbeGetReads>},
};
// Send is virtual and carries the name the base payload uses, so a call made through the base type
// lands in RecordingSend.
const DravikMethodDefinition kPayloadMethods[] = {
    {".ctor", "System.Void", "", kDravikMethodPublic | kDravikMethodSpecialName, DravikInstanceThunkFor<&RecordingConstruct>},
    {"Send", "VorlaEngine.Analytics.AnalyticsResult", "", kDravikMethodPublic | kDravikMethodVirtual, DravikInstanceThunkFor<&RecordingSend>},
};
// RecordingPayload adds no fields and keeps the base size, which is why its instances can be
// handled as StandardEventPayloadScript.
const DravikClassDefinition kClasses[] = {
    {"TrackerTests", "Probe", "VorlaEngine.MonoBehaviour", kDravikClassPublic, sizeof(ProbeScript), kProbeFields, kProbeMethods},
    {"TrackerTests", "RecordingPayload", "VorlaEngine.Analytics.StandardEventPayload", kDravikClassPublic | kDravikClassSerializable,
     sizeof(StandardEventPayloadScript), {}, kPayloadMethods},
};

DravikClass* TestClass(const char* name)
{
    // The static initialiser runs once per process, on the first lookup. The analytics classes are
    // registered before the test image, whose tables name analytics types as parent and field
    // types.
    static const bool added = [] {
        RegisterAnalyticsTrackerScriptClasses();
        // The service's calls (unbound without an analytics manager: each send answers "no service").
        if (dravik_lookup_internal_call("VorlaEngine.Analytics.VorlaAnalyticsHandler::InternalCreate") == nullptr)
            AddVorlaAnalyticsInternalCalls(nullptr);
        return dravik_image_add_classes(dravik_image_register("ScriptingTests.dll"), kClasses);
    }();
    (void)added;
    return dravik_class_from_name(dravik_image_loaded("ScriptingTests.dll"), "TrackerTests", name);
}

// Registers nothing itself; it depends on TestClass having run, which SetUp sees to.
DravikClass* PackageClass(const char* name)
{
    return dravik_class_from_name(dravik_image_loaded(kAnalyticsPackageAssembly), kAnalyticsNamespace, name);
}
} // namespace

std::vector<int>& Sends()
{
    return gSends;
}

// The number is compared with the size of gSends, so a test that clears Sends() midway starts the
// count again from 1.
void FailSendNumber(int n)
{
    gFailAt = n;
}

int& ProbeReads()
{
    return gProbeReads;
}

void TrackerTest::SetUp()
{
    InitializeBatchDelete();
    // Called for its side effect: the images must be registered before the script manager below
    // lists them.
    TestClass("Probe");
    ScriptingTests::ReplaceMonoManager({"VorlaEngine.dll", "VorlaEngine.CoreModule.dll", "ScriptingTests.dll",
                                        "VorlaEngine.VorlaAnalyticsModule.dll", kStandardEventsAssembly, kAnalyticsPackageAssembly});
    // These are globals that outlive the fixture, so without the reset one test's sends would
    // shift the next test's send numbers.
    gSends.clear();
    gFailAt = 0;
    gProbeReads = 0;
}

void TrackerTest::TearDown()
{
    // Looked up by ID because a test may already have destroyed an object; its ID then yields null
    // and is skipped.
    for (int id : ids)
        if (Object* object = Object::IDToPointer(id))
            DestroyObjectHighLevel(object);
    // Runs while the test images are still listed, so delayed calls left by the test or the
    // destruction can finish before the manager is swapped back.
    RunFrames(2);
    ScriptingTests::RestoreStandardMonoManager();
    CleanupBatchDelete();
}

void TrackerTest::RunFrame()
{
    TimeManager& time = GetTimeManager();
    // Raised before any script step: entering with frameCount 10, a send made during this frame is
    // recorded as 11.
    time.frameCount += 1;
    time.frameClock.curTime += 1.0 / 60.0;
    // The fixed clock follows the frame clock and the fixed step runs exactly once a frame, so
    // there is no catching up; 60 calls make one second on all three clocks.
    time.fixedClock.curTime = time.frameClock.curTime;
    time.activeClock.curTime = time.frameClock.curTime;
    DelayedCallManager& delayed = GetDelayedCallManager();
    delayed.Update(DelayedCallManager::kDelayedStartupFrame);
    GetFixedBehaviourManager().Update();
    delayed.Update(DelayedCallManager::kDelayedFixedStep);
    GetBehaviourManager().Update();
    delayed.Update(DelayedCallManager::kDelayedFrame);
    GetLateBehaviourManager().Update();
    // Second pass of the same mode, this time after the late updates; the end-of-frame calls come
    // last.
    delayed.Update(DelayedCallManager::kDelayedFrame);
    delayed.Update(DelayedCallManager::kDelayedEndOfFrame);
}

void TrackerTest::RunFrames(int count)
{
    for (int i = 0; i < count; ++i)
        RunFrame();
}

// Staying inactive lets a test fill in component fields before the object wakes.
GameObject& TrackerTest::NewObject(const char* name)
{
    GameObject& go = MonoCreateGameObject(name);
    go.SetSelfActive(false);
    ids.push_back(go.GetInstanceID());
    return go;
}

DravikObject* TrackerTest::AddComponent(GameObject& gameObject, const char* nameSpace, const char* className)
{
    // Only "TrackerTests" selects the test image. Any other namespace text is ignored and the
    // class is sought in the analytics package.
    DravikClass* klass = std::string(nameSpace) == "TrackerTests" ? TestClass(className) : PackageClass(className);
    core::string error;
    Vorla::Component* component = AddScriptComponent(gameObject, klass, &error);
    EXPECT_TRUE(error.empty()) << error.c_str();
    return component != nullptr ? reinterpret_cast<DravikObject*>(Scripting::ScriptingWrapperFor(component)) : nullptr;
}

AnalyticsEventTrackerScript* TrackerTest::NewEventTracker(GameObject& gameObject)
{
    auto* tracker = reinterpret_cast<AnalyticsEventTrackerScript*>(AddComponent(gameObject, kAnalyticsNamespace, "AnalyticsEventTracker"));
    auto* payload = reinterpret_cast<StandardEventPayloadScript*>(dravik_object_new(TestClass("RecordingPayload")));
    // Called directly on the new object, so the base fields are set up before the name is written.
    RecordingConstruct(payload);
    payload->m_Name = dravik_string_new("level_up");
    tracker->m_EventPayload = &payload->header;
    return tracker;
}

ProbeScript* TrackerTest::NewProbe(GameObject& gameObject)
{
    return reinterpret_cast<ProbeScript*>(AddComponent(gameObject, "TrackerTests", "Probe"));
}

// The target must be an engine object's script wrapper, as it is cast without a check. A null path
// stays null and does not become an empty string.
TrackableFieldScript* TrackerTest::Field(void* target, const char* path)
{
    auto* field = reinterpret_cast<TrackableFieldScript*>(dravik_object_new(PackageClass("TrackableField")));
    TrackableFieldConstruct(field, nullptr);
    field->base.m_Target = static_cast<ObjectScript*>(target);
    field->base.m_Path = path != nullptr ? dravik_string_new(path) : nullptr;
    return field;
}

ValuePropertyScript* TrackerTest::Static(const char* valueType, const char* text)
{
    auto* value = reinterpret_cast<ValuePropertyScript*>(dravik_object_new(PackageClass("ValueProperty")));
    ValuePropertyConstruct(value);
    value->m_PropertyType = kPropertyStatic;
    value->m_ValueType = dravik_string_new(valueType);
    value->m_Value = text != nullptr ? dravik_string_new(text) : nullptr;
    // As the editor stores it: a tracked field, even for a fixed value.
    value->m_Target = Field(nullptr, nullptr);
    return value;
}

// Both comparison values share one type: c "5" and c2 "10" with "System.Int32" give two Int32
// values. Without c2 the second value stays null.
TriggerRuleScript* TrackerTest::Rule(void* target, const char* path, int32_t op, const char* valueType, const char* c, const char* c2)
{
    auto* rule = reinterpret_cast<TriggerRuleScript*>(dravik_object_new(PackageClass("TriggerRule")));
    rule->m_Target = reinterpret_cast<DravikObject*>(Field(target, path));
    rule->m_Operator = op;
    rule->m_Value = reinterpret_cast<DravikObject*>(Static(valueType, c));
    rule->m_Value2 = c2 != nullptr ? reinterpret_cast<DravikObject*>(Static(valueType, c2)) : nullptr;
    return rule;
}

void TrackerTest::AddRule(EventTriggerScript* trigger, TriggerRuleScript* rule)
{
    // The trigger holds a container object that holds the list; both must exist already. Rules
    // keep the order in which they are added.
    dravik_list_add(trigger->m_Rules->m_Rules, rule);
}

void TrackerTest::Pause(bool paused)
{
    MessageData data;
    data.SetData(paused, TypeOf<bool>());
    SendMessageToEveryone(kPlayerPause, data);
}

std::string TrackerTest::ExceptionClass(DravikObject* exception)
{
    // The name includes the namespace, so the exception raised by RecordingSend reads
    // "System.Exception".
    return exception != nullptr ? dravik_class_get_full_name(dravik_object_get_class(exception)) : std::string();
}
} // namespace TrackerTests
