/*
 * Checks how a display connection picks the size and sample count of its surface, how the engine
 * reads those sizes back through the VorlaDisplayManager functions, and which buffers a rebuild
 * request touches. The fixture destroys the single manager before and after a test and records
 * assertion texts, so a test starts with no connection. MainDisplay() then keeps the order the
 * tests rely on: create the manager, attach the view, start rendering; the surface itself comes
 * with recreateSurface(). The two plain TEST groups at the end call free functions and need none
 * of this.
 */
#include "Classes/UI/DisplayManager.h"

#include "Classes/UI/RenderSurfaces.h"
#include "Classes/UI/VorlaView.h"
#include "Platform/Foundation/AssertionHandler.h"
#include "Platform/UIKit/SystemMethods.h"
#include "Platform/UIKit/UIScreen.h"
#include "Runtime/Graphics/DisplayList.h"
#include "Runtime/Misc/QualitySettings.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace
{
// Kept outside the fixture because the handler lambda has no captures and so cannot reach fixture
// members.
std::vector<std::string> s_Assertions;

class DisplayManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        s_Assertions.clear();
        m_Previous = foundation::SetAssertionFailureHandler([](const char* text) { s_Assertions.push_back(text); });
        // A manager left over from another test would make the next Initialize() raise an
        // assertion and keep the old instance.
        DisplayManager::Destroy();
        _supportsMSAA = false;
    }
    void TearDown() override
    {
        // Runs before the handler goes back, so an assertion raised during destruction is still
        // recorded here. m_View is a fixture member and outlives this call, so the view is still
        // there while the connection goes.
        DisplayManager::Destroy();
        _supportsMSAA = false;
        foundation::SetAssertionFailureHandler(m_Previous);
    }
    // The main display over a view of the whole screen, with a record.
    DisplayConnection& MainDisplay()
    {
        DisplayManager::Initialize();
        DisplayConnection& main = *DisplayManager::Instance().mainDisplay();
        main.createWithWindow(nullptr, &m_View);
        main.initRendering();
        return main;
    }
    static RenderingSurfaceParams Params(int samples, int width, int height)
    {
        return RenderingSurfaceParams{samples, width, height, 0, 0, 0, 0, 0};
    }

    // Bounds of 375 x 812 points at scale 3 give the 1125 x 2436 pixels that the tests expect as
    // the system size.
    VorlaView m_View{uikit::UIScreen::mainScreen().bounds(), 3.0};
    foundation::AssertionFailureHandler m_Previous = nullptr;
};
} // namespace

TEST_F(DisplayManagerTest, OneInstanceWithTheMainScreen)
{
    DisplayManager::Initialize();
    DisplayManager* first = &DisplayManager::Instance();
    DisplayManager::Initialize();
    EXPECT_EQ(s_Assertions, std::vector<std::string>{"[DisplayManager Initialize] called after creating handler"});
    EXPECT_EQ(&DisplayManager::Instance(), first);
    EXPECT_EQ(VorlaDisplayManager_DisplayCount(), 1);
    EXPECT_EQ(VorlaDisplayManager_PrimaryDisplayIndex(), 0);
    EXPECT_EQ(first->mainDisplay(), first->display(&uikit::UIScreen::mainScreen()));
    EXPECT_EQ(first->mainDisplay()->surface(), nullptr);
    EXPECT_EQ(MainDisplaySurface(), nullptr);
    // The main screen's connection is made with its window and view.
    first->mainDisplay()->createView(true);
    EXPECT_EQ(s_Assertions.back(), "DisplayConnection for mainScreen should be created with createWithWindow:andView:");
}

TEST_F(DisplayManagerTest, RenderSizeFollowsTheRequestOrTheScreen)
{
    // Width and height are resolved one by one: zero or a negative value takes the screen's size,
    // so 600 x 0 renders at 600 x 2436.
    struct Case
    {
        int width, height;
        uint32_t renderWidth, renderHeight;
    } cases[] = {{0, 0, 1125, 2436}, {-1, -1, 1125, 2436}, {600, 0, 600, 2436}, {640, 480, 640, 480}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.width);
        // Without this the second pass would call Initialize() on a living manager and reuse a
        // connection that already has a surface.
        DisplayManager::Destroy();
        DisplayConnection& main = MainDisplay();
        main.recreateSurface(Params(0, c.width, c.height));
        const VorlaDisplaySurfaceBase& s = *main.surface();
        EXPECT_EQ(s.systemWidth, 1125u);
        EXPECT_EQ(s.systemHeight, 2436u);
        EXPECT_EQ(s.renderWidth, c.renderWidth);
        EXPECT_EQ(s.renderHeight, c.renderHeight);
    }
}

