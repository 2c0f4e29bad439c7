/*
 * Queues calls with CallDelayed and drives the manager by hand to see when and in which order they
 * run. Update takes a mask of modes and runs the queued calls that match it and are due. The
 * fixture puts the call manager and a time manager into the manager context, so tests decide the
 * time and the frame count themselves. Callbacks append their user data to a shared log, and
 * comparing that log shows order, repeats, cancellation and clean-up. Time starts at 10.0 in each
 * test.
 */
#include "Runtime/Misc/DelayedCallManager.h"

#include "Runtime/BaseClasses/BatchDelete.h"
#include "Runtime/Misc/TimeManager.h"
#include "Tests/Runtime/GameCode/PlayerObjectTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
std::vector<std::string> s_Log;

// Returning 1 from a one-shot call makes the manager run its clean-up callback afterwards.
CallObjectState Record(Object*, void* userData)
{
    s_Log.push_back(static_cast<const char*>(userData));
    return 1;
}

// Returning 0 means no clean-up follows the run: the cancel test logs "other b" without a "cleanup
// b".
CallObjectState OtherRecord(Object*, void* userData)
{
    s_Log.push_back(std::string("other ") + static_cast<const char*>(userData));
    return 0;
}

// A clean-up gets the user data but no object, so it can still run when the object has been
// destroyed.
CallObjectState RecordCleanup(void* userData)
{
    s_Log.push_back(std::string("cleanup ") + static_cast<const char*>(userData));
    return 0;
}

class DelayedCallTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsurePlayerObjectClasses();
        s_Log.clear();
        m_TimeManager = NewPlayerTestObject<TimeManager>();
        m_TimeManager->Reset();
        m_Calls = NewPlayerTestObject<DelayedCallManager>();
        // CallDelayed takes no manager argument, so the context must lead to these instances
        // before a test schedules anything.
        SetManagerPtrInContext(kTimeManager, m_TimeManager);
        SetManagerPtrInContext(kDelayedCallManager, m_Calls);
        m_Object = NewPlayerTestObject<TestPlayerObject>();
        SetTime(10.0);
    }
    void TearDown() override
    {
        // Clearing runs clean-ups and may run calls on live objects, so it comes while the object
        // and both managers still exist. The context pointers are reset before the managers they
        // name are destroyed.
        m_Calls->ClearAll();
        if (m_Object != nullptr)
            DestroySingleObject(m_Object);
        SetManagerPtrInContext(kDelayedCallManager, nullptr);
        SetManagerPtrInContext(kTimeManager, nullptr);
        DestroySingleObject(m_Calls);
        DestroySingleObject(m_TimeManager);
    }

    void SetTime(double t)
    {
        // All three clocks normally agree, so a call's mode has no effect on its due time unless a
        // test sets them apart.
        m_TimeManager->frameClock.curTime = m_TimeManager->fixedClock.curTime = m_TimeManager->activeClock.curTime = t;
    }
    // One frame: frame count up, then the per-frame pass.
    void NextFrame(double t, int mask = DelayedCallManager::kDelayedFrame)
    {
        ++m_TimeManager->frameCount;
        SetTime(t);
        m_Calls->Update(mask);
    }

    TimeManager* m_TimeManager = nullptr;
    DelayedCallManager* m_Calls = nullptr;
    Object* m_Object = nullptr;
};

typedef std::vector<std::string> Log;
const int kFrameMode = DelayedCallManager::kDelayedFrame;
} // namespace

