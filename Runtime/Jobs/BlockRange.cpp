/*
 * Decides how many jobs a loop over indices is worth and cuts the indices into consecutive ranges,
 * one per job. The counts come from the number of workers and the smallest useful job size, either
 * capped at 16 or finer for a balanced split. Both kinds end in ConfigureBlockRanges.
 */
#include "Runtime/Jobs/BlockRange.h"

#include "Runtime/Jobs/JobSystem.h"

// Takes the smaller of two limits, at most 16. With 4 workers, 1000 indices and at least 64 per
// job, the workers allow 10 and the indices 16, giving 10; at least 300 per job gives 4.
int CalculateJobCountForWorkers(unsigned workerCount, int indexCount, int minIndicesPerJob)
{
    if (workerCount == 0)
        return 1;
    if (minIndicesPerJob < 1)
        minIndicesPerJob = 1;
    // Worked out in 64 bits so that large counts can't overflow the sums.
    int64_t byWorkers = 2 * int64_t(workerCount) + 2;
    int64_t byIndices = (int64_t(indexCount) + minIndicesPerJob - 1) / minIndicesPerJob;
    int64_t jobs = byWorkers < byIndices ? byWorkers : byIndices;
    if (jobs > 16)
        jobs = 16;
    return jobs < 0 ? 0 : int(jobs);
}

int CalculateJobCountWithMinIndicesPerJob(int indexCount, int minIndicesPerJob)
{
    return CalculateJobCountForWorkers(JobSystem::GetJobQueueThreadCount(), indexCount, minIndicesPerJob);
}

// Rounds the range size up, so fewer ranges than jobs may result: 10 indices for 4 jobs give 3, 3,
// 3, 1, but 9 for 6 jobs give 2, 2, 2, 2, 1. Use the returned count; the array needs room for
// jobCount entries at most.
int ConfigureBlockRanges(BlockRange* ranges, int indexCount, int jobCount)
{
    if (jobCount <= 0 || indexCount <= 0)
        return 0;
    int perJob = (indexCount + jobCount - 1) / jobCount;
    int rangeCount = (indexCount + perJob - 1) / perJob;
    for (int i = 0; i < rangeCount; i++)
    {
        ranges[i].startIndex = uint64_t(i) * perJob;
        ranges[i].rangeSize = i == rangeCount - 1 ? uint64_t(indexCount - i * perJob) : uint64_t(perJob);
        ranges[i].rangesTotal = rangeCount;
    }
    return rangeCount;
}

int ConfigureBlockRangesWithMinIndicesPerJob(BlockRange* ranges, int indexCount, int minIndicesPerJob)
{
    return ConfigureBlockRanges(ranges, indexCount, CalculateJobCountWithMinIndicesPerJob(indexCount, minIndicesPerJob));
}

// Ranges per thread of a balanced split. At one worker a compute-bound loop
// over 4M elements ran 10-15 % slower split 4 ways than 32 ways (the caller
// finished its half and then waited for the worker's last quarter); 16 to 128
// ways were within the noise of each other. Each range costs a job node and a
// pop of the ready stack, well under a microsecond.
static const int kBalancedRangesPerThread = 16;

int CalculateBalancedJobCountForWorkers(unsigned workerCount, int indexCount, int minIndicesPerJob, int maxRanges)
{
    if (indexCount <= 0 || maxRanges <= 0)
        return 0;
    if (workerCount == 0)
        return 1;
    if (minIndicesPerJob < 1)
        minIndicesPerJob = 1;
    // The extra one is the calling thread: 3 workers give up to 64 ranges.
    int64_t byThreads = (int64_t(workerCount) + 1) * kBalancedRangesPerThread;
    int64_t byIndices = (int64_t(indexCount) + minIndicesPerJob - 1) / minIndicesPerJob;
    int64_t jobs = byThreads < byIndices ? byThreads : byIndices;
    return int(jobs < maxRanges ? jobs : maxRanges);
}

int ConfigureBalancedBlockRanges(BlockRange* ranges, int indexCount, int minIndicesPerJob, int maxRanges)
{
    int jobs = CalculateBalancedJobCountForWorkers(JobSystem::GetJobQueueThreadCount(), indexCount, minIndicesPerJob, maxRanges);
    return ConfigureBlockRanges(ranges, indexCount, jobs);
}

namespace BlockRangeInternal
{
    // Returns the end of the last range that isn't empty, skipping trailing ranges that
    // PopLastNodeIndex has used up.
    size_t GetSizeFromLastBlockRange(const BlockRange* ranges, int rangeCount)
    {
        for (int i = rangeCount - 1; i >= 0; i--)
        {
            if (ranges[i].rangeSize != 0)
                return size_t(ranges[i].startIndex + ranges[i].rangeSize);
        }
        return 0;
    }

    // Takes one index off the end of the last non-empty range after ownRange, or returns -1 if
    // none is left. With sizes 3, 3, 3, 1 and ownRange 1 it yields 9, then 8. The decrement is a
    // plain one, so calls on the same ranges must not overlap.
    int64_t PopLastNodeIndex(BlockRange* ranges, int rangeCount, int ownRange)
    {
        for (int i = rangeCount - 1; i > ownRange; i--)
        {
            if (ranges[i].rangeSize != 0)
            {
                ranges[i].rangeSize--;
                return int64_t(ranges[i].startIndex + ranges[i].rangeSize);
            }
        }
        return -1;
    }
}
