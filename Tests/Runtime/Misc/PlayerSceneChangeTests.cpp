/*
 * Tests the two halves of a scene change: UnloadGameScene, which clears the old world, and
 * CleanupAfterLoad, which finishes a load. Callbacks add lines to s_Events, so their order can be
 * compared. Destroyed objects are looked up by instance ID, which stays usable when the pointer
 * does not. The fixture gives each test a new scene manager and batch deletion, both of which are
 * process-wide.
 */
#include "Runtime/Misc/Player.h"

#include "Runtime/BaseClasses/BatchDelete.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Logging/RepeatingLogMessage.h"
#include "Runtime/Misc/DelayedCallManager.h"
#include "Runtime/Misc/RecordingGfxDevice.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/SceneManager/SceneManager.h"
#include "Tests/Runtime/GameCode/PlayerObjectTestSupport.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
std::vector<std::string> s_Events;
void OnDidDestroyWorld() { s_Events.push_back("didDestroyWorld"); }
void OnCleanupAfterLoad() { s_Events.push_back("cleanupAfterLoad"); }
void OnSceneUnloaded(int32_t handle) { s_Events.push_back("unloaded " + std::to_string(handle)); }
// Delayed call that only leaves its mark in s_Events, to be compared with the cleanupAfterLoad
// entry.
int AfterLoadCall(Object*, void*)
{
    s_Events.push_back("delayed after load");
    return 0;
}

class PlayerSceneChangeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsurePlayerObjectClasses();
        InitializeBatchDelete();
        // Destroying before initializing replaces the current manager, so scenes from earlier
        // tests cannot affect the counts.
        StaticDestroyRuntimeSceneManager();
        StaticInitializeRuntimeSceneManager();
        s_Events.clear();
    }
    void TearDown() override
    {
        // Leaves a new manager for whatever runs next. Batch deletion is closed last, in the
        // reverse order of SetUp.
        StaticDestroyRuntimeSceneManager();
        StaticInitializeRuntimeSceneManager();
        CleanupBatchDelete();
    }

    // Creates an object with the given name, placed under the parent's Transform if there is one.
    static GameObject* Make(const char* name, GameObject* parent = nullptr)
    {
        return NewPlayerTestGameObject(name, parent != nullptr ? parent->QueryComponent<Transform>() : nullptr);
    }
};
} // namespace

TEST_F(PlayerSceneChangeTest, UnloadGameSceneDestroysHierarchiesAndForgetsScenesButKeepsMarkedObjects)
{
    RuntimeSceneManager& scenes = GetSceneManager();
    scenes.PrepareNewBootstrapScene();
    VorlaScene* scene = scenes.GetActiveScene();
    // The handle and the IDs are read now because the scene and objects are gone after the unload.
    const int32_t handle = scene->GetHandle();
    GameObject* root = Make("Root");
    VorlaScene::AddRootToScene(*scene, *root->QueryComponent<Transform>());
    const int32_t rootID = root->GetInstanceID();
    const int32_t childID = Make("Child", root)->GetInstanceID();
    // Belongs to no scene and has no transform, so a search through scene roots alone would miss
    // it.
    const int32_t looseID = NewPlayerTestObject<GameObject>()->GetInstanceID();
    // As the DontDestroyOnLoad objects are marked during a single load: the root and all it holds.
    GameObject* marked = Make("Marked");
    GameObject* markedChild = Make("MarkedChild", marked);
    // The flag is set on the child as well as on its root, so both carry the mark themselves.
    for (GameObject* go : {marked, markedChild})
        go->SetHideFlags(Object::kDontSaveInEditor);
    const int32_t markedChildID = markedChild->GetInstanceID();

    GlobalCallbacks::Get().didDestroyWorld.Register(&OnDidDestroyWorld);
    RuntimeSceneManager::GetSceneWasUnloadedCallbacks().Register(&OnSceneUnloaded);
    LogCapture log;
    UnloadGameScene();
    // The callback lists are global, so the test takes its functions out again before checking.
    RuntimeSceneManager::GetSceneWasUnloadedCallbacks().Unregister(&OnSceneUnloaded);
    GlobalCallbacks::Get().didDestroyWorld.Unregister(&OnDidDestroyWorld);

    // A game object without a transform counts as a root.
    for (int32_t id : {rootID, childID, looseID})
        EXPECT_EQ(nullptr, Object::IDToPointer(id)) << id;
    EXPECT_EQ(marked, Object::IDToPointer(marked->GetInstanceID()));
    EXPECT_EQ(markedChild, Object::IDToPointer(markedChildID));
    EXPECT_EQ(0, scenes.GetSceneCount());
    EXPECT_EQ(nullptr, scenes.GetActiveScene());
    // The scene reports its unloading first, and the world is reported destroyed after that.
    EXPECT_EQ((std::vector<std::string>{"unloaded " + std::to_string(handle), "didDestroyWorld"}), s_Events);
    EXPECT_EQ(1u, log.Count("UnloadTime: "));
    EXPECT_TRUE(log.Contains(" ms\n"));
    EXPECT_FALSE(log.Contains("multiple times")) << log.Text();
    // The unload spared these objects, so the test has to remove them itself.
    DestroyObjectHighLevel(marked);
}

