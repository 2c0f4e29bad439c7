#include "Classes/ProcessEntry.h"
#include "Classes/UI/DisplayManager.h"
#include "Classes/UI/RenderSurfaces.h"
#include "Classes/VorlaAppController.h"
#include "Platform/EAGL/EAGLContext.h"
#include "Platform/Metal/Metal.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetalShell.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
TEST(RenderingAPIList, ProjectCodesMapToShellCodes)
{
    struct Case
    {
        std::vector<int> engine;
        std::vector<int> expected;
    };
    const Case cases[] = {
        { {}, { apiOpenGLES2 } },
        { { 8 }, { apiOpenGLES2 } },
        { { 16, 11, 8 }, { apiMetal, apiOpenGLES3, apiOpenGLES2 } },
        { { 11, 16 }, { apiOpenGLES3, apiMetal } },
        // Only other codes: the default.
        { { 21, 17 }, { apiOpenGLES2 } },
        // Cut to three before mapping; unknown codes leave the list shorter.
        { { 21, 11, 2, 16 }, { apiOpenGLES3 } },
        { { 8, 11, 16, 16 }, { apiOpenGLES2, apiOpenGLES3, apiMetal } },
    };
    for (const Case& c : cases)
    {
        int apis[3] = { -1, -1, -1 };
        const int count = VorlaRenderingAPIsFromEngineList(c.engine.data(), static_cast<int>(c.engine.size()), 3, apis);
        EXPECT_EQ(std::vector<int>(apis, apis + count), c.expected) << "list of " << c.engine.size();
    }
}

int s_MetalLoads = 0;
int s_MetalUnloads = 0;
void* s_MetalDeviceAnswer = nullptr;
bool LoadMetal(const char* path)
{
    ++s_MetalLoads;
    EXPECT_STREQ(path, "/System/Library/Frameworks/Metal.framework");
    return true;
}
void UnloadMetal()
{
    ++s_MetalUnloads;
}
void* CreateMetalDevice()
{
    return s_MetalDeviceAnswer;
}

class RenderingAPIWalk : public ::testing::Test
{
protected:
    void SetUp() override
    {
        eagl::ResetAPISupport();
        s_MetalLoads = s_MetalUnloads = 0;
        s_MetalDeviceAnswer = nullptr;
        SetMetalFrameworkHooks(MetalFrameworkHooks{ &LoadMetal, &UnloadMetal, &CreateMetalDevice });
        VorlaSetSystemVersionFlags("12.4");
    }
    void TearDown() override
    {
        eagl::ResetAPISupport();
        SetMetalFrameworkHooks(MetalFrameworkHooks{});
        delete _GlesContext;
        _GlesContext = nullptr;
        _MetalDevice = nullptr;
        _renderingAPI = 0;
    }
    int Choose(std::vector<int> apis) { return VorlaChooseRenderingAPI(apis.data(), static_cast<int>(apis.size())); }
};

TEST_F(RenderingAPIWalk, MetalRefusedFallsBackToGLES3AndUnloadsTheBundle)
{
    EXPECT_EQ(Choose({ apiMetal, apiOpenGLES3 }), apiOpenGLES3);
    EXPECT_EQ(s_MetalLoads, 1);
    EXPECT_EQ(s_MetalUnloads, 1);
    ASSERT_NE(VorlaGetDataContextEAGL(), nullptr);
    EXPECT_EQ(VorlaGetDataContextEAGL()->GetAPI(), eagl::kEAGLRenderingAPIOpenGLES3);
}

TEST_F(RenderingAPIWalk, HeadlessSelectionMakesARealDataContextOnTheSurfacelessDisplay)
{
    EXPECT_EQ(Choose({ apiOpenGLES3 }), apiOpenGLES3);
    ASSERT_NE(VorlaGetDataContextEAGL(), nullptr) << "EGL with Mesa's llvmpipe is required";
    EXPECT_NE(VorlaGetDataContextEAGL()->GetNativeContext(), nullptr);
    EXPECT_TRUE(eagl::IsSurfacelessDisplay());
}

TEST_F(RenderingAPIWalk, MetalDeviceIsTakenWhenTheSystemHasOne)
{
    int device = 0;
    s_MetalDeviceAnswer = &device;
    EXPECT_EQ(Choose({ apiMetal, apiOpenGLES3 }), apiMetal);
    EXPECT_EQ(VorlaGetMetalDevice(), &device);
    EXPECT_EQ(s_MetalUnloads, 0);
    EXPECT_EQ(eagl::GetContextRequestCount(), 0);
}

