/*
 * Groups enabled cameras that draw to the same place into stacks, decides whether a stack draws to
 * its own target, the back buffer or a pooled intermediate texture, and hands out the matching
 * textures. FindCameraStacks merges the needs of neighbouring cameras; a CameraStackRenderingState
 * takes them over in BeginRenderingStack, or works them out for one camera in
 * BeginRenderingOneCamera. One of these has to run before the texture getters, which switch on the
 * target type it computes. Pooled textures stay with the state until ReleaseResources, which the
 * scoped helper calls when it is destroyed.
 */
#include "Runtime/Camera/CameraStack.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/GfxDevice/DeviceMatrices.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/GraphicsFormat.h"
#include "Runtime/Graphics/GraphicsHelper.h"
#include "Runtime/Graphics/GraphicsSettings.h"
#include "Runtime/Graphics/ImageFilters.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/TextureFormatInfo.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Misc/PlayerGfxDevice.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Utilities/Word.h"

#include <algorithm>
#include <cstring>

// The surface count and singlePassStereo are left out: the count follows from the surfaces
// compared here, and GetTargetsFromCamera sets the other to 0 for each camera. Surfaces match by
// object pointer, not by content.
bool CameraTargetsAndRect::operator==(const CameraTargetsAndRect& other) const
{
    if (stereo != other.stereo || viewport != other.viewport || targetTexture != other.targetTexture)
        return false;
    for (int i = 0; i < 8; ++i)
        if (colorSurfaces[i].object != other.colorSurfaces[i].object)
            return false;
    return depthSurface.object == other.depthSurface.object;
}

CameraTargetsAndRect GetTargetsFromCamera(const Camera& camera)
{
    CameraTargetsAndRect targets;
    targets.viewport = camera.GetNormalizedViewportRect();
    targets.targetTexture = camera.GetTargetTexture();
    const RenderSurfaceHandle* colors = camera.GetTargetColorBuffers();
    for (int i = 0; i < 8; ++i)
    {
        targets.colorSurfaces[i] = colors[i];
        // Back-buffer surfaces are stored but not counted, so a count above zero means the camera
        // draws to at least one off-screen colour surface. CalculateCameraTargetType relies on
        // that.
        if (colors[i].object != nullptr && !colors[i].object->backBuffer)
            ++targets.colorSurfaceCount;
    }
    targets.depthSurface = camera.GetTargetDepthBuffer();
    targets.stereo = camera.GetStereoEnabled();
    targets.singlePassStereo = 0;
    return targets;
}

int CalculateDesiredAntiAliasingForStack()
{
    // Without 2x support for plain RGBA8 the answer is 1, whatever the quality level asks for.
    if (!HasRenderTexture(kFormatRGBA8_UNorm, kMSAALevel2x, kFormatSupportExact))
        return 1;
    QualitySettings* quality = GetQualitySettingsPtr();
    const int antiAliasing = quality != nullptr ? quality->GetCurrent().antiAliasing : 1;
    // A quality setting of 0 becomes 1, so callers can test for "> 1" and use the result directly
    // as a sample count.
    return std::clamp(antiAliasing, 1, 8);
}

