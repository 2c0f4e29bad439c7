// The default heap's arena bits: its answers for pointers in the memory
// manager's heap arena against a page table fed with what the test knows
// is live.
#include "Runtime/Allocator/VorlaDefaultAllocator.h"

#include "Runtime/Allocator/AllocationPageTable.h"
#include "Runtime/Allocator/LowLevelAllocator.h"
#include "Runtime/Allocator/MemoryManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <iterator>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <thread>
#include <vector>

namespace
{
using Heap = VorlaDefaultAllocator;

bool InArena(const void* p)
{
    uintptr_t a = reinterpret_cast<uintptr_t>(p);
    return a >= HeapArena::g_Begin && a < HeapArena::g_End;
}

// The arena exists once the manager does; allocators made after it use it.
bool StartArena()
{
    GetMemoryManager();
    return HeapArena::g_End > HeapArena::g_Begin;
}

const char* At(const void* p)
{
    static thread_local char text[32];
    std::snprintf(text, sizeof(text), "%p", p);
    return text;
}
} // namespace

// Live, cached, freed, interior and foreign pointers, over a churn that
// both caches blocks and gives them back to the system.
TEST(HeapArenaLiveBits, ContainsMatchesThePageTableForEveryKindOfPointer)
{
    if (!StartArena())
        GTEST_SKIP() << "no heap arena in this build";
    Heap a("bits", true);
    Heap other("other", true);
    AllocationPageTable reference;
    std::map<char*, size_t> live;
    std::vector<char*> freed;
    void* keep = a.Allocate(32, 16); // the thread holds blocks: it caches
    ASSERT_TRUE(InArena(keep));
    ASSERT_TRUE(reference.Add(keep));
    live[static_cast<char*>(keep)] = 32;
    void* foreignDefault = other.Allocate(64, 16);
    void* foreignSystem = LowLevelAllocator::Malloc(64); // in the arena, no header of ours
    void* foreignLibc = std::malloc(64);
    int stack = 0;

    std::mt19937 rng(4242);
    int cachedSeen = 0;
    for (int step = 0; step < 3000; ++step)
    {
        if (live.size() < 2 || rng() % 2 == 0)
        {
            unsigned pick = rng() % 10;
            size_t size = pick < 6 ? 1 + rng() % 256 : pick < 9 ? 257 + rng() % 20000 : 65537 + rng() % 100000;
            char* p = static_cast<char*>(a.Allocate(size, 16));
            ASSERT_NE(p, nullptr);
            ASSERT_TRUE(InArena(p)) << At(p);
            ASSERT_TRUE(reference.Add(p));
            live[p] = size;
        }
        else
        {
            auto it = std::next(live.begin(), long(rng() % live.size()));
            if (it->first == keep)
                continue;
            ASSERT_TRUE(a.TryDeallocate(it->first));
            ASSERT_TRUE(reference.Remove(it->first));
            freed.push_back(it->first);
            live.erase(it);
        }
        cachedSeen = std::max(cachedSeen, a.GetCachedBlockCount());
        if (step % 100 != 99)
            continue;
        std::vector<const void*> probes = {foreignDefault, foreignSystem, foreignLibc, &stack,
                                           reinterpret_cast<void*>(HeapArena::g_Begin),
                                           reinterpret_cast<void*>(HeapArena::g_End - 16),
                                           reinterpret_cast<void*>(HeapArena::g_End)};
        for (const auto& [p, size] : live)
            for (int d : {0, 8, 16, -16, 4})
                probes.push_back(p + d);
        for (char* p : freed)
            probes.push_back(p);
        for (const void* q : probes)
        {
            ASSERT_EQ(a.Contains(q), reference.Contains(q)) << At(q);
            ASSERT_FALSE(other.Contains(q) && q != foreignDefault) << At(q);
        }
        for (const auto& [p, size] : live)
            ASSERT_EQ(a.GetPtrSize(p), size) << At(p);
        ASSERT_FALSE(a.TryDeallocate(foreignSystem));
        ASSERT_FALSE(a.TryDeallocate(foreignDefault));
        ASSERT_FALSE(a.TryDeallocate(foreignLibc));
    }
    EXPECT_GT(cachedSeen, 0);

    size_t bytes = 0;
    for (const auto& [p, size] : live)
        bytes += size;
    EXPECT_EQ(a.GetNumberOfAllocations(), int(live.size()));
    EXPECT_EQ(a.GetAllocatedMemorySize(), bytes);
    for (const auto& [p, size] : live)
    {
        EXPECT_TRUE(a.TryDeallocate(p));
        reference.Remove(p);
    }
    EXPECT_EQ(a.GetNumberOfAllocations(), 0);
    for (char* p : freed)
        EXPECT_FALSE(a.Contains(p)) << At(p);
    EXPECT_TRUE(other.Contains(foreignDefault));
    other.Deallocate(foreignDefault);
    LowLevelAllocator::Free(foreignSystem);
    std::free(foreignLibc);
}

// Two threads free the same blocks (too large for the cache) at once: the
// arena bit decides, so each block is freed exactly once and the counts end
// at zero.
TEST(HeapArenaLiveBits, RacingFreesOfOneBlockFreeItOnce)
{
    if (!StartArena())
        GTEST_SKIP() << "no heap arena in this build";
    Heap a("race", true);
    constexpr int kBlocks = 400;
    for (int round = 0; round < 5; ++round)
    {
        std::vector<void*> blocks;
        for (int i = 0; i < kBlocks; ++i)
        {
            blocks.push_back(a.Allocate(Heap::kCachedMaxSize + 1 + size_t(i) * 16, 16));
            ASSERT_TRUE(InArena(blocks.back()));
        }
        std::atomic<int> ready{0};
        std::atomic<int> freedCount{0};
        auto race = [&] {
            ready.fetch_add(1);
            while (ready.load() != 2)
            {
            }
            int n = 0;
            for (void* p : blocks)
                n += a.TryDeallocate(p) ? 1 : 0;
            freedCount.fetch_add(n);
        };
        std::thread t1(race);
        std::thread t2(race);
        t1.join();
        t2.join();
        EXPECT_EQ(freedCount.load(), kBlocks);
        EXPECT_EQ(a.GetNumberOfAllocations(), 0);
        EXPECT_EQ(a.GetAllocatedMemorySize(), 0u);
        for (void* p : blocks)
            EXPECT_FALSE(a.Contains(p));
    }
}
