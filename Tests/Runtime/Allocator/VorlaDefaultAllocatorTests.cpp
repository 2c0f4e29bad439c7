#include "Runtime/Allocator/VorlaDefaultAllocator.h"

#include "Runtime/Allocator/AllocationPageTable.h"
#include "Runtime/Allocator/LowLevelAllocator.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Allocator/PaddedHeader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <string>
#include <vector>

// The system block comes back from the caller's pointer whatever the
// padding: none (an 8-byte aligned block), the usual 8, and larger ones.
TEST(PaddedHeader, SystemBlockIsFoundForEveryPadding)
{
    alignas(256) unsigned char buffer[1024];
    for (size_t alignment : {16, 64, 256})
        for (size_t offset = 0; offset < 64; offset += 8)
        {
            void* block = buffer + offset;
            void* user = PaddedHeader::Write(block, 40, alignment);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(user) % alignment, 0u);
            EXPECT_EQ(PaddedHeader::SystemBlock(user), block) << alignment << " " << offset;
            EXPECT_EQ(PaddedHeader::Size(user), 40u);
            EXPECT_EQ(PaddedHeader::Padding(user), PaddedHeader::PaddingFor(block, alignment));
        }
}

TEST(VorlaDefaultAllocator, HeaderHoldsSizeAndPaddingFilledWithAA)
{
#if VORLA_SANITIZER_BUILD
    GTEST_SKIP() << "the sanitizer's heap spreads blocks over more 4 GiB regions than the page table holds";
#endif
    VorlaDefaultAllocator a("test");
    struct Case
    {
        size_t size;
        size_t alignment;
    };
    const Case cases[] = {{100, 16}, {1, 16}, {4096, 64}, {33, 256}};
    for (const Case& c : cases)
    {
        unsigned char* p = static_cast<unsigned char*>(a.Allocate(c.size, c.alignment));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % c.alignment, 0u);
        uint64_t word;
        std::memcpy(&word, p - 8, 8);
        EXPECT_EQ(word >> 1, c.size);
        EXPECT_EQ(a.GetPtrSize(p), c.size);
        if (word & 1)
        {
            uint32_t pad;
            std::memcpy(&pad, p - 12, 4);
            EXPECT_GE(pad, 4u);
            EXPECT_LT(pad, c.alignment + 8);
            // The padding bytes in front of the stored P are 0xAA.
            for (uint32_t i = 0; i + 4 < pad; ++i)
                EXPECT_EQ(p[-13 - int(i)], 0xAA) << i;
        }
        // The system heap gives 16-byte aligned blocks: with alignment 16 P is 8.
        if (c.alignment == 16)
        {
            ASSERT_EQ(word & 1, 1u);
            uint32_t pad;
            std::memcpy(&pad, p - 12, 4);
            EXPECT_EQ(pad, 8u);
            for (int i = 13; i <= 16; ++i)
                EXPECT_EQ(p[-i], 0xAA);
        }
        a.Deallocate(p);
    }
    EXPECT_EQ(a.GetNumberOfAllocations(), 0);
    EXPECT_EQ(a.GetAllocatedMemorySize(), 0u);
}

TEST(VorlaDefaultAllocator, StatisticsAndBookKeeping)
{
#if VORLA_SANITIZER_BUILD
    GTEST_SKIP() << "the sanitizer's heap spreads blocks over more 4 GiB regions than the page table holds";
#endif
    VorlaDefaultAllocator a("test");
    void* p = a.Allocate(1000, 16);
    void* q = a.Allocate(24, 16);
    EXPECT_EQ(a.GetNumberOfAllocations(), 2);
    EXPECT_EQ(a.GetAllocatedMemorySize(), 1024u);
    EXPECT_EQ(a.GetReservedMemorySize(), 1024u + 2 * 23);
    EXPECT_EQ(a.GetPeakAllocatedMemorySize(), 1024u);
    // Header bookkeeping plus at least one node per page-table level.
    EXPECT_GE(a.GetBookKeepingMemorySize(), 2 * 23u + 1032 + 1032 + 264 + 136);
    a.Deallocate(p);
    EXPECT_EQ(a.GetAllocatedMemorySize(), 24u);
    EXPECT_EQ(a.GetPeakAllocatedMemorySize(), 1024u);
    size_t withNodes = a.GetBookKeepingMemorySize();
    a.Deallocate(q);
    // Emptied nodes are freed at once.
    EXPECT_LE(a.GetBookKeepingMemorySize(), withNodes - 23 - (264 + 136));
    EXPECT_EQ(a.GetReservedMemorySize(), 0u);
    EXPECT_EQ(a.GetNumberOfAllocations(), 0);
}

