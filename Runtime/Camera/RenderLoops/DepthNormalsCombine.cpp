// The depth-normals texture of the deferred-style paths, combined from the
// G-buffer's depth and normals by a full-screen pass. Apart from the render
// loop's sources because the copy functions share their name with the
// camera's filter lists.

#include "Runtime/Camera/RenderLoops/DeferredDepthTextures.h"

#include "Runtime/Camera/CameraStack.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/GraphicsHelper.h"
#include "Runtime/Graphics/ImageFilters.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

namespace
{
constexpr int kDepthNormalsBuiltinType = 4;
constexpr int kEngineMadeHideFlags = 61;
constexpr int kPointFilter = 0;
// Made on first use and kept for the rest of the run.
Material* s_CombineMaterial = nullptr;
} // namespace

RenderTexture* CombineDepthNormalsTexture(RenderLoopContext&, const dynamic_array<RenderObjectData>&)
{
    if (s_CombineMaterial == nullptr)
    {
        ScriptMapper* mapper = GetScriptMapperPtr();
        Shader* shader =
            mapper != nullptr ? mapper->FindShader(core::string("Hidden/Internal-CombineDepthNormals")) : nullptr;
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
    GraphicsHelper::Clear(kGfxClearColor, ColorRGBAf(0.5f, 0.5f, 1.0f, 1.0f), 1.0f, 0, context);
    ImageFilters::Blit(context, nullptr, texture, 0, s_CombineMaterial, 0, ImageFilters::kBlitSetRenderTarget, -1,
                       Vector2f(1, 1), Vector2f(0, 0));
    texture->SetGlobalProperty(Lumaq::FastPropertyName("_CameraDepthNormalsTexture"), context);
    texture->SetGlobalProperty(Lumaq::FastPropertyName("_LastCameraDepthNormalsTexture"), context);
    return texture;
}
