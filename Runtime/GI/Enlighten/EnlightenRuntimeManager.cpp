/*
 * Drives realtime global illumination at run time: it creates one manager per process, hooks it
 * into the player loop and scene loading, and runs its per-frame step. Scene loading reaches the
 * manager through the installed hooks and SyncRuntimeData, which loads system and probe-set data
 * and brings the kit into line with the scene mapping. Changes to materials, sky or lights are
 * mostly recorded as pending work that Update later feeds to the kit within time budgets before
 * uploading its output. The loading flag links the two sides: BeginLoading sets it, a finished
 * LoadDataTimeSliced clears it, and Update does no GI step in between. Prepare may replace the kit
 * manager at any sync or frame, so pointers to it must not be kept.
 */
#include "Runtime/GI/Enlighten/EnlightenRuntimeManager.h"

#include "Runtime/Camera/GIRuntimeHooks.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/GI/Enlighten/DynamicOutputTextures.h"
#include "Runtime/GI/Enlighten/EnlightenDataPath.h"
#include "Runtime/GI/Enlighten/HLRTManager.h"
#include "Runtime/GI/Enlighten/HLRTThreadGroup.h"
#include "Runtime/GI/GIObjectLookup.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/PlayerLoopCallbacks.h"
#include "Runtime/PreloadManager/LoadModuleHooks.h"
#include "Runtime/SceneManager/SceneManager.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Utilities/SystemInfo.h"

#include <chrono>

namespace
{
// Both are created in InitializeClass and destroyed in CleanupClass. The allocator has to outlive
// the manager, whose destructor still releases kit objects.
EnlightenRuntimeManager* gRuntimeManagerPtr = nullptr;
Geo::AnsiAllocator* g_EnlightenAlloc = nullptr;
// The material-update backlog of the previous frame and the overruns since
// the GI step last ran regardless (see Update).
int32_t lastMaterialUpdateCount = 0;
int32_t materialUpdateTimeoutCount = 0;

// Two separate budgets of 8 ms each (8000000 ns is 8 ms), so a frame that uses both can spend
// about 16 ms here before the kit itself runs.
constexpr int kMaterialUpdateBudgetMs = 8;
constexpr uint64_t kAlbedoUpdateBudgetNs = 8000000;

// A steady clock does not jump when the system time is changed, but its zero point is arbitrary,
// so only differences between two readings mean anything. It is the default material clock; the
// albedo budget in Update calls it directly and is not affected by SetMaterialClock.
uint64_t MonotonicNanoseconds()
{
    return uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(
                        std::chrono::steady_clock::now().time_since_epoch())
                        .count());
}

// The result points into the current LightmapSettings, so fetch it again for each use instead of
// storing it. Null means that there are no settings.
const GISettings* ActiveGISettings()
{
    const LightmapSettings* settings = GetLightmapSettingsPtr();
    return settings != nullptr ? &settings->GetSharedData().giSettings : nullptr;
}

int ActiveLightmapsMode()
{
    const LightmapSettings* settings = GetLightmapSettingsPtr();
    return settings != nullptr ? settings->GetLightmapsMode() : 0;
}

void EnlightenRuntimeUpdate()
{
    if (EnlightenRuntimeManager* manager = EnlightenRuntimeManager::Get())
        manager->Update();
}

// Without a manager nothing is left to compute, so the answer is true and a caller waiting for
// convergence is not held up.
bool IsConvergedHook()
{
    const EnlightenRuntimeManager* manager = EnlightenRuntimeManager::Get();
    return manager == nullptr || manager->IsConverged();
}

bool IsUsingRGB9e5IrradianceHook()
{
    const EnlightenRuntimeManager* manager = EnlightenRuntimeManager::Get();
    return manager != nullptr && manager->IsUsingRGB9e5Irradiance();
}

SharedLightData::VorlaInputLightFalloffTable* GetDefaultFalloffTableHook()
{
    EnlightenRuntimeManager* manager = EnlightenRuntimeManager::Get();
    return manager != nullptr ? manager->GetDefaultFalloffTable().Get() : nullptr;
}

