/*
 * Creates and destroys the global job queue, the background queue and the one batch dispatcher as
 * a group. ShutdownJobThreads comes before DestroyJobSystem: it stops the threads and frees
 * nothing here.
 */
#include "Runtime/Jobs/JobSystem.h"

#include "Runtime/Jobs/BackgroundJobQueue.h"
#include "Runtime/Jobs/JobBatchDispatcher.h"
#include "Runtime/Jobs/JobQueue.h"

namespace
{
    JobBatchDispatcher* gBatchScheduler = nullptr;

    void InitializeBatchedJobs()
    {
        gBatchScheduler = VORLA_NEW(JobBatchDispatcher, kMemJobScheduler)(kNormalJobPriority, JobBatchDispatcher::kManualKick);
    }

    void CleanupBatchedJobs()
    {
        VORLA_DELETE(gBatchScheduler, kMemJobScheduler);
    }
}

namespace JobSystem
{
    void CreateJobSystem()
    {
        CreateJobQueue("Vorla Job System", "Worker Thread", -1);
        CreateBackgroundJobQueue();
        InitializeBatchedJobs();
    }

    void ShutdownJobThreads()
    {
        if (JobQueueCreated())
            GetJobQueue().Shutdown(JobQueue::kShutdownImmediate);
        if (BackgroundJobQueueCreated())
            GetBackgroundJobQueue().Shutdown();
    }

    void DestroyJobSystem()
    {
        // Deleting the dispatcher kicks the jobs it still holds, so it has to go while the queues
        // exist.
        CleanupBatchedJobs();
        DestroyBackgroundJobQueue();
        DestroyJobQueue();
    }

    unsigned GetJobQueueThreadCount()
    {
        return JobQueueCreated() ? GetJobQueue().GetWorkerCount() : 0;
    }

    bool ExecuteOneJobQueueJob()
    {
        // Without a queue the test stops before GetJobQueue is called.
        return JobQueueCreated() && GetJobQueue().ExecuteOneJob();
    }
}

JobBatchDispatcher* GetBatchScheduler()
{
    return gBatchScheduler;
}
