// The camera's rendering entry: pre-render notifications, stack target,
// device matrices and built-in camera values, the render loop of its path,
// post layers and clean-up; standalone renders on demand; clears.

#include "Runtime/Camera/Camera.h"

#include "Runtime/Camera/IntermediateRendererManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Camera/CameraCullingParameters.h"
#include "Runtime/Camera/CameraRenderHooks.h"
#include "Runtime/Camera/CameraRenderState.h"
#include "Runtime/Camera/CameraStack.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/FlareLayer.h"
#include "Runtime/Camera/FlareManager.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Camera/Skybox.h"
#include "Runtime/Camera/SharedRendererScene.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/DeviceMatrices.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/BillboardBatchManager.h"
#include "Runtime/Graphics/GraphicsHelper.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/ScriptableRenderLoop/ScriptableRenderContext.h"
#include "Runtime/Graphics/TextureFormatInfo.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/PlayerLoopSteps.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Misc/SystemInfo.h"
#include "Runtime/Scripting/ModuleScriptingClasses.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPropertyLookup.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

#include <cmath>

namespace
{
// Decodes sRGB: a straight line up to 0.04045, then the 2.4 power curve, so 0.5 becomes about
// 0.214. Values above 1 lie outside that curve and use a plain power of 2.2, which turns 2 into
// about 4.59. Negative values take the straight line, so pow does not see them.
float GammaToLinear(float v)
{
    if (v <= 0.04045f)
        return v / 12.92f;
    if (v < 1.0f)
        return std::pow((v + 0.055f) / 1.055f, 2.4f);
    if (v == 1.0f)
        return 1.0f;
    return std::pow(v, 2.2f);
}

// A standalone render was asked for explicitly, so it goes ahead even when the camera is disabled.
bool IsEnabledForRender(const Camera& camera, int flags)
{
    return (flags & Camera::kRenderFlagStandalone) != 0 || camera.GetEnabled();
}

CameraStackRenderingState* CurrentStackState()
{
    RenderManager* manager = GetRenderManagerPtr();
    return manager != nullptr ? manager->GetCurrentCameraStackState() : nullptr;
}

// Sets the shader keyword and the device mode together, as shaders and device must agree on the
// stereo layout. The flags are tested in order and the first match wins, so one call turns on one
// mode at most.
bool EnableSinglePassStereo(GfxDevice& device, ShaderPassContext& context, int flags)
{
    if (flags & Camera::kRenderFlagSinglePassStereoSideBySide)
    {
        context.keywords.Enable(kKeywordSinglePassStereo);
        device.SetSinglePassStereo(SinglePassStereo(1));
        return true;
    }
    if (flags & Camera::kRenderFlagSinglePassStereoInstancing)
    {
        context.keywords.Enable(kKeywordStereoInstancingOn);
        device.SetSinglePassStereo(SinglePassStereo(2));
        return true;
    }
    if (flags & Camera::kRenderFlagSinglePassStereoMultiview)
    {
        context.keywords.Enable(kKeywordStereoMultiviewOn);
        device.SetSinglePassStereo(SinglePassStereo(3));
        return true;
    }
    return false;
}
} // namespace

// Pair it with EndSinglePassStereo and pass the same flags there, since those flags decide which
// keyword is turned off again.
void BeginSinglePassStereo(GfxDevice& device, ShaderPassContext& context, int flags)
{
    EnableSinglePassStereo(device, context, flags);
}

void EndSinglePassStereo(GfxDevice& device, ShaderPassContext& context, int flags)
{
    // Mode 0 means that no stereo pass is open, so a call without a matching begin leaves the
    // keywords alone.
    if (device.GetSinglePassStereoMode() == 0)
        return;
    device.SetSinglePassStereo(SinglePassStereo(0));
    if (flags & Camera::kRenderFlagSinglePassStereoSideBySide)
        context.keywords.Disable(kKeywordSinglePassStereo);
    if (flags & Camera::kRenderFlagSinglePassStereoInstancing)
        context.keywords.Disable(kKeywordStereoInstancingOn);
    if (flags & Camera::kRenderFlagSinglePassStereoMultiview)
        context.keywords.Disable(kKeywordStereoMultiviewOn);
}

namespace
{
const Lumaq::FastPropertyName& CameraDepthTextureName()
{
    static const Lumaq::FastPropertyName name("_CameraDepthTexture");
    return name;
}

const Lumaq::FastPropertyName& CameraDepthNormalsTextureName()
{
    static const Lumaq::FastPropertyName name("_CameraDepthNormalsTexture");
    return name;
}

// Leaves out untouched when the property does not exist. The return value is kept in the saved
// state, so the restore knows whether there is anything to put back.
bool StoreTexture(const ShaderPassContext& context, Lumaq::FastPropertyName name,
                  ShaderPropertySheet::TextureProperty& out)
{
    const ShaderPropertySheet::TextureProperty* property = context.properties.FindTextureProperty(name);
    if (property != nullptr)
        out = *property;
    return property != nullptr;
}
} // namespace

