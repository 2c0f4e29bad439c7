#include <gtest/gtest.h>

#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Jobs/BlockRange.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Jobs/JobSystem.h"

#include <vector>

TEST(BlockRange, JobCountForWorkerCounts)
{
    struct Case { unsigned workers; int indices; int minimum; int expected; };
    const Case cases[] = {
        {3, 1000, 64, 8},   // 2 x 3 + 2 limits
        {10, 1000, 64, 16}, // min(22, 16) and the cap
        {0, 1000, 64, 1},   // no workers
        {3, 0, 64, 0},
        {1, 100, 64, 2},
        {1, 64, 64, 1},
        {1, 65, 64, 2},
        {128, 100000, 1, 16},
        {2, 5, 1, 5},
        {3, 1000, 0, 8},    // a minimum below 1 counts as 1
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, CalculateJobCountForWorkers(c.workers, c.indices, c.minimum))
            << c.workers << " workers, " << c.indices << " indices, " << c.minimum << " per job";
}

TEST(BlockRange, JobCountFollowsTheGlobalQueue)
{
    ASSERT_FALSE(JobQueueCreated());
    EXPECT_EQ(1, CalculateJobCountWithMinIndicesPerJob(1000, 64));

    CreateJobQueue("Test Jobs", "Test Worker", 3);
    EXPECT_EQ(3u, JobSystem::GetJobQueueThreadCount());
    EXPECT_EQ(8, CalculateJobCountWithMinIndicesPerJob(1000, 64));
    EXPECT_EQ(0, CalculateJobCountWithMinIndicesPerJob(0, 64));
    DestroyJobQueue();

    CreateJobQueue("Test Jobs", "Test Worker", 10);
    EXPECT_EQ(16, CalculateJobCountWithMinIndicesPerJob(1000, 64));
    DestroyJobQueue();
    EXPECT_EQ(0u, JobSystem::GetJobQueueThreadCount());
}

TEST(BlockRange, ConfigureSharesIndicesWithTheRestInTheLast)
{
    struct Case { int indices; int jobs; std::vector<uint64_t> sizes; };
    const Case cases[] = {
        {10, 4, {3, 3, 3, 1}},
        {10, 3, {4, 4, 2}},
        {16, 16, std::vector<uint64_t>(16, 1)},
        {3, 8, {1, 1, 1}},
        {0, 4, {}},
        {10, 0, {}},
    };
    for (const Case& c : cases)
    {
        BlockRange ranges[16] = {};
        int count = ConfigureBlockRanges(ranges, c.indices, c.jobs);
        ASSERT_EQ(int(c.sizes.size()), count) << c.indices << " / " << c.jobs;
        uint64_t start = 0;
        for (int i = 0; i < count; i++)
        {
            EXPECT_EQ(start, ranges[i].startIndex) << i;
            EXPECT_EQ(c.sizes[i], ranges[i].rangeSize) << i;
            EXPECT_EQ(uint64_t(count), ranges[i].rangesTotal) << i;
            start += c.sizes[i];
        }
    }
}

TEST(BlockRange, ConfigureWithMinimumWithoutQueueIsOneRange)
{
    BlockRange ranges[16];
    ASSERT_EQ(1, ConfigureBlockRangesWithMinIndicesPerJob(ranges, 1000, 64));
    EXPECT_EQ(0u, ranges[0].startIndex);
    EXPECT_EQ(1000u, ranges[0].rangeSize);
}

TEST(BlockRange, SizeFromLastNonEmptyRange)
{
    BlockRange ranges[4] = {{0, 3, 4}, {3, 3, 4}, {6, 0, 4}, {9, 0, 4}};
    EXPECT_EQ(6u, BlockRangeInternal::GetSizeFromLastBlockRange(ranges, 4));
    ranges[0].rangeSize = ranges[1].rangeSize = 0;
    EXPECT_EQ(0u, BlockRangeInternal::GetSizeFromLastBlockRange(ranges, 4));
}

TEST(BlockRange, PopLastNodeIndexTakesFromLaterRangesOnly)
{
    BlockRange ranges[3] = {{0, 2, 3}, {2, 2, 3}, {4, 1, 3}};
    EXPECT_EQ(4, BlockRangeInternal::PopLastNodeIndex(ranges, 3, 0));
    EXPECT_EQ(3, BlockRangeInternal::PopLastNodeIndex(ranges, 3, 0));
    EXPECT_EQ(2, BlockRangeInternal::PopLastNodeIndex(ranges, 3, 0));
    EXPECT_EQ(-1, BlockRangeInternal::PopLastNodeIndex(ranges, 3, 0));
    // The caller's own range is never taken from.
    EXPECT_EQ(2u, ranges[0].rangeSize);
    EXPECT_EQ(-1, BlockRangeInternal::PopLastNodeIndex(ranges, 3, 2));
}

TEST(BlockRange, BalancedWorkloadPacksGroupsIntoJobs)
{
    BlockRangeJob jobs[8] = {};
    BlockRangeBalancedWorkload workload{0, 0, 0, jobs, 10};
    dynamic_array<BlockRange> ranges(kMemDynamicArray);
    dynamic_array<uint64_t> groups(kMemDynamicArray);

    BlockRangeGroupPlacement a = AddGroupToWorkload(workload, 7, ranges, groups);
    BlockRangeGroupPlacement b = AddGroupToWorkload(workload, 15, ranges, groups);

    EXPECT_EQ(0u, a.firstRange);
    EXPECT_EQ(1u, a.rangeCount);
    EXPECT_EQ(1u, b.firstRange);
    EXPECT_EQ(3u, b.rangeCount); // 3 fill job 0, 10 fill job 1, 2 start job 2
    ASSERT_EQ(4u, ranges.size());
    const uint64_t starts[] = {0, 0, 3, 13};
    const uint64_t sizes[] = {7, 3, 10, 2};
    const uint64_t owners[] = {0, 1, 1, 1};
    for (size_t i = 0; i < 4; i++)
    {
        EXPECT_EQ(starts[i], ranges[i].startIndex) << i;
        EXPECT_EQ(sizes[i], ranges[i].rangeSize) << i;
        EXPECT_EQ(owners[i], groups[i]) << i;
    }
    EXPECT_EQ(2u, workload.currentJob);
    EXPECT_EQ(2u, workload.indicesInCurrentJob);
    EXPECT_EQ(2u, workload.groupCount);
    EXPECT_EQ(2u, jobs[0].rangeCount);
    EXPECT_EQ(2u, jobs[1].firstRange);
    EXPECT_EQ(1u, jobs[1].rangeCount);
    EXPECT_EQ(3u, jobs[2].firstRange);
    EXPECT_EQ(1u, jobs[2].rangeCount);
}
