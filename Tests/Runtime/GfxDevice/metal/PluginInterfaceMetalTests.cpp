// The Metal tables as a native plug-in sees them: found in the interface
// registry by identifier, called on a real device over the stand-in.
#include "Runtime/PluginInterface/IVorlaGraphicsMetal.h"

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetalShell.h"
#include "Runtime/PluginInterface/PluginInterface.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"
#include "Tests/Runtime/GfxDevice/metal/MetalDeviceTestKit.h"

#include <gtest/gtest.h>

#include <vector>

using namespace mtl;

namespace
{
class PluginInterfaceMetalTest : public GfxDeviceMetalFixture
{
protected:
    static void SetUpTestSuite() { RegisterRuntimeInitializeAndCleanup::ExecuteInitializations(); }

    void AddShellHooks(MetalShellHooks& shell) override
    {
        s_Drawable = nullptr;
        s_Acquired = 0;
        shell.acquireDrawable = [](VorlaDisplaySurfaceMTL*) -> MTLTexture* {
            ++s_Acquired;
            return s_Drawable;
        };
    }
    void SetUp() override
    {
        GfxDeviceMetalFixture::SetUp();
        savedDevice = GetUncheckedGfxDevice();
        SetGfxDevice(gfx);
        metal = static_cast<IVorlaGraphicsMetal*>(GetVorlaInterfaces()->GetInterface(kIVorlaGraphicsMetalGUID));
        ASSERT_NE(nullptr, metal);
    }
    void TearDown() override
    {
        SetGfxDevice(savedDevice);
        GfxDeviceMetalFixture::TearDown();
    }

    RenderSurfaceBase* Color(int samples) { return GfxDeviceMetalFixture::Color(8, 8, samples); }
    RenderSurfaceBase* Depth(DepthBufferFormat format) { return GfxDeviceMetalFixture::Depth(8, 8, 1, format); }
    VorlaRenderBuffer Buffer(RenderSurfaceBase* surface) { return metal->RenderBufferFromHandle(surface); }
    // A back buffer waiting for its drawable from a record that only has to
    // be there (the shell's acquisition is the test's).
    ColorRenderSurfaceMetal* WaitingBackBuffer(int samples, int* record)
    {
        auto* surface = static_cast<ColorRenderSurfaceMetal*>(Color(samples));
        surface->backBuffer = true;
        surface->pendingDrawableSurface = reinterpret_cast<VorlaDisplaySurfaceMTL*>(record);
        return surface;
    }

