/*
 * Checks the fences that stand for scheduled work: waiting on them, chaining jobs through them,
 * collecting members in job sets and holding jobs back in a dispatcher. Job functions only raise
 * atomic counters or record what they saw, so a test schedules, waits through a fence and then
 * compares counts. Most tests use the fixture's global queue, since the free fence functions take
 * no queue argument. The last ones create their own queue to study shutdown, fences that outlive
 * the queue, and allocations that must return to where they began. A fence that reads done does
 * not prove that its job ran, so those tests check the counters too.
 */
#include <gtest/gtest.h>

#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Jobs/BackgroundJobQueue.h"
#include "Runtime/Jobs/JobBatchDispatcher.h"
#include "Runtime/Jobs/JobFence.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Jobs/JobSystem.h"
#include "Runtime/Utilities/SystemInfo.h"
#include "Tests/Support/LogCapture.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace
{
    // The fence functions act on the global queue; each test gets its own.
    class JobFenceTest : public ::testing::Test
    {
    protected:
        // The three workers matter to the test of the threshold per worker, which expects 3.
        // Destroying the queue after each test also leaves the state that tests of a missing queue
        // depend on.
        void SetUp() override { CreateJobQueue("Test Jobs", "Test Worker", 3); }
        void TearDown() override { DestroyJobQueue(); }
    };

    void IncrementJob(void* data)
    {
        static_cast<std::atomic<int>*>(data)->fetch_add(1);
    }

    void SlowIncrementJob(void* data)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
        static_cast<std::atomic<int>*>(data)->fetch_add(1);
    }

    struct Counts
    {
        std::atomic<int> jobs{0};
        std::atomic<int> combines{0};
        // Starts at -1, which no job count can reach, so a combine that did not run cannot be
        // mistaken for one that saw 0 jobs.
        std::atomic<int> jobsAtCombine{-1};
    };

    void CountJob(void* data, unsigned)
    {
        static_cast<Counts*>(data)->jobs.fetch_add(1);
    }

    void CountCombine(void* data)
    {
        Counts* c = static_cast<Counts*>(data);
        // Takes the job count at the moment the combine runs. A value below the full number would
        // mean that it started before the last index was done.
        c->jobsAtCombine = c->jobs.load();
        c->combines.fetch_add(1);
    }

    // Three batches on a dispatcher, each after the one before: one job, a
    // for-each of three with its combine, one job.
    struct ThreeBatches
    {
        JobFence first;
        JobFence forEach;
        JobFence last;

        ThreeBatches(JobBatchDispatcher& dispatcher, std::atomic<int>& count, Counts& counts)
        {
            // Each call fills the fence that the next call depends on, so the order of the three
            // matters. If all of it ran, count would be 2, counts.jobs 3 and counts.combines 1.
            dispatcher.ScheduleJobDependsInternal(first, IncrementJob, &count, JobFence());
            dispatcher.ScheduleJobForEachInternal(forEach, CountJob, &counts, 3, CountCombine, first);
            dispatcher.ScheduleJobDependsInternal(last, IncrementJob, &count, forEach);
        }
    };
}

TEST_F(JobFenceTest, ForEachWithCombineCompletesThroughTheFence)
{
    Counts counts;
    JobFence fence;
    // A fence that was given no work counts as done.
    EXPECT_TRUE(IsFenceDone(fence));
    ScheduleJobForEachInternal(fence, CountJob, &counts, 100, CountCombine);
    // Holds even if all 100 indices have already run: finishing the work does not empty a fence,
    // completing it does.
    EXPECT_FALSE(fence.IsEmpty());
    CompleteFenceInternal(fence);
    EXPECT_TRUE(fence.IsEmpty());
    EXPECT_EQ(100, counts.jobs.load());
    EXPECT_EQ(1, counts.combines.load());
    EXPECT_EQ(100, counts.jobsAtCombine.load());
}

