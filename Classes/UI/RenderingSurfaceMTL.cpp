/*
 * Builds the Metal textures of one display record, wraps them in engine handles and takes each
 * frame from a proxy texture to a presented drawable. The system surface is made first, because it
 * picks the pixel format that the render-size textures reuse. In a frame, StartFrameRenderingMTL
 * gives the engine a proxy for the screen, AcquireDrawableMTL puts the real drawable's texture in
 * its place, PreparePresentMTL blits an offscreen target if there is one, PresentMTL schedules the
 * drawable and EndFrameRenderingMTL lets it go. The record holds its own references to the
 * textures it stores, so old ones are released when they are replaced.
 */
#include "Classes/UI/RenderingSurfaceMTL.h"

#include "Classes/UI/DisplayManager.h"
#include "Classes/UI/RenderSurfaces.h"
#include "Classes/UI/RenderingSurfaceGLES.h"
#include "Classes/VorlaAppController.h"
#include "Platform/Metal/Metal.h"
#include "PlatformDependent/iPhonePlayer/PluginListeners.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/metal/RenderSurfaceMetal.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/GfxDevice/opengles/RenderSurfaceGLES.h"

using namespace mtl;

namespace
{
// Colour textures are rendered into and later sampled by the blit; depth and stencil serve as
// render targets only.
const MTLTextureUsage kColorUsage = static_cast<MTLTextureUsage>(MTLTextureUsageShaderRead | MTLTextureUsageRenderTarget);
const MTLTextureUsage kDepthUsage = MTLTextureUsageRenderTarget;

RenderSurfaceDesc RenderDesc(const VorlaDisplaySurfaceMTL& s)
{
    return RenderSurfaceDesc{static_cast<int32_t>(s.renderWidth), static_cast<int32_t>(s.renderHeight), 1, s.sampleCount,
                             1};
}

RenderSurfaceDesc SystemDesc(const VorlaDisplaySurfaceMTL& s)
{
    // One sample whatever the record asks for: only the offscreen textures and the depth buffers
    // are multisampled.
    return RenderSurfaceDesc{static_cast<int32_t>(s.systemWidth), static_cast<int32_t>(s.systemHeight), 1, 1, 1};
}

// Takes the slot by reference and nulls it, so a second destroy does not release the same texture
// again.
void Clear(MTLTexture*& texture)
{
    Release(texture);
    texture = nullptr;
}

// A count the device refuses falls back to 4, for every multisampled
// texture of the display alike.
void SetSampleCount(MTLDevice* device, MTLTextureDescriptor* descriptor, int32_t count)
{
    // The texture type has to be the multisampled one before a count above 1 makes sense. A
    // request for 8 on a device that refuses it ends up as 4.
    descriptor->setTextureType(MTLTextureType2DMultisample);
    descriptor->setSampleCount(static_cast<uint64_t>(count));
    if (device != nullptr && !device->supportsTextureSampleCount(static_cast<uint64_t>(count)))
        descriptor->setSampleCount(4);
}

// Null without a device or when creation fails. The caller owns the new texture, so it is stored
// in the record without a further Retain.
MTLTexture* NewLabelledTexture(MTLDevice* device, const MTLTextureDescriptor* descriptor, const char* label)
{
    MTLTexture* texture = device != nullptr ? device->newTextureWithDescriptor(descriptor) : nullptr;
    if (texture != nullptr && label != nullptr)
        texture->setLabel(label);
    return texture;
}

// The answer installed for a device that lacks the query. A request for 2 or 8 samples is refused,
// and SetSampleCount then settles on 4.
bool AnswerCounts1And4(MTLObject*, uint64_t count)
{
    return count == 1 || count == 4;
}
// Lets the usage be set on a descriptor class that has no such property: the value is dropped, and
// the getter below reports 0 whatever was passed.
void IgnoreUsage(MTLObject*, uint64_t)
{
}
uint64_t NoUsage(const MTLObject*)
{
    return 0;
}
} // namespace

// Wide colour takes the 10-bit extended-range formats, the rest 8-bit BGRA. The sRGB variants make
// the GPU convert between linear and sRGB values when a shader reads or writes.
uint32_t VorlaColorPixelFormatMTL(bool wideColor, bool srgb)
{
    if (wideColor)
        return srgb ? MTLPixelFormatBGR10_XR_sRGB : MTLPixelFormatBGR10_XR;
    return srgb ? MTLPixelFormatBGRA8Unorm_sRGB : MTLPixelFormatBGRA8Unorm;
}