// Only neighbours in the list are merged, which keeps the camera order: targets A, A, B, A give
// three stacks, not two.
void FindCameraStacks(const dynamic_array<PPtr<Camera>>& cameras, std::vector<CameraStack>& out)
{
    out.clear();
    const CameraTargetsAndRect* previous = nullptr;
    for (const PPtr<Camera>& entry : cameras)
    {
        Camera* camera = entry;
        // Skipped cameras do not touch previous, so a disabled camera between two with equal
        // targets does not split their stack.
        if (camera == nullptr || !camera->GetEnabled())
            continue;
        const CameraTargetsAndRect targets = GetTargetsFromCamera(*camera);
        if (previous == nullptr || targets != *previous)
        {
            out.emplace_back();
            out.back().cameras.set_memory_label(kMemTempAlloc);
        }
        // The reference holds only for this iteration, as the next emplace_back may move the
        // stacks.
        CameraStack& stack = out.back();
        stack.cameras.push_back(PPtr<Camera>(camera));
        const int path = camera->CalculateRenderingPath();
        // The needs are OR-ed together: one camera with image filters, HDR or a deferred path sets
        // the flag for the whole stack, since its cameras share one target.
        stack.needsIntermediateTexture =
            stack.needsIntermediateTexture || camera->HasImageFilters() || camera->GetState().forceIntoRT;
        stack.hdr = stack.hdr || camera->GetHDR();
        stack.deferred = stack.deferred || path == kRenderPathPrePass || path == kRenderPathDeferred;
        stack.msaa = stack.msaa || camera->GetAllowMSAA();
        stack.dynamicResolution = stack.dynamicResolution || camera->GetAllowDynamicResolution();
        stack.targets = targets;
        // Points into the vector, because the local targets dies with the iteration. Growing the
        // vector can leave it dangling, but it is read before emplace_back and set again here
        // before the next read.
        previous = &stack.targets;
    }
    GraphicsSettings* settings = GetGraphicsSettingsPtr();
    const bool tierHDR = settings != nullptr && settings->GetActiveTierSettings().useHDR;
    for (CameraStack& stack : out)
    {
        // Has to wait until the stack is complete: a forward camera may ask for MSAA before a
        // later deferred camera rules it out for them all.
        if (stack.deferred || CalculateDesiredAntiAliasingForStack() <= 1)
            stack.msaa = false;
        stack.hdr = stack.hdr && tierHDR;
        // No device here resizes render targets dynamically.
        stack.dynamicResolution = false;
    }
}

void CameraStackRenderingState::BeginRenderingStack(const CameraStack& stack, bool firstStack)
{
    m_NeedsIntermediateTexture = stack.needsIntermediateTexture;
    m_HDR = stack.hdr;
    m_Deferred = stack.deferred;
    m_MSAA = stack.msaa;
    m_DynamicResolution = stack.dynamicResolution;
    m_HasCommandBuffers = stack.hasCommandBuffers;
    m_Targets = stack.targets;
    m_FirstStack = firstStack;
    m_FirstCamera = stack.cameras.empty() ? nullptr : static_cast<Camera*>(stack.cameras.front());
    m_LastCamera = stack.cameras.empty() ? nullptr : static_cast<Camera*>(stack.cameras.back());
    // Comes last because the choice reads the flags and targets copied above.
    m_TargetType = CalculateCameraTargetType();
}

// The order of the tests matters: stereo wins over everything, then an explicit texture, then
// colour surfaces, and only then do the flags decide between an intermediate and the back buffer.
int CameraStackRenderingState::CalculateCameraTargetType() const
{
    if (m_Targets.stereo)
        return kCameraTargetStereoIntermediate;
    if (RenderTexture* texture = m_Targets.targetTexture)
    {
        const RenderTextureFormat format = texture->GetColorFormat();
        // An HDR stack cannot keep its range in a low-range colour texture, so it renders to an
        // intermediate first. HDR and depth formats are exempt and stay direct targets.
        if (!IsHDRRTFormat(format) && format != kRTFormatDefaultHDR && !IsDepthRTFormat(format) && m_HDR)
            return kCameraTargetIntermediate;
        if (m_Deferred && texture->GetAntiAliasing() > 1)
            return kCameraTargetIntermediate;
        return kCameraTargetTexture;
    }
    // Forward cameras draw straight to their surfaces, even when HDR or image filters are set; a
    // deferred stack falls through and gets an intermediate.
    if (!m_Deferred && m_Targets.colorSurfaceCount > 0)
        return kCameraTargetTexture;
    if (m_NeedsIntermediateTexture || m_HDR || m_Deferred)
        return kCameraTargetIntermediate;
    return m_DynamicResolution ? kCameraTargetIntermediate : kCameraTargetBackBuffer;
}

