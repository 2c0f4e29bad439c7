#pragma once
// AnalyticsEventTracker: a script component that sends its standard event
// payload when its trigger fires (a life-cycle message, a repeating timer or
// an explicit call) and the trigger's rules pass. Main thread.

#include "Scripts/Engine/GameObjectScripts.h"

#include <span>

struct DravikClassDefinition;

namespace AnalyticsScripts
{
struct EventTriggerScript;

struct AnalyticsEventTrackerScript
{
    VorlaEngineScripts::MonoBehaviourScript base;
    EventTriggerScript* m_Trigger;
    DravikObject* m_EventPayload;   // StandardEventPayload
    static constexpr const char* kScriptClassName = "VorlaEngine.Analytics.AnalyticsEventTracker";
};

// The coroutine of a timed trigger: waits, sends, waits again.
struct TimedTriggerScript
{
    DravikObject header;
    AnalyticsEventTrackerScript* tracker;
    DravikObject* current;
    int32_t state;   // 0 before the first step, 1 after a wait, 2 ended
};

void AnalyticsEventTrackerTriggerEvent(AnalyticsEventTrackerScript* self);

std::span<const DravikClassDefinition> GetAnalyticsEventTrackerScriptClasses();
} // namespace AnalyticsScripts
