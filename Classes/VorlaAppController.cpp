/*
 * Takes the application through launch, activation, pause and exit, starting the engine in two
 * stages. Launch initialises the engine without graphics, picks the rendering API and builds the
 * window, view and main display; graphics and the first frames wait for the first activation,
 * which queues startVorla on the run loop. The global flags carry state from one callback to the
 * next and also tell the rendering code when to stop drawing. Window, view and keyboard work goes
 * through optional hooks, which must be set before launch because a null one is skipped.
 */
#include "Classes/VorlaAppController.h"

#include "Classes/EngineEntryPoints.h"
#include "Classes/ProcessEntry.h"
#include "Classes/VorlaSettings.h"
#include "Classes/UI/DisplayManager.h"
#include "Classes/UI/ScreenshotCapture.h"
#include "Classes/UI/VorlaAppController+ViewHandling.h"
#include "Classes/UI/VorlaView.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/PropertyList.h"
#include "Platform/UIKit/RunLoop.h"
#include "Platform/UIKit/UIDevice.h"
#include "Platform/UIKit/UIGestureRecognizer.h"
#include "Platform/UIKit/UIView.h"
#include "Platform/UIKit/UIViewController.h"
#include "Platform/UIKit/UIWindow.h"
#include "PlatformDependent/iPhonePlayer/Notifications.h"
#include "PlatformDependent/iPhonePlayer/ShellPaths.h"

#include <cstdio>
#include <cstdlib>

const char* const kVorlaDidReceiveLocalNotification = "kVorlaDidReceiveLocalNotification";
const char* const kVorlaOnOpenURL = "kVorlaOnOpenURL";
const char* AppControllerClassName = "VorlaAppController";
VorlaAppController* _VorlaAppController = nullptr;
bool _vorlaAppReady = false;
// Records whether the engine was already paused when the app last resigned active, so that
// activation does not undo a pause it did not cause.
bool _wasPausedExternal = false;
// While true, display link ticks draw nothing and callbackPresent returns early.
bool _didResignActive = false;
unsigned _forceInterfaceOrientationMask = 0;
bool _startVorlaScheduled = false;

namespace
{
VorlaAppControllerHooks s_Hooks = {};

std::unique_ptr<uikit::UIApplicationDelegate> CreateAppController()
{
    return std::unique_ptr<uikit::UIApplicationDelegate>(new VorlaAppController());
}

// Registers the factory during static initialisation, under the name AppControllerClassName holds
// at that moment; changing the variable later does not rename the entry. The pointer is
// constant-initialised, so it is valid by the time this constructor runs.
struct RegisterAppControllerClass
{
    RegisterAppControllerClass() { uikit::RegisterDelegateClass(AppControllerClassName, CreateAppController); }
} s_RegisterAppControllerClass;
} // namespace

void SetVorlaAppControllerHooks(const VorlaAppControllerHooks& hooks)
{
    s_Hooks = hooks;
}

const VorlaAppControllerHooks& GetVorlaAppControllerHooks()
{
    return s_Hooks;
}

VorlaAppController::VorlaAppController()
{
    _VorlaAppController = this;
}

VorlaAppController::~VorlaAppController()
{
    // The link's callback captures this controller, so it goes before the members it would use.
    destroyDisplayLink();
    // A controller created later may have replaced this one in the global, and its pointer must
    // survive.
    if (_VorlaAppController == this)
        _VorlaAppController = nullptr;
}

bool VorlaAppController::WillFinishLaunchingWithOptions(uikit::UIApplication&, const uikit::UIApplicationLaunchOptions&)
{
    return true;
}

bool VorlaAppController::DidFinishLaunchingWithOptions(uikit::UIApplication&,
                                                       const uikit::UIApplicationLaunchOptions& options)
{
    puts("-> applicationDidFinishLaunching()");
    if (options.localNotification)
        VorlaSendLocalNotification(*options.localNotification);
    uikit::UIDevice& device = uikit::UIDevice::currentDevice();
    if (!device.isGeneratingDeviceOrientationNotifications())
        device.beginGeneratingDeviceOrientationNotifications();
    VorlaInitApplicationNoGraphics(VorlaApplicationDir());
    // Reads the build settings, falling back to OpenGL ES 2 without them, and so follows the
    // engine's own initialisation. It must precede renderingAPI(), which asserts while nothing is
    // chosen.
    selectRenderingAPI();
    if (s_Hooks.initializeRenderingViewForAPI != nullptr)
        s_Hooks.initializeRenderingViewForAPI(renderingAPI());
    if (s_Hooks.createWindow != nullptr)
        s_Hooks.createWindow(*this);
    if (s_Hooks.createVorlaView != nullptr)
        s_Hooks.createVorlaView(*this);
    DisplayManager::Initialize();
    VorlaAppControllerViewHandling* handling = GetAppControllerViewHandling();
    // The window and view are fetched only after the hooks above have had their chance to create
    // them. With no view handling the display gets a null window.
    DisplayManager::Instance().mainDisplay()->createWithWindow(handling != nullptr ? handling->window() : nullptr,
                                                               VorlaView::mainView());
    createUI();
    preStartVorla();
    if (s_Hooks.initializeKeyboard != nullptr)
        s_Hooks.initializeKeyboard();
    // Touches near the screen edges must reach the engine at once.
    VorlaAppControllerViewHandling* views = GetAppControllerViewHandling();
    if (views != nullptr && views->window() != nullptr)
    {
        for (uikit::UIGestureRecognizer* recognizer : views->window()->gestureRecognizers())
            recognizer->setDelaysTouchesBegan(false);
    }
    return true;
}

