#pragma once
// Splitting an index range into per-job block ranges.

#include <cstddef>
#include <cstdint>

// One job's share of an index range, and the number of ranges in its set.
struct BlockRange
{
    uint64_t startIndex;
    uint64_t rangeSize;
    uint64_t rangesTotal;
};

// Jobs for indexCount indices with at least minIndicesPerJob each: bounded by
// 2 x workers + 2 and by 16; 1 when the job queue has no workers. A minimum
// below 1 counts as 1.
int CalculateJobCountWithMinIndicesPerJob(int indexCount, int minIndicesPerJob);
// The same for an explicit worker count (0: no job queue).
int CalculateJobCountForWorkers(unsigned workerCount, int indexCount, int minIndicesPerJob);

// Fills up to jobCount ranges of nearly equal size (the rest in the last one)
// and returns how many were filled.
int ConfigureBlockRanges(BlockRange* ranges, int indexCount, int jobCount);
int ConfigureBlockRangesWithMinIndicesPerJob(BlockRange* ranges, int indexCount, int minIndicesPerJob);

// For work whose jobs every thread takes one after another (the workers from
// the ready stack, the waiting caller inline): several ranges per thread, so
// a worker that wakes late or runs on a slower processor simply takes fewer
// and the last range to finish is short. Bounded by maxRanges and by the
// indices at minIndicesPerJob each (a minimum below 1 counts as 1); 1 when
// there are no workers, since the caller then runs everything itself.
int CalculateBalancedJobCountForWorkers(unsigned workerCount, int indexCount, int minIndicesPerJob, int maxRanges);
// The same split for the global queue's workers, filled into ranges (room for
// maxRanges); how many were filled.
int ConfigureBalancedBlockRanges(BlockRange* ranges, int indexCount, int minIndicesPerJob, int maxRanges);

namespace BlockRangeInternal
{
    // End (start + size) of the last non-empty range; 0 when all are empty.
    size_t GetSizeFromLastBlockRange(const BlockRange* ranges, int rangeCount);
    // Takes one index off the end of the last non-empty range after ownRange,
    // so a job that finished its own range can help later ones; -1 when none
    // is left. Not thread-safe: callers serialise access to the ranges.
    int64_t PopLastNodeIndex(BlockRange* ranges, int rangeCount, int ownRange);
}

// Packs the index ranges of several groups into jobs of a fixed capacity.
struct BlockRangeJob
{
    uint64_t firstRange;
    uint64_t rangeCount;
    uint64_t reserved;
};

struct BlockRangeBalancedWorkload
{
    uint64_t currentJob;
    uint64_t indicesInCurrentJob;
    uint64_t groupCount;
    BlockRangeJob* jobs;
    uint64_t jobCapacity;
};

// Where one group's ranges landed in the ranges array.
struct BlockRangeGroupPlacement
{
    uint64_t firstRange;
    uint64_t rangeCount;
};

// Appends ranges for a group of indexCount indices to ranges/groupIndices
// (engine arrays of BlockRange and of group numbers), opening new jobs in
// workload.jobs as the current one fills up.
template<class RangeArray, class IndexArray>
BlockRangeGroupPlacement AddGroupToWorkload(BlockRangeBalancedWorkload& workload, uint64_t indexCount,
                                            RangeArray& ranges, IndexArray& groupIndices)
{
    BlockRangeGroupPlacement placement{ranges.size(), 0};
    uint64_t placed = 0;
    while (placed < indexCount)
    {
        if (workload.indicesInCurrentJob >= workload.jobCapacity)
        {
            workload.currentJob++;
            workload.jobs[workload.currentJob] = BlockRangeJob{ranges.size(), 0, 0};
            workload.indicesInCurrentJob = 0;
        }
        uint64_t free = workload.jobCapacity - workload.indicesInCurrentJob;
        uint64_t count = indexCount - placed < free ? indexCount - placed : free;
        ranges.push_back(BlockRange{placed, count, 0});
        groupIndices.push_back(workload.groupCount);
        workload.jobs[workload.currentJob].rangeCount++;
        workload.indicesInCurrentJob += count;
        placed += count;
        placement.rangeCount++;
    }
    workload.groupCount++;
    return placement;
}