TEST_F(DelayedCallTest, SameTimeRunsInSchedulingOrderAndModesSelectPasses)
{
    CallDelayed(&Record, m_Object, 0.0f, (void*)"a", 0.0f, nullptr, kFrameMode);
    // Due at the same moment as its neighbours, but its mode is not in the frame pass, so it stays
    // queued.
    CallDelayed(&Record, m_Object, 0.0f, (void*)"fixed", 0.0f, nullptr, DelayedCallManager::kDelayedFixedStep);
    CallDelayed(&Record, m_Object, 0.0f, (void*)"b", 0.0f, nullptr, kFrameMode);
    CallDelayed(&Record, m_Object, -1.0f, (void*)"eof", 0.0f, nullptr, DelayedCallManager::kDelayedEndOfFrame);
    CallDelayed(&Record, m_Object, 1.0f, (void*)"later", 0.0f, nullptr, kFrameMode);
    m_Calls->Update(kFrameMode);
    EXPECT_EQ(s_Log, (Log{"a", "b"}));
    m_Calls->Update(DelayedCallManager::kDelayedEndOfFrame);
    m_Calls->Update(DelayedCallManager::kDelayedFixedStep);
    EXPECT_EQ(s_Log, (Log{"a", "b", "eof", "fixed"}));
    // "later" is due at 11.0 and runs in a pass at exactly 11.0, so a due time equal to the
    // current time counts as reached.
    NextFrame(11.0);
    EXPECT_EQ(s_Log.back(), "later");
    EXPECT_EQ(m_Calls->GetCallCount(), 0u);
}

TEST_F(DelayedCallTest, CallScheduledDuringUpdateWaitsForNextPass)
{
    CallDelayed(
        [](Object* object, void*) -> CallObjectState {
            s_Log.push_back("outer");
            // The inner call is due at once, yet a call added during a pass must wait for the next
            // one. Otherwise a callback that reschedules itself without delay could keep a pass
            // from ending.
            CallDelayed(&Record, object, 0.0f, (void*)"inner", 0.0f, nullptr, kFrameMode);
            return 0;
        },
        m_Object, 0.0f, nullptr, 0.0f, nullptr, kFrameMode);
    m_Calls->Update(kFrameMode);
    EXPECT_EQ(s_Log, (Log{"outer"}));
    m_Calls->Update(kFrameMode);
    EXPECT_EQ(s_Log, (Log{"outer", "inner"}));
}

TEST_F(DelayedCallTest, NotBeforeNextFrame)
{
    const int mode = DelayedCallManager::kDelayedFrame | DelayedCallManager::kDelayedNotBeforeNextFrame;
    CallDelayed(&Record, m_Object, 0.0f, (void*)"wait", 0.0f, nullptr, mode);
    m_Calls->Update(kFrameMode);
    m_Calls->Update(kFrameMode);
    EXPECT_TRUE(s_Log.empty());
    // Time stays at 10.0 and the frame count alone goes up, so it is the frame number that held
    // the call back.
    NextFrame(10.0);
    EXPECT_EQ(s_Log, (Log{"wait"}));
}

TEST_F(DelayedCallTest, RepeatingCallCatchesUp)
{
    CallDelayed(&Record, m_Object, 0.0f, (void*)"tick", 0.1f, &RecordCleanup, kFrameMode);
    NextFrame(10.35);
    EXPECT_EQ(s_Log, (Log{"tick", "tick", "tick", "tick"})); // 10.0, 10.1, 10.2, 10.3
    NextFrame(10.45);
    // Just the run due at 10.4 falls into this step. The next one is still queued, and no clean-up
    // is logged although Record returns 1.
    EXPECT_EQ(s_Log.size(), 5u);
    EXPECT_EQ(m_Calls->GetCallCount(), 1u);
}

TEST_F(DelayedCallTest, RepeatingCallWithoutProgressRunsOncePerUpdate)
{
    // A negative interval never moves the due time past the current time, so catching up would not
    // end. The call runs once per pass and stays queued.
    CallDelayed(&Record, m_Object, 0.0f, (void*)"tick", -0.5f, nullptr, kFrameMode);
    m_Calls->Update(kFrameMode);
    m_Calls->Update(kFrameMode);
    EXPECT_EQ(s_Log, (Log{"tick", "tick"}));
}

