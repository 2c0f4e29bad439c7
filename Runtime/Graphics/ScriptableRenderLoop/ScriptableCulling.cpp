/*
 * Fills one snapshot of a camera for culling: flags, matrices, basis vectors and frustum planes.
 * The camera's own culling parameters come first, because later steps read their position and
 * field of view and overwrite their masks. The projection is then tested for a plain perspective
 * shape; if it fails, an implicit projection replaces it for culling alone. The planes are built
 * last from the chosen matrix, with a far distance that depends on whether a render pipeline asset
 * is in use.
 */
#include "Runtime/Graphics/ScriptableRenderLoop/ScriptableCulling.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Geometry/BoundingUtils.h"
#include "Runtime/Graphics/GraphicsSettings.h"
#include "Runtime/Math/MatrixVectorUnit.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/SceneManager/VorlaScene.h"
#include "Runtime/Transform/Transform.h"

#include <algorithm>
#include <cmath>

namespace
{
Vector3f NormalizeOrZero(const Vector3f& v)
{
    const float length = Magnitude(v);
    // Vectors too short to divide by reliably become zero, so callers may receive a zero
    // direction.
    return length > 1e-5f ? v / length : Vector3f(0, 0, 0);
}

Matrix4x4f Multiply(const Matrix4x4f& a, const Matrix4x4f& b)
{
    Matrix4x4f out;
    MultiplyMatrices4x4_NEON(a.m_Data, b.m_Data, out.m_Data);
    return out;
}

bool RenderPipelineAssetResolves()
{
    GraphicsSettings* settings = GetGraphicsSettingsPtr();
    // False as well when an asset is set but its ID no longer leads to an object.
    return settings != nullptr && InstanceIDToObject(settings->GetRenderPipeline()) != nullptr;
}

// Whether the far corners lie on the rays from the camera through the near
// corners, as for a plain perspective frustum with its apex at the camera.
bool FrustumCornersFollowTheApex(const Matrix4x4f& clipToWorld, const Vector3f& apex, float ratio)
{
    Vector3f corners[8];
    GetFrustumPoints(clipToWorld, corners);
    for (int i = 0; i < 4; ++i)
    {
        const Vector3f& nearCorner = corners[i];
        const Vector3f& farCorner = corners[i + 4];
        // Scaling by far / near should carry a near corner onto its far corner. In an orthographic
        // view with near 1 and far 100, the corner (5, 5, 1) lands on (500, 500, 100) instead of
        // (5, 5, 100), so the test fails.
        const Vector3f error = apex + (nearCorner - apex) * ratio - farCorner;
        const float edge = SqrMagnitude(farCorner - nearCorner);
        // Both sides are squared, so 0.01 allows an error of 10% of the edge length. The negated
        // form makes NaN fail too.
        if (!(SqrMagnitude(error) <= 0.01f * edge))
            return false;
    }
    return true;
}
} // namespace