TEST_F(DisplayManagerTest, SampleCountIsKeptOnlyWhenTheApiMultisamples)
{
    DisplayConnection& main = MainDisplay();
    main.recreateSurface(Params(4, 0, 0));
    // The count is filtered when the surface is built: the same request for 4 samples gives 0 with
    // the flag off and 4 once it is on.
    EXPECT_EQ(main.surface()->sampleCount, 0);
    _supportsMSAA = true;
    main.recreateSurface(Params(4, 0, 0));
    EXPECT_EQ(main.surface()->sampleCount, 4);
}

TEST_F(DisplayManagerTest, ResolutionRequestIsAppliedOnceAfterTheNextPresent)
{
    DisplayConnection& main = MainDisplay();
    main.recreateSurface(Params(0, 0, 0));
    EXPECT_EQ(main.requestedRenderingSize().width, -1.0);
    main.requestRenderingResolution(uikit::CGSize{750, 1624});
    EXPECT_EQ(main.surface()->renderWidth, 1125u) << "not before the present";
    DisplayManager::Instance().present();
    EXPECT_EQ(main.surface()->renderWidth, 750u);
    EXPECT_EQ(main.surface()->renderHeight, 1624u);
    EXPECT_FALSE(main.needRecreateSurface());
    EXPECT_EQ(main.requestedRenderingSize().width, 750.0);
    EXPECT_EQ(main.requestedRenderingSize().height, 1624.0);
    // Another rebuild at the screen's size is not undone by later presents.
    main.recreateSurface(Params(0, 0, 0));
    // The stored request is still 750 x 1624. Were it applied on each present, the width would
    // drop from 1125 to 750 again here.
    DisplayManager::Instance().present();
    EXPECT_EQ(main.surface()->renderWidth, 1125u);
}

TEST_F(DisplayManagerTest, EngineReadsSizesAndTheDisplayListThroughIt)
{
    InstallDisplayManager();
    DisplayConnection& main = MainDisplay();
    main.recreateSurface(Params(0, 640, 480));
    int32_t w = 0, h = 0;
    VorlaDisplayManager_DisplayRenderingResolution(&uikit::UIScreen::mainScreen(), &w, &h);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
    VorlaDisplayManager_DisplaySystemResolution(&uikit::UIScreen::mainScreen(), &w, &h);
    EXPECT_EQ(w, 1125);
    EXPECT_EQ(h, 2436);
    // Seven matches no real size, so an output that was written to would show.
    w = h = 7;
    VorlaDisplayManager_DisplaySystemResolution(nullptr, &w, &h);
    EXPECT_EQ(w, 7) << "a null screen writes nothing";

    DisplayManager::Instance().updateDisplayListInVorla();
    ASSERT_EQ(VorlaDisplayManager_UsedSlotCount(), 1u);
    VorlaDisplayDevice* device = VorlaDisplayManager_GetDisplayDeviceAt(0);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->display, &uikit::UIScreen::mainScreen());
    EXPECT_EQ(device->renderingWidth, 640);
    // The hooks and the display list do not belong to the manager that TearDown destroys, so both
    // are emptied here for the tests that follow.
    SetDisplayListHooks(DisplayListHooks{});
    VorlaUpdateDisplayList(nullptr, 0);
}

TEST_F(DisplayManagerTest, ScaleFactorFromTheNativeScale)
{
    // This is a reference to the shared table, which the test changes in place; the copy on the
    // next line is what puts the real function back.
    uikit::SystemMethods& methods = uikit::GetSystemMethods();
    const uikit::SystemMethods saved = methods;
    struct Case
    {
        double nativeScale;
        float expected;
    } cases[] = {{3.0, 3.0f}, {0.0, 1.0f}, {std::numeric_limits<double>::quiet_NaN(), 1.0f}, {2.0, 2.0f}};
    for (const Case& c : cases)
    {
        // Static so that the lambda can read it without a capture, which keeps the lambda
        // convertible to a plain function pointer. Zero and NaN are no usable scale and must come
        // out as 1.
        static double s_Scale;
        s_Scale = c.nativeScale;
        methods.screenNativeScale = [](const uikit::UIScreen&) { return s_Scale; };
        EXPECT_EQ(VorlaScreenScaleFactor(uikit::UIScreen::mainScreen()), c.expected) << c.nativeScale;
    }
    methods = saved;
}

