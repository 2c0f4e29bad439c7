// Passes of the Metal device on the stand-in: what a target's surfaces keep
// across a change of target, multisampled depth, mipmaps made when a pass
// ends; and the render thread's commands in their autorelease pools.
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"

#include "Runtime/GfxDevice/GfxDeviceHooks.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetalShell.h"
#include "Platform/Metal/MTLCommandQueue.h"
#include "Platform/Metal/MTLRenderPass.h"
#include "Platform/Metal/MTLTexture.h"
#include "Tests/Runtime/GfxDevice/GfxDeviceClientTestSupport.h"
#include "Tests/Runtime/GfxDevice/metal/MetalTestDevice.h"

#include <gtest/gtest.h>

#include <vector>

using namespace mtl;

namespace
{
class GfxDeviceMetalPassTest : public MetalDeviceTest
{
protected:
    void SetUp() override
    {
        MetalDeviceTest::SetUp();
        savedCaps = GetGraphicsCaps();
        savedShell = GetMetalShellHooks();
        if (!TextureIdMap::IsInitialized())
        {
            TextureIdMap::Initialize();
            ownsMap = true;
        }
        s_Queue = queue;
        MetalShellHooks shell = {};
        shell.getMetalCommandQueue = [] { return s_Queue; };
        SetMetalShellHooks(shell);
        InitMetalGraphicsCaps(GetGraphicsCaps(), QueryMetalCaps(device, 170000));
        gfx = new GfxDeviceMetal(device);
    }
    void TearDown() override
    {
        for (RenderSurfaceHandle& handle : surfaces)
            gfx->DestroyRenderSurface(handle);
        delete gfx;
        SetMetalShellHooks(savedShell);
        GetGraphicsCaps() = savedCaps;
        if (ownsMap)
            TextureIdMap::Cleanup();
        MetalDeviceTest::TearDown();
    }

    RenderSurfaceBase* Color(int size, int samples, uint32_t flags = 0)
    {
        surfaces.push_back(gfx->CreateRenderColorSurface(gfx->CreateTextureID(), size, size, samples, 1, kTexDim2D,
                                                         kRTFormatARGB32, flags));
        return surfaces.back().object;
    }
    RenderSurfaceBase* Depth(int size, int samples, DepthBufferFormat format)
    {
        surfaces.push_back(
            gfx->CreateRenderDepthSurface(gfx->CreateTextureID(), size, size, samples, 1, kTexDim2D, format, 0));
        return surfaces.back().object;
    }
    static GfxRenderTargetSetup Target(RenderSurfaceBase* color, RenderSurfaceBase* depth)
    {
        GfxRenderTargetSetup setup;
        setup.color[0] = color;
        setup.depth = depth;
        setup.colorCount = 1;
        return setup;
    }
    // Ends the pass, commits and waits for everything recorded so far.
    void Finish()
    {
        gfx->FinishRendering();
        MTLCommandBuffer* buffer = s_Queue->commandBuffer();
        buffer->commit();
        buffer->waitUntilCompleted();
    }

