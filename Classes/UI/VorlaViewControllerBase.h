#pragma once
// The root view controllers: a base that answers the status bar, home
// indicator and deferred screen-edge questions from the bundle's info and the
// settings and relays each appearance and layout step to plug-ins, the
// auto-rotating controller, and four that lock the interface to one
// orientation. Every controller turns the interface through the rotation
// handling added to the base class, which tells the delegate, the keyboard
// and listeners. Main thread only.

#include "Platform/UIKit/UIViewController.h"

class VorlaViewControllerBase : public uikit::UIViewController
{
public:
    // Adds the default rotation handling to the base class (once: later
    // controllers change nothing).
    VorlaViewControllerBase();

    static uikit::UIViewControllerClass& Class();
    const uikit::UIViewControllerClass& GetClass() const override { return Class(); }

    bool shouldAutorotate() override { return true; }
    // "UIStatusBarHidden", read once; hidden when the key is absent.
    bool prefersStatusBarHidden() override;
    // Light content only for "UIStatusBarStyleLightContent"; read once.
    uikit::UIStatusBarStyle preferredStatusBarStyle() override;
    uikit::UIRectEdge preferredScreenEdgesDeferringSystemGestures() override;
    bool prefersHomeIndicatorAutoHidden() override;

    void viewWillLayoutSubviews() override;
    void viewDidLayoutSubviews() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;
};

// Only while the engine asks for auto-rotation: the enabled orientations.
class VorlaDefaultViewController : public VorlaViewControllerBase
{
public:
    uikit::UIInterfaceOrientationMask supportedInterfaceOrientations() override;
};

// Each supports one orientation and, on appearing, first sets the delegate's
// orientation to it.
class VorlaPortraitOnlyViewController : public VorlaViewControllerBase
{
public:
    uikit::UIInterfaceOrientationMask supportedInterfaceOrientations() override;
    void viewWillAppear(bool animated) override;
};

class VorlaPortraitUpsideDownOnlyViewController : public VorlaViewControllerBase
{
public:
    uikit::UIInterfaceOrientationMask supportedInterfaceOrientations() override;
    void viewWillAppear(bool animated) override;
};

class VorlaLandscapeLeftOnlyViewController : public VorlaViewControllerBase
{
public:
    uikit::UIInterfaceOrientationMask supportedInterfaceOrientations() override;
    void viewWillAppear(bool animated) override;
};

class VorlaLandscapeRightOnlyViewController : public VorlaViewControllerBase
{
public:
    uikit::UIInterfaceOrientationMask supportedInterfaceOrientations() override;
    void viewWillAppear(bool animated) override;
};

// Bit o of the mask for each engine orientation o (1 .. 4) that is enabled.
uikit::UIInterfaceOrientationMask EnabledAutorotationInterfaceOrientations();
// The screen manager's call when an orientation is enabled or disabled.
extern "C" void VorlaNotifyAutoOrientationChange();

// Adds rotation methods to a controller class: with a transition-to-size
// method only that one, else the will-rotate and did-rotate pair. Methods the
// class already has stay.
void AddViewControllerRotationHandling(uikit::UIViewControllerClass& controllerClass, uikit::WillRotateMethod willRotate,
                                       uikit::DidRotateMethod didRotate, uikit::TransitionToSizeMethod transitionToSize);
void AddViewControllerDefaultRotationHandling(uikit::UIViewControllerClass& controllerClass);
// The default methods, for a class that takes the older form.
void DefaultWillRotateToInterfaceOrientation(uikit::UIViewController* self, uikit::UIInterfaceOrientation to, double duration);
void DefaultDidRotateFromInterfaceOrientation(uikit::UIViewController* self, uikit::UIInterfaceOrientation from);
void DefaultViewWillTransitionToSize(uikit::UIViewController* self, uikit::CGSize size,
                                     uikit::UIViewControllerTransitionCoordinator* coordinator);

// Forgets the bundle answers read once (tests).
void ResetViewControllerInfoCaches();
