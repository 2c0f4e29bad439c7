#pragma once
// What light records, reflection probes and the lightmap settings ask of
// the realtime GI runtime, which installs itself at start-up. A null member:
// there is no GI runtime manager, so a light's falloff table handle stays as
// it is, realtime GI counts as converged and irradiance is not stored as
// RGB9e5. Main thread.

#include "Runtime/Camera/SharedLightData.h"

struct GIRuntimeHooks
{
    // The manager's default falloff table (made on first use); the caller retains it.
    SharedLightData::VorlaInputLightFalloffTable* (*getDefaultFalloffTable)();
    // Whether realtime GI has converged; probes refreshed on awake wait for it.
    bool (*isConverged)();
    // Whether realtime irradiance is stored as RGB9e5 (decode x 34.49 instead of 5).
    bool (*isUsingRGB9e5Irradiance)();
};

void SetGIRuntimeHooks(const GIRuntimeHooks& hooks);
const GIRuntimeHooks& GetGIRuntimeHooks();
