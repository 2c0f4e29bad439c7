#include "Runtime/Jobs/JobQueue.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Threads/AtomicQueue.h"
#include "Runtime/Threads/AtomicStack.h"
#include "Runtime/Threads/Semaphore.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Threads/ThreadSpecificValue.h"
#include "Runtime/Utilities/SystemInfo.h"

#include <algorithm>
#include <atomic>
#include <new>
#include <sched.h>

namespace
{
    // Shared by every queue; nodes return here when done and are freed only
    // when the last live queue shuts down: another queue's workers may still
    // read a stale node word.
    AtomicStack* g_GroupPool = nullptr;
    AtomicStack* g_JobPool = nullptr;
    std::atomic<int> g_LiveQueues{0};

    JobQueue* g_Queue = nullptr;

    // Each waiting main thread sleeps on its own semaphore; never freed.
    ThreadSpecificValue<Semaphore*> g_Semaphore;

    const uint64_t kWorkerTempAllocatorSize = 0x40000;
    // Polls (each with a processor pause) that an idle worker, or a waiter
    // with nothing to help with, makes before it sleeps: a few tens of
    // microseconds, so work scheduled in quick succession finds it awake and
    // costs no wake-up. Where this was measured (an x86 server) a pause took
    // 30 ns and a yield with nothing else to run 0.6 us, so the spin with its
    // seven yields lasted about 65 us: three to four back-to-back home
    // frames, while a worker between 60 Hz frames still sleeps.
    const int kIdleSpinsBeforeSleep = 2000;
    // Between polls the spin gives the processor away this often, so a
    // spinning thread does not hold back a thread it waits for.
    const int kSpinsPerYield = 256;
    // Longest gap, in pauses, between a spinning worker's polls for work.
    const int kMaxPollGap = 128;

    void SpinPause(int spin)
    {
        if ((spin + 1) % kSpinsPerYield == 0)
            sched_yield();
        else
            AtomicPause();
    }

    uint32_t Low32(uint64_t tag)
    {
        return uint32_t(tag);
    }

    JobGroup* GroupOfNode(AtomicNode* node)
    {
        return static_cast<JobGroup*>(node->data[0]);
    }

    // A waiter node's function: wakes the thread that registered it.
    void SignalSemaphoreJob(void* semaphore)
    {
        static_cast<Semaphore*>(semaphore)->Signal();
    }

    // Job nodes a thread gave back, kept for the groups it makes next: most
    // jobs then cost no operation on the shared pool. Workers and the main
    // thread keep one; a worker hands its nodes to the pool when it leaves,
    // the main thread when it shuts a queue down. Other threads use the pool.
    struct JobNodeCache
    {
        AtomicNode* first;
        AtomicNode* last;
        int count;
        int state; // 0: not decided yet, 1: kept, -1: not kept
    };
    thread_local JobNodeCache t_JobNodes = {nullptr, nullptr, 0, 0};
    // A full cache goes to the pool in one step.
    const int kCachedJobNodes = 64;

    JobNodeCache* ThreadJobNodes()
    {
        JobNodeCache& cache = t_JobNodes;
        if (__builtin_expect(cache.state == 0, 0))
            cache.state = Thread::CurrentThreadIsMainThread() ? 1 : -1;
        return cache.state > 0 ? &cache : nullptr;
    }

    void FlushJobNodes(JobNodeCache& cache)
    {
        if (cache.first != nullptr)
            g_JobPool->PushAll(cache.first, cache.last);
        cache.first = nullptr;
        cache.last = nullptr;
        cache.count = 0;
    }

    JobInfo* TakeJobInfo()
    {
        JobInfo* job = nullptr;
        JobNodeCache* cache = ThreadJobNodes();
        if (cache != nullptr && cache->first != nullptr)
        {
            job = static_cast<JobInfo*>(cache->first);
            cache->first = AtomicLoad(&job->_next, kAtomicRelaxed);
            if (--cache->count == 0)
                cache->last = nullptr;
        }
        else
            job = static_cast<JobInfo*>(g_JobPool->Pop());
        if (job == nullptr)
            job = static_cast<JobInfo*>(VORLA_MALLOC_ALIGNED(kMemThread, sizeof(JobInfo), 16));
        AtomicStore(&job->_next, (AtomicNode*)nullptr, kAtomicRelaxed);
        job->group = nullptr;
        job->Set(nullptr, nullptr, 0);
        return job;
    }

    void ReturnJobInfo(AtomicNode* job)
    {
        JobNodeCache* cache = ThreadJobNodes();
        if (cache == nullptr)
        {
            g_JobPool->Push(job);
            return;
        }
        if (cache->count == kCachedJobNodes)
            FlushJobNodes(*cache);
        // Atomic: a stale pop of the pool may still read the link.
        AtomicStore(&job->_next, cache->first, kAtomicRelaxed);
        cache->first = job;
        if (cache->count++ == 0)
            cache->last = job;
    }

