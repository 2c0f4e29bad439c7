/*
 * Checks the director manager's bookkeeping: pooled nodes and connection lists, play-state
 * commands, frame time and application pause. Start, stop and destroy requests wait until
 * ProcessPlayStateChanges applies them, moving graphs between the playing and stopped lists and
 * calling their playables back. Tests therefore issue commands first, then process them or run a
 * frame, and look at lists, logs and counters last. The loop callbacks, engine hooks and audio
 * interface are process-wide, so a test that clears or replaces them has to put them back.
 */
#include "Tests/Runtime/Director/Core/DirectorTestSupport.h"

#include "Runtime/Core/Modules/IAudio.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/Misc/PlayerEngineHooks.h"
#include "Runtime/Misc/PlayerLoopCallbacks.h"
#include "Tests/Support/LogCapture.h"

#include <vector>

namespace
{
// Despite the name, the graph is not started here: the caller decides when Play is issued. A null
// log is allowed, and the playable then keeps only its counters.
PlayableGraph* PlayingGraphWith(DirectorTest* , DirectorManager* manager, RecordingPlayable** out, std::vector<std::string>* log,
                                DirectorUpdateMode mode)
{
    PlayableGraph* graph = manager->ConstructPlayableGraph();
    graph->SetTimeUpdateMode(mode);
    RecordingPlayable* playable = graph->ConstructPlayable<RecordingPlayable>(log, "p", false);
    graph->CreateOutput<TestOutput>("out")->SetSourcePlayable(playable);
    *out = playable;
    return graph;
}

// Compares addresses, because the question is whether this very graph is linked in the list.
bool Contains(List<PlayableGraph>& list, PlayableGraph* graph)
{
    for (PlayableGraph& g : list)
        if (&g == graph)
            return true;
    return false;
}
}

TEST_F(DirectorTest, InitializeFillsTheTenLoopSlots)
{
    const PlayerLoopCallbacks& loop = gPlayerLoopCallbacks;
    const PlayerLoopStep steps[] = {
        loop.EarlyUpdate.DirectorSampleTime, loop.FixedUpdate.DirectorFixedSampleTime, loop.FixedUpdate.DirectorFixedUpdate,
        loop.FixedUpdate.DirectorFixedUpdatePostPhysics, loop.Update.DirectorUpdate, loop.PreLateUpdate.DirectorUpdateAnimationBegin,
        loop.PreLateUpdate.DirectorUpdateAnimationEnd, loop.PreLateUpdate.DirectorDeferredEvaluate,
        loop.PostLateUpdate.DirectorLateUpdate, loop.PostLateUpdate.DirectorRenderImage};
    for (PlayerLoopStep step : steps)
        EXPECT_NE(nullptr, step);
    EXPECT_NE(nullptr, GetPlayerEngineHooks().directorSetPause);
    // Deleting the manager has to clear both the loop slots and the engine hooks, or the player
    // would go on calling into a dead object.
    manager.reset();
    EXPECT_EQ(nullptr, gPlayerLoopCallbacks.Update.DirectorUpdate);
    EXPECT_EQ(nullptr, GetPlayerEngineHooks().directorSetPause);
    // The replacement goes into the fixture's holder, so the fixture's destructor deletes it.
    manager.instance = new DirectorManager();
}

TEST_F(DirectorTest, PlayableNodesStartAtVersion11AndTheFirstBeyondTheStockIsNewAtVersion10)
{
    std::vector<HPlayableNode*> nodes;
    // Takes one node more than the initial stock, so the last one must be newly made. Its version
    // of 10 against 11 for the others tells the two origins apart.
    for (int i = 0; i < DirectorManager::kInitialPlayableNodes + 1; ++i)
        nodes.push_back(DirectorManager::AcquireNode());
    for (int i = 0; i < DirectorManager::kInitialPlayableNodes; ++i)
        EXPECT_EQ(11u, nodes[i]->version) << i;
    EXPECT_EQ(10u, nodes.back()->version);
    for (HPlayableNode* node : nodes)
        DirectorManager::FreeNode(node);

    EXPECT_EQ(10u, HPlayable::Null().version);
    EXPECT_EQ(69u, HPlayableGraph::Null().version);
    EXPECT_EQ(69u, HPlayableOutput::Null().version);
    EXPECT_FALSE(HPlayable::Null().IsValid());
}