// The intermediate is fetched on first use and then reused, so all cameras of the stack draw into
// one texture. Null stands for the back buffer, for targets given as colour surfaces, or for a
// pool that is absent or gave nothing; in the last case the next call tries again.
RenderTexture* CameraStackRenderingState::GetTargetTexture()
{
    switch (m_TargetType)
    {
        case kCameraTargetTexture: return m_Targets.targetTexture;
        case kCameraTargetIntermediate:
            if (m_Intermediate == nullptr)
                if (RenderBufferManager* pool = GetRenderBufferManagerPtr())
                    m_Intermediate = pool->GetTempBuffer(GetCameraStackTempTextureDesc());
            return m_Intermediate;
        // No VR device: the stereo types never occur.
        default: return nullptr;
    }
}

// Gives the texture an image effect reads (source) or writes. The two differ only for the last
// camera of an intermediate stack, which writes to its own target, while earlier cameras read and
// write the intermediate.
RenderTexture* CameraStackRenderingState::GetImageEffectTexture(bool source)
{
    switch (m_TargetType)
    {
        case kCameraTargetTexture:
            if (m_Targets.targetTexture != nullptr)
                return m_Targets.targetTexture;
            // The target is a set of colour surfaces here, so cameras before the last use the
            // first surface's render texture.
            if (m_CurrentCamera != nullptr && !IsRenderingLastCamera())
                return m_CurrentCamera->GetState().targetColorRenderTextures[0];
            return nullptr;
        case kCameraTargetIntermediate:
            if (!source && IsRenderingLastCamera() && m_CurrentCamera != nullptr)
                return m_CurrentCamera->GetTargetTexture();
            return GetTargetTexture();
        // The back buffer; without a VR device the stereo types never occur.
        default: return nullptr;
    }
}

RenderTexture* CameraStackRenderingState::GetAfterFinalCameraTarget() const
{
    // The >= test covers the stereo type and any type numbered above it.
    if (m_TargetType == kCameraTargetBackBuffer || m_TargetType >= kCameraTargetStereoIntermediate ||
        m_CurrentCamera == nullptr)
        return nullptr;
    return m_CurrentCamera->GetTargetTexture();
}

// Applies the rules of FindCameraStacks to a single camera, which is then first, last and current
// at once. IsRenderingLastCamera and the image effect targets depend on these pointers.
void CameraStackRenderingState::BeginRenderingOneCamera(Camera& camera)
{
    GraphicsSettings* settings = GetGraphicsSettingsPtr();
    const bool tierHDR = settings != nullptr && settings->GetActiveTierSettings().useHDR;
    const int path = camera.CalculateRenderingPath();
    m_FirstStack = true;
    m_NeedsIntermediateTexture = camera.HasImageFilters() || camera.GetState().forceIntoRT;
    m_HDR = camera.GetHDR() && tierHDR;
    m_Deferred = path == kRenderPathPrePass || path == kRenderPathDeferred;
    m_MSAA = !m_Deferred && camera.GetAllowMSAA() && CalculateDesiredAntiAliasingForStack() > 1;
    m_DynamicResolution = false;
    m_HasCommandBuffers = false;
    m_Targets = GetTargetsFromCamera(camera);
    m_CurrentCamera = m_FirstCamera = m_LastCamera = &camera;
    m_TargetType = CalculateCameraTargetType();
    // May take the intermediate from the pool, so it has to follow the target type and the flags
    // that shape the texture's description.
    camera.SetCurrentTargetTexture(GetTargetTexture());
}

RenderTextureDesc CameraStackRenderingState::GetCameraStackTempTextureDesc() const
{
    RenderTextureDesc desc;
    desc.width = -1;
    desc.height = -1;
    desc.antiAliasing = m_MSAA ? CalculateDesiredAntiAliasingForStack() : 1;
    desc.volumeDepth = 1;
    // Passing true skips format 8, so a stack without HDR gets format 7.
    desc.colorFormat = GetRenderTextureColorFormat(m_HDR, m_Deferred, true);
    desc.depthFormat = DepthBufferFormat(2);
    desc.dimension = kTexDim2D;
    desc.shadowSamplingMode = ShadowSamplingMode(2);
    desc.vrUsage = 0;
    desc.flags = IsRenderingToScalableBuffer() ? 0x486 : 0x86;
    desc.memoryless = 0;
    return desc;
}

