/*
 * Runs JobQueue against real worker threads and checks order, helping, wake-ups, recycling and
 * shutdown by what the jobs leave behind. Apart from the clamping test and the global queue test,
 * each test owns a queue from MakeQueue. Job functions get a raw pointer to a record on the test's
 * side and write to its atomics, which the test reads after the group has completed or the queue
 * has shut down. To make a schedule predictable, a test parks a worker in GateJob, waits until it
 * has entered, adds work behind it and then opens the gate. The records are mostly locals, so a
 * test has to wait for its groups or shut the queue down before they leave scope.
 */
#include <gtest/gtest.h>

#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Jobs/JobSystem.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/SystemInfo.h"
#include "Tests/Support/WaitUntil.h"

#include <atomic>
#include <memory>
#include <chrono>
#include <thread>
#include <vector>

namespace
{
    // Passed as the dependency when a group may start at once: the null group pointer means there
    // is nothing to wait for.
    const JobGroupID kNoDependency{nullptr, 0};

    // A handshake between a test and the worker it parks. It must outlive the GateJob that polls
    // it, so a test opens it and then waits for that job, or shuts the queue down, before the gate
    // leaves scope.
    struct Gate
    {
        std::atomic<bool> entered{false};
        std::atomic<bool> open{false};
    };

    // Holds a worker until the gate opens.
    void GateJob(void* data)
    {
        Gate* gate = static_cast<Gate*>(data);
        // Set before the polling starts, so a test that sees it knows this thread is occupied
        // until the gate opens.
        gate->entered = true;
        while (!gate->open.load())
            std::this_thread::sleep_for(std::chrono::microseconds(100));
    }

    // Returns once some thread is inside GateJob. It has no time limit, so it must be called on a
    // gate whose job a free worker can pick up.
    void WaitUntilEntered(const Gate& gate)
    {
        while (!gate.entered.load())
            std::this_thread::sleep_for(std::chrono::microseconds(100));
    }

    void IncrementJob(void* data)
    {
        // The data pointer must be the address of a std::atomic<int>, not of a struct that holds
        // one, because the cast is unchecked.
        static_cast<std::atomic<int>*>(data)->fetch_add(1);
    }

    // Appends its tag to a shared order log.
    struct OrderLog
    {
        // Serves both as the next free slot and as the number of tags claimed so far.
        std::atomic<int> next{0};
        int entries[64] = {};
        // The fetch_add gives each caller a slot of its own, so two threads can add at once. The
        // tag is written after the count has moved, so a reader must first wait for the job's
        // group and not rely on the count alone. There is room for 64 tags.
        void Add(int tag) { entries[next.fetch_add(1)] = tag; }
    };

    struct OrderedJob
    {
        OrderLog* log;
        int tag;
    };

    void RecordOrderJob(void* data)
    {
        OrderedJob* job = static_cast<OrderedJob*>(data);
        job->log->Add(job->tag);
    }

    struct ThreadRecord
    {
        // Stored last by RecordThreadJob, so whoever sees it true also sees the final value of
        // onMainThread.
        std::atomic<bool> ran{false};
        std::atomic<bool> onMainThread{false};
    };

    void RecordThreadJob(void* data)
    {
        ThreadRecord* record = static_cast<ThreadRecord*>(data);
        record->onMainThread = Thread::CurrentThreadIsMainThread();
        record->ran = true;
    }

    // Replaces the machine's processor count with a fixed one, so the expected worker count is the
    // same wherever the test runs.
    class FixedProcessorCount : public SystemInfoProvider
    {
    public:
        explicit FixedProcessorCount(int count) : m_Count(count) {}
        int GetProcessorCount() override { return m_Count; }

    private:
        int m_Count;
    };

    // The caller owns the result; the tests put it straight into a unique_ptr, so the queue is
    // destroyed at the end of the scope.
    JobQueue* MakeQueue(unsigned workers)
    {
        return new JobQueue(workers, 0x40000, -1, 0, "Test Jobs", "Test Worker");
    }
}

TEST(JobQueue, WorkerCountIsProcessorsLessOneClampedToOneAndMax)
{
    // A request of -1 means one worker fewer than there are processors: 8 gives 7, 1 gives 0 and
    // is raised to 1, 200 gives 199 and is cut to 128. Other requests ignore the processor count
    // and are only clamped, so 5 on 2 processors stays 5 and 0 becomes 1.
    struct Case { int requested; int processors; unsigned expected; };
    const Case cases[] = {
        {-1, 1, 1}, {-1, 2, 1}, {-1, 3, 2}, {-1, 8, 7}, {-1, 200, 128},
        {0, 8, 1}, {5, 2, 5}, {500, 2, 128},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, JobQueue::ClampWorkerCount(c.requested, c.processors)) << c.requested << " " << c.processors;
}

TEST(JobQueue, GlobalQueueAsksTheProcessorCount)
{
    FixedProcessorCount three(3);
    // The provider lives on this stack, so it is taken out again right after the queue is created.
    // The count therefore has to be read during CreateJobQueue; 3 processors give the 2 workers
    // expected below.
    SetSystemInfoProvider(&three);
    CreateJobQueue("Test Jobs", "Test Worker", -1);
    SetSystemInfoProvider(nullptr);
    ASSERT_TRUE(JobQueueCreated());
    EXPECT_EQ(2u, GetJobQueue().GetWorkerCount());
    std::atomic<int> count{0};
    // One job run to its end shows that the global queue works and does not merely report a worker
    // count.
    GetJobQueue().WaitForJobGroup(GetJobQueue().ScheduleJob(IncrementJob, &count, kNoDependency, JobQueue::kNormalJobPriority));
    EXPECT_EQ(1, count.load());
    DestroyJobQueue();
    EXPECT_FALSE(JobQueueCreated());
}

