/*
 * Checks both start-up stages, the collection of scene objects and the order in which clean-up
 * empties the engine. All tests but the one for CollectSceneGameObjects run their scenario in a
 * death-test child, since it changes process-wide state such as managers, callbacks and the
 * graphics device. Callbacks push text into global lists while the engine runs, and the scenario
 * compares the list with the expected sequence and passes the verdict on as exit code 0 or 1. The
 * recorded steps go to stderr first, so a failing run shows what happened.
 */
#include "Runtime/Misc/Player.h"

#include "Runtime/BaseClasses/BatchDelete.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/RuntimeInitialize.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/PlayerGfxDevice.h"
#include "Runtime/Misc/RecordingGfxDevice.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Transform/Transform.h"
#include "Tests/Runtime/GameCode/PlayerObjectTestSupport.h"
#include "Tests/Runtime/Misc/PlayerStartupTestSupport.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
#include <sys/stat.h>

namespace
{
// An empty "Data" folder in a fresh test folder.
std::string FreshDataFolder(const char* prefix)
{
    const std::string folder = MakeTestFolder(prefix);
    // These are EXPECT checks because gtest's fatal ASSERT macros return without a value and so
    // cannot stand in a function that returns a string.
    EXPECT_FALSE(folder.empty());
    const std::string data = folder + "/Data";
    EXPECT_EQ(mkdir(data.c_str(), 0700), 0);
    return data;
}

TEST(PlayerDeathTest, MissingGlobalGameManagersStopsStageOneNamingTheDataFolder)
{
    // The folder is made outside the child's statement, as its path is also part of the expected
    // message.
    const std::string data = FreshDataFolder("player-no-managers");
    // The text is searched for as a regular expression in the child's stderr, which is why
    // InitStageOneAndExit points the console there.
    EXPECT_EXIT(InitStageOneAndExit(data), testing::ExitedWithCode(1),
                "No GlobalGameManagers file was found at " + data + ", quitting player!\n");
}

// The console lines of a capture.
std::vector<std::string> ConsoleLines(const LogCapture& log)
{
    std::vector<std::string> lines;
    for (const LogCapture::Line& line : log.Lines())
        lines.push_back(line.text);
    return lines;
}

void InitGraphicsTwiceAndExit()
{
    EnsurePlayerObjectClasses();
    LogCapture log;
    InitializeEngineGraphics(false);
    // The second call must not print the version line again; the count below would then be 2 and
    // the child would exit with 1.
    InitializeEngineGraphics(false);
    const std::vector<std::string> console = ConsoleLines(log);
    const long printed = std::count_if(console.begin(), console.end(), [](const std::string& line) {
        // With a start position of 0, rfind can match only at the beginning of the line, so this
        // is a starts-with test.
        return line.rfind("Initialize engine version: ", 0) == 0;
    });
    std::exit(printed == 1 ? 0 : 1);
}

TEST(PlayerDeathTest, EngineGraphicsInitialiseOnce)
{
    EXPECT_EXIT(InitGraphicsTwiceAndExit(), testing::ExitedWithCode(0), "");
}

// The tests pass 0 for a plain object and 4 for one they call marked, the kind that the scene
// collection leaves out and the clean-up takes later.
GameObject* NewGameObject(uint32_t hideFlags)
{
    GameObject* gameObject = NewPlayerTestObject<GameObject>();
    gameObject->SetHideFlags(Object::HideFlags(hideFlags));
    return gameObject;
}

TEST(Player, CollectSceneGameObjectsLeavesOutPersistentAndMarkedObjects)
{
    EnsurePlayerObjectClasses();
    GameObject* scene = NewGameObject(0);
    GameObject* marked = NewGameObject(4);
    GameObject* persistent = NewGameObject(0);
    persistent->SetIsPersistent(true);
    dynamic_array<int32_t> ids;
    CollectSceneGameObjects(ids);
    // The list may also hold game objects from elsewhere in the process, so the test looks for its
    // own ids and does not compare the whole list.
    EXPECT_NE(std::find(ids.begin(), ids.end(), scene->GetInstanceID()), ids.end());
    EXPECT_EQ(std::find(ids.begin(), ids.end(), marked->GetInstanceID()), ids.end());
    EXPECT_EQ(std::find(ids.begin(), ids.end(), persistent->GetInstanceID()), ids.end());
    persistent->SetIsPersistent(false);
    for (GameObject* gameObject : { scene, marked, persistent })
        DestroySingleObject(gameObject);
}

// Ids outlive the objects they name, so the callbacks can ask through IDToPointer whether an
// object still exists without touching a deleted one. They are globals because the callbacks take
// no arguments.
int32_t s_MarkedID = 0;
int32_t s_PlainID = 0;
int32_t s_ManagerID = 0;
std::vector<std::string> s_Steps;

void Before() { s_Steps.push_back("before"); }
void Midway()
{
    // A suffix is added for each condition that holds. The expected text "midway plain gone marked
    // kept manager kept" means that unmarked objects went before this callback while the marked
    // object and the manager were still there.
    s_Steps.push_back(std::string("midway") + (Object::IDToPointer(s_PlainID) == nullptr ? " plain gone" : "") +
                      (Object::IDToPointer(s_MarkedID) != nullptr ? " marked kept" : "") +
                      (Object::IDToPointer(s_ManagerID) != nullptr ? " manager kept" : ""));
}
// The " empty" suffix needs a loaded object count of zero, so it covers objects whose ids were not
// kept as well.
void After() { s_Steps.push_back(std::string("after") + (Object::GetLoadedObjectCount() == 0 ? " empty" : "")); }

void CleanupEverythingAndExit()
{
    EnsurePlayerObjectClasses();
    // The three scenarios that clean up without RuntimeInitialize make this call first;
    // CleanUpAndExit, which does run RuntimeInitialize, leaves it out.
    InitializeBatchDelete();
    GlobalCallbacks& callbacks = GlobalCallbacks::Get();
    callbacks.shutdownBeforeCleanupAllObjects.Register(&Before);
    callbacks.cleanupAllObjects.Register(&Midway);
    callbacks.shutdownAfterCleanupAllObjects.Register(&After);

    // These two game objects, one plain and one marked, are not tracked by id. Only the zero count
    // in After shows that they are gone.
    NewGameObject(0);
    NewGameObject(4);
    s_PlainID = NewPlayerTestObject<TestPlayerObject>()->GetInstanceID();
    TestPlayerObject* marked = NewPlayerTestObject<TestPlayerObject>();
    marked->SetHideFlags(Object::HideFlags(4));
    s_MarkedID = marked->GetInstanceID();
    Object* manager = Object::Produce(TypeOf<TimeManager>(), TypeOf<TimeManager>(), 0, kMemManager, kCreateObjectDefault);
    // Filling the slot makes the later null check meaningful: clean-up has to delete the manager
    // and also clear the pointer to it.
    SetManagerPtrInContext(kTimeManager, manager);
    s_ManagerID = manager->GetInstanceID();

    CleanupAllObjects();
    const bool ok = s_Steps == std::vector<std::string>{ "before", "midway plain gone marked kept manager kept", "after empty" } &&
                    GetManagerPtrFromContext(kTimeManager) == nullptr;
    for (const std::string& step : s_Steps)
        std::fprintf(stderr, "%s\n", step.c_str());
    std::exit(ok ? 0 : 1);
}

TEST(PlayerDeathTest, CleanupAllObjectsDeletesMarkedObjectsAndManagersLast)
{
    EXPECT_EXIT(CleanupEverythingAndExit(), testing::ExitedWithCode(0), "");
}
} // namespace

