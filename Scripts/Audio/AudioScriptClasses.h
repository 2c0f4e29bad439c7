#pragma once
// The audio module's own script classes, the image
// "VorlaEngine.AudioModule.dll": playables, components, clips, settings, the
// extension manager and the camera texture.
// Each group lists its table in GetAudioScriptClassGroups; a new group adds
// one line there.

#include "Platform/ManagedRuntime/DravikRuntime.h"

#include <span>

namespace VorlaAudioScripts
{
constexpr const char* kAudioModuleAssembly = "VorlaEngine.AudioModule.dll";

std::span<const DravikClassDefinition> GetWebCamScriptClasses();
// Every group above, in registration order.
std::span<const std::span<const DravikClassDefinition>> GetAudioScriptClassGroups();
} // namespace VorlaAudioScripts

// Registers the groups once; the engine's script classes must be in.
void RegisterAudioScriptClasses();
