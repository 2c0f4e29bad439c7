/*
 * Keeps the active scene's lightmap tables in step with scene loading, unloading and switching. A
 * change to the shared record first makes it private, and Rebuild turns the stored texture
 * references into the IDs that rendering reads. Scene callbacks drive the rest: an additive load
 * appends the new lightmaps at the end and moves the loaded renderers' indices up, while an unload
 * cuts a scene's stretch out and moves later indices down. The scene ranges say which stretch
 * belongs to which scene, so they must keep list order and change together with the list.
 */
#include "Runtime/Graphics/LightmapSettings.h"

#include "Runtime/BaseClasses/Type.h"
#include "Runtime/Camera/GIRuntimeHooks.h"
#include "Runtime/Camera/LightProbes.h"
#include "Runtime/Camera/IntermediateRendererManager.h"
#include "Runtime/Core/Modules/IEnlighten.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/SystemInfo.h"
#include "Runtime/PreloadManager/LoadModuleHooks.h"
#include "Runtime/SceneManager/SceneManager.h"
#include "Runtime/SceneManager/VorlaScene.h"
#include "Runtime/Serialize/AwakeFromLoadQueue.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Utilities/Word.h"

#include <algorithm>
#include <new>

namespace
{
// The lowest 16-bit index that means no lightmap. Real indices must end below it, which
// AppendLightmaps enforces.
constexpr uint16_t kFirstNoLightmapIndex = 0xFFFE;

// Handed out by reference for an index past the end, so they need static lifetime.
const LightmapIDData kEmptyLightmapIDs = {};
const RealtimeLightmapIDData kEmptyRealtimeLightmapIDs = {};

// A stored mode other than 0 and 1 (which only the current version keeps) reads as directional.
const char* LightmapsModeName(int mode)
{
    return mode == LightmapSettings::kNonDirectional ? "Non-Directional" : "Directional";
}

Texture2D* ResolveTexture(const PPtr<Texture2D>& reference)
{
    return dynamic_instanceID_cast<Texture2D>(reference.GetInstanceID());
}

// A reference that does not resolve to a 2D texture gives the black texture, so each slot of a
// record still has an ID to bind.
TextureID TextureIDOrBlack(const PPtr<Texture2D>& reference)
{
    const Texture2D* texture = ResolveTexture(reference);
    return texture != nullptr ? texture->GetTextureID() : builtintex::GetBlackTextureID();
}

int LightProbeCount(const LightProbes* probes)
{
    return probes != nullptr ? probes->GetData().GetNumProbes() : 0;
}

// A null source gives default records. Null is returned both for a count of zero and for a failed
// allocation, so callers must derive their count from the pointer.
template<class T>
T* Allocate(MemLabelId label, uint32_t count, const T* source)
{
    if (count == 0)
        return nullptr;
    T* records = static_cast<T*>(VORLA_MALLOC_ALIGNED(label, sizeof(T) * count, alignof(T)));
    if (records == nullptr)
        return nullptr;
    for (uint32_t i = 0; i < count; ++i)
        new (&records[i]) T(source != nullptr ? source[i] : T());
    return records;
}

// Runs no destructors, so the record types must own nothing. The pointer is taken by reference and
// cleared, which makes a second call harmless.
template<class T>
void Free(MemLabelId label, T*& records)
{
    if (records != nullptr)
        VORLA_FREE(label, records);
    records = nullptr;
}

// A 16-bit index at or above its threshold and below the no-lightmap values moves by delta.
void ShiftIndex(uint16_t& index, const LightmapIndexShift& shift)
{
    // With threshold 5 and delta -2, index 7 becomes 5, while 4 and 0xFFFE stay. The sum is signed
    // and 32 bits wide so that a negative delta works on the unsigned index.
    if (shift.delta != 0 && index < kFirstNoLightmapIndex && index >= shift.threshold)
        index = uint16_t(int32_t(index) + shift.delta);
}

// A scene's own lightmap settings: its level manager of that context slot.
LightmapSettings* SceneLightmapSettings(const VorlaScene& scene)
{
    // The slot constant counts the global managers first, while a scene numbers its own managers
    // from zero.
    return dynamic_pptr_cast<LightmapSettings>(scene.GetLevelGameManager(kLightmapSettings - kGlobalManagerCount));
}

void OnDidChangeActiveScene(VorlaScene* previous, VorlaScene* next)
{
    if (previous == nullptr || next == nullptr)
        return;
    // The newly active scene's instance does the work, pulling the state over from the previous
    // one.
    LightmapSettings* to = SceneLightmapSettings(*next);
    if (to != nullptr)
        to->DidChangeActiveScene(previous, next);
}

void OnPostLoadScene(int32_t sceneHandle, AwakeFromLoadQueue& queue, int loadingMode)
{
    LightmapSettings::PostLoadScene(sceneHandle, queue, loadingMode);
}
} // namespace

