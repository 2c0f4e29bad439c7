#include "Runtime/Camera/RenderLoops/ForwardShadows.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/LightManager.h"
#include "Runtime/Camera/RenderLoops/BatchRenderer.h"
#include "Runtime/Camera/RenderLoops/ForwardShaderRenderLoop.h"
#include "Runtime/Camera/ScreenSpaceShadows.h"
#include "Runtime/Camera/ShadowMapCache.h"
#include "Runtime/Camera/ShadowMapRendering.h"
#include "Runtime/Camera/Shadows.h"
#include "Runtime/Camera/ForwardLightSetup.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/GraphicsSettings.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Shaders/ShaderKeywords.h"

#include <algorithm>

namespace
{
TextureRef RefOf(const RenderTexture* texture)
{
    TextureRef ref;
    if (texture != nullptr)
    {
        ref.textureID = texture->GetTextureID();
        ref.dimension = texture->GetDimension();
        ref.width = float(texture->GetWidth());
        ref.height = float(texture->GetHeight());
    }
    return ref;
}

void Grow(MinMaxAABB& bounds, const AABB& box)
{
    bounds.Encapsulate(box.GetMin());
    bounds.Encapsulate(box.GetMax());
}

void SetVector(const char* name, const Vector4f& value)
{
    SetBuiltinVectorByName(GetGfxDevice().GetBuiltinParamValues(), name, value);
}

// Split distances of a cached record, the last one closing at the shadow distance.
void CachedSplitDistances(const ShadowCachingData& cached, float shadowDistance, float (&out)[kMaxShadowCascades + 1])
{
    for (int i = 0; i < kMaxShadowCascades; ++i)
        out[i] = cached.splitDistances[i];
    out[kMaxShadowCascades] = shadowDistance;
}
} // namespace

MinMaxAABB* ShadowCasterBoundsOf(const CullResults& results, const ActiveLight& light)
{
    if (light.shadowedLightIndex < 0 || size_t(light.shadowedLightIndex) >= results.shadowedLights.size())
        return nullptr;
    return results.shadowedLights[size_t(light.shadowedLightIndex)].casterBounds;
}

void PutAdditionalShadowLight(const AABB& receiverBounds, const ActiveLight& light, const Matrix4x4f& worldToCamera,
                              float shadowDistance, dynamic_array<ForwardShadowMap>& maps)
{
    for (ForwardShadowMap& map : maps)
        if (map.light == &light)
        {
            Grow(map.receiverBounds, receiverBounds);
            return;
        }
    const SharedLightData& data = *light.lightData;
    if (data.type != kLightDirectional)
    {
        const float viewZ = worldToCamera.MultiplyPoint3(data.GetPosition()).z;
        const float radius = data.type == kLightArea ? data.areaRange : data.range;
        if (-viewZ - radius > shadowDistance)
            return;
    }
    ForwardShadowMap& map = maps.emplace_back();
    map.light = &light;
    Grow(map.receiverBounds, receiverBounds);
}

void ShadowLightProperties::Apply(const ActiveLight& light, const ForwardShadowMap& map, bool directional)
{
    if (loop.SetLightShadowProps(*light.lightData, map.shadowTexture, map.worldToShadow, pass))
    {
        SetShadowsKeywords(pass, light.lightData->type, light.lightData->shadowType, loop.shadowProjection,
                           directional, (loop.flags & ForwardShaderRenderLoop::kSoftShadows) != 0);
        keywordsOn = true;
    }
    else
    {
        SetNoShadowsKeywords(pass);
        keywordsOn = false;
    }
}

void ForwardShaderRenderLoop::SetupLightContext(ForwardShadowMap& map, const ActiveLight& light,
                                                const CullResults& results, const ShadowMapCache* cache)
{
    map.light = &light;
    map.cachedShadowMap = FindShadowMapInCache(cache, light.lightData->instanceID);
    if (map.cachedShadowMap != nullptr)
        return;
    const Vector3f margin(0.01f, 0.01f, 0.01f);
    if (map.receiverBounds.IsValid())
    {
        map.receiverBounds.m_Min -= margin;
        map.receiverBounds.m_Max += margin;
    }
    // The job fits the light to its casters; the receivers only ask for it.
    map.shadowJob = ::PrepareShadowMaps(results, light, ShadowCasterBoundsOf(results, light));
}

