/*
 * Checks how the app controller builds its window, shows the splash, hands over to the game UI and
 * carries out orientation requests. The tests with a RecordingAppController usually drive it
 * through Launch, createUI and showGameUI in that order. Its steps, and those the splash and
 * indicator report through TraceStep, land in the one m_Log, so an exact comparison also proves
 * the order between them. An orientation change starts with Request and is carried out by
 * checkOrientationRequest. The last two tests go through the installed hooks instead and reset
 * that process-wide state at their end.
 */
#include "Classes/UI/VorlaAppController+ViewHandling.h"

#include "Classes/UI/ActivityIndicator.h"
#include "Classes/UI/SplashScreen.h"
#include "Classes/UI/VorlaView.h"
#include "Classes/ProcessEntry.h"
#include "Classes/VorlaAppController.h"
#include "Platform/UIKit/EventSource.h"
#include "PlatformDependent/iPhonePlayer/DeviceInfo.h"
#include "Runtime/Input/PlatformEvents.h"
#include "Tests/Classes/UI/ShellUITestSupport.h"

#include <algorithm>

using namespace uikit;
using shelluitest::Assertions;

namespace
{
// Where TraceStep writes. It has to be a global because SetSplashTraceForTesting is given a plain
// function pointer, which has no room for the fixture's this. SetUp points it at the log and
// TearDown clears it.
std::vector<std::string>* g_Trace = nullptr;
// With no log attached, a step is dropped.
void TraceStep(const char* step)
{
    if (g_Trace != nullptr)
        g_Trace->push_back(step);
}

// Fixture that joins the splash trace to the shared log and takes down the views a test leaves
// behind. The splash and the indicator are reached through a process-wide Instance(), so one left
// over would be seen by the next test.
class ViewHandlingTest : public shelluitest::ShellUITest
{
protected:
    void SetUp() override
    {
        // The base set-up comes first here and the base tear-down last below, so all that this
        // fixture adds lives inside the base fixture's lifetime.
        shelluitest::ShellUITest::SetUp();
        // The fixed device's system, as the entry's preparation sets it.
        VorlaSetSystemVersionFlags(VorlaSystemVersion());
        // The target is set before the callback is installed, and TearDown removes them in the
        // opposite order. From here on the splash's steps and the recording controller's calls
        // share one list.
        g_Trace = &m_Log;
        SetSplashTraceForTesting(&TraceStep);
    }
    void TearDown() override
    {
        // Tracing stops before the two hide calls below, since hiding reports steps of its own and
        // these belong to no test.
        SetSplashTraceForTesting(nullptr);
        g_Trace = nullptr;
        // Indicator before splash, the same order as in showGameUI: the indicator is a subview of
        // the splash.
        HideActivityIndicator();
        HideSplashScreen();
        // The installed hooks' views, the main view among them, go with the test.
        ReleaseShellViewHandling();
        shelluitest::ShellUITest::TearDown();
    }

    // Launch up to the game UI, with a fixed orientation request.
    void StartShown(shelluitest::RecordingAppController& app, ScreenOrientation o)
    {
        // createUI picks its first controller from the pending request, so Request has to come
        // before it. The log is emptied at the end, so a test that starts here sees just the steps
        // it causes itself.
        app.Launch();
        Request(o);
        app.createUI();
        app.showGameUI();
        m_Log.clear();
    }

    static bool IsSubview(UIView* parent, UIView* view)
    {
        const std::vector<UIView*>& s = parent->subviews();
        return std::find(s.begin(), s.end(), view) != s.end();
    }
};
} // namespace

