// The Metal device's own state on the stand-in: the per-frame buffer reset,
// the shell's screenshot step, the stereo copies of the mono matrices,
// native textures and plug-in texture updates, the capability record.
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetalShell.h"
#include "Runtime/PluginInterface/IVorlaInterface.h"
#include "Platform/Metal/MTLCommandQueue.h"
#include "Platform/Metal/MTLTexture.h"
#include "Tests/Runtime/GfxDevice/metal/MetalTestDevice.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace mtl;

namespace
{
class GfxDeviceMetalStateTest : public MetalDeviceTest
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
        s_Prepared = 0;
        MetalShellHooks shell = {};
        shell.getMetalCommandQueue = [] { return s_Queue; };
        shell.prepareScreenshot = [] { ++s_Prepared; };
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

    static MTLCommandQueue* s_Queue;
    static int s_Prepared;
    GfxDeviceMetal* gfx = nullptr;
    GraphicsCaps savedCaps;
    MetalShellHooks savedShell;
    bool ownsMap = false;
    std::vector<RenderSurfaceHandle> surfaces;
};
MTLCommandQueue* GfxDeviceMetalStateTest::s_Queue = nullptr;
int GfxDeviceMetalStateTest::s_Prepared = 0;

// A frame's start lays out the constants first, then the scratch buffer
// folds the frame's buffer switches into its demand: the construction's
// reservation and the frame start's make two switches, so six pooled
// buffers are wanted (three per switch). Folding first would count one.
TEST_F(GfxDeviceMetalStateTest, FrameStartResetsConstantsBeforeTheScratchSwap)
{
    metal::StartFrame(*gfx, nullptr, nullptr);
    const MetalScratchBuffer& scratch = gfx->GetScratchBuffer();
    EXPECT_EQ(6u, scratch.GetWantedPoolSize());
    ASSERT_NE(nullptr, scratch.GetCurrentEntry());
    EXPECT_EQ(int32_t(metal::g_FrameCounter.load()), scratch.GetCurrentEntry()->frame);
}

// The shell binds its back buffers before each screenshot is read.
TEST_F(GfxDeviceMetalStateTest, ScreenshotAsksTheShellToPrepareFirst)
{
    surfaces.push_back(gfx->CreateRenderColorSurface(gfx->CreateTextureID(), 4, 4, 1, 1, kTexDim2D, kRTFormatARGB32, 0));
    gfx->SetBackBufferColorDepthSurface(surfaces.back().object, nullptr);
    std::vector<uint8_t> rgba(4 * 4 * 4, 0xCD);
    EXPECT_TRUE(gfx->CaptureScreenshot(0, 0, 4, 4, rgba.data()));
    EXPECT_EQ(1, s_Prepared);
    EXPECT_TRUE(gfx->CaptureScreenshot(0, 0, 2, 2, rgba.data()));
    EXPECT_EQ(2, s_Prepared);
}

// Single-pass stereo reads the mono eye's matrices from its globals copy:
// every matrix setter refreshes it.
TEST_F(GfxDeviceMetalStateTest, MatrixSettersRefreshTheStereoGlobals)
{
    Matrix4x4f view, projection;
    for (int i = 0; i < 16; ++i)
    {
        view.m_Data[i] = float(i + 1);
        projection.m_Data[i] = float(i % 5) - 2.0f;
    }
    gfx->SetViewMatrix(view);
    gfx->SetProjectionMatrix(projection);
    gfx->UpdateViewProjectionMatrix();
    const BuiltinShaderParamValues& values = gfx->GetBuiltinParamValues();
    const StereoGlobalsConstantBuffer* globals = gfx->GetSinglePassStereoSupport().GetStereoGlobalsCache(0);
    EXPECT_EQ(0, std::memcmp(&values.matrices[kShaderMatView], &globals->view[0], sizeof(Matrix4x4f)));
    EXPECT_EQ(0, std::memcmp(&values.matrices[kShaderMatInvView], &globals->inverseView[0], sizeof(Matrix4x4f)));
    EXPECT_EQ(0, std::memcmp(&values.matrices[kShaderMatProj], &globals->projection[0], sizeof(Matrix4x4f)));
    EXPECT_EQ(0, std::memcmp(&values.matrices[kShaderMatViewProj], &globals->viewProjection[0], sizeof(Matrix4x4f)));
    EXPECT_EQ(1.0f, globals->view[0].m_Data[0]);
}

// A native texture gets a record of its own (the map holds records): it
// binds, is named and read back like any other, and leaves with its id.
TEST_F(GfxDeviceMetalStateTest, NativeTextureIsRegisteredAsARecord)
{
    MTLTexture* texture = NewTexture(MTLPixelFormatRGBA8Unorm, 4, 4);
    ASSERT_NE(nullptr, texture);
    const TextureID id = gfx->CreateTextureID();
    gfx->RegisterNativeTexture(id, reinterpret_cast<intptr_t>(texture), kTexDim2D);
    ASSERT_NE(nullptr, TexturesMetal::QueryRecord(id));
    EXPECT_EQ(texture, TexturesMetal::QueryRecord(id)->texture);
    EXPECT_EQ(reinterpret_cast<intptr_t>(texture), gfx->GetNativeTexturePointer(id));
    gfx->SetTextureName(id, "Plug-in texture");
    EXPECT_STREQ("Plug-in texture", texture->label());
    gfx->UnregisterNativeTexture(id);
    EXPECT_EQ(0, gfx->GetNativeTexturePointer(id));
    // The caller's reference is still its own.
    EXPECT_EQ(1u, texture->retainCount());
    texture->release();
}

