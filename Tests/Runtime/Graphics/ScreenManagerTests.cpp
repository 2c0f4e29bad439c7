/*
 * Checks the screen manager together with the view functions that share the global g_ViewInfo with
 * it. Size and orientation requests made on the manager are stored there until they are applied or
 * committed, and the view callbacks write the sizes that the manager's getters report. A subclass
 * records immediate resolution changes, and a hook counts auto-orientation notices. Each fixture
 * test starts from a portrait view of 1125 by 2436 with both counters at zero.
 */
#include "Runtime/Graphics/ScreenManagerIPhone.h"

#include "Runtime/Graphics/DisplayList.h"
#include "Runtime/Input/InputManager.h"
#include "Tests/Runtime/BaseClasses/ObjectTestEnvironment.h"
#include "Tests/Support/LogCapture.h"

#include "Tests/Runtime/Input/LoadedInputManager.h"
#include <gtest/gtest.h>

namespace
{
// Kept at file level so that the hook lambda, which captures nothing, can reach it.
int g_AutoOrientationNotes = 0;
int g_ImmediateCalls = 0;

// Counts what the portable base applies.
class CountingScreenManager : public ScreenManagerIPhone
{
public:
    // Stores the arguments without calling the base, so a test sees exactly what the manager
    // decided to apply.
    void SetResolutionImmediate(int width, int height, bool fullscreen, int refreshRate) override
    {
        ++g_ImmediateCalls;
        applied = Resolution{width, height, refreshRate};
        appliedFullscreen = fullscreen;
    }
    Resolution applied{};
    bool appliedFullscreen = false;
};

class ScreenManagerTest : public ::testing::Test
{
protected:
    // Input goes to a loaded manager, as in the running player.
    LoadedInputManager m_Input;

    void SetUp() override
    {
        // A fresh ViewInfo also drops any requested size or orientation left by an earlier test.
        g_ViewInfo = ViewInfo();
        g_ViewInfo.width = 1125;
        g_ViewInfo.height = 2436;
        g_ViewInfo.screenOrientation = kPortrait;
        g_AutoOrientationNotes = 0;
        g_ImmediateCalls = 0;
        ScreenManagerPlatformHooks hooks{};
        hooks.notifyAutoOrientationChange = [] { ++g_AutoOrientationNotes; };
        SetScreenManagerPlatformHooks(hooks);
    }
    void TearDown() override
    {
        // Empty hooks stop later tests from reaching this file's counter.
        SetScreenManagerPlatformHooks({});
        g_ViewInfo = ViewInfo();
    }

    // Declared after m_Input, so it is built once the input manager exists and destroyed before
    // it. Both are constructed before SetUp fills g_ViewInfo.
    CountingScreenManager screen;
};
} // namespace

TEST_F(ScreenManagerTest, ViewResizeCorrectsOrientationsThatContradictTheShape)
{
    struct Case
    {
        unsigned width, height;
        ScreenOrientation given, expected;
    };
    // A contradicting orientation moves one step along a fixed cycle: landscape left, portrait
    // upside down, landscape right, portrait, and back to landscape left. For example, a tall view
    // given landscape left becomes portrait upside down. A square view contradicts nothing and
    // keeps what it was given.
    const Case cases[] = {
        {1125, 2436, kLandscapeLeft, kPortraitUpsideDown},
        {1125, 2436, kLandscapeRight, kPortrait},
        {2436, 1125, kPortrait, kLandscapeLeft},
        {2436, 1125, kPortraitUpsideDown, kLandscapeRight},
        {2436, 1125, kLandscapeLeft, kLandscapeLeft},
        {1125, 2436, kPortrait, kPortrait},
        {1000, 1000, kLandscapeRight, kLandscapeRight},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(ViewInfo_OnViewResized(c.width, c.height, c.given), c.expected) << c.width << " " << c.given;
        EXPECT_EQ(g_ViewInfo.screenOrientation, c.expected);
        EXPECT_EQ(g_ViewInfo.width, static_cast<int>(c.width));
        EXPECT_EQ(g_ViewInfo.height, static_cast<int>(c.height));
    }

    // With an unknown orientation the new size is not taken over: 640 by 480 is dropped and the
    // 1000 by 1000 of the last case stays.
    EXPECT_EQ(ViewInfo_OnViewResized(640, 480, kScreenOrientationUnknown), kScreenOrientationUnknown);
    EXPECT_EQ(g_ViewInfo.screenOrientation, kScreenOrientationUnknown);
    EXPECT_EQ(g_ViewInfo.width, 1000);
    EXPECT_EQ(g_ViewInfo.height, 1000);
}

