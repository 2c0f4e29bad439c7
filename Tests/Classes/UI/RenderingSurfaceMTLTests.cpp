// A display's Metal buffers on the stand-in device (Vulkan on lavapipe),
// with a recording graphics device standing for the engine's Metal one: the
// textures the record makes, the drawable acquired and presented through the
// layer, and the engine handles kept in place frame after frame.

#include "Classes/UI/RenderingSurfaceMTL.h"

#include "Classes/UI/DisplayManager.h"
#include "Classes/UI/RenderSurfaces.h"
#include "Classes/UI/VorlaView.h"
#include "Classes/VorlaForwarding.h"
#include "Platform/UIKit/UIScreen.h"
#include "Classes/VorlaAppController.h"
#include "Platform/Metal/Metal.h"
#include "Runtime/GfxDevice/GfxDeviceRecording.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetalShell.h"
#include "Runtime/Graphics/ScreenManagerIPhone.h"
#include "Runtime/GfxDevice/metal/RenderSurfaceMetal.h"
#include "Runtime/GfxDevice/metal/TexturesMetal.h"
#include "Runtime/GfxDevice/opengles/RenderSurfaceGLES.h"

#include <gtest/gtest.h>

#include <thread>

using namespace mtl;

namespace
{
// Lets the shell's Metal code run with no engine Metal device behind it. It reports the Metal
// renderer and the Metal surface sizes, because the shell fills the allocated memory as Metal
// surfaces and the tests cast it to those types; the base class's own size might not fit them.
class RecordingMetalDevice : public GfxDeviceRecording
{
public:
    RecordingMetalDevice() : GfxDeviceRecording(kGfxRendererMetal) {}
    size_t RenderSurfaceStructMemorySize(bool color) override { return metal::RenderSurfaceStructMemorySize(color); }
    RenderSurfaceBase* AllocRenderSurface(bool color) override
    {
        ++allocated;
        return GfxDeviceRecording::AllocRenderSurface(color);
    }
    // As the Metal device: the texture goes from the registry.
    void DeleteTexture(TextureID id) override { TexturesMetal::RemoveCreatedTexture(id); }
    // Counts surface allocations, so a test can show that handles are reused from frame to frame
    // and not allocated again.
    int allocated = 0;
};

// Drives the surface functions on a record filled in by hand, without a display manager. The
// rendering API, the global device and the real graphics device are process-wide, so SetUp
// replaces them and TearDown puts the first two back and clears the third.
class ShellMetalTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        device = MTLCreateSystemDefaultDevice();
        ASSERT_NE(device, nullptr) << "Vulkan 1.3 (lavapipe) is required";
        // The map may already have been set up by another test. The flag makes TearDown clean up
        // only a map that this fixture made.
        if (!TextureIdMap::IsInitialized())
        {
            TextureIdMap::Initialize();
            ownsMap = true;
        }
        savedApi = _renderingAPI;
        savedDevice = _MetalDevice;
        _renderingAPI = apiMetal;
        _MetalDevice = device;
        SetRealGfxDevice(&gfx);
        record.layer = CAMetalLayer::New();
        // The record gets a reference of its own, because ReleaseSurfaceObjectsMTL gives up what
        // the record holds while the fixture still releases its own device reference at the end.
        record.device = Retain(device);
        record.commandQueue = device->newCommandQueue();
        record.drawableCommandQueue = device->newCommandQueue();
        record.api = apiMetal;
    }
    void TearDown() override
    {
        // The engine handles go first, while the recording device is still installed, because
        // destroying them deletes their textures through it. After that the record's own objects
        // can be released.
        DestroyVorlaRenderBuffersMTL(&record);
        ReleaseSurfaceObjectsMTL(&record);
        SetRealGfxDevice(nullptr);
        _renderingAPI = savedApi;
        _MetalDevice = savedDevice;
        if (ownsMap)
            TextureIdMap::Cleanup();
        // Removed selectors are a property of the class and not of one object, so they would stay
        // removed for later tests. This also has to come before the device is released.
        device->getClass()->resetSelectors();
        MTLTextureDescriptor::Class()->resetSelectors();
        Release(device);
    }

    // The order matters. The system surface comes first, then the render targets, then the depth
    // buffer that must match their size and sample count, and finally the engine handles that wrap
    // all of these textures. Tests may call it repeatedly on the same record.
    void Build(uint32_t systemWidth, uint32_t systemHeight, uint32_t renderWidth, uint32_t renderHeight, int samples)
    {
        record.systemWidth = systemWidth;
        record.systemHeight = systemHeight;
        record.renderWidth = renderWidth;
        record.renderHeight = renderHeight;
        record.sampleCount = samples;
        CreateSystemRenderingSurfaceMTL(&record);
        CreateRenderingSurfaceMTL(&record);
        CreateSharedDepthbufferMTL(&record);
        CreateVorlaRenderBuffersMTL(&record);
    }

    // One frame as the device drives it: start, acquire, present on the
    // engine's command buffer, end; the buffer is waited for.
    bool Frame()
    {
        // Collects what the frame autoreleases and drains it when the function returns. Without it
        // these objects would pile up and the live object count could not stay flat.
        MTLAutoreleasePool pool;
        StartFrameRenderingMTL(&record);
        MTLTexture* screen = AcquireDrawableMTL(&record);
        MTLCommandBuffer* commandBuffer = record.commandQueue->commandBuffer();
        PresentDrawableMTL(&record, commandBuffer);
        commandBuffer->commit();
        // Waiting keeps frames from overlapping, so the state a test looks at after the call no
        // longer depends on work still in flight.
        commandBuffer->waitUntilCompleted();
        // The queue's thread lets go of the buffer just after completing it;
        // until then it is one live object more than a frame leaves behind.
        while (commandBuffer->retainCount() > 1)
            std::this_thread::yield();
        EndFrameRenderingMTL(&record);
        // The pointer is only compared with null here, after the frame has ended; its texture must
        // not be used any more. The result tells whether a drawable was available.
        return screen != nullptr;
    }

    MTLDevice* device = nullptr;
    RecordingMetalDevice gfx;
    VorlaDisplaySurfaceMTL record;
    bool ownsMap = false;
    int savedApi = 0;
    void* savedDevice = nullptr;
};

