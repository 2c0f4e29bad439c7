#pragma once
// The camera snapshot every camera cull starts from, built-in or scripted:
// its culling parameters, matrices, basis and the plane arrays the shadow
// set-up and the culling callbacks read. Main thread.

#include "Runtime/Camera/CameraCullingParameters.h"
#include "Runtime/Camera/CullingParameters.h"
#include "Runtime/Math/Rect.h"

class Camera;

struct ScriptableCullingParameters
{
    CullingParameters cullingParameters;
    float shadowDistance = 0.0f;
    uint32_t cullingFlags = 0;
    int32_t extraFlags = 0;
    Rectf pixelRect;
    Vector3f viewDirection = Vector3f(0, 0, 0);
    float projectionNear = 0.0f;
    float projectionFar = 0.0f;
    float cameraNear = 0.0f;
    float cameraFar = 0.0f;
    float cameraAspect = 0.0f;
    Matrix4x4f cameraToWorld = Matrix4x4f::identity;
    Matrix4x4f worldToClip = Matrix4x4f::identity;
    Matrix4x4f clipToWorld = Matrix4x4f::identity;
    Matrix4x4f cullingWorldToClip = Matrix4x4f::identity;
    Matrix4x4f implicitProjection = Matrix4x4f::identity;
    Matrix4x4f stereoWorldToClip[2] = {Matrix4x4f::identity, Matrix4x4f::identity};
    Matrix4x4f worldToCamera = Matrix4x4f::identity;
    Vector3f up = Vector3f(0, 0, 0);
    Vector3f right = Vector3f(0, 0, 0);
    Vector3f forward = Vector3f(0, 0, 0);
    Vector3f eulerAngles = Vector3f(0, 0, 0);
    Vector3f velocity = Vector3f(0, 0, 0);
    float farPlaneWorldSpaceLength = 0.0f;
    Plane shadowCullPlanes[6] = {};
    Plane cameraCullPlanes[6] = {};
    float baseFarDistance = 0.0f;
    float layerCullDistances[kNumLayers] = {};
    int32_t layerCullSpherical = 0;
    CoreCameraValues coreCameraValues;
    int32_t cameraType = 0;
    Matrix4x4f stereoCombinedWorldToCamera = Matrix4x4f::identity;
    Matrix4x4f stereoCombinedProjection = Matrix4x4f::identity;
    int32_t stereoCombinedExtra = 0;
};

// False, with nothing written, when the camera is not valid to render.
bool GetScriptableCullingParameters(Camera& camera, bool stereoSingleCullRequested, ScriptableCullingParameters& out);