    static MTLCommandQueue* s_Queue;
    GfxDeviceMetal* gfx = nullptr;
    GraphicsCaps savedCaps;
    MetalShellHooks savedShell;
    bool ownsMap = false;
    std::vector<RenderSurfaceHandle> surfaces;
};
MTLCommandQueue* GfxDeviceMetalPassTest::s_Queue = nullptr;

// Under the resolve work-around a multisampled surface asked to render into
// its single-sampled resolved buffer keeps that mode when it becomes the
// target, and loses it when the target moves on.
TEST_F(GfxDeviceMetalPassTest, ResolvedBufferModeLastsWhileItsTargetIsActive)
{
    GraphicsCaps& caps = GetGraphicsCaps();
    caps.metal.useResolvedBufferWorkaround = true;
    caps.metal.hasStoreAndResolve = false;
    caps.metal.hasDepthResolve = false;
    ColorRenderSurfaceMetal* color = static_cast<ColorRenderSurfaceMetal*>(Color(8, 4));
    DepthRenderSurfaceMetal* depth =
        static_cast<DepthRenderSurfaceMetal*>(Depth(8, 4, kDepthFormatMin16bits_NoStencil));
    ASSERT_EQ(4, color->samples);
    ASSERT_NE(nullptr, color->resolveTexture);
    ASSERT_EQ(nullptr, depth->resolvedDepthTexture);
    gfx->SetSurfaceFlags(RenderSurfaceHandle(color), metal::kUseResolvedBuffer);
    gfx->SetSurfaceFlags(RenderSurfaceHandle(depth), metal::kUseResolvedBuffer);
    ASSERT_EQ(uint32_t(metal::kUseResolvedBuffer), color->renderSurfaceFlags);

    gfx->SetRenderTargets(Target(color, depth));
    EXPECT_EQ(uint32_t(metal::kUseResolvedBuffer), color->renderSurfaceFlags);
    EXPECT_EQ(uint32_t(metal::kUseResolvedBuffer), depth->renderSurfaceFlags);
    gfx->BeforeDrawCall();
    MTLRenderPassDescriptor* pass = gfx->GetContext().passDescriptor;
    ASSERT_NE(nullptr, pass);
    MTLRenderPassColorAttachmentDescriptor* attachment = pass->colorAttachments()->existing(0);
    ASSERT_NE(nullptr, attachment);
    EXPECT_EQ(color->resolveTexture, attachment->texture());
    EXPECT_EQ(nullptr, attachment->resolveTexture());
    // The depth buffer gets its single-sampled texture as the pass begins.
    ASSERT_NE(nullptr, depth->resolvedDepthTexture);
    EXPECT_EQ(1u, depth->resolvedDepthTexture->sampleCount());
    ASSERT_NE(nullptr, pass->depthAttachment());
    EXPECT_EQ(depth->resolvedDepthTexture, pass->depthAttachment()->texture());

    gfx->SetRenderTargets(Target(Color(8, 1), nullptr));
    EXPECT_EQ(0u, color->renderSurfaceFlags);
    EXPECT_EQ(0u, depth->renderSurfaceFlags);
    Finish();
}

// A multisampled depth buffer is never stored, whatever the target asked;
// with depth resolve and without store-and-resolve it still resolves into
// its single-sampled texture.
TEST_F(GfxDeviceMetalPassTest, MultisampledDepthIsNotStoredButResolves)
{
    struct Case
    {
        bool storeAndResolve;
        bool depthResolve;
        MTLStoreAction store;
        bool resolves;
    };
    const Case cases[] = {
        {false, true, MTLStoreActionMultisampleResolve, true},
        {true, true, MTLStoreActionDontCare, false},
        {false, false, MTLStoreActionDontCare, false},
    };
    const int kSize = 4;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "store-and-resolve " << c.storeAndResolve << ", depth resolve "
                                        << c.depthResolve);
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.metal.hasStoreAndResolve = c.storeAndResolve;
        caps.metal.hasDepthResolve = c.depthResolve;
        caps.metal.useResolvedBufferWorkaround = false;
        RenderSurfaceBase* color = Color(kSize, 4);
        DepthRenderSurfaceMetal* depth =
            static_cast<DepthRenderSurfaceMetal*>(Depth(kSize, 4, kDepthFormatMin16bits_NoStencil));
        ASSERT_EQ(c.depthResolve, depth->resolvedDepthTexture != nullptr);
        GfxRenderTargetSetup setup = Target(color, depth);
        setup.depthStoreAction = kGfxRTStoreActionStore;
        gfx->SetRenderTargets(setup);
        gfx->Clear(GfxClearFlags(kGfxClearColor | kGfxClearDepth), ColorRGBAf(0, 0, 0, 0), 0.25f, 0);

