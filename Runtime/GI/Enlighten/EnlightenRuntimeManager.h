#pragma once
// The engine side of realtime global illumination: owns the kit's update
// manager and worker threads, keeps the kit's systems, probe sets, lights and
// sky environment equal to what the loaded scenes ask for, runs the kit once
// per frame within time budgets, uploads its output into the realtime
// lightmap textures and hands probe results to the light probes. One per
// process, from start-up to shutdown; it works only while the active scene's
// GI settings enable realtime lightmaps. Main thread, except BeginLoading.

#include "Runtime/Camera/LightProbes.h"
#include "Runtime/Camera/SharedLightData.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Containers/vector_map.h"
#include "Runtime/Containers/vector_set.h"
#include "Runtime/Core/Modules/IEnlighten.h"
#include "Runtime/GI/GISystemTextures.h"
#include "Runtime/GI/MetaPass.h"
#include "Runtime/GI/Enlighten/RadiosityDataManager.h"
#include "Runtime/GI/Enlighten/SortedHashArray.h"
#include "Runtime/Math/SphericalHarmonicsL2.h"
#include "Runtime/Utilities/Hash128.h"

#include "Platform/Enlighten/Enlighten.h"

#include <atomic>
#include <cstdint>

class AtlasedSystem;
class EnlightenRuntimeManager;
class EnlightenSceneMapping;
class HLRTManager;
class Light;
class Texture2D;
struct DynamicOutputTextures;
struct SystemCoreData;

struct LoadedSystemData
{
    Hash128 radiosityHash;
    Geo::GeoGuid guid;
};
inline const Hash128& GetSortedHashKey(const LoadedSystemData& data)
{
    return data.radiosityHash;
}

struct LoadedProbeSetData
{
    Hash128 probeSetHash;
    Geo::GeoGuid guid;
};
inline const Hash128& GetSortedHashKey(const LoadedProbeSetData& data)
{
    return data.probeSetHash;
}

// A light in the kit: its key and the instance ID of its Light.
struct LightData
{
    Hash128 key;
    int32_t instanceID = 0;
};
inline const Hash128& GetSortedHashKey(const LightData& data)
{
    return data.key;
}

// A light's bake type and mixed lighting mode, as they enter its key.
struct LightmapBakeMode
{
    int32_t lightmapBakeType = 0;
    int32_t mixedLightingMode = 0;

    // From the run-time lightmapping mask: bake type low, mixed mode high.
    static LightmapBakeMode FromMask(uint64_t mask)
    {
        return LightmapBakeMode{int32_t(uint32_t(mask)), int32_t(uint32_t(mask >> 32))};
    }
    Hash128 GetHash() const;
};

// The light's change hash chained with its bake mode: a change of either
// makes it another light for the kit.
Hash128 ComputeLightKey(const Light& light);

// Sends one light; false without a kit manager, with a bounce intensity of 0
// or for a type the kit has no record for (area lights).
bool SetEnlightenLight(const Hash128& key, const SharedLightData& light, Enlighten::BaseUpdateManager* manager);
// The colour the kit bounces, linear.
ColorRGBAf GetIndirectIntensity(const SharedLightData& light);
// Radians; 0 for any type but spot.
float GetInnerConeAngle(const SharedLightData& light);

// The meta pass's records of the system's renderers, in the mapping's order.
void CollectAlbedoRenderers(const EnlightenSceneMapping& mapping, const Geo::GeoGuid& guid,
                            dynamic_array<AlbedoRendererObject>& objects);
// Renders the system's albedo and (when renderEmission) emission into its
// texture data and initialises the kit's buffers from them; false when the
// system has no data, a render or an allocation failed or the kit refused.
bool UpdateAlbedoAndEmission(EnlightenRuntimeManager& manager, const Geo::GeoGuid& guid,
                             const EnlightenSceneMapping& mapping, bool renderEmission);
// Changes one material's emission colour (sRGB) in the system's emissive
// buffer without rendering; false when the data lacks a buffer or the kit
// refused.
bool FastUpdateEmissive(const Geo::GeoGuid& materialGuid, SystemCoreData* data, const ColorRGBAf& color);

struct ProbeSetWithMarker
{
    Enlighten::BaseProbeSet* probeSet = nullptr;
    int32_t updateMarker = 0;
};

typedef LightProbes::ProbeSetHashToIndex ProbeSetHashToIndex;

// The output textures of one realtime lightmap, by type.
enum DynamicTextureType
{
    kDynamicTextureIrradiance = 0,
    kDynamicTextureDirectionality = 1,
    kDynamicTextureRGBX = 2,
    kDynamicTextureTypeCount = 3,
};

// The texture format of each output texture type; the irradiance entry
// follows the device's RGB9e5 support.
extern int32_t kDynamicOutputTextureFormats[kDynamicTextureTypeCount];
void SetDynamicOutputTextureFormats();

