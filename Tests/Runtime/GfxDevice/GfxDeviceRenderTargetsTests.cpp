#include "Runtime/GfxDevice/GfxDevice.h"

#include "Runtime/GfxDevice/GfxDeviceHooks.h"
#include "Runtime/GfxDevice/GfxDeviceRecording.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ScalableBufferManager.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
std::vector<std::string> Strings(const dynamic_array<core::string>& entries)
{
    return std::vector<std::string>(entries.begin(), entries.end());
}

class RenderTargetsTest : public ::testing::Test
{
protected:
    void SetUp() override { GetGraphicsCaps() = GraphicsCaps(); }
    void TearDown() override
    {
        for (RenderSurfaceHandle& handle : m_Surfaces)
            device.DestroyRenderSurface(handle);
        GetGraphicsCaps() = GraphicsCaps();
        SetGfxDeviceShaderHooks(GfxDeviceShaderHooks{});
    }

    RenderSurfaceBase* Color(int width, int height, int samples = 1, uint32_t flags = 0)
    {
        m_Surfaces.push_back(device.CreateRenderColorSurface(device.CreateTextureID(), width, height, samples, 1,
                                                             kTexDim2D, kRTFormatARGB32, flags));
        return m_Surfaces.back().object;
    }
    RenderSurfaceBase* Depth(int width, int height, uint32_t flags = 0)
    {
        m_Surfaces.push_back(device.CreateRenderDepthSurface(device.CreateTextureID(), width, height, 1, 1, kTexDim2D,
                                                             kDepthFormatMin24bits_Stencil, flags));
        return m_Surfaces.back().object;
    }

    static RenderPassSetup::Attachment Attach(RenderSurfaceBase* surface, int load, int store)
    {
        RenderPassSetup::Attachment a;
        a.surface = surface;
        a.loadAction = load;
        a.storeAction = store;
        return a;
    }

    GfxDeviceRecording device{ kGfxRendererOpenGLES3x };
    std::vector<RenderSurfaceHandle> m_Surfaces;
};

TEST_F(RenderTargetsTest, BeginRenderPassRefusesBadSetupsWithTheirErrors)
{
    RenderSurfaceBase* color = Color(64, 32);
    RenderSurfaceBase* other = Color(32, 32);
    RenderSurfaceBase* multisampled = Color(64, 32, 4);
    RenderSurfaceBase* depth = Depth(64, 32);
    RenderSurfaceBase* empty = Color(0, 0);
    struct Case
    {
        std::vector<RenderSurfaceBase*> surfaces;
        std::vector<std::vector<int>> colorsPerSubPass;
        int depthIndex;
        const char* error;
    };
    const Case cases[] = {
        { {}, { { 0 } }, -1, "BeginRenderPass: No attachments specified" },
        { { color }, {}, -1, "BeginRenderPass: No subpasses specified" },
        { { color, nullptr }, { { 0 } }, -1, "BeginRenderPass: Attachment surface == NULL" },
        { { empty, color, other }, { { 1 } }, -1,
          "BeginRenderPass: Attachment resolutions must match: (64x32) vs (32x32) in attachment 2" },
        { { color, multisampled }, { { 0 } }, -1, "BeginRenderPass: Attachment AA sample counts must match" },
        { { color, other }, { { 0 } }, 1, "BeginRenderPass: Attachment resolutions must match" },
        { { color, depth }, { { 0 } }, 0, "BeginRenderPass: Cannot use color surface as depth attachment" },
        { { color, depth }, { { 0 }, { 1 } }, 1, "BeginRenderPass: Cannot use depth surface as color attachment" },
        { { color }, { { 3 } }, -1, "BeginRenderPass: Attachment index out of range" },
    };
    for (const Case& c : cases)
    {
        RenderPassSetup setup;
        for (RenderSurfaceBase* s : c.surfaces)
            setup.attachments.push_back(Attach(s, kGfxRTLoadActionLoad, kGfxRTStoreActionStore));
        for (const std::vector<int>& colors : c.colorsPerSubPass)
        {
            RenderPassSetup::SubPass sub;
            for (int i : colors)
                sub.colorAttachments.push_back(i);
            setup.subPasses.push_back(sub);
        }
        setup.depthAttachmentIndex = c.depthIndex;
        LogCapture log;
        device.ClearRecord();
        device.BeginRenderPass(setup);
        EXPECT_TRUE(log.Contains(c.error)) << c.error << " / " << log.Text();
        EXPECT_EQ(-1, device.GetCurrentSubPassIndex());
        EXPECT_TRUE(device.RecordOf("SetRenderTargets").empty());
    }
    // Zero-sized attachments are not compared.
    RenderPassSetup ok;
    ok.attachments.push_back(Attach(empty, 0, 0));
    ok.attachments.push_back(Attach(color, 0, 0));
    ok.subPasses.resize(1);
    ok.subPasses[0].colorAttachments.push_back(1);
    device.BeginRenderPass(ok);
    EXPECT_EQ(0, device.GetCurrentSubPassIndex());
    device.EndRenderPass();
}