TEST_F(JobFenceTest, SchedulingOnABusyFenceWaitsForItsWorkFirst)
{
    std::atomic<int> first{0};
    std::atomic<int> second{0};
    JobFence fence;
    ScheduleJobInternal(fence, SlowIncrementJob, &first);
    // The fence still stands for the slow job, so this call returns only after that job is done.
    // The next line therefore checks the first counter without a wait of its own.
    ScheduleJobInternal(fence, IncrementJob, &second);
    EXPECT_EQ(1, first.load());
    // Waits but keeps the handle, so the fence is done and not empty at the same time.
    SyncFenceNoClear(fence);
    EXPECT_FALSE(fence.IsEmpty());
    EXPECT_TRUE(IsFenceDone(fence));
    EXPECT_EQ(1, second.load());
    // Only forgets the work without waiting for it, which is fine here because the line above
    // showed it to be finished.
    ClearFenceWithoutSync(fence);
    EXPECT_TRUE(fence.IsEmpty());
}

namespace
{
    struct Ordered
    {
        std::atomic<int> firstDone{0};
        std::atomic<bool> secondSawFirst{false};
    };

    void FirstOfTwo(void* data)
    {
        // The delay gives a second job that ignored its dependency time to run first and read
        // firstDone as 0.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        static_cast<Ordered*>(data)->firstDone = 1;
    }

    void SecondOfTwo(void* data)
    {
        Ordered* o = static_cast<Ordered*>(data);
        o->secondSawFirst = o->firstDone.load() == 1;
    }

    void SecondForEach(void* data, unsigned)
    {
        SecondOfTwo(data);
    }
}

TEST_F(JobFenceTest, DependsOnFenceOrdersTheJobs)
{
    Ordered single;
    JobFence a, b;
    ScheduleJobInternal(a, FirstOfTwo, &single, kHighJobPriority);
    ScheduleJobDependsInternal(b, SecondOfTwo, &single, a);
    // Only the second job is waited for. Fence a must read done afterwards all the same, because b
    // could not start before it.
    CompleteFenceInternal(b);
    EXPECT_TRUE(single.secondSawFirst.load());
    EXPECT_TRUE(IsFenceDone(a));

    Ordered forEach;
    JobFence c, d;
    ScheduleJobInternal(c, FirstOfTwo, &forEach);
    ScheduleJobForEachDependsInternal(d, SecondForEach, &forEach, 4, c, nullptr);
    CompleteFenceInternal(d);
    EXPECT_TRUE(forEach.secondSawFirst.load());

    // An empty depends-on fence means no dependency.
    std::atomic<int> count{0};
    JobFence e;
    ScheduleJobDependsInternal(e, IncrementJob, &count, JobFence());
    CompleteFenceInternal(e);
    EXPECT_EQ(1, count.load());
}

TEST_F(JobFenceTest, DifferentJobsRunConcurrentlyInOneGroup)
{
    std::atomic<int> a{0}, b{0}, c{0};
    // Each job has its own counter, so a job that was skipped or run twice cannot be hidden by
    // another. The slow one makes the fence wait for the last of the three, not the first.
    Job jobs[] = {{IncrementJob, &a}, {IncrementJob, &b}, {SlowIncrementJob, &c}};
    JobFence fence;
    ScheduleDifferentJobsConcurrent(fence, jobs, 3);
    CompleteFenceInternal(fence);
    EXPECT_EQ(1, a.load());
    EXPECT_EQ(1, b.load());
    EXPECT_EQ(1, c.load());

    JobFence untouched;
    // The address is made up and must not be followed. With 0 jobs the call has to leave the fence
    // alone, neither waiting for its old group nor overwriting it.
    untouched.group = reinterpret_cast<JobGroup*>(0x10);
    untouched.version = 7;
    ScheduleDifferentJobsConcurrent(untouched, jobs, 0);
    EXPECT_EQ(reinterpret_cast<JobGroup*>(0x10), untouched.group);
    EXPECT_EQ(7u, untouched.version);
}

