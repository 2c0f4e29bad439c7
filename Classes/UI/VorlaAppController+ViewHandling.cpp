#include "Classes/UI/VorlaAppController+ViewHandling.h"

#include "Classes/EngineEntryPoints.h"
#include "Classes/ProcessEntry.h"
#include "Classes/UI/ActivityIndicator.h"
#include "Classes/UI/DisplayManager.h"
#include "Classes/UI/Keyboard.h"
#include "Classes/UI/OrientationSupport.h"
#include "Classes/UI/SplashScreen.h"
#include "Classes/UI/VorlaView.h"
#include "Classes/UI/VorlaViewControllerBase.h"
#include "Classes/VorlaAppController.h"
#include "Platform/Foundation/AssertionHandler.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/PropertyList.h"
#include "Platform/UIKit/EventSource.h"
#include "Platform/UIKit/UIScreen.h"
#include "Platform/UIKit/UIViewAnimation.h"
#include "Platform/UIKit/UIViewController.h"
#include "Platform/UIKit/UIWindow.h"
#include "PlatformDependent/iPhonePlayer/PlatformUtilities.h"
#include "Runtime/Graphics/ScreenManagerIPhone.h"
#include "Runtime/Input/PlatformEvents.h"

#include <cstdlib>

using namespace uikit;

namespace
{
VorlaAppControllerViewHandling* g_AppController = nullptr;

// The integer of an info value, as a number or a text of one.
int IntValue(const foundation::PropertyListValue& value)
{
    switch (value.kind)
    {
        case foundation::PropertyListValue::kInteger: return static_cast<int>(value.integer);
        case foundation::PropertyListValue::kReal: return static_cast<int>(value.real);
        case foundation::PropertyListValue::kBoolean: return value.boolean ? 1 : 0;
        case foundation::PropertyListValue::kString: return std::atoi(value.text.c_str());
        default: return 0;
    }
}

UIInterfaceOrientation RequestedInterfaceOrientation()
{
    return ConvertToIosScreenOrientation(ViewInfo_RequestedScreenOrientation());
}
} // namespace

VorlaAppControllerViewHandling* GetAppControllerViewHandling()
{
    return g_AppController;
}

VorlaAppControllerViewHandling::VorlaAppControllerViewHandling()
{
    g_AppController = this;
}

VorlaAppControllerViewHandling::~VorlaAppControllerViewHandling()
{
    if (_window != nullptr)
        _window->setRootViewController(nullptr);
    for (UIViewController*& controller : _viewControllerForOrientation)
    {
        delete controller;
        controller = nullptr;
    }
    delete _secondaryAutorotatingViewController;
    _vorlaView = nullptr;
    _ownedVorlaView.reset();
    _window.reset();
    if (g_AppController == this)
        g_AppController = nullptr;
}

void VorlaAppControllerViewHandling::setWindow(std::unique_ptr<UIWindow> window)
{
    _window = std::move(window);
}

void VorlaAppControllerViewHandling::setVorlaView(std::unique_ptr<UIView> view)
{
    _ownedVorlaView = std::move(view);
    _vorlaView = _ownedVorlaView.get();
}

void VorlaAppControllerViewHandling::setVorlaView(UIView* view)
{
    _ownedVorlaView.reset();
    _vorlaView = view;
}

std::unique_ptr<UIView> VorlaAppControllerViewHandling::createVorlaView()
{
    return std::make_unique<UIView>(UIScreen::mainScreen().bounds());
}

UIViewController* VorlaAppControllerViewHandling::createVorlaViewControllerDefault()
{
    return new VorlaDefaultViewController();
}

UIViewController* VorlaAppControllerViewHandling::createVorlaViewControllerForOrientation(UIInterfaceOrientation orientation)
{
    switch (orientation)
    {
        case UIInterfaceOrientationPortrait: return new VorlaPortraitOnlyViewController();
        case UIInterfaceOrientationPortraitUpsideDown: return new VorlaPortraitUpsideDownOnlyViewController();
        case UIInterfaceOrientationLandscapeLeft: return new VorlaLandscapeLeftOnlyViewController();
        case UIInterfaceOrientationLandscapeRight: return new VorlaLandscapeRightOnlyViewController();
        default:
            foundation::HandleAssertionFailure("bad UIInterfaceOrientation provided");
            return nullptr;
    }
}

