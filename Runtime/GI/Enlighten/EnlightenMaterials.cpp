/*
 * Brings the albedo and emission of GI systems up to date. Scheduled systems are rendered through
 * the meta pass into the texture data of their SystemCoreData, from which the kit's albedo and
 * emissive buffers are rebuilt; a rebuilt system joins the pending set. ApplyAlbedoData then hands
 * a system's buffers to the kit by a queued command. FastUpdateEmissive is the shortcut for a
 * single colour: it skips the meta pass and sets the emission directly in the material workspace.
 */
#include "Runtime/GI/Enlighten/EnlightenRuntimeManager.h"

#include "Runtime/GI/Enlighten/HLRTManager.h"
#include "Runtime/GI/GIObjectLookup.h"
#include "Runtime/GI/MetaPass.h"
#include "Runtime/Graphics/EnlightenSceneMapping.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Utilities/Word.h"

#include <algorithm>
#include <cstring>

namespace
{
// The first half of the hash becomes A and the second B, the same order in which
// CollectAlbedoRenderers turns a GUID back into a hash.
Geo::GeoGuid ToGuid(const Hash128& hash)
{
    return Geo::GeoGuid{hash.hashData.u64[0], hash.hashData.u64[1]};
}

// The radiosity hash the manager holds for the GUID; zero when none.
Hash128 DataHashFor(const EnlightenRuntimeManager& manager, const Geo::GeoGuid& guid)
{
    const vector_map<Geo::GeoGuid, Hash128>& hashes = manager.GetGuidToDataHash();
    auto found = hashes.find(guid);
    return found != hashes.end() ? found->second : Hash128();
}

// A block of the temporary label that frees itself; null when it cannot be had.
struct TemporaryBlock
{
    explicit TemporaryBlock(size_t size) : memory(VORLA_MALLOC_NULL(kMemTempAlloc, size)) {}
    ~TemporaryBlock() { VORLA_FREE(kMemTempAlloc, memory); }
    TemporaryBlock(const TemporaryBlock&) = delete;
    TemporaryBlock& operator=(const TemporaryBlock&) = delete;
    void* memory;
};

// Rebuilds the emissive buffer from the stored emissive texture data. A pixel takes 8 bytes, so a
// row of 64 texels has a pitch of 512.
bool InitialiseEmissive(SystemCoreData& data, int width, int height)
{
    const Enlighten::InputTexture<Geo::GeoFp16Texture::Pixel> texture{
        reinterpret_cast<const Geo::GeoFp16Texture::Pixel*>(data.emissiveTextureData), width, height, 8 * width};
    return Enlighten::InitialiseEmissiveBufferFromTextureFp16(data.dynamicMaterialWorkspace, data.materialData,
                                                              texture, 1, data.emissiveBuffer);
}
} // namespace

// Appends to the list without clearing it. A system the mapping does not know adds nothing.
void CollectAlbedoRenderers(const EnlightenSceneMapping& mapping, const Geo::GeoGuid& guid,
                            dynamic_array<AlbedoRendererObject>& objects)
{
    const int systemIndex = mapping.GetSystemIdFromInputSystemHash(Hash128(guid.A, guid.B));
    const EnlightenRendererInformation* records = mapping.GetRenderersBegin(systemIndex);
    if (records == nullptr)
        return;
    // The block's size comes from the scene file: it may run past the table.
    const size_t left = mapping.GetRenderers().size() - size_t(records - mapping.GetRenderers().data());
    // Clamped at both ends: a block of 10 starting at record 95 of 100 is cut to 5, and a negative
    // size to 0.
    const size_t count = std::min(size_t(std::max(mapping.GetRenderersSize(systemIndex), 0)), left);
    for (size_t i = 0; i < count; ++i)
    {
        const EnlightenRendererInformation& record = records[i];
        AlbedoRendererObject object;
        object.rendererInstanceID = record.renderer.GetInstanceID();
        object.lightmapST = EnlightenSceneMapping::GetDynamicLightmapSTInSystem(
            GetRendererFromInstanceId(object.rendererInstanceID), record);
        // Terrain chunks take their scale and offset from the terrain
        // component, which this engine does not have.
        object.terrainScale = Vector2f(1.0f, 1.0f);
        object.terrainOffset = Vector2f(0.0f, 0.0f);
        objects.push_back(object);
    }
}