TEST_F(JobFenceTest, JobSetWaitsForEveryMember)
{
    Counts counts[3];
    JobFence set;
    BeginJobSet(set, 3);
    for (Counts& c : counts)
        ScheduleJobForEachJobSetInternal(set, CountJob, &c, 50, JobFence(), CountCombine);
    // Closes the set and leaves one fence that stands for all three members, so a single wait
    // below covers them.
    EndJobSet(set);
    ASSERT_FALSE(set.IsEmpty());
    CompleteFenceInternal(set);
    for (Counts& c : counts)
    {
        // Each member keeps its own combine: 50 runs and one combine per member, not one combine
        // for the whole set.
        EXPECT_EQ(50, c.jobs.load());
        EXPECT_EQ(1, c.combines.load());
    }

    JobFence emptySet;
    // Room for two members but none added: ending and completing such a set must still work and
    // leave the fence empty.
    BeginJobSet(emptySet, 2);
    EndJobSet(emptySet);
    CompleteFenceInternal(emptySet);
    EXPECT_TRUE(emptySet.IsEmpty());

    JobFence noCapacity;
    // A capacity of 0 opens no set, so the fence stays empty and needs no ending.
    BeginJobSet(noCapacity, 0);
    EXPECT_TRUE(noCapacity.IsEmpty());
}

namespace
{
    // Which indexes of a for-each ran, and how often.
    struct IndexHits
    {
        // Also the size of the array, so a for-each over HitIndex may have at most this many
        // indices.
        static constexpr int kCount = 40;
        std::atomic<int> hits[kCount] = {};

        bool EachOnce() const
        {
            // Asks for exactly 1, so a repeated index fails like a missing one. Ask only after the
            // work was waited for, or an index still to come reads as missing.
            for (const std::atomic<int>& h : hits)
                if (h.load() != 1)
                    return false;
            return true;
        }
    };

    void HitIndex(void* data, unsigned index)
    {
        static_cast<IndexHits*>(data)->hits[index].fetch_add(1);
    }
}

// A second member beyond the capacity of 1 is an error, but runs all the same.
TEST_F(JobFenceTest, FullJobSetStillRunsTheWorkBeyondIt)
{
    LogCapture log;
    IndexHits first, second;
    JobFence set;
    BeginJobSet(set, 1);
    ScheduleJobForEachJobSetInternal(set, HitIndex, &first, IndexHits::kCount, JobFence(), nullptr);
    ScheduleJobForEachJobSetInternal(set, HitIndex, &second, IndexHits::kCount, JobFence(), nullptr);
    EndJobSet(set);
    CompleteFenceInternal(set);
    // Both are checked right after the set is completed, so the member that did not fit must be
    // finished by then as well, not merely started.
    EXPECT_TRUE(first.EachOnce());
    EXPECT_TRUE(second.EachOnce());
    EXPECT_EQ(log.Count("ScheduleJobForEachJobSet: the job set is full"), 1u);
}

TEST_F(JobFenceTest, ForEachWithoutAnOpenSetIsAnErrorAndStillRuns)
{
    LogCapture log;
    IndexHits hits;
    JobFence fence;
    ScheduleJobForEachJobSetInternal(fence, HitIndex, &hits, IndexHits::kCount, JobFence(), nullptr);
    // Although no set was open, the fence now stands for the for-each, so the work can still be
    // waited for.
    ASSERT_FALSE(fence.IsEmpty());
    CompleteFenceInternal(fence);
    EXPECT_TRUE(hits.EachOnce());
    EXPECT_EQ(log.Count("ScheduleJobForEachJobSet: the fence holds no open job set"), 1u);

    // An ended set's fence holds the waiting job, not a set.
    IndexHits late;
    // Completing the fence emptied it, so it can open a new set.
    BeginJobSet(fence, 2);
    EndJobSet(fence);
    ScheduleJobForEachJobSetInternal(fence, HitIndex, &late, IndexHits::kCount, JobFence(), nullptr);
    CompleteFenceInternal(fence);
    EXPECT_TRUE(late.EachOnce());
    // The count covers the whole test: one error from the unopened fence and one from the ended
    // set.
    EXPECT_EQ(log.Count("ScheduleJobForEachJobSet: the fence holds no open job set"), 2u);
}

