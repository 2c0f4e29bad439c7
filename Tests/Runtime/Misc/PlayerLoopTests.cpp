/*
 * Runs PlayerLoop against a callback table filled with recorder functions and compares the order
 * of calls they leave in g_Calls. The table, the services and the counters are process-wide, so
 * the fixture resets them around each test. Fixed steps come from a counter in place of a clock: a
 * test sets g_FixedStepsDue and the stepFixedTime service uses it up during the pass. Further
 * tests change the table, throw or call PlayerLoop again from inside a slot. The last ones check
 * the world-playing, rendering and frame rate queries.
 */
#include "Runtime/Misc/PlayerLoop.h"

#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace
{
std::vector<std::string> g_Calls;
int g_FixedStepsDue = 0;
int g_StepFixedTimeCalls = 0;

// Answers true once for each step due and then false, which ends the fixed part of the pass. With
// 2 due the answers are true, true, false.
bool CountedStepFixedTime()
{
    // Counted before the early return, so the call that answers false is included.
    ++g_StepFixedTimeCalls;
    if (g_FixedStepsDue == 0)
        return false;
    --g_FixedStepsDue;
    return true;
}

// Defines one function per slot. RECORDER(Update, DirectorUpdate) gives
// Record_Update_DirectorUpdate, which pushes "Update.DirectorUpdate". The group has to be part of
// the name because some slot names occur in two groups, such as ScriptRunDelayedDynamicFrameRate
// in Update and PostLateUpdate.
#define RECORDER(group, name) \
    void Record_##group##_##name() { g_Calls.push_back(#group "." #name); }
// The slot list macros hand over only the slot name, so each group needs a one-argument macro that
// supplies its group.
#define INIT_RECORDER(name) RECORDER(Initialization, name)
#define EARLY_RECORDER(name) RECORDER(EarlyUpdate, name)
#define FIXED_RECORDER(name) RECORDER(FixedUpdate, name)
#define PRE_RECORDER(name) RECORDER(PreUpdate, name)
#define UPDATE_RECORDER(name) RECORDER(Update, name)
#define PRELATE_RECORDER(name) RECORDER(PreLateUpdate, name)
#define POSTLATE_RECORDER(name) RECORDER(PostLateUpdate, name)
// A slot added to one of these lists gets its recorder here and its registration in
// RegisterEverySlot without further edits. ExpectedPass is written by hand and has to be extended
// separately.
VORLA_PLAYER_LOOP_INITIALIZATION(INIT_RECORDER)
VORLA_PLAYER_LOOP_EARLY_UPDATE(EARLY_RECORDER)
VORLA_PLAYER_LOOP_FIXED_UPDATE(FIXED_RECORDER)
VORLA_PLAYER_LOOP_PRE_UPDATE(PRE_RECORDER)
VORLA_PLAYER_LOOP_UPDATE(UPDATE_RECORDER)
VORLA_PLAYER_LOOP_PRE_LATE_UPDATE(PRELATE_RECORDER)
VORLA_PLAYER_LOOP_POST_LATE_UPDATE(POSTLATE_RECORDER)

void RegisterEverySlot()
{
// Pastes the same function name as RECORDER, so both macros must keep the same pattern. The
// semicolon is inside the macro because the lists expand to a run of statements.
#define FILL(group, name) gPlayerLoopCallbacks.group.name = &Record_##group##_##name;
#define INIT_FILL(name) FILL(Initialization, name)
#define EARLY_FILL(name) FILL(EarlyUpdate, name)
#define FIXED_FILL(name) FILL(FixedUpdate, name)
#define PRE_FILL(name) FILL(PreUpdate, name)
#define UPDATE_FILL(name) FILL(Update, name)
#define PRELATE_FILL(name) FILL(PreLateUpdate, name)
#define POSTLATE_FILL(name) FILL(PostLateUpdate, name)
    VORLA_PLAYER_LOOP_INITIALIZATION(INIT_FILL)
    VORLA_PLAYER_LOOP_EARLY_UPDATE(EARLY_FILL)
    VORLA_PLAYER_LOOP_FIXED_UPDATE(FIXED_FILL)
    VORLA_PLAYER_LOOP_PRE_UPDATE(PRE_FILL)
    VORLA_PLAYER_LOOP_UPDATE(UPDATE_FILL)
    VORLA_PLAYER_LOOP_PRE_LATE_UPDATE(PRELATE_FILL)
    VORLA_PLAYER_LOOP_POST_LATE_UPDATE(POSTLATE_FILL)
}

// Goes into slots that PlayerLoop must not call itself. "unwalked" occurs in no expected list, so
// a single such call fails the comparison.
void RecordUnwalked() { g_Calls.push_back("unwalked"); }
// Same purpose for the overlay slots, whose callbacks take an int.
void RecordUnwalkedDisplay(int) { g_Calls.push_back("unwalked"); }

class PlayerLoopTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Assigning a value-initialized table sets its slots to null, so a test starts with only
        // what it registers.
        gPlayerLoopCallbacks = PlayerLoopCallbacks{};
        g_Calls.clear();
        g_FixedStepsDue = 0;
        g_StepFixedTimeCalls = 0;
        PlayerLoopServices services{};
        // The only service set by default. Tests that need others either extend this set or
        // replace it.
        services.stepFixedTime = &CountedStepFixedTime;
        SetPlayerLoopServices(services);
    }
    void TearDown() override
    {
        // Takes this file's functions out of the global table and services, so that code running
        // later in the process does not call them.
        gPlayerLoopCallbacks = PlayerLoopCallbacks{};
        SetPlayerLoopServices(PlayerLoopServices{});
    }
};

