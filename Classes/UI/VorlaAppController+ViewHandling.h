#pragma once
// The application delegate's view side: the window's hierarchy with the main
// view as root view, the root view controllers (one auto-rotating, one per
// fixed orientation, made on first use and kept), the launch splash while the
// engine starts, the game UI, and the engine's orientation requests, checked
// each frame and carried out. The delegate derives from this class and
// overrides the hooks that reach the main view and the engine; there is one
// delegate per process. Main thread only.

#include "Platform/UIKit/UIInterfaceOrientation.h"

#include <memory>

namespace uikit
{
class UIView;
class UIViewController;
class UIWindow;
}

class VorlaAppControllerViewHandling
{
public:
    VorlaAppControllerViewHandling();
    virtual ~VorlaAppControllerViewHandling();
    VorlaAppControllerViewHandling(const VorlaAppControllerViewHandling&) = delete;
    VorlaAppControllerViewHandling& operator=(const VorlaAppControllerViewHandling&) = delete;

    // Start-up (after the window and the main view exist): root controller,
    // splash and activity indicator.
    void createUI();
    // End of the engine start: the splash gives way to the game UI, the
    // engine draws one frame that is not presented, then one that is.
    void showGameUI();
    // Start of every frame: carries out a pending orientation request.
    void checkOrientationRequest();

    // The window and the main view, made by the launch sequence: owned from
    // then on, or (a raw main view) kept by its maker.
    void setWindow(std::unique_ptr<uikit::UIWindow> window);
    void setVorlaView(std::unique_ptr<uikit::UIView> view);
    void setVorlaView(uikit::UIView* view);
    uikit::UIWindow* window() const { return _window.get(); }
    uikit::UIView* vorlaView() const { return _vorlaView; }
    uikit::UIView* rootView() const { return _rootView; }
    uikit::UIViewController* rootViewController() const { return _rootController; }
    uikit::UIInterfaceOrientation interfaceOrientation() const { return _curOrientation; }
    bool isVorlaAppReady() const { return _vorlaAppReady; }
    // Set while showGameUI draws the frame whose present is dropped.
    bool skipPresent() const { return _skipPresent; }

    // Overridable hooks. The main view: a plain view over the main screen.
    virtual std::unique_ptr<uikit::UIView> createVorlaView();
    virtual void willStartWithViewController(uikit::UIViewController* controller);
    virtual void willTransitionToViewController(uikit::UIViewController*, uikit::UIViewController*) {}
    // A view to lay over the root view on resign; none.
    virtual uikit::UIView* createSnapshotView() { return nullptr; }

    // The main view's side of a rotation, its rendering surface, and the
    // engine's frames; the delegate forwards them. Nothing by default.
    virtual void vorlaViewWillRotate(uikit::UIInterfaceOrientation, uikit::UIInterfaceOrientation) {}
    virtual void vorlaViewDidRotate() {}
    virtual void vorlaViewRecreateRenderingSurface() {}
    // The first frames once the game UI is in place: one engine frame whose
    // present is dropped (unless the engine is paused), then a normal one.
    virtual void drawFirstFrames();
    // A normal frame, presented.
    virtual void repaint() {}
    // One engine frame (its present is dropped while skipPresent is set).
    virtual void engineRepaint() {}
    // Waits until the GPU no longer uses the current surface.
    virtual void engineFinishRendering() {}
    virtual bool engineIsPaused() { return false; }

    uikit::UIViewController* createVorlaViewControllerDefault();
    uikit::UIViewController* createVorlaViewControllerForOrientation(uikit::UIInterfaceOrientation orientation);
    uikit::UIViewController* createRootViewControllerForOrientation(uikit::UIInterfaceOrientation orientation);
    uikit::UIViewController* createRootViewController();
    uikit::UIViewController* createSecondaryAutorotatingViewController();
    uikit::UIViewController* topMostController();
    void transitionToViewController(uikit::UIViewController* controller);

    void updateAppOrientation(uikit::UIInterfaceOrientation orientation);
    void interfaceWillChangeOrientationTo(uikit::UIInterfaceOrientation orientation);
    void interfaceDidChangeOrientationFrom(uikit::UIInterfaceOrientation orientation);

    // Slots 0 .. 4 that exist, then the second auto-rotating controller.
    template <typename Block>
    void executeForEveryViewController(Block block)
    {
        for (uikit::UIViewController* controller : _viewControllerForOrientation)
        {
            if (controller != nullptr)
                block(controller);
        }
        if (_secondaryAutorotatingViewController != nullptr)
            block(_secondaryAutorotatingViewController);
    }
    void notifyHideHomeButtonChange();
    void notifyDeferSystemGesturesChange();

    bool isCurrentInterfaceOrientationEnabled();
    void forceAutorotatingControllerToRefreshEnabledOrientationsIfNeeded();
    void orientInterface(uikit::UIInterfaceOrientation orientation);
    void orientVorla(uikit::UIInterfaceOrientation orientation) { orientInterface(orientation); }

    // The controller of a slot, or null while not made (slot 0 is the
    // auto-rotating one).
    uikit::UIViewController* viewControllerForOrientation(int slot) const;
    uikit::UIViewController* secondaryAutorotatingViewController() const { return _secondaryAutorotatingViewController; }

protected:
    std::unique_ptr<uikit::UIWindow> _window;
    uikit::UIView* _vorlaView = nullptr;
    std::unique_ptr<uikit::UIView> _ownedVorlaView;
    uikit::UIView* _rootView = nullptr;
    uikit::UIViewController* _rootController = nullptr;
    uikit::UIInterfaceOrientation _curOrientation = uikit::UIInterfaceOrientationUnknown;
    // Owned, made on first use.
    uikit::UIViewController* _viewControllerForOrientation[5] = {};
    uikit::UIViewController* _secondaryAutorotatingViewController = nullptr;
    bool _vorlaAppReady = false;
    bool _skipPresent = false;
};

// The process's delegate, or null.
VorlaAppControllerViewHandling* GetAppControllerViewHandling();

// Wires the view handling into the application delegate at start-up: at
// launch a window over the main screen with the rendering view as main view
// (the window then takes the touches), createUI, showGameUI (whose first
// frames the delegate draws) and the per-frame orientation check; the
// home-indicator and gesture-deferral changes of the UI requests and the
// screen manager's enabled-orientation changes. Call once before the
// application starts, after the rendering view's installer.
void InstallVorlaViewHandling();

// Frees the views the installed hooks made, the main view among them, for a
// process that runs another app after this one; the player keeps them to exit.
void ReleaseShellViewHandling();

// Posts the notification on the default centre with the delegate's root view
// controller as the object.
void AppController_SendVorlaViewControllerNotification(const char* name);
extern "C" {
void VorlaNotifyHideHomeButtonChange();
void VorlaNotifyDeferSystemGesturesChange();
}
