#include "Classes/EngineEntryPoints.h"
#include "Classes/UI/DisplayManager.h"
#include "Classes/UI/Keyboard.h"
#include "Classes/UI/RenderingViewSetup.h"
#include "Classes/UI/VorlaAppController+ViewHandling.h"
#include "Classes/iPhone_Sensors.h"
#include "Classes/VorlaAppController.h"
#include "Classes/VorlaSettings.h"
#include "Platform/UIKit/DisplayLink.h"
#include "Platform/UIKit/RunLoop.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UIDevice.h"
#include "Platform/UIKit/UIGestureRecognizer.h"
#include "Platform/UIKit/UIWindow.h"
#include "Platform/UIKit/UIView.h"
#include "PlatformDependent/iPhonePlayer/DeviceInfo.h"
#include "PlatformDependent/iPhonePlayer/Notifications.h"
#include "PlatformDependent/iPhonePlayer/PlayerPrefs.h"
#include "PlatformDependent/iPhonePlayer/PluginListeners.h"
#include "PlatformDependent/iPhonePlayer/ShellPaths.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Graphics/SplashScreen.h"
#include "Runtime/Input/PlatformEvents.h"
#include "Runtime/Input/Touch.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/PlayerEngineHooks.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/PlayerPause.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/VirtualFileSystem/ShellFolders.h"

#include "Tests/Classes/ShellProcessTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <thread>
#include <unistd.h>
#include <cstdlib>
#include <string>

namespace
{
using shellprocesstest::PrepareProcess;
using shellprocesstest::RunApplication;

// Counts display-link ticks and sets the quit flags on one of them.
class DrivenController : public VorlaAppController
{
public:
    void repaintDisplayLink() override
    {
        ++ticks;
        if (ticks == quitAtTick)
            GetInputManager().SetQuitFlags(true, quitAndExit);
        if (ticks == reportScreenAtTick)
        {
            ScreenManager& screen = GetScreenManager();
            const Rectf safe = screen.GetSafeArea();
            std::fprintf(stderr, "screen %d x %d orientation %d safe area %g %g %g %g\n", screen.GetWidth(),
                         screen.GetHeight(), static_cast<int>(screen.GetScreenOrientation()), safe.x, safe.y,
                         safe.width, safe.height);
        }
        VorlaAppController::repaintDisplayLink();
    }

