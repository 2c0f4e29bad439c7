#pragma once
// The analytics script classes: the images
// "VorlaEngine.VorlaAnalyticsModule.dll" (the static Analytics class, the
// service handler and the custom event data) and
// "VorlaEngine.VorlaConnectModule.dll" (the session and remote-settings
// notifications native code raises into scripts).

namespace VorlaAnalyticsScripts
{
constexpr const char* kVorlaAnalyticsModuleAssembly = "VorlaEngine.VorlaAnalyticsModule.dll";
constexpr const char* kVorlaConnectModuleAssembly = "VorlaEngine.VorlaConnectModule.dll";
} // namespace VorlaAnalyticsScripts

// Registers both images once; the engine's script classes must be in.
void RegisterAnalyticsScriptClasses();