// The slots of one fixed step in call order. The block repeats as a whole: three steps give 24
// entries, running through all eight slots before the first one comes again.
const std::vector<std::string> kFixedBlock = {
    "FixedUpdate.DirectorFixedSampleTime", "FixedUpdate.AudioFixedUpdate",
    "FixedUpdate.ScriptRunBehaviourFixedUpdate", "FixedUpdate.DirectorFixedUpdate",
    "FixedUpdate.PhysicsFixedUpdate", "FixedUpdate.DirectorFixedUpdatePostPhysics",
    "FixedUpdate.ScriptRunDelayedFixedFrameRate", "FixedUpdate.ScriptRunDelayedTasks",
};

// Builds the expected call list for one pass. The names are spelled out and not generated from the
// list macros, so a changed order in those lists cannot change the expectation along with it.
std::vector<std::string> ExpectedPass(int fixedRepetitions)
{
    std::vector<std::string> order = {
        "Initialization.PlayerUpdateTime", "Initialization.AsyncUploadTimeSlicedUpdate",
        "EarlyUpdate.VorlaConnectClientUpdate", "EarlyUpdate.CloudWebServicesUpdate",
        "EarlyUpdate.VorlaWebRequestUpdate", "EarlyUpdate.ExecuteMainThreadJobs",
        "EarlyUpdate.ProcessMouseInWindow", "EarlyUpdate.PresentBeforeUpdate",
        "EarlyUpdate.ResetFrameStatsAfterPresent", "EarlyUpdate.UpdatePreloading",
        "EarlyUpdate.RendererNotifyInvisible", "EarlyUpdate.PlayerCleanupCachedData",
        "EarlyUpdate.UpdateCanvasRectTransform", "EarlyUpdate.UpdateInputManager",
        "EarlyUpdate.ScriptRunDelayedStartupFrame", "EarlyUpdate.DeliverIosPlatformEvents",
        "EarlyUpdate.DirectorSampleTime", "EarlyUpdate.PhysicsResetInterpolatedTransformPosition",
        "EarlyUpdate.SpriteAtlasManagerUpdate", "EarlyUpdate.PerformanceAnalyticsUpdate",
    };
    // The fixed steps belong between EarlyUpdate and PreUpdate. With 0 repetitions PreUpdate
    // follows EarlyUpdate directly.
    for (int i = 0; i < fixedRepetitions; ++i)
        order.insert(order.end(), kFixedBlock.begin(), kFixedBlock.end());
    const std::vector<std::string> rest = {
        "PreUpdate.PhysicsUpdate", "PreUpdate.CheckTexFieldInput", "PreUpdate.IMGUISendQueuedEvents",
        "PreUpdate.SendMouseEvents", "PreUpdate.WindUpdate",
        "Update.ScriptRunBehaviourUpdate", "Update.ScriptRunDelayedDynamicFrameRate", "Update.DirectorUpdate",
        "PreLateUpdate.DirectorUpdateAnimationBegin", "PreLateUpdate.DirectorUpdateAnimationEnd",
        "PreLateUpdate.DirectorDeferredEvaluate", "PreLateUpdate.UpdateNetworkManager",
        "PreLateUpdate.UpdateMasterServerInterface", "PreLateUpdate.WexaTransportUpdate",
        "PreLateUpdate.EndGraphicsJobsLate",
        "PreLateUpdate.ScriptRunBehaviourLateUpdate",
        "PostLateUpdate.PlayerSendFrameStarted", "PostLateUpdate.UpdateRectTransform",
        "PostLateUpdate.DirectorLateUpdate", "PostLateUpdate.ScriptRunDelayedDynamicFrameRate",
        "PostLateUpdate.UpdateCanvasRectTransform", "PostLateUpdate.PlayerUpdateCanvases",
        "PostLateUpdate.UpdateAudio", "PostLateUpdate.UpdateSubstance",
        "PostLateUpdate.UpdateCustomRenderTextures", "PostLateUpdate.UpdateAllRenderers",
        "PostLateUpdate.EnlightenRuntimeUpdate", "PostLateUpdate.ProcessWebSendMessages",
        "PostLateUpdate.SortingGroupsUpdate", "PostLateUpdate.UpdateVideoTextures",
        "PostLateUpdate.DirectorRenderImage", "PostLateUpdate.PlayerEmitCanvasGeometry",
        "PostLateUpdate.FinishFrameRendering", "PostLateUpdate.BatchModeUpdate",
        "PostLateUpdate.PlayerSendFrameComplete", "PostLateUpdate.PresentAfterDraw",
        "PostLateUpdate.ClearImmediateRenderers", "PostLateUpdate.UpdateResolution",
        "PostLateUpdate.InputEndFrame", "PostLateUpdate.TriggerEndOfFrameCallbacks",
        "PostLateUpdate.GUIClearEvents", "PostLateUpdate.ShaderHandleErrors",
        "PostLateUpdate.ResetInputAxis", "PostLateUpdate.MemoryFrameMaintenance",
        "PostLateUpdate.ExecuteGameCenterCallbacks", "PostLateUpdate.ProfilerEndFrame",
    };
    order.insert(order.end(), rest.begin(), rest.end());
    return order;
}
} // namespace

