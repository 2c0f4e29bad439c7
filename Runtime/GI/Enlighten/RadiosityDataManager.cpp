/*
 * Loads precomputed GI data from files named by hash and owns it until it is removed.
 * ReadHashedData builds the path and lets the type's DataKind read the object; ReadInto stores it
 * in an entry of one of two maps, for systems or probe sets. LoadDataTimeSliced is meant for
 * repeated calls: hashes that already have an entry are skipped, and loading stops when the budget
 * is spent. Hashes whose core data was read wait in pending lists until AppendPending moves them
 * to the loaded ones, which the purges compare with the wanted set. Texture buffers are built on
 * first request.
 */
#include "Runtime/GI/Enlighten/RadiosityDataManager.h"

#include "Runtime/GI/ChartMask.h"
#include "Runtime/GI/Enlighten/EnlightenDataPath.h"
#include "Runtime/GI/Enlighten/VorlaGeoStream.h"
#include "Runtime/GI/GIDataFiles.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/Word.h"
#include "Runtime/VirtualFileSystem/FileSystemEntry.h"

#include <chrono>
#include <cstring>
#include <new>

namespace
{
// Every data kind: its extension, whether the platform extension follows,
// how it is read from a stream and how it is freed.
template<class T>
struct DataKind;

// LoadStream does all the work for the kit types derived from this; the other kinds bring their
// own Read.
template<class T>
struct KitStreamKind
{
    static T* Read(Geo::IGeoStream& stream) { return LoadStream<T>(stream); }
};

template<>
struct DataKind<Enlighten::InputWorkspace> : KitStreamKind<Enlighten::InputWorkspace>
{
    static constexpr const char* kExtension = "iws";
    // With true, the platform extension follows the kind's own, so the file name can differ by
    // platform and solver; kinds with false use one name everywhere.
    static constexpr bool kPlatform = true;
};
template<>
struct DataKind<Enlighten::PrecomputedVisibilityData> : KitStreamKind<Enlighten::PrecomputedVisibilityData>
{
    static constexpr const char* kExtension = "vis";
    static constexpr bool kPlatform = false;
};
template<>
struct DataKind<Enlighten::RadSystemCore> : KitStreamKind<Enlighten::RadSystemCore>
{
    static constexpr const char* kExtension = "rsc";
    static constexpr bool kPlatform = true;
};
template<>
struct DataKind<Enlighten::ClusterAlbedoWorkspaceMaterialData>
    : KitStreamKind<Enlighten::ClusterAlbedoWorkspaceMaterialData>
{
    static constexpr const char* kExtension = "caw";
    static constexpr bool kPlatform = false;
};
template<>
struct DataKind<Enlighten::RadProbeSetCore> : KitStreamKind<Enlighten::RadProbeSetCore>
{
    static constexpr const char* kExtension = "rpc";
    static constexpr bool kPlatform = true;
};
template<>
struct DataKind<Geo::GeoRGBXTexture>
{
    static constexpr const char* kExtension = "rgb";
    static constexpr bool kPlatform = false;
    static Geo::GeoRGBXTexture* Read(Geo::IGeoStream& stream)
    {
        Geo::GeoRGBXTexture* texture = Geo::GeoRGBXTexture::Create();
        // A failed load is released here, so callers see either null or a fully loaded object.
        if (texture != nullptr && !texture->Load(stream))
        {
            texture->Release();
            texture = nullptr;
        }
        return texture;
    }
};
template<>
struct DataKind<ChartMask>
{
    static constexpr const char* kExtension = "ecm";
    static constexpr bool kPlatform = false;
    static ChartMask* Read(Geo::IGeoStream& stream)
    {
        ChartMask* mask = ChartMask::Create(0, 0);
        if (mask != nullptr && !mask->Load(stream))
        {
            mask->Release();
            mask = nullptr;
        }
        return mask;
    }
};

void FreePositions(ProbeSetPositions* positions)
{
    if (positions == nullptr)
        return;
    // The object was built in memory from AlignedMalloc, so delete cannot be used: the destructor
    // frees the position array, then the block itself goes.
    positions->~ProbeSetPositions();
    Geo::AlignedFree(positions);
}

template<>
struct DataKind<ProbeSetPositions>
{
    static constexpr const char* kExtension = "pos";
    static constexpr bool kPlatform = false;
    static ProbeSetPositions* Read(Geo::IGeoStream& stream)
    {
        void* memory = Geo::AlignedMalloc(sizeof(ProbeSetPositions), 8, "ProbeSetPositions");
        if (memory == nullptr)
            return nullptr;
        ProbeSetPositions* positions = new (memory) ProbeSetPositions();
        if (!positions->Load(stream))
        {
            FreePositions(positions);
            positions = nullptr;
        }
        return positions;
    }
};

void FreeMaterialData(Enlighten::ClusterAlbedoWorkspaceMaterialData* data)
{
    if (data == nullptr)
        return;
    // The two arrays hang off the struct, so they go before the block that holds their pointers.
    Geo::AlignedFree(data->m_PointMaterials);
    Geo::AlignedFree(data->m_MaterialGuids);
    Geo::AlignedFree(data);
}

// Replaces what an entry held, so that a repeated read does not leak.
template<class T>
bool ReadInto(T*& slot, const core::string& folder, const Hash128& hash, void (*release)(T*))
{
    if (slot != nullptr)
    {
        release(slot);
        slot = nullptr;
    }
    // On failure the slot stays null: the old object is already gone, so a failed re-read loses
    // it.
    return ReadHashedData(&slot, folder, hash, Enlighten::eSolverDefault, false);
}

void ReleaseVisibility(Enlighten::PrecomputedVisibilityData* data)
{
    Geo::AlignedFree(data);
}
// Needs no null test, because ReadInto calls its release function only on a filled slot.
void ReleaseRgbx(Geo::GeoRGBXTexture* texture)
{
    texture->Release();
}
void ReleaseChartMask(ChartMask* mask)
{
    mask->Release();
}

uint64_t SteadyClockMs()
{
    // A steady clock is not moved by changes to the system time, so a budget cannot jump.
    return uint64_t(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count());
}

void* AllocateKitBuffer(size_t size)
{
    return size ? Geo::AlignedMalloc(size, 16, "GIMaterial") : nullptr;
}
} // namespace

