/*
 * Checks the view controllers themselves: which orientations they allow, what they answer about
 * the status bar, system gestures and home indicator, and how they pass rotation and appearance
 * on. A RecordingAppController writes what the delegate hears to m_Log, and
 * ObserveControllerNotifications adds what listeners get, so one list shows the order of both.
 * Answers from the bundle info are cached and need ResetViewControllerInfoCaches between cases,
 * while the player settings are read anew. Rotation methods are added to a class at run time, so
 * the tests that add them use classes of their own.
 */
#include "Classes/UI/VorlaViewControllerBase.h"

#include "Classes/VorlaSettings.h"
#include "Tests/Classes/UI/ShellUITestSupport.h"

#include <cmath>

using namespace uikit;
using shelluitest::Assertions;

namespace
{
class ViewControllerTest : public shelluitest::ShellUITest
{
};

// The settings a test changes. TestSettings returns a copy at each call, so a new value in a field
// is seen at the next read without installing the source again.
ShellPlayerSettings g_Settings;
ShellPlayerSettings TestSettings() { return g_Settings; }

// Installs TestSettings as the settings source for one test. The destructor takes it out again,
// also when the test returns early.
struct SettingsScope
{
    SettingsScope()
    {
        // Back to the defaults first, since g_Settings outlives the tests and may hold values from
        // an earlier one.
        g_Settings = ShellPlayerSettings();
        SetShellPlayerSettingsSource(&TestSettings);
    }
    ~SettingsScope() { SetShellPlayerSettingsSource(nullptr); }
};
} // namespace

TEST_F(ViewControllerTest, LockedControllersSupportOneOrientationAndSetItOnAppearing)
{
    shelluitest::RecordingAppController app(m_Log);
    struct Case
    {
        // Owned by the loop below, which deletes each controller at the end of its round. A failed
        // EXPECT does not leave the loop, so the delete still runs.
        VorlaViewControllerBase* controller;
        // One bit for each orientation, 1 shifted left by its number: portrait, 1, gives 2; upside
        // down, 2, gives 4; landscape right, 3, gives 8; landscape left, 4, gives 16.
        UIInterfaceOrientationMask mask;
        UIInterfaceOrientation appears;
    } cases[] = {
        {new VorlaPortraitOnlyViewController(), 2, UIInterfaceOrientationPortrait},
        {new VorlaPortraitUpsideDownOnlyViewController(), 4, UIInterfaceOrientationPortraitUpsideDown},
        {new VorlaLandscapeLeftOnlyViewController(), 16, UIInterfaceOrientationLandscapeLeft},
        {new VorlaLandscapeRightOnlyViewController(), 8, UIInterfaceOrientationLandscapeRight},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.controller->supportedInterfaceOrientations(), c.mask);
        // A locked controller still agrees to rotate; it is the mask with its single bit that
        // limits where the interface can go.
        EXPECT_TRUE(c.controller->shouldAutorotate());
        m_Log.clear();
        c.controller->viewWillAppear(false);
        EXPECT_EQ(app.interfaceOrientation(), c.appears);
        // From 0 in each round, although from the second round on the app still has the
        // orientation set by the round before. Appearing sets the orientation afresh instead of
        // turning from the old one.
        const std::vector<std::string> expected = {"willRotate " + std::to_string(c.appears) + " from 0", "didRotate"};
        EXPECT_EQ(m_Log, expected);
        delete c.controller;
    }
}

TEST_F(ViewControllerTest, AutoRotatingControllerReportsTheEnabledOrientations)
{
    // The request has to be for auto-rotation before the controller is asked, or the assertion
    // checked at the end of this test would fire here.
    Request(kAutoRotation);
    VorlaDefaultViewController controller;
    SetEnabledOrientations(kAutorotateToPortrait | kAutorotateToLandscapeRight);
    // 2 for portrait plus 16, because the engine's landscape right is UIKit's landscape left, 1 <<
    // 4. With all four enabled the sum is 2 + 4 + 8 + 16 = 30.
    EXPECT_EQ(controller.supportedInterfaceOrientations(), 18u);
    EXPECT_EQ(EnabledAutorotationInterfaceOrientations(), 18u);
    SetEnabledOrientations(kAutorotateToPortrait | kAutorotateToPortraitUpsideDown | kAutorotateToLandscapeLeft |
                           kAutorotateToLandscapeRight);
    EXPECT_EQ(controller.supportedInterfaceOrientations(), 30u);
    EXPECT_TRUE(Assertions().empty());

    // Asked while the engine wants a fixed orientation.
    Request(kPortrait);
    // Called for its assertion alone; the mask it returns is not looked at.
    controller.supportedInterfaceOrientations();
    ASSERT_EQ(Assertions().size(), 1u);
    EXPECT_EQ(Assertions()[0], "VorlaDefaultViewController should be used only if vorla is set to autorotate");
}