// A fence holding an open set is asked about and waited on through its members.
TEST_F(JobFenceTest, OpenJobSetIsNeverWaitedOnAsAGroup)
{
    IndexHits a, b, c;
    JobFence set;
    BeginJobSet(set, 3);
    ScheduleJobForEachJobSetInternal(set, HitIndex, &a, IndexHits::kCount, JobFence(), nullptr);
    // Waits for the member added so far but leaves the set open, so another one can be added
    // below.
    SyncFenceNoClear(set);
    EXPECT_TRUE(a.EachOnce());
    // An open set reads done as soon as its present members are done, even with places left.
    EXPECT_TRUE(IsFenceDone(set));
    ScheduleJobForEachJobSetInternal(set, HitIndex, &b, IndexHits::kCount, JobFence(), nullptr);
    // A job depending on the open set starts after its members.
    JobFence after;
    ScheduleJobForEachDependsInternal(after, HitIndex, &c, IndexHits::kCount, set, nullptr);
    // Nothing has waited for b explicitly. The call above waited for the open set's members before
    // it returned, so b is already complete.
    EXPECT_TRUE(b.EachOnce());
    CompleteFenceInternal(after);
    EXPECT_TRUE(c.EachOnce());
    // Completing the open set ends it and waits for it; nothing is left open.
    CompleteFenceInternal(set);
    EXPECT_TRUE(set.IsEmpty());
    EXPECT_TRUE(IsFenceDone(set));
}

namespace
{
    // Each index waits until the test opens the gate, so a set stays unfinished
    // for as long as the test asks about it.
    struct GatedHits
    {
        std::atomic<bool> open{false};
        IndexHits hits;
    };

    void HitIndexOnceOpen(void* data, unsigned index)
    {
        GatedHits* g = static_cast<GatedHits*>(data);
        while (!g->open.load())
            std::this_thread::yield();
        HitIndex(&g->hits, index);
    }
}

// The background queue asks about and waits on an open set through its
// members too, never reading the set's record as one of its own groups.
TEST_F(JobFenceTest, BackgroundQueueWaitsOnAnOpenJobSetThroughItsMembers)
{
    // A second queue beside the global one. The set and its members belong to the global queue, so
    // this one is asked about work that it did not schedule.
    BackgroundJobQueue background(kMemThread);
    GatedHits gated;
    IndexHits second;
    JobFence set;
    BeginJobSet(set, 3);
    ScheduleJobForEachJobSetInternal(set, HitIndexOnceOpen, &gated, IndexHits::kCount, JobFence(), nullptr);
    // The gate is closed, so no index can have finished. The answer does not depend on timing.
    EXPECT_FALSE(background.IsJobDone(set));
    // Has to come before the wait: as long as the gate is closed the indices keep spinning, and
    // the wait would not end.
    gated.open = true;
    background.WaitForJob(set);
    EXPECT_TRUE(gated.hits.EachOnce());
    EXPECT_TRUE(background.IsJobDone(set));
    // Still open: a later member is waited for the same way.
    ScheduleJobForEachJobSetInternal(set, HitIndex, &second, IndexHits::kCount, JobFence(), nullptr);
    background.WaitForJob(set);
    EXPECT_TRUE(second.EachOnce());
    EXPECT_TRUE(background.IsJobDone(set));
    CompleteFenceInternal(set);
    // Completing the set emptied the fence, and this queue reads an empty fence as done too.
    EXPECT_TRUE(background.IsJobDone(set));
}

namespace
{
    struct Gate
    {
        // Counts runs only; nothing here holds a job back. The dispatcher does that in the tests
        // below.
        std::atomic<int> ran{0};
    };

    void MarkJob(void* data)
    {
        static_cast<Gate*>(data)->ran.fetch_add(1);
    }

    void MarkForEach(void* data, unsigned)
    {
        static_cast<Gate*>(data)->ran.fetch_add(1);
    }
}

