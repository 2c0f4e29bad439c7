/*
 * Checks how windows, view controllers and the interface orientation act on each other. Recording
 * controllers log their appearance and layout callbacks, and a transition function added to a
 * controller class stores what it is told during a turn. Further tests cover preferences read on
 * request, the window and keyboard following the orientation, and presenting and dismissing
 * controllers. The status bar orientation is global, so tests that turn it set it first and leave
 * it at portrait. Windows, controllers and views are linked by raw pointers to locals, so several
 * tests undo those links before returning.
 */
#include "Platform/UIKit/UIViewController.h"

#include "Platform/UIKit/UIKeyboard.h"
#include "Platform/UIKit/UIScreen.h"
#include "Platform/UIKit/UIWindow.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

using namespace uikit;

namespace
{
class Recording : public UIViewController
{
public:
    Recording(std::vector<std::string>& log, const char* name, UIInterfaceOrientationMask mask = UIInterfaceOrientationMaskAll)
        : m_Log(log), m_Name(name), m_Mask(mask)
    {
    }
    UIInterfaceOrientationMask supportedInterfaceOrientations() override { return m_Mask; }
    void viewWillAppear(bool) override { m_Log.push_back(m_Name + " willAppear"); }
    void viewDidAppear(bool) override { m_Log.push_back(m_Name + " didAppear"); }
    void viewWillDisappear(bool) override { m_Log.push_back(m_Name + " willDisappear"); }
    void viewDidDisappear(bool) override { m_Log.push_back(m_Name + " didDisappear"); }
    void viewWillLayoutSubviews() override { m_Log.push_back(m_Name + " willLayout"); }
    void viewDidLayoutSubviews() override { m_Log.push_back(m_Name + " didLayout"); }

private:
    // One log shared by reference between controllers, so the order of events across two of them
    // can be compared.
    std::vector<std::string>& m_Log;
    std::string m_Name;
    UIInterfaceOrientationMask m_Mask;
};

struct Transition
{
    CGSize size;
    CGAffineTransform target;
    UIInterfaceOrientation orientationDuring;
    int completions = 0;
};
// Global because the method added to the class is a plain function pointer and cannot capture a
// test's locals.
Transition g_Transition;

void RecordTransition(UIViewController* self, CGSize size, UIViewControllerTransitionCoordinator* coordinator)
{
    g_Transition.size = size;
    g_Transition.target = coordinator->targetTransform();
    // Read while the transition is being announced, which lets the test show that the interface
    // has not turned yet at this point.
    g_Transition.orientationDuring = self->interfaceOrientation();
    // Only the completion is given. Counting the calls shows both that a turn finished and that a
    // needless one never started.
    coordinator->animateAlongsideTransition(nullptr, [] { ++g_Transition.completions; });
}

class Rotating : public UIViewController
{
public:
    explicit Rotating(UIInterfaceOrientationMask mask) : m_Mask(mask) {}
    static UIViewControllerClass& Class()
    {
        // One class object for all instances, created on first use with UIViewController's class
        // as its parent. Methods added to it stay until removed, also across tests.
        static UIViewControllerClass s_Class("Rotating", &UIViewController::Class());
        return s_Class;
    }
    // Makes the instance answer with its own class; this is how a method added to
    // Rotating::Class() comes to apply to it.
    const UIViewControllerClass& GetClass() const override { return Class(); }
    UIInterfaceOrientationMask supportedInterfaceOrientations() override { return m_Mask; }

private:
    UIInterfaceOrientationMask m_Mask;
};
} // namespace

TEST(UIWindow, RootControllersAppearAndDisappearOnAVisibleWindow)
{
    std::vector<std::string> log;
    Recording first(log, "first");
    Recording second(log, "second");
    UIView view;
    first.setView(&view);
    UIWindow window(UIScreen::mainScreen().bounds());

    // Not yet visible: nothing appears until the window is shown.
    window.setRootViewController(&first);
    // The view is attached at once, although the appearance callbacks wait for the window to be
    // shown.
    EXPECT_EQ(view.superview(), &window);
    EXPECT_TRUE(log.empty());
    window.makeKeyAndVisible();
    // The second call must not repeat the callbacks.
    window.makeKeyAndVisible();
    EXPECT_EQ(log, (std::vector<std::string>{"first willAppear", "first didAppear"}));
    EXPECT_TRUE(window.isKeyWindow());
    EXPECT_EQ(UIWindow::keyWindow(), &window);

    log.clear();
    window.setRootViewController(&second);
    // The old root is gone completely before the new one begins to appear.
    EXPECT_EQ(log, (std::vector<std::string>{"first willDisappear", "first didDisappear", "second willAppear",
                                            "second didAppear"}));
    log.clear();
    window.layoutSubviews();
    EXPECT_EQ(log, (std::vector<std::string>{"second willLayout", "second didLayout"}));
    window.setRootViewController(nullptr);
    // view is declared after first and so destroyed before it; the controller must let go of it
    // here.
    first.setView(nullptr);
}

