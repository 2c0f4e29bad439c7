/*
 * Boils the inputs of GI lighting down to 128-bit hashes, so that equal inputs give equal hashes.
 * A hash is built as a chain: each step feeds in bytes with the hash so far as the seed, so the
 * order of the steps and the width of each value are part of the result. The environment hash
 * follows the ambient mode and, for a skybox, runs on through the material's properties and the
 * sun's direction.
 */
#include "Runtime/GI/GIHashes.h"

#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/GI/GIEnvironment.h"
#include "Runtime/Graphics/GraphicsSettings.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Misc/SystemInfo.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Utilities/SpookyV2.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
const uint32_t kEnvironmentHashSalt = 0x0C02D526u;

void HashBytes(const void* bytes, size_t size, Hash128& hash)
{
    // SpookyHash reads the two words as seeds and writes the result over them, which is what links
    // one call to the next.
    SpookyHash::Hash128(bytes, size, &hash.hashData.u64[0], &hash.hashData.u64[1]);
}

// Hashes the raw bytes, so T must have no padding, and 0.0 and -0.0 differ.
template<class T>
void HashValue(const T& value, Hash128& hash)
{
    HashBytes(&value, sizeof(T), hash);
}

void HashText(const char* text, Hash128& hash)
{
    HashBytes(text, std::strlen(text), hash);
}

void HashLinearColor(const ColorRGBAf& color, Hash128& hash)
{
    const float linear[4] = {GammaToLinearSpace(color.r), GammaToLinearSpace(color.g), GammaToLinearSpace(color.b), color.a};
    HashBytes(linear, sizeof(linear), hash);
}

// trunc(x × 1000 + 0.5); held inside int32 so a far-away position or a NaN
// from a damaged file gives a defined value.
int32_t Quantise(float x)
{
    // 0.25 gives 250.5 and so 250; -0.25 gives -249.5 and so -249, as the cast cuts towards zero.
    const float scaled = x * 1000.0f + 0.5f;
    // Written as a negated test so that NaN, which fails each comparison, also lands here.
    if (!(scaled > -2147483648.0f))
        return std::isnan(scaled) ? 0 : INT32_MIN;
    // INT32_MAX has no exact float; 2147483648 is the next one up, and casting it would be
    // undefined.
    if (scaled >= 2147483648.0f)
        return INT32_MAX;
    return int32_t(scaled);
}

float AlbedoBoost()
{
    const LightmapSettings* settings = GetLightmapSettingsPtr();
    return settings != nullptr ? settings->GetSharedData().giSettings.m_AlbedoBoost : GISettings().m_AlbedoBoost;
}
} // namespace

Hash128 ComputeEnvironmentLightingHash()
{
    const RenderSettings* settings = GetRenderSettingsPtr();
    if (settings == nullptr)
        return Hash128();
    // Takes the same branches as GenerateEnvironmentData, so a colour the current mode does not
    // use leaves the hash alone.
    const int mode = settings->GetAmbientMode();
    Hash128 hash;
    if (mode == RenderSettings::kAmbientSkybox && settings->GetSkyboxMaterial() != nullptr)
        hash = ComputeEnvironmentHashFromSkybox();
    else if (mode == RenderSettings::kAmbientTrilight)
    {
        HashLinearColor(settings->GetFlatAmbientColor(), hash);
        HashLinearColor(settings->GetAmbientEquatorColor(), hash);
        HashLinearColor(settings->GetAmbientGroundColor(), hash);
    }
    else
    {
        // A black sky adds nothing, its alpha included, and leaves the mode and salt alone to form
        // the hash.
        const ColorRGBAf sky = settings->GetFlatAmbientColor();
        if (sky.r != 0.0f || sky.g != 0.0f || sky.b != 0.0f)
            HashLinearColor(sky, hash);
    }
    // The mode goes in too, so two modes with the same colours differ. int32_t fixes the number of
    // bytes hashed.
    const int32_t storedMode = mode;
    HashValue(storedMode, hash);
    HashValue(kEnvironmentHashSalt, hash);
    return hash;
}

Hash128 ComputeEnvironmentHashFromSkybox()
{
    const RenderSettings* settings = GetRenderSettingsPtr();
    Material* material = settings != nullptr ? settings->GetSkyboxMaterial() : nullptr;
    if (material == nullptr)
        return Hash128();
    Hash128 hash = ComputeSkyboxHash(*material);
    // Only the skybox cube is scaled by the ambient intensity, so only its hash takes it in.
    HashValue(settings->GetAmbientIntensity(), hash);
    return hash;
}

Hash128 ComputeSkyboxHash(Material& material)
{
    const RenderSettings* settings = GetRenderSettingsPtr();
    // The sky is rendered with this direction, so turning the sun has to change the hash.
    const Vector3f direction = settings != nullptr ? SkyboxSunDirection(*settings) : Vector3f(0.0f, 0.0f, -1.0f);
    return CombineHashes(gi::ComputeAllPropsHash(&material), gi::ComputeShaderContentsHash(&material), QuantisedVectorHash(direction));
}

