/*
 * Exercises the main run loop turn by turn: queued blocks, timers, display links and the input
 * source. Tests post work, call RunOnce and compare a string or counter that the callbacks write.
 * RunOnce returns true when the turn did something and false when it was idle. The loop is one
 * object shared by the whole process, so the fixture resets it on both sides of each test, and a
 * test that sets a clock removes it itself.
 */
#include "Platform/UIKit/DisplayLink.h"
#include "Platform/UIKit/RunLoop.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

namespace
{
class RunLoopTest : public ::testing::Test
{
protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
    void Reset()
    {
        uikit::RunLoop::Main().Reset();
        // Back to timed running, where an idle turn waits for work. Tests that need turns to
        // return at once switch free running on themselves.
        uikit::RunLoop::Main().SetFreeRunning(false);
        uikit::RunLoop::Main().SetInputSource(nullptr);
    }
    uikit::RunLoop& loop = uikit::RunLoop::Main();
};

TEST_F(RunLoopTest, WorkPostedDuringATurnWaitsForTheNextOne)
{
    std::string order;
    // Both blocks post while the first turn runs. Their work must be held for the second turn, or
    // a block that keeps posting itself would never let a turn end.
    loop.PostMainQueue([&]() { order += "q1 "; loop.PerformNextTurn([&]() { order += "n2 "; }); });
    loop.PerformNextTurn([&]() { order += "n1 "; loop.PostMainQueue([&]() { order += "q2 "; }); });
    EXPECT_TRUE(loop.RunOnce());
    // Next-turn work runs before the main-queue blocks of the same turn.
    EXPECT_EQ(order, "n1 q1 ");
    EXPECT_TRUE(loop.RunOnce());
    EXPECT_EQ(order, "n1 q1 n2 q2 ");
    EXPECT_FALSE(loop.RunOnce());
}

TEST_F(RunLoopTest, TimersLeftWaitingKeepTheirOrderAndANestedRunTakesOnlyLaterPosts)
{
    double now = 0.0;
    // The clock reads a local by reference, so it has to be removed before the test returns.
    loop.SetClock([&now]() { return now; });
    std::string order;
    // a, c and e are due at 0 and b, d and f at 1. The odd ones stay behind when the others are
    // taken out and must keep their posting order.
    for (int i = 0; i < 6; ++i)
        loop.PostMainQueueAfter((i % 2) == 0 ? 0.0 : 1.0, [&order, i]() { order += char('a' + i); });
    loop.PostMainQueue([&]() {
        order += 'q';
        loop.PostMainQueue([&]() { order += 'r'; });
        // The nested run takes what this turn's work posted, not this turn's rest.
        loop.RunPostedWork();
        order += '|';
    });
    loop.PostMainQueue([&]() { order += 's'; });
    EXPECT_TRUE(loop.RunOnce());
    // q runs r through the nested call, s waits for the outer turn, and the due timers follow the
    // main-queue blocks.
    EXPECT_EQ(order, "qr|sace");
    EXPECT_EQ(loop.GetTimerCount(), 3u);
    now = 1.0;
    EXPECT_TRUE(loop.RunOnce());
    EXPECT_EQ(order, "qr|sacebdf");
    EXPECT_FALSE(loop.RunOnce());
    loop.SetClock(nullptr);
}

TEST_F(RunLoopTest, PostsFromAnotherThreadArriveOnTheMainTurn)
{
    int ran = 0;
    std::thread poster([&]() { loop.PostMainQueue([&]() { ++ran; }); });
    poster.join();
    // Posting only queues the block; it does not run on the posting thread. The join makes the
    // post certain to have happened before the turn.
    EXPECT_EQ(ran, 0);
    loop.RunOnce();
    EXPECT_EQ(ran, 1);
}

// Idle turns skip the queues' lock: what another thread posts after one of
// them, earlier timers among it, still runs on the turn it is due.
TEST_F(RunLoopTest, IdleTurnsMissNothingAnotherThreadPostsAfterThem)
{
    double now = 0.0;
    loop.SetClock([&now]() { return now; });
    std::string order;
    loop.PostMainQueueAfter(2.0, [&]() { order += "late "; });
    // The clock stands still unless the test moves it, so idle turns must return at once instead
    // of waiting.
    loop.SetFreeRunning(true);
    EXPECT_FALSE(loop.RunOnce());

    // Due at 1.0, before the timer at 2.0 that the idle turn already knew about. A loop that kept
    // 2.0 as its next due time would miss this one.
    std::thread([&]() { loop.PostMainQueueAfter(1.0, [&]() { order += "early "; }); }).join();
    EXPECT_FALSE(loop.RunOnce()) << "not due yet";
    now = 1.0;
    EXPECT_TRUE(loop.RunOnce());
    EXPECT_EQ(order, "early ");
    EXPECT_FALSE(loop.RunOnce());

    std::thread([&]() { loop.PostMainQueue([&]() { order += "queued "; }); }).join();
    EXPECT_TRUE(loop.RunOnce());
    std::thread([&]() { loop.PerformNextTurn([&]() { order += "next "; }); }).join();
    EXPECT_TRUE(loop.RunOnce());
    EXPECT_EQ(order, "early queued next ");
    // The timer due at 2.0 is what remains.
    EXPECT_EQ(loop.GetTimerCount(), 1u);

    now = 2.0;
    EXPECT_TRUE(loop.RunOnce());
    EXPECT_EQ(order, "early queued next late ");
    EXPECT_FALSE(loop.RunOnce());

    // A reset leaves nothing due; work posted afterwards runs again.
    loop.PostMainQueueAfter(0.0, [&]() { order += "dropped "; });
    loop.Reset();
    EXPECT_FALSE(loop.RunOnce());
    loop.PostMainQueueAfter(0.0, [&]() { order += "after-reset"; });
    EXPECT_TRUE(loop.RunOnce());
    EXPECT_EQ(order, "early queued next late after-reset");
    loop.SetClock(nullptr);
}

TEST_F(RunLoopTest, FreeRunningLinkFiresOnEveryTurnAndSkipsWhilePaused)
{
    loop.SetFreeRunning(true);
    int fired = 0;
    uikit::DisplayLink link([&]() { ++fired; });
    // Free running ignores this rate: five turns in a row fire five times with no 1/30 s between
    // them.
    link.SetPreferredFramesPerSecond(30);
    link.AddToRunLoop(loop);
    for (int i = 0; i < 5; ++i)
        loop.RunOnce();
    EXPECT_EQ(fired, 5);
    link.SetPaused(true);
    loop.RunOnce();
    EXPECT_EQ(fired, 5);
    // The paused turn fired no link, so it does not count as a frame.
    EXPECT_EQ(loop.GetFramesFired(), 5u);
    link.SetPaused(false);
    link.Invalidate();
    // An invalidated link no longer makes a turn count as work, even when unpaused.
    EXPECT_FALSE(loop.RunOnce());
    EXPECT_EQ(fired, 5);
}

TEST_F(RunLoopTest, TimedLinkKeepsItsRate)
{
    int fired = 0;
    uikit::DisplayLink link([&]() { ++fired; });
    link.SetPreferredFramesPerSecond(30);
    link.AddToRunLoop(loop);
    const auto start = std::chrono::steady_clock::now();
    // Four firings span three intervals, about 100 ms; the bound of 95 leaves a little slack for
    // timing.
    while (fired < 4)
        loop.RunOnce();
    // Three intervals of 1/30 s at least after the first, immediate, frame.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(95));
    // 1,000,000,000 / 30 nanoseconds with the fraction cut off.
    EXPECT_EQ(link.GetFrameInterval(), std::chrono::nanoseconds(33333333));
}

TEST_F(RunLoopTest, ATargetMayDestroyItsOwnLink)
{
    loop.SetFreeRunning(true);
    int fired = 0;
    uikit::DisplayLink* link = nullptr;
    uikit::DisplayLink* other = nullptr;
    // The target deletes its own link and then one still due in the same turn. It reads other
    // after its link is gone, so the running callable has to outlive the link, and the turn must
    // look at neither link afterwards.
    link = new uikit::DisplayLink([&]() {
        ++fired;
        delete link;
        delete other;
    });
    other = new uikit::DisplayLink([&]() { ADD_FAILURE() << "a destroyed link fired"; });
    link->AddToRunLoop(loop);
    other->AddToRunLoop(loop);
    loop.RunOnce();
    loop.RunOnce();
    EXPECT_EQ(fired, 1);
    EXPECT_FALSE(loop.HasActiveLinks());
}

// The outer turn's list of links outlives a turn run from inside a target.
TEST_F(RunLoopTest, ATurnRunFromATargetLeavesTheOuterTurnFiringItsLinks)
{
    loop.SetFreeRunning(true);
    std::string order;
    int depth = 0;
    uikit::DisplayLink first([&]() {
        order += depth == 0 ? "A " : "a ";
        if (depth == 0)
        {
            ++depth;
            // Depth keeps the nested turn from starting another one. Upper case marks the outer
            // turn, lower case the nested one.
            loop.RunOnce();
            --depth;
        }
    });
    uikit::DisplayLink* added = nullptr;
    uikit::DisplayLink second([&]() {
        order += depth == 0 ? "B " : "b ";
        // Added during a turn: fires from the next one on.
        if (added == nullptr)
        {
            added = new uikit::DisplayLink([&]() { order += "C "; });
            added->AddToRunLoop(loop);
        }
    });
    first.AddToRunLoop(loop);
    second.AddToRunLoop(loop);
    EXPECT_TRUE(loop.RunOnce());
    // The nested turn fires a and b, and b adds the third link. Neither that turn nor the rest of
    // the outer one fires it, which leaves four frames.
    EXPECT_EQ(order, "A a b B ");
    EXPECT_EQ(loop.GetFramesFired(), 4u);
    order.clear();
    EXPECT_TRUE(loop.RunOnce());
    // The third link now fires twice, once in the nested turn and once in the outer one.
    EXPECT_EQ(order, "A a b C B C ");
    delete added;
}

TEST_F(RunLoopTest, EveryThreadReadsTheClockThatWasSet)
{
    double virtualNow = 2.5;
    loop.SetClock([&virtualNow]() { return virtualNow; });
    double elsewhere = 0.0;
    // The clock belongs to the loop, not to the thread that set it. Each join comes before
    // elsewhere is read, so the plain double needs no lock.
    std::thread reader([&]() { elsewhere = loop.Now(); });
    reader.join();
    EXPECT_EQ(loop.Now(), 2.5);
    EXPECT_EQ(elsewhere, 2.5);

    // Set from another thread: this one reads it too, and then the real clock.
    std::thread setter([&]() {
        loop.SetClock([]() { return 7.0; });
        elsewhere = loop.Now();
    });
    setter.join();
    EXPECT_EQ(elsewhere, 7.0);
    EXPECT_EQ(loop.Now(), 7.0);
    // A null clock brings back the real one, whose readings must share one starting point across
    // threads: the later reading is not smaller and lies within a minute.
    loop.SetClock(nullptr);
    const double real = loop.Now();
    std::thread later([&]() { elsewhere = loop.Now(); });
    later.join();
    EXPECT_GE(real, 0.0);
    EXPECT_GE(elsewhere, real);
    EXPECT_LT(elsewhere - real, 60.0);
}

// All bits set stands for no call yet, as frame numbers start at 0. These are globals because the
// input source is given as a plain function.
uint64_t s_InputFrame = ~0ull;
int s_InputCalls = 0;
void RecordInput(uint64_t frame)
{
    s_InputFrame = frame;
    ++s_InputCalls;
}

TEST_F(RunLoopTest, InputSourceRunsEachTurnAndOnAcceptInput)
{
    s_InputCalls = 0;
    loop.SetFreeRunning(true);
    // The empty link is there to make frames advance, since the input source is handed a frame
    // number.
    uikit::DisplayLink link([]() {});
    link.AddToRunLoop(loop);
    loop.SetInputSource(&RecordInput);
    loop.RunOnce();
    loop.RunOnce();
    EXPECT_EQ(s_InputCalls, 2);
    // The two turns pass 0 and 1. AcceptInput, called between turns, passes 2, the number of the
    // frame that comes next.
    EXPECT_EQ(s_InputFrame, 1u);
    loop.AcceptInput();
    EXPECT_EQ(s_InputCalls, 3);
    EXPECT_EQ(s_InputFrame, 2u);
}
} // namespace

namespace
{
TEST_F(RunLoopTest, IdleTurnWaitsForWorkInsteadOfSpinning)
{
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(loop.RunOnce());
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(10));

    // Work posted during the wait ends it and runs on the next turn.
    int ran = 0;
    start = std::chrono::steady_clock::now();
    // The post comes after 2 ms, well inside the idle wait of at least 10 ms measured above, so it
    // lands while the loop is waiting.
    std::thread poster([&]() {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        loop.PostMainQueue([&]() { ++ran; });
    });
    // Stops as soon as the post is visible, and after 5 s at the latest, so a missed wake-up fails
    // the test instead of hanging it.
    while (!loop.HasPendingWork() && std::chrono::steady_clock::now() - start < std::chrono::seconds(5))
        loop.RunOnce();
    poster.join();
    // The turn that was woken returns without running the block.
    EXPECT_EQ(ran, 0);
    EXPECT_TRUE(loop.RunOnce());
    EXPECT_EQ(ran, 1);

    // Free running never waits: an idle turn is how a headless run ends.
    loop.SetFreeRunning(true);
    start = std::chrono::steady_clock::now();
    EXPECT_FALSE(loop.RunOnce());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
}
} // namespace
