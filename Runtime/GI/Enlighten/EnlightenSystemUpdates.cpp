// Keeping the kit's systems and probe sets equal to a wanted set of hashes.
#include "Runtime/GI/Enlighten/DynamicOutputTextures.h"
#include "Runtime/GI/Enlighten/EnlightenRuntimeManager.h"
#include "Runtime/GI/Enlighten/HLRTManager.h"
#include "Runtime/Graphics/EnlightenSceneMapping.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Word.h"
#include "Runtime/Misc/SystemInfo.h"

namespace
{
// The static object outlives every caller, so a reference to it can be returned. It stands in when
// there are no lightmap settings, and for a system whose output must not be placed in an atlas.
const EnlightenSceneMapping& EmptySceneMapping()
{
    static const EnlightenSceneMapping kEmpty;
    return kEmpty;
}

const EnlightenSceneMapping& ActiveSceneMapping()
{
    const LightmapSettings* settings = GetLightmapSettingsPtr();
    return settings != nullptr ? settings->GetEnlightenSceneMapping() : EmptySceneMapping();
}

// The format needs exactly one %s, which receives the hash as text.
void LogSystemError(const char* format, const Hash128& hash)
{
    ErrorString(Format(format, Hash128ToString(hash).c_str()).c_str());
}

// The kit writes a system's whole output at its place in the atlas: a place
// (from the scene) that leaves the atlas would have it write past the
// atlas's pixels. A system without a place is left to the output lookup.
bool OutputFitsAtlas(const EnlightenSceneMapping& mapping, const Hash128& inputSystemHash,
                     const Enlighten::RadSystemCore& core)
{
    const EnlightenSystemInformation* info = mapping.GetEnlightenSystemForInputSystemHash(inputSystemHash);
    const EnlightenSystemAtlasInformation* atlas = info != nullptr ? mapping.GetSystemAtlas(info) : nullptr;
    if (atlas == nullptr)
        return true;
    // Adding in 64 bits keeps a huge offset from the scene from overflowing and passing the test.
    // With an atlas of 512, offset 480 and width 32 end at 512 and fit, while width 33 ends at 513
    // and does not. Negative offsets are refused separately, since they would pass the upper
    // bound.
    return info->atlasOffsetX >= 0 && info->atlasOffsetY >= 0 &&
           int64_t(info->atlasOffsetX) + core.m_OutputWidth <= atlas->atlasSize &&
           int64_t(info->atlasOffsetY) + core.m_OutputHeight <= atlas->atlasSize;
}
} // namespace

// The mapping fills a plain list, and assign turns it into the sorted form that the Repair methods
// compare against.
void GetRadiosityHashes(const EnlightenSceneMapping& mapping, SortedHashArray<Hash128>& hashes)
{
    dynamic_array<Hash128> list(kMemTempAlloc);
    mapping.GetRadiositySystemHashes(list);
    hashes.assign(list);
}

void GetProbesetHashes(const EnlightenSceneMapping& mapping, SortedHashArray<Hash128>& hashes)
{
    dynamic_array<Hash128> list(kMemTempAlloc);
    mapping.GetProbesetHashes(list);
    hashes.assign(list);
}

// CompareHashes splits the difference between loaded and wanted into removals and additions, and 0
// means there is nothing to do. The kit's systems are taken out before their data is removed,
// because they were allocated from that data.
void EnlightenRuntimeManager::RepairSystemState(const SortedHashArray<Hash128>& wanted, bool removeData,
                                                const EnlightenSceneMapping& mapping)
{
    JobArray<Hash128, LoadedSystemData> d;
    if (CompareHashes(m_LoadedSystems, wanted, d) == 0)
        return;
    IssueSystemUpdates(d, mapping, false);
    if (removeData)
        RemoveRadiosityData(d);
}

