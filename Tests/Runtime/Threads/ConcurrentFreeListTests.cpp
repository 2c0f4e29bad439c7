/*
 * Empties a free list to count its nodes, then returns them, both for a list made by the test and
 * for the pool behind the atomic safety handles. The nodes are prepared up front, so Pop returns
 * null once all are out instead of making more.
 */
#include "Runtime/Threads/AtomicSafetyHandle.h"
#include "Runtime/Threads/ConcurrentFreeList.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

TEST(ConcurrentFreeList, HandsOutEachPreparedNodeOnceWithAZeroWord)
{
    ConcurrentFreeList<uintptr_t> list(8, kMemPoolAlloc);
    std::set<void*> seen;
    std::vector<ConcurrentFreeList<uintptr_t>::Node*> taken;
    while (auto* n = list.Pop())
    {
        EXPECT_EQ(n->value, 0u);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(n) % 16, 0u);
        // The insert fails if the same node is handed out twice.
        EXPECT_TRUE(seen.insert(n).second);
        taken.push_back(n);
    }
    EXPECT_EQ(taken.size(), 8u);
    // Put back before CleanUp, so that the list holds all its nodes when it is torn down.
    for (auto* n : taken)
        list.Push(n);
    list.CleanUp();
    EXPECT_EQ(list.Pop(), nullptr);
    list.CleanUp(); // twice is harmless; the destructor calls it again
}

TEST(ConcurrentFreeList, ThreadsShareThePoolWithoutLosingNodes)
{
    ConcurrentFreeList<uintptr_t> list(64, kMemPoolAlloc);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 20000; ++i)
                if (auto* n = list.Pop())
                {
                    // A plain increment is enough, because a popped node belongs to this thread
                    // until it is pushed back.
                    n->value++;
                    list.Push(n);
                }
        });
    for (auto& t : threads)
        t.join();
    int count = 0;
    uintptr_t total = 0;
    std::vector<ConcurrentFreeList<uintptr_t>::Node*> all;
    while (auto* n = list.Pop())
    {
        ++count;
        total += n->value;
        all.push_back(n);
    }
    EXPECT_EQ(count, 64);
    EXPECT_GT(total, 0u);
    for (auto* n : all)
        list.Push(n);
}

TEST(AtomicSafetyHandle, PoolExistsBetweenItsInitialiseAndCleanUp)
{
    // Needs a process in which the pool is not set up yet, so a test that initialises it has to
    // clean it up again.
    ASSERT_EQ(GetAtomicSafetyNodePool(), nullptr);
    InitializeAtomicSafetyHandle(nullptr);
    AtomicSafetyNodePool* pool = GetAtomicSafetyNodePool();
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(pool->GetLabel(), kMemPoolAlloc);
    int count = 0;
    std::vector<AtomicSafetyNodePool::Node*> taken;
    while (auto* n = pool->Pop())
    {
        ++count;
        taken.push_back(n);
    }
    EXPECT_EQ(count, 256);
    for (auto* n : taken)
        pool->Push(n);
    CleanupAtomicSafetyHandle(nullptr);
    EXPECT_EQ(GetAtomicSafetyNodePool(), nullptr);
}
