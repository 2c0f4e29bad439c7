// The video buffer pool: buckets, newest-first reuse, and the eviction
// passes driven by the virtual dispatch clock (one pass per second).
#include "Modules/Video/Public/VideoBufferManager.h"

#include "Platform/Dispatch/DispatchClock.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace
{
const uint32_t kKiB = 1024;
const uint32_t kMiB = 1024 * 1024;

class VideoBufferManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
        ASSERT_EQ(VideoBufferManager::GetUnusedBufferCount(), 0);
        ASSERT_FALSE(VideoBufferManager::IsEvictionTimerRunning());
    }
    void TearDown() override { Drain(); }

    // Every pooled block goes within the passes a lone block survives.
    void Drain()
    {
        for (int pass = 0; pass < 12 && VideoBufferManager::GetUnusedBufferCount() > 0; ++pass)
            clock.Advance(1.0);
        EXPECT_EQ(VideoBufferManager::GetUnusedBufferCount(), 0);
        EXPECT_FALSE(VideoBufferManager::IsEvictionTimerRunning());
        EXPECT_EQ(clock.GetPendingCount(), 0u);
    }

    // The first pass comes when the timer starts, the others a second apart.
    void Pass(bool first = false) { clock.Advance(first ? 0.0 : 1.0); }

    std::vector<uint32_t> Ages(int bucket)
    {
        std::vector<uint32_t> ages(VideoBufferManager::GetUnusedBufferCount(bucket));
        VideoBufferManager::GetAges(bucket, ages.data(), ages.size());
        return ages;
    }

    dispatch::VirtualClock clock;
};

TEST_F(VideoBufferManagerTest, SizesMapToPowerOfTwoBucketsAndAnyRequestOfABucketGetsItsBlocks)
{
    struct Case
    {
        uint32_t size;
        int bucket;
    };
    const Case cases[] = {
        {0, 0}, {1, 0}, {100000, 0}, {128 * kKiB, 0}, {128 * kKiB + 1, 1}, {256 * kKiB, 1},
        {256 * kKiB + 1, 2}, {1 * kMiB, 3}, {3 * kMiB, 5}, {8 * kMiB + 1, 7}, {16 * kMiB, 7},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(VideoBufferManager::GetAllocationBucket(c.size), c.bucket) << c.size;
        // The whole bucket size is writable (the sanitizer build checks the end).
        char* block = static_cast<char*>(VideoBufferManager::Checkout(c.size));
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u);
        const size_t blockSize = size_t(1) << (17 + c.bucket);
        std::memset(block, 0xA5, blockSize);
        VideoBufferManager::Checkin(block, c.size);
        EXPECT_EQ(VideoBufferManager::GetUnusedBufferCount(c.bucket), 1u) << c.size;
        EXPECT_EQ(VideoBufferManager::GetUnusedBufferCount(), 1);
        void* again = VideoBufferManager::Checkout(c.size);
        EXPECT_EQ(again, block) << c.size;
        VideoBufferManager::Checkin(again, c.size);
        for (int b = 0; b < VideoBufferManager::kBucketCount; ++b)
            EXPECT_EQ(VideoBufferManager::GetUnusedBufferCount(b), b == c.bucket ? 1u : 0u);
        Drain();
    }

    // 100000, 131072 and 1 byte requests share one 128 KiB bucket.
    void* block = VideoBufferManager::Checkout(100000);
    VideoBufferManager::Checkin(block, 100000);
    void* shared = VideoBufferManager::Checkout(131072);
    EXPECT_EQ(shared, block);
    VideoBufferManager::Checkin(shared, 131072);
    EXPECT_EQ(VideoBufferManager::Checkout(1), block);
    void* other = VideoBufferManager::Checkout(131073);
    EXPECT_NE(other, block);
    VideoBufferManager::Checkin(block, 1);
    VideoBufferManager::Checkin(other, 131073);
    EXPECT_EQ(VideoBufferManager::GetUnusedBufferCount(0), 1u);
    EXPECT_EQ(VideoBufferManager::GetUnusedBufferCount(1), 1u);
}

