#pragma once
// What the camera's render entries share: the single-pass stereo switches and
// the device state saved around a render on demand. Main thread.

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

class Camera;
class CameraStackRenderingState;
class GfxDevice;
class RenderTexture;

// Single-pass stereo needs a VR device; none is part of this player, so the
// flags only switch keywords and the device mode.
void BeginSinglePassStereo(GfxDevice& device, ShaderPassContext& context, int renderFlags);
void EndSinglePassStereo(GfxDevice& device, ShaderPassContext& context, int renderFlags);

struct CameraRenderOldState
{
    RectT<int> viewport{0, 0, 1, 1};
    RectT<int> scissorRect{0, 0, 0, 0};
    PPtr<Camera> camera;
    CameraStackRenderingState* stackState = nullptr;
    RenderTexture* activeTexture = nullptr;
    bool sRGBWrite = false;
    bool scissorEnabled = false;
    Matrix4x4f world, view, projection;
    // The depth textures published when the state was stored, if any: a
    // render on demand publishes its own.
    bool hasDepthTexture = false;
    bool hasDepthNormalsTexture = false;
    ShaderPropertySheet::TextureProperty depthTexture{};
    ShaderPropertySheet::TextureProperty depthNormalsTexture{};
};

void StoreRenderState(CameraRenderOldState& state, const ShaderPassContext& context);
// The saved camera, when it still exists, sets its own matrices and values up again.
void RestoreRenderState(CameraRenderOldState& state, ShaderPassContext& context);