// Follows the same order as RepairSystemState. The probe map tells an added set where its slice of
// the pending coefficients starts.
void EnlightenRuntimeManager::RepairProbeSetState(const SortedHashArray<Hash128>& wanted, bool removeData,
                                                  const ProbeSetHashToIndex& probeMap)
{
    JobArray<Hash128, LoadedProbeSetData> d;
    if (CompareHashes(m_LoadedProbeSets, wanted, d) == 0)
        return;
    IssueProbeSetUpdates(d, probeMap);
    if (removeData)
        RemoveProbeSetData(d);
}

// Removals run before additions because the kit refuses a GUID it already holds: a system whose
// data hash changed under the same GUID must leave before its new form can enter. With
// additionsOnly the removals in d are left alone. A failed addition is logged and skipped, and the
// rest go on.
void EnlightenRuntimeManager::IssueSystemUpdates(const JobArray<Hash128, LoadedSystemData>& d,
                                                 const EnlightenSceneMapping& mapping, bool additionsOnly)
{
    if (!additionsOnly)
    {
        for (const LoadedSystemData& removed : d.removals)
        {
            auto system = m_Systems.find(removed.guid);
            if (system != m_Systems.end())
            {
                Enlighten::BaseSystem* kitSystem = system->second;
                const int index = kitSystem->GetSolutionSpaceIndex();
                // The index is checked against the count because a system may have no current
                // solution space to release.
                if (index >= 0 && index < kitSystem->GetSolutionSpaceCount())
                {
                    Enlighten::BaseSystemSolutionSpace* space = kitSystem->GetSolutionSpace(index);
                    m_UpdateManager->EnqueueReleaseSystemSolutionSpaces(&space, 1);
                }
                // The map holds plain pointers, so the entry goes before the system's removal is
                // queued and no later lookup can return it.
                m_Systems.erase(system);
            }
            // Outside the m_Systems check on purpose of order: the kit and the other tables are
            // cleared by GUID or hash even when no pointer was recorded for the system.
            m_UpdateManager->EnqueueRemoveSystem(removed.guid, 0);
            m_GuidToDataHash.erase_one(removed.guid);
            m_LoadedSystems.remove(removed.radiosityHash);
            m_PendingAlbedoSystems.erase_one(removed.guid);
        }
    }

    // Read once for the whole batch, so the irradiance texture and the solution space below agree
    // on the format.
    const bool rgb9e5 = IsUsingRGB9e5Irradiance();
    for (const Hash128& hash : d.additions)
    {
        SystemCoreData* data = m_DataManager.GetSystemData(hash);
        if (data == nullptr || data->radiosityCore == nullptr)
        {
            LogSystemError("Error adding Enlighten system data: %s. RadiosityData is missing.", hash);
            continue;
        }
        // Two keys are in play: hash names the data in the data manager, while this GUID names the
        // system in the kit. As guidHash it is also the input system hash used to look up the
        // scene mapping.
        const Geo::GeoGuid guid = data->radiosityCore->m_Header.m_Guid;
        const Hash128 guidHash(guid.A, guid.B);
        // The static_cast is unchecked, so the update manager's allocator has to produce
        // AtlasedSystem objects.
        AtlasedSystem* system =
            static_cast<AtlasedSystem*>(m_UpdateManager->AllocateSystem(data->inputWorkspace, data->visibilityData, 1));
        if (system == nullptr)
        {
            LogSystemError("Error adding Enlighten system %s: Failed to allocate system.", guidHash);
            continue;
        }
        if (!m_UpdateManager->EnqueueAddSystem(system))
        {
            // The kit refuses a GUID it already has: removing by GUID would
            // take out the system recorded under it, leaving the manager
            // with a freed system, so only the new one goes.
            system->Release();
            LogSystemError("Error adding Enlighten system %s: Failed to add system to manager.", guidHash);
            continue;
        }

        // A system whose output would leave its atlas is solved without
        // outputs, like one the scene does not place.
        const bool fits = OutputFitsAtlas(mapping, guidHash, *data->radiosityCore);
        if (!fits)
            LogSystemError("Error adding Enlighten system %s: its output does not fit its atlas.", guidHash);
        const EnlightenSceneMapping& outputs = fits ? mapping : EmptySceneMapping();
        Enlighten::IGpuTexture* textures[Enlighten::ENLIGHTEN_NUM_OUTPUT_TEXTURE_TYPES] = {};
        for (int type = 0; type < Enlighten::ENLIGHTEN_NUM_OUTPUT_TEXTURE_TYPES; ++type)
        {
            const Enlighten::OutputTextureType outputType = Enlighten::OutputTextureType(type);
            // RGB9E5 applies to the irradiance output alone; the other output types stay RGBM in
            // both modes.
            const Enlighten::TextureFormat format = type == Enlighten::ENLIGHTEN_OUTPUT_IRRADIANCE && rgb9e5
                                                        ? Enlighten::TextureFormat_RGB9E5
                                                        : Enlighten::TextureFormat_RGBM;
            // Pitch and pointer must come from the same mapping, since together they describe
            // where rows start in the atlas. Passing the empty mapping to both is what leaves a
            // system that does not fit without a place.
            const int pitch = GetSystemTexturePitch(guid, outputType, outputs);
            void* pixels = GetSystemTexturePointer(guid, system, outputType, 0, 0, outputs);
            textures[type] = VorlaGPUTexture::Create(VorlaGPUTextureUpdater::Create(
                format, pitch, pixels, data->radiosityCore->m_OutputWidth, data->radiosityCore->m_OutputHeight,
                GetActiveColorSpace(), outputType));
        }
        Enlighten::BaseSystemSolutionSpace* space = m_UpdateManager->AllocateSystemSolutionSpace(
            data->radiosityCore, textures[Enlighten::ENLIGHTEN_OUTPUT_IRRADIANCE],
            textures[Enlighten::ENLIGHTEN_OUTPUT_DIRECTIONAL],
            rgb9e5 ? Enlighten::IrradianceOutputFormatRgb9e5 : Enlighten::IrradianceOutputFormatRgbm);
        if (space == nullptr)
        {
            // The system is in the kit but recorded nowhere: without its
            // removal it would stay there and hold its atlas forever.
            for (Enlighten::IGpuTexture* texture : textures)
                if (texture != nullptr)
                    texture->Release();
            // Removal by GUID is right here, unlike after a failed add: EnqueueAddSystem
            // succeeded, so the GUID belongs to this new system.
            m_UpdateManager->EnqueueRemoveSystem(guid, 0);
            LogSystemError("Error adding Enlighten system %s: Failed to allocate system solution space.", guidHash);
            continue;
        }
        Enlighten::BaseSystem::SetSystemSolutionSpace(system, space);
        m_UpdateManager->EnqueueSetObjectParameter(guid, &Enlighten::BaseSystem::SetEmissiveEnvironment,
                                                   m_EnvironmentGuid);
        // Recorded only after every step has succeeded. A system that failed earlier is absent
        // from m_LoadedSystems, so the next comparison lists it as an addition again and it is
        // retried.
        m_LoadedSystems.push_back(LoadedSystemData{hash, guid});
        m_Systems.find_or_insert(guid) = system;
        m_GuidToDataHash.find_or_insert(guid) = hash;
        m_ScheduledMaterialSystems.insert_one(guid);
    }
    // Tests the requested difference, not what succeeded, so the counters are set even if the
    // additions failed.
    if (d.size() > 0)
        m_UpdateManager->EnqueueSetAllUpdateCounters(-1);
}