TEST_F(VideoBufferManagerTest, CheckoutTakesTheNewestReturnedBlockFirst)
{
    void* first = VideoBufferManager::Checkout(1 * kMiB);
    void* second = VideoBufferManager::Checkout(1 * kMiB);
    ASSERT_NE(first, second);
    VideoBufferManager::Checkin(first, 1 * kMiB);
    VideoBufferManager::Checkin(second, 1 * kMiB);
    EXPECT_EQ(VideoBufferManager::Checkout(1 * kMiB), second);
    EXPECT_EQ(VideoBufferManager::Checkout(1 * kMiB), first);
    void* fresh = VideoBufferManager::Checkout(1 * kMiB);
    EXPECT_NE(fresh, first);
    EXPECT_NE(fresh, second);
    EXPECT_EQ(VideoBufferManager::GetUnusedBufferCount(), 0);
    for (void* block : {first, second, fresh})
        VideoBufferManager::Checkin(block, 1 * kMiB);
    EXPECT_EQ(VideoBufferManager::GetUnusedBufferCount(3), 3u);
}

TEST_F(VideoBufferManagerTest, LoneBlockLivesWhileItsAgeIsAtMostNineThenGoesAndTheTimerStops)
{
    VideoBufferManager::Checkin(VideoBufferManager::Checkout(4 * kMiB), 4 * kMiB);
    EXPECT_TRUE(VideoBufferManager::IsEvictionTimerRunning());
    EXPECT_EQ(Ages(5), std::vector<uint32_t>({0}));
    for (uint32_t age = 0; age <= 9; ++age)
    {
        Pass(age == 0);
        ASSERT_EQ(Ages(5), std::vector<uint32_t>({age + 1})) << "the pass that found it at age " << age;
        EXPECT_TRUE(VideoBufferManager::IsEvictionTimerRunning());
    }
    Pass();
    EXPECT_EQ(VideoBufferManager::GetUnusedBufferCount(), 0);
    EXPECT_FALSE(VideoBufferManager::IsEvictionTimerRunning());
    EXPECT_EQ(clock.GetPendingCount(), 0u);
    EXPECT_DOUBLE_EQ(clock.Now(), 10.0) << "freed about ten seconds after its return";
}

