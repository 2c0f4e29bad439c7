/*
 * Ties the shell's textures and renderbuffers to the engine's render surface records, for Metal
 * and OpenGL ES, and draws the finished frame onto the screen. The create functions fill a record
 * or turn it into a dummy, VorlaSetRenderTarget makes a pair of records current, and
 * VorlaBlitToBackbuffer draws a source record through the screen manager's blit texture into the
 * system's pair. The paths share the real graphics device, the gGL function table and that blit
 * texture. The external create functions need a device of their own API and otherwise hand back
 * the surface they were given, so a device has to exist before surfaces are made.
 */
#include "Classes/UI/RenderSurfaces.h"

#include "Classes/VorlaAppController.h"
#include "Platform/EAGL/EAGLContext.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Core/Modules/ICaptureScreenshot.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/opengles/ApiGLES.h"
#include "Runtime/GfxDevice/opengles/ContextGLES.h"
#include "Runtime/GfxDevice/opengles/FrameBufferGLES.h"
#include "Runtime/GfxDevice/opengles/GfxContextGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/BlitFramebufferGLES.h"
#include "Runtime/GfxDevice/opengles/RenderSurfaceGLES.h"
#include "Runtime/GfxDevice/metal/BlitMetal.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/metal/RenderSurfaceMetal.h"
#include "Runtime/GfxDevice/metal/TexturesMetal.h"
#include "Runtime/GfxDevice/opengles/TexturesGLES.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Classes/UI/RenderingSurfaceMTL.h"
#include "Platform/Metal/Metal.h"
#include "Runtime/Graphics/LowerResBlitTexture.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Graphics/AsyncUploadManager.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Misc/SystemInfo.h"

#include <algorithm>

bool _supportsMSAA = false;
bool _supportsDiscard = false;
bool _supportsPackedStencil = false;

