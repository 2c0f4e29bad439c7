/*
 * Checks how a number of indices is cut into ranges for jobs, and that jobs run over such ranges
 * visit each index once. The first step picks a job count from workers, indices and a minimum per
 * job; the second fills an array of ranges that follow one another without gaps. Tables test the
 * pure arithmetic with an explicit worker count, while other tests create and destroy the global
 * queue to see the count follow it. Those need no global queue to exist when they begin. The last
 * test runs real for-each jobs on a local queue with 0 to 4 workers.
 */
#include <gtest/gtest.h>

#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Jobs/BlockRange.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Jobs/JobSystem.h"

#include <atomic>
#include <vector>

TEST(BlockRange, JobCountForWorkerCounts)
{
    struct Case { unsigned workers; int indices; int minimum; int expected; };
    // With workers present, the expected count is the smallest of 2 x workers + 2, the cap of 16,
    // and indices / minimum rounded up. For {1, 65, 64} these are 4, 16 and 2, so 2 jobs; one
    // index less fits into a single job.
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
    // The counts below depend on whether a global queue exists, so a queue left over from another
    // test has to stop this one. Without a queue the result is the same as for no workers: one
    // job.
    ASSERT_FALSE(JobQueueCreated());
    EXPECT_EQ(1, CalculateJobCountWithMinIndicesPerJob(1000, 64));

    CreateJobQueue("Test Jobs", "Test Worker", 3);
    EXPECT_EQ(3u, JobSystem::GetJobQueueThreadCount());
    EXPECT_EQ(8, CalculateJobCountWithMinIndicesPerJob(1000, 64));
    EXPECT_EQ(0, CalculateJobCountWithMinIndicesPerJob(0, 64));
    DestroyJobQueue();

    // The count has to follow the new queue's 10 workers: 2 x 10 + 2 is 22, which the cap brings
    // down to 16.
    CreateJobQueue("Test Jobs", "Test Worker", 10);
    EXPECT_EQ(16, CalculateJobCountWithMinIndicesPerJob(1000, 64));
    DestroyJobQueue();
    EXPECT_EQ(0u, JobSystem::GetJobQueueThreadCount());
}

TEST(BlockRange, ConfigureSharesIndicesWithTheRestInTheLast)
{
    struct Case { int indices; int jobs; std::vector<uint64_t> sizes; };
    // The range size is indices / jobs rounded up: 10 over 4 gives 3, so the ranges are 3, 3, 3
    // and 1. Rounding up can also use fewer ranges than asked for: 3 indices over 8 jobs give
    // three ranges of 1, so callers must go by the returned count.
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
        // The running sum shows that each range starts where the one before it ended; 10 over 3
        // starts at 0, 4 and 8.
        uint64_t start = 0;
        for (int i = 0; i < count; i++)
        {
            EXPECT_EQ(start, ranges[i].startIndex) << i;
            EXPECT_EQ(c.sizes[i], ranges[i].rangeSize) << i;
            // The total stored in each range is the number of ranges really made, not the number
            // of jobs requested.
            EXPECT_EQ(uint64_t(count), ranges[i].rangesTotal) << i;
            start += c.sizes[i];
        }
    }
}

TEST(BlockRange, ConfigureWithMinimumWithoutQueueIsOneRange)
{
    BlockRange ranges[16];
    // The minimum of 64 would allow 16 jobs for 1000 indices, but with no queue to run them
    // everything stays in one range.
    ASSERT_EQ(1, ConfigureBlockRangesWithMinIndicesPerJob(ranges, 1000, 64));
    EXPECT_EQ(0u, ranges[0].startIndex);
    EXPECT_EQ(1000u, ranges[0].rangeSize);
}

TEST(BlockRange, SizeFromLastNonEmptyRange)
{
    BlockRange ranges[4] = {{0, 3, 4}, {3, 3, 4}, {6, 0, 4}, {9, 0, 4}};
    // The empty ranges at the end are passed over. The last one with content starts at 3 and holds
    // 3, so the size is 3 + 3 = 6, not the 9 where the last range starts.
    EXPECT_EQ(6u, BlockRangeInternal::GetSizeFromLastBlockRange(ranges, 4));
    ranges[0].rangeSize = ranges[1].rangeSize = 0;
    EXPECT_EQ(0u, BlockRangeInternal::GetSizeFromLastBlockRange(ranges, 4));
}