TEST_F(ViewHandlingTest, CreateUIPutsTheFixedControllerUnderTheSplashAndIndicator)
{
    // The style has to be in the bundle info before createUI, which decides from it whether to
    // show an indicator. The value 2 comes back below as the indicator's own style.
    WriteInfo("<key>Vorla_LoadingActivityIndicatorStyle</key><integer>2</integer>");
    shelluitest::RecordingAppController app(m_Log);
    app.Launch();
    Request(kPortrait);
    app.createUI();

    UIViewController* root = app.rootViewController();
    ASSERT_NE(root, nullptr);
    EXPECT_NE(dynamic_cast<VorlaPortraitOnlyViewController*>(root), nullptr);
    // Controllers are looked up by the number of their interface orientation: 1 is portrait, 3
    // landscape right, 4 landscape left, and 0 stands for the auto-rotating one.
    EXPECT_EQ(root, app.viewControllerForOrientation(1));
    EXPECT_EQ(root->view(), app.vorlaView());
    EXPECT_EQ(app.rootView(), app.vorlaView());
    EXPECT_EQ(app.vorlaView()->contentScaleFactor(), 3.0);
    EXPECT_EQ(app.interfaceOrientation(), UIInterfaceOrientationPortrait);
    EXPECT_TRUE(app.window()->isKeyWindow());
    // View animations stay off from createUI until showGameUI turns them on again.
    EXPECT_FALSE(AreViewAnimationsEnabled());

    // The splash controller is the window's root while the engine loads.
    ASSERT_NE(SplashScreen::Instance(), nullptr);
    EXPECT_EQ(app.window()->rootViewController(), SplashScreenController::Instance());
    // The last subview is drawn on top, so the splash covers whatever else the window holds.
    EXPECT_EQ(app.window()->subviews().back(), SplashScreen::Instance());
    ASSERT_NE(ActivityIndicator::Instance(), nullptr);
    EXPECT_EQ(ActivityIndicator::Instance()->superview(), SplashScreen::Instance());
    EXPECT_EQ(ActivityIndicator::Instance()->activityIndicatorViewStyle(), 2);
    EXPECT_TRUE(ActivityIndicator::Instance()->isAnimating());

    // The 0 after "from" is the unknown orientation, as the interface has had none yet. The
    // rotation pair comes before the splash, so the orientation is already settled when the splash
    // goes up.
    const std::vector<std::string> expected = {"willRotate 1 from 0", "didRotate", "ShowSplashScreen",
                                               "ShowActivityIndicator"};
    EXPECT_EQ(m_Log, expected);
    EXPECT_TRUE(Assertions().empty());
}

// The splash does not depend on the indicator: with no style written to the bundle info it still
// goes up, and the indicator's Instance() stays null.
TEST_F(ViewHandlingTest, WithoutTheStyleKeyNoIndicatorIsShown)
{
    shelluitest::RecordingAppController app(m_Log);
    app.Launch();
    Request(kPortrait);
    app.createUI();
    EXPECT_NE(SplashScreen::Instance(), nullptr);
    EXPECT_EQ(ActivityIndicator::Instance(), nullptr);
}

// The indicator goes before the splash; the first frame after them is drawn
// but not presented, the next one is.
TEST_F(ViewHandlingTest, ShowGameUIHidesIndicatorThenSplashAndDropsTheFirstPresent)
{
    WriteInfo("<key>Vorla_LoadingActivityIndicatorStyle</key><integer>0</integer>");
    shelluitest::RecordingAppController app(m_Log);
    app.Launch();
    Request(kPortrait);
    app.createUI();
    m_Log.clear();

    app.showGameUI();
    // The fixed controller sets its orientation again as it comes onto the window.
    const std::vector<std::string> expected = {"HideActivityIndicator", "HideSplashScreen", "recreateRenderingSurface",
                                               "willRotate 1 from 0", "didRotate", "engineRepaint skip=1",
                                               "repaint skip=0"};
    // The skip value is the controller's skipPresent at that moment. It is 1 for the engine's
    // frame, which is drawn but not shown, and back to 0 for the repaint after it. Left at 1, it
    // would hold back the very frame that has to replace the splash. The surface is recreated
    // before both frames.
    EXPECT_EQ(m_Log, expected);
    EXPECT_EQ(ActivityIndicator::Instance(), nullptr);
    EXPECT_EQ(SplashScreen::Instance(), nullptr);
    // The splash controller was the window's root until now. The game's controller takes its
    // place, and its view moves to the top of the window.
    EXPECT_EQ(app.window()->rootViewController(), app.rootViewController());
    EXPECT_EQ(app.window()->subviews().back(), app.rootView());
    EXPECT_TRUE(app.isVorlaAppReady());
    EXPECT_FALSE(app.skipPresent());
    EXPECT_TRUE(AreViewAnimationsEnabled());
}