    void WaitForEvenTag(JobGroup* group)
    {
        while ((group->jobList.Tag() & 1) != 0)
            AtomicList::Relax();
    }

    void RecycleGroup(JobGroup* group)
    {
        g_GroupPool->Push(group->node);
    }

    // Jobs no thread will run (first..last, claimed): each counts as done
    // without its function, and a group's combine is skipped, so every group
    // completes as it would have, its IDs read as done and it goes back to the
    // pool once nothing else holds it. The dependents a completed group
    // collected are dropped in turn; its waiters are woken.
    void DropJobs(AtomicNode* first, AtomicNode* last)
    {
        AtomicStore(&last->_next, (AtomicNode*)nullptr, kAtomicRelaxed);
        AtomicNode* pending = first;
        while (pending != nullptr)
        {
            JobInfo* job = static_cast<JobInfo*>(pending);
            pending = pending->_next;
            JobGroup* group = job->group;
            uint32_t n = group->remaining.fetch_sub(1) - 1;
            if (group->combine != nullptr && (n & JobGroup::kCountMask) == 1)
                n = group->remaining.fetch_sub(1) - 1;
            if ((n & JobGroup::kCountMask) == 0)
            {
                AtomicNode* chain = group->jobList.Touch(group->jobList.Tag() + 1);
                while (chain != nullptr)
                {
                    JobInfo* node = static_cast<JobInfo*>(chain);
                    chain = chain->_next;
                    if (node->Function() == reinterpret_cast<void*>(&SignalSemaphoreJob))
                    {
                        SignalSemaphoreJob(node->UserData());
                        ReturnJobInfo(node);
                        continue;
                    }
                    AtomicStore(&node->_next, pending, kAtomicRelaxed);
                    pending = node;
                }
                if (n == 0)
                    RecycleGroup(group);
            }
            ReturnJobInfo(job);
        }
    }

    // Claims the jobs of a group nobody has started and drops them.
    void DropPendingJobs(JobGroup* group)
    {
        uint64_t tag;
        AtomicNode* first = group->jobList.LoadGrowingTag(tag);
        if (first != nullptr && (tag & 1) == 0 && group->jobList.Clear(first, tag) != nullptr)
            DropJobs(first, group->lastJob);
    }

    // A queued group whose jobs were claimed (running or complete): its node
    // holds nothing to run. Any node's payload is a group or null, and group
    // records live as long as the pool, so a stale word is safe to read.
    bool IsClaimedGroup(const void* data0)
    {
        const JobGroup* group = static_cast<const JobGroup*>(data0);
        if (group == nullptr)
            return false;
        uint64_t tag;
        AtomicNode* first = group->jobList.LoadGrowingTag(tag);
        return first == nullptr || (tag & 1) != 0;
    }
}

void JobQueue::CreatePools()
{
    if (g_GroupPool == nullptr)
        g_GroupPool = CreateAtomicStack();
    if (g_JobPool == nullptr)
        g_JobPool = CreateAtomicStack();
}

std::atomic<uint32_t> JobQueue::s_PoolGeneration{0};

void JobQueue::FreePooledNodes()
{
    s_PoolGeneration.fetch_add(1, std::memory_order_relaxed);
    // The calling thread's nodes are freed with the pool's.
    if (g_JobPool != nullptr && t_JobNodes.state > 0)
        FlushJobNodes(t_JobNodes);
    if (g_GroupPool != nullptr)
    {
        while (AtomicNode* node = g_GroupPool->Pop())
        {
            VORLA_FREE(kMemThread, GroupOfNode(node));
            VORLA_FREE(kMemThread, node);
        }
    }
    if (g_JobPool != nullptr)
    {
        while (AtomicNode* job = g_JobPool->Pop())
            VORLA_FREE(kMemThread, job);
    }
}

void JobQueue::DestroyPools()
{
    FreePooledNodes();
    if (g_GroupPool != nullptr)
        DestroyAtomicStack(g_GroupPool);
    if (g_JobPool != nullptr)
        DestroyAtomicStack(g_JobPool);
    g_GroupPool = nullptr;
    g_JobPool = nullptr;
}

unsigned JobQueue::ClampWorkerCount(int requested, int processorCount)
{
    int count = requested < 0 ? processorCount - 1 : requested;
    if (count < 0)
        count = 0;
    if (count > int(kMaxWorkerCount))
        count = int(kMaxWorkerCount);
    return count == 0 ? 1u : unsigned(count);
}

