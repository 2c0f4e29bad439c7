/*
 * Turns one system's realtime GI state into an engine texture and returns its instance ID, or 0 on
 * failure. The manager's CreateRuntimeTexture fills a job, whose Create runs Prepare to size the
 * result and find the source atlas, then an 8-bit or a float fill. Irradiance and directionality
 * are copied from the shared atlas at the system's offset, while albedo, emission and lit input
 * points come from the system's own SystemCoreData. The same input system hash finds both that
 * data and the scene's record, and a texture needs both. GetRuntimeTextureHash mixes in update
 * counters, so a hash changes when its content may have.
 */
#include "Runtime/GI/Enlighten/EnlightenRuntimeTextures.h"

#include "Runtime/GI/Enlighten/EnlightenRuntimeManager.h"
#include "Runtime/GI/Enlighten/HLRTManager.h"
#include "Runtime/Graphics/EnlightenSceneMapping.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Utilities/SpookyV2.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// Null without lightmap settings. A non-null result from SystemRecord therefore also proves that a
// mapping exists, which the fills rely on when they call ActiveMapping() without a test.
const EnlightenSceneMapping* ActiveMapping()
{
    const LightmapSettings* settings = GetLightmapSettingsPtr();
    return settings != nullptr ? &settings->GetEnlightenSceneMapping() : nullptr;
}

const EnlightenSystemInformation* SystemRecord(const Hash128& inputSystemHash)
{
    const EnlightenSceneMapping* mapping = ActiveMapping();
    return mapping != nullptr ? mapping->GetEnlightenSystemForInputSystemHash(inputSystemHash) : nullptr;
}

// The system's loaded data, through the manager's GUID map with the input
// system hash taken as the GUID.
SystemCoreData* SystemData(const Hash128& inputSystemHash)
{
    EnlightenRuntimeManager* manager = EnlightenRuntimeManager::Get();
    if (manager == nullptr)
        return nullptr;
    // The two 64-bit halves of the hash become the GUID in this order. IssueSystemUpdates builds
    // its guidHash from a GUID in the same order, so the two conversions must stay in step.
    const Geo::GeoGuid guid{inputSystemHash.hashData.u64[0], inputSystemHash.hashData.u64[1]};
    const auto& map = manager->GetGuidToDataHash();
    auto it = map.find(guid);
    // Two lookups: the GUID gives the hash of the data, and that hash gives the data. A system the
    // manager has not recorded in the map ends here as null.
    return it != map.end() ? manager->GetDataManager().GetSystemData(it->second) : nullptr;
}

// Any type but albedo yields the emission data, so callers must check for one of these two types
// first.
const uint8_t* TextureDataOfKind(const SystemCoreData& data, GITextureType type)
{
    return type == kGITextureTypeAlbedo ? data.GetAlbedoTextureData() : data.GetEmissiveTextureData();
}

uint8_t ToByte(float value)
{
    // Adding 0.5 before the cast rounds to nearest instead of down: 0.5 gives 127.5 + 0.5 = 128.
    // The clamp comes first because converting a float outside the byte range is undefined.
    return uint8_t(std::clamp(value, 0.0f, 1.0f) * 255.0f + 0.5f);
}

// Half-float emission in 8 bits, as the irradiance atlas's RGBM.
ColorRGBA32 HalfToRGBM(const uint16_t* half)
{
    // Reads three halves and ignores a fourth. The encoded word is then split from its lowest byte
    // upwards into the four channels.
    const uint32_t word = Enlighten::EncodeRgbm(Geo::ConvertHalfToFloat(half[0]), Geo::ConvertHalfToFloat(half[1]),
                                                Geo::ConvertHalfToFloat(half[2]));
    return ColorRGBA32(uint8_t(word), uint8_t(word >> 8), uint8_t(word >> 16), uint8_t(word >> 24));
}

