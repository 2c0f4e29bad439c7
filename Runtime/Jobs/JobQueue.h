#pragma once
// Lock-free job queue: short functions (jobs) in groups run on a fixed set of
// worker threads. A group may depend on one earlier group and starts only
// once that group has completed; a thread that waits for a group helps by
// running ready jobs. Any thread may schedule and wait, jobs included.

#include "Runtime/Threads/AtomicList.h"
#include "Runtime/Threads/AtomicNode.h"
#include "Runtime/Threads/CappedSemaphore.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

class AtomicQueue;
class AtomicStack;
class Thread;
struct JobGroup;

typedef void (*JobFunc)(void* userData);
typedef void (*JobForEachFunc)(void* userData, unsigned index);

// A scheduled group, the version it had then and the pools' generation it
// was handed out in. Once the group is recycled the ID reads as complete; so
// it does, without its record being read, once the pools have freed their
// records since (the last queue shut down). A null group means none.
struct JobGroupID
{
    JobGroup* group;
    uint32_t version;
    uint32_t generation = 0;
};

// One job: the node's payload holds the function, the user data and the job
// word (bit 30: a for-each job whose index is bits 0..29).
struct JobInfo : AtomicNode
{
    JobGroup* group;

    static const uint32_t kForEachBit = 0x40000000u;
    static const uint32_t kIndexMask = 0x3fffffffu;

    void* Function() const { return data[0]; }
    void* UserData() const { return data[1]; }
    uint32_t JobWord() const { return uint32_t(reinterpret_cast<uintptr_t>(data[2])); }
    void Set(void* function, void* userData, uint32_t jobWord)
    {
        data[0] = function;
        data[1] = userData;
        data[2] = reinterpret_cast<void*>(uintptr_t(jobWord));
    }
};

// The list's tag is the group's state: t pending, t + 1 running (the list then
// collects dependent jobs and waiters), t + 2 complete.
struct alignas(16) JobGroup
{
    static const uint32_t kQueuedMark = 0x80000000u;
    static const uint32_t kCountMask = 0x7fffffffu;

    AtomicList jobList;
    // Unfinished jobs, plus 1 with a combine function; bit 31 is set while the
    // group's node is in the group queue.
    std::atomic<uint32_t> remaining;
    JobInfo* lastJob;
    JobFunc combine;
    void* combineUserData;
    // Travels through the group queue and the pool; data[0] points back here.
    AtomicNode* node;
    JobGroupID dependency;
    int32_t priority;

    JobInfo* FirstJob() const { return static_cast<JobInfo*>(jobList.Peek()); }
};

class JobQueue
{
public:
    enum JobQueuePriority
    {
        // Queued first-in-first-out; its jobs are taken when a thread dequeues it.
        kNormalJobPriority = 0,
        // Its jobs go onto the ready stack at once (or wait on the dependency).
        kHighJobPriority = 1,
    };

    enum ShutdownMode
    {
        kShutdownRunning = 0,
        kShutdownImmediate = 1,
        kShutdownFinishWork = 2,
    };

    enum JobQueueFlags
    {
        kJobQueueFlagsNone = 0,
    };

    static const unsigned kMaxWorkerCount = 128;

    // A negative firstProcessor means no affinity.
    JobQueue(unsigned workerCount, uint64_t tempAllocatorSize, int firstProcessor, uint32_t flags,
             const char* queueName, const char* threadName);
    ~JobQueue();
    JobQueue(const JobQueue&) = delete;
    JobQueue& operator=(const JobQueue&) = delete;

    // Requested count (-1: processors less one) clamped to 1..128.
    static unsigned ClampWorkerCount(int requested, int processorCount);

    // A group of jobCount plain jobs whose functions the caller fills in
    // through FirstJob; not yet scheduled.
    JobGroup* CreateGroup(unsigned jobCount, JobGroupID dependency);
    JobGroupID ScheduleJob(JobFunc function, void* userData, JobGroupID dependency, JobQueuePriority priority);
    JobGroup* CreateJobsForEach(JobForEachFunc function, void* userData, unsigned count, JobFunc combine, JobGroupID dependency);
    JobGroupID ScheduleJobsForEach(JobForEachFunc function, void* userData, unsigned count, JobFunc combine,
                                   JobGroupID dependency, JobQueuePriority priority);
    // Batches: groups created already marked queued and linked after
    // previous (may be null), so that ScheduleGroups queues the chain at once.
    JobGroup* CreateJobBatch(JobFunc function, void* userData, JobGroupID dependency, JobGroup* previous);
    JobGroup* CreateForEachJobBatch(JobForEachFunc function, void* userData, unsigned count, JobFunc combine,
                                    JobGroupID dependency, JobGroup* previous);