TEST(JobQueue, DependentGroupRunsOnlyAfterItsDependency)
{
    std::unique_ptr<JobQueue> queue(MakeQueue(3));
    // One round could come out in the right order by luck, so the pair is repeated 200 times with
    // three workers competing for it.
    for (int round = 0; round < 200; round++)
    {
        OrderLog log;
        OrderedJob first{&log, 1};
        OrderedJob second{&log, 2};
        JobGroupID a = queue->ScheduleJob(RecordOrderJob, &first, kNoDependency, JobQueue::kNormalJobPriority);
        // The cast of round % 2 alternates the dependent between the priority values 0 and 1,
        // since the order must hold whichever way it is scheduled.
        JobGroupID b = queue->ScheduleJob(RecordOrderJob, &second, a, JobQueue::JobQueuePriority(round % 2));
        // Waits on the dependent alone; the dependency must then be complete as well, which the
        // next check confirms.
        queue->WaitForJobGroup(b);
        ASSERT_TRUE(JobQueue::HasJobGroupCompleted(a));
        ASSERT_EQ(2, log.next.load());
        ASSERT_EQ(1, log.entries[0]);
        ASSERT_EQ(2, log.entries[1]);
    }
}

// With the only worker parked, the work is scheduled in the order 1, 2, 3 but has to run as 2, 3,
// 1. Scheduling the high priority dependent pulls its queued dependency ahead of the older group,
// and the dependent follows directly.
TEST(JobQueue, SchedulingOnAPendingDependencyClaimsItAheadOfOlderGroups)
{
    std::unique_ptr<JobQueue> queue(MakeQueue(1));
    Gate gate;
    JobGroupID blocker = queue->ScheduleJob(GateJob, &gate, kNoDependency, JobQueue::kNormalJobPriority);
    WaitUntilEntered(gate);

    OrderLog log;
    OrderedJob older{&log, 1};
    OrderedJob dependency{&log, 2};
    OrderedJob dependent{&log, 3};
    JobGroupID g1 = queue->ScheduleJob(RecordOrderJob, &older, kNoDependency, JobQueue::kNormalJobPriority);
    JobGroupID a = queue->ScheduleJob(RecordOrderJob, &dependency, kNoDependency, JobQueue::kNormalJobPriority);
    JobGroupID b = queue->ScheduleJob(RecordOrderJob, &dependent, a, JobQueue::kHighJobPriority);
    // Claiming a dependency must not run it on the scheduling thread. The worker is still at the
    // gate, so nothing can have completed it yet.
    EXPECT_FALSE(JobQueue::HasJobGroupCompleted(a));

    gate.open = true;
    queue->WaitForJobGroup(blocker);
    // The order of the waits matters: waiting on a queued group can run it on this thread, so
    // waiting on g1 before b could put tag 1 ahead of the other two.
    queue->WaitForJobGroup(b);
    queue->WaitForJobGroup(g1);
    ASSERT_EQ(3, log.next.load());
    EXPECT_EQ(2, log.entries[0]);
    EXPECT_EQ(3, log.entries[1]);
    EXPECT_EQ(1, log.entries[2]);
}

namespace
{
    struct ForEachData
    {
        std::atomic<int> ran{0};
        std::atomic<int> combines{0};
        // Starts at -1 so that a combine that never ran can be told from one that ran before any
        // job had counted itself.
        std::atomic<int> ranAtCombine{-1};
        std::atomic<uint32_t> indexMask{0};
    };

    void ForEachJob(void* data, unsigned index)
    {
        ForEachData* d = static_cast<ForEachData*>(data);
        // Sets one bit per index, so eight jobs with indices 0 to 7 leave 0xFF. A skipped index
        // would leave a gap that the plain count cannot show if another index ran twice. Indices
        // must stay below 32.
        d->indexMask.fetch_or(1u << index);
        // Gives other threads a chance to run between the mask and the count, so a combine that
        // started too early would be more likely to see fewer than 8 jobs done.
        std::this_thread::yield();
        d->ran.fetch_add(1);
    }

    void CombineJob(void* data)
    {
        ForEachData* d = static_cast<ForEachData*>(data);
        // Takes a snapshot at the moment the combine runs; reading the count after the wait would
        // give 8 even if the combine had come too soon.
        d->ranAtCombine = d->ran.load();
        d->combines.fetch_add(1);
    }
}

TEST(JobQueue, CombineRunsOnceAfterEveryForEachJobBeforeWaitersWake)
{
    std::unique_ptr<JobQueue> queue(MakeQueue(3));
    ForEachData first;
    JobGroup* group = queue->CreateJobsForEach(ForEachJob, &first, 8, CombineJob, kNoDependency);
    // The group has been created but not scheduled, so the number cannot change under the check:
    // eight jobs plus one for the combine.
    EXPECT_EQ(9u, group->remaining.load());
    queue->WaitForJobGroup(queue->ScheduleGroup(group, JobQueue::kNormalJobPriority));
    EXPECT_EQ(1, first.combines.load());

    for (int round = 0; round < 300; round++)
    {
        ForEachData data;
        JobGroupID id = queue->ScheduleJobsForEach(ForEachJob, &data, 8, CombineJob, kNoDependency,
                                                   JobQueue::JobQueuePriority(round % 2));
        queue->WaitForJobGroup(id);
        // Read straight after the wait with no further delay, so a waiter released after the
        // eighth job but before the combine would find 0 here.
        ASSERT_EQ(1, data.combines.load()) << round;
        ASSERT_EQ(8, data.ranAtCombine.load()) << round;
        ASSERT_EQ(0xFFu, data.indexMask.load()) << round;
    }
}