JobQueue::JobQueue(unsigned workerCount, uint64_t tempAllocatorSize, int firstProcessor, uint32_t flags,
                   const char* queueName, const char* threadName)
    : m_WorkerCount(workerCount)
    , m_Threads(nullptr)
    , m_WorkerController(int32_t(workerCount))
    , m_SleepingWorkers(0)
    , m_WakesToPass(0)
    , m_SpinningWorkers(0)
    , m_ActiveWorkerCount(0)
    , m_ShutdownMode(kShutdownRunning)
    , m_ShutdownStarted(false)
    , m_QueueName(queueName)
    , m_ThreadName(threadName)
    , m_Flags(flags)
{
    CreatePools();
    g_LiveQueues.fetch_add(1);
    m_ReadyStack = CreateAtomicStack();
    m_GroupQueue = CreateAtomicQueue(kMemThread);
    m_EmptyGroup = CreateGroup(0, JobGroupID{nullptr, 0});
    m_EmptyGroupID = GetJobGroupID(m_EmptyGroup);

    m_Threads = static_cast<Thread*>(VORLA_MALLOC(kMemThread, sizeof(Thread) * (workerCount ? workerCount : 1)));
    for (unsigned i = 0; i < workerCount; i++)
        new (&m_Threads[i]) Thread();
    for (unsigned i = 0; i < workerCount; i++)
    {
        m_Threads[i].SetName(m_ThreadName);
        m_Threads[i].SetTempAllocatorSize(tempAllocatorSize);
        int processor = firstProcessor < 0 ? -1 : int(1u << ((unsigned(firstProcessor) + i) % 32));
        m_Threads[i].Run(WorkLoop, this, 0, processor);
    }
}

JobQueue::~JobQueue()
{
    Shutdown(kShutdownImmediate);
}

JobGroup* JobQueue::CreateGroup(unsigned jobCount, JobGroupID dependency)
{
    // A dependency whose record went with the pools completed or was dropped.
    if (dependency.group != nullptr && IsStale(dependency))
        dependency = JobGroupID{nullptr, 0};
    AtomicNode* node = g_GroupPool->Pop();
    JobGroup* group;
    if (node != nullptr)
    {
        group = GroupOfNode(node);
    }
    else
    {
        node = static_cast<AtomicNode*>(VORLA_MALLOC_ALIGNED(kMemThread, sizeof(AtomicNode), 16));
        group = static_cast<JobGroup*>(VORLA_MALLOC_ALIGNED(kMemThread, sizeof(JobGroup), 16));
        new (group) JobGroup();
        group->jobList.Init();
        node->data[0] = group;
    }
    // A stale pop of the pool or poll of the queue may still read the link.
    AtomicStore(&node->_next, (AtomicNode*)nullptr, kAtomicRelaxed);
    AtomicStore(&node->data[1], (void*)nullptr, kAtomicRelaxed);
    AtomicStore(&node->data[2], (void*)nullptr, kAtomicRelaxed);
    group->node = node;

    JobInfo* first = nullptr;
    JobInfo* last = nullptr;
    for (unsigned i = 0; i < jobCount; i++)
    {
        JobInfo* job = TakeJobInfo();
        job->group = group;
        if (last != nullptr)
            AtomicStore(&last->_next, static_cast<AtomicNode*>(job), kAtomicRelaxed);
        else
            first = job;
        last = job;
    }
    group->lastJob = last;
    // Published with the group's node or ID later.
    group->remaining.store(jobCount, std::memory_order_relaxed);
    group->combine = nullptr;
    group->combineUserData = nullptr;
    group->dependency = dependency;
    group->priority = 0;
    group->jobList.Reset(first, group->jobList.Tag());
    return group;
}

JobGroupID JobQueue::GetJobGroupID(JobGroup* group)
{
    return JobGroupID{group, Low32(group->jobList.Tag() + 2), s_PoolGeneration.load(std::memory_order_relaxed)};
}

JobGroupID JobQueue::ScheduleJob(JobFunc function, void* userData, JobGroupID dependency, JobQueuePriority priority)
{
    JobGroup* group = CreateGroup(1, dependency);
    group->FirstJob()->Set(reinterpret_cast<void*>(function), userData, 0);
    return ScheduleGroup(group, priority);
}

JobGroup* JobQueue::CreateJobsForEach(JobForEachFunc function, void* userData, unsigned count, JobFunc combine, JobGroupID dependency)
{
    JobGroup* group = CreateGroup(count, dependency);
    unsigned index = 0;
    for (AtomicNode* node = group->FirstJob(); node != nullptr; node = node->_next, index++)
        static_cast<JobInfo*>(node)->Set(reinterpret_cast<void*>(function), userData, JobInfo::kForEachBit | index);
    if (combine != nullptr)
    {
        group->combine = combine;
        group->combineUserData = userData;
        group->remaining.store(count + 1);
    }
    return group;
}