TEST(VorlaDefaultAllocator, ReallocateKeepsLeadingBytes)
{
#if VORLA_SANITIZER_BUILD
    GTEST_SKIP() << "the sanitizer's heap spreads blocks over more 4 GiB regions than the page table holds";
#endif
    VorlaDefaultAllocator a("test");
    for (size_t alignment : {16u, 64u, 512u})
    {
        unsigned char* p = static_cast<unsigned char*>(a.Allocate(64, alignment));
        for (int i = 0; i < 64; ++i)
            p[i] = static_cast<unsigned char>(i * 3);
        p = static_cast<unsigned char*>(a.Reallocate(p, 100000, alignment));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % alignment, 0u);
        EXPECT_EQ(a.GetPtrSize(p), 100000u);
        for (int i = 0; i < 64; ++i)
            ASSERT_EQ(p[i], static_cast<unsigned char>(i * 3));
        p = static_cast<unsigned char*>(a.Reallocate(p, 10, alignment));
        ASSERT_NE(p, nullptr);
        for (int i = 0; i < 10; ++i)
            ASSERT_EQ(p[i], static_cast<unsigned char>(i * 3));
        EXPECT_TRUE(a.Contains(p));
        a.Deallocate(p);
    }
    EXPECT_EQ(a.GetNumberOfAllocations(), 0);
}

TEST(VorlaDefaultAllocator, FailedReallocationKeepsTheBlock)
{
#if VORLA_SANITIZER_BUILD
    GTEST_SKIP() << "the sanitizer's heap spreads blocks over more 4 GiB regions than the page table holds";
#endif
    VorlaDefaultAllocator a("test");
    char* p = static_cast<char*>(a.Allocate(32, 16));
    std::memset(p, 0x11, 32);
    LowLevelAllocator::FailNextRequests(1, 1 << 20);
    EXPECT_EQ(a.Reallocate(p, 1 << 20, 16), nullptr);
    EXPECT_TRUE(a.Contains(p));
    EXPECT_EQ(a.GetPtrSize(p), 32u);
    EXPECT_EQ(p[31], 0x11);
    EXPECT_EQ(a.GetAllocatedMemorySize(), 32u);
    a.Deallocate(p);
}

TEST(VorlaDefaultAllocator, ContainsOnlyItsOwnCallerPointers)
{
#if VORLA_SANITIZER_BUILD
    GTEST_SKIP() << "the sanitizer's heap spreads blocks over more 4 GiB regions than the page table holds";
#endif
    VorlaDefaultAllocator a("test");
    VorlaDefaultAllocator other("other");
    char* p = static_cast<char*>(a.Allocate(256, 16));
    char* q = static_cast<char*>(other.Allocate(256, 16));
    void* system = std::malloc(64);
    EXPECT_TRUE(a.Contains(p));
    EXPECT_FALSE(a.Contains(p + 16)); // interior
    EXPECT_FALSE(a.Contains(q));
    EXPECT_FALSE(a.Contains(system));
    EXPECT_FALSE(a.TryDeallocate(q));
    EXPECT_TRUE(a.TryDeallocate(p));
    EXPECT_FALSE(a.Contains(p));
    std::free(system);
    other.Deallocate(q);
}

namespace
{
const void* Address(uint64_t a)
{
    return reinterpret_cast<const void*>(static_cast<uintptr_t>(a));
}
} // namespace

TEST(AllocationPageTable, RegionsAndNodeLifetime)
{
    AllocationPageTable table;
    const int64_t regionBytes = table.SumBookKeeping(); // nothing claimed yet
    EXPECT_EQ(regionBytes, 0);
    // Low addresses use entry 0; neighbours share nodes.
    ASSERT_TRUE(table.Add(Address(0x1000)));
    const int64_t oneRegion = table.SumBookKeeping() - (1032 + 264 + 136);
    EXPECT_GT(oneRegion, 1032);
    ASSERT_TRUE(table.Add(Address(0x1010)));
    EXPECT_EQ(table.SumBookKeeping(), oneRegion + 1032 + 264 + 136);
    EXPECT_TRUE(table.Contains(Address(0x1000)));
    EXPECT_TRUE(table.Contains(Address(0x1010)));
    EXPECT_FALSE(table.Contains(Address(0x1020)));
    EXPECT_FALSE(table.Contains(Address(0x1008))); // not a granule start
    // The same low bits in another 4 GiB region are a different pointer.
    EXPECT_FALSE(table.Contains(Address(0x500000001000ull)));

    // Four high regions fit beside the low one, a fifth high one does not.
    const uint64_t high[] = {0x7f0000001000ull, 0x7e0000001000ull, 0x550000001000ull, 0x100000001000ull};
    for (uint64_t h : high)
        ASSERT_TRUE(table.Add(Address(h))) << std::hex << h;
    EXPECT_FALSE(table.Add(Address(0x200000001000ull)));
    EXPECT_FALSE(table.Contains(Address(0x200000001000ull)));
    for (uint64_t h : high)
        EXPECT_TRUE(table.Contains(Address(h)));

    // Emptying the low region never hands entry 0 to a high address.
    table.Remove(Address(0x1000));
    table.Remove(Address(0x1010));
    EXPECT_FALSE(table.Add(Address(0x300000001000ull)));
    EXPECT_FALSE(table.Contains(Address(0x300000001000ull)));
    EXPECT_TRUE(table.Add(Address(0x2000)));

    // Emptied nodes are freed at once; region roots stay.
    table.Remove(Address(0x2000));
    for (uint64_t h : high)
        table.Remove(Address(h));
    EXPECT_EQ(table.SumBookKeeping(), 5 * oneRegion);
    for (uint64_t h : high)
        EXPECT_FALSE(table.Contains(Address(h)));
}