    static MTLTexture* s_Drawable;
    static int s_Acquired;
    IVorlaGraphicsMetal* metal = nullptr;
    GfxDevice* savedDevice = nullptr;
};
MTLTexture* PluginInterfaceMetalTest::s_Drawable = nullptr;
int PluginInterfaceMetalTest::s_Acquired = 0;

// Both identifiers name tables of the same ten functions, which answer for
// the device that is current.
TEST_F(PluginInterfaceMetalTest, BothIdentifiersGiveTheTenSlots)
{
    MTLAutoreleasePool calls;
    const auto* v1 = static_cast<IVorlaGraphicsMetalV1*>(GetVorlaInterfaces()->GetInterface(kIVorlaGraphicsMetalV1GUID));
    ASSERT_NE(nullptr, v1);
    // Two tables, one per identifier.
    EXPECT_NE(static_cast<const void*>(metal), static_cast<const void*>(v1));
    void* const* slots = reinterpret_cast<void* const*>(static_cast<IVorlaGraphicsMetalV1*>(metal));
    void* const* v1Slots = reinterpret_cast<void* const*>(v1);
    for (int i = 0; i < 10; ++i)
    {
        EXPECT_NE(nullptr, slots[i]) << i;
        EXPECT_EQ(slots[i], v1Slots[i]) << i;
    }
    EXPECT_EQ(reinterpret_cast<void*>(metal->TextureFromRenderBuffer), slots[7]);

    EXPECT_EQ(device, v1->MetalDevice());
    EXPECT_EQ(MTLBundle::FrameworkBundle(), v1->MetalBundle());
    gfx->PrepareCommandBufferIfNeeded();
    ASSERT_NE(nullptr, gfx->GetContext().commandBuffer);
    EXPECT_EQ(gfx->GetContext().commandBuffer, v1->CurrentCommandBuffer());
    EXPECT_EQ(nullptr, v1->CurrentCommandEncoder());
    EXPECT_EQ(nullptr, v1->CurrentRenderPassDescriptor());
}

// What each kind of surface answers for its texture, its resolve texture and
// its stencil texture.
TEST_F(PluginInterfaceMetalTest, SurfacesGiveTheirOwnTexturesAndNoneForWhatTheyLack)
{
    MTLAutoreleasePool calls;
    struct Case
    {
        const char* name;
        RenderSurfaceBase* surface;
        bool resolve;
        bool stencil;
    };
    const Case cases[] = {
        {"single-sampled colour", Color(1), false, false},
        {"multisampled colour", Color(4), true, false},
        {"depth with stencil", Depth(kDepthFormatMin24bits_Stencil), false, true},
        {"depth without stencil", Depth(kDepthFormatMin16bits_NoStencil), false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        VorlaRenderBuffer buffer = Buffer(c.surface);
        ASSERT_EQ(static_cast<void*>(c.surface), static_cast<void*>(buffer));
        const auto* surface = static_cast<const RenderSurfaceMetal*>(c.surface);
        ASSERT_NE(nullptr, surface->texture);
        EXPECT_EQ(surface->texture, metal->TextureFromRenderBuffer(buffer));
        MTLTexture* resolve = metal->AAResolvedTextureFromRenderBuffer(buffer);
        MTLTexture* stencil = metal->StencilTextureFromRenderBuffer(buffer);
        EXPECT_EQ(c.resolve, resolve != nullptr);
        EXPECT_EQ(c.stencil, stencil != nullptr);
        if (resolve != nullptr)
        {
            EXPECT_EQ(static_cast<const ColorRenderSurfaceMetal*>(surface)->resolveTexture, resolve);
            EXPECT_EQ(1u, resolve->sampleCount());
            EXPECT_EQ(4u, surface->texture->sampleCount());
        }
        if (stencil != nullptr)
        {
            EXPECT_EQ(static_cast<const DepthRenderSurfaceMetal*>(surface)->stencilTexture, stencil);
            EXPECT_EQ(MTLPixelFormatStencil8, stencil->pixelFormat());
        }
    }
    EXPECT_EQ(nullptr, metal->RenderBufferFromHandle(nullptr));
    EXPECT_EQ(nullptr, metal->TextureFromRenderBuffer(nullptr));
}

// A back buffer waiting for its drawable takes it on the first ask (into its
// resolve texture when multisampled) and keeps it; while none is available
// it goes on waiting.
TEST_F(PluginInterfaceMetalTest, BackBufferTakesItsDrawableOnceOnFirstAsk)
{
    MTLAutoreleasePool calls;
    MTLTexture* drawable = NewTexture(MTLPixelFormatBGRA8Unorm, 8, 8);
    int waitingFor = 0;
    for (int samples : {1, 4})
    {
        SCOPED_TRACE(samples);
        ColorRenderSurfaceMetal* surface = WaitingBackBuffer(samples, &waitingFor);
        MTLTexture* own = surface->texture;
        VorlaRenderBuffer buffer = Buffer(surface);

        s_Drawable = nullptr;
        s_Acquired = 0;
        EXPECT_EQ(own, metal->TextureFromRenderBuffer(buffer));
        EXPECT_EQ(1, s_Acquired);
        EXPECT_NE(nullptr, surface->pendingDrawableSurface);

        s_Drawable = drawable;
        MTLTexture* first = metal->TextureFromRenderBuffer(buffer);
        MTLTexture* firstResolve = metal->AAResolvedTextureFromRenderBuffer(buffer);
        MTLTexture* second = metal->TextureFromRenderBuffer(buffer);
        EXPECT_EQ(2, s_Acquired);
        EXPECT_EQ(nullptr, surface->pendingDrawableSurface);
        EXPECT_EQ(first, second);
        EXPECT_EQ(samples > 1 ? own : drawable, first);
        EXPECT_EQ(samples > 1 ? drawable : nullptr, firstResolve);
    }
    s_Drawable = nullptr;
    Release(drawable);
}

// The pass start takes a waiting back buffer's drawable as a plug-in's ask
// does: the multisampled one resolves into it, the other renders into it;
// the plug-in then gets what the pass took, with no second acquisition.
TEST_F(PluginInterfaceMetalTest, PassStartTakesTheDrawableAsAPlugInAskDoes)
{
    MTLAutoreleasePool calls;
    MTLTexture* drawable = NewTexture(MTLPixelFormatBGRA8Unorm, 8, 8);
    s_Drawable = drawable;
    int waitingFor = 0;
    for (int samples : {1, 4})
    {
        SCOPED_TRACE(samples);
        ColorRenderSurfaceMetal* surface = WaitingBackBuffer(samples, &waitingFor);
        MTLTexture* own = surface->texture;
        s_Acquired = 0;
        GfxRenderTargetSetup setup;
        setup.color[0] = surface;
        setup.colorCount = 1;
        gfx->SetRenderTargets(setup);
        gfx->BeforeDrawCall();
        ASSERT_NE(nullptr, gfx->GetContext().passDescriptor);
        const MTLRenderPassColorAttachmentDescriptor* attachment =
            gfx->GetContext().passDescriptor->colorAttachments()->existing(0);
        ASSERT_NE(nullptr, attachment);
        EXPECT_EQ(1, s_Acquired);
        EXPECT_EQ(nullptr, surface->pendingDrawableSurface);
        EXPECT_EQ(samples > 1 ? own : drawable, attachment->texture());
        EXPECT_EQ(samples > 1 ? drawable : nullptr, attachment->resolveTexture());
        EXPECT_EQ(attachment->texture(), metal->TextureFromRenderBuffer(Buffer(surface)));
        EXPECT_EQ(samples > 1 ? drawable : nullptr, metal->AAResolvedTextureFromRenderBuffer(Buffer(surface)));
        EXPECT_EQ(1, s_Acquired);
        gfx->FinishRendering();
    }
    s_Drawable = nullptr;
    Release(drawable);
}

// A plug-in ends the engine's pass, records its own pass on the engine's
// command buffer from a copy of the engine's descriptor, and the engine's
// next draw opens its pass on the same target again.
TEST_F(PluginInterfaceMetalTest, EndCurrentCommandEncoderLeavesNoRenderEncoderOpen)
{
    MTLAutoreleasePool calls;
    RenderSurfaceBase* color = Color(1);
    const GfxRenderTargetSetup setup = ColorTarget(color, kGfxRTLoadActionLoad);
    gfx->SetRenderTargets(setup);
    gfx->BeforeDrawCall();
    MTLRenderCommandEncoder* engineEncoder = metal->CurrentCommandEncoder();
    ASSERT_NE(nullptr, engineEncoder);
    EXPECT_EQ(gfx->GetRenderEncoder(), engineEncoder);

    MTLRenderPassDescriptor* pass = metal->CurrentRenderPassDescriptor();
    MTLRenderPassDescriptor* enginePass = gfx->GetContext().passDescriptor;
    ASSERT_NE(nullptr, pass);
    ASSERT_NE(pass, enginePass);
    MTLRenderPassColorAttachmentDescriptor* attachment = pass->colorAttachments()->existing(0);
    ASSERT_NE(nullptr, attachment);
    EXPECT_NE(enginePass->colorAttachments()->existing(0), attachment);
    EXPECT_EQ(static_cast<RenderSurfaceMetal*>(color)->texture, attachment->texture());
    EXPECT_EQ(enginePass->colorAttachments()->existing(0)->loadAction, attachment->loadAction);
    EXPECT_EQ(enginePass->colorAttachments()->existing(0)->storeAction, attachment->storeAction);
    attachment->setLoadAction(MTLLoadActionClear);
    EXPECT_NE(MTLLoadActionClear, enginePass->colorAttachments()->existing(0)->loadAction);

    metal->EndCurrentCommandEncoder();
    EXPECT_EQ(nullptr, metal->CurrentCommandEncoder());
    EXPECT_EQ(nullptr, gfx->GetRenderEncoder());
    EXPECT_EQ(nullptr, metal->CurrentRenderPassDescriptor());

    MTLCommandBuffer* buffer = metal->CurrentCommandBuffer();
    ASSERT_NE(nullptr, buffer);
    MTLRenderCommandEncoder* own = buffer->renderCommandEncoderWithDescriptor(pass);
    ASSERT_NE(nullptr, own);
    own->endEncoding();

    gfx->BeforeDrawCall();
    ASSERT_NE(nullptr, metal->CurrentCommandEncoder());
    MTLRenderPassDescriptor* again = metal->CurrentRenderPassDescriptor();
    ASSERT_NE(nullptr, again);
    EXPECT_EQ(static_cast<RenderSurfaceMetal*>(color)->texture, again->colorAttachments()->existing(0)->texture());

    // An encoder open outside the target's pass is ended as well.
    gfx->FinishRendering();
    gfx->CreateNewEncoder(pass, false);
    ASSERT_NE(nullptr, gfx->GetRenderEncoder());
    metal->EndCurrentCommandEncoder();
    EXPECT_EQ(nullptr, gfx->GetRenderEncoder());
    gfx->FinishRendering();
}

// The first pass of a target clears it (as the back buffer's does each
// frame): once a plug-in has ended it and drawn on its own, the engine's
// pass begins again on what is there instead of clearing it away.
TEST_F(PluginInterfaceMetalTest, WhatAPlugInDrawsAfterEndingThePassStays)
{
    MTLAutoreleasePool calls;
    RenderSurfaceBase* color = Color(1);
    const GfxRenderTargetSetup setup = ColorTarget(color, kGfxRTLoadActionClear);
    gfx->SetRenderTargets(setup);
    gfx->BeforeDrawCall();
    ASSERT_NE(nullptr, metal->CurrentCommandEncoder());

    MTLRenderPassDescriptor* pass = metal->CurrentRenderPassDescriptor();
    ASSERT_NE(nullptr, pass);
    metal->EndCurrentCommandEncoder();
    MTLRenderPassColorAttachmentDescriptor* attachment = pass->colorAttachments()->existing(0);
    attachment->setLoadAction(MTLLoadActionClear);
    attachment->setClearColor(MTLClearColorMake(0, 1, 0, 1));
    attachment->setStoreAction(MTLStoreActionStore);
    MTLRenderCommandEncoder* own = metal->CurrentCommandBuffer()->renderCommandEncoderWithDescriptor(pass);
    ASSERT_NE(nullptr, own);
    own->endEncoding();

    gfx->BeforeDrawCall();
    ASSERT_NE(nullptr, metal->CurrentCommandEncoder());
    EXPECT_EQ(MTLLoadActionLoad, metal->CurrentRenderPassDescriptor()->colorAttachments()->existing(0)->loadAction);
    MTLCommandBuffer* buffer = Retain(metal->CurrentCommandBuffer());
    gfx->FinishRendering();
    buffer->waitUntilCompleted();
    Release(buffer);

    // BGRA8: green is (0, 255, 0, 255) in every texel.
    MTLTexture* texture = static_cast<RenderSurfaceMetal*>(color)->texture;
    std::vector<uint8_t> texels(8 * 8 * 4, 0xCD);
    texture->getBytes(texels.data(), 8 * 4, 0, MTLRegionMake2D(0, 0, 8, 8), 0, 0);
    for (size_t i = 0; i < texels.size(); i += 4)
        ASSERT_EQ((std::vector<uint8_t>{0, 255, 0, 255}), std::vector<uint8_t>(texels.begin() + long(i), texels.begin() + long(i + 4)))
            << "texel " << i / 4;
}
} // namespace