TEST(JobQueue, ForEachOfZeroJobsRunsNothing)
{
    std::unique_ptr<JobQueue> queue(MakeQueue(2));
    ForEachData data;
    JobGroupID id = queue->ScheduleJobsForEach(ForEachJob, &data, 0, CombineJob, kNoDependency, JobQueue::kNormalJobPriority);
    // With no jobs there is no group to hand out, and the combine is not run on its own either.
    // The null ID must still be accepted by the completion check and by a wait.
    EXPECT_EQ(nullptr, id.group);
    EXPECT_TRUE(JobQueue::HasJobGroupCompleted(id));
    queue->WaitForJobGroup(id);

    // An ID taken before scheduling an empty group reads as complete too.
    JobGroup* empty = queue->CreateJobsForEach(ForEachJob, &data, 0, CombineJob, kNoDependency);
    // Here the ID comes from a real group record and must be taken before ScheduleGroup, after
    // which the caller can no longer count on the empty group.
    JobGroupID early = JobQueue::GetJobGroupID(empty);
    queue->ScheduleGroup(empty, JobQueue::kHighJobPriority);
    EXPECT_TRUE(JobQueue::HasJobGroupCompleted(early));
    queue->WaitForJobGroup(early);
    // Leaves the two workers time to run something by mistake before the counters are checked for
    // zero.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(0, data.ran.load());
    EXPECT_EQ(0, data.combines.load());
}

// The only worker is parked, so this thread alone can run the two jobs. Waiting on the high
// priority one must run it here and leave the older normal one in the queue, which shows that a
// waiter does not pick up unrelated queued groups.
TEST(JobQueue, WaiterHelpsOnlyFromTheReadyStack)
{
    std::unique_ptr<JobQueue> queue(MakeQueue(1));
    Gate gate;
    JobGroupID blocker = queue->ScheduleJob(GateJob, &gate, kNoDependency, JobQueue::kNormalJobPriority);
    WaitUntilEntered(gate);

    ThreadRecord queued;
    ThreadRecord ready;
    JobGroupID q = queue->ScheduleJob(RecordThreadJob, &queued, kNoDependency, JobQueue::kNormalJobPriority);
    JobGroupID h = queue->ScheduleJob(RecordThreadJob, &ready, kNoDependency, JobQueue::kHighJobPriority);
    queue->WaitForJobGroup(h);
    EXPECT_TRUE(ready.ran.load());
    EXPECT_TRUE(ready.onMainThread.load());
    EXPECT_FALSE(queued.ran.load());

    gate.open = true;
    queue->WaitForJobGroup(blocker);
    queue->WaitForJobGroup(q);
    EXPECT_TRUE(queued.ran.load());
}

// A normal group is still run by the thread that waits on that very group. The gate stays closed
// until after the wait, so without this the wait would have no one to finish it.
TEST(JobQueue, WaitingOnAPendingGroupRunsItHere)
{
    std::unique_ptr<JobQueue> queue(MakeQueue(1));
    Gate gate;
    JobGroupID blocker = queue->ScheduleJob(GateJob, &gate, kNoDependency, JobQueue::kNormalJobPriority);
    WaitUntilEntered(gate);
    ThreadRecord record;
    JobGroupID id = queue->ScheduleJob(RecordThreadJob, &record, kNoDependency, JobQueue::kNormalJobPriority);
    queue->WaitForJobGroup(id);
    EXPECT_TRUE(record.onMainThread.load());
    gate.open = true;
    queue->WaitForJobGroup(blocker);
}

namespace
{
    void SlowIncrementJob(void* data)
    {
        // Long against the 5 ms pause in the sleep test below, so the job is still running when
        // the wait begins, and long enough for work to pile up in the shutdown test.
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        static_cast<std::atomic<int>*>(data)->fetch_add(1);
    }
}

TEST(JobQueue, MainThreadSleepsUntilTheLastJobWakesIt)
{
    // Once a worker has taken the job there is nothing left for this thread to help with, so the
    // wait can end only when the finishing worker wakes it.
    std::unique_ptr<JobQueue> queue(MakeQueue(2));
    for (int round = 0; round < 5; round++)
    {
        std::atomic<int> count{0};
        JobGroupID id = queue->ScheduleJob(SlowIncrementJob, &count, kNoDependency, JobQueue::kNormalJobPriority);
        std::this_thread::sleep_for(std::chrono::milliseconds(5)); // let a worker take it
        queue->WaitForJobGroup(id);
        EXPECT_EQ(1, count.load());
    }
}

namespace
{
    struct NestedData
    {
        JobQueue* queue;
        std::atomic<int> inner{0};
        // Worked out inside OuterJob right after its own wait. Checking the count from the test
        // later would not show that the nested wait itself held until all six jobs were done.
        std::atomic<bool> innerDoneBeforeReturn{false};
    };

    void InnerJob(void* data, unsigned)
    {
        static_cast<NestedData*>(data)->inner.fetch_add(1);
    }

    void OuterJob(void* data)
    {
        NestedData* d = static_cast<NestedData*>(data);
        // Schedules from inside a job and waits there too, so the thread running this job has to
        // be able to work on the inner group instead of just blocking.
        JobGroupID id = d->queue->ScheduleJobsForEach(InnerJob, d, 6, nullptr, JobGroupID{nullptr, 0}, JobQueue::kHighJobPriority);
        d->queue->WaitForJobGroup(id);
        d->innerDoneBeforeReturn = d->inner.load() == 6;
    }
}