TEST_F(ShellMetalTest, RefusedSampleCountBecomesFourForColourDepthAndStencil)
{
    // The driver renders with 1 and 4 samples only; 2 is refused. Equal
    // render and screen sizes still get a resolve target.
    ASSERT_FALSE(device->supportsTextureSampleCount(2));
    // Asks for 2 samples at equal sizes. The count must become 4 in all three textures, since the
    // attachments of one pass need the same sample count.
    Build(64, 48, 64, 48, 2);
    for (MTLTexture* texture : {record.targetMsaaTexture, record.depthTexture, record.stencilTexture})
    {
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->sampleCount(), 4u);
        EXPECT_EQ(texture->textureType(), MTLTextureType2DMultisample);
        EXPECT_EQ(texture->width(), 64u);
    }
    EXPECT_STREQ(record.targetMsaaTexture->label(), "targetAAColorRT");
    EXPECT_EQ(record.depthTexture->pixelFormat(), MTLPixelFormatDepth32Float);
    EXPECT_EQ(record.stencilTexture->pixelFormat(), MTLPixelFormatStencil8);
    // A multisampled texture cannot be shown directly, so a single-sampled target exists even
    // though no scaling is needed.
    ASSERT_NE(record.targetColorTexture, nullptr);
    EXPECT_EQ(record.targetColorTexture->sampleCount(), 1u);
    EXPECT_EQ(record.targetColorTexture->textureType(), MTLTextureType2D);

    // The engine renders into the MSAA texture and resolves into the target.
    auto* color = static_cast<ColorRenderSurfaceMetal*>(record.engineColorBuffer);
    ASSERT_NE(color, nullptr);
    EXPECT_EQ(color->texture, record.targetMsaaTexture);
    EXPECT_EQ(color->resolveTexture, record.targetColorTexture);
    // No drawable is linked to the engine's colour surface, because the engine draws into the
    // multisampled texture and not into the screen. Without multisampling or scaling this field
    // points to the record.
    EXPECT_EQ(color->pendingDrawableSurface, nullptr);
    EXPECT_EQ(color->samples, 4);
    auto* depth = static_cast<DepthRenderSurfaceMetal*>(record.engineDepthBuffer);
    EXPECT_EQ(depth->texture, record.depthTexture);
    EXPECT_EQ(depth->stencilTexture, record.stencilTexture);
    EXPECT_TRUE(metal::IsDummySurface(record.systemColorBuffer));
    EXPECT_TRUE(metal::IsDummySurface(record.systemDepthBuffer));
}