const ActiveLight* ForwardShaderRenderLoop::PrepareShadowMaps(const ActiveLight* main, const CullResults& results)
{
    const ShadowMapCache* cache = context->shadowMapCache;
    if (main != nullptr)
    {
        SetupLightContext(mainShadowMap, *main, results, cache);
        if (mainShadowMap.cachedShadowMap != nullptr)
            mainShadowMap.shadowTexture = RefOf(mainShadowMap.cachedShadowMap->shadowMap);
        else if (mainShadowMap.shadowJob == nullptr)
            main = nullptr;
    }
    for (ForwardShadowMap& map : additionalShadowMaps)
    {
        if (map.light == main)
            continue;
        SetupLightContext(map, *map.light, results, cache);
        if (map.cachedShadowMap != nullptr)
        {
            map.shadowTexture = RefOf(map.cachedShadowMap->shadowMap);
            map.worldToShadow = map.cachedShadowMap->worldToShadow[0];
        }
    }
    return main;
}

void ForwardShaderRenderLoop::RenderForwardShadowMaps(const ActiveLight* main, bool, int renderFlags,
                                                      const ShadowJobData& jobData, ShaderPassContext& pass)
{
    SetNoShadowsKeywords(pass);
    const BuildSettings* build = GetBuildSettingsPtr();
    const QualitySettings* quality = GetQualitySettingsPtr();
    const bool soft = build != nullptr && quality != nullptr &&
                      GetSoftShadowsEnabled(build->hasShadows, build->hasSoftShadows, quality->GetCurrent().shadows,
                                            quality->GetShadowDistanceForRendering());
    flags = uint8_t(soft ? flags | kSoftShadows : flags & ~kSoftShadows);
    const bool any = main != nullptr || !additionalShadowMaps.empty();
    flags = uint8_t(any ? flags | kShadowMapUsed : flags & ~kShadowMapUsed);

    Vector4f centerAndType;
    float shadowDistance = 0.0f;
    CalculateLightShadowCenterAndType(jobData, centerAndType, shadowDistance, shadowFadeRadius);
    shadowFadeType = centerAndType.w;
    SetVector("vorla_ShadowFadeCenterAndType", centerAndType);

    bool rendered = false;
    if (main != nullptr && (mainShadowMap.cachedShadowMap != nullptr || mainShadowMap.shadowJob != nullptr))
    {
        RenderLightShadowMaps(mainShadowMap, soft, pass);
        rendered = true;
    }
    for (ForwardShadowMap& map : additionalShadowMaps)
        if (map.light != main && (map.cachedShadowMap != nullptr || map.shadowJob != nullptr))
        {
            RenderLightShadowMaps(map, soft, pass);
            rendered = true;
        }
    if (rendered && context->camera != nullptr)
    {
        context->camera->SetupRender(pass, renderFlags | 4);
        SetNoShadowsKeywords(pass);
    }
}

void ForwardShaderRenderLoop::RenderLightShadowMaps(ForwardShadowMap& map, bool soft, ShaderPassContext& pass)
{
    GfxDevice& device = GetGfxDevice();
    const GraphicsSettings* graphics = GetGraphicsSettingsPtr();
    const bool screenSpaceAllowed = graphics != nullptr && graphics->GetActiveTierSettings().useCascadedShadowMaps;
    const SharedLightData& light = *map.light->lightData;
    SetShadowsKeywords(pass, light.type, light.shadowType, shadowProjection, false, soft);
    device.SetViewMatrix(context->worldToCamera);

    ShadowCachingData record;
    const bool cached = map.cachedShadowMap != nullptr;
    if (cached)
        record = *map.cachedShadowMap;
    else if (map.shadowJob != nullptr)
    {
        // Single-cull stereo is never on: the camera's matrices stay the cull's.
        record.shadowMap = RenderShadowMaps(*map.shadowJob, pass, 32);
        const ShadowMapJobHeader& header = *map.shadowJob;
        for (int i = 0; i < kMaxShadowCascades; ++i)
        {
            record.worldToShadow[i] = header.worldToShadowMatrices[i];
            record.splitDistances[i] = header.splitDistances[i];
            record.splitSpheres[i] = header.splitSpheres[i];
        }
        record.cascadeCount = header.cascadeCount;
    }
    map.shadowTexture = RefOf(record.shadowMap);
    map.worldToShadow = record.worldToShadow[0];
    map.screenSpaceTexture = nullptr;

    if (!screenSpaceAllowed || record.shadowMap == nullptr || light.type != kLightDirectional)
        SetNoShadowsKeywords(pass);
    else if (context->camera->GetStereoSingleCullEnabled() || !cached)
    {
        SetShadowsKeywords(pass, light.type, light.shadowType, shadowProjection, true, soft);
        RenderTexture* mask = CollectShadows(record, *map.light, pass);
        map.shadowTexture = RefOf(mask);
        if (context->camera->GetStereoSingleCullEnabled())
        {
            map.screenSpaceTexture = mask;
            map.releaseScreenSpaceTexture = true;
        }
        else
            record.shadowMap = mask;
    }
    if (!cached && record.shadowMap != nullptr)
        StoreShadowMapInCache(context->shadowMapCache, record, light.instanceID);
}