TEST_F(DelayedCallTest, DestroyedObjectOnlyRunsCleanup)
{
    Object* other = NewPlayerTestObject<TestPlayerObject>();
    CallDelayed(&Record, other, 0.0f, (void*)"gone", 0.0f, &RecordCleanup, kFrameMode);
    CallDelayed(&Record, m_Object, 0.0f, (void*)"alive", 0.0f, &RecordCleanup, kFrameMode);
    // Destroyed while its call is still queued, so the pass must skip Record and just hand the
    // user data to the clean-up.
    DestroySingleObject(other);
    m_Calls->Update(kFrameMode);
    // A one-shot that returns 1 runs its clean-up too.
    EXPECT_EQ(s_Log, (Log{"cleanup gone", "alive", "cleanup alive"}));
}

TEST_F(DelayedCallTest, CancelByObjectAndFunction)
{
    Object* other = NewPlayerTestObject<TestPlayerObject>();
    CallDelayed(&Record, m_Object, 0.0f, (void*)"a", 0.0f, &RecordCleanup, kFrameMode);
    CallDelayed(&OtherRecord, m_Object, 0.0f, (void*)"b", 0.0f, &RecordCleanup, kFrameMode);
    CallDelayed(&Record, other, 0.0f, (void*)"c", 0.0f, nullptr, kFrameMode);
    CallDelayed(&Record, m_Object, 0.0f, (void*)"d", 0.0f, &RecordCleanup, kFrameMode);

    // The predicate picks one of the object's calls of that function.
    m_Calls->CancelCallDelayed(
        m_Object, &Record, [](void* userData, void* cancelData) { return userData == cancelData; }, (void*)"d");
    // Call "a" shares the object and the function but stays, as the predicate rejects its user
    // data. Cancelling runs the clean-up at once, without waiting for a pass.
    EXPECT_EQ(s_Log, (Log{"cleanup d"}));
    m_Calls->CancelCallDelayed(m_Object, &Record);
    EXPECT_EQ(s_Log, (Log{"cleanup d", "cleanup a"}));
    m_Calls->Update(kFrameMode);
    // "b" has another function and "c" another object, so neither was cancelled.
    EXPECT_EQ(s_Log, (Log{"cleanup d", "cleanup a", "other b", "c"}));

    CallDelayed(&Record, m_Object, 0.0f, (void*)"e", 0.0f, &RecordCleanup, kFrameMode);
    CallDelayed(&OtherRecord, m_Object, 0.0f, (void*)"f", 0.0f, &RecordCleanup, kFrameMode);
    s_Log.clear();
    m_Calls->CancelCallDelayed2(m_Object, &Record, &OtherRecord);
    EXPECT_EQ(s_Log, (Log{"cleanup e", "cleanup f"}));
    EXPECT_EQ(m_Calls->GetCallCount(), 0u);
    DestroySingleObject(other);
}

TEST_F(DelayedCallTest, CancellingTheNextCallDuringUpdateIsSafe)
{
    // A lambda passed as a plain function pointer cannot capture, so the object reaches it through
    // a static.
    static Object* s_Object;
    s_Object = m_Object;
    CallDelayed(
        [](Object*, void*) -> CallObjectState {
            s_Log.push_back("first");
            // Removes the call right after the running one. An iterator to that call kept across
            // the callback would dangle; the pass has to go on with "third".
            GetDelayedCallManager().CancelCallDelayed(s_Object, &OtherRecord);
            return 0;
        },
        m_Object, 0.0f, nullptr, 0.0f, nullptr, kFrameMode);
    CallDelayed(&OtherRecord, m_Object, 0.0f, (void*)"second", 0.0f, &RecordCleanup, kFrameMode);
    CallDelayed(&Record, m_Object, 0.0f, (void*)"third", 0.0f, nullptr, kFrameMode);
    m_Calls->Update(kFrameMode);
    EXPECT_EQ(s_Log, (Log{"first", "cleanup second", "third"}));
}