SharedLightmapSettingsData::SharedLightmapSettingsData(MemLabelId label) : memLabel(label)
{
}

// The setters allocate under memLabel, so it must be set before the body runs. The array pointers
// start as null by their in-class defaults, so the setters' Free has nothing to release here.
SharedLightmapSettingsData::SharedLightmapSettingsData(const SharedLightmapSettingsData& other)
    : memLabel(other.memLabel), legacyMode(other.legacyMode), lightmapsMode(other.lightmapsMode),
      hasShadowMask(other.hasShadowMask), giSettings(other.giSettings)
{
    SetLightmapIDs(other.lightmapIDs, other.lightmapCount);
    SetRealtimeLightmapIDs(other.realtimeLightmapIDs, other.realtimeLightmapCount);
}

SharedLightmapSettingsData::~SharedLightmapSettingsData()
{
    Free(memLabel, lightmapIDs);
    Free(memLabel, realtimeLightmapIDs);
}

void SharedLightmapSettingsData::Release()
{
    // The release order publishes this holder's accesses before the count drops. The acquire fence
    // below lets the last holder see them all before it destroys the record.
    if (refCount.fetch_sub(1, std::memory_order_release) != 1)
        return;
    std::atomic_thread_fence(std::memory_order_acquire);
    // Copied out because the label lives inside the object being destroyed.
    const MemLabelId label = memLabel;
    SharedLightmapSettingsData* self = this;
    VORLA_DELETE(self, label);
}

const LightmapIDData& SharedLightmapSettingsData::GetLightmapIDs(uint16_t index) const
{
    return index < lightmapCount ? lightmapIDs[index] : kEmptyLightmapIDs;
}

const RealtimeLightmapIDData& SharedLightmapSettingsData::GetRealtimeLightmapIDs(uint16_t index) const
{
    return index < realtimeLightmapCount ? realtimeLightmapIDs[index] : kEmptyRealtimeLightmapIDs;
}

// The old array goes before the new one is copied, so the given records must not lie in this
// record's own array. References from GetLightmapIDs into the old array die here too.
void SharedLightmapSettingsData::SetLightmapIDs(const LightmapIDData* records, uint32_t count)
{
    Free(memLabel, lightmapIDs);
    lightmapIDs = Allocate(memLabel, count, records);
    // A failed allocation leaves an empty table, never a count over a null pointer.
    lightmapCount = lightmapIDs != nullptr ? count : 0;
}

void SharedLightmapSettingsData::SetRealtimeLightmapIDs(const RealtimeLightmapIDData* records, uint32_t count)
{
    Free(memLabel, realtimeLightmapIDs);
    realtimeLightmapIDs = Allocate(memLabel, count, records);
    realtimeLightmapCount = realtimeLightmapIDs != nullptr ? count : 0;
}

// The new record's count of 1 is the manager's own hold. The destructor gives it back, and a
// render job that still holds the record keeps it alive after the manager is gone.
LightmapSettings::LightmapSettings(MemLabelId label, ObjectCreationMode mode)
    : Super(label, mode), m_ShareData(VORLA_NEW(SharedLightmapSettingsData, label)(label)),
      m_Lightmaps(label), m_LightmapSceneRanges(label), m_UseShadowmask(true)
{
}