// With the engine paused, the frame that is drawn but not presented is left out. The presented
// repaint still comes last, so the screen gets a new frame once the splash has gone.
TEST_F(ViewHandlingTest, PausedEngineDrawsOnlyThePresentedFrame)
{
    shelluitest::RecordingAppController app(m_Log);
    // Set before Launch, so the whole start already runs with a paused engine.
    app.paused = true;
    app.Launch();
    Request(kPortrait);
    app.createUI();
    m_Log.clear();
    app.showGameUI();
    EXPECT_EQ(std::count(m_Log.begin(), m_Log.end(), "engineRepaint skip=1"), 0);
    EXPECT_EQ(m_Log.back(), "repaint skip=0");
}

// A fixed request: the delegate hears of the turn, the fixed controller of
// the new orientation becomes the root (and sets the orientation as it
// appears), the status bar follows, and the request is committed.
TEST_F(ViewHandlingTest, FixedOrientationRequestIsCarriedOutThroughTheTransitionSteps)
{
    shelluitest::RecordingAppController app(m_Log);
    StartShown(app, kPortrait);
    UIViewController* portrait = app.rootViewController();

    // The engine names landscape by the device and UIKit by the interface, so the two are
    // mirrored: kLandscapeLeft becomes UIInterfaceOrientationLandscapeRight, number 3, in the
    // checks below.
    Request(kLandscapeLeft);
    app.checkOrientationRequest();
    const std::vector<std::string> expected = {"finishRendering", "willRotate 3 from 1", "transition",
                                               "willRotate 3 from 0", "didRotate", "didRotate"};
    // The request's own rotation goes from 1, portrait, to 3. Inside it the new controller logs a
    // second pair as it appears, which starts from 0 although the interface was portrait. The
    // first didRotate closes the inner pair and the last one the outer.
    EXPECT_EQ(m_Log, expected);
    UIViewController* landscape = app.rootViewController();
    EXPECT_NE(dynamic_cast<VorlaLandscapeRightOnlyViewController*>(landscape), nullptr);
    EXPECT_EQ(landscape, app.viewControllerForOrientation(3));
    EXPECT_EQ(app.window()->rootViewController(), landscape);
    EXPECT_EQ(landscape->view(), app.rootView());
    // The controllers share one rendering view. It now belongs to the landscape controller, so the
    // portrait one must have let go of it, or two controllers would claim the same view.
    EXPECT_EQ(portrait->view(), nullptr);
    EXPECT_EQ(app.interfaceOrientation(), UIInterfaceOrientationLandscapeRight);
    EXPECT_EQ(GetStatusBarOrientation(), UIInterfaceOrientationLandscapeRight);
    // The window turned with the interface; its root view fills it at the next layout.
    EXPECT_TRUE(app.window()->bounds() == CGRectMake(0, 0, 812, 375));
    EXPECT_TRUE(app.window()->safeAreaInsets() == FixedDeviceSafeAreaInsets(UIInterfaceOrientationLandscapeRight));
    app.window()->layoutIfNeeded();
    EXPECT_TRUE(app.rootView()->frame() == CGRectMake(0, 0, 812, 375));
    // Each transaction begun during the change has been committed. A depth above 0 would leave
    // later layer changes waiting in an open transaction.
    EXPECT_EQ(CATransaction::Depth(), 0);
    EXPECT_FALSE(ViewInfo_HasOrientationRequest());

    // Nothing pending: nothing happens.
    m_Log.clear();
    app.checkOrientationRequest();
    EXPECT_TRUE(m_Log.empty());

    // Back to portrait reuses the controller made first.
    Request(kPortrait);
    app.checkOrientationRequest();
    EXPECT_EQ(app.rootViewController(), portrait);
    EXPECT_EQ(GetStatusBarOrientation(), UIInterfaceOrientationPortrait);
    app.window()->layoutIfNeeded();
    EXPECT_TRUE(app.rootView()->frame() == UIScreen::mainScreen().bounds());
}

