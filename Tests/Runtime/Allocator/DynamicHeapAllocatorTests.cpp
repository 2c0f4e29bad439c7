/*
 * Exercises the dynamic heap, alone and with a bucket allocator in front of it, and the bucket
 * allocator by itself. Pool counts, reserved bytes and captured stdout show whether a request went
 * to a pool, to a separate large allocation or into the retry path. The tests build their
 * allocators locally, but the failures armed through LowLevelAllocator are static state, so the
 * test that arms them also clears them. The churn tests let several threads work on one allocator
 * and rely on joining them before the final state is read.
 */
#include "Runtime/Allocator/DynamicHeapAllocator.h"

#include "Runtime/Allocator/BucketAllocator.h"
#include "Runtime/Allocator/LowLevelAllocator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace
{
constexpr size_t KiB = 1024;

// The bootstrap heap's configuration.
struct BootstrapLike : DynamicHeapAllocator
{
    // A pool size of 1024 KiB puts the pool limit at 256 KiB. The 0 sets no split limit, so the
    // 100 KiB and 600 KiB blocks below can share one pool, and the null means no bucket allocator
    // in front.
    BootstrapLike() : DynamicHeapAllocator(1024 * KiB, 0, true, nullptr, "ALLOC_FALLBACK") {}
};
} // namespace

TEST(DynamicHeapAllocator, PoolsOnlyForRequestsBelowAQuarterOfThePoolSize)
{
    BootstrapLike heap;
    // 300 KiB with no pool yet: a large allocation with a padded header.
    char* large = static_cast<char*>(heap.Allocate(300 * KiB, 16));
    ASSERT_NE(large, nullptr);
    EXPECT_EQ(heap.GetPoolCount(), 0);
    EXPECT_EQ(heap.GetLargeAllocationCount(), 1);
    // The word just before the block keeps the size above its lowest bit. 300 KiB is 307200, so
    // the word is 614400 or 614401, and the shift gives 307200 for both.
    uint64_t word;
    std::memcpy(&word, large - 8, 8);
    EXPECT_EQ(word >> 1, 300 * KiB);
    EXPECT_EQ(heap.GetPtrSize(large), 300 * KiB);

    // 100 KiB creates a pool and is served from it.
    void* small = heap.Allocate(100 * KiB, 16);
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(heap.GetPoolCount(), 1);
    // The large block counts with its requested size only, the pool with its full size: 300 + 1024
    // = 1324 KiB.
    EXPECT_EQ(heap.GetReservedMemorySize(), 300 * KiB + 1024 * KiB);
    // 600 KiB fits in the front pool, which still has room.
    void* medium = heap.Allocate(600 * KiB, 16);
    // 600 KiB is over the 256 KiB limit, but that limit governs making a new pool, not using one
    // that exists: 100 + 600 KiB still fits in 1024.
    ASSERT_NE(medium, nullptr);
    EXPECT_EQ(heap.GetPoolCount(), 1);
    EXPECT_EQ(heap.GetLargeAllocationCount(), 1);
    EXPECT_GE(heap.GetPtrSize(medium), 600 * KiB);
    EXPECT_TRUE(heap.CheckIntegrity());

    EXPECT_TRUE(heap.Contains(large));
    EXPECT_TRUE(heap.Contains(small));
    EXPECT_FALSE(heap.Contains(&word));

    // Freeing the last block of a pool returns the pool at once.
    heap.Deallocate(small);
    EXPECT_EQ(heap.GetPoolCount(), 1);
    heap.Deallocate(medium);
    EXPECT_EQ(heap.GetPoolCount(), 0);
    EXPECT_EQ(heap.GetReservedMemorySize(), 300 * KiB);
    heap.Deallocate(large);
    EXPECT_EQ(heap.GetLargeAllocationCount(), 0);
    EXPECT_EQ(heap.GetReservedMemorySize(), 0u);
    EXPECT_EQ(heap.GetAllocatedMemorySize(), 0u);
    EXPECT_EQ(heap.GetNumberOfAllocations(), 0);
}