bool CopyInputWorkspaceLighting(SystemCoreData& data, ColorRGBA32* texels, int count)
{
    // Not tested for null: the caller's data was found through SystemData, which needs the
    // manager.
    EnlightenRuntimeManager* manager = EnlightenRuntimeManager::Get();
    // The update manager may not exist yet, so it is prepared on demand and then fetched again,
    // since Prepare may still leave it null.
    if (manager->GetUpdateManager() == nullptr)
        manager->Prepare();
    HLRTManager* kit = manager->GetUpdateManager();
    const Enlighten::InputWorkspace* workspace = data.inputWorkspace;
    if (kit == nullptr || workspace == nullptr)
        return false;
    const uint32_t points = workspace->m_PointCount;
    // Three floats for each input point. The product is widened to size_t first, so a large point
    // count does not wrap in 32 bits.
    float* lighting = static_cast<float*>(Geo::AlignedMalloc(size_t(points) * 3 * sizeof(float), 16, "GIDebugLighting"));
    if (lighting == nullptr)
        return false;
    kit->EnqueueCommand(Enlighten::CopyInputLightingBufferInfo{workspace->m_Header.m_Guid, lighting, points});
    // The copy is only queued until this flush. The buffer must be filled before the loop reads
    // it, and the command must be done with it before it is freed.
    kit->FlushCommands();
    // The texture's grid usually has more texels than there are points, so the texels after the
    // last point stay zero, alpha included.
    std::memset(texels, 0, size_t(count) * sizeof(ColorRGBA32));
    // Stops at the smaller of the two counts, so neither the lighting nor the caller's texels are
    // overrun.
    for (uint32_t i = 0; i < points && int(i) < count; ++i)
    {
        Enlighten::EnlightenDebugPoint point;
        Enlighten::GetInputWorkspaceDebugPoint(workspace, &point, int(i));
        Enlighten::GetInputWorkspaceLitDebugPoint(workspace, &point, int(i), lighting);
        texels[i] = ColorRGBA32(ToByte(point.m_Colour[0]), ToByte(point.m_Colour[1]), ToByte(point.m_Colour[2]), 255);
    }
    Geo::AlignedFree(lighting);
    return true;
}
} // namespace

// Every path that returns true has found the system's data, and so a live manager. Prepare depends
// on this. On false, width and height should not be used.
bool GetRuntimeTextureSize(const Hash128& inputSystemHash, GITextureType type, int& width, int& height)
{
    const SystemCoreData* data = SystemData(inputSystemHash);
    switch (type)
    {
        case kGITextureTypeAlbedo:
        case kGITextureTypeEmissive:
            // Emission has no size of its own here: it uses the albedo size, and both need their
            // texel data to be present.
            return data != nullptr && data->radiosityCore != nullptr && TextureDataOfKind(*data, type) != nullptr &&
                   data->GetAlbedoSize(width, height);
        case kGITextureTypeCharting:
        case kGITextureTypeIrradiance:
        case kGITextureTypeDirectionality:
            if (data == nullptr || data->radiosityCore == nullptr)
                return false;
            width = data->radiosityCore->m_OutputWidth;
            height = data->radiosityCore->m_OutputHeight;
            return true;
        case kGITextureTypeInputWorkspace:
        {
            if (data == nullptr || data->inputWorkspace == nullptr || data->inputWorkspace->m_PointCount == 0)
                return false;
            const uint32_t n = data->inputWorkspace->m_PointCount;
            // Lays the points out in a nearly square grid. For 10 points the width is int(3.16) =
            // 3 and the height int(3.33 + 1) = 4, giving 12 texels. An exact square gets a spare
            // row: 9 points give 3 by 4.
            width = std::max(1, int(std::sqrt(double(n))));
            height = int(float(n) / float(width) + 1.0f);
            return true;
        }
        default:
            return false;
    }
}

bool GetRuntimeTextureDataRGBA32(const Hash128& inputSystemHash, GITextureType type, ColorRGBA32* texels,
                                 int count)
{
    SystemCoreData* data = SystemData(inputSystemHash);
    if (data == nullptr)
        return false;
    if (type == kGITextureTypeAlbedo || type == kGITextureTypeEmissive)
    {
        const uint8_t* source = TextureDataOfKind(*data, type);
        int width = 0, height = 0;
        // Checks the image against the caller's capacity before anything is written, so a buffer
        // that is too small is refused rather than partly filled.
        if (data->radiosityCore == nullptr || source == nullptr || !data->GetAlbedoSize(width, height) ||
            width * height > count)
            return false;
        // Albedo is stored as four bytes a texel and is copied as it is. Emission holds four half
        // floats a texel, hence the step of 4 * i, and is encoded one texel at a time.
        if (type == kGITextureTypeAlbedo)
            std::memcpy(texels, source, size_t(width) * size_t(height) * 4);
        else
            for (int i = 0; i < width * height; ++i)
                texels[i] = HalfToRGBM(reinterpret_cast<const uint16_t*>(source) + 4 * i);
        return true;
    }
    if (type == kGITextureTypeInputWorkspace)
        return CopyInputWorkspaceLighting(*data, texels, count);
    return false;
}

