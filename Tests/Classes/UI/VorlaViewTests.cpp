/*
 * Checks the rendering view by its side effects: the view information in g_ViewInfo, the main
 * display's surface record, and the order in which the view calls its hooks. The fixture installs
 * hooks that append to s_Calls and starts a fresh display manager, so a test sets up a view, gives
 * it an orientation, lays it out and then reads those three places. Orientation comes before size,
 * since the engine keeps no size while the orientation is unknown. The state is global to the
 * process, so tests depend on the fixture resetting it before and after them.
 */
#include "Classes/UI/VorlaView.h"

#include "Classes/ProcessEntry.h"
#include "Classes/UI/DisplayManager.h"
#include "Classes/UI/RenderSurfaces.h"
#include "Classes/VorlaForwarding.h"
#include "Platform/UIKit/UIScreen.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Graphics/ScreenManagerIPhone.h"
#include "Runtime/Graphics/TextureFormat.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

using uikit::CGRectMake;

namespace
{
// What the rendering view did, in order.
std::vector<std::string> s_Calls;
// The main display's record, as the display manager keeps it.
VorlaDisplaySurfaceBase* s_Surface = nullptr;
// The hooks read these flags when called, so a test can flip one in the middle of its run without
// installing the hooks again.
bool s_RenderingInited = true;
bool s_AppReady = true;
bool s_Paused = false;
// Engine handles of the size the back buffer reports.
RenderSurfaceBase s_Color{TextureID(), 777, 555, 1, 1, 0, kTexDim2D, 0, 0, true, true};
RenderSurfaceBase s_Depth{TextureID(), 777, 555, 1, 1, 0, kTexDim2D, 0, 0, false, true};

void InstallFakes()
{
    RenderingViewHooks h{};
    h.renderingInited = [] { return s_RenderingInited; };
    h.appReady = [] { return s_AppReady; };
    h.setSkipPresent = [](bool skip) { s_Calls.push_back(skip ? "skip on" : "skip off"); };
    h.isPaused = [] { return s_Paused; };
    h.repaint = [] { s_Calls.push_back("repaint"); };
    h.onBeforeMainDisplaySurfaceRecreate = [](RenderingSurfaceParams* p)
    {
        s_Calls.push_back("before");
        // Changes the request through the pointer. The rebuild test later looks for this 4 in the
        // surface, which shows that the hook runs before the request is used.
        p->sampleCount = 4;
    };
    // 777 by 555 is the size in s_Color and s_Depth and one that no view here is laid out to. The
    // extra entry can therefore come only from the engine buffers' size, not from a size left
    // behind by layout.
    h.onAfterMainDisplaySurfaceRecreate = []
    {
        // The back buffer's size reached the view information before.
        if (g_ViewInfo.width == 777 && g_ViewInfo.height == 555)
            s_Calls.push_back("backbuffer");
        s_Calls.push_back("after");
    };
    SetRenderingViewHooks(h);
}

class VorlaViewTest : public ::testing::Test
{
protected:
    // Also called directly, once per case, by the surface check test, so it has to work from
    // whatever state the last case left, even a destroyed display manager. The surface is fetched
    // again after initRendering because the pointer from the previous display manager is no longer
    // valid.
    void SetUp() override
    {
        g_ViewInfo = ViewInfo();
        s_Calls.clear();
        DisplayManager::Destroy();
        DisplayManager::Initialize();
        DisplayManager::Instance().mainDisplay()->initRendering();
        s_Surface = DisplayManager::Instance().mainDisplay()->surface();
        s_Surface->engineColorBuffer = &s_Color;
        s_Surface->engineDepthBuffer = &s_Depth;
        s_RenderingInited = s_AppReady = true;
        s_Paused = _supportsMSAA = false;
        // A version with safe areas. Setting it here also undoes the older versions that the
        // system version test leaves behind.
        VorlaSetSystemVersionFlags("12.4");
        InstallFakes();
    }
    void TearDown() override
    {
        SetRenderingViewHooks(RenderingViewHooks{});
        // From here until the next SetUp, s_Surface must not be read.
        DisplayManager::Destroy();
        _supportsMSAA = false;
        g_ViewInfo = ViewInfo();
    }
    // A surface that matches what the view would ask for now.
    static void MatchSurface()
    {
        unsigned w = 0, h = 0;
        ViewInfo_GetRenderingResolution(w, h);
        s_Surface->renderWidth = w;
        s_Surface->renderHeight = h;
    }
};

// Logs into the same list as the hooks, so layout notices and rebuild steps can be compared in
// order. The name is kept as a pointer and must outlive the view; the tests pass literals.
struct ListeningView : uikit::UIView, VorlaViewLayoutListener
{
    explicit ListeningView(const char* name) : name(name) {}
    void onVorlaUpdateViewLayout() override { s_Calls.push_back(name); }
    const char* name;
};
} // namespace

