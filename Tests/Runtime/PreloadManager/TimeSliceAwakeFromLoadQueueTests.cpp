/*
 * Tests the queue that wakes loaded objects in time slices, with hooks in place of the real
 * integration mutex, integration function and upload fence check. Tests write records straight
 * into the queue's two rings, run integration steps with a budget in milliseconds, and compare the
 * order of the recorded instance IDs. A step returns true once nothing is left to do. The last
 * test fills the queue through the load progress callback instead.
 */
#include "Runtime/PreloadManager/TimeSliceAwakeFromLoadQueue.h"

#include "Runtime/Serialize/LoadProgress.h"
#include "Runtime/Threads/Mutex.h"
#include "Tests/Runtime/GameCode/PlayerObjectTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace
{
Mutex s_TestMutex;
int s_MutexRequests = 0;
std::vector<int32_t> s_Integrated;
bool s_FenceCompleted = true;

// Counts the requests, so a test can show that an empty queue does not even ask for the mutex.
Mutex* TestMutex()
{
    ++s_MutexRequests;
    return &s_TestMutex;
}

// The hook receives the integration mutex locked and has to unlock it. Without the Unlock the
// mutex would stay held after the record is integrated.
void RecordIntegration(int32_t instanceID, Mutex& mutex)
{
    s_Integrated.push_back(instanceID);
    mutex.Unlock();
}

bool FenceCompleted(const AsyncFence&) { return s_FenceCompleted; }

class TimeSliceQueueTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        s_MutexRequests = 0;
        s_Integrated.clear();
        s_FenceCompleted = true;
        SetTimeSliceIntegrationHooks({&TestMutex, &RecordIntegration});
        SetAsyncUploadHooks({nullptr, &FenceCompleted, nullptr});
    }
    void TearDown() override
    {
        // Puts empty hooks back, so later tests do not call into this file's functions and
        // counters.
        SetTimeSliceIntegrationHooks({});
        SetAsyncUploadHooks({});
    }

    void AddSync(int32_t id)
    {
        RingbufferTemplates::WriteValueToRingBuffer(queue.GetSyncRing(), TimeSliceAwakeFromLoadQueue::SyncCommand{id});
    }
    void AddAsync(int32_t id)
    {
        int dummy;
        TimeSliceAwakeFromLoadQueue::AsyncInstance record{{&dummy, 7}, id};
        RingbufferTemplates::WriteValueToRingBuffer(queue.GetAsyncRing(), record);
    }

    TimeSliceAwakeFromLoadQueue queue;
};
}

TEST_F(TimeSliceQueueTest, EmptyQueueIsDoneWithoutTakingTheLock)
{
    EXPECT_TRUE(queue.IntegrateTimeSliced(4));
    EXPECT_TRUE(queue.IntegrateTimeSliced(0));
    EXPECT_EQ(0, s_MutexRequests);
}

TEST_F(TimeSliceQueueTest, AsyncRecordsFirstThenSyncRecords)
{
    // The sync records are queued first on purpose: the result 20, 10, 12 shows that the async
    // ring goes first whatever the order of queueing.
    AddSync(10);
    AddSync(12);
    AddAsync(20);
    EXPECT_TRUE(queue.IntegrateTimeSliced(1000));
    EXPECT_EQ((std::vector<int32_t>{20, 10, 12}), s_Integrated);
}

TEST_F(TimeSliceQueueTest, UncompletedFenceStopsTheStepBeforeTheSyncRing)
{
    AddAsync(20);
    AddSync(10);
    s_FenceCompleted = false;
    // A record whose fence is not completed ends the step, and the sync record behind it waits too
    // even though it is ready. That keeps the order 20, 10 once the fence completes.
    EXPECT_FALSE(queue.IntegrateTimeSliced(1000));
    EXPECT_TRUE(s_Integrated.empty());
    s_FenceCompleted = true;
    EXPECT_TRUE(queue.IntegrateTimeSliced(1000));
    EXPECT_EQ((std::vector<int32_t>{20, 10}), s_Integrated);
}

