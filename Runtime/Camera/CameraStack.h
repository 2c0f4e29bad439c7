#pragma once
// Cameras that draw one after another onto the same target with the same
// viewport form a stack; the render manager groups its lists into stacks
// every frame and renders each with one stack state. Main thread.

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Graphics/RenderTexture.h"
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
// The colour format of the stack's textures.
RenderTextureFormat GetRenderTextureColorFormat(bool hdr, bool deferred, bool skipFormat8);
// Multisampled back buffers are resolved by the platform.
inline bool PlatformSupportsMSAABB()
{
    return true;
}


enum CameraTargetType
{
    kCameraTargetIntermediate = 0,
    kCameraTargetTexture = 1,
    kCameraTargetBackBuffer = 2,
    kCameraTargetStereoIntermediate = 3,
    kCameraTargetStereoEyeTextures = 4,
    kCameraTargetStereoTextureArray = 5,
};

enum { kBuiltinRenderTextureTypeCount = 20 };

class CameraStackRenderingState
{
public:
    CameraStackRenderingState() = default;
    ~CameraStackRenderingState() { ReleaseResources(); }
    CameraStackRenderingState(const CameraStackRenderingState&) = delete;
    CameraStackRenderingState& operator=(const CameraStackRenderingState&) = delete;

    void BeginRenderingStack(const CameraStack& stack, bool firstStack);
    // A camera rendered on its own (standalone renders).
    void BeginRenderingOneCamera(Camera& camera);
    void SetCurrentCamera(Camera* camera) { m_CurrentCamera = camera; }
    Camera* GetCurrentCamera() const { return m_CurrentCamera; }
    bool IsRenderingFirstCamera() const { return m_CurrentCamera == m_FirstCamera; }
    bool IsRenderingLastCamera() const { return m_CurrentCamera == m_LastCamera; }
    void UpdateCameraTargetTexture(RenderTexture* texture) { m_Targets.targetTexture = texture; }
    // The texture the current camera renders into; null for the back buffer.
    // Type 0 allocates the stack's intermediate texture on first use.
    RenderTexture* GetTargetTexture();
    int GetTargetType() const { return m_TargetType; }
    int CalculateCameraTargetType() const;
    // A temporary texture of the stack per built-in type (1: the active
    // texture), made on first request; a failure warns and stays null.
    RenderTexture* GetOrCreateBuiltinRT(int type, int width, int height, DepthBufferFormat depthFormat,
                                        RenderTextureFormat colorFormat, uint32_t flags, int readWrite, int vrUsage,
                                        int antiAliasing);
    // The built-in texture of the type made so far, or null.
    RenderTexture* GetBuiltinRT(int type) const;
    RenderTexture* GetIntermediateTexture() const { return m_Intermediate; }
    // What image filters read from and write to (null: the back buffer): the
    // last camera of a stack rendered through the intermediate texture
    // writes into its own target.
    RenderTexture* GetSrcTextureForImageFilters() { return GetImageEffectTexture(true); }
    RenderTexture* GetDstTextureForImageFilters() { return GetImageEffectTexture(false); }
    // Where the last camera renders after its final image filters.
    RenderTexture* GetAfterFinalCameraTarget() const;
    RenderTextureDesc GetCameraStackTempTextureDesc() const;
    bool IsRenderingToScalableBuffer() const;
    // Stereo hand-over to the VR device; nothing without one.
    void EndStereoRendering() {}
    // Returns the built-in and intermediate textures to the temporary pool.
    void ReleaseResources();

private:
    RenderTexture* GetImageEffectTexture(bool source);

    RenderTexture* m_BuiltinRTs[kBuiltinRenderTextureTypeCount] = {};
    RenderTexture* m_Intermediate = nullptr;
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

// Makes a one-camera stack state current for its lifetime (standalone renders).
class AutoScopedCameraStackRenderingState
{
public:
    explicit AutoScopedCameraStackRenderingState(Camera& camera);
    ~AutoScopedCameraStackRenderingState();
    AutoScopedCameraStackRenderingState(const AutoScopedCameraStackRenderingState&) = delete;
    AutoScopedCameraStackRenderingState& operator=(const AutoScopedCameraStackRenderingState&) = delete;

private:
    Camera* m_PreviousCamera;
    CameraStackRenderingState* m_PreviousState;
    CameraStackRenderingState m_State;
};