namespace
{
// The lambdas below capture nothing, so they record into a global.
std::vector<std::string> s_Shutdown;

void CleanUpAndExit()
{
    InstallFileSystemRuntimeHooks();
    RuntimeInitialize();
    EnsurePlayerObjectClasses();
    // Created so that the null check after PlayerCleanup shows it was taken down, and not that it
    // never existed.
    InitPathNamePersistentManager();
    GlobalCallbacks& callbacks = GlobalCallbacks::Get();
    callbacks.playerQuit.Register([] { s_Shutdown.push_back("playerQuit"); });
    callbacks.shutdownBeforeCleanupAllObjects.Register([] { s_Shutdown.push_back("beforeCleanupAllObjects"); });
    callbacks.cleanupAllObjects.Register([] { s_Shutdown.push_back("cleanupAllObjectsMidway"); });
    callbacks.shutdownAfterCleanupAllObjects.Register([] { s_Shutdown.push_back("afterCleanupAllObjects"); });
    // Gives the clean-up an object to delete, so that a count of zero afterwards says something.
    NewPlayerTestObject<TestPlayerObject>();

    const bool cleaned = PlayerCleanup(true);
    // The call must report success, leave neither persistent manager nor objects behind, and have
    // run the four callbacks once each in this order, with playerQuit ahead of the object
    // clean-up.
    const bool ok = cleaned && GetPersistentManagerPtr() == nullptr && Object::GetLoadedObjectCount() == 0 &&
                    s_Shutdown == std::vector<std::string>{ "playerQuit", "beforeCleanupAllObjects",
                                                            "cleanupAllObjectsMidway", "afterCleanupAllObjects" };
    for (const std::string& step : s_Shutdown)
        std::fprintf(stderr, "%s\n", step.c_str());
    std::exit(ok ? 0 : 1);
}

TEST(PlayerDeathTest, CleanupRunsTheQuitCallbacksThenEmptiesTheObjectsAndThePersistentManager)
{
    EXPECT_EXIT(CleanUpAndExit(), testing::ExitedWithCode(0), "");
}
} // namespace

