#pragma once
// The per-scene lightmap settings: the scene's baked lightmaps, its light
// probes asset, its lightmap mode, its GI settings and its realtime-GI scene
// mapping. The active scene's instance (manager slot 26) absorbs the
// lightmaps of additively loaded scenes and sheds them on unload, shifting
// the renderers' lightmap indices. Rendering reads a reference-counted,
// copy-on-write record of the textures and modes, so render jobs may hold it
// while the main thread changes the manager. Main thread, but for the
// record's Retain and Release.

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Graphics/EnlightenSceneMapping.h"
#include "Runtime/Graphics/GISettings.h"
#include "Runtime/Graphics/LightmapData.h"
#include "Runtime/Math/Vector4.h"

#include <atomic>

class AwakeFromLoadQueue;
class LightProbes;
class VorlaScene;

struct LightmapIDData
{
    TextureID lightmap;
    TextureID directionalLightmap;
    TextureID shadowMask;
};

struct RealtimeLightmapIDData
{
    TextureID lightmap;
    TextureID directionality;
    TextureID reserved;
};

// What the render paths read; any thread may hold it. A holder that changes
// nothing keeps what it took, as the manager copies before it changes.
struct alignas(16) SharedLightmapSettingsData
{
    explicit SharedLightmapSettingsData(MemLabelId label);
    // A private copy: count 1, both ID arrays duplicated.
    SharedLightmapSettingsData(const SharedLightmapSettingsData& other);
    SharedLightmapSettingsData& operator=(const SharedLightmapSettingsData&) = delete;
    ~SharedLightmapSettingsData();

    void Retain() { refCount.fetch_add(1, std::memory_order_relaxed); }
    // The last holder frees the record under its own label.
    void Release();

    // The record at a static index; the empty record past the end.
    const LightmapIDData& GetLightmapIDs(uint16_t index) const;
    const RealtimeLightmapIDData& GetRealtimeLightmapIDs(uint16_t index) const;
    void SetLightmapIDs(const LightmapIDData* records, uint32_t count);
    void SetRealtimeLightmapIDs(const RealtimeLightmapIDData* records, uint32_t count);

    MemLabelId memLabel;
    std::atomic<int32_t> refCount{1};
    int32_t legacyMode = 1;
    int32_t lightmapsMode = 1;
    bool hasShadowMask = false;
    LightmapIDData* lightmapIDs = nullptr;
    uint32_t lightmapCount = 0;
    RealtimeLightmapIDData* realtimeLightmapIDs = nullptr;
    uint32_t realtimeLightmapCount = 0;
    GISettings giSettings;
};

class LightmapSettings : public LevelGameManager
{
    VORLA_DECLARE_OBJECT(LightmapSettings, LevelGameManager)
    VORLA_DECLARE_SERIALIZE_OBJECT(LightmapSettings)
public:
    enum LightmapsMode
    {
        kNonDirectional = 0,
        kDirectional = 1,
    };
    static constexpr uint32_t kMaxLightmaps = 0xFFFD;

    static void InitializeClass();
    static void CleanupClass();

    void Reset() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    // Never null; not retained for the caller.
    SharedLightmapSettingsData& GetSharedData() const { return *m_ShareData; }
    // Retained for the caller, who releases it.
    SharedLightmapSettingsData* AcquireSharedData() const;
    void UnshareData();
    // Made private first: the caller may change it.
    GISettings& GetWritableGISettings();

    void Rebuild();
    void SetDynamicGILightmapTextures(const RealtimeLightmapIDData* records, uint32_t count);

    const dynamic_array<LightmapData>& GetLightmaps() const { return m_Lightmaps; }
    void SetLightmaps(const dynamic_array<LightmapData>& lightmaps);
    const dynamic_array<SceneRange>& GetLightmapSceneRanges() const { return m_LightmapSceneRanges; }
    int GetLightmapsMode() const { return m_ShareData->lightmapsMode; }
    void SetLightmapsMode(int mode);
    bool GetUseShadowmask() const { return m_UseShadowmask; }
    void SetUseShadowmask(bool use) { m_UseShadowmask = use; }
    EnlightenSceneMapping& GetEnlightenSceneMapping() { return m_EnlightenSceneMapping; }
    const EnlightenSceneMapping& GetEnlightenSceneMapping() const { return m_EnlightenSceneMapping; }

    // The light probes asset (class 258) when the reference resolves to one.
    LightProbes* GetLightProbes() const;
    // The asset resolves and holds a probe; and has a tetrahedron.
    bool AreLightProbesBaked() const;
    bool HasLightProbeTetrahedra() const;
    int32_t GetLightProbesInstanceID() const { return m_LightProbes.GetInstanceID(); }
    void SetLightProbesInstanceID(int32_t instanceID) { m_LightProbes.SetInstanceID(instanceID); }

    void SetSceneHandle(int sceneHandle);
    void AppendLightmaps(int sceneHandle, const dynamic_array<LightmapData>& lightmaps);
    // The shift of the renderers' static lightmap indices, packed as LightmapIndexShift.
    uint64_t RemoveLightmaps(int sceneHandle);

    Vector4f GetLightmapDecodeValues() const;
    Vector4f GetRealtimeLightmapDecodeValues() const;

    // Scene loading, once the scene's objects are integrated; works on the active instance.
    static void PostLoadScene(int sceneHandle, AwakeFromLoadQueue& queue, int loadingMode);
    void DidChangeActiveScene(VorlaScene* previous, VorlaScene* next);

private:
    template<class TransferFunction>
    void TransferDeprecated(TransferFunction& transfer);
    void NormalizeLegacyMode();
    void MergeLightmapData(int sceneHandle, AwakeFromLoadQueue& queue);

    SharedLightmapSettingsData* m_ShareData;
    PPtr<LightProbes> m_LightProbes;
    dynamic_array<LightmapData> m_Lightmaps;
    dynamic_array<SceneRange> m_LightmapSceneRanges;
    EnlightenSceneMapping m_EnlightenSceneMapping;
    bool m_UseShadowmask;
};

void RegisterClass_LightmapSettings();

// The active scene's instance (manager slot 26); null when none is registered.
LightmapSettings* GetLightmapSettingsPtr();
// The active instance's GI settings, made private first; null without one.
GISettings* GetGISettings();
// Scene-unloaded callback: the scene's lightmaps and GI tables go, and the
// remaining renderers' indices close the gap.
void DidUnloadScene(int32_t sceneHandle);
