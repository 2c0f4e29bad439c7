#pragma once
// What the realtime GI manager's frame asks of the GI inputs: re-rendering
// and handing over albedo and emission, the sky environment and the lights.
// A null member is skipped: the kit then solves with no light and black
// surfaces, so its outputs stay zero. Main thread.

#include "Runtime/Utilities/Seam.h"

class EnlightenRuntimeManager;
class Renderer;
struct ColorRGBAf;
namespace Geo
{
struct GeoGuid;
}

struct GIInputHooks
{
    // Renders the scheduled systems' albedo and emission; false when the
    // budget ran out before all were done.
    bool (*updateMaterialsScheduled)(EnlightenRuntimeManager& manager, int budgetMilliseconds);
    // Sends the environment when its hash changed.
    void (*updateEnvironmentLighting)(EnlightenRuntimeManager& manager);
    // Brings the kit's lights in line with the scene's.
    void (*updateLights)(EnlightenRuntimeManager& manager);
    // Hands one system's new albedo and emission buffers to the kit.
    bool (*applyAlbedoData)(EnlightenRuntimeManager& manager, const Geo::GeoGuid& systemGuid);
    // A renderer's animated emission colour (sRGB); false when it has no system.
    bool (*fastUpdateEmissive)(EnlightenRuntimeManager& manager, Renderer* renderer, const ColorRGBAf& color);
};

void SetGIInputHooks(const GIInputHooks& hooks);
const GIInputHooks& GetGIInputHooks();
