#pragma once
// Cameras that draw one after another onto the same target with the same
// viewport form a stack; the render manager groups its lists into stacks
// every frame and renders each with one stack state. Main thread.

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Math/Rect.h"

#include <vector>

class Camera;
class RenderTexture;

struct CameraTargetsAndRect
{
    Rectf viewport;
    RenderTexture* targetTexture = nullptr;
    RenderSurfaceHandle colorSurfaces[8];
    RenderSurfaceHandle depthSurface;
    int colorSurfaceCount = 0;
    bool stereo = false;
    int singlePassStereo = 0;

    // Stereo, viewport, texture and surfaces; not the counts.
    bool operator==(const CameraTargetsAndRect& other) const;
    bool operator!=(const CameraTargetsAndRect& other) const { return !(*this == other); }
};

CameraTargetsAndRect GetTargetsFromCamera(const Camera& camera);

struct CameraStack
{
    dynamic_array<PPtr<Camera>> cameras;
    CameraTargetsAndRect targets;
    bool needsIntermediateTexture = false;
    bool hdr = false;
    bool deferred = false;
    bool msaa = false;
    bool dynamicResolution = false;
    bool hasCommandBuffers = false;
};

// Neighbouring enabled cameras with equal targets share a stack: A, B, A make three.
void FindCameraStacks(const dynamic_array<PPtr<Camera>>& cameras, std::vector<CameraStack>& out);
// 1 without multisampled render textures, else the quality level's anti-aliasing in 1..8.
int CalculateDesiredAntiAliasingForStack();

enum CameraTargetType
{
    kCameraTargetIntermediate = 0,
    kCameraTargetTexture = 1,
    kCameraTargetBackBuffer = 2,
    kCameraTargetStereoIntermediate = 3,
    kCameraTargetStereoEyeTextures = 4,
    kCameraTargetStereoTextureArray = 5,
};

class CameraStackRenderingState
{
public:
    void BeginRenderingStack(const CameraStack& stack, bool firstStack);
    void SetCurrentCamera(Camera* camera) { m_CurrentCamera = camera; }
    Camera* GetCurrentCamera() const { return m_CurrentCamera; }
    bool IsRenderingLastCamera() const { return m_CurrentCamera == m_LastCamera; }
    void UpdateCameraTargetTexture(RenderTexture* texture) { m_Targets.targetTexture = texture; }
    // The texture the current camera renders into; null for the back buffer.
    RenderTexture* GetTargetTexture() const;
    int GetTargetType() const { return m_TargetType; }
    int CalculateCameraTargetType() const;
    // Stereo hand-over to the VR device; nothing without one.
    void EndStereoRendering() {}
    void ReleaseResources() {}

private:
    int m_TargetType = 0;
    Camera* m_CurrentCamera = nullptr;
    Camera* m_FirstCamera = nullptr;
    Camera* m_LastCamera = nullptr;
    CameraTargetsAndRect m_Targets;
    bool m_NeedsIntermediateTexture = false;
    bool m_HDR = false;
    bool m_Deferred = false;
    bool m_MSAA = false;
    bool m_DynamicResolution = false;
    bool m_FirstStack = false;
    bool m_HasCommandBuffers = false;
};