// Each SpookyHash call takes h as its seed and overwrites it, so system, type and counter are
// chained into one value. Albedo and emission follow the albedo counter; irradiance,
// directionality and input lighting follow the output counter. Charting gets neither, so its hash
// depends on system and type alone.
Hash128 EnlightenRuntimeManager::GetRuntimeTextureHash(const Hash128& inputSystemHash, GITextureType type) const
{
    Hash128 h = inputSystemHash;
    const int32_t typeValue = type;
    SpookyHash::Hash128(&typeValue, sizeof(typeValue), &h.hashData.u64[0], &h.hashData.u64[1]);
    if (type == kGITextureTypeAlbedo || type == kGITextureTypeEmissive)
        SpookyHash::Hash128(&m_AlbedoUpdateCount, sizeof(m_AlbedoUpdateCount), &h.hashData.u64[0],
                            &h.hashData.u64[1]);
    else if (type == kGITextureTypeIrradiance || type == kGITextureTypeDirectionality ||
             type == kGITextureTypeInputWorkspace)
        SpookyHash::Hash128(&m_OutputUpdateCount, sizeof(m_OutputUpdateCount), &h.hashData.u64[0],
                            &h.hashData.u64[1]);
    return h;
}

int32_t EnlightenRuntimeManager::CreateRuntimeTexture(const Hash128& inputSystemHash, GITextureType type)
{
    // The initialisers follow the field order of the job, so reordering its fields would mix up
    // the two hashes. Both texture pointers stay null until Prepare sets them.
    CreateEnlightenRuntimeTextureJob job{type, GetRuntimeTextureHash(inputSystemHash, type), inputSystemHash};
    return job.Create();
}

bool CreateEnlightenRuntimeTextureJob::Prepare()
{
    const EnlightenSystemInformation* record = SystemRecord(inputSystemHash);
    int width = 0, height = 0;
    if (record == nullptr || !GetRuntimeTextureSize(inputSystemHash, GITextureType(textureType), width, height))
        return false;
    // Needs no null test, because a size was found above and that is impossible without the
    // manager.
    const EnlightenRuntimeManager* manager = EnlightenRuntimeManager::Get();
    // The atlas is looked up by the record's radiositySystemHash, not by the input system hash.
    // For other types sourceAtlasTexture stays null and is not used.
    if (textureType == kGITextureTypeIrradiance)
        sourceAtlasTexture = manager->GetSystemTexture(record->radiositySystemHash, kDynamicTextureIrradiance);
    else if (textureType == kGITextureTypeDirectionality)
        sourceAtlasTexture = manager->GetSystemTexture(record->radiositySystemHash, kDynamicTextureDirectionality);
    resultTexture = BuildSystemTexture(width, height, GITextureType(textureType));
    return true;
}

int32_t CreateEnlightenRuntimeTextureJob::Create()
{
    // The result can be ignored: the fills repeat the size and record lookups and return 2 or 3
    // when Prepare stopped on either.
    Prepare();
    if (CreateRuntimeTexture() != 0 || resultTexture == nullptr)
    {
        // Nothing else refers to a texture that failed to fill.
        if (resultTexture != nullptr)
            DestroySingleObject(resultTexture);
        resultTexture = nullptr;
        return 0;
    }
    resultTexture->UpdateImageDataDontTouchMipmap();
    return resultTexture->GetInstanceID();
}

int CreateEnlightenRuntimeTextureJob::CreateRuntimeTexture()
{
    const EnlightenRuntimeManager* manager = EnlightenRuntimeManager::Get();
    // The float fill serves emission and irradiance while the manager uses RGB9e5. Directionality,
    // albedo and input lighting go through the 8-bit fill in either mode.
    const bool floatPath = (textureType == kGITextureTypeEmissive || textureType == kGITextureTypeIrradiance) &&
                           manager != nullptr && manager->IsUsingRGB9e5Irradiance();
    return floatPath ? CreateRuntimeTextureInternalColorRGBAf() : CreateRuntimeTextureInternalColorRGBA32();
}

