/*
 * Drives the pause state, focus, low memory and quit notifications of the player and checks their
 * effects. Audio, director and script effects arrive as lines in g_FrameLog, and the pause
 * callbacks in a list of their own, so tests compare both content and order. Pause requests take
 * effect only while build settings are in the manager context, which the fixture therefore
 * provides. The message test runs in a child process and reports through its exit code.
 */
#include "Runtime/Misc/PlayerPause.h"

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/SceneManager/SceneManager.h"
#include "Runtime/SceneManager/VorlaScene.h"
#include "Tests/Runtime/GameCode/PlayerObjectTestSupport.h"
#include "Tests/Runtime/Input/LoadedInputManager.h"
#include "Tests/Runtime/Misc/PlayerFrameTestSupport.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
typedef std::vector<std::string> Strings;

// Values passed to playerPauseChanged in order of arrival: true for paused, false for running
// again.
std::vector<bool> s_PauseCallbacks;
void RecordPause(bool paused) { s_PauseCallbacks.push_back(paused); }

// Adds an input manager, build settings and a pause callback to the frame fixture. The base is set
// up first and torn down last, because the steps here build on it.
class PlayerPauseTest : public PlayerFrameTest
{
protected:
    // Input goes to a loaded manager, as in the running player.
    LoadedInputManager m_Input;

    void SetUp() override
    {
        PlayerFrameTest::SetUp();
        EnsurePlayerObjectClasses();
        // SetPlayerPause does nothing without build settings in the context, as
        // IgnoredWithoutBuildSettings shows, so each test gets its own.
        m_Settings = static_cast<BuildSettings*>(
            Object::Produce(TypeOf<BuildSettings>(), TypeOf<BuildSettings>(), 0, kMemManager, kCreateObjectDefault));
        SetManagerPtrInContext(kBuildSettings, m_Settings);
        s_PauseCallbacks.clear();
        GlobalCallbacks::Get().playerPauseChanged.Register(&RecordPause);
    }
    void TearDown() override
    {
        // Must come before the settings are destroyed, since the request needs them. It keeps a
        // paused state from reaching the next test, and false keeps the callbacks quiet.
        SetPlayerPause(kPlayerRunning, false);
        GlobalCallbacks::Get().playerPauseChanged.Unregister(&RecordPause);
        DestroySingleObject(m_Settings);
        PlayerFrameTest::TearDown();
    }

    BuildSettings* m_Settings = nullptr;
};

TEST_F(PlayerPauseTest, PausingWhilePausedChangesNothingAndResumingResetsInput)
{
    // Set to true first, so that the check below shows pausing has cleared it.
    GetScreenManagerPtr()->SetCursorInsideWindow(true);
    SetPlayerPause(kPlayerPaused);
    EXPECT_EQ(GetPlayerPause(), kPlayerPaused);
    EXPECT_EQ(g_FrameLog, (Strings{ "audioPause 1", "directorPause 1" }));
    EXPECT_FALSE(GetScreenManagerPtr()->GetCursorInsideWindow());

    g_FrameLog.clear();
    // Once paused, neither going back to pausing nor pausing again has an effect: the state stays
    // kPlayerPaused and nothing is logged.
    SetPlayerPause(kPlayerPausing);
    SetPlayerPause(kPlayerPaused);
    EXPECT_EQ(GetPlayerPause(), kPlayerPaused);
    EXPECT_TRUE(g_FrameLog.empty());

    SetPlayerPause(kPlayerRunning);
    EXPECT_EQ(g_FrameLog, (Strings{ "audioPause 0", "directorPause 0" }));
    // Covers the whole test: three requests to pause and one to resume give one true and one
    // false.
    EXPECT_EQ(s_PauseCallbacks, (std::vector<bool>{ true, false }));
}

// kPlayerPausing already stops audio and the director but runs no callbacks. The step to
// kPlayerPaused is silent here because of its false argument, so the single entry, false, comes
// from resuming.
TEST_F(PlayerPauseTest, CallbacksRunForRunningAndPausedOnlyAndOnlyWhenAsked)
{
    SetPlayerPause(kPlayerPausing);
    EXPECT_EQ(GetPlayerPause(), kPlayerPausing);
    EXPECT_EQ(g_FrameLog, (Strings{ "audioPause 1", "directorPause 1" }));
    EXPECT_TRUE(s_PauseCallbacks.empty());
    SetPlayerPause(kPlayerPaused, false);
    EXPECT_TRUE(s_PauseCallbacks.empty());
    SetPlayerPause(kPlayerRunning, true);
    EXPECT_EQ(s_PauseCallbacks, (std::vector<bool>{ false }));
}