JobGroupID JobQueue::ScheduleJobsForEach(JobForEachFunc function, void* userData, unsigned count, JobFunc combine,
                                         JobGroupID dependency, JobQueuePriority priority)
{
    return ScheduleGroup(CreateJobsForEach(function, userData, count, combine, dependency), priority);
}

static void LinkBatch(JobGroup* group, JobGroup* previous)
{
    group->remaining.fetch_or(JobGroup::kQueuedMark);
    if (previous != nullptr)
        AtomicStore(&previous->node->_next, group->node, kAtomicRelaxed);
}

JobGroup* JobQueue::CreateJobBatch(JobFunc function, void* userData, JobGroupID dependency, JobGroup* previous)
{
    JobGroup* group = CreateGroup(1, dependency);
    group->FirstJob()->Set(reinterpret_cast<void*>(function), userData, 0);
    LinkBatch(group, previous);
    return group;
}

JobGroup* JobQueue::CreateForEachJobBatch(JobForEachFunc function, void* userData, unsigned count, JobFunc combine,
                                          JobGroupID dependency, JobGroup* previous)
{
    JobGroup* group = CreateJobsForEach(function, userData, count, combine, dependency);
    LinkBatch(group, previous);
    return group;
}

static uint32_t JobCountOf(const JobGroup* group)
{
    uint32_t count = group->remaining.load() & JobGroup::kCountMask;
    return group->combine != nullptr ? count - 1 : count;
}

bool JobQueue::HasWorkHint() const
{
    return !m_ReadyStack->IsEmpty() || !m_GroupQueue->IsEmpty();
}

int32_t JobQueue::ClaimSleepers(int32_t count)
{
    int32_t sleeping = m_SleepingWorkers.load();
    while (sleeping > 0)
    {
        int32_t claimed = sleeping < count ? sleeping : count;
        if (m_SleepingWorkers.compare_exchange_weak(sleeping, sleeping - claimed))
            return claimed;
    }
    return 0;
}

// Wakes sleeping workers for new work (already published): none while
// spinning workers are enough to take it, otherwise as many as the rest of
// the work needs, and never more than are asleep. Only the first is woken
// here; it passes the rest on (PassWakeOn), each woken worker to two more,
// so the caller makes one wake-up (a system call) however many are wanted.
void JobQueue::WakeWorkers(uint32_t jobCount)
{
    if (jobCount == 0)
        return;
    // Pairs with the fence in SleepUntilWoken: either that worker sees the
    // work or this sees the worker.
    std::atomic_thread_fence(std::memory_order_seq_cst);
    if (m_SleepingWorkers.load(std::memory_order_relaxed) == 0)
        return;
    int32_t spinning = m_SpinningWorkers.load(std::memory_order_relaxed);
    int64_t wanted = int64_t(jobCount < m_WorkerCount ? jobCount : m_WorkerCount) - spinning;
    if (wanted <= 0)
        return;
    if (ClaimSleepers(1) == 0)
        return;
    // Before the signal: the woken worker looks for them when it wakes. No
    // more than the other workers: what was never passed on does not pile up.
    int32_t pass = m_WakesToPass.load(std::memory_order_relaxed);
    int32_t most = int32_t(m_WorkerCount) - 1;
    while (wanted > 1 && pass < most && !m_WakesToPass.compare_exchange_weak(pass, int32_t(std::min<int64_t>(pass + wanted - 1, most))))
    {
    }
    m_WorkerController.Signal(1);
}

void JobQueue::PassWakeOn()
{
    int32_t pass = m_WakesToPass.load(std::memory_order_relaxed);
    int32_t taken;
    do
    {
        if (pass <= 0)
            return;
        taken = pass < 2 ? pass : 2;
    }
    while (!m_WakesToPass.compare_exchange_weak(pass, pass - taken));
    // Passed on even when the work looks taken: a thread may be between
    // taking a group off the queue and pushing its jobs on the ready stack.
    // The waker counted these workers, as it would have woken them itself.
    int32_t woken = ClaimSleepers(taken);
    if (woken != 0)
        m_WorkerController.Signal(woken);
}

