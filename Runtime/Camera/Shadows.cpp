/*
 * Turns a light's culled casters into a ShadowMapJobHeader and supplies the keywords, sizes and
 * shader values that go with it. PrepareShadowMaps waits for the light's caster culling, copies
 * light, camera and quality values into the header, chooses size and format, and then starts
 * PrepareShadowMapsJob on it. Once that job is scheduled, the header must not be read or changed
 * until prepareFence is completed. The keyword setters act on the caller's pass, while cascade
 * values go into the device's shared builtin parameters, so they hold until the next light
 * overwrites them.
 */
#include "Runtime/Camera/Shadows.h"

#include "Runtime/Camera/ShadowMapRendering.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/LightManager.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Camera/ScreenSpaceShadows.h"
#include "Runtime/Camera/SharedLightData.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/GraphicsSettings.h"
#include "Runtime/Graphics/RendererUpdateManager.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Math/PowerOfTwo.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
// Upper bound on top of the device's own limit: a device that allows 16384 still gets 8192.
constexpr int kMaxShadowMapLimit = 8192;

// The device's OpenGL ES 2.0 level (the GL device levels count from 1).
bool IsLowestGLESLevel(const GraphicsCaps& caps)
{
    return caps.gles.featureLevel == 1;
}

bool IsEmptyBounds(const MinMaxAABB& box)
{
    const float inf = std::numeric_limits<float>::infinity();
    // One corner still at its starting infinity on all three axes is enough to call the box empty.
    return (box.m_Min.x == inf && box.m_Min.y == inf && box.m_Min.z == inf) ||
           (box.m_Max.x == -inf && box.m_Max.y == -inf && box.m_Max.z == -inf);
}

int NextPowerOfTwoOf(float value)
{
    // Negative input is raised to 0 first, because converting a negative float to unsigned is
    // undefined. The fraction is dropped before rounding, so 1024.9 is treated as 1024.
    return int(NextPowerOfTwo(uint32_t(std::max(0.0f, value))));
}

float FirstColumnLength(const Matrix4x4f& m)
{
    return std::sqrt(m.Get(0, 0) * m.Get(0, 0) + m.Get(1, 0) * m.Get(1, 0) + m.Get(2, 0) * m.Get(2, 0));
}

// Quality files may carry any count; the split tables exist for 1, 2 and 4.
int SupportedCascadeCount(int requested)
{
    // Rounds down to a supported count: 3 gives 2, 7 gives 4, and 0 or less gives 1.
    return requested >= 4 ? 4 : requested >= 2 ? 2 : 1;
}

// The first render texture format of a point light's cubemap, or -1.
int ChoosePointLightFormat(const GraphicsCaps& caps)
{
    // A depth cube is only a shadow map where the device renders that format
    // (OpenGL ES 2 needs shadow samplers for it); casters write no colour cube.
    if (caps.hasRenderToCubemapDepth)
        return caps.hasNativeShadowMap ? int(kRTFormatShadowMap) : -1;
    // This choice is final: without ARGB32 support the result is -1, and the float formats below
    // are not tried.
    if (caps.useRGBAForPointShadows)
        return caps.supportsRenderTextureFormat[kRTFormatARGB32] ? int(kRTFormatARGB32) : -1;
    // In order of preference; the first supported format wins.
    for (const int format : {int(kRTFormatRFloat), int(kRTFormatRGFloat), int(kRTFormatRHalf)})
        if (caps.supportsRenderTextureFormat[format])
            return format;
    // PrepareShadowMaps takes -1 to mean that the light gets no shadow map.
    return -1;
}