// Both entries go to one list, so the comparison fails if the delayed call runs before the
// callback, twice or not at all.
TEST_F(PlayerSceneChangeTest, CleanupAfterLoadRunsItsCallbacksThenTheAfterLoadDelayedCalls)
{
    TimeManager* time = NewPlayerTestObject<TimeManager>();
    time->Reset();
    SetManagerPtrInContext(kTimeManager, time);
    DelayedCallManager* delayed = NewPlayerTestObject<DelayedCallManager>();
    SetManagerPtrInContext(kDelayedCallManager, delayed);
    Object* owner = NewPlayerTestObject<TestPlayerObject>();
    // Queued for the after-load point, so CleanupAfterLoad is what sets it off here.
    CallDelayed(&AfterLoadCall, PPtr<Object>(owner->GetInstanceID()), -1.0f, nullptr, 0.0f, nullptr,
                DelayedCallManager::kDelayedAfterLoad);
    GlobalCallbacks::Get().cleanupAfterLoad.Register(&OnCleanupAfterLoad);
    CleanupAfterLoad();
    GlobalCallbacks::Get().cleanupAfterLoad.Unregister(&OnCleanupAfterLoad);
    EXPECT_EQ((std::vector<std::string>{"cleanupAfterLoad", "delayed after load"}), s_Events);
    // Both managers leave the context before they are destroyed, so it does not keep pointers to
    // dead objects.
    SetManagerPtrInContext(kDelayedCallManager, nullptr);
    SetManagerPtrInContext(kTimeManager, nullptr);
    DestroySingleObject(owner);
    DestroySingleObject(delayed);
    DestroySingleObject(time);
}

// The first message is logged and its repeat is held back. CleanupAfterLoad forgets the repeat, so
// the third call logs again, which makes 2 in the captured text.
TEST_F(PlayerSceneChangeTest, CleanupAfterLoadInvalidatesTheDeviceStateAndLetsRepeatedMessagesLogAgain)
{
    EnsurePlayerObjectClasses();
    RecordingGfxDevice device;
    SetPlayerGfxDevice(&device);
    LogCapture log;
    const core::string text("after-load repeated message");
    LogRepeatingStringWithFlags(text, 0x200, 1);
    LogRepeatingStringWithFlags(text, 0x200, 1);
    CleanupAfterLoad();
    LogRepeatingStringWithFlags(text, 0x200, 1);
    // The device is local to this test and must not stay registered after it.
    SetPlayerGfxDevice(nullptr);
    EXPECT_EQ(2u, log.Count(text.c_str()));
    EXPECT_EQ(1u, device.RecordOf("InvalidateState").size());
}

namespace
{
// Notes whether the scene's root still existed when the render jobs were waited for.
class WaitWatchingDevice : public RecordingGfxDevice
{
public:
    int32_t watchedID = 0;
    bool existedAtWait = false;
    int waits = 0;
    void WaitForAllRenderJobsToComplete() override
    {
        // Calls the base first, so the wait still behaves as in the recording device.
        RecordingGfxDevice::WaitForAllRenderJobsToComplete();
        // The lookup happens during the wait itself; after UnloadGameScene it could no longer tell
        // which came first.
        existedAtWait = Object::IDToPointer(watchedID) != nullptr;
        ++waits;
    }
};
} // namespace

// Render jobs may still use scene objects, so the wait has to come first. The root must exist
// during the single wait and be gone afterwards.
TEST_F(PlayerSceneChangeTest, UnloadGameSceneWaitsForRenderJobsBeforeDestroyingAnything)
{
    RuntimeSceneManager& scenes = GetSceneManager();
    scenes.PrepareNewBootstrapScene();
    GameObject* root = Make("Root");
    VorlaScene::AddRootToScene(*scenes.GetActiveScene(), *root->QueryComponent<Transform>());
    WaitWatchingDevice device;
    // Set before the device is registered, so a wait cannot look up the wrong ID.
    device.watchedID = root->GetInstanceID();
    SetPlayerGfxDevice(&device);
    LogCapture log;
    UnloadGameScene();
    SetPlayerGfxDevice(nullptr);
    EXPECT_EQ(1, device.waits);
    EXPECT_TRUE(device.existedAtWait);
    EXPECT_EQ(nullptr, Object::IDToPointer(device.watchedID));
}
