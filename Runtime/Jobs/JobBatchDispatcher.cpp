/*
 * Gathers job groups into a linked chain and hands the chain to the global queue in one step. A
 * schedule call with work to add builds a group linked behind m_LastPending, writes its ID to the
 * caller's fence and raises the pending count, which may kick the chain at once. A fence can be
 * waited on before the kick, since the waiter then claims the group's jobs itself.
 */
#include "Runtime/Jobs/JobBatchDispatcher.h"

JobBatchDispatcher::JobBatchDispatcher(JobPriority, int kickThreshold)
    : m_FirstPending(nullptr)
    , m_LastPending(nullptr)
    , m_DefaultDependency{nullptr, 0}
    , m_KickThreshold(kickThreshold)
    , m_PendingJobCount(0)
{
    if (m_KickThreshold == kKickPerWorker)
    {
        // With 8 workers, for-eaches of 3 and then 5 jobs reach 8 and are kicked together; without
        // a queue the threshold is 1.
        unsigned workers = JobQueueCreated() ? GetJobQueue().GetWorkerCount() : 0;
        m_KickThreshold = workers > 0 ? int(workers) : 1;
    }
}

JobBatchDispatcher::~JobBatchDispatcher()
{
    KickJobs();
}

JobGroupID JobBatchDispatcher::DependencyOf(const JobFence& dependsOn) const
{
    // An open job set is not empty: FenceDependency waits for its members here, and the default
    // dependency is not applied.
    return dependsOn.IsEmpty() ? m_DefaultDependency : FenceDependency(dependsOn);
}

void JobBatchDispatcher::ScheduleJobDependsInternal(JobFence& fence, JobFunc function, void* userData, const JobFence& dependsOn)
{
    if (!fence.IsEmpty())
        CompleteFenceInternal(fence);
    JobQueue& queue = GetJobQueue();
    JobGroup* group = queue.CreateJobBatch(function, userData, DependencyOf(dependsOn), m_LastPending);
    HandleJobKickInternal(queue, fence, group, 1);
}

void JobBatchDispatcher::ScheduleJobForEachInternal(JobFence& fence, JobForEachFunc function, void* userData, int count,
                                                    JobFunc combine, const JobFence& dependsOn)
{
    if (!fence.IsEmpty())
        CompleteFenceInternal(fence);
    if (count <= 0)
        return;
    JobQueue& queue = GetJobQueue();
    JobGroup* group = queue.CreateForEachJobBatch(function, userData, unsigned(count), combine, DependencyOf(dependsOn), m_LastPending);
    HandleJobKickInternal(queue, fence, group, count);
}

void JobBatchDispatcher::HandleJobKickInternal(JobQueue&, JobFence& fence, JobGroup* group, int jobsAdded)
{
    if (m_FirstPending == nullptr)
        m_FirstPending = group;
    m_LastPending = group;
    // Taken before a kick can publish the group: afterwards it may finish and be recycled, and its
    // tag would give the ID of a later use.
    JobGroupID id = JobQueue::GetJobGroupID(group);
    fence.group = id.group;
    fence.version = id.version;
    fence.generation = id.generation;
    m_PendingJobCount += jobsAdded;
    if (m_KickThreshold != kManualKick && m_PendingJobCount >= m_KickThreshold)
        KickJobs();
}

void JobBatchDispatcher::KickJobs()
{
    // Once the queue has shut down nothing can run what is still pending
    // (the global dispatcher is destroyed after the worker threads): drop it,
    // also when the queue and its pools are gone already.
    bool queueAlive = JobQueueCreated() && !GetJobQueue().IsShutdown();
    if (m_FirstPending != nullptr && m_PendingJobCount > 0 && queueAlive)
        GetJobQueue().ScheduleGroups(m_FirstPending, m_LastPending);
    else if (m_FirstPending != nullptr)
        JobQueue::DropGroups(m_FirstPending, m_LastPending);
    m_FirstPending = nullptr;
    m_LastPending = nullptr;
    m_PendingJobCount = 0;
}
