/*
 * Mirrors the scene's lights into the kit. Each frame's lights are reduced to keys, hashes of all
 * that matters about them, and compared with the keys held from before; removals and additions are
 * then queued as kit commands. A changed light has a new key, so it arrives as a removal and an
 * addition and needs no update path of its own. The default falloff table is computed on first
 * use.
 */
#include "Runtime/GI/Enlighten/EnlightenRuntimeManager.h"

#include "Runtime/Camera/Light.h"
#include "Runtime/GI/Enlighten/HLRTManager.h"
#include "Runtime/GI/ExtractLights.h"
#include "Runtime/GI/GIHashes.h"
#include "Runtime/GI/GIObjectLookup.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/GraphicsSettings.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Utilities/SpookyV2.h"

#include <cmath>
#include <cstring>

namespace
{
constexpr float kPi = 3.1415927f;

Geo::GeoGuid ToGuid(const Hash128& hash)
{
    return Geo::GeoGuid{hash.hashData.u64[0], hash.hashData.u64[1]};
}

// The fourth component is 1 for positions and 0 for directions.
void CopyVector(float out[4], const Vector3f& v, float w)
{
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
    out[3] = w;
}

// The light's own table when it has one; otherwise the kit's default stays.
void CopyFalloffTable(Enlighten::InputLightFalloffTable& out, const SharedLightData& light)
{
    if (const float* table = light.falloffTable.GetInputLightFalloffTable())
        std::memcpy(out.m_Table, table, sizeof(out.m_Table));
}

void FillBase(Enlighten::InputLightBase& record, int32_t kind, const Hash128& key, const SharedLightData& light)
{
    record.m_Type = kind;
    record.m_Guid = ToGuid(key);
    const ColorRGBAf colour = GetIndirectIntensity(light);
    record.m_Intensity[0] = colour.r;
    record.m_Intensity[1] = colour.g;
    record.m_Intensity[2] = colour.b;
    record.m_Intensity[3] = colour.a;
}
} // namespace

// The second call is seeded with the first one's result, so both values shape the hash and their
// order matters.
Hash128 LightmapBakeMode::GetHash() const
{
    uint64_t h1 = 0, h2 = 0;
    SpookyHash::Hash128(&lightmapBakeType, 4, &h1, &h2);
    SpookyHash::Hash128(&mixedLightingMode, 4, &h1, &h2);
    return Hash128(h1, h2);
}

// Folds the bake mode into the light's own hash, so that a change of mode alone also gives a new
// key.
Hash128 ComputeLightKey(const Light& light)
{
    const Hash128 h = ComputeLightHash(light);
    const Hash128 m = LightmapBakeMode::FromMask(light.GetLightData().GetLightmappingMaskForRuntime()).GetHash();
    uint64_t h1 = h.hashData.u64[0], h2 = h.hashData.u64[1];
    SpookyHash::Hash128(m.hashData.bytes, 16, &h1, &h2);
    return Hash128(h1, h2);
}

// With linear intensity the final colour is simply scaled by the bounce. Otherwise intensity and
// bounce are applied in gamma space and the product is converted: 0.5 × 1 × 1 becomes about 0.21.
// Scaling after the conversion would give other values. Alpha is never converted.
ColorRGBAf GetIndirectIntensity(const SharedLightData& light)
{
    const float bounce = light.bounceIntensity;
    const GraphicsSettings* graphics = GetGraphicsSettingsPtr();
    if (graphics != nullptr && graphics->GetLightsUseLinearIntensity())
    {
        const ColorRGBAf& c = light.finalColor;
        return ColorRGBAf(c.r * bounce, c.g * bounce, c.b * bounce, c.a * bounce);
    }
    const float i = light.intensity;
    const ColorRGBAf& c = light.color;
    return ColorRGBAf(GammaToLinearSpace(c.r * i * bounce), GammaToLinearSpace(c.g * i * bounce),
                      GammaToLinearSpace(c.b * i * bounce), c.a * i * bounce);
}

// Scales the tangent of the half angle and not the angle itself, so the inner cone's radius is the
// same fraction of the outer one's at any distance. A spot angle of 90 degrees has a half tangent
// of 1; atan(0.71875) is about 0.623, and the result about 1.25 radians, or 71 degrees.
float GetInnerConeAngle(const SharedLightData& light)
{
    if (light.type != kLightSpot)
        return 0.0f;
    const double half = double(light.spotAngle) * 0.5 / 360.0 * 2.0 * M_PI;
    return float(2.0 * std::atan(std::tan(half) * 0.71875));
}

