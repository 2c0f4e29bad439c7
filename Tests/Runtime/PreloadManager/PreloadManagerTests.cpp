/*
 * Drives the preload manager with a scripted operation whose delays, activation permission and
 * scheduling flags each test sets. An operation is performed on the preload thread and then
 * integrated by the update or wait calls made on the test thread, and both steps add to a shared
 * event log. The tests check order, progress and completion from that log and from the operation's
 * state. Each test keeps its own reference to an operation and releases it after the last check.
 */
#include "Runtime/PreloadManager/PreloadManager.h"

#include "Runtime/PreloadManager/PreloadManagerOperation.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{
// Guards the event log, because Perform adds to it from the preload thread while the test thread
// integrates and reads.
std::mutex s_EventsMutex;
std::vector<std::string> s_Events;

void Event(const std::string& e)
{
    std::lock_guard<std::mutex> lock(s_EventsMutex);
    s_Events.push_back(e);
}

// Returns a copy made under the lock, so a caller can walk through it while another thread adds
// events.
std::vector<std::string> Events()
{
    std::lock_guard<std::mutex> lock(s_EventsMutex);
    return s_Events;
}

class TestOperation : public PreloadManagerOperation
{
public:
    explicit TestOperation(const char* name) : PreloadManagerOperation(kMemTempAlloc), m_Name(name) {}

    void Perform() override
    {
        // Set before the delay, so a test can wait until Perform has begun and then act while it
        // is still running.
        started = true;
        if (performMilliseconds > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(performMilliseconds));
        // Perform leaves the progress at 0.9 and integration raises it to 1.0, so the value tells
        // which of the two steps ran last.
        m_Progress = 0.9f;
        Event(m_Name + ".Perform");
    }
    void IntegrateMainThread() override
    {
        if (integrateMilliseconds > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(integrateMilliseconds));
        m_Progress = 1.0f;
        Event(m_Name + ".Integrate");
    }
    bool GetAllowSceneActivation() override { return allowActivation; }
    void SetAllowSceneActivation(bool allow) override { allowActivation = allow; }
    bool MustCompleteNextFrame() override { return mustComplete; }
    bool GetAllowParallelExecution() override { return allowParallel; }

    // These two are atomic because one thread may change them while another reads them. The plain
    // fields below are set before the operation is queued and not changed afterwards.
    std::atomic<bool> started{false};
    std::atomic<bool> allowActivation{true};
    bool mustComplete = false;
    bool allowParallel = true;
    int performMilliseconds = 0;
    int integrateMilliseconds = 0;

private:
    std::string m_Name;
};

TestOperation* MakeOperation(const char* name)
{
    return VORLA_NEW(TestOperation, kMemTempAlloc)(name);
}

// Plays the part of the frame loop: one update, then a pause of at least 1 ms that gives the
// preload thread time to work. After maxFrames it returns without reporting anything, so the
// caller has to check the condition itself.
void RunFramesUntil(PreloadManager& manager, const std::function<bool()>& done, int maxFrames = 2000)
{
    for (int i = 0; i < maxFrames && !done(); ++i)
    {
        manager.UpdatePreloading();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

int s_CleanupCalls = 0;
int s_CallbackCalls = 0;
CallObjectState CountCallback(Object*, void*) { ++s_CallbackCalls; return 0; }
CallObjectState CountCleanup(void*) { ++s_CleanupCalls; return 0; }

class PreloadManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The log and the counters are shared by all tests of this fixture, so each test starts by
        // clearing them.
        std::lock_guard<std::mutex> lock(s_EventsMutex);
        s_Events.clear();
        s_CleanupCalls = 0;
        s_CallbackCalls = 0;
    }
};
}

TEST_F(PreloadManagerTest, HighestPriorityFirstThenQueueOrder)
{
    PreloadManager manager;
    TestOperation* a = MakeOperation("a");
    TestOperation* b = MakeOperation("b");
    TestOperation* c = MakeOperation("c");
    TestOperation* d = MakeOperation("d");
    // b and d get priority 5 while a and c keep the default. Higher priority goes first and equal
    // priorities keep their queue order, which turns a, b, c, d into b, d, a, c.
    b->SetPriority(5);
    d->SetPriority(5);
    for (TestOperation* op : {a, b, c, d})
        manager.AddToQueue(op);
    EXPECT_TRUE(manager.IsLoadingOrQueued());
    manager.WaitForAllAsyncOperationsToComplete();
    std::vector<std::string> performs;
    for (const std::string& e : Events())
        if (e.find(".Perform") != std::string::npos)
            performs.push_back(e);
    EXPECT_EQ((std::vector<std::string>{"b.Perform", "d.Perform", "a.Perform", "c.Perform"}), performs);
    for (TestOperation* op : {a, b, c, d})
    {
        EXPECT_TRUE(op->IsDone());
        EXPECT_FLOAT_EQ(1.0f, op->GetProgress());
        // One reference left means that the manager has dropped its own, so the Release below
        // gives up the last one.
        EXPECT_EQ(1, op->GetRefCount());
        op->Release();
    }
    EXPECT_FALSE(manager.IsLoadingOrQueued());
}