// Stores count + 1 boundaries, so cascade i covers splitDistances[i] to splitDistances[i + 1].
// With near 1, shadow distance 101 and a two-cascade split of 0.25, the boundaries are 1, 26 and
// 101.
void SetupCascades(ShadowMapJobHeader& header, const ShadowCullData& cullData, const QualitySettings::QualitySetting& quality,
                   bool useCascades)
{
    int count = 1;
    // Point and spot lights and orthographic views keep a single cascade, whatever the quality
    // level asks for.
    if (header.lightType == kLightDirectional && !cullData.isOrthographic && useCascades)
        count = SupportedCascadeCount(quality.shadowCascades);
    header.cascadeCount = count;
    header.splitFractions[0] = 0.0f;
    header.splitFractions[count] = 1.0f;
    if (count == 4)
    {
        header.splitFractions[1] = quality.shadowCascade4Split.x;
        header.splitFractions[2] = quality.shadowCascade4Split.y;
        header.splitFractions[3] = quality.shadowCascade4Split.z;
    }
    else if (count == 2)
        header.splitFractions[1] = quality.shadowCascade2Split;
    const float nearDistance = cullData.nearDistance;
    const float range = cullData.shadowDistance - nearDistance;
    for (int i = 0; i <= count; ++i)
        header.splitDistances[i] = nearDistance + range * header.splitFractions[i];
    // The two ends are written again with their exact values, so rounding in the interpolation
    // cannot move the last split off the shadow distance.
    header.splitDistances[0] = nearDistance;
    header.splitDistances[count] = cullData.shadowDistance;
    // SetCascadedShadowShaderParams uploads all five boundaries whatever the count, so the unused
    // ones keep growing by 1% to stay in ascending order. One cascade ending at 100 is followed by
    // 101, 102.01 and about 103.03.
    for (int i = count + 1; i <= kMaxShadowCascades; ++i)
    {
        header.splitDistances[i] = header.splitDistances[i - 1] * 1.01f;
        header.splitFractions[i] = header.splitFractions[i - 1] * 1.01f;
    }
}
RegisterRuntimeInitializeAndCleanup s_ShadowsRegistration(nullptr, &CleanupShadows, 0);
} // namespace

// The reference taken on the light data keeps it alive for as long as the header. The cull data is
// copied into jobData, but casterBounds is only a borrowed pointer that the header never frees.
ShadowMapJobHeader::ShadowMapJobHeader(MemLabelId label, const ShadowJobData& cullData, SharedLightData& light,
                                       MinMaxAABB* bounds)
    : GfxDeviceAsyncCommand::Arg(label), lightData(&light), casterBounds(bounds), jobData(cullData),
      casters(label), casterParts(label), renderNodeQueue(label)
{
    light.AddRef();
    const float inf = std::numeric_limits<float>::infinity();
    // A squared radius of minus infinity contains no point, so a cascade that is never fitted
    // cannot be picked by a sphere test.
    for (Vector4f& sphere : splitSpheres)
        sphere = Vector4f(0, 0, 0, -inf);
    for (Matrix4x4f& m : worldToShadowMatrices)
        std::fill(m.GetPtr(), m.GetPtr() + 16, 0.0f);
}

// The order matters: the prepare job writes into this header, so it is waited for first, then the
// jobs that depend on the queue. Only then is the light data released; without the waits a worker
// could touch freed memory.
ShadowMapJobHeader::~ShadowMapJobHeader()
{
    CompleteFenceInternal(prepareFence);
    renderNodeQueue.SyncDependentJobs();
    if (lightData != nullptr)
        lightData->Release();
}

bool CheckPlatformSupportsShadows()
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    // All three are required together, so a device that cannot render to cubemaps has no shadows
    // for directional and spot lights either.
    return caps.hasShadows && caps.hasRenderToCubemap && caps.npotRenderTextureSupport != 0;
}

bool ShouldUseShadows(bool requirePositiveDistance)
{
    // Missing build or quality settings count as shadows being off.
    const BuildSettings* build = GetBuildSettingsPtr();
    const QualitySettings* quality = GetQualitySettingsPtr();
    if (build == nullptr || !build->hasShadows || quality == nullptr || !CheckPlatformSupportsShadows() ||
        quality->GetCurrent().shadows == QualitySettings::kShadowsDisable)
        return false;
    return !requirePositiveDistance || quality->GetShadowDistanceForRendering() > 0.0f;
}

