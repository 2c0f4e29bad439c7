/*
 * Checks how playables are wired port to port, how their time advances and sets the wrap flags,
 * and which sources an output accepts. The fixture builds one graph per test and the playables are
 * made in it. Wiring and wrap tests call Playable directly, while the tests of kDone and seeking
 * put the playable under an output, start the graph and step it with Frame. Started graphs must go
 * through Frame or ProcessPlayStateChanges before a play or stop shows.
 */
#include "Tests/Runtime/Director/Core/DirectorTestSupport.h"

#include "Runtime/Director/Core/ConnectionList.h"
#include "Tests/Support/LogCapture.h"

namespace
{
class PlayableTest : public DirectorTest
{
protected:
    PlayableGraph* graph = MakeGraph();
    Playable* Make() { return graph->ConstructPlayable<RecordingPlayable>(nullptr, "p"); }
};
}

TEST_F(PlayableTest, ConnectingAnOutputThatAlreadyHasAConsumerIsRefused)
{
    Playable* a = Make();
    Playable* b = Make();
    Playable* c = Make();
    ASSERT_TRUE(Playable::Connect(a, b, 0, -1));
    LogCapture capture;
    // Input -1 asks for a new input on the destination. The refusal must leave none behind on c,
    // and b must stay the consumer.
    EXPECT_FALSE(Playable::Connect(a, c, 0, -1));
    EXPECT_TRUE(capture.Contains("Cannot connect output 0, it is already connected, the tree topology will be invalid. Disconnect it first"));
    EXPECT_EQ(0, c->GetInputCount());
    EXPECT_EQ(b, a->GetOutput(0).playable);
}

TEST_F(PlayableTest, RefusedDestinationFreesTheSourcePortAgain)
{
    Playable* a = Make();
    Playable* b = Make();
    // b has no input 5. The retry on output 0 below succeeds only if the failed call released that
    // output.
    EXPECT_FALSE(Playable::Connect(a, b, 0, 5));
    EXPECT_EQ(nullptr, a->GetOutput(0).playable);
    EXPECT_TRUE(Playable::Connect(a, b, 0, -1));
}

TEST_F(PlayableTest, PortErrorsNameTheBadPort)
{
    Playable* a = Make();
    Playable* b = Make();
    // A null source with both ports at -1 appends an empty input. Two calls give b two inputs, and
    // the failing calls below must leave that count alone.
    ASSERT_TRUE(Playable::Connect(nullptr, b, -1, -1));
    ASSERT_TRUE(Playable::Connect(nullptr, b, -1, -1));
    LogCapture capture;
    Playable::Disconnect(b, 5);
    EXPECT_TRUE(capture.Contains("Attempt to disconnect invalid input (5)"));
    EXPECT_FALSE(Playable::Connect(a, b, 3, -1));
    EXPECT_TRUE(capture.Contains("attempting to explicitely set an output connection to a non-existing port"));
    EXPECT_EQ(2, b->GetInputCount());
}

TEST_F(PlayableTest, DisconnectClearsBothSides)
{
    Playable* a = Make();
    Playable* b = Make();
    ASSERT_TRUE(Playable::Connect(a, b, 0, -1));
    // A weight other than 1 shows that Disconnect resets it, as an untouched 0.25 would fail
    // below.
    b->SetInputWeight(0, 0.25f);
    Playable::Disconnect(b, 0);
    EXPECT_EQ(nullptr, b->GetInput(0).playable);
    EXPECT_EQ(-1, b->GetInput(0).port);
    EXPECT_FLOAT_EQ(1.0f, b->GetInputWeight(0));
    EXPECT_EQ(nullptr, a->GetOutput(0).playable);
    // b has no input 1, and reading the weight of a missing input gives -1.
    EXPECT_FLOAT_EQ(-1.0f, b->GetInputWeight(1));
}

TEST_F(PlayableTest, SetInputCountKeepsExistingPortsAndAddsZeroOnes)
{
    Playable* a = Make();
    Playable* b = Make();
    ASSERT_TRUE(Playable::Connect(a, b, 0, -1));
    b->SetInputCount(3);
    ASSERT_EQ(3, b->GetInputCount());
    EXPECT_EQ(a, b->GetInput(0).playable);
    EXPECT_FLOAT_EQ(1.0f, b->GetInputWeight(0));
    for (int i = 1; i < 3; ++i)
    {
        EXPECT_FLOAT_EQ(0.0f, b->GetInputWeight(i));
        EXPECT_EQ(nullptr, b->GetInput(i).playable);
        // Ports added by count carry port 0, unlike the -1 that Disconnect leaves.
        EXPECT_EQ(0, b->GetInput(i).port);
    }
    EXPECT_EQ(0, b->GetConnectionList()->bucket);
}

