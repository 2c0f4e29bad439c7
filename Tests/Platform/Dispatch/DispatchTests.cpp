// The dispatch queues over the main run loop and the worker threads, with
// delayed blocks and timer sources on the virtual clock (no test sleeps).
#include "Platform/Dispatch/DispatchClock.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Dispatch/DispatchTimer.h"
#include "Platform/UIKit/RunLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{
// The clock is a member, so it exists before SetUp and outlives TearDown. No test hands it to the
// dispatch calls: constructing it is enough for After, Now and TimerSource to use virtual time,
// which stands still until Advance.
class DispatchTest : public ::testing::Test
{
protected:
    void SetUp() override { uikit::RunLoop::Main().Reset(); }
    void TearDown() override
    {
        // Runs after the locals of the test body are gone, so a TimerSource left uncancelled on
        // the stack has already taken itself off the clock. Whatever is still counted would hold
        // references to dead locals.
        EXPECT_EQ(clock.GetPendingCount(), 0u) << "a test left delayed work behind";
        uikit::RunLoop::Main().Reset();
    }

    // Turns the main run loop until the future is ready.
    template<class T>
    T PumpUntil(std::future<T>& future)
    {
        // A zero wait polls without blocking. Blocking on the future here would deadlock when the
        // worker that fulfils it is itself inside a Sync to the main queue, waiting for this
        // thread to turn the loop.
        while (future.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
            uikit::RunLoop::Main().RunOnce();
        return future.get();
    }

    dispatch::VirtualClock clock;
};

// Records the order in which blocks run, from any thread.
struct Trace
{
    // Guards text, which worker threads append to while the test thread may read it.
    std::mutex mutex;
    std::string text;
    void Add(const std::string& step)
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Each step carries a trailing space, so the expected strings end in one too.
        text += step + " ";
    }
    std::string Get()
    {
        // The return value is copied while the lock is held, so callers compare a snapshot.
        std::lock_guard<std::mutex> lock(mutex);
        return text;
    }
};

TEST_F(DispatchTest, MainQueueRunsOnTheRunLoopTurnInPostingOrderFromAnyThread)
{
    Trace trace;
    dispatch::Async(dispatch::GetMainQueue(), [&]() { trace.Add("a"); });
    // Joining before the next post fixes the order: a is queued before the thread starts, b and c
    // before join returns, d afterwards.
    std::thread([&]() {
        // The block copies step because the loop variable has moved on by the time the run loop
        // runs it; trace outlives the blocks and is taken by reference.
        for (const char* step : {"b", "c"})
            dispatch::Async(dispatch::GetMainQueue(), [&trace, step]() {
                EXPECT_TRUE(dispatch::IsMainThread());
                trace.Add(step);
            });
    }).join();
    dispatch::Async(dispatch::GetMainQueue(), [&]() { trace.Add("d"); });
    EXPECT_EQ(trace.Get(), "") << "async never runs inline";
    uikit::RunLoop::Main().RunPostedWork();
    EXPECT_EQ(trace.Get(), "a b c d ");
}

TEST_F(DispatchTest, SyncToMainRunsInlineOnMainAlsoInsideAMainQueueBlock)
{
    Trace trace;
    dispatch::Sync(dispatch::GetMainQueue(), [&]() { trace.Add("inline"); });
    EXPECT_EQ(trace.Get(), "inline ");
    // The outer block runs inside RunPostedWork, and its Sync must complete between "outer" and
    // "after" without another turn of the loop.
    dispatch::Async(dispatch::GetMainQueue(), [&]() {
        trace.Add("outer");
        // Posting it instead would wait for a turn that never comes.
        dispatch::Sync(dispatch::GetMainQueue(), [&]() { trace.Add("nested"); });
        trace.Add("after");
    });
    uikit::RunLoop::Main().RunPostedWork();
    EXPECT_EQ(trace.Get(), "inline outer nested after ");
}

