/*
 * Checks what one graph does while it is evaluated: how time flows from an output's source down to
 * the inputs, which nodes are visited, and when outputs are called back. The tests wire playables
 * with Connect, attach outputs, then run frames or Evaluate and compare times, counters and the
 * shared log. Further tests cover destruction, where handles fail at once while the objects remain
 * until the graph's Update.
 */
#include "Tests/Runtime/Director/Core/DirectorTestSupport.h"

#include "Tests/Support/LogCapture.h"

namespace
{
// Evaluates its own graph from inside the preparation.
class ReentrantPlayable : public Playable
{
public:
    ReentrantPlayable() : Playable(0) {}
    bool IsMultithreadable() const override { return false; }
    void PrepareFrame(const DirectorVisitorInfo&) override
    {
        ++calls;
        // Must be refused: an accepted call would prepare this playable again and recurse without
        // end.
        GetGraph()->Evaluate(0.5);
    }
    int calls = 0;
};

class PlayableGraphTest : public DirectorTest
{
protected:
    std::vector<std::string> log;

    // The default is false, the reverse of the RecordingPlayable constructor, so these graphs stay
    // off the job threads unless a test asks otherwise. The log they share has no lock.
    RecordingPlayable* Add(PlayableGraph* graph, const char* name, bool multithreadable = false)
    {
        return graph->ConstructPlayable<RecordingPlayable>(&log, name, multithreadable);
    }
    TestOutput* Output(PlayableGraph* graph, Playable* source)
    {
        TestOutput* output = graph->CreateOutput<TestOutput>("out");
        output->SetSourcePlayable(source);
        return output;
    }
};
}

TEST_F(PlayableGraphTest, RecursiveEvaluationIsRefusedAndTheInnerCallDoesNothing)
{
    PlayableGraph* graph = MakeGraph();
    ReentrantPlayable* p = graph->ConstructPlayable<ReentrantPlayable>();
    Output(graph, p);
    LogCapture capture;
    graph->Evaluate(0.25);
    EXPECT_EQ(1, p->calls);
    EXPECT_EQ(1u, capture.Count("A PlayableGraph is being directly or indirectly evaluated recursively."));
    // Only the outer delta counts; had the inner evaluation run, its 0.5 would be in the time as
    // well.
    EXPECT_DOUBLE_EQ(0.25, p->GetTime());
}

TEST_F(PlayableGraphTest, GraphWithoutOutputsWarnsAtEveryPreparation)
{
    PlayableGraph* graph = MakeGraph();
    RecordingPlayable* p = Add(graph, "p");
    graph->Play();
    // Capturing after Play misses nothing, because the start is not processed until the first
    // Frame.
    LogCapture capture;
    Frame(0.1f);
    Frame(0.1f);
    // The start preparation and two frames.
    EXPECT_EQ(3u, capture.Count("PlayableGraph being evaluated with no outputs. Playables will not be updated"));
    EXPECT_EQ(0, p->prepareCount);
}

TEST_F(PlayableGraphTest, PlayableFedToTwoOutputsAdvancesOncePerFrame)
{
    PlayableGraph* graph = MakeGraph();
    RecordingPlayable* mixer = Add(graph, "mixer");
    RecordingPlayable* shared = Add(graph, "shared");
    RecordingPlayable* leaf = Add(graph, "leaf");
    // The first playable becomes an input of the second, at the port given third.
    ASSERT_TRUE(Playable::Connect(shared, mixer, 0, -1));
    ASSERT_TRUE(Playable::Connect(leaf, shared, 0, -1));
    Output(graph, mixer);
    // The shared node is now reached twice per frame, through the mixer and from its own output.
    // It and the leaf below must still advance once, to 0.2 after two frames and not 0.4.
    Output(graph, shared);
    graph->Play();
    Frame(0.1f);
    Frame(0.1f);
    EXPECT_NEAR(0.2, mixer->GetTime(), 1e-7);
    EXPECT_NEAR(0.2, shared->GetTime(), 1e-7);
    EXPECT_NEAR(0.2, leaf->GetTime(), 1e-7);
    EXPECT_EQ(2, shared->prepareCount);
    EXPECT_EQ(2, leaf->prepareCount);
}

