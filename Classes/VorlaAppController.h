#pragma once
// The application delegate: it turns the platform's life-cycle events into
// the engine's start-up, pause, focus and clean-up, chooses the rendering API
// and drives every frame from the display link. One instance, reached by
// every shell function through _VorlaAppController. Main thread only.

#include "Platform/UIKit/UIApplication.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace uikit
{
class DisplayLink;
class UIView;
class UIViewController;
}
namespace eagl
{
class EAGLContext;
}
namespace mtl
{
class MTLCommandQueue;
}
class RenderPluginDelegate;
struct RenderSurfaceBase;

// The shell's rendering API codes.
enum
{
    apiOpenGLES2 = 2,
    apiOpenGLES3 = 3,
    apiMetal = 4,
};

class VorlaAppController : public uikit::UIApplicationDelegate
{
public:
    VorlaAppController();
    ~VorlaAppController() override;

    // Life cycle.
    bool WillFinishLaunchingWithOptions(uikit::UIApplication& application,
                                        const uikit::UIApplicationLaunchOptions& options) override;
    bool DidFinishLaunchingWithOptions(uikit::UIApplication& application,
                                       const uikit::UIApplicationLaunchOptions& options) override;
    void DidBecomeActive(uikit::UIApplication& application) override;
    void WillResignActive(uikit::UIApplication& application) override;
    void DidEnterBackground(uikit::UIApplication& application) override;
    void WillEnterForeground(uikit::UIApplication& application) override;
    void DidReceiveMemoryWarning(uikit::UIApplication& application) override;
    void WillTerminate(uikit::UIApplication& application) override;
    bool OpenURL(uikit::UIApplication& application, const char* url, const char* sourceApplication,
                 const foundation::PropertyListValue* annotation) override;
    void DidReceiveLocalNotification(uikit::UIApplication& application,
                                     const foundation::LocalNotification& notification) override;
    uikit::UIInterfaceOrientationMask SupportedInterfaceOrientationsForWindow(uikit::UIApplication& application,
                                                                              uikit::UIWindow* window) override;
    void WillChangeStatusBarOrientation(uikit::UIApplication& application, uikit::UIInterfaceOrientation orientation,
                                        double duration) override;
    // The engine start the first activation schedules for the next turn.
    void startVorla(uikit::UIApplication& application);

    // Hooks a subclass may override; they do nothing by default.
    virtual void shouldAttachRenderDelegate() {}
    virtual void preStartVorla() {}
    // A view laid over the root view while the application is inactive; none.
    // A new view to lay over the root view at resign, which the delegate then
    // owns; none by default.
    virtual uikit::UIView* createSnapshotView() { return nullptr; }
    // The view laid over the root view while inactive, or null.
    uikit::UIView* snapshotView() const { return m_SnapshotView.get(); }

    // View hierarchy: built at launch, shown once the engine is up.
    void createUI();
    void showGameUI();
    void checkOrientationRequest();
    // Marks the application ready and draws the first frames: one silent
    // engine frame whose present is dropped, then a normal one.
    virtual void drawFirstFrames();

    // Rendering.
    void selectRenderingAPI();
    // Asserts once the API was chosen.
    int renderingAPI() const;
    void createDisplayLink();
    void destroyDisplayLink();
    void callbackFramerateChange(int framesPerSecond);
    virtual void repaintDisplayLink();
    void repaint();
    void processTouchEvents();
    void callbackGfxInited();
    void callbackPresent(const void* context);

    bool paused() const;
    void setPaused(bool paused);

    uikit::DisplayLink* vorlaDisplayLink() const { return m_DisplayLink; }
    bool renderingInited() const { return m_RenderingInited; }
    bool runLoopAcceptsInput() const { return m_EnableRunLoopAcceptInput; }
    // Presents requested while the first frame is drawn or while resigned are dropped.
    int presentCount() const { return m_PresentCount; }
    // Set around frames whose present is dropped (the first one, and the one
    // drawn into a rebuilt surface).
    void setSkipPresent(bool skip) { m_SkipPresent = skip; }

    // When set, a quit request calls it instead of ending the process.
    std::function<void()> quitHandler;
    // Told once the graphics device is up; a subclass sets it in
    // shouldAttachRenderDelegate. Not owned.
    RenderPluginDelegate* renderDelegate = nullptr;

private:
    void removeSnapshotView();

    uikit::DisplayLink* m_DisplayLink = nullptr;
    std::unique_ptr<uikit::UIView> m_SnapshotView;
    bool m_RenderingInited = false;
    bool m_SkipPresent = false;
    bool m_EnableRunLoopAcceptInput = false;
    bool m_AcceptInputStarted = false;
    int m_PresentCount = 0;
};

