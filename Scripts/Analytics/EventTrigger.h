#pragma once
// The trigger of the analytics event tracker: when it fires (a life-cycle
// message, a timer, an explicit call) and the rules it tests against values
// read from scene objects before it lets a send through. Main thread.

#include "Platform/ManagedRuntime/DravikObject.h"

#include <cstdint>
#include <span>

struct DravikClassDefinition;

namespace AnalyticsScripts
{
enum TriggerType : int32_t
{
    kTriggerLifecycle = 0,
    kTriggerExternal = 1,
    kTriggerTimed = 2,
};

enum TriggerLifecycleEvent : int32_t
{
    kLifecycleNone = 0,
    kLifecycleAwake = 1,
    kLifecycleStart = 2,
    kLifecycleOnEnable = 3,
    kLifecycleOnDisable = 4,
    kLifecycleOnApplicationPause = 5,
    kLifecycleOnApplicationResume = 6,
    kLifecycleOnDestroy = 7,
};

enum TriggerBool : int32_t
{
    kTriggerAll = 0,
    kTriggerAny = 1,
    kTriggerNone = 2,
};

enum TriggerOperator : int32_t
{
    kOperatorEquals = 0,
    kOperatorNotEquals = 1,
    kOperatorGreaterThan = 2,
    kOperatorGreaterThanOrEqual = 3,
    kOperatorLessThan = 4,
    kOperatorLessThanOrEqual = 5,
    kOperatorBetween = 6,
    kOperatorBetweenOrEqual = 7,
};

// m_Target is a TrackableField, m_Value and m_Value2 are ValueProperty objects.
struct TriggerRuleScript
{
    DravikObject header;
    DravikObject* m_Target;
    int32_t m_Operator;
    DravikObject* m_Value;
    DravikObject* m_Value2;
};

struct TriggerListContainerScript
{
    DravikObject header;
    DravikObject* m_Rules;   // List<TriggerRule>
};

struct TriggerMethodScript
{
    DravikObject header;
};

struct EventTriggerScript
{
    DravikObject header;
    bool m_IsTriggerExpanded;
    int32_t m_Type;
    int32_t m_LifecycleEvent;
    bool m_ApplyRules;
    TriggerListContainerScript* m_Rules;
    int32_t m_TriggerBool;
    float m_InitTime;
    float m_RepeatTime;
    int32_t m_Repetitions;
    int32_t repetitionCount;   // sends let through while a repetition limit applies
    TriggerMethodScript* m_Method;
};

// The marker that names enumerations in a comparison value's type name.
constexpr const char* kEnumerationMarker = "Enum";

EventTriggerScript* NewEventTrigger();
// Whether the rules let a send through now; gameObject (may be null) names
// the object in the warnings of failing rules. Raises the errors of the
// values it reads.
bool EventTriggerTest(EventTriggerScript* self, DravikObject* gameObject);
bool TriggerRuleTest(TriggerRuleScript* self, bool& error, DravikString*& message);

std::span<const DravikClassDefinition> GetEventTriggerScriptClasses();
} // namespace AnalyticsScripts
