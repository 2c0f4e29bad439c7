#pragma once
// AnalyticsEvent (namespace VorlaEngine.Analytics, image
// "VorlaEngine.StandardEvents.dll"): sends a named event through
// Analytics.CustomEvent and logs the outcome, with the parameters when
// debug mode is on. Main thread.

#include "Platform/ManagedRuntime/DravikObject.h"

#include <cstdint>

namespace AnalyticsScripts
{
// eventData: a Dictionary<string, object> or null. A null or empty name
// raises System.ArgumentException; what Analytics.CustomEvent raises passes
// through. Returns the AnalyticsResult.
int32_t AnalyticsEventCustom(DravikString* eventName, DravikObject* eventData);
bool AnalyticsEventDebugMode();
} // namespace AnalyticsScripts
