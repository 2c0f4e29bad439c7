#pragma once
// What light records and reflection probes ask of the realtime GI runtime,
// which installs itself at start-up. A null member: there is no GI runtime
// manager, so a light's falloff table handle stays as it is and realtime GI
// counts as converged. Main thread.

#include "Runtime/Camera/SharedLightData.h"

struct GIRuntimeHooks
{
    // The manager's default falloff table (made on first use); the caller retains it.
    SharedLightData::VorlaInputLightFalloffTable* (*getDefaultFalloffTable)();
    // Whether realtime GI has converged; probes refreshed on awake wait for it.
    bool (*isConverged)();
};

void SetGIRuntimeHooks(const GIRuntimeHooks& hooks);
const GIRuntimeHooks& GetGIRuntimeHooks();
