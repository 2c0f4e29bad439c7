/*
 * Places each GI system's output inside its atlas's textures and passes the finished textures on
 * to the renderer. GetSystemTexturePointer finds or makes the record that the atlas's systems
 * share, builds the textures it lacks and returns the address where the system's block starts.
 * After a solve, AtlasedSystem flags the record's textures, and PatchLightmapsOnLightmapSettings
 * hands their IDs to the lightmap settings. The record's userCount ties the lifetimes together:
 * systems have to be destroyed before the records they point to.
 */
#include "Runtime/GI/Enlighten/DynamicOutputTextures.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/GI/Enlighten/EnlightenRuntimeManager.h"
#include "Runtime/GI/GISystemTextures.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/EnlightenSceneMapping.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormatInfo.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Word.h"

#include <new>

// Indexed by kDynamicTexture values here and by the kit's output type in GetSystemTexturePitch, so
// the two numberings have to agree.
int32_t kDynamicOutputTextureFormats[kDynamicTextureTypeCount] = {kTexFormatRGB9e5Float, kTexFormatRGBA32,
                                                                   kTexFormatRGBA32};

// Irradiance falls back to RGBA32 where the device lacks the shared-exponent format. Both take 4
// bytes a texel, so the row pitch is the same either way.
void SetDynamicOutputTextureFormats()
{
    kDynamicOutputTextureFormats[kDynamicTextureIrradiance] =
        GetGraphicsCaps().supportsTextureFormat[kTexFormatRGB9e5Float] ? kTexFormatRGB9e5Float : kTexFormatRGBA32;
}

// All or nothing: a refusal leaves the three handles as they were, and a second call after a
// success finds null handles and does nothing.
void DynamicOutputTextures::ReleaseTextures()
{
    if (userCount.load() > 0)
    {
        ErrorString("Attempting to release atlas texture that is in use. Cannot release texture.");
        return;
    }
    for (PPtr<Texture2D>& texture : textures)
    {
        if (Texture2D* object = texture)
            DestroySingleObject(object);
        texture = PPtr<Texture2D>();
    }
}

// Uses placement new on the kit's allocator, so the memory has to go back through that allocator
// and not through delete. Null when the allocation fails.
AtlasedSystem* AtlasedSystem::Create(const Enlighten::InputWorkspace* workspace,
                                     const Enlighten::PrecomputedVisibilityData* visibility)
{
    void* memory = Geo::AlignedMalloc(sizeof(AtlasedSystem), 8, "AtlasedSystem");
    return memory != nullptr ? new (memory) AtlasedSystem(workspace, visibility) : nullptr;
}

// Drops only the count. The record and its textures stay, since other systems of the same atlas
// may still write into them.
AtlasedSystem::~AtlasedSystem()
{
    // One reference for each output type the system set up.
    if (m_Atlas != nullptr)
        m_Atlas->userCount.fetch_sub(2);
}

void AtlasedSystem::UpdateGpuTexture()
{
    // An index outside the solution spaces counts as having none, and the flags are left as they
    // are.
    Enlighten::BaseSystemSolutionSpace* space =
        GetSolutionSpaceIndex() >= 0 && GetSolutionSpaceIndex() < GetSolutionSpaceCount()
            ? GetSolutionSpace(GetSolutionSpaceIndex())
            : nullptr;
    if (space == nullptr || !space->AnyTextureUpdatesPending())
        return;
    // Comes before the atlas check, so a system without an atlas still has its pending updates
    // taken.
    space->UpdateGpuTextures();
    if (m_Atlas == nullptr)
        return;
    // One pending update flags every output type as dirty; ready is asked for each type
    // separately.
    for (int type = 0; type < Enlighten::ENLIGHTEN_NUM_OUTPUT_TEXTURE_TYPES; ++type)
    {
        m_Atlas->dirty[type] = true;
        m_Atlas->ready[type] = space->IsReadyForRendering(Enlighten::OutputTextureType(type));
    }
}

// Stores the pixel address without taking ownership: Release frees the updater and leaves the
// pixels alone, as they belong to an atlas texture.
VorlaGPUTextureUpdater* VorlaGPUTextureUpdater::Create(Enlighten::TextureFormat format, int rowPitch, void* pixels,
                                                       int width, int height, int colorSpace,
                                                       Enlighten::OutputTextureType type)
{
    void* memory = Geo::AlignedMalloc(sizeof(VorlaGPUTextureUpdater), 8, "VorlaGPUTextureUpdater");
    if (memory == nullptr)
        return nullptr;
    VorlaGPUTextureUpdater* updater = new (memory) VorlaGPUTextureUpdater();
    updater->m_Format = format;
    updater->m_RowPitch = rowPitch;
    updater->m_Width = width;
    updater->m_Height = height;
    updater->m_Pixels = pixels;
    updater->m_ColorSpace = colorSpace;
    updater->m_Type = type;
    return updater;
}

void VorlaGPUTextureUpdater::Release()
{
    // The destructor is called by hand because the object was placed in memory from
    // Geo::AlignedMalloc. Nothing may touch the object after this.
    this->~VorlaGPUTextureUpdater();
    Geo::AlignedFree(this);
}

