/*
 * Sends a component's analytics payload when its trigger allows it, on a lifecycle message, from a
 * timed coroutine or on a direct call. Lifecycle messages pass through SendOn, which compares them
 * with the trigger's settings; Start also launches the coroutine of a timed trigger, and
 * TriggerEvent skips that comparison. All these paths meet in SendEvent, where EventTriggerTest
 * decides last. The coroutine is a hand-written enumerator whose state field carries it from step
 * to step.
 */
#include "Scripts/Analytics/AnalyticsEventTracker.h"

#include "Platform/ManagedRuntime/DravikRuntime.h"
#include "Scripts/Analytics/EventTrigger.h"
#include "Scripts/Analytics/TrackerCalls.h"
#include "Scripts/Engine/CoroutineScripts.h"

namespace AnalyticsScripts
{
using namespace VorlaEngineScripts;

namespace
{
DravikObject* GameObjectOf(AnalyticsEventTrackerScript* self)
{
    return reinterpret_cast<DravikObject*>(GetGameObject(&self->base.base.base));
}

// The payload's refusals leave through here to the message dispatch or the
// coroutine step that called.
void SendEvent(AnalyticsEventTrackerScript* self)
{
    dravik_raise_if_null(self->m_Trigger);
    // A failed test ends the call quietly: no exception, no log and no payload call.
    if (EventTriggerTest(self->m_Trigger, GameObjectOf(self)))
        CallMethod(self->m_EventPayload, "Send");
}

// Type and event must both match. A lifecycle trigger set to OnEnable ignores Awake, and a timed
// trigger ignores these messages whatever its lifecycle event holds.
void SendOn(AnalyticsEventTrackerScript* self, int32_t lifecycleEvent)
{
    dravik_raise_if_null(self->m_Trigger);
    if (self->m_Trigger->m_Type == kTriggerLifecycle && self->m_Trigger->m_LifecycleEvent == lifecycleEvent)
        SendEvent(self);
}

// Gives a new tracker both of its objects, so that SendEvent finds a trigger and a payload even if
// nobody assigned them.
void Construct(AnalyticsEventTrackerScript* self)
{
    self->m_Trigger = NewEventTrigger();
    self->m_EventPayload = dravik_object_new(TrackerClass("StandardEventPayload"));
    dravik_runtime_object_init(self->m_EventPayload, nullptr);
}

DravikObject* TimedTrigger(AnalyticsEventTrackerScript* self)
{
    // Only the tracker is filled in. The state is left to the zero a new object starts with, which
    // is kBeforeFirstStep.
    auto* timed = reinterpret_cast<TimedTriggerScript*>(dravik_object_new(TrackerClass("AnalyticsEventTracker/TimedTrigger")));
    timed->tracker = self;
    return &timed->header;
}

void Awake(AnalyticsEventTrackerScript* self) { SendOn(self, kLifecycleAwake); }
void Start(AnalyticsEventTrackerScript* self)
{
    // This comes first and raises on a null trigger, so the type can be read below without another
    // check.
    SendOn(self, kLifecycleStart);
    if (self->m_Trigger->m_Type == kTriggerTimed)
        StartCoroutine(&self->base, TimedTrigger(self));
}
void OnEnable(AnalyticsEventTrackerScript* self) { SendOn(self, kLifecycleOnEnable); }
void OnDisable(AnalyticsEventTrackerScript* self) { SendOn(self, kLifecycleOnDisable); }
void OnApplicationPause(AnalyticsEventTrackerScript* self, bool paused)
{
    // One message covers two lifecycle events: true stands for the pause and false for the resume.
    SendOn(self, paused ? kLifecycleOnApplicationPause : kLifecycleOnApplicationResume);
}
void OnDestroy(AnalyticsEventTrackerScript* self) { SendOn(self, kLifecycleOnDestroy); }
DravikObject* Payload(AnalyticsEventTrackerScript* self) { return self->m_EventPayload; }

// kBeforeFirstStep has to stay 0, since TimedTrigger creates the enumerator without setting its
// state.
constexpr int32_t kBeforeFirstStep = 0, kBetweenSends = 1, kEnded = 2;

// Step 1 waits the initial delay; each later step sends, then ends at the
// repetition limit or waits the repeat time (a frame when it is not positive).
bool TimedMoveNext(TimedTriggerScript* self)
{
    // A finished enumerator keeps answering false and sends nothing more.
    if (self->state == kEnded)
        return false;
    // Read again at each step, so a trigger replaced during a wait, or settings changed in it,
    // count from the next step on.
    EventTriggerScript* trigger = self->tracker->m_Trigger;
    dravik_raise_if_null(trigger);
    if (self->state == kBeforeFirstStep)
    {
        // The state moves on before the wait, so the next step goes straight to sending. Without a
        // positive initial delay the code falls through and sends within this first step: a delay
        // of 2 yields a wait, a delay of 0 sends at once.
        self->state = kBetweenSends;
        if (trigger->m_InitTime > 0.0f)
        {
            self->current = reinterpret_cast<DravikObject*>(NewWaitForSeconds(trigger->m_InitTime));
            return true;
        }
    }
    SendEvent(self->tracker);
    // Checked after the send, with 0 meaning no limit. The count is not changed in this function;
    // with a limit of 3, a count of 3 goes on and a count of 4 ends the coroutine.
    if (trigger->m_Repetitions != 0 && trigger->repetitionCount > trigger->m_Repetitions)
    {
        self->state = kEnded;
        // Drops the last wait object, so get_Current returns null after the end.
        self->current = nullptr;
        return false;
    }
    self->current = trigger->m_RepeatTime > 0.0f ? reinterpret_cast<DravikObject*>(NewWaitForSeconds(trigger->m_RepeatTime)) : nullptr;
    return true;
}

DravikObject* TimedCurrent(TimedTriggerScript* self) { return self->current; }

// The enumerator only runs forward. Reset has to exist because IEnumerator declares it, so it
// raises a not-supported exception.
void TimedReset(TimedTriggerScript*)
{
    dravik_raise_exception(dravik_get_exception_not_supported("The timed trigger cannot be restarted."));
}

constexpr uint32_t kMessage = kDravikMethodPrivate;
// Virtual so the methods can fill the interface's slots, in new slots of their own, and final so
// that no subclass can override them.
constexpr uint32_t kEnumeratorMember = kDravikMethodPublic | kDravikMethodVirtual | kDravikMethodFinal | kDravikMethodNewSlot;
// Marks both private fields for serialization, which private fields do not get by default.
const DravikAttributeDefinition kStored[] = {{"VorlaEngine.SerializeField"}};
const DravikFieldDefinition kFields[] = {
    {"m_Trigger", "VorlaEngine.Analytics.EventTrigger", offsetof(AnalyticsEventTrackerScript, m_Trigger), kDravikFieldPrivate, kStored},
    {"m_EventPayload", "VorlaEngine.Analytics.StandardEventPayload", offsetof(AnalyticsEventTrackerScript, m_EventPayload),
     kDravikFieldPrivate, kStored},
};
const DravikMethodDefinition kMethods[] = {
    {".ctor", "System.Void", "", kDravikMethodPublic | kDravikMethodSpecialName, DravikInstanceThunkFor<&Construct>},
    {"Awake", "System.Void", "", kMessage, DravikInstanceThunkFor<&Awake>},
    {"Start", "System.Void", "", kMessage, DravikInstanceThunkFor<&Start>},
    {"OnEnable", "System.Void", "", kMessage, DravikInstanceThunkFor<&OnEnable>},
    {"OnDisable", "System.Void", "", kMessage, DravikInstanceThunkFor<&OnDisable>},
    {"OnApplicationPause", "System.Void", "System.Boolean", kMessage, DravikInstanceThunkFor<&OnApplicationPause>},
    {"OnDestroy", "System.Void", "", kMessage, DravikInstanceThunkFor<&OnDestroy>},
    {"TriggerEvent", "System.Void", "", kDravikMethodPublic, DravikInstanceThunkFor<&AnalyticsEventTrackerTriggerEvent>},
    {"SendEvent", "System.Void", "", kDravikMethodPrivate, DravikInstanceThunkFor<&SendEvent>},
    {"TimedTrigger", "System.Collections.IEnumerator", "", kDravikMethodPrivate, DravikInstanceThunkFor<&TimedTrigger>},
    {"get_payload", "VorlaEngine.Analytics.StandardEventPayload", "", kDravikMethodPublic | kDravikMethodSpecialName,
     DravikInstanceThunkFor<&Payload>},
};
// The offsets come from TimedTriggerScript, so managed code and TimedMoveNext see the same fields.
const DravikFieldDefinition kTimedFields[] = {
    {"tracker", "VorlaEngine.Analytics.AnalyticsEventTracker", offsetof(TimedTriggerScript, tracker), kDravikFieldPrivate},
    {"current", "System.Object", offsetof(TimedTriggerScript, current), kDravikFieldPrivate},
    {"state", "System.Int32", offsetof(TimedTriggerScript, state), kDravikFieldPrivate},
};
// Together these are the members IEnumerator asks for, under the exact names by which the
// interface is matched.
const DravikMethodDefinition kTimedMethods[] = {
    {"MoveNext", "System.Boolean", "", kEnumeratorMember, DravikInstanceThunkFor<&TimedMoveNext>},
    {"get_Current", "System.Object", "", kEnumeratorMember | kDravikMethodSpecialName, DravikInstanceThunkFor<&TimedCurrent>},
    {"Reset", "System.Void", "", kEnumeratorMember, DravikInstanceThunkFor<&TimedReset>},
};
const char* const kEnumerator[] = {"System.Collections.IEnumerator"};

// Two settings that nothing reads, kept as the package declares them.
constexpr uint32_t kConstant = kDravikFieldPublic | kDravikFieldStatic | kDravikFieldLiteral;
// Literal fields take no storage, so their offset is 0 and the value itself, 10 or 5, stands in
// the table.
const DravikFieldDefinition kSettingsFields[] = {
    {"paramCountMax", "System.Int32", 0, kConstant, {}, 10},
    {"triggerRuleCountMax", "System.Int32", 0, kConstant, {}, 5},
};

// TimedTrigger names its declaring class in its last entry. That makes it the nested class which
// the coroutine's creation looks up as AnalyticsEventTracker/TimedTrigger, so the two spellings
// must change together.
const DravikClassDefinition kClasses[] = {
    {kAnalyticsNamespace, "AnalyticsEventTracker", "VorlaEngine.MonoBehaviour", kDravikClassPublic, sizeof(AnalyticsEventTrackerScript),
     kFields, kMethods},
    {kAnalyticsNamespace, "TimedTrigger", nullptr, kDravikClassNestedPrivate | kDravikClassSealed, sizeof(TimedTriggerScript),
     kTimedFields, kTimedMethods, {}, kEnumerator, "VorlaEngine.Analytics.AnalyticsEventTracker"},
    {kAnalyticsNamespace, "AnalyticsEventTrackerSettings", nullptr, kDravikClassPublic | kDravikClassSealed | kDravikClassAbstract,
     sizeof(DravikObject), kSettingsFields},
};
} // namespace

// Works for any trigger type because SendOn is not involved, but the trigger's own test can still
// refuse the event.
void AnalyticsEventTrackerTriggerEvent(AnalyticsEventTrackerScript* self)
{
    SendEvent(self);
}

std::span<const DravikClassDefinition> GetAnalyticsEventTrackerScriptClasses()
{
    return kClasses;
}
} // namespace AnalyticsScripts