TEST_F(RenderingAPIWalk, BeforeSystemEightMetalIsNotTried)
{
    int device = 0;
    s_MetalDeviceAnswer = &device;
    VorlaSetSystemVersionFlags("7.1");
    EXPECT_EQ(Choose({ apiMetal, apiOpenGLES3 }), apiOpenGLES3);
    EXPECT_EQ(s_MetalLoads, 0);
}

TEST_F(RenderingAPIWalk, GLES3RefusedFallsBackToGLES2)
{
    eagl::SetAPISupported(eagl::kEAGLRenderingAPIOpenGLES3, false);
    EXPECT_EQ(Choose({ apiOpenGLES3, apiOpenGLES2 }), apiOpenGLES2);
    EXPECT_EQ(eagl::GetContextRequestCount(), 2);
    ASSERT_NE(VorlaGetDataContextEAGL(), nullptr);
    EXPECT_EQ(VorlaGetDataContextEAGL()->GetAPI(), eagl::kEAGLRenderingAPIOpenGLES2);
}

TEST_F(RenderingAPIWalk, NothingCreatableLeavesNoAPIAndNoContext)
{
    eagl::SetAPISupported(eagl::kEAGLRenderingAPIOpenGLES3, false);
    eagl::SetAPISupported(eagl::kEAGLRenderingAPIOpenGLES2, false);
    EXPECT_EQ(Choose({ apiMetal, apiOpenGLES3, apiOpenGLES2 }), 0);
    EXPECT_EQ(VorlaGetDataContextEAGL(), nullptr);
}

TEST_F(RenderingAPIWalk, WithoutProjectSettingsTheDefaultIsGLES2)
{
    VorlaAppController controller;
    controller.selectRenderingAPI();
    EXPECT_EQ(controller.renderingAPI(), apiOpenGLES2);
    EXPECT_EQ(VorlaGetSelectedGLESVersion(), 2);
}

TEST_F(RenderingAPIWalk, SelectingTwiceIsAnAssertion)
{
    VorlaAppController controller;
    controller.selectRenderingAPI();
    EXPECT_DEATH(controller.selectRenderingAPI(), "selectRenderingApi\\] called twice");
}

TEST_F(RenderingAPIWalk, AskingBeforeSelectingIsAnAssertion)
{
    VorlaAppController controller;
    EXPECT_DEATH(controller.renderingAPI(), "renderingAPI\\] called before");
}

// The stand-in framework as start-up installs it: Metal is chosen with the
// system's device, its bundle is kept and handed to the device's class
// lookups, and the device coming up turns multisampling on.
TEST_F(RenderingAPIWalk, StandInFrameworkKeepsItsBundleForTheDevice)
{
    const MetalShellHooks savedShell = GetMetalShellHooks();
    InstallMetalShell();
    EXPECT_EQ(Choose({ apiMetal, apiOpenGLES3 }), apiMetal);
    ASSERT_NE(VorlaGetMetalDevice(), nullptr) << "Vulkan 1.3 (lavapipe) is required";
    EXPECT_EQ(eagl::GetContextRequestCount(), 0);
    ASSERT_NE(VorlaGetMetalBundle(), nullptr);
    EXPECT_EQ(VorlaGetMetalBundle(), mtl::MTLBundle::FrameworkBundle());
    ASSERT_NE(GetMetalShellHooks().getMetalBundle, nullptr);
    EXPECT_EQ(GetMetalShellHooks().getMetalBundle(), VorlaGetMetalBundle());
    EXPECT_NE(mtl::MTLBundle::FrameworkBundle()->classNamed("MTLRenderPassDescriptor"), nullptr);

    _renderingAPI = apiMetal;
    _supportsMSAA = false;
    DisplayManager::Destroy();
    VorlaAppController controller;
    controller.callbackGfxInited();
    EXPECT_TRUE(_supportsMSAA);
    _supportsMSAA = false;
    DisplayManager::Destroy();
    mtl::Release(static_cast<mtl::MTLDevice*>(_MetalDevice));
    _MetalBundle = nullptr;
    SetMetalShellHooks(savedShell);
}
} // namespace