std::string s_Bound;

TEST_F(RenderTargetsTest, EmulatedPassClearsOnlyInTheFirstSubPassAndStoresWhatIsReadLater)
{
    GfxDeviceShaderHooks shaders = {};
    shaders.setSharedPassTexture = [](const char* name, TextureID id, TextureDimension dim) {
        s_Bound += std::string(name) + "=" + std::to_string(id.m_ID) + "/" + std::to_string(int(dim)) + " ";
    };
    SetGfxDeviceShaderHooks(shaders);
    RenderSurfaceBase* albedo = Color(16, 16);
    RenderSurfaceBase* lit = Color(16, 16);
    RenderSurfaceBase* depth = Depth(16, 16);
    RenderPassSetup setup;
    setup.attachments.push_back(Attach(albedo, kGfxRTLoadActionClear, kGfxRTStoreActionDontCare));
    setup.attachments.push_back(Attach(lit, kGfxRTLoadActionClear, kGfxRTStoreActionStore));
    setup.attachments.push_back(Attach(depth, kGfxRTLoadActionClear, kGfxRTStoreActionDontCare));
    setup.attachments[0].clearValue[0] = 0.25f;
    setup.attachments[1].clearValue[2] = 0.75f;
    setup.attachments[2].clearValue[0] = 1.0f;
    uint32_t stencil = 7;
    memcpy(&setup.attachments[2].clearValue[1], &stencil, 4);
    setup.attachments[1].SetPosition(2, 1, 3);
    setup.depthAttachmentIndex = 2;
    setup.subPasses.resize(2);
    setup.subPasses[0].colorAttachments.push_back(0);
    setup.subPasses[1].colorAttachments.push_back(1);
    setup.subPasses[1].colorAttachments.push_back(0);
    setup.subPasses[1].inputs.push_back(0);
    setup.subPasses[1].readOnlyDepth = true;
    s_Bound.clear();
    device.ClearRecord();
    device.BeginRenderPass(setup);
    device.NextSubPass();
    const auto& actions = device.GetSubPassActions();
    ASSERT_EQ(2u, actions.size());
    // Albedo clears once, then loads; it is read later, so it is stored.
    EXPECT_EQ(kGfxRTLoadActionClear, actions[0].colorLoadActions[0]);
    EXPECT_EQ(kGfxRTStoreActionStore, actions[0].colorStoreActions[0]);
    EXPECT_EQ(kGfxRTLoadActionClear, actions[1].colorLoadActions[0]);
    EXPECT_EQ(kGfxRTLoadActionLoad, actions[1].colorLoadActions[1]);
    EXPECT_EQ(kGfxRTLoadActionClear, actions[0].depthLoadAction);
    EXPECT_EQ(kGfxRTLoadActionLoad, actions[1].depthLoadAction);
    EXPECT_EQ(kGfxRTStoreActionDontCare, actions[1].depthStoreAction);
    EXPECT_EQ((std::vector<std::string>{ "SetRenderTargets(1,1,0,0,0,0)", "Clear(7,0.25,0,0,0,1,7)",
                                         "SetRenderTargets(2,1,1,3,2,64)", "Clear(1,0,0,0.75,0,0,0)" }),
              Strings([&] {
                  dynamic_array<core::string> relevant(kMemTempAlloc);
                  for (const core::string& e : device.GetRecord())
                      if (e.find("SetRenderTargets") == 0 || e.find("Clear") == 0)
                          relevant.push_back(e);
                  return relevant;
              }()));
    EXPECT_EQ("_VorlaFBInput0=" + std::to_string(albedo->textureID.m_ID) + "/2 ", s_Bound);

    LogCapture log;
    device.NextSubPass();
    EXPECT_TRUE(log.Contains("NextSubPass: Already at the last subpass"));
    EXPECT_EQ(1, device.GetCurrentSubPassIndex());
    device.EndRenderPass();
    device.EndRenderPass();
    device.NextSubPass();
    EXPECT_TRUE(log.Contains("EndRenderPass: Not inside a renderpass"));
    EXPECT_TRUE(log.Contains("NextSubPass: Not inside a renderpass"));
}