template<class T>
bool ReadHashedData(T** out, const core::string& folder, const Hash128& hash, Enlighten::eSolverType solver,
                    bool silent)
{
    *out = nullptr;
    // For an input workspace "iws" is followed by the platform extension, while visibility data
    // stays at "vis"; the hash supplies the rest of the relative path.
    core::string extension = DataKind<T>::kExtension;
    if (DataKind<T>::kPlatform)
        extension = AppendPathNameExtension(extension, GetCurrentPlatformExtension(solver));
    const core::string relativePath = GetRelativeHashFilePath(hash, extension);
    FileAccessor file;
    T* object = nullptr;
    if (OpenFileForReading(file, folder, relativePath, silent))
    {
        // The stream reads through the open file, so the object must be complete before Close.
        VorlaGeoStream stream(&file);
        object = DataKind<T>::Read(stream);
        file.Close();
    }
    // A missing file is reported here too, after the opening's own error:
    // every data kind that failed names its relative path the same way.
    if (object == nullptr)
    {
        if (!silent)
            ErrorString(Format("Failed reading from: '%s'.\n", relativePath.c_str()).c_str());
        return false;
    }
    *out = object;
    return true;
}

// The template body is in this file, so each type that other files load needs its line here. A new
// kind needs a DataKind specialisation too, or its line will not compile.
template bool ReadHashedData(Enlighten::InputWorkspace**, const core::string&, const Hash128&, Enlighten::eSolverType, bool);
template bool ReadHashedData(Enlighten::PrecomputedVisibilityData**, const core::string&, const Hash128&, Enlighten::eSolverType, bool);
template bool ReadHashedData(Enlighten::RadSystemCore**, const core::string&, const Hash128&, Enlighten::eSolverType, bool);
template bool ReadHashedData(Enlighten::ClusterAlbedoWorkspaceMaterialData**, const core::string&, const Hash128&, Enlighten::eSolverType, bool);
template bool ReadHashedData(Enlighten::RadProbeSetCore**, const core::string&, const Hash128&, Enlighten::eSolverType, bool);
template bool ReadHashedData(Geo::GeoRGBXTexture**, const core::string&, const Hash128&, Enlighten::eSolverType, bool);
template bool ReadHashedData(ChartMask**, const core::string&, const Hash128&, Enlighten::eSolverType, bool);
template bool ReadHashedData(ProbeSetPositions**, const core::string&, const Hash128&, Enlighten::eSolverType, bool);

