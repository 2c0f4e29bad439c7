#pragma once
// The script images of the analytics package: "VorlaEngine.StandardEvents.dll"
// (AnalyticsEvent) and "VorlaEngine.Analytics.dll" (payloads, parameters and
// tracked values; the trackers add their classes to the same image).

#include "Platform/ManagedRuntime/DravikMetadata.h"
#include "Platform/ManagedRuntime/DravikObject.h"

#include <span>

namespace AnalyticsScripts
{
constexpr const char* kStandardEventsAssembly = "VorlaEngine.StandardEvents.dll";
constexpr const char* kAnalyticsPackageAssembly = "VorlaEngine.Analytics.dll";
constexpr const char* kAnalyticsNamespace = "VorlaEngine.Analytics";

// Text operations as the class library does them, for managed code.
bool IsNullOrEmpty(const DravikString* text);
// String.Trim; a null text raises System.NullReferenceException.
DravikString* Trimmed(DravikString* text);
// The value's ToString through its class's override; null stays null.
DravikString* TextForm(DravikObject* value);

std::span<const DravikClassDefinition> GetAnalyticsEventScriptClasses();
std::span<const DravikClassDefinition> GetTrackableFieldScriptClasses();
std::span<const DravikClassDefinition> GetValuePropertyScriptClasses();
std::span<const DravikClassDefinition> GetStandardEventPayloadScriptClasses();
} // namespace AnalyticsScripts

// Registers the classes above once; the engine's script classes must be in.
void RegisterAnalyticsPackageScriptClasses();