TEST_F(DispatchTest, SyncToMainFromAWorkerWaitsForTheMainTurn)
{
    std::atomic<bool> ranOnMain{false};
    std::atomic<bool> returned{false};
    std::promise<bool> sawBlockFirst;
    std::future<bool> result = sawBlockFirst.get_future();
    dispatch::Async(dispatch::GetGlobalQueue(dispatch::kQueuePriorityDefault), [&]() {
        EXPECT_FALSE(dispatch::IsMainThread());
        dispatch::Sync(dispatch::GetMainQueue(), [&]() {
            ranOnMain = dispatch::IsMainThread();
            // The worker is still held inside Sync while this block runs, so the flag it sets
            // after Sync must read false.
            EXPECT_FALSE(returned.load());
        });
        returned = true;
        // Fulfilled last, so once the future is ready both flags hold their final values. The
        // value passed on is whether the block ran on the main thread.
        sawBlockFirst.set_value(ranOnMain.load());
    });
    EXPECT_TRUE(PumpUntil(result));
    EXPECT_TRUE(returned.load());
}

TEST_F(DispatchTest, SyncToMainReturnsWhenTheRunLoopDropsTheBlock)
{
    std::atomic<bool> ran{false};
    std::promise<void> done;
    std::future<void> finished = done.get_future();
    std::thread worker([&]() {
        dispatch::Sync(dispatch::GetMainQueue(), [&]() { ran = true; });
        done.set_value();
    });
    // Waits until the worker's block is really queued. A Reset before that would drop nothing, and
    // the worker would then wait for a turn this test does not give it.
    while (!uikit::RunLoop::Main().HasPendingWork())
        std::this_thread::yield();
    uikit::RunLoop::Main().Reset();
    // Becomes ready only after Sync has returned on the worker, even though its block was
    // discarded. A Sync that stayed blocked would show up as a hang here.
    finished.wait();
    worker.join();
    EXPECT_FALSE(ran.load());
}

TEST_F(DispatchTest, GlobalQueuesRunOffMainConcurrentlyAndSyncRunsOnTheCaller)
{
    struct Case
    {
        int32_t priority;
        int32_t sameAs;
    };
    // Priorities between the named levels share a named level's queue, compared by pointer: 1
    // gives the default queue, -1 low, -3 background, and 100 the high one.
    const Case cases[] = {
        {dispatch::kQueuePriorityHigh, 100},
        {1, dispatch::kQueuePriorityDefault},
        {-1, dispatch::kQueuePriorityLow},
        {-3, dispatch::kQueuePriorityBackground},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dispatch::GetGlobalQueue(c.priority), dispatch::GetGlobalQueue(c.sameAs)) << c.priority;
    EXPECT_NE(dispatch::GetGlobalQueue(dispatch::kQueuePriorityHigh), dispatch::GetGlobalQueue(dispatch::kQueuePriorityBackground));
    EXPECT_FALSE(dispatch::IsMainQueue(dispatch::GetGlobalQueue(0)));

    // The first block waits for the second, submitted later to a lower
    // priority: only a second worker lets both finish.
    std::promise<void> second;
    // A shared_future can be copied, so the waiting block holds its own handle on the result.
    std::shared_future<void> secondRan = second.get_future().share();
    std::promise<bool> first;
    std::future<bool> firstDone = first.get_future();
    dispatch::Async(dispatch::GetGlobalQueue(dispatch::kQueuePriorityHigh), [secondRan, &first]() {
        secondRan.wait();
        first.set_value(!dispatch::IsMainThread());
    });
    dispatch::Async(dispatch::GetGlobalQueue(dispatch::kQueuePriorityBackground), [&second]() { second.set_value(); });
    // Blocking the main thread without turning the run loop is fine here, since neither block
    // needs the main queue.
    EXPECT_TRUE(firstDone.get());

    std::thread::id ranOn;
    // A fresh thread is neither the main thread nor a pool worker, so matching ids show that Sync
    // ran the block on its caller.
    std::thread([&]() {
        dispatch::Sync(dispatch::GetGlobalQueue(0), [&]() { ranOn = std::this_thread::get_id(); });
        EXPECT_EQ(ranOn, std::this_thread::get_id());
    }).join();
}