JobGroupID JobQueue::ScheduleGroup(JobGroup* group, JobQueuePriority priority)
{
    uint64_t tag;
    AtomicNode* first = group->jobList.LoadGrowingTag(tag);
    if (first == nullptr)
    {
        // Nothing to run: move the tag on so any ID taken earlier reads as
        // complete, and give the group back.
        group->jobList.Reset(nullptr, tag + 2);
        RecycleGroup(group);
        return JobGroupID{nullptr, 0};
    }

    JobGroupID id{group, Low32(tag + 2), s_PoolGeneration.load(std::memory_order_relaxed)};
    uint32_t jobs = JobCountOf(group);
    group->priority = priority;

    if (priority == kHighJobPriority)
    {
        // Another thread may have claimed it already by waiting on its ID.
        if (group->jobList.Clear(first, tag) != nullptr)
        {
            if (HasRealDependency(group))
                ScheduleDependencies(group, first, group->lastJob);
            else
                m_ReadyStack->PushAll(first, group->lastJob);
        }
    }
    else
    {
        group->remaining.fetch_or(JobGroup::kQueuedMark);
        m_GroupQueue->Enqueue(group->node);
    }
    WakeWorkers(jobs);
    return id;
}

void JobQueue::ScheduleGroups(JobGroup* first, JobGroup* last)
{
    uint32_t jobs = 0;
    for (AtomicNode* node = first->node;; node = node->_next)
    {
        jobs += JobCountOf(GroupOfNode(node));
        if (node == last->node)
            break;
    }
    m_GroupQueue->EnqueueAll(first->node, last->node);
    WakeWorkers(jobs);
}

bool JobQueue::HasRealDependency(const JobGroup* group) const
{
    return group->dependency.group != nullptr && group->dependency.group != m_EmptyGroup;
}

void JobQueue::ScheduleDependencies(JobGroup* group, AtomicNode* first, AtomicNode* last)
{
    JobGroupID dependency = group->dependency;
    for (;;)
    {
        JobGroup* d = dependency.group;
        if (d == nullptr || d == m_EmptyGroup)
        {
            m_ReadyStack->PushAll(first, last);
            return;
        }
        uint32_t version = dependency.version;
        uint64_t tag;
        AtomicNode* head = d->jobList.LoadGrowingTag(tag);
        uint32_t state = Low32(tag);
        if (state == version - 2)
        {
            AtomicNode* claimed = head != nullptr ? d->jobList.Clear(head, tag) : nullptr;
            if (claimed == nullptr)
            {
                if (!d->jobList.Add(first, last, tag + 1))
                    m_ReadyStack->PushAll(first, last);
                return;
            }
            // d now runs its jobs ahead of the group queue; ours wait on it.
            if (!d->jobList.Add(first, last, tag + 1))
                m_ReadyStack->PushAll(first, last);
            first = claimed;
            last = d->lastJob;
            dependency = d->dependency;
            continue;
        }
        if (state == version - 1)
        {
            if (!d->jobList.Add(first, last, tag))
                m_ReadyStack->PushAll(first, last);
            return;
        }
        m_ReadyStack->PushAll(first, last);
        return;
    }
}

void JobQueue::ReleaseQueuedMark(JobGroup* group)
{
    if (group->remaining.fetch_add(JobGroup::kQueuedMark) + JobGroup::kQueuedMark == 0)
    {
        WaitForEvenTag(group);
        RecycleGroup(group);
    }
}

int JobQueue::Steal(JobGroup* group, AtomicNode* first, uint64_t tag, uint32_t countAdjustment, bool runOne)
{
    AtomicNode* claimed = first != nullptr ? group->jobList.Clear(first, tag) : nullptr;
    bool fromQueue = (countAdjustment & JobGroup::kQueuedMark) != 0;
    if (claimed != nullptr)
    {
        if (HasRealDependency(group))
        {
            ScheduleDependencies(group, claimed, group->lastJob);
        }
        else if (runOne)
        {
            JobInfo* job = static_cast<JobInfo*>(claimed);
            if (job->_next != nullptr)
                m_ReadyStack->PushAll(job->_next, group->lastJob);
            return Exec(job, tag + 2, countAdjustment) != 0 ? 1 : -1;
        }
        else
        {
            m_ReadyStack->PushAll(claimed, group->lastJob);
            if (fromQueue)
                ReleaseQueuedMark(group);
            return -1;
        }
    }
    if (fromQueue)
        ReleaseQueuedMark(group);
    return 0;
}