TEST_F(ShellMetalTest, OlderRuntimeGetsTheShims)
{
    // Imitates a runtime that lacks these methods. The shims may be installed only where a
    // selector is missing, so the selectors are removed before the call.
    device->getClass()->removeSelector("supportsTextureSampleCount:");
    MTLTextureDescriptor::Class()->removeSelector("usage");
    MTLTextureDescriptor::Class()->removeSelector("setUsage:");
    VorlaAddNewMetalAPIImplIfNeeded(device);
    ASSERT_TRUE(device->respondsToSelector("supportsTextureSampleCount:"));
    EXPECT_TRUE(device->supportsTextureSampleCount(1));
    // With no driver method left to ask, the shim gives a fixed answer: of the four counts tried,
    // 1 and 4 are accepted, 2 and 8 refused.
    EXPECT_FALSE(device->supportsTextureSampleCount(2));
    EXPECT_TRUE(device->supportsTextureSampleCount(4));
    EXPECT_FALSE(device->supportsTextureSampleCount(8));
    MTLTextureDescriptor* descriptor = MTLTextureDescriptor::New();
    descriptor->setUsage(MTLTextureUsageRenderTarget);
    // The replacement setter accepts the value and drops it, so usage still reads as unknown after
    // being set to render target. Code that sets usage can then run unchanged.
    EXPECT_EQ(descriptor->usage(), MTLTextureUsageUnknown);
    descriptor->release();
}

// Covers the four combinations of wide colour and sRGB on one record. Each round builds over the
// surfaces of the round before, so it also shows that a changed format reaches the existing layer
// and the proxies.
TEST_F(ShellMetalTest, ColourFormatAndLayerFromTheRecord)
{
    const struct
    {
        int wide, srgb;
        MTLPixelFormat format;
    } cases[] = {{0, 0, MTLPixelFormatBGRA8Unorm},
                 {0, 1, MTLPixelFormatBGRA8Unorm_sRGB},
                 {1, 0, MTLPixelFormatBGR10_XR},
                 {1, 1, MTLPixelFormatBGR10_XR_sRGB}};
    for (const auto& c : cases)
    {
        record.wideColorRequested = c.wide;
        record.srgbRequested = c.srgb;
        record.framebufferOnly = 1;
        Build(32, 32, 32, 32, 0);
        EXPECT_EQ(record.colorPixelFormat, uint32_t(c.format));
        EXPECT_EQ(record.layer->pixelFormat(), c.format);
        EXPECT_TRUE(record.layer->framebufferOnly());
        EXPECT_TRUE(record.layer->drawsAsynchronously());
        EXPECT_FALSE(record.layer->presentsWithTransaction());
        EXPECT_EQ(record.layer->backgroundColor().alpha, 1.0);
        // The stand-in has no extended-range formats: wide colour gets no
        // proxies there.
        for (MTLTexture* proxy : record.proxyTextures)
        {
            if (c.wide)
            {
                EXPECT_EQ(proxy, nullptr);
                continue;
            }
            ASSERT_NE(proxy, nullptr);
            EXPECT_EQ(proxy->pixelFormat(), c.format);
            EXPECT_EQ(proxy->usage(), MTLTextureUsage(MTLTextureUsageShaderRead | MTLTextureUsageRenderTarget));
            EXPECT_EQ(proxy->width(), 32u);
        }
        // Neither MSAA nor scaling: no target, the engine renders into the screen.
        EXPECT_EQ(record.targetColorTexture, nullptr);
        EXPECT_EQ(record.targetMsaaTexture, nullptr);
    }
}

