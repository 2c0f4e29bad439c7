#include "Runtime/GfxDevice/GraphicsCaps.h"

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/GfxDevice/GfxDeviceHooks.h"
#include "Runtime/GfxDevice/GfxDeviceRecording.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Tests/Runtime/GameCode/PlayerObjectTestSupport.h"
#include "Tests/Support/RecordingDeviceHooks.h"

#include <gtest/gtest.h>

namespace
{
GfxDeviceRenderer s_Renderer = kGfxRendererOpenGLES3x;
int s_MemoryMB = 0;

// The main device made by the device start-up, of the renderer asked for.
class GraphicsCapsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        GetGraphicsCaps() = GraphicsCaps();
        EnsurePlayerObjectClasses();
        m_Settings = NewPlayerTestObject<PlayerSettings>();
        m_Settings->Reset();
        SetManagerPtrInContext(kPlayerSettings, m_Settings);
        m_Hooks.Install([](GfxDeviceRenderer) -> GfxDevice* { return VORLA_NEW(GfxDeviceRecording, kMemGfxDevice)(s_Renderer); });
        SetGraphicsCapsHooks({[] { return s_MemoryMB; }});
    }
    void TearDown() override
    {
        m_Hooks.Restore();
        SetGraphicsCapsHooks({});
        SetManagerPtrInContext(kPlayerSettings, nullptr);
        DestroySingleObject(m_Settings);
        GetGraphicsCaps() = GraphicsCaps();
    }
    void Device(GfxDeviceRenderer renderer)
    {
        DestroyGfxDevice();
        GetGraphicsCaps() = GraphicsCaps();
        s_Renderer = renderer;
        ASSERT_NE(InitializeGfxDevice(), nullptr);
    }

    PlayerSettings* m_Settings = nullptr;
    RecordingDeviceHooks m_Hooks;
};

TEST(GraphicsCaps, Defaults)
{
    const GraphicsCaps caps;
    EXPECT_TRUE(caps.rendererString.empty());
    EXPECT_TRUE(caps.driverLibraryString.empty());
    EXPECT_EQ(caps.shaderCaps, 1u);
    EXPECT_EQ(caps.activeTier, kGraphicsTier3);
    EXPECT_EQ(caps.defaultVertexChannelMask, 4u);
    EXPECT_EQ(caps.videoMemoryMB, 16.0f);
    EXPECT_EQ(caps.maxAnisoLevel, 1);
    EXPECT_EQ(caps.maxTextureUnits, 8);
    EXPECT_EQ(caps.maxTextureSize, 256);
    EXPECT_EQ(caps.maxCubeMapSize, 64);
    EXPECT_EQ(caps.maxRenderTextureSize, 128);
    EXPECT_EQ(caps.maxTextureArraySlices, 1);
    EXPECT_EQ(caps.maxMRTs, 1);
    EXPECT_EQ(caps.maxRandomWrites, 0);
    EXPECT_TRUE(caps.hasBlendMinMax);
    EXPECT_TRUE(caps.has32BitIndexBuffer);
    for (uint32_t usage : caps.formatCaps)
        EXPECT_EQ(usage, 0u);
    for (bool supported : caps.supportsTextureFormat)
        EXPECT_FALSE(supported);
    for (int f = 0; f < kRTFormatCount; ++f)
        EXPECT_EQ(caps.supportsRenderTextureFormat[f], f == 7 || f == 9) << f;
    for (int f = 0; f < kRTFormatCount; ++f)
        EXPECT_TRUE(caps.supportsRandomWriteOnRenderTextureFormat[size_t(f)] && caps.supportsBlendingOnRenderTextureFormat[size_t(f)]);
    EXPECT_EQ(caps.npotTextureSupport, 0);
    EXPECT_EQ(caps.npotRenderTextureSupport, 0);
    EXPECT_FALSE(caps.hasSRGBReadWrite);
    EXPECT_FALSE(caps.hasLegacyDeferredLighting);
    EXPECT_FALSE(caps.hasDeferredShading);
    EXPECT_EQ(caps.gles.featureLevel, 0);
    EXPECT_FALSE(caps.metal.hasFeatureSet1);
}

