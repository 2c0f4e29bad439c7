#include "Runtime/GfxDevice/GfxDeviceSetup.h"

#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceHooks.h"
#include "Runtime/GfxDevice/GfxDeviceClient.h"
#include "Runtime/GfxDevice/GfxDeviceRecording.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/Misc/PlayerLoopCallbacks.h"
#include "Runtime/Utilities/Argv.h"
#include "Runtime/Utilities/SystemInfo.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
std::vector<std::string> s_Steps;
int s_API = 3;

class GfxDeviceSetupTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        s_Steps.clear();
        s_API = 3;
        GetGraphicsCaps() = GraphicsCaps();
        GfxDeviceShellHooks shell = {};
        shell.getSelectedRenderingAPI = [] { return s_API; };
        shell.gfxInitedCallback = [] {
            s_Steps.push_back(std::string("gfxInited, texture map ") + (TextureIdMap::IsInitialized() ? "up" : "down") +
                              ", loop step " + (gPlayerLoopCallbacks.PreLateUpdate.EndGraphicsJobsLate ? "set" : "unset"));
        };
        SetGfxDeviceShellHooks(shell);
        SetCommandLine({});
    }
    void TearDown() override
    {
        DestroyGfxDevice();
        SetGfxDeviceShellHooks(GfxDeviceShellHooks{});
        SetGfxDeviceBackendHooks(GfxDeviceBackendHooks{});
        SetCommandLine({});
    }

    // The command line keeps the array: the arguments live in a static.
    static void SetCommandLine(std::vector<const char*> arguments)
    {
        static std::vector<const char*> argv;
        argv = { "vorla-player" };
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        SetupArgv(int(argv.size()), argv.data());
        ParseGfxDeviceArgs();
    }
};

TEST(GfxDeviceThreadingMode, AutomaticChoiceFollowsControlSettingsAndProcessors)
{
    struct Case
    {
        int requested;
        bool human, hasSettings, mtRendering;
        int processors;
        GfxThreadingMode mode;
    };
    const Case cases[] = {
        { 6, false, false, false, 4, kGfxThreadingModeNonThreadedClient },
        { 6, true, false, false, 1, kGfxThreadingModeDirect },
        { 6, true, false, false, 2, kGfxThreadingModeThreaded },
        { 6, true, true, false, 8, kGfxThreadingModeDirect },
        { 6, true, true, true, 8, kGfxThreadingModeThreaded },
        { 6, true, true, true, 1, kGfxThreadingModeDirect },
        { 0, false, false, false, 8, kGfxThreadingModeDirect },
        { 2, true, true, false, 1, kGfxThreadingModeThreaded },
        { 5, true, false, false, 4, kGfxThreadingModeNonThreadedClientJobs },
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.mode, ChooseGfxThreadingMode(c.requested, c.human, c.hasSettings, c.mtRendering, c.processors))
            << c.requested << c.human << c.hasSettings << c.mtRendering << c.processors;
}

TEST(GfxDeviceThreadingMode, OpenGLESRunsDirectMetalAndNullKeepTheirMode)
{
    for (int mode = 0; mode <= 5; ++mode)
    {
        for (GfxDeviceRenderer gl : { kGfxRendererOpenGLES20, kGfxRendererOpenGLES3x, kGfxRendererOpenGLCore })
            EXPECT_EQ(kGfxThreadingModeDirect, AdjustThreadingModeForAPI(GfxThreadingMode(mode), gl, 0)) << mode << gl;
        const GfxThreadingMode kept = mode == 4 ? kGfxThreadingModeSplitJobs : GfxThreadingMode(mode);
        EXPECT_EQ(kept, AdjustThreadingModeForAPI(GfxThreadingMode(mode), kGfxRendererMetal, 0)) << mode;
        EXPECT_EQ(kept, AdjustThreadingModeForAPI(GfxThreadingMode(mode), kGfxRendererNull, 0)) << mode;
    }
    // Renderers 13 and the like keep mode 4; unknown renderers run direct.
    EXPECT_EQ(kGfxThreadingModeDirectNoJobs, AdjustThreadingModeForAPI(kGfxThreadingModeDirectNoJobs, GfxDeviceRenderer(13), 0));
    EXPECT_EQ(kGfxThreadingModeDirect, AdjustThreadingModeForAPI(kGfxThreadingModeThreaded, GfxDeviceRenderer(1), 0));
    EXPECT_EQ(kGfxThreadingModeDirect, AdjustThreadingModeForAPI(kGfxThreadingModeThreaded, GfxDeviceRenderer(24), 0));
    EXPECT_EQ(kGfxThreadingModeThreaded, AdjustThreadingModeForAPI(kGfxThreadingModeSplitJobs, GfxDeviceRenderer(22), 0));
}