TEST_F(ShellMetalTest, NilDrawablePresentsNothingAndTheEngineRendersIntoTheScreen)
{
    Build(40, 30, 40, 30, 0);
    // Makes the layer hand out no drawable, which a real layer can do as well, so the frame has to
    // get through with a null texture.
    record.layer->setWithholdDrawables(true);
    {
        MTLAutoreleasePool pool;
        StartFrameRenderingMTL(&record);
        // Until the drawable is acquired the proxy stands in, linked.
        auto* engine = static_cast<ColorRenderSurfaceMetal*>(record.engineColorBuffer);
        // At the start of a frame the engine's surface holds the first proxy, and the link to the
        // record tells that the real texture comes later. A drawable is thus taken only when
        // something needs it.
        EXPECT_EQ(engine->texture, record.proxyTextures[0]);
        EXPECT_EQ(engine->pendingDrawableSurface, &record);
        EXPECT_EQ(static_cast<ColorRenderSurfaceMetal*>(record.systemColorBuffer)->pendingDrawableSurface, &record);
        // Ending a frame without ever acquiring a drawable is a valid sequence.
        EndFrameRenderingMTL(&record);
    }
    // The frame still creates, commits and waits for its command buffer although there is nothing
    // to show. Only the present is skipped, so the count stays 0.
    EXPECT_FALSE(Frame());
    EXPECT_EQ(record.layer->presentedCount(), 0);
    EXPECT_EQ(AcquireDrawableMTL(nullptr), nullptr);

    record.layer->setWithholdDrawables(false);
    EXPECT_TRUE(Frame());
    EXPECT_EQ(record.layer->presentedCount(), 1);
    // Between frames nothing of the frame is held.
    EXPECT_EQ(record.systemColorTexture, nullptr);
    EXPECT_EQ(record.drawable, nullptr);
}

