/*
 * Runs the player loop with the shell services steps registered and checks their effect on
 * messages, platform events, input and screen state. The callback table is global, so the fixture
 * saves it, registers into an empty one and puts the saved copy back. Screen and first-frame state
 * is global too, but the fixture does not restore it; the two resolution tests do that at their
 * end.
 */
#include "Runtime/Misc/ShellServicesPlayerLoopSteps.h"

#include "Runtime/Graphics/ScreenManagerIPhone.h"
#include "Runtime/Input/GUIEventManager.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/PlatformEvents.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/WebScripting/WebScripting.h"
#include "Tests/Runtime/GameCode/PlayerObjectTestSupport.h"

#include "Tests/Runtime/Input/LoadedInputManager.h"
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Global because the pause hook is a lambda without captures.
std::vector<std::string> g_Order;

// The real steps registered into a clean table, restored afterwards.
class ShellServicesPlayerLoopStepsTest : public ::testing::Test
{
protected:
    // Input goes to a loaded manager, as in the running player.
    LoadedInputManager m_Input;

    void SetUp() override
    {
        m_Saved = gPlayerLoopCallbacks;
        // Starting from an empty table means that a frame runs just these steps and whatever
        // callback a test adds.
        gPlayerLoopCallbacks = PlayerLoopCallbacks();
        RegisterShellServicesPlayerLoopSteps();
        g_Order.clear();
    }
    void TearDown() override
    {
        // Has to come before the saved table goes back, since unregistering sets entries to null
        // and would otherwise clear them in the restored table.
        UnregisterShellServicesPlayerLoopSteps();
        gPlayerLoopCallbacks = m_Saved;
        SetPlatformEventHooks({});
        GetInputManager().SetTextFieldInput(false);
        GetInputManager().ResetInputAxes();
    }
    PlayerLoopCallbacks m_Saved;
};
} // namespace

TEST_F(ShellServicesPlayerLoopStepsTest, MessagesAreDeliveredInThePostLateUpdatePass)
{
    // No such object is needed: the test looks at the queue, which has to be empty after the frame
    // even if nobody receives the message.
    VorlaSendMessage("NoSuchObject", "OnMessage", "text");
    EXPECT_EQ(WebScripting::Get().GetQueuedMessageCount(), 1);
    PlayerLoop();
    EXPECT_EQ(WebScripting::Get().GetQueuedMessageCount(), 0);
    // TearDown calls this a second time, so it has to tolerate steps that are already gone.
    UnregisterShellServicesPlayerLoopSteps();
    EXPECT_EQ(gPlayerLoopCallbacks.PostLateUpdate.ProcessWebSendMessages, nullptr);
    EXPECT_EQ(gPlayerLoopCallbacks.EarlyUpdate.UpdateInputManager, nullptr);
}

TEST_F(ShellServicesPlayerLoopStepsTest, PlatformEventsInputAndGUIEventsPerFrame)
{
    PlatformEventHooks hooks{};
    hooks.sendApplicationPause = [](bool paused) { g_Order.push_back(paused ? "pause" : "resume"); };
    SetPlatformEventHooks(hooks);
    // Both are requested before a single frame, and by its end they must have arrived in the order
    // of the requests.
    iphone::ShouldFireWillPause();
    iphone::ShouldFireWillResume();

    InputManager& input = GetInputManager();
    input.SetKeyState(StringToKey("up"), true);
    GetGUIEventManager().QueueEvent(InputEvent());
    PlayerLoop();
    EXPECT_EQ(g_Order, (std::vector<std::string>{"pause", "resume"}));
    // The axes moved in the early update; the frame's key presses and events
    // are gone at its end.
    EXPECT_GT(input.GetAxisRaw("Vertical"), 0.0f);
    // The key is still held at this point; only its pressed-this-frame state has ended.
    EXPECT_FALSE(input.GetKeyDown(StringToKey("up")));
    EXPECT_EQ(GetGUIEventManager().GetEventCount(), 0);
    input.SetKeyState(StringToKey("up"), false);
}

TEST_F(ShellServicesPlayerLoopStepsTest, ATextFieldTakingTheKeyboardResetsTheAxes)
{
    InputManager& input = GetInputManager();
    input.SetKeyState(StringToKey("up"), true);
    // This slot runs after the early update has moved the axes, so the text field takes the
    // keyboard in the middle of a frame in which "up" already counted.
    gPlayerLoopCallbacks.Update.ScriptRunBehaviourUpdate = [] { GetInputManager().SetTextFieldInput(true); };
    PlayerLoop();
    EXPECT_FALSE(input.GetKey(StringToKey("up")));
    EXPECT_EQ(input.GetAxisRaw("Vertical"), 0.0f);

    // Still held by the field next frame: nothing is reset.
    input.SetKeyState(StringToKey("up"), true);
    // The callback sets the flag again, but it was already true. Only the change from false to
    // true resets input, so the held key survives.
    PlayerLoop();
    EXPECT_TRUE(input.GetKey(StringToKey("up")));
}

TEST_F(ShellServicesPlayerLoopStepsTest, AppliedResolutionMakesTheNextFrameAFirstFrame)
{
    InitScreenManager();
    // Both flags start opposite to what an applied resolution leaves behind, so the first frame
    // shows that a frame without a request touches neither.
    SetIsFirstFrame(false);
    SetHasFrameToPresent(true);
    PlayerLoop();
    EXPECT_FALSE(GetIsFirstFrame());
    EXPECT_TRUE(GetHasFrameToPresent());

    GetScreenManager().RequestResolution(640, 480, false, 60);
    PlayerLoop();
    EXPECT_TRUE(GetIsFirstFrame());
    EXPECT_FALSE(GetHasFrameToPresent());
    // Applied once.
    SetIsFirstFrame(false);
    PlayerLoop();
    EXPECT_FALSE(GetIsFirstFrame());
    ReleaseScreenManager();
    g_ViewInfo = ViewInfo();
    SetHasFrameToPresent(true);
    SetIsFirstFrame(true);
}

TEST_F(ShellServicesPlayerLoopStepsTest, AppliedQualitySettingsRequestTheCurrentResolutionAgain)
{
    EnsurePlayerObjectClasses();
    InitScreenManager();
    // Only the current size is set here. The requested size checked below can therefore come only
    // from the settings call.
    g_ViewInfo.width = 1125;
    g_ViewInfo.height = 2436;
    g_ViewInfo.screenOrientation = kPortrait;
    QualitySettings* quality = static_cast<QualitySettings*>(
        Object::Produce(TypeOf<QualitySettings>(), TypeOf<QualitySettings>(), 0, kMemManager, kCreateObjectDefault));
    quality->ApplyExpensiveSettings();
    // The settings object can go before the frame runs, because the request is kept in g_ViewInfo.
    DestroySingleObject(quality);
    EXPECT_EQ(g_ViewInfo.requestedWidth, 1125);
    EXPECT_EQ(g_ViewInfo.requestedHeight, 2436);
    // The fresh request is applied by the next frame, which starts over.
    SetIsFirstFrame(false);
    PlayerLoop();
    EXPECT_TRUE(GetIsFirstFrame());

    UnregisterShellServicesPlayerLoopSteps();
    // Registration also installs this hook, so unregistering has to remove it along with the loop
    // callbacks.
    EXPECT_EQ(GetQualitySettingsHooks().reapplyRequestedResolution, nullptr);
    ReleaseScreenManager();
    g_ViewInfo = ViewInfo();
    SetHasFrameToPresent(true);
    SetIsFirstFrame(true);
}