TEST(AllocationPageTable, EmptiedHighRegionIsReKeyed)
{
    AllocationPageTable table;
    const uint64_t high[] = {0x7f0000001000ull, 0x7e0000001000ull, 0x550000001000ull, 0x100000001000ull};
    for (uint64_t h : high)
        ASSERT_TRUE(table.Add(Address(h)));
    table.Remove(Address(high[1]));
    // The emptied entry takes the fifth window; the same low bits under the old key are no longer found.
    ASSERT_TRUE(table.Add(Address(0x200000001000ull)));
    EXPECT_TRUE(table.Contains(Address(0x200000001000ull)));
    EXPECT_FALSE(table.Contains(Address(high[1])));
    for (uint64_t h : {high[0], high[2], high[3]})
        EXPECT_TRUE(table.Contains(Address(h)));
    // No entry is empty again: a sixth window is refused.
    EXPECT_FALSE(table.Add(Address(0x300000001000ull)));
}

// The global operators' heap is glibc's, whose thread arenas and mapped
// chunks land wherever the system maps them: that table keys more windows.
TEST(AllocationPageTable, ATableMadeWithMoreRegionsKeysThatManyWindows)
{
    AllocationPageTable table(AllocationPageTable::kMostRegions);
    ASSERT_TRUE(table.Add(Address(0x1000)));
    std::vector<uint64_t> high;
    for (int k = 1; k < AllocationPageTable::kMostRegions; ++k)
        high.push_back((uint64_t(0x10) + uint64_t(k)) << 32 | 0x1000);
    for (uint64_t h : high)
        ASSERT_TRUE(table.Add(Address(h))) << std::hex << h;
    EXPECT_FALSE(table.Add(Address(0x7f0000001000ull)));
    for (uint64_t h : high)
        EXPECT_TRUE(table.Contains(Address(h))) << std::hex << h;
    EXPECT_FALSE(table.Contains(Address(0x7f0000001000ull)));
    for (uint64_t h : high)
        EXPECT_TRUE(table.Remove(Address(h)));
    EXPECT_TRUE(table.Remove(Address(0x1000)));
}

TEST(AllocationPageTable, EveryGranuleHasItsOwnBit)
{
    AllocationPageTable table;
    std::vector<uint64_t> addresses;
    for (uint64_t a = 0x7f1234560000ull; a < 0x7f1234560000ull + 64 * 1024; a += 16)
        addresses.push_back(a);
    for (size_t i = 0; i < addresses.size(); i += 2)
        ASSERT_TRUE(table.Add(Address(addresses[i])));
    for (size_t i = 0; i < addresses.size(); ++i)
        ASSERT_EQ(table.Contains(Address(addresses[i])), i % 2 == 0) << i;
    int64_t withNodes = table.SumBookKeeping();
    for (size_t i = 0; i < addresses.size(); i += 2)
        table.Remove(Address(addresses[i]));
    EXPECT_LT(table.SumBookKeeping(), withNodes);
    EXPECT_FALSE(table.Contains(Address(addresses[0])));
}

TEST(AllocationPageTable, ThreadsRecordApartAndTogether)
{
    AllocationPageTable table;
    auto work = [&table](uint64_t base) {
        for (int round = 0; round < 20; ++round)
        {
            for (uint64_t a = base; a < base + 4096 * 16; a += 16)
                ASSERT_TRUE(table.Add(Address(a)));
            for (uint64_t a = base; a < base + 4096 * 16; a += 32)
                table.Remove(Address(a));
            for (uint64_t a = base; a < base + 4096 * 16; a += 16)
                ASSERT_EQ(table.Contains(Address(a)), ((a - base) / 16) % 2 == 1);
            for (uint64_t a = base + 16; a < base + 4096 * 16; a += 32)
                table.Remove(Address(a));
        }
    };
    // Two threads in one 32 MiB stripe, two in others.
    std::thread a(work, 0x7f0000000000ull), b(work, 0x7f0000100000ull), c(work, 0x7f0004000000ull), d(work, 0x7f0008000000ull);
    a.join();
    b.join();
    c.join();
    d.join();
}