// After a scene's objects are read: their materials and the sky may differ
// from what the kit was given. On the preload thread the request waits for
// the main thread's next Update, which owns the schedule.
void UpdateGIMaterials()
{
    EnlightenRuntimeManager* manager = EnlightenRuntimeManager::Get();
    const GISettings* gi = ActiveGISettings();
    if (manager == nullptr || gi == nullptr || !gi->m_EnableRealtimeLightmaps)
        return;
    if (!Thread::CurrentThreadIsMainThread())
    {
        manager->RequestAllInputsUpdate();
        return;
    }
    manager->UpdateAllMaterials();
    manager->ScheduleEnvironmentUpdate();
}

// Only sets an atomic flag, which is why it may be called off the main thread.
void BeginGILoading()
{
    if (EnlightenRuntimeManager* manager = EnlightenRuntimeManager::Get())
        manager->BeginLoading();
}

bool LoadLightmapSettingsTimeSliced(int budgetMilliseconds, int32_t sceneHandle, Object& lightmapSettings,
                                    int loadingMode)
{
    // The loaded object itself: during integration its instance ID is not
    // yet registered, and a lookup by ID would leave the loading flag set
    // for good (no GI update after the load).
    EnlightenRuntimeManager* manager = EnlightenRuntimeManager::Get();
    LightmapSettings* settings = dynamic_pptr_cast<LightmapSettings>(&lightmapSettings);
    // True means finished, so without a manager the loader is not asked to come back. A failed
    // cast passes null settings, which the manager also treats as finished.
    return manager == nullptr || manager->LoadDataTimeSliced(budgetMilliseconds, sceneHandle, settings, loadingMode);
}

void InstallRuntimeHooks(bool install)
{
    // Reads the current table, changes only its own entries and writes it back, so hooks set by
    // others survive both installing and removing.
    GIRuntimeHooks gi = GetGIRuntimeHooks();
    gi.getDefaultFalloffTable = install ? &GetDefaultFalloffTableHook : nullptr;
    gi.isConverged = install ? &IsConvergedHook : nullptr;
    gi.isUsingRGB9e5Irradiance = install ? &IsUsingRGB9e5IrradianceHook : nullptr;
    SetGIRuntimeHooks(gi);
    LoadModuleHooks loading = GetLoadModuleHooks();
    loading.beginGILoading = install ? &BeginGILoading : nullptr;
    loading.updateGIMaterials = install ? &UpdateGIMaterials : nullptr;
    loading.loadLightmapSettingsTimeSliced = install ? &LoadLightmapSettingsTimeSliced : nullptr;
    SetLoadModuleHooks(loading);
    gPlayerLoopCallbacks.PostLateUpdate.EnlightenRuntimeUpdate = install ? &EnlightenRuntimeUpdate : nullptr;
}

void InitializeEnlightenRuntimeManager(void*)
{
    EnlightenRuntimeManager::InitializeClass();
}
} // namespace

// No clean-up function is passed here because InitializeClass registers CleanupClass with the
// object clean-up callback itself.
RegisterRuntimeInitializeAndCleanup gInitEnlightenRuntimeManager(&InitializeEnlightenRuntimeManager, nullptr, 0);

// The order matters: the kit's allocator must be in place before the manager exists, and the
// manager must exist before the interface and the hooks lead callers to it.
void EnlightenRuntimeManager::InitializeClass(void*)
{
    g_EnlightenAlloc = VORLA_NEW(Geo::AnsiAllocator, kMemGI)();
    Geo::SetMemoryAllocator(g_EnlightenAlloc);
    gRuntimeManagerPtr = VORLA_NEW(EnlightenRuntimeManager, kMemGI)();
    // Lights made on the preload thread reset their falloff table to it:
    // made here, it is only read there.
    gRuntimeManagerPtr->GetDefaultFalloffTable();
    SetIEnlighten(gRuntimeManagerPtr);
    GlobalCallbacks::Get().cleanupAllObjects.RegisterOnce(&EnlightenRuntimeManager::CleanupClass);
    InstallRuntimeHooks(true);
    // The irradiance format depends on what the device supports, so it is chosen once the graphics
    // capabilities are final. A change after a kit manager was made is picked up by
    // DidUpdateManagerInputsChange.
    GlobalCallbacks::Get().graphicsCapsFinalized.Register(&SetDynamicOutputTextureFormats);
}