// What the view hierarchy, the rendering view, the display manager and the
// keyboard supply to the delegate; each owner installs its members at
// start-up. A null member is skipped; a null showGameUI just draws the first
// frames.
struct VorlaAppControllerHooks
{
    // The window over the main screen, made at launch before the main
    // display is created with it.
    void (*createWindow)(VorlaAppController& controller);
    void (*createUI)(VorlaAppController& controller);
    // Must call drawFirstFrames once the game UI is in place.
    void (*showGameUI)(VorlaAppController& controller);
    void (*checkOrientationRequest)(VorlaAppController& controller);
    // The rendering view: made for the API at launch, its surface rebuilt
    // at the start of each frame when needed.
    void (*initializeRenderingViewForAPI)(int api);
    void (*createVorlaView)(VorlaAppController& controller);
    void (*recreateRenderingSurfaceIfNeeded)();
    void (*recreateRenderingSurface)();
    // The keyboard delegate, made once at launch.
    void (*initializeKeyboard)();
    // Full-screen video: whether one is playing, and resuming it.
    bool (*isFullScreenPlaying)();
    void (*tryResumeFullScreenVideo)();
    // Sensors, stopped after the engine at termination.
    void (*sensorsCleanup)();
};
void SetVorlaAppControllerHooks(const VorlaAppControllerHooks& hooks);
const VorlaAppControllerHooks& GetVorlaAppControllerHooks();

// Metal, reached through its framework (the stand-in's, installed by
// InstallMetalShell). A null member refuses.
struct MetalFrameworkHooks
{
    // True when the framework bundle at the path could be loaded.
    bool (*loadBundle)(const char* path);
    void (*unloadBundle)();
    // The system's default device, null for none.
    void* (*createSystemDefaultDevice)();
};
void SetMetalFrameworkHooks(const MetalFrameworkHooks& hooks);
// The stand-in framework and the shell's answers to the Metal device, once
// at start-up.
void InstallMetalShell();

// Process-wide shell state.
// Posted on the default centre: the local notification as user info, and
// the opened URL's dictionary ("url", "sourceApplication", "annotation").
extern const char* const kVorlaDidReceiveLocalNotification;
extern const char* const kVorlaOnOpenURL;

extern const char* AppControllerClassName;
extern VorlaAppController* _VorlaAppController;
extern bool _vorlaAppReady;
extern bool _wasPausedExternal;
extern bool _didResignActive;
extern unsigned _forceInterfaceOrientationMask;
extern bool _startVorlaScheduled;
extern int _renderingAPI;
extern eagl::EAGLContext* _GlesContext;
extern void* _MetalDevice;
// The framework bundle while Metal is chosen, else null.
extern void* _MetalBundle;

extern "C" {
// The engine was started and the game UI shown, and the engine is not cleaned up.
bool VorlaAppReady();
void VorlaRequestQuit();
void VorlaDestroyDisplayLink();
// Posts the name with the delegate as object and the argument as user info.
void AppController_SendNotificationWithArg(const char* name, const void* argument);
// The root view controller, the main view and its content orientation (an
// engine screen orientation; portrait before the view exists).
uikit::UIViewController* VorlaGetGLViewController();
uikit::UIView* VorlaGetGLView();
int VorlaCurrentOrientation();

void VorlaRepaint();
void VorlaGfxInitedCallback();
void VorlaPresentContextCallback(const void* context);
// The main display surface's engine colour and depth buffers; null without one.
RenderSurfaceBase* VorlaBackbufferColor();
RenderSurfaceBase* VorlaBackbufferDepth();
void* VorlaGetMetalDevice();
void* VorlaGetMetalBundle();
// The main display's two queues; null without a Metal record.
mtl::MTLCommandQueue* VorlaGetMetalCommandQueue();
mtl::MTLCommandQueue* VorlaGetMetalDrawableCommandQueue();
eagl::EAGLContext* VorlaGetDataContextEAGL();
int VorlaSelectedRenderingAPI();
int VorlaGetSelectedRenderingAPI();
int VorlaGetSelectedGLESVersion();
// The project's APIs in its order, at most maxCount, as shell codes.
int VorlaGetRenderingAPIs(int maxCount, int* apis);
void VorlaFinishRendering();

// initRendering on the main display: its record and context.
void VorlaInitMainScreenRenderingCallback();
// The main display record's context; null without one.
eagl::EAGLContext* VorlaGetMainScreenContextGLES();
eagl::EAGLContext* VorlaGetContextEAGL();
void DisplayManagerEndFrameRendering();
// Whether the GL driver offers the extension; false without a GL device.
bool VorlaHasRenderingAPIExtension(const char* name);
// Binds through the GL state cache of the current context: target 0 the
// draw framebuffer, 1 the read framebuffer. Nothing without a GL device.
void VorlaBindFramebuffer(int target, uint32_t framebuffer);
// The GL state cache is told that the context is now current.
void VorlaOnSetCurrentGLContext(eagl::EAGLContext* context);
// The current context's framebuffer cache serves the pair with this
// framebuffer made outside the engine. Nothing without a GL device.
void VorlaRegisterFBO(RenderSurfaceBase* color, RenderSurfaceBase* depth, uint32_t framebuffer);
// The main display's engine surfaces become the render target, so a
// screenshot reads the frame.
void VorlaPrepareScreenshot();
}

// The mapping behind VorlaGetRenderingAPIs: engine 16, 11, 8 to Metal, GL ES
// 3, GL ES 2; other codes skipped; nothing left gives GL ES 2 alone.
int VorlaRenderingAPIsFromEngineList(const int* engineApis, int engineCount, int maxCount, int* apis);
// The walk of selectRenderingAPI over a list of shell codes: the first API
// that can be created, 0 for none. Keeps the Metal device or GL ES context made.
int VorlaChooseRenderingAPI(const int* apis, int count);
// The display link's rate for a request: below 1 the target frame rate, never
// above the screen's maximum.
int VorlaDisplayLinkRate(int requestedFramesPerSecond, int screenMaximum);