// Compares whole lists, so a missing, extra, repeated or misplaced call fails the test.
TEST_F(PlayerLoopTest, CallsEveryRegisteredStepInTheFixedOrder)
{
    RegisterEverySlot();
    // These UIEvents, FrameEvents and CleanUp slots share the table with the walked groups but are
    // no steps of the pass. They are filled here to show that PlayerLoop leaves them alone.
    gPlayerLoopCallbacks.UIEvents.AlignCanvasRectTransformWithCamera = &RecordUnwalked;
    gPlayerLoopCallbacks.UIEvents.WillRenderCanvases = &RecordUnwalked;
    gPlayerLoopCallbacks.UIEvents.CanvasManagerEmitOffScreenGeometry = &RecordUnwalked;
    gPlayerLoopCallbacks.UIEvents.CanvasmanagerEmitOnScreenGeometry = &RecordUnwalked;
    gPlayerLoopCallbacks.UIEvents.CanvasManagerRenderOverlays = &RecordUnwalkedDisplay;
    gPlayerLoopCallbacks.UIEvents.IMGUIRenderOverlays = &RecordUnwalkedDisplay;
    gPlayerLoopCallbacks.FrameEvents.OnBeforeRenderCallback = &RecordUnwalked;
    gPlayerLoopCallbacks.CleanUp.TextRenderingGarbageCollect = &RecordUnwalked;

    // Covers a pass without a fixed step, with one, and with several in a row.
    for (int fixedRepetitions : {0, 1, 3})
    {
        // The recorders stay registered between rounds, so without clearing, the second comparison
        // would also see the calls of the first.
        g_Calls.clear();
        g_FixedStepsDue = fixedRepetitions;
        PlayerLoop();
        EXPECT_EQ(g_Calls, ExpectedPass(fixedRepetitions)) << fixedRepetitions << " fixed steps";
    }
}