// As with systems, removals come first so that a GUID is free before a set is added under it
// again. A set has no solution space or output textures, so its removal is one kit command and
// three table entries.
void EnlightenRuntimeManager::IssueProbeSetUpdates(const JobArray<Hash128, LoadedProbeSetData>& d,
                                                   const ProbeSetHashToIndex& probeMap)
{
    for (const LoadedProbeSetData& removed : d.removals)
    {
        m_UpdateManager->EnqueueRemoveProbeSet(removed.guid, 0);
        m_GuidToDataHash.erase_one(removed.guid);
        m_ProbeSets.erase_one(removed.guid);
        m_LoadedProbeSets.remove(removed.probeSetHash);
    }
    for (const Hash128& hash : d.additions)
    {
        const ProbeSetData* data = m_DataManager.GetProbeSetData(hash);
        if (data == nullptr || data->radiosityProbeSetCore == nullptr)
        {
            LogSystemError("Error adding Enlighten probeset %s: Data not available.", hash);
            continue;
        }
        // The set joins m_LoadedProbeSets only on success, so one that was refused shows up as an
        // addition in the next comparison.
        if (AllocateAndEnqueProbeSet(hash, data, probeMap))
            m_LoadedProbeSets.push_back(LoadedProbeSetData{hash, data->radiosityProbeSetCore->m_Header.m_Guid});
    }
    if (d.size() > 0)
        m_UpdateManager->EnqueueSetAllUpdateCounters(-1);
}

