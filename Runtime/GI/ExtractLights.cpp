/*
 * Filters the light manager's list down to the lights that a realtime or baked GI pass should see.
 * ExtractLights walks the list and asks Keeps about each light; the baked mode in turn relies on
 * the packed value of GetLightmapBakeModeForBaking.
 */
#include "Runtime/GI/ExtractLights.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/LightManager.h"

namespace
{
bool Keeps(const Light& light, ExtractLightsMode mode, bool positiveIntensityOnly, MixedLightingMode mixedMode)
{
    if (light.IsPersistent() || !light.GetEnabled())
        return false;
    const GameObject* go = light.GetGameObjectPtr();
    if (go == nullptr || !go->IsActive())
        return false;
    // Zero counts as not positive, so a light of intensity 0 is dropped too.
    const SharedLightData& data = light.GetLightData();
    if (positiveIntensityOnly && data.intensity <= 0.0f)
        return false;
    switch (mode)
    {
        case kExtractLightsRealtime:
            return (uint32_t(data.GetLightmappingMaskForRuntime()) & kLightmapBakeRealtime) != 0;
        case kExtractLightsBaked:
            // The cast drops the mixed mode in the high half, leaving the bake type to compare.
            return uint32_t(GetLightmapBakeModeForBaking(light, mixedMode)) != kLightmapBakeRealtime;
        default:
            return true;
    }
}
} // namespace

// Appends without clearing, so the result counts only this call's lights, not the size of out.
int ExtractLights(dynamic_array<Light*>& out, ExtractLightsMode mode, bool positiveIntensityOnly, MixedLightingMode mixedMode)
{
    int count = 0;
    for (ListNode<Light>& node : GetLightManager().GetAllLights())
    {
        Light& light = *node.GetData();
        if (!Keeps(light, mode, positiveIntensityOnly, mixedMode))
            continue;
        out.push_back(&light);
        ++count;
    }
    return count;
}

// The mixed mode passed here has no effect, as the realtime case does not read it.
int ExtractLightsForRuntime(dynamic_array<Light*>& out)
{
    return ExtractLights(out, kExtractLightsRealtime, true, kMixedLightingIndirectOnly);
}

// Area lights count as baked whatever their own setting, so the baked mode keeps even one set to
// realtime. Under shadowmask mode a light without shadows gets 0 as its mixed mode; other modes
// pass through unchanged.
uint64_t GetLightmapBakeModeForBaking(const Light& light, MixedLightingMode mixedMode)
{
    const SharedLightData& data = light.GetLightData();
    const uint32_t bakeType = data.type == kLightArea ? uint32_t(kLightmapBakeBaked) : uint32_t(data.lightmapBakeType);
    uint32_t mixed = uint32_t(mixedMode);
    if (mixedMode == kMixedLightingShadowmask)
        mixed = data.shadowType != kShadowNone ? uint32_t(kMixedLightingShadowmask) : 0u;
    return uint64_t(mixed) << 32 | bakeType;
}