// Leaves the other slots null; the pass has to step over them. With two fixed steps due, the one
// registered fixed slot is recorded twice in a row.
TEST_F(PlayerLoopTest, SkipsUnregisteredSlots)
{
    gPlayerLoopCallbacks.EarlyUpdate.UpdatePreloading = &Record_EarlyUpdate_UpdatePreloading;
    gPlayerLoopCallbacks.FixedUpdate.PhysicsFixedUpdate = &Record_FixedUpdate_PhysicsFixedUpdate;
    gPlayerLoopCallbacks.PostLateUpdate.PresentAfterDraw = &Record_PostLateUpdate_PresentAfterDraw;
    g_FixedStepsDue = 2;
    PlayerLoop();
    const std::vector<std::string> expected = {"EarlyUpdate.UpdatePreloading", "FixedUpdate.PhysicsFixedUpdate",
                                               "FixedUpdate.PhysicsFixedUpdate", "PostLateUpdate.PresentAfterDraw"};
    EXPECT_EQ(g_Calls, expected);
}

// Fixed steps are used up even when no fixed slot is filled. Four due steps take five calls: four
// answer true, and the fifth answers false and ends the loop.
TEST_F(PlayerLoopTest, EmptyTableOnlyAsksForFixedSteps)
{
    g_FixedStepsDue = 4;
    PlayerLoop();
    EXPECT_TRUE(g_Calls.empty());
    EXPECT_EQ(g_StepFixedTimeCalls, 5);
    EXPECT_EQ(g_FixedStepsDue, 0);
}

namespace
{
// Records before the nested call. If the nested pass ran, it would reach this same slot again and
// "reenter" would appear more than once.
void ReenterPlayerLoop()
{
    g_Calls.push_back("reenter");
    PlayerLoop();
}
} // namespace

TEST_F(PlayerLoopTest, RefusesReentryAndFinishesTheOuterPass)
{
    gPlayerLoopCallbacks.Update.ScriptRunBehaviourUpdate = &ReenterPlayerLoop;
    // A slot from the last group, to show that the outer pass goes on after the refused call.
    gPlayerLoopCallbacks.PostLateUpdate.ProfilerEndFrame = &Record_PostLateUpdate_ProfilerEndFrame;
    LogCapture log;
    PlayerLoop();
    const std::string text = log.Text();
    EXPECT_EQ(log.Count("An abnormal situation has occurred: the PlayerLoop internal function has been "
                                      "called recursively. Please contact Customer Support with a sample project so "
                                      "that we can reproduce the problem and troubleshoot it."),
              1u);
    const std::vector<std::string> expected = {"reenter", "PostLateUpdate.ProfilerEndFrame"};
    EXPECT_EQ(g_Calls, expected);
}

namespace
{
void ThrowingStep()
{
    // Recorded before the throw, since nothing after it runs.
    g_Calls.push_back("throw");
    throw std::runtime_error("step failed");
}
} // namespace

// PlayerLoop lets the exception through but must drop its mark of being inside a pass. If the mark
// stayed set, the second pass would be refused and g_Calls would hold only "throw".
TEST_F(PlayerLoopTest, InsideFlagClearedWhenAStepLeavesAbnormally)
{
    gPlayerLoopCallbacks.Update.DirectorUpdate = &ThrowingStep;
    EXPECT_THROW(PlayerLoop(), std::runtime_error);

    // Replaces the throwing step so that the second pass can run to its end.
    gPlayerLoopCallbacks.Update.DirectorUpdate = &Record_Update_DirectorUpdate;
    LogCapture log;
    PlayerLoop();
    EXPECT_EQ(log.Text().find("called recursively"), std::string::npos);
    const std::vector<std::string> expected = {"throw", "Update.DirectorUpdate"};
    EXPECT_EQ(g_Calls, expected);
}

namespace
{
// Changes two slots that come later in the running pass: it fills one and empties the other.
void RegisterLaterSlot()
{
    g_Calls.push_back("register");
    gPlayerLoopCallbacks.PostLateUpdate.UpdateResolution = &Record_PostLateUpdate_UpdateResolution;
    gPlayerLoopCallbacks.PostLateUpdate.InputEndFrame = nullptr;
}
} // namespace