// The workers have stopped polling and sleep when each job comes; nobody
// helps, so only a wake-up can run it.
TEST(JobQueue, SleepingWorkersAreWokenForEachNewJob)
{
    std::unique_ptr<JobQueue> queue(MakeQueue(3));
    for (int round = 0; round < 10; round++)
    {
        // Alternates a 20 ms pause with a 1 ms one, so the jobs arrive after different lengths of
        // idling.
        std::this_thread::sleep_for(std::chrono::milliseconds(round % 2 == 0 ? 20 : 1));
        std::atomic<int> count{0};
        JobGroupID a = queue->ScheduleJob(IncrementJob, &count, kNoDependency, JobQueue::JobQueuePriority(round % 2));
        JobGroupID b = queue->ScheduleJobsForEach([](void* data, unsigned) { IncrementJob(data); }, &count, 3, nullptr,
                                                  kNoDependency, JobQueue::kHighJobPriority);
        // Polls instead of calling WaitForJobGroup, because a waiting thread would run the jobs
        // itself and hide a missed wake-up. The loop gives up after 5000 sleeps of 1 ms, about
        // five seconds or more.
        for (int wait = 0; wait < 5000 && !(JobQueue::HasJobGroupCompleted(a) && JobQueue::HasJobGroupCompleted(b)); wait++)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // One single job and a for-each of three make 4.
        EXPECT_EQ(4, count.load()) << "round " << round;
        // Needed even after a failed check: count is local to the round, so no job may still hold
        // its address when the round ends.
        queue->WaitForJobGroup(a);
        queue->WaitForJobGroup(b);
    }
}

namespace
{
    struct NodeChurn
    {
        JobQueue* queue;
        // One counter for each parent index, raised by the child. The tests store 0 in each before
        // every round, so a lost job reads 0 and a doubled one 2.
        std::atomic<int> runs[32];
    };

    // Shared by a parent job and the child it schedules. The entry may be refilled for the next
    // round because the parent waits for its child before returning, and the test waits for all
    // the parents.
    struct ParentData
    {
        NodeChurn* churn;
        int index;
        JobQueue::JobQueuePriority childPriority;
    };

    void ChildJob(void* data)
    {
        ParentData* p = static_cast<ParentData*>(data);
        p->churn->runs[p->index].fetch_add(1);
    }

    // Runs on a worker or on a waiting thread: either takes its child's node
    // from its own cache of nodes.
    void ParentJob(void* data)
    {
        ParentData* p = static_cast<ParentData*>(data);
        // Each parent makes one more node while it runs, so nodes are made on whichever thread
        // picked the parent up and may be finished on another.
        JobGroupID child = p->churn->queue->ScheduleJob(ChildJob, p, JobGroupID{nullptr, 0}, p->childPriority);
        p->churn->queue->WaitForJobGroup(child);
    }
}

// Nodes made on one thread and given back on another keep circulating: every
// job runs once, and after a warm-up no new nodes are made however long the
// churn goes on. High priority only: a group a waiter claims while its node is
// still queued comes back only once a worker dequeues that node.
TEST(JobQueue, JobNodesCirculateBetweenThreadsWithoutGrowing)
{
    std::unique_ptr<JobQueue> queue(MakeQueue(3));
    // The allocation count of this label is what the test watches.
    BaseAllocator* allocator = GetMemoryManager().GetAllocator(kMemThread);
    NodeChurn churn;
    churn.queue = queue.get();
    ParentData parents[32];
    int warmAllocations = 0;
    for (int round = 0; round < 2000; round++)
    {
        // The first 100 rounds fill the caches and pools; growth is measured from here over the
        // remaining 1900 rounds, in which 32 parents and 32 children run each time.
        if (round == 100)
            warmAllocations = allocator->GetNumberOfAllocations();
        // Safe to reset without further locking, since all groups of the previous round have been
        // waited for.
        for (std::atomic<int>& runs : churn.runs)
            runs.store(0);
        JobGroupID ids[32];
        for (int i = 0; i < 32; i++)
        {
            parents[i] = ParentData{&churn, i, JobQueue::kHighJobPriority};
            ids[i] = queue->ScheduleJob(ParentJob, &parents[i], kNoDependency, JobQueue::kHighJobPriority);
        }
        for (JobGroupID id : ids)
            queue->WaitForJobGroup(id);
        for (int i = 0; i < 32; i++)
            ASSERT_EQ(churn.runs[i].load(), 1) << "round " << round << " job " << i;
    }
    // The three workers' and this thread's caches hold 64 nodes each at most.
    EXPECT_LE(allocator->GetNumberOfAllocations() - warmAllocations, 4 * 64);
}

// A thread that waits for a normal group not first in the queue runs it
// itself and leaves its node queued. Such nodes are dropped by the next
// waiter queued behind them, so their groups come back to the pool even
// while the workers stay busy on the ready stack.
TEST(JobQueue, GroupsClaimedWhileQueuedComeBackToThePool)
{
    std::unique_ptr<JobQueue> queue(MakeQueue(3));
    BaseAllocator* allocator = GetMemoryManager().GetAllocator(kMemThread);
    NodeChurn churn;
    churn.queue = queue.get();
    ParentData parents[32];
    int warmAllocations = 0;
    for (int round = 0; round < 2000; round++)
    {
        if (round == 100)
            warmAllocations = allocator->GetNumberOfAllocations();
        for (std::atomic<int>& runs : churn.runs)
            runs.store(0);
        JobGroupID ids[32];
        for (int i = 0; i < 32; i++)
        {
            // Child priority follows i and parent priority follows i + round, so over two
            // successive rounds all four pairings occur. For i = 0 the child stays at value 0
            // while the parent goes from 0 to 1.
            parents[i] = ParentData{&churn, i, JobQueue::JobQueuePriority(i % 2)};
            ids[i] = queue->ScheduleJob(ParentJob, &parents[i], kNoDependency, JobQueue::JobQueuePriority((i + round) % 2));
        }
        for (JobGroupID id : ids)
            queue->WaitForJobGroup(id);
        for (int i = 0; i < 32; i++)
            ASSERT_EQ(churn.runs[i].load(), 1) << "round " << round << " job " << i;
    }
    // Groups and nodes in flight, and the caches of the job nodes.
    EXPECT_LE(allocator->GetNumberOfAllocations() - warmAllocations, 4 * 64 + 2 * 64);
}