TEST_F(PlayableGraphTest, DelayUnderAFastSourceWithholdsTheDeltaThenHandsOnTheRemainder)
{
    PlayableGraph* graph = MakeGraph();
    RecordingPlayable* source = Add(graph, "source");
    RecordingPlayable* delayed = Add(graph, "delayed");
    RecordingPlayable* input = Add(graph, "input");
    // The speed of 2 turns each frame's 0.2 into 0.4 for what lies below, and the delay is counted
    // down in that scaled time.
    source->SetSpeed(2.0);
    delayed->SetDelay(0.5);
    ASSERT_TRUE(Playable::Connect(delayed, source, 0, -1));
    ASSERT_TRUE(Playable::Connect(input, delayed, 0, -1));
    Output(graph, source);
    graph->Play();
    manager->ProcessPlayStateChanges();

    Frame(0.2f);
    // The first frame uses 0.4 of the 0.5 delay and leaves 0.1, so nothing is passed on.
    EXPECT_NEAR(0.1, delayed->GetDelay(), 1e-6);
    EXPECT_EQ(PlayState::Delayed, delayed->GetPlayState());
    // The data pass did reach the node, with a delta of 0; an unvisited node would still show -1.
    EXPECT_DOUBLE_EQ(0.0, delayed->lastDataDelta);
    EXPECT_DOUBLE_EQ(0.0, input->lastDataDelta);
    EXPECT_DOUBLE_EQ(0.0, delayed->GetTime());

    Frame(0.2f);
    EXPECT_EQ(PlayState::Playing, delayed->GetPlayState());
    // The second frame brings 0.4, of which the delay takes 0.1. The remaining 0.3 is reported as
    // 0.15 before the speed of 2 is applied, and the time advances by the full 0.3.
    EXPECT_NEAR(0.15, delayed->lastDelta, 1e-6);
    EXPECT_NEAR(0.3, delayed->GetTime(), 1e-6);
    EXPECT_NEAR(0.15, input->lastDelta, 1e-6);
    EXPECT_NEAR(0.3, input->GetTime(), 1e-6);
    // The source itself is not delayed: two frames of 0.4 each.
    EXPECT_NEAR(0.8, source->GetTime(), 1e-6);
}

TEST_F(PlayableGraphTest, PausedSourceWalksItsSubtreePausedWithOneCallbackEach)
{
    PlayableGraph* graph = MakeGraph();
    RecordingPlayable* source = Add(graph, "s");
    RecordingPlayable* child = Add(graph, "c");
    RecordingPlayable* grandchild = Add(graph, "g");
    ASSERT_TRUE(Playable::Connect(child, source, 0, -1));
    ASSERT_TRUE(Playable::Connect(grandchild, child, 0, -1));
    Output(graph, source);
    source->Pause();
    graph->Play();
    for (int i = 0; i < 3; ++i)
        Frame(0.1f);
    // Three frames yield one callback per node, since the state changes only once.
    EXPECT_EQ((std::vector<std::string>{"s:Paused", "c:Paused", "g:Paused"}), log);
    // The walk still visits the paused subtree and stamps it with the current frame ID; only
    // PrepareFrame and the time advance are withheld.
    EXPECT_EQ(graph->GetFrameID(), grandchild->GetLastPreparedFrameID());
    EXPECT_EQ(0, grandchild->prepareCount);
    EXPECT_DOUBLE_EQ(0.0, grandchild->GetTime());
}