// Ownership of the updater passes only on success; on a null return it is still the caller's. A
// null updater is accepted, so the result of a failed updater creation can be passed straight in.
VorlaGPUTexture* VorlaGPUTexture::Create(VorlaGPUTextureUpdater* updater)
{
    if (updater == nullptr)
        return nullptr;
    void* memory = Geo::AlignedMalloc(sizeof(VorlaGPUTexture), 8, "VorlaGPUTexture");
    return memory != nullptr ? new (memory) VorlaGPUTexture(updater) : nullptr;
}

VorlaGPUTexture::~VorlaGPUTexture()
{
    if (m_Updater != nullptr)
        m_Updater->Release();
}

void VorlaGPUTexture::Release()
{
    this->~VorlaGPUTexture();
    Geo::AlignedFree(this);
}

namespace
{
// Keeps the halves in the order A, B; a swap would make every lookup in the scene mapping miss.
Hash128 GuidToHash(const Geo::GeoGuid& guid)
{
    return Hash128(guid.A, guid.B);
}

// Forces the handle's conversion to a pointer, so that callers test whether the texture object
// exists and not just whether an ID is set.
Texture2D* Resolve(const PPtr<Texture2D>& texture)
{
    return texture;
}

TextureID GetTextureIDOrBlackFallback(Texture2D* texture)
{
    return texture != nullptr ? texture->GetTextureID() : builtintex::GetBlackTextureID();
}
} // namespace

// Returns the address of the system's first texel in the atlas's CPU pixels, or null when it has
// no atlas or the texture cannot be built or written. Each call that finds an atlas takes one
// reference on the record, so it is meant to run once for each output of a system.
void* EnlightenRuntimeManager::GetSystemTexturePointer(const Geo::GeoGuid& guid, AtlasedSystem* system,
                                                       Enlighten::OutputTextureType type, int, int,
                                                       const EnlightenSceneMapping& mapping)
{
    const EnlightenSystemInformation* info = mapping.GetEnlightenSystemForInputSystemHash(GuidToHash(guid));
    const EnlightenSystemAtlasInformation* atlas = info != nullptr ? mapping.GetSystemAtlas(info) : nullptr;
    if (atlas == nullptr)
    {
        // Without a place in an atlas the system must hold no record, or its destructor would drop
        // references it never took.
        system->SetAtlas(nullptr);
        return nullptr;
    }
    // A new record starts at a count of 1, which stands for this call; later calls add 1. Two
    // systems with two outputs each reach 1 + 3 = 4, and their destructors take 2 each, back to 0.
    DynamicOutputTextures*& slot = m_OutputTextures.find_or_insert(atlas->atlasHash);
    if (slot == nullptr)
        slot = VORLA_NEW(DynamicOutputTextures, kMemGI)();
    else
        slot->userCount.fetch_add(1);
    DynamicOutputTextures& record = *slot;

    const int size = atlas->atlasSize;
    const int index = type == Enlighten::ENLIGHTEN_OUTPUT_DIRECTIONAL ? kDynamicTextureDirectionality
                                                                        : kDynamicTextureIrradiance;
    // The first system to ask builds the texture for the whole atlas and later ones reuse it. The
    // test goes through the handle, so a texture destroyed in the meantime is built again.
    if (Resolve(record.textures[index]) == nullptr)
    {
        Texture2D* built = BuildSystemTexture(size, size, index == kDynamicTextureDirectionality ? kGITextureTypeDirectionality
                                                                                                  : kGITextureTypeIrradiance);
        // An ID of 0 marks a failed build; the handle then resolves to null further down and the
        // function returns null.
        record.textures[index].SetInstanceID(built != nullptr ? built->GetInstanceID() : 0);
        record.dirty[index] = true;
        record.ready[index] = false;
    }

    // The RGBX texture is not solved by the kit: its pixels come from the system's precomputed
    // data and are copied once here, along with the directional output.
    if (index == kDynamicTextureDirectionality)
    {
        Texture2D* rgbx = Resolve(record.textures[kDynamicTextureRGBX]);
        if (rgbx == nullptr)
        {
            rgbx = BuildSystemTexture(size, size, kGITextureTypeDirectionality);
            record.textures[kDynamicTextureRGBX].SetInstanceID(rgbx != nullptr ? rgbx->GetInstanceID() : 0);
        }
        const SystemCoreData* data = m_DataManager.GetSystemData(info->radiositySystemHash);
        const Geo::GeoRGBXTexture* source = data != nullptr ? data->rgbxTexture : nullptr;
        ImageReference destination;
        if (rgbx != nullptr && source != nullptr && rgbx->GetWriteImageReference(&destination, 0, 0))
        {
            // The source pixels are described in the destination's format, so they have to be
            // stored in that format already.
            const TextureFormat format = rgbx->GetDataFormat();
            const ImageReference view(source->GetWidth(), source->GetHeight(),
                                      GetRowBytesFromWidthAndFormat(source->GetWidth(), format), format,
                                      const_cast<uint8_t*>(source->GetPixels()));
            // Only this system's block is written; the blocks of its neighbours in the atlas stay
            // untouched.
            destination.BlitImage(info->atlasOffsetX, info->atlasOffsetY, view);
            record.dirty[kDynamicTextureRGBX] = true;
            record.ready[kDynamicTextureRGBX] = true;
        }
    }

    // Set before the remaining early returns, so that the reference taken above is dropped by the
    // system's destructor even when no pointer is returned.
    system->SetAtlas(&record);
    Texture2D* texture = Resolve(record.textures[index]);
    if (texture == nullptr)
        return nullptr;
    // The address returned below is written through later, so the texture must own its data before
    // the address is taken.
    texture->UnshareTextureData();
    ImageReference pixels;
    if (!texture->GetWriteImageReference(&pixels, 0, 0))
        return nullptr;
    const TextureFormat format = texture->GetDataFormat();
    // With a 512-texel atlas, 4 bytes a texel and offsets x = 64, y = 32, this is 32 × 2048 + 64 ×
    // 4 = 65792 bytes in. The 64-bit products keep large atlases from overflowing.
    return pixels.GetImageData() + int64_t(info->atlasOffsetY) * GetRowBytesFromWidthAndFormat(size, format) +
           int64_t(info->atlasOffsetX) * GetBytesFromTextureFormat(format);
}