TEST(JobQueue, JobOnTheOnlyWorkerCanWaitForJobsItScheduled)
{
    std::unique_ptr<JobQueue> queue(MakeQueue(1));
    NestedData data;
    data.queue = queue.get();
    JobGroupID id = queue->ScheduleJob(OuterJob, &data, kNoDependency, JobQueue::kNormalJobPriority);
    // Gives the worker time to start OuterJob before this thread waits and could claim it instead.
    // With the only worker inside the outer job, the inner jobs have to be run by threads that are
    // themselves waiting.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    queue->WaitForJobGroup(id);
    EXPECT_TRUE(data.innerDoneBeforeReturn.load());
}

TEST(JobQueue, WaitingOnARecycledGroupReturnsAtOnce)
{
    std::unique_ptr<JobQueue> queue(MakeQueue(1));
    std::atomic<int> count{0};
    JobGroupID old = queue->ScheduleJob(IncrementJob, &count, kNoDependency, JobQueue::kNormalJobPriority);
    queue->WaitForJobGroup(old);
    std::this_thread::sleep_for(std::chrono::milliseconds(100)); // the worker recycles the group

    // The next group comes from the top of the pool: the same group, now running.
    Gate gate;
    JobGroupID reused = queue->ScheduleJob(GateJob, &gate, kNoDependency, JobQueue::kNormalJobPriority);
    WaitUntilEntered(gate);
    // Both IDs now hold the same group pointer, so it is the ID's second member that must tell the
    // finished use from the running one. If the pool handed out another group, the checks below
    // would prove nothing.
    ASSERT_EQ(old.group, reused.group);
    EXPECT_FALSE(JobQueue::HasJobGroupCompleted(reused));
    EXPECT_TRUE(JobQueue::HasJobGroupCompleted(old));

    // A safety net: if the wait on the old ID wrongly blocked on the running job, the gate would
    // open after two seconds and the test would fail its one second limit instead of hanging.
    std::thread opener([&] {
        std::this_thread::sleep_for(std::chrono::seconds(2));
        gate.open = true;
    });
    auto start = std::chrono::steady_clock::now();
    queue->WaitForJobGroup(old);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    gate.open = true;
    opener.join();
    queue->WaitForJobGroup(reused);
}

TEST(JobQueue, ExecuteOneJobRunsAQueuedJobOnTheCaller)
{
    std::unique_ptr<JobQueue> queue(MakeQueue(1));
    Gate gate;
    JobGroupID blocker = queue->ScheduleJob(GateJob, &gate, kNoDependency, JobQueue::kNormalJobPriority);
    WaitUntilEntered(gate);
    // The blocker is already running and nothing else is queued, so there is nothing to execute
    // and the call returns false.
    EXPECT_FALSE(queue->ExecuteOneJob());
    ThreadRecord record;
    queue->ScheduleJob(RecordThreadJob, &record, kNoDependency, JobQueue::kNormalJobPriority);
    // The job runs within the call, so its record can be read right away without waiting on an ID.
    EXPECT_TRUE(queue->ExecuteOneJob());
    EXPECT_TRUE(record.onMainThread.load());
    gate.open = true;
    queue->WaitForJobGroup(blocker);
}

TEST(JobQueue, ShutdownFinishingWorkRunsEverythingQueued)
{
    std::unique_ptr<JobQueue> queue(MakeQueue(2));
    std::atomic<int> count{0};
    // Two workers need about 600 ms for forty jobs of 30 ms, so most of them are still queued when
    // Shutdown is called and it has to let them finish.
    for (int i = 0; i < 40; i++)
        queue->ScheduleJob(SlowIncrementJob, &count, kNoDependency, JobQueue::kNormalJobPriority);
    queue->Shutdown(JobQueue::kShutdownFinishWork);
    EXPECT_EQ(40, count.load());
    queue->Shutdown(JobQueue::kShutdownImmediate); // a second call does nothing
}

TEST(JobQueue, ShutdownNowLeavesQueuedWorkUnrun)
{
    std::unique_ptr<JobQueue> queue(MakeQueue(1));
    Gate gate;
    queue->ScheduleJob(GateJob, &gate, kNoDependency, JobQueue::kNormalJobPriority);
    WaitUntilEntered(gate);
    std::atomic<int> count{0};
    for (int i = 0; i < 10; i++)
        queue->ScheduleJob(IncrementJob, &count, kNoDependency, JobQueue::kNormalJobPriority);
    // The gate has to open while this thread is inside Shutdown. The 200 ms let the shutdown begin
    // first; a worker released earlier would go on to the queued jobs and raise the count.
    std::thread opener([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        gate.open = true;
    });
    queue->Shutdown(JobQueue::kShutdownImmediate);
    opener.join();
    EXPECT_EQ(0, count.load());
}

namespace
{
    // A for-each of two whose first job to start holds its worker at the gate.
    struct HeldPair
    {
        Gate gate;
        std::atomic<bool> taken{false};
        std::atomic<int> ran{0};
        std::atomic<int> combines{0};
    };

    void HoldFirstJob(void* data, unsigned)
    {
        HeldPair* pair = static_cast<HeldPair*>(data);
        // The exchange returns false to exactly one caller, which then holds its worker. A second
        // job would see true and go straight to the count.
        if (!pair->taken.exchange(true))
            GateJob(&pair->gate);
        // Reached by the held job too once the gate opens, so a count of 1 after the shutdown
        // means that its partner was dropped.
        pair->ran.fetch_add(1);
    }

    void CountPairCombine(void* data)
    {
        static_cast<HeldPair*>(data)->combines.fetch_add(1);
    }

    void CountForEachJob(void* data, unsigned)
    {
        static_cast<std::atomic<int>*>(data)->fetch_add(1);
    }

    void CountCombineJob(void* data)
    {
        // Adds 100 where a job adds 1, so a nonzero count shows whether a combine or plain jobs
        // ran; no case adds more than ten jobs.
        static_cast<std::atomic<int>*>(data)->fetch_add(100);
    }
}