TEST_F(ViewHandlingTest, FixedRequestForTheCurrentOrientationOnlyLeavesTheAutoRotatingController)
{
    shelluitest::RecordingAppController app(m_Log);
    StartShown(app, kPortrait);
    UIViewController* portrait = app.rootViewController();

    // Asking for the orientation already shown changes nothing while its fixed controller is the
    // root. The request is still used up, so it does not stay pending for the next check.
    Request(kPortrait);
    app.checkOrientationRequest();
    EXPECT_TRUE(m_Log.empty());
    EXPECT_EQ(app.rootViewController(), portrait);
    EXPECT_FALSE(ViewInfo_HasOrientationRequest());

    Request(kAutoRotation);
    app.checkOrientationRequest();
    EXPECT_EQ(app.rootViewController(), app.viewControllerForOrientation(0));
    EXPECT_NE(dynamic_cast<VorlaDefaultViewController*>(app.rootViewController()), nullptr);

    m_Log.clear();
    // The same request as before, but now it has work to do: the root is the auto-rotating
    // controller, which would still let the interface turn. The fixed portrait controller from the
    // start has to come back.
    Request(kPortrait);
    app.checkOrientationRequest();
    EXPECT_EQ(app.rootViewController(), portrait);
    EXPECT_FALSE(m_Log.empty());
}

// While the current orientation is not enabled, each auto-rotation request
// swaps the second auto-rotating controller in, so the system asks again.
TEST_F(ViewHandlingTest, AutoRotationOutsideTheEnabledOrientationsSwapsTheTwoAutoRotatingControllers)
{
    shelluitest::RecordingAppController app(m_Log);
    StartShown(app, kAutoRotation);
    UIViewController* first = app.rootViewController();
    ASSERT_EQ(first, app.viewControllerForOrientation(0));
    // The second auto-rotating controller is made on demand, so there is none before the first
    // swap.
    EXPECT_EQ(app.secondaryAutorotatingViewController(), nullptr);

    // The enabled set now holds just the two landscapes, and the orientation the interface has at
    // this point is not among them.
    SetEnabledOrientations(kAutorotateToLandscapeLeft | kAutorotateToLandscapeRight);
    EXPECT_FALSE(app.isCurrentInterfaceOrientationEnabled());
    Request(kAutoRotation);
    app.checkOrientationRequest();
    UIViewController* second = app.rootViewController();
    EXPECT_NE(second, first);
    // Slot 0 means whichever auto-rotating controller is in use. A swap exchanges it with the
    // secondary one, so the lookup keeps giving the root, and the old controller is kept for the
    // next swap.
    EXPECT_EQ(second, app.viewControllerForOrientation(0));
    EXPECT_EQ(app.secondaryAutorotatingViewController(), first);
    EXPECT_EQ(app.window()->rootViewController(), second);
    EXPECT_FALSE(ViewInfo_HasOrientationRequest());

    // The next swap brings the first controller back: the two take turns, and no third one is
    // made.
    SetEnabledOrientations(kAutorotateToLandscapeLeft);
    Request(kAutoRotation);
    app.checkOrientationRequest();
    EXPECT_EQ(app.rootViewController(), first);
    EXPECT_EQ(app.secondaryAutorotatingViewController(), second);
}

// The screen manager's enabled-orientation change reaches the delegate.
TEST_F(ViewHandlingTest, EnabledOrientationChangeRefreshesTheAutoRotatingController)
{
    shelluitest::RecordingAppController app(m_Log);
    StartShown(app, kAutoRotation);
    UIViewController* first = app.rootViewController();
    // There is no Request and no checkOrientationRequest in this test, so the notification alone
    // has to cause the swap.
    SetEnabledOrientations(kAutorotateToPortraitUpsideDown);
    VorlaNotifyAutoOrientationChange();
    EXPECT_NE(app.rootViewController(), first);
    EXPECT_EQ(app.rootViewController(), app.viewControllerForOrientation(0));
}

