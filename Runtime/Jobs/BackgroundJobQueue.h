#pragma once
// Long jobs on 16 low-priority "BackgroundWorker" threads, and the list of
// main-thread jobs through which their results come back: any thread may
// schedule a main-thread job; the main thread runs them once per frame.

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Jobs/JobFence.h"

class AtomicQueue;
class AtomicStack;

class BackgroundJobQueue
{
public:
    static const unsigned kWorkerCount = 16;

    explicit BackgroundJobQueue(MemLabelId label);
    // Drops main-thread jobs that have not run.
    ~BackgroundJobQueue();
    BackgroundJobQueue(const BackgroundJobQueue&) = delete;
    BackgroundJobQueue& operator=(const BackgroundJobQueue&) = delete;

    // An empty dependsOn means no dependency. Returns the job's fence.
    JobFence ScheduleJobInternal(JobFunc function, void* userData, const JobFence& dependsOn = JobFence());
    // Any thread.
    void ScheduleMainThreadJobInternal(JobFunc function, void* userData);
    // Main thread: runs every queued main-thread job in order.
    void ExecuteMainThreadJobs();
    // Waits on this queue's own job (helping meanwhile), or on the members of
    // an open job set.
    void WaitForJob(const JobFence& fence);
    bool IsJobDone(const JobFence& fence) const;
    // Workers finish the queued work, then stop.
    void Shutdown();

    JobQueue& GetQueue() { return *m_Queue; }

private:
    JobQueue* m_Queue;
    AtomicQueue* m_MainThreadJobs;
    AtomicStack* m_MainThreadJobPool;
    MemLabelId m_Label;
};

void CreateBackgroundJobQueue();
void DestroyBackgroundJobQueue();
BackgroundJobQueue& GetBackgroundJobQueue();
bool BackgroundJobQueueCreated();