    // A group without jobs schedules nothing and gives the empty ID.
    JobGroupID ScheduleGroup(JobGroup* group, JobQueuePriority priority);
    void ScheduleGroups(JobGroup* first, JobGroup* last);
    static JobGroupID GetJobGroupID(JobGroup* group);
    // Gives back batches created but never scheduled (first..last as the
    // batch functions linked them) without running them; their IDs then read
    // as complete. For work left over once the queue has shut down; once the
    // pools are gone too (the queue destroyed), the batches are freed.
    static void DropGroups(JobGroup* first, JobGroup* last);

    // Helps from the ready stack until the group completes; only the main
    // thread sleeps (on its own semaphore) when there is nothing to help with.
    void WaitForJobGroup(JobGroupID id);
    static bool HasJobGroupCompleted(JobGroupID id);
    // True when the pools freed the ID's record after it was handed out: it
    // then counts as complete, and nothing may read its record. Inline: a
    // waiter asks it between scheduling a group and claiming it back.
    static bool IsStale(JobGroupID id) { return id.generation != s_PoolGeneration.load(std::memory_order_relaxed); }
    // Runs one job from the ready stack, else from the group queue.
    bool ExecuteOneJob();

    void SetThreadPriority(int priority);
    // Only the first call acts. Scheduling or waiting afterwards is not allowed.
    void Shutdown(ShutdownMode mode);

    bool IsShutdown() const { return m_ShutdownStarted.load(); }
    unsigned GetWorkerCount() const { return m_WorkerCount; }
    JobGroupID GetEmptyGroupID() const { return m_EmptyGroupID; }
    const char* GetName() const { return m_QueueName; }

    static void CreatePools();
    static void DestroyPools();

private:
    // Moves on each time the pools free their records, so that IDs handed
    // out before can tell their record is gone.
    static std::atomic<uint32_t> s_PoolGeneration;
    static void FreePooledNodes();

    static void* WorkLoop(void* queue);
    void ProcessJobs();
    bool ExecuteJobFromHighPriorityStack();
    bool ExecuteJobFromQueue();
    // The group of a node just taken off the group queue: claims and runs it
    // (Steal's result) or drops the queue's hold on it (0).
    int RunDequeuedGroup(JobGroup* group, AtomicNode* node);
    // Drops the nodes of claimed groups from the head of the group queue;
    // whether there were any.
    bool DropClaimedGroups();
    int Steal(JobGroup* group, AtomicNode* first, uint64_t tag, uint32_t countAdjustment, bool runOne);
    int Exec(JobInfo* job, uint64_t completionTag, uint32_t countAdjustment);
    void ScheduleDependencies(JobGroup* group, AtomicNode* first, AtomicNode* last);
    void ResolveDependency(JobGroup* group);
    bool SignalOnFinish(JobGroupID id, class Semaphore* semaphore);
    bool HasRealDependency(const JobGroup* group) const;
    static void ReleaseQueuedMark(JobGroup* group);
    // At shutdown, once the workers have left.
    void DropUnrunWork();
    void WakeWorkers(uint32_t jobCount);
    bool HasWorkHint() const;
    // Takes up to count workers off the sleeping count; how many it took.
    int32_t ClaimSleepers(int32_t count);
    // By a worker just woken: wakes up to two more of the workers its waker
    // wanted.
    void PassWakeOn();
    // True when work (or shutdown) showed up within the spin.
    bool SpinForWork(int& gap);
    void SleepUntilWoken();

    AtomicStack* m_ReadyStack;
    AtomicQueue* m_GroupQueue;
    JobGroup* m_EmptyGroup;
    JobGroupID m_EmptyGroupID;
    unsigned m_WorkerCount;
    Thread* m_Threads;
    // Sleeping workers wait here; it is signalled once per worker taken off
    // m_SleepingWorkers, so it never banks wake-ups nobody asked for.
    CappedSemaphore m_WorkerController;
    // Workers that announced they sleep and that no waker has claimed yet.
    std::atomic<int32_t> m_SleepingWorkers;
    // Wake-ups wanted beyond the one a waker made; woken workers pass them on,
    // so that the scheduling thread pays for one wake-up, not one per worker.
    std::atomic<int32_t> m_WakesToPass;
    // Idle workers still polling for work before they sleep.
    std::atomic<int32_t> m_SpinningWorkers;
    std::atomic<int32_t> m_ActiveWorkerCount;
    std::atomic<int32_t> m_ShutdownMode;
    std::atomic<bool> m_ShutdownStarted;
    const char* m_QueueName;
    const char* m_ThreadName;
    uint32_t m_Flags;
};

// The engine's global queue.
void CreateJobQueue(const char* queueName, const char* threadName, int workerCount);
void DestroyJobQueue();
JobQueue& GetJobQueue();
bool JobQueueCreated();
