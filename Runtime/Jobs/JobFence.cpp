/*
 * Turns scheduling calls into groups on the global queue and keeps their IDs in the caller's
 * fence, to wait on, poll or depend on. Outside a job set, a call that schedules work completes
 * the fence first and then stores the new ID, so a fence tracks one piece of work at a time.
 * BeginJobSet makes the fence hold a record instead, for-each calls add member fences to it, and
 * EndJobSet replaces it with one job that waits for the members and frees the record.
 */
#include "Runtime/Jobs/JobFence.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
    // Bit 1 of a priority changes nothing the queue sees.
    JobQueue::JobQueuePriority QueuePriority(JobPriority priority)
    {
        return JobQueue::JobQueuePriority(int(priority) & ~2);
    }

    void StoreID(JobFence& fence, JobGroupID id)
    {
        fence.group = id.group;
        fence.version = id.version;
        fence.generation = id.generation;
    }

    // A group whose record went with the pools counts as complete; no queue
    // may be left to ask then.
    void WaitForGroup(JobGroupID id)
    {
        if (!JobQueue::IsStale(id))
            GetJobQueue().WaitForJobGroup(id);
    }

    void CompleteIfSet(JobFence& fence)
    {
        if (!fence.IsEmpty())
            CompleteFenceInternal(fence);
    }

    // With 64-bit pointers the four integers fill 16 bytes and each member takes 16 more. The
    // array runs past its declared element into the space BeginJobSet allocates, and only the
    // first memberCount entries hold valid fences.
    struct JobSetData
    {
        int32_t capacity;
        int32_t memberCount;
        int32_t ended;
        int32_t padding;
        JobFence members[1];
    };

    // A fence holding an open set marks the record's address in bit 0: groups
    // are 16-byte aligned, and any version, 0 included, is a real group's.
    constexpr uintptr_t kJobSetMark = 1;

    // A record at 0x1000 is stored as 0x1001. An empty fence has bit 0 clear, so it gives null
    // like an ordinary group.
    JobSetData* JobSetOf(const JobFence& fence)
    {
        uintptr_t bits = reinterpret_cast<uintptr_t>(fence.group);
        return (bits & kJobSetMark) != 0 ? reinterpret_cast<JobSetData*>(bits & ~kJobSetMark) : nullptr;
    }

    bool MembersDone(const JobSetData* set)
    {
        for (int i = 0; i < set->memberCount; i++)
            if (!JobQueue::HasJobGroupCompleted(set->members[i].ID()))
                return false;
        return true;
    }

    void WaitForMembers(const JobSetData* set)
    {
        for (int i = 0; i < set->memberCount; i++)
            WaitForGroup(set->members[i].ID());
    }

    // Owns the record once EndJobSet has scheduled it. The wait runs ready jobs meanwhile, so
    // members can progress even when this job occupies the only worker.
    void WaitForJobSetJob(void* userData)
    {
        JobSetData* set = static_cast<JobSetData*>(userData);
        WaitForMembers(set);
        VORLA_FREE(kMemTempJobAlloc, set);
    }
}

JobGroupID FenceDependency(const JobFence& dependsOn)
{
    if (const JobSetData* set = JobSetOf(dependsOn))
    {
        // Blocks the caller; with the members done, nothing is left to depend on. The set stays
        // open.
        WaitForMembers(set);
        return JobGroupID{nullptr, 0};
    }
    return dependsOn.IsEmpty() ? JobGroupID{nullptr, 0} : dependsOn.ID();
}

bool FenceHoldsOpenJobSet(const JobFence& fence)
{
    return JobSetOf(fence) != nullptr;
}

// The work goes on but can no longer be waited for through this fence. For an open set this drops
// the pointer to its record, so EndJobSet reads that first.
void ClearFenceWithoutSync(JobFence& fence)
{
    fence.group = nullptr;
    fence.version = 0;
    fence.generation = 0;
}

// An open set is never a group to wait on: completing it ends it first.
// An empty fence has nothing to wait for, and work done inline while no queue
// exists leaves its fence empty, so neither needs the queue.
void CompleteFenceInternal(JobFence& fence)
{
    if (JobSetOf(fence))
        EndJobSet(fence);
    if (!fence.IsEmpty())
        WaitForGroup(fence.ID());
    ClearFenceWithoutSync(fence);
}

void SyncFenceNoClear(const JobFence& fence)
{
    if (const JobSetData* set = JobSetOf(fence))
        WaitForMembers(set);
    else if (!fence.IsEmpty())
        WaitForGroup(fence.ID());
}

// Neither waits nor runs work. An open set without members is done, and adding a for-each can turn
// the answer back to false.
bool IsFenceDone(const JobFence& fence)
{
    if (const JobSetData* set = JobSetOf(fence))
        return MembersDone(set);
    return fence.IsEmpty() || JobQueue::HasJobGroupCompleted(fence.ID());
}

void ScheduleJobInternal(JobFence& fence, JobFunc function, void* userData, JobPriority priority)
{
    CompleteIfSet(fence);
    StoreID(fence, GetJobQueue().ScheduleJob(function, userData, JobGroupID{nullptr, 0}, QueuePriority(priority)));
}