TEST_F(ScreenManagerTest, RequestedSizeFollowsTheOrientationAndWinsOverTheView)
{
    // The view is portrait, so the landscape request is stored with its sides swapped, as 1080 by
    // 1920.
    screen.RequestResolution(1920, 1080, true, 30);
    EXPECT_EQ(g_ViewInfo.requestedWidth, 1080);
    EXPECT_EQ(g_ViewInfo.requestedHeight, 1920);
    unsigned w = 0, h = 0;
    ViewInfo_GetRenderingResolution(w, h);
    EXPECT_EQ(w, 1080u);
    EXPECT_EQ(h, 1920u);

    g_ViewInfo.screenOrientation = kLandscapeLeft;
    screen.RequestResolution(1920, 1080, true, 30);
    EXPECT_EQ(g_ViewInfo.requestedWidth, 1920);

    // A zero height is stored as it is, and the rendering height then falls back to the view's own
    // 2436.
    screen.RequestResolution(1920, 0, true, 30);
    EXPECT_EQ(g_ViewInfo.requestedWidth, 1920);
    EXPECT_EQ(g_ViewInfo.requestedHeight, 0);
    ViewInfo_GetRenderingResolution(w, h);
    EXPECT_EQ(h, 2436u);

    // The swap works the other way too: in landscape, 600 by 800 is stored as 800 by 600.
    screen.RequestResolution(600, 800, false, 30);
    // A view resize with a requested size reports the requested size.
    EXPECT_EQ(ViewInfo_OnViewResized(2436, 1125, kLandscapeRight), kLandscapeRight);
    EXPECT_EQ(g_ViewInfo.requestedWidth, 800);
    EXPECT_EQ(g_ViewInfo.width, 800);
    EXPECT_EQ(g_ViewInfo.height, 600);
}

TEST_F(ScreenManagerTest, PendingRequestsAreAppliedOnce)
{
    // With nothing pending the call returns false and applies nothing.
    EXPECT_FALSE(screen.SetRequestedResolution());
    EXPECT_EQ(g_ImmediateCalls, 0);

    screen.RequestSetFullscreen(true);
    EXPECT_TRUE(screen.SetRequestedResolution());
    EXPECT_EQ(g_ImmediateCalls, 1);
    // Unset values come from the current state; the refresh rate is 60 here.
    EXPECT_EQ(screen.applied.width, 1125);
    EXPECT_EQ(screen.applied.height, 2436);
    EXPECT_EQ(screen.applied.refreshRate, 60);
    EXPECT_TRUE(screen.appliedFullscreen);
    // Applying a request consumes it, so a second call finds nothing to do.
    EXPECT_FALSE(screen.SetRequestedResolution());

    // Reapplying makes a request pending again but does not repeat the earlier fullscreen flag:
    // this time false is applied.
    screen.ReapplyRequestedResolution();
    EXPECT_TRUE(screen.SetRequestedResolution());
    EXPECT_FALSE(screen.appliedFullscreen);
    EXPECT_EQ(screen.GetCurrentResolution().refreshRate, 60);
}

TEST_F(ScreenManagerTest, OrientationRequestsAndTheirCommit)
{
    screen.RequestOrientation(kAutoRotation);
    EXPECT_TRUE(ViewInfo_HasOrientationRequest());
    EXPECT_TRUE(ViewInfo_ShouldAutorotate());
    EXPECT_EQ(ViewInfo_RequestedScreenOrientation(), kAutoRotation);
    // Committing clears the request but not the auto-rotation mode. With no request left, the
    // requested orientation reads as the current one, portrait.
    ViewInfo_OrientationRequestCommitted();
    EXPECT_FALSE(ViewInfo_HasOrientationRequest());
    EXPECT_TRUE(ViewInfo_ShouldAutorotate());
    EXPECT_EQ(ViewInfo_RequestedScreenOrientation(), kPortrait);

    screen.RequestOrientation(kLandscapeRight);
    EXPECT_FALSE(ViewInfo_ShouldAutorotate());
    // A request made while another is pending follows the requested aspect.
    screen.RequestResolution(600, 800, false, 30);
    // The view is still portrait, but the pending landscape request decides the swap, so 600 by
    // 800 becomes 800 by 600.
    EXPECT_EQ(g_ViewInfo.requestedWidth, 800);

    LogCapture log;
    screen.SetScreenOrientation(kLandscapeLeft);
    EXPECT_TRUE(log.Contains("DO NOT CALL ScreenManagerIPhone::SetScreenOrientation\n"));
    // The direct setter logs its message and leaves the orientation unchanged.
    EXPECT_EQ(screen.GetScreenOrientation(), kPortrait);
}