LightmapSettings::~LightmapSettings()
{
    m_ShareData->Release();
    m_ShareData = nullptr;
}

void LightmapSettings::InitializeClass()
{
    RuntimeSceneManager::GetSceneWasUnloadedCallbacks().Register(&DidUnloadScene);
    RuntimeSceneManager::GetActiveSceneChangedCallbacks().Register(&OnDidChangeActiveScene);
    // The hooks are read, changed in one member and written back whole, so hooks set by others
    // survive.
    LoadModuleHooks hooks = GetLoadModuleHooks();
    hooks.postLoadLightmapSettings = &OnPostLoadScene;
    SetLoadModuleHooks(hooks);
}

void LightmapSettings::CleanupClass()
{
    LoadModuleHooks hooks = GetLoadModuleHooks();
    // Cleared only while it is still this function, so a hook installed later by other code is
    // left in place.
    if (hooks.postLoadLightmapSettings == &OnPostLoadScene)
        hooks.postLoadLightmapSettings = nullptr;
    SetLoadModuleHooks(hooks);
    RuntimeSceneManager::GetActiveSceneChangedCallbacks().Unregister(&OnDidChangeActiveScene, nullptr, nullptr);
    RuntimeSceneManager::GetSceneWasUnloadedCallbacks().Unregister(&DidUnloadScene, nullptr, nullptr);
}

template<class TransferFunction>
void LightmapSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The mode and the GI settings live in the shared record, which others may hold.
    UnshareData();
    transfer.SetVersion(11);
    // The calls from here on define the stored order, so moving one changes the format and needs a
    // new version with an upgrade step.
    transfer.Transfer(m_EnlightenSceneMapping, "m_EnlightenSceneMapping");
    transfer.Transfer(m_LightProbes, "m_LightProbes");
    transfer.Transfer(m_Lightmaps, "m_Lightmaps");
    transfer.Align();
    transfer.Transfer(m_ShareData->lightmapsMode, "m_LightmapsMode");
    transfer.Align();
    transfer.Transfer(m_ShareData->giSettings, "m_GISettings");
    transfer.Transfer(m_UseShadowmask, "m_UseShadowmask");
    // Runs last because the upgrades overwrite values that the plain reads above have just filled
    // in.
    TransferDeprecated(transfer);
}

// Upgrades what older versions stored, in version order; a legacy mode of 2
// never survives any transfer.
template<class TransferFunction>
void LightmapSettings::TransferDeprecated(TransferFunction& transfer)
{
    if constexpr (!TransferFunction::IsSafeBinaryRead())
    {
        // Without version steps to apply, the legacy mode still has to be settled.
        NormalizeLegacyMode();
        return;
    }
    else
    {
        SharedLightmapSettingsData& data = *m_ShareData;
        if (transfer.IsVersionSmallerOrEqual(3))
            data.lightmapsMode = kDirectional;
        // Mode 2 is set only to make the NormalizeLegacyMode call below switch baked lightmaps on
        // and realtime ones off for such data.
        if (transfer.IsVersionSmallerOrEqual(1))
            data.legacyMode = 2;
        NormalizeLegacyMode();
        // Data up to version 8 cannot keep a mode above 1: a stored 2 becomes 1. From version 9 on
        // the number stays as stored.
        if (transfer.IsVersionSmallerOrEqual(8) && data.lightmapsMode > kDirectional)
            data.lightmapsMode = kDirectional;
        if (transfer.IsVersionSmallerOrEqual(9))
        {
            // Up to version 9 the setting was an integer, of which any value above 0 turns the
            // shadow mask on.
            int shadowMaskMode = 0;
            transfer.Transfer(shadowMaskMode, "m_ShadowMaskMode");
            m_UseShadowmask = shadowMaskMode > 0;
        }
        // The older name differs only in its capital M. It is read after the integer form, so a
        // value found here wins.
        if (transfer.IsVersionSmallerOrEqual(10))
            transfer.Transfer(m_UseShadowmask, "m_UseShadowMask");
    }
}

