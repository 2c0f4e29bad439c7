#include "Runtime/Camera/CameraStack.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/GraphicsFormat.h"
#include "Runtime/Graphics/GraphicsSettings.h"
#include "Runtime/Misc/QualitySettings.h"

#include <algorithm>
#include <cstring>

bool CameraTargetsAndRect::operator==(const CameraTargetsAndRect& other) const
{
    if (stereo != other.stereo || viewport != other.viewport || targetTexture != other.targetTexture)
        return false;
    for (int i = 0; i < 8; ++i)
        if (colorSurfaces[i].object != other.colorSurfaces[i].object)
            return false;
    return depthSurface.object == other.depthSurface.object;
}

CameraTargetsAndRect GetTargetsFromCamera(const Camera& camera)
{
    CameraTargetsAndRect targets;
    targets.viewport = camera.GetNormalizedViewportRect();
    targets.targetTexture = camera.GetTargetTexture();
    const RenderSurfaceHandle* colors = camera.GetTargetColorBuffers();
    for (int i = 0; i < 8; ++i)
    {
        targets.colorSurfaces[i] = colors[i];
        if (colors[i].object != nullptr && !colors[i].object->backBuffer)
            ++targets.colorSurfaceCount;
    }
    targets.depthSurface = camera.GetTargetDepthBuffer();
    targets.stereo = camera.GetStereoEnabled();
    targets.singlePassStereo = 0;
    return targets;
}

int CalculateDesiredAntiAliasingForStack()
{
    if (!HasRenderTexture(kFormatRGBA8_UNorm, kMSAALevel2x, kFormatSupportExact))
        return 1;
    QualitySettings* quality = GetQualitySettingsPtr();
    const int antiAliasing = quality != nullptr ? quality->GetCurrent().antiAliasing : 1;
    return std::clamp(antiAliasing, 1, 8);
}

void FindCameraStacks(const dynamic_array<PPtr<Camera>>& cameras, std::vector<CameraStack>& out)
{
    out.clear();
    const CameraTargetsAndRect* previous = nullptr;
    for (const PPtr<Camera>& entry : cameras)
    {
        Camera* camera = entry;
        if (camera == nullptr || !camera->GetEnabled())
            continue;
        const CameraTargetsAndRect targets = GetTargetsFromCamera(*camera);
        if (previous == nullptr || targets != *previous)
        {
            out.emplace_back();
            out.back().cameras.set_memory_label(kMemTempAlloc);
        }
        CameraStack& stack = out.back();
        stack.cameras.push_back(PPtr<Camera>(camera));
        const int path = camera->CalculateRenderingPath();
        stack.needsIntermediateTexture = stack.needsIntermediateTexture || camera->GetState().forceIntoRT;
        stack.hdr = stack.hdr || camera->GetHDR();
        stack.deferred = stack.deferred || path == kRenderPathPrePass || path == kRenderPathDeferred;
        stack.msaa = stack.msaa || camera->GetAllowMSAA();
        stack.dynamicResolution = stack.dynamicResolution || camera->GetAllowDynamicResolution();
        stack.targets = targets;
        previous = &stack.targets;
    }
    GraphicsSettings* settings = GetGraphicsSettingsPtr();
    const bool tierHDR = settings != nullptr && settings->GetActiveTierSettings().useHDR;
    for (CameraStack& stack : out)
    {
        if (stack.deferred || CalculateDesiredAntiAliasingForStack() <= 1)
            stack.msaa = false;
        stack.hdr = stack.hdr && tierHDR;
        // No device here resizes render targets dynamically.
        stack.dynamicResolution = false;
    }
}

void CameraStackRenderingState::BeginRenderingStack(const CameraStack& stack, bool firstStack)
{
    m_NeedsIntermediateTexture = stack.needsIntermediateTexture;
    m_HDR = stack.hdr;
    m_Deferred = stack.deferred;
    m_MSAA = stack.msaa;
    m_DynamicResolution = stack.dynamicResolution;
    m_HasCommandBuffers = stack.hasCommandBuffers;
    m_Targets = stack.targets;
    m_FirstStack = firstStack;
    m_FirstCamera = stack.cameras.empty() ? nullptr : static_cast<Camera*>(stack.cameras.front());
    m_LastCamera = stack.cameras.empty() ? nullptr : static_cast<Camera*>(stack.cameras.back());
    m_TargetType = CalculateCameraTargetType();
}

int CameraStackRenderingState::CalculateCameraTargetType() const
{
    if (m_Targets.stereo)
        return kCameraTargetStereoIntermediate;
    if (m_Targets.targetTexture != nullptr)
        return kCameraTargetTexture;
    if (!m_Deferred && m_Targets.colorSurfaceCount > 0)
        return kCameraTargetTexture;
    if (m_NeedsIntermediateTexture || m_HDR || m_Deferred)
        return kCameraTargetIntermediate;
    return m_DynamicResolution ? kCameraTargetIntermediate : kCameraTargetBackBuffer;
}

RenderTexture* CameraStackRenderingState::GetTargetTexture() const
{
    return m_TargetType == kCameraTargetTexture ? m_Targets.targetTexture : nullptr;
}