int JobQueue::Exec(JobInfo* job, uint64_t completionTag, uint32_t countAdjustment)
{
    JobGroup* group = job->group;
    if (HasRealDependency(group))
        ResolveDependency(group);

    uint32_t word = job->JobWord();
    if ((word & JobInfo::kForEachBit) != 0)
        reinterpret_cast<JobForEachFunc>(job->Function())(job->UserData(), word & JobInfo::kIndexMask);
    else
        reinterpret_cast<JobFunc>(job->Function())(job->UserData());

    // Read before the count drops: once it does, the other jobs may finish the
    // group and it may be recycled with another combine function.
    JobFunc combine = group->combine;
    uint32_t n = group->remaining.fetch_sub(countAdjustment) - countAdjustment;
    if (combine != nullptr && (n & JobGroup::kCountMask) == 1)
    {
        combine(group->combineUserData);
        n = group->remaining.fetch_sub(1) - 1;
    }
    else if ((n & JobGroup::kCountMask) != 0)
    {
        ReturnJobInfo(job);
        return 0;
    }

    // Completes the group and hands over the dependents and waiters that
    // were added while it ran.
    AtomicNode* chain = group->jobList.Touch(completionTag);
    AtomicNode* firstDependent = nullptr;
    AtomicNode* lastDependent = nullptr;
    AtomicNode* firstWaiter = nullptr;
    AtomicNode* lastWaiter = nullptr;
    uint32_t dependentCount = 0;
    while (chain != nullptr)
    {
        JobInfo* node = static_cast<JobInfo*>(chain);
        chain = chain->_next;
        AtomicStore(&node->_next, (AtomicNode*)nullptr, kAtomicRelaxed);
        if (node->Function() == reinterpret_cast<void*>(&SignalSemaphoreJob))
        {
            SignalSemaphoreJob(node->UserData());
            if (lastWaiter != nullptr)
                AtomicStore(&lastWaiter->_next, static_cast<AtomicNode*>(node), kAtomicRelaxed);
            else
                firstWaiter = node;
            lastWaiter = node;
        }
        else
        {
            if (lastDependent != nullptr)
                AtomicStore(&lastDependent->_next, static_cast<AtomicNode*>(node), kAtomicRelaxed);
            else
                firstDependent = node;
            lastDependent = node;
            dependentCount++;
        }
    }
    if (firstDependent != nullptr)
    {
        m_ReadyStack->PushAll(firstDependent, lastDependent);
        WakeWorkers(dependentCount);
    }
    if (firstWaiter != nullptr)
        g_JobPool->PushAll(firstWaiter, lastWaiter);
    if (n == 0)
        RecycleGroup(group);
    ReturnJobInfo(job);
    return 1;
}

void JobQueue::ResolveDependency(JobGroup* group)
{
    JobGroup* d = group->dependency.group;
    uint32_t version = group->dependency.version;
    for (;;)
    {
        uint64_t tag;
        AtomicNode* head = d->jobList.LoadGrowingTag(tag);
        uint32_t state = Low32(tag);
        if (state == version - 2)
        {
            if (Steal(d, head, tag, 1, true) == 1)
                return;
            continue;
        }
        if (state != version - 1)
            return;
        JobInfo* job = static_cast<JobInfo*>(m_ReadyStack->Pop());
        if (job == nullptr)
        {
            AtomicList::Relax();
            continue;
        }
        JobGroup* jobGroup = job->group;
        if (Exec(job, jobGroup->jobList.Tag() + 1, 1) == 1 && jobGroup == d)
            return;
    }
}

bool JobQueue::ExecuteJobFromHighPriorityStack()
{
    JobInfo* job = static_cast<JobInfo*>(m_ReadyStack->Pop());
    if (job == nullptr)
        return false;
    Exec(job, job->group->jobList.Tag() + 1, 1);
    return true;
}

bool JobQueue::ExecuteJobFromQueue()
{
    if (m_GroupQueue->IsEmpty())
        return false;
    AtomicNode* node = m_GroupQueue->Dequeue();
    if (node == nullptr)
        return false;
    return RunDequeuedGroup(GroupOfNode(node), node) != 0;
}

int JobQueue::RunDequeuedGroup(JobGroup* group, AtomicNode* node)
{
    group->node = node;
    uint64_t tag;
    AtomicNode* first = group->jobList.LoadGrowingTag(tag);
    if (first != nullptr && (tag & 1) == 0)
        return Steal(group, first, tag, JobGroup::kQueuedMark | 1, true);
    // Someone else claimed it; whoever drops the last hold recycles it.
    ReleaseQueuedMark(group);
    return 0;
}

// Groups that waiters ran while their nodes were still queued hold their
// records back from the pool until the nodes are dequeued; with the workers
// busy on the ready stack that can take arbitrarily long. A waiter whose
// group is queued behind such nodes drops them first, taking no work.
bool JobQueue::DropClaimedGroups()
{
    bool dropped = false;
    while (AtomicNode* node = m_GroupQueue->DequeueIf(IsClaimedGroup))
    {
        JobGroup* group = GroupOfNode(node);
        group->node = node;
        ReleaseQueuedMark(group);
        dropped = true;
    }
    return dropped;
}

bool JobQueue::ExecuteOneJob()
{
    return ExecuteJobFromHighPriorityStack() || ExecuteJobFromQueue();
}