// Writes straight into the shared record, so the caller must have made it private, as Transfer
// does before it reads anything.
void LightmapSettings::NormalizeLegacyMode()
{
    SharedLightmapSettingsData& data = *m_ShareData;
    if (data.legacyMode != 2)
        return;
    data.legacyMode = 1;
    data.giSettings.m_EnableBakedLightmaps = true;
    data.giSettings.m_EnableRealtimeLightmaps = false;
}

VORLA_IMPLEMENT_OBJECT_SERIALIZE(LightmapSettings)
VORLA_IMPLEMENT_REGISTER_CLASS(LightmapSettings, 157, "", kHasInitializeAndCleanupClass)

LightmapSettings* GetLightmapSettingsPtr()
{
    // The type is checked before the static cast, so an object of another class in the slot gives
    // null.
    Object* object = GetManagerPtrFromContext(kLightmapSettings);
    return object != nullptr && object->Is<LightmapSettings>() ? static_cast<LightmapSettings*>(object) : nullptr;
}

GISettings* GetGISettings()
{
    LightmapSettings* settings = GetLightmapSettingsPtr();
    return settings != nullptr ? &settings->GetWritableGISettings() : nullptr;
}

void LightmapSettings::Reset()
{
    Super::Reset();
    m_UseShadowmask = true;
    // Others may still be reading the record, so the reset has to land in a private one.
    UnshareData();
    m_ShareData->giSettings.Reset();
}

void LightmapSettings::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // Loading fills in texture references only, and the IDs that rendering reads are derived from
    // them here.
    Rebuild();
}

// The extra hold raises the count above 1, so the next UnshareData makes a copy and the caller's
// record stays as it was taken.
SharedLightmapSettingsData* LightmapSettings::AcquireSharedData() const
{
    m_ShareData->Retain();
    return m_ShareData;
}

void LightmapSettings::UnshareData()
{
    // At a count of 1 the manager is the sole holder and may write in place. The acquire load
    // pairs with the release decrement, so a former holder's reads are over before those writes
    // begin.
    if (m_ShareData->refCount.load(std::memory_order_acquire) == 1)
        return;
    SharedLightmapSettingsData* copy = VORLA_NEW(SharedLightmapSettingsData, m_ShareData->memLabel)(*m_ShareData);
    // Released only after copying: if the other holders have let go meanwhile, this call frees the
    // original.
    m_ShareData->Release();
    m_ShareData = copy;
}

// The reference points into the current record. A later change may swap that record for a copy, so
// fetch it again instead of storing it.
GISettings& LightmapSettings::GetWritableGISettings()
{
    UnshareData();
    return m_ShareData->giSettings;
}

// Must run after each change to m_Lightmaps, or rendering keeps the old IDs and count. The new
// table is assembled in temporary memory and put into the private record at the end.
void LightmapSettings::Rebuild()
{
    UnshareData();
    SharedLightmapSettingsData& data = *m_ShareData;
    dynamic_array<LightmapIDData> ids(kMemTempAlloc);
    ids.resize_initialized(m_Lightmaps.size(), LightmapIDData());
    data.hasShadowMask = false;
    for (size_t i = 0; i < m_Lightmaps.size(); ++i)
    {
        const LightmapData& lightmap = m_Lightmaps[i];
        ids[i].lightmap = TextureIDOrBlack(lightmap.m_Lightmap);
        ids[i].directionalLightmap = TextureIDOrBlack(lightmap.m_DirLightmap);
        ids[i].shadowMask = TextureIDOrBlack(lightmap.m_ShadowMask);
        // Tests the resolved texture and not the ID, since the black fallback would otherwise
        // count as a shadow mask.
        if (ResolveTexture(lightmap.m_ShadowMask) != nullptr)
            data.hasShadowMask = true;
    }
    data.SetLightmapIDs(ids.data(), uint32_t(ids.size()));
}

void LightmapSettings::SetDynamicGILightmapTextures(const RealtimeLightmapIDData* records, uint32_t count)
{
    // Realtime IDs are kept in the record alone, and Rebuild does not touch them, so they stay
    // until the next call here.
    UnshareData();
    m_ShareData->SetRealtimeLightmapIDs(records, count);
}