// Records what a nested render will overwrite: device state, active texture, current camera with
// its stack, and the two depth textures. It has to run before the new camera's stack state is
// installed, or the wrong camera would be recorded.
void StoreRenderState(CameraRenderOldState& state, const ShaderPassContext& context)
{
    GfxDevice& device = GetGfxDevice();
    state.viewport = device.GetViewport();
    state.scissorEnabled = device.IsScissorEnabled();
    state.scissorRect = device.GetScissorRect();
    state.activeTexture = RenderTexture::GetActive();
    state.sRGBWrite = device.GetSRGBWrite();
    // The camera and stack state are recorded as plain pointers. The state does not own them, so
    // both must outlive the nested render.
    if (RenderManager* manager = GetRenderManagerPtr())
    {
        state.camera = manager->GetCurrentCameraPtr();
        state.stackState = manager->GetCurrentCameraStackState();
    }
    state.world = device.GetWorldMatrix();
    state.view = device.GetViewMatrix();
    state.projection = device.GetProjectionMatrix();
    state.hasDepthTexture = StoreTexture(context, CameraDepthTextureName(), state.depthTexture);
    state.hasDepthNormalsTexture = StoreTexture(context, CameraDepthNormalsTextureName(), state.depthNormalsTexture);
}

// The order matters. The earlier camera is made current and set up first, which rewrites matrices,
// keywords and shader values; the recorded device state is then laid over the result.
void RestoreRenderState(CameraRenderOldState& state, ShaderPassContext& context)
{
    GfxDevice& device = GetGfxDevice();
    Camera* camera = state.camera;
    if (RenderManager* manager = GetRenderManagerPtr())
        manager->SetCurrentCameraAndStackState(camera, state.stackState);
    // With flags 0 SetupRender leaves the render target alone; the recorded one is set just below.
    if (camera != nullptr)
        camera->SetupRender(context, camera->ExtractCameraRenderingParams(), 0);
    RenderTexture::SetActive(state.activeTexture);
    device.SetSRGBWrite(state.sRGBWrite);
    device.SetViewport(state.viewport);
    if (state.scissorEnabled)
        device.SetScissorRect(state.scissorRect);
    else
        device.DisableScissor();
    // SetupRender has just set the camera's own projection and view. The recorded matrices may
    // differ from those, so they go in afterwards.
    device.SetProjectionMatrix(state.projection);
    device.SetViewMatrix(state.view);
    device.SetWorldMatrix(state.world);
    // Comes after the matrices have been put back, so that the clipping plane values go with the
    // restored ones.
    SetClippingPlaneShaderProps(device);
    if (state.hasDepthTexture)
        context.properties.SetTextureProperty(CameraDepthTextureName(), state.depthTexture);
    if (state.hasDepthNormalsTexture)
        context.properties.SetTextureProperty(CameraDepthNormalsTextureName(), state.depthNormalsTexture);
}

Camera::DefaultPerformRenderFunction& Camera::DefaultPerformRenderFunction::Instance()
{
    // Made on first use and kept from then on. The class holds the default drawing step, so the
    // Render overloads and StandaloneRender can share one object.
    static DefaultPerformRenderFunction* s_Instance = VORLA_NEW(DefaultPerformRenderFunction, kMemCamera)();
    return *s_Instance;
}

void Camera::DefaultPerformRenderFunction::operator()(Camera& camera, RenderingPath path, CullResults& results)
{
    // Hands the camera's render loop, the culled contents and the shadow map cache to the built-in
    // loop for the given path.
    DoRenderLoop(camera.GetRenderLoop(), int(path), results, camera.GetShadowMapCache(), false);
}

void Camera::Render(CullResults& results, ShaderPassContext& context, int renderFlags, PostRenderCallback postRender)
{
    CustomRender(results, context, nullptr, renderFlags, &DefaultPerformRenderFunction::Instance(), postRender);
}

void Camera::Render(CullResults& results, ShaderPassContext& context, const CameraRenderingParams* parameters,
                    int renderFlags, PostRenderCallback postRender)
{
    CustomRender(results, context, parameters, renderFlags, &DefaultPerformRenderFunction::Instance(), postRender);
}

