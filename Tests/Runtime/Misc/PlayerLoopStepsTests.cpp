/*
 * Runs whole passes of the player loop on the PlayerFrameTest fixture and checks which steps act
 * under which conditions. The tests set global flags, fill manager slots or replace engine hooks,
 * call PlayerLoop, and then read the frame log or the device's record. Batch mode, the rendering
 * flag, build settings, a stopped world and an invalid device are covered, as are delayed calls
 * and the clearing of the step table. Managers, slots and services set by a test are outside the
 * fixture's TearDown, so the tests handle these themselves.
 */
#include "Runtime/Misc/PlayerLoopSteps.h"

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/DelayedCallManager.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Utilities/Argv.h"
#include "Tests/Runtime/GameCode/PlayerObjectTestSupport.h"
#include "Tests/Runtime/Misc/PlayerFrameTestSupport.h"

#include <string>
#include <vector>

namespace
{
typedef std::vector<std::string> Strings;

TEST_F(PlayerFrameTest, BatchModeRendersAndPresentsNothingButRunsTheBatchUpdate)
{
    // The rendering flag is still on from SetUp, so it is batch mode alone that holds back the
    // frame and the present. Two passes give two batch updates.
    SetIsBatchmode(true);
    PlayerLoop();
    PlayerLoop();
    EXPECT_TRUE(DeviceRecord("BeginFrame").empty());
    EXPECT_EQ(m_Device.GetPresentCount(), 0);
    EXPECT_EQ(CountOf("batchModeUpdate"), 2);
}

TEST_F(PlayerFrameTest, NoRenderingMeansNoFrameAndNoBatchUpdate)
{
    // Batch mode is off here. Turning off rendering stops the batch update as well as the frame,
    // in contrast to the test above.
    SetNeedToPerformRendering(false);
    PlayerLoop();
    EXPECT_TRUE(DeviceRecord("BeginFrame").empty());
    EXPECT_EQ(CountOf("batchModeUpdate"), 0);
    EXPECT_EQ(m_Device.GetPresentCount(), 0);
}

TEST_F(PlayerFrameTest, MouseEventScriptsRunOnlyWhenTheBuildSettingsSaySo)
{
    EnsurePlayerObjectClasses();
    BuildSettings* settings = static_cast<BuildSettings*>(
        Object::Produce(TypeOf<BuildSettings>(), TypeOf<BuildSettings>(), 0, kMemManager, kCreateObjectDefault));
    SetManagerPtrInContext(kBuildSettings, settings);
    settings->usesOnMouseEvents = false;
    PlayerLoop();
    EXPECT_EQ(CountOf("sendMouseEvents 1"), 0);
    // The setting is changed between passes without registering the steps again, so the loop has
    // to read it on each pass. The log is not cleared: the count goes from 0 to 1.
    settings->usesOnMouseEvents = true;
    PlayerLoop();
    EXPECT_EQ(CountOf("sendMouseEvents 1"), 1);
    DestroySingleObject(settings);
}

TEST_F(PlayerFrameTest, CleanupClearsEverySlotItFilled)
{
    // The slots are first shown to be filled by SetUp; otherwise the null checks after the
    // clean-up would also pass on a table that was never filled.
    EXPECT_NE(gPlayerLoopCallbacks.Initialization.PlayerUpdateTime, nullptr);
    EXPECT_NE(gPlayerLoopCallbacks.PostLateUpdate.ProcessWebSendMessages, nullptr);
    EXPECT_NE(gPlayerLoopCallbacks.FrameEvents.OnBeforeRenderCallback, nullptr);
    CleanupPlayerLoopCallbacks();
    EXPECT_EQ(gPlayerLoopCallbacks.Initialization.PlayerUpdateTime, nullptr);
    EXPECT_EQ(gPlayerLoopCallbacks.PostLateUpdate.ProfilerEndFrame, nullptr);
    EXPECT_EQ(gPlayerLoopCallbacks.PostLateUpdate.ProcessWebSendMessages, nullptr);
    EXPECT_EQ(gPlayerLoopCallbacks.FrameEvents.OnBeforeRenderCallback, nullptr);
    // The steps are registered again because TearDown runs the same clean-up, which then meets the
    // table in its usual filled state.
    InitPlayerLoopCallbacks();
}

TEST_F(PlayerFrameTest, FrameStartedCallsTheBeforeRenderEventWhichInvokesTheScriptHook)
{
    // Installing hooks replaces the whole set, so the test starts from a copy and keeps the ones
    // the fixture installed.
    PlayerEngineHooks hooks = GetPlayerEngineHooks();
    hooks.invokeOnBeforeRender = [] { g_FrameLog.push_back("invokeOnBeforeRender"); };
    SetPlayerEngineHooks(hooks);
    PlayerLoop();
    EXPECT_EQ(CountOf("invokeOnBeforeRender"), 1);
}
} // namespace