bool GetSoftShadowsEnabled(bool buildHasShadows, bool buildHasSoftShadows, int qualityShadows, float shadowDistance)
{
    // The build and quality values come in as arguments, in the form the job header stores them;
    // only the graphics caps are read here.
    return buildHasShadows && buildHasSoftShadows && !IsLowestGLESLevel(GetGraphicsCaps()) &&
           qualityShadows > QualitySettings::kShadowsHardOnly && shadowDistance > 0.0f;
}

// Each keyword handled here is switched explicitly on or off, so nothing is left over from the
// light drawn before. The single-cascade keyword is not among them; SetCascadedShadowShaderParams
// sets it.
void SetShadowsKeywords(ShaderPassContext& pass, int lightType, int shadowType, int shadowProjection,
                        bool screenSpace, bool softShadows)
{
    ShaderKeywordSet& keywords = pass.keywords;
    const auto set = [&keywords](int keyword, bool on) {
        if (on)
            keywords.Enable(keyword);
        else
            keywords.Disable(keyword);
    };
    set(kKeywordShadowsSoft, shadowType == kShadowSoft && softShadows);
    set(kKeywordShadowsSplitSpheres,
        shadowProjection == kShadowProjStableFit && shadowType != kShadowNone && lightType == kLightDirectional);
    // Exactly one of the three kinds ends up enabled, even for kShadowNone; SetNoShadowsKeywords
    // is what clears them all. Screen space takes precedence over the light type.
    const int kind = screenSpace ? kKeywordShadowsScreen
                                 : lightType == kLightPoint ? kKeywordShadowsCube : kKeywordShadowsDepth;
    set(kKeywordShadowsDepth, kind == kKeywordShadowsDepth);
    set(kKeywordShadowsScreen, kind == kKeywordShadowsScreen);
    set(kKeywordShadowsCube, kind == kKeywordShadowsCube);
}

void CleanupShadows(void*)
{
    ForgetScreenSpaceShadowMaterial();
}

void SetNoShadowsKeywords(ShaderPassContext& pass)
{
    // Relies on the shadow keywords having consecutive values from Depth to SingleCascade. A
    // shadow keyword added outside that range would stay enabled.
    for (int keyword = kKeywordShadowsDepth; keyword <= kKeywordShadowsSingleCascade; ++keyword)
        pass.keywords.Disable(keyword);
}

int GetMaxShadowMapSize(int lightType, int customResolution, int resolutionShift)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    const int device = lightType == kLightPoint ? caps.maxCubeMapSize : caps.maxRenderTextureSize;
    const int limit = std::min(device, kMaxShadowMapLimit);
    // A custom resolution skips the memory-based limits below and is held only by the device and
    // the fixed limit.
    if (customResolution > 0)
        return limit;
    const bool plenty = caps.videoMemoryMB >= 480.0f;
    int size;
    switch (lightType)
    {
        case kLightDirectional:
            // Any non-zero shift halves this limit once, in addition to the shift that
            // CalculateShadowMapSize applies to the size itself.
            size = resolutionShift == 0 ? (plenty ? 4096 : 2048) : (plenty ? 2048 : 1024);
            break;
        case kLightSpot:
            size = plenty ? 2048 : 1024;
            break;
        case kLightPoint:
            size = plenty ? 1024 : 512;
            break;
        default:
            // CalculateShadowMapSize returns 128 for these types before it uses this value.
            return kMaxShadowMapLimit;
    }
    return std::min(size, limit);
}