TEST(BlockRange, PopLastNodeIndexTakesFromLaterRangesOnly)
{
    BlockRange ranges[3] = {{0, 2, 3}, {2, 2, 3}, {4, 1, 3}};
    // The final argument is the caller's own range. Indices come off the end of the last range
    // that still has some: 4 from range 2, then 3 and 2 from range 1, after which -1 says there is
    // nothing left to take.
    EXPECT_EQ(4, BlockRangeInternal::PopLastNodeIndex(ranges, 3, 0));
    EXPECT_EQ(3, BlockRangeInternal::PopLastNodeIndex(ranges, 3, 0));
    EXPECT_EQ(2, BlockRangeInternal::PopLastNodeIndex(ranges, 3, 0));
    EXPECT_EQ(-1, BlockRangeInternal::PopLastNodeIndex(ranges, 3, 0));
    // The caller's own range is never taken from.
    EXPECT_EQ(2u, ranges[0].rangeSize);
    // A caller that owns the last range has no later range to take from, so it gets -1 at once.
    EXPECT_EQ(-1, BlockRangeInternal::PopLastNodeIndex(ranges, 3, 2));
}

TEST(BlockRange, BalancedWorkloadPacksGroupsIntoJobs)
{
    BlockRangeJob jobs[8] = {};
    // The last value, 10, is how many indices a job holds before the next job is started. After
    // the first group of 7, job 0 has room for 3 more.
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
    // Start indices count within their own group, so the second group begins again at 0 and goes
    // on at 3 and 13.
    const uint64_t starts[] = {0, 0, 3, 13};
    const uint64_t sizes[] = {7, 3, 10, 2};
    const uint64_t owners[] = {0, 1, 1, 1};
    for (size_t i = 0; i < 4; i++)
    {
        EXPECT_EQ(starts[i], ranges[i].startIndex) << i;
        EXPECT_EQ(sizes[i], ranges[i].rangeSize) << i;
        EXPECT_EQ(owners[i], groups[i]) << i;
    }
    // Packing stops inside job 2 with 2 of its 10 indices used, so the workload records where a
    // further group would continue.
    EXPECT_EQ(2u, workload.currentJob);
    EXPECT_EQ(2u, workload.indicesInCurrentJob);
    EXPECT_EQ(2u, workload.groupCount);
    // Job 0 holds ranges of both groups: all 7 indices of the first and 3 of the second. A job's
    // firstRange counts through the shared range array, not within a group.
    EXPECT_EQ(2u, jobs[0].rangeCount);
    EXPECT_EQ(2u, jobs[1].firstRange);
    EXPECT_EQ(1u, jobs[1].rangeCount);
    EXPECT_EQ(3u, jobs[2].firstRange);
    EXPECT_EQ(1u, jobs[2].rangeCount);
}