Hash128 ComputeLightHash(const Light& light)
{
    light.EnsureLightDataTransformsUpToDate();
    const SharedLightData& data = light.GetLightData();
    Hash128 hash;
    const int32_t type = data.type;
    HashValue(type, hash);

    Matrix4x4f worldToLocal = data.worldToLocal;
    if (data.type == kLightDirectional)
    {
        // Clearing the translation makes the hash ignore where a directional light stands; only
        // the rest of the matrix counts.
        worldToLocal.Get(0, 3) = 0.0f;
        worldToLocal.Get(1, 3) = 0.0f;
        worldToLocal.Get(2, 3) = 0.0f;
        worldToLocal.Get(3, 3) = 1.0f;
    }
    HashValue(QuantisedMatrixHash(worldToLocal).hashData.bytes, hash);

    HashValue(data.type == kLightArea ? data.areaSize.x : data.range, hash);
    HashValue(data.spotAngle, hash);
    HashValue(data.color, hash);
    HashValue(data.intensity, hash);
    HashValue(data.bounceIntensity, hash);
    const int32_t shadowType = data.shadowType;
    HashValue(shadowType, hash);
    HashValue(data.colorTemperature, hash);

    const GraphicsSettings* graphics = GetGraphicsSettingsPtr();
    const uint8_t linearIntensity = graphics != nullptr && graphics->GetLightsUseLinearIntensity();
    const uint8_t colorTemperature = graphics != nullptr && graphics->GetLightsUseColorTemperature();
    HashValue(linearIntensity, hash);
    HashValue(colorTemperature, hash);

    // These 16 zero bytes are part of the chain; dropping them would change each light's hash.
    const uint32_t zero32 = 0;
    const uint64_t zero64 = 0;
    HashValue(zero32, hash);
    HashValue(zero32, hash);
    HashValue(zero64, hash);
    return hash;
}

Hash128 CombineHashes(const Hash128& a, const Hash128& b, const Hash128& c)
{
    // a is the seed, and b and c are fed in after it, so swapping arguments gives a different
    // hash.
    Hash128 hash = a;
    HashValue(b.hashData.bytes, hash);
    HashValue(c.hashData.bytes, hash);
    return hash;
}

Hash128 QuantisedMatrixHash(const Matrix4x4f& m)
{
    int32_t quantised[16];
    for (int i = 0; i < 16; ++i)
        quantised[i] = Quantise(m.GetPtr()[i]);
    Hash128 hash;
    HashValue(quantised, hash);
    return hash;
}

Hash128 QuantisedVectorHash(const Vector3f& v)
{
    const int32_t quantised[3] = {Quantise(v.x), Quantise(v.y), Quantise(v.z)};
    Hash128 hash;
    HashValue(quantised, hash);
    return hash;
}

void HashTexEnv(const std::pair<const Lumaq::FastPropertyName, VorlaPropertySheet::VorlaTexEnv>& entry, Hash128& hash)
{
    HashText(entry.first.GetName(), hash);
    const float scale[2] = {entry.second.m_Scale.x, entry.second.m_Scale.y};
    const float offset[2] = {entry.second.m_Offset.x, entry.second.m_Offset.y};
    HashValue(scale, hash);
    HashValue(offset, hash);
    // A slot with no resolvable texture adds no sampling values.
    if (const Texture* texture = entry.second.m_Texture.Resolve())
    {
        const TextureSettings& settings = texture->GetSettings();
        const int32_t sampling[4] = {settings.m_WrapU, settings.m_WrapV, settings.m_WrapW, settings.m_FilterMode};
        for (const int32_t value : sampling)
            HashValue(value, hash);
    }
}

namespace gi
{
Hash128 ComputeAllPropsHash(Material* material)
{
    if (material == nullptr)
        return Hash128();
    const VorlaPropertySheet& properties = material->GetSavedProperties();
    // Each property is hashed on its own from an empty hash and the results are sorted below, so
    // the order in which the sheet stores them does not matter.
    dynamic_array<Hash128> hashes(kMemTempAlloc);
    hashes.reserve(properties.m_TexEnvs.size() + properties.m_Floats.size() + properties.m_Colors.size());
    for (const auto& entry : properties.m_TexEnvs)
    {
        Hash128 hash;
        HashTexEnv(entry, hash);
        hashes.push_back(hash);
    }
    for (const auto& entry : properties.m_Floats)
    {
        Hash128 hash;
        HashText(entry.first.GetName(), hash);
        HashValue(entry.second, hash);
        hashes.push_back(hash);
    }
    for (const auto& entry : properties.m_Colors)
    {
        Hash128 hash;
        HashText(entry.first.GetName(), hash);
        HashValue(entry.second, hash);
        hashes.push_back(hash);
    }
    std::sort(hashes.begin(), hashes.end());

    Hash128 hash;
    HashBytes(hashes.data(), hashes.size() * sizeof(Hash128), hash);
    HashValue(material->GetLightmapFlags(), hash);
    const core::string& keywords = material->GetShaderKeywords();
    HashBytes(keywords.c_str(), keywords.size(), hash);
    // Colour space and albedo boost are not the material's own, so changing either changes the
    // hash of each material.
    const int32_t colorSpace = GetActiveColorSpace();
    HashValue(colorSpace, hash);
    HashValue(AlbedoBoost(), hash);
    return hash;
}

Hash128 ComputeShaderContentsHash(Material*)
{
    return Hash128();
}

bool HasBakedEmissive(Material& material)
{
    // Needs bit value 2 set and 4 clear: flags 2 and 3 pass, 6 does not.
    return (material.GetLightmapFlags() & 6u) == 2u;
}

bool HasRealtimeEmissive(Material& material)
{
    // Needs 1 set and 4 clear, so flags 3 count as both baked and realtime, and 5 as neither.
    return (material.GetLightmapFlags() & 5u) == 1u;
}
} // namespace gi