// Lookups take no lock while other threads make and free the nodes they walk:
// recorded pointers stay found, unrecorded ones stay unfound, and no lookup
// reads a freed node (the sanitizer builds watch for that).
TEST(AllocationPageTable, LookupsWhileNodesComeAndGo)
{
    AllocationPageTable table;
    const uint64_t base = 0x7f1000000000ull;
    // Kept pointers in leaves of their own; the churn empties its leaves,
    // level-3 nodes (256 KiB) and level-2 nodes (32 MiB) again and again.
    const uint64_t kept[] = {base + 0x10, base + 0x40000 + 0x20, base + 0x2000000 + 0x30};
    for (uint64_t k : kept)
        ASSERT_TRUE(table.Add(Address(k)));
    std::atomic<int> writersDone{0};
    auto writer = [&](uint64_t start) {
        for (int round = 0; round < 300; ++round)
        {
            for (uint64_t a = start; a < start + 8 * 0x2000; a += 0x2000)
                ASSERT_TRUE(table.Add(Address(a)));
            for (uint64_t a = start; a < start + 8 * 0x2000; a += 0x2000)
                ASSERT_TRUE(table.Remove(Address(a)));
        }
        writersDone.fetch_add(1);
    };
    auto reader = [&] {
        volatile int sink = 0;
        uint64_t probes = 0;
        while (writersDone.load() < 4 || probes < 1000)
        {
            for (uint64_t k : kept)
            {
                ASSERT_TRUE(table.Contains(Address(k)));
                ASSERT_FALSE(table.Contains(Address(k + 16)));
            }
            for (uint64_t a = base + 0x4000; a < base + 0x4000 + 8 * 0x2000; a += 0x2000)
                ASSERT_FALSE(table.Contains(Address(a + 16)));
            sink = sink + int(table.Contains(Address(base + 0x4000)));
            ++probes;
        }
    };
    std::thread w1(writer, base + 0x4000), w2(writer, base + 0x80000), w3(writer, base + 0x4000000), w4(writer, base + 0x6000000);
    std::thread r1(reader), r2(reader);
    w1.join();
    w2.join();
    w3.join();
    w4.join();
    r1.join();
    r2.join();
    for (uint64_t k : kept)
    {
        EXPECT_TRUE(table.Contains(Address(k)));
        table.Remove(Address(k));
    }
}

// A stripe one thread keeps using becomes that thread's and is updated
// without the lock; another thread that frees the owner's pointers takes it
// back. No update is lost, whoever makes it: the owner records and removes
// pointers in the same leaf words whose other bits the second thread clears.
TEST(AllocationPageTable, StripeOwnerAndAnotherThreadShareLeafWords)
{
    // Each pass starts a fresh table, whose stripes are taken back sooner.
    for (int pass = 0; pass < 4; ++pass)
    {
        AllocationPageTable table;
        const uint64_t base = 0x7f2000000000ull;
        ASSERT_TRUE(table.Add(Address(base)));
        ASSERT_TRUE(table.Remove(Address(base)));
        const int64_t empty = table.SumBookKeeping(); // the region's root only
        constexpr int kStripes = 32;
        // Each word of 64 takes 16 handed pointers: none is handed twice.
        constexpr int kRounds = 64 * 16;
        // A round works in one 32-bit leaf word (512 bytes): the even granules
        // are the owner's churn, one odd granule is handed over to be removed.
        auto granule = [&](int stripe, int round, int k) {
            return base + uint64_t(stripe) * 0x2000000 + uint64_t(round % 64) * 0x200 + uint64_t(k) * 16;
        };
        std::mutex handMutex;
        std::vector<uint64_t> handed;
        std::atomic<bool> ownerDone{false};
        std::atomic<int> failedRemoves{0};
        std::thread owner([&] {
            for (int round = 0; round < kRounds; ++round)
                for (int s = 0; s < kStripes; ++s)
                {
                    for (int k = 0; k < 32; k += 2)
                        EXPECT_TRUE(table.Add(Address(granule(s, round, k))));
                    const uint64_t give = granule(s, round, 1 + 2 * (round / 64));
                    EXPECT_TRUE(table.Add(Address(give)));
                    {
                        std::lock_guard<std::mutex> lock(handMutex);
                        handed.push_back(give);
                    }
                    for (int k = 0; k < 32; k += 2)
                        EXPECT_TRUE(table.Remove(Address(granule(s, round, k))));
                }
            ownerDone.store(true);
        });
        std::thread other([&] {
            for (;;)
            {
                std::vector<uint64_t> batch;
                bool done = ownerDone.load();
                {
                    std::lock_guard<std::mutex> lock(handMutex);
                    batch.swap(handed);
                }
                for (uint64_t a : batch)
                    if (!table.Remove(Address(a)))
                        failedRemoves.fetch_add(1);
                if (done && batch.empty())
                    break;
                std::this_thread::yield();
            }
        });
        owner.join();
        other.join();
        EXPECT_EQ(failedRemoves.load(), 0);
        for (int s = 0; s < kStripes; ++s)
            for (int round = 0; round < 64; ++round)
                for (int k = 0; k < 32; ++k)
                    ASSERT_FALSE(table.Contains(Address(granule(s, round, k)))) << s << " " << round << " " << k;
        // Every node left the tree with its last pointer.
        EXPECT_EQ(table.SumBookKeeping(), empty);
    }
}