        EXPECT_EQ(kGfxRTStoreActionDontCare, metal::g_VorlaFBO.depthStoreAction);
        MTLRenderPassDescriptor* pass = gfx->GetContext().passDescriptor;
        ASSERT_NE(nullptr, pass);
        MTLRenderPassDepthAttachmentDescriptor* attachment = pass->depthAttachment();
        ASSERT_NE(nullptr, attachment);
        EXPECT_EQ(c.store, attachment->storeAction);
        EXPECT_EQ(c.resolves ? depth->resolvedDepthTexture : nullptr, attachment->resolveTexture());
        gfx->SetRenderTargets(Target(Color(kSize, 1), nullptr));
        Finish();
        if (c.resolves)
        {
            // Cleared to engine depth 0.25, stored reversed as 0.75.
            std::vector<float> depths(kSize * kSize, -1.0f);
            depth->resolvedDepthTexture->getBytes(depths.data(), kSize * 4, MTLRegionMake2D(0, 0, kSize, kSize), 0);
            for (int i = 0; i < kSize * kSize; ++i)
                EXPECT_FLOAT_EQ(0.75f, depths[i]) << i;
        }
    }
}

// Ending the pass into a surface with automatic mipmaps fills its smaller
// levels from what the pass drew.
TEST_F(GfxDeviceMetalPassTest, AutomaticMipmapsAreMadeWhenThePassEnds)
{
    RenderSurfaceBase* color = Color(8, 1, kSurfaceCreateMipmap | kSurfaceCreateAutoGenMips);
    MTLTexture* texture = static_cast<RenderSurfaceMetal*>(color)->texture;
    ASSERT_EQ(4u, texture->mipmapLevelCount());
    gfx->SetRenderTargets(Target(color, nullptr));
    gfx->Clear(kGfxClearColor, ColorRGBAf(1, 0.5f, 0.25f, 1), 1.0f, 0);
    gfx->SetRenderTargets(Target(Color(8, 1), nullptr));
    Finish();
    std::vector<uint8_t> level2(2 * 2 * 4, 0xCD);
    texture->getBytes(level2.data(), 2 * 4, MTLRegionMake2D(0, 0, 2, 2), 2);
    for (int i = 0; i < 4; ++i)
    {
        // BGRA8 on this device.
        EXPECT_NEAR(64, level2[i * 4 + 0], 1) << i;
        EXPECT_NEAR(128, level2[i * 4 + 1], 1) << i;
        EXPECT_EQ(255, level2[i * 4 + 2]) << i;
        EXPECT_EQ(255, level2[i * 4 + 3]) << i;
    }
}

// A frame's start binds the back buffer with its clear and leaves nothing
// pending on the records: drawn, left for another target and bound again
// the way the engine binds surfaces (their pending actions moved into the
// binding), the back buffer keeps what was drawn.
TEST_F(GfxDeviceMetalPassTest, BackBufferClearsOncePerFrame)
{
    const int kSize = 4;
    gfx->SetBackBufferColorDepthSurface(Color(kSize, 1), nullptr);
    gfx->PresentFrame();
    RenderSurfaceBase* back = gfx->GetBackBufferColorSurface();
    EXPECT_EQ(kGfxRTLoadActionClear, metal::g_VorlaFBO.colorLoadAction[0]);
    EXPECT_EQ(0, back->loadAction);
    EXPECT_EQ(0, gfx->GetBackBufferDepthSurface()->loadAction);

    gfx->Clear(kGfxClearColor, ColorRGBAf(1, 1, 1, 1), 1.0f, 0);
    gfx->SetRenderTargets(Target(Color(kSize, 1), nullptr));
    GfxRenderTargetSetup again = Target(back, gfx->GetBackBufferDepthSurface());
    again.colorLoadAction[0] = back->loadAction;
    again.depthLoadAction = again.depth->loadAction;
    back->loadAction = again.depth->loadAction = 0;
    gfx->SetRenderTargets(again);
    gfx->BeforeDrawCall();
    ASSERT_NE(nullptr, gfx->GetRenderEncoder());
    Finish();
    std::vector<uint8_t> pixels(kSize * kSize * 4, 0);
    metal::g_BackBufferColorSurface.texture->getBytes(pixels.data(), kSize * 4, MTLRegionMake2D(0, 0, kSize, kSize),
                                                     0);
    for (size_t i = 0; i < pixels.size(); ++i)
        EXPECT_EQ(255, pixels[i]) << i;
}

