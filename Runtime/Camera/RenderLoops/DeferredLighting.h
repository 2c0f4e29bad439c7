#pragma once
// One light drawn over a G-buffer: its keywords and properties, its shadow
// map (rendered now or taken from the camera's cache), the stencil marking
// of its volume and its geometry (a sphere, a pyramid or screen quads) under
// the stencil and depth states that limit it to lit pixels. Main thread.

#include "Runtime/Camera/RenderLoops/DeferredRenderLoop.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"

class Camera;
class Material;
struct SharedLightData;

struct DeferredLightArgs
{
    RenderLoopContext& context;
    int shadowQuality;
    int shadowProjection;
    // G-buffer 3: the camera target itself in HDR.
    RenderTexture* lightTarget;
    RenderTexture* cameraTarget;
    const DeviceStencilState* disabledStencil;
    Vector4f shadowFade;
    const LightingLayers& layers;
    bool forwardShadowReceivers;
    ShaderPassContext& pass;
    // Invalid: the camera target's.
    RenderSurfaceHandle depthSurface;
    // The deferred light material, or the light pre-pass material.
    Material* lightMaterial;
};

// How a light's volume is drawn.
struct LightVolumeKind
{
    // Spans the view from near to far, or directional: screen quads.
    bool asQuad;
    // Between the planes, realtime, spot or point: marked in stencil first.
    bool marked;
    // Cuts the near plane only: back faces, depth compare greater.
    bool insideNear;
};
LightVolumeKind ClassifyLightVolume(const ActiveLight& light);

// The light pass's stencil state (both faces) and reference.
GfxStencilState DeferredLightStencilState(bool marked, bool mode1, uint32_t layerBits, int& outReference);
// The marking pass flips the volume bit for every face behind the surface.
GfxStencilState StencilMarkingState(uint32_t layerBits);
// The G-buffer and pre-pass base passes write the drawn, lightmap and layer bits.
GfxStencilState GBufferStencilState();
// Stencil off (compare always, keep) around the lights of both light-buffer loops.
GfxStencilState DisabledStencilState();
GfxDepthState DeferredLightDepthState(bool insideNear);
GfxRasterState DeferredLightRasterState(bool insideNear);

// "vorla_WorldToLight" of a point, directional or spot light; false for other types.
bool DeferredWorldToLight(const SharedLightData& light, Matrix4x4f& out);

// A map rendered for one light this frame: whether it goes into the camera's
// cache for the forward objects, and whether what was drawn goes back to the
// pool after the light. The deferred lights cache even when no screen-space
// mask was made (the forward pass then draws the light unshadowed instead of
// rendering its map again); the pre-pass lights cache only a map they have.
struct DeferredShadowCaching
{
    bool store = false;
    bool releaseAfter = false;
};
DeferredShadowCaching DecideDeferredShadowCaching(bool directional, bool forwardShadowReceivers,
                                                  bool cascadedShadowMaps, bool prePass, bool haveMap);

// Into G-buffer 3 (the deferred loop's light buffer).
void RenderLightDeferred(const DeferredLightArgs& args, const LightingContext& light);
// The light pre-pass form: into `lightBuffer`, made by the first call that
// finds none (black in HDR, white otherwise; null when it cannot be made).
void RenderLight(const DeferredLightArgs& args, const LightingContext& light, RenderTexture*& lightBuffer);

// Loads the light meshes not loaded yet; a missing one stays 0.
void InitLightMeshes();
// Point lights draw a sphere, spot lights a pyramid; quads, directional and
// area lights (and a light whose mesh is missing) a quad over the light's
// screen rectangle.
void RenderLightGeom(GfxDevice& device, Camera& camera, const ActiveLight& light, const Vector3f& position,
                     const Matrix4x4f& lightToWorld, bool asQuad, ShaderChannelMask channels);
// One quad over the rectangle (normalized viewport coordinates) at camera depth z,
// each corner's normal the camera-space point under it.
void RenderFullScreenQuad(GfxDevice& device, Camera& camera, ShaderChannelMask channels, const Rectf& rect, float z);
ShaderChannelMask SetRenderStateForStencilMarking(GfxDevice& device, ShaderPassContext& pass, uint32_t layerBits,
                                                  uint32_t referenceBase);
void CleanupRenderStateAfterStencilMarking(GfxDevice& device);
void AssignCookieToMaterial(const SharedLightData& light, Material& material);
