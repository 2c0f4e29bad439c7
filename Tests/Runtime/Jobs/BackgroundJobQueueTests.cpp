/*
 * Runs jobs on a background queue's workers and on its separate main thread list, then checks what
 * each job recorded. Job functions write into a Log, a BackgroundWork or an atomic counter that
 * the test owns, and the test reads these once the work is known to be finished. Entries scheduled
 * for the main thread run when a test calls ExecuteMainThreadJobs, not when they are scheduled.
 * That is why Log can keep its order in a plain vector, and why an empty order shows that nothing
 * has been executed yet.
 */
#include <gtest/gtest.h>

#include "Runtime/Jobs/BackgroundJobQueue.h"
#include "Runtime/Threads/Thread.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <pthread.h>
#include <thread>
#include <vector>

namespace
{
    struct Log
    {
        std::vector<int> order;
        std::atomic<int> offMainThread{0};
    };

    struct Entry
    {
        Log* log;
        int tag;
    };

    void MainThreadEntry(void* data)
    {
        Entry* e = static_cast<Entry*>(data);
        if (!Thread::CurrentThreadIsMainThread())
            e->log->offMainThread.fetch_add(1);
        e->log->order.push_back(e->tag);
    }

    struct BackgroundWork
    {
        BackgroundJobQueue* queue;
        // Starts as true so that the test's check for false can pass only if the job ran and
        // stored its own answer.
        std::atomic<bool> onMainThread{true};
        char threadName[32] = {};
        // Its address goes into the main thread list, so the whole struct has to stay alive until
        // that list has been executed, not just until the job is done.
        Entry reply;
    };

    // Runs on a background worker and hands its result back to the main thread.
    void BackgroundJob(void* data)
    {
        BackgroundWork* w = static_cast<BackgroundWork*>(data);
        w->onMainThread = Thread::CurrentThreadIsMainThread();
        pthread_getname_np(pthread_self(), w->threadName, sizeof(w->threadName));
        w->queue->ScheduleMainThreadJobInternal(MainThreadEntry, &w->reply);
    }

    void SlowIncrement(void* data)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        static_cast<std::atomic<int>*>(data)->fetch_add(1);
    }

    void Increment(void* data)
    {
        static_cast<std::atomic<int>*>(data)->fetch_add(1);
    }
}

TEST(BackgroundJobQueue, JobRunsOnAWorkerAndRepliesThroughTheMainThreadList)
{
    BackgroundJobQueue queue(kMemThread);
    EXPECT_EQ(16u, queue.GetQueue().GetWorkerCount());
    Log log;
    BackgroundWork work;
    work.queue = &queue;
    work.reply = Entry{&log, 42};
    JobFence fence = queue.ScheduleJobInternal(BackgroundJob, &work);
    // Polled rather than waited on: a waiter would claim the job and run it here.
    while (!queue.IsJobDone(fence))
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_FALSE(work.onMainThread.load());
    // The system keeps 15 characters of a thread name.
    EXPECT_STREQ("BackgroundWorke", work.threadName);
    // The job has finished, yet its reply is only queued: tag 42 reaches the log during the next
    // call.
    EXPECT_TRUE(log.order.empty());
    queue.ExecuteMainThreadJobs();
    ASSERT_EQ(1u, log.order.size());
    EXPECT_EQ(42, log.order[0]);
    EXPECT_EQ(0, log.offMainThread.load());
}

TEST(BackgroundJobQueue, MainThreadJobsRunInOrderOnTheCaller)
{
    BackgroundJobQueue queue(kMemThread);
    Log log;
    std::vector<Entry> entries;
    // The vector is filled before the address of an entry is handed out, because growing it later
    // would move the entries.
    for (int i = 0; i < 20; i++)
        entries.push_back(Entry{&log, i});
    std::thread other([&] {
        for (int i = 0; i < 10; i++)
            queue.ScheduleMainThreadJobInternal(MainThreadEntry, &entries[i]);
    });
    // Joining here fixes the order: tags 0 to 9 are in the list before 10 to 19 are added.
    other.join();
    for (int i = 10; i < 20; i++)
        queue.ScheduleMainThreadJobInternal(MainThreadEntry, &entries[i]);
    queue.ExecuteMainThreadJobs();
    ASSERT_EQ(20u, log.order.size());
    for (int i = 0; i < 20; i++)
        EXPECT_EQ(i, log.order[i]);
    // A second call finds the list empty, so the count stays at 20 instead of doubling.
    queue.ExecuteMainThreadJobs();
    EXPECT_EQ(20u, log.order.size());
}

TEST(BackgroundJobQueue, DependentJobWaitsForItsFence)
{
    BackgroundJobQueue queue(kMemThread);
    std::atomic<int> count{0};
    JobFence first = queue.ScheduleJobInternal(SlowIncrement, &count);
    // The first job sleeps for 20 ms, so without the fence this one would most likely finish
    // before it.
    JobFence second = queue.ScheduleJobInternal(Increment, &count, first);
    queue.WaitForJob(second);
    EXPECT_TRUE(queue.IsJobDone(first));
    EXPECT_EQ(2, count.load());
}

TEST(BackgroundJobQueue, ShutdownFinishesQueuedWorkAndDestroyDropsMainThreadJobs)
{
    std::atomic<int> count{0};
    Log log;
    Entry entry{&log, 1};
    {
        BackgroundJobQueue queue(kMemThread);
        // With 16 workers, 40 jobs of 20 ms need at least three rounds, so Shutdown normally finds
        // many of them still waiting.
        for (int i = 0; i < 40; i++)
            queue.ScheduleJobInternal(SlowIncrement, &count);
        queue.ScheduleMainThreadJobInternal(MainThreadEntry, &entry);
        queue.Shutdown();
        EXPECT_EQ(40, count.load());
    }
    // The log and entry are declared outside the block, so they outlive the queue and can still be
    // checked after its destructor.
    EXPECT_TRUE(log.order.empty());
}