namespace
{
// The real device when it is the Metal one.
GfxDevice* MetalGfxDevice()
{
    // Null means "not on Metal", and callers use it as their branch test. A non-null answer proves
    // only the renderer type, not that the object is a GfxDeviceMetal, so it must not be downcast
    // on this evidence alone.
    GfxDevice* device = GetUncheckedRealGfxDevice();
    return device != nullptr && device->GetRenderer() == kGfxRendererMetal ? device : nullptr;
}

RenderSurfaceDescMetal ToMetalDesc(const RenderSurfaceDesc& desc)
{
    RenderSurfaceDescMetal metalDesc;
    metalDesc.width = desc.width;
    metalDesc.height = desc.height;
    metalDesc.depth = desc.depth;
    metalDesc.samples = desc.samples;
    metalDesc.backBuffer = desc.backBuffer != 0;
    return metalDesc;
}

// The final blit's quad and pipeline, made on the first Metal blit. Never
// freed: it lives until exit, and the device may be gone before static
// destructors run.
metal::BlitFramebufferDrawQuad& FinalBlitQuad()
{
    static metal::BlitFramebufferDrawQuad* quad = new metal::BlitFramebufferDrawQuad();
    return *quad;
}

// Null before the screen manager exists or when its class is not registered.
LowerResBlitTexture* ScreenBlitTexture()
{
    ScreenManager* screen = GetScreenManagerPtr();
    return screen != nullptr ? dynamic_cast<LowerResBlitTexture*>(screen->GetBlitTexture()) : nullptr;
}

// The screen's pair as the target of the final blit, which covers it all.
void SetScreenTarget(GfxDevice& device, RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    GfxRenderTargetSetup setup;
    setup.colorCount = 1;
    setup.color[0] = color;
    setup.depth = depth;
    setup.colorLoadAction[0] = kGfxRTLoadActionDontCare;
    setup.depthLoadAction = kGfxRTLoadActionDontCare;
    setup.cubemapFace = -1;
    device.SetRenderTargets(setup);
}

void BlitToBackbufferMTL(GfxDeviceMetal& device, RenderSurfaceBase* source, RenderSurfaceBase* systemColor,
                         RenderSurfaceBase* systemDepth)
{
    auto* color = static_cast<ColorRenderSurfaceMetal*>(device.GetNativeRenderSurfacePointer(source));
    auto* screen = static_cast<ColorRenderSurfaceMetal*>(device.GetNativeRenderSurfacePointer(systemColor));
    auto* depth = static_cast<RenderSurfaceBase*>(device.GetNativeRenderSurfacePointer(systemDepth));
    // A multisampled source is read through its resolve texture, which holds the single-sample
    // image a plain quad can sample; without one the texture itself is drawn.
    mtl::MTLTexture* native = color->resolveTexture != nullptr ? color->resolveTexture : color->texture;
    LowerResBlitTexture* blit = ScreenBlitTexture();
    // Leaving here comes before any change of target and before a drawable is taken, so a blit
    // that cannot be drawn costs the display nothing.
    if (blit == nullptr || native == nullptr)
        return;
    blit->UpdateFromNative(apiMetal, native, color->width, color->height);

    // The target can be set while the screen record still lacks its drawable, because the pass
    // begins only with the next draw. The texture has to be in the record before the quad is
    // drawn.
    SetScreenTarget(device, screen, depth);

    // The screen is the drawable, taken only now; the record then names it,
    // as after the device's own lazy acquisition.
    mtl::MTLTexture* destination = nullptr;
    if (screen != nullptr && screen->pendingDrawableSurface != nullptr)
    {
        destination = AcquireDrawableMTL(screen->pendingDrawableSurface);
        // Cleared whether or not a drawable came, so one request leads to one acquisition.
        // VorlaCreateExternalColorSurfaceMTL is where a display is put back.
        screen->pendingDrawableSurface = nullptr;
        if (destination != nullptr)
            mtl::Assign(screen->texture, destination);
    }
    else if (screen != nullptr)
        destination = screen->texture;
    // No drawable: this frame is not shown.
    if (destination == nullptr)
        return;
    // The quad is prepared against the actual destination texture, so this has to follow the
    // acquisition; if the preparation fails, nothing is drawn.
    metal::BlitFramebufferDrawQuad& quad = FinalBlitQuad();
    if (metal::InitializeBlitFramebuffer(quad, destination))
        metal::BlitFramebuffer(quad, device, blit->GetTextureID());
}

void BlitToBackbufferGLES(GfxFramebufferGLES& framebuffer, RenderSurfaceBase* source, RenderSurfaceBase* systemColor,
                          RenderSurfaceBase* systemDepth)
{
    GfxDevice& device = GetRealGfxDevice();
    // The blit texture's record names the GL texture behind the source's ID;
    // without a blit texture the source's own ID is drawn.
    TextureID drawn = source->textureID;
    const GLESTexture* sourceRecord = gles::QueryTexture(source->textureID);
    LowerResBlitTexture* blit = ScreenBlitTexture();
    if (blit != nullptr && sourceRecord != nullptr)
    {
        GLESTexture* record = gles::FindOrCreateTexture(blit->GetTextureID());
        // When the blit texture already resolves to the source's own record there is nothing to
        // copy, and clearing imageView would wipe the source's view instead of a copy's.
        if (record != sourceRecord)
        {
            // Only the name is shared: the source keeps its image view.
            *record = *sourceRecord;
            record->imageView = 0;
        }
        blit->UpdateFromNative(VorlaSelectedRenderingAPI(), record, source->width, source->height);
        drawn = blit->GetTextureID();
    }

    // Target, Prepare, clear and draw have to stay in this order: the clear acts on whichever
    // framebuffer is current, so done earlier it would hit the previous target.
    SetScreenTarget(device, systemColor, systemDepth);
    framebuffer.Prepare();
    gles::ClearCurrentFramebuffer(*gGL, true, false, false, ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f), 1.0f, 0);
    gles::BlitFramebuffer(ContextGLES::GetBlitFramebuffer(), device, drawn);
}
} // namespace