// Stripes pass between several threads: each churns its own granules of
// shared leaf words and hands one pointer a word to the next thread, which
// removes it. Whoever owns a stripe when, no update is lost and every node
// leaves with its last pointer.
TEST(AllocationPageTable, StripesPassAroundARingOfThreads)
{
    // Fresh tables: a stripe taken back often settles on the lock.
    for (int pass = 0; pass < 8; ++pass)
    {
        AllocationPageTable table;
        const uint64_t base = 0x7f3000000000ull;
        ASSERT_TRUE(table.Add(Address(base)));
        ASSERT_TRUE(table.Remove(Address(base)));
        const int64_t empty = table.SumBookKeeping();
        constexpr int kThreads = 4;
        constexpr int kStripes = 8;
        // Two handed granules per thread and word: a word comes back after 64 rounds.
        constexpr int kRounds = 128;
        auto granule = [&](int stripe, int round, int k) {
            return base + uint64_t(stripe) * 0x2000000 + uint64_t(round % 64) * 0x200 + uint64_t(k) * 16;
        };
        struct Inbox
        {
            std::mutex mutex;
            std::vector<uint64_t> handed;
        };
        Inbox inboxes[kThreads];
        std::atomic<bool> done[kThreads] = {};
        std::atomic<int> failedRemoves{0};
        auto drain = [&](int t) {
            std::vector<uint64_t> batch;
            {
                std::lock_guard<std::mutex> lock(inboxes[t].mutex);
                batch.swap(inboxes[t].handed);
            }
            for (uint64_t a : batch)
                if (!table.Remove(Address(a)))
                    failedRemoves.fetch_add(1);
            return !batch.empty();
        };
        auto work = [&](int t) {
            const int next = (t + 1) % kThreads;
            for (int round = 0; round < kRounds; ++round)
            {
                for (int s = 0; s < kStripes; ++s)
                {
                    // Thread t's granules of a word are t, t + 4, ...: six
                    // churned (in bursts long enough to own the stripe), two handed.
                    for (int burst = 0; burst < 8; ++burst)
                    {
                        for (int j = 0; j < 6; ++j)
                            EXPECT_TRUE(table.Add(Address(granule(s, round, t + 4 * j))));
                        for (int j = 0; j < 6; ++j)
                            EXPECT_TRUE(table.Remove(Address(granule(s, round, t + 4 * j))));
                    }
                    const uint64_t give = granule(s, round, t + 4 * (6 + round / 64));
                    EXPECT_TRUE(table.Add(Address(give)));
                    std::lock_guard<std::mutex> lock(inboxes[next].mutex);
                    inboxes[next].handed.push_back(give);
                }
                drain(t);
            }
            done[t].store(true);
            const int from = (t + kThreads - 1) % kThreads;
            for (;;)
            {
                bool last = done[from].load();
                if (!drain(t) && last)
                    break;
                std::this_thread::yield();
            }
        };
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back(work, t);
        for (std::thread& th : threads)
            th.join();
        EXPECT_EQ(failedRemoves.load(), 0);
        for (int s = 0; s < kStripes; ++s)
            for (int round = 0; round < 64; ++round)
                for (int k = 0; k < 32; ++k)
                    ASSERT_FALSE(table.Contains(Address(granule(s, round, k)))) << s << " " << round << " " << k;
        EXPECT_EQ(table.SumBookKeeping(), empty);
    }
}

// The owner of a stripe works through the leaves it knows; once another
// thread took the stripe back and emptied a leaf, the old owner must not
// write into the leaf it knew (gone from the tree) but into the new one.
TEST(AllocationPageTable, LeafKnownToAFormerOwnerIsNotReusedAfterATakeBack)
{
    AllocationPageTable table;
    const uint64_t base = 0x7f4000000000ull;
    auto granule = [&](int k) { return Address(base + uint64_t(k) * 16); };
    // Enough updates in a row from this thread to own the stripe.
    for (int round = 0; round < 256; ++round)
    {
        ASSERT_TRUE(table.Add(granule(round % 32)));
        ASSERT_TRUE(table.Remove(granule(round % 32)));
    }
    for (int k = 0; k < 8; ++k)
        ASSERT_TRUE(table.Add(granule(k)));
    std::thread([&] {
        for (int k = 0; k < 8; ++k)
            EXPECT_TRUE(table.Remove(granule(k)));
    }).join();
    // Own the stripe again, through another leaf of it.
    for (int round = 0; round < 4096; ++round)
    {
        ASSERT_TRUE(table.Add(granule(4096 + round % 32)));
        ASSERT_TRUE(table.Remove(granule(4096 + round % 32)));
    }
    EXPECT_FALSE(table.Remove(granule(1)));
    ASSERT_TRUE(table.Add(granule(0)));
    std::thread([&] {
        EXPECT_TRUE(table.Contains(granule(0)));
        EXPECT_FALSE(table.Contains(granule(1)));
    }).join();
    EXPECT_TRUE(table.Remove(granule(0)));
}

