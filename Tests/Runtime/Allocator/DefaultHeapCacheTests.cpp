// The default heap's per-thread cache of freed small blocks.
#include "Runtime/Allocator/VorlaDefaultAllocator.h"

#include "Runtime/Allocator/AllocationPageTable.h"
#include "Runtime/Allocator/PaddedHeader.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

namespace
{
using Heap = VorlaDefaultAllocator;

// The classes' largest sizes written out: 16-byte steps to 256, then four
// steps per doubling to 64 KiB.
std::vector<size_t> ClassLimits()
{
    std::vector<size_t> limits;
    for (size_t s = 16; s <= 256; s += 16)
        limits.push_back(s);
    for (size_t base = 256; base < 65536; base *= 2)
        for (size_t k = 1; k <= 4; ++k)
            limits.push_back(base + k * base / 4);
    return limits;
}

#if VORLA_SANITIZER_BUILD
constexpr bool kSanitizerHeap = true;
#else
constexpr bool kSanitizerHeap = false;
#endif

// Four threads' blocks of up to 84 KiB: more regions than the table holds
// under the sanitizer's heap.
#define SKIP_UNDER_SANITIZER()                                                                                       \
    do                                                                                                               \
    {                                                                                                                \
        if (kSanitizerHeap)                                                                                          \
            GTEST_SKIP() << "the sanitizer's heap spreads blocks over more 4 GiB regions than the page table holds"; \
    } while (0)
} // namespace

TEST(DefaultHeapCache, EverySizeFallsInTheSmallestClassThatHoldsIt)
{
    std::vector<size_t> limits = ClassLimits();
    ASSERT_EQ(int(limits.size()), Heap::kCacheClasses);
    size_t cls = 0;
    for (size_t size = 1; size <= Heap::kCachedMaxSize; ++size)
    {
        if (size > limits[cls])
            ++cls;
        ASSERT_EQ(Heap::CacheClass(size), int(cls)) << size;
        ASSERT_EQ(Heap::CacheClassSize(size), limits[cls]) << size;
    }
    // A class holds at most 64 blocks and 32 KiB, two blocks above 8 KiB.
    for (int c = 0; c < Heap::kCacheClasses; ++c)
    {
        size_t limit = limits[size_t(c)];
        int capacity = Heap::CacheCapacity(c);
        EXPECT_LE(capacity, 64) << limit;
        if (limit > 8192)
            EXPECT_EQ(capacity, 2) << limit;
        else
            EXPECT_LE(size_t(capacity) * limit, 32u * 1024) << limit;
        EXPECT_GE(capacity, limit > 8192 ? 2 : 4) << limit;
    }
}

// A freed block serves the next request of its class on the same heap, and
// only that: other classes, other heaps, larger blocks and other alignments
// get other blocks. Statistics count live blocks only.
TEST(DefaultHeapCache, FreedBlockServesItsClassOnItsHeap)
{
    struct Case
    {
        size_t freed;
        size_t asked;
        size_t alignment;
        bool sameHeap;
        bool reused;
    };
    const Case cases[] = {
        {100, 100, 16, true, true},   {100, 97, 16, true, true},     {100, 112, 16, true, true},
        {100, 113, 16, true, false},  {100, 96, 16, true, false},    {1, 16, 16, true, true},
        {300, 320, 16, true, true},   {300, 321, 16, true, false},   {3000, 3072, 16, true, true},  {3000, 3073, 16, true, false},
        {4096, 4096, 16, true, true}, {4097, 5120, 16, true, true},  {4097, 5121, 16, true, false},
        {65536, 65536, 16, true, true}, {65537, 65537, 16, true, false}, {100, 100, 32, true, false},
        {100, 100, 16, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.freed << " -> " << c.asked << " align " << c.alignment << (c.sameHeap ? "" : " other heap"));
        Heap a("cached", true);
        Heap b("other", true);
        void* keep = a.Allocate(64, 16); // the thread holds a block: it caches
        void* p = a.Allocate(c.freed, 16);
        a.Deallocate(p);
        EXPECT_EQ(a.GetCachedBlockCount(), c.freed <= Heap::kCachedMaxSize ? 1 : 0);
        EXPECT_EQ(a.GetNumberOfAllocations(), 1);
        EXPECT_EQ(a.GetAllocatedMemorySize(), 64u);
        Heap& h = c.sameHeap ? a : b;
        void* q = h.Allocate(c.asked, c.alignment);
        ASSERT_NE(q, nullptr);
        // A block given back to the system may come back from it: only a
        // cached one is known to stay apart.
        bool cached = c.freed <= Heap::kCachedMaxSize;
        if (cached)
        {
            EXPECT_EQ(q == p, c.reused);
        }
        EXPECT_EQ(a.GetCachedBlockCount(), cached && !c.reused ? 1 : 0);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(q) % c.alignment, 0u);
        EXPECT_TRUE(h.Contains(q));
        EXPECT_EQ(h.GetPtrSize(q), c.asked);
        if (c.alignment == 16)
        {
            EXPECT_EQ(PaddedHeader::Padding(q), 8u);
        }
        std::memset(q, 0x5C, c.asked);
        EXPECT_EQ(h.GetAllocatedMemorySize(), c.asked + (c.sameHeap ? 64u : 0u));
        EXPECT_EQ(h.GetReservedMemorySize(), c.asked + (c.sameHeap ? 64u : 0u) + (c.sameHeap ? 2 : 1) * 23u);
        h.Deallocate(q);
        a.Deallocate(keep);
        // Nothing left live on the thread: its cache is given back.
        EXPECT_EQ(a.GetCachedBlockCount(), 0);
        EXPECT_EQ(a.GetNumberOfAllocations(), 0);
        EXPECT_EQ(b.GetNumberOfAllocations(), 0);
    }
}

