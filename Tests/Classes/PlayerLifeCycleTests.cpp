// The player's whole life as the process entry drives it on the data folder
// the build writes: launch, the first scene, ten display-link frames, then
// resign, background and terminate with the engine's clean-up in its order.
#include "Classes/EngineEntryPoints.h"
#include "Classes/UI/DisplayManager.h"
#include "Classes/UI/Keyboard.h"
#include "Classes/UI/RenderingViewSetup.h"
#include "Classes/UI/VorlaAppController+ViewHandling.h"
#include "Classes/VorlaAppController.h"
#include "Classes/InputForwarding.h"
#include "Classes/iPhone_Sensors.h"
#include "Platform/CoreMotion/CMMotionManager.h"
#include "Platform/ManagedRuntime/DravikRuntime.h"
#include "Platform/UIKit/UIApplication.h"
#include "PlatformDependent/iPhonePlayer/DeviceInfo.h"
#include "PlatformDependent/iPhonePlayer/PlayerPrefs.h"
#include "PlatformDependent/iPhonePlayer/ShellPaths.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Input/Acceleration.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/KeyNames.h"
#include "Runtime/Misc/PlayerGfxDevice.h"
#include "Runtime/PluginInterface/IVorlaInterface.h"
#include "Runtime/PreloadManager/PreloadData.h"
#include "Runtime/SceneManager/SceneManager.h"
#include "Runtime/SceneManager/VorlaScene.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/VirtualFileSystem/ShellFolders.h"