TEST_F(JobFenceTest, DispatcherKicksWhenTheThresholdIsReached)
{
    Gate gate;
    // With a threshold of 4, three jobs stay pending and the fourth hands over all of them.
    JobBatchDispatcher dispatcher(kNormalJobPriority, 4);
    JobFence fences[4];
    for (int i = 0; i < 3; i++)
        dispatcher.ScheduleJobDependsInternal(fences[i], MarkJob, &gate, JobFence());
    EXPECT_EQ(3, dispatcher.GetPendingJobCount());
    // Gives the workers time to run a job that was handed over too early; without the pause, the 0
    // below would prove little.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(0, gate.ran.load());
    dispatcher.ScheduleJobDependsInternal(fences[3], MarkJob, &gate, JobFence());
    EXPECT_EQ(0, dispatcher.GetPendingJobCount());
    for (JobFence& fence : fences)
        CompleteFenceInternal(fence);
    EXPECT_EQ(4, gate.ran.load());
}

TEST_F(JobFenceTest, DispatchedJobAfterAnOpenSetStartsAfterItsMembers)
{
    IndexHits members;
    Gate gate;
    JobFence set;
    BeginJobSet(set, 1);
    ScheduleJobForEachJobSetInternal(set, HitIndex, &members, IndexHits::kCount, JobFence(), nullptr);
    JobFence after;
    {
        // Kicks manually by default, so the job stays here until the destructor hands it over at
        // the end of the block.
        JobBatchDispatcher dispatcher;
        dispatcher.ScheduleJobDependsInternal(after, MarkJob, &gate, set);
        // Checked while the dispatcher still holds its job: the wait for the set's members takes
        // place in the scheduling call, not at the kick.
        EXPECT_TRUE(members.EachOnce());
    }
    CompleteFenceInternal(after);
    EXPECT_EQ(1, gate.ran.load());
    // The set was waited on but is still open, so it has to be completed as well.
    CompleteFenceInternal(set);
    EXPECT_TRUE(set.IsEmpty());
}

TEST_F(JobFenceTest, ManualDispatcherKicksOnlyWhenToldOrDestroyed)
{
    Gate gate;
    JobFence a, b;
    {
        JobBatchDispatcher dispatcher;
        EXPECT_EQ(JobBatchDispatcher::kManualKick, dispatcher.GetKickThreshold());
        dispatcher.ScheduleJobForEachInternal(a, MarkForEach, &gate, 10, nullptr, JobFence());
        dispatcher.ScheduleJobDependsInternal(b, MarkJob, &gate, a);
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        EXPECT_EQ(0, gate.ran.load());
        // Pending jobs are counted by index, not by batch: 10 for the for-each and 1 for the job
        // after it.
        EXPECT_EQ(11, dispatcher.GetPendingJobCount());
        dispatcher.KickJobs();
        // Only b is completed, but it depends on a, so all 11 runs must have happened by the next
        // line.
        CompleteFenceInternal(b);
        EXPECT_EQ(11, gate.ran.load());

        JobFence zero;
        dispatcher.ScheduleJobForEachInternal(zero, MarkForEach, &gate, 0, nullptr, JobFence());
        // A for-each of 0 indices schedules nothing and leaves its fence empty.
        EXPECT_TRUE(zero.IsEmpty());
        // Fence a still holds its earlier group, which is finished because b waited for it. The
        // job is not kicked by hand; leaving the block does that and brings the total to 12.
        dispatcher.ScheduleJobDependsInternal(a, MarkJob, &gate, JobFence());
    }
    CompleteFenceInternal(a);
    EXPECT_EQ(12, gate.ran.load());
}

TEST_F(JobFenceTest, DispatcherThresholdPerWorker)
{
    JobBatchDispatcher dispatcher(kNormalJobPriority, JobBatchDispatcher::kKickPerWorker);
    EXPECT_EQ(3, dispatcher.GetKickThreshold());
}

