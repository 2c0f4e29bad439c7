// The allocator benchmarks' churn, run under a ledger of the blocks each heap
// handed out: every block is freed exactly once, also when threads churn at
// once, free each other's blocks and exit while the blocks they made live on.
#include "Benchmarks/Core/BlockChurn.h"

#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Allocator/LowLevelAllocator.h"
#include "Runtime/Allocator/MemoryManager.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>
#include <unordered_set>
#include <vector>

namespace
{
// Blocks handed out and not yet freed, over all threads. A block freed twice
// or never handed out is counted and kept from the heap, so the heap itself
// stays sound while the test reports.
class Ledger
{
public:
    __attribute__((noinline)) void Made(void* p)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (p == nullptr || !m_Live.insert(p).second)
            ++m_Faults;
    }
    __attribute__((noinline)) bool Freed(void* p)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (m_Live.erase(p) == 1)
            return true;
        ++m_Faults;
        return false;
    }
    int Faults()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Faults;
    }
    size_t Live()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Live.size();
    }

private:
    std::mutex m_Mutex;
    std::unordered_set<void*> m_Live;
    int m_Faults = 0;
};

Ledger g_Ledger;

// Shaped like the benchmarks' heaps: the system allocator under the default
// allocator, and the memory manager's default label.
struct CheckedSystemHeap
{
    static void* Alloc(size_t size)
    {
        void* p = LowLevelAllocator::Malloc(size);
        g_Ledger.Made(p);
        return p;
    }
    static void Free(void* p)
    {
        if (g_Ledger.Freed(p))
            LowLevelAllocator::Free(p);
    }
};

struct CheckedManagerHeap
{
    static void* Alloc(size_t size)
    {
        void* p = malloc_internal(size, kDefaultMemoryAlignment, kMemDefault, kAllocateOptionNone, __FILE__, __LINE__);
        g_Ledger.Made(p);
        return p;
    }
    static void Free(void* p)
    {
        if (g_Ledger.Freed(p))
            free_alloc_internal(p, kMemDefault);
    }
};

class BlockChurnTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        MemoryManager::StaticInitialize();
        m_FaultsBefore = g_Ledger.Faults();
    }
    int NewFaults() { return g_Ledger.Faults() - m_FaultsBefore; }

    int m_FaultsBefore = 0;
};

template<class Heap>
void ChurnSteps(const BlockChurn::Pattern& pattern, int steps)
{
    BlockChurn::Blocks<Heap> blocks(pattern);
    for (int i = 0; i < steps; ++i)
        blocks.Step();
    blocks.FreeAll();
}

TEST_F(BlockChurnTest, EveryBlockIsFreedOnceOnOneThread)
{
    const BlockChurn::Pattern mixed = BlockChurn::MakeMixedPattern(1000);
    const BlockChurn::Pattern small = BlockChurn::MakeSmallPattern(1000);
    // Longer than the pattern: slots come round again after the first pass.
    constexpr int kSteps = 3 * BlockChurn::kPatternLength;
    ChurnSteps<CheckedSystemHeap>(mixed, kSteps);
    ChurnSteps<CheckedSystemHeap>(small, kSteps);
    ChurnSteps<CheckedManagerHeap>(mixed, kSteps);
    ChurnSteps<CheckedManagerHeap>(small, kSteps);
    EXPECT_EQ(NewFaults(), 0);
    EXPECT_EQ(g_Ledger.Live(), 0u);
}

// Rounds of four threads: each frees the blocks another thread of the last
// round left behind (its maker has exited since), churns, and exits leaving
// its own live blocks to the next round. More threads come and go than there
// are per-thread slots.
template<class Heap>
void ChurnAcrossThreadsAndExits()
{
    constexpr int kThreads = 4;
    constexpr int kRounds = 20;
    std::vector<BlockChurn::Pattern> patterns;
    for (int t = 0; t < kThreads; ++t)
        patterns.push_back(BlockChurn::MakeMixedPattern(2000u + unsigned(t)));
    std::vector<std::vector<void*>> handed(kThreads), made(kThreads);
    for (int round = 0; round < kRounds; ++round)
    {
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&, t] {
                for (void* p : handed[(t + 1) % kThreads])
                    Heap::Free(p);
                BlockChurn::Blocks<Heap> blocks(patterns[t]);
                for (int i = 0; i < BlockChurn::kPatternLength / 2; ++i)
                    blocks.Step();
                made[t] = blocks.live;
            });
        for (std::thread& th : threads)
            th.join();
        std::swap(handed, made);
    }
    for (std::vector<void*>& blocks : handed)
        for (void* p : blocks)
            Heap::Free(p);
}

TEST_F(BlockChurnTest, ThreadsFreeEachOthersBlocksAfterTheirMakersExit)
{
    BaseAllocator* defaultAllocator = GetMemoryManager().GetAllocator(kMemDefault);
    ASSERT_NE(defaultAllocator, nullptr);
    const int countBefore = defaultAllocator->GetNumberOfAllocations();
    const size_t bytesBefore = defaultAllocator->GetAllocatedMemorySize();
    ChurnAcrossThreadsAndExits<CheckedSystemHeap>();
    ChurnAcrossThreadsAndExits<CheckedManagerHeap>();
    EXPECT_EQ(NewFaults(), 0);
    EXPECT_EQ(g_Ledger.Live(), 0u);
    EXPECT_EQ(defaultAllocator->GetNumberOfAllocations(), countBefore);
    EXPECT_EQ(defaultAllocator->GetAllocatedMemorySize(), bytesBefore);
}
} // namespace
