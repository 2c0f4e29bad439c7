#include "Runtime/Threads/SimpleLock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

TEST(SimpleLock, WaiterEntersOnlyAfterTheHolderUnlocks)
{
    SimpleLock lock;
    std::atomic<bool> holderInside{false};
    std::atomic<bool> waiterEntered{false};
    bool overlapped = false;
    lock.Lock();
    holderInside = true;
    std::thread waiter([&]() {
        SimpleLock::AutoLock guard(lock);
        overlapped = holderInside.load();
        waiterEntered = true;
    });
    // The waiter can only be blocked in Lock now; give it every chance to
    // get through wrongly before the holder leaves.
    for (int i = 0; i < 1000 && !waiterEntered.load(); ++i)
        std::this_thread::yield();
    EXPECT_FALSE(waiterEntered.load());
    holderInside = false;
    lock.Unlock();
    waiter.join();
    EXPECT_TRUE(waiterEntered.load());
    EXPECT_FALSE(overlapped);
}

TEST(SimpleLock, ContendedThreadsKeepAPlainCounterExact)
{
    SimpleLock lock;
    int64_t counter = 0;
    const int kThreads = 6;
    const int kRounds = 20000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back([&]() {
            for (int i = 0; i < kRounds; ++i)
            {
                SimpleLock::AutoLock guard(lock);
                counter = counter + 1;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(counter, int64_t(kThreads) * kRounds);
    // Nobody left waiting: it takes at once.
    lock.Lock();
    lock.Unlock();
}