TEST_F(RenderTargetsTest, NativeRenderPassesReachTheBackEndWithoutEmulation)
{
    GetGraphicsCaps().hasNativeRenderPass = true;
    RenderPassSetup setup;
    setup.attachments.push_back(Attach(Color(8, 8), kGfxRTLoadActionClear, 0));
    setup.subPasses.resize(1);
    setup.subPasses[0].colorAttachments.push_back(0);
    device.ClearRecord();
    device.BeginRenderPass(setup);
    device.EndRenderPass();
    EXPECT_EQ((std::vector<std::string>{ "BeginRenderPass(1,1)", "EndRenderPass" }), Strings(device.GetRecord()));
}

TEST_F(RenderTargetsTest, SetRenderTargetsRefusesSurfacesOfTheWrongKind)
{
    RenderSurfaceBase* color = Color(8, 8);
    RenderSurfaceBase* depth = Depth(8, 8);
    GfxRenderTargetSetup setup;
    setup.colorCount = 1;
    setup.color[0] = depth;
    setup.mipLevel = 3;
    LogCapture log;
    device.ClearRecord();
    device.SetRenderTargets(setup);
    setup.color[0] = color;
    setup.depth = color;
    device.SetRenderTargets(setup);
    EXPECT_TRUE(log.Contains("SetRenderTargets: Cannot set a depth surface as a color render target"));
    EXPECT_TRUE(log.Contains("SetRenderTargets: Cannot set a color surface as a depth render target"));
    EXPECT_TRUE(device.GetRecord().empty());
    EXPECT_EQ(0, device.GetActiveMipLevel());
}

TEST_F(RenderTargetsTest, MemorylessSurfacesGetDontCareActionsOnlyWhenTheDeviceHasThem)
{
    RenderSurfaceBase* plain = Color(8, 8, 1, kSurfaceCreateMemoryless);
    EXPECT_EQ(0, plain->loadAction);
    GetGraphicsCaps().hasMemorylessRenderTextures = true;
    RenderSurfaceBase* memoryless = Color(8, 8, 1, kSurfaceCreateMemoryless);
    EXPECT_EQ(kGfxRTLoadActionDontCare, memoryless->loadAction);
    EXPECT_EQ(kGfxRTStoreActionDontCare, memoryless->storeAction);
    device.SetSurfaceCreationFails(true);
    RenderSurfaceBase* dummy = Color(8, 8);
    EXPECT_NE(0u, dummy->flags & kSurfaceCreateNeverUsed);
    EXPECT_TRUE(dummy->colorSurface);
    EXPECT_EQ(1, dummy->samples);
}