TEST_F(ScreenManagerTest, OrientationsFromPlayerSettings)
{
    screen.EnableOrientationsFromPlayerSettings([](int index) { return index == 0 || index == 2; });
    EXPECT_EQ(screen.GetEnabledOrientations(), kAutorotateToPortrait | kAutorotateToLandscapeRight);
    // Four notices arrive although two orientations were enabled, so the count follows the four
    // settings and not the enabled ones.
    EXPECT_EQ(g_AutoOrientationNotes, 4);
    EXPECT_TRUE(screen.IsOrientationEnabled(kLandscapeRight));
    EXPECT_FALSE(screen.IsOrientationEnabled(kLandscapeLeft));

    // The settings index puts landscape right (2) before landscape left (3), which is also why
    // index 2 above enabled landscape right.
    const ScreenOrientation expected[] = {kPortrait, kPortraitUpsideDown, kLandscapeRight, kLandscapeLeft};
    for (int i = 0; i < 4; ++i)
    {
        screen.RequestConcreteOrientationFromPlayerSettings(i);
        EXPECT_EQ(g_ViewInfo.requestedOrientation, expected[i]);
    }
    // Clears the request left by the loop; otherwise the check could not show that the
    // out-of-range index 7 requests nothing.
    ViewInfo_OrientationRequestCommitted();
    screen.RequestConcreteOrientationFromPlayerSettings(7);
    EXPECT_FALSE(ViewInfo_HasOrientationRequest());
}

TEST_F(ScreenManagerTest, SleepTimeoutSafeAreaAndCursor)
{
    EXPECT_EQ(screen.GetScreenTimeout(), 15);
    screen.SetScreenTimeout(-1);
    EXPECT_EQ(screen.GetScreenTimeout(), -1);
    // -1 is kept as a setting of its own, while -2 brings back the default of 15.
    screen.SetScreenTimeout(-2);
    EXPECT_EQ(screen.GetScreenTimeout(), 15);

    ViewInfo_OnSafeAreaChanged(0.0f, 102.0f, 1125.0f, 2202.0f);
    EXPECT_EQ(screen.GetSafeArea(), Rectf(0.0f, 102.0f, 1125.0f, 2202.0f));

    ViewInfo_OnBackbufferResized(750, 1334);
    EXPECT_EQ(screen.GetWidth(), 750);
    EXPECT_EQ(screen.GetRect(0), Rectf(0.0f, 0.0f, 750.0f, 1334.0f));

    InputManager& input = GetInputManager();
    input.SetMousePosition(Vector2f(10.0f, 10.0f));
    screen.UpdateCursorInsideWindowFromInputManager();
    EXPECT_TRUE(screen.GetCursorInsideWindow());
    // The right edge is exclusive: in a window 750 wide, x = 750 is already outside.
    input.SetMousePosition(Vector2f(750.0f, 10.0f));
    screen.UpdateCursorInsideWindowFromInputManager();
    EXPECT_FALSE(screen.GetCursorInsideWindow());
    input.SetMousePosition(Vector2f(0.0f, 0.0f));
}

TEST(ViewMetrics, PixelSizesTruncateAndSafeAreasAreMeasuredFromTheBottomLeft)
{
    EXPECT_EQ(ViewPointsToPixels(187.5, 2.0), 375u);
    EXPECT_EQ(ViewPointsToPixels(100.7, 1.0), 100u);
    EXPECT_EQ(ViewPointsToPixels(812.0, 3.0), 2436u);

    // A tall phone in portrait: 44 points on top, 34 below.
    EXPECT_EQ(ComputeSafeAreaFromInsets(375.0, 812.0, 44.0, 0.0, 34.0, 0.0, 3.0),
              Rectf(0.0f, 102.0f, 1125.0f, 2202.0f));
    // No insets: the whole view.
    EXPECT_EQ(ComputeSafeAreaFromInsets(320.0, 480.0, 0.0, 0.0, 0.0, 0.0, 2.0), Rectf(0.0f, 0.0f, 640.0f, 960.0f));
    // The insets are given as top, left, bottom, right. At scale 3 the left 44 becomes x = 132 and
    // the bottom 21 becomes y = 63; the size is (812 - 88) * 3 = 2172 by (375 - 21) * 3 = 1062.
    EXPECT_EQ(ComputeSafeAreaFromInsets(812.0, 375.0, 0.0, 44.0, 21.0, 44.0, 3.0),
              Rectf(132.0f, 63.0f, 2172.0f, 1062.0f));
}

TEST(ScreenManagerGlobal, InitAndRelease)
{
    // Releasing first gives a known start, whether or not an earlier test left a manager behind.
    ReleaseScreenManager();
    EXPECT_EQ(GetScreenManagerPtr(), nullptr);
    InitScreenManager();
    ASSERT_NE(GetScreenManagerPtr(), nullptr);
    EXPECT_EQ(GetScreenManager().GetCurrentResolution().refreshRate, 60);
    ReleaseScreenManager();
    EXPECT_EQ(GetScreenManagerPtr(), nullptr);
}

// The texture class lives with the textures, which these tests do not register.
TEST_F(ScreenManagerTest, NoBlitTextureWhileItsClassIsNotRegistered)
{
    EXPECT_EQ(screen.GetBlitTexture(), nullptr);
    // The second call checks that a failed first attempt leaves the getter still returning null.
    EXPECT_EQ(screen.GetBlitTexture(), nullptr);
}
