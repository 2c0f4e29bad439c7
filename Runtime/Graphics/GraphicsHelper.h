#pragma once
// Clears of the current render target (through the device, or by drawing a
// quad when the device cannot clear the region), screen quads built and
// drawn through the dynamic vertex buffer, render-target binding with the
// surfaces' pending actions, and (from the shader layer) prepared parameters.
// Main thread (the thread that drives the device).

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Shaders/ShaderParameterBuffer.h"

class GfxDevice;
class Shader;
class DefaultMeshVertexFormat;
struct DynamicVBOChunkHandle;
struct ShaderPassContext;

namespace GraphicsHelper
{
// Position and texture coordinate 0: 20-byte vertices.
extern DefaultMeshVertexFormat gQuadVertexFormat;

// What the current device can clear by itself; a back end sets these when it
// is made.
struct ClearCaps
{
    // A viewport smaller than the target; false: such clears draw a quad.
    bool partialViewport = true;
    // Every clear draws a quad.
    bool forceQuad = false;
};
ClearCaps& GetClearCaps();

void Clear(GfxClearFlags flags, const ColorRGBAf& color, float depth, uint32_t stencil, ShaderPassContext& context);
// Draws pass flags & 7 of the screen-clear shader over the viewport; depth and
// stencil are the pass's to write. Nothing without a clear shader of 8 passes.
void ClearByDrawingQuad(GfxClearFlags flags, const ColorRGBAf& color, float depth, uint32_t stencil,
                        ShaderPassContext& context);
// The same with the clear shader given.
void ClearByDrawingQuadWithShader(Shader* clearShader, GfxClearFlags flags, const ColorRGBAf& color,
                                  ShaderPassContext& context);

// Four vertices of the unit square at z 0.1 with the rectangle's texture
// coordinates (v flipped when asked); false when no chunk is available.
bool CreateQuadChunk(GfxDevice& device, bool flipV, const RectT<float>& uvRect, DynamicVBOChunkHandle* chunk);
void RenderQuadChunk(GfxDevice& device, ShaderChannelMask channels, const DynamicVBOChunkHandle& chunk);

// Binds up to eight colour surfaces (the count clamped to 0..8) and the depth
// surface (null: none). Each surface's pending load and store actions move
// into the binding and are cleared on the surface, so they apply once.
void SetRenderTargets(GfxDevice& device, int colorCount, const RenderSurfaceHandle* colors,
                      RenderSurfaceHandle depth, int mipLevel, int cubemapFace, int depthSlice, uint32_t flags);
} // namespace GraphicsHelper