TEST(SurfaceRebuild, DecidedByWhatTheRequestChanges)
{
    VorlaDisplaySurfaceBase screenSized;
    screenSized.systemWidth = screenSized.renderWidth = 1125;
    screenSized.systemHeight = screenSized.renderHeight = 2436;
    // Still a 1125 x 2436 screen, but rendered at 600 x 1300. It lets the table tell a request
    // that keeps the smaller size from one that returns to the screen's size.
    VorlaDisplaySurfaceBase smaller = screenSized;
    smaller.renderWidth = 600;
    smaller.renderHeight = 1300;
    VorlaDisplaySurfaceBase empty;

    // system, rendering, depth, engine buffers.
    struct Case
    {
        const char* what;
        const VorlaDisplaySurfaceBase& before;
        RenderingSurfaceParams params;
        uint32_t width, height;
        bool msaa, systemMissing;
        SurfaceRebuild expected;
    };
    const RenderingSurfaceParams same{0, -1, -1, 0, 0, 0, 0, 0};
    // Sizes are compared after they are resolved: 600 x 0 means 600 x 2436, which differs from
    // 1125 x 2436 and rebuilds the rendering buffer. A new rendering buffer brings a new depth
    // buffer with it, except in the video cache row. In each row engineBuffers is true exactly
    // when at least one of the other three is.
    const Case cases[] = {
        {"first build", empty, same, 1125, 2436, true, true, {true, true, true, true}},
        {"nothing changed", screenSized, same, 1125, 2436, true, false, {false, false, false, false}},
        {"system framebuffer missing", screenSized, same, 1125, 2436, true, true, {true, false, false, true}},
        {"screen turned", screenSized, same, 2436, 1125, true, false, {true, true, true, true}},
        {"samples with MSAA", screenSized, {4, -1, -1, 0, 0, 0, 0, 0}, 1125, 2436, true, false, {false, true, true, true}},
        {"samples without MSAA", screenSized, {4, -1, -1, 0, 0, 0, 0, 0}, 1125, 2436, false, false, {false, false, false, false}},
        {"smaller render size", screenSized, {0, 600, 1300, 0, 0, 0, 0, 0}, 1125, 2436, true, false, {false, true, true, true}},
        {"same smaller size", smaller, {0, 600, 1300, 0, 0, 0, 0, 0}, 1125, 2436, true, false, {false, false, false, false}},
        {"back to the screen size", smaller, same, 1125, 2436, true, false, {false, true, true, true}},
        {"only the width asked", screenSized, {0, 600, 0, 0, 0, 0, 0, 0}, 1125, 2436, true, false, {false, true, true, true}},
        {"video cache", screenSized, {0, -1, -1, 0, 0, 0, 0, 1}, 1125, 2436, true, false, {false, true, false, true}},
        {"depth disabled", screenSized, {0, -1, -1, 0, 0, 0, 1, 0}, 1125, 2436, true, false, {false, false, true, true}},
        {"sRGB and wide colour alone", screenSized, {0, -1, -1, 1, 1, 0, 0, 0}, 1125, 2436, true, false, {false, false, false, false}},
    };
    for (const Case& c : cases)
    {
        const SurfaceRebuild r = DecideSurfaceRebuild(c.before, c.params, c.width, c.height, c.msaa, c.systemMissing);
        EXPECT_EQ(r.system, c.expected.system) << c.what;
        EXPECT_EQ(r.rendering, c.expected.rendering) << c.what;
        EXPECT_EQ(r.depth, c.expected.depth) << c.what;
        EXPECT_EQ(r.engineBuffers, c.expected.engineBuffers) << c.what;
    }
}

TEST(RenderSurfaceSettings, SampleCountIsClampedToZeroToFour)
{
    // Without quality settings the default is the setting.
    ASSERT_EQ(GetQualitySettingsPtr(), nullptr);
    // Values from 0 to 4 pass unchanged, even 3, which is no power of two; 5 and 8 become 4, and
    // -1 and -100 become 0.
    const struct
    {
        int setting, count;
    } cases[] = {{8, 4}, {-1, 0}, {3, 3}, {0, 0}, {4, 4}, {5, 4}, {-100, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(VorlaGetDesiredMSAASampleCount(c.setting), c.count) << c.setting;
}