// The mapping's radiosity system hashes and probe-set hashes.
void GetRadiosityHashes(const EnlightenSceneMapping& mapping, SortedHashArray<Hash128>& hashes);
void GetProbesetHashes(const EnlightenSceneMapping& mapping, SortedHashArray<Hash128>& hashes);

class EnlightenRuntimeManager : public IEnlighten
{

public:
    static void InitializeClass(void* = nullptr);
    static void CleanupClass();
    static EnlightenRuntimeManager* Get();
    static bool IsAvailable() { return Get() != nullptr; }

    EnlightenRuntimeManager();
    ~EnlightenRuntimeManager() override;

    // IEnlighten
    bool FastUpdateEmissive(Renderer* renderer, const ColorRGBAf& color) override;
    bool ScheduleMaterialUpdate(int rendererInstanceID) override;
    void SyncRuntimeData(int sceneHandle, int loadingMode) override;
    void SyncRuntimeData(int sceneHandle, bool additive, const core::string& dataFolder) override;
    bool LoadDataTimeSliced(int budgetMs, int sceneHandle, LightmapSettings* settings, int loadingMode) override;
    void UpdateAllMaterials() override;
    void ScheduleEnvironmentUpdate() override;
    void BeginLoading() override;
    // Any thread: the next Update, on the main thread, runs UpdateAllMaterials
    // and ScheduleEnvironmentUpdate first.
    void RequestAllInputsUpdate() { m_AllInputsUpdateRequested = true; }
    void GetProfilerStats(GlobalIlluminationStats&) override {}

    // (Re)creates the kit's update manager and issues all loaded data again.
    void Prepare();
    // Everything leaves the kit and its data is released.
    void Clear();
    // The per-frame step (player loop, PostLateUpdate).
    void Update();
    bool IsConverged() const;
    bool DidUpdateManagerInputsChange() const;
    void SetWorkerProperties(bool force);
    bool IsUsingRGB9e5Irradiance() const;
    bool HasSystem(const Hash128& radiosityHash) const;
    bool HasProbeSet(const Hash128& probeSetHash) const;

    // Lights: the scene's realtime lights (none while realtime lightmaps are
    // off) against m_Lights, then the difference carried out.
    void UpdateLights();
    void UpdateLights(const JobArray<LightData, LightData>& d);
    // Made on first use; lights reset their falloff table to it.
    const SharedLightData::FalloffTable& GetDefaultFalloffTable();
    void ComputeFalloffTable(Enlighten::InputLightFalloffTable& table) const;

    // Materials: true when the schedule emptied within the budget.
    bool UpdateMaterialsScheduled(int budgetMs, const EnlightenSceneMapping& mapping);
    void UpdateMaterialsForSystem(const Geo::GeoGuid& guid, const EnlightenSceneMapping& mapping);
    // Hands the system's albedo and emissive buffers to the kit; false (logged)
    // without its data or buffers.
    bool ApplyAlbedoData(const Geo::GeoGuid& guid);

    // Environment: zero unless the GI settings light the environment in realtime.
    Hash128 ComputeHashForEnvironmentLighting() const;
    void UpdateEnvironmentLighting();

    // The monotonic clock of the material budget, in nanoseconds; tests replace it.
    typedef uint64_t (*ClockNs)();
    void SetMaterialClock(ClockNs clock) { m_MaterialClock = clock; }

    // Systems and probe sets
    void RepairSystemState(const SortedHashArray<Hash128>& wanted, bool removeData,
                           const EnlightenSceneMapping& mapping);
    void RepairProbeSetState(const SortedHashArray<Hash128>& wanted, bool removeData,
                             const ProbeSetHashToIndex& probeMap);
    void IssueSystemUpdates(const JobArray<Hash128, LoadedSystemData>& d, const EnlightenSceneMapping& mapping,
                            bool additionsOnly);
    void IssueProbeSetUpdates(const JobArray<Hash128, LoadedProbeSetData>& d, const ProbeSetHashToIndex& probeMap);
    void RemoveRadiosityData(const JobArray<Hash128, LoadedSystemData>& d);
    void RemoveProbeSetData(const JobArray<Hash128, LoadedProbeSetData>& d);
    void RemoveRuntimeSystemAndProbeState(bool removeData);
    void UpdateFromDataManager(const ProbeSetHashToIndex& probeMap);
    void HandleNewLightProbes(LightProbes* probes, ProbeSetHashToIndex& probeMap);
    void ReallocatePendingCoefficients(int count);
    bool AllocateAndEnqueProbeSet(const Hash128& hash, const ProbeSetData* data, const ProbeSetHashToIndex& probeMap);