// The back buffer's drawable is taken only when a pass into it begins. With
// none available the pass renders into the surface's own texture and the
// next pass asks again; once taken, the frame does not ask a second time.
struct DrawableSource
{
    static MTLTexture* texture;
    static int asked;
    static MTLTexture* Acquire(VorlaDisplaySurfaceMTL*)
    {
        ++asked;
        return texture;
    }
};
MTLTexture* DrawableSource::texture = nullptr;
int DrawableSource::asked = 0;

TEST_F(GfxDeviceMetalPassTest, DrawableIsTakenWhenTheBackBuffersPassBegins)
{
    MetalShellHooks shell = GetMetalShellHooks();
    shell.acquireDrawable = &DrawableSource::Acquire;
    SetMetalShellHooks(shell);
    DrawableSource::texture = nullptr;
    DrawableSource::asked = 0;
    ColorRenderSurfaceMetal* color = static_cast<ColorRenderSurfaceMetal*>(Color(4, 1));
    MTLTexture* own = color->texture;
    int linkTarget = 0;
    VorlaDisplaySurfaceMTL* link = reinterpret_cast<VorlaDisplaySurfaceMTL*>(&linkTarget);
    color->pendingDrawableSurface = link;
    gfx->SetBackBufferColorDepthSurface(color, nullptr);
    color->pendingDrawableSurface = nullptr;
    ColorRenderSurfaceMetal* back = static_cast<ColorRenderSurfaceMetal*>(gfx->GetBackBufferColorSurface());
    RenderSurfaceBase* other = Color(4, 1);
    auto passInto = [&](RenderSurfaceBase* target) {
        gfx->SetRenderTargets(Target(other, nullptr));
        gfx->SetRenderTargets(Target(target, gfx->GetBackBufferDepthSurface()));
        EXPECT_EQ(nullptr, gfx->GetRenderEncoder());
        gfx->BeforeDrawCall();
        MTLRenderPassDescriptor* pass = gfx->GetContext().passDescriptor;
        return pass != nullptr && pass->colorAttachments()->existing(0) != nullptr
                   ? pass->colorAttachments()->existing(0)->texture() : nullptr;
    };

    gfx->SetRenderTargets(Target(back, gfx->GetBackBufferDepthSurface()));
    EXPECT_EQ(0, DrawableSource::asked);
    EXPECT_EQ(own, passInto(back));
    EXPECT_EQ(1, DrawableSource::asked);
    EXPECT_EQ(link, back->pendingDrawableSurface);

    MTLTextureDescriptor* desc = MTLTextureDescriptor::texture2DDescriptorWithPixelFormat(
        MTLPixelFormatBGRA8Unorm, 4, 4, false);
    desc->setUsage(MTLTextureUsage(MTLTextureUsageShaderRead | MTLTextureUsageRenderTarget));
    MTLTexture* drawable = device->newTextureWithDescriptor(desc);
    DrawableSource::texture = drawable;
    EXPECT_EQ(drawable, passInto(back));
    EXPECT_EQ(2, DrawableSource::asked);
    EXPECT_EQ(drawable, back->texture);
    EXPECT_EQ(nullptr, back->pendingDrawableSurface);
    EXPECT_EQ(drawable, passInto(back));
    EXPECT_EQ(2, DrawableSource::asked);
    Finish();
    DrawableSource::texture = nullptr;
    Release(drawable);
}