void LowerResBlitTexture::UpdateFromNative(int api, void* native, int width, int height)
{
    m_DataWidth = width;
    m_DataHeight = height;
    // One texel's size in texture coordinates, with y negated on Metal: 1000 × 500 gives (0.001,
    // -0.002) there and (0.001, 0.002) on OpenGL ES. An empty size gives 0 instead of a division
    // by zero.
    const float x = width > 0 ? 1.0f / static_cast<float>(width) : 0.0f;
    const float y = height > 0 ? 1.0f / static_cast<float>(height) : 0.0f;
    SetTexelSize(x, api == apiMetal ? -y : y);
    // What native points to depends on the API: a Metal texture here, but a GLESTexture record
    // when BlitToBackbufferGLES calls. In that case the record's address itself becomes the ID's
    // mapped value, so the record must stay in place for as long as the ID is used.
    if (api == apiMetal)
        Metal_UpdateNativeTexture(GetTextureID(), static_cast<mtl::MTLTexture*>(native));
    else if (TextureIdMap::IsInitialized())
        TextureIdMap::UpdateTexture(GetTextureID(), reinterpret_cast<intptr_t>(native));
}

// Besides returning the framebuffer, this is the test for a working GL device: callers take null
// as "not on OpenGL". The renderer is checked before the downcast, which is valid only for the
// three GL renderers.
GfxFramebufferGLES* VorlaCurrentFramebufferGLES()
{
    GfxDevice* device = GetUncheckedRealGfxDevice();
    if (gGL == nullptr || device == nullptr)
        return nullptr;
    const GfxDeviceRenderer renderer = device->GetRenderer();
    if (renderer != kGfxRendererOpenGLES20 && renderer != kGfxRendererOpenGLES3x && renderer != kGfxRendererOpenGLCore)
        return nullptr;
    GfxContextGLES* context = static_cast<GfxDeviceGLES*>(device)->GetContext();
    return context != nullptr ? context->GetFramebuffer() : nullptr;
}