// The discard and packed-stencil flags stay as they are; the Metal functions here do not read
// them.
void InitRenderingMTL()
{
    _supportsMSAA = true;
}

// Prepares the layer for its drawables and makes the proxies that take the screen's place until a
// drawable is acquired. Without a layer the format and the proxies are still set up.
void CreateSystemRenderingSurfaceMTL(VorlaDisplaySurfaceMTL* surface)
{
    // The descriptors are autoreleased; the caller may have no pool.
    MTLAutoreleasePool pool;
    CAMetalLayer* layer = surface->layer;
    const uint32_t format = VorlaColorPixelFormatMTL(surface->wideColorRequested != 0, surface->srgbRequested != 0);
    if (layer != nullptr)
    {
        // Presents go with the command buffer, as PresentDrawableMTL does it, and not with a Core
        // Animation transaction.
        layer->setPresentsWithTransaction(false);
        layer->setDrawsAsynchronously(true);
        // Opaque black; the colour space (sRGB, extended or extended linear)
        // has no stand-in, the components are the same in each.
        layer->setBackgroundColor(MTLClearColor{0.0, 0.0, 0.0, 1.0});
        layer->setDevice(surface->device);
        layer->setPixelFormat(static_cast<MTLPixelFormat>(format));
        // The CPU cannot read a framebuffer-only drawable; VorlaReadFramePixels tests for that and
        // reads the engine's back buffer instead.
        layer->setFramebufferOnly(surface->framebufferOnly != 0);
        layer->setDrawableSize(MTLSize{surface->systemWidth, surface->systemHeight, 1});
    }
    // CreateRenderingSurfaceMTL takes its format from here, so a change of colour space or gamut
    // means rebuilding the system surface first and the render textures after it.
    surface->colorPixelFormat = format;

    // The proxies have the drawables' size and format, so a pass set up for a proxy also fits the
    // drawable that replaces it.
    MTLTextureDescriptor* descriptor = MTLTextureDescriptor::texture2DDescriptorWithPixelFormat(
        static_cast<MTLPixelFormat>(format), surface->systemWidth, surface->systemHeight, false);
    descriptor->setUsage(kColorUsage);
    // The layer's lock is held over the whole exchange, because between the release and the
    // assignment a slot points at a texture the record no longer owns.
    if (layer != nullptr)
        layer->syncEnter();
    for (MTLTexture*& proxy : surface->proxyTextures)
    {
        Release(proxy);
        proxy = NewLabelledTexture(surface->device, descriptor, nullptr);
    }
    if (layer != nullptr)
        layer->syncExit();
}

void DestroySystemRenderingSurfaceMTL(VorlaDisplaySurfaceMTL*)
{
    // The proxies live until they are replaced or the record goes.
}

// Makes the offscreen textures the frame needs. With the video texture cache off and render and
// system size both 1920x1080, 1 sample makes none, and the engine draws into the drawable. With 4
// samples the first test makes nothing, and the second makes the MSAA texture and a resolve
// texture of the same size. A scaled surface with 4 samples resolves into the target made by the
// first test.
void CreateRenderingSurfaceMTL(VorlaDisplaySurfaceMTL* surface)
{
    MTLAutoreleasePool pool;
    DestroyRenderingSurfaceMTL(surface);
    const MTLPixelFormat format = static_cast<MTLPixelFormat>(surface->colorPixelFormat);
    MTLDevice* device = surface->device;
    const bool scaled = surface->renderWidth != surface->systemWidth || surface->renderHeight != surface->systemHeight;
    if (scaled || surface->useVideoTextureCache)
    {
        // The video texture cache has no stand-in: a plain texture serves.
        MTLTextureDescriptor* descriptor = MTLTextureDescriptor::texture2DDescriptorWithPixelFormat(
            format, surface->renderWidth, surface->renderHeight, false);
        descriptor->setUsage(kColorUsage);
        surface->targetColorTexture = NewLabelledTexture(device, descriptor, "targetColorRT");
    }
    if (surface->sampleCount >= 2)
    {
        MTLTextureDescriptor* descriptor = MTLTextureDescriptor::texture2DDescriptorWithPixelFormat(
            format, surface->renderWidth, surface->renderHeight, false);
        descriptor->setUsage(kColorUsage);
        SetSampleCount(device, descriptor, surface->sampleCount);
        surface->targetMsaaTexture = NewLabelledTexture(device, descriptor, "targetAAColorRT");
        // Multisampled frames always resolve into a render-size texture,
        // which is then blitted to the screen.
        if (surface->targetColorTexture == nullptr)
        {
            // copy() returns an owned descriptor, hence the release below. Type and count go back
            // to a plain single-sample texture, while format and size must stay those of the
            // multisampled source.
            MTLTextureDescriptor* resolve = descriptor->copy();
            resolve->setTextureType(MTLTextureType2D);
            resolve->setSampleCount(1);
            surface->targetColorTexture = NewLabelledTexture(device, resolve, nullptr);
            resolve->release();
        }
    }
}