namespace
{
// Builds a hierarchy node: the game object and its transform get the same flags, so a marked node
// is marked in both. Without a parent the node is a root. A given parent must have a transform of
// its own, as that is what the new transform is attached to.
GameObject* NewGameObjectWithTransform(uint32_t hideFlags, GameObject* parent = nullptr)
{
    GameObject* gameObject = NewGameObject(hideFlags);
    gameObject->Reset();
    Transform* transform = NewPlayerTestObject<Transform>();
    transform->Reset();
    transform->SetHideFlags(Object::HideFlags(hideFlags));
    // The transform joins its game object before it is parented, so the hierarchy is linked
    // between complete nodes.
    gameObject->AddComponentInternal(transform);
    if (parent != nullptr)
        transform->SetParent(parent->QueryComponent<Transform>(), Transform::kSetParentKeepLocalPose);
    return gameObject;
}

struct Survivors
{
    int32_t plainLoose, markedRoot, markedChild, markedLoose;
};
Survivors s_Ids;
std::vector<std::string> s_Passes;

// Lists the names of the objects that still exist, in the order of the table and with single
// spaces between them. If only markedLoose is left the result is "markedLoose"; if none is left it
// is empty, which is why the last expected entry is "after: ".
std::string Alive()
{
    std::string alive;
    const std::pair<const char*, int32_t> objects[] = { { "plainLoose", s_Ids.plainLoose },
                                                        { "markedRoot", s_Ids.markedRoot },
                                                        { "markedChild", s_Ids.markedChild },
                                                        { "markedLoose", s_Ids.markedLoose } };
    for (const auto& [name, id] : objects)
    {
        if (Object::IDToPointer(id) != nullptr)
            alive += std::string(alive.empty() ? "" : " ") + name;
    }
    return alive;
}

// The first pass takes unmarked roots (a game object without a transform is
// one); the second the marked hierarchies; a marked game object without a
// transform is left to the plain deletion after the midway callbacks.
void CleanupMarkedGameObjectsAndExit()
{
    EnsurePlayerObjectClasses();
    InitializeBatchDelete();
    s_Ids.plainLoose = NewGameObject(0)->GetInstanceID();
    GameObject* markedRoot = NewGameObjectWithTransform(4);
    s_Ids.markedRoot = markedRoot->GetInstanceID();
    s_Ids.markedChild = NewGameObjectWithTransform(4, markedRoot)->GetInstanceID();
    s_Ids.markedLoose = NewGameObject(4)->GetInstanceID();

    GlobalCallbacks& callbacks = GlobalCallbacks::Get();
    callbacks.shutdownBeforeCleanupAllObjects.Register([] { s_Passes.push_back("before: " + Alive()); });
    // Starts from the current hooks and replaces one, so that the others stay as they were.
    PlayerStartupHooks hooks = GetPlayerStartupHooks();
    hooks.willDestroyScriptBehaviours = [] { s_Passes.push_back("after the passes: " + Alive()); };
    SetPlayerStartupHooks(hooks);
    callbacks.cleanupAllObjects.Register([] { s_Passes.push_back("midway: " + Alive()); });
    callbacks.shutdownAfterCleanupAllObjects.Register([] { s_Passes.push_back("after: " + Alive()); });

    CleanupAllObjects();
    // Both passes fall between the first two snapshots. The first takes plainLoose, the second
    // markedRoot with markedChild, so markedLoose alone is seen by the hook and by the midway
    // callback, and nothing is left at the end.
    const std::vector<std::string> expected = { "before: plainLoose markedRoot markedChild markedLoose",
                                                "after the passes: markedLoose", "midway: markedLoose", "after: " };
    for (const std::string& pass : s_Passes)
        std::fprintf(stderr, "%s\n", pass.c_str());
    std::exit(s_Passes == expected ? 0 : 1);
}

TEST(PlayerDeathTest, CleanupAllObjectsTakesMarkedHierarchiesInTheSecondPass)
{
    EXPECT_EXIT(CleanupMarkedGameObjectsAndExit(), testing::ExitedWithCode(0), "");
}
} // namespace