TEST_F(ViewHandlingTest, EveryViewControllerMeansOnlyTheOnesMade)
{
    shelluitest::RecordingAppController app(m_Log);
    StartShown(app, kPortrait);
    std::vector<UIViewController*> seen;
    // Controllers are made when first needed. After a portrait start only number 1 exists, and the
    // callback must not be handed a null for the empty slots.
    app.executeForEveryViewController([&seen](UIViewController* c) { seen.push_back(c); });
    EXPECT_EQ(seen, std::vector<UIViewController*>{app.viewControllerForOrientation(1)});

    Request(kLandscapeRight);
    app.checkOrientationRequest();
    Request(kAutoRotation);
    app.checkOrientationRequest();
    seen.clear();
    app.executeForEveryViewController([&seen](UIViewController* c) { seen.push_back(c); });
    // The order is by slot, not by time of creation: the auto-rotating controller was made last
    // and still comes first. kLandscapeRight gives slot 4, UIInterfaceOrientationLandscapeLeft.
    const std::vector<UIViewController*> expected = {app.viewControllerForOrientation(0), app.viewControllerForOrientation(1),
                                                     app.viewControllerForOrientation(4)};
    EXPECT_EQ(seen, expected);

    VorlaNotifyHideHomeButtonChange();
    VorlaNotifyDeferSystemGesturesChange();
    // The updates also reach the controllers that are not the root at the moment, once each.
    for (UIViewController* c : seen)
    {
        EXPECT_EQ(c->homeIndicatorUpdateCount(), 1);
        EXPECT_EQ(c->deferredEdgesUpdateCount(), 1);
    }
}

TEST_F(ViewHandlingTest, HomeIndicatorAndDeferredEdgesAreUpdatedOnlyFromSystemEleven)
{
    shelluitest::RecordingAppController app(m_Log);
    StartShown(app, kPortrait);
    UIViewController* controller = app.rootViewController();
    struct Case
    {
        const char* version;
        int updates;
    };
    // The counts add up, since the same controller serves all three cases: 10.3.4 adds nothing,
    // 11.0 gives the first update and 12.4 the second.
    const Case cases[] = {{"10.3.4", 0}, {"11.0", 1}, {"12.4", 2}};
    for (const Case& c : cases)
    {
        // This overwrites the flags from SetUp, which sets them again for the next test.
        VorlaSetSystemVersionFlags(c.version);
        VorlaNotifyHideHomeButtonChange();
        VorlaNotifyDeferSystemGesturesChange();
        EXPECT_EQ(controller->homeIndicatorUpdateCount(), c.updates) << c.version;
        EXPECT_EQ(controller->deferredEdgesUpdateCount(), c.updates) << c.version;
    }
}

TEST_F(ViewHandlingTest, TopMostControllerFollowsPresentedControllers)
{
    shelluitest::RecordingAppController app(m_Log);
    StartShown(app, kPortrait);
    EXPECT_EQ(app.topMostController(), app.rootViewController());
    UIViewController presented;
    UIViewController onTop;
    app.rootViewController()->presentViewController(&presented);
    presented.presentViewController(&onTop);
    // The search follows the chain from the root through presented to the controller that presents
    // nothing itself.
    EXPECT_EQ(app.topMostController(), &onTop);
    // The two presented controllers are locals declared after app and are destroyed before it, so
    // the chain is cut while they still exist.
    app.rootViewController()->dismissViewController();
}