TEST_F(PreloadManagerTest, HeldActivationKeepsProgressAndBlocksLaterOperations)
{
    PreloadManager manager;
    TestOperation* held = MakeOperation("held");
    TestOperation* next = MakeOperation("next");
    held->allowActivation = false;
    manager.AddToQueue(held);
    manager.AddToQueue(next);
    // The second operation still reaches kPerformed while the first is held: holding activation
    // blocks integration, not the performing of later operations.
    RunFramesUntil(manager, [&] { return next->GetState() == PreloadManagerOperation::kPerformed; });
    // Twenty more updates give the manager every chance to integrate. Both operations must still
    // wait, with the held one at the front of the queue.
    for (int i = 0; i < 20; ++i)
        manager.UpdatePreloading();
    EXPECT_EQ(PreloadManagerOperation::kPerformed, held->GetState());
    EXPECT_FLOAT_EQ(0.9f, held->GetProgress());
    EXPECT_FALSE(next->IsDone());
    EXPECT_EQ(held, manager.PeekIntegrateQueue());

    held->SetAllowSceneActivation(true);
    RunFramesUntil(manager, [&] { return next->IsDone(); });
    EXPECT_TRUE(held->IsDone());
    EXPECT_TRUE(next->IsDone());
    EXPECT_FLOAT_EQ(1.0f, held->GetProgress());
    held->Release();
    next->Release();
}

TEST_F(PreloadManagerTest, SynchronousWaitCompletesHeldActivation)
{
    PreloadManager manager;
    TestOperation* held = MakeOperation("held");
    held->allowActivation = false;
    manager.AddToQueue(held);
    // A synchronous wait has to finish even though activation is never allowed here; if it
    // respected the hold, this call would not return.
    manager.WaitForAllAsyncOperationsToComplete();
    EXPECT_TRUE(held->IsDone());
    held->Release();
}

TEST_F(PreloadManagerTest, MustCompleteNextFrameBlocksTheNextUpdate)
{
    PreloadManager manager;
    TestOperation* op = MakeOperation("now");
    op->mustComplete = true;
    // Performing takes at least 30 ms, so the operation can be done after one update only if that
    // update waits for the preload thread.
    op->performMilliseconds = 30;
    manager.AddToQueue(op);
    manager.UpdatePreloading();
    EXPECT_TRUE(op->IsDone());
    EXPECT_FALSE(manager.IsLoadingOrQueued());
    op->Release();
}

// Idle frames read the queues' sizes without the lock: an operation queued
// from another thread after them is still loaded, and one that must complete
// still blocks the next frame.
TEST_F(PreloadManagerTest, OperationsQueuedFromAnotherThreadAfterIdleFramesAreLoaded)
{
    struct Case
    {
        const char* name;
        bool mustComplete;
    };
    const Case cases[] = {{"later", false}, {"now", true}, {"again", false}};
    PreloadManager manager;
    for (const Case& c : cases)
    {
        for (int i = 0; i < 3; ++i)
            manager.UpdatePreloading();
        ASSERT_FALSE(manager.IsLoadingOrQueued()) << c.name;
        TestOperation* op = MakeOperation(c.name);
        op->mustComplete = c.mustComplete;
        // Joining at once means that the operation is already queued when the next update runs,
        // although another thread queued it.
        std::thread([&manager, op] { manager.AddToQueue(op); }).join();
        if (c.mustComplete)
            manager.UpdatePreloading();
        else
            RunFramesUntil(manager, [op] { return op->IsDone(); });
        EXPECT_TRUE(op->IsDone()) << c.name;
        const std::vector<std::string> events = Events();
        // The log grows over all three cases, so only its last entry belongs to the current one.
        // The empty check keeps back() from being called on an empty vector.
        EXPECT_EQ(std::string(c.name) + ".Integrate", events.empty() ? std::string() : events.back());
        EXPECT_FALSE(manager.IsLoadingOrQueued()) << c.name;
        op->Release();
    }
}

