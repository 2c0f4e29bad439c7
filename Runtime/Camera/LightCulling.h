#pragma once
// The light culling of one camera cull: the active lights of the camera and
// the lights whose shadow casters are culled. Scheduled on the main thread;
// complete the cull's lightsFence before reading the results' lights.

#include "Runtime/Camera/LightManager.h"
#include "Runtime/Camera/ShadowCulling.h"
#include "Runtime/Containers/dynamic_array.h"

#include <cstddef>

struct CullResults;
struct SceneCullingParameters;

void CullLights(SceneCullingParameters& parameters, CullResults& results);
// For each active light in [begin, end): a shadowed-light entry when it is
// on screen, its shadows are visible and it has a shadow type; -1 otherwise.
void FindShadowCastingLights(ActiveLights& lights, dynamic_array<ShadowedLight>& shadowed, size_t begin, size_t end);
