// The player's whole life as the process entry drives it on the data folder
// the build writes: launch, the first scene, ten display-link frames, then
// resign, background and terminate with the engine's clean-up in its order.
#include "Classes/EngineEntryPoints.h"
#include "Classes/UI/Keyboard.h"
#include "Classes/UI/RenderingViewSetup.h"
#include "Classes/UI/VorlaAppController+ViewHandling.h"
#include "Classes/VorlaAppController.h"
#include "Classes/iPhone_Sensors.h"
#include "Platform/ManagedRuntime/DravikRuntime.h"
#include "Platform/UIKit/UIApplication.h"
#include "PlatformDependent/iPhonePlayer/DeviceInfo.h"
#include "PlatformDependent/iPhonePlayer/PlayerPrefs.h"
#include "PlatformDependent/iPhonePlayer/ShellPaths.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Misc/PlayerGfxDevice.h"
#include "Runtime/PreloadManager/PreloadData.h"
#include "Runtime/SceneManager/SceneManager.h"
#include "Runtime/SceneManager/VorlaScene.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/VirtualFileSystem/ShellFolders.h"

#include "Tests/Classes/ShellProcessTestSupport.h"
#include "Tests/Support/ChildChecks.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

namespace
{
std::vector<std::string> s_Steps;
std::vector<std::string> s_Console;

void Step(const std::string& step)
{
    s_Steps.push_back(step);
}

bool CaptureConsole(LogType, const char* format, va_list args)
{
    char buffer[1024];
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    s_Console.push_back(buffer);
    return false;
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
    EngineEntryHooks hooks = GetEngineEntryHooks();
    hooks.destroyRenderSurfaces = [] {
        Step(std::string("destroyRenderSurfaces") + (IsGfxDevice() ? " with the device" : "") +
             (VorlaIsEngineRunning() ? " engine running" : "") +
             (dravik_runtime_is_running() ? " managed runtime up" : "") +
             (GetPersistentManagerPtr() != nullptr ? " persistent manager up" : ""));
    };
    SetEngineEntryHooks(hooks);
}

int CountConsole(const std::regex& line)
{
    int count = 0;
    for (const std::string& text : s_Console)
        count += std::regex_match(text, line);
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
    SetLogEntryHandler(&CaptureConsole);
    shellprocesstest::InstallShell();
    InstallRecorders();

    CountingController* controller = new CountingController();
    const int status = shellprocesstest::RunApplication(*controller, 10);

    const std::vector<std::string> expected = {
        "playerQuit",
        "beforeCleanupAllObjects: sharedassets0.assets root Main of 1 preloaded",
        "afterCleanupAllObjects empty managed runtime up",
        "destroyRenderSurfaces with the device",
        "runtimeCleanup",
    };
    ChildChecks check;
    check(status == 0, "exit status 0");
    check(controller->ticks == 10, "ten display-link frames");
    check(s_Steps == expected, "shutdown order");
    check(CountConsole(std::regex("Initialize engine version: [0-9][^\n]*\n")) == 1, "engine version once");
    check(CountConsole(std::regex("UnloadTime: [0-9]+\\.[0-9]{6} ms\n")) == 1, "unload time once");
    check(CountConsole(std::regex("[^\n]*(rror|failed|quitting)[^\n]*\n?")) == 0, "no error on the way");
    std::fprintf(stderr, "ticks=%d\n", controller->ticks);
    for (const std::string& step : s_Steps)
        std::fprintf(stderr, "step: %s\n", step.c_str());
    for (const std::string& line : s_Console)
        std::fprintf(stderr, "console: %s", line.c_str());
    std::exit(check.failures == 0 ? 0 : 1);
}

TEST(PlayerLifeCycleDeathTest, TenFramesOnTheBuiltFolderThenTheCleanUpInItsOrder)
{
    EXPECT_EXIT(RunTenFrames(), ::testing::ExitedWithCode(0), "");
}
} // namespace