// Where in its texture a pass renders: the target's mip clamped to the
// texture's levels, the cube face (clamped to 0-5) as the slice, an array's
// slice, a volume's depth plane.
TEST_F(GfxDeviceMetalPassTest, PassRendersIntoTheTargetsLevelSliceOrPlane)
{
    struct Case
    {
        TextureDimension dim;
        int depth;
        uint32_t flags;
        int mip, face, slice;
        uint64_t level, arraySlice, plane;
    };
    const Case cases[] = {
        {kTexDimCUBE, 1, 0, 0, 3, 0, 0, 3, 0},
        {kTexDimCUBE, 1, 0, 0, 9, 0, 0, 5, 0},
        {kTexDim2DArray, 4, 0, 0, -1, 2, 0, 2, 0},
        {kTexDim3D, 4, 0, 0, -1, 1, 0, 0, 1},
        {kTexDim2D, 1, kSurfaceCreateMipmap, 9, -1, 0, 3, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "dimension " << int(c.dim) << ", mip " << c.mip << ", face " << c.face);
        surfaces.push_back(gfx->CreateRenderColorSurface(gfx->CreateTextureID(), 8, 8, 1, c.depth, c.dim,
                                                         kRTFormatARGB32, c.flags));
        GfxRenderTargetSetup setup = Target(surfaces.back().object, nullptr);
        setup.mipLevel = c.mip;
        setup.cubemapFace = c.face;
        setup.depthSlice = c.slice;
        gfx->SetRenderTargets(setup);
        gfx->BeforeDrawCall();
        MTLRenderPassDescriptor* pass = gfx->GetContext().passDescriptor;
        ASSERT_NE(nullptr, pass);
        const MTLRenderPassColorAttachmentDescriptor* attachment = pass->colorAttachments()->existing(0);
        ASSERT_NE(nullptr, attachment);
        EXPECT_EQ(c.level, attachment->level);
        EXPECT_EQ(c.arraySlice, attachment->slice);
        EXPECT_EQ(c.plane, attachment->depthPlane);
    }
    gfx->SetRenderTargets(Target(Color(8, 1), nullptr));

    // A clear by load action reaches the face it names and no other.
    RenderSurfaceBase* cube = surfaces.front().object;
    for (int face : {0, 3})
    {
        GfxRenderTargetSetup setup = Target(cube, nullptr);
        setup.cubemapFace = face;
        gfx->SetRenderTargets(setup);
        gfx->Clear(kGfxClearColor, face == 0 ? ColorRGBAf(0, 0, 1, 1) : ColorRGBAf(1, 0, 0, 1), 1.0f, 0);
        gfx->SetRenderTargets(Target(Color(8, 1), nullptr));
    }
    Finish();
    MTLTexture* texture = static_cast<RenderSurfaceMetal*>(cube)->texture;
    uint8_t pixel[4] = {};
    // BGRA8: blue on face 0, red on face 3.
    texture->getBytes(pixel, 8 * 4, 0, MTLRegionMake2D(0, 0, 1, 1), 0, 0);
    EXPECT_EQ(255, pixel[0]);
    EXPECT_EQ(0, pixel[2]);
    texture->getBytes(pixel, 8 * 4, 0, MTLRegionMake2D(0, 0, 1, 1), 0, 3);
    EXPECT_EQ(0, pixel[0]);
    EXPECT_EQ(255, pixel[2]);
}

// On the Metal renderer every command of the render thread, the one that
// ends the loop too, goes through the back end's pool; other renderers run
// their commands directly.
struct PoolCalls
{
    static int count;
    static bool lastStopped;
    static bool Proxy(GfxDeviceWorker* worker, bool (GfxDeviceWorker::*function)(ThreadedStreamBuffer&),
                      ThreadedStreamBuffer& queue)
    {
        ++count;
        lastStopped = GfxDeviceWorkerAutoreleasePoolProxy(worker, function, queue);
        return lastStopped;
    }
};
int PoolCalls::count = 0;
bool PoolCalls::lastStopped = false;