// Contains answers for live blocks only: a cached block is freed, a reused
// one is live again, one given back to the system is gone. A second free
// of a cached block is refused and changes nothing.
TEST(DefaultHeapCache, CachedBlockIsFreedForContainsAndASecondFree)
{
    Heap a("cached", true);
    void* keep = a.Allocate(64, 16);
    void* p = a.Allocate(200, 16);
    EXPECT_TRUE(a.Contains(p));
    EXPECT_TRUE(a.TryDeallocate(p));
    EXPECT_EQ(a.GetCachedBlockCount(), 1);
    EXPECT_FALSE(a.Contains(p));
    EXPECT_FALSE(a.TryDeallocate(p)); // freed twice
    EXPECT_EQ(a.GetCachedBlockCount(), 1);
    EXPECT_EQ(a.GetNumberOfAllocations(), 1);
    EXPECT_EQ(a.GetAllocatedMemorySize(), 64u);
    // Held once only: two requests of the class get two blocks.
    void* q = a.Allocate(200, 16);
    void* r = a.Allocate(200, 16);
    EXPECT_EQ(q, p);
    EXPECT_NE(r, p);
    EXPECT_TRUE(a.Contains(q));
    EXPECT_EQ(a.GetNumberOfAllocations(), 3);
    a.Deallocate(q);
    a.Deallocate(r);
    a.Deallocate(keep); // the last live block: the cache goes back to the system
    EXPECT_EQ(a.GetCachedBlockCount(), 0);
    EXPECT_FALSE(a.Contains(p));
    EXPECT_FALSE(a.Contains(r));
    EXPECT_FALSE(a.TryDeallocate(p));
    EXPECT_EQ(a.GetNumberOfAllocations(), 0);
}

// A full class gives further blocks back to the system.
TEST(DefaultHeapCache, FullClassFreesToTheSystem)
{
    Heap a("cached", true);
    const int capacity = Heap::CacheCapacity(Heap::CacheClass(2000));
    void* keep = a.Allocate(64, 16);
    std::vector<void*> blocks;
    for (int i = 0; i < capacity + 3; ++i)
        blocks.push_back(a.Allocate(2000, 16));
    for (void* p : blocks)
        a.Deallocate(p);
    EXPECT_EQ(a.GetCachedBlockCount(), capacity);
    for (void* p : blocks)
        EXPECT_FALSE(a.Contains(p));
    EXPECT_EQ(a.GetNumberOfAllocations(), 1);
    a.Deallocate(keep);
    EXPECT_EQ(a.GetCachedBlockCount(), 0);
}