TEST_F(DirectorTest, HandleStaysInvalidAfterItsNodeIsReused)
{
    PlayableGraph* graph = MakeGraph();
    HPlayable old = graph->ConstructPlayable<RecordingPlayable>(nullptr, "a")->Handle();
    ASSERT_TRUE(old.IsValid());
    // This only schedules the destruction; the graph's Update carries it out and gives the node
    // back for reuse.
    graph->SchedulePlayableDestruction(old);
    graph->Update();
    EXPECT_FALSE(old.IsValid());
    HPlayable reused = graph->ConstructPlayable<RecordingPlayable>(nullptr, "b")->Handle();
    // Both handles point at the same node, so the pointer cannot tell them apart. Only the version
    // makes the old handle fail while the new one passes.
    EXPECT_EQ(old.node, reused.node);
    EXPECT_TRUE(reused.IsValid());
    EXPECT_FALSE(old.IsValid());
    EXPECT_EQ(nullptr, old.Get());
}

TEST_F(DirectorTest, PortListsMoveUpBucketsAndDoubleInPlacePastSixtyFour)
{
    PlayableGraph* graph = MakeGraph();
    Playable* p = graph->ConstructPlayable<RecordingPlayable>(nullptr, "p");
    // A null source with both ports at -1 appends an empty input. Three of them still fit bucket
    // 0, and the fourth moves the playable to a list from bucket 1.
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(Playable::Connect(nullptr, p, -1, -1));
    EXPECT_EQ(0, p->GetConnectionList()->bucket);
    ASSERT_TRUE(Playable::Connect(nullptr, p, -1, -1));
    EXPECT_EQ(1, p->GetConnectionList()->bucket);
    EXPECT_EQ(4, p->GetInputCount());
    EXPECT_FLOAT_EQ(1.0f, p->GetInputWeight(3));

    // Brings the total to 70 inputs. That is past 64, so the bucket 4 list has grown to a capacity
    // of 128 and has room for the 71st input without a change of list.
    for (int i = 4; i < 70; ++i)
        ASSERT_TRUE(Playable::Connect(nullptr, p, -1, -1));
    ConnectionList* list = p->GetConnectionList();
    EXPECT_EQ(4, list->bucket);
    EXPECT_EQ(128u, list->inputs.capacity());
    EXPECT_EQ(70, p->GetInputCount());
    ASSERT_TRUE(Playable::Connect(nullptr, p, -1, -1));
    EXPECT_EQ(list, p->GetConnectionList());
}

TEST_F(DirectorTest, DryBucketDoublesItsStockAtTheNextFrameStart)
{
    DirectorManager::ConnectionPool& pool = DirectorManager::GetConnectionPool();
    EXPECT_EQ(0, pool.GetCreatedCount(0));
    PlayableGraph* graph = MakeGraph();
    for (int i = 0; i < 5; ++i)
        graph->ConstructPlayable<RecordingPlayable>(nullptr, "p");
    // The pool starts with nothing made, so each of the five playables had its list created on
    // demand.
    EXPECT_EQ(5, pool.GetCreatedCount(0));
    EXPECT_EQ(5, pool.GetInUseCount(0));
    // Sampling starts the frame and tops up the bucket that ran dry: 5 created become 10, with 5
    // still in use. Bucket 1 was not asked for anything and stays at 0.
    manager->OnSampleTime();
    EXPECT_EQ(10, pool.GetCreatedCount(0));
    EXPECT_EQ(5, pool.GetInUseCount(0));
    EXPECT_EQ(0, pool.GetCreatedCount(1));
    // Five new ones come from the stock: nothing more is made.
    for (int i = 0; i < 5; ++i)
        graph->ConstructPlayable<RecordingPlayable>(nullptr, "p");
    manager->OnSampleTime();
    EXPECT_EQ(10, pool.GetCreatedCount(0));
}

TEST_F(DirectorTest, StartAndStopInOneFrameApplyInIssueOrder)
{
    std::vector<std::string> log;
    RecordingPlayable* p;
    PlayableGraph* graph = PlayingGraphWith(this, manager.instance, &p, &log, DirectorUpdateMode::GameTime);
    uint64_t frameID = graph->GetFrameID();
    graph->Play();
    graph->Stop();
    // Neither command has reached the playable before this call. The later stop does not cancel
    // the start: both are applied, so the log holds both states and the frame ID has moved by two.
    manager->ProcessPlayStateChanges();
    EXPECT_EQ((std::vector<std::string>{"p:Playing", "p:Paused"}), log);
    EXPECT_TRUE(Contains(manager->GetStoppedGraphs(), graph));
    EXPECT_FALSE(Contains(manager->GetPlayingGraphs(), graph));
    EXPECT_TRUE(p->HasFlag(Playable::kGraphStopped));
    EXPECT_EQ(frameID + 2, graph->GetFrameID());
    EXPECT_TRUE(manager->GetMainThreadList(DirectorStage::Update).empty());
}