// The engine handles hold references of their own, so the old textures can outlive this call until
// CreateVorlaRenderBuffersMTL updates the handles.
void DestroyRenderingSurfaceMTL(VorlaDisplaySurfaceMTL* surface)
{
    Clear(surface->targetColorTexture);
    Clear(surface->targetMsaaTexture);
    surface->readableTexture = nullptr;
    surface->readablePixelBuffer = nullptr;
    surface->videoTextureCache = nullptr;
}

// Depth and stencil are two separate textures, not one packed format. Both take the render size
// and the colour's sample count, because the attachments of one pass must agree in their samples.
void CreateSharedDepthbufferMTL(VorlaDisplaySurfaceMTL* surface)
{
    MTLAutoreleasePool pool;
    DestroySharedDepthbufferMTL(surface);
    const MTLPixelFormat formats[2] = {MTLPixelFormatDepth32Float, MTLPixelFormatStencil8};
    MTLTexture** slots[2] = {&surface->depthTexture, &surface->stencilTexture};
    for (int i = 0; i < 2; ++i)
    {
        MTLTextureDescriptor* descriptor = MTLTextureDescriptor::texture2DDescriptorWithPixelFormat(
            formats[i], surface->renderWidth, surface->renderHeight, false);
        descriptor->setUsage(kDepthUsage);
        // Goes through the same fallback as the colour texture, so a refused count of 8 becomes 4
        // for colour, depth and stencil together.
        if (surface->sampleCount > 1)
            SetSampleCount(surface->device, descriptor, surface->sampleCount);
        *slots[i] = NewLabelledTexture(surface->device, descriptor, nullptr);
    }
}

void DestroySharedDepthbufferMTL(VorlaDisplaySurfaceMTL* surface)
{
    Clear(surface->depthTexture);
    Clear(surface->stencilTexture);
}

// Runs after the textures are rebuilt. The engine's colour is the MSAA texture with its resolve
// texture, else the plain target, else a dummy that StartFrameRenderingMTL replaces with the
// screen each frame.
void CreateVorlaRenderBuffersMTL(VorlaDisplaySurfaceMTL* surface)
{
    const RenderSurfaceDesc render = RenderDesc(*surface);
    const RenderSurfaceDesc system = SystemDesc(*surface);
    if (surface->targetMsaaTexture != nullptr)
        surface->engineColorBuffer = VorlaCreateExternalColorSurfaceMTL(
            surface->engineColorBuffer, surface->targetMsaaTexture, surface->targetColorTexture, render, nullptr);
    else if (surface->targetColorTexture != nullptr)
        surface->engineColorBuffer = VorlaCreateExternalColorSurfaceMTL(surface->engineColorBuffer,
                                                                        surface->targetColorTexture, nullptr, render, nullptr);
    else
        surface->engineColorBuffer = VorlaCreateDummySurface(surface->engineColorBuffer, true, system);
    surface->engineDepthBuffer = VorlaCreateExternalDepthSurfaceMTL(surface->engineDepthBuffer, surface->depthTexture,
                                                                    surface->stencilTexture, render);
    // A placeholder between frames, since the screen's texture changes with each one;
    // StartFrameRenderingMTL puts the current texture in. The system depth stays a dummy.
    surface->systemColorBuffer = VorlaCreateDummySurface(surface->systemColorBuffer, true, system);
    surface->systemDepthBuffer = VorlaCreateDummySurface(surface->systemDepthBuffer, false, system);
}

void DestroyVorlaRenderBuffersMTL(VorlaDisplaySurfaceMTL* surface)
{
    // There is no resolved handle to destroy as under OpenGL ES: the resolve texture is part of
    // engineColorBuffer.
    RenderSurfaceBase** handles[4] = {&surface->engineColorBuffer, &surface->engineDepthBuffer,
                                      &surface->systemColorBuffer, &surface->systemDepthBuffer};
    for (RenderSurfaceBase** handle : handles)
    {
        VorlaDestroyExternalSurface(*handle);
        *handle = nullptr;
    }
}

