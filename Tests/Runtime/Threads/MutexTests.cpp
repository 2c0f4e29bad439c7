/*
 * Checks that the mutex is recursive for its owner and exclusive towards other threads, using
 * short-lived threads that are joined before the result is read.
 */
#include "Runtime/Threads/Mutex.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

TEST(Mutex, OwnerMayLockAgainAndOthersWaitUntilFullyUnlocked)
{
    Mutex m;
    EXPECT_FALSE(m.CurrentThreadHolds());
    m.Lock();
    // The second acquisition by the owner succeeds and is counted, so two Unlock calls are needed
    // before another thread can get in.
    EXPECT_TRUE(m.TryLock());
    bool otherGot = true;
    bool otherHolds = true;
    std::thread([&] {
        otherGot = m.TryLock();
        otherHolds = m.CurrentThreadHolds();
    }).join();
    EXPECT_FALSE(otherGot);
    EXPECT_FALSE(otherHolds);

    m.Unlock();
    EXPECT_TRUE(m.CurrentThreadHolds()) << "one unlock of two must keep the mutex held";
    std::thread([&] { otherGot = m.TryLock(); }).join();
    EXPECT_FALSE(otherGot) << "one unlock of two must keep the mutex held";

    m.Unlock();
    EXPECT_FALSE(m.CurrentThreadHolds());
    std::thread([&] {
        otherGot = m.TryLock();
        otherHolds = m.CurrentThreadHolds();
        // The lock belongs to this short-lived thread, so it has to release it before it ends.
        if (otherGot)
            m.Unlock();
    }).join();
    EXPECT_TRUE(otherGot);
    EXPECT_TRUE(otherHolds);
    EXPECT_FALSE(m.CurrentThreadHolds());
}

TEST(Mutex, AutoLockGuardsCounterAndBlockUntilUnlockedWaitsForHolder)
{
    Mutex m;
    int counter = 0;
    auto work = [&] {
        for (int i = 0; i < 20000; ++i)
        {
            Mutex::AutoLock lock(m);
            ++counter;
        }
    };
    std::thread a(work), b(work);
    a.join();
    b.join();
    EXPECT_EQ(counter, 40000);

    std::atomic<bool> released{false};
    m.Lock();
    std::thread waiter([&] {
        m.BlockUntilUnlocked();
        EXPECT_TRUE(released.load());
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // Set before Unlock, so a waiter that returns from BlockUntilUnlocked must see it as true.
    released = true;
    m.Unlock();
    waiter.join();
}