// Work left behind by an immediate shutdown goes back to the pools unrun:
// once the queue is gone its groups and job nodes are freed, and every ID
// reads as complete. The only worker is held on the first job of a pair
// (the second waits on the ready stack) while the case adds its work.
TEST(JobQueue, ShutdownNowGivesUnrunWorkBackToThePools)
{
    struct Case
    {
        const char* name;
        // A plain function pointer, which the lambdas below convert to because they capture
        // nothing. Each adds its work to the queue and appends the IDs; held is the running pair,
        // used by the last case alone.
        void (*add)(JobQueue& queue, JobGroupID held, std::atomic<int>& count, std::vector<JobGroupID>& ids);
    };
    const Case cases[] = {
        {"queued groups", [](JobQueue& q, JobGroupID, std::atomic<int>& count, std::vector<JobGroupID>& ids) {
             // Normal priority with no dependency: ten separate groups that sit in the queue
             // behind the held worker.
             for (int i = 0; i < 10; i++)
                 ids.push_back(q.ScheduleJob(IncrementJob, &count, kNoDependency, JobQueue::kNormalJobPriority));
         }},
        {"ready for-each with combine", [](JobQueue& q, JobGroupID, std::atomic<int>& count, std::vector<JobGroupID>& ids) {
             // High priority puts all four jobs on the ready stack at once, with a combine that
             // must be dropped along with them.
             ids.push_back(q.ScheduleJobsForEach(CountForEachJob, &count, 4, CountCombineJob, kNoDependency,
                                                 JobQueue::kHighJobPriority));
         }},
        {"queued chain", [](JobQueue& q, JobGroupID, std::atomic<int>& count, std::vector<JobGroupID>& ids) {
             // Both groups have normal priority, so the dependency stays queued and the dependent
             // hangs on it.
             JobGroupID a = q.ScheduleJob(IncrementJob, &count, kNoDependency, JobQueue::kNormalJobPriority);
             JobGroupID b = q.ScheduleJobsForEach(CountForEachJob, &count, 3, nullptr, a, JobQueue::kNormalJobPriority);
             ids.insert(ids.end(), {a, b});
         }},
        {"dependent claiming its queued dependency", [](JobQueue& q, JobGroupID, std::atomic<int>& count, std::vector<JobGroupID>& ids) {
             // Scheduling b at high priority claims a out of the queue while a's entry is still
             // there, and c then depends on b. The shutdown has to give back each group once,
             // though a can be reached in two ways.
             JobGroupID a = q.ScheduleJobsForEach(CountForEachJob, &count, 2, nullptr, kNoDependency, JobQueue::kNormalJobPriority);
             JobGroupID b = q.ScheduleJob(IncrementJob, &count, a, JobQueue::kHighJobPriority);
             JobGroupID c = q.ScheduleJob(IncrementJob, &count, b, JobQueue::kHighJobPriority);
             ids.insert(ids.end(), {a, b, c});
         }},
        {"dependents of the running pair", [](JobQueue& q, JobGroupID held, std::atomic<int>& count, std::vector<JobGroupID>& ids) {
             // These hang on a group that has started but will not finish normally, since its
             // second job is dropped. Both priorities depend on it directly, and b hangs one step
             // further down.
             JobGroupID a = q.ScheduleJobsForEach(CountForEachJob, &count, 3, CountCombineJob, held, JobQueue::kHighJobPriority);
             JobGroupID b = q.ScheduleJob(IncrementJob, &count, a, JobQueue::kHighJobPriority);
             JobGroupID c = q.ScheduleJob(IncrementJob, &count, held, JobQueue::kNormalJobPriority);
             ids.insert(ids.end(), {a, b, c});
         }},
    };
    BaseAllocator* allocator = GetMemoryManager().GetAllocator(kMemThread);
    // Done before the first baseline, so whatever it allocates is already counted in before.
    JobQueue::CreatePools();
    std::vector<JobGroupID> ids;
    // The largest case stores 11 IDs, the held pair and ten groups, so the vector does not have to
    // grow between the two allocation counts.
    ids.reserve(16);
    for (const Case& c : cases)
    {
        const int before = allocator->GetNumberOfAllocations();
        // Keeps the pools' nodes alive past the shutdown, so the IDs can be read.
        std::unique_ptr<JobQueue> other(MakeQueue(1));
        std::unique_ptr<JobQueue> queue(MakeQueue(1));
        HeldPair pair;
        JobGroupID held = queue->ScheduleJobsForEach(HoldFirstJob, &pair, 2, CountPairCombine, kNoDependency,
                                                     JobQueue::kHighJobPriority);
        WaitUntilEntered(pair.gate);
        std::atomic<int> count{0};
        // The held pair takes index 0, so group 0 in a failure message is the pair and higher
        // numbers are the case's own groups.
        ids.assign(1, held);
        c.add(*queue, held, count, ids);
        // Opens the gate only once the shutdown is under way. If it opened earlier, the worker
        // would move on to the second job of the pair and the case's work, and the zero counts
        // below would fail.
        std::thread opener([&] {
            ASSERT_TRUE(WaitFor([&] { return queue->IsShutdown(); }));
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            pair.gate.open = true;
        });
        queue->Shutdown(JobQueue::kShutdownImmediate);
        opener.join();
        // The job that was already running is allowed to finish. Its partner is not started, so
        // the group never gets as far as its combine.
        EXPECT_EQ(1, pair.ran.load()) << c.name;
        EXPECT_EQ(0, pair.combines.load()) << c.name;
        EXPECT_EQ(0, count.load()) << c.name;
        for (size_t i = 0; i < ids.size(); i++)
            EXPECT_TRUE(JobQueue::HasJobGroupCompleted(ids[i])) << c.name << " group " << i;
        // Both queues go before the count is compared, with the second one last, since it keeps
        // the pools alive for the ID checks above.
        queue.reset();
        other.reset();
        EXPECT_EQ(before, allocator->GetNumberOfAllocations()) << c.name;
    }
}