bool CameraStackRenderingState::IsRenderingToScalableBuffer() const
{
    // No device here scales render targets dynamically.
    return false;
}

// Returns the texture cached for the type, creating it on the first request. Size, format and
// flags count only then: asking for 512x512 after 256x256 still returns the 256x256 one until
// ReleaseResources.
RenderTexture* CameraStackRenderingState::GetOrCreateBuiltinRT(int type, int width, int height,
                                                               DepthBufferFormat depthFormat,
                                                               RenderTextureFormat colorFormat, uint32_t flags,
                                                               int readWrite, int vrUsage, int antiAliasing)
{
    // Type 1 stands for whatever is active now, so it is looked up on each call and not cached.
    if (type == 1)
        return RenderTexture::GetActive(0);
    if (type < 0 || type >= kBuiltinRenderTextureTypeCount)
        return nullptr;
    if (m_BuiltinRTs[type] != nullptr)
        return m_BuiltinRTs[type];
    if (IsRenderingToScalableBuffer())
        flags |= 0x40;
    RenderBufferManager* pool = GetRenderBufferManagerPtr();
    RenderTexture* texture =
        pool != nullptr ? pool->GetTempBuffer(width, height, depthFormat, colorFormat, flags, 1, readWrite, vrUsage,
                                              antiAliasing, 0)
                        : nullptr;
    // A failure leaves the slot null, so each later request tries the pool and warns again.
    if (texture == nullptr)
        WarningString(Format("Failed to create temporary builtin render texture (type %i size %ix%i color format %i "
                             "depth format %i)",
                             type, width, height, int(colorFormat), int(depthFormat))
                          .c_str());
    m_BuiltinRTs[type] = texture;
    return texture;
}

// Looks up without creating. Type 1 gives null here, as GetOrCreateBuiltinRT does not store it.
RenderTexture* CameraStackRenderingState::GetBuiltinRT(int type) const
{
    return type >= 0 && type < kBuiltinRenderTextureTypeCount ? m_BuiltinRTs[type] : nullptr;
}

// Pointers handed out earlier must not be used after this, as the pool may give the textures to
// someone else. The slots are cleared even without a pool, so a second call releases nothing
// twice.
void CameraStackRenderingState::ReleaseResources()
{
    RenderBufferManager* pool = GetRenderBufferManagerPtr();
    for (RenderTexture*& texture : m_BuiltinRTs)
    {
        if (texture != nullptr && pool != nullptr)
            pool->ReleaseTempBuffer(texture);
        texture = nullptr;
    }
    if (m_Intermediate != nullptr && pool != nullptr)
        pool->ReleaseTempBuffer(m_Intermediate);
    m_Intermediate = nullptr;
}

// Tries the preferred format first and falls back by device support. With HDR on and mode 2, but
// format 22 unsupported, format 2 is returned if the device has it; otherwise the choice drops to
// 8 or 7 as without HDR.
RenderTextureFormat GetRenderTextureColorFormat(bool hdr, bool deferred, bool skipFormat8)
{
    GraphicsSettings* settings = GetGraphicsSettingsPtr();
    const GraphicsCaps& caps = GetGraphicsCaps();
    // Deferred on OpenGL ES 2.0 takes the formats without HDR. IsGfxDevice is tested first so that
    // GetGfxDevice is not called without a device.
    if (settings != nullptr && settings->GetActiveTierSettings().useHDR && hdr &&
        !(deferred && IsGfxDevice() && GetGfxDevice().GetRenderer() == kGfxRendererOpenGLES20))
    {
        const int mode = settings->GetActiveTierSettings().hdrMode;
        if (mode == 1 && caps.supportsRenderTextureFormat[2])
            return RenderTextureFormat(2);
        if (mode == 2 && caps.supportsRenderTextureFormat[22])
            return RenderTextureFormat(22);
        if (caps.supportsRenderTextureFormat[2])
            return RenderTextureFormat(2);
    }
    if (!skipFormat8 && caps.supportsRenderTextureFormat[8])
        return RenderTextureFormat(8);
    return RenderTextureFormat(7);
}