void VorlaAppController::DidBecomeActive(uikit::UIApplication& application)
{
    puts("-> applicationDidBecomeActive()");
    removeSnapshotView();
    if (_vorlaAppReady)
    {
        // Resumes only a pause made by WillResignActive. If the engine was paused before that, it
        // stays paused and at most a full-screen video is resumed below.
        if (VorlaIsPaused() && !_wasPausedExternal)
        {
            VorlaWillResume();
            VorlaPause(0);
        }
        if (_wasPausedExternal && s_Hooks.isFullScreenPlaying != nullptr && s_Hooks.isFullScreenPlaying()
            && s_Hooks.tryResumeFullScreenVideo != nullptr)
            s_Hooks.tryResumeFullScreenVideo();
        VorlaSetPlayerFocus(1);
    }
    else if (!_startVorlaScheduled)
    {
        // Set before queueing, so a second activation arriving before startVorla has run does not
        // start the engine twice.
        _startVorlaScheduled = true;
        // The queued turn keeps bare pointers, so the application and this controller must both
        // still exist when it runs.
        uikit::UIApplication* app = &application;
        uikit::RunLoop::Main().PerformNextTurn([this, app]() { startVorla(*app); });
    }
    _didResignActive = false;
}

// Graphics must be up before the display list is updated and the application loaded. The display
// link comes after showGameUI, so regular ticks begin only once that call has returned.
void VorlaAppController::startVorla(uikit::UIApplication&)
{
    if (_vorlaAppReady)
        VorlaShellAssertionFailure("[VorlaAppController startVorla:] called after Vorla has been initialized");
    VorlaInitApplicationGraphics();
    DisplayManager::Instance().updateDisplayListInVorla();
    VorlaLoadApplication();
    showGameUI();
    createDisplayLink();
    VorlaSetPlayerFocus(1);
}

void VorlaAppController::WillResignActive(uikit::UIApplication&)
{
    puts("-> applicationWillResignActive()");
    if (_vorlaAppReady)
    {
        VorlaSetPlayerFocus(0);
        _wasPausedExternal = VorlaIsPaused() != 0;
        const int behavior = VorlaGetAppBackgroundBehavior();
        // Only behaviors 0 and 1 pause the engine here; with any other value it keeps its state
        // and no snapshot is taken.
        if (!_wasPausedExternal && (behavior == 0 || behavior == 1))
        {
            VorlaWillPause();
            // Draws one last frame between the warning and the pause. After VorlaPause(1) repaint
            // would skip the player loop, and with _didResignActive set the frame would not be
            // presented, so both come later.
            repaint();
            VorlaPause(1);
            uikit::RunLoop::Main().PostMainQueue([this]() {
                // The block runs after this method has set the flag. If the app has become active
                // again by then, the flag is false and no snapshot is put over the live view.
                if (!_didResignActive)
                    return;
                m_SnapshotView.reset(createSnapshotView());
                VorlaAppControllerViewHandling* views = GetAppControllerViewHandling();
                if (m_SnapshotView != nullptr && views != nullptr && views->rootView() != nullptr)
                    views->rootView()->addSubview(m_SnapshotView.get());
            });
        }
    }
    _didResignActive = true;
}

// Queued like the capture in WillResignActive, so it does not touch m_SnapshotView in the middle
// of the calling callback. With no snapshot it does nothing, which is the case on the first
// activation.
void VorlaAppController::removeSnapshotView()
{
    uikit::RunLoop::Main().PostMainQueue([this]() {
        if (m_SnapshotView == nullptr)
            return;
        m_SnapshotView->removeFromSuperview();
        m_SnapshotView.reset();
    });
}

void VorlaAppController::DidEnterBackground(uikit::UIApplication&)
{
    puts("-> applicationDidEnterBackground()");
}

void VorlaAppController::WillEnterForeground(uikit::UIApplication&)
{
    puts("-> applicationWillEnterForeground()");
    if (_vorlaAppReady && s_Hooks.recreateRenderingSurfaceIfNeeded != nullptr)
        s_Hooks.recreateRenderingSurfaceIfNeeded();
}

void VorlaAppController::DidReceiveMemoryWarning(uikit::UIApplication&)
{
    puts("WARNING -> applicationDidReceiveMemoryWarning()");
    VorlaLowMemory();
}

void VorlaAppController::WillTerminate(uikit::UIApplication&)
{
    puts("-> applicationWillTerminate()");
    VorlaCleanup();
    if (s_Hooks.sensorsCleanup != nullptr)
        s_Hooks.sensorsCleanup();
}