// The last queue's shutdown frees its pools' group records. IDs handed out
// before, of work done or dropped unrun, still read as complete, waits on
// them return and a later queue's group may depend on one, all without
// reading a freed record (AddressSanitizer reports any such read).
TEST(JobQueue, IDsFromBeforeTheLastShutdownReadAsCompleteWithoutTheirRecords)
{
    std::atomic<int> count{0};
    std::vector<JobGroupID> ids;
    {
        std::unique_ptr<JobQueue> queue(MakeQueue(1));
        JobGroupID done = queue->ScheduleJob(IncrementJob, &count, kNoDependency, JobQueue::kNormalJobPriority);
        queue->WaitForJobGroup(done);
        Gate gate;
        JobGroupID held = queue->ScheduleJob(GateJob, &gate, kNoDependency, JobQueue::kNormalJobPriority);
        WaitUntilEntered(gate);
        JobGroupID queued = queue->ScheduleJob(IncrementJob, &count, kNoDependency, JobQueue::kNormalJobPriority);
        JobGroupID dependent = queue->ScheduleJobsForEach(CountForEachJob, &count, 3, nullptr, queued, JobQueue::kHighJobPriority);
        // The order is relied on later: ids[2] is the dropped queued group and ids[3] the for-each
        // that depended on it.
        ids = {done, held, queued, dependent};
        std::thread opener([&] {
            ASSERT_TRUE(WaitFor([&] { return queue->IsShutdown(); }));
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            gate.open = true;
        });
        queue->Shutdown(JobQueue::kShutdownImmediate);
        opener.join();
        for (size_t i = 0; i < ids.size(); i++)
        {
            EXPECT_TRUE(JobQueue::HasJobGroupCompleted(ids[i])) << "group " << i;
            queue->WaitForJobGroup(ids[i]);
        }
    }
    // Only the first job counted. The queued one and the three that depended on it were dropped,
    // otherwise this would be 2 or 5.
    EXPECT_EQ(1, count.load());

    std::unique_ptr<JobQueue> queue(MakeQueue(1));
    for (size_t i = 0; i < ids.size(); i++)
        EXPECT_TRUE(JobQueue::HasJobGroupCompleted(ids[i])) << "group " << i << " beside a new queue";
    // Both new groups depend on work that never ran, at either priority. A dropped group counts as
    // complete, so they must start, bringing the count from 1 to 3.
    JobGroupID after = queue->ScheduleJob(IncrementJob, &count, ids[3], JobQueue::kNormalJobPriority);
    JobGroupID high = queue->ScheduleJob(IncrementJob, &count, ids[2], JobQueue::kHighJobPriority);
    queue->WaitForJobGroup(after);
    queue->WaitForJobGroup(high);
    EXPECT_EQ(3, count.load());
}

namespace
{
    struct ChainData
    {
        // Four first jobs add 1 each and the second adds 10, so a finished chain reads 14.
        std::atomic<int> stage{0};
        std::atomic<int> errors{0};
    };

    void ChainFirst(void* data, unsigned)
    {
        static_cast<ChainData*>(data)->stage.fetch_add(1);
    }

    void ChainSecond(void* data)
    {
        ChainData* d = static_cast<ChainData*>(data);
        // Checked at the start of the second job, because the sum alone would hide a wrong order:
        // started after three of the four it would see 3, yet the stage would still end at 14.
        if (d->stage.load() != 4)
            d->errors.fetch_add(1);
        d->stage.fetch_add(10);
    }
}