// The layout is a 32-bit count, then 16 bytes per position: a count of 10 needs 160 bytes left.
// The product is taken in 64 bits, because 268435456 x 16 would wrap to 0 in 32 bits and pass the
// test.
bool ProbeSetPositions::Load(Geo::IGeoStream& stream)
{
    uint32_t count = 0;
    if (stream.Read(&count, 4, 1) != 1)
        return false;
    // The count comes before its positions: never allocate for more than the file holds.
    if (uint64_t(count) * 16 > stream.GetBytesLeft())
        return false;
    positions.resize_uninitialized(count);
    // A short read returns false with the array already sized; DataKind's Read then discards the
    // object.
    return stream.Read(positions.data(), 16, count) == count;
}

// Frees what the files gave, then the buffers built from it. The pointers end as null, so
// AllocateTextureData refuses until core, material data and workspace are loaded again.
void SystemCoreData::ReleaseData()
{
    Enlighten::DeleteInputWorkspace(inputWorkspace);
    Enlighten::DeleteRadSystemCore(radiosityCore);
    Geo::AlignedFree(visibilityData);
    FreeMaterialData(materialData);
    if (rgbxTexture)
        rgbxTexture->Release();
    if (chartMask)
        chartMask->Release();
    inputWorkspace = nullptr;
    radiosityCore = nullptr;
    visibilityData = nullptr;
    materialData = nullptr;
    rgbxTexture = nullptr;
    chartMask = nullptr;
    ReleaseTextureData();
}

// Drops only the five working buffers; the loaded inputs stay, so the next getter can build them
// again.
void SystemCoreData::ReleaseTextureData()
{
    Geo::AlignedFree(dynamicMaterialWorkspace);
    Geo::AlignedFree(albedoBuffer);
    Geo::AlignedFree(emissiveBuffer);
    Geo::AlignedFree(albedoTextureData);
    Geo::AlignedFree(emissiveTextureData);
    dynamicMaterialWorkspace = nullptr;
    albedoBuffer = nullptr;
    emissiveBuffer = nullptr;
    albedoTextureData = nullptr;
    emissiveTextureData = nullptr;
}

