// The player's whole life on the data folder the build writes: the start-up
// stages, the first scene, frames, and the clean-up in its order.
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/RuntimeInitialize.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/PlayerGfxDevice.h"
#include "Runtime/Misc/PlayerGraphicsHooks.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/RecordingGfxDevice.h"
#include "Runtime/PreloadManager/PreloadData.h"
#include "Runtime/SceneManager/LoadSceneOperation.h"
#include "Runtime/SceneManager/SceneManager.h"
#include "Runtime/SceneManager/VorlaScene.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"
#include "Tests/Support/ChildChecks.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace
{
// BootRunAndQuit takes everything before the last slash as the application folder, so this path
// needs a slash before the data folder's name and none after it.
const std::string kData = VORLA_BUILT_PLAYER_DATA;

// The console of the booted player, kept for the child's life.
LogCapture* s_Console = nullptr;
// Filled in call order by the shutdown callbacks and hooks, then compared as a whole with the
// expected list, so a missing, repeated or swapped step fails the run.
std::vector<std::string> s_Steps;
// A failed check does not stop the boot. It is counted, and the count decides the exit code of the
// child, so one run can report several failures.
ChildChecks Check;

// A transform without a game object gives an empty name, so the root and child checks fail on the
// comparison instead of following a null pointer.
std::string Name(Transform& transform)
{
    return transform.GetGameObjectPtr() != nullptr ? transform.GetGameObjectPtr()->GetName() : "";
}

int CountConsole(const char* prefix)
{
    int count = 0;
    // rfind with start position 0 can only match at the very beginning, so a line that merely
    // contains the prefix further on adds nothing.
    for (const LogCapture::Line& line : s_Console->Lines())
        count += line.text.rfind(prefix, 0) == 0;
    return count;
}

// The shutdown recorders ask this at different moments to tell whether the scene's game objects
// have been destroyed yet.
bool SceneObjectsExist()
{
    dynamic_array<int32_t> ids(kMemTempAlloc);
    CollectSceneGameObjects(ids);
    return !ids.empty();
}

void Step(const std::string& name)
{
    s_Steps.push_back(name);
}

// Each recorder adds a suffix to its step only when the expected state holds at that moment.
// Comparing the strings therefore checks the order of the steps and the state at each of them
// together. The lambdas capture nothing and report through s_Steps.
void InstallShutdownRecorders()
{
    GlobalCallbacks& callbacks = GlobalCallbacks::Get();
    callbacks.playerQuit.Register([] {
        const InputManager* input = GetInputManagerPtr();
        Step(std::string("playerQuit") + (input != nullptr && input->ShouldQuit() ? " after the quit request" : ""));
    });
    callbacks.shutdownBeforeCleanupAllObjects.Register(
        [] { Step(std::string("beforeCleanupAllObjects") + (SceneObjectsExist() ? " with the scene" : "")); });
    callbacks.cleanupAllObjects.Register([] {
        Step(std::string("cleanupAllObjectsMidway") + (SceneObjectsExist() ? "" : " scene gone") +
             (GetManagerPtrFromContext(kPlayerSettings) != nullptr ? " settings kept" : ""));
    });
    callbacks.shutdownAfterCleanupAllObjects.Register(
        [] { Step(std::string("afterCleanupAllObjects") + (Object::GetLoadedObjectCount() == 0 ? " empty" : "")); });
    // The current hooks are read, two are replaced and the set is written back, so the shader pass
    // context and global property hooks from the boot stay installed.
    PlayerGraphicsHooks graphics = GetPlayerGraphicsHooks();
    graphics.releaseSkyboxVertexBuffers = [] { Step("releaseSkyboxVertexBuffers"); };
    graphics.cleanupShaders = [] { Step("cleanupShaders"); };
    SetPlayerGraphicsHooks(graphics);
    // The startup hooks are changed the same way: only cleanupManagedRuntime is replaced, and the
    // others keep the values they had.
    PlayerStartupHooks startup = GetPlayerStartupHooks();
    startup.cleanupManagedRuntime = [] {
        Step(std::string("cleanupManagedRuntime") +
             (GetPersistentManagerPtr() == nullptr ? " after the persistent manager" : ""));
    };
    SetPlayerStartupHooks(startup);
}

// Frames as the entry runs them.
void RunFrames(int count)
{
    for (int frame = 0; frame < count; ++frame)
    {
        // Set again before every pass, because BootRunAndQuit expects ten passes to give ten
        // BeginFrame records.
        SetNeedToPerformRendering(true);
        PlayerLoop();
    }
}

// Asynchronously, the entry holds scene activation while the splash shows,
// then lets the load finish within the frames.
void LoadFirstScene(bool async)
{
    if (!async)
    {
        // The synchronous load hands back no operation, so there is nothing to wait for or
        // release.
        Check(PlayerLoadFirstScene(false) == nullptr, "synchronous first scene");
        return;
    }
    LoadSceneOperation* operation = PlayerLoadFirstScene(true);
    if (!Check(operation != nullptr, "an operation for the asynchronous first scene"))
        return;
    // Activation has to be forbidden before the first frame runs, or the load could complete
    // during the three frames that are meant to show it waiting.
    operation->SetAllowSceneActivation(false);
    RunFrames(3);
    Check(!operation->IsDone() && CountConsole("UnloadTime: ") == 0, "held while activation is not allowed");
    operation->SetAllowSceneActivation(true);
    // The limit of 500 frames turns a load that never completes into a failed check instead of a
    // hanging child, and the sleep gives other threads time to make progress between frames.
    for (int frame = 0; frame < 500 && !operation->IsDone(); ++frame)
    {
        RunFrames(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    Check(operation->IsDone(), "asynchronous first scene done");
    // The caller holds a reference to the operation and gives it back only after the last IsDone
    // call.
    operation->Release();
}

// Meant for the child process of a death test: it boots process-wide engine state and ends in
// std::exit, so it does not return to its caller.
void BootRunAndQuit(bool async)
{
    // Static, because s_Console keeps pointing at it until the process ends, and created before
    // the first engine call so that start-up lines are captured too.
    static LogCapture console;
    s_Console = &console;
    InstallFileSystemRuntimeHooks();
    RuntimeInitialize();
    const core::string data(kData.c_str());
    // For data at "/out/Game_Data" the application folder becomes "/out".
    const core::string application(kData.substr(0, kData.rfind('/')).c_str());

    Check(PlayerInitEngineNoGraphics(data, application), "stage one");
    for (int slot : { kPlayerSettings, kInputManager, kBuildSettings, kGraphicsSettings, kQualitySettings,
                      kRuntimeInitializeOnLoadManager })
        Check(GetManagerPtrFromContext(slot) != nullptr, "settings slot " + std::to_string(slot) + " after stage one");
    // Stage one runs without a device. The device and the graphics hooks are put in place before
    // stage two, and the device is static because the engine keeps using it through clean-up.
    static RecordingGfxDevice recording;
    SetPlayerGfxDevice(&recording);
    PlayerGraphicsHooks graphics = {};
    // The cameras of the first scene render with the shared pass context, as in the player.
    graphics.initializeShaders = &ShaderPassContextInitialize;
    graphics.cleanupShaderPassContext = &ShaderPassContextCleanup;
    // Installed before any frame runs, yet the expected list holds a single call with -1, so a
    // call during the load or the frames would also fail the order check.
    graphics.updateGlobalShaderProperties = [](float time) {
        Step("updateGlobalShaderProperties(" + std::to_string(int(time)) + ")");
    };
    SetPlayerGraphicsHooks(graphics);
    Check(PlayerInitEngineGraphics(false), "stage two");
    for (int slot : { kTagManager, kTimeManager, kDelayedCallManager })
        Check(GetManagerPtrFromContext(slot) != nullptr, "global slot " + std::to_string(slot) + " after stage two");
    // IDToPointer finds only objects that are already loaded, so a result here shows that the boot
    // itself loaded the object with file ID 1.
    Object* globalPreload = Object::IDToPointer(
        GetPersistentManager().GetInstanceIDFromPathAndFileID(core::string("globalgamemanagers.assets"), 1));
    Check(globalPreload != nullptr && globalPreload->Is<PreloadData>(), "global assets' preload data loaded");

    // The built-in resources answer from the data folder's file.
    const core::string resources(BuiltinResourceManager::kResourcePath);
    Check(GetPersistentManager().RemapToAbsolutePath(resources) == data + "/vorla default resources",
          "built-in resources remapped to " + std::string(GetPersistentManager().RemapToAbsolutePath(resources).c_str()));
    Check(GetPersistentManager().LoadFileCompletely(resources) == 0, "built-in resources file opens");

    LoadFirstScene(async);
    VorlaScene* scene = GetSceneManager().GetActiveScene();
    Check(scene != nullptr, "an active scene");
    if (scene != nullptr)
    {
        Check(scene->GetSharedAssetsPath() == "sharedassets0.assets",
              "shared assets " + std::string(scene->GetSharedAssetsPath().c_str()));
        // Main, the canvas tree's "Canvas", the meter plug-in's
        // "BleMeterPlugin#" (its script component needs the scripting layer,
        // which this test does not start) and the world-space canvas.
        Check(scene->GetRootCount() == 4, "four roots, not " + std::to_string(scene->GetRootCount()));
        Transform* root = scene->GetFirstRoot();
        Check(root != nullptr && Name(*root) == "Main" && root->GetChildrenCount() == 2, "root Main with two children");
        // The children are indexed only when there are exactly two, so a shorter tree fails the
        // check above without reading past its end.
        if (root != nullptr && root->GetChildrenCount() == 2)
            Check(Name(root->GetChild(0)) == "Left" && Name(root->GetChild(1)) == "Right", "children Left and Right");
    }
    Object* scenePreload = Object::IDToPointer(
        GetPersistentManager().GetInstanceIDFromPathAndFileID(core::string("sharedassets0.assets"), 1));
    Check(scenePreload != nullptr && scenePreload->Is<PreloadData>(), "shared assets' preload data loaded");
    Check(CountConsole("Initialize engine version: ") == 1, "engine version printed once");
    Check(CountConsole("UnloadTime: ") == 1, "unload time printed once");

    RecordingGfxDevice& device = static_cast<RecordingGfxDevice&>(GetPlayerGfxDevice());
    // Drops what was recorded while the scene loaded. The asynchronous path runs a varying number
    // of frames there, and the count below must cover just the ten that follow.
    device.ClearRecord();
    RunFrames(10);
    Check(device.RecordOf("BeginFrame").size() == 10, "ten frames drawn");
    Check(device.GetPresentCount() >= 9, "frames presented");

    InstallShutdownRecorders();
    Check(PlayerCleanup(true), "clean-up");
    // The device stays set throughout PlayerCleanup, whose steps include the graphics hooks, and
    // is detached only afterwards.
    SetPlayerGfxDevice(nullptr);
    RuntimeCleanup();

    const std::vector<std::string> expected = {
        "updateGlobalShaderProperties(-1)",
        "playerQuit after the quit request",
        "beforeCleanupAllObjects with the scene",
        "cleanupAllObjectsMidway scene gone settings kept",
        "afterCleanupAllObjects empty",
        "releaseSkyboxVertexBuffers",
        "cleanupShaders",
        "cleanupManagedRuntime after the persistent manager",
    };
    Check(s_Steps == expected, "shutdown order");
    // The steps and the console go to stderr, which the parent prints when the death test fails.
    for (const std::string& step : s_Steps)
        std::fprintf(stderr, "%s\n", step.c_str());
    for (const LogCapture::Line& line : s_Console->Lines())
        std::fprintf(stderr, "console: %s", line.text.c_str());
    std::exit(Check.failures == 0 ? 0 : 1);
}

// The child process keeps the boot's global state and its exit away from the other tests. Google
// Test runs suites whose names end in DeathTest ahead of the rest.
TEST(FirstBootDeathTest, BuiltDataBootsLoadsTheFirstSceneRunsFramesAndCleansUpInOrder)
{
    EXPECT_EXIT(BootRunAndQuit(false), testing::ExitedWithCode(0), "");
}

TEST(FirstBootDeathTest, AsynchronousFirstSceneWaitsForActivationThenLoadsWithinTheFrames)
{
    EXPECT_EXIT(BootRunAndQuit(true), testing::ExitedWithCode(0), "");
}
} // namespace