TEST_F(VorlaViewTest, LayerClassFollowsTheRenderingApi)
{
    // The class stays for the process once an API picked it: a fresh process
    // shows it unset, and an unknown API leaves it so.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The threadsafe style starts the test program again for the child instead of just forking, so
    // a layer class picked by an earlier test in this process is not inherited. The child reports
    // through its exit code: 0 if the class was null both before and after the unknown API.
    EXPECT_EXIT(
        {
            const bool unsetAtFirst = VorlaRenderingView::layerClass() == nullptr;
            VorlaRenderingView::InitializeForAPI(7);
            std::_Exit(unsetAtFirst && VorlaRenderingView::layerClass() == nullptr ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    VorlaRenderingView::InitializeForAPI(3);
    EXPECT_STREQ(VorlaRenderingView::layerClass(), "CAEAGLLayer");
    // A known API replaces an earlier choice, so the class is not fixed by the first call.
    VorlaRenderingView::InitializeForAPI(4);
    EXPECT_STREQ(VorlaRenderingView::layerClass(), "CAMetalLayer");
}

TEST_F(VorlaViewTest, TheOpenGLESLayerFollowsTheViewsSizeAndScale)
{
    VorlaView* view = VorlaView::initFromMainScreen();
    // Holds whether this test runs alone, with the class unset, or after the previous one, which
    // leaves the Metal class in place.
    EXPECT_EQ(view->eaglLayer(), nullptr) << "not an OpenGL ES API";
    VorlaRenderingView::InitializeForAPI(3);
    ASSERT_NE(view->eaglLayer(), nullptr);
    // 375 by 812 points at scale 3 give 1125 by 2436 pixels.
    EXPECT_EQ(view->eaglLayer()->drawablePixelWidth(), 1125);
    EXPECT_EQ(view->eaglLayer()->drawablePixelHeight(), 2436);
    view->setFrame(CGRectMake(0, 0, 812, 375));
    view->layoutIfNeeded();
    EXPECT_EQ(view->eaglLayer()->drawablePixelWidth(), 2436);
    EXPECT_EQ(view->eaglLayer()->drawablePixelHeight(), 1125);
    // Besides checking that the same view stops offering the layer, this leaves the process on a
    // different API for the tests that follow.
    VorlaRenderingView::InitializeForAPI(4);
    EXPECT_EQ(view->eaglLayer(), nullptr);
    delete view;
}

TEST_F(VorlaViewTest, FromMainScreenIsTheMainViewAndSetUpForTouch)
{
    VorlaView* view = VorlaView::initFromMainScreen();
    EXPECT_EQ(VorlaView::mainView(), view);
    EXPECT_EQ(view->bounds(), CGRectMake(0, 0, 375, 812));
    EXPECT_EQ(view->contentScaleFactor(), 3.0);
    EXPECT_TRUE(view->isMultipleTouchEnabled());
    EXPECT_TRUE(view->isExclusiveTouch());
    EXPECT_TRUE(view->isAccessibilityElement());
    EXPECT_EQ(view->accessibilityTraits(), uikit::UIAccessibilityTraitAllowsDirectInteraction);
    // Orientation unknown at first: the engine keeps no size.
    EXPECT_EQ(view->contentOrientation(), kScreenOrientationUnknown);
    EXPECT_EQ(g_ViewInfo.width, 0);
    delete view;
    // The main view pointer must not outlive the view it names.
    EXPECT_EQ(VorlaView::mainView(), nullptr);
}

TEST_F(VorlaViewTest, PixelSizesTruncate)
{
    struct Case
    {
        double width, height, scale;
        int pixelWidth, pixelHeight;
    };
    // Rounding would fail here: 100.7 and 50.99 would become 101 and 51, and 0.3 * 3 = 0.9 would
    // become 1. The last case also shows that a size of zero pixels is accepted.
    const Case cases[] = {
        {187.5, 400, 2, 375, 800},
        {100.7, 50.99, 1, 100, 50},
        {375, 812, 3, 1125, 2436},
        {0.3, 0.2, 3, 0, 0},
    };
    for (const Case& c : cases)
    {
        VorlaView view(CGRectMake(0, 0, c.width, c.height), c.scale);
        // Needed first: with the orientation still unknown, the size would not be kept.
        view.willRotateToOrientation(1, 0);
        view.onUpdateSurfaceSize(view.bounds().size);
        EXPECT_EQ(g_ViewInfo.width, c.pixelWidth) << c.width;
        EXPECT_EQ(g_ViewInfo.height, c.pixelHeight) << c.height;
        // The view's own record stays in points, neither scaled nor truncated.
        EXPECT_EQ(view.surfaceSize().width, c.width);
    }
}

TEST_F(VorlaViewTest, EngineCorrectsTheOrientationAndTheViewAdoptsIt)
{
    VorlaView view(CGRectMake(0, 0, 375, 812), 3);
    view.willRotateToOrientation(3, 0);
    EXPECT_EQ(view.contentOrientation(), kLandscapeLeft);
    // Landscape left content in a portrait-shaped view: the engine settles
    // on portrait upside down.
    view.onUpdateSurfaceSize(view.bounds().size);
    // The view takes back the corrected value, so its record and the engine's agree.
    EXPECT_EQ(view.contentOrientation(), kPortraitUpsideDown);
    EXPECT_EQ(g_ViewInfo.screenOrientation, kPortraitUpsideDown);
    EXPECT_EQ(g_ViewInfo.width, 1125);
    EXPECT_EQ(g_ViewInfo.height, 2436);
}

TEST_F(VorlaViewTest, RotationTurnsTheContentByTheInterfaceAngle)
{
    // The view is landscape in shape, yet portrait results stand below, because no surface size is
    // reported and so the engine has no occasion to correct them. The arguments are the new
    // interface orientation and the one being left, with 0 for unknown; each call leaves the
    // orientation that the previous one set.
    VorlaView view(CGRectMake(0, 0, 812, 375), 3);
    // Unknown before: set directly.
    view.willRotateToOrientation(2, 0);
    EXPECT_EQ(view.contentOrientation(), kPortraitUpsideDown);
    // Half a turn of the interface turns the content half a turn.
    view.willRotateToOrientation(1, 2);
    EXPECT_EQ(view.contentOrientation(), kPortrait);
    view.willRotateToOrientation(3, 1);
    EXPECT_EQ(view.contentOrientation(), kLandscapeLeft);
    view.willRotateToOrientation(4, 3);
    EXPECT_EQ(view.contentOrientation(), kLandscapeRight);
}

TEST_F(VorlaViewTest, LayoutReportsEveryPassButRebuildsOnlyOnResize)
{
    VorlaView view(CGRectMake(0, 0, 375, 812), 3);
    // The view named plain is never added as a subview, so its name must not appear in the log.
    ListeningView first("first"), plain("plain"), second("second");
    uikit::UIView notListening;
    view.addSubview(&first);
    view.addSubview(&notListening);
    view.addSubview(&second);
    view.willRotateToOrientation(1, 0);
    // Impossible values, so that the checks below pass only if this layout pass writes both,
    // although the view's size has not changed since it was made.
    g_ViewInfo.width = 1;
    g_ViewInfo.safeAreaHeight = -1;
    view.layoutIfNeeded();
    EXPECT_EQ(g_ViewInfo.width, 1125);
    EXPECT_EQ(g_ViewInfo.safeAreaHeight, 2436);
    EXPECT_FALSE(view.shouldRecreateView());
    EXPECT_EQ(s_Calls, (std::vector<std::string>{"first", "second"}));

    view.setFrame(CGRectMake(0, 0, 812, 375));
    view.layoutIfNeeded();
    EXPECT_TRUE(view.shouldRecreateView());
    EXPECT_EQ(view.contentOrientation(), kLandscapeLeft);
    EXPECT_EQ(g_ViewInfo.width, 2436);
    // The surface follows on the next check.
    s_Calls.clear();
    // With the size made equal, a size difference can't cause the rebuild; the flag set by the
    // resize has to.
    MatchSurface();
    view.recreateRenderingSurfaceIfNeeded();
    EXPECT_FALSE(view.shouldRecreateView());
    EXPECT_EQ(s_Calls.front(), "before");
}

TEST_F(VorlaViewTest, SafeAreaInPixelsFromTheBottomLeft)
{
    uikit::UIView window(uikit::UIScreen::mainScreen().bounds());
    VorlaView view(uikit::UIScreen::mainScreen().bounds(), 3);
    // The view must be inside the window for the window's insets to reach it.
    window.addSubview(&view);
    // No insets (as before the system knew safe areas): the whole view.
    ReportSafeAreaChangeForView(&view);
    EXPECT_EQ(g_ViewInfo.safeAreaX, 0.0f);
    EXPECT_EQ(g_ViewInfo.safeAreaY, 0.0f);
    EXPECT_EQ(g_ViewInfo.safeAreaWidth, 1125.0f);
    EXPECT_EQ(g_ViewInfo.safeAreaHeight, 2436.0f);
    // The window's insets reach the view, which reports them at once.
    window.setWindowSafeAreaInsets(uikit::FixedDeviceSafeAreaInsets(1));
    EXPECT_EQ(g_ViewInfo.safeAreaX, 0.0f);
    // The origin is at the bottom, so y is the bottom inset, 34 * 3 = 102, and the top inset of 44
    // just shortens the height: (812 - 44 - 34) * 3 = 2202.
    EXPECT_EQ(g_ViewInfo.safeAreaY, 34.0f * 3);
    EXPECT_EQ(g_ViewInfo.safeAreaWidth, 1125.0f);
    EXPECT_EQ(g_ViewInfo.safeAreaHeight, (812.0f - 44 - 34) * 3);
    // The order is top, left, bottom, right. Unequal sides reveal a swapped pair: x is 44 * 3 =
    // 132, y is 21 * 3 = 63, and the width is (375 - 44 - 30) * 3 = 903.
    window.setWindowSafeAreaInsets(uikit::UIEdgeInsets{0, 44, 21, 30});
    const uikit::CGRect area = ComputeSafeArea(&view);
    EXPECT_EQ(area.origin.x, 44.0 * 3);
    EXPECT_EQ(area.origin.y, 21.0 * 3);
    EXPECT_EQ(area.size.width, (375.0 - 44 - 30) * 3);
    EXPECT_EQ(area.size.height, (812.0 - 21) * 3);
}

// Systems before 11 know no safe area: the whole view from (0, 0), whatever
// the window's insets.
TEST_F(VorlaViewTest, BeforeSystemElevenTheSafeAreaIsTheWholeView)
{
    // 9.3.5 guards against comparing versions as text, where "9" sorts after "11".
    struct Case
    {
        const char* version;
        bool wholeView;
    } cases[] = {{"10.3", true}, {"9.3.5", true}, {"11.0", false}, {"12.4", false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.version);
        VorlaSetSystemVersionFlags(c.version);
        uikit::UIView window(uikit::UIScreen::mainScreen().bounds());
        VorlaView view(uikit::UIScreen::mainScreen().bounds(), 3);
        window.addSubview(&view);
        window.setWindowSafeAreaInsets(uikit::FixedDeviceSafeAreaInsets(1));
        ReportSafeAreaChangeForView(&view);
        EXPECT_EQ(g_ViewInfo.safeAreaX, 0.0f);
        EXPECT_EQ(g_ViewInfo.safeAreaY, c.wholeView ? 0.0f : 34.0f * 3);
        EXPECT_EQ(g_ViewInfo.safeAreaWidth, 1125.0f);
        EXPECT_EQ(g_ViewInfo.safeAreaHeight, c.wholeView ? 2436.0f : (812.0f - 44 - 34) * 3);
    }
}

TEST_F(VorlaViewTest, SurfaceCheckRebuildsOnlyWhenSomethingDiffers)
{
    // A change is a plain function pointer, so its lambda captures nothing and works on the static
    // state. The two sample cases differ in _supportsMSAA alone: without multisampling, a
    // different sample count is ignored.
    struct Case
    {
        const char* what;
        void (*change)();
        bool rebuilds;
    };
    const Case cases[] = {
        {"all match", [] {}, false},
        {"width", [] { s_Surface->renderWidth += 1; }, true},
        {"height", [] { s_Surface->renderHeight -= 1; }, true},
        {"depth and stencil", [] { s_Surface->depthStencilDisabled = 1; }, true},
        {"srgb", [] { s_Surface->srgbRequested = 1; }, true},
        {"wide colour", [] { s_Surface->wideColorRequested = 1; }, true},
        {"samples, no multisampling", [] { s_Surface->sampleCount = 2; }, false},
        {"samples, multisampling", [] { s_Surface->sampleCount = 2; _supportsMSAA = true; }, true},
        {"requested size", [] { g_ViewInfo.requestedWidth = 640; }, true},
        {"no surface", [] { DisplayManager::Destroy(); }, true},
    };
    for (const Case& c : cases)
    {
        SetUp();
        VorlaView view(CGRectMake(0, 0, 375, 812), 3);
        view.willRotateToOrientation(1, 0);
        // The order matters: layout fills in the size that MatchSurface copies, and the change
        // comes after it so that the copy can't overwrite it. Clearing the log last leaves just
        // the check's own calls to count.
        view.layoutIfNeeded();
        MatchSurface();
        c.change();
        s_Calls.clear();
        view.recreateRenderingSurfaceIfNeeded();
        EXPECT_EQ(!s_Calls.empty(), c.rebuilds) << c.what;
    }
}

TEST_F(VorlaViewTest, RebuildRunsItsStepsInOrder)
{
    VorlaView view(CGRectMake(0, 0, 375, 812), 3);
    view.willRotateToOrientation(1, 0);
    view.layoutIfNeeded();
    // Only the width is requested, so the height still comes from the view: the surface ends up
    // 600 by 2436.
    g_ViewInfo.requestedWidth = 600;
    _supportsMSAA = true;
    s_Calls.clear();
    view.recreateRenderingSurface();
    EXPECT_EQ(s_Calls, (std::vector<std::string>{"before", "backbuffer", "after", "skip on", "repaint", "skip off"}));
    // The main display was rebuilt from the request the render delegate
    // changed.
    EXPECT_EQ(s_Surface->sampleCount, 4);
    EXPECT_EQ(s_Surface->renderWidth, 600u);
    EXPECT_EQ(s_Surface->renderHeight, 2436u);
    EXPECT_EQ(s_Surface->useVideoTextureCache, 0);

    // Paused: no frame is drawn into the new surface.
    s_Paused = true;
    // The skip pair still surrounds the place of the missing frame, so presenting is switched back
    // on even when paused.
    s_Calls.clear();
    view.recreateRenderingSurface();
    EXPECT_EQ(s_Calls, (std::vector<std::string>{"before", "backbuffer", "after", "skip on", "skip off"}));
    // Not ready yet: no frame either.
    s_AppReady = false;
    // Here the skip pair is gone too, unlike when paused, so readiness decides before presenting
    // is touched.
    s_Calls.clear();
    view.recreateRenderingSurface();
    EXPECT_EQ(s_Calls, (std::vector<std::string>{"before", "backbuffer", "after"}));
}

TEST_F(VorlaViewTest, RebuildBeforeTheDeviceExistsOnlyClearsTheFlag)
{
    VorlaView view(CGRectMake(0, 0, 375, 812), 3);
    view.setFrame(CGRectMake(0, 0, 812, 375));
    view.layoutIfNeeded();
    ASSERT_TRUE(view.shouldRecreateView());
    // Changed after layout, so the flag is already set when the rebuild finds no device.
    s_RenderingInited = false;
    s_Calls.clear();
    // The repaint comes without the skip pair, so it is the rotation's own and not part of a
    // rebuild.
    view.didRotate();
    EXPECT_FALSE(view.shouldRecreateView());
    // The frame after a rotation is still drawn.
    EXPECT_EQ(s_Calls, std::vector<std::string>{"repaint"});
    s_Calls.clear();
    // With the flag already cleared, a second call has nothing to rebuild and draws no frame.
    view.didRotate();
    EXPECT_TRUE(s_Calls.empty());
}