bool EnlightenRuntimeManager::AllocateAndEnqueProbeSet(const Hash128& hash, const ProbeSetData* data,
                                                       const ProbeSetHashToIndex& probeMap)
{
    const int32_t offset = LightProbes::GetPendingCoefficientsOffset(probeMap, hash);
    // A negative offset means the probe map has no place for this set. It is skipped without a log
    // message, unlike the failures below.
    if (offset < 0)
        return false;
    const Enlighten::RadProbeSetCore* core = data->radiosityProbeSetCore;
    const uint32_t count = core->m_ProbeCount;
    // The kit writes the set's slice of the pending coefficients; a slice
    // past their end would be written outside them.
    if (data->positions == nullptr || data->positions->positions.size() < count ||
        uint64_t(offset) + count > m_PendingCoefficients.size())
    {
        LogSystemError("Error adding Enlighten probe set: Failed to allocate probe set %s.", hash);
        return false;
    }
    // A set with no probes has no element 0 to take the address from, so it passes null.
    const float* positions = count != 0 ? data->positions->positions[0].GetPtr() : nullptr;
    // The kit receives a raw pointer into m_PendingCoefficients and the slice's size in bytes. The
    // buffer must therefore not be reallocated while the set is in the kit, a rule
    // HandleNewLightProbes keeps.
    Enlighten::BaseProbeSet* probeSet =
        m_UpdateManager->AllocateProbeSet(core, false, positions, 9, m_PendingCoefficients.data() + offset,
                                          size_t(count) * sizeof(SphericalHarmonicsL2));
    if (probeSet == nullptr)
    {
        LogSystemError("Error adding Enlighten probe set: Failed to allocate probe set %s.", hash);
        return false;
    }
    if (!m_UpdateManager->EnqueueAddProbeSet(probeSet))
    {
        // The refused set is still held here, so it is released directly. Removing by GUID could
        // take out another set already registered under it.
        probeSet->Release();
        LogSystemError("Error adding Enlighten probe set: Failed to add probe set %s to update manager.", hash);
        return false;
    }
    const Geo::GeoGuid guid = core->m_Header.m_Guid;
    m_UpdateManager->EnqueueSetObjectParameter(guid, &Enlighten::BaseProbeSet::SetEmissiveEnvironment,
                                               m_EnvironmentGuid);
    m_ProbeSets.find_or_insert(guid) = ProbeSetWithMarker{probeSet, 0};
    m_GuidToDataHash.find_or_insert(guid) = hash;
    return true;
}

void EnlightenRuntimeManager::RemoveRadiosityData(const JobArray<Hash128, LoadedSystemData>& d)
{
    for (const LoadedSystemData& removed : d.removals)
    {
        // The removals queued by IssueSystemUpdates must have run before the data goes, or the kit
        // could still be using a system built on it.
        m_UpdateManager->FlushCommands();
        m_DataManager.RemoveSystemCoreData(removed.radiosityHash);
    }
}