int CreateEnlightenRuntimeTextureJob::CreateRuntimeTextureInternalColorRGBA32()
{
    const GITextureType type = GITextureType(textureType);
    int width = 0, height = 0;
    if (!GetRuntimeTextureSize(inputSystemHash, type, width, height))
        return 2;
    const EnlightenSystemInformation* record = SystemRecord(inputSystemHash);
    if (record == nullptr)
        return 3;
    int chunksX = 1, chunksY = 1;
    const bool terrain = ActiveMapping()->GetTerrainNumChunks(chunksX, chunksY, inputSystemHash);
    dynamic_array<ColorRGBA32> texels(kMemTempAlloc);
    if (type == kGITextureTypeIrradiance || type == kGITextureTypeDirectionality)
    {
        if (sourceAtlasTexture == nullptr)
            return 4;
        // A terrain's chunk systems share their edge texels.
        if (terrain)
        {
            // Neighbouring chunks overlap by one texel, so two chunks of 33 texels span 2 * 32 + 1
            // = 65, not 66.
            width = chunksX * (width - 1) + 1;
            height = chunksY * (height - 1) + 1;
        }
        texels.resize_uninitialized(size_t(width) * size_t(height));
        if (!sourceAtlasTexture->GetPixels(record->atlasOffsetX, record->atlasOffsetY, width, height, 0,
                                           texels.data(), 0))
            return 4;
    }
    else
    {
        // This system has no terrains, whose chunk systems would be laid
        // side by side here: a system's texels are read whole.
        texels.resize_uninitialized(size_t(width) * size_t(height));
        // The buffer is uninitialised, so a failed read must return before SetPixels32 could pass
        // on stray memory.
        if (!GetRuntimeTextureDataRGBA32(inputSystemHash, type, texels.data(), int(texels.size())))
            return 5;
    }
    if (resultTexture == nullptr)
        return 6;
    resultTexture->SetPixels32(0, texels.data(), int(texels.size()));
    return 0;
}

int CreateEnlightenRuntimeTextureJob::CreateRuntimeTextureInternalColorRGBAf()
{
    const GITextureType type = GITextureType(textureType);
    int width = 0, height = 0;
    if (!GetRuntimeTextureSize(inputSystemHash, type, width, height))
        return 2;
    const EnlightenSystemInformation* record = SystemRecord(inputSystemHash);
    if (record == nullptr)
        return 3;
    dynamic_array<ColorRGBAf> texels(kMemTempAlloc);
    if (type == kGITextureTypeIrradiance)
    {
        if (sourceAtlasTexture == nullptr)
            return 4;
        int chunksX = 1, chunksY = 1;
        if (ActiveMapping()->GetTerrainNumChunks(chunksX, chunksY, inputSystemHash))
        {
            width = chunksX * (width - 1) + 1;
            height = chunksY * (height - 1) + 1;
        }
        texels.resize_uninitialized(size_t(width) * size_t(height));
        if (!sourceAtlasTexture->GetPixels(record->atlasOffsetX, record->atlasOffsetY, width, height, 0,
                                           texels.data(), 0))
            return 4;
    }
    else
    {
        // Emission: without its data the texture keeps its first content.
        const SystemCoreData* data = SystemData(inputSystemHash);
        const uint8_t* emission = data != nullptr ? data->GetEmissiveTextureData() : nullptr;
        if (data == nullptr || data->radiosityCore == nullptr || emission == nullptr)
            return 0;
        texels.resize_uninitialized(size_t(width) * size_t(height));
        const uint16_t* half = reinterpret_cast<const uint16_t*>(emission);
        // Four consecutive halves make one texel. Unlike HalfToRGBM, this keeps the fourth as
        // alpha and does not limit the values to 8 bits.
        for (size_t i = 0; i < texels.size(); ++i)
            texels[i] = ColorRGBAf(Geo::ConvertHalfToFloat(half[4 * i]), Geo::ConvertHalfToFloat(half[4 * i + 1]),
                                   Geo::ConvertHalfToFloat(half[4 * i + 2]), Geo::ConvertHalfToFloat(half[4 * i + 3]));
    }
    if (resultTexture == nullptr)
        return 6;
    resultTexture->SetPixels(0, 0, width, height, int(texels.size()), texels.data(), 0, 0);
    return 0;
}
