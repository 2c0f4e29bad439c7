// The camera's depth and depth-normals textures: which ones a render needs,
// drawn into temporary textures before the render loop and published to
// shaders; the camera's built-in render texture look-up.

#include "Runtime/Camera/Camera.h"

#include "Runtime/Camera/CameraCullingParameters.h"
#include "Runtime/Camera/CameraRenderState.h"
#include "Runtime/Camera/CameraStack.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/LightManager.h"
#include "Runtime/Camera/RenderLoops/DepthPass.h"
#include "Runtime/Camera/RenderLoops/ReplacementPass.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/Shadows.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/GraphicsHelper.h"
#include "Runtime/Graphics/GraphicsSettings.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

namespace
{
// Decides which depth textures a camera render needs, draws them into pooled textures and
// publishes them to shaders as global properties. UpdateDepthTextures starts from the camera's own
// wishes, adjusts them to the rendering path, shadows and device, and calls one method per
// texture. It relies on the cull having run, since the path in use and the active lights come from
// there. The textures stay in camera members, where GetBuiltinRenderTexture finds them, until
// CleanupDepthTextures returns them to the pool.
constexpr int kKeywordSoftParticlesOn = 22;
constexpr int kPointFilter = 0;

// Null when there is no render manager, and callers also allow for a manager that has no current
// stack.
CameraStackRenderingState* CurrentStackState()
{
    RenderManager* manager = GetRenderManagerPtr();
    return manager != nullptr ? manager->GetCurrentCameraStackState() : nullptr;
}

// Takes the pointer by reference and clears it even when the pool is gone. A second release then
// does nothing, and the camera cannot hand out a texture it has given back.
void ReleaseTemporary(RenderTexture*& texture)
{
    if (texture != nullptr)
        if (RenderBufferManager* pool = GetRenderBufferManagerPtr())
            pool->ReleaseTempBuffer(texture);
    texture = nullptr;
}

bool SoftParticlesOn(const Camera& camera)
{
    const QualitySettings* quality = GetQualitySettingsPtr();
    // The list of quality levels is tested for being empty before GetCurrent is asked for one.
    return !camera.GetOrthographic() && quality != nullptr && !quality->GetQualitySettings().empty() &&
           quality->GetCurrent().softParticles;
}

// A forward camera samples its cascaded directional shadows in screen space,
// from the depth texture.
bool NeedsScreenSpaceShadows(const CullResults& results)
{
    GraphicsSettings* settings = GetGraphicsSettingsPtr();
    // A single failing condition is enough to do without the depth texture: a replacement shader
    // in the cull, a screen-space shadow setting with mode 0, or no directional light that casts
    // shadows.
    return settings != nullptr && settings->GetActiveTierSettings().useCascadedShadowMaps &&
           results.shaderReplace.replacementShader == nullptr &&
           settings->GetBuiltinShaderSettings(GraphicsSettings::kScreenSpaceShadows).m_Mode != 0 &&
           results.activeLights.anyDirectionalShadows && ShouldUseShadows(true);
}

// A temporary texture of the camera's size; null when the pool cannot make one.
RenderTexture* GetCameraSizedTemporary(RenderTextureFormat colorFormat, const char* name, const ColorRGBAf& clear,
                                       ShaderPassContext& context)
{
    RenderBufferManager* pool = GetRenderBufferManagerPtr();
    if (pool == nullptr)
        return nullptr;
    CameraStackRenderingState* stack = CurrentStackState();
    // A camera drawing into a scalable buffer gets a scalable texture too, so that both keep the
    // same size in pixels.
    const uint32_t flags =
        stack != nullptr && stack->IsRenderingToScalableBuffer() ? uint32_t(RenderBufferManager::kRBDynamicScale) : 0u;
    RenderTexture* texture =
        pool->GetTempBuffer(-1, -1, kDepthFormatMin24bits_Stencil, colorFormat, flags, 0, 1, 0, 1, 0);
    if (texture == nullptr)
        return nullptr;
    texture->SetName(name);
    // Depths of neighbouring pixels must not be blended: halfway between a near and a far surface
    // lies a depth that belongs to neither.
    texture->SetFilterMode(kPointFilter);
    // Makes the texture the target for the clear, and leaves it bound so that the caller can draw
    // straight into it.
    RenderTexture::SetActive(texture);
    GraphicsHelper::Clear(kGfxClearAll, clear, 1.0f, 0, context);
    return texture;
}
} // namespace