TEST(UIWindow, BringSubviewToFrontMovesOnlyItsOwnSubviews)
{
    UIWindow window(CGRectMake(0, 0, 10, 10));
    UIView a, b, stranger;
    window.addSubview(&a);
    window.addSubview(&b);
    window.bringSubviewToFront(&a);
    EXPECT_EQ(window.subviews(), (std::vector<UIView*>{&b, &a}));
    // A view that is not a subview is ignored and not adopted.
    window.bringSubviewToFront(&stranger);
    EXPECT_EQ(stranger.superview(), nullptr);
    EXPECT_EQ(window.subviews().size(), 2u);
}

// The system turns the interface for a root that cannot show the current
// orientation: the root hears the turned size and the turn, the interface
// orientation changes, and the transition completes.
TEST(UIViewController, AttemptRotationTurnsToAnOrientationTheRootSupports)
{
    SetStatusBarOrientation(UIInterfaceOrientationPortrait);
    // Starts from a class without methods left over from elsewhere, then adds the one that
    // records.
    Rotating::Class().RemoveAddedMethods();
    Rotating::Class().AddTransitionToSizeMethod(&RecordTransition);
    Rotating landscape(UIInterfaceOrientationMaskLandscapeLeft | UIInterfaceOrientationMaskLandscapeRight);
    UIWindow window(UIScreen::mainScreen().bounds());
    window.setRootViewController(&landscape);
    window.makeKeyAndVisible();

    // Cleared after the window is shown, so that only what the next call causes is counted.
    g_Transition = Transition();
    UIViewController::attemptRotationToDeviceOrientation();
    EXPECT_EQ(GetStatusBarOrientation(), UIInterfaceOrientationLandscapeRight);
    EXPECT_EQ(g_Transition.orientationDuring, UIInterfaceOrientationPortrait);
    // Portrait is 375 by 812, so the turned size swaps the two.
    EXPECT_TRUE(g_Transition.size == (CGSize{812, 375}));
    // For a rotation matrix, atan2(b, a) gives the angle: a quarter turn here, and minus a quarter
    // turn on the way back.
    EXPECT_NEAR(std::atan2(g_Transition.target.b, g_Transition.target.a), M_PI_2, 1e-12);
    EXPECT_EQ(g_Transition.completions, 1);

    // Supported where it is: nothing more.
    UIViewController::attemptRotationToDeviceOrientation();
    EXPECT_EQ(g_Transition.completions, 1);

    // A root that supports the device's portrait brings the interface back.
    Rotating any(UIInterfaceOrientationMaskAll);
    // The new root has the same class, so the added method reports its turn as well.
    window.setRootViewController(&any);
    g_Transition = Transition();
    UIViewController::attemptRotationToDeviceOrientation();
    EXPECT_EQ(GetStatusBarOrientation(), UIInterfaceOrientationPortrait);
    EXPECT_NEAR(std::atan2(g_Transition.target.b, g_Transition.target.a), -M_PI_2, 1e-12);
    EXPECT_TRUE(g_Transition.size == (CGSize{375, 812}));
    // any is declared after the window and destroyed before it, so the window must drop its
    // pointer first.
    window.setRootViewController(nullptr);
    Rotating::Class().RemoveAddedMethods();
}

TEST(UIViewController, SystemReadsTheHomeIndicatorAndEdgesWhenAsked)
{
    class Asking : public UIViewController
    {
    public:
        bool prefersHomeIndicatorAutoHidden() override { return true; }
        UIRectEdge preferredScreenEdgesDeferringSystemGestures() override { return UIRectEdgeTop; }
    } controller;
    // The override already answers true, but the system's value stays false until an update is
    // requested.
    EXPECT_FALSE(controller.homeIndicatorAutoHidden());
    controller.setNeedsUpdateOfHomeIndicatorAutoHidden();
    controller.setNeedsUpdateOfScreenEdgesDeferringSystemGestures();
    EXPECT_TRUE(controller.homeIndicatorAutoHidden());
    EXPECT_EQ(controller.screenEdgesDeferringSystemGestures(), UIRectEdgeTop);
    // The update for the screen edges is not counted here; only the home indicator request is.
    EXPECT_EQ(controller.homeIndicatorUpdateCount(), 1);
}

TEST(UIInterfaceOrientation, KeyboardTurnsWithTheInterface)
{
    SetStatusBarOrientation(UIInterfaceOrientationLandscapeLeft);
    EXPECT_EQ(GetKeyboardFrame().width, 812.0);
    SetStatusBarOrientation(UIInterfaceOrientationLandscapeRight);
    EXPECT_EQ(GetKeyboardFrame().width, 812.0);
    SetStatusBarOrientation(UIInterfaceOrientationPortraitUpsideDown);
    EXPECT_EQ(GetKeyboardFrame().width, 375.0);
    // Besides the check, this leaves the global orientation at portrait for later tests.
    SetStatusBarOrientation(UIInterfaceOrientationPortrait);
    EXPECT_EQ(GetKeyboardFrame().width, 375.0);
}