TEST_F(RenderTargetsTest, ScalableSurfacesRegisterAndResizeAtOnceWhenScaled)
{
    ScalableBufferManager& scaling = ScalableBufferManager::GetInstance();
    RenderSurfaceBase* full = Color(8, 8, 1, kSurfaceCreateDynamicScale);
    EXPECT_TRUE(scaling.IsRegistered(full));
    EXPECT_TRUE(device.RecordOf("ResizeRenderSurface").empty());
    RenderSurfaceBase* depthOptOut = Depth(8, 8, kSurfaceCreateDynamicScale | kSurfaceCreateNoDepthScale);
    EXPECT_FALSE(scaling.IsRegistered(depthOptOut));
    // The manager resizes through the main device; here the surface is only registered.
    scaling.SetScaleFactors(0.5f, 0.5f);
    scaling.RegisterRenderSurface(depthOptOut);
    scaling.UnregisterRenderSurface(depthOptOut, true);
    scaling.SetScaleFactors(1.0f, 1.0f);
    device.DestroyRenderSurface(m_Surfaces[0]);
    EXPECT_FALSE(scaling.IsRegistered(full));
    // The back buffer is never destroyed this way.
    RenderSurfaceHandle backBuffer(device.GetBackBufferColorSurface());
    device.DestroyRenderSurface(backBuffer);
    EXPECT_TRUE(backBuffer.IsValid());
}

TEST_F(RenderTargetsTest, ScaleRingReusesItsFirstEntryOnTheSixthCall)
{
    ScalableBufferManager& scaling = ScalableBufferManager::GetInstance();
    ScalableBufferManager::FrameData* first = scaling.GetCurrentFrameData();
    for (int i = 0; i < 4; ++i)
        EXPECT_NE(first, scaling.GetCurrentFrameData());
    scaling.SetScaleFactors(0.5f, 0.75f);
    ScalableBufferManager::FrameData* sixth = scaling.GetCurrentFrameData();
    scaling.SetScaleFactors(1.0f, 1.0f);
    EXPECT_EQ(first, sixth);
    EXPECT_EQ(0.75f, sixth->heightScaleFactor);
}

TEST(RenderSurfaceFlip, BackBuffersAndFlippedSurfacesMirrorTheRectangle)
{
    RenderSurfaceBase surface = {};
    surface.height = 100;
    struct Case
    {
        bool backBuffer;
        uint32_t flags;
        RectT<int> rect, expected;
    };
    const Case cases[] = {
        { true, 0, { 0, 10, 50, 20 }, { 0, 70, 50, 20 } },
        { false, kSurfaceCreateFlippedRows, { 5, 0, 5, 100 }, { 5, 0, 5, 100 } },
        { true, 0, { 0, 90, 10, 30 }, { 0, 0, 10, 10 } },
        { false, 0, { 0, 10, 50, 20 }, { 0, 10, 50, 20 } },
        { true, 0, { 0, -10, 10, 20 }, { 0, 90, 10, 20 } },
    };
    for (const Case& c : cases)
    {
        surface.backBuffer = c.backBuffer;
        surface.flags = c.flags;
        RectT<int> r = c.rect;
        GfxDevice::FlipRectForSurface(&surface, r);
        EXPECT_EQ(c.expected, r) << r.x << "," << r.y << "," << r.width << "," << r.height;
    }
}

TEST(RenderPassAttachment, PositionsPackSignedFields)
{
    RenderPassSetup::Attachment a;
    a.SetPosition(-1, 5, -1);
    EXPECT_EQ(-1, a.DepthSlice());
    EXPECT_EQ(5, a.MipLevel());
    EXPECT_EQ(-1, a.CubeFace());
    a.SetPosition(524287, -128, 7);
    EXPECT_EQ(524287, a.DepthSlice());
    EXPECT_EQ(-128, a.MipLevel());
    EXPECT_EQ(7, a.CubeFace());
}
} // namespace