TEST_F(ViewHandlingTest, BadOrientationsAndAMissingWindowAreAssertionFailures)
{
    // Launch is not called on this controller, so it has neither a view nor a window when createUI
    // runs further down.
    shelluitest::RecordingAppController app(m_Log);
    EXPECT_EQ(app.createVorlaViewControllerForOrientation(UIInterfaceOrientationUnknown), nullptr);
    EXPECT_EQ(app.createVorlaViewControllerForOrientation(static_cast<UIInterfaceOrientation>(7)), nullptr);
    EXPECT_EQ(app.createRootViewControllerForOrientation(UIInterfaceOrientationUnknown), nullptr);
    // Four messages for three calls: createRootViewControllerForOrientation reports the bad value
    // with a capital B, and createVorlaViewControllerForOrientation then reports it again. The 7
    // lies past the last orientation, 4.
    const std::vector<std::string> expected = {"bad UIInterfaceOrientation provided", "bad UIInterfaceOrientation provided",
                                               "Bad UIInterfaceOrientation provided", "bad UIInterfaceOrientation provided"};
    EXPECT_EQ(Assertions(), expected);

    Assertions().clear();
    app.createUI();
    EXPECT_EQ(Assertions(), (std::vector<std::string>{"_vorlaView should be inited at this point",
                                                      "_window should be inited at this point"}));
    // Without a view and a window, createUI puts up no splash.
    EXPECT_EQ(SplashScreen::Instance(), nullptr);

    // A request for no orientation makes no controller; the root stays.
    shelluitest::RecordingAppController shown(m_Log);
    StartShown(shown, kPortrait);
    UIViewController* root = shown.rootViewController();
    Assertions().clear();
    Request(kScreenOrientationUnknown);
    shown.checkOrientationRequest();
    EXPECT_EQ(Assertions(), (std::vector<std::string>{"Bad UIInterfaceOrientation provided",
                                                      "bad UIInterfaceOrientation provided"}));
    EXPECT_EQ(shown.rootViewController(), root);
    EXPECT_EQ(shown.window()->rootViewController(), root);
}

TEST_F(ViewHandlingTest, ControllerNotificationsCarryTheRootControllerDuringTheGameUI)
{
    shelluitest::RecordingAppController app(m_Log);
    app.Launch();
    Request(kPortrait);
    app.createUI();
    // Observing starts after createUI, so the notes below come from showGameUI alone.
    ObserveControllerNotifications();
    m_Log.clear();
    app.showGameUI();
    // The root controller comes onto the window as the splash leaves it.
    const std::vector<std::string> notes(m_Log.begin(), m_Log.end());
    EXPECT_NE(std::find(notes.begin(), notes.end(), "notify kVorlaViewWillAppear"), notes.end());
    EXPECT_NE(std::find(notes.begin(), notes.end(), "notify kVorlaViewDidAppear"), notes.end());
    EXPECT_EQ(m_NotificationObjects.back(), app.rootViewController());
}

