#pragma once
// What cameras ask of code that is not part of the camera layer yet: the
// render loop behind Camera::Render, the renderer scene, the render textures
// of the texture layer and the materials of the material layer. Each owner
// installs its members at start-up; with a null member the camera renders
// nothing, culls an empty scene and has no render-texture target.
// Main thread.

#include <cstdint>

class Camera;
class Material;
class RenderTexture;
class Shader;
struct CullResults;
struct ShaderPassContext;
struct RendererCullData;

struct CameraRenderHooks
{
    // The renderer scene: queued changes applied around each camera, the
    // renderer update step, and its lists for culling (static, dynamic and
    // scene intermediate renderers into out[0..2]).
    void (*beginCameraRender)();
    void (*applyPendingAddRemoveNodes)();
    void (*updateAllRenderers)();
    void (*getRendererCullData)(RendererCullData* out);
    // The renderer scene's visibility update when a cull is ready.
    void (*cullingOutputReady)(CullResults& results);

    // The render texture of an instance ID, null when it is none.
    RenderTexture* (*resolveRenderTexture)(int32_t instanceID);
    // The material layer: a built-in feature's material slot on a shader
    // (created with hide flags 61, or switched to the shader), and the
    // warm-up of a shader variant collection by instance ID.
    void (*createMaterialIfNeeded)(Material** slot, Shader& shader);
    void (*warmupShaderVariantCollection)(int32_t instanceID);

    // The realtime-GI debug overlay, installed by its manager; after a
    // camera's post-render callbacks.
    void (*renderGIOverlays)();

    // The legacy GUI layer on the camera's game object, installed by the
    // immediate-mode GUI: draws its elements when the layer is enabled.
    void (*renderGUILayer)(Camera& camera, ShaderPassContext& context);
};

void SetCameraRenderHooks(const CameraRenderHooks& hooks);
const CameraRenderHooks& GetCameraRenderHooks();