TEST_F(PlayableTest, AdvancingTimeWrapsHoldsAndStopsByMode)
{
    struct Case
    {
        DirectorWrapMode mode;
        double duration, start, delta, expected;
        uint32_t flag;
    };
    // From 1.9 a step of 0.3 reaches 2.2: Loop takes off the duration and gives 0.2, Hold and None
    // stop at 2.0 but set different flags. In the third row the time lands exactly on a tiny
    // duration and wraps to 0.
    const Case cases[] = {
        {DirectorWrapMode::Loop, 2.0, 1.9, 0.3, 0.2, Playable::kLooped},
        {DirectorWrapMode::Hold, 2.0, 1.9, 0.3, 2.0, Playable::kHeld},
        {DirectorWrapMode::Loop, 0.0000005, 0.0, 0.0000005, 0.0, Playable::kLooped},
        {DirectorWrapMode::None, 2.0, 1.9, 0.3, 2.0, Playable::kDone},
        {DirectorWrapMode::Loop, 2.0, 0.5, 0.3, 0.8, 0},
    };
    for (const Case& c : cases)
    {
        Playable* p = Make();
        p->SetWrapMode(c.mode);
        p->SetDuration(c.duration);
        p->SetTime(c.start);
        // The first advance after SetTime keeps the set time, so this call uses up the seek and
        // the next one applies the delta.
        p->OnAdvanceTime(0.0);
        p->OnAdvanceTime(c.delta);
        EXPECT_NEAR(c.expected, p->GetTime(), 1e-12) << (int)c.mode << " " << c.start;
        uint32_t wrapFlags = p->GetFlags() & (Playable::kLooped | Playable::kHeld | Playable::kDone);
        EXPECT_EQ(c.flag, wrapFlags) << (int)c.mode << " " << c.start;
        EXPECT_TRUE(p->HasFlag(Playable::kAdvancedNormally));
    }
}

TEST_F(PlayableTest, DoneStaysUntilTheNextGraphStart)
{
    Playable* p = Make();
    graph->CreateOutput<TestOutput>("out")->SetSourcePlayable(p);
    p->SetDuration(0.1);
    graph->Play();
    Frame(0.25f);
    EXPECT_TRUE(p->HasFlag(Playable::kDone));
    Frame(0.25f);
    EXPECT_TRUE(p->HasFlag(Playable::kDone));
    graph->Stop();
    graph->Play();
    // Applies the stop and play without running a frame, since another step of 0.25 would pass the
    // duration of 0.1 again.
    manager->ProcessPlayStateChanges();
    EXPECT_FALSE(p->HasFlag(Playable::kDone));
}

TEST_F(PlayableTest, SetTimeHoldsForOneFrameAndIsSeenAsASeek)
{
    Playable* p = Make();
    graph->CreateOutput<TestOutput>("out")->SetSourcePlayable(p);
    graph->Play();
    Frame(0.5f);
    p->SetTime(5.0);
    Frame(0.5f);
    // The frame after SetTime adds no delta: 5.0 stays 5.0, and the next frame gives 5.5.
    EXPECT_DOUBLE_EQ(5.0, p->GetTime());
    EXPECT_DOUBLE_EQ(0.5, p->GetPreviousTime());
    EXPECT_FALSE(p->HasFlag(Playable::kAdvancedNormally));
    Frame(0.5f);
    EXPECT_DOUBLE_EQ(5.5, p->GetTime());
    EXPECT_TRUE(p->HasFlag(Playable::kAdvancedNormally));
}

TEST_F(PlayableTest, OutputRefusesASourceOfAnotherPlayerType)
{
    TestOutput* output = graph->CreateOutput<TestOutput>("out");
    Playable* other = graph->ConstructPlayable<Playable>(7);
    Playable* any = graph->ConstructPlayable<Playable>(kDirectorPlayerTypeAny);
    EXPECT_FALSE(output->SetSourcePlayable(other));
    EXPECT_EQ(nullptr, output->GetSourcePlayable());
    EXPECT_TRUE(output->SetSourcePlayable(any));
    EXPECT_EQ(any, output->GetSourcePlayable());
    EXPECT_TRUE(output->GetConnectionChanged());
    // Python's zlib.crc32(b"AnimatorOuput").
    EXPECT_EQ(0x2e09c37cu, graph->CreateOutput<TestOutput>("AnimatorOuput")->GetNameHash());
}