void EnlightenRuntimeManager::CleanupClass()
{
    if (gRuntimeManagerPtr == nullptr)
        return;
    // Tears down in reverse: first nobody can reach the manager, then it is deleted while the
    // kit's allocator still works, and the allocator goes last.
    SetIEnlighten(nullptr);
    InstallRuntimeHooks(false);
    VORLA_DELETE(gRuntimeManagerPtr, kMemGI);
    Geo::SetMemoryAllocator(nullptr);
    VORLA_DELETE(g_EnlightenAlloc, kMemGI);
    // Still registered for object clean-up, which may be running it now: a
    // removal there would make that pass skip the entry after it.
    GlobalCallbacks::Get().graphicsCapsFinalized.Unregister(&SetDynamicOutputTextureFormats);
}

EnlightenRuntimeManager* EnlightenRuntimeManager::Get()
{
    return gRuntimeManagerPtr;
}

EnlightenRuntimeManager::EnlightenRuntimeManager()
    : m_PendingCoefficients(kMemGI), m_ProcessorCount(systeminfo::GetProcessorCount()),
      m_MaterialClock(&MonotonicNanoseconds)
{
}

EnlightenRuntimeManager::~EnlightenRuntimeManager()
{
    // SyncRuntimeData gave the probes a pointer to m_PendingCoefficients, a member of this object.
    // It is withdrawn first, or the probes would keep a pointer into freed memory.
    if (LightProbes* probes = GetLightProbes())
        probes->SetRealtimeCoefficients(nullptr);
    // Must come before the kit manager is released, since Clear still runs the kit once.
    Clear();
    if (m_UpdateManager != nullptr)
    {
        m_UpdateManager->StopWorking();
        m_UpdateManager->Release();
        m_UpdateManager = nullptr;
    }
    VORLA_FREE(kMemGI, m_EnvironmentBuffer);
    m_EnvironmentBuffer = nullptr;
}

// Queues the system that the renderer belongs to, not the renderer: the two 64-bit halves of the
// input system hash become the system's GUID. Renderers sharing a system therefore share one
// entry. False means the renderer has no valid system in the active mapping, or there are no
// settings.
bool EnlightenRuntimeManager::ScheduleMaterialUpdate(int rendererInstanceID)
{
    const LightmapSettings* settings = GetLightmapSettingsPtr();
    const Hash128 hash = settings != nullptr
                             ? settings->GetEnlightenSceneMapping().GetInputSystemHash(rendererInstanceID)
                             : Hash128();
    if (!hash.IsValid())
        return false;
    m_ScheduledMaterialSystems.insert_one(Geo::GeoGuid{hash.hashData.u64[0], hash.hashData.u64[1]});
    return true;
}

void EnlightenRuntimeManager::UpdateAllMaterials()
{
    for (const auto& entry : m_GuidToDataHash)
        m_ScheduledMaterialSystems.insert_one(entry.first);
}

void EnlightenRuntimeManager::ScheduleEnvironmentUpdate()
{
    // Sends nothing by itself. It overwrites the remembered hash with all ones, unlike the default
    // hash that Prepare and Clear store, and leaves the work to UpdateEnvironmentLighting in the
    // next full Update step.
    m_EnvironmentHash = Hash128(~uint64_t(0), ~uint64_t(0));
}

void EnlightenRuntimeManager::BeginLoading()
{
    m_Loading = true;
}

void EnlightenRuntimeManager::SyncRuntimeData(int sceneHandle, int loadingMode)
{
    core::string folder;
    GetEnlightenLoadingPathForSceneHandle(sceneHandle, folder);
    const bool additive = loadingMode == RuntimeSceneManager::kLoadSceneAdditive ||
                          loadingMode == RuntimeSceneManager::kLoadSceneMode5;
    SyncRuntimeData(sceneHandle, additive, folder);
}

