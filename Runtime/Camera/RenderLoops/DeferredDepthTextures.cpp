/*
 * Fills the camera's depth textures in three independent steps, two of which take their texture
 * from the current camera stack's built-in slots. Forward objects are drawn into a depth target
 * the caller supplies, after an optional filter. The resolve step copies the active depth buffer
 * into a slot texture and reports it through its output arguments. The combine step draws a
 * full-screen blit into another slot and publishes the result as shader globals. The first and
 * last steps need g_SharedPassContext and return early while it is null.
 */
#include "Runtime/Camera/RenderLoops/DeferredDepthTextures.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraStack.h"
#include "Runtime/Camera/RenderLoops/DepthPass.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderNode.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/GraphicsHelper.h"
#include "Runtime/Graphics/ImageFilters.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

namespace
{
constexpr int kForwardSubShaderSlot = 2;
constexpr int kDeferredDepthBuiltinType = 5;
constexpr int kPointFilter = 0;

// Both conditions must hold, and an object without a shader is rejected rather than dereferenced.
// A sub-shader index of -1 means the shader has nothing for the forward path.
bool DrawsIntoDeferredDepth(const RenderLoopContext& context, const RenderObjectData& object)
{
    const RenderNode& node = context.nodeQueue->GetNode(int(object.nodeIndex));
    const Lumaq::IntShader* shader = object.shader != nullptr ? object.shader->GetIntShader() : nullptr;
    return (node.rendererFlags & kReceiveShadowsBit) != 0 && shader != nullptr &&
           shader->GetSubShaderIndexForRenderPath(kForwardSubShaderSlot) != -1;
}
} // namespace

void RenderForwardObjectsIntoDepth(RenderLoopContext& context, RenderTexture* target,
                                   const dynamic_array<RenderObjectData>* objects, RenderSurfaceHandle color,
                                   RenderSurfaceHandle depth, bool useAllObjects)
{
    if (objects == nullptr || objects->empty() || g_SharedPassContext == nullptr)
        return;
    // Declared outside the branch because drawn may point at it until the depth pass has finished.
    dynamic_array<RenderObjectData> filtered(kMemTempAlloc);
    const dynamic_array<RenderObjectData>* drawn = objects;
    if (!useAllObjects)
    {
        // A starting guess, not a limit: 400 objects reserve room for 100, and push_back grows the
        // array beyond that.
        filtered.reserve(objects->size() / 4);
        for (const RenderObjectData& object : *objects)
            if (DrawsIntoDeferredDepth(context, object))
                filtered.push_back(object);
        // Leaving before SetActive keeps the caller's render target bound when the filter rejects
        // everything.
        if (filtered.empty())
            return;
        drawn = &filtered;
    }
    GfxDevice& device = GetGfxDevice();
    const int stereo = device.GetSinglePassStereoMode();
    RenderTexture::SetActive(1, &color, depth, target, 0, -1, stereo == 2 || stereo == 3 ? -1 : 0, 0);
    if (GetGraphicsCaps().usesDepthBiasForForwardDepth)
        device.SetGlobalDepthBias(1.0f, 0.0f);
    RenderSceneDepthPass(*drawn, *context.scene, context.noReplacement, true, *g_SharedPassContext);
    // Reset on every device, whether or not a bias was set above, so that later draws do not
    // inherit it.
    device.SetGlobalDepthBias(0.0f, 0.0f);
}

// The outputs are written together at the end, after the last early return. outResolved is not set
// to false here, so the caller has to initialise it.
void ResolveDepthIntoTextureIfNeeded(GfxDevice& device, RenderLoop&, DepthBufferFormat depthFormat,
                                     RenderTexture*& outTexture, TextureID& outTextureID, bool& outResolved)
{
    const GfxDeviceRenderer renderer = device.GetRenderer();
    if (renderer != kGfxRendererOpenGLES3x && renderer != kGfxRendererOpenGLCore)
        return;
    RenderManager* manager = GetRenderManagerPtr();
    CameraStackRenderingState* stack = manager != nullptr ? manager->GetCurrentCameraStackState() : nullptr;
    RenderTexture* texture =
        stack != nullptr ? stack->GetOrCreateBuiltinRT(kDeferredDepthBuiltinType, -1, -1, depthFormat, kRTFormatDepth, 0,
                                                       1, 0, 1)
                         : nullptr;
    if (texture == nullptr)
        return;
    texture->SetName("Deferred Depth");
    texture->SetFilterMode(kPointFilter);
    // Created before its surface handles are read for the resolve.
    texture->Create();
    device.ResolveDepthIntoTexture(texture->GetColorSurfaceHandle(), texture->GetDepthSurfaceHandle());
    outTexture = texture;
    outTextureID = texture->GetTextureID();
    outResolved = true;
}

namespace
{
// Differs from the deferred depth slot's type, so the two textures do not share a slot in the
// stack.
constexpr int kDepthNormalsBuiltinType = 4;
constexpr int kEngineMadeHideFlags = 61;
// Made on first use and kept for the rest of the run.
Material* s_CombineMaterial = nullptr;
} // namespace

RenderTexture* CombineDepthNormalsTexture(RenderLoopContext&, const dynamic_array<RenderObjectData>&)
{
    if (s_CombineMaterial == nullptr)
    {
        // A failed lookup leaves the material null, so the next call searches again.
        Shader* shader = FindBuiltinShader("Hidden/Internal-CombineDepthNormals");
        if (shader == nullptr)
            return nullptr;
        s_CombineMaterial = Material::CreateMaterial(*shader, kEngineMadeHideFlags, false);
    }
    RenderManager* manager = GetRenderManagerPtr();
    CameraStackRenderingState* stack = manager != nullptr ? manager->GetCurrentCameraStackState() : nullptr;
    RenderTexture* texture =
        stack != nullptr ? stack->GetOrCreateBuiltinRT(kDepthNormalsBuiltinType, -1, -1, kDepthFormatNone,
                                                       kRTFormatARGB32, 0, 1, 0, 1)
                         : nullptr;
    if (texture == nullptr || g_SharedPassContext == nullptr)
        return nullptr;
    ShaderPassContext& context = *g_SharedPassContext;
    texture->SetFilterMode(kPointFilter);
    texture->SetName("Camera DepthNormals");
    RenderTexture::SetActive(texture);
    // Clears whatever target is active, so it has to follow SetActive.
    GraphicsHelper::Clear(kGfxClearColor, ColorRGBAf(0.5f, 0.5f, 1.0f, 1.0f), 1.0f, 0, context);
    // No source texture is passed, so the combine shader has to get its inputs from elsewhere.
    ImageFilters::Blit(context, nullptr, texture, 0, s_CombineMaterial, 0, ImageFilters::kBlitSetRenderTarget, -1,
                       Vector2f(1, 1), Vector2f(0, 0));
    // Published after the blit, so shaders that read either name get the finished texture. Both
    // names refer to the same one.
    texture->SetGlobalProperty(Lumaq::FastPropertyName("_CameraDepthNormalsTexture"), context);
    texture->SetGlobalProperty(Lumaq::FastPropertyName("_LastCameraDepthNormalsTexture"), context);
    return texture;
}