bool JobQueue::SignalOnFinish(JobGroupID id, Semaphore* semaphore)
{
    JobGroup* group = id.group;
    uint64_t tag;
    AtomicNode* head = group->jobList.LoadGrowingTag(tag);
    if (Low32(tag) == id.version - 2)
        Steal(group, head, tag, 1, false);
    group->jobList.LoadGrowingTag(tag);
    if (Low32(tag) != id.version - 1)
        return false;
    JobInfo* waiter = TakeJobInfo();
    waiter->Set(reinterpret_cast<void*>(&SignalSemaphoreJob), semaphore, 0);
    if (group->jobList.Add(waiter, waiter, tag))
        return true;
    ReturnJobInfo(waiter);
    return false;
}

void JobQueue::WaitForJobGroup(JobGroupID id)
{
    JobGroup* group = id.group;
    if (group == nullptr || IsStale(id))
        return;
    uint64_t tag;
    AtomicNode* head = group->jobList.LoadGrowingTag(tag);
    if (Low32(tag) == id.version - 2)
    {
        // Still first in the group queue: take its node as a worker would, so
        // no other thread has to touch the group again.
        AtomicNode* node = nullptr;
        if (head != nullptr && (group->remaining.load(std::memory_order_relaxed) & JobGroup::kQueuedMark) != 0)
        {
            node = m_GroupQueue->DequeueIfFirst(group);
            if (node == nullptr && DropClaimedGroups())
                node = m_GroupQueue->DequeueIfFirst(group);
        }
        if (node != nullptr)
        {
            if (RunDequeuedGroup(group, node) == 1)
                return;
        }
        else if (Steal(group, head, tag, 1, true) == 1)
            return;
    }
    int idle = 0;
    for (;;)
    {
        if (Low32(group->jobList.Tag()) != id.version - 1)
            return;
        JobInfo* job = static_cast<JobInfo*>(m_ReadyStack->Pop());
        if (job != nullptr)
        {
            idle = 0;
            JobGroup* jobGroup = job->group;
            if (Exec(job, jobGroup->jobList.Tag() + 1, 1) == 1 && jobGroup == group)
                return;
            continue;
        }
        // Short groups finish while the waiter spins: no waiter node, no
        // semaphore, no sleep.
        if (idle < kIdleSpinsBeforeSleep)
        {
            SpinPause(idle++);
            continue;
        }
        if (Thread::CurrentThreadIsMainThread())
        {
            Semaphore* semaphore = g_Semaphore;
            if (semaphore == nullptr)
            {
                semaphore = VORLA_NEW(Semaphore, kMemThread)();
                g_Semaphore = semaphore;
            }
            if (SignalOnFinish(id, semaphore))
                semaphore->WaitForSignal();
            idle = 0;
        }
        else
        {
            AtomicList::Relax();
        }
    }
}

bool JobQueue::HasJobGroupCompleted(JobGroupID id)
{
    if (id.group == nullptr || IsStale(id))
        return true;
    uint32_t state = Low32(id.group->jobList.Tag());
    return state != id.version - 2 && state != id.version - 1;
}

void JobQueue::SetThreadPriority(int priority)
{
    for (unsigned i = 0; i < m_WorkerCount; i++)
        m_Threads[i].SetPriority(ThreadPriority(priority));
}

void* JobQueue::WorkLoop(void* queue)
{
    static_cast<JobQueue*>(queue)->ProcessJobs();
    return nullptr;
}

void JobQueue::ProcessJobs()
{
    t_JobNodes.state = 1;
    m_ActiveWorkerCount.fetch_add(1);
    // Kept across spins: a worker that saw work but lost it to another
    // thread (usually the one that queued it and now waits on it) goes on
    // polling as seldom as before.
    int gap = 1;
    while (m_ShutdownMode.load() != kShutdownImmediate)
    {
        if (ExecuteJobFromHighPriorityStack() || ExecuteJobFromQueue())
        {
            gap = 1;
            continue;
        }
        if (m_ShutdownMode.load() == kShutdownFinishWork)
            break;
        if (!SpinForWork(gap))
        {
            SleepUntilWoken();
            gap = 1;
        }
    }
    FlushJobNodes(t_JobNodes);
    t_JobNodes.state = -1;
    m_ActiveWorkerCount.fetch_sub(1);
}

bool JobQueue::SpinForWork(int& gap)
{
    m_SpinningWorkers.fetch_add(1);
    bool found = false;
    // The gap between polls doubles: a worker that polled the queue's lines
    // on every pause would pull them away from the thread that schedules and
    // claims its own short jobs, which then pays a transfer for each.
    for (int spin = 0; spin < kIdleSpinsBeforeSleep;)
    {
        if (HasWorkHint() || m_ShutdownMode.load(std::memory_order_relaxed) != kShutdownRunning)
        {
            found = true;
            break;
        }
        for (int i = 0; i < gap; i++)
            SpinPause(spin++);
        if (gap < kMaxPollGap)
            gap *= 2;
    }
    m_SpinningWorkers.fetch_sub(1);
    return found;
}