// Without settings both the pause and the focus request are dropped: the state stays running and
// nothing reaches the log.
TEST_F(PlayerPauseTest, IgnoredWithoutBuildSettings)
{
    SetManagerPtrInContext(kBuildSettings, nullptr);
    SetPlayerPause(kPlayerPaused);
    SetPlayerFocus(false);
    EXPECT_EQ(GetPlayerPause(), kPlayerRunning);
    EXPECT_TRUE(g_FrameLog.empty());
    // TearDown sends a pause request of its own, which needs the settings back in place.
    SetManagerPtrInContext(kBuildSettings, m_Settings);
}

// Clock in seconds that moves only when a test changes it.
double s_Now = 0.0;
double FakeNow() { return s_Now; }

// While paused the player runs no frames, so time stands; the first frame
// after resuming advances by the fixed 0.02 s step, not by the time away.
TEST_F(PlayerPauseTest, PauseStopsTimeAndTheFirstFrameAfterResumingStepsByTheFixedAmount)
{
    s_Now = 50.0;
    // Installed before the manager exists, so none of its readings can come from the real clock.
    SetTimeSinceStartupFunction(&FakeNow);
    TimeManager* time = NewPlayerTestObject<TimeManager>();
    time->Reset();
    time->ResetTime(true);
    SetManagerPtrInContext(kTimeManager, time);
    // One player frame: the clock moves by the given seconds, then the manager reads it.
    auto frame = [&](double seconds) {
        s_Now += seconds;
        time->Update();
    };
    // Brings the clock from 50 to 50.22 in four frames. The flag must be down before the pause, or
    // the check after it would prove nothing.
    frame(0.0);
    frame(0.02);
    frame(0.1);
    frame(0.1);
    ASSERT_FALSE(time->stepAfterPause);

    SetPlayerPause(kPlayerPaused);
    const double pausedAt = time->frameClock.curTime;
    EXPECT_TRUE(time->stepAfterPause);
    // The clock goes on 30 seconds with no Update, so curTime must not move.
    s_Now += 30.0;
    EXPECT_EQ(time->frameClock.curTime, pausedAt);

    SetPlayerPause(kPlayerRunning);
    // The clock is now 30 seconds past the last update, yet curTime may grow by only 0.02. This
    // frame also takes stepAfterPause down again.
    frame(0.0);
    EXPECT_NEAR(time->frameClock.curTime - pausedAt, 0.02, 1e-6);
    EXPECT_FLOAT_EQ(time->frameClock.deltaTime, 0.02f);
    EXPECT_FALSE(time->stepAfterPause);
    // Then real time again.
    frame(0.05);
    EXPECT_NEAR(time->frameClock.deltaTime, 0.05, 1e-4);

    // Taken out of the context before it is destroyed, so the context is not left pointing at a
    // dead object.
    SetManagerPtrInContext(kTimeManager, nullptr);
    DestroySingleObject(time);
    // Removes FakeNow, which would otherwise stand still for later tests.
    SetTimeSinceStartupFunction(nullptr);
}

void RecordLowMemory() { g_FrameLog.push_back("lowMemory callback"); }

// Callback and script call write to the same log, so the comparison also fixes their order.
TEST_F(PlayerPauseTest, LowMemoryRunsTheCallbacksThenTheScriptMethod)
{
    GlobalCallbacks::Get().lowMemory.Register(&RecordLowMemory);
    NotifyPlayerLowMemory();
    GlobalCallbacks::Get().lowMemory.Unregister(&RecordLowMemory);
    EXPECT_EQ(g_FrameLog, (Strings{ "lowMemory callback", "callLowMemory" }));
}

// The result is true although nothing was done: no log entry and no quit flag.
TEST_F(PlayerPauseTest, QuitWithoutPlayerSettingsDoesNothing)
{
    EXPECT_TRUE(NotifyPlayerQuit(false));
    EXPECT_TRUE(g_FrameLog.empty());
    EXPECT_FALSE(GetInputManager().ShouldQuit());
}