// True when a command was queued. Lights with no bounce add nothing to indirect light and are not
// sent, nor are types other than spot, directional and point.
bool SetEnlightenLight(const Hash128& key, const SharedLightData& light, Enlighten::BaseUpdateManager* manager)
{
    if (manager == nullptr || light.bounceIntensity == 0.0f)
        return false;
    switch (light.type)
    {
        case kLightSpot:
        {
            Enlighten::Spotlight record;
            FillBase(record, Enlighten::LIGHT_TYPE_SPOT, key, light);
            CopyVector(record.m_Position, light.GetPosition(), 1.0f);
            CopyVector(record.m_Direction, light.GetForward(), 0.0f);
            record.m_Radius = light.range;
            // Full cone angle from degrees to radians: 90 becomes about 1.571.
            record.m_OuterAngle = light.spotAngle / 360.0f * 2.0f * kPi;
            record.m_InnerAngle = GetInnerConeAngle(light);
            CopyFalloffTable(record.m_FalloffTable, light);
            manager->EnqueueCommand(Enlighten::UpdateLightCommandGeneric<Enlighten::Spotlight>(record));
            return true;
        }
        case kLightDirectional:
        {
            Enlighten::DirectionalLight record;
            FillBase(record, Enlighten::LIGHT_TYPE_DIRECTIONAL, key, light);
            CopyVector(record.m_Direction, light.GetForward(), 0.0f);
            record.m_Reserved = -1;
            manager->EnqueueCommand(Enlighten::UpdateLightCommandGeneric<Enlighten::DirectionalLight>(record));
            return true;
        }
        case kLightPoint:
        {
            Enlighten::PointLight record;
            FillBase(record, Enlighten::LIGHT_TYPE_POINT, key, light);
            CopyVector(record.m_Position, light.GetPosition(), 1.0f);
            record.m_Radius = light.range;
            CopyFalloffTable(record.m_FalloffTable, light);
            manager->EnqueueCommand(Enlighten::UpdateLightCommandGeneric<Enlighten::PointLight>(record));
            return true;
        }
        default:
            return false;
    }
}

void EnlightenRuntimeManager::UpdateLights()
{
    dynamic_array<Light*> lights(kMemTempAlloc);
    const LightmapSettings* settings = GetLightmapSettingsPtr();
    // With realtime lightmaps off the list stays empty, so every light held from before comes out
    // as a removal.
    if (settings != nullptr && settings->GetSharedData().giSettings.m_EnableRealtimeLightmaps)
        ExtractLightsForRuntime(lights);
    SortedHashArray<LightData> wanted(kMemTempAlloc);
    for (Light* light : lights)
        wanted.push_back(LightData{ComputeLightKey(*light), light->GetInstanceID()});
    JobArray<LightData, LightData> d;
    if (CompareHashes(m_Lights, wanted, d) != 0)
        UpdateLights(d);
}

void EnlightenRuntimeManager::UpdateLights(const JobArray<LightData, LightData>& d)
{
    if (!d.removals.empty())
    {
        // The keys are collected first and taken out of the sorted array in one call.
        dynamic_array<Hash128> keys(kMemTempAlloc);
        for (const LightData& removed : d.removals)
        {
            if (m_UpdateManager != nullptr)
                m_UpdateManager->EnqueueRemoveLight(ToGuid(removed.key));
            keys.push_back(removed.key);
        }
        m_Lights.remove(keys.data(), keys.size());
    }
    for (const LightData& added : d.additions)
    {
        // Kept even when the kit is not sent it, so that an unchanged light
        // is not offered again every frame.
        m_Lights.push_back(added);
        const Light* light = GetLightFromInstanceId(added.instanceID);
        // The light is looked up by ID, so one that no longer exists is skipped.
        if (light == nullptr)
            continue;
        // Position and direction are read from the light data next, so they have to be current.
        light->EnsureLightDataTransformsUpToDate();
        SetEnlightenLight(added.key, light->GetLightData(), m_UpdateManager);
    }
}

const SharedLightData::FalloffTable& EnlightenRuntimeManager::GetDefaultFalloffTable()
{
    // Only the first call computes the table; later calls return the same handle.
    if (m_DefaultFalloffTable.Get() == nullptr)
    {
        Enlighten::InputLightFalloffTable computed;
        ComputeFalloffTable(computed);
        float* storage = static_cast<float*>(VORLA_MALLOC_ALIGNED(kMemGI, sizeof(computed.m_Table), 16));
        std::memcpy(storage, computed.m_Table, sizeof(computed.m_Table));
        SharedLightData::VorlaInputLightFalloffTable* table =
            VORLA_NEW(SharedLightData::VorlaInputLightFalloffTable, kMemGI)(storage);
        m_DefaultFalloffTable.Assign(table);
        // The handle holds it now.
        table->Release();
    }
    return m_DefaultFalloffTable;
}

// The first two entries are fixed at 0 and the curve is sampled from the third on. The attenuation
// takes a squared distance, so a sample index of 0.5 is passed as 0.25.
void EnlightenRuntimeManager::ComputeFalloffTable(Enlighten::InputLightFalloffTable& table) const
{
    table.m_Table[0] = 0.0f;
    table.m_Table[1] = 0.0f;
    for (int i = 2; i <= 14; ++i)
    {
        const float s = Enlighten::InputLightFalloffTable::g_TableSampleIndices[i];
        table.m_Table[i] = LightAttenuateNormalized(s * s);
    }
}