void LightmapSettings::SetLightmaps(const dynamic_array<LightmapData>& lightmaps)
{
    m_Lightmaps = lightmaps;
    Rebuild();
}

void LightmapSettings::SetLightmapsMode(int mode)
{
    UnshareData();
    m_ShareData->lightmapsMode = mode;
}

LightProbes* LightmapSettings::GetLightProbes() const
{
    return dynamic_instanceID_cast<LightProbes>(m_LightProbes.GetInstanceID());
}

bool LightmapSettings::AreLightProbesBaked() const
{
    return LightProbeCount(GetLightProbes()) > 0;
}

bool LightmapSettings::HasLightProbeTetrahedra() const
{
    const LightProbes* probes = GetLightProbes();
    return probes != nullptr && !probes->GetData().m_Tetrahedralization.m_Tetrahedra.empty();
}

// Used for a scene loaded on its own: one range over the entire list replaces the earlier ranges.
// With no lightmaps there is no stretch to record, and only the GI mapping gets the handle.
void LightmapSettings::SetSceneHandle(int sceneHandle)
{
    m_EnlightenSceneMapping.SetSceneHandle(sceneHandle);
    if (m_Lightmaps.empty())
        return;
    SceneRange range;
    range.sceneHandle = sceneHandle;
    range.numIndices = uint32_t(m_Lightmaps.size());
    m_LightmapSceneRanges.clear();
    m_LightmapSceneRanges.push_back(range);
}

void LightmapSettings::AppendLightmaps(int sceneHandle, const dynamic_array<LightmapData>& lightmaps)
{
    if (lightmaps.empty())
        return;
    // The total may reach 65533. With 65530 present, 3 more fit, while 4 would make 65534 and are
    // refused as a whole, leaving list and ranges unchanged.
    if (lightmaps.size() + m_Lightmaps.size() >= kFirstNoLightmapIndex)
    {
        ErrorString(Format("Can't append %i lightmaps, since that would exceed the %i lightmaps limit. ",
                           int(lightmaps.size()), int(kMaxLightmaps))
                        .c_str());
        return;
    }
    SceneRange range;
    range.sceneHandle = sceneHandle;
    // Read before the insert, while the size is still the index of the first new entry.
    range.startIndex = uint32_t(m_Lightmaps.size());
    range.numIndices = uint32_t(lightmaps.size());
    m_Lightmaps.insert(m_Lightmaps.end(), lightmaps.begin(), lightmaps.end());
    m_LightmapSceneRanges.push_back(range);
    Rebuild();
}

uint64_t LightmapSettings::RemoveLightmaps(int sceneHandle)
{
    const int index = FindSceneIndex(m_LightmapSceneRanges, sceneHandle);
    // A scene that owns no range changes nothing and yields a zero shift.
    if (index < 0)
        return LightmapIndexShift().Pack();
    // A copy, because the entry is erased from the ranges below while its numbers are still in
    // use.
    const SceneRange range = m_LightmapSceneRanges[index];
    const uint32_t total = uint32_t(m_Lightmaps.size());
    // Start and count are clamped to the list, so a range reaching past its end cannot erase
    // beyond it.
    const uint32_t start = std::min(range.startIndex, total);
    const uint32_t count = std::min(range.numIndices, total - start);
    m_Lightmaps.erase(m_Lightmaps.begin() + start, m_Lightmaps.begin() + start + count);
    const bool last = size_t(index) + 1 == m_LightmapSceneRanges.size();
    m_LightmapSceneRanges.erase(m_LightmapSceneRanges.begin() + index);
    // Ranges are in list order, so those after the removed one start later and move down by the
    // erased count, never below 0.
    for (size_t i = size_t(index); i < m_LightmapSceneRanges.size(); ++i)
        m_LightmapSceneRanges[i].startIndex -= std::min(count, m_LightmapSceneRanges[i].startIndex);
    Rebuild();
    // The threshold is in the numbering before the removal. With ranges of 3, 2 and 4 lightmaps,
    // removing the second erases entries 3 and 4, moves the third range's start from 5 to 3 and
    // returns threshold 5 with delta -2, so index 5 becomes 3. Nothing follows the last range, so
    // removing it shifts nothing.
    return last ? LightmapIndexShift().Pack() : LightmapIndexShift{start + count, -int32_t(count)}.Pack();
}