// Loads the data first, then changes the kit. A non-additive load makes the whole mapping the
// wanted state and drops the rest; an additive one only adds the new scene's systems. Without
// settings the empty mapping wants nothing.
void EnlightenRuntimeManager::SyncRuntimeData(int sceneHandle, bool additive, const core::string& dataFolder)
{
    if (m_UpdateManager != nullptr)
        m_UpdateManager->FlushCommands();
    const LightmapSettings* settings = GetLightmapSettingsPtr();
    const EnlightenSceneMapping emptyMapping;
    const EnlightenSceneMapping& mapping = settings != nullptr ? settings->GetEnlightenSceneMapping() : emptyMapping;

    SortedHashArray<Hash128> systems;
    if (additive)
    {
        const int index = mapping.FindSceneIndex(sceneHandle);
        if (index >= 0)
        {
            const SceneRange& range = mapping.GetSceneRanges()[size_t(index)];
            const dynamic_array<EnlightenSystemInformation>& all = mapping.GetSystems();
            // Bounded by the system count as well as by the range: with startIndex 4, numIndices 3
            // and 6 systems, only 4 and 5 are taken. A scene that is not in the mapping gives an
            // empty list and so adds nothing.
            for (uint32_t i = range.startIndex; i < range.startIndex + range.numIndices && i < all.size(); ++i)
                systems.push_back(all[i].radiositySystemHash);
        }
    }
    else
        GetRadiosityHashes(mapping, systems);
    SortedHashArray<Hash128> probeSets;
    // Unlike the systems, probe sets are taken from the whole mapping even for an additive load.
    GetProbesetHashes(mapping, probeSets);

    m_DataManager.LoadSystemsData(dataFolder, systems, 0x7FFFFFFF);
    m_DataManager.LoadProbeSetsData(dataFolder, probeSets, 0x7FFFFFFF);
    ProbeSetHashToIndex probeMap;
    LightProbes* probes = GetLightProbes();
    HandleNewLightProbes(probes, probeMap);
    // The first sync creates the kit manager here, before the repair steps that issue work to it.
    if (m_UpdateManager == nullptr)
        Prepare();
    if (!additive)
        RepairSystemState(systems, true, mapping);
    else
    {
        JobArray<Hash128, LoadedSystemData> d;
        // The list holds only the new scene's systems, so those of scenes already loaded look
        // surplus in the comparison. With P and Q loaded and R wanted, additionsOnly lets R in and
        // leaves P and Q alone.
        if (CompareHashes(m_LoadedSystems, systems, d) != 0)
            IssueSystemUpdates(d, mapping, true);
    }
    RepairProbeSetState(probeSets, !additive, probeMap);
    m_DataManager.AppendPending();
    // Skipped for additive loads, where the systems list covers one scene and purging against it
    // would drop the data of the others.
    if (!additive)
    {
        m_DataManager.PurgeSystems(systems);
        m_DataManager.PurgeProbeSets(probeSets);
    }
    UpdateFromDataManager(probeMap);
    if (probes != nullptr)
        probes->SetRealtimeCoefficients(&m_PendingCoefficients);
    PatchLightmapsOnLightmapSettings();
}

// Returns false while work remains, so the caller has to call again. Only the finishing call
// clears m_Loading and lets Update resume; null settings count as finished, so the flag cannot
// stay set for lack of them.
bool EnlightenRuntimeManager::LoadDataTimeSliced(int budgetMs, int sceneHandle, LightmapSettings* settings, int)
{
    if (settings != nullptr && !m_DataManager.LoadDataTimeSliced(budgetMs, sceneHandle, *settings))
        return false;
    m_Loading = false;
    return true;
}

bool EnlightenRuntimeManager::IsUsingRGB9e5Irradiance() const
{
    return kDynamicOutputTextureFormats[kDynamicTextureIrradiance] == kTexFormatRGB9e5Float;
}