namespace
{
int s_FramePasses = 0;
int s_EndOfFramePasses = 0;

CallObjectState CountAndReschedule(Object* object, void*)
{
    ++s_FramePasses;
    // Queues itself again with no delay, so one call is always waiting for the next pass. The
    // counter therefore measures passes, provided a call queued during a pass waits for the
    // following one.
    CallDelayed(&CountAndReschedule, object, 0.0f, nullptr, 0.0f, nullptr, DelayedCallManager::kDelayedFrame);
    return 0;
}

TEST_F(PlayerFrameTest, FrameDelayedCallsRunTwicePerFrameAndEndOfFrameCallsOnceWhenRendering)
{
    TimeManager* time = NewPlayerTestObject<TimeManager>();
    time->Reset();
    DelayedCallManager* calls = NewPlayerTestObject<DelayedCallManager>();
    // Both managers are in their slots before the first CallDelayed, which takes no manager
    // argument and has to find them through the context.
    SetManagerPtrInContext(kTimeManager, time);
    SetManagerPtrInContext(kDelayedCallManager, calls);
    TestPlayerObject* object = NewPlayerTestObject<TestPlayerObject>();
    s_FramePasses = 0;
    s_EndOfFramePasses = 0;
    CallDelayed(&CountAndReschedule, object, 0.0f, nullptr, 0.0f, nullptr, DelayedCallManager::kDelayedFrame);
    // This callback does not queue itself again, so it can be counted at most once for each time
    // it is queued.
    CallDelayed([](Object*, void*) -> CallObjectState { ++s_EndOfFramePasses; return 0; }, object, -1.0f, nullptr, 0.0f,
                nullptr, DelayedCallManager::kDelayedEndOfFrame);

    PlayerLoop();
    // The first pass runs the queued call and queues another, the second runs that one, giving 2.
    // The call queued by the second pass is still waiting when the loop returns.
    EXPECT_EQ(s_FramePasses, 2);
    EXPECT_EQ(s_EndOfFramePasses, 1);

    // The frame call is still queued and refers to the object, so the queue is emptied before the
    // object is destroyed. The slots are cleared before their managers go, so the context never
    // points at a deleted one.
    calls->ClearAll();
    SetManagerPtrInContext(kDelayedCallManager, nullptr);
    SetManagerPtrInContext(kTimeManager, nullptr);
    DestroySingleObject(object);
    DestroySingleObject(calls);
    DestroySingleObject(time);
}
} // namespace

