#pragma once
// Shadow caster culling of one camera cull: the camera values every shadow
// step reads, the caster-cull planes of a light, the per-light caster jobs
// and the cascades each caster is drawn into. Scheduling runs on the main
// thread (or the cull's light job); the caster tests run on job workers.

#include "Runtime/Camera/CullingParameters.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Geometry/Plane.h"
#include "Runtime/Graphics/LODParameters.h"
#include "Runtime/Jobs/JobFence.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Shaders/ShaderTags.h"

#include <cstdint>

class Shader;
struct ActiveLight;
struct CullResults;
struct ScriptableCullingParameters;
struct SharedLightData;
struct ShadowCasterData;
struct ShadowCascadeInfo;

struct ShaderReplaceData
{
    Shader* replacementShader = nullptr;
    ShaderTagID replacementTagID;
};

enum ShadowProjection : int32_t
{
    kShadowProjCloseFit = 0,
    kShadowProjStableFit = 1,
};

// The camera as the light, caster and shadow map steps see it; copied by
// value into each shadow map job. Planes are left, right, bottom, top, near,
// far, pointing inwards.
struct ShadowJobData
{
    Matrix4x4f cameraToWorld = Matrix4x4f::identity;
    Matrix4x4f clipToWorld = Matrix4x4f::identity;
    // Without an oblique near plane.
    Matrix4x4f nonObliqueWorldToClip = Matrix4x4f::identity;
    Matrix4x4f nonObliqueClipToWorld = Matrix4x4f::identity;
    Matrix4x4f worldToClip = Matrix4x4f::identity;
    Matrix4x4f lodCullingMatrix = Matrix4x4f::identity;
    Matrix4x4f eyeWorldToClip[2] = {Matrix4x4f::identity, Matrix4x4f::identity};
    bool stereo = false;
    uint32_t cullingMask = 0;
    Vector3f cameraPosition = Vector3f(0, 0, 0);
    Vector3f viewDirection = Vector3f(0, 0, 1);
    float cameraPixelWidth = 0.0f;
    float cameraPixelHeight = 0.0f;
    bool isOrthographic = false;
    LODParameters lodParameters = {};
    Plane cameraCullPlanes[6] = {};
    // The camera frustum with its far plane at the shadow distance.
    Plane shadowCullPlanes[6] = {};
    // Stable-fit projection only; otherwise the radius is 1e15 and the flag off.
    bool useSphereCulling = false;
    Vector3f shadowCullCenter = Vector3f(0, 0, 0);
    float shadowCullRadius = 0.0f;
    float shadowCullInnerSquareRadius = 0.0f;
    // Without sphere culling one plane at the shadow distance bounds the range.
    Plane shadowCullPlane = Plane(Vector3f(0, 0, 0), 0.0f);
    float shadowDistance = 0.0f;
    int shadowProjection = kShadowProjCloseFit;
    float projectionNear = 0.0f;
    float projectionFar = 0.0f;
    // Camera near and far.
    float nearDistance = 0.0f;
    float farDistance = 0.0f;
    float fieldOfView = 0.0f;
    float aspect = 1.0f;
    // shadowDistance / projectionFar.
    float shadowFarRatio = 1.0f;
    float layerCullDistances[kNumLayers] = {};
    bool layerCullSpherical = false;
    // Planar layer distances: a box stays while it reaches (normal, distance + layer distance).
    Plane layerCullPlane = Plane(Vector3f(0, 0, 0), 0.0f);
    ShaderReplaceData shaderReplaceData;
};

// One per camera cull, owned by its CullResults; a job copies the base only,
// so that it never reads the cull results.
struct ShadowCullData : ShadowJobData
{
    const SceneCullingParameters* sceneCullParameters = nullptr;
};

constexpr int kMaxShadowCasterCullPlanes = 10;

struct ShadowCasterCull
{
    Plane planes[kMaxShadowCasterCullPlanes];
    int planeCount = 0;
};

// One shadow-casting light of a cull. The outputs and the bounds are valid
// once `fence` completes; the private parameters hold the caster-cull planes.
struct ShadowedLight
{
    int32_t lightIndex = -1;
    MinMaxAABB* casterBounds = nullptr;
    CullingOutput visibleCasters;
    JobFence fence;
    SceneCullingParameters cullingParameters;
};

// Frees the light's outputs and bounds; the fence must be complete.
void DestroyShadowedLight(ShadowedLight& light);

void SetupShadowCullData(const ScriptableCullingParameters& scriptable, const ShaderReplaceData& shaderReplace,
                         const SceneCullingParameters* sceneParameters, float shadowDistance, int shadowProjection,
                         ShadowCullData& out);

// Caster culling of the first `lightCount` shadowed lights (the directional ones).
void CullDirectionalShadowCasters(int lightCount, const SceneCullingParameters& parameters, CullResults& results);
// Caster culling of the shadowed lights [first, end) (spot and point).
void CullLocalLightShadowCasters(int first, int end, bool useShadowmask, CullResults& results);

void PrepareParametersCullShadowCasters(const ActiveLight& light, const ShadowCullData& cullData,
                                        SceneCullingParameters& parameters, ShadowedLight& shadowed);

// `excludes`: per input plane, left out of the output and of every edge.
void CalculateShadowCasterCull(bool orthographic, const Plane planes[6], const Matrix4x4f& clipToWorld,
                               const Vector3f& eyePosition, float nearFraction, float farFraction, int lightType,
                               const Vector3f& lightVector, ShadowCasterCull& out, const bool excludes[6]);

// Sets each caster's cascade mask (bit i: drawn into cascade i).
void CullDirectionalCascades(ShadowCasterData* casters, int casterCount, const ShadowCascadeInfo* cascades,
                             int cascadeCount, const Matrix4x4f& lightMatrix, const Vector3f& lightDirection,
                             const ShadowJobData& jobData, int shadowProjection);

float GetShadowVolumeLengthFromCasterAndFrustumAndLightDir(const Vector3f& lightDirection, const Vector3f& center,
                                                           float radius, const Plane planes[6]);
bool IsCapsuleInsideSphere(const Vector3f& capsuleStart, const Vector3f& capsuleEnd, float capsuleRadius,
                           const Vector3f& sphereCenter, float sphereRadius);
// Null destination: nothing; count 0 leaves it as it was.
void CombineOutputShadowCasterBounds(const MinMaxAABB* boxes, int count, MinMaxAABB* destination);
bool ShouldExcludeLightmappedShadowCasters(const SharedLightData& light, bool useShadowmask);
