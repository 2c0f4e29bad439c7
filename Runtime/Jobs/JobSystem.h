#pragma once
// Start-up and tear-down of the whole job system: the global job queue, the
// background queue and the global batch dispatcher. Main thread.

class JobBatchDispatcher;

namespace JobSystem
{
    // The global queue ("Vorla Job System", "Worker Thread" threads, one per
    // processor less one), the background queue, then the batch dispatcher.
    void CreateJobSystem();
    // Stops the global queue's workers at once, then lets the background
    // workers finish their queued work.
    void ShutdownJobThreads();
    // The dispatcher (kicking what it still holds), the background queue,
    // then the global queue.
    void DestroyJobSystem();
    // 0 when there is no global queue.
    unsigned GetJobQueueThreadCount();
    // Runs one job of the global queue on the calling thread; false when none ran.
    bool ExecuteOneJobQueueJob();
}

JobBatchDispatcher* GetBatchScheduler();