bool SystemCoreData::AllocateTextureData()
{
    if (radiosityCore == nullptr || materialData == nullptr || inputWorkspace == nullptr)
        return false;
    // Old buffers go first, so a repeated call does not leak, but pointers taken earlier become
    // stale.
    ReleaseTextureData();
    // The kit builds inside the buffer given. ReleaseTextureData later frees the returned pointer,
    // so it must be the buffer's own address.
    dynamicMaterialWorkspace = Enlighten::CreateDynamicMaterialWorkspace(
        materialData, AllocateKitBuffer(Enlighten::CalcDynamicMaterialWorkspaceSize(materialData)));
    albedoBuffer = Enlighten::CreateAlbedoBuffer(
        inputWorkspace, AllocateKitBuffer(Enlighten::CalcAlbedoBufferSize(inputWorkspace)));
    emissiveBuffer = Enlighten::CreateEmissiveBuffer(
        inputWorkspace, AllocateKitBuffer(Enlighten::CalcEmissiveBufferSize(inputWorkspace)));
    int width = 0, height = 0;
    Enlighten::GetTextureSize(radiosityCore, Enlighten::ENLIGHTEN_ALBEDO_TEXTURE, 1, width, height);
    // Albedo takes 4 bytes a texel and emission 8: 64 x 32 gives 2048 texels, so 8192 and 16384
    // bytes.
    const size_t texels = size_t(width) * size_t(height);
    albedoTextureData = static_cast<uint8_t*>(Geo::AlignedMalloc(texels * 4, 16, "GIAlbedoTexture"));
    emissiveTextureData = static_cast<uint8_t*>(Geo::AlignedMalloc(texels * 8, 16, "GIEmissiveTexture"));
    // Zeroed so that texels not written yet hold no leftover memory.
    if (albedoTextureData)
        std::memset(albedoTextureData, 0, texels * 4);
    if (emissiveTextureData)
        std::memset(emissiveTextureData, 0, texels * 8);
    return dynamicMaterialWorkspace && albedoBuffer && emissiveBuffer && albedoTextureData && emissiveTextureData;
}

// Builds on first use. AllocateTextureData makes all five buffers together, so after a success the
// other getters find theirs ready. Returns null when inputs are missing or the allocation failed.
uint8_t* SystemCoreData::GetAlbedoTextureData()
{
    if (albedoTextureData == nullptr)
        AllocateTextureData();
    return albedoTextureData;
}

uint8_t* SystemCoreData::GetEmissiveTextureData()
{
    if (emissiveTextureData == nullptr)
        AllocateTextureData();
    return emissiveTextureData;
}

Enlighten::AlbedoBuffer* SystemCoreData::GetAlbedoBuffer()
{
    if (albedoBuffer == nullptr)
        AllocateTextureData();
    return albedoBuffer;
}

Enlighten::EmissiveBuffer* SystemCoreData::GetEmissiveBuffer()
{
    if (emissiveBuffer == nullptr)
        AllocateTextureData();
    return emissiveBuffer;
}

Enlighten::DynamicMaterialWorkspace* SystemCoreData::GetDynamicMaterialWorkspace()
{
    if (dynamicMaterialWorkspace == nullptr)
        AllocateTextureData();
    return dynamicMaterialWorkspace;
}

// Asks with the same arguments as AllocateTextureData, so the result matches the buffers'
// dimensions. The core must be loaded.
bool SystemCoreData::GetAlbedoSize(int& width, int& height) const
{
    return Enlighten::GetTextureSize(radiosityCore, Enlighten::ENLIGHTEN_ALBEDO_TEXTURE, 1, width, height);
}

void ProbeSetData::ReleaseData()
{
    Enlighten::DeleteRadProbeSetCore(radiosityProbeSetCore);
    FreePositions(positions);
    radiosityProbeSetCore = nullptr;
    positions = nullptr;
}

RadiosityDataManager::RadiosityDataManager() : m_Clock(&SteadyClockMs) {}

RadiosityDataManager::~RadiosityDataManager()
{
    // Walks the maps, not the loaded lists: pending and partly read entries own memory as well.
    for (auto& entry : m_SystemData)
        entry.second.ReleaseData();
    for (auto& entry : m_ProbeSetData)
        entry.second.ReleaseData();
}

// Indexing the map creates the entry even if the read then fails, and an existing entry is what
// makes LoadSystemsData skip a hash.
bool RadiosityDataManager::AddInputWorkspace(const core::string& folder, const Hash128& hash)
{
    return ReadInto(m_SystemData[hash].inputWorkspace, folder, hash, &Enlighten::DeleteInputWorkspace);
}

bool RadiosityDataManager::AddVisibilityData(const core::string& folder, const Hash128& hash)
{
    return ReadInto(m_SystemData[hash].visibilityData, folder, hash, &ReleaseVisibility);
}