UIViewController* VorlaAppControllerViewHandling::createRootViewControllerForOrientation(UIInterfaceOrientation orientation)
{
    if (orientation == UIInterfaceOrientationUnknown)
        foundation::HandleAssertionFailure("Bad UIInterfaceOrientation provided");
    if (orientation < 0 || orientation > 4)
        return createVorlaViewControllerForOrientation(orientation);
    UIViewController*& slot = _viewControllerForOrientation[orientation];
    if (slot == nullptr)
        slot = createVorlaViewControllerForOrientation(orientation);
    return slot;
}

UIViewController* VorlaAppControllerViewHandling::createRootViewController()
{
    UIViewController* controller = nullptr;
    if (ViewInfo_ShouldAutorotate())
    {
        if (_viewControllerForOrientation[0] == nullptr)
            _viewControllerForOrientation[0] = createVorlaViewControllerDefault();
        controller = _viewControllerForOrientation[0];
    }
    if (controller == nullptr)
        controller = createRootViewControllerForOrientation(RequestedInterfaceOrientation());
    if (_curOrientation == UIInterfaceOrientationUnknown && controller != nullptr)
        updateAppOrientation(ConvertToIosScreenOrientation(
            static_cast<ScreenOrientation>(UIViewControllerOrientation(controller))));
    return controller;
}

UIViewController* VorlaAppControllerViewHandling::createSecondaryAutorotatingViewController()
{
    if (_secondaryAutorotatingViewController == nullptr)
        _secondaryAutorotatingViewController = createVorlaViewControllerDefault();
    std::swap(_viewControllerForOrientation[0], _secondaryAutorotatingViewController);
    return _viewControllerForOrientation[0];
}

UIViewController* VorlaAppControllerViewHandling::topMostController()
{
    UIViewController* top = _window != nullptr ? _window->rootViewController() : nullptr;
    while (top != nullptr && top->presentedViewController() != nullptr)
        top = top->presentedViewController();
    return top;
}

void VorlaAppControllerViewHandling::willStartWithViewController(UIViewController* controller)
{
    _vorlaView->setContentScaleFactor(VorlaScreenScaleFactor(UIScreen::mainScreen()));
    _rootView = _vorlaView;
    _rootController = controller;
    _rootController->setView(_rootView);
}

void VorlaAppControllerViewHandling::createUI()
{
    if (_vorlaView == nullptr)
        foundation::HandleAssertionFailure("_vorlaView should be inited at this point");
    if (_window == nullptr)
        foundation::HandleAssertionFailure("_window should be inited at this point");
    if (_vorlaView == nullptr || _window == nullptr)
        return;

    _rootController = createRootViewController();
    if (_rootController != nullptr)
        willStartWithViewController(_rootController);

    if (_rootView == nullptr)
        foundation::HandleAssertionFailure("_rootView  should be inited at this point");
    if (_rootController == nullptr)
        foundation::HandleAssertionFailure("_rootController should be inited at this point");

    _window->makeKeyAndVisible();
    SetViewAnimationsEnabled(false);

    ShowSplashScreen(_window.get());

    const foundation::PropertyListValue* style = VorlaBundleInfoValue("Vorla_LoadingActivityIndicatorStyle");
    ShowActivityIndicator(SplashScreen::Instance(), style != nullptr ? IntValue(*style) : -1);
}

void VorlaAppControllerViewHandling::showGameUI()
{
    HideActivityIndicator();
    HideSplashScreen();

    checkOrientationRequest();

    vorlaViewRecreateRenderingSurface();

    _window->addSubview(_rootView);
    _window->setRootViewController(_rootController);
    _window->bringSubviewToFront(_rootView);

    _vorlaAppReady = true;
    drawFirstFrames();

    SetViewAnimationsEnabled(true);
}

void VorlaAppControllerViewHandling::drawFirstFrames()
{
    // The first frame after loading is drawn but not shown: it may still
    // show the scene half made.
    _skipPresent = true;
    if (!engineIsPaused())
        engineRepaint();
    _skipPresent = false;
    repaint();
}

