#pragma once
// What light records and the lightmap settings ask of the realtime GI
// runtime, which installs itself at start-up. A null member: there is no GI
// runtime manager, so a light's falloff table handle stays as it is and
// irradiance is not stored as RGB9e5. Main thread.

#include "Runtime/Camera/SharedLightData.h"

struct GIRuntimeHooks
{
    // The manager's default falloff table (made on first use); the caller retains it.
    SharedLightData::VorlaInputLightFalloffTable* (*getDefaultFalloffTable)();
    bool (*isUsingRGB9e5Irradiance)();
};

void SetGIRuntimeHooks(const GIRuntimeHooks& hooks);
const GIRuntimeHooks& GetGIRuntimeHooks();