TEST_F(JobFenceTest, WaitingOnAnUnkickedBatchRunsItHere)
{
    Gate gate;
    JobFence fence;
    JobBatchDispatcher dispatcher;
    dispatcher.ScheduleJobDependsInternal(fence, MarkJob, &gate, JobFence());
    // Nothing was kicked, so no worker knows of this job. The waiting thread has to run it itself,
    // or it would wait forever.
    CompleteFenceInternal(fence);
    EXPECT_EQ(1, gate.ran.load());
    dispatcher.KickJobs(); // the group is already done; the queue only recycles it
    JobFence after;
    ScheduleJobInternal(after, MarkJob, &gate);
    CompleteFenceInternal(after);
    // The total is 2, not 3: kicking the batch that was already done did not run its job again.
    EXPECT_EQ(2, gate.ran.load());
}

namespace
{
    // Reports a fixed number of processors, so the expected thread count is the same on every
    // machine.
    class FixedProcessorCount : public SystemInfoProvider
    {
    public:
        int GetProcessorCount() override { return 3; }
    };
}

TEST(JobSystem, CreateShutdownDestroyInOrder)
{
    FixedProcessorCount processors;
    SetSystemInfoProvider(&processors);
    JobSystem::CreateJobSystem();
    // The provider is a local object, so the global pointer to it is taken back as soon as the job
    // system has been created.
    SetSystemInfoProvider(nullptr);
    // One thread fewer than the processors reported: 3 gives 2.
    EXPECT_EQ(2u, JobSystem::GetJobQueueThreadCount());
    EXPECT_STREQ("Vorla Job System", GetJobQueue().GetName());
    ASSERT_NE(nullptr, GetBatchScheduler());
    EXPECT_EQ(JobBatchDispatcher::kManualKick, GetBatchScheduler()->GetKickThreshold());

    std::atomic<int> count{0};
    JobFence fence;
    ScheduleJobInternal(fence, IncrementJob, &count);
    CompleteFenceInternal(fence);
    EXPECT_EQ(1, count.load());

    // Work left in the global dispatcher when the threads are gone is dropped.
    JobFence late;
    // The global dispatcher kicks only by hand, so this job is still pending when the threads
    // stop.
    GetBatchScheduler()->ScheduleJobDependsInternal(late, IncrementJob, &count, JobFence());
    JobSystem::ShutdownJobThreads();
    JobSystem::DestroyJobSystem();
    EXPECT_EQ(1, count.load());
    EXPECT_EQ(0u, JobSystem::GetJobQueueThreadCount());
    // Without a queue there is nothing to run, and the call reports that with false.
    EXPECT_FALSE(JobSystem::ExecuteOneJobQueueJob());
    EXPECT_EQ(nullptr, GetBatchScheduler());
}

// Batches kicked once the queue has shut down are dropped unrun: their groups
// and job nodes go back to the pools (freed with them) and the fences read done.
TEST(JobBatchDispatcher, BatchesKickedAfterShutdownGoBackToThePools)
{
    BaseAllocator* allocator = GetMemoryManager().GetAllocator(kMemThread);
    // Pools filled by earlier tests are emptied first. Otherwise their blocks would be in the
    // starting count but gone after DestroyJobQueue, and the comparison at the end would fail.
    JobQueue::DestroyPools();
    const int before = allocator->GetNumberOfAllocations();
    CreateJobQueue("Test Jobs", "Test Worker", 2);
    std::atomic<int> count{0};
    Counts counts;
    {
        JobBatchDispatcher dispatcher;
        const ThreeBatches batches(dispatcher, count, counts);
        GetJobQueue().Shutdown(JobQueue::kShutdownImmediate);
        dispatcher.KickJobs();
        EXPECT_EQ(0, dispatcher.GetPendingJobCount());
        // Done means here that nothing is left to wait for. The counters below show that none of
        // the three batches ran.
        EXPECT_TRUE(IsFenceDone(batches.first));
        EXPECT_TRUE(IsFenceDone(batches.forEach));
        EXPECT_TRUE(IsFenceDone(batches.last));
    }
    DestroyJobQueue();
    EXPECT_EQ(0, count.load());
    EXPECT_EQ(0, counts.jobs.load());
    EXPECT_EQ(0, counts.combines.load());
    EXPECT_EQ(before, allocator->GetNumberOfAllocations());
}

