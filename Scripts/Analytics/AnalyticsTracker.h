#pragma once
// AnalyticsTracker, the older tracker: sends a custom event of a configured
// name with parameters read from members of scene objects when its chosen
// life-cycle message arrives or when it is called. Main thread.

#include "Scripts/Engine/GameObjectScripts.h"

#include <span>

struct DravikClassDefinition;

namespace AnalyticsScripts
{
// AnalyticsTracker.Trigger
enum TrackerTrigger : int32_t
{
    kTrackerExternal = 0,
    kTrackerAwake = 1,
    kTrackerStart = 2,
    kTrackerOnEnable = 3,
    kTrackerOnDisable = 4,
    kTrackerOnApplicationPause = 5,   // pausing and resuming alike
    kTrackerOnDestroy = 6,
};

struct FieldWithTargetScript
{
    DravikObject header;
    DravikString* m_ParamName;
    VorlaEngineScripts::ObjectScript* m_Target;
    DravikString* m_FieldPath;   // member names separated by "."
    DravikString* m_TypeString;
    bool m_DoStatic;
    DravikString* m_StaticString;
};

struct TrackablePropertyScript
{
    DravikObject header;
    DravikObject* m_Fields;   // List<FieldWithTarget>
};

struct AnalyticsTrackerScript
{
    VorlaEngineScripts::MonoBehaviourScript base;
    DravikString* m_EventName;
    TrackablePropertyScript* m_TrackableProperty;
    int32_t m_Trigger;
    DravikObject* eventParameters;   // Dictionary<string, object>, kept for the component's life
    int32_t lastFieldsHash;
    static constexpr const char* kScriptClassName = "VorlaEngine.Analytics.AnalyticsTracker";
};

// Raises NullReferenceException where a member path meets a null object.
DravikObject* FieldWithTargetGetValue(FieldWithTargetScript* self);
// Depends on the parameter names and their order only.
int32_t TrackablePropertyGetHashCode(TrackablePropertyScript* self);
void AnalyticsTrackerTriggerEvent(AnalyticsTrackerScript* self);

std::span<const DravikClassDefinition> GetAnalyticsTrackerScriptClasses();
} // namespace AnalyticsScripts