// Lets the engine describe its passes against the screen before a drawable is taken. Handing the
// record to the colour surface is what allows the drawable to be acquired late, at the first
// rendering into it.
void StartFrameRenderingMTL(VorlaDisplaySurfaceMTL* surface)
{
    // A drawable left over from a frame that was not ended is dropped here; otherwise
    // AcquireDrawableMTL would hand out the old one again.
    Release(surface->drawable);
    surface->drawable = nullptr;
    // Keeps the index within 0 .. 2: 4 gives 1, and a signed -1 gives -1, then 2 after adding 3,
    // where a single remainder would index before the array.
    MTLTexture* proxy = surface->proxyTextures[((surface->proxyIndex % 3) + 3) % 3];
    Assign(surface->systemColorTexture, proxy);
    // Without a proxy there is nothing to render into, so the engine's buffers are disabled and
    // the handles are not updated for this frame.
    if (surface->systemColorTexture == nullptr)
    {
        VorlaDisableRenderBuffers(surface->engineColorBuffer, surface->engineDepthBuffer);
        return;
    }
    surface->systemColorBuffer = VorlaCreateExternalColorSurfaceMTL(
        surface->systemColorBuffer, surface->systemColorTexture, nullptr, SystemDesc(*surface), surface);
    // With no offscreen target the engine draws straight to the screen, so its own colour handle
    // has to follow the drawable as well.
    if (surface->targetColorTexture == nullptr)
        surface->engineColorBuffer = VorlaCreateExternalColorSurfaceMTL(
            surface->engineColorBuffer, surface->systemColorTexture, nullptr, RenderDesc(*surface), surface);
}

// Comes after PresentMTL, which still needs the drawable. Holding on to it would keep it from the
// layer's small pool, and nextDrawable waits when that pool is empty.
void EndFrameRenderingMTL(VorlaDisplaySurfaceMTL* surface)
{
    Clear(surface->systemColorTexture);
    Release(surface->drawable);
    surface->drawable = nullptr;
}

void PreparePresentMTL(VorlaDisplaySurfaceMTL* surface)
{
    // A target exists when the frame is scaled, multisampled or meant for the video texture cache.
    // No resolve step is needed here as under OpenGL ES, since the resolve texture is attached to
    // the engine's colour surface.
    if (surface->targetColorTexture != nullptr)
        VorlaBlitToBackbuffer(surface->engineColorBuffer, surface->systemColorBuffer, surface->systemDepthBuffer);
    // After the blit: a capture shows what the screen shows.
    if (surface->screenshotAllowed && VorlaIsCaptureScreenshotRequested())
        VorlaCaptureScreenshot();
    if (_VorlaAppController != nullptr && _VorlaAppController->renderDelegate != nullptr)
        _VorlaAppController->renderDelegate->onFrameResolved();
}

void PresentMTL(VorlaDisplaySurfaceMTL* surface)
{
    PresentDrawableMTL(surface, static_cast<MTLCommandBuffer*>(VorlaCurrentMTLCommandBuffer()));
}

// Does nothing when no drawable was acquired, as in a frame that never rendered to the screen. The
// call only schedules the present; it takes effect once the command buffer is committed and
// scheduled.
void PresentDrawableMTL(VorlaDisplaySurfaceMTL* surface, MTLCommandBuffer* commandBuffer)
{
    if (surface->drawable != nullptr && commandBuffer != nullptr)
        commandBuffer->presentDrawable(surface->drawable);
}

// The last teardown of a record: after it the device and the layer are gone too, so nothing can be
// created from it again. The engine handles are not covered; DestroyVorlaRenderBuffersMTL destroys
// those.
void ReleaseSurfaceObjectsMTL(VorlaDisplaySurfaceMTL* surface)
{
    EndFrameRenderingMTL(surface);
    DestroyRenderingSurfaceMTL(surface);
    DestroySharedDepthbufferMTL(surface);
    for (MTLTexture*& proxy : surface->proxyTextures)
        Clear(proxy);
    // Each queue slot is released on its own, so a queue stored in both must have been retained
    // once for each.
    Release(surface->commandQueue);
    Release(surface->drawableCommandQueue);
    Release(surface->device);
    Release(surface->layer);
    surface->commandQueue = surface->drawableCommandQueue = nullptr;
    surface->device = nullptr;
    surface->layer = nullptr;
}