TEST(GfxDeviceThreadingMode, RenderingAPIsMapToRenderers)
{
    EXPECT_EQ(kGfxRendererOpenGLES20, RendererForRenderingAPI(2));
    EXPECT_EQ(kGfxRendererOpenGLES3x, RendererForRenderingAPI(3));
    EXPECT_EQ(kGfxRendererMetal, RendererForRenderingAPI(4));
    for (int api : { 0, 1, 5, -1 })
        EXPECT_EQ(kGfxRendererNull, RendererForRenderingAPI(api)) << api;
}

TEST_F(GfxDeviceSetupTest, NullRendererPrintsTheClientLineBeforeTheRealDeviceFails)
{
    s_API = 5;
    struct Case
    {
        const char* sw;
        const char* line;
    };
    for (const Case& c : { Case{ "-force-gfx-mt", "GfxDevice: creating device client; threaded=1\n" },
                           Case{ "-force-gfx-st", "GfxDevice: creating device client; threaded=0\n" } })
    {
        SetCommandLine({ c.sw });
        LogCapture log;
        EXPECT_EQ(nullptr, InitializeGfxDevice());
        EXPECT_EQ(1u, log.Count(c.line)) << log.Text();
        EXPECT_FALSE(IsGfxDevice());
        EXPECT_TRUE(s_Steps.empty());
    }
    // With no device the mode stays as the command line resolved it.
    EXPECT_EQ(kGfxThreadingModeNonThreadedClient, GetGfxThreadingMode());
}

TEST_F(GfxDeviceSetupTest, OpenGLESIsCreatedDirectWhateverWasAskedAndWithoutTheClientLine)
{
    SetCommandLine({ "-force-gfx-mt" });
    LogCapture log;
    GfxDevice* device = InitializeGfxDevice();
    ASSERT_NE(nullptr, device);
    EXPECT_FALSE(log.Contains("creating device client"));
    EXPECT_EQ(kGfxThreadingModeDirect, GetGfxThreadingMode());
    EXPECT_EQ(device, GetUncheckedGfxDevice());
    EXPECT_EQ(device, GetUncheckedRealGfxDevice());
    EXPECT_TRUE(IsRealGfxDeviceThread());
    EXPECT_EQ(kGfxRendererOpenGLES3x, device->GetRenderer());
    // The player reaches it through its adapter.
    ASSERT_TRUE(IsGfxDevice());
    EXPECT_EQ(PlayerGfxDevice::kPresentAfterDraw, GetPlayerGfxDevice().GetPresentMode());
}

TEST_F(GfxDeviceSetupTest, CreationRunsItsStepsInOrderAndEndsOnTheBackBuffer)
{
    static bool s_MapUpAtCallback = true;
    GlobalCallbacks::Get().graphicsDeviceInitialized.Register([] {
        s_MapUpAtCallback = TextureIdMap::IsInitialized();
        s_Steps.push_back("graphicsDeviceInitialized");
    });
    GlobalCallbacks::Get().graphicsCapsFinalized.Register([] {
        s_Steps.push_back(std::string("capsFinalized, device ") + (IsGfxDevice() ? "published" : "missing"));
    });
    GfxDevice* device = InitializeGfxDevice();
    GlobalCallbacks::Get().graphicsDeviceInitialized = CallbackArray();
    GlobalCallbacks::Get().graphicsCapsFinalized = CallbackArray();
    ASSERT_NE(nullptr, device);
    EXPECT_FALSE(s_MapUpAtCallback);
    EXPECT_EQ((std::vector<std::string>{ "graphicsDeviceInitialized", "capsFinalized, device published",
                                         "gfxInited, texture map up, loop step set" }),
              s_Steps);
    GfxDeviceRecording& recording = static_cast<GfxDeviceRecording&>(*device);
    const dynamic_array<core::string> targets = recording.RecordOf("SetRenderTargets");
    ASSERT_EQ(1u, targets.size());
    EXPECT_STREQ("SetRenderTargets(1,1,0,-1,0,0)", targets[0].c_str());
    EXPECT_EQ(device->GetBackBufferColorSurface(), recording.GetActiveTargets().color[0]);
    EXPECT_TRUE(device->IsRenderingToBackBuffer());
}