Vector4f LightmapSettings::GetLightmapDecodeValues() const
{
    // The first lightmap decides for the whole list, so the values suit the others only when they
    // share its usage mode and colour space.
    const Texture2D* lightmap = m_Lightmaps.empty() ? nullptr : ResolveTexture(m_Lightmaps[0].m_Lightmap);
    if (lightmap == nullptr)
        return Vector4f(1, 1, 0, 0);
    return GetTextureDecodeValues(lightmap->GetUsageMode(), lightmap->GetActiveTextureColorSpace());
}

Vector4f LightmapSettings::GetRealtimeLightmapDecodeValues() const
{
    const GIRuntimeHooks& gi = GetGIRuntimeHooks();
    // The hook may be unset, which counts as a no and selects 5.
    const bool rgb9e5 = gi.isUsingRGB9e5Irradiance != nullptr && gi.isUsingRGB9e5Irradiance();
    return Vector4f(rgb9e5 ? 1.0f : 5.0f, GetActiveColorSpace() == 1 ? 1.0f : 0.45454547f, 0, 0);
}

void LightmapSettings::PostLoadScene(int sceneHandle, AwakeFromLoadQueue& queue, int loadingMode)
{
    LightmapSettings* active = GetLightmapSettingsPtr();
    if (active != nullptr)
    {
        // Both single modes make the handle the owner of what the active instance already holds,
        // while the additive modes bring in a second instance's data.
        if (loadingMode == RuntimeSceneManager::kLoadSceneSingle ||
            loadingMode == RuntimeSceneManager::kLoadSceneSingleAdditive)
            active->SetSceneHandle(sceneHandle);
        else if (loadingMode == RuntimeSceneManager::kLoadSceneAdditive ||
                 loadingMode == RuntimeSceneManager::kLoadSceneMode5)
            active->MergeLightmapData(sceneHandle, queue);
    }
    // Comes after the lists and the mapping are updated, and runs even when there is no active
    // instance.
    if (IEnlighten* gi = GetIEnlighten())
        gi->SyncRuntimeData(sceneHandle, loadingMode);
}

void LightmapSettings::MergeLightmapData(int sceneHandle, AwakeFromLoadQueue& queue)
{
    LightmapSettings* loaded = nullptr;
    // The loaded scene's own settings are found among the managers waiting in the load queue. The
    // first match is taken.
    for (const AwakeFromLoadQueue::Item& item : queue.GetItemArray(AwakeFromLoadQueue::kManagersQueue))
    {
        if (item.type != nullptr && item.type->IsDerivedFrom<LightmapSettings>())
        {
            loaded = dynamic_instanceID_cast<LightmapSettings>(item.instanceID);
            break;
        }
    }
    // Merging an instance with itself would append its list to itself.
    if (loaded == nullptr || loaded == this)
        return;
    EnlightenSceneMapping& loadedMapping = loaded->m_EnlightenSceneMapping;
    const bool hasGI = loadedMapping.HasSystemsOrProbesets();
    if (!loaded->m_Lightmaps.empty() || hasGI)
    {
        const int current = GetLightmapsMode();
        // A differing mode only draws a warning. The active instance's mode stays and applies to
        // the appended lightmaps as well.
        if (loaded->GetLightmapsMode() != current)
            WarningString(Format("The loaded level has a different lightmaps mode than the current one. Current: %s. "
                                 "Loaded: %s. Will use: %s.",
                                 LightmapsModeName(current), LightmapsModeName(loaded->GetLightmapsMode()),
                                 LightmapsModeName(current))
                              .c_str());
        // Both sizes are read before anything is appended, as they are the offsets of the loaded
        // data. With 3 lightmaps and 2 atlases present, a loaded renderer's static index 1 becomes
        // 4 and its realtime index 0 becomes 2.
        const uint32_t lightmaps = uint32_t(m_Lightmaps.size());
        const uint32_t atlases = uint32_t(m_EnlightenSceneMapping.GetSystemAtlases().size());
        if (lightmaps != 0 || atlases != 0)
        {
            // Only renderers in the load queue move. Those of earlier scenes keep their indices,
            // since the new entries go behind theirs.
            for (const AwakeFromLoadQueue::Item& item : queue.GetItemArray(AwakeFromLoadQueue::kComponentQueue))
            {
                if (item.type == nullptr || !item.type->IsDerivedFrom<Renderer>())
                    continue;
                Renderer* renderer = dynamic_instanceID_cast<Renderer>(item.instanceID);
                if (renderer == nullptr)
                    continue;
                SharedRendererData& data = renderer->GetRendererData();
                ShiftIndex(data.lightmapIndex, LightmapIndexShift{0, int32_t(lightmaps)});
                ShiftIndex(data.realtimeLightmapIndex, LightmapIndexShift{0, int32_t(atlases)});
            }
        }
        AppendLightmaps(sceneHandle, loaded->m_Lightmaps);
        if (hasGI)
        {
            if (loadedMapping.GetSceneRanges().empty())
                loadedMapping.SetSceneHandle(sceneHandle);
            m_EnlightenSceneMapping.Append(sceneHandle, loadedMapping);
        }
    }
    // An asset without probes does not displace the current reference.
    if (LightProbes* probes = loaded->GetLightProbes(); LightProbeCount(probes) > 0)
        m_LightProbes.SetInstanceID(probes->GetInstanceID());
}