// Picks a power of two from the screen coverage, shifts it down for lower quality, then clamps it.
// A directional light at 1920 x 1080 wants 3.8 x 1920 = 7296, rounded up to 8192. With plenty of
// video memory that becomes 4096 at shift 0; at shift 1 it is halved to 4096 and then limited to
// 2048.
int CalculateShadowMapSize(const ShadowJobData& jobData, int lightType, const Vector2f& rectSize, int resolutionShift,
                           int customResolution)
{
    const int maxSize = GetMaxShadowMapSize(lightType, customResolution, resolutionShift);
    const bool custom = customResolution > 0;
    const float width = jobData.cameraPixelWidth;
    const float height = jobData.cameraPixelHeight;
    int candidate;
    int floor;
    switch (lightType)
    {
        case kLightDirectional:
        {
            const int m = int(std::max(width, height));
            candidate = NextPowerOfTwoOf(custom ? float(customResolution) : 3.8f * float(m));
            floor = 32;
            break;
        }
        case kLightSpot:
        case kLightPoint:
        {
            // The rectangle holds fractions of the view, so this is its longer side in pixels. A
            // rectangle of 0.25 x 0.5 at 1920 x 1080 covers max(480, 540) = 540: a spot light
            // doubles that to 1080 and gets 2048, a point light gets 1024, before shift and limit.
            const float covered = std::max(rectSize.x * width, rectSize.y * height);
            candidate = NextPowerOfTwoOf(custom ? float(customResolution)
                                                : lightType == kLightSpot ? 2.0f * covered : covered);
            floor = 16;
            break;
        }
        default:
            if (!custom)
                return 128;
            candidate = NextPowerOfTwoOf(float(customResolution));
            floor = 0;
            break;
    }
    // A custom resolution is taken as asked for, without the quality shift, but the floor and the
    // maximum still apply to it.
    if (!custom)
        candidate >>= resolutionShift;
    // Lights that cover almost nothing end at the floor: a spot light 3 pixels wide asks for 8 and
    // gets 16.
    return candidate < floor ? floor : std::min(candidate, maxSize);
}