TEST_F(VideoBufferManagerTest, CrowdedBucketFreesFromTheFrontWhileAgesExceedGrowingThresholds)
{
    // `first` blocks come back before the first pass, `later` more after
    // `laterAfterPass` passes; `counts` is the bucket after each pass. With
    // n blocks the thresholds of a pass are max(10 - n + i, 1) for the i-th
    // oldest: with 12 blocks 1, 1, 1, 1, then 2, 3, 4...
    struct Case
    {
        const char* what;
        size_t first;
        size_t later;
        int laterAfterPass;
        std::vector<size_t> counts;
    };
    const Case cases[] = {
        // Ages 0 and 1 never exceed 1; at age 2 the four oldest go, the fifth
        // (threshold 2) stays. Then one a pass as the thresholds rise.
        {"twelve at once", 12, 0, 0, {12, 12, 8, 7, 6, 5, 4, 3, 2, 1, 0}},
        // Eight at age 3 and four new: 3 > 1 four times, 3 > 2, not 3 > 3.
        {"fifth threshold 2, sixth 3", 8, 4, 3, {8, 8, 8, 7}},
        // Seven at age 4 and five new: 4 > 1, 1, 1, 1, 2, 3, not 4 > 4.
        {"seventh threshold 4", 7, 5, 4, {7, 7, 7, 7, 6}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<void*> blocks;
        for (size_t i = 0; i < c.first + c.later; ++i)
            blocks.push_back(VideoBufferManager::Checkout(2 * kMiB));
        for (size_t i = 0; i < c.first; ++i)
            VideoBufferManager::Checkin(blocks[i], 2 * kMiB);
        for (size_t pass = 0; pass < c.counts.size(); ++pass)
        {
            if (c.later > 0 && int(pass) == c.laterAfterPass)
            {
                for (size_t i = c.first; i < blocks.size(); ++i)
                    VideoBufferManager::Checkin(blocks[i], 2 * kMiB);
            }
            Pass(pass == 0);
            EXPECT_EQ(VideoBufferManager::GetUnusedBufferCount(4), c.counts[pass]) << "after pass " << pass;
        }
        // The oldest of those left is the front one that stayed.
        const std::vector<uint32_t> ages = Ages(4);
        for (size_t i = 1; i < ages.size(); ++i)
            EXPECT_GE(ages[i - 1], ages[i]);
        Drain();
    }
}

TEST_F(VideoBufferManagerTest, ReturnWhileStoppedRestartsTheTimerAndCheckoutLeavesStoppingToThePass)
{
    void* block = VideoBufferManager::Checkout(256 * kKiB);
    VideoBufferManager::Checkin(block, 256 * kKiB);
    Pass(true);
    // Taking the last block leaves the timer to the next pass, which finds
    // the pool empty and stops it.
    EXPECT_EQ(VideoBufferManager::Checkout(256 * kKiB), block);
    EXPECT_TRUE(VideoBufferManager::IsEvictionTimerRunning());
    Pass();
    EXPECT_FALSE(VideoBufferManager::IsEvictionTimerRunning());
    EXPECT_EQ(clock.GetPendingCount(), 0u);

    VideoBufferManager::Checkin(block, 256 * kKiB);
    EXPECT_TRUE(VideoBufferManager::IsEvictionTimerRunning());
    clock.Advance(0.0);
    EXPECT_EQ(Ages(1), std::vector<uint32_t>({1})) << "a restarted timer passes at once";
    clock.Advance(0.5);
    EXPECT_EQ(Ages(1), std::vector<uint32_t>({1}));
    clock.Advance(0.5);
    EXPECT_EQ(Ages(1), std::vector<uint32_t>({2}));
}

TEST_F(VideoBufferManagerTest, BlocksAboveTheLargestBucketAreNeverPooled)
{
    const uint32_t size = 16 * kMiB + 1;
    EXPECT_EQ(VideoBufferManager::GetAllocationBucket(size), 8);
    char* block = static_cast<char*>(VideoBufferManager::Checkout(size));
    ASSERT_NE(block, nullptr);
    std::memset(block, 0x5A, size);
    VideoBufferManager::Checkin(block, size);
    EXPECT_EQ(VideoBufferManager::GetUnusedBufferCount(), 0);
    EXPECT_FALSE(VideoBufferManager::IsEvictionTimerRunning());
}

TEST_F(VideoBufferManagerTest, CleanupFreesPooledBlocksAndStopsTheTimer)
{
    // In a fresh process: the clean-up ends every runtime static.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            for (uint32_t size : {1u, 3 * kMiB, 16 * kMiB})
                VideoBufferManager::Checkin(VideoBufferManager::Checkout(size), size);
            const bool pooled = VideoBufferManager::GetUnusedBufferCount() == 3 && VideoBufferManager::IsEvictionTimerRunning();
            RegisterRuntimeInitializeAndCleanup::ExecuteCleanup();
            const bool emptied = VideoBufferManager::GetUnusedBufferCount() == 0 && !VideoBufferManager::IsEvictionTimerRunning() &&
                                 clock.GetPendingCount() == 0;
            // Blocks returned after the clean-up are freed, not pooled.
            VideoBufferManager::Checkin(VideoBufferManager::Checkout(1), 1);
            std::exit(pooled && emptied && VideoBufferManager::GetUnusedBufferCount() == 0 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(VideoBufferManagerTest, ThreadsCheckingOutAndInDuringPassesLoseNoBlock)
{
    const int kThreads = 4;
    const int kRounds = 2000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back([t]() {
            const uint32_t size = (128 * kKiB) << (t % 3);
            for (int i = 0; i < kRounds; ++i)
            {
                char* a = static_cast<char*>(VideoBufferManager::Checkout(size));
                char* b = static_cast<char*>(VideoBufferManager::Checkout(size));
                // A block handed to two owners at once would show here.
                a[0] = char(t);
                b[0] = char(t + 8);
                EXPECT_NE(a, b);
                EXPECT_EQ(a[0], char(t));
                VideoBufferManager::Checkin(b, size);
                VideoBufferManager::Checkin(a, size);
            }
        });
    }
    for (int pass = 0; pass < 50; ++pass)
        clock.Advance(pass == 0 ? 0.0 : 1.0);
    for (std::thread& thread : threads)
        thread.join();
    size_t pooled = 0;
    for (int b = 0; b < VideoBufferManager::kBucketCount; ++b)
        pooled += VideoBufferManager::GetUnusedBufferCount(b);
    EXPECT_EQ(int32_t(pooled), VideoBufferManager::GetUnusedBufferCount());
    EXPECT_EQ(VideoBufferManager::IsEvictionTimerRunning(), pooled > 0);
}
} // namespace