// Fences kept past DestroyJobQueue point at group records freed with the
// pools: they read done and complete at once without reading them.
TEST(JobFence, FencesKeptPastDestroyJobQueueReadDone)
{
    std::atomic<int> count{0};
    CreateJobQueue("Test Jobs", "Test Worker", 2);
    JobFence done;
    ScheduleJobInternal(done, IncrementJob, &count);
    // The fence is deliberately not cleared, so it still points at its group record when the queue
    // is destroyed below.
    SyncFenceNoClear(done);
    JobFence forEach;
    Counts counts;
    // Depends on a fence that is already done but not empty, which must not hold the for-each
    // back.
    ScheduleJobForEachDependsInternal(forEach, CountJob, &counts, 4, done, CountCombine);
    SyncFenceNoClear(forEach);
    DestroyJobQueue();

    EXPECT_TRUE(IsFenceDone(done));
    EXPECT_TRUE(IsFenceDone(forEach));
    SyncFenceNoClear(done);
    CompleteFenceInternal(forEach);
    CompleteFenceInternal(done);
    EXPECT_TRUE(forEach.IsEmpty());
    EXPECT_TRUE(done.IsEmpty());
    // The same counts as before the queue was destroyed: completing the old fences ran nothing a
    // second time.
    EXPECT_EQ(1, count.load());
    EXPECT_EQ(4, counts.jobs.load());
    EXPECT_EQ(1, counts.combines.load());
}

// A dispatcher that outlives the queue still gives its unkicked batches
// back, though the pools went with the queue: its groups and job nodes are
// freed and nothing runs. One case has a batch a waiter already ran.
TEST(JobBatchDispatcher, BatchesLeftPastDestroyJobQueueAreFreed)
{
    struct Case
    {
        const char* name;
        // Waits for the first batch before the queue goes, so the dispatcher is left with one
        // finished group among its unkicked ones.
        bool runFirstHere;
        // Kicks by hand after the queue is gone, so the destructor afterwards has nothing left to
        // give back.
        bool kickBeforeDestructor;
    };
    const Case cases[] = {
        {"destructor only", false, false},
        {"kicked, then destroyed", false, true},
        {"first batch run by a waiter", true, false},
    };
    BaseAllocator* allocator = GetMemoryManager().GetAllocator(kMemThread);
    for (const Case& c : cases)
    {
        // Each case starts from empty pools and its own allocation count, so what one case leaves
        // behind cannot hide in the next.
        JobQueue::DestroyPools();
        const int before = allocator->GetNumberOfAllocations();
        CreateJobQueue("Test Jobs", "Test Worker", 2);
        std::atomic<int> count{0};
        Counts counts;
        {
            JobBatchDispatcher dispatcher;
            const ThreeBatches batches(dispatcher, count, counts);
            if (c.runFirstHere)
                SyncFenceNoClear(batches.first);
            // Destroyed inside the block on purpose: the dispatcher still holds its batches and
            // has to deal with them without a queue.
            DestroyJobQueue();
            EXPECT_TRUE(IsFenceDone(batches.first)) << c.name;
            EXPECT_TRUE(IsFenceDone(batches.forEach)) << c.name;
            EXPECT_TRUE(IsFenceDone(batches.last)) << c.name;
            if (c.kickBeforeDestructor)
            {
                dispatcher.KickJobs();
                EXPECT_EQ(0, dispatcher.GetPendingJobCount()) << c.name;
            }
        }
        // The last batch would raise this counter too, so 1 instead of 2 shows that only the batch
        // the waiter ran was executed.
        EXPECT_EQ(c.runFirstHere ? 1 : 0, count.load()) << c.name;
        EXPECT_EQ(0, counts.jobs.load()) << c.name;
        EXPECT_EQ(0, counts.combines.load()) << c.name;
        // Checked after the dispatcher's destructor. A group or job node it had not given back
        // would leave the count above its starting value.
        EXPECT_EQ(before, allocator->GetNumberOfAllocations()) << c.name;
    }
}