void VorlaAppControllerViewHandling::transitionToViewController(UIViewController* controller)
{
    // A bad orientation made no controller (its assertion has been reported).
    if (controller == nullptr || _window == nullptr)
        return;
    willTransitionToViewController(controller, _rootController);

    _window->setBounds(CGRectMake(0.0, 0.0, 1.0, 1.0));

    if (_rootController != nullptr)
        _rootController->setView(nullptr);
    _window->setRootViewController(nullptr);
    _window->setRootViewController(controller);

    _rootController = controller;
    _rootController->setView(_rootView);

    // The screen's bounds as the interface sees them.
    _window->setBounds(InterfaceOrientedScreenBounds());
    _window->makeKeyAndVisible();
    _window->layoutSubviews();
}

void VorlaAppControllerViewHandling::updateAppOrientation(UIInterfaceOrientation orientation)
{
    _curOrientation = orientation;
    vorlaViewWillRotate(orientation, UIInterfaceOrientationUnknown);
    vorlaViewDidRotate();
}

void VorlaAppControllerViewHandling::interfaceWillChangeOrientationTo(UIInterfaceOrientation orientation)
{
    const UIInterfaceOrientation previous = _curOrientation;
    _curOrientation = orientation;
    vorlaViewWillRotate(orientation, previous);
}

void VorlaAppControllerViewHandling::interfaceDidChangeOrientationFrom(UIInterfaceOrientation)
{
    vorlaViewDidRotate();
}

// Systems before 11.0 have neither the home indicator nor deferred edges.
void VorlaAppControllerViewHandling::notifyHideHomeButtonChange()
{
    if (_ios110orNewer)
        executeForEveryViewController([](UIViewController* c) { c->setNeedsUpdateOfHomeIndicatorAutoHidden(); });
}

void VorlaAppControllerViewHandling::notifyDeferSystemGesturesChange()
{
    if (_ios110orNewer)
        executeForEveryViewController([](UIViewController* c) { c->setNeedsUpdateOfScreenEdgesDeferringSystemGestures(); });
}

bool VorlaAppControllerViewHandling::isCurrentInterfaceOrientationEnabled()
{
    return (EnabledAutorotationInterfaceOrientations() & (UIInterfaceOrientationMask(1) << _curOrientation)) != 0;
}

void VorlaAppControllerViewHandling::forceAutorotatingControllerToRefreshEnabledOrientationsIfNeeded()
{
    if (!ViewInfo_ShouldAutorotate())
        return;
    if (isCurrentInterfaceOrientationEnabled())
        UIViewController::attemptRotationToDeviceOrientation();
    else
        transitionToViewController(createSecondaryAutorotatingViewController());
}

void VorlaAppControllerViewHandling::checkOrientationRequest()
{
    if (!ViewInfo_HasOrientationRequest())
        return;
    if (ViewInfo_ShouldAutorotate())
    {
        if (_rootController == _viewControllerForOrientation[0] && _rootController != nullptr)
            forceAutorotatingControllerToRefreshEnabledOrientationsIfNeeded();
        else
        {
            transitionToViewController(createRootViewController());
            UIViewController::attemptRotationToDeviceOrientation();
        }
    }
    else
        orientInterface(RequestedInterfaceOrientation());
    ViewInfo_OrientationRequestCommitted();
}

void VorlaAppControllerViewHandling::orientInterface(UIInterfaceOrientation orientation)
{
    if (orientation == _curOrientation && _rootController != _viewControllerForOrientation[0])
        return;

    if (_vorlaAppReady)
        engineFinishRendering();

    KeyboardDelegate::StartReorientation();
    CATransaction::begin();

    const UIInterfaceOrientation oldOrientation = _curOrientation;
    interfaceWillChangeOrientationTo(orientation);
    transitionToViewController(createRootViewControllerForOrientation(orientation));
    interfaceDidChangeOrientationFrom(oldOrientation);
    SetStatusBarOrientation(orientation);

    CATransaction::commit();
    KeyboardDelegate::FinishReorientation();
}

UIViewController* VorlaAppControllerViewHandling::viewControllerForOrientation(int slot) const
{
    return slot >= 0 && slot < 5 ? _viewControllerForOrientation[slot] : nullptr;
}

void AppController_SendVorlaViewControllerNotification(const char* name)
{
    const UIViewController* root = g_AppController != nullptr ? g_AppController->rootViewController() : nullptr;
    foundation::NotificationCenter::Default().Post(name, root);
}

extern "C" void VorlaNotifyHideHomeButtonChange()
{
    if (g_AppController != nullptr)
        g_AppController->notifyHideHomeButtonChange();
}

extern "C" void VorlaNotifyDeferSystemGesturesChange()
{
    if (g_AppController != nullptr)
        g_AppController->notifyDeferSystemGesturesChange();
}