// Runs scripts, depth textures, the main drawing step, post layers, image filters and the GUI
// layer in that order. The caller supplies the main step as render; the rest is the same for all
// callers.
void Camera::CustomRender(CullResults& results, ShaderPassContext& context, const CameraRenderingParams*,
                          int renderFlags, PerformRenderFunction* render, PostRenderCallback postRender)
{
    // Processes without a graphics device (tools, harnesses) draw nothing.
    if (!IsValidToRender() || !results.isValid || GetUncheckedGfxDevice() == nullptr)
        return;
    // A script can call for a render of the camera that is being drawn. The nested call is refused
    // with a warning, because it would overwrite the target and state of the outer one.
    if (m_CurrentlyRendering)
    {
        WarningStringObject("Attempting to render from a camera that is currently rendering. Create a copy of the "
                            "camera (Camera.CopyFrom) if you wish to do this.",
                            GetInstanceID());
        return;
    }
    GfxDevice& device = GetGfxDevice();
    if (!device.IsInsideFrame())
        device.BeginFrame();
    // Set only after the early exits above, so they cannot leave it set. Each way out from here on
    // has to clear it, or the camera would refuse all later renders.
    m_CurrentlyRendering = true;
    GlobalCallbacks::Get().beforeCameraRender.Invoke();

    if ((renderFlags & kRenderFlagExplicitShaderReplace) == 0)
    {
        RendererScene* scene = GetRendererScenePtr();
        // Holds the set of renderers still while scripts run, because the cull results were made
        // from it before this point.
        if (scene != nullptr)
            scene->SetPreventAddRemoveRenderer(true);
        // Scripts answering the message must not destroy the camera under us.
        const bool wasUndestroyable = TestHideFlag(kDontAllowDestruction);
        // Sets the flag only if it was not there already, and the code below clears it under the
        // same condition. An object that was protected before the render stays protected.
        if (!wasUndestroyable)
            SetHideFlags(HideFlags(GetHideFlags() | kDontAllowDestruction));
        RenderTexture* target = m_CurrentTargetTexture;
        if (GameObject* gameObject = GetGameObjectPtr())
        {
            MessageData data;
            gameObject->SendMessageAny(kPreRender, data);
        }
        // If a script switched the target texture in its pre-render message, the device still has
        // the old one bound, so target and viewport are applied again.
        if (m_CurrentTargetTexture != target)
            SetRenderTargetAndViewport();
        if (const CoreScriptingClasses* classes = PeekCoreScriptingClasses())
            FireScriptCallback(classes->fireOnPreRender);
        if (!wasUndestroyable)
            SetHideFlags(HideFlags(GetHideFlags() & ~kDontAllowDestruction));
        if (scene != nullptr)
            scene->SetPreventAddRemoveRenderer(false);
    }
    // Scripts may have changed the viewport, clip distances or field of view. This second test
    // catches settings that can no longer be drawn.
    if (!IsValidToRender())
    {
        WarningStringObject("After executing OnPreRender callback Camera is no longer valid to render.", GetInstanceID());
        m_CurrentlyRendering = false;
        return;
    }

    // Runs after the scripts, so that what they moved or changed is taken into the renderers
    // before drawing.
    if (RenderManager* manager = GetRenderManagerPtr())
        manager->UpdateAllRenderers();
    // The depth textures are made with the camera's own target as the current one. Only then does
    // the stack's texture, which may be an intermediate one, take its place for the main drawing.
    m_CurrentTargetTexture = GetTargetTexture();
    SharedRendererScene* shared = results.GetOrCreateSharedRendererScene();
    UpdateDepthTextures(results, *shared, renderFlags);
    if (CameraStackRenderingState* state = CurrentStackState())
        m_CurrentTargetTexture = state->GetTargetTexture();
    // The matrices are read here and not at the start, so changes that scripts made to the view or
    // projection in the pre-render step count.
    SetupRender(*g_SharedPassContext, ExtractCameraRenderingParams(), renderFlags);
    DoRender(results, *shared, renderFlags, render);

    // Asked again at this point because the scripts may have disabled the camera meanwhile.
    if (IsEnabledForRender(*this, renderFlags))
    {
        // DoRender has closed its own stereo pass by now, so the post layers and filters open a
        // new one.
        BeginSinglePassStereo(device, context, renderFlags);
        // With a replacement shader the flares and other post layers are left out, but the image
        // filters still run.
        if (results.shaderReplace.replacementShader == nullptr)
            DoRenderPostLayers(nullptr, context, renderFlags, postRender);
        SetActiveVRUsage();
        RenderImageFilters(*m_RenderLoop, false);
        EndSinglePassStereo(device, context, renderFlags);
    }
    // Puts the camera's own target back for the GUI layer and the last events. During stereo
    // rendering the present target stays in place.
    if (!m_IsRenderingStereo)
        m_CurrentTargetTexture = GetTargetTexture();
    m_CurrentlyRendering = false;

    // The post layers and image filters may have run code that disabled the camera, so the test is
    // repeated.
    if (IsEnabledForRender(*this, renderFlags))
    {
        if ((renderFlags & kRenderFlagExplicitShaderReplace) == 0)
        {
            BeginSinglePassStereo(device, context, renderFlags);
            DoRenderGUILayer(context, renderFlags);
            EndSinglePassStereo(device, context, renderFlags);
        }
        RenderNodeQueue queue(kMemTempAlloc);
        InvokeRenderEventCB(RenderEventsContext::kCameraEventAfterEverything, context, queue);
        queue.Cleanup();
    }
    // Stands before the clean-up so that work which still depends on the cull results is finished
    // when CleanupAfterRendering receives them.
    SyncFenceCullResults(results);
    CleanupAfterRendering(&results);
}