#include "Tests/Classes/ShellProcessTestSupport.h"
#include "Tests/Support/ChildChecks.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace
{
std::vector<std::string> s_Steps;
// The console of the running player, kept for the child's life.
LogCapture* s_Console = nullptr;

void Step(const std::string& step)
{
    s_Steps.push_back(step);
}

// The last thing the runtime clean-up runs is after the device is gone.
void RecordRuntimeCleanup(void*)
{
    if (!s_Steps.empty())
        Step(std::string("runtimeCleanup") + (IsGfxDevice() ? " with the device" : ""));
}
RegisterRuntimeInitializeAndCleanup s_RuntimeCleanupRecorder(nullptr, &RecordRuntimeCleanup);

std::string FirstScene()
{
    VorlaScene* scene = GetSceneManager().GetActiveScene();
    if (scene == nullptr)
        return "no scene";
    Transform* root = scene->GetFirstRoot();
    const GameObject* gameObject = root != nullptr ? root->GetGameObjectPtr() : nullptr;
    Object* preload = Object::IDToPointer(
        GetPersistentManager().GetInstanceIDFromPathAndFileID(core::string("sharedassets0.assets"), 1));
    return std::string(scene->GetSharedAssetsPath().c_str()) + " root " +
           (gameObject != nullptr ? gameObject->GetName() : "none") + " of " + std::to_string(scene->GetRootCount()) +
           (preload != nullptr && preload->Is<PreloadData>() ? " preloaded" : "");
}

void InstallRecorders()
{
    GlobalCallbacks& callbacks = GlobalCallbacks::Get();
    callbacks.playerQuit.Register([] { Step("playerQuit"); });
    callbacks.shutdownBeforeCleanupAllObjects.Register([] { Step("beforeCleanupAllObjects: " + FirstScene()); });
    callbacks.shutdownAfterCleanupAllObjects.Register([] {
        Step(std::string("afterCleanupAllObjects") + (Object::GetLoadedObjectCount() == 0 ? " empty" : "") +
             (dravik_runtime_is_running() ? " managed runtime up" : ""));
    });
    // The device goes after the engine's handles on the display's buffers.
    callbacks.pluginGfxDeviceEvent.Register([](GfxDeviceEventType event) {
        if (event != kGfxDeviceEventShutdown)
            return;
        const VorlaDisplaySurfaceBase* main = MainDisplaySurface();
        Step(std::string("device shutdown") +
             (main != nullptr && main->engineColorBuffer == nullptr && main->engineDepthBuffer == nullptr
                  ? " after the render surfaces"
                  : "") +
             (VorlaIsEngineRunning() ? " engine running" : "") +
             (dravik_runtime_is_running() ? " managed runtime up" : "") +
             (GetPersistentManagerPtr() != nullptr ? " persistent manager up" : ""));
    });
}

int CountConsole(const std::regex& line)
{
    int count = 0;
    for (const LogCapture::Line& text : s_Console->Lines())
        count += std::regex_match(text.text, line);
    return count;
}

class CountingController : public VorlaAppController
{
public:
    void repaintDisplayLink() override
    {
        ++ticks;
        VorlaAppController::repaintDisplayLink();
    }
    int ticks = 0;
};

// What the process entry does, then the application for ten frames.
void RunTenFrames()
{
    shellprocesstest::StartRuntimeOnBuiltBundle();
    static LogCapture console;
    s_Console = &console;
    shellprocesstest::InstallShell();
    InstallRecorders();

    CountingController* controller = new CountingController();
    const int status = shellprocesstest::RunApplication(*controller, 10);

    const std::vector<std::string> expected = {
        "playerQuit",
        "beforeCleanupAllObjects: sharedassets0.assets root Main of 3 preloaded",
        "afterCleanupAllObjects empty managed runtime up",
        "device shutdown after the render surfaces",
        "runtimeCleanup",
    };
    ChildChecks check;
    check(status == 0, "exit status 0");
    check(controller->ticks == 10, "ten display-link frames");
    check(s_Steps == expected, "shutdown order");
    check(CountConsole(std::regex("Initialize engine version: [0-9][^\n]*\n")) == 1, "engine version once");
    check(CountConsole(std::regex("UnloadTime: [0-9]+\\.[0-9]{6} ms\n")) == 1, "unload time once");
    // The driver's extension lines (GL_KHR_no_error) are names, not errors.
    check(CountConsole(std::regex("(?!  GL_)[^\n]*(rror|failed|quitting)[^\n]*\n?")) == 0, "no error on the way");
    std::fprintf(stderr, "ticks=%d\n", controller->ticks);
    for (const std::string& step : s_Steps)
        std::fprintf(stderr, "step: %s\n", step.c_str());
    for (const LogCapture::Line& line : s_Console->Lines())
        std::fprintf(stderr, "console: %s", line.text.c_str());
    std::exit(check.failures == 0 ? 0 : 1);
}

TEST(PlayerLifeCycleDeathTest, TenFramesOnTheBuiltFolderThenTheCleanUpInItsOrder)
{
    EXPECT_EXIT(RunTenFrames(), ::testing::ExitedWithCode(0), "");
}

// Samples the engine saw while it ran, frame by frame.
class AccelerationCountingController : public VorlaAppController
{
public:
    void repaintDisplayLink() override
    {
        // Headless frames run free: give the motion queue time to deliver.
        for (int wait = 0; wait < 200 && iphone::GetAccelerationCount() == 0; ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (iphone::GetAccelerationCount() > 0)
            ++framesWithSamples;
        VorlaAppController::repaintDisplayLink();
    }
    int framesWithSamples = 0;
};

// A simulated accelerometer keeps sending across the termination; nothing it
// sends after the engine's clean-up reaches the engine, and a key from the
// platform then finds no input manager and makes none.
void RunWithInputAcrossTheTermination()
{
    shellprocesstest::PrepareProcess();
    const int space = StringToKey(core::string("space"));
    coremotion::SimulatedMotionSensors sensors;
    sensors.accelerometer = true;
    coremotion::SetSimulatedMotionSensors(sensors);
    std::atomic<bool> stop{false};
    std::thread accelerometer([&] {
        for (double t = 1.0; !stop.load(); t += 0.001)
        {
            coremotion::SimulateAccelerometerSample({{0.0, 0.0, -1.0}, t});
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });

    AccelerationCountingController* controller = new AccelerationCountingController();
    const int status = shellprocesstest::RunApplication(*controller, 10);
    // Still sending after the clean-up.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));

    ChildChecks check;
    check(status == 0, "exit status 0");
    check(controller->framesWithSamples > 0, "samples reached the running engine");
    check(iphone::GetAccelerationCount() == 0, "no sample after the clean-up");
    const Vector3f last = iphone::GetLastAcceleration();
    check(last.x == 0.0f && last.y == 0.0f && last.z == 0.0f, "no last acceleration after the clean-up");

    check(GetInputManagerPtr() == nullptr, "no input manager after the clean-up");
    const size_t objects = Object::GetLoadedObjectCount();
    VorlaSetKeyState(space, 1);
    VorlaSetJoystickPosition(1, 0, 0.5f);
    check(GetInputManagerPtr() == nullptr, "a key makes no input manager");
    check(Object::GetLoadedObjectCount() == objects, "a key makes no object");

    stop = true;
    accelerometer.join();
    std::exit(check.failures == 0 ? 0 : 1);
}

TEST(PlayerLifeCycleDeathTest, InputFromThePlatformAfterTheCleanUpGoesNowhere)
{
    EXPECT_EXIT(RunWithInputAcrossTheTermination(), ::testing::ExitedWithCode(0), "");
}
} // namespace