TEST_F(PlayableGraphTest, NonMultithreadableNodeOnAJobThreadMovesTheGraphToTheMainThreadList)
{
    PlayableGraph* graph = MakeGraph();
    RecordingPlayable* source = Add(graph, "s", true);
    RecordingPlayable* script = Add(graph, "script", true);
    ASSERT_TRUE(Playable::Connect(script, source, 0, -1));
    Output(graph, source);
    graph->Play();
    manager->ProcessPlayStateChanges();
    ASSERT_EQ(1u, manager->GetJobList(DirectorStage::Update).size());

    // The graph is already on the job list, so the job finds out about this node only during its
    // walk.
    script->multithreadable = false;
    Frame(0.1f);
    EXPECT_EQ(1, source->prepareCount);
    // The job prepared the source but left the script node alone. The next processing moves the
    // whole graph to the main-thread list, where the following frame prepares it.
    EXPECT_EQ(0, script->prepareCount);
    manager->ProcessPlayStateChanges();
    EXPECT_TRUE(manager->GetJobList(DirectorStage::Update).empty());
    ASSERT_EQ(1u, manager->GetMainThreadList(DirectorStage::Update).size());
    Frame(0.1f);
    EXPECT_EQ(1, script->prepareCount);
}

TEST_F(PlayableGraphTest, OutputCallbacksRunPerStageWithTheOutputsThatAskedGroupedByCallback)
{
    // Static because the lambda captures nothing, and cleared because the contents would outlast a
    // repeated run.
    static std::vector<size_t> calls;
    calls.clear();
    PlayableOutputCallback callback = [](const dynamic_array<PlayableOutput*>& outputs) { calls.push_back(outputs.size()); };
    PlayableGraph* graph = MakeGraph();
    RecordingPlayable* p = Add(graph, "p");
    // Both outputs name the same callback and stage, so they are handed over together: one call
    // with 2 outputs, not two calls with 1.
    for (int i = 0; i < 2; ++i)
        Output(graph, p)->requested.push_back(StageDescription{callback, DirectorStage::Update});
    graph->Play();
    Frame(0.1f);
    EXPECT_EQ((std::vector<size_t>{2}), calls);
    // Evaluate runs the output callbacks too, even with a delta of zero.
    graph->Evaluate(0.0);
    EXPECT_EQ((std::vector<size_t>{2, 2}), calls);
}

TEST_F(PlayableGraphTest, DestroyedSourceIsClearedFromItsOutputAtTheNextPendingDestruction)
{
    PlayableGraph* graph = MakeGraph();
    RecordingPlayable* p = Add(graph, "p");
    TestOutput* output = Output(graph, p);
    graph->SchedulePlayableDestruction(p->Handle());
    // The checked getter already returns null, while the unchecked one keeps the raw pointer until
    // Update clears it along with the playable.
    EXPECT_EQ(nullptr, output->GetSourcePlayable());
    EXPECT_EQ(p, output->GetSourcePlayableUnsafe());
    graph->Update();
    EXPECT_EQ(nullptr, output->GetSourcePlayableUnsafe());
    EXPECT_EQ(0u, graph->GetPlayableCount());
}

TEST_F(PlayableGraphTest, SubgraphDestructionTakesTheNodeAndItsInputsButNotItsConsumer)
{
    PlayableGraph* graph = MakeGraph();
    RecordingPlayable* root = Add(graph, "root");
    RecordingPlayable* middle = Add(graph, "middle");
    RecordingPlayable* leaf = Add(graph, "leaf");
    ASSERT_TRUE(Playable::Connect(middle, root, 0, -1));
    ASSERT_TRUE(Playable::Connect(leaf, middle, 0, -1));
    // Taken beforehand, because after Update the raw pointers to both nodes must not be used and
    // only the handles can be asked.
    HPlayable middleHandle = middle->Handle();
    HPlayable leafHandle = leaf->Handle();
    graph->ScheduleSubgraphDestruction(middleHandle);
    // The consumer's input is emptied at once, but all three playables still count until Update
    // removes two of them.
    EXPECT_EQ(nullptr, root->GetInput(0).playable);
    EXPECT_EQ(3u, graph->GetPlayableCount());
    graph->Update();
    EXPECT_FALSE(middleHandle.IsValid());
    EXPECT_FALSE(leafHandle.IsValid());
    EXPECT_EQ(1u, graph->GetPlayableCount());
    EXPECT_EQ(root, &*graph->GetPlayables().begin());
}