// Threads churn blocks of every size, some freed by another thread, and end
// with blocks still live: the statistics are exact while they run (read at a
// barrier) and after they exit, and threads that exit give back their
// caches, so that once everything is freed the page table is as empty as
// before.
TEST(DefaultHeapCache, StatisticsStayExactOverThreadsAndTheirExit)
{
    SKIP_UNDER_SANITIZER();
    Heap a("cached", true);
    // What one claimed region keeps once its blocks are gone.
    int64_t oneRegion;
    {
        AllocationPageTable table;
        void* p = a.Allocate(64, 16);
        ASSERT_TRUE(table.Add(p));
        ASSERT_TRUE(table.Remove(p));
        oneRegion = table.SumBookKeeping();
        a.Deallocate(p);
    }
    ASSERT_GT(oneRegion, 0);

    constexpr int kThreads = 4;
    constexpr int kLive = 256;
    constexpr int kSteps = 40000;
    struct Block
    {
        void* p;
        size_t size;
    };
    // Each thread's last blocks, and blocks it hands to the next thread to free.
    std::vector<std::vector<Block>> left(kThreads);
    std::vector<std::vector<Block>> handed(kThreads);
    std::vector<int> cachedAtEnd(kThreads, 0);
    std::atomic<int> churned{0};
    std::atomic<int> freedHanded{0};
    std::atomic<bool> mayExit{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            std::mt19937 rng(77u + unsigned(t));
            std::vector<Block> live(kLive, Block{nullptr, 0});
            for (int i = 0; i < kSteps + kLive; ++i)
            {
                Block& slot = live[rng() % kLive];
                if (slot.p && i % 97 == 0)
                    handed[t].push_back(slot);
                else if (slot.p)
                    a.Deallocate(slot.p);
                unsigned pick = rng() % 100;
                size_t size = pick < 70 ? 1 + rng() % 256 : pick < 95 ? 257 + rng() % 3840 : 4097 + rng() % 80000;
                slot = Block{a.Allocate(size, 16), size};
                // No early return: the other threads wait for this one.
                EXPECT_NE(slot.p, nullptr);
                if (slot.p)
                    std::memset(slot.p, 0x3D, size < 64 ? size : 64);
            }
            churned.fetch_add(1);
            while (churned.load() != kThreads)
                std::this_thread::yield();
            // Blocks of the previous thread, freed here.
            for (const Block& b : handed[(t + kThreads - 1) % kThreads])
                a.Deallocate(b.p);
            for (const Block& b : live)
                if (b.p)
                    left[t].push_back(b);
            cachedAtEnd[t] = a.GetCachedBlockCount();
            freedHanded.fetch_add(1);
            while (!mayExit.load())
                std::this_thread::yield();
        });
    while (freedHanded.load() != kThreads)
        std::this_thread::yield();
    auto expectExact = [&] {
        size_t count = 0;
        size_t bytes = 0;
        for (const std::vector<Block>& blocks : left)
            for (const Block& b : blocks)
            {
                ++count;
                bytes += b.size;
                ASSERT_TRUE(a.Contains(b.p));
                ASSERT_EQ(a.GetPtrSize(b.p), b.size);
            }
        EXPECT_EQ(a.GetNumberOfAllocations(), int(count));
        EXPECT_EQ(a.GetAllocatedMemorySize(), bytes);
        EXPECT_EQ(a.GetReservedMemorySize(), bytes + count * 23);
    };
    expectExact();
    for (int t = 0; t < kThreads; ++t)
        EXPECT_GT(cachedAtEnd[t], 0) << t;
    mayExit.store(true);
    for (std::thread& t : threads)
        t.join();
    expectExact();
    // Freed on this thread, which made none of them: it caches none.
    for (const std::vector<Block>& blocks : left)
        for (const Block& b : blocks)
            a.Deallocate(b.p);
    EXPECT_EQ(a.GetCachedBlockCount(), 0);
    EXPECT_EQ(a.GetNumberOfAllocations(), 0);
    EXPECT_EQ(a.GetAllocatedMemorySize(), 0u);
    EXPECT_EQ(a.GetReservedMemorySize(), 0u);
    // Region roots stay once claimed (the threads' blocks may have claimed
    // several); no node is left.
    EXPECT_EQ(int64_t(a.GetBookKeepingMemorySize()) % oneRegion, 0);
}