TEST_F(ShellMetalTest, LiveObjectsStayFlatOverSixHundredFrames)
{
    // Screen 48 x 32, render size 24 x 16 and 4 samples: both multisampling and scaling are on, so
    // the target, the MSAA texture and the system handles all take part in the count.
    Build(48, 32, 24, 16, 4);
    // The layer makes its three drawables as they are first handed out.
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(Frame());
    // Both baselines are taken after the warm-up frames, so the one-time creation of drawables
    // does not look like growth.
    const int allocated = gfx.allocated;
    const int64_t live = LiveObjectCount();
    for (int i = 0; i < 600; ++i)
        ASSERT_TRUE(Frame()) << "frame " << i;
    EXPECT_EQ(LiveObjectCount(), live);
    EXPECT_EQ(gfx.allocated, allocated);
    // 3 warm-up frames and 600 counted ones: each frame presented exactly once.
    EXPECT_EQ(record.layer->presentedCount(), 603);
}
TEST_F(ShellMetalTest, DisplayManagerBuildsTheMetalRecordAndLetsItGo)
{
    VorlaRenderingView::InitializeForAPI(apiMetal);
    // Gets rid of a manager left by an earlier test before the baseline count, so its objects
    // cannot be freed in between and hide a leak.
    DisplayManager::Destroy();
    const int64_t before = LiveObjectCount();
    {
        // Declared before the view, so it drains after the view is destroyed, and both happen
        // before the final count.
        MTLAutoreleasePool pool;
        VorlaView view(uikit::UIScreen::mainScreen().bounds(), 3.0);
        DisplayManager::Initialize();
        DisplayConnection& main = *DisplayManager::Instance().mainDisplay();
        main.createWithWindow(nullptr, &view);
        main.initRendering();
        VorlaDisplaySurfaceMTL* metal = main.surfaceMTL();
        ASSERT_NE(metal, nullptr);
        EXPECT_EQ(metal->layer, view.metalLayer());
        EXPECT_EQ(metal->device, device);
        ASSERT_NE(metal->commandQueue, nullptr);
        ASSERT_NE(metal->drawableCommandQueue, nullptr);
        // The engine's work and the drawable's present use different queues, and the shell's two
        // getters must each return the right one.
        EXPECT_NE(metal->commandQueue, metal->drawableCommandQueue);
        EXPECT_EQ(VorlaGetMetalCommandQueue(), metal->commandQueue);
        EXPECT_EQ(VorlaGetMetalDrawableCommandQueue(), metal->drawableCommandQueue);

        // Between frames the record has no system colour texture: every
        // rebuild remakes the system surface, and sRGB takes effect then.
        const RenderingSurfaceParams params{0, 0, 0, 1, 0, 1, 1, 0};
        // Read together with the later checks, this shows what decides a system rebuild: it
        // happens whenever the record has no current system texture, even with unchanged
        // parameters.
        EXPECT_TRUE(main.recreateSurface(params).system);
        EXPECT_EQ(metal->layer->pixelFormat(), MTLPixelFormatBGRA8Unorm_sRGB);
        EXPECT_TRUE(metal->layer->framebufferOnly());
        EXPECT_EQ(metal->layer->drawableSize().width, metal->systemWidth);
        // Depth and stencil are made even when the settings disable them.
        EXPECT_NE(metal->depthTexture, nullptr);
        EXPECT_NE(metal->stencilTexture, nullptr);
        DisplayManager::Instance().startFrameRendering();
        // Starting a frame makes the first proxy the system texture. From here until the frame's
        // end a rebuild finds a current texture and keeps the system surface.
        EXPECT_EQ(metal->systemColorTexture, metal->proxyTextures[0]);
        EXPECT_FALSE(main.recreateSurface(params).system) << "inside a frame the proxy is current";
        DisplayManager::Instance().endFrameRendering();
        EXPECT_TRUE(main.recreateSurface(params).system);
        // Destroyed while the view is still alive, since the record uses the view's layer.
        DisplayManager::Destroy();
    }
    // Each object made by the view, the display and its rebuilds must have been released, or the
    // count would be higher than at the start.
    EXPECT_EQ(LiveObjectCount(), before);
}
// The same record on the engine's Metal device itself: what the shell binds
// and resets there.
class ShellMetalDeviceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        device = MTLCreateSystemDefaultDevice();
        ASSERT_NE(device, nullptr) << "Vulkan 1.3 (lavapipe) is required";
        if (!TextureIdMap::IsInitialized())
        {
            TextureIdMap::Initialize();
            ownsMap = true;
        }
        savedApi = _renderingAPI;
        savedDevice = _MetalDevice;
        // Copies of the capabilities and the shell hooks are taken before both are overwritten
        // below; TearDown writes them back.
        savedCaps = GetGraphicsCaps();
        savedShell = GetMetalShellHooks();
        _renderingAPI = apiMetal;
        _MetalDevice = device;
        SetMetalShellHooks(MetalShellHooks{});
        // The capabilities are filled from the device before the graphics device is constructed,
        // so they are already in place for it.
        InitMetalGraphicsCaps(GetGraphicsCaps(), QueryMetalCaps(device, 170000));
        gfx = new GfxDeviceMetal(device);
        SetRealGfxDevice(gfx);
        record.layer = CAMetalLayer::New();
        record.device = Retain(device);
        record.commandQueue = device->newCommandQueue();
        record.drawableCommandQueue = device->newCommandQueue();
        record.api = apiMetal;
        // A render size below the screen's: the engine draws into the target.
        record.systemWidth = 64;
        record.systemHeight = 48;
        record.renderWidth = 32;
        record.renderHeight = 24;
        // Runs in the same order as the other fixture's Build, for a 64 x 48 screen and a 32 x 24
        // render size, after the real device is installed because the engine handles are allocated
        // through it.
        CreateSystemRenderingSurfaceMTL(&record);
        CreateRenderingSurfaceMTL(&record);
        CreateSharedDepthbufferMTL(&record);
        CreateVorlaRenderBuffersMTL(&record);
    }
    void TearDown() override
    {
        // The handles and the record's objects go while the graphics device still exists. It is
        // then uninstalled before being deleted, so the global never points to a deleted device.
        DestroyVorlaRenderBuffersMTL(&record);
        ReleaseSurfaceObjectsMTL(&record);
        SetRealGfxDevice(nullptr);
        delete gfx;
        SetMetalShellHooks(savedShell);
        GetGraphicsCaps() = savedCaps;
        _renderingAPI = savedApi;
        _MetalDevice = savedDevice;
        if (ownsMap)
            TextureIdMap::Cleanup();
        Release(device);
    }

    MTLDevice* device = nullptr;
    GfxDeviceMetal* gfx = nullptr;
    VorlaDisplaySurfaceMTL record;
    GraphicsCaps savedCaps;
    MetalShellHooks savedShell = {};
    bool ownsMap = false;
    int savedApi = 0;
    void* savedDevice = nullptr;
};