// PreMultiCustomRender and PostMultiCustomRender have to enclose the drawing as a pair: the first
// opens the stereo pass and the second closes it. With a null render function nothing is drawn,
// but both still run, including the post-render messages.
void Camera::DoRender(CullResults& results, const SharedRendererScene& scene, int renderFlags,
                      PerformRenderFunction* render)
{
    if (!IsValidToRender())
        return;
    // The render loop needs its camera and scene before the drawing step, which gets only the
    // camera, the path and the results.
    InitializeRenderLoopContext(*this, const_cast<SharedRendererScene&>(scene), *m_RenderLoop);
    PreMultiCustomRender(results, renderFlags);
    if (render != nullptr)
        (*render)(*this, RenderingPath(results.sceneCullParameters.renderPath), results);
    PostMultiCustomRender(renderFlags);
}

void Camera::PreMultiCustomRender(CullResults&, int renderFlags)
{
    BeginSinglePassStereo(GetGfxDevice(), *g_SharedPassContext, renderFlags);
    CameraStackRenderingState* state = CurrentStackState();
    // A camera texture or the back buffer still holds the earlier image itself. Only an
    // intermediate target may need that image copied in.
    if (state == nullptr || state->GetTargetType() == kCameraTargetTexture || state->GetTargetType() == kCameraTargetBackBuffer)
        return;
    // A first camera that clears only depth, or nothing, expects to draw over the earlier image,
    // which an intermediate target does not contain yet. Later cameras of the stack find the first
    // one's output there, and a camera that clears colour does not need it.
    if (state->GetCurrentCamera() == this && state->IsRenderingFirstCamera() &&
        (m_State.clearFlags == kCameraClearDepth || m_State.clearFlags == kCameraClearNothing))
        ResolveLastTargetToCurrentTarget();
}

void Camera::PostMultiCustomRender(int renderFlags)
{
    // A render with a replacement shader sends no post-render messages, just as CustomRender sends
    // no pre-render ones for it.
    if ((renderFlags & kRenderFlagExplicitShaderReplace) == 0)
    {
        if (GameObject* gameObject = GetGameObjectPtr())
        {
            MessageData data;
            gameObject->SendMessageAny(kPostRender, data);
        }
        if (const CoreScriptingClasses* classes = PeekCoreScriptingClasses())
            FireScriptCallback(classes->fireOnPostRender);
    }
    const CameraRenderHooks& hooks = GetCameraRenderHooks();
    if (hooks.renderGIOverlays != nullptr && ((renderFlags & 1) != 0 || GetEnabled()))
        hooks.renderGIOverlays();
    GfxDevice& device = GetGfxDevice();
    // Closes the pass that PreMultiCustomRender opened, with the same flags.
    EndSinglePassStereo(device, *g_SharedPassContext, renderFlags);
    // Backface mode belongs to the device and not to the camera, so it is reset here to keep it
    // from reaching the next one.
    device.SetBackfaceMode(false);
    Shader::HandleShadersWithErrors();
}

void Camera::StandaloneRender(int renderFlags, Shader* replacement, const core::string& tag)
{
    StandaloneCustomRender(renderFlags, replacement, tag, &DefaultPerformRenderFunction::Instance());
}