RenderTexture* ForwardShaderRenderLoop::CollectShadows(const ShadowCachingData& record, const ActiveLight& light,
                                                       ShaderPassContext& pass)
{
    Camera& camera = *context->camera;
    camera.SetupRender(pass, 0);
    const SharedLightData& data = *light.lightData;
    SetLightShadowProps(data, RefOf(record.shadowMap), record.worldToShadow[0], pass);
    float splits[kMaxShadowCascades + 1];
    CachedSplitDistances(record, context->shadowJobData.shadowDistance, splits);
    SetCascadedShadowShaderParams(record.worldToShadow, record.cascadeCount, splits, record.splitSpheres, pass);
    {
        RenderLoopStats stats;
        BatchRenderer renderer(stats, *context->nodeQueue, false, false);
        SetupLightShaderProperties(light, 1.0f, renderer, pass, data.cookie, nullptr,
                                   builtintex::GetAttenuationTexture());
    }
    return ComputeScreenSpaceShadowMap(camera, light, record.shadowMap, data.shadowType, shadowProjection, pass, 32);
}

bool ForwardShaderRenderLoop::SetLightShadowProps(const SharedLightData& light, const TextureRef& texture,
                                                  const Matrix4x4f& worldToShadow, ShaderPassContext& pass) const
{
    if (texture.textureID.m_ID == 0)
        return false;
    BuiltinShaderParamValues& values = GetGfxDevice().GetBuiltinParamValues();
    SetBuiltinMatrixByName(values, "vorla_WorldToShadow0", worldToShadow);
    pass.properties.SetTextureWithExplicitSize(FastTexturePropertyName(Lumaq::FastPropertyName("_ShadowMapTexture")),
                                               texture.textureID, int(texture.width), int(texture.height),
                                               1.0f / std::max(texture.width, 1.0f),
                                               1.0f / std::max(texture.height, 1.0f));
    // A point light's map is a cube: bound as a 2D texture it would not sample.
    if (texture.dimension == kTexDimCUBE)
        pass.properties.SetTextureWithNoAuxiliaryProperties(Lumaq::FastPropertyName("_ShadowMapTexture"),
                                                            texture.textureID, kTexDimCUBE, VRTextureUsage(0));
    if (light.type == kLightPoint)
    {
        const Vector3f position = light.GetPosition();
        SetBuiltinVectorByName(values, "_LightPositionRange",
                               Vector4f(position.x, position.y, position.z, 1.0f / light.range));
        SetBuiltinVectorByName(values, "_LightProjectionParams",
                               PointLightProjectionParams(light.range, light.shadowNearPlane, light.shadowBias));
    }
    Vector4f fade;
    CalculateLightShadowFade(*context->camera, light.shadowStrength, shadowFadeType, shadowFadeRadius, fade);
    SetBuiltinVectorByName(values, "vorla_LightmapFade", fade);
    SetBuiltinVectorByName(values, "_LightShadowData", fade);
    const float c = 0.5f / std::max(texture.width, 1.0f), d = 0.5f / std::max(texture.height, 1.0f);
    SetBuiltinVectorByName(values, "_ShadowOffsets0", Vector4f(-c, -d, 0, 0));
    SetBuiltinVectorByName(values, "_ShadowOffsets1", Vector4f(c, -d, 0, 0));
    SetBuiltinVectorByName(values, "_ShadowOffsets2", Vector4f(-c, d, 0, 0));
    SetBuiltinVectorByName(values, "_ShadowOffsets3", Vector4f(c, d, 0, 0));
    return true;
}

void ForwardShaderRenderLoop::CleanupShadows()
{
    if (context != nullptr && context->camera != nullptr && context->camera->GetStereoSingleCullEnabled())
    {
        const auto release = [](ForwardShadowMap& map) {
            if (map.releaseScreenSpaceTexture && map.screenSpaceTexture != nullptr)
                GetRenderBufferManager().ReleaseTempBuffer(map.screenSpaceTexture);
            map.screenSpaceTexture = nullptr;
        };
        release(mainShadowMap);
        for (ForwardShadowMap& map : additionalShadowMaps)
            release(map);
    }
    if (mainShadowMap.shadowJob != nullptr)
        mainShadowMap.shadowJob->Release();
    mainShadowMap.shadowJob = nullptr;
    for (ForwardShadowMap& map : additionalShadowMaps)
    {
        if (map.shadowJob != nullptr)
            map.shadowJob->Release();
        map.shadowJob = nullptr;
    }
}
