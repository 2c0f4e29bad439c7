#include "Runtime/Camera/RenderLoops/ImageFilterBlit.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraStack.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/ImageFilters.h"
#include "Runtime/Graphics/RenderTexture.h"

namespace
{
void GetSurfaces(RenderTexture* texture, RenderSurfaceHandle& color, RenderSurfaceHandle& depth)
{
    if (texture != nullptr)
    {
        color = texture->GetColorSurfaceHandle();
        depth = texture->GetDepthSurfaceHandle();
        return;
    }
    GfxDevice& device = GetGfxDevice();
    color = RenderSurfaceHandle(device.GetBackBufferColorSurface());
    depth = RenderSurfaceHandle(device.GetBackBufferDepthSurface());
}

// Multisampled targets are read through their resolved buffer.
void SetSurfaceUseResolvedBuffer(RenderTexture* texture, bool resolved)
{
    RenderSurfaceHandle color, depth;
    GetSurfaces(texture, color, depth);
    if (!color.IsValid() || color.object->samples < 2)
        return;
    GfxDevice& device = GetGfxDevice();
    device.SetSurfaceFlags(color, resolved ? 4u : 0u);
    if (depth.IsValid())
        device.SetSurfaceFlags(depth, resolved ? 4u : 0u);
}

// The destination is overwritten whole: its old contents need not be kept.
void DiscardTarget(RenderTexture* texture)
{
    if (texture != nullptr && !texture->Create())
        return;
    RenderSurfaceHandle color, depth;
    GetSurfaces(texture, color, depth);
    GfxDevice& device = GetGfxDevice();
    if (color.IsValid() && !color.object->backBuffer)
        device.DiscardContents(color);
    device.IgnoreNextUnresolveOnRS(depth);
}
} // namespace

void BlitImageFilterChain(ShaderPassContext& context, RenderTexture* source, RenderTexture* destination,
                          const CameraStackRenderingState& state)
{
    if (GetGraphicsCaps().npotRenderTextureSupport == 0 || source == destination)
        return;
    SetSurfaceUseResolvedBuffer(destination, true);
    DiscardTarget(destination);
    const int slice = destination != nullptr && destination->GetDimension() == kTexDim2DArray ? -1 : 0;
    GfxDevice& device = GetGfxDevice();
    const RectT<int> viewport = device.GetViewport();
    bool keepViewport = false;
    if (destination != nullptr && state.IsRenderingLastCamera() && state.GetCurrentCamera() != nullptr)
    {
        device.SetViewport(state.GetCurrentCamera()->GetScreenViewportRectInt(true));
        keepViewport = true;
    }
    ImageFilters::Blit(context, source, destination, slice, Vector2f(1, 1), Vector2f(0, 0), keepViewport);
    device.SetViewport(viewport);
}
