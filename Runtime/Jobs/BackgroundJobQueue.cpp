/*
 * Runs long jobs on a low-priority JobQueue and passes main-thread jobs through an atomic queue of
 * recycled nodes. A node goes from the pool to the queue when a job is scheduled and back to the
 * pool just before the job runs, so memory is allocated only when the pool is empty. One global
 * instance serves the accessors at the end and must be created before it is fetched.
 */
#include "Runtime/Jobs/BackgroundJobQueue.h"

#include "Runtime/Threads/AtomicQueue.h"
#include "Runtime/Threads/AtomicStack.h"
#include "Runtime/Threads/PlatformThread.h"

namespace
{
    BackgroundJobQueue* gBackgroundJobQueue = nullptr;

    const uint64_t kBackgroundTempAllocatorSize = 0x8000;
    const uint32_t kBackgroundQueueFlags = 2;

    // Travels with the node's payload through the main-thread queue.
    struct MainThreadJob
    {
        JobFunc function;
        void* userData;
    };

    // The record is allocated with its node and stays in data[0] for the node's whole life, so
    // both are recycled together.
    MainThreadJob* RecordOf(AtomicNode* node)
    {
        return static_cast<MainThreadJob*>(node->data[0]);
    }

    void FreeNode(AtomicNode* node)
    {
        // The record goes first, because its address is stored in the node.
        VORLA_FREE(kMemThread, RecordOf(node));
        VORLA_FREE(kMemThread, node);
    }
}

BackgroundJobQueue::BackgroundJobQueue(MemLabelId label)
    : m_Label(label)
{
    m_Queue = VORLA_NEW(JobQueue, kMemJobScheduler)(kWorkerCount, kBackgroundTempAllocatorSize, -1, kBackgroundQueueFlags,
                                                    "BackgroundWorker", "BackgroundWorker");
    m_Queue->SetThreadPriority(kThreadPriorityLow);
    m_MainThreadJobs = CreateAtomicQueue(kMemThread);
    m_MainThreadJobPool = CreateAtomicStack();
}

BackgroundJobQueue::~BackgroundJobQueue()
{
    // Workers must finish before the lists are torn down, since a background job may still
    // schedule a main-thread job.
    Shutdown();
    VORLA_DELETE(m_Queue, kMemJobScheduler);
    // Moves jobs that never ran into the pool without calling them, so that the next loop frees
    // all nodes in one place.
    while (AtomicNode* node = m_MainThreadJobs->Dequeue())
        m_MainThreadJobPool->Push(node);
    while (AtomicNode* node = m_MainThreadJobPool->Pop())
        FreeNode(node);
    DestroyAtomicQueue(m_MainThreadJobs, kMemThread);
    DestroyAtomicStack(m_MainThreadJobPool);
}

JobFence BackgroundJobQueue::ScheduleJobInternal(JobFunc function, void* userData, const JobFence& dependsOn)
{
    JobGroupID dependency = FenceDependency(dependsOn);
    JobGroupID id = m_Queue->ScheduleJob(function, userData, dependency, JobQueue::kNormalJobPriority);
    JobFence fence;
    fence.group = id.group;
    fence.version = id.version;
    fence.generation = id.generation;
    return fence;
}

void BackgroundJobQueue::ScheduleMainThreadJobInternal(JobFunc function, void* userData)
{
    AtomicNode* node = m_MainThreadJobPool->Pop();
    if (node == nullptr)
    {
        node = static_cast<AtomicNode*>(VORLA_MALLOC_ALIGNED(kMemThread, sizeof(AtomicNode), 16));
        node->data[0] = VORLA_MALLOC_ALIGNED(kMemThread, sizeof(MainThreadJob), 16);
    }
    node->data[1] = nullptr;
    node->data[2] = nullptr;
    MainThreadJob* record = RecordOf(node);
    record->function = function;
    record->userData = userData;
    // Comes last: once queued, the node may be taken by the main thread at any moment, so the
    // record must already be filled.
    m_MainThreadJobs->Enqueue(node);
}

void BackgroundJobQueue::ExecuteMainThreadJobs()
{
    while (AtomicNode* node = m_MainThreadJobs->Dequeue())
    {
        MainThreadJob* record = RecordOf(node);
        // Copied out before the node is pushed back, because from then on any thread may pop it
        // and overwrite the record. Even the job itself may reuse this node by scheduling another,
        // which then runs in this same call.
        JobFunc function = record->function;
        void* userData = record->userData;
        m_MainThreadJobPool->Push(node);
        function(userData);
    }
}

// An open job set's members run on the main job queue: it is waited on and
// asked about through them, never as one of this queue's groups.
void BackgroundJobQueue::WaitForJob(const JobFence& fence)
{
    if (FenceHoldsOpenJobSet(fence))
        SyncFenceNoClear(fence);
    else
        m_Queue->WaitForJobGroup(fence.ID());
}

bool BackgroundJobQueue::IsJobDone(const JobFence& fence) const
{
    if (FenceHoldsOpenJobSet(fence))
        return IsFenceDone(fence);
    // An empty fence stands for no job and counts as done, without asking the queue.
    return fence.IsEmpty() || JobQueue::HasJobGroupCompleted(fence.ID());
}

void BackgroundJobQueue::Shutdown()
{
    m_Queue->Shutdown(JobQueue::kShutdownFinishWork);
}

void CreateBackgroundJobQueue()
{
    gBackgroundJobQueue = VORLA_NEW(BackgroundJobQueue, kMemThread)(kMemThread);
}

void DestroyBackgroundJobQueue()
{
    VORLA_DELETE(gBackgroundJobQueue, kMemThread);
}

BackgroundJobQueue& GetBackgroundJobQueue()
{
    return *gBackgroundJobQueue;
}

bool BackgroundJobQueueCreated()
{
    return gBackgroundJobQueue != nullptr;
}