// A thread's cache entry for a retired leaf is forgotten. A free of a bad
// pointer below the first 8 KiB (page 0, the same entry as a page 8 MiB
// aligned) must not find that entry and reach the old leaf, which by then
// serves another page: it would clear that page's bit.
TEST(AllocationPageTable, ForgottenLeafIsNotReachedThroughALowAddress)
{
    AllocationPageTable table;
    const uint64_t base = 0x7f4000000000ull;
    const uint64_t kPage = 8192;
    auto at = [&](uint64_t page, uint64_t offset) { return Address(base + page * kPage + offset); };
    // Own the stripe through a leaf that stays (page 1).
    ASSERT_TRUE(table.Add(at(1, 0)));
    for (int round = 0; round < 256; ++round)
    {
        ASSERT_TRUE(table.Add(at(1, 16)));
        ASSERT_TRUE(table.Remove(at(1, 16)));
    }
    // Page 0's leaf is cached, emptied and retired first of all.
    ASSERT_TRUE(table.Add(at(0, 0)));
    ASSERT_TRUE(table.Remove(at(0, 0)));
    // Enough leaves retired after it that the retired are recycled as spares ...
    for (int k = 0; k < 1023; ++k)
    {
        ASSERT_TRUE(table.Add(at(2 + k % 30, 0)));
        ASSERT_TRUE(table.Remove(at(2 + k % 30, 0)));
    }
    // ... and enough new leaves that every spare serves a page again, each
    // with the bit that address 0x1000 would name.
    for (uint64_t page = 32; page < 32 + 512; ++page)
        ASSERT_TRUE(table.Add(at(page, 0x1000)));
    EXPECT_FALSE(table.Remove(Address(0x1000)));
    for (uint64_t page = 32; page < 32 + 512; ++page)
        ASSERT_TRUE(table.Contains(at(page, 0x1000))) << page;
    for (uint64_t page = 32; page < 32 + 512; ++page)
        ASSERT_TRUE(table.Remove(at(page, 0x1000)));
    EXPECT_TRUE(table.Remove(at(1, 0)));
}

#include "Runtime/Allocator/VorlaDefaultAllocatorImpl.h"

#include <sys/mman.h>

namespace
{
// A system heap whose every block lies in a 4 GiB region of its own.
struct RegionHoppingHeap
{
    static constexpr size_t kMapping = 64 * 1024;
    static inline int s_Next = 0;
    static inline bool s_Failed = false;

    static void* Malloc(size_t size)
    {
        if (size > kMapping)
            return nullptr;
        uintptr_t hint = (uintptr_t(0x3a00) + uintptr_t(s_Next++)) << 32;
        void* p = mmap(reinterpret_cast<void*>(hint), kMapping, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
        if (p == MAP_FAILED || p != reinterpret_cast<void*>(hint))
        {
            s_Failed = true;
            return nullptr;
        }
        return p;
    }
    static void* Realloc(void*, size_t, size_t) { return nullptr; }
    static void Free(void* p, size_t = 0) { munmap(p, kMapping); }
};

class RegionHoppingTest : public ::testing::Test
{
protected:
    // Four blocks, each in a 4 GiB region of its own: the page table's high entries are full.
    void SetUp() override
    {
#if VORLA_SANITIZER_BUILD
        GTEST_SKIP() << "fixed mappings beside the sanitizer's shadow memory";
#endif
        for (void*& p : blocks)
        {
            p = a.Allocate(100, 16);
            if (RegionHoppingHeap::s_Failed)
                GTEST_SKIP() << "the fixed test addresses are taken";
            ASSERT_NE(p, nullptr);
            std::memset(p, 0x42, 100);
        }
    }
    void TearDown() override
    {
        for (void* p : blocks)
            if (p)
                a.Deallocate(p);
        EXPECT_EQ(a.GetNumberOfAllocations(), 0);
    }

