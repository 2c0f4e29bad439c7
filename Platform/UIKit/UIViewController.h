#pragma once
// A view controller of the view stand-in: it shows one view, answers the
// system's questions about orientations, status bar, home indicator and
// deferred screen-edge gestures, hears appearance and layout steps, and
// takes part in interface rotations. Rotation methods can be added to a
// controller class at run time, as the platform's run time allows; a call
// goes to the nearest class that has the method, else to the system's own.
// Controllers do not own their view. Main thread only.

#include "Platform/UIKit/CGGeometry.h"
#include "Platform/UIKit/UIInterfaceOrientation.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace uikit
{
class UIView;
class UIViewController;

typedef uint32_t UIRectEdge;
enum : UIRectEdge
{
    UIRectEdgeNone = 0,
    UIRectEdgeTop = 1,
    UIRectEdgeLeft = 2,
    UIRectEdgeBottom = 4,
    UIRectEdgeRight = 8,
};

enum UIStatusBarStyle : int64_t
{
    UIStatusBarStyleDefault = 0,
    UIStatusBarStyleLightContent = 1,
};

// The system's side of one size transition: the rotation it applies, and the
// blocks that run alongside and after it.
class UIViewControllerTransitionCoordinator
{
public:
    explicit UIViewControllerTransitionCoordinator(const CGAffineTransform& targetTransform)
        : m_TargetTransform(targetTransform)
    {
    }

    CGAffineTransform targetTransform() const { return m_TargetTransform; }
    // The animation runs at once; the completion when the transition ends.
    // Either may be empty.
    void animateAlongsideTransition(std::function<void()> animation, std::function<void()> completion);
    // The system ends the transition: every completion runs, in the order
    // given, once.
    void CompleteTransition();

private:
    CGAffineTransform m_TargetTransform;
    std::vector<std::function<void()>> m_Completions;
};

// Hears when a controller it is set on is dismissed; the answer is the
// animation to use, null for the system's own.
class UIViewControllerAnimatedTransitioning;
class UIViewControllerTransitioningDelegate
{
public:
    virtual ~UIViewControllerTransitioningDelegate() = default;
    virtual UIViewControllerAnimatedTransitioning* animationControllerForDismissedController(UIViewController* dismissed) = 0;
};

typedef void (*WillRotateMethod)(UIViewController* self, UIInterfaceOrientation to, double duration);
typedef void (*DidRotateMethod)(UIViewController* self, UIInterfaceOrientation from);
typedef void (*TransitionToSizeMethod)(UIViewController* self, CGSize size, UIViewControllerTransitionCoordinator* coordinator);

// A controller class as the run time sees it: its superclass and the
// rotation methods added to it.
class UIViewControllerClass
{
public:
    UIViewControllerClass(const char* name, const UIViewControllerClass* superclass)
        : m_Name(name), m_Superclass(superclass)
    {
    }

    const char* Name() const { return m_Name; }
    const UIViewControllerClass* Superclass() const { return m_Superclass; }

    // False, changing nothing, when this class already has the method
    // (an inherited one is overridden).
    bool AddWillRotateMethod(WillRotateMethod method);
    bool AddDidRotateMethod(DidRotateMethod method);
    bool AddTransitionToSizeMethod(TransitionToSizeMethod method);

    // The method of this class or its nearest ancestor that has one; null.
    WillRotateMethod FindWillRotate() const;
    DidRotateMethod FindDidRotate() const;
    TransitionToSizeMethod FindTransitionToSize() const;

    // Removes what was added (tests).
    void RemoveAddedMethods();

private:
    const char* m_Name;
    const UIViewControllerClass* m_Superclass;
    WillRotateMethod m_WillRotate = nullptr;
    DidRotateMethod m_DidRotate = nullptr;
    TransitionToSizeMethod m_TransitionToSize = nullptr;
};

class UIViewController
{
public:
    UIViewController() = default;
    // Leaves the controllers it presents and is presented by.
    virtual ~UIViewController();
    UIViewController(const UIViewController&) = delete;
    UIViewController& operator=(const UIViewController&) = delete;

    static UIViewControllerClass& Class();
    // The class the run time looks methods up in; each subclass with a class
    // of its own answers it.
    virtual const UIViewControllerClass& GetClass() const { return Class(); }

    UIView* view() const { return m_View; }
    void setView(UIView* view) { m_View = view; }

    // The interface's current orientation.
    UIInterfaceOrientation interfaceOrientation() const { return GetStatusBarOrientation(); }

    virtual bool shouldAutorotate() { return true; }
    // The phone's default: every orientation but upside down.
    virtual UIInterfaceOrientationMask supportedInterfaceOrientations() { return UIInterfaceOrientationMaskAllButUpsideDown; }
    virtual bool prefersStatusBarHidden() { return false; }
    virtual UIStatusBarStyle preferredStatusBarStyle() { return UIStatusBarStyleDefault; }
    virtual UIRectEdge preferredScreenEdgesDeferringSystemGestures() { return UIRectEdgeNone; }
    virtual bool prefersHomeIndicatorAutoHidden() { return false; }

    // The system reads the answer again and keeps it; the counts say how
    // often it was asked to.
    void setNeedsUpdateOfHomeIndicatorAutoHidden();
    void setNeedsUpdateOfScreenEdgesDeferringSystemGestures();
    bool homeIndicatorAutoHidden() const { return m_HomeIndicatorAutoHidden; }
    UIRectEdge screenEdgesDeferringSystemGestures() const { return m_DeferredEdges; }
    int homeIndicatorUpdateCount() const { return m_HomeIndicatorUpdates; }
    int deferredEdgesUpdateCount() const { return m_DeferredEdgesUpdates; }

    virtual void viewWillLayoutSubviews() {}
    virtual void viewDidLayoutSubviews() {}
    virtual void viewWillAppear(bool) {}
    virtual void viewDidAppear(bool) {}
    virtual void viewWillDisappear(bool) {}
    virtual void viewDidDisappear(bool) {}

    // The system's rotation calls: each goes to the method added to the
    // nearest class, else to the system's own below.
    void viewWillTransitionToSize(CGSize size, UIViewControllerTransitionCoordinator* coordinator);
    void willRotateToInterfaceOrientation(UIInterfaceOrientation to, double duration);
    void didRotateFromInterfaceOrientation(UIInterfaceOrientation from);
    // The system's own implementations: nothing to do in the stand-in.
    void SystemViewWillTransitionToSize(CGSize, UIViewControllerTransitionCoordinator*) {}
    void SystemWillRotateToInterfaceOrientation(UIInterfaceOrientation, double) {}
    void SystemDidRotateFromInterfaceOrientation(UIInterfaceOrientation) {}

    // Not owned; null when nothing is presented. Presenting takes no time
    // (a presented controller is never still being presented); a controller
    // is being dismissed while its dismissal asks its delegate.
    UIViewController* presentedViewController() const { return m_Presented; }
    UIViewController* presentingViewController() const { return m_Presenting; }
    // The presented controller's view, when both have one, goes on top of
    // the presenter's window, filling it; dismissal takes it off.
    void presentViewController(UIViewController* controller);
    // Dismisses what this controller presents. Its transitioning delegate is
    // asked for the animation while it is being dismissed; the delegate may
    // delete it then.
    void dismissViewController();
    bool isBeingPresented() const { return false; }
    bool isBeingDismissed() const { return m_BeingDismissed; }
    // Not owned.
    UIViewControllerTransitioningDelegate* transitioningDelegate() const { return m_TransitioningDelegate; }
    void setTransitioningDelegate(UIViewControllerTransitioningDelegate* delegate) { m_TransitioningDelegate = delegate; }

    // Asks the key window's root controller where the interface should be:
    // in the device's orientation (portrait) when it supports it, else where
    // it is when that is supported, else in the first supported of portrait,
    // landscape right, landscape left, upside down.
    static void attemptRotationToDeviceOrientation();

private:
    UIView* m_View = nullptr;
    UIViewController* m_Presented = nullptr;
    UIViewController* m_Presenting = nullptr;
    UIViewControllerTransitioningDelegate* m_TransitioningDelegate = nullptr;
    bool m_BeingDismissed = false;
    bool m_HomeIndicatorAutoHidden = false;
    UIRectEdge m_DeferredEdges = UIRectEdgeNone;
    int m_HomeIndicatorUpdates = 0;
    int m_DeferredEdgesUpdates = 0;
};

// The system turns the interface to an orientation: the root controller of
// the key window hears viewWillTransitionToSize with the turned size and a
// coordinator whose target transform carries the old orientation to the new,
// the interface orientation changes, the root view is asked for layout and
// the transition completes. Nothing when the orientation is the current one
// or there is no key window with a root controller.
void RotateInterfaceToOrientation(UIInterfaceOrientation orientation);
} // namespace uikit