TEST_F(ViewControllerTest, StatusBarAnswersComeFromTheBundleAndAreKept)
{
    // Row by row: with no keys the bar is hidden in the default style; a boolean false shows it;
    // the light style is taken by its name; the string NO counts as false, and the dark style's
    // name falls back to the default.
    struct Case
    {
        std::string entries;
        bool hidden;
        UIStatusBarStyle style;
    } cases[] = {
        {"", true, UIStatusBarStyleDefault},
        {"<key>UIStatusBarHidden</key><false/>", false, UIStatusBarStyleDefault},
        {"<key>UIStatusBarHidden</key><true/><key>UIStatusBarStyle</key><string>UIStatusBarStyleLightContent</string>",
         true, UIStatusBarStyleLightContent},
        {"<key>UIStatusBarHidden</key><string>NO</string><key>UIStatusBarStyle</key><string>UIStatusBarStyleDarkContent</string>",
         false, UIStatusBarStyleDefault},
    };
    for (const Case& c : cases)
    {
        WriteInfo(c.entries);
        // The cached answers outlive the controller that read them, so without this each later row
        // would get the first row's values.
        ResetViewControllerInfoCaches();
        VorlaPortraitOnlyViewController controller;
        EXPECT_EQ(controller.prefersStatusBarHidden(), c.hidden) << c.entries;
        EXPECT_EQ(controller.preferredStatusBarStyle(), c.style) << c.entries;
    }
    // Read once: a changed bundle needs a restart.
    WriteInfo("<key>UIStatusBarHidden</key><true/>");
    VorlaPortraitOnlyViewController controller;
    // The cache still holds the last row's NO, so even this new controller shows the bar, although
    // the bundle now says true.
    EXPECT_FALSE(controller.prefersStatusBarHidden());
}

TEST_F(ViewControllerTest, DeferredEdgesAndHomeIndicatorFollowTheSettings)
{
    SettingsScope settings;
    VorlaLandscapeLeftOnlyViewController controller;
    struct Case
    {
        // The bits are those of UIRectEdge: 1 top, 2 left, 4 bottom, 8 right. So 5 = 1 + 4 defers
        // at the top and bottom, and 10 = 2 + 8 at the left and right.
        int mode;
        UIRectEdge edges;
    } cases[] = {{0, UIRectEdgeNone}, {5, UIRectEdgeTop | UIRectEdgeBottom}, {10, UIRectEdgeLeft | UIRectEdgeRight},
                 {15, UIRectEdgeTop | UIRectEdgeLeft | UIRectEdgeBottom | UIRectEdgeRight}};
    for (const Case& c : cases)
    {
        // The controller stays the same through all rows, so each answer has to come from a fresh
        // read of the settings.
        g_Settings.deferSystemGesturesMode = c.mode;
        EXPECT_EQ(controller.preferredScreenEdgesDeferringSystemGestures(), c.edges) << c.mode;
    }
    g_Settings.hideHomeButton = true;
    EXPECT_TRUE(controller.prefersHomeIndicatorAutoHidden());
    g_Settings.hideHomeButton = false;
    EXPECT_FALSE(controller.prefersHomeIndicatorAutoHidden());
}

TEST_F(ViewControllerTest, AppearanceAndLayoutStepsReachListenersWithTheRootController)
{
    shelluitest::RecordingAppController app(m_Log);
    app.Launch();
    Request(kPortrait);
    app.createUI();
    // Observed only after createUI, so the appearance of its controllers is not in the log. The
    // calls below leave out viewWillAppear, which on a fixed controller would also log a rotation
    // pair.
    ObserveControllerNotifications();
    m_Log.clear();
    UIViewController* root = app.rootViewController();
    root->viewWillLayoutSubviews();
    root->viewDidLayoutSubviews();
    root->viewWillDisappear(false);
    root->viewDidDisappear(false);
    root->viewDidAppear(false);
    const std::vector<std::string> expected = {
        "notify kVorlaViewWillLayoutSubviews", "notify kVorlaViewDidLayoutSubviews", "notify kVorlaViewWillDisappear",
        "notify kVorlaViewDidDisappear", "notify kVorlaViewDidAppear"};
    EXPECT_EQ(m_Log, expected);
    for (const void* object : m_NotificationObjects)
        EXPECT_EQ(object, root);
}