extern "C" {
int VorlaDisableDepthAndStencilBuffers()
{
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    return settings != nullptr && settings->disableDepthAndStencilBuffers ? 1 : 0;
}

int VorlaMetalFramebufferOnly()
{
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    return settings != nullptr && settings->metalFramebufferOnly ? 1 : 0;
}

int VorlaGetDesiredMSAASampleCount(int defaultCount)
{
    // The caller's default counts only when there are no quality levels; a current level with
    // antiAliasing 0 still overrides a default of 4. The clamp then turns 8 into 4 and -1 into 0.
    const QualitySettings* quality = GetQualitySettingsPtr();
    const int count = quality != nullptr && !quality->GetQualitySettings().empty() ? quality->GetCurrent().antiAliasing
                                                                                    : defaultCount;
    return std::clamp(count, 0, 4);
}

int VorlaGetSRGBRequested()
{
    return GetActiveColorSpace() == 1 ? 1 : 0;
}

int VorlaGetWideColorRequested()
{
    return GetActiveColorGamut() == 3 ? 1 : 0;
}

// Callers have to keep the returned pointer, which need not be the one passed in. Without a GL
// framebuffer the argument comes back unchanged, null included.
RenderSurfaceBase* VorlaCreateExternalSurfaceGLES(RenderSurfaceBase* surface, bool isColor, uint32_t texture,
                                                  uint32_t renderbuffer, uint32_t glFormat, const RenderSurfaceDesc& desc)
{
    if (VorlaCurrentFramebufferGLES() == nullptr)
        return surface;
    auto* gles = static_cast<RenderSurfaceGLES*>(surface);
    const TextureID id = gles::TextureIDFromSurface(gles, texture);
    return gles::CreateUpdateRenderSurface(*gGL, gles, isColor, kTexDim2D, id, renderbuffer, static_cast<GLenum>(glFormat),
                                           0, desc);
}

RenderSurfaceBase* VorlaCreateExternalSurfaceMTL(RenderSurfaceBase* surface, bool isColor, mtl::MTLTexture* texture,
                                                 const RenderSurfaceDesc& desc)
{
    GfxDevice* gfx = MetalGfxDevice();
    if (gfx == nullptr)
        return surface;
    auto* metalSurface = static_cast<RenderSurfaceMetal*>(surface);
    const TextureID id = metal::TextureIDFromSurface(metalSurface, texture);
    metalSurface = metal::CreateUpdateRenderSurface(*gfx, static_cast<mtl::MTLDevice*>(VorlaGetMetalDevice()),
                                                    metalSurface, isColor, kTexDim2D, id, 0, ToMetalDesc(desc));
    // The record takes its own reference to the texture, which VorlaDestroyExternalSurface gives
    // up again through DestroyRenderSurfaceDesc.
    mtl::Assign(metalSurface->texture, texture);
    return metalSurface;
}

RenderSurfaceBase* VorlaCreateExternalColorSurfaceMTL(RenderSurfaceBase* surface, mtl::MTLTexture* texture,
                                                      mtl::MTLTexture* resolveTexture, const RenderSurfaceDesc& desc,
                                                      VorlaDisplaySurfaceMTL* display)
{
    RenderSurfaceBase* result = VorlaCreateExternalSurfaceMTL(surface, true, texture, desc);
    // Off Metal the call above returns the caller's surface untouched, and that may be a record of
    // another API. Without this check the downcast would write Metal fields into it.
    if (MetalGfxDevice() == nullptr || result == nullptr)
        return result;
    auto* color = static_cast<ColorRenderSurfaceMetal*>(result);
    mtl::Assign(color->resolveTexture, resolveTexture);
    // With a display set, BlitToBackbufferMTL asks it for the drawable at the final blit; with
    // null the blit goes to the record's own texture.
    color->pendingDrawableSurface = display;
    return result;
}

RenderSurfaceBase* VorlaCreateExternalDepthSurfaceMTL(RenderSurfaceBase* surface, mtl::MTLTexture* depthTexture,
                                                      mtl::MTLTexture* stencilTexture, const RenderSurfaceDesc& desc)
{
    RenderSurfaceBase* result = VorlaCreateExternalSurfaceMTL(surface, false, depthTexture, desc);
    // The same guard as for colour. The depth downcast also relies on false having been passed for
    // isColor above.
    if (MetalGfxDevice() == nullptr || result == nullptr)
        return result;
    mtl::Assign(static_cast<DepthRenderSurfaceMetal*>(result)->stencilTexture, stencilTexture);
    return result;
}

// Without a surface a new dummy record is made; an existing one is converted in place, so pointers
// to it stay good. On OpenGL ES a new one needs a current framebuffer, otherwise the result is
// null.
RenderSurfaceBase* VorlaCreateDummySurface(RenderSurfaceBase* surface, bool isColor, const RenderSurfaceDesc& desc)
{
    const int api = VorlaSelectedRenderingAPI();
    if (api == apiMetal)
    {
        GfxDevice* gfx = MetalGfxDevice();
        if (gfx == nullptr)
            return surface;
        if (surface == nullptr)
            return metal::CreateDummySurface(*gfx, isColor, ToMetalDesc(desc));
        // The old texture has to go first: the update below overwrites the record's ID with an
        // empty one, after which the texture could no longer be found through it.
        if (surface->textureID.IsValid())
            gfx->DeleteTexture(surface->textureID);
        return metal::CreateUpdateRenderSurface(*gfx, static_cast<mtl::MTLDevice*>(VorlaGetMetalDevice()),
                                                static_cast<RenderSurfaceMetal*>(surface), isColor, kTexDim2D,
                                                TextureID(), metal::kSurfaceDummy, ToMetalDesc(desc));
    }
    if (api != apiOpenGLES2 && api != apiOpenGLES3)
        return surface;
    if (surface == nullptr)
        return VorlaCurrentFramebufferGLES() != nullptr ? gles::CreateDummySurface(isColor, desc) : nullptr;
    if (surface->textureID.IsValid())
        GetRealGfxDevice().DeleteTexture(surface->textureID);
    gles::RenderSurfaceGLES_InitDummy(*static_cast<RenderSurfaceGLES*>(surface), isColor, desc);
    return surface;
}

void VorlaDestroyExternalSurface(RenderSurfaceBase* surface)
{
    GfxDevice* device = GetUncheckedRealGfxDevice();
    if (surface == nullptr || device == nullptr)
        return;
    // The record is freed last, since both the texture ID and the Metal references are read from
    // it. Without a device nothing is released.
    if (surface->textureID.IsValid())
        device->DeleteTexture(surface->textureID);
    // A Metal record holds references on the shell's textures.
    if (device->GetRenderer() == kGfxRendererMetal)
        metal::DestroyRenderSurfaceDesc(static_cast<RenderSurfaceMetal*>(surface));
    device->DeallocRenderSurface(surface);
}

void VorlaDisableRenderBuffers(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    // The GPU has to be done with the buffers before the cameras let go of them.
    const int api = VorlaSelectedRenderingAPI();
    if ((api == apiOpenGLES2 || api == apiOpenGLES3) && gGL != nullptr)
        gGL->glFinish();
    Camera::DisableRenderBuffers(color, depth);
}

void VorlaSetRenderTarget(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    GfxRenderTargetSetup setup;
    // A null colour surface gives a depth-only setup with no colour attachments.
    setup.colorCount = color != nullptr ? 1 : 0;
    setup.color[0] = color;
    setup.depth = depth;
    setup.mipLevel = 0;
    setup.cubemapFace = -1;
    if (MetalGfxDevice() != nullptr)
    {
        // The pass begins with the next draw or clear; no clear values here.
        if (GfxDeviceMetal* metalDevice = metal::GetRealMetalDevice())
            metal::SetRenderTarget(*metalDevice, setup, nullptr, nullptr);
        // Returns even if there was no engine Metal device to set the target on, so a device
        // answering as Metal never reaches the GL path.
        return;
    }
    if (GfxFramebufferGLES* framebuffer = VorlaCurrentFramebufferGLES())
        framebuffer->Activate(setup);
}

void VorlaBlitToBackbuffer(RenderSurfaceBase* source, RenderSurfaceBase* systemColor, RenderSurfaceBase* systemDepth)
{
    // Both blit paths read the source's fields without a check of their own, so null has to stop
    // here. The path follows the live device; with neither a Metal device nor a GL framebuffer the
    // call does nothing.
    if (source == nullptr)
        return;
    // Only the engine's own Metal device draws the blit; another device that
    // answers as Metal has none to draw with.
    GfxDeviceMetal* metalDevice = metal::GetRealMetalDevice();
    if (GfxDevice* device = MetalGfxDevice())
    {
        if (metalDevice != nullptr && static_cast<GfxDevice*>(metalDevice) == device)
            BlitToBackbufferMTL(*metalDevice, source, systemColor, systemDepth);
    }
    else if (GfxFramebufferGLES* framebuffer = VorlaCurrentFramebufferGLES())
        BlitToBackbufferGLES(*framebuffer, source, systemColor, systemDepth);
}

bool VorlaIsCaptureScreenshotRequested()
{
    ICaptureScreenshot* capture = GetICaptureScreenshot();
    return capture != nullptr && capture->IsCaptureScreenshotRequested();
}

void VorlaCaptureScreenshot()
{
    if (ICaptureScreenshot* capture = GetICaptureScreenshot())
        capture->CaptureScreenshot();
}

eagl::EAGLContext* VorlaCreateContextEAGL(eagl::EAGLContext* parent, int api)
{
    // A parent overrides the api argument: contexts in one EAGL sharegroup must use the same API
    // version, so the new context copies the parent's. Sharing the group lets both see the same
    // textures and buffers.
    if (parent != nullptr)
        return eagl::EAGLContext::InitWithAPI(parent->GetAPI(), parent->GetSharegroup());
    return eagl::EAGLContext::InitWithAPI(static_cast<eagl::EAGLRenderingAPI>(api), nullptr);
}

void VorlaMakeCurrentContextEAGL(eagl::EAGLContext* context)
{
    // EAGL keeps the current context per thread, so this affects the calling thread alone; null
    // leaves that thread without one.
    eagl::EAGLContext::SetCurrentContext(context);
}

eagl::EAGLContext* VorlaGetCurrentContextEAGL()
{
    return eagl::EAGLContext::GetCurrentContext();
}

eagl::EAGLContext* VorlaGetDataContextGLES()
{
    return VorlaGetDataContextEAGL();
}
}
