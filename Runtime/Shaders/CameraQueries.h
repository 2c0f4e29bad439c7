#pragma once
// What materials, grab passes, render textures and the temporary pool ask of
// the cameras and the render loop. The camera code lives above these
// libraries and installs its answers at start-up; with a null member there
// is no camera rendering: queries answer null, false or an empty rectangle
// and notices are dropped. Main thread.

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Math/Rect.h"

class Camera;
class Material;
class RenderTexture;

struct CameraQueryHooks
{
    // The camera being rendered, or null.
    Camera* (*getCurrentCamera)();
    bool (*getHDR)(const Camera& camera);
    // The colour format of the camera's render textures for an HDR setting
    // (the tier's HDR mode and the device's formats decide); 7 without it.
    int (*getRenderTextureColorFormat)(bool hdr);
    bool (*allowDynamicResolution)(const Camera& camera);
    // Its viewport in pixels.
    RectT<int> (*getScreenViewportRectInt)(const Camera& camera);
    Rectf (*getCameraRect)(const Camera& camera, bool pixelCoordinates, bool scaled);
    Rectf (*getRenderRectangle)(const Camera& camera);
    // The stereo target's size when the camera renders into one.
    bool (*usesStereoRenderTarget)(const Camera& camera, int* width, int* height);
    // 1 forward, 2 legacy deferred, 3 deferred shading.
    int (*calculateRenderingPath)(const Camera& camera);

    // Type 1 the active render texture, 2 to 4 the camera's target, depth
    // and depth-normals textures, others from the stack being rendered.
    RenderTexture* (*getBuiltinRenderTexture)(int type);
    RenderTexture* (*getStackTargetTexture)();
    void (*updateStackTargetTexture)(RenderTexture* texture);

    // A render texture's surface or the whole texture is going away.
    void (*onRenderSurfaceDestroyed)(RenderSurfaceHandle surface, RenderTexture* texture);
    void (*onRenderTextureDestroyed)(RenderTexture* texture);

    // The active render pipeline's default material, or null.
    Material* (*getRenderPipelineDefaultMaterial)();
};
void SetCameraQueryHooks(const CameraQueryHooks& hooks);
const CameraQueryHooks& GetCameraQueryHooks();

// The current camera, or null without one.
Camera* GetCurrentCameraPtr();
Material* GetRenderPipelineDefaultMaterial();