// The installed hooks: a window over the main screen holding the rendering
// view, which turns its content with each request carried out.
TEST_F(ViewHandlingTest, InstalledHooksBuildTheHierarchyAroundTheRenderingView)
{
    // A copy taken before the install, which replaces the process-wide set. The last line of the
    // test puts it back.
    const VorlaAppControllerHooks saved = GetVorlaAppControllerHooks();
    InstallVorlaViewHandling();
    VorlaAppController controller;
    const VorlaAppControllerHooks& hooks = GetVorlaAppControllerHooks();
    ASSERT_NE(hooks.createUI, nullptr);
    ASSERT_NE(hooks.showGameUI, nullptr);
    ASSERT_NE(hooks.checkOrientationRequest, nullptr);

    Request(kPortrait);
    // Nothing was launched here, so the hook has to make the window and the view itself.
    hooks.createUI(controller);
    VorlaAppControllerViewHandling* views = GetAppControllerViewHandling();
    ASSERT_NE(views, nullptr);
    VorlaView* view = dynamic_cast<VorlaView*>(views->vorlaView());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view, views->rootView());
    EXPECT_EQ(GetEventRootView(), views->window());
    EXPECT_TRUE(views->window()->isKeyWindow());
    EXPECT_NE(SplashScreen::Instance(), nullptr);
    EXPECT_EQ(view->contentOrientation(), kPortrait);

    // As the game UI does (its first frames need the engine).
    HideSplashScreen();
    // The view has to be in the window's tree, or the layout pass below would not reach it.
    views->window()->addSubview(view);

    Request(kLandscapeLeft);
    hooks.checkOrientationRequest(controller);
    EXPECT_EQ(view->contentOrientation(), kLandscapeLeft);
    EXPECT_EQ(views->interfaceOrientation(), UIInterfaceOrientationLandscapeRight);
    EXPECT_FALSE(ViewInfo_HasOrientationRequest());
    // The next frame's layout reports the turned screen to the engine.
    views->window()->layoutIfNeeded();
    // In pixels: 812 by 375 points at a scale of 3 is 2436 by 1125. The orientation is in the
    // engine's terms, so it says left where the interface says right.
    EXPECT_EQ(g_ViewInfo.width, 2436);
    EXPECT_EQ(g_ViewInfo.height, 1125);
    EXPECT_EQ(g_ViewInfo.screenOrientation, kLandscapeLeft);

    // The UI requests and the screen manager reach the controllers.
    iphone::ShouldNotifyHideHomeButtonChange();
    iphone::ShouldNotifyDeferSystemGesturesChange();
    iphone::DeliverVorlaUIEvents();
    EXPECT_EQ(views->rootViewController()->homeIndicatorUpdateCount(), 1);
    EXPECT_EQ(views->rootViewController()->deferredEdgesUpdateCount(), 1);
    Request(kAutoRotation);
    hooks.checkOrientationRequest(controller);
    UIViewController* autorotating = views->rootViewController();
    ASSERT_EQ(autorotating, views->viewControllerForOrientation(0));
    // The change goes through the screen manager itself, not through a direct notification. That
    // the former root is now the secondary controller shows that it reached the swap.
    GetScreenManagerPtr()->SetIsOrientationEnabled(kAutorotateToPortrait, false);
    EXPECT_EQ(views->secondaryAutorotatingViewController(), autorotating);

    // This state is process-wide. The event root lets go of the window before TearDown releases
    // the views, and the empty hook sets keep later tests from calling into this one's.
    SetEventRootView(nullptr);
    SetPlatformEventHooks(PlatformEventHooks{});
    SetScreenManagerPlatformHooks(ScreenManagerPlatformHooks{});
    SetVorlaAppControllerHooks(saved);
}

namespace
{
// Keeps a count in each controller, which shows through which of them showGameUI draws.
class FirstFramesCounter : public VorlaAppController
{
public:
    // Counted instead of drawn: the frames need the engine.
    void drawFirstFrames() override { ++drawn; }
    int drawn = 0;
};
} // namespace

// One controller runs and is deleted; a second one in the same process gets
// views of its own and draws its own first frames, never through the first.
TEST_F(ViewHandlingTest, ASecondControllerDrawsItsOwnFirstFrames)
{
    const VorlaAppControllerHooks saved = GetVorlaAppControllerHooks();
    InstallVorlaViewHandling();
    const VorlaAppControllerHooks& hooks = GetVorlaAppControllerHooks();

    FirstFramesCounter* first = new FirstFramesCounter();
    Request(kPortrait);
    hooks.createUI(*first);
    hooks.showGameUI(*first);
    EXPECT_EQ(first->drawn, 1);
    // Deleted while the hooks are still installed, so a pointer kept to this controller would
    // dangle during the second start.
    delete first;

    FirstFramesCounter* second = new FirstFramesCounter();
    Request(kPortrait);
    hooks.createUI(*second);
    VorlaAppControllerViewHandling* views = GetAppControllerViewHandling();
    ASSERT_NE(views, nullptr);
    // Events must go to the window in use now, not to the one made for the first controller.
    EXPECT_EQ(GetEventRootView(), views->window());
    EXPECT_NE(views->rootViewController(), nullptr);
    hooks.showGameUI(*second);
    // The count starts at 0 in the new object, so 1 means that its own first frames were drawn
    // exactly once.
    EXPECT_EQ(second->drawn, 1);
    EXPECT_TRUE(views->isVorlaAppReady());
    delete second;

    SetEventRootView(nullptr);
    SetPlatformEventHooks(PlatformEventHooks{});
    SetScreenManagerPlatformHooks(ScreenManagerPlatformHooks{});
    SetVorlaAppControllerHooks(saved);
}