// Renders the camera on demand, perhaps in the middle of another camera's render. It records the
// state, makes its own stack state current, culls, draws through CustomRender and puts everything
// back.
void Camera::StandaloneCustomRender(int renderFlags, Shader* replacement, const core::string& tag,
                                    PerformRenderFunction* render)
{
    // This guard covers the whole call, culling and callbacks included, while m_CurrentlyRendering
    // covers only part of CustomRender.
    if (m_IsStandaloneRendering || GetUncheckedGfxDevice() == nullptr)
        return;
    m_IsStandaloneRendering = true;
    RenderManager* manager = GetRenderManagerPtr();
    // Brings renderers up to date before culling. CustomRender does it again after the pre-render
    // scripts.
    if (manager != nullptr)
        manager->UpdateAllRenderers();
    if (GetCameraType() != 4)
    {
        PlayerUpdateCanvases();
        GlobalCallbacks::Get().cameraRenderOutsideRenderLoop.Invoke(this);
    }
    CameraRenderOldState old;
    const bool restore = (renderFlags & kRenderFlagDontRestoreRenderState) == 0;
    // Must come before stackState is created below, because that changes which camera and stack
    // the manager calls current.
    if (restore)
        StoreRenderState(old, *g_SharedPassContext);

    // A scoped object: it lives until the function returns, so its destructor runs after
    // RestoreRenderState at the end.
    AutoScopedCameraStackRenderingState stackState(*this);
    // The target's size may have changed since the last render, so an aspect that was not set by
    // hand is worked out again before it reaches the projection.
    if (m_State.implicitAspect)
        ResetAspect();
    GfxDevice& device = GetGfxDevice();
    // Remembers who opened the frame. When this render is nested in another one, the frame belongs
    // to the outer caller and must stay open.
    bool frameBegun = false;
    if (!device.IsInsideFrame())
    {
        device.BeginFrame();
        frameBegun = true;
        if (!device.IsValidState())
        {
            m_IsStandaloneRendering = false;
            device.EndFrame();
            return;
        }
    }
    UpdateVelocity();
    if (ScriptableRenderContext::ShouldUseRenderPipeline())
    {
        // The scriptable pipeline draws cameras through its own entry.
    }
    else
    {
        CullResults results;
        StandaloneCull(replacement, tag, results);
        // The standalone flag lets a disabled camera through the checks in CustomRender.
        int flags = renderFlags | kRenderFlagStandalone;
        // This flag makes CustomRender and PostMultiCustomRender leave out the script messages,
        // and CustomRender the GUI layer too.
        if (replacement != nullptr)
            flags |= kRenderFlagExplicitShaderReplace;
        CustomRender(results, *g_SharedPassContext, nullptr, flags, render, nullptr);
        // Intermediate renderers queued under this camera's identifier are dropped after drawing,
        // so they do not show up again in its next render.
        GetIntermediateRendererManager().ClearIntermediateRenderers(GetInstanceID(), 0);
    }
    if (frameBegun)
        device.EndFrame();
    if (restore)
        RestoreRenderState(old, *g_SharedPassContext);
    m_IsStandaloneRendering = false;
}

void Camera::SetupRender(ShaderPassContext& context, int renderFlags)
{
    SetupRender(context, ExtractCameraRenderingParams(), renderFlags);
}

// Makes the camera's matrices and shader values current on the device. It draws nothing, and it
// touches the render target only when the flags ask for that, which lets RestoreRenderState use it
// too.
void Camera::SetupRender(ShaderPassContext& context, const CameraRenderingParams& parameters, int renderFlags)
{
    SetActiveVRUsage();
    // The format of the texture being drawn to decides on HDR, not the camera's setting. Without a
    // texture it is off.
    if (m_CurrentTargetTexture != nullptr)
        m_RenderingIntoHDR = IsHDRRTFormat(m_CurrentTargetTexture->GetColorFormat());
    else
        m_RenderingIntoHDR = false;
    // Both branches are needed: the keyword set is shared, and a keyword left by the previous
    // camera would otherwise stay on.
    if (m_RenderingIntoHDR)
        context.keywords.Enable(kKeywordHDROn);
    else
        context.keywords.Disable(kKeywordHDROn);
    if (renderFlags & kRenderFlagSetRenderTarget)
        SetRenderTargetAndViewport();
    GfxDevice& device = GetGfxDevice();
    device.SetProjectionMatrix(parameters.projection);
    device.SetViewMatrix(parameters.worldToCamera);
    SetCameraShaderProps(context, parameters);
    const QualitySettings* quality = GetQualitySettingsPtr();
    // An empty list of quality levels is treated like missing settings, so GetCurrent is not asked
    // for a level that does not exist.
    const bool faceCameraPosition = quality != nullptr && !quality->GetQualitySettings().empty() &&
                                    quality->GetCurrent().billboardsFaceCameraPosition;
    BillboardBatchManager::SetBillboardShaderProps(context.keywords, device.GetBuiltinParamValues(),
                                                   faceCameraPosition, parameters.worldToCamera,
                                                   parameters.worldPosition);
}

void Camera::SetRenderTargetAndViewport()
{
    // The texture has to exist before ApplyRenderTexture takes its surface handles.
    m_CurrentTargetTexture = EnsureRenderTextureIsCreated(m_CurrentTargetTexture);
    // The back buffer is shared between cameras, so there the camera's own viewport applies. For
    // other targets GetRenderRectangle decides, and it may cover a whole intermediate texture.
    const Rectf rect = ApplyRenderTexture() ? GetCameraRect(false, true) : GetRenderRectangle();
    GetGfxDevice().SetViewport(RectfToRectInt(rect));
}