namespace
{
// The services are plain function pointers that cannot capture, so the state they answer from
// lives at namespace scope.
bool s_WorldPlaying = true;
bool s_FixedStepDue = false;

bool WorldPlaying() { return s_WorldPlaying; }
// One fixed step per pass.
bool OneFixedStep()
{
    // The answer alternates: the first question gives true, the second false. A loop that steps
    // until it gets false thus makes one fixed step and leaves the flag ready for the next frame.
    s_FixedStepDue = !s_FixedStepDue;
    return s_FixedStepDue;
}

TEST_F(PlayerFrameTest, StepsRunOnlyWhileTheirGuardsHold)
{
    EnsurePlayerObjectClasses();
    BuildSettings* settings = static_cast<BuildSettings*>(
        Object::Produce(TypeOf<BuildSettings>(), TypeOf<BuildSettings>(), 0, kMemManager, kCreateObjectDefault));
    settings->usesOnMouseEvents = true;
    SetManagerPtrInContext(kBuildSettings, settings);
    TestPlayerObject* network = NewPlayerTestObject<TestPlayerObject>();
    TestPlayerObject* masterServer = NewPlayerTestObject<TestPlayerObject>();
    // Ordinary test objects stand in these slots. The hook receives the slot number, so the log
    // shows "networkUpdate 13" and "networkUpdate 14".
    SetManagerPtrInContext(13, network);
    SetManagerPtrInContext(14, masterServer);

    PlayerEngineHooks hooks = GetPlayerEngineHooks();
    hooks.networkUpdate = [](int slot) { g_FrameLog.push_back("networkUpdate " + std::to_string(slot)); };
    hooks.executeSynchronizationTasks = [] { g_FrameLog.push_back("executeTasks"); };
    hooks.rendererNotifyInvisible = [] { g_FrameLog.push_back("notifyInvisible"); };
    hooks.updateCustomRenderTextures = [] { g_FrameLog.push_back("customRenderTextures"); };
    hooks.updateAllRenderers = [] { g_FrameLog.push_back("updateAllRenderers"); };
    SetPlayerEngineHooks(hooks);
    PlayerLoopServices services = {};
    services.isWorldPlaying = &WorldPlaying;
    services.stepFixedTime = &OneFixedStep;
    SetPlayerLoopServices(services);

    struct Case
    {
        bool worldPlaying;
        bool rendering;
        bool deviceValid;
        Strings expected;
    };
    const Case cases[] = {
        { true, true, true,
          { "notifyInvisible", "executeTasks", "sendMouseEvents 1", "networkUpdate 13", "networkUpdate 14",
            "customRenderTextures", "updateAllRenderers" } },
        // Stopped world: no fixed behaviours, mouse events or network; the rest runs.
        { false, true, true, { "notifyInvisible", "executeTasks", "customRenderTextures", "updateAllRenderers" } },
        // No rendering: nothing that only serves a drawn frame.
        { true, false, true,
          { "executeTasks", "sendMouseEvents 1", "networkUpdate 13", "networkUpdate 14", "updateAllRenderers" } },
        // A lost device keeps its render textures as they are.
        { true, true, false,
          { "notifyInvisible", "executeTasks", "sendMouseEvents 1", "networkUpdate 13", "networkUpdate 14",
            "updateAllRenderers" } },
    };
    for (const Case& c : cases)
    {
        s_WorldPlaying = c.worldPlaying;
        SetNeedToPerformRendering(c.rendering);
        m_Device.SetValidState(c.deviceValid, false);
        // The log is cleared for each case, as the four share one fixture and would otherwise see
        // the entries of the cases before.
        g_FrameLog.clear();
        PlayerLoop();
        Strings seen;
        for (const std::string& entry : g_FrameLog)
        {
            // Batch updates and camera rendering come from the fixture's hooks and are not what
            // the table is about. The rfind call is a prefix test: "cameras 0" is dropped, while
            // "customRenderTextures" is kept.
            if (entry != "batchModeUpdate" && entry.rfind("cameras", 0) != 0)
                seen.push_back(entry);
        }
        EXPECT_EQ(seen, c.expected) << "world " << c.worldPlaying << " rendering " << c.rendering << " valid "
                                    << c.deviceValid;
    }

    // TearDown does not reset the services, so without this the later tests would keep running on
    // this test's world and fixed-step functions.
    SetPlayerLoopServices(PlayerLoopServices{});
    m_Device.SetValidState(true, true);
    // The slots are emptied before the objects are destroyed, so that no lookup through the
    // context can reach a deleted object.
    for (int slot : { 13, 14, int(kBuildSettings) })
        SetManagerPtrInContext(slot, nullptr);
    for (Object* object : std::initializer_list<Object*>{ network, masterServer, settings })
        DestroySingleObject(object);
}
} // namespace
