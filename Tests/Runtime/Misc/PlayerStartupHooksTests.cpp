/*
 * Brings the engine up and down in death-test child processes and judges the order of events by
 * the exit code. A scenario function installs recorders, runs the start-up and clean-up calls,
 * prints what was recorded to stderr and exits with 0 on an exact match, else 1. The hooks,
 * callbacks and step list are globals that the child changes, and they stay out of the parent
 * because the child is a process of its own.
 */
#include "Runtime/Misc/Player.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/RuntimeInitialize.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Misc/PlayerDisplayManager.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"
#include "Runtime/PreloadManager/PreloadData.h"
#include "Tests/Runtime/GameCode/PlayerObjectTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
std::vector<std::string> s_Steps;
int32_t s_SceneObject = 0;

void Step(const std::string& name)
{
    s_Steps.push_back(name);
}

// The script managers come up with the engine and go after the objects; the
// script behaviours hear of their destruction once the scene hierarchies are
// gone and before the remaining objects are deleted.
void ScriptManagersAroundTheEngineAndExit()
{
    InstallFileSystemRuntimeHooks();
    RuntimeInitialize();
    PlayerStartupHooks hooks = {};
    hooks.initializeScriptManagers = [] { Step("initializeScriptManagers"); };
    hooks.cleanupScriptManagers = [] { Step("cleanupScriptManagers"); };
    hooks.willDestroyScriptBehaviours = [] {
        // The suffixes turn the object state at the moment of the call into text. With the game
        // object deleted and the PreloadData still loaded, the step reads
        // "willDestroyScriptBehaviours scene gone objects kept".
        Step(std::string("willDestroyScriptBehaviours") +
             (Object::IDToPointer(s_SceneObject) == nullptr ? " scene gone" : "") +
             (Object::GetLoadedObjectCount() > 0 ? " objects kept" : ""));
    };
    // Set before the engine starts, since initializeScriptManagers is expected as the first step.
    SetPlayerStartupHooks(hooks);
    GlobalCallbacks::Get().cleanupAllObjects.Register([] { Step("cleanupAllObjectsMidway"); });

    InitializeEngineNoGraphics();
    // The id is kept instead of the pointer, because the hook asks about the object after it has
    // been deleted.
    s_SceneObject = NewPlayerTestObject<GameObject>()->GetInstanceID();
    NewPlayerTestObject<PreloadData>();
    CleanupEngine();
    for (const std::string& step : s_Steps)
        std::fprintf(stderr, "%s\n", step.c_str());
    std::exit(s_Steps == std::vector<std::string>{ "initializeScriptManagers",
                                                   "willDestroyScriptBehaviours scene gone objects kept",
                                                   "cleanupAllObjectsMidway", "cleanupScriptManagers" }
                  ? 0
                  : 1);
}

TEST(PlayerStartupHooksDeathTest, ScriptManagersComeUpWithTheEngineAndGoAfterTheObjects)
{
    EXPECT_EXIT(ScriptManagersAroundTheEngineAndExit(), testing::ExitedWithCode(0), "");
}

// The display manager is initialised once, in the first stage, once the
// screen manager exists.
struct RecordingDisplays : PlayerDisplayManager
{
    bool Initialize() override
    {
        // The text depends on the screen manager at the time of the call, so one entry shows both
        // that the call came and that it came late enough.
        calls.push_back(GetScreenManagerPtr() != nullptr ? "Initialize with screen manager" : "Initialize");
        return true;
    }
    std::vector<std::string> calls;
};

void DisplayManagerInitialisedInStageOneAndExit()
{
    InstallFileSystemRuntimeHooks();
    RuntimeInitialize();
    RecordingDisplays displays;
    SetPlayerDisplayManager(&displays);
    InitializeEngineNoGraphics();
    // Copied before the clean-up, so the last comparison also shows that CleanupEngine adds no
    // second Initialize call.
    const std::vector<std::string> inStageOne = displays.calls;
    CleanupEngine();
    for (const std::string& call : displays.calls)
        std::fprintf(stderr, "%s\n", call.c_str());
    SetPlayerDisplayManager(nullptr);
    std::exit(inStageOne == std::vector<std::string>{"Initialize with screen manager"} && displays.calls == inStageOne
                  ? 0
                  : 1);
}

TEST(PlayerStartupHooksDeathTest, DisplayManagerIsInitialisedOnceInStageOne)
{
    EXPECT_EXIT(DisplayManagerInitialisedInStageOneAndExit(), testing::ExitedWithCode(0), "");
}
} // namespace