// PlayerLoop has to read a slot when it reaches it. Working from a copy taken at the start, it
// would call InputEndFrame and miss UpdateResolution.
TEST_F(PlayerLoopTest, SlotChangedDuringAPassTakesEffectInThatPass)
{
    gPlayerLoopCallbacks.EarlyUpdate.ExecuteMainThreadJobs = &RegisterLaterSlot;
    gPlayerLoopCallbacks.PostLateUpdate.InputEndFrame = &Record_PostLateUpdate_InputEndFrame;
    PlayerLoop();
    const std::vector<std::string> expected = {"register", "PostLateUpdate.UpdateResolution"};
    EXPECT_EQ(g_Calls, expected);
}

namespace
{
bool g_WorldPlaying = true;
bool g_SeenWorldPlaying = true;
bool QueryWorldPlaying() { return g_WorldPlaying; }
// Stores the answer given during the pass, then flips the source, so a second query of the source
// would give a different answer.
void SampleWorldPlaying()
{
    g_SeenWorldPlaying = IsWorldPlayingThisFrame();
    g_WorldPlaying = !g_WorldPlaying;
}
} // namespace

// The source starts false and is sampled before the first slot. That slot sees false and flips the
// source to true; the Update slot must still see false, then flips it back. Sampling again, or
// only after the first slot, would leave true in g_SeenWorldPlaying.
TEST_F(PlayerLoopTest, WorldPlayingIsSampledOncePerPass)
{
    // No isWorldPlaying service is installed at this point, and the expected answer is then true.
    EXPECT_TRUE(IsWorldPlayingThisFrame());
    // Starts from the installed services to keep stepFixedTime, which the pass below uses.
    PlayerLoopServices services = GetPlayerLoopServices();
    services.isWorldPlaying = &QueryWorldPlaying;
    SetPlayerLoopServices(services);
    gPlayerLoopCallbacks.Initialization.PlayerUpdateTime = &SampleWorldPlaying;
    gPlayerLoopCallbacks.Update.ScriptRunBehaviourUpdate = &SampleWorldPlaying;

    g_WorldPlaying = false;
    PlayerLoop();
    EXPECT_FALSE(g_SeenWorldPlaying);
    EXPECT_FALSE(IsWorldPlayingThisFrame());
}

TEST_F(PlayerLoopTest, RenderingFlagAndDefaults)
{
    EXPECT_TRUE(NeedToPerformRendering());
    SetNeedToPerformRendering(false);
    EXPECT_FALSE(NeedToPerformRendering());
    // The fixture does not reset this flag, so the test puts it back for those that follow.
    SetNeedToPerformRendering(true);
    EXPECT_EQ(GetTargetFrameRate(), -1);
}

namespace
{
int g_VSyncCount = -1;
int g_RefreshRate = 0;
int QueryVSyncCount() { return g_VSyncCount; }
int QueryRefreshRate() { return g_RefreshRate; }
} // namespace

// With a positive v-sync count the result is the refresh rate divided by the count, as in 120 / 3
// = 40. A refresh rate of zero or less counts as 60, and 2400 / 1 is cut to 1000.
TEST_F(PlayerLoopTest, ActualTargetFrameRate)
{
    // Replaces the fixture's services, stepFixedTime included. That is enough here because
    // PlayerLoop is not run.
    PlayerLoopServices services{};
    services.getVSyncCount = &QueryVSyncCount;
    services.getScreenRefreshRate = &QueryRefreshRate;
    SetPlayerLoopServices(services);

    struct Case
    {
        int vSyncCount;
        int refreshRate;
        float expected;
    };
    const Case cases[] = {
        {-1, 60, -1.0f},  // no quality settings: the default target, none
        {0, 60, -1.0f},   // v-sync off: the target
        {2, 60, 30.0f},   // every second refresh
        {1, 0, 60.0f},    // the screen reports no rate: 60
        {1, -5, 60.0f},
        {3, 120, 40.0f},
        {1, 2400, 1000.0f}, // capped
    };
    for (const Case& c : cases)
    {
        g_VSyncCount = c.vSyncCount;
        g_RefreshRate = c.refreshRate;
        EXPECT_FLOAT_EQ(GetActualTargetFrameRate(), c.expected) << c.vSyncCount << " / " << c.refreshRate;
    }
}