// True when nothing is left to do. False means the budget ran out, which can happen just as the
// last system is finished; the next call then returns true. The clock is read after each system,
// so even a budget of 0 gets one system done per call.
bool EnlightenRuntimeManager::UpdateMaterialsScheduled(int budgetMs, const EnlightenSceneMapping& mapping)
{
    // Nothing scheduled is the steady frame: the budget has nothing to bound.
    if (m_ScheduledMaterialSystems.empty())
        return true;
    const uint64_t start = m_MaterialClock();
    while (!m_ScheduledMaterialSystems.empty())
    {
        // A copy, because the GUID is still needed after the update, when its entry is erased from
        // the set.
        const Geo::GeoGuid guid = *m_ScheduledMaterialSystems.begin();
        UpdateMaterialsForSystem(guid, mapping);
        // Erased whether or not the update succeeded, so a system that cannot be updated does not
        // hold up the others; it has to be scheduled again to get another try. The clock counts
        // nanoseconds: with a budget of 5, a reading of 4999999 goes on and 5000000 stops.
        m_ScheduledMaterialSystems.erase_one(guid);
        // Whole milliseconds since the start: differences of clock readings
        // already cut to milliseconds run out up to 1 ms early.
        if ((m_MaterialClock() - start) / 1000000 >= uint64_t(budgetMs))
            return false;
    }
    return true;
}

// Only a system whose two buffers were both rebuilt becomes pending. With realtime lightmaps off,
// emission is cleared instead of rendered.
void EnlightenRuntimeManager::UpdateMaterialsForSystem(const Geo::GeoGuid& guid, const EnlightenSceneMapping& mapping)
{
    const LightmapSettings* settings = GetLightmapSettingsPtr();
    const bool renderEmission = settings != nullptr && settings->GetSharedData().giSettings.m_EnableRealtimeLightmaps;
    if (UpdateAlbedoAndEmission(*this, guid, mapping, renderEmission))
        m_PendingAlbedoSystems.insert_one(guid);
}

// Renders the system's renderers into its texture data and rebuilds both kit buffers from that.
// False when any data are missing, a block cannot be allocated, or a render or rebuild fails.
bool UpdateAlbedoAndEmission(EnlightenRuntimeManager& manager, const Geo::GeoGuid& guid,
                             const EnlightenSceneMapping& mapping, bool renderEmission)
{
    const Hash128 dataHash = DataHashFor(manager, guid);
    SystemCoreData* data = dataHash.IsValid() ? manager.GetDataManager().GetSystemData(dataHash) : nullptr;
    // All of these are written or read further down, so they are checked together before any
    // rendering is paid for.
    if (data == nullptr || data->GetAlbedoTextureData() == nullptr || data->GetEmissiveTextureData() == nullptr ||
        data->GetAlbedoBuffer() == nullptr || data->GetEmissiveBuffer() == nullptr ||
        data->GetDynamicMaterialWorkspace() == nullptr || data->materialData == nullptr)
        return false;
    int width = 0, height = 0;
    if (!data->GetAlbedoSize(width, height))
        return false;
    const size_t texels = size_t(width) * size_t(height);

    dynamic_array<AlbedoRendererObject> objects(kMemTempAlloc);
    CollectAlbedoRenderers(mapping, guid, objects);

    // Rendered into a temporary block first, so a failed render leaves the previous albedo in
    // place. The size passed to the meta pass is doubled while the block is not: a 64 × 32 image
    // asks for 128 × 64 and receives 2048 texels.
    TemporaryBlock albedo(texels * sizeof(ColorRGBA32));
    if (albedo.memory == nullptr ||
        !RenderAlbedoAndEmissive(2 * width, 2 * height, objects, static_cast<ColorRGBA32*>(albedo.memory), 1, 1,
                                 kGIRenderAlbedo, true, data->chartMask))
        return false;
    std::memcpy(data->albedoTextureData, albedo.memory, texels * 4);

    // With emission off the texture data are zeroed, since the old emission would otherwise go
    // into the rebuilt buffer.
    if (renderEmission)
    {
        TemporaryBlock emissive(texels * sizeof(Geo::GeoFp16Texture::Pixel));
        if (emissive.memory == nullptr ||
            !RenderEmissive(2 * width, 2 * height, objects, static_cast<Geo::GeoFp16Texture::Pixel*>(emissive.memory),
                            1, 1, kGIRenderRealtimeEmissive, true, data->chartMask))
            return false;
        std::memcpy(data->emissiveTextureData, emissive.memory, texels * 8);
    }
    else
        std::memset(data->emissiveTextureData, 0, texels * 8);

    const Enlighten::InputTexture<Enlighten::Rgba8Pixel> albedoTexture{
        reinterpret_cast<const Enlighten::Rgba8Pixel*>(data->albedoTextureData), width, height, 4 * width};
    // The pitch above is 4 bytes a texel, matching the RGBA8 pixels copied in. The emissive buffer
    // follows only when this succeeds.
    if (!Enlighten::InitialiseAlbedoBufferFromTexture(data->dynamicMaterialWorkspace, data->materialData,
                                                      albedoTexture, 1, data->albedoBuffer))
        return false;
    return InitialiseEmissive(*data, width, height);
}