// The size transition of an interface rotation: the delegate hears of the
// new orientation at once and of the end when the system completes it; the
// keyboard and the animation switch are set around it.
TEST_F(ViewControllerTest, SupportedTransitionTellsTheDelegateAroundTheSystemsCompletion)
{
    SettingsScope settings;
    g_Settings.useOSAutorotation = false;
    shelluitest::RecordingAppController app(m_Log);
    ObserveControllerNotifications();
    Request(kAutoRotation);
    VorlaDefaultViewController controller;
    UIView view(CGRectMake(0, 0, 375, 812));
    controller.setView(&view);
    // Clears the layout flag, so that finding it set later points to the completed transition.
    view.layoutIfNeeded();

    // Portrait to the interface's landscape right (engine landscape left).
    UIViewControllerTransitionCoordinator coordinator(CGAffineTransformMakeRotation(M_PI_2));
    // The size alone would not tell the two landscapes apart; the sense of the quarter turn does.
    controller.viewWillTransitionToSize(CGSize{812, 375}, &coordinator);
    // Listeners are observed in this test too, yet no orientation notification shows up here or
    // after the completion: this form of rotation does not post them.
    EXPECT_EQ(m_Log, std::vector<std::string>{"willRotate 3 from 0"});
    EXPECT_FALSE(AreViewAnimationsEnabled());
    EXPECT_FALSE(view.needsLayout());

    coordinator.CompleteTransition();
    EXPECT_EQ(m_Log, (std::vector<std::string>{"willRotate 3 from 0", "didRotate"}));
    EXPECT_TRUE(AreViewAnimationsEnabled());
    EXPECT_TRUE(view.needsLayout());
    // The view is declared after the controller and destroyed before it, so the controller must
    // not keep a pointer to it.
    controller.setView(nullptr);
}

TEST_F(ViewControllerTest, TransitionToAnUnsupportedOrientationLeavesItToTheSystem)
{
    shelluitest::RecordingAppController app(m_Log);
    VorlaPortraitOnlyViewController controller;
    // A quarter turn from portrait ends in landscape, which is not in this controller's mask. The
    // delegate is told nothing, neither at the start nor at the completion, and the animations
    // stay on.
    UIViewControllerTransitionCoordinator coordinator(CGAffineTransformMakeRotation(-M_PI_2));
    controller.viewWillTransitionToSize(CGSize{812, 375}, &coordinator);
    coordinator.CompleteTransition();
    EXPECT_TRUE(m_Log.empty());
    EXPECT_TRUE(AreViewAnimationsEnabled());
}

// Without a coordinator nothing completes the transition: it is finished at
// once, so the animations and the keyboard are not left mid-rotation.
TEST_F(ViewControllerTest, TransitionWithoutCoordinatorFinishesAtOnce)
{
    SettingsScope settings;
    g_Settings.useOSAutorotation = false;
    shelluitest::RecordingAppController app(m_Log);
    VorlaPortraitOnlyViewController controller;
    // With no transform to turn by, the target is the orientation already shown, portrait, which
    // is the 1 in the log.
    controller.viewWillTransitionToSize(CGSize{375, 812}, nullptr);
    EXPECT_EQ(m_Log, (std::vector<std::string>{"willRotate 1 from 0", "didRotate"}));
    EXPECT_TRUE(AreViewAnimationsEnabled());
}

namespace
{
// A controller class with its own UIViewControllerClass, so that methods can be added to it
// without touching the player's controllers.
class OlderFormController : public VorlaViewControllerBase
{
public:
    static UIViewControllerClass& Class()
    {
        // One object for the whole process: methods added to it stay until RemoveAddedMethods,
        // which the test therefore calls before and after its work.
        static UIViewControllerClass s_Class("OlderFormController", &UIViewController::Class());
        return s_Class;
    }
    const UIViewControllerClass& GetClass() const override { return Class(); }
    UIInterfaceOrientationMask supportedInterfaceOrientations() override { return UIInterfaceOrientationMaskAll; }
};
} // namespace