TEST(GfxDeviceWorkerMetal, EveryCommandRunsInItsOwnPool)
{
    const GfxDeviceBackendHooks saved = GetGfxDeviceBackendHooks();
    metal::InstallMetalGfxDevice();
    ASSERT_EQ(&GfxDeviceWorkerAutoreleasePoolProxy, GetGfxDeviceBackendHooks().runWorkerCommandInPool);
    GfxDeviceBackendHooks counted = GetGfxDeviceBackendHooks();
    counted.runWorkerCommandInPool = &PoolCalls::Proxy;
    SetGfxDeviceBackendHooks(counted);
    for (GfxDeviceRenderer renderer : {kGfxRendererMetal, kGfxRendererOpenGLES3x})
    {
        SCOPED_TRACE(testing::Message() << "renderer " << int(renderer));
        PoolCalls::count = 0;
        PoolCalls::lastStopped = false;
        ClientHarness harness(kGfxThreadingModeThreaded, kGfxCreateDeviceNoWorker,
                              VORLA_NEW(GfxDeviceRecording, kMemGfxDevice)(renderer, 64, 32));
        const int kClears = 3;
        for (int i = 0; i < kClears; ++i)
            harness.Client().Clear(kGfxClearColor, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
        harness.Drain();
        EXPECT_EQ(size_t(kClears), harness.Real().RecordOf("Clear").size());
        if (renderer == kGfxRendererMetal)
        {
            EXPECT_GE(PoolCalls::count, kClears + 1);
            EXPECT_TRUE(PoolCalls::lastStopped) << "the stopping command ran in a pool";
        }
        else
            EXPECT_EQ(0, PoolCalls::count);
    }
    SetGfxDeviceBackendHooks(saved);
}

// A surface destroyed while its pass is open ends the pass and leaves the
// target: nothing reads the freed record afterwards (the sanitizer build
// sees any read), and the next target starts a pass of its own.
TEST_F(GfxDeviceMetalPassTest, DestroyingASurfaceOfTheOpenPassEndsItAndLeavesTheTarget)
{
    const int kSize = 4;
    RenderSurfaceHandle color =
        gfx->CreateRenderColorSurface(gfx->CreateTextureID(), kSize, kSize, 1, 1, kTexDim2D, kRTFormatARGB32, 0);
    RenderSurfaceHandle depth =
        gfx->CreateRenderDepthSurface(gfx->CreateTextureID(), kSize, kSize, 1, 1, kTexDim2D, kDepthFormatMin24bits_Stencil, 0);
    gfx->SetRenderTargets(Target(color.object, depth.object));
    gfx->Clear(kGfxClearAll, ColorRGBAf(1, 0, 0, 1), 1.0f, 0);
    gfx->BeforeDrawCall();
    ASSERT_NE(nullptr, gfx->GetRenderEncoder());

    const RenderSurfaceBase* freedColor = color.object;
    const RenderSurfaceBase* freedDepth = depth.object;
    gfx->DestroyRenderSurface(color);
    EXPECT_EQ(nullptr, gfx->GetRenderEncoder());
    gfx->DestroyRenderSurface(depth);
    for (int i = 0; i < kMaxSupportedRenderTargets; ++i)
        EXPECT_NE(freedColor, metal::g_VorlaFBO.color[i]) << i;
    EXPECT_NE(freedDepth, metal::g_VorlaFBO.depth);

    gfx->SetRenderTargets(Target(Color(kSize, 1), nullptr));
    gfx->BeforeDrawCall();
    EXPECT_NE(nullptr, gfx->GetRenderEncoder());
    Finish();
}
} // namespace