// Expects buffers that were initialised earlier. It refreshes both from the material workspace and
// then queues them for the system; false, with an error logged, when the data or a buffer are
// missing.
bool EnlightenRuntimeManager::ApplyAlbedoData(const Geo::GeoGuid& guid)
{
    const Hash128 dataHash = DataHashFor(*this, guid);
    SystemCoreData* data = dataHash.IsValid() ? m_DataManager.GetSystemData(dataHash) : nullptr;
    if (data == nullptr)
    {
        ErrorString(
            Format("Failed to apply albedo. SystemCoreData %s not found.", Hash128ToString(dataHash).c_str()).c_str());
        return false;
    }
    if (data->albedoBuffer == nullptr || data->emissiveBuffer == nullptr || data->dynamicMaterialWorkspace == nullptr ||
        data->materialData == nullptr)
    {
        // All four pointers are printed so that the log shows which one is null.
        ErrorString(Format("ApplyAlbedo: missing buffer... albedo:%p emissive:%p materialWS:%p materialData:%p.",
                           static_cast<void*>(data->albedoBuffer), static_cast<void*>(data->emissiveBuffer),
                           static_cast<void*>(data->dynamicMaterialWorkspace),
                           static_cast<void*>(data->materialData))
                        .c_str());
        return false;
    }
    Enlighten::UpdateAlbedoBuffer(data->dynamicMaterialWorkspace, data->materialData, data->albedoBuffer);
    Enlighten::UpdateEmissiveBuffer(data->dynamicMaterialWorkspace, data->materialData, data->emissiveBuffer);
    // The command carries pointers to the two buffers and not their contents, so the system's data
    // must stay alive until the kit has run it.
    m_UpdateManager->EnqueueSetObjectParameter(
        guid, &Enlighten::BaseSystem::SetAlbedoData,
        Enlighten::SystemAlbedoData{data->albedoBuffer, data->emissiveBuffer, nullptr, true});
    return true;
}

// Finds the renderer's record and system in the scene mapping, then recolours its emission without
// rendering. False when the renderer has no valid system or the kit refuses the colour.
bool EnlightenRuntimeManager::FastUpdateEmissive(Renderer* renderer, const ColorRGBAf& color)
{
    const LightmapSettings* settings = GetLightmapSettingsPtr();
    if (renderer == nullptr || settings == nullptr)
        return false;
    const EnlightenSceneMapping& mapping = settings->GetEnlightenSceneMapping();
    const EnlightenRendererInformation* record = mapping.GetRendererInformation(renderer->GetInstanceID());
    // The system index comes from the mapping's data, so it is checked against the table before
    // use.
    if (record == nullptr || record->systemId < 0 || size_t(record->systemId) >= mapping.GetSystems().size())
        return false;
    const EnlightenSystemInformation& system = mapping.GetSystems()[size_t(record->systemId)];
    SystemCoreData* data = m_DataManager.GetSystemData(system.radiositySystemHash);
    // The leading colons are needed: inside this method the plain name finds the member and hides
    // the free function.
    if (!::FastUpdateEmissive(ToGuid(record->instanceHash), data, color))
        return false;
    // The pending set is keyed by the input system hash, while the data above were found by the
    // radiosity hash; the two must not be mixed up.
    m_PendingAlbedoSystems.insert_one(ToGuid(system.inputSystemHash));
    return true;
}

bool FastUpdateEmissive(const Geo::GeoGuid& materialGuid, SystemCoreData* data, const ColorRGBAf& color)
{
    if (data == nullptr || data->dynamicMaterialWorkspace == nullptr || data->emissiveTextureData == nullptr ||
        data->emissiveBuffer == nullptr || data->materialData == nullptr)
        return false;
    // The colour arrives in gamma space and the kit is given linear values; alpha is passed on as
    // it is.
    const float linear[4] = {GammaToLinearSpace(color.r), GammaToLinearSpace(color.g), GammaToLinearSpace(color.b),
                             color.a};
    const Geo::GeoGuid invalid = Geo::GeoGuid::Invalid();
    // The scratch memory is sized by the kit for this material data and shared by the two calls
    // below.
    const size_t lookupSize = Enlighten::CalcMaterialGuidsLookupWorkspaceSize(data->materialData);
    void* lookup = VORLA_MALLOC_ALIGNED(kMemGI, lookupSize, 16);
    // The material is made dynamic before its colour is set.
    const bool dynamic = Enlighten::InitialiseMaterialEmissiveAsDynamic(
        data->dynamicMaterialWorkspace, data->materialData, materialGuid, invalid, invalid, lookup);
    const bool coloured = Enlighten::SetMaterialEmissiveColour(data->dynamicMaterialWorkspace, data->materialData,
                                                               materialGuid, invalid, invalid, linear, lookup);
    // Freed before the results are tested, so that a failure of either call does not leak it.
    VORLA_FREE(kMemGI, lookup);
    int width = 0, height = 0;
    if (!dynamic || !coloured || !data->GetAlbedoSize(width, height))
        return false;
    // The workspace alone does not change the buffer; it is initialised again here. The emissive
    // image has the albedo image's size.
    return InitialiseEmissive(*data, width, height);
}
