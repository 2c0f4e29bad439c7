#pragma once
// Whether shadows are used, the keywords a shadowed light switches on, the
// size of a light's shadow map, and the job record that turns one light's
// culled casters into a shadow map; with the small setters the render loops
// pass shadow values to shaders through. Main thread unless said.

#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/ShadowCulling.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/GfxDevice/GfxDeviceAsyncCommand.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Jobs/JobFence.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector4.h"

#include <cstdint>

class Camera;
class Shader;
class SharedMaterialData;
struct ActiveLight;
struct CullResults;
struct ShaderPassContext;
struct SharedLightData;

enum
{
    kMaxShadowCascades = 4,
};

// One drawn sub-mesh of a caster.
struct ShadowCasterPartData
{
    int32_t subMeshIndex = 0;
    int32_t subShaderIndex = 0;
    Shader* shader = nullptr;
    const SharedMaterialData* material = nullptr;
};

// One caster of a shadow map; its parts are [partsStartIndex, partsEndIndex).
struct ShadowCasterData
{
    int32_t nodeIndex = 0;
    const AABB* worldAABB = nullptr;
    uint32_t visibleCascades = 1;
    int32_t partsStartIndex = 0;
    int32_t partsEndIndex = 0;
};

// One cascade (for point and spot lights only the first is used).
struct ShadowCascadeInfo
{
    bool isValid = false;
    Matrix4x4f lightMatrix = Matrix4x4f::identity;
    // z flipped.
    Matrix4x4f viewMatrix = Matrix4x4f::identity;
    Matrix4x4f projMatrix = Matrix4x4f::identity;
    Matrix4x4f viewProjMatrix = Matrix4x4f::identity;
    // Texture space, before the atlas offset.
    Matrix4x4f shadowMatrix = Matrix4x4f::identity;
    Vector3f outerSphereCenter = Vector3f(0, 0, 0);
    float outerSphereRadius = -1e9f;
    float texelSizeX = 0.0f;
    float texelSizeY = 0.0f;
    float minViewDistance = 0.0f;
    float maxViewDistance = 0.0f;
    float nearPlane = 0.0f;
    float farPlane = 0.0f;
};

// One shadow map; reference counted as the device job's argument. Holds one
// reference of the light's data; its destruction waits for the jobs that
// read its render-node queue.
struct alignas(16) ShadowMapJobHeader : GfxDeviceAsyncCommand::Arg
{
    ShadowMapJobHeader(MemLabelId label, const ShadowJobData& cullData, SharedLightData& light,
                       MinMaxAABB* casterBounds);
    ~ShadowMapJobHeader() override;
    ShadowMapJobHeader(const ShadowMapJobHeader&) = delete;
    ShadowMapJobHeader& operator=(const ShadowMapJobHeader&) = delete;

    SharedLightData* lightData = nullptr;
    MinMaxAABB* casterBounds = nullptr;
    int shadowProjection = kShadowProjCloseFit;
    int shadowMapWidth = 0;
    int shadowMapHeight = 0;
    bool isCube = false;
    int shadowResolutionShift = 0;
    int customResolution = 0;
    float shadowNearPlaneOffset = 0.0f;
    int renderTextureFormat = 3;
    // Stable-fit projection only.
    Matrix4x4f cameraProjection = Matrix4x4f::identity;
    Matrix4x4f cameraToWorld = Matrix4x4f::identity;
    // The casters that touch the camera frustum.
    MinMaxAABB frustumCasterBounds;
    ShadowJobData jobData;
    dynamic_array<ShadowCasterData> casters;
    dynamic_array<ShadowCasterPartData> casterParts;
    float lightRange = 0.0f;
    int lightShadowType = 0;
    float shadowBias = 0.0f;
    float shadowNormalBias = 0.0f;
    float shadowNearPlane = 0.0f;
    int lightType = 0;
    Vector3f lightPosition = Vector3f(0, 0, 0);
    Vector3f lightForward = Vector3f(0, 0, 1);
    RenderNodeQueue renderNodeQueue;
    // Zero beyond the cascade count.
    Matrix4x4f worldToShadowMatrices[kMaxShadowCascades];
    JobFence prepareFence;
    ShadowCascadeInfo cascades[kMaxShadowCascades];
    // Centre and squared radius.
    Vector4f splitSpheres[kMaxShadowCascades];
    int cascadeColumns = 1;
    int cascadeRows = 1;
    int cascadeTileWidth = 0;
    int cascadeTileHeight = 0;
    int cascadesSetUp = 0;
    int cascadeCount = 1;
    float splitDistances[kMaxShadowCascades + 1] = {};
    float splitFractions[kMaxShadowCascades + 1] = {};
    // Point faces, then the spot light's view, projection and world-to-shadow.
    Matrix4x4f faceViewMatrices[6];
    Matrix4x4f faceProjMatrices[6];
    Matrix4x4f spotViewMatrix = Matrix4x4f::identity;
    Matrix4x4f spotProjMatrix = Matrix4x4f::identity;
    Matrix4x4f spotWorldToShadow = Matrix4x4f::identity;
    Vector3f faceDirections[6];
    bool useCascadedShadowMaps = false;
    bool hasShadows = false;
    bool hasSoftShadows = false;
    bool usesReverseZ = false;
    int qualityShadows = 0;
    float qualityShadowDistance = 0.0f;
};

// With `requirePositiveDistance` also false for a shadow distance of 0.
bool ShouldUseShadows(bool requirePositiveDistance);
bool CheckPlatformSupportsShadows();
bool GetSoftShadowsEnabled(bool buildHasShadows, bool buildHasSoftShadows, int qualityShadows, float shadowDistance);

void SetShadowsKeywords(ShaderPassContext& pass, int lightType, int shadowType, int shadowProjection,
                        bool screenSpace, bool softShadows);
void SetNoShadowsKeywords(ShaderPassContext& pass);
// Run by the ordered clean-up: forgets the screen-space shadow material, which
// goes with the other objects.
void CleanupShadows(void*);

int GetMaxShadowMapSize(int lightType, int customResolution, int resolutionShift);
// `rectSize`: the light's screen rectangle as fractions of the view.
int CalculateShadowMapSize(const ShadowJobData& jobData, int lightType, const Vector2f& rectSize, int resolutionShift,
                           int customResolution);

// A header holding one reference for the caller, or null when the light
// gets no shadow map; the caller passes it to RenderShadowMaps and releases it.
ShadowMapJobHeader* PrepareShadowMaps(const CullResults& results, const ActiveLight& light,
                                      MinMaxAABB* casterBounds);

void SetCascadedShadowShaderParams(const Matrix4x4f* worldToShadow, int cascadeCount, const float* splitDistances,
                                   const Vector4f* splitSpheres, ShaderPassContext& pass);
void CalculateLightShadowFade(const Camera& camera, float shadowStrength, float shadowDistance, float fadeRadius,
                              Vector4f& outFade);
void CalculateLightShadowCenterAndType(const ShadowJobData& jobData, Vector4f& outCenterAndType,
                                       float& outShadowDistance, float& outFadeRadius);