    int ticks = 0;
    int quitAtTick = -1;
    int reportScreenAtTick = -1;
    bool quitAndExit = false;
};

// Launched with the frame limit, for the tests that drive the application
// step by step; a child whose launch fails ends with status 10.
void LaunchOrExit(DrivenController& controller, int64_t frames)
{
    uikit::UIApplicationOptions options;
    options.frameLimit = frames;
    if (!uikit::UIApplication::Shared().Launch(controller, options))
        exit(10);
}

void BootAndRunSixtyFrames()
{
    PrepareProcess();
    DrivenController* controller = new DrivenController();
    const int status = RunApplication(*controller, 60);
    std::fprintf(stderr, "status=%d ticks=%d presents=%d running=%d\n", status, controller->ticks,
                 controller->presentCount(), VorlaIsEngineRunning() ? 1 : 0);
    exit(status);
}

TEST(AppControllerDeathTest, SixtyFramesThenResignBackgroundTerminate)
{
    // The first frame of the game UI and the one drawn at resign are presented
    // beside the sixty of the display link; the silent first frame is not.
    EXPECT_EXIT(BootAndRunSixtyFrames(), ::testing::ExitedWithCode(0), "status=0 ticks=60 presents=62 running=0");
}

void QuitAtTickThree(bool quitAndExit, bool withHandler)
{
    PrepareProcess();
    DrivenController* controller = new DrivenController();
    controller->quitAtTick = 3;
    controller->quitAndExit = quitAndExit;
    if (withHandler)
    {
        controller->quitHandler = [controller]() {
            std::fprintf(stderr, "quit handler at tick %d running=%d\n", controller->ticks, VorlaIsEngineRunning() ? 1 : 0);
            exit(7);
        };
    }
    RunApplication(*controller, 10);
    std::fprintf(stderr, "application ended at tick %d link=%d running=%d\n", controller->ticks,
                 controller->vorlaDisplayLink() != nullptr ? 1 : 0, VorlaIsEngineRunning() ? 1 : 0);
    exit(3);
}

// A subclass that puts an edge recognizer on the window before the launch ends.
class EdgeGestureController : public DrivenController
{
public:
    void preStartVorla() override
    {
        VorlaAppControllerViewHandling* views = GetAppControllerViewHandling();
        if (views != nullptr && views->window() != nullptr)
            views->window()->addGestureRecognizer(&edgeGate);
    }
    uikit::UIGestureRecognizer edgeGate;
};

void LaunchFromALocalNotification(bool orientationAlreadyGenerated)
{
    PrepareProcess();
    EdgeGestureController* controller = new EdgeGestureController();
    controller->edgeGate.setDelaysTouchesBegan(true);
    uikit::UIDevice& device = uikit::UIDevice::currentDevice();
    if (orientationAlreadyGenerated)
        device.beginGeneratingDeviceOrientationNotifications();
    uikit::UIApplicationOptions options;
    options.frameLimit = 3;
    foundation::LocalNotification notification;
    notification.alertBody = "meter ready";
    options.launchOptions.localNotification = notification;
    uikit::UIApplication& app = uikit::UIApplication::Shared();
    if (!app.Launch(*controller, options))
        exit(10);
    if (gLocalNotifications.size() != 1 || gLocalNotifications[0]->Notification().alertBody != "meter ready")
        exit(11);
    if (!device.isGeneratingDeviceOrientationNotifications())
        exit(12);
    if (controller->edgeGate.delaysTouchesBegan() || !controller->edgeGate.delaysTouchesEnded())
        exit(13);
    // The main display is made with the launch's window and main view.
    VorlaAppControllerViewHandling* views = GetAppControllerViewHandling();
    const DisplayConnection* main = DisplayManager::Instance().mainDisplay();
    if (views == nullptr || main == nullptr || main->window() == nullptr || main->window() != views->window() ||
        main->view() != views->vorlaView())
        exit(15);
    const int status = app.Run();
    // The input shutdown of the clean-up ends the one request there is.
    if (device.isGeneratingDeviceOrientationNotifications())
        exit(14);
    exit(status);
}

TEST(AppControllerDeathTest, LaunchTakesTheNotificationStartsOrientationOnceMakesTheDisplayWithTheWindowAndStopsDelayingTouches)
{
    EXPECT_EXIT(LaunchFromALocalNotification(false), ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(LaunchFromALocalNotification(true), ::testing::ExitedWithCode(0), "");
}

TEST(AppControllerDeathTest, SecondQuitFlagCleansUpAndEndsTheProcess)
{
    EXPECT_EXIT(QuitAtTickThree(true, false), ::testing::ExitedWithCode(0), "");
}

TEST(AppControllerDeathTest, SecondQuitFlagCallsTheQuitHandlerAfterTheCleanUp)
{
    EXPECT_EXIT(QuitAtTickThree(true, true), ::testing::ExitedWithCode(7), "quit handler at tick 3 running=0");
}

TEST(AppControllerDeathTest, FirstQuitFlagCleansUpAndStopsFramesWithoutEnding)
{
    // No link is left, so the headless run goes idle and the system ends it;
    // the termination does not clean the engine up a second time.
    EXPECT_EXIT(QuitAtTickThree(false, true), ::testing::ExitedWithCode(3), "application ended at tick 3 link=0 running=0");
}

void ResignAndActivationRules()
{
    PrepareProcess();
    DrivenController* controller = new DrivenController();
    uikit::UIApplication& app = uikit::UIApplication::Shared();
    uikit::RunLoop& loop = uikit::RunLoop::Main();
    LaunchOrExit(*controller, 100);
    // The engine only pauses once the build settings are there.
    if (GetBuildSettingsPtr() == nullptr)
    {
        Object* settings = Object::Produce(TypeOf<BuildSettings>(), TypeOf<BuildSettings>(), 0, kMemManager,
                                           kCreateObjectDefault);
        SetManagerPtrInContext(kBuildSettings, settings);
    }
    // Activating again before the start runs schedules it only once (a
    // second start is an assertion).
    app.BecomeActive();
    app.ResignActive();
    app.BecomeActive();
    // The start and the first tick of its link.
    loop.RunOnce();
    if (!VorlaAppReady() || controller->ticks != 1 || VorlaIsPaused())
        exit(11);

    // Resign pauses a running engine; activation resumes it.
    app.ResignActive();
    if (!VorlaIsPaused() || !_didResignActive)
        exit(12);
    loop.RunOnce();
    if (controller->ticks != 2 || controller->presentCount() != 3)
        exit(13); // the link ticks but draws nothing while resigned
    app.BecomeActive();
    loop.RunOnce();
    if (VorlaIsPaused() || _didResignActive || controller->presentCount() != 4)
        exit(14);

    // Paused by someone else: stays paused across resign and activation,
    // and a tick draws no engine frame.
    VorlaPause(1);
    app.ResignActive();
    if (!_wasPausedExternal)
        exit(15);
    app.BecomeActive();
    loop.RunOnce();
    if (!VorlaIsPaused() || controller->presentCount() != 4)
        exit(16);
    VorlaPause(0);
    app.ReceiveMemoryWarning();
    app.EnterBackground();
    app.Terminate();
    exit(0);
}

TEST(AppControllerDeathTest, ResignAndActivationFollowWhoPausedTheEngine)
{
    EXPECT_EXIT(ResignAndActivationRules(), ::testing::ExitedWithCode(0), "");
}

void BackgroundBehaviourTwoKeepsRunning()
{
    PrepareProcess();
    DrivenController* controller = new DrivenController();
    uikit::UIApplication& app = uikit::UIApplication::Shared();
    LaunchOrExit(*controller, 100);
    app.BecomeActive();
    uikit::RunLoop::Main().RunOnce();
    // The start-up does not load the player settings yet.
    PlayerSettings* settings = GetPlayerSettingsPtr();
    if (settings == nullptr)
    {
        settings = static_cast<PlayerSettings*>(Object::Produce(TypeOf<PlayerSettings>(), TypeOf<PlayerSettings>(), 0,
                                                                kMemManager, kCreateObjectDefault));
        SetManagerPtrInContext(kPlayerSettings, settings);
    }
    if (VorlaGetAppBackgroundBehavior() != settings->iosAppInBackgroundBehavior || controller->presentCount() != 2)
        exit(11);
    settings->iosAppInBackgroundBehavior = 2;
    app.ResignActive();
    // Neither paused nor an extra frame, but inactive all the same.
    if (VorlaIsPaused() || controller->presentCount() != 2 || !_didResignActive)
        exit(12);
    exit(0);
}

TEST(AppControllerDeathTest, OtherBackgroundBehaviourNeitherPausesNorDrawsAtResign)
{
    EXPECT_EXIT(BackgroundBehaviourTwoKeepsRunning(), ::testing::ExitedWithCode(0), "");
}

std::string s_SplashCalls;
int s_SplashFadeCompleteAtTick = 0;
DrivenController* s_SplashController = nullptr;
bool SplashShown()
{
    return true;
}
void SplashBegin()
{
    s_SplashCalls += "begin ";
}
bool SplashFinished()
{
    return s_SplashController != nullptr && s_SplashController->ticks >= s_SplashFadeCompleteAtTick + 2;
}
bool SplashFadeComplete()
{
    return s_SplashController != nullptr && s_SplashController->ticks >= s_SplashFadeCompleteAtTick;
}
void SplashFade()
{
    s_SplashCalls += "fade@" + std::to_string(s_SplashController->ticks) + " ";
}
void SplashPaused(bool paused)
{
    s_SplashCalls += paused ? "hold " : "release ";
}

void FirstSceneLoadsBehindTheSplash()
{
    // After the shell's installers, which put the engine's own splash in.
    PrepareProcess();
    EngineEntryHooks hooks = GetEngineEntryHooks();
    hooks.shouldShowSplashScreen = &SplashShown;
    hooks.beginSplashScreen = &SplashBegin;
    hooks.isSplashScreenFinished = &SplashFinished;
    hooks.isSplashScreenFadeComplete = &SplashFadeComplete;
    hooks.beginSplashScreenFade = &SplashFade;
    hooks.setSplashScreenStatePaused = &SplashPaused;
    SetEngineEntryHooks(hooks);
    s_SplashFadeCompleteAtTick = 3;
    s_SplashController = new DrivenController();
    uikit::UIApplication& app = uikit::UIApplication::Shared();
    LaunchOrExit(*s_SplashController, 100000);
    app.BecomeActive();
    // The scene loads on the loading thread: give it time, not a frame count.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (s_SplashCalls.find("release") == std::string::npos && std::chrono::steady_clock::now() < deadline)
    {
        uikit::RunLoop::Main().RunOnce();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::fprintf(stderr, "splash: %s\n", s_SplashCalls.c_str());
    exit(0);
}

TEST(AppControllerDeathTest, FirstSceneActivatesOnlyOnceTheSplashLogosAreDone)
{
    // Held at the start of the fade until the scene is in, then released.
    EXPECT_EXIT(FirstSceneLoadsBehindTheSplash(), ::testing::ExitedWithCode(0), "splash: begin fade@3 hold release \n");
}

bool s_InputSplashFinished = false;
bool InputSplashFinished()
{
    return s_InputSplashFinished;
}
bool SplashFadeNeverComplete()
{
    return false;
}

void InputWaitsForTheSplashAndARunningEngine()
{
    PrepareProcess();
    EngineEntryHooks hooks = GetEngineEntryHooks();
    hooks.shouldShowSplashScreen = &SplashShown;
    hooks.isSplashScreenFinished = &InputSplashFinished;
    hooks.isSplashScreenFadeComplete = &SplashFadeNeverComplete;
    SetEngineEntryHooks(hooks);
    DrivenController* controller = new DrivenController();
    LaunchOrExit(*controller, 100);
    uikit::UIApplication::Shared().BecomeActive();
    for (int i = 0; i < 3; ++i)
        uikit::RunLoop::Main().RunOnce();
    // Input started with the graphics; no input frame ends while the splash plays.
    if (iphone::GetEventFrame() != 1)
        exit(11);
    PlatformTouch touch = {};
    touch.identity = &touch;
    touch.phase = kTouchBegan;
    touch.inOwnView.boundsSize = Vector2f(100.0f, 100.0f);
    const void* all[] = {&touch};
    iphone::OnProcessTouchEvents(&touch, 1, all, 1);

    s_InputSplashFinished = true;
    for (PlayerPause state : {kPlayerPausing, kPlayerPaused})
    {
        SetPlayerPause(state);
        VorlaInputProcess();
        if (iphone::GetEventFrame() != 1)
            exit(12 + static_cast<int>(state));
    }
    // Running again: input starts afresh (the splash's touch is gone), then ends its frame.
    SetPlayerPause(kPlayerRunning);
    VorlaInputProcess();
    if (iphone::GetEventFrame() != 2 || GetTouchCount() != 0)
        exit(15);
    exit(0);
}

TEST(AppControllerDeathTest, InputWaitsWhilePausingOrPausedAndUntilTheSplashHasFinished)
{
    EXPECT_EXIT(InputWaitsForTheSplashAndARunningEngine(), ::testing::ExitedWithCode(0), "");
}

void ShellInstallsTheEnginesSplash()
{
    PrepareProcess();
    const EngineEntryHooks& hooks = GetEngineEntryHooks();
    if (hooks.shouldShowSplashScreen != &GetShouldShowSplashScreen || hooks.beginSplashScreen != &BeginSplashScreen ||
        hooks.isSplashScreenFinished != &IsSplashScreenFinished ||
        hooks.isSplashScreenFadeComplete != &IsSplashScreenFadeComplete ||
        hooks.beginSplashScreenFade != &BeginSplashScreenFade ||
        hooks.setSplashScreenStatePaused != &SetSplashScreenStatePaused)
        exit(11);
    if (GetPlayerEngineHooks().drawSplashFrame != &DrawSplashFrame)
        exit(12);
    exit(0);
}

TEST(AppControllerDeathTest, TheShellDrivesTheEnginesSplashAndTheFrameDrawsIt)
{
    EXPECT_EXIT(ShellInstallsTheEnginesSplash(), ::testing::ExitedWithCode(0), "");
}

void PauseAndResumeScheduling()
{
    PrepareProcess();
    DrivenController* controller = new DrivenController();
    uikit::UIApplication& app = uikit::UIApplication::Shared();
    uikit::RunLoop& loop = uikit::RunLoop::Main();
    LaunchOrExit(*controller, 100);
    app.BecomeActive();
    loop.RunOnce();
    // Will-pause is delivered by the next frame's platform events.
    VorlaWillPause();
    if (!iphone::IsPauseScheduled())
        exit(11);
    loop.RunOnce();
    if (iphone::IsPauseScheduled())
        exit(12);
    VorlaPause(1);
    if (!VorlaIsPaused())
        exit(13);
    // Paused: nothing to announce.
    VorlaWillPause();
    if (iphone::IsPauseScheduled())
        exit(14);
    VorlaWillResume();
    if (!iphone::IsResumeScheduled())
        exit(15);
    VorlaPause(0);
    // The resume is still waiting for its frame: no pause is scheduled.
    VorlaWillPause();
    if (iphone::IsPauseScheduled())
        exit(16);
    loop.RunOnce();
    if (iphone::IsResumeScheduled())
        exit(17);
    // From another thread: a warning, and the call still takes effect.
    std::fflush(stdout);
    dup2(2, 1);
    std::thread([]() { VorlaWillPause(); }).join();
    std::fflush(stdout);
    if (!iphone::IsPauseScheduled())
        exit(18);
    exit(0);
}

TEST(AppControllerDeathTest, WillPauseAndWillResumeScheduleTheirEventsOnlyFromTheRightState)
{
    EXPECT_EXIT(PauseAndResumeScheduling(), ::testing::ExitedWithCode(0),
                "Warning: Calling VorlaPause functions should be done on the main thread!");
}

class SnapshotController : public DrivenController
{
public:
    uikit::UIView* createSnapshotView() override
    {
        ++made;
        return new uikit::UIView();
    }
    int made = 0;
};

void SnapshotOnlyWhileInactive()
{
    PrepareProcess();
    SnapshotController* controller = new SnapshotController();
    uikit::UIApplication& app = uikit::UIApplication::Shared();
    uikit::RunLoop& loop = uikit::RunLoop::Main();
    LaunchOrExit(*controller, 100);
    app.BecomeActive();
    loop.RunOnce();
    // Active again before the queued block runs: no snapshot.
    app.ResignActive();
    app.BecomeActive();
    loop.RunOnce();
    if (controller->made != 0 || controller->snapshotView() != nullptr)
        exit(11);
    // Still inactive: the snapshot lies over the root view until activation.
    app.ResignActive();
    loop.RunOnce();
    uikit::UIView* snapshot = controller->snapshotView();
    if (controller->made != 1 || snapshot == nullptr || snapshot->superview() == nullptr)
        exit(12);
    app.BecomeActive();
    loop.RunOnce();
    if (controller->snapshotView() != nullptr)
        exit(13);
    exit(0);
}

TEST(AppControllerDeathTest, SnapshotViewIsAddedOnlyWhileStillInactive)
{
    EXPECT_EXIT(SnapshotOnlyWhileInactive(), ::testing::ExitedWithCode(0), "");
}

// A plug-in's render delegate and life-cycle listener.
class CountingRenderDelegate : public RenderPluginDelegate
{
public:
    void mainDisplayInited(VorlaDisplaySurfaceBase* surface) override
    {
        ++inited;
        RenderPluginDelegate::mainDisplayInited(surface);
    }
    int inited = 0;
};

class RecordingListener : public LifeCycleListener
{
public:
    uint32_t ImplementedLifeCycleMethods() const override { return kDidBecomeActive | kWillResignActive | kWillTerminate; }
    void didBecomeActive(const foundation::Notification&) override { events += "active "; }
    void willResignActive(const foundation::Notification&) override { events += "resign "; }
    void willTerminate(const foundation::Notification&) override { events += "terminate "; }
    std::string events;
};

class PluginController : public DrivenController
{
public:
    void shouldAttachRenderDelegate() override { renderDelegate = &render; }
    CountingRenderDelegate render;
};

void PluginsHearTheLifeCycle()
{
    PrepareProcess();
    RecordingListener listener;
    VorlaRegisterLifeCycleListener(&listener);
    PluginController* controller = new PluginController();
    RunApplication(*controller, 5);
    std::fprintf(stderr, "inited=%d events=%s\n", controller->render.inited, listener.events.c_str());
    exit(0);
}

TEST(AppControllerDeathTest, RenderDelegateAndLifeCycleListenersHearTheApplication)
{
    EXPECT_EXIT(PluginsHearTheLifeCycle(), ::testing::ExitedWithCode(0), "inited=1 events=active resign terminate \n");
}

TEST(AppControllerDisplayLink, RateIsTheLesserOfTargetAndScreenMaximum)
{
    struct Case
    {
        int target;
        int requested;
        int screenMaximum;
        int expected;
    };
    const Case cases[] = {
        { -1, -1, 60, 30 },   // no target: 30
        { 0, -1, 60, 30 },
        { 60, -1, 60, 60 },
        { 120, -1, 60, 60 },  // never above the screen
        { 45, -1, 60, 45 },
        { 120, -1, 120, 120 },
        { -1, 90, 60, 60 },   // an explicit request is capped the same way
        { -1, 24, 60, 24 },
    };
    for (const Case& c : cases)
    {
        SetTargetFrameRate(c.target);
        EXPECT_EQ(VorlaDisplayLinkRate(c.requested, c.screenMaximum), c.expected)
            << "target " << c.target << " request " << c.requested << " screen " << c.screenMaximum;
    }
    SetTargetFrameRate(-1);
}

TEST(AppControllerDisplayLink, CreatedLinkRunsAtThirtyWithoutTargetAndAcceptsInputAtTheScreenRate)
{
    VorlaAppController controller;
    SetTargetFrameRate(-1);
    controller.createDisplayLink();
    ASSERT_NE(controller.vorlaDisplayLink(), nullptr);
    EXPECT_EQ(controller.vorlaDisplayLink()->GetPreferredFramesPerSecond(), 30);
    EXPECT_FALSE(controller.runLoopAcceptsInput());
    controller.destroyDisplayLink();

    SetTargetFrameRate(60);
    controller.createDisplayLink();
    EXPECT_EQ(controller.vorlaDisplayLink()->GetPreferredFramesPerSecond(), 60);
    EXPECT_EQ(controller.runLoopAcceptsInput(), VorlaDeviceCPUCount() > 1);
    controller.destroyDisplayLink();
    EXPECT_EQ(controller.vorlaDisplayLink(), nullptr);
    SetTargetFrameRate(-1);
    uikit::RunLoop::Main().Reset();
}

void ReportScreenAtFirstFrame()
{
    PrepareProcess();
    DrivenController* controller = new DrivenController();
    controller->reportScreenAtTick = 1;
    RunApplication(*controller, 3);
    exit(0);
}

TEST(AppControllerDeathTest, EngineKnowsTheScreenFromTheFirstFrame)
{
    // A plain headless launch: the view's first report carries the fixed
    // device's pixel size, the orientation the interface starts in and the
    // area inside its insets (44 points on top, 34 below, at scale 3).
    EXPECT_EXIT(ReportScreenAtFirstFrame(), ::testing::ExitedWithCode(0),
                "screen 1125 x 2436 orientation 1 safe area 0 102 1125 2202\n");
}
} // namespace