TEST_F(DirectorTest, DestroyInvalidatesAtOnceAndFreesAtTheNextProcessing)
{
    std::vector<std::string> log;
    RecordingPlayable* p;
    PlayableGraph* graph = PlayingGraphWith(this, manager.instance, &p, &log, DirectorUpdateMode::GameTime);
    graph->Play();
    manager->ProcessPlayStateChanges();
    HPlayableGraph handle = graph->Handle();
    HPlayable playable = p->Handle();
    manager->ScheduleGraphDestroy(handle);
    // The handle dies at once, but the graph stays linked in the playing list until the next
    // processing, so list membership does not prove that a handle is valid.
    EXPECT_FALSE(handle.IsValid());
    EXPECT_TRUE(Contains(manager->GetPlayingGraphs(), graph));
    // Both requests carry a handle that is already invalid and must have no effect. A second
    // destruction or an extra stop would show up as another log entry or worse.
    manager->ScheduleGraphStop(handle);
    manager->ScheduleGraphDestroy(handle);
    manager->ProcessPlayStateChanges();
    EXPECT_TRUE(manager->GetPlayingGraphs().empty());
    EXPECT_TRUE(manager->GetStoppedGraphs().empty());
    EXPECT_FALSE(playable.IsValid());
    // Destroying a playing graph still tells its playable that it is paused, exactly once.
    EXPECT_EQ((std::vector<std::string>{"p:Playing", "p:Paused"}), log);
}

TEST_F(DirectorTest, ManualGraphIsNeverPreparedPerFrameButEvaluates)
{
    RecordingPlayable* p;
    PlayableGraph* graph = PlayingGraphWith(this, manager.instance, &p, nullptr, DirectorUpdateMode::Manual);
    graph->Play();
    EXPECT_TRUE(graph->IsPlaying());
    // Frames pass over a manual graph even though it is playing; only the explicit Evaluate below
    // prepares it and moves its time.
    for (int i = 0; i < 3; ++i)
        Frame(0.1f);
    EXPECT_EQ(0, p->prepareCount);
    EXPECT_DOUBLE_EQ(0.0, p->GetTime());
    graph->Evaluate(0.25);
    EXPECT_EQ(1, p->prepareCount);
    EXPECT_DOUBLE_EQ(0.25, p->GetTime());
}

TEST_F(DirectorTest, GameTimeGraphAdvancesByTheFrameDeltaAndDspClockByZeroWithoutAudio)
{
    // The zero audio delta expected below holds only while no audio interface is registered.
    ASSERT_EQ(nullptr, GetIAudio());
    RecordingPlayable* game;
    RecordingPlayable* dsp;
    PlayableGraph* g1 = PlayingGraphWith(this, manager.instance, &game, nullptr, DirectorUpdateMode::GameTime);
    PlayableGraph* g2 = PlayingGraphWith(this, manager.instance, &dsp, nullptr, DirectorUpdateMode::DSPClock);
    g1->Play();
    g2->Play();
    uint64_t before = manager->GetPreparedGraphCount();
    for (int i = 0; i < 4; ++i)
        Frame(0.125f);
    // Two graphs over four frames give 8 preparations. The audio-driven graph is prepared like the
    // other one, just with a delta of zero. The game graph reaches 4 * 0.125 = 0.5, which is exact
    // in binary.
    EXPECT_EQ(before + 8, manager->GetPreparedGraphCount());
    EXPECT_DOUBLE_EQ(0.5, game->GetTime());
    EXPECT_EQ(4, dsp->prepareCount);
    EXPECT_DOUBLE_EQ(0.0, dsp->GetTime());
    EXPECT_EQ(0.0f, manager->GetFrameTime().dspDeltaTime);
}

namespace
{
class TestAudio : public IAudio
{
public:
    uint64_t GetDSPClock() override { return clock; }
    uint32_t GetDSPSampleRate() override { return 48000; }
    uint32_t GetDSPBlockSize() override { return 1024; }
    FMOD::DSP* GetOrCreateDSPFromCustomFilter(AudioCustomFilter*) override { return nullptr; }
    AudioCustomFilter* CreateAudioCustomFilter(MonoBehaviour*) override { return nullptr; }
    void DeleteAudioCustomFilter(AudioCustomFilter*) override {}
    FMOD::DSP* GetDSPFromAudioCustomFilter(AudioCustomFilter*) override { return nullptr; }
    void SetBypassOnDSP(FMOD::DSP*, bool) override {}
    uint64_t clock = 100000;
};
}