void EnlightenRuntimeManager::RemoveProbeSetData(const JobArray<Hash128, LoadedProbeSetData>& d)
{
    for (const LoadedProbeSetData& removed : d.removals)
    {
        // Same rule as in RemoveRadiosityData: the queued removal has to finish before the probe
        // data it relies on is dropped.
        m_UpdateManager->FlushCommands();
        m_DataManager.RemoveProbeSetData(removed.probeSetHash);
    }
}

void EnlightenRuntimeManager::RemoveRuntimeSystemAndProbeState(bool removeData)
{
    // With nothing wanted, every loaded system and set becomes a removal and there are no
    // additions, so the empty mapping and probe map are never consulted for a placement.
    const SortedHashArray<Hash128> none;
    RepairSystemState(none, removeData, EnlightenSceneMapping());
    RepairProbeSetState(none, removeData, ProbeSetHashToIndex());
}

void EnlightenRuntimeManager::UpdateFromDataManager(const ProbeSetHashToIndex& probeMap)
{
    // The Repair methods use m_UpdateManager without a null test once there is a difference to
    // apply, so it is prepared first.
    if (m_UpdateManager == nullptr)
        Prepare();
    RepairSystemState(m_DataManager.GetLoadedSystems(), true, ActiveSceneMapping());
    RepairProbeSetState(m_DataManager.GetLoadedProbeSets(), true, probeMap);
}

// Rebuilds probeMap and makes the coefficient buffer match the new probes, but adds no sets
// itself. They enter the kit in a later repair, such as the one in UpdateFromDataManager, using
// the offsets filled in here. Null probes leave the wanted set empty, so every loaded set counts
// as a removal.
void EnlightenRuntimeManager::HandleNewLightProbes(LightProbes* probes, ProbeSetHashToIndex& probeMap)
{
    probeMap.clear();
    SortedHashArray<Hash128> wanted;
    int probeCount = 0;
    if (probes != nullptr)
    {
        LightProbes::CalculateProbeSetHashToIndex(probes->GetData(), probeMap);
        probeCount = probes->GetData().GetNumProbes();
        for (const ProbeSetIndex& set : probes->GetData().m_ProbeSets)
            wanted.push_back(set.m_Hash);
    }
    JobArray<Hash128, LoadedProbeSetData> d;
    CompareHashes(m_LoadedProbeSets, wanted, d);
    // The kit writes each probe set's output into its slice of the buffer: a
    // buffer of another size (a merged scene's larger asset) must not move
    // or stay short under the sets already in the kit, so they leave first.
    const bool resized = size_t(probeCount) != m_PendingCoefficients.size();
    // Going from 100 probes to 150 with sets loaded counts as resized, even if no set is removed.
    // With no sets loaded a new size alone needs no removal, and the branches below handle it.
    if (!d.removals.empty() || (resized && !m_LoadedProbeSets.empty()))
    {
        // Takes out all sets, including those still wanted, but passes false so their data stays
        // in the data manager and they can be added again.
        RepairProbeSetState(SortedHashArray<Hash128>(), false, probeMap);
        ReallocatePendingCoefficients(probeCount);
    }
    else if (!d.additions.empty())
    {
        // If sets are loaded at this point the size is unchanged, so the buffer stays where it is
        // and they keep their coefficients. It is rebuilt when it is empty or no set points into
        // it.
        if (m_PendingCoefficients.empty() || m_LoadedProbeSets.empty())
            ReallocatePendingCoefficients(probeCount);
    }
    else if (wanted.empty())
        ReallocatePendingCoefficients(probeCount);
}

void EnlightenRuntimeManager::ReallocatePendingCoefficients(int count)
{
    // Queued commands may still write through pointers into the old buffer, so they must finish
    // before the resize can move it.
    if (m_UpdateManager != nullptr)
        m_UpdateManager->FlushCommands();
    SphericalHarmonicsL2 zero;
    zero.SetZero();
    m_PendingCoefficients.resize_initialized(size_t(count), zero);
    // Clears the elements kept from before as well, so the whole buffer is zero whether it grew,
    // shrank or kept its size.
    for (SphericalHarmonicsL2& coefficients : m_PendingCoefficients)
        coefficients = zero;
}