// Runs in a fixed order: wait for culling, mark the casters visible, update the renderers, fill
// the header, extract the render nodes, then start the job. Each early return before the header is
// created needs no clean-up; after that point a failure has to release it.
ShadowMapJobHeader* PrepareShadowMaps(const CullResults& results, const ActiveLight& light, MinMaxAABB* casterBounds)
{
    const QualitySettings* qualitySettings = GetQualitySettingsPtr();
    if (casterBounds == nullptr || results.shadowCullData == nullptr || qualitySettings == nullptr ||
        light.lightData == nullptr || light.shadowedLightIndex < 0 ||
        size_t(light.shadowedLightIndex) >= results.shadowedLights.size())
        return nullptr;
    const ShadowedLight& shadowed = results.shadowedLights[size_t(light.shadowedLightIndex)];
    // A local copy, because the results are const and completing a fence takes one it can change.
    JobFence lightFence = shadowed.fence;
    CompleteFenceInternal(lightFence);
    // The caster job writes the bounds: read them once it is done.
    if (IsEmptyBounds(*casterBounds))
        return nullptr;
    const ShadowCullData& cullData = *results.shadowCullData;
    SharedLightData& lightData = *light.lightData;
    // A caster that throws its shadow into the view counts as visible.
    RendererScene::SceneAfterCullingOutputReady(
        shadowed.visibleCasters.visible,
        cullData.sceneCullParameters != nullptr ? cullData.sceneCullParameters->renderers : nullptr);
    // Comes after the casters are marked visible and before their render nodes are extracted
    // further down.
    if (RendererUpdateManager* updates = GetRendererUpdateManagerPtr())
        if (RendererScene* scene = GetRendererScenePtr())
            updates->UpdateAll(*scene);

    ShadowMapJobHeader* header =
        VORLA_NEW(ShadowMapJobHeader, kMemTempJobAlloc)(kMemTempJobAlloc, cullData, lightData, casterBounds);
    header->lightRange = lightData.range;
    header->lightShadowType = lightData.shadowType;
    header->shadowBias = lightData.shadowBias;
    header->shadowNormalBias = lightData.shadowNormalBias;
    header->shadowNearPlane = lightData.shadowNearPlane;
    header->lightType = lightData.type;
    header->lightPosition = lightData.GetPosition();
    header->lightForward = lightData.GetForward();

    const QualitySettings::QualitySetting& quality = qualitySettings->GetCurrent();
    const GraphicsSettings* graphics = GetGraphicsSettingsPtr();
    const bool useCascades = graphics != nullptr && graphics->GetActiveTierSettings().useCascadedShadowMaps;
    SetupCascades(*header, cullData, quality, useCascades);
    // A final resolution of 3 gives shift 0, the full size; 0 gives shift 3, an eighth of it.
    header->shadowResolutionShift = 3 - lightData.GetFinalShadowResolution();
    header->customResolution = lightData.shadowCustomResolution;

    header->shadowProjection = quality.shadowProjection;
    if (header->shadowProjection == kShadowProjStableFit)
    {
        header->cameraToWorld = cullData.cameraToWorld;
        // World-to-clip is projection x view, so multiplying it by camera-to-world cancels the
        // view and leaves the projection alone.
        header->cameraProjection = cullData.worldToClip;
        header->cameraProjection *= cullData.cameraToWorld;
    }
    header->useCascadedShadowMaps = useCascades;
    const BuildSettings* build = GetBuildSettingsPtr();
    header->hasShadows = build != nullptr && build->hasShadows;
    header->hasSoftShadows = build != nullptr && build->hasSoftShadows;
    header->qualityShadows = quality.shadows;
    header->qualityShadowDistance = quality.shadowDistance;
    header->shadowNearPlaneOffset = quality.shadowNearPlaneOffset;

    const SceneCullingParameters* scene = cullData.sceneCullParameters;
    // With no scene parameters the context is null and the map size stays 0. The null is still
    // passed to EndRenderQueueExtraction, whose result decides whether the light goes on.
    RenderNodeQueuePrepareContext* extraction =
        scene != nullptr ? BeginRenderQueueExtraction(header->renderNodeQueue, scene->renderers,
                                                      shadowed.visibleCasters, scene->lodDataArrays, 0)
                         : nullptr;
    if (extraction != nullptr)
    {
        const Vector2f rect(light.screenRect[0].width, light.screenRect[0].height);
        const int size = CalculateShadowMapSize(header->jobData, header->lightType, rect,
                                                header->shadowResolutionShift, header->customResolution);
        header->shadowMapWidth = size;
        header->shadowMapHeight = size;
    }
    const GraphicsCaps& caps = GetGraphicsCaps();
    // A missing format is only noted here, because the extraction begun above must be ended before
    // the header that owns its queue can be released.
    bool usable = true;
    if (header->lightType == kLightPoint)
    {
        const int format = caps.hasRenderToCubemap ? ChoosePointLightFormat(caps) : -1;
        usable = format >= 0;
        header->renderTextureFormat = format;
        header->isCube = true;
    }
    else
    {
        // Two cascades need only half of the square, for example 4096 x 2048; one or four keep it
        // whole.
        if (header->cascadeCount == 2)
            header->shadowMapHeight /= 2;
        header->renderTextureFormat = caps.hasNativeShadowMap ? kRTFormatShadowMap : kRTFormatDepth;
    }
    const bool extracted = EndRenderQueueExtraction(extraction);
    if (!usable || !extracted)
    {
        // The job has not been started yet, so this gives up the only reference made here.
        header->Release();
        return nullptr;
    }
    // The job may start as soon as it is scheduled, so every field it reads must be set before
    // that point.
    header->usesReverseZ = caps.usesReverseZ;
    // Without a job queue the work is done inline, and the header is already complete on return.
    if (JobQueueCreated())
        ScheduleJobInternal(header->prepareFence, &PrepareShadowMapsJob, header);
    else
        PrepareShadowMapsJob(header);
    return header;
}