TEST(DirectorFrameTime, UnmovedAudioClockKeepsTheDriftAndAJumpResetsTheExpectedPosition)
{
    TestAudio audio;
    SetIAudio(&audio);
    DirectorFrameTime time;
    time.unscaledDeltaTime = 0.01f;
    // The first calculation adopts the audio clock as the position, so there is nothing to drift
    // from yet.
    time.CalculateDSPDeltaTime();
    EXPECT_EQ(100000u, time.dspPosition);
    EXPECT_EQ(0.0, time.drift);

    audio.clock += 480;
    time.CalculateDSPDeltaTime();
    // The first sampling set the position to the clock; 480 samples of real time follow it.
    double drift = time.drift;
    // The drift takes half of the 480 samples that the clock moved, which is 240.
    EXPECT_NEAR(0.5 * (double)(100480 - 100000), drift, 1e-9);
    // The clock has not moved since the last call, so there is no new measurement and the drift
    // must stay as it is.
    time.CalculateDSPDeltaTime();
    EXPECT_EQ(drift, time.drift);

    uint64_t expectedBefore = time.expectedPosition;
    // The expected position may run ahead of the clock, but here by less than two blocks of 1024
    // samples.
    EXPECT_LT(expectedBefore, audio.clock + 2048);
    // A jump of 5000 samples is far more than the 480 one delta accounts for, so the expected
    // position snaps to the clock and its fraction is dropped.
    audio.clock += 5000;
    time.CalculateDSPDeltaTime();
    EXPECT_EQ(audio.clock, time.expectedPosition);
    EXPECT_EQ(0.0, time.expectedFraction);
    // The audio object lives on this stack frame, so it must be unregistered before the test
    // returns.
    SetIAudio(nullptr);
}

namespace
{
// Answers each play-state change of its graph by the opposite command.
class TogglingPlayable : public Playable
{
public:
    TogglingPlayable() : Playable(0) {}
    bool IsMultithreadable() const override { return false; }
    void OnEffectivePlaystateChanged(PlayState state) override
    {
        // The cap ends the endless exchange of start and stop. The 20th change still issues a
        // command, the 21st does not.
        if (++changes > 20)
            return;
        if (state == PlayState::Playing)
            GetGraph()->Stop();
        else
            GetGraph()->Play();
    }
    void OnApplicationPause(bool paused) override { lastPause = paused ? 1 : 0; }
    int changes = 0;
    // -1 means no call yet, 1 a pause and 0 a resume.
    int lastPause = -1;
};
}

TEST_F(DirectorTest, CommandsIssuedByTheTenthBatchWaitForTheNextProcessing)
{
    PlayableGraph* graph = MakeGraph();
    TogglingPlayable* p = graph->ConstructPlayable<TogglingPlayable>();
    graph->CreateOutput<TestOutput>("out")->SetSourcePlayable(p);
    graph->Play();
    manager->ProcessPlayStateChanges();
    // Ten batches: start, stop, ... stop; the start issued by the last one waits.
    EXPECT_EQ(10, p->changes);
    EXPECT_TRUE(Contains(manager->GetStoppedGraphs(), graph));
    // The waiting start opens this call, and another ten batches bring the count from 10 to 20.
    manager->ProcessPlayStateChanges();
    EXPECT_EQ(20, p->changes);
}

TEST_F(DirectorTest, ApplicationPauseReachesPlayingGraphsAndResumeRestartsTheAudioClock)
{
    PlayableGraph* graph = MakeGraph();
    TogglingPlayable* p = graph->ConstructPlayable<TogglingPlayable>();
    // Puts the counter past the cap so that the playable does not answer the start with a stop;
    // the graph has to be playing for the pause to reach it.
    p->changes = 100;
    graph->Play();
    manager->ProcessPlayStateChanges();
    // Nonzero markers: the pause must leave them alone, and the resume must set them to zero.
    manager->GetFrameTime().dspPosition = 1234;
    manager->GetFixedTime().lastAudioClock = 99;
    // The player's pause handling reaches the manager through its hook.
    GetPlayerEngineHooks().directorSetPause(true);
    EXPECT_TRUE(manager->IsApplicationPaused());
    EXPECT_EQ(1, p->lastPause);
    EXPECT_EQ(1234u, manager->GetFrameTime().dspPosition);
    manager->SetApplicationPause(false);
    EXPECT_EQ(0, p->lastPause);
    EXPECT_EQ(0u, manager->GetFrameTime().dspPosition);
    EXPECT_EQ(0u, manager->GetFixedTime().lastAudioClock);
}