TEST(DynamicHeapAllocator, SizeOverflowIsLoggedWithoutRetry)
{
    BootstrapLike heap;
    testing::internal::CaptureStdout();
    // The request fits in size_t but lies only 100 bytes below its maximum. Waiting for memory
    // cannot help such a size, so no probe line may appear.
    EXPECT_EQ(heap.Allocate(SIZE_MAX - 100, 16), nullptr);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Size overflow in allocator."), std::string::npos) << out;
    EXPECT_EQ(out.find("probe"), std::string::npos);
}

TEST(DynamicHeapAllocator, LargeAllocationRetriesThenGivesUp)
{
    BootstrapLike heap;
    testing::internal::CaptureStdout();
    // Five failures are armed against four logged probes, so no retry can succeed before the heap
    // gives up.
    LowLevelAllocator::FailNextRequests(5, 2048 * KiB);
    EXPECT_EQ(heap.Allocate(2048 * KiB, 16), nullptr);
    std::string out = testing::internal::GetCapturedStdout();
    for (int attempt = 1; attempt <= 4; ++attempt)
        EXPECT_NE(out.find("DynamicHeapAllocator allocation probe " + std::to_string(attempt) + " failed - Could not get memory for large allocation 2097152.\n"), std::string::npos) << out;
    EXPECT_NE(out.find("DynamicHeapAllocator out of memory - Could not get memory for large allocation 2097152!\n"), std::string::npos);
    // A request that succeeds on a retry is served.
    testing::internal::CaptureStdout();
    // The first two tries fail and log probes 1 and 2; the third gets its memory, so probe 3 is
    // never logged.
    LowLevelAllocator::FailNextRequests(2, 2048 * KiB);
    void* p = heap.Allocate(2048 * KiB, 16);
    out = testing::internal::GetCapturedStdout();
    ASSERT_NE(p, nullptr);
    EXPECT_NE(out.find("probe 2 failed"), std::string::npos);
    EXPECT_EQ(out.find("probe 3 failed"), std::string::npos);
    heap.Deallocate(p);
    // Disarms whatever is left, since a pending failure would hit the next test that asks for
    // memory.
    LowLevelAllocator::FailNextRequests(0);
}

TEST(DynamicHeapAllocator, ReallocateKeepsContentsInPoolsAndLargeBlocks)
{
    BootstrapLike heap;
    unsigned char* p = static_cast<unsigned char*>(heap.Allocate(100, 16));
    for (int i = 0; i < 100; ++i)
        p[i] = static_cast<unsigned char>(i);
    struct Step
    {
        size_t size;
        size_t alignment;
    };
    // The sizes climb past the 256 KiB limit and then drop to 64 bytes, where the alignment rises
    // to 64 as well, so growing, shrinking and realigning are all covered.
    const Step steps[] = {{5000, 16}, {200 * KiB, 16}, {400 * KiB, 16}, {64, 64}, {3000, 16}};
    for (const Step& s : steps)
    {
        p = static_cast<unsigned char*>(heap.Reallocate(p, s.size, s.alignment));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % s.alignment, 0u);
        EXPECT_GE(heap.GetPtrSize(p), s.size);
        // The 64-byte step cuts the original 100 bytes down to 64, so bytes 0 to 63 are all that
        // every step can be held to.
        size_t keep = s.size < 64 ? s.size : 64;
        for (size_t i = 0; i < keep; ++i)
            ASSERT_EQ(p[i], i) << s.size;
        EXPECT_TRUE(heap.CheckIntegrity());
    }
    // Reallocating to size 0 frees the block and returns null; the two counts below confirm the
    // free.
    EXPECT_EQ(heap.Reallocate(p, 0, 16), nullptr);
    EXPECT_EQ(heap.GetNumberOfAllocations(), 0);
    EXPECT_EQ(heap.GetPoolCount(), 0);
}

