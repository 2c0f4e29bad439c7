#pragma once
// The scene lights the GI code works with, from the light manager's list in
// its order. Main thread.

#include "Runtime/Camera/SharedLightData.h"
#include "Runtime/Containers/dynamic_array.h"

#include <cstdint>

class Light;

enum ExtractLightsMode : int32_t
{
    // Lights whose run-time lightmapping mask holds realtime.
    kExtractLightsRealtime = 0,
    // Lights whose bake type for baking is not realtime.
    kExtractLightsBaked = 1,
    kExtractLightsAll = 2,
};

// Skips asset lights, disabled ones and those on inactive objects; appends
// the kept lights to out and returns how many were kept.
int ExtractLights(dynamic_array<Light*>& out, ExtractLightsMode mode, bool positiveIntensityOnly, MixedLightingMode mixedMode);
int ExtractLightsForRuntime(dynamic_array<Light*>& out);

// The bake type in the low 32 bits, the mixed mode in the high 32 bits.
uint64_t GetLightmapBakeModeForBaking(const Light& light, MixedLightingMode mixedMode);