// Fills rgba with the finished frame under either API. A null main display also goes to the OpenGL
// ES reader, which returns false for it.
bool VorlaReadFramePixels(std::vector<uint8_t>& rgba, int& width, int& height)
{
    const VorlaDisplaySurfaceBase* main = MainDisplaySurface();
    if (main == nullptr || main->api != apiMetal)
        return VorlaReadBoundFramebuffer(rgba, width, height);
    GfxDevice* device = GetUncheckedRealGfxDevice();
    if (device == nullptr || device->GetRenderer() != kGfxRendererMetal)
        return false;
    const auto& s = *static_cast<const VorlaDisplaySurfaceMTL*>(main);
    auto* screen = static_cast<ColorRenderSurfaceMetal*>(s.systemColorBuffer);
    // The screen holds the final blit of the target: read it there, unless
    // the CPU may not read it or the frame had no drawable (the screen is
    // then a proxy nothing drew into); then (as without a target) the
    // engine's back buffer is read.
    const bool blitted = s.drawable != nullptr && screen != nullptr && screen->texture == s.drawable->texture();
    const bool readScreen = s.targetColorTexture != nullptr && blitted && screen->texture != nullptr &&
                            !screen->texture->isFramebufferOnly();
    if (!readScreen)
    {
        // The engine's back buffer has the render size when there is a target and the system size
        // otherwise.
        const bool target = s.targetColorTexture != nullptr;
        width = static_cast<int>(target ? s.renderWidth : s.systemWidth);
        height = static_cast<int>(target ? s.renderHeight : s.systemHeight);
        if (width <= 0 || height <= 0)
            return false;
        rgba.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0);
        return device->CaptureScreenshot(0, 0, width, height, rgba.data());
    }
    if (screen->width <= 0 || screen->height <= 0)
        return false;
    width = screen->width;
    height = screen->height;
    rgba.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0);
    GfxRenderTargetSetup setup;
    // The screen is made the current render target so that the readback takes its pixels from
    // there. Its colour must be loaded: with another load action the pass could begin with cleared
    // or undefined contents. Depth plays no part and is not loaded.
    setup.colorCount = 1;
    setup.color[0] = s.systemColorBuffer;
    setup.depth = s.systemDepthBuffer;
    setup.colorLoadAction[0] = kGfxRTLoadActionLoad;
    setup.depthLoadAction = kGfxRTLoadActionDontCare;
    setup.cubemapFace = -1;
    device->SetRenderTargets(setup);
    // Wraps the vector's memory with rows of 4 * width bytes, 400 for a width of 100, so the
    // pixels land in rgba without a further copy.
    ImageReference image(width, height, 4 * width, kTexFormatRGBA32, rgba.data());
    return device->ReadbackImage(image, 0, 0, width, height, 0, 0);
}

extern "C" {
// Takes at most one drawable a frame: later calls find the one already held and return its texture
// again. When the layer has none to give, the result is null and systemColorTexture keeps the
// proxy.
MTLTexture* AcquireDrawableMTL(VorlaDisplaySurfaceMTL* surface)
{
    if (surface == nullptr)
        return nullptr;
    if (surface->drawable == nullptr)
    {
        CAMetalDrawable* next = surface->layer != nullptr ? surface->layer->nextDrawable() : nullptr;
        if (next == nullptr)
            return nullptr;
        // nextDrawable returns an object the record does not own, and it must outlive the current
        // autorelease pool until it has been presented.
        surface->drawable = Retain(next);
    }
    Assign(surface->systemColorTexture, surface->drawable->texture());
    // The extra reference goes to the caller's autorelease pool, so the returned texture stays
    // valid there even if EndFrameRenderingMTL clears the record's own.
    return Autorelease(Retain(surface->systemColorTexture));
}

// Adds the methods an older Metal runtime lacks. It has to run before any texture is made, because
// the code above sends these selectors without testing for them.
void VorlaAddNewMetalAPIImplIfNeeded(MTLDevice* device)
{
    if (device != nullptr && !device->respondsToSelector("supportsTextureSampleCount:"))
        device->getClass()->addMethod("supportsTextureSampleCount:", reinterpret_cast<MTLMethodImp>(&AnswerCounts1And4),
                                      "c24@0:8Q16");
    MTLClass* descriptorClass = MTLTextureDescriptor::Class();
    // The getter alone is tested, and setter and getter are then added as a pair.
    if (!descriptorClass->instancesRespondToSelector("usage"))
    {
        descriptorClass->addMethod("setUsage:", reinterpret_cast<MTLMethodImp>(&IgnoreUsage), "v24@0:8Q16");
        descriptorClass->addMethod("usage", reinterpret_cast<MTLMethodImp>(&NoUsage), "Q16@0:8");
    }
}
}