namespace
{
// The view handling of the running player: the rendering view turns with the
// interface and the delegate draws the first frames.
class ShellViewHandling : public VorlaAppControllerViewHandling
{
public:
    explicit ShellViewHandling(VorlaAppController& controller) : m_Controller(controller) {}

    std::unique_ptr<UIView> createVorlaView() override { return std::unique_ptr<UIView>(VorlaView::initFromMainScreen()); }
    void vorlaViewWillRotate(UIInterfaceOrientation to, UIInterfaceOrientation from) override
    {
        if (VorlaView* view = MainView())
            view->willRotateToOrientation(static_cast<int>(to), static_cast<int>(from));
    }
    void vorlaViewDidRotate() override
    {
        if (VorlaView* view = MainView())
            view->didRotate();
    }
    void vorlaViewRecreateRenderingSurface() override
    {
        if (VorlaView* view = MainView())
            view->recreateRenderingSurface();
    }
    void drawFirstFrames() override { m_Controller.drawFirstFrames(); }
    bool serves(const VorlaAppController& controller) const { return &m_Controller == &controller; }
    void engineFinishRendering() override { VorlaFinishRendering(); }
    bool engineIsPaused() override { return VorlaIsPaused() != 0; }

private:
    VorlaView* MainView() const { return dynamic_cast<VorlaView*>(vorlaView()); }

    VorlaAppController& m_Controller;
};

// Lives until another controller needs views, or for the process: tearing
// the window down at exit would post to notification observers and touch the
// event source after their own statics are gone.
ShellViewHandling* g_ShellViewHandling = nullptr;

// The views of this controller: a controller that follows another (which may
// be gone) gets a hierarchy of its own and never draws through the old one.
ShellViewHandling& ShellViews(VorlaAppController& controller)
{
    if (g_ShellViewHandling != nullptr && !g_ShellViewHandling->serves(controller))
        ReleaseShellViewHandling();
    if (g_ShellViewHandling == nullptr)
        g_ShellViewHandling = new ShellViewHandling(controller);
    return *g_ShellViewHandling;
}

void CreateShellWindow(VorlaAppController& controller)
{
    ShellViewHandling& views = ShellViews(controller);
    if (views.window() == nullptr)
        views.setWindow(std::make_unique<UIWindow>(UIScreen::mainScreen().bounds()));
}

void CreateShellUI(VorlaAppController& controller)
{
    CreateShellWindow(controller);
    ShellViewHandling& views = ShellViews(controller);
    if (views.vorlaView() == nullptr)
    {
        // The rendering view's installer makes the main view at launch and keeps it.
        if (VorlaView::mainView() != nullptr)
            views.setVorlaView(VorlaView::mainView());
        else
            views.setVorlaView(views.createVorlaView());
    }
    SetEventRootView(views.window());
    views.createUI();
}

void ShowShellGameUI(VorlaAppController& controller)
{
    ShellViews(controller).showGameUI();
}

void CheckShellOrientationRequest(VorlaAppController& controller)
{
    ShellViews(controller).checkOrientationRequest();
}
} // namespace

void ReleaseShellViewHandling()
{
    if (g_ShellViewHandling == nullptr)
        return;
    if (GetEventRootView() == g_ShellViewHandling->window())
        SetEventRootView(nullptr);
    delete g_ShellViewHandling;
    g_ShellViewHandling = nullptr;
}

void InstallVorlaViewHandling()
{
    VorlaAppControllerHooks app = GetVorlaAppControllerHooks();
    app.createWindow = &CreateShellWindow;
    app.createUI = &CreateShellUI;
    app.showGameUI = &ShowShellGameUI;
    app.checkOrientationRequest = &CheckShellOrientationRequest;
    SetVorlaAppControllerHooks(app);

    PlatformEventHooks events = GetPlatformEventHooks();
    events.notifyHideHomeButtonChange = &VorlaNotifyHideHomeButtonChange;
    events.notifyDeferSystemGesturesChange = &VorlaNotifyDeferSystemGesturesChange;
    SetPlatformEventHooks(events);

    ScreenManagerPlatformHooks screen = GetScreenManagerPlatformHooks();
    screen.notifyAutoOrientationChange = &VorlaNotifyAutoOrientationChange;
    SetScreenManagerPlatformHooks(screen);
}