TEST(JobQueue, ManyThreadsSchedulingChainsConcurrently)
{
    std::unique_ptr<JobQueue> queue(MakeQueue(4));
    const int kThreads = 4;
    const int kChains = 1500;
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; t++)
    {
        threads.emplace_back([&, t] {
            // Sized up front so the elements stay where they are; the jobs keep pointers to them
            // until the last wait of this thread.
            std::vector<ChainData> data(kChains);
            std::vector<JobGroupID> last(kChains);
            for (int i = 0; i < kChains; i++)
            {
                // Adding t makes neighbouring threads use different priorities at the same step,
                // while the second job's priority depends on i alone, so the pairings vary.
                JobQueue::JobQueuePriority priority = JobQueue::JobQueuePriority((i + t) % 2);
                JobGroupID a = queue->ScheduleJobsForEach(ChainFirst, &data[i], 4, nullptr, JobGroupID{nullptr, 0}, priority);
                last[i] = queue->ScheduleJob(ChainSecond, &data[i], a, JobQueue::JobQueuePriority(i % 2));
                // Waiting on each seventh chain at once mixes helping and group reuse into the
                // scheduling by the other threads.
                if (i % 7 == 0)
                    queue->WaitForJobGroup(last[i]);
            }
            for (int i = 0; i < kChains; i++)
            {
                // Covers the chains already waited for above as well; their groups may have been
                // reused since, and the wait on the old ID must still return.
                queue->WaitForJobGroup(last[i]);
                if (data[i].stage.load() != 14 || data[i].errors.load() != 0)
                    failures.fetch_add(1);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(0, failures.load());
}

namespace
{
    // Jobs that return only once `needed` of them run at the same time (or
    // after a generous bound, noting the miss): each must be on a thread of
    // its own.
    struct Rendezvous
    {
        int needed;
        std::atomic<int> arrived{0};
        std::atomic<int> missed{0};
        std::atomic<int> onCaller{0};
        // Must be set before the jobs are scheduled, as they compare their own thread against it
        // without a lock.
        std::thread::id caller;
    };

    void RendezvousJob(void* data, unsigned)
    {
        Rendezvous* r = static_cast<Rendezvous*>(data);
        if (std::this_thread::get_id() == r->caller)
            r->onCaller.fetch_add(1);
        r->arrived.fetch_add(1);
        int wait = 0;
        // Gives up after 8000 sleeps of 250 microseconds, at least two seconds, so too few threads
        // end in a recorded miss and not in a hang.
        while (r->arrived.load() < r->needed && wait++ < 8000)
            std::this_thread::sleep_for(std::chrono::microseconds(250));
        // Looks again because the loop may have ended through its limit just as the last job
        // arrived.
        if (r->arrived.load() < r->needed)
            r->missed.fetch_add(1);
    }

    void WaitUntilWorkersSleep()
    {
        // Far beyond the idle spin a worker makes before it sleeps.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

// One worker and the waiting thread share a for-each: the waiter runs its
// share itself while the worker runs the other.
TEST(JobQueue, WaiterRunsItsShareBesideTheOnlyWorker)
{
    std::unique_ptr<JobQueue> queue(MakeQueue(1));
    for (int round = 0; round < 3; round++)
    {
        // The first round meets a worker that has just been created, the later ones a worker that
        // has had time to fall asleep.
        if (round > 0)
            WaitUntilWorkersSleep();
        Rendezvous r;
        // With one worker, two jobs can overlap only if the waiting thread runs one. Had one
        // thread run both, the first would have timed out as a miss and onCaller would be 0 or 2.
        r.needed = 2;
        r.caller = std::this_thread::get_id();
        JobGroupID id = queue->ScheduleJobsForEach(RendezvousJob, &r, 2, nullptr, kNoDependency, JobQueue::JobQueuePriority(round % 2));
        queue->WaitForJobGroup(id);
        EXPECT_EQ(0, r.missed.load()) << "round " << round;
        EXPECT_EQ(1, r.onCaller.load()) << "round " << round;
    }
}

// Every sleeping worker is woken for a for-each as wide as the workers when
// nobody helps: the one wake-up the scheduling thread makes is passed on.
TEST(JobQueue, OneScheduleWakesEverySleepingWorkerTheJobsNeed)
{
    const int kWorkers = 5;
    std::unique_ptr<JobQueue> queue(MakeQueue(kWorkers));
    for (int round = 0; round < 3; round++)
    {
        WaitUntilWorkersSleep();
        Rendezvous r;
        r.needed = kWorkers;
        JobGroupID id = queue->ScheduleJobsForEach(RendezvousJob, &r, kWorkers, nullptr, kNoDependency, JobQueue::JobQueuePriority(round % 2));
        // Polls without helping, so all five jobs need a worker each. The result can be ignored,
        // because a worker left asleep shows up as a miss in the jobs themselves.
        WaitFor([id] { return JobQueue::HasJobGroupCompleted(id); }, std::chrono::seconds(20));
        EXPECT_EQ(0, r.missed.load()) << "round " << round;
        queue->WaitForJobGroup(id);
    }
}

namespace
{
    struct WakeStress
    {
        JobQueue* queue;
        std::atomic<int> ran{0};
        std::atomic<int> lost{0};
    };

    void CountStressJob(void* data, unsigned)
    {
        // Relaxed order is enough: this is a bare count, read after the groups have completed and
        // the scheduling threads have been joined.
        static_cast<WakeStress*>(data)->ran.fetch_add(1, std::memory_order_relaxed);
    }
}

// Several threads schedule while the workers keep going to sleep and waking:
// each thread pauses for about as long as a worker spins before it sleeps,
// sometimes much longer, so schedules race the workers' move to sleep. The
// threads do not help; only a wake-up runs their work, and a job left with
// every worker asleep shows up as a miss. Bounded by the job count.
TEST(JobQueue, ScheduleWhileWorkersFallAsleepLosesNoWakeUp)
{
    const int kWorkers = 3;
    const int kThreads = 4;
    const int kRounds = 300;
    std::unique_ptr<JobQueue> queue(MakeQueue(kWorkers));
    WakeStress stress;
    stress.queue = queue.get();
    std::atomic<int> expected{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; t++)
    {
        threads.emplace_back([&, t] {
            // Gives each thread its own fixed starting value, so the pauses and job counts are the
            // same on each run and only the thread timing differs. The unsigned arithmetic may
            // wrap.
            uint32_t seed = 0x9e3779b9u * uint32_t(t + 1);
            for (int round = 0; round < kRounds; round++)
            {
                seed = seed * 1664525u + 1013904223u;
                // The top byte gives a pause of 0 to 255 microseconds, 128 for a seed of
                // 0x80000000; rounds 15, 31 and so on take 2000 instead. Pauses of 8 or less are
                // skipped.
                int pause = round % 16 == 15 ? 2000 : int(seed >> 24); // microseconds
                if (pause > 8)
                    std::this_thread::sleep_for(std::chrono::microseconds(pause));
                // Gives 1 to 3 jobs, never more than there are workers: if seed >> 8 is 5, then 5
                // % 3 is 2 and three jobs are scheduled.
                unsigned jobs = 1 + (seed >> 8) % kWorkers;
                expected.fetch_add(int(jobs));
                JobGroupID id = queue->ScheduleJobsForEach(CountStressJob, &stress, jobs, nullptr, kNoDependency,
                                                           JobQueue::JobQueuePriority((round + t) % 2));
                // A timeout is counted here because the wait below would run the stranded jobs on
                // this thread, leaving the totals equal at the end. That wait also lets the test
                // finish after a miss.
                if (!WaitFor([id] { return JobQueue::HasJobGroupCompleted(id); }, std::chrono::seconds(30)))
                    stress.lost.fetch_add(1);
                queue->WaitForJobGroup(id);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(0, stress.lost.load());
    EXPECT_EQ(expected.load(), stress.ran.load());
}