TEST_F(GraphicsCapsTest, GPUCheckByRendererLevelAndVersion)
{
    struct Case
    {
        GfxDeviceRenderer renderer;
        int level, major, minor;
        const char* expected;
    };
    const Case cases[] = {
        {kGfxRendererOpenGLES3x, 2, 0, 0, "Your GPU (Mesa) or driver doesn't support OpenGL ES 3"},
        {kGfxRendererOpenGLES3x, 2, 2, 9, "OpenGL ES 3.0 is required. Your GPU (Mesa) or OpenGL ES drivers only supports OpenGL 2.9"},
        {kGfxRendererOpenGLES3x, 2, 3, 0, ""},
        {kGfxRendererOpenGLES3x, 2, 3, 2, ""},
        {kGfxRendererOpenGLES3x, 3, 3, 0, "OpenGL ES 3.1 is required. Your GPU (Mesa) or OpenGL ES drivers only supports OpenGL 3.0"},
        {kGfxRendererOpenGLES3x, 4, 3, 1, ""},
        {kGfxRendererOpenGLES20, 1, 1, 9, "OpenGL ES 2.0 is required. Your GPU (Mesa) or OpenGL ES drivers only supports OpenGL 1.9"},
        {kGfxRendererOpenGLES20, 1, 2, 0, ""},
        {kGfxRendererOpenGLES3x, 7, 0, 0, ""},
        {kGfxRendererOpenGLCore, 5, 3, 1, "OpenGL 3.2 is required. Your GPU (Mesa) or OpenGL drivers only supports OpenGL 3.1"},
        {kGfxRendererOpenGLCore, 5, 3, 2, ""},
        {kGfxRendererOpenGLCore, 12, 4, 5, ""},
        {kGfxRendererMetal, 2, 0, 0, ""},
        {kGfxRendererNull, 2, 0, 0, ""},
    };
    for (const Case& c : cases)
    {
        Device(c.renderer);
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.rendererString = "Mesa";
        caps.gles.featureLevel = c.level;
        caps.gles.majorVersion = c.major;
        caps.gles.minorVersion = c.minor;
        EXPECT_STREQ(caps.CheckGPUSupported().c_str(), c.expected) << c.renderer << " " << c.level << " " << c.major << "." << c.minor;
        EXPECT_STREQ(GetPlayerGfxDevice().CheckGPUSupported().c_str(), c.expected);
    }
}

TEST_F(GraphicsCapsTest, LinearRenderingNeedsSRGBExceptOnTheNullDevice)
{
    m_Settings->m_ActiveColorSpace = 1;
    for (GfxDeviceRenderer renderer : {kGfxRendererOpenGLES3x, kGfxRendererMetal, kGfxRendererNull})
    {
        Device(renderer);
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.rendererString = "llvmpipe";
        caps.gles.featureLevel = 2;
        caps.gles.majorVersion = 3;
        caps.gles.minorVersion = 2;
        const std::string expected =
            renderer == kGfxRendererNull ? "" : "Your GPU (llvmpipe) or driver doesn't support linear rendering";
        EXPECT_EQ(std::string(caps.CheckGPUSupported().c_str()), expected) << renderer;
        caps.hasSRGBReadWrite = true;
        EXPECT_STREQ(caps.CheckGPUSupported().c_str(), "");
    }
    m_Settings->m_ActiveColorSpace = 0;
    Device(kGfxRendererOpenGLES3x);
    GetGraphicsCaps().gles.featureLevel = 2;
    GetGraphicsCaps().gles.majorVersion = 3;
    EXPECT_STREQ(GetGraphicsCaps().CheckGPUSupported().c_str(), "");
}

int s_CapsChanged = 0;
void CountCapsChanged()
{
    ++s_CapsChanged;
}