bool RadiosityDataManager::AddAlbedoData(const core::string& folder, const Hash128& hash)
{
    return ReadInto(m_SystemData[hash].materialData, folder, hash, &FreeMaterialData);
}

// Reads three files, "rsc", "rgb" and "ecm". Only when all are in does the hash become pending.
bool RadiosityDataManager::AddRadiosityData(const core::string& folder, const Hash128& hash)
{
    SystemCoreData& data = m_SystemData[hash];
    if (!ReadInto(data.radiosityCore, folder, hash, &Enlighten::DeleteRadSystemCore))
        return false;
    if (!ReadInto(data.rgbxTexture, folder, hash, &ReleaseRgbx) || !ReadInto(data.chartMask, folder, hash, &ReleaseChartMask))
    {
        // Drops the whole entry, including a workspace or visibility data read earlier; the
        // reference taken above is dangling from here on.
        RemoveSystemCoreData(hash);
        return false;
    }
    m_PendingSystems.push_back(hash);
    return true;
}

bool RadiosityDataManager::AddProbeSetData(const core::string& folder, const Hash128& hash)
{
    ProbeSetData& data = m_ProbeSetData[hash];
    if (!ReadInto(data.radiosityProbeSetCore, folder, hash, &Enlighten::DeleteRadProbeSetCore))
        return false;
    if (!ReadInto(data.positions, folder, hash, &FreePositions))
    {
        // Core and positions belong together: without positions the core is freed again and the
        // hash does not become pending.
        RemoveProbeSetData(hash);
        return false;
    }
    m_PendingProbeSets.push_back(hash);
    return true;
}

void RadiosityDataManager::RemoveSystemCoreData(const Hash128& hash)
{
    auto it = m_SystemData.find(hash);
    if (it != m_SystemData.end())
    {
        it->second.ReleaseData();
        m_SystemData.erase(it);
    }
    m_LoadedSystems.remove(hash);
    m_PendingSystems.remove(hash);
}

void RadiosityDataManager::RemoveProbeSetData(const Hash128& hash)
{
    auto it = m_ProbeSetData.find(hash);
    if (it != m_ProbeSetData.end())
    {
        it->second.ReleaseData();
        m_ProbeSetData.erase(it);
    }
    m_LoadedProbeSets.remove(hash);
    m_PendingProbeSets.remove(hash);
}

// Until this runs, newly read data can be fetched by hash but is left alone by the purges, which
// look only at the loaded lists.
void RadiosityDataManager::AppendPending()
{
    for (const Hash128& hash : m_PendingSystems)
        m_LoadedSystems.push_back(hash);
    m_PendingSystems.clear();
    for (const Hash128& hash : m_PendingProbeSets)
        m_LoadedProbeSets.push_back(hash);
    m_PendingProbeSets.clear();
}

// Collects first and removes afterwards, because RemoveSystemCoreData edits the list being walked.
// With A, B and C loaded and only B wanted, A and C go.
void RadiosityDataManager::PurgeSystems(const SortedHashArray<Hash128>& wanted)
{
    dynamic_array<Hash128> unwanted(kMemTempAlloc);
    for (const Hash128& hash : m_LoadedSystems)
        if (wanted.find(hash) == wanted.end())
            unwanted.push_back(hash);
    for (const Hash128& hash : unwanted)
        RemoveSystemCoreData(hash);
}

void RadiosityDataManager::PurgeProbeSets(const SortedHashArray<Hash128>& wanted)
{
    dynamic_array<Hash128> unwanted(kMemTempAlloc);
    for (const Hash128& hash : m_LoadedProbeSets)
        if (wanted.find(hash) == wanted.end())
            unwanted.push_back(hash);
    for (const Hash128& hash : unwanted)
        RemoveProbeSetData(hash);
}