TEST(BlockRange, BalancedJobCountForWorkerCounts)
{
    struct Case { unsigned workers; int indices; int minimum; int most; int expected; };
    // With workers present, the expected count is the smallest of 16 x (workers + 1), indices /
    // minimum rounded up, and the room in the caller's array. The extra one stands for the thread
    // that waits. For {3, 1000, 64, 128} these are 64, 16 and 128, so 16.
    const Case cases[] = {
        {1, 4 * 1024 * 1024, 4096, 128, 32}, // 16 per thread
        {3, 100000, 1, 128, 64},
        {8, 1 << 20, 1, 128, 128},           // the room limits
        {3, 1000, 64, 128, 16},              // the minimum limits
        {1, 5, 1, 128, 5},
        {1, 100, 0, 128, 32},                // a minimum below 1 counts as 1
        {1, 2147483647, 1, 128, 32},
        {0, 1000, 64, 128, 1},               // no workers: one range, run inline
        {0, 0, 64, 128, 0},
        {2, 0, 1, 128, 0},
        {2, 1000, 1, 10, 10},
        {2, 1000, 1, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, CalculateBalancedJobCountForWorkers(c.workers, c.indices, c.minimum, c.most))
            << c.workers << " workers, " << c.indices << " indices, " << c.minimum << " per job, room " << c.most;
}

TEST(BlockRange, BalancedSplitFollowsTheGlobalQueue)
{
    ASSERT_FALSE(JobQueueCreated());
    BlockRange ranges[64];
    ASSERT_EQ(1, ConfigureBalancedBlockRanges(ranges, 1000, 1, 64));
    EXPECT_EQ(1000u, ranges[0].rangeSize);

    CreateJobQueue("Test Jobs", "Test Worker", 1);
    // One worker and the waiting thread make 16 x 2 = 32 ranges. The loop checks that they join up
    // and add up to 1000, not how large each one is.
    ASSERT_EQ(32, ConfigureBalancedBlockRanges(ranges, 1000, 1, 64));
    uint64_t start = 0;
    for (int i = 0; i < 32; i++)
    {
        EXPECT_EQ(start, ranges[i].startIndex) << i;
        EXPECT_EQ(32u, ranges[i].rangesTotal) << i;
        start += ranges[i].rangeSize;
    }
    EXPECT_EQ(1000u, start);
    DestroyJobQueue();
}

namespace
{
    // A for-each over balanced ranges that counts every index it visits;
    // with nested set, each range is split again and run as a for-each of
    // its own, scheduled and waited for from inside the job.
    struct SplitRun
    {
        JobQueue* queue;
        unsigned workers;
        // Points at the counter of this run's index 0. A nested run gets the pointer moved forward
        // to the start of its outer range, so its own indices can begin at 0.
        std::atomic<int>* hits;
        const BlockRange* ranges;
        bool nested;
    };

    // Declared ahead because RunSplit schedules this function, which in turn calls RunSplit when
    // nested.
    void CountRangeJob(void* data, unsigned index);

    void RunSplit(SplitRun& run)
    {
        // The number of jobs is read from the first range, so the caller must have made at least
        // one range before coming here.
        JobGroupID id = run.queue->ScheduleJobsForEach(CountRangeJob, &run, unsigned(run.ranges[0].rangesTotal), nullptr,
                                                       JobGroupID{nullptr, 0}, JobQueue::kNormalJobPriority);
        // The run and its ranges live on the caller's stack, so this function may not return
        // before the last job has finished with them.
        run.queue->WaitForJobGroup(id);
    }

    void CountRangeJob(void* data, unsigned index)
    {
        SplitRun* run = static_cast<SplitRun*>(data);
        const BlockRange& range = run->ranges[index];
        if (!run->nested)
        {
            // Relaxed order is enough: additions to one counter are not lost, and the counters are
            // read only after the group has been waited for.
            for (uint64_t i = range.startIndex; i < range.startIndex + range.rangeSize; i++)
                run->hits[i].fetch_add(1, std::memory_order_relaxed);
            return;
        }
        BlockRange inner[16];
        // The last argument matches the size of the array above, so the count cannot exceed its
        // room.
        int count = CalculateBalancedJobCountForWorkers(run->workers, int(range.rangeSize), 1, 16);
        if (ConfigureBlockRanges(inner, int(range.rangeSize), count) == 0)
            return;
        // Nested is false here, which ends the splitting after one level.
        SplitRun innerRun{run->queue, run->workers, run->hits + range.startIndex, inner, false};
        RunSplit(innerRun);
    }
}

// Whoever takes them (the workers, the waiting caller, a job waiting on its
// own for-each), every index of a balanced split runs exactly once.
TEST(BlockRange, BalancedRangesEachRunOnceAtEveryWorkerCount)
{
    const int kIndexCounts[] = {1, 7, 33, 1000, 3 * 4096 + 5};
    // With 0 workers the waiting thread is the only one that can run the jobs, in the nested case
    // from inside a job as well.
    for (unsigned workers = 0; workers <= 4; workers++)
    {
        JobQueue queue(workers, 0x40000, -1, 0, "Test Jobs", "Test Worker");
        for (int nested = 0; nested < 2; nested++)
        {
            for (int indices : kIndexCounts)
            {
                for (int minimum : {1, 64})
                {
                    BlockRange ranges[128];
                    // The count returned here can be lower than the one calculated, so the run
                    // relies on the total stored in the ranges.
                    int count = ConfigureBlockRanges(ranges, indices,
                                                     CalculateBalancedJobCountForWorkers(workers, indices, minimum, 128));
                    ASSERT_GT(count, 0);
                    // The vector gets its full size at once because atomics can be neither copied
                    // nor moved, which rules out growing it.
                    std::vector<std::atomic<int>> hits(static_cast<size_t>(indices));
                    SplitRun run{&queue, workers, hits.data(), ranges, nested != 0};
                    RunSplit(run);
                    // Wrong counters are added up and checked once, so a failure gives one message
                    // for the case instead of thousands. A skipped index and a repeated one both
                    // count as wrong.
                    int wrong = 0;
                    for (int i = 0; i < indices; i++)
                        wrong += hits[size_t(i)].load() != 1;
                    EXPECT_EQ(0, wrong) << workers << " workers, " << indices << " indices, min " << minimum
                                        << (nested ? ", nested" : "");
                }
            }
        }
    }
}
