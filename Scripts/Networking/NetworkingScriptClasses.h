#pragma once
// The web-request module's script classes, the images
// "VorlaEngine.VorlaWebRequestModule.dll" (requests, handlers, URL helpers)
// and "VorlaEngine.VorlaWebRequestWWWModule.dll" (the legacy download
// object).

namespace VorlaNetworkingScripts
{
constexpr const char* kWebRequestModuleAssembly = "VorlaEngine.VorlaWebRequestModule.dll";
constexpr const char* kWebRequestWWWModuleAssembly = "VorlaEngine.VorlaWebRequestWWWModule.dll";
} // namespace VorlaNetworkingScripts

// Registers both images once; the engine's script classes must be in.
void RegisterNetworkingScriptClasses();