void ScheduleJobDependsInternal(JobFence& fence, JobFunc function, void* userData, const JobFence& dependsOn, JobPriority priority)
{
    // Comes before dependsOn is read: if both are the same fence, it is empty by then and the new
    // work needs no dependency.
    CompleteIfSet(fence);
    StoreID(fence, GetJobQueue().ScheduleJob(function, userData, FenceDependency(dependsOn), QueuePriority(priority)));
}

void ScheduleJobForEachInternal(JobFence& fence, JobForEachFunc function, void* userData, int count, JobFunc combine, JobPriority priority)
{
    CompleteIfSet(fence);
    StoreID(fence, GetJobQueue().ScheduleJobsForEach(function, userData, unsigned(count), combine, JobGroupID{nullptr, 0},
                                                     QueuePriority(priority)));
}

void ScheduleJobForEachDependsInternal(JobFence& fence, JobForEachFunc function, void* userData, int count,
                                       const JobFence& dependsOn, JobFunc combine, JobPriority priority)
{
    CompleteIfSet(fence);
    StoreID(fence, GetJobQueue().ScheduleJobsForEach(function, userData, unsigned(count), combine, FenceDependency(dependsOn),
                                                     QueuePriority(priority)));
}

void ScheduleDifferentJobsConcurrentDepends(JobFence& fence, const Job* jobs, int count, const JobFence& dependsOn, JobPriority priority)
{
    if (count <= 0)
        return;
    CompleteIfSet(fence);
    JobQueue& queue = GetJobQueue();
    JobGroup* group = queue.CreateGroup(unsigned(count), FenceDependency(dependsOn));
    int i = 0;
    // CreateGroup made count nodes, so i stays within jobs. The 0 lacks kForEachBit, so Exec
    // passes userData alone. The nodes are filled before ScheduleGroup, after which a worker may
    // run them.
    for (AtomicNode* node = group->FirstJob(); node != nullptr; node = node->_next, i++)
        static_cast<JobInfo*>(node)->Set(reinterpret_cast<void*>(jobs[i].function), jobs[i].userData, 0);
    StoreID(fence, queue.ScheduleGroup(group, QueuePriority(priority)));
}

void ScheduleDifferentJobsConcurrent(JobFence& fence, const Job* jobs, int count, JobPriority priority)
{
    ScheduleDifferentJobsConcurrentDepends(fence, jobs, count, JobFence(), priority);
}

void BeginJobSet(JobFence& fence, int capacity)
{
    CompleteIfSet(fence);
    if (capacity == 0)
        return;
    // With 64-bit pointers a capacity of 4 asks for 32 + 64 = 96 bytes, of which header and
    // members use 80. The 16-byte alignment keeps bit 0 free for the mark.
    size_t size = 32 + 16 * size_t(capacity);
    JobSetData* set = static_cast<JobSetData*>(VORLA_MALLOC_ALIGNED(kMemTempJobAlloc, size, 16));
    set->capacity = capacity;
    set->memberCount = 0;
    set->ended = 0;
    fence.group = reinterpret_cast<JobGroup*>(reinterpret_cast<uintptr_t>(set) | kJobSetMark);
    fence.version = 0;
    fence.generation = 0;
}

// Work that finds no open set, or a full one, is an error but is never dropped:
// without a set the fence takes it, beside a full set it runs to completion here.
void ScheduleJobForEachJobSetInternal(JobFence& fence, JobForEachFunc function, void* userData, int count,
                                      const JobFence& dependsOn, JobFunc combine, JobPriority priority)
{
    JobSetData* set = JobSetOf(fence);
    if (set == nullptr)
    {
        ErrorString("ScheduleJobForEachJobSet: the fence holds no open job set");
        ScheduleJobForEachDependsInternal(fence, function, userData, count, dependsOn, combine, priority);
        return;
    }
    if (set->memberCount >= set->capacity)
    {
        ErrorString("ScheduleJobForEachJobSet: the job set is full");
        JobFence outside;
        ScheduleJobForEachDependsInternal(outside, function, userData, count, dependsOn, combine, priority);
        CompleteFenceInternal(outside);
        return;
    }
    // A fresh fence, not the next slot: scheduling completes a fence that looks non-empty, and
    // unused slots are raw memory.
    JobFence member;
    ScheduleJobForEachDependsInternal(member, function, userData, count, dependsOn, combine, priority);
    set->members[set->memberCount++] = member;
}

void EndJobSet(JobFence& fence, JobPriority priority)
{
    JobSetData* set = JobSetOf(fence);
    if (set == nullptr)
        return;
    // Must precede scheduling, which completes a fence that still holds something: with the mark
    // left in, the same set would be ended again.
    ClearFenceWithoutSync(fence);
    set->ended = 1;
    // The job's function runs only after the first member is done, and waits for the rest itself.
    // It may free the record as soon as it is scheduled, so set must not be used after that call.
    JobFence first = set->memberCount > 0 ? set->members[0] : JobFence();
    ScheduleJobDependsInternal(fence, WaitForJobSetJob, set, first, priority);
}