// The wishes are collected in a local mask and the camera's own mode stays as it is. A forward
// camera with mode 0 but screen-space shadows ends up with the depth bit and gets a depth pass. A
// deferred camera that asks for both textures on a device with stencil in depth textures ends up
// with neither bit and returns early.
void Camera::UpdateDepthTextures(const CullResults& results, const SharedRendererScene& scene, int renderFlags)
{
    ShaderPassContext& context = *g_SharedPassContext;
    // The keyword lives in the shared context and may still be on from an earlier camera, so it is
    // cleared before the decision.
    context.keywords.Disable(kKeywordSoftParticlesOn);
    const bool softParticles = SoftParticlesOn(*this);
    uint32_t mode = m_State.depthTextureMode;
    const bool deferredLike = m_RenderingPathInUse == kRenderPathPrePass || m_RenderingPathInUse == kRenderPathDeferred;
    // Deferred paths produce scene depth themselves, so soft particles can be switched on before
    // the mask is known.
    if (softParticles && deferredLike)
        context.keywords.Enable(kKeywordSoftParticlesOn);
    const GraphicsCaps& caps = GetGraphicsCaps();
    // Without stencil in depth textures the deferred paths cannot hand theirs
    // over, so the camera draws its own.
    if (deferredLike && !caps.hasStencilInDepthTexture)
        mode |= kDepthTexDepthBit;
    if (!deferredLike && NeedsScreenSpaceShadows(results))
        mode |= kDepthTexDepthBit;
    // Here the path's own depth can be used, so a separate pass would only draw the scene once
    // more.
    if (deferredLike && caps.hasStencilInDepthTexture)
        mode &= ~uint32_t(kDepthTexDepthBit);
    // The G-buffer holds the normals.
    if (deferredLike)
        mode &= ~uint32_t(kDepthTexDepthNormalsBit);

    if ((mode & (kDepthTexDepthBit | kDepthTexDepthNormalsBit)) == 0 || !caps.supportsRenderTextureFormat[kRTFormatDepth] ||
        !IsValidToRender())
        return;
    // On the forward path soft particles do not ask for a depth texture themselves. They are
    // enabled only if something else has set the depth bit, because they fade against that
    // texture.
    if ((mode & kDepthTexDepthBit) != 0 && softParticles)
        context.keywords.Enable(kKeywordSoftParticlesOn);
    bool rendered = false;
    if ((mode & kDepthTexDepthBit) != 0)
    {
        RenderDepthTexture(results, scene, context, renderFlags);
        rendered = true;
    }
    if ((mode & kDepthTexDepthNormalsBit) != 0)
    {
        RenderDepthNormalsTexture(results, scene, context, renderFlags);
        rendered = true;
    }
    // The GL back ends leave the last depth texture bound.
    const GfxDeviceRenderer renderer = GetGfxDevice().GetRenderer();
    if (rendered && (renderer == kGfxRendererOpenGLES20 || renderer == kGfxRendererOpenGLES3x ||
                     renderer == kGfxRendererOpenGLCore))
        RenderTexture::SetActive(m_CurrentTargetTexture);
}

// Draws the scene's depth between the before and after events. If no texture can be had, the
// member stays null, nothing is published and neither event fires.
void Camera::RenderDepthTexture(const CullResults& results, const SharedRendererScene& scene,
                                ShaderPassContext& context, int renderFlags)
{
    // Gives back the texture of an earlier call first, so the member never loses track of one that
    // is still taken from the pool.
    ReleaseTemporary(m_DepthTexture);
    // No VR device: a depth texture never takes an eye's size or a slice per eye.
    m_DepthTexture = GetCameraSizedTemporary(kRTFormatDepth, "Camera DepthTexture", ColorRGBAf(1, 1, 1, 1), context);
    if (m_DepthTexture == nullptr)
        return;
    GfxDevice& device = GetGfxDevice();
    // Follows the creation of the texture, which has bound it as the target that this setup and
    // the pass work on.
    SetupRender(context, ExtractCameraRenderingParams(), 0);
    BeginSinglePassStereo(device, context, renderFlags);
    // One queue serves both events and is cleaned up after the second.
    RenderNodeQueue queue(kMemTempAlloc);
    InvokeRenderEventCB(RenderEventsContext::kCameraEventBeforeDepthTexture, context, queue);
    RenderSceneDepthPass(const_cast<SharedRendererScene&>(scene), results.shaderReplace, false, context);
    EndSinglePassStereo(device, context, renderFlags);
    device.SetBackfaceMode(false);
    // Static, so the name is looked up on the first call only.
    static const Lumaq::FastPropertyName kCameraDepthTexture("_CameraDepthTexture");
    static const Lumaq::FastPropertyName kLastCameraDepthTexture("_LastCameraDepthTexture");
    // Published before the after-event is invoked, so commands attached to that event can already
    // sample the texture. Both names refer to the same texture.
    m_DepthTexture->SetGlobalProperty(kCameraDepthTexture, context);
    m_DepthTexture->SetGlobalProperty(kLastCameraDepthTexture, context);
    InvokeRenderEventCB(RenderEventsContext::kCameraEventAfterDepthTexture, context, queue);
    queue.Cleanup();
}