// Without a transition method the pair of rotation methods is added; only
// that form posts the two orientation notifications.
TEST_F(ViewControllerTest, OlderRotationFormPostsTheOrientationNotifications)
{
    OlderFormController::Class().RemoveAddedMethods();
    AddViewControllerRotationHandling(OlderFormController::Class(), &DefaultWillRotateToInterfaceOrientation,
                                      &DefaultDidRotateFromInterfaceOrientation, nullptr);
    // The lookup also goes through the parent classes, so null means that no transition method is
    // inherited either.
    EXPECT_EQ(OlderFormController::Class().FindTransitionToSize(), nullptr);

    shelluitest::RecordingAppController app(m_Log);
    app.Launch();
    ObserveControllerNotifications();
    OlderFormController controller;
    // The first call is given the orientation to come, 4, and the second the one left behind. In
    // both, the delegate is told before the notification is posted.
    controller.willRotateToInterfaceOrientation(UIInterfaceOrientationLandscapeLeft, 0.3);
    controller.didRotateFromInterfaceOrientation(UIInterfaceOrientationPortrait);
    const std::vector<std::string> expected = {"willRotate 4 from 0", "notify kVorlaInterfaceWillChangeOrientation",
                                               "didRotate", "notify kVorlaInterfaceDidChangeOrientation"};
    EXPECT_EQ(m_Log, expected);
    OlderFormController::Class().RemoveAddedMethods();
}

TEST_F(ViewControllerTest, AddedRotationMethodsNeverReplaceOnesTheClassHas)
{
    // Local classes, so the added methods vanish with the test.
    UIViewControllerClass parent("Parent", &UIViewController::Class());
    UIViewControllerClass child("Child", &parent);
    // Lambdas without captures convert to plain function pointers, which is what the class stores.
    // These two do nothing and serve as distinct values to compare.
    auto first = [](UIViewController*, CGSize, UIViewControllerTransitionCoordinator*) {};
    auto second = [](UIViewController*, CGSize, UIViewControllerTransitionCoordinator*) {};
    AddViewControllerRotationHandling(parent, nullptr, nullptr, first);
    AddViewControllerRotationHandling(parent, nullptr, nullptr, second);
    EXPECT_EQ(parent.FindTransitionToSize(), static_cast<TransitionToSizeMethod>(first));
    // Inherited until the subclass gets its own.
    EXPECT_EQ(child.FindTransitionToSize(), static_cast<TransitionToSizeMethod>(first));
    // An inherited method does not count as one the class has: the child gets its own, and the
    // parent keeps the first.
    AddViewControllerRotationHandling(child, nullptr, nullptr, second);
    EXPECT_EQ(child.FindTransitionToSize(), static_cast<TransitionToSizeMethod>(second));
    EXPECT_EQ(parent.FindTransitionToSize(), static_cast<TransitionToSizeMethod>(first));
}

// Without an Info.plist in the folder the player's own answers hold.
TEST_F(ViewControllerTest, BuiltInInfoCarriesTheKeysTheControllersAndSplashRead)
{
    // This test writes no bundle info of its own. The null checks are ASSERTs because the pointers
    // are used right after them.
    const foundation::PropertyListValue* hidden = VorlaBundleInfoValue("UIStatusBarHidden");
    ASSERT_NE(hidden, nullptr);
    EXPECT_TRUE(hidden->IsTrue());
    EXPECT_STREQ(VorlaBundleInfoString("UIStatusBarStyle"), "UIStatusBarStyleDefault");
    const foundation::PropertyListValue* orientations = VorlaBundleInfoValue("UISupportedInterfaceOrientations");
    ASSERT_NE(orientations, nullptr);
    ASSERT_EQ(orientations->items.size(), 3u);
    EXPECT_EQ(orientations->items[0].text, "UIInterfaceOrientationPortrait");
    const foundation::PropertyListValue* style = VorlaBundleInfoValue("Vorla_LoadingActivityIndicatorStyle");
    ASSERT_NE(style, nullptr);
    // A key with the value -1 is not the same as a missing key: the lookup of the storyboard name
    // below gives null.
    EXPECT_EQ(style->integer, -1);
    EXPECT_EQ(VorlaBundleInfoValue("UILaunchStoryboardName"), nullptr);
    VorlaPortraitOnlyViewController controller;
    EXPECT_TRUE(controller.prefersStatusBarHidden());
}
