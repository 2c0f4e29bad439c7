#pragma once
// The small value types camera culling and rendering pass around.

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Shaders/ShaderTags.h"

#include <cstdint>

class Camera;
class Shader;

// The input of one cull.
struct CameraCullingParameters
{
    Camera* camera = nullptr;
    Shader* replacementShader = nullptr;
    ShaderTagID replacementTag;
    uint32_t cullFlags = 0;
    uint64_t occlusionGate = 0;
    uint32_t occlusionQueryFlags = 0;
};

// What renderer-array and LOD preparation need of the camera.
struct CoreCameraValues
{
    uint32_t cullFlags = 0;
    uint32_t cullingMask = 0;
    int32_t cameraInstanceID = 0;
    int32_t renderImmediateObjects = 0;
};

void GetCoreCameraValues(const Camera& camera, CoreCameraValues& out);

struct CameraRenderingParams
{
    Matrix4x4f worldToCamera;
    Matrix4x4f projection;
    Vector3f worldPosition;
};