TEST_F(PreloadManagerTest, StopFinishesStartedWorkAndCleansUpUnstarted)
{
    PreloadManager manager;
    TestOperation* started = MakeOperation("started");
    TestOperation* waiting = MakeOperation("waiting");
    // Activation stays disallowed, so the started operation can only finish if Stop integrates it
    // regardless of the hold.
    started->allowActivation = false;
    started->performMilliseconds = 50;
    started->SetPriority(1);
    // Two counters tell the outcomes apart: an operation that is dropped must run its cleanup
    // function once and its completion callback not at all.
    waiting->SetCoroutineCallback(&CountCallback, nullptr, nullptr, &CountCleanup);
    manager.AddToQueue(started);
    manager.AddToQueue(waiting);
    // Priority 1 puts the started operation ahead of the waiting one. The loop then waits until
    // its Perform has begun, and the 50 ms delay keeps it busy while Stop is called with the other
    // still queued.
    manager.UpdatePreloadingSingleStep(kPreloadingNone, 0);
    while (!started->started)
        std::this_thread::yield();

    manager.Stop();
    EXPECT_TRUE(started->IsDone());
    EXPECT_FALSE(waiting->IsDone());
    EXPECT_FALSE(waiting->started);
    EXPECT_EQ(1, s_CleanupCalls);
    EXPECT_EQ(0, s_CallbackCalls);
    // Stop gave up the queue's reference to the operation it never started; the one left is the
    // test's.
    EXPECT_EQ(1, waiting->GetRefCount());
    EXPECT_FALSE(manager.IsLoadingOrQueued());
    EXPECT_EQ((std::vector<std::string>{"started.Perform", "started.Integrate"}), Events());
    started->Release();
    waiting->Release();

    // The thread starts again for work queued after a stop.
    TestOperation* later = MakeOperation("later");
    manager.AddToQueue(later);
    manager.WaitForAllAsyncOperationsToComplete();
    EXPECT_TRUE(later->IsDone());
    later->Release();
}

TEST_F(PreloadManagerTest, SerialOperationHoldsBackTheNextPerform)
{
    PreloadManager manager;
    TestOperation* unload = MakeOperation("unload");
    TestOperation* load = MakeOperation("load");
    unload->allowParallel = false;
    manager.AddToQueue(unload);
    manager.AddToQueue(load);
    manager.UpdatePreloadingSingleStep(kPreloadingNone, 0);
    // Without the rule the second Perform would run during this pause.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    RunFramesUntil(manager, [&] { return load->IsDone(); });
    // The load may not even be performed before the unload has been integrated. Were the two
    // allowed to run in parallel, "load.Perform" could come before "unload.Integrate".
    EXPECT_EQ((std::vector<std::string>{"unload.Perform", "unload.Integrate", "load.Perform", "load.Integrate"}),
              Events());
    unload->Release();
    load->Release();
}

TEST_F(PreloadManagerTest, AFrameStopsCompletingOperationsOnceItsBudgetIsSpent)
{
    PreloadManager manager;
    TestOperation* slow = MakeOperation("slow");
    TestOperation* quick1 = MakeOperation("quick1");
    TestOperation* quick2 = MakeOperation("quick2");
    slow->integrateMilliseconds = 20;
    for (TestOperation* op : {slow, quick1, quick2})
    {
        // Holding all three lets them pile up as performed but not integrated. They are released
        // together below, so that a single update finds all of them ready.
        op->allowActivation = false;
        manager.AddToQueue(op);
    }
    RunFramesUntil(manager, [&] { return quick2->GetState() == PreloadManagerOperation::kPerformed; });
    ASSERT_EQ(PreloadManagerOperation::kPerformed, quick2->GetState());
    for (TestOperation* op : {slow, quick1, quick2})
        op->allowActivation = true;

    // 20 ms spent on the first final step is past the 4 ms budget: the frame ends there.
    manager.UpdatePreloading();
    EXPECT_TRUE(slow->IsDone());
    EXPECT_FALSE(quick1->IsDone());
    // The quick operations have no delay, so both fit into the next frame's budget.
    manager.UpdatePreloading();
    EXPECT_TRUE(quick1->IsDone());
    EXPECT_TRUE(quick2->IsDone());
    for (TestOperation* op : {slow, quick1, quick2})
        op->Release();
}

TEST(PreloadManagerBudget, BudgetFollowsThePreloadThreadPriorityLevel)
{
    struct Case { int level; int budget; };
    // Levels 0, 2 and 4 have budgets of their own: 2, 10 and 50 ms. Level 1 and the values 3, 5
    // and 7 all give 4 ms, which is also what a new manager reports below.
    const Case cases[] = {{0, 2}, {1, 4}, {2, 10}, {3, 4}, {4, 50}, {5, 4}, {7, 4}};
    for (const Case& c : cases)
        EXPECT_EQ(c.budget, PreloadManager::GetBudgetForPriorityLevel(c.level)) << c.level;
    PreloadManager manager;
    EXPECT_EQ(4, manager.GetIntegrationBudget());
    EXPECT_STREQ("VorlaPreload", manager.GetThread().GetName());
}

TEST(PreloadManagerGlobal, CreatedOnFirstUseAndReleased)
{
    PreloadManager& manager = GetPreloadManager();
    EXPECT_EQ(&manager, &GetPreloadManager());
    StopPreloadManager();
    ReleasePreloadManager();
    // The second release finds no manager and must do nothing.
    ReleasePreloadManager();
}