// These three values are fixed in the kit manager when Prepare creates it, so a difference can
// only be met by building a new one. Any new input that Prepare bakes in must be compared here
// too.
bool EnlightenRuntimeManager::DidUpdateManagerInputsChange() const
{
    return ComputeThreadCount(m_ProcessorCount) != m_ThreadCount ||
           kDynamicOutputTextureFormats[kDynamicTextureIrradiance] != m_PreparedIrradianceFormat ||
           ActiveLightmapsMode() != m_PreparedLightmapsMode;
}

// True only when the system is in the loaded table and the kit really holds its GUID; a table
// entry alone is not enough.
bool EnlightenRuntimeManager::HasSystem(const Hash128& radiosityHash) const
{
    const LoadedSystemData* loaded = m_LoadedSystems.find(radiosityHash);
    return loaded != m_LoadedSystems.end() && m_UpdateManager != nullptr && m_UpdateManager->HasSystem(loaded->guid);
}

bool EnlightenRuntimeManager::HasProbeSet(const Hash128& probeSetHash) const
{
    const LoadedProbeSetData* loaded = m_LoadedProbeSets.find(probeSetHash);
    return loaded != m_LoadedProbeSets.end() && m_UpdateManager != nullptr &&
           m_UpdateManager->HasProbeSet(loaded->guid);
}

void EnlightenRuntimeManager::Prepare()
{
    // Passing false keeps the loaded data, from which UpdateFromDataManager below fills the new
    // manager without reading the files again.
    RemoveRuntimeSystemAndProbeState(false);
    if (m_UpdateManager != nullptr)
    {
        m_UpdateManager->FlushCommands();
        // The workers are stopped before the manager is released, so none is still running on it.
        m_UpdateManager->StopWorking();
        m_UpdateManager->Release();
        m_UpdateManager = nullptr;
    }
    // The kit forgot its lights and environment with its manager.
    m_Lights.clear();
    m_EnvironmentHash = Hash128();
    // Its systems went too, so no atlas is in use; atlases built in the other
    // irradiance format must not take the new kit's output.
    const bool formatChanged = !m_OutputTextures.empty() &&
                               m_PreparedIrradianceFormat != kDynamicOutputTextureFormats[kDynamicTextureIrradiance];
    if (formatChanged)
        FreeAllocatedAtlases();

    Enlighten::UpdateManagerProperties properties;
    const bool rgb9e5 = IsUsingRGB9e5Irradiance();
    properties.m_IrradianceOutputFormat =
        rgb9e5 ? Enlighten::IrradianceOutputFormatRgb9e5 : Enlighten::IrradianceOutputFormatRgbm;
    // Read once, so that the kit's directional setting and the mode recorded for later comparison
    // cannot differ.
    const int lightmapsMode = ActiveLightmapsMode();
    properties.m_DirectionalOutput = lightmapsMode == LightmapSettings::kDirectional ? 1 : 0;
    // Overwritten only now because formatChanged above needed the previous value.
    m_PreparedIrradianceFormat = kDynamicOutputTextureFormats[kDynamicTextureIrradiance];
    m_PreparedLightmapsMode = lightmapsMode;
    m_ThreadCount = ComputeThreadCount(m_ProcessorCount);
    properties.m_ThreadGroup = HLRTThreadGroup::Create(m_ThreadCount);
    m_UpdateManager = HLRTManager::Create(properties);
    // Forced because the cached properties may already equal the settings while the new manager
    // has received none; the equality test would then skip sending them.
    SetWorkerProperties(true);

    ProbeSetHashToIndex probeMap;
    if (LightProbes* probes = GetLightProbes())
        LightProbes::CalculateProbeSetHashToIndex(probes->GetData(), probeMap);
    UpdateFromDataManager(probeMap);
    if (formatChanged)
        PatchLightmapsOnLightmapSettings();
}

