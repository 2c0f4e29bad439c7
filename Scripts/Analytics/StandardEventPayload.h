#pragma once
// The event a tracker sends: a name and parameters whose values are fixed
// texts or read from scene objects, checked before each send. Stored with
// the scene; main thread.

#include "Scripts/Analytics/ValueProperty.h"

namespace AnalyticsScripts
{
// VorlaEngine.Analytics.RequirementType; any value but
// kRequired counts as not required.
enum RequirementType : int32_t
{
    kRequirementNone = 0,
    kRequirementRequired = 1,
};

struct AnalyticsEventParamScript
{
    DravikObject header;
    int32_t m_RequirementType;
    DravikString* m_GroupID;   // required parameters sharing it are alternatives
    DravikString* m_Tooltip;
    DravikString* m_Name;
    ValuePropertyScript* m_Value;
    static constexpr const char* kScriptClassName = "VorlaEngine.Analytics.AnalyticsEventParam";
};
static_assert(offsetof(AnalyticsEventParamScript, m_RequirementType) == 16);
static_assert(offsetof(AnalyticsEventParamScript, m_GroupID) == 24);
static_assert(offsetof(AnalyticsEventParamScript, m_Tooltip) == 32);
static_assert(offsetof(AnalyticsEventParamScript, m_Name) == 40);
static_assert(offsetof(AnalyticsEventParamScript, m_Value) == 48);

struct AnalyticsEventParamListContainerScript
{
    DravikObject header;
    DravikObject* m_Parameters;   // List<AnalyticsEventParam>
    static constexpr const char* kScriptClassName = "VorlaEngine.Analytics.AnalyticsEventParamListContainer";
};
static_assert(offsetof(AnalyticsEventParamListContainerScript, m_Parameters) == 16);

struct StandardEventPayloadScript
{
    DravikObject header;
    bool m_IsEventExpanded;
    DravikString* m_StandardEventType;
    AnalyticsEventParamListContainerScript* m_Parameters;
    DravikString* m_Name;
    static constexpr const char* kScriptClassName = "VorlaEngine.Analytics.StandardEventPayload";
};
static_assert(offsetof(StandardEventPayloadScript, m_IsEventExpanded) == 16);
static_assert(offsetof(StandardEventPayloadScript, m_StandardEventType) == 24);
static_assert(offsetof(StandardEventPayloadScript, m_Parameters) == 32);
static_assert(offsetof(StandardEventPayloadScript, m_Name) == 40);

// name is stored trimmed; a null name raises System.NullReferenceException.
void AnalyticsEventParamConstruct(AnalyticsEventParamScript* self, DravikString* name);
void AnalyticsEventParamListContainerConstruct(AnalyticsEventParamListContainerScript* self);
void StandardEventPayloadConstruct(StandardEventPayloadScript* self);

// Every parameter that has a valid value has a name.
bool StandardEventPayloadIsCustomDataValid(StandardEventPayloadScript* self);
// Every ungrouped required parameter is valid, and each group of required
// parameters has a valid member.
bool StandardEventPayloadIsRequiredDataValid(StandardEventPayloadScript* self);
// The shared Dictionary<string, object> refilled with the valid parameters
// (name, value text); valid until the next call of any payload.
DravikObject* StandardEventPayloadGetParameters(StandardEventPayloadScript* self);
// Checks, then sends through AnalyticsEvent.Custom and gives its
// AnalyticsResult; a refused check raises System.Exception. The virtual
// slot: callers reach overrides through dravik_runtime_invoke_virtual.
int32_t StandardEventPayloadSend(StandardEventPayloadScript* self);
} // namespace AnalyticsScripts