TEST(DynamicHeapAllocator, SplitLimitSeparatesSmallAndLargePools)
{
    // With a split limit of 1024, 100 bytes and 4000 bytes go to different pools although one 256
    // KiB pool could hold both. Each pool goes away with its only block.
    DynamicHeapAllocator heap(256 * KiB, 1024, true, nullptr, "split");
    void* small = heap.Allocate(100, 16);
    void* big = heap.Allocate(4000, 16);
    EXPECT_EQ(heap.GetPoolCount(), 2);
    heap.Deallocate(small);
    EXPECT_EQ(heap.GetPoolCount(), 1);
    heap.Deallocate(big);
    EXPECT_EQ(heap.GetPoolCount(), 0);
}

TEST(DynamicHeapAllocator, ConcurrentChurnStaysConsistent)
{
    BootstrapLike heap;
    auto work = [&heap](unsigned seed) {
        std::mt19937 rng(seed);
        std::vector<void*> live;
        for (int i = 0; i < 20000; ++i)
        {
            // With 64 live blocks the step always frees; with none and a lost toss it does
            // nothing.
            if (live.size() < 64 && rng() % 2)
            {
                size_t size = 1 + rng() % 20000;
                void* p = heap.Allocate(size, 16);
                ASSERT_NE(p, nullptr);
                std::memset(p, 0xEE, size);
                live.push_back(p);
            }
            else if (!live.empty())
            {
                size_t k = rng() % live.size();
                ASSERT_TRUE(heap.TryDeallocate(live[k]));
                // The last entry fills the gap, so removal needs no shifting; the order of the
                // list does not matter.
                live[k] = live.back();
                live.pop_back();
            }
        }
        for (void* p : live)
            heap.Deallocate(p);
    };
    // Fixed seeds give each thread its own repeatable sequence of requests, though not a
    // repeatable interleaving.
    std::thread a(work, 1u), b(work, 2u), c(work, 3u);
    a.join();
    b.join();
    c.join();
    EXPECT_TRUE(heap.CheckIntegrity());
    EXPECT_EQ(heap.GetNumberOfAllocations(), 0);
    EXPECT_EQ(heap.GetPoolCount(), 0);
}