void EnlightenRuntimeManager::SetWorkerProperties(bool force)
{
    const GISettings* gi = ActiveGISettings();
    // Without GI settings every scale and the threshold fall back to 1.
    const float bounceScale = gi != nullptr ? gi->m_BounceScale : 1.0f;
    const float indirectScale = gi != nullptr ? gi->m_IndirectOutputScale : 1.0f;
    const float coherence = gi != nullptr ? gi->m_TemporalCoherenceThreshold : 1.0f;
    Enlighten::UpdateManagerWorkerProperties& p = m_WorkerProperties;
    // Update calls this every frame. Without this early exit each frame would queue the properties
    // and reset the update counters again.
    if (!force && p.m_BounceScale == bounceScale && p.m_IndirectOutputScale == indirectScale &&
        p.m_TemporalCoherenceThreshold == coherence && p.m_UpdateMode == 2 && (p.m_Flags & 0x40) == 0)
        return;
    p.m_UpdateMode = 2;
    p.m_IndirectOutputScale = indirectScale;
    p.m_BounceScale = bounceScale;
    p.m_TemporalCoherenceThreshold = coherence;
    p.m_ReservedScale = 0.2f;
    // Clears this one bit and keeps the others: 0x41 becomes 0x01.
    p.m_Flags &= uint8_t(~0x40);
    // The values are cached even without a kit manager; Prepare sends them when it makes one.
    if (m_UpdateManager == nullptr)
        return;
    m_UpdateManager->EnqueueSetWorkerProperties(p);
    m_UpdateManager->EnqueueSetAllUpdateCounters(-1);
}

void EnlightenRuntimeManager::Update()
{
    const GISettings* gi = ActiveGISettings();
    if (gi == nullptr || !gi->m_EnableRealtimeLightmaps || m_UpdateManager == nullptr)
        return;
    // Done before anything else touches the kit, so the rest of the step works on the new manager.
    if (DidUpdateManagerInputsChange())
        Prepare();
    // Judged before this frame's work, and refreshed even while loading holds off the rest.
    m_Converged = IsConverged();
    if (m_Loading || m_UpdateManager->IsUpdateLimited())
        return;

    // Exchange reads and clears in one step, so a request arriving from another thread afterwards
    // stays set for the next frame. As this sits below the loading check, a request made during
    // loading waits until loading ends.
    if (m_AllInputsUpdateRequested.exchange(false))
    {
        UpdateAllMaterials();
        ScheduleEnvironmentUpdate();
    }
    // No null check is needed: gi was obtained from these same settings above.
    const EnlightenSceneMapping& mapping = GetLightmapSettingsPtr()->GetEnlightenSceneMapping();
    // Measured before this frame's material work, so the comparison with the previous frame also
    // counts systems scheduled in between.
    const int32_t backlog = int32_t(m_ScheduledMaterialSystems.size());
    const int32_t previous = lastMaterialUpdateCount;
    lastMaterialUpdateCount = backlog;
    if (!UpdateMaterialsScheduled(kMaterialUpdateBudgetMs, mapping))
    {
        // A shrinking backlog holds off the rest of the step; one that
        // does not shrink lets it run every fifth overrun.
        ++materialUpdateTimeoutCount;
        // Example: with the backlog steady at 10 and the counter at 0, four overruns return here
        // and the fifth goes on and resets the counter. A drop from 10 to 8 returns whatever the
        // counter says, but is still counted, so after a long shrinking run the first overrun that
        // does not shrink goes on at once.
        if (backlog < previous || materialUpdateTimeoutCount < 5)
            return;
        materialUpdateTimeoutCount = 0;
    }
    UpdateEnvironmentLighting();
    UpdateLights();
    SetWorkerProperties(false);

    if (!m_PendingAlbedoSystems.empty())
    {
        const uint64_t start = MonotonicNanoseconds();
        // Each pending system is tried once a frame: retrying a failing one
        // would spend the whole budget on it and starve those after it.
        auto next = m_PendingAlbedoSystems.begin();
        while (next != m_PendingAlbedoSystems.end())
        {
            if (ApplyAlbedoData(*next))
                next = m_PendingAlbedoSystems.erase(next);
            else
            {
                ErrorString("Failed to issue albedo update.");
                ++next;
            }
            // Tested after each hand-over, so at least one system is tried per frame even if it
            // alone exceeds the budget.
            if (MonotonicNanoseconds() - start >= kAlbedoUpdateBudgetNs)
                break;
        }
        // The full solve is requested only once the set is empty, so that it sees all the new
        // albedo. A system that keeps failing stays in the set and holds the request back.
        if (m_PendingAlbedoSystems.empty())
            m_UpdateManager->EnqueueSetDoFullSolveNextFrame();
        ++m_AlbedoUpdateCount;
    }

    m_UpdateManager->Update();

    bool uploaded = false;
    for (auto& entry : m_OutputTextures)
    {
        DynamicOutputTextures& record = *entry.second;
        for (int i = 0; i < kDynamicTextureTypeCount; ++i)
        {
            if (!record.dirty[i])
                continue;
            // Cleared before the texture is looked up, so a record whose texture is gone does not
            // stay dirty and keep IsConverged false.
            record.dirty[i] = false;
            if (Texture2D* texture = record.textures[i])
            {
                texture->Apply(false, false);
                uploaded = true;
            }
        }
    }
    bool probesChanged = false;
    for (auto& entry : m_ProbeSets)
    {
        const int32_t marker = entry.second.probeSet->GetUpdateMarker();
        // Uses |= without leaving the loop early, because each set's marker has to be stored; a
        // skipped one would report the same change again next frame.
        probesChanged |= marker != entry.second.updateMarker;
        entry.second.updateMarker = marker;
    }
    if (uploaded)
        ++m_OutputUpdateCount;

    // Frees atlases that no system uses any more. The map holds raw pointers, so the record is
    // deleted before its entry is erased, and erase supplies the next valid iterator.
    for (auto it = m_OutputTextures.begin(); it != m_OutputTextures.end();)
    {
        if (it->second->userCount.load() != 0)
        {
            ++it;
            continue;
        }
        VORLA_DELETE(it->second, kMemGI);
        it = m_OutputTextures.erase(it);
    }

    if (uploaded || probesChanged)
        Repaint();
    // The light probe proxy volumes listen for new probe output.
    if (probesChanged)
        GlobalCallbacks::Get().lightProbesChanged.Invoke();
}