void VorlaAppController::createUI()
{
    if (s_Hooks.createUI != nullptr)
        s_Hooks.createUI(*this);
}

void VorlaAppController::showGameUI()
{
    // An installed hook replaces drawFirstFrames here; it does not run in addition to it.
    if (s_Hooks.showGameUI != nullptr)
        s_Hooks.showGameUI(*this);
    else
        drawFirstFrames();
}

// Runs two frames: the first with presents suppressed, the second through repaint, which also
// handles orientation and surface changes and may present. The ready flag is raised beforehand, so
// code running inside these frames already sees it. If the engine is paused, the player loop is
// skipped in both.
void VorlaAppController::drawFirstFrames()
{
    _vorlaAppReady = true;
    m_SkipPresent = true;
    if (!VorlaIsPaused())
        VorlaRepaint();
    m_SkipPresent = false;
    repaint();
}

void VorlaAppController::checkOrientationRequest()
{
    if (s_Hooks.checkOrientationRequest != nullptr)
        s_Hooks.checkOrientationRequest(*this);
}

bool VorlaAppController::OpenURL(uikit::UIApplication&, const char* url, const char* sourceApplication,
                                 const foundation::PropertyListValue* annotation)
{
    // Builds a dictionary with an entry for each argument that is not null, so observers must
    // expect missing keys. The text value is reused, since adding it to the entries copies it.
    foundation::PropertyListValue info;
    info.kind = foundation::PropertyListValue::kDictionary;
    foundation::PropertyListValue text;
    if (url != nullptr)
    {
        text.text = url;
        info.entries.emplace_back("url", text);
    }
    if (sourceApplication != nullptr)
    {
        text.text = sourceApplication;
        info.entries.emplace_back("sourceApplication", text);
    }
    if (annotation != nullptr)
        info.entries.emplace_back("annotation", *annotation);
    // The argument points to a local variable, so observers must copy whatever they need beyond
    // the call.
    AppController_SendNotificationWithArg(kVorlaOnOpenURL, &info);
    return true;
}

void VorlaAppController::DidReceiveLocalNotification(uikit::UIApplication&, const foundation::LocalNotification& notification)
{
    // This argument is a LocalNotification, whereas kVorlaOnOpenURL carries a PropertyListValue.
    // It travels as an untyped pointer, so observers have to cast according to the notification
    // name.
    AppController_SendNotificationWithArg(kVorlaDidReceiveLocalNotification, &notification);
    VorlaSendLocalNotification(notification);
}

uikit::UIInterfaceOrientationMask VorlaAppController::SupportedInterfaceOrientationsForWindow(uikit::UIApplication&,
                                                                                              uikit::UIWindow* window)
{
    // Adds the last status bar orientation to what the controller supports, so that orientation
    // stays allowed even if the controller leaves it out.
    if (window != nullptr && window->rootViewController() != nullptr)
        return window->rootViewController()->supportedInterfaceOrientations() | _forceInterfaceOrientationMask;
    return uikit::UIInterfaceOrientationMaskAll;
}

void VorlaAppController::WillChangeStatusBarOrientation(uikit::UIApplication&, uikit::UIInterfaceOrientation orientation,
                                                        double)
{
    // One bit per orientation: a value of 3 gives 1 << 3, which is 8. The new mask replaces the
    // previous one.
    _forceInterfaceOrientationMask = 1u << static_cast<unsigned>(orientation);
}

bool VorlaAppController::paused() const
{
    return VorlaIsPaused() != 0;
}

void VorlaAppController::setPaused(bool paused)
{
    VorlaPause(paused ? 1 : 0);
}

extern "C" {
bool VorlaAppReady()
{
    return _vorlaAppReady && VorlaIsEngineRunning();
}

void VorlaRequestQuit()
{
    // Stops further drawing and presenting, which matters when a quit handler returns and the
    // display link is still ticking. Without a handler the process exits here.
    _didResignActive = true;
    if (_VorlaAppController != nullptr && _VorlaAppController->quitHandler)
        _VorlaAppController->quitHandler();
    else
        exit(ScreenshotRunStatus(0));
}

void AppController_SendNotificationWithArg(const char* name, const void* argument)
{
    foundation::NotificationCenter::Default().Post(name, _VorlaAppController, argument);
}

uikit::UIViewController* VorlaGetGLViewController()
{
    VorlaAppControllerViewHandling* views = GetAppControllerViewHandling();
    return views != nullptr ? views->rootViewController() : nullptr;
}

uikit::UIView* VorlaGetGLView()
{
    return VorlaView::mainView();
}

int VorlaCurrentOrientation()
{
    const VorlaView* view = VorlaView::mainView();
    return view != nullptr ? static_cast<int>(view->contentOrientation()) : 1;
}

void VorlaDestroyDisplayLink()
{
    if (_VorlaAppController != nullptr)
        _VorlaAppController->destroyDisplayLink();
}
}