TEST(BucketAllocator, ServesSmallBlocksFromSizeClasses)
{
    BucketAllocator bucket("bucket", 4, 128, 256 * KiB, 4);
    void* p = bucket.Allocate(20, 16);
    void* q = bucket.Allocate(16, 16);
    ASSERT_TRUE(p && q);
    // Sizes round up to a multiple of 16: 20 becomes 32, 16 stays 16, and the 100 further down
    // becomes 112.
    EXPECT_EQ(bucket.GetPtrSize(p), 32u);
    EXPECT_EQ(bucket.GetPtrSize(q), 16u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
    EXPECT_TRUE(bucket.Contains(p));
    int outside = 0;
    EXPECT_FALSE(bucket.Contains(&outside));
    EXPECT_EQ(bucket.GetPtrSize(&outside), 0u);
    // One byte over the maximum of 128, or an alignment above 16, gets null, and the caller has to
    // go elsewhere.
    EXPECT_EQ(bucket.Allocate(129, 16), nullptr);
    EXPECT_EQ(bucket.Allocate(16, 32), nullptr);
    // Growing within the element keeps the pointer; beyond it moves.
    EXPECT_EQ(bucket.Reallocate(p, 30, 16), p);
    std::memset(p, 0x77, 32);
    void* r = bucket.Reallocate(p, 100, 16);
    ASSERT_NE(r, nullptr);
    EXPECT_NE(r, p);
    // Byte 31 lies past the 30 bytes last asked for but inside the 32-byte element, so the move
    // must copy the whole element.
    EXPECT_EQ(static_cast<unsigned char*>(r)[31], 0x77);
    EXPECT_EQ(bucket.GetPtrSize(r), 112u);
    bucket.Deallocate(r);
    bucket.Deallocate(q);
    // A freed element is handed out again.
    void* again = bucket.Allocate(16, 16);
    EXPECT_EQ(again, q);
    bucket.Deallocate(again);
}

TEST(BucketAllocator, StopsGrowingAtTheLargeBlockLimit)
{
    BucketAllocator bucket("bucket", 4, 64, 64 * KiB, 1);
    std::vector<void*> blocks;
    while (void* p = bucket.Allocate(64, 16))
        blocks.push_back(p);
    // One 64 KiB block holds at most four 16 KiB chunks of 255 elements.
    EXPECT_GE(blocks.size(), 3u * 255);
    EXPECT_LE(blocks.size(), 4u * 255);
    for (void* p : blocks)
        bucket.Deallocate(p);
}

TEST(BucketAllocator, ConcurrentThreadsShareClassesSafely)
{
    BucketAllocator bucket("bucket", 4, 256, 1024 * KiB, 16);
    auto work = [&bucket](unsigned seed) {
        std::mt19937 rng(seed);
        std::vector<std::pair<unsigned char*, unsigned char>> live;
        for (int i = 0; i < 50000; ++i)
        {
            if (live.size() < 100 && rng() % 2)
            {
                size_t size = 1 + rng() % 256;
                unsigned char* p = static_cast<unsigned char*>(bucket.Allocate(size, 16));
                // At most 4 * 100 elements of up to 256 bytes are live, about 100 KiB, so null
                // here does not mean the limit was reached.
                ASSERT_NE(p, nullptr);
                unsigned char tag = static_cast<unsigned char>(rng());
                std::memset(p, tag, size);
                live.push_back({p, tag});
            }
            else if (!live.empty())
            {
                size_t k = rng() % live.size();
                // Had the element also been given to another thread, that thread's tag would most
                // likely have replaced this one.
                ASSERT_EQ(live[k].first[0], live[k].second);
                bucket.Deallocate(live[k].first);
                live[k] = live.back();
                live.pop_back();
            }
        }
        for (auto& l : live)
            bucket.Deallocate(l.first);
    };
    std::thread a(work, 1u), b(work, 2u), c(work, 3u), d(work, 4u);
    a.join();
    b.join();
    c.join();
    d.join();
}

TEST(DynamicHeapAllocator, BucketFrontServesSmallAlignedRequests)
{
    // Declared before the heap that is given its address, so it is destroyed after the heap.
    BucketAllocator bucket("bucket", 4, 128, 256 * KiB, 4);
    DynamicHeapAllocator heap(1024 * KiB, 0, true, &bucket, "withFront");
    // The front takes the first request only: the second needs alignment 64 and the third is over
    // 128 bytes, so both fall through to the heap's pools.
    void* small = heap.Allocate(64, 16);
    void* aligned = heap.Allocate(64, 64);
    void* big = heap.Allocate(1000, 16);
    EXPECT_TRUE(bucket.Contains(small));
    EXPECT_FALSE(bucket.Contains(aligned));
    EXPECT_FALSE(bucket.Contains(big));
    EXPECT_TRUE(heap.Contains(small));
    EXPECT_EQ(heap.GetPtrSize(small), 64u);
    std::memset(small, 0x31, 64);
    void* moved = heap.Reallocate(small, 500, 16); // out of the front
    ASSERT_NE(moved, nullptr);
    EXPECT_FALSE(bucket.Contains(moved));
    EXPECT_EQ(static_cast<unsigned char*>(moved)[63], 0x31);
    EXPECT_TRUE(heap.TryDeallocate(moved));
    heap.Deallocate(aligned);
    heap.Deallocate(big);
    EXPECT_EQ(heap.GetNumberOfAllocations(), 0);
}