// An entry can exist with some pointers null after a failed read, so callers must check the
// members they use. The returned pointer is good only until the entry is removed.
SystemCoreData* RadiosityDataManager::GetSystemData(const Hash128& hash)
{
    auto it = m_SystemData.find(hash);
    return it != m_SystemData.end() ? &it->second : nullptr;
}

ProbeSetData* RadiosityDataManager::GetProbeSetData(const Hash128& hash)
{
    auto it = m_ProbeSetData.find(hash);
    return it != m_ProbeSetData.end() ? &it->second : nullptr;
}

// Returns the milliseconds left, or -1 once the budget is used up. With 5 ms and systems of 3 ms
// each, the second ends at 6 ms and gives -1; the next call skips both and goes on.
int RadiosityDataManager::LoadSystemsData(const core::string& folder, const SortedHashArray<Hash128>& hashes,
                                          int budgetMs)
{
    const uint64_t start = m_Clock();
    const auto elapsed = [&] { return int(m_Clock() - start); };
    for (const Hash128& hash : hashes)
    {
        if (m_SystemData.find(hash) != m_SystemData.end())
            continue;
        const bool workspace = AddInputWorkspace(folder, hash);
        const bool visibility = AddVisibilityData(folder, hash);
        const bool radiosity = AddRadiosityData(folder, hash);
        const bool albedo = AddAlbedoData(folder, hash);
        // Tested after all four reads: a system with an entry is skipped next time, so stopping
        // between its files would leave it incomplete.
        if (elapsed() >= budgetMs)
            return -1;
        if (!(workspace && visibility && radiosity && albedo))
            ErrorString(Format("Failed loading Enlighten system data for hash: 0x%s", Hash128ToString(hash).c_str()).c_str());
    }
    return budgetMs - elapsed();
}

// Returns the same values as LoadSystemsData, but the time is also tested after a hash that was
// already there.
int RadiosityDataManager::LoadProbeSetsData(const core::string& folder, const SortedHashArray<Hash128>& hashes,
                                            int budgetMs)
{
    const uint64_t start = m_Clock();
    const auto elapsed = [&] { return int(m_Clock() - start); };
    for (const Hash128& hash : hashes)
    {
        if (m_ProbeSetData.find(hash) == m_ProbeSetData.end())
            AddProbeSetData(folder, hash);
        if (elapsed() >= budgetMs)
            return -1;
    }
    return budgetMs - elapsed();
}

bool RadiosityDataManager::LoadDataTimeSliced(int budgetMs, int sceneHandle, const LightmapSettings& settings)
{
    core::string folder;
    GetEnlightenLoadingPathForSceneHandle(sceneHandle, folder);
    const EnlightenSceneMapping& mapping = settings.GetEnlightenSceneMapping();
    dynamic_array<Hash128> hashes(kMemTempAlloc);
    SortedHashArray<Hash128> systems, probeSets;
    mapping.GetRadiositySystemHashes(hashes);
    systems.assign(hashes);
    // Emptied between the two, so that no system hash ends up among the probe sets.
    hashes.clear();
    mapping.GetProbesetHashes(hashes);
    probeSets.assign(hashes);
    return LoadDataTimeSliced(budgetMs, folder, systems, probeSets);
}

bool RadiosityDataManager::LoadDataTimeSliced(int budgetMs, const core::string& folder,
                                              const SortedHashArray<Hash128>& systems,
                                              const SortedHashArray<Hash128>& probeSets)
{
    // With no time at all nothing could ever finish and the scene would
    // never integrate: the smallest budget is one millisecond.
    if (budgetMs <= 0)
        budgetMs = 1;
    const int remaining = LoadSystemsData(folder, systems, budgetMs);
    // Probe sets start only once the systems have all been handled with time left: of 5 ms, 3 for
    // the systems leaves 2. True means both lists were gone through within the budget, false that
    // another call is needed.
    return remaining > 0 && LoadProbeSetsData(folder, probeSets, remaining) > 0;
}