TEST_F(DispatchTest, DelayedBlocksFireOnTheVirtualClockInDueThenPostingOrder)
{
    Trace trace;
    dispatch::Queue* queue = dispatch::GetGlobalQueue(0);
    // Records the time seen by the block itself. It reads 3.0 although the Advance that fires it
    // ends at 3.499, so the clock stops at each due time on its way.
    dispatch::After(3.0, queue, [&]() { trace.Add("3s@" + std::to_string(dispatch::Now())); });
    dispatch::After(1.0, queue, [&]() { trace.Add("1s-first"); });
    dispatch::After(1.0, queue, [&]() { trace.Add("1s-second"); });
    // A negative delay means due at once, but the block still counts as pending until the next
    // Advance, even one of 0.0.
    dispatch::After(-5.0, queue, [&]() { trace.Add("now"); });
    EXPECT_EQ(clock.GetPendingCount(), 4u);
    clock.Advance(0.0);
    EXPECT_EQ(trace.Get(), "now ");
    clock.Advance(0.999);
    EXPECT_EQ(trace.Get(), "now ");
    // Goes from 0.999 to 3.499 and passes 1.0 and 3.0. The trace is read straight afterwards, so
    // Advance must have waited for the blocks it gave to the global queue.
    clock.Advance(2.5);
    EXPECT_EQ(trace.Get(), "now 1s-first 1s-second 3s@3.000000 ");
    EXPECT_DOUBLE_EQ(clock.Now(), 3.499);

    // A plain bool suffices: the block writes it on this thread, inside RunPostedWork.
    bool onMain = false;
    dispatch::After(0.5, dispatch::GetMainQueue(), [&]() { onMain = dispatch::IsMainThread(); });
    // Takes the block off the clock and posts it to the main queue, where it waits for a turn.
    clock.Advance(0.5);
    EXPECT_FALSE(onMain) << "main-queue blocks wait for the run loop";
    uikit::RunLoop::Main().RunPostedWork();
    EXPECT_TRUE(onMain);
}

TEST_F(DispatchTest, TimerFiresAtStartThenEveryIntervalOnlyAfterResume)
{
    struct Case
    {
        double start;
        double interval;
        double advance;
        uint64_t fired;
    };
    // Advances are cumulative within a case; fired counts are totals.
    const std::vector<std::vector<Case>> cases = {
        {{0.0, 1.0, 0.0, 1}, {0.0, 1.0, 0.5, 1}, {0.0, 1.0, 0.5, 2}, {0.0, 1.0, 5.0, 7}},
        {{0.5, 1.0, 0.4, 0}, {0.5, 1.0, 0.1, 1}, {0.5, 1.0, 1.0, 2}},
        {{0.0, 0.25, 1.0, 5}},
    };
    for (const std::vector<Case>& steps : cases)
    {
        std::atomic<int> handlerRuns{0};
        dispatch::TimerSource timer(dispatch::GetGlobalQueue(dispatch::kQueuePriorityBackground));
        // Start and interval come from the first step; later steps repeat them for the failure
        // message.
        timer.SetTimer(steps[0].start, steps[0].interval, 1.0);
        timer.SetEventHandler([&]() {
            EXPECT_FALSE(dispatch::IsMainThread());
            ++handlerRuns;
        });
        // Time spent suspended is not made up later. The first case expects one firing right after
        // Resume, not eleven, so start counts from Resume.
        clock.Advance(10.0);
        EXPECT_EQ(handlerRuns.load(), 0) << "a source starts suspended";
        timer.Resume();
        for (const Case& step : steps)
        {
            clock.Advance(step.advance);
            EXPECT_EQ(timer.GetFiredCount(), step.fired) << "start " << step.start << " interval " << step.interval;
        }
        // On a global queue no firing is folded into another, as Advance lets each handler finish
        // first.
        EXPECT_EQ(uint64_t(handlerRuns.load()), timer.GetFiredCount());
        timer.Cancel();
        EXPECT_TRUE(timer.IsCancelled());
        clock.Advance(10.0);
        EXPECT_EQ(uint64_t(handlerRuns.load()), steps.back().fired) << "nothing fires after Cancel";
    }
}

TEST_F(DispatchTest, TimerHandlerMayCancelAndDestroyItsOwnSource)
{
    std::unique_ptr<dispatch::TimerSource> timer(new dispatch::TimerSource(dispatch::GetGlobalQueue(0)));
    std::atomic<int> runs{0};
    timer->SetTimer(0.0, 1.0, 0.0);
    // Firings at 0, 1 and 2 bring runs to 3, and the third destroys the source while its handler
    // is still running. The rest of the 10 seconds must then fire nothing.
    timer->SetEventHandler([&]() {
        if (++runs == 3)
            timer.reset();
    });
    timer->Resume();
    clock.Advance(10.0);
    EXPECT_EQ(runs.load(), 3);
    EXPECT_EQ(timer, nullptr);

    // Destroying a source cancels it.
    {
        dispatch::TimerSource scoped(dispatch::GetGlobalQueue(0));
        scoped.SetEventHandler([&]() { ++runs; });
        // Resume puts an entry on the clock even though SetTimer was not called; leaving the scope
        // must remove it.
        scoped.Resume();
        EXPECT_EQ(clock.GetPendingCount(), 1u);
    }
    EXPECT_EQ(clock.GetPendingCount(), 0u);
    clock.Advance(5.0);
    EXPECT_EQ(runs.load(), 3);
}