    // Output textures
    void* GetSystemTexturePointer(const Geo::GeoGuid& guid, AtlasedSystem* system, Enlighten::OutputTextureType type,
                                  int, int, const EnlightenSceneMapping& mapping);
    int GetSystemTexturePitch(const Geo::GeoGuid& guid, Enlighten::OutputTextureType type,
                              const EnlightenSceneMapping& mapping) const;
    Texture2D* GetSystemTexture(const Hash128& radiosityHash, DynamicTextureType type) const;
    void PatchLightmapsOnLightmapSettings();
    // The runtime texture of a system's GI view changes with this hash: the
    // albedo and emission views after each albedo hand-over, the others after
    // each output upload.
    Hash128 GetRuntimeTextureHash(const Hash128& inputSystemHash, GITextureType type) const;
    // The new texture's instance ID, 0 when none.
    int32_t CreateRuntimeTexture(const Hash128& inputSystemHash, GITextureType type);
    void FreeAllocatedAtlases();

    RadiosityDataManager& GetDataManager() { return m_DataManager; }
    HLRTManager* GetUpdateManager() const { return m_UpdateManager; }
    int GetThreadCount() const { return m_ThreadCount; }
    bool GetConvergedFlag() const { return m_Converged; }
    bool IsLoading() const { return m_Loading; }
    void SetLoading(bool loading) { m_Loading = loading; }
    // Tests set the processor count the thread-count rule starts from.
    void SetProcessorCount(int count) { m_ProcessorCount = count; }

    vector_set<Geo::GeoGuid>& GetScheduledMaterialSystems() { return m_ScheduledMaterialSystems; }
    vector_set<Geo::GeoGuid>& GetPendingAlbedoSystems() { return m_PendingAlbedoSystems; }
    const vector_map<Geo::GeoGuid, Hash128>& GetGuidToDataHash() const { return m_GuidToDataHash; }
    const vector_map<Geo::GeoGuid, AtlasedSystem*>& GetSystems() const { return m_Systems; }
    const vector_map<Hash128, DynamicOutputTextures*>& GetOutputTextures() const { return m_OutputTextures; }
    const vector_map<Geo::GeoGuid, ProbeSetWithMarker>& GetProbeSets() const { return m_ProbeSets; }
    const dynamic_array<SphericalHarmonicsL2>& GetPendingCoefficients() const { return m_PendingCoefficients; }
    const SortedHashArray<LoadedSystemData>& GetLoadedSystems() const { return m_LoadedSystems; }
    const SortedHashArray<LoadedProbeSetData>& GetLoadedProbeSets() const { return m_LoadedProbeSets; }
    SortedHashArray<LightData>& GetLights() { return m_Lights; }
    Hash128& GetEnvironmentHash() { return m_EnvironmentHash; }
    const Geo::GeoGuid& GetEnvironmentGuid() const { return m_EnvironmentGuid; }
    int32_t GetAlbedoUpdateCount() const { return m_AlbedoUpdateCount; }
    int32_t GetOutputUpdateCount() const { return m_OutputUpdateCount; }
    int32_t GetEnvironmentBufferSize() const { return m_EnvironmentBufferSize; }
    const float* GetEnvironmentBuffer() const { return m_EnvironmentBuffer; }

private:
    vector_set<Geo::GeoGuid> m_ScheduledMaterialSystems;
    vector_set<Geo::GeoGuid> m_PendingAlbedoSystems;
    int32_t m_AlbedoUpdateCount = 0;
    int32_t m_OutputUpdateCount = 0;
    RadiosityDataManager m_DataManager;
    int32_t m_ThreadCount = 1;
    HLRTManager* m_UpdateManager = nullptr;
    Enlighten::UpdateManagerWorkerProperties m_WorkerProperties;
    vector_map<Geo::GeoGuid, Hash128> m_GuidToDataHash;
    vector_map<Geo::GeoGuid, AtlasedSystem*> m_Systems;
    vector_map<Hash128, DynamicOutputTextures*> m_OutputTextures;
    SortedHashArray<LightData> m_Lights;
    vector_map<Geo::GeoGuid, ProbeSetWithMarker> m_ProbeSets;
    dynamic_array<SphericalHarmonicsL2> m_PendingCoefficients;
    SortedHashArray<LoadedSystemData> m_LoadedSystems;
    SortedHashArray<LoadedProbeSetData> m_LoadedProbeSets;
    Hash128 m_EnvironmentHash;
    int32_t m_EnvironmentResolution = 8;
    float* m_EnvironmentBuffer = nullptr;
    int32_t m_EnvironmentBufferSize = 0;
    Geo::GeoGuid m_EnvironmentGuid{0, 8};
    std::atomic<bool> m_Loading{false};
    bool m_Converged = false;
    int32_t m_ProcessorCount;
    SharedLightData::FalloffTable m_DefaultFalloffTable;
    int32_t m_PreparedIrradianceFormat = 22;
    int32_t m_PreparedLightmapsMode = 0;
    ClockNs m_MaterialClock;
    std::atomic<bool> m_AllInputsUpdateRequested{false};
};