namespace
{
// A recording device that gives a reason for not being supported; the same text is expected after
// the semicolon of the console line.
class UnsupportedGpu : public RecordingGfxDevice
{
public:
    core::string CheckGPUSupported() override { return core::string("no shader model 3"); }
};

// Stage two stops at the GPU check with the device's reason and loads no
// global managers.
void InitGraphicsOnUnsupportedGpuAndExit()
{
    EnsurePlayerObjectClasses();
    UnsupportedGpu device;
    SetPlayerGfxDevice(&device);
    LogCapture log;
    const bool ok = PlayerInitEngineGraphics(false);
    const std::vector<std::string> console = ConsoleLines(log);
    // The device is a local of this function, so the global pointer to it is withdrawn once the
    // stage has returned.
    SetPlayerGfxDevice(nullptr);
    for (const std::string& line : console)
        std::fprintf(stderr, "console: %s", line.c_str());
    // The emptiness test must come before back(), which is undefined on an empty vector. Taking
    // the last line also requires that nothing was logged after the stop, and the null time
    // manager stands for the global managers that were not loaded.
    const bool stopped = !ok && !console.empty() &&
                         console.back() == "PlayerInitEngineGraphics: GPU not supported; no shader model 3\n" &&
                         GetManagerPtrFromContext(kTimeManager) == nullptr;
    std::exit(stopped ? 0 : 1);
}

TEST(PlayerDeathTest, UnsupportedGpuStopsStageTwoWithTheReason)
{
    EXPECT_EXIT(InitGraphicsOnUnsupportedGpuAndExit(), testing::ExitedWithCode(0), "");
}
} // namespace

namespace
{
// The engine clean-up waits for the device's render jobs, then lets it finish rendering.
void CleanupEngineOnRecordingDeviceAndExit()
{
    EnsurePlayerObjectClasses();
    InitializeBatchDelete();
    RecordingGfxDevice device;
    SetPlayerGfxDevice(&device);
    CleanupEngine();
    SetPlayerGfxDevice(nullptr);
    const dynamic_array<core::string>& record = device.GetRecord();
    for (const core::string& entry : record)
        std::fprintf(stderr, "%s\n", entry.c_str());
    // The size is compared first, which keeps the indexing within the record and also rules out
    // any further recorded call.
    const bool ok = record.size() == 2 && record[0] == "WaitForAllRenderJobsToComplete" && record[1] == "FinishRendering";
    std::exit(ok ? 0 : 1);
}

TEST(PlayerDeathTest, CleanupEngineWaitsForRenderJobsThenFinishesRendering)
{
    EXPECT_EXIT(CleanupEngineOnRecordingDeviceAndExit(), testing::ExitedWithCode(0), "");
}
} // namespace
