// What a camera answers the material, render-texture and grab-pass layers
// about itself and the camera being rendered, installed at start-up.
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraStack.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Graphics/ScriptableRenderLoop/ScriptableRenderContext.h"
#include "Runtime/Shaders/CameraQueries.h"

namespace
{
// Null when there is no render manager, so callers have to test the result.
Camera* CurrentCamera()
{
    RenderManager* manager = GetRenderManagerPtr();
    return manager != nullptr ? manager->GetCurrentCameraPtr() : nullptr;
}

CameraStackRenderingState* CurrentStackState()
{
    RenderManager* manager = GetRenderManagerPtr();
    return manager != nullptr ? manager->GetCurrentCameraStackState() : nullptr;
}

bool UsesStereoTarget(const Camera& camera, int* width, int* height)
{
    // No VR device: never a stereo target, whose size would otherwise be asked.
    (void)width;
    (void)height;
    return camera.UsesStereoRenderTarget();
}

// Type 1 is the active texture, type 2 the current camera's present target. Other types go to the
// stack being rendered, and without one the answer is null.
RenderTexture* BuiltinRenderTexture(int type)
{
    Camera* camera = CurrentCamera();
    switch (type)
    {
        case 1: return RenderTexture::GetActive(0);
        case 2: return camera != nullptr ? camera->GetCurrentTargetTexture() : nullptr;
        default:
        {
            // The stack's texture of that type once something made it (the
            // depth textures come with the depth passes).
            CameraStackRenderingState* state = CurrentStackState();
            return state != nullptr ? state->GetBuiltinRT(type) : nullptr;
        }
    }
}

RenderTexture* StackTargetTexture()
{
    CameraStackRenderingState* state = CurrentStackState();
    return state != nullptr ? state->GetTargetTexture() : nullptr;
}

void UpdateStackTargetTexture(RenderTexture* texture)
{
    // Outside a stack's rendering there is nothing to update, and the texture is ignored.
    if (CameraStackRenderingState* state = CurrentStackState())
        state->UpdateCameraTargetTexture(texture);
}

void RenderTextureDestroyed(RenderTexture* texture)
{
    if (texture == nullptr)
        return;
    // The cameras that name it; the notice reaches each by its target's identifier.
    dynamic_array<int32_t> ids(kMemTempAlloc);
    // Collects the identifiers first and sends the notices afterwards, so nothing a notice does to
    // the cameras or their targets can disturb this walk. A camera whose target identifier is 0 is
    // left out. Two cameras that share the texture add the same identifier twice, and the notice
    // then goes out twice.
    for (Camera* camera : Camera::GetAllCameras())
        if (camera->GetTargetTextureInstanceID() != 0 &&
            (camera->GetTargetTexture() == texture || camera->GetCurrentTargetTexture() == texture))
            ids.push_back(camera->GetTargetTextureInstanceID());
    for (int32_t id : ids)
        Camera::OnRenderTextureDestroyed(texture, id);
}
} // namespace

// Starts from a copy of the present hooks, so entries that are not assigned here keep their value.
// The copy has no effect until SetCameraQueryHooks takes it at the end.
void InstallCameraQueryAnswers()
{
    CameraQueryHooks hooks = GetCameraQueryHooks();
    hooks.getCurrentCamera = &CurrentCamera;
    hooks.getHDR = [](const Camera& camera) { return camera.GetHDR(); };
    // The hook deals in plain int, so the colour format is converted here, as the rendering path
    // is further down.
    hooks.getRenderTextureColorFormat = [](bool hdr) { return int(GetRenderTextureColorFormat(hdr, false, true)); };
    hooks.allowDynamicResolution = [](const Camera& camera) { return camera.GetAllowDynamicResolution(); };
    // Fixes the scaled argument to true, so callers of this hook get the size after dynamic
    // scaling.
    hooks.getScreenViewportRectInt = [](const Camera& camera) { return camera.GetScreenViewportRectInt(true); };
    hooks.getCameraRect = [](const Camera& camera, bool pixels, bool scaled) { return camera.GetCameraRect(pixels, scaled); };
    hooks.getRenderRectangle = [](const Camera& camera) { return camera.GetRenderRectangle(); };
    hooks.usesStereoRenderTarget = &UsesStereoTarget;
    hooks.calculateRenderingPath = [](const Camera& camera) { return int(camera.CalculateRenderingPath()); };
    hooks.getBuiltinRenderTexture = &BuiltinRenderTexture;
    hooks.getStackTargetTexture = &StackTargetTexture;
    hooks.updateStackTargetTexture = &UpdateStackTargetTexture;
    hooks.onRenderSurfaceDestroyed = &Camera::OnRenderSurfaceDestroyed;
    hooks.onRenderTextureDestroyed = &RenderTextureDestroyed;
    hooks.getRenderPipelineDefaultMaterial = [] { return ScriptableRenderPipeline::GetDefaultMaterial(0); };
    // Has to stay last: an assignment to the local copy after this call would be lost.
    SetCameraQueryHooks(hooks);
}
