#pragma once
// The realtime-GI debug overlay: after each camera's render, the selected
// GI-lit object's bounds and one of its GI textures laid over its lightmap
// UVs, optionally stepping through every GI-lit object on a timer. Its
// settings come from the engine switches "-giOverlay TYPE",
// "-giOverlaySelect INSTANCEID" and "-giOverlayCycle SECONDS"; only cycling
// changes them afterwards. One per process, from start-up to shutdown.
// Main thread (camera rendering).

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/GI/GISystemTextures.h"
#include "Runtime/Utilities/Hash128.h"

#include <cstdint>
#include <utility>

class Object;
class Texture2D;

class OverlayManager
{
public:
    static bool IsAvailable();
    static OverlayManager& Get();

    // Reads the overlay switches.
    OverlayManager();
    OverlayManager(const OverlayManager&) = delete;
    OverlayManager& operator=(const OverlayManager&) = delete;

    // Called by every camera after its post-render callbacks.
    void RenderOverlays();
    void DoCycleSkipInstances(int step);
    // Rebuilds the cached texture when its runtime-texture hash changed.
    void UpdateCachedTexture();

    // The debugging interface the switches set.
    void SetSelectedObject(int32_t instanceID) { m_SelectedObject = PPtr<Object>(instanceID); }
    void SetTextureType(GITextureType type) { m_TextureType = type; }
    void SetCycling(bool cycle, float intervalSeconds);

    PPtr<Object> GetSelectedObject() const { return m_SelectedObject; }
    const Hash128& GetSelectedSystem() const { return m_SelectedSystem; }
    Texture2D* GetCachedTexture() const { return m_CachedTexture; }
    int32_t GetCycleIndex() const { return m_CycleIndex; }

private:
    PPtr<Object> m_SelectedObject;
    int32_t m_TextureType = kGITextureTypeIrradiance;
    Hash128 m_SelectedSystem;
    Hash128 m_CachedTextureHash;
    Texture2D* m_CachedTexture = nullptr;
    int32_t m_FilterMode = 0;
    bool m_CycleInstances = false;
    bool m_CycleHeld = false;
    int32_t m_CycleIndex = 0;
    float m_CycleInterval = 2.0f;
    double m_NextCycleTime = 0.0;
};

// The GI-lit objects of the active scene mapping, in its renderer order, each
// with the input system hash of its system.
void GetLightmapInstances(dynamic_array<std::pair<Object*, Hash128>>& instances);