// The pitch spans a row of the whole atlas, not of the system's block, so stepping by it lands on
// the same column one row on. Zero when the system has no atlas.
int EnlightenRuntimeManager::GetSystemTexturePitch(const Geo::GeoGuid& guid, Enlighten::OutputTextureType type,
                                                   const EnlightenSceneMapping& mapping) const
{
    const EnlightenSystemAtlasInformation* atlas = mapping.GetSystemAtlasForInputSystemHash(GuidToHash(guid));
    if (atlas == nullptr)
        return 0;
    return GetRowBytesFromWidthAndFormat(atlas->atlasSize, TextureFormat(kDynamicOutputTextureFormats[type]));
}

// Goes from radiosity hash to loaded system, to its GUID, to the kit system and its atlas record;
// a gap anywhere gives null.
Texture2D* EnlightenRuntimeManager::GetSystemTexture(const Hash128& radiosityHash, DynamicTextureType type) const
{
    const LoadedSystemData* loaded = m_LoadedSystems.find(radiosityHash);
    if (loaded == m_LoadedSystems.end())
        return nullptr;
    auto system = m_Systems.find(loaded->guid);
    if (system == m_Systems.end() || system->second->GetAtlas() == nullptr)
        return nullptr;
    return Resolve(system->second->GetAtlas()->textures[type]);
}

void EnlightenRuntimeManager::PatchLightmapsOnLightmapSettings()
{
    LightmapSettings* settings = GetLightmapSettingsPtr();
    if (settings == nullptr)
        return;
    const EnlightenSceneMapping& mapping = settings->GetEnlightenSceneMapping();
    const dynamic_array<EnlightenSystemAtlasInformation>& atlases = mapping.GetSystemAtlases();
    dynamic_array<RealtimeLightmapIDData> records(kMemTempAlloc);
    records.reserve(atlases.size());
    // Each atlas yields one record, even with textures missing, so that positions in the array
    // keep matching atlas indices.
    for (const EnlightenSystemAtlasInformation& atlas : atlases)
    {
        const dynamic_array<EnlightenSystemInformation>& systems = mapping.GetSystems();
        const bool valid = atlas.firstSystemId >= 0 && size_t(atlas.firstSystemId) < systems.size();
        // Any system of the atlas would do, as they share one record; the first stands for all. An
        // index out of range is replaced by default information instead of reading past the array.
        const EnlightenSystemInformation first = valid ? systems[size_t(atlas.firstSystemId)] : EnlightenSystemInformation();
        Texture2D* irradiance = GetSystemTexture(first.radiositySystemHash, kDynamicTextureIrradiance);
        Texture2D* directionality = GetSystemTexture(first.radiositySystemHash, kDynamicTextureDirectionality);
        Texture2D* rgbx = GetSystemTexture(first.radiositySystemHash, kDynamicTextureRGBX);
        if (irradiance == nullptr)
            WarningString(Format("GI output for inputsystem: %s (%s) is missing.",
                                 Hash128ToString(first.inputSystemHash).c_str(),
                                 Hash128ToString(first.radiositySystemHash).c_str())
                              .c_str());
        records.push_back(RealtimeLightmapIDData{GetTextureIDOrBlackFallback(irradiance),
                                                 GetTextureIDOrBlackFallback(directionality),
                                                 GetTextureIDOrBlackFallback(rgbx)});
    }
    settings->SetDynamicGILightmapTextures(records.data(), uint32_t(records.size()));
}

// The kit's systems have to be destroyed first: a record still in use refuses to release its
// textures, and a living system would keep a pointer to a deleted record.
void EnlightenRuntimeManager::FreeAllocatedAtlases()
{
    for (auto& entry : m_OutputTextures)
        VORLA_DELETE(entry.second, kMemGI);
    m_OutputTextures.clear();
}
