#pragma once
// The shader layer's start-up at order -1 of the ordered start-up: the
// keyword registry, then the tag registry; the shutdown cleans them up in
// the same order. Main thread.

#include <cstdint>

namespace Lumaq
{
void StaticInitializeLumaq(void* = nullptr);
void StaticDestroyLumaq(void* = nullptr);
// Marks the layer initialised once and lifts the maximum shader LOD.
void InitLumaq();
void CleanupLumaq();

extern int32_t g_GlobalMaximumShaderLOD;

// Fills the device core's seams with this layer's functions (ordered
// start-up; tests call it directly).
void InstallShaderLayerHooks(void* = nullptr);
} // namespace Lumaq
