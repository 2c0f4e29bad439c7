#pragma once
// The handle a caller keeps for work scheduled on the global job queue, and
// the scheduling calls built on it. Fences belong to the thread that
// schedules with them. Every scheduling call first completes a fence that
// still holds work, so reusing a fence never loses earlier work.

#include "Runtime/Jobs/JobQueue.h"

#include <cstdint>

// Empty when the group is null. While a job set is open it holds the set's
// record instead, marked in the pointer's bit 0; such a fence is never waited
// on as a group (completing it ends the set).
struct JobFence
{
    JobGroup* group = nullptr;
    uint32_t version = 0;
    uint32_t generation = 0;

    bool IsEmpty() const { return group == nullptr; }
    JobGroupID ID() const { return JobGroupID{group, version, generation}; }
};

enum JobPriority
{
    kNormalJobPriority = 0,
    kHighJobPriority = 1,
};

// One entry of ScheduleDifferentJobsConcurrent.
struct Job
{
    JobFunc function;
    void* userData;
};

// What work scheduled after the fence depends on: its group, or none when it
// is empty. An open job set is no group: its members are waited for here.
JobGroupID FenceDependency(const JobFence& dependsOn);
// True while the fence holds an open job set, which no queue may wait on as a group.
bool FenceHoldsOpenJobSet(const JobFence& fence);

void ClearFenceWithoutSync(JobFence& fence);
// Waits (helping with ready jobs), then empties the fence.
void CompleteFenceInternal(JobFence& fence);
void SyncFenceNoClear(const JobFence& fence);
bool IsFenceDone(const JobFence& fence);

void ScheduleJobInternal(JobFence& fence, JobFunc function, void* userData, JobPriority priority = kNormalJobPriority);
void ScheduleJobDependsInternal(JobFence& fence, JobFunc function, void* userData, const JobFence& dependsOn,
                                JobPriority priority = kNormalJobPriority);
// function(userData, i) for i in 0 .. count - 1, then combine(userData) once
// after all of them; a count of 0 runs nothing.
void ScheduleJobForEachInternal(JobFence& fence, JobForEachFunc function, void* userData, int count, JobFunc combine,
                                JobPriority priority = kNormalJobPriority);
void ScheduleJobForEachDependsInternal(JobFence& fence, JobForEachFunc function, void* userData, int count,
                                       const JobFence& dependsOn, JobFunc combine, JobPriority priority = kNormalJobPriority);
// A count of 0 does nothing and leaves the fence untouched.
void ScheduleDifferentJobsConcurrent(JobFence& fence, const Job* jobs, int count, JobPriority priority = kNormalJobPriority);
void ScheduleDifferentJobsConcurrentDepends(JobFence& fence, const Job* jobs, int count, const JobFence& dependsOn,
                                            JobPriority priority = kNormalJobPriority);

// Job sets: one job, scheduled by EndJobSet, that waits for up to capacity
// for-each groups added in between. A for-each on a fence without an open
// set, or on a full set, logs an error and still runs its work.
void BeginJobSet(JobFence& fence, int capacity);
void ScheduleJobForEachJobSetInternal(JobFence& fence, JobForEachFunc function, void* userData, int count,
                                      const JobFence& dependsOn, JobFunc combine, JobPriority priority = kNormalJobPriority);
void EndJobSet(JobFence& fence, JobPriority priority = kNormalJobPriority);