void JobQueue::SleepUntilWoken()
{
    m_SleepingWorkers.fetch_add(1);
    // Pairs with the fence in WakeWorkers (and the shutdown store).
    std::atomic_thread_fence(std::memory_order_seq_cst);
    if (HasWorkHint() || m_ShutdownMode.load() != kShutdownRunning)
    {
        // Stay awake; when a waker has counted this worker already, its
        // signal is on the way and must be taken.
        if (ClaimSleepers(1) == 0)
        {
            m_WorkerController.WaitForSignal();
            PassWakeOn();
        }
        return;
    }
    m_ActiveWorkerCount.fetch_sub(1);
    m_WorkerController.WaitForSignal();
    m_ActiveWorkerCount.fetch_add(1);
    PassWakeOn();
}

// With the workers gone nothing will run what is left: queued groups, jobs on
// the ready stack and the dependents collected by unfinished groups. All of
// it is dropped; groups that waiters completed while their nodes were still
// queued only lose the queue's hold.
void JobQueue::DropUnrunWork()
{
    while (AtomicNode* node = m_GroupQueue->Dequeue())
    {
        JobGroup* group = GroupOfNode(node);
        group->node = node;
        DropPendingJobs(group);
        ReleaseQueuedMark(group);
    }
    while (AtomicNode* job = m_ReadyStack->Pop())
        DropJobs(job, job);
}

// Once the pools are gone no thread is left that could hold a batch's
// record or its job nodes, so they are freed instead of given back.
static void FreeUnpooledGroup(JobGroup* group)
{
    uint64_t tag;
    AtomicNode* job = group->jobList.LoadGrowingTag(tag);
    if (job != nullptr && (tag & 1) == 0)
    {
        AtomicStore(&group->lastJob->_next, (AtomicNode*)nullptr, kAtomicRelaxed);
        while (job != nullptr)
        {
            AtomicNode* next = job->_next;
            VORLA_FREE(kMemThread, job);
            job = next;
        }
    }
    AtomicNode* node = group->node;
    VORLA_FREE(kMemThread, group);
    VORLA_FREE(kMemThread, node);
}

void JobQueue::DropGroups(JobGroup* first, JobGroup* last)
{
    const bool pooled = g_GroupPool != nullptr;
    for (AtomicNode* node = first->node;;)
    {
        JobGroup* group = GroupOfNode(node);
        AtomicNode* next = node->_next;
        bool end = group == last;
        if (pooled)
        {
            DropPendingJobs(group);
            ReleaseQueuedMark(group);
        }
        else
        {
            FreeUnpooledGroup(group);
        }
        if (end)
            break;
        node = next;
    }
}

void JobQueue::Shutdown(ShutdownMode mode)
{
    if (m_ShutdownStarted.exchange(true))
        return;
    m_ShutdownMode.store(mode);
    std::atomic_thread_fence(std::memory_order_seq_cst);
    int32_t sleeping = m_SleepingWorkers.exchange(0);
    if (sleeping != 0)
        m_WorkerController.Signal(sleeping);
    for (unsigned i = 0; i < m_WorkerCount; i++)
        m_Threads[i].WaitForExit(true);
    for (unsigned i = 0; i < m_WorkerCount; i++)
        m_Threads[i].~Thread();
    VORLA_FREE(kMemThread, m_Threads);
    m_Threads = nullptr;

    DropUnrunWork();
    RecycleGroup(m_EmptyGroup);
    m_EmptyGroup = nullptr;
    if (g_LiveQueues.fetch_sub(1) == 1)
        FreePooledNodes();
    DestroyAtomicQueue(m_GroupQueue, kMemThread);
    DestroyAtomicStack(m_ReadyStack);
    m_GroupQueue = nullptr;
    m_ReadyStack = nullptr;
}

void CreateJobQueue(const char* queueName, const char* threadName, int workerCount)
{
    JobQueue::CreatePools();
    unsigned count = JobQueue::ClampWorkerCount(workerCount, systeminfo::GetProcessorCount());
    g_Queue = VORLA_NEW(JobQueue, kMemThread)(count, kWorkerTempAllocatorSize, -1, JobQueue::kJobQueueFlagsNone, queueName, threadName);
}

void DestroyJobQueue()
{
    VORLA_DELETE(g_Queue, kMemThread);
    JobQueue::DestroyPools();
}

JobQueue& GetJobQueue()
{
    return *g_Queue;
}

bool JobQueueCreated()
{
    return g_Queue != nullptr;
}