TEST_F(ShellMetalDeviceTest, RenderTargetAndBackbufferChangeBindThePairOnTheDevice)
{
    RenderSurfaceBase* color = record.engineColorBuffer;
    RenderSurfaceBase* depth = record.engineDepthBuffer;
    ASSERT_NE(color, nullptr);
    ASSERT_NE(depth, nullptr);
    const struct
    {
        RenderSurfaceBase* color;
        uint32_t colorCount;
    } cases[] = {{color, 1u}, {nullptr, 0u}};
    for (const auto& c : cases)
    {
        // The second case passes a null colour: the device must then hold 0 colours and a null
        // first entry, with no trace of the first case, and still keep the depth surface.
        VorlaSetRenderTarget(c.color, depth);
        EXPECT_EQ(metal::g_VorlaFBO.colorCount, c.colorCount);
        EXPECT_EQ(metal::g_VorlaFBO.color[0], c.color);
        EXPECT_EQ(metal::g_VorlaFBO.depth, depth);
        EXPECT_EQ(metal::g_VorlaFBO.mipLevel, 0);
        EXPECT_EQ(metal::g_VorlaFBO.cubemapFace, -1);
    }

    // A rebuilt surface becomes the device's back buffer (its records take
    // the pair's textures) and the target its frame starts on, and the view
    // learns the render size.
    g_ViewInfo = ViewInfo();
    VorlaReportBackbufferChange(color, depth);
    auto* backColor = static_cast<ColorRenderSurfaceMetal*>(gfx->GetBackBufferColorSurface());
    auto* backDepth = static_cast<DepthRenderSurfaceMetal*>(gfx->GetBackBufferDepthSurface());
    EXPECT_EQ(backColor->texture, record.targetColorTexture);
    EXPECT_EQ(backColor->width, 32);
    EXPECT_EQ(backDepth->texture, record.depthTexture);
    EXPECT_EQ(backDepth->stencilTexture, record.stencilTexture);
    // The bound target is the device's own back buffer surface and not the handle that was passed
    // in. The reported pair only supplies its textures.
    EXPECT_EQ(metal::g_VorlaFBO.color[0], backColor);
    EXPECT_EQ(metal::g_VorlaFBO.depth, backDepth);
    EXPECT_EQ(metal::g_VorlaFBO.colorCount, 1u);
    // 32 x 24 is the render size. Had the screen's size been reported, the view would be 64 x 48.
    EXPECT_EQ(g_ViewInfo.width, 32);
    EXPECT_EQ(g_ViewInfo.height, 24);
    g_ViewInfo = ViewInfo();
}

TEST_F(ShellMetalDeviceTest, DummyResetKeepsTheHandleAndDeletesItsTexture)
{
    RenderSurfaceBase* handle = record.engineColorBuffer;
    // The ID is copied first because the reset clears it in the handle, and the registry has to be
    // asked about the old one.
    const TextureID id = handle->textureID;
    ASSERT_TRUE(id.IsValid());
    EXPECT_EQ(TexturesMetal::GetNativeTexture(id), record.targetColorTexture);

    // The returned pointer must be the one passed in, since the engine may still hold it. The size
    // changes from the target's 32 x 24 to the 64 x 48 given here.
    EXPECT_EQ(VorlaCreateDummySurface(handle, true, RenderSurfaceDesc{64, 48, 1, 2, 1}), handle);
    EXPECT_EQ(TexturesMetal::GetNativeTexture(id), nullptr);
    auto* dummy = static_cast<ColorRenderSurfaceMetal*>(handle);
    EXPECT_FALSE(dummy->textureID.IsValid());
    EXPECT_TRUE(metal::IsDummySurface(dummy));
    EXPECT_EQ(dummy->texture, nullptr);
    // The resolve texture has to be cleared along with the main one, or the reset handle would
    // keep pointing to a texture it no longer stands for.
    EXPECT_EQ(dummy->resolveTexture, nullptr);
    EXPECT_EQ(dummy->samples, 1);
    EXPECT_EQ(dummy->width, 64);
    EXPECT_EQ(dummy->height, 48);
    EXPECT_EQ(dummy->dim, kTexDim2D);
    EXPECT_TRUE(dummy->colorSurface);
    EXPECT_TRUE(dummy->backBuffer);
    VorlaDestroyExternalSurface(nullptr);
}
} // namespace