bool GetScriptableCullingParameters(Camera& camera, bool stereoSingleCullRequested, ScriptableCullingParameters& out)
{
    if (!camera.IsValidToRender())
        return false;
    const bool occlusionCulling = camera.GetOcclusionCulling();
    // Single-pass stereo culling needs a VR device's combined matrices; with
    // none registered the camera is never stereo-enabled.
    const bool stereo = stereoSingleCullRequested && camera.GetStereoSingleCullEnabled();

    camera.CalculateCullingParameters(out.cullingParameters);
    out.shadowDistance = camera.GetFar();
    // Plain assignment drops flags left in a reused structure; the optional ones are added after
    // it.
    out.cullingFlags = kCullFlagNeedsLighting;
    out.extraFlags = 0;
    GetCoreCameraValues(camera, out.coreCameraValues);
    if (occlusionCulling)
        out.cullingFlags |= kCullFlagOcclusionCull;
    if (stereo)
        out.cullingFlags |= kCullFlagStereo;
    out.cullingParameters.cullingMask = camera.GetCullingMask();
    out.cullingParameters.sceneMask = kDefaultSceneMask;
    out.pixelRect = camera.GetCameraRect(true, true);
    const Matrix4x4f cameraToWorld = camera.GetCameraToWorldMatrix();
    out.viewDirection = -NormalizeOrZero(cameraToWorld.GetAxisZ());
    out.projectionNear = camera.GetProjectionNear();
    out.projectionFar = camera.GetProjectionFar();
    out.cameraNear = camera.GetNear();
    out.cameraFar = camera.GetFar();
    out.cameraAspect = camera.GetAspect();
    out.worldToCamera = camera.GetWorldToCameraMatrix();
    out.worldToClip = camera.GetWorldToClipMatrix();
    InvertMatrix4x4_Full(out.worldToCamera, out.cameraToWorld);
    InvertMatrix4x4_Full(out.worldToClip, out.clipToWorld);

    // Without a Transform the basis and Euler angles keep the values the caller passed in.
    if (Transform* transform = camera.GetGameObject().QueryComponent<Transform>())
    {
        Vector3f up = transform->InverseTransformDirection(Vector3f(0, 1, 0));
        // Dropping local z projects world up onto the view plane, which takes out the camera's
        // roll. Looking straight up or down leaves nothing, and then both up and right become
        // zero.
        up.z = 0.0f;
        out.up = NormalizeOrZero(transform->TransformDirection(up));
        // Needs up to be set first. For an unrotated camera, (0, 0, -1) x (0, 1, 0) = (1, 0, 0).
        out.right = NormalizeOrZero(Cross(transform->TransformDirection(Vector3f(0, 0, -1)), out.up));
        out.forward = transform->TransformDirection(Vector3f(0, 0, 1));
        out.eulerAngles = QuaternionToEuler(transform->GetRotation(), math::RotationOrder(4));
    }
    out.velocity = camera.GetVelocity();
    out.farPlaneWorldSpaceLength = camera.CalculateFarPlaneWorldSpaceLength();

    const float fov = out.cullingParameters.lodParameters.fieldOfView;
    out.cullingWorldToClip = out.worldToClip;
    if (!FrustumCornersFollowTheApex(out.clipToWorld, out.cullingParameters.position, out.projectionFar / out.projectionNear))
    {
        Matrix4x4f projection;
        camera.GetImplicitProjectionMatrix(out.cameraNear, out.cameraFar, fov, out.cameraAspect, projection);
        out.cullingWorldToClip = Multiply(projection, out.worldToCamera);
        // From here clipToWorld is the inverse of cullingWorldToClip and no longer of worldToClip,
        // which keeps the camera's real projection.
        InvertMatrix4x4_Full(out.cullingWorldToClip, out.clipToWorld);
    }
    // Uses the projection's near and far, unlike the fallback above, which takes the camera's.
    camera.GetImplicitProjectionMatrix(out.projectionNear, out.projectionFar, fov, out.cameraAspect, out.implicitProjection);

    float farDistance = out.shadowDistance;
    if (!RenderPipelineAssetResolves())
    {
        // Camera far 1000 with a quality distance of 150 gives 150; with a pipeline asset it stays
        // 1000. The stored shadowDistance is unchanged either way.
        if (QualitySettings* quality = GetQualitySettingsPtr())
            farDistance = std::min(out.shadowDistance, quality->GetShadowDistanceForRendering());
    }
    // Has to follow the projection choice above, as the planes are taken from cullingWorldToClip.
    camera.CalculateFrustumPlanes(out.shadowCullPlanes, out.cullingWorldToClip, farDistance, out.baseFarDistance, true);
    std::copy(out.shadowCullPlanes, out.shadowCullPlanes + 6, out.cameraCullPlanes);
    std::copy(camera.GetLayerCullDistances(), camera.GetLayerCullDistances() + kNumLayers, out.layerCullDistances);
    out.layerCullSpherical = camera.GetLayerCullSpherical() ? 1 : 0;
    // Copied whether or not the stereo flag was set, so readers should go by kCullFlagStereo.
    for (int eye = 0; eye < 2; ++eye)
        out.stereoWorldToClip[eye] = camera.GetState().stereoWorldToClipMatrices[eye];
    out.cameraType = camera.GetCameraType();
    // A camera tied to a scene replaces the default mask set earlier with that scene's own.
    if (VorlaScene* scene = camera.GetScene())
        out.cullingParameters.sceneMask = scene->GetSceneCullingMask();
    return true;
}