TEST_F(GfxDeviceSetupTest, FailedCreationRestoresTheModeBeforeTheRendererAdjustment)
{
    SetCommandLine({ "-force-gfx-mt" });
    GfxDeviceBackendHooks backends = {};
    backends.createGLESDevice = [](GfxDeviceRenderer) -> GfxDevice* { return nullptr; };
    SetGfxDeviceBackendHooks(backends);
    EXPECT_EQ(nullptr, InitializeGfxDevice());
    EXPECT_EQ(kGfxThreadingModeThreaded, GetGfxThreadingMode());
    EXPECT_FALSE(IsGfxDevice());
    EXPECT_EQ(nullptr, gPlayerLoopCallbacks.PreLateUpdate.EndGraphicsJobsLate);
}

TEST_F(GfxDeviceSetupTest, ThreadedModeWrapsTheRealDeviceInAClientAfterTheLine)
{
    s_API = 4;
    SetCommandLine({ "-force-gfx-mt" });
    GfxDeviceBackendHooks backends = {};
    backends.createMetalDevice = []() -> GfxDevice* { return VORLA_NEW(GfxDeviceRecording, kMemGfxDevice)(kGfxRendererMetal); };
    SetGfxDeviceBackendHooks(backends);
    LogCapture log;
    GfxDevice* device = InitializeGfxDevice();
    ASSERT_NE(nullptr, device);
    EXPECT_EQ(1u, log.Count("GfxDevice: creating device client; threaded=1\n"));
    EXPECT_EQ(kGfxThreadingModeThreaded, GetGfxThreadingMode());
    GfxDeviceClient* client = dynamic_cast<GfxDeviceClient*>(device);
    ASSERT_NE(nullptr, client);
    EXPECT_TRUE(client->IsThreaded());
    EXPECT_EQ(GetUncheckedRealGfxDevice(), client->GetRealDevice());
    EXPECT_EQ(kGfxRendererMetal, client->GetRenderer());
    client->FinishRendering();
    EXPECT_EQ(1u, static_cast<GfxDeviceRecording*>(client->GetRealDevice())->RecordOf("FinishRendering").size());
    DestroyGfxDevice();
    EXPECT_EQ(nullptr, GetUncheckedRealGfxDevice());
}

TEST_F(GfxDeviceSetupTest, DestroyingTwiceOrWithoutADeviceDoesNothing)
{
    DestroyGfxDevice();
    ASSERT_NE(nullptr, InitializeGfxDevice());
    GetGraphicsCaps().rendererString = "renderer";
    DestroyGfxDevice();
    EXPECT_FALSE(IsGfxDevice());
    EXPECT_EQ(nullptr, GetUncheckedGfxDevice());
    EXPECT_EQ(nullptr, GetUncheckedRealGfxDevice());
    EXPECT_FALSE(TextureIdMap::IsInitialized());
    EXPECT_TRUE(GetGraphicsCaps().rendererString.empty());
    EXPECT_EQ(kGfxThreadingModeDirect, GetGfxThreadingMode());
    DestroyGfxDevice();
    EXPECT_FALSE(IsGfxDevice());
}