TEST_F(TimeSliceQueueTest, ZeroBudgetIntegratesNothing)
{
    AddSync(10);
    // With work queued, a zero budget returns false; the empty queue above returns true for the
    // same budget.
    EXPECT_FALSE(queue.IntegrateTimeSliced(0));
    EXPECT_TRUE(s_Integrated.empty());
}

TEST_F(TimeSliceQueueTest, HeldIntegrationMutexMakesTheStepReturnFalse)
{
    AddSync(10);
    std::atomic<bool> locked{false}, release{false};
    // The mutex is held by another thread while the step runs. The step must give up at once:
    // release is set only after it returns, so a step that waited for the mutex would hang the
    // test.
    std::thread holder([&] {
        s_TestMutex.Lock();
        locked = true;
        while (!release)
            std::this_thread::yield();
        s_TestMutex.Unlock();
    });
    while (!locked)
        std::this_thread::yield();
    EXPECT_FALSE(queue.IntegrateTimeSliced(1000));
    EXPECT_TRUE(s_Integrated.empty());
    release = true;
    holder.join();
    EXPECT_TRUE(queue.IntegrateTimeSliced(1000));
    EXPECT_EQ((std::vector<int32_t>{10}), s_Integrated);
}

TEST(TimeSliceTypes, UnknownTypesAreNotTimeSliced)
{
    EXPECT_FALSE(IsTimeSlicableAssetAndHasNoDependencies(nullptr));
    EXPECT_FALSE(IsTimeslicableSceneAsset(nullptr));
}

TEST_F(TimeSliceQueueTest, ProgressCallbackQueuesOnlyTimeSlicedAssets)
{
    EnsurePlayerObjectClasses();
    Object* texture = Object::Produce(TypeOf<Texture2DStandInTag>(), TypeOf<Texture2DStandInTag>(), 0, kMemBaseObject,
                                      kCreateObjectDefault);
    Object* plain = NewPlayerTestObject<TestAsset>();
    EXPECT_TRUE(IsTimeSlicableAssetAndHasNoDependencies(texture->GetType()));
    EXPECT_TRUE(IsTimeslicableSceneAsset(texture->GetType()));
    EXPECT_FALSE(IsTimeslicableSceneAsset(plain->GetType()));

    std::atomic<float> progress{0.0f};
    // Four expected items share a range up to 0.9, so each adds 0.225: two give 0.45 and four give
    // 0.9. The fifth item below must not push the value past 0.9.
    LoadProgress load(&progress, 0.9f, 4.0f);
    load.AddCallback(&AddToTimeSliceAwakeFromLoadQueueProgressCallback, &queue);
    load.ItemProcessed(*texture);
    load.ItemProcessed(*plain);
    EXPECT_FLOAT_EQ(0.45f, progress.load());
    load.ItemProcessed(*plain);
    load.ItemProcessed(*plain);
    load.ItemProcessed(*plain);
    EXPECT_FLOAT_EQ(0.9f, progress.load());

    // One sync record is a 4-byte instance ID, so 4 used bytes mean that the texture was queued
    // and the plain asset was not.
    EXPECT_EQ(4u, queue.GetSyncRing().GetUsedBytes());
    EXPECT_TRUE(queue.GetAsyncRing().IsEmpty());
    EXPECT_TRUE(queue.IntegrateTimeSliced(1000));
    EXPECT_EQ((std::vector<int32_t>{texture->GetInstanceID()}), s_Integrated);

    std::atomic<float> none{0.5f};
    // With an expected total of 0 there is no share to compute. The first processed item sets the
    // progress to 1.0, not to the 0.9 limit.
    LoadProgress empty(&none, 0.9f, 0.0f);
    empty.ItemProcessed(*plain);
    EXPECT_FLOAT_EQ(1.0f, none.load());
    DestroySingleObject(texture);
    DestroySingleObject(plain);
}