void DidUnloadScene(int32_t sceneHandle)
{
    LightmapSettings* settings = GetLightmapSettingsPtr();
    if (settings == nullptr)
        return;
    EnlightenSceneMapping& mapping = settings->GetEnlightenSceneMapping();
    // Stays at no shift when the scene has no entry in the GI mapping.
    LightmapIndexShift dynamicShift;
    if (const int index = mapping.FindSceneIndex(sceneHandle); index >= 0)
    {
        dynamicShift = LightmapIndexShift::Unpack(mapping.Erase(index));
        if (IEnlighten* gi = GetIEnlighten())
            gi->SyncRuntimeData(sceneHandle, false, core::string());
    }
    const LightmapIndexShift staticShift = LightmapIndexShift::Unpack(settings->RemoveLightmaps(sceneHandle));
    // With both deltas zero no index would change, so the walk over the renderers is skipped.
    if (staticShift.delta == 0 && dynamicShift.delta == 0)
        return;
    dynamic_array<Renderer*> renderers(kMemTempAlloc);
    ExtractAllRenderersInScene(renderers);
    for (Renderer* renderer : renderers)
    {
        SharedRendererData& data = renderer->GetRendererData();
        // The two shifts are applied separately because the static and realtime lists can lose
        // different numbers of entries.
        ShiftIndex(data.lightmapIndex, staticShift);
        ShiftIndex(data.realtimeLightmapIndex, dynamicShift);
    }
}

// Runs on the newly active scene's instance and replaces its lists with the previous one's,
// including what additive loads had merged there. The lightmap mode, GI settings and shadow mask
// switch remain this instance's own.
void LightmapSettings::DidChangeActiveScene(VorlaScene* previous, VorlaScene*)
{
    LightmapSettings* from = previous != nullptr ? SceneLightmapSettings(*previous) : nullptr;
    if (from == nullptr || from == this)
        return;
    m_LightProbes = from->m_LightProbes;
    m_Lightmaps = from->m_Lightmaps;
    m_LightmapSceneRanges = from->m_LightmapSceneRanges;
    m_EnlightenSceneMapping = from->m_EnlightenSceneMapping;
    Rebuild();
    // Rebuild derives only the baked IDs, so the realtime ones are copied over from the previous
    // record. That record belongs to another instance, so the unshare inside the call leaves it
    // and its arrays alone.
    const SharedLightmapSettingsData& previousData = from->GetSharedData();
    SetDynamicGILightmapTextures(previousData.realtimeLightmapIDs, previousData.realtimeLightmapCount);
}