TEST_F(PlayerPauseTest, QuitSetsTheFlagsFreesTheCursorAndStopsLoading)
{
    // Quitting needs an object registered under kPlayerSettings; a plain TestPlayerObject is
    // enough for this test.
    TestPlayerObject* stand = NewPlayerTestObject<TestPlayerObject>();
    SetManagerPtrInContext(kPlayerSettings, stand);
    GetScreenManagerPtr()->SetCursorInsideWindow(true);
    // An earlier test in the same process may have cleaned up the start-up registrations.
    StaticInitializeRuntimeSceneManager();
    RuntimeSceneManager& scenes = GetSceneManager();
    // Taken before the waiting scene is created, so an equal count after the quit means that scene
    // is not left in the list.
    const int sceneCount = scenes.GetSceneCount();
    VorlaScene* waiting = scenes.CreateSceneForLoading(core::string("Assets/Waiting.vorla"), core::string(), VorlaGUID(), 1);
    scenes.AddWaitingForLoadingScene(*waiting);
    EXPECT_TRUE(NotifyPlayerQuit(true));
    EXPECT_EQ(scenes.GetSceneCount(), sceneCount);
    SetManagerPtrInContext(kPlayerSettings, nullptr);
    DestroySingleObject(stand);
    EXPECT_TRUE(GetInputManager().ShouldQuit());
    EXPECT_TRUE(GetInputManager().ShouldQuitAndExit());
    EXPECT_FALSE(GetScreenManagerPtr()->GetCursorInsideWindow());
    EXPECT_EQ(g_FrameLog, (Strings{ "audioApplicationQuit" }));
}
} // namespace

namespace
{
Strings s_Messages;
// The receiver arrives as void*. The cast to TestReferencer holds because the callback is
// registered for that type only. The bool is read for focus messages alone, since quit is
// registered without a data type, and std::to_string turns it into "0" or "1".
void RecordPlayerMessage(void* receiver, int messageID, MessageData& data)
{
    const std::string name = static_cast<TestReferencer*>(receiver)->GetGameObjectPtr()->GetName();
    if (messageID == kPlayerFocus.messageID)
        s_Messages.push_back(name + " focus " + std::to_string(data.GetBool()));
    else if (messageID == kPlayerQuit.messageID)
        s_Messages.push_back(name + " quit");
}

// Builds a named object with one TestReferencer, which is the component that receives the
// messages. It hears them only if activated.
GameObject* GameObjectWithReferencer(const char* name, bool active)
{
    GameObject* gameObject = NewPlayerTestObject<GameObject>();
    gameObject->Reset();
    gameObject->SetName(name);
    gameObject->AddComponentInternal(NewPlayerTestObject<TestReferencer>());
    if (active)
        gameObject->Activate();
    return gameObject;
}

// Focus changes and the quit reach every active game object's components;
// an inactive one hears nothing.
void FocusAndQuitMessagesAndExit()
{
    MessageHandler& handler = MessageHandler::Get();
    handler.RegisterMessageCallback(TypeOf<TestReferencer>(), kPlayerFocus, &RecordPlayerMessage, TypeOf<bool>());
    handler.RegisterMessageCallback(TypeOf<TestReferencer>(), kPlayerQuit, &RecordPlayerMessage, nullptr);
    // Comes after both registrations and before the first message is sent.
    handler.ResolveCallbacks();
    GameObjectWithReferencer("awake", true);
    GameObjectWithReferencer("asleep", false);
    TestPlayerObject* settings = NewPlayerTestObject<TestPlayerObject>();
    SetManagerPtrInContext(kPlayerSettings, settings);

    SetPlayerFocus(false);
    SetPlayerFocus(true);
    NotifyPlayerQuit(true);
    SetManagerPtrInContext(kPlayerSettings, nullptr);
    // The death test shows the child's stderr when it fails, so these lines tell which messages
    // arrived.
    for (const std::string& message : s_Messages)
        std::fprintf(stderr, "%s\n", message.c_str());
    // The exit code is the only result the parent sees: 0 for exactly these three messages in this
    // order, 1 for anything else. Leaving here also means the child needs no cleanup of its
    // objects.
    std::exit(s_Messages == Strings{ "awake focus 0", "awake focus 1", "awake quit" } ? 0 : 1);
}

// EXPECT_EXIT runs the function in a child process, so the message callbacks and game objects it
// adds do not reach the other tests.
TEST_F(PlayerPauseTest, FocusAndQuitAreSentToEveryActiveGameObject)
{
    EXPECT_EXIT(FocusAndQuitMessagesAndExit(), testing::ExitedWithCode(0), "");
}
} // namespace