void Camera::RenderDepthNormalsTexture(const CullResults&, const SharedRendererScene& scene,
                                       ShaderPassContext& context, int renderFlags)
{
    // Missing settings, a setting with mode 0 or a missing shader end the method before a texture
    // is requested.
    GraphicsSettings* settings = GetGraphicsSettingsPtr();
    if (settings == nullptr)
        return;
    const BuiltinShaderSettings& setting = settings->GetBuiltinShaderSettings(GraphicsSettings::kDepthNormals);
    Shader* shader = setting.m_Mode != 0 ? setting.GetShader() : nullptr;
    if (shader == nullptr)
        return;
    ReleaseTemporary(m_DepthNormalsTexture);
    m_DepthNormalsTexture = GetCameraSizedTemporary(kRTFormatARGB32, "Camera DepthNormalsTexture",
                                                    ColorRGBAf(0.5f, 0.5f, 1.0f, 1.0f), context);
    if (m_DepthNormalsTexture == nullptr)
        return;
    GfxDevice& device = GetGfxDevice();
    SetupRender(context, ExtractCameraRenderingParams(), 0);
    BeginSinglePassStereo(device, context, renderFlags);
    RenderNodeQueue queue(kMemTempAlloc);
    InvokeRenderEventCB(RenderEventsContext::kCameraEventBeforeDepthNormalsTexture, context, queue);
    // Draws the scene with the built-in shader in place of the objects' own. The RenderType tag
    // decides which of its subshaders an object gets.
    RenderSceneShaderReplacement(const_cast<SharedRendererScene&>(scene), shader, core::string("RenderType"), context);
    EndSinglePassStereo(device, context, renderFlags);
    // Resets the mode after the pass, so later drawing starts from the normal setting.
    device.SetBackfaceMode(false);
    static const Lumaq::FastPropertyName kCameraDepthNormalsTexture("_CameraDepthNormalsTexture");
    static const Lumaq::FastPropertyName kLastCameraDepthNormalsTexture("_LastCameraDepthNormalsTexture");
    m_DepthNormalsTexture->SetGlobalProperty(kCameraDepthNormalsTexture, context);
    m_DepthNormalsTexture->SetGlobalProperty(kLastCameraDepthNormalsTexture, context);
    InvokeRenderEventCB(RenderEventsContext::kCameraEventAfterDepthNormalsTexture, context, queue);
    queue.Cleanup();
}

// After this, look-ups of types 3 and 4 return null until the textures are drawn again.
void Camera::CleanupDepthTextures()
{
    ReleaseTemporary(m_DepthTexture);
    ReleaseTemporary(m_DepthNormalsTexture);
}

// Types 1 to 4 are answered from the active target and the camera's members, the rest by the
// current camera stack. The result may be null, for example for a depth texture this render did
// not need.
RenderTexture* Camera::GetBuiltinRenderTexture(int type) const
{
    switch (type)
    {
        case 1:
            // Whatever is bound at the moment of the call, which can differ from the camera's
            // target in the next case, for instance while a depth texture is being drawn.
            return RenderTexture::GetActive();
        case 2:
            return m_CurrentTargetTexture;
        case 3:
            return m_DepthTexture;
        case 4:
            return m_DepthNormalsTexture;
        default:
        {
            CameraStackRenderingState* stack = CurrentStackState();
            return stack != nullptr ? stack->GetBuiltinRT(type) : nullptr;
        }
    }
}
