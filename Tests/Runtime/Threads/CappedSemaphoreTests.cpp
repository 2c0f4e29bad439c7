/*
 * Checks both semaphores by blocking real threads and watching a counter of those that got
 * through. For the capped one the tests also read the count: positive means signals in store,
 * negative means that many blocked waiters. Polling with a deadline covers what must happen, and a
 * short sleep what must not.
 */
#include "Runtime/Threads/CappedSemaphore.h"
#include "Runtime/Threads/Semaphore.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

namespace
{
// Polls every millisecond for at most ten seconds and gives up silently, so callers have to check
// the condition again themselves.
void SpinUntil(const std::function<bool()>& cond)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!cond() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}
}

TEST(Semaphore, SignalReleasesOneWaitEach)
{
    Semaphore s;
    std::atomic<int> passed{0};
    std::thread a([&] { s.WaitForSignal(); ++passed; });
    std::thread b([&] { s.WaitForSignal(); ++passed; });
    s.Signal();
    SpinUntil([&] { return passed.load() == 1; });
    // Gives the second thread time to slip through wrongly on the single signal.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(passed.load(), 1);
    s.Signal();
    a.join();
    b.join();
    EXPECT_EQ(passed.load(), 2);
}

TEST(CappedSemaphore, SignalStopsAtCapWithoutWaking)
{
    CappedSemaphore s(4);
    s.Signal(10);
    EXPECT_EQ(s.GetCount(), 4);
    s.Signal(1);
    EXPECT_EQ(s.GetCount(), 4);
    // Counts above zero are consumed without blocking.
    for (int i = 0; i < 4; ++i)
        s.WaitForSignal();
    EXPECT_EQ(s.GetCount(), 0);
}

namespace
{
// Two threads blocked on a cap-4 semaphore (count -2).
struct TwoWaiters
{
    CappedSemaphore s{4};
    std::atomic<int> woken{0};
    std::vector<std::thread> threads;

    TwoWaiters()
    {
        // Both threads find the count at zero, so each lowers it by one and blocks. The test body
        // starts only once it reads -2.
        for (int i = 0; i < 2; ++i)
            threads.emplace_back([this] { s.WaitForSignal(); ++woken; });
        SpinUntil([this] { return s.GetCount() == -2; });
    }
    ~TwoWaiters()
    {
        // Two signals are enough for whichever waiters remain; surplus ones just raise the count.
        // The joins must finish before the semaphore is destroyed.
        s.Signal(2);
        for (auto& t : threads)
            t.join();
    }
};
}

TEST(CappedSemaphore, SignalBelowZeroWakesOneWaiterPerStep)
{
    TwoWaiters w;
    ASSERT_EQ(w.s.GetCount(), -2);
    w.s.Signal(1);
    EXPECT_EQ(w.s.GetCount(), -1);
    SpinUntil([&] { return w.woken.load() == 1; });
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(w.woken.load(), 1);
}

TEST(CappedSemaphore, SignalAcrossZeroWakesEveryWaiterAndKeepsTheRest)
{
    TwoWaiters w;
    ASSERT_EQ(w.s.GetCount(), -2);
    w.s.Signal(5);
    // -2 + 5 = 3: two steps wake the waiters, three stay in store.
    EXPECT_EQ(w.s.GetCount(), 3);
    SpinUntil([&] { return w.woken.load() == 2; });
    EXPECT_EQ(w.woken.load(), 2);
    w.s.WaitForSignal(); // a count is left over: no block
    EXPECT_EQ(w.s.GetCount(), 2);
}

TEST(CappedSemaphore, WaitAtLowestCountReturnsAtOnce)
{
    CappedSemaphore s(1);
    // A negative amount lowers the count, from 0 straight to kMinCount.
    s.Signal(CappedSemaphore::kMinCount); // count drops to the floor
    ASSERT_EQ(s.GetCount(), CappedSemaphore::kMinCount);
    s.WaitForSignal();
    EXPECT_EQ(s.GetCount(), CappedSemaphore::kMinCount);
}

TEST(CappedSemaphore, ProducersAndConsumersBalance)
{
    // The cap lies far above the 60000 signals, so none is dropped; a dropped one would leave a
    // consumer blocked and the join hanging.
    CappedSemaphore s(1000000);
    const int kPerThread = 20000;
    std::atomic<int> consumed{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 3; ++i)
        threads.emplace_back([&] {
            for (int k = 0; k < kPerThread; ++k)
            {
                s.WaitForSignal();
                ++consumed;
            }
        });
    for (int i = 0; i < 3; ++i)
        threads.emplace_back([&] {
            for (int k = 0; k < kPerThread; ++k)
                s.Signal(1);
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(consumed.load(), 3 * kPerThread);
    EXPECT_EQ(s.GetCount(), 0);
}