// Gathers the colour and depth surfaces, binds them and tells the caller whether the first colour
// surface is the back buffer. A current target texture takes precedence over the colour buffers
// stored in the camera's state.
bool Camera::ApplyRenderTexture()
{
    GfxDevice& device = GetGfxDevice();
    RenderSurfaceHandle colors[kMaxCameraColorSurfaces];
    RenderTexture* colorTextures[kMaxCameraColorSurfaces] = {};
    RenderSurfaceHandle depth;
    int count = 1;
    RenderTexture* texture = m_CurrentTargetTexture;
    if (texture != nullptr)
    {
        colors[0] = texture->GetColorSurfaceHandle();
        depth = texture->GetDepthSurfaceHandle();
        colorTextures[0] = texture;
    }
    else
    {
        // Keeps the count between 1 and the size of the local arrays: 0 becomes 1, and the excess
        // above kMaxCameraColorSurfaces is ignored.
        count = std::max(1, std::min(int(m_State.targetColorBufferCount), int(kMaxCameraColorSurfaces)));
        for (int i = 0; i < count; ++i)
        {
            colors[i] = m_State.targetColorBuffers[i];
            colorTextures[i] = m_State.targetColorRenderTextures[i];
        }
        // With no colour buffer set, the device's back buffer takes the first place. The depth
        // buffer falls back in the same manner, on its own.
        if (!colors[0].IsValid())
            colors[0] = RenderSurfaceHandle(device.GetBackBufferColorSurface());
        depth = m_State.targetDepthBuffer.IsValid() ? m_State.targetDepthBuffer
                                                    : RenderSurfaceHandle(device.GetBackBufferDepthSurface());
    }
    if (m_TargetTextureApplied)
        depth = m_State.targetDepthBuffer;
    // Remembers the texture behind the first colour buffer as the current target, which
    // SetupRender then reads for HDR and GetRenderRectangle compares against.
    if (texture == nullptr && !m_TargetTextureApplied)
        m_CurrentTargetTexture = colorTextures[0];
    const int stereo = device.GetSinglePassStereoMode();
    // Modes 2 and 3 are those EnableSinglePassStereo sets for instancing and multiview. They bind
    // the texture with slice -1; side by side, mode 1, stays on slice 0, as does a target without
    // a texture.
    const int depthSlice = colorTextures[0] != nullptr && (stereo == 2 || stereo == 3) ? -1 : 0;
    RenderTexture::SetActive(count, colors, depth, colorTextures[0], 0, -1, depthSlice, 1);
    return colors[0].IsValid() && colors[0].object->backBuffer;
}

void Camera::SetActiveVRUsage()
{
    // No VR device: the render buffer manager's usage stays 0.
}

// Mirrors z after the view matrix, which undoes the mirroring in GetImplicitWorldToCameraMatrix.
// Shaders so get a space in which z grows forwards: a point 5 units ahead has z = -5 in the view
// and 5 here.
void Camera::CalculateMatrixShaderProps(const Matrix4x4f& view, Matrix4x4f& worldToCamera, Matrix4x4f& cameraToWorld)
{
    Matrix4x4f flip;
    flip.SetScale(Vector3f(1, 1, -1));
    worldToCamera = flip;
    worldToCamera *= view;
    InvertMatrix4x4_General3D(worldToCamera.GetPtr(), cameraToWorld.GetPtr());
}