// A plug-in's update: told the texture's format and size at the begin
// event, its pixels land in the whole texture before the end event; an
// unregistered id calls nothing.
TEST_F(GfxDeviceMetalStateTest, PluginUpdateFillsTheWholeTexture)
{
    const int W = 3, H = 2;
    MTLTexture* texture = NewTexture(MTLPixelFormatRGBA8Unorm, W, H);
    ASSERT_NE(nullptr, texture);
    const TextureID id = gfx->CreateTextureID();
    gfx->RegisterNativeTexture(id, reinterpret_cast<intptr_t>(texture), kTexDim2D);

    struct Seen
    {
        std::vector<int> events;
        VorlaRenderingExtTextureUpdateParams atBegin = {};
        std::vector<uint8_t> pixels;
    };
    static Seen seen;
    seen = Seen();
    seen.pixels.resize(W * H * 4);
    for (size_t i = 0; i < seen.pixels.size(); ++i)
        seen.pixels[i] = uint8_t(i * 7 + 3);
    auto callback = [](int event, void* data) {
        auto* params = static_cast<VorlaRenderingExtTextureUpdateParams*>(data);
        seen.events.push_back(event);
        if (event == kVorlaRenderingExtEventUpdateTextureBegin)
        {
            seen.atBegin = *params;
            params->texData = seen.pixels.data();
        }
    };
    VorlaRenderingExtTextureUpdateParams params = {};
    params.textureID = id.m_ID;
    params.userData = 42;
    gfx->InsertPluginTextureUpdateCallback(callback, params);
    EXPECT_EQ((std::vector<int>{kVorlaRenderingExtEventUpdateTextureBegin, kVorlaRenderingExtEventUpdateTextureEnd}),
              seen.events);
    EXPECT_EQ(nullptr, seen.atBegin.texData);
    EXPECT_EQ(uint32_t(kTexFormatRGBA32), seen.atBegin.format);
    EXPECT_EQ(uint32_t(W), seen.atBegin.width);
    EXPECT_EQ(uint32_t(H), seen.atBegin.height);
    EXPECT_EQ(4u, seen.atBegin.bpp);
    EXPECT_EQ(42u, seen.atBegin.userData);
    std::vector<uint8_t> back(W * H * 4, 0);
    texture->getBytes(back.data(), W * 4, MTLRegionMake2D(0, 0, W, H), 0);
    EXPECT_EQ(seen.pixels, back);

    seen.events.clear();
    VorlaRenderingExtTextureUpdateParams unknown = {};
    unknown.textureID = gfx->CreateTextureID().m_ID;
    gfx->InsertPluginTextureUpdateCallback(callback, unknown);
    EXPECT_TRUE(seen.events.empty());
    gfx->UnregisterNativeTexture(id);
    texture->release();
}
} // namespace

// The record's readers take bit k of a sample-count mask as 2^k samples;
// the device answers per count. Other fields the Metal record carries.
TEST(GfxDeviceMetalCapsRecord, SampleMasksAndSharedFields)
{
    struct Case
    {
        uint64_t accepted; // bit n - 1: n samples accepted
        uint32_t mask;
    };
    const Case cases[] = {
        {0b1, 0b1},
        {0b1001, 0b101},            // 1 and 4
        {0b10001011, 0b1111},       // 1, 2, 4, 8
        {0b1111111, 0b111},         // 1 to 7: only 1, 2 and 4 are powers of two
        {(uint64_t(1) << 32) - 1, 0b111111}, // 1 to 32
    };
    for (const Case& c : cases)
    {
        MetalCapsQuery query;
        query.deviceName = "Apple M1";
        query.sampleCountMask = c.accepted;
        query.videoMemoryMB = 2048.0f;
        GraphicsCaps caps;
        InitMetalGraphicsCaps(caps, query);
        SCOPED_TRACE(c.accepted);
        EXPECT_EQ(c.mask, caps.rtSampleCountMask[0]);
        EXPECT_EQ(c.mask, caps.rtSampleCountMaskSRGB[kRTFormatARGBHalf]);
        for (uint32_t depthMask : caps.depthSampleCountMask)
            EXPECT_EQ(c.mask, depthMask);
        EXPECT_EQ(134u, caps.defaultVertexChannelMask);
        EXPECT_EQ(65536, caps.maxConstantBufferSize);
        EXPECT_EQ(2048.0f, caps.videoMemoryMB);
        EXPECT_TRUE(caps.isNewerDeviceGeneration);
    }

    // Render textures in the formats the surfaces can make.
    GraphicsCaps caps;
    InitMetalGraphicsCaps(caps, MetalCapsQuery());
    for (RenderTextureFormat f : {kRTFormatARGB32, kRTFormatDepth, kRTFormatARGBHalf, kRTFormatShadowMap,
                                  kRTFormatRGB565, kRTFormatARGBFloat, kRTFormatR8, kRTFormatARGBInt})
        EXPECT_TRUE(caps.supportsRenderTextureFormat[f]) << f;
    EXPECT_FALSE(caps.supportsRenderTextureFormat[kRTFormatVideo]);
    EXPECT_TRUE(caps.supportsBlendingOnRenderTextureFormat[kRTFormatARGBHalf]);
    EXPECT_FALSE(caps.supportsBlendingOnRenderTextureFormat[kRTFormatARGBInt]);
}