TEST_F(GfxDeviceSetupTest, TheLateFrameStepSwapsDynamicBuffersOnlyWhenJobsDoNotSyncAtFrameEnd)
{
    GfxDevice* device = InitializeGfxDevice();
    ASSERT_NE(nullptr, device);
    GfxDeviceRecording& recording = static_cast<GfxDeviceRecording&>(*device);
    const uint32_t frame = DynamicVBO::s_FrameIndex.load();
    recording.ClearRecord();
    GfxDevice::EndGraphicsJobsLate();
    EXPECT_EQ(frame, DynamicVBO::s_FrameIndex.load());
    EXPECT_TRUE(recording.GetRecord().empty());
    recording.SetSyncAtEndOfFrame(false);
    GfxDevice::EndGraphicsJobsLate();
    EXPECT_EQ(frame + 1, DynamicVBO::s_FrameIndex.load());
    EXPECT_EQ(frame + 1, DynamicVBO::s_RenderThreadFrameIndex.load());
    EXPECT_EQ(1u, recording.RecordOf("EndAsyncJobFrame").size());
}

class FixedProcessors : public SystemInfoProvider
{
public:
    explicit FixedProcessors(int count) : m_Count(count) {}
    int GetProcessorCount() override { return m_Count; }

private:
    int m_Count;
};

TEST_F(GfxDeviceSetupTest, AutomaticModeReadsTheInjectedProcessorCountAndBatchMode)
{
    s_API = 5;
    FixedProcessors one(1), two(2);
    struct Case
    {
        SystemInfoProvider* provider;
        std::vector<const char*> arguments;
        const char* line;
    };
    const Case cases[] = {
        { &two, {}, "threaded=1\n" },
        { &one, {}, nullptr },
        { &two, { "-batchmode" }, "threaded=0\n" },
    };
    for (const Case& c : cases)
    {
        SetSystemInfoProvider(c.provider);
        SetCommandLine(c.arguments);
        LogCapture log;
        EXPECT_EQ(nullptr, InitializeGfxDevice());
        if (c.line == nullptr)
            EXPECT_FALSE(log.Contains("creating device client")) << log.Text();
        else
            EXPECT_EQ(1u, log.Count(c.line)) << log.Text();
    }
    SetSystemInfoProvider(nullptr);
}
} // namespace

#include "Runtime/GfxDevice/ScalableBufferManager.h"

namespace
{
TEST_F(GfxDeviceSetupTest, SurfacesRegisteredWhileScaledAreResizedAtOnceThroughTheMainDevice)
{
    GfxDevice* device = InitializeGfxDevice();
    ASSERT_NE(nullptr, device);
    GfxDeviceRecording& recording = static_cast<GfxDeviceRecording&>(*device);
    ScalableBufferManager& scaling = ScalableBufferManager::GetInstance();
    RenderSurfaceHandle unscaled = device->CreateRenderColorSurface(TextureID(500), 64, 64, 1, 1, kTexDim2D,
                                                                    kRTFormatARGB32, kSurfaceCreateDynamicScale);
    EXPECT_TRUE(recording.RecordOf("ResizeRenderSurface").empty());
    scaling.SetScaleFactors(0.5f, 0.5f);
    RenderSurfaceHandle scaled = device->CreateRenderColorSurface(TextureID(501), 64, 64, 1, 1, kTexDim2D,
                                                                  kRTFormatARGB32, kSurfaceCreateDynamicScale);
    scaling.UnregisterRenderSurface(scaled.object, true);
    scaling.SetScaleFactors(1.0f, 1.0f);
    const dynamic_array<core::string> resizes = recording.RecordOf("ResizeRenderSurface");
    ASSERT_EQ(2u, resizes.size());
    EXPECT_STREQ("ResizeRenderSurface(501,0.5,0.5)", resizes[0].c_str());
    EXPECT_STREQ("ResizeRenderSurface(501,1,1)", resizes[1].c_str());
    RenderSurfaceBase* unscaledSurface = unscaled.object;
    EXPECT_TRUE(scaling.IsRegistered(unscaledSurface));
    device->DestroyRenderSurface(unscaled);
    device->DestroyRenderSurface(scaled);
    EXPECT_FALSE(scaling.IsRegistered(unscaledSurface));
}
} // namespace