void Camera::SetCameraShaderProps(ShaderPassContext& context, const CameraRenderingParams& parameters)
{
    GfxDevice& device = GetGfxDevice();
    BuiltinShaderParamValues& values = device.GetBuiltinParamValues();
    Lumaq::UpdateGlobalShaderProperties(-1.0f);

    const Vector3f& position = parameters.worldPosition;
    values.GetWritableVectorParam(kShaderVecWorldSpaceCameraPos) = Vector4f(position.x, position.y, position.z, 0.0f);

    Matrix4x4f worldToCamera, cameraToWorld;
    CalculateMatrixShaderProps(parameters.worldToCamera, worldToCamera, cameraToWorld);
    values.GetWritableMatrixParam(kShaderMatWorldToCamera) = worldToCamera;
    values.GetWritableMatrixParam(kShaderMatCameraToWorld) = cameraToWorld;

    Matrix4x4f flipY;
    flipY.SetScale(Vector3f(1, -1, 1));
    static const Lumaq::FastPropertyName kReflection("_Reflection");
    // The mirroring is multiplied on the right, so it flips a point's y before worldToCamera moves
    // it.
    Matrix4x4f reflection = worldToCamera;
    reflection *= flipY;
    context.properties.SetMatrix(kReflection, reflection);

    SetClippingPlaneShaderProps(device);

    // Uses the distances found in the projection matrix, so that a standard matrix set by hand
    // gets matching depth values in shaders.
    const float n = GetProjectionNear();
    const float f = GetProjectionFar();
    // A far distance of 0 would divide by zero, so 1 stands in for its inverse. The near distance
    // is treated likewise below.
    const float invFar = f == 0.0f ? 1.0f : 1.0f / f;
    values.GetWritableVectorParam(kShaderVecProjectionParams) =
        Vector4f(device.GetInvertProjectionMatrix() ? -1.0f : 1.0f, n, f, invFar);

    const Rectf rect = GetCameraRect(true, true);
    // The last two values are 1 plus the size of a pixel, so a width of 1920 gives about 1.00052.
    // A shader subtracts 1 to get the pixel size.
    values.GetWritableVectorParam(kShaderVecScreenParams) =
        Vector4f(rect.width, rect.height, 1.0f + 1.0f / rect.width, 1.0f + 1.0f / rect.height);

    // The parameters turn a depth value d into a distance as 1 / (z * d + w). With near 0.5 and
    // far 100, r is 200. Reversed depth gets (199, 1, 1.99, 0.01): d = 1 gives 0.5 and d = 0 gives
    // 100. Ordinary depth gets (-199, 200, -1.99, 2): d = 0 gives 0.5 and d = 1 gives 100.
    const float r = f * (n == 0.0f ? 1.0f : 1.0f / n);
    if (GetGraphicsCaps().usesReverseZ)
        values.GetWritableVectorParam(kShaderVecZBufferParams) = Vector4f(r - 1.0f, 1.0f, (r - 1.0f) * invFar, invFar);
    else
        values.GetWritableVectorParam(kShaderVecZBufferParams) =
            Vector4f(1.0f - r, r, (1.0f - r) * invFar, r * invFar);

    const Matrix4x4f& projection = parameters.projection;
    // Judged by the matrix and not by the camera's setting, so a hand-set projection is classed by
    // what it does: a last row of (0, 0, 0, 1) means no perspective division.
    const bool orthographic = projection.Get(3, 0) == 0.0f && projection.Get(3, 1) == 0.0f &&
                              projection.Get(3, 2) == 0.0f && projection.Get(3, 3) == 1.0f;
    const float size = m_State.orthographicSize;
    // Half the width and half the height of an orthographic view. They are filled in for
    // perspective cameras as well; the last value tells a shader which kind it has.
    values.GetWritableVectorParam(kShaderVecOrthoParams) =
        Vector4f(size * m_State.aspect, size, 0.0f, orthographic ? 1.0f : 0.0f);

    Matrix4x4f inverseProjection;
    InvertMatrix4x4_Full(projection.GetPtr(), inverseProjection.GetPtr());
    values.GetWritableMatrixParam(kShaderMatCameraProjection) = projection;
    values.GetWritableMatrixParam(kShaderMatCameraInvProjection) = inverseProjection;

    // The mono eye's matrices get the same values as the built-in parameters above, so both
    // sources agree. Change them together.
    device.SetStereoMatrix(kMonoOrStereoscopicEyeMono, kShaderMatCameraInvProjection, inverseProjection);
    device.SetStereoMatrix(kMonoOrStereoscopicEyeMono, kShaderMatWorldToCamera, worldToCamera);
    device.SetStereoMatrix(kMonoOrStereoscopicEyeMono, kShaderMatCameraToWorld, cameraToWorld);
}

Material* Camera::GetSkyboxMaterial() const
{
    // No skybox component class exists here: the sky is the render settings' one.
    const RenderSettings* settings = GetRenderSettingsPtr();
    return settings != nullptr ? settings->GetSkyboxMaterial() : nullptr;
}

// Picks the clear colour and mode. With a sky to be drawn the colour is transparent black and only
// depth and stencil are cleared. If the camera asks for a sky but no material is set, the
// background colour is used and ClearFramebuffer clears everything.
void Camera::ClearNoSkybox(bool colorOnly)
{
    Material* skybox = GetSkyboxMaterial();
    ColorRGBAf color;
    int mode;
    if (skybox != nullptr && m_State.clearFlags == kCameraClearSkybox)
    {
        color = ColorRGBAf(0, 0, 0, 0);
        mode = kCameraClearSkybox;
    }
    else
    {
        color = m_State.backGroundColor;
        // In colour space 1 the background colour is converted before clearing. Alpha is not a
        // colour value and stays as it is.
        if (GetActiveColorSpace() == 1)
        {
            color.r = GammaToLinear(color.r);
            color.g = GammaToLinear(color.g);
            color.b = GammaToLinear(color.b);
        }
        mode = int(m_State.clearFlags);
    }
    ClearFramebuffer(mode, GetRenderRectangle(), color, skybox != nullptr, colorOnly);
}