TEST_F(GraphicsCapsTest, DeferredPathsFollowMemoryAndTargetsThenCallbacksRun)
{
    struct Case
    {
        GfxDeviceRenderer renderer;
        uint32_t shaderCaps;
        bool depthRT;
        int memory, targets;
        bool metalSet1;
        bool legacy, deferred;
    };
    const Case cases[] = {
        {kGfxRendererOpenGLES3x, 0x81, true, 449, 4, false, false, false},
        {kGfxRendererOpenGLES3x, 0x81, true, 450, 4, false, true, true},
        {kGfxRendererOpenGLES3x, 0x81, true, 0, 4, false, true, true},
        {kGfxRendererOpenGLES3x, 0x81, true, 450, 3, false, true, false},
        {kGfxRendererOpenGLES3x, 0x01, true, 450, 4, false, false, false},
        {kGfxRendererOpenGLES3x, 0x81, false, 450, 4, false, false, false},
        {kGfxRendererMetal, 0x81, true, 450, 4, false, true, false},
        {kGfxRendererMetal, 0x81, true, 450, 4, true, true, true},
    };
    GlobalCallbacks::Get().graphicsCapsFinalized.Register(&CountCapsChanged);
    for (const Case& c : cases)
    {
        Device(c.renderer);
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.shaderCaps = c.shaderCaps;
        caps.supportsRenderTextureFormat[kRTFormatDepth] = c.depthRT;
        caps.maxMRTs = c.targets;
        caps.metal.hasFeatureSet1 = c.metalSet1;
        s_MemoryMB = c.memory;
        const int before = s_CapsChanged;
        caps.SharedCapsPostInitialize();
        EXPECT_EQ(s_CapsChanged, before + 1);
        EXPECT_EQ(caps.hasLegacyDeferredLighting, c.legacy) << c.memory << " " << c.renderer;
        EXPECT_EQ(caps.hasDeferredShading, c.deferred) << c.memory << " " << c.renderer;
    }
    s_MemoryMB = 0;
    GlobalCallbacks::Get().graphicsCapsFinalized.Unregister(&CountCapsChanged);
}

TEST(GraphicsCaps, FormatUsageFallsBackAlongTheDescriptorChain)
{
    GetGraphicsCaps() = GraphicsCaps();
    GraphicsFormat format = kFormatNone;
    for (int f = 1; f < kGraphicsFormatCount && format == kFormatNone; ++f)
        if (GetDesc(GraphicsFormat(f)).fallbackFormat != kFormatNone)
            format = GraphicsFormat(f);
    ASSERT_NE(format, kFormatNone);
    const GraphicsFormat fallback = GetDesc(format).fallbackFormat;
    GraphicsCaps& caps = GetGraphicsCaps();
    caps.formatCaps[fallback] = (1u << kUsageSample) | (1u << kUsageMSAA4);

    EXPECT_FALSE(HasSampledTexture(format, kFormatSupportExact));
    EXPECT_TRUE(HasSampledTexture(format, kFormatSupportWithFallback));
    EXPECT_FALSE(HasSampledTexture(format, 2));
    EXPECT_EQ(GetFallbackSampledFormat(format), fallback);
    EXPECT_EQ(GetFallbackFormat(fallback, kUsageSample), fallback);
    EXPECT_TRUE(HasRenderTexture(format, kMSAALevel4x, kFormatSupportWithFallback));
    EXPECT_FALSE(HasRenderTexture(format, kMSAALevelNone, kFormatSupportWithFallback));
    EXPECT_EQ(GetFallbackFormat(format, kUsageLoadStore), kFormatNone);
    EXPECT_FALSE(HasLoadStoreTexture(fallback, kFormatSupportWithFallback));
    EXPECT_FALSE(HasBlendedRenderTexture(format, kFormatSupportWithFallback));
    EXPECT_EQ(GetFallbackFormat(kFormatNone, kUsageSample), kFormatNone);
    caps.formatCaps[kFormatNone] = ~0u;
    EXPECT_FALSE(HasSampledTexture(kFormatNone, kFormatSupportExact));
    GetGraphicsCaps() = GraphicsCaps();
}

TEST(GraphicsCaps, ClearMemoryEmptiesTheStrings)
{
    GraphicsCaps caps;
    caps.rendererString = "llvmpipe (LLVM 15.0.6, 256 bits)";
    caps.vendorString = "Mesa";
    caps.fixedVersionString = "OpenGL ES 3.2 Mesa";
    caps.maxTextureSize = 8192;
    caps.ClearMemory();
    EXPECT_TRUE(caps.rendererString.empty());
    EXPECT_TRUE(caps.vendorString.empty());
    EXPECT_TRUE(caps.fixedVersionString.empty());
    EXPECT_EQ(caps.maxTextureSize, 8192);
}
} // namespace
