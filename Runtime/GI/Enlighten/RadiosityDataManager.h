#pragma once
// The loaded realtime-GI data by hash: per system its input workspace,
// visibility, radiosity core, material data, RGBX texture and chart mask (with
// the albedo and emission buffers made on first use), per probe set its core
// and positions. A hash is listed as pending or loaded only while its entry
// holds the data it needs; a partly read entry stays unlisted until purged.
// Main thread.

#include "Platform/Enlighten/Enlighten.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Containers/stl_allocator.h"
#include "Runtime/Core/String.h"
#include "Runtime/GI/Enlighten/SortedHashArray.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Utilities/Hash128.h"

#include <map>

struct ChartMask;
class LightmapSettings;

// Probe positions ("pos" files): a count, then four floats per probe.
struct ProbeSetPositions
{
    dynamic_array<Vector4f, 16> positions;

    ProbeSetPositions() : positions(kMemGI) {}
    // False for a short stream or a count beyond the bytes left.
    bool Load(Geo::IGeoStream& stream);
};

struct SystemCoreData
{
    Enlighten::InputWorkspace* inputWorkspace = nullptr;
    Enlighten::PrecomputedVisibilityData* visibilityData = nullptr;
    Enlighten::RadSystemCore* radiosityCore = nullptr;
    Enlighten::ClusterAlbedoWorkspaceMaterialData* materialData = nullptr;
    Geo::GeoRGBXTexture* rgbxTexture = nullptr;
    ChartMask* chartMask = nullptr;
    uint8_t* albedoTextureData = nullptr;
    uint8_t* emissiveTextureData = nullptr;
    Enlighten::DynamicMaterialWorkspace* dynamicMaterialWorkspace = nullptr;
    Enlighten::AlbedoBuffer* albedoBuffer = nullptr;
    Enlighten::EmissiveBuffer* emissiveBuffer = nullptr;

    void ReleaseData();
    void ReleaseTextureData();
    // Makes the five material buffers; needs the core, the material data and
    // the input workspace.
    bool AllocateTextureData();
    // Each makes the buffers on first use; null when that fails.
    uint8_t* GetAlbedoTextureData();
    uint8_t* GetEmissiveTextureData();
    const uint8_t* GetAlbedoTextureData() const { return albedoTextureData; }
    const uint8_t* GetEmissiveTextureData() const { return emissiveTextureData; }
    Enlighten::AlbedoBuffer* GetAlbedoBuffer();
    Enlighten::EmissiveBuffer* GetEmissiveBuffer();
    Enlighten::DynamicMaterialWorkspace* GetDynamicMaterialWorkspace();
    // False without radiosity core.
    bool GetAlbedoSize(int& width, int& height) const;
};

struct ProbeSetData
{
    Enlighten::RadProbeSetCore* radiosityProbeSetCore = nullptr;
    ProbeSetPositions* positions = nullptr;

    void ReleaseData();
};

// Reads one data file of T's kind below the folder (solver −1 picks the
// platform extension). On failure *out is null and, unless silent, the error
// names the relative path.
template<class T>
bool ReadHashedData(T** out, const core::string& folder, const Hash128& hash, Enlighten::eSolverType solver,
                    bool silent);

class RadiosityDataManager
{
public:
    RadiosityDataManager();
    ~RadiosityDataManager();
    RadiosityDataManager(const RadiosityDataManager&) = delete;
    RadiosityDataManager& operator=(const RadiosityDataManager&) = delete;

    bool AddInputWorkspace(const core::string& folder, const Hash128& hash);
    bool AddVisibilityData(const core::string& folder, const Hash128& hash);
    bool AddAlbedoData(const core::string& folder, const Hash128& hash);
    // "rsc", then "rgb" and "ecm"; a failed texture or mask drops the whole entry.
    bool AddRadiosityData(const core::string& folder, const Hash128& hash);
    // "rpc", then "pos"; a failed "pos" drops the entry.
    bool AddProbeSetData(const core::string& folder, const Hash128& hash);

    void RemoveSystemCoreData(const Hash128& hash);
    void RemoveProbeSetData(const Hash128& hash);
    void AppendPending();
    void PurgeSystems(const SortedHashArray<Hash128>& wanted);
    void PurgeProbeSets(const SortedHashArray<Hash128>& wanted);
    // Drops the entries whose hash inKit (const Hash128&) → bool denies: the
    // runtime manager's HasSystem and HasProbeSet.
    template<class InKit>
    void PurgeDanglingSystems(const InKit& inKit)
    {
        PurgeDangling(m_SystemData, inKit, &RadiosityDataManager::RemoveSystemCoreData);
    }
    template<class InKit>
    void PurgeDanglingProbeSets(const InKit& inKit)
    {
        PurgeDangling(m_ProbeSetData, inKit, &RadiosityDataManager::RemoveProbeSetData);
    }

    SystemCoreData* GetSystemData(const Hash128& hash);
    ProbeSetData* GetProbeSetData(const Hash128& hash);

    // Reads the systems without an entry, in ascending order; the budget is
    // checked after each system read. The milliseconds left, or −1 when the
    // budget ran out.
    int LoadSystemsData(const core::string& folder, const SortedHashArray<Hash128>& hashes, int budgetMs);
    int LoadProbeSetsData(const core::string& folder, const SortedHashArray<Hash128>& hashes, int budgetMs);
    // One integration frame of an asynchronous scene load: the data of the
    // settings' scene mapping within the budget (≤ 0 counts as 1 ms); true
    // when all is read. The caller then clears its loading flag.
    bool LoadDataTimeSliced(int budgetMs, int sceneHandle, const LightmapSettings& settings);
    bool LoadDataTimeSliced(int budgetMs, const core::string& folder, const SortedHashArray<Hash128>& systems,
                            const SortedHashArray<Hash128>& probeSets);

    // The monotonic clock of the budgets, in milliseconds; tests replace it.
    typedef uint64_t (*ClockMs)();
    void SetClock(ClockMs clock) { m_Clock = clock; }

    const SortedHashArray<Hash128>& GetLoadedSystems() const { return m_LoadedSystems; }
    const SortedHashArray<Hash128>& GetPendingSystems() const { return m_PendingSystems; }
    const SortedHashArray<Hash128>& GetLoadedProbeSets() const { return m_LoadedProbeSets; }
    const SortedHashArray<Hash128>& GetPendingProbeSets() const { return m_PendingProbeSets; }
    size_t GetSystemEntryCount() const { return m_SystemData.size(); }
    size_t GetProbeSetEntryCount() const { return m_ProbeSetData.size(); }

private:
    template<class V>
    using HashMap = std::map<Hash128, V, std::less<Hash128>, stl_allocator<std::pair<const Hash128, V>, kMemGIId>>;

    // The hashes are collected first: removing erases map entries.
    template<class Map, class InKit>
    void PurgeDangling(const Map& map, const InKit& inKit, void (RadiosityDataManager::*remove)(const Hash128&))
    {
        dynamic_array<Hash128> dangling(kMemTempAlloc);
        for (const auto& entry : map)
            if (!inKit(entry.first))
                dangling.push_back(entry.first);
        for (const Hash128& hash : dangling)
            (this->*remove)(hash);
    }

    SortedHashArray<Hash128> m_LoadedSystems;
    SortedHashArray<Hash128> m_PendingSystems;
    HashMap<SystemCoreData> m_SystemData;
    SortedHashArray<Hash128> m_LoadedProbeSets;
    SortedHashArray<Hash128> m_PendingProbeSets;
    HashMap<ProbeSetData> m_ProbeSetData;
    ClockMs m_Clock;
};