// Converged means that no system has input lighting still changing and no existing output texture
// is waiting for its first result or for an upload. With no systems the answer is true.
bool EnlightenRuntimeManager::IsConverged() const
{
    for (const auto& entry : m_Systems)
    {
        const AtlasedSystem& system = *entry.second;
        const Enlighten::InputLightingBuffer* lighting = system.GetInputLightingBuffer();
        if (lighting != nullptr && !lighting->IsStatic())
            return false;
        const DynamicOutputTextures* record = system.GetAtlas();
        if (record == nullptr)
            continue;
        for (int i = 0; i < kDynamicTextureTypeCount; ++i)
        {
            // In mode 0, which also stands for absent lightmap settings, directionality is not
            // waited for. The mode checked is the one the running kit was prepared with, not the
            // current setting.
            if (i == kDynamicTextureDirectionality && m_PreparedLightmapsMode == 0)
                continue;
            if (static_cast<Texture2D*>(record->textures[i]) == nullptr)
                continue;
            if (record->dirty[i] || !record->ready[i])
                return false;
        }
    }
    return true;
}

void EnlightenRuntimeManager::Clear()
{
    // Comes before the removal below, because both predicates look at the loaded tables and the
    // kit, which that call empties.
    m_DataManager.PurgeDanglingSystems([this](const Hash128& hash) { return HasSystem(hash); });
    m_DataManager.PurgeDanglingProbeSets([this](const Hash128& hash) { return HasProbeSet(hash); });
    RemoveRuntimeSystemAndProbeState(true);
    // Lets the kit work through what was queued for it before the atlases that receive its output
    // are freed below.
    if (m_UpdateManager != nullptr)
        m_UpdateManager->Update();
    m_ScheduledMaterialSystems.clear();
    m_PendingAlbedoSystems.clear();
    FreeAllocatedAtlases();
    // Forgetting the lights and the sky makes the next update compare against nothing and send
    // them afresh.
    m_Lights.clear();
    m_EnvironmentHash = Hash128();
}