// Reads four matrices, five split distances and four spheres whatever cascadeCount is; the count
// only selects the keyword. The first matrix is used here just for the scales and is not uploaded.
void SetCascadedShadowShaderParams(const Matrix4x4f* worldToShadow, int cascadeCount, const float* splitDistances,
                                   const Vector4f* splitSpheres, ShaderPassContext& pass)
{
    BuiltinShaderParamValues& values = GetGfxDevice().GetBuiltinParamValues();
    SetBuiltinMatrixByName(values, "vorla_WorldToShadow1", worldToShadow[1]);
    SetBuiltinMatrixByName(values, "vorla_WorldToShadow2", worldToShadow[2]);
    SetBuiltinMatrixByName(values, "vorla_WorldToShadow3", worldToShadow[3]);
    SetBuiltinVectorByName(values, "_LightSplitsNear",
                     Vector4f(splitDistances[0], splitDistances[1], splitDistances[2], splitDistances[3]));
    SetBuiltinVectorByName(values, "_LightSplitsFar",
                     Vector4f(splitDistances[1], splitDistances[2], splitDistances[3], splitDistances[4]));
    static const char* const kSphereNames[kMaxShadowCascades] = {"vorla_ShadowSplitSpheres0", "vorla_ShadowSplitSpheres1",
                                                                 "vorla_ShadowSplitSpheres2", "vorla_ShadowSplitSpheres3"};
    for (int i = 0; i < kMaxShadowCascades; ++i)
        SetBuiltinVectorByName(values, kSphereNames[i], splitSpheres[i]);
    // The squared radii again, gathered into one vector so that a shader can compare all four
    // cascades at once.
    SetBuiltinVectorByName(values, "vorla_ShadowSplitSqRadii",
                     Vector4f(splitSpheres[0].w, splitSpheres[1].w, splitSpheres[2].w, splitSpheres[3].w));
    // The small term keeps the division below finite for unused cascades, whose matrices are all
    // zero.
    const float first = FirstColumnLength(worldToShadow[0]) + 0.000001f;
    float scales[kMaxShadowCascades] = {1.0f, 1.0f, 1.0f, 1.0f};
    // The size of cascade i relative to the first: column lengths of 0.1 for cascade 0 and 0.025
    // for cascade 1 give a scale of about 4.
    for (int i = 1; i < kMaxShadowCascades; ++i)
        scales[i] = first / (FirstColumnLength(worldToShadow[i]) + 0.000001f);
    SetBuiltinVectorByName(values, "vorla_ShadowCascadeScales", Vector4f(scales[0], scales[1], scales[2], scales[3]));
    if (cascadeCount < 2)
        pass.keywords.Enable(kKeywordShadowsSingleCascade);
    else
        pass.keywords.Disable(kKeywordShadowsSingleCascade);
}

// Produces a linear fade, distance x z + w, that is 0 where fading starts and 1 where shadows are
// gone. x is the light left in full shadow: a strength of 0.8 gives 0.2. With a positive
// fadeRadius, shadowDistance must not be 0, since it is divided by.
void CalculateLightShadowFade(const Camera& camera, float shadowStrength, float shadowDistance, float fadeRadius,
                              Vector4f& outFade)
{
    outFade.x = 1.0f - shadowStrength;
    if (fadeRadius > 0.0f)
    {
        // The fade takes up a fifth of the shadow distance and ends at fadeRadius. With both at 50
        // the band is 10, z is 0.1 and w is -4, so the fade is 0 at distance 40 and 1 at 50.
        const float band = 0.2f * shadowDistance;
        // Rescales a depth given as a fraction of the far plane into shadow distances: far 1000
        // and distance 50 give 20.
        outFade.y = camera.GetFar() / shadowDistance;
        outFade.z = 1.0f / band;
        outFade.w = -(fadeRadius - band) / band;
    }
    else
    {
        // With no radius, z = 0 and w = 1 make the fade 1 at every finite distance, so shadows are
        // fully faded out everywhere.
        outFade.y = std::numeric_limits<float>::infinity();
        outFade.z = 0.0f;
        outFade.w = 1.0f;
    }
}

void CalculateLightShadowCenterAndType(const ShadowJobData& jobData, Vector4f& outCenterAndType,
                                       float& outShadowDistance, float& outFadeRadius)
{
    const Vector3f& c = jobData.shadowCullCenter;
    // w tells the shader which distance to fade by: 1 for the distance from this centre, 0 when
    // sphere culling is off.
    outCenterAndType = Vector4f(c.x, c.y, c.z, jobData.useSphereCulling ? 1.0f : 0.0f);
    outShadowDistance = jobData.shadowDistance;
    // Without sphere culling the radius equals the shadow distance, so CalculateLightShadowFade
    // starts fading at 80% of it.
    outFadeRadius = jobData.useSphereCulling ? jobData.shadowCullRadius : jobData.shadowDistance;
}