    VorlaDefaultAllocatorT<RegionHoppingHeap> a{"hopping"};
    void* blocks[4] = {};
};
} // namespace

template class VorlaDefaultAllocatorT<RegionHoppingHeap>;

TEST(VorlaDefaultAllocator, SixthRegionIsRefusedAndNeverRecorded)
{
#if VORLA_SANITIZER_BUILD
    GTEST_SKIP() << "fixed mappings beside the sanitizer's shadow memory";
#endif
    VorlaDefaultAllocatorT<RegionHoppingHeap> a("hopping");
    void* blocks[4];
    for (void*& p : blocks)
    {
        p = a.Allocate(100, 16);
        if (RegionHoppingHeap::s_Failed)
            GTEST_SKIP() << "the fixed test addresses are taken";
        ASSERT_NE(p, nullptr);
    }
    // Entry 0 is reserved for the low 4 GiB: the fifth high region does not fit.
    testing::internal::CaptureStdout();
    void* refused = a.Allocate(100, 16);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(refused, nullptr);
    EXPECT_NE(out.find("Using memoryadresses from more that 16GB of memory"), std::string::npos) << out;
    EXPECT_EQ(a.GetNumberOfAllocations(), 4);
    for (void* p : blocks)
        EXPECT_TRUE(a.Contains(p));
    for (void* p : blocks)
        EXPECT_TRUE(a.TryDeallocate(p));
    EXPECT_EQ(a.GetNumberOfAllocations(), 0);
    EXPECT_EQ(a.GetAllocatedMemorySize(), 0u);
}

TEST_F(RegionHoppingTest, EmptiedRegionServesAFifthWindow)
{
    void* gone = blocks[2];
    ASSERT_TRUE(a.TryDeallocate(gone));
    blocks[2] = a.Allocate(100, 16);
    ASSERT_NE(blocks[2], nullptr);
    EXPECT_TRUE(a.Contains(blocks[2]));
    EXPECT_FALSE(a.Contains(gone));
    for (void* p : blocks)
        EXPECT_TRUE(a.Contains(p));
    EXPECT_EQ(a.GetNumberOfAllocations(), 4);
}

// The moved block cannot be recorded (every high entry holds a live block):
// the old block stays valid and recorded.
TEST_F(RegionHoppingTest, UnrecordableMoveKeepsTheOldBlock)
{
    testing::internal::CaptureStdout();
    void* moved = a.Reallocate(blocks[0], 200, 16);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(moved, nullptr);
    EXPECT_NE(out.find("Using memoryadresses from more that 16GB of memory"), std::string::npos) << out;
    EXPECT_TRUE(a.Contains(blocks[0]));
    EXPECT_EQ(a.GetPtrSize(blocks[0]), 100u);
    EXPECT_EQ(static_cast<unsigned char*>(blocks[0])[99], 0x42);
    EXPECT_EQ(a.GetAllocatedMemorySize(), 400u);
}

// Blocks that never live at the same time, in different regions: the peak is
// one block, not one per region.
TEST(VorlaDefaultAllocator, PeakIsTheTruePeak)
{
#if VORLA_SANITIZER_BUILD
    GTEST_SKIP() << "fixed mappings beside the sanitizer's shadow memory";
#endif
    VorlaDefaultAllocatorT<RegionHoppingHeap> a("hopping");
    for (int i = 0; i < 3; ++i)
    {
        void* p = a.Allocate(1000, 16);
        if (RegionHoppingHeap::s_Failed)
            GTEST_SKIP() << "the fixed test addresses are taken";
        ASSERT_NE(p, nullptr);
        a.Deallocate(p);
    }
    EXPECT_EQ(a.GetPeakAllocatedMemorySize(), 1000u);
    void* p = a.Allocate(300, 16);
    void* q = a.Allocate(400, 16);
    ASSERT_TRUE(p && q);
    EXPECT_EQ(a.GetPeakAllocatedMemorySize(), 1000u);
    void* r = a.Allocate(500, 16);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(a.GetPeakAllocatedMemorySize(), 1200u);
    for (void* b : {p, q, r})
        a.Deallocate(b);
    EXPECT_EQ(a.GetAllocatedMemorySize(), 0u);
}

// A pointer the allocator never recorded has no header of its own: its owner frees it.
TEST(VorlaDefaultAllocator, DeallocateOfAForeignPointerGoesToItsOwner)
{
#if VORLA_USE_SYSTEM_ALLOCATOR
    GTEST_SKIP() << "every label goes to the system heap in this build";
#endif
    MemoryManager::StaticInitialize();
    MemoryManager& mm = GetMemoryManager();
    BaseAllocator* gfx = mm.GetAllocator(kMemTexture);
    VorlaDefaultAllocator a("test");
    void* foreign = VORLA_MALLOC(kMemTexture, 64);
    ASSERT_EQ(mm.GetAllocatorContainingPtr(foreign), gfx);
    int before = gfx->GetNumberOfAllocations();
    a.Deallocate(foreign);
    EXPECT_EQ(gfx->GetNumberOfAllocations(), before - 1);
    EXPECT_EQ(mm.GetAllocatorContainingPtr(foreign), nullptr);
    EXPECT_EQ(a.GetNumberOfAllocations(), 0);
}
#if VORLA_USE_MIMALLOC
#include <mimalloc.h>

// mimalloc serves the engine's default path only: the process's malloc (the
// collector's, fontconfig's, the tests') stays the C library's.
TEST(VorlaDefaultAllocator, BlocksComeFromMimallocWhileMallocStaysTheSystems)
{
    VorlaDefaultAllocator a("test");
    void* engine = a.Allocate(200, 16);
    void* plain = std::malloc(200);
    ASSERT_NE(engine, nullptr);
    // Owned by this thread's mimalloc heap (the segment map of
    // mi_is_in_heap_region leaves out segments of a managed arena).
    EXPECT_TRUE(mi_check_owned(engine));
    EXPECT_FALSE(mi_check_owned(plain));
    EXPECT_FALSE(a.Contains(plain));
    std::free(plain);
    a.Deallocate(engine);
}

// Large blocks taken and freed over and over, while other threads churn
// segments and every hundredth block stays alive, keep to two 4 GiB windows:
// the page table has four for all the high addresses the process uses. Left
// to the system, mimalloc's segments march on, a new window every few dozen
// rounds.
TEST(VorlaDefaultAllocator, ChurnedLargeBlocksKeepToTwoAddressWindows)
{
    MemoryManager::StaticInitialize();
    constexpr size_t kLarge = size_t(64) << 20;
    std::atomic<bool> stop{false};
    std::vector<std::thread> churn;
    for (int t = 0; t < 4; ++t)
        churn.emplace_back([&stop] {
            void* blocks[16];
            while (!stop.load(std::memory_order_relaxed))
            {
                for (void*& b : blocks)
                {
                    b = VORLA_MALLOC(kMemDefault, size_t(1) << 20);
                    std::memset(b, 1, 4096);
                }
                for (void* b : blocks)
                    VORLA_FREE(kMemDefault, b);
            }
        });
    std::vector<void*> kept;
    std::vector<uintptr_t> windows;
    bool allMade = true;
    for (int i = 0; i < 1000 && allMade; ++i)
    {
        void* p = VORLA_MALLOC_NULL(kMemDefault, kLarge);
        allMade = p != nullptr;
        if (!allMade)
            break;
        std::memset(p, 1, 4096);
        const uintptr_t window = reinterpret_cast<uintptr_t>(p) >> 32;
        if (std::find(windows.begin(), windows.end(), window) == windows.end())
            windows.push_back(window);
        if (i % 100 == 0)
            kept.push_back(p);
        else
            VORLA_FREE(kMemDefault, p);
    }
    stop = true;
    for (std::thread& t : churn)
        t.join();
    for (void* p : kept)
        VORLA_FREE(kMemDefault, p);
    EXPECT_TRUE(allMade);
    EXPECT_LE(windows.size(), 2u);
}
#endif

namespace
{
// A system heap inside one mapping, so that its blocks need one page-table
// region whatever heap the build uses (the sanitizer builds too). Frees are
// no-ops: the mapping is dropped with the process.
struct ArenaHeap
{
    static constexpr size_t kArenaSize = 256u << 20;
    static char* Base()
    {
        static char* base = static_cast<char*>(mmap(nullptr, kArenaSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0));
        return base;
    }
    static void* Malloc(size_t size)
    {
        static std::atomic<size_t> used{0};
        size_t at = used.fetch_add((size + 15) & ~size_t(15));
        return at + size <= kArenaSize ? Base() + at : nullptr;
    }
    static void* Realloc(void*, size_t, size_t) { return nullptr; }
    static void Free(void*, size_t = 0) {}
};
} // namespace

template class VorlaDefaultAllocatorT<ArenaHeap>;

// Counts are kept per thread: blocks made on one thread and freed on another,
// and more live threads than there are per-thread slots, still sum exactly.
TEST(VorlaDefaultAllocator, StatisticsSumOverThreads)
{
    VorlaDefaultAllocatorT<ArenaHeap> a("test");
    constexpr int kThreads = 80; // more than AllocatorThreadSlot::kCount
    constexpr int kBlocks = 50;
    constexpr size_t kSize = 96;
    std::vector<std::vector<void*>> made(kThreads);
    std::atomic<int> ready{0};
    std::atomic<bool> release{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kBlocks; ++i)
                made[t].push_back(a.Allocate(kSize, 16));
            ready.fetch_add(1);
            // Stay alive so that all threads hold their slots at once.
            while (!release.load())
                std::this_thread::yield();
        });
    while (ready.load() != kThreads)
        std::this_thread::yield();
    EXPECT_EQ(a.GetNumberOfAllocations(), kThreads * kBlocks);
    EXPECT_EQ(a.GetAllocatedMemorySize(), kThreads * kBlocks * kSize);
    EXPECT_EQ(a.GetReservedMemorySize(), kThreads * kBlocks * (kSize + 23));
    release.store(true);
    for (std::thread& t : threads)
        t.join();
    // The peak may miss what other threads had not folded yet, never more.
    size_t truePeak = kThreads * kBlocks * kSize;
    EXPECT_LE(a.GetPeakAllocatedMemorySize(), truePeak);
    EXPECT_GE(a.GetPeakAllocatedMemorySize() + size_t(kThreads - 1) * size_t(VorlaDefaultAllocator::kFoldBytes), truePeak);
    // Freed on other threads than the ones that made them.
    std::vector<std::thread> freers;
    for (int t = 0; t < 4; ++t)
        freers.emplace_back([&, t] {
            for (int u = t; u < kThreads; u += 4)
                for (void* p : made[u])
                    EXPECT_TRUE(a.TryDeallocate(p));
        });
    for (std::thread& t : freers)
        t.join();
    EXPECT_EQ(a.GetNumberOfAllocations(), 0);
    EXPECT_EQ(a.GetAllocatedMemorySize(), 0u);
    EXPECT_EQ(a.GetReservedMemorySize(), 0u);
}

// One thread's blocks large enough to fold into the shared total: the peak
// stays exact on one thread.
TEST(VorlaDefaultAllocator, PeakStaysExactAcrossFolds)
{
    VorlaDefaultAllocatorT<ArenaHeap> a("test");
    std::vector<void*> blocks;
    size_t live = 0, peak = 0;
    const size_t sizes[] = {100000, 300000, 5000, 700000, 64};
    for (int round = 0; round < 3; ++round)
    {
        for (size_t s : sizes)
        {
            blocks.push_back(a.Allocate(s, 16));
            live += s;
            peak = std::max(peak, live);
        }
        for (int i = 0; i < 3; ++i)
        {
            live -= a.GetPtrSize(blocks.back());
            a.Deallocate(blocks.back());
            blocks.pop_back();
        }
        EXPECT_EQ(a.GetAllocatedMemorySize(), live);
        EXPECT_EQ(a.GetPeakAllocatedMemorySize(), peak);
    }
    for (void* p : blocks)
        a.Deallocate(p);
    EXPECT_EQ(a.GetAllocatedMemorySize(), 0u);
    EXPECT_EQ(a.GetPeakAllocatedMemorySize(), peak);
}