void Camera::ClearFramebuffer(int mode, const Rectf& rect, const ColorRGBAf& color, bool hasSkybox, bool colorOnly)
{
    if (mode == kCameraClearNothing)
        return;
    int bits = kGfxClearAll;
    if (mode == kCameraClearSkybox)
        bits = hasSkybox ? kGfxClearDepthStencil : kGfxClearAll; // no device clears colour with the skybox
    else if (mode == kCameraClearDepth)
        bits = kGfxClearDepthStencil;
    // Leaves at most the colour bit. A mode that clears just depth and stencil ends with no bits
    // at all.
    if (colorOnly)
        bits &= kGfxClearColor;

    GfxDevice& device = GetGfxDevice();
    // In single-pass stereo the scissor comes from the size of the active surface, one rectangle
    // per eye, and the rect argument is not used.
    if (device.GetSinglePassStereoMode() != 0)
    {
        const int w = std::max(1, device.GetActiveRenderSurfaceWidth());
        const int h = std::max(1, device.GetActiveRenderSurfaceHeight());
        RectT<int> rects[2];
        if (device.GetSinglePassStereoMode() == 1)
        {
            // Side by side, the eyes share one surface: a width of 2048 gives 0 to 1024 and 1024
            // to 2048. In the other modes both eyes use the full rectangle.
            const int half = int(std::floor(float(w) * 0.5f + 0.5f));
            rects[0] = RectT<int>(0, 0, half, h);
            rects[1] = RectT<int>(half, 0, half, h);
        }
        else
            rects[0] = rects[1] = RectT<int>(0, 0, w, h);
        device.SetStereoScissorRects(rects);
    }
    else
        device.SetScissorRect(RectfToRectInt(rect));
    // The device's frame statistics keep no clear time.
    GraphicsHelper::Clear(GfxClearFlags(bits), color, 1.0f, 0, *g_SharedPassContext);
    // The scissor was only there to confine the clear. Left on, it would cut off later drawing.
    device.DisableScissor();
}

void Camera::RenderSkybox()
{
    // With other clear flags ClearNoSkybox has already cleared the colour, and no sky is wanted.
    if (m_State.clearFlags != kCameraClearSkybox)
        return;
    Material* skybox = GetSkyboxMaterial();
    if (skybox == nullptr || g_SharedPassContext == nullptr)
        return;
    RenderNodeQueue queue(kMemTempAlloc);
    // The events before and after the sky enclose the drawing and share one queue, which is
    // cleaned up once after both. Without a sky neither event is raised.
    InvokeRenderEventCB(RenderEventsContext::kCameraEventBeforeSkybox, *g_SharedPassContext, queue);
    Skybox::RenderSkybox(skybox, *this);
    InvokeRenderEventCB(RenderEventsContext::kCameraEventAfterSkybox, *g_SharedPassContext, queue);
    queue.Cleanup();
}

// Draws lens flares and then calls the caller's callback, all between the two post layer events.
// CustomRender opens the stereo pass around it.
void Camera::DoRenderPostLayers(const CullResults*, ShaderPassContext& context, int renderFlags, PostRenderCallback postRender)
{
    RenderNodeQueue queue(kMemTempAlloc);
    InvokeRenderEventCB(RenderEventsContext::kCameraEventBeforePostLayers, context, queue);
    if ((renderFlags & kRenderFlagSinglePassStereoMask) != 0)
    {
        GfxDevice& device = GetGfxDevice();
        const uint32_t savedMask = device.GetSinglePassStereoEyeMask();
        // Flares depend on the view, so each eye gets its own pass: the mask is 1 for the first
        // and 2 for the second. The earlier mask is put back afterwards so that later drawing
        // reaches the same eyes as before.
        for (int eye = 0; eye < 2; ++eye)
        {
            device.SetSinglePassStereoEyeMask(1u << eye);
            RenderLensFlares(m_State.stereoViewMatrices[eye]);
        }
        device.SetSinglePassStereoEyeMask(savedMask);
    }
    else
        RenderLensFlares(GetWorldToCameraMatrix());
    if (postRender != nullptr)
        postRender(*this);
    InvokeRenderEventCB(RenderEventsContext::kCameraEventAfterPostLayers, context, queue);
    queue.Cleanup();
    // These callbacks run last, once the queue used by the post layers has been cleaned up.
    GetRenderManager().InvokeOnRenderObjectCallbacks();
}

// Flares appear only if the camera's own game object has an enabled FlareLayer. A camera without a
// game object draws none.
void Camera::RenderLensFlares(const Matrix4x4f& worldToCamera)
{
    GameObject* gameObject = GetGameObjectPtr();
    const FlareLayer* layer = gameObject != nullptr ? gameObject->QueryComponent<FlareLayer>() : nullptr;
    if (layer != nullptr && layer->GetEnabled())
        GetFlareManager().RenderFlares(worldToCamera);
}

void Camera::DoRenderGUILayer(ShaderPassContext& context, int)
{
    // The GUI layer comes from a hook that may not be installed; in that case nothing is drawn.
    if (GetCameraRenderHooks().renderGUILayer != nullptr)
        GetCameraRenderHooks().renderGUILayer(*this, context);
}