TEST_F(DispatchTest, ResumeRacingCancelLeavesNoTimerOnTheClock)
{
    // A Resume that loses the race schedules the source after the Cancel
    // unscheduled it; the clock must drop that entry, not fire it for ever.
    const int kRounds = 3000;
    std::atomic<int> handlerRuns{0};
    for (int round = 0; round < kRounds; ++round)
    {
        dispatch::TimerSource timer(dispatch::GetGlobalQueue(0));
        // The first firing is due at 0.5 and virtual time stands still during the rounds, so no
        // handler can run before the Advance at the end.
        timer.SetTimer(0.5, 1.0, 0.0);
        timer.SetEventHandler([&]() { ++handlerRuns; });
        // A start gate: both threads spin until the count is 2, so Resume and Cancel begin almost
        // together and the rounds can hit either order.
        std::atomic<int> ready{0};
        std::thread resumer([&]() {
            ++ready;
            while (ready.load() < 2)
            {
            }
            timer.Resume();
        });
        ++ready;
        while (ready.load() < 2)
        {
        }
        timer.Cancel();
        // The thread uses timer and ready by reference, so it must end before the round's locals
        // are destroyed.
        resumer.join();
    }
    clock.Advance(1.0);
    EXPECT_EQ(clock.GetPendingCount(), 0u);
    EXPECT_EQ(handlerRuns.load(), 0);
}

TEST_F(DispatchTest, MainQueueTimerFoldsFiringsWhileItsHandlerWaitsForTheRunLoop)
{
    int runs = 0;
    dispatch::TimerSource timer(dispatch::GetMainQueue());
    timer.SetTimer(0.0, 1.0, 0.0);
    timer.SetEventHandler([&]() {
        EXPECT_TRUE(dispatch::IsMainThread());
        ++runs;
    });
    timer.Resume();
    // Due at 0, 1, 2 and 3. The first firing posts the handler, and the other three find it still
    // queued.
    clock.Advance(3.0);
    EXPECT_EQ(runs, 0);
    uikit::RunLoop::Main().RunPostedWork();
    EXPECT_EQ(runs, 1) << "four due firings while one was queued make one";
    clock.Advance(1.0);
    uikit::RunLoop::Main().RunPostedWork();
    EXPECT_EQ(runs, 2);

    // A firing the run loop drops unrun does not hold back the next one.
    clock.Advance(1.0);
    // Drops the handler posted for second 5. If the source still took it for queued, the firing at
    // 6 would be folded away and runs would stay at 2.
    uikit::RunLoop::Main().Reset();
    clock.Advance(1.0);
    uikit::RunLoop::Main().RunPostedWork();
    EXPECT_EQ(runs, 3);
}

// Without the fixture there is no VirtualClock, so the delays pass in real time and the test
// blocks on futures.
TEST(DispatchRealClock, DelayedBlockAndTimerRunOnTheSteadyClock)
{
    std::promise<void> delayed;
    std::future<void> ran = delayed.get_future();
    dispatch::After(0.001, dispatch::GetGlobalQueue(0), [&]() { delayed.set_value(); });
    ran.wait();

    std::promise<void> fired;
    std::future<void> firedTwice = fired.get_future();
    std::atomic<int> runs{0};
    // Declared after the promise and counter its handler captures, so it is destroyed before them.
    dispatch::TimerSource timer(dispatch::GetGlobalQueue(0));
    timer.SetTimer(0.0, 0.001, 0.0);
    timer.SetEventHandler([&]() {
        // Tests for exactly 2, because a third firing can come before Cancel and a second
        // set_value would throw.
        if (++runs == 2)
            fired.set_value();
    });
    timer.Resume();
    firedTwice.wait();
    timer.Cancel();
}
} // namespace