TEST(UIInterfaceOrientation, KeyWindowTurnsWithTheInterfaceAndItsRootViewFillsIt)
{
    SetStatusBarOrientation(UIInterfaceOrientationPortrait);
    UIWindow window(UIScreen::mainScreen().bounds());
    UIViewController root;
    // Starts at 10 by 10, so matching the screen's bounds below proves that layout resized it.
    UIView view(CGRectMake(0, 0, 10, 10));
    root.setView(&view);
    window.setRootViewController(&root);
    window.makeKeyAndVisible();
    EXPECT_TRUE(window.safeAreaInsets() == FixedDeviceSafeAreaInsets(UIInterfaceOrientationPortrait));
    window.layoutIfNeeded();
    EXPECT_TRUE(view.frame() == UIScreen::mainScreen().bounds());

    SetStatusBarOrientation(UIInterfaceOrientationLandscapeLeft);
    EXPECT_TRUE(InterfaceOrientedScreenBounds() == CGRectMake(0, 0, 812, 375));
    EXPECT_TRUE(window.bounds() == CGRectMake(0, 0, 812, 375));
    EXPECT_TRUE(window.safeAreaInsets() == FixedDeviceSafeAreaInsets(UIInterfaceOrientationLandscapeLeft));
    // The window's bounds and insets follow the orientation at once, while the root view is given
    // its new frame by the layout pass.
    window.layoutIfNeeded();
    EXPECT_TRUE(view.frame() == CGRectMake(0, 0, 812, 375));

    SetStatusBarOrientation(UIInterfaceOrientationPortrait);
    window.layoutIfNeeded();
    EXPECT_TRUE(view.frame() == UIScreen::mainScreen().bounds());
    // The view and the controller are destroyed before the window, so both links are cut while all
    // three still exist.
    window.setRootViewController(nullptr);
    root.setView(nullptr);
}

namespace
{
// Deletes the controller it hears of, as an owner that drops a dismissed
// screen does.
struct DroppingDelegate : UIViewControllerTransitioningDelegate
{
    UIViewControllerAnimatedTransitioning* animationControllerForDismissedController(UIViewController* dismissed) override
    {
        wasBeingDismissed = dismissed->isBeingDismissed();
        presenterDuringDismissal = dismissed->presentingViewController();
        // Deletes the controller whose dismissal is in progress. Its state has to be read before
        // this, because dismissed dangles afterwards, and the caller must not use the controller
        // once this method returns.
        owned.reset();
        return nullptr;
    }
    std::unique_ptr<UIViewController> owned;
    bool wasBeingDismissed = false;
    // Kept only for comparison with the presenter's address.
    UIViewController* presenterDuringDismissal = nullptr;
};
} // namespace

TEST(UIViewController, DismissalAsksTheDelegateWhichMayDropTheController)
{
    UIViewController root;
    DroppingDelegate delegate;
    delegate.owned = std::make_unique<UIViewController>();
    // Usable as a pointer only until the dismissal; the delegate deletes the controller then, and
    // the later checks go through root and the delegate.
    UIViewController* shown = delegate.owned.get();
    shown->setTransitioningDelegate(&delegate);
    root.presentViewController(shown);
    EXPECT_EQ(root.presentedViewController(), shown);
    EXPECT_EQ(shown->presentingViewController(), &root);
    // Presentation is already complete when presentViewController returns.
    EXPECT_FALSE(shown->isBeingPresented());
    root.dismissViewController();
    EXPECT_TRUE(delegate.wasBeingDismissed);
    EXPECT_EQ(delegate.presenterDuringDismissal, &root);
    // The empty owner shows that the delegate was asked and dropped the controller in the middle
    // of the dismissal.
    EXPECT_EQ(delegate.owned, nullptr);
    EXPECT_EQ(root.presentedViewController(), nullptr);

    // Without a delegate its view covers the window until dismissed; a
    // presented controller deleted while shown.
    UIView window(CGRect{{0, 0}, {320, 480}});
    UIView rootView(CGRect{{0, 20}, {320, 200}});
    window.addSubview(&rootView);
    root.setView(&rootView);
    UIViewController plain;
    UIView plainView;
    plain.setView(&plainView);
    root.presentViewController(&plain);
    // The presented view goes into the window that holds the presenter's view, as a later sibling
    // and therefore in front.
    EXPECT_EQ(window.subviews(), (std::vector<UIView*>{&rootView, &plainView}));
    // 480 is the window's height, not the 200 of the presenter's own view.
    EXPECT_EQ(plainView.frame().size.height, 480);
    root.dismissViewController();
    EXPECT_EQ(plainView.superview(), nullptr);
    EXPECT_EQ(plain.presentingViewController(), nullptr);
    EXPECT_FALSE(plain.isBeingDismissed());
    {
        UIViewController gone;
        root.presentViewController(&gone);
    }
    // gone was destroyed while still presented, and root must not keep a pointer to it.
    EXPECT_EQ(root.presentedViewController(), nullptr);
}
