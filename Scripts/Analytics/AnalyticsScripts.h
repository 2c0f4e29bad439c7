#pragma once
// Script side of custom analytics events (namespace VorlaEngine.Analytics of
// "VorlaEngine.VorlaAnalyticsModule.dll"): the static Analytics class, the
// handler bound to the native analytics service and the event data, which
// reach the native side only through the analytics internal calls. Main
// thread, but the finalizers, which run on the collector's finalizer thread.

#include "Scripts/Engine/EngineScriptClasses.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace VorlaAnalyticsScripts
{
// The result of every send, as the native service returns it.
enum class AnalyticsResult : int32_t
{
    kOk = 0,
    kNoService = 1,
    kAnalyticsDisabled = 2,
    kTooManyParameters = 3,
    kSizeLimitReached = 4,
    kHourlyLimitReached = 5,
    kReserved = 6,
};

struct VorlaAnalyticsHandlerScript
{
    DravikObject header;
    void* m_Ptr;   // the native service, null while unbound or once released
    static constexpr const char* kScriptClassName = "VorlaEngine.Analytics.VorlaAnalyticsHandler";
};
static_assert(offsetof(VorlaAnalyticsHandlerScript, m_Ptr) == 16);

struct CustomEventDataScript
{
    DravikObject header;
    void* m_Ptr;   // the native event, null once released
    static constexpr const char* kScriptClassName = "VorlaEngine.Analytics.CustomEventData";
};
static_assert(offsetof(CustomEventDataScript, m_Ptr) == 16);

// The text a null parameter value is sent as.
constexpr const char* kNullValueText = "null";

// Analytics.CustomEvent: a null or empty name raises System.ArgumentException;
// eventData is a Dictionary<string, object> or null (the name-only path).
AnalyticsResult AnalyticsCustomEvent(DravikString* customEventName, DravikObject* eventData);
// The process-wide handler, created on first use.
VorlaAnalyticsHandlerScript* AnalyticsGetVorlaAnalyticsHandler();

VorlaAnalyticsHandlerScript* NewVorlaAnalyticsHandler();
AnalyticsResult VorlaAnalyticsHandlerCustomEventName(VorlaAnalyticsHandlerScript* self, DravikString* customEventName);
AnalyticsResult VorlaAnalyticsHandlerCustomEvent(VorlaAnalyticsHandlerScript* self, CustomEventDataScript* eventData);
void VorlaAnalyticsHandlerDispose(VorlaAnalyticsHandlerScript* self);

CustomEventDataScript* NewCustomEventData(DravikString* name);
// Adds every pair of a Dictionary<string, object>, choosing the adder by the
// value's exact type; a value of an unsupported reference type raises
// System.ArgumentException and ends the walk. True when the walk completes.
bool CustomEventDataAddDictionary(CustomEventDataScript* self, DravikObject* eventData);
void CustomEventDataDispose(CustomEventDataScript* self);

std::span<const DravikClassDefinition> GetAnalyticsScriptClasses();
} // namespace VorlaAnalyticsScripts