TEST_F(DelayedCallTest, ClearAllRunsRunOnClearCallsOfLiveObjects)
{
    const int32_t delayedID = m_Object->GetInstanceID();
    Object* dead = NewPlayerTestObject<TestPlayerObject>();
    // Marked to run on clear, but its object is destroyed before that, so just the clean-up is
    // left to do.
    CallDelayed(&Record, dead, 0.0f, (void*)"dead", 0.0f, &RecordCleanup,
                kFrameMode | DelayedCallManager::kDelayedRunOnClear);
    DestroySingleObject(dead);
    // Due at 15.0, yet ClearAll carries it out early, because a delayed destruction must not be
    // lost.
    DestroyObjectDelayed(m_Object, 5.0f);
    CallDelayed(&Record, m_Object, 0.0f, (void*)"plain", 0.0f, &RecordCleanup, kFrameMode);
    m_Calls->ClearAll();
    EXPECT_EQ(nullptr, Object::IDToPointer(delayedID));
    // The object is already gone, and null tells TearDown not to destroy it again.
    m_Object = nullptr;
    EXPECT_EQ(s_Log, (Log{"cleanup dead", "cleanup plain"}));
    EXPECT_EQ(m_Calls->GetCallCount(), 0u);
}

TEST_F(DelayedCallTest, DueTimeUsesTheModesClock)
{
    // Each mode takes its due time from its own clock: fixed step 5 + 1 = 6, frame 7 + 1 = 8, end
    // of frame 9 + 1 = 10. With fixed step and frame combined the fixed clock wins, giving 6.
    m_TimeManager->fixedClock.curTime = 5.0;
    m_TimeManager->frameClock.curTime = 7.0;
    m_TimeManager->activeClock.curTime = 9.0;
    CallDelayed(&Record, m_Object, 1.0f, (void*)"fixed", 0.0f, nullptr, DelayedCallManager::kDelayedFixedStep);
    CallDelayed(&Record, m_Object, 1.0f, (void*)"both", 0.0f, nullptr,
                DelayedCallManager::kDelayedFixedStep | DelayedCallManager::kDelayedFrame);
    CallDelayed(&Record, m_Object, 1.0f, (void*)"frame", 0.0f, nullptr, kFrameMode);
    CallDelayed(&Record, m_Object, 1.0f, (void*)"active", 0.0f, nullptr, DelayedCallManager::kDelayedEndOfFrame);
    // The mask covers the modes used here, so the due time alone decides what runs.
    const int all = 0x7F;
    // Passes compare due times with the active clock. The fixed clock is still at 5, and the calls
    // due at 6 run all the same.
    m_TimeManager->activeClock.curTime = 6.0;
    m_Calls->Update(all);
    EXPECT_EQ(s_Log, (Log{"fixed", "both"}));
    m_TimeManager->activeClock.curTime = 8.0;
    m_Calls->Update(all);
    EXPECT_EQ(s_Log, (Log{"fixed", "both", "frame"}));
    m_TimeManager->activeClock.curTime = 10.0;
    m_Calls->Update(all);
    EXPECT_EQ(s_Log, (Log{"fixed", "both", "frame", "active"}));
}

TEST_F(DelayedCallTest, DelayedDestructionTakesTheWholeHierarchyDownTheHighLevelWay)
{
    InitializeBatchDelete();
    GameObject* root = NewRecordedHierarchy();
    const int32_t rootID = root->GetInstanceID();
    // Both IDs are taken while the tree exists, since later checks cannot go through dead
    // pointers.
    const int32_t childID = root->QueryComponent<Transform>()->GetChild(0).GetGameObject().GetInstanceID();
    // Cleared after the tree is built, so that the log holds nothing but the destruction.
    g_ComponentLog.clear();
    StartRecordingDeletions();

    DestroyObjectDelayed(root, 0.5f);
    // Due at 10.5 while the time is still 10.0, so this pass must leave the tree alone.
    m_Calls->Update(kFrameMode);
    EXPECT_EQ(root, Object::IDToPointer(rootID));
    SetTime(10.5);
    m_Calls->Update(kFrameMode);
    EXPECT_EQ(nullptr, Object::IDToPointer(rootID));
    EXPECT_EQ(nullptr, Object::IDToPointer(childID));
    EXPECT_EQ(kRecordedHierarchyDestructionLog, g_ComponentLog);
    EXPECT_EQ(kRecordedHierarchyDeletions, StopRecordingDeletions());
    CleanupBatchDelete();
}