// Saves the manager's current camera and state so that scopes can nest, each putting back what it
// found. The manager keeps the address of m_State, so this object must stay in place until it is
// destroyed.
AutoScopedCameraStackRenderingState::AutoScopedCameraStackRenderingState(Camera& camera)
{
    RenderManager* manager = GetRenderManagerPtr();
    m_PreviousCamera = manager != nullptr ? manager->GetCurrentCameraPtr() : nullptr;
    m_PreviousState = manager != nullptr ? manager->GetCurrentCameraStackState() : nullptr;
    if (manager != nullptr)
        manager->SetCurrentCameraAndStackState(&camera, &m_State);
    m_State.BeginRenderingOneCamera(camera);
}

AutoScopedCameraStackRenderingState::~AutoScopedCameraStackRenderingState()
{
    m_State.ReleaseResources();
    if (RenderManager* manager = GetRenderManagerPtr())
        manager->SetCurrentCameraAndStackState(m_PreviousCamera, m_PreviousState);
}

// Copies what the camera's own target already holds into the texture it is about to render to, so
// that drawing continues on top of it.
void Camera::ResolveLastTargetToCurrentTarget()
{
    // Null: the back buffer (no VR device gives eye textures here).
    RenderTexture* source = GetTargetTexture();
    RenderTexture* destination = m_CurrentTargetTexture;
    // Nothing to copy when the camera renders directly to its own target.
    if (destination == nullptr || destination == source)
        return;
    RectT<int> rect = RectfToRectInt(GetCameraRect(true, true));
    // Flips the rectangle where texture rows start at the top: in a source 1080 high, y 0 with
    // height 540 becomes 1080 - 0 - 540 = 540.
    if (source != nullptr && !GetGraphicsCaps().usesOpenGLTextureCoords)
        rect.y = source->GetScaledHeight() - rect.y - rect.height;
    RenderTexture* previous = RenderTexture::GetActive();
    // A null source also takes the other branch, even if the destination has one sample.
    if (source != nullptr && source->GetAntiAliasing() == destination->GetAntiAliasing())
    {
        RenderTexture::SetActive(source);
        destination->GrabPixels(rect.x, rect.y, rect.width, rect.height);
    }
    else if (RenderBufferManager* pool = GetRenderBufferManagerPtr())
    {
        // Samples differ: grab at the source's sample count, then copy across.
        RenderTexture* grabbed = pool->GetTempBuffer(rect.width, rect.height, DepthBufferFormat(0),
                                                     destination->GetColorFormat(), 0, 0, 0,
                                                     source != nullptr ? source->GetAntiAliasing() : 1);
        if (grabbed != nullptr)
        {
            RenderTexture::SetActive(source);
            grabbed->GrabPixels(rect.x, rect.y, std::min(rect.width, grabbed->GetGPUWidth()),
                                std::min(rect.height, grabbed->GetGPUHeight()));
            grabbed->CorrectVerticalTexelSize(true);
            ImageFilters::Blit(*g_SharedPassContext, grabbed, destination, 0, Vector2f(1, 1), Vector2f(0, 0), false);
            pool->ReleaseTempBuffer(grabbed);
        }
    }
    // Such a camera does no clearing itself, so depth and stencil are reset here; otherwise it
    // would test against leftovers in the destination. The colour just copied is not touched.
    if (m_State.clearFlags == kCameraClearNothing)
    {
        RenderTexture::SetActive(destination);
        GraphicsHelper::Clear(kGfxClearDepthStencil, ColorRGBAf(0, 0, 0, 0), 1.0f, 0, *g_SharedPassContext);
    }
    // Both copy paths and the clear change the active texture, so the caller's is put back.
    RenderTexture::SetActive(previous);
}
