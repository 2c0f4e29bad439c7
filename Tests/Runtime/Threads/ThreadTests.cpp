/*
 * Runs real threads with small entry functions that report into a Probe, and checks naming,
 * quitting, joining, priorities and sleeping. The scheduling tests replace the system calls with
 * recording hooks, so they can compare the exact values applied without special rights. Results
 * are mostly read after WaitForExit, which makes the entry's plain writes visible to the test.
 */
#include "Runtime/Threads/Thread.h"
#include "Runtime/Threads/ThreadHelper.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace
{
// Shared between a test and its entry function. The plain fields are read only after the join;
// WaitForQuit needs the thread pointer set before Run.
struct Probe
{
    Thread* thread = nullptr;
    std::atomic<bool> sawQuit{false};
    char osName[32] = {};
    bool ranOnOtherThread = false;
};

void* ReportName(void* data)
{
    Probe* p = static_cast<Probe*>(data);
    pthread_getname_np(pthread_self(), p->osName, sizeof(p->osName));
    p->ranOnOtherThread = !Thread::CurrentThreadIsMainThread();
    return data;
}

// Ends only when the quit flag is raised, so a test using it has to call WaitForExit(true); with
// false the join would not return.
void* WaitForQuit(void* data)
{
    Probe* p = static_cast<Probe*>(data);
    while (!p->thread->IsQuitSignaled())
        Thread::Sleep(0.001);
    p->sawQuit = true;
    return nullptr;
}

void* ReturnAtOnce(void*)
{
    return nullptr;
}
}

TEST(Thread, RunsEntryOnANamedThreadWithTheSystemNameShortened)
{
    Thread t;
    t.SetName("AVeryLongEngineThreadName");
    Probe p;
    ASSERT_TRUE(t.Run(&ReportName, &p));
    t.WaitForExit(false);
    EXPECT_FALSE(t.IsRunning());
    EXPECT_TRUE(p.ranOnOtherThread);
    // The system keeps 15 characters plus the terminator, while the Thread object keeps the full
    // name.
    EXPECT_STREQ(p.osName, "AVeryLongEngine");
    EXPECT_STREQ(t.GetName(), "AVeryLongEngineThreadName");
}

TEST(Thread, DefaultsMatchAFreshThread)
{
    Thread t;
    EXPECT_EQ(t.GetPriority(), kThreadPriorityNormal);
    EXPECT_EQ(t.GetTempAllocatorSize(), 0x10000u);
    EXPECT_EQ(t.GetName(), nullptr);
    EXPECT_FALSE(t.IsRunning());
    EXPECT_TRUE(Thread::CurrentThreadIsMainThread());
}

TEST(Thread, WaitForExitWithQuitRaisesTheFlagTheEntryPolls)
{
    Thread t;
    Probe p;
    p.thread = &t;
    ASSERT_TRUE(t.Run(&WaitForQuit, &p, 65536));
    EXPECT_TRUE(t.IsRunning());
    t.WaitForExit(true);
    EXPECT_TRUE(p.sawQuit.load());
    EXPECT_FALSE(t.IsRunning());
}

TEST(Thread, WaitForExitWithoutQuitLeavesTheFlagDown)
{
    Thread t;
    ASSERT_TRUE(t.Run(&ReturnAtOnce, nullptr));
    t.WaitForExit(false);
    EXPECT_FALSE(t.IsQuitSignaled());
    EXPECT_FALSE(t.IsRunning());

    Thread never;
    never.WaitForExit(true);
    EXPECT_FALSE(never.IsRunning());
    EXPECT_FALSE(never.IsQuitSignaled()) << "a thread that never ran is not running, so no quit is raised";
}

// With 15, 47 and 31, below normal is 15 + (31 - 15) / 2 = 23. The values 3, 9 and -1 fall to the
// minimum.
TEST(ThreadPriority, SchedulingTargetsFollowThePriorityTable)
{
    struct Case
    {
        int priority;
        int expected;
    };
    // minimum 15, maximum 47, default 31
    const Case cases[] = {{0, 15}, {1, 23}, {2, 31}, {3, 15}, {4, 47}, {5, 47}, {9, 15}, {-1, 15}};
    for (const Case& c : cases)
        EXPECT_EQ(ComputeThreadSchedulingPriority((ThreadPriority)c.priority, 15, 47, 31), c.expected) << c.priority;
    // Below-normal halves toward zero.
    EXPECT_EQ(ComputeThreadSchedulingPriority(kThreadPriorityBelowNormal, 10, 20, 13), 11);
    // -3 + (0 - -3) / 2 = -3 + 1 = -2. Averaging the two ends instead would give -1.
    EXPECT_EQ(ComputeThreadSchedulingPriority(kThreadPriorityBelowNormal, -3, 20, 0), -2);
}

TEST(ThreadPriority, QualityOfServiceClassesFollowThePriorityTable)
{
    // Indexed by priority value, 0 to 6.
    const uint32_t expected[] = {0x09, 0x11, 0x15, 0x15, 0x19, 0x21, 0x15};
    for (int p = 0; p <= 6; ++p)
        EXPECT_EQ((uint32_t)ThreadPriorityToQoSClass((ThreadPriority)p), expected[p]) << p;
}

namespace
{
// FakeGet reports the current value and RecordSet replaces it, so a later query sees what was
// applied last.
struct SchedulingLog
{
    std::vector<uint32_t> qos;
    std::vector<int> applied;
    int current = 31;
};
// The hooks are plain function pointers and cannot carry state, so they reach the running test's
// log through this pointer.
SchedulingLog* gLog;

int RecordQoS(pthread_attr_t*, uint32_t c, int)
{
    gLog->qos.push_back(c);
    return 0;
}
int FakeGet(pthread_t, int* policy, int* priority)
{
    *policy = 7;
    *priority = gLog->current;
    return 0;
}
int RecordSet(pthread_t, int, int priority)
{
    gLog->applied.push_back(priority);
    gLog->current = priority;
    return 0;
}
int FakeMin(int) { return 15; }
int FakeMax(int) { return 47; }

// Installs the hooks for one test. They are process-wide, so a test must join its threads before
// TearDown.
struct InjectedScheduling : ::testing::Test
{
    SchedulingLog log;
    void SetUp() override
    {
        gLog = &log;
        ThreadSchedulingHooks& h = GetThreadSchedulingHooks();
        h.setQoSClass = &RecordQoS;
        h.getSchedParam = &FakeGet;
        h.setSchedParam = &RecordSet;
        h.priorityMin = &FakeMin;
        h.priorityMax = &FakeMax;
    }
    void TearDown() override
    {
        // Hooks go first: they dereference gLog, which is cleared next.
        ResetThreadSchedulingHooks();
        gLog = nullptr;
    }
};
}

TEST_F(InjectedScheduling, DefaultStackGetsQoSClassThenMaximumPriority)
{
    Thread t;
    t.SetPriority(kThreadPriorityUserInitiated);
    ASSERT_TRUE(t.Run(&ReturnAtOnce, nullptr));
    t.WaitForExit(false);
    ASSERT_EQ(log.qos.size(), 1u);
    EXPECT_EQ(log.qos[0], 0x19u);
    ASSERT_EQ(log.applied.size(), 1u);
    EXPECT_EQ(log.applied[0], 47);
}

// Same priority as in the test above, but a stack size is passed to Run: the class is left out,
// while the priority of 47 is still applied.
TEST_F(InjectedScheduling, ExplicitStackSizeGetsNoQoSClass)
{
    Thread t;
    t.SetPriority(kThreadPriorityUserInitiated);
    ASSERT_TRUE(t.Run(&ReturnAtOnce, nullptr, 65536));
    t.WaitForExit(false);
    EXPECT_TRUE(log.qos.empty());
    EXPECT_EQ(log.applied, std::vector<int>{47});
}

TEST_F(InjectedScheduling, NormalPriorityAppliesNothingAndLaterChangesApplyWhileRunning)
{
    Thread t;
    Probe p;
    p.thread = &t;
    ASSERT_TRUE(t.Run(&WaitForQuit, &p));
    EXPECT_TRUE(log.applied.empty());
    t.SetPriority(kThreadPriorityBelowNormal); // 15 + (31 - 15) / 2
    t.SetPriority(kThreadPriorityBelowNormal); // unchanged: nothing applied
    t.SetPriority(kThreadPriorityNormal);      // back to the default
    t.WaitForExit(true);
    // Three calls give two entries, since repeating the current priority is skipped. Going back to
    // normal applies 31 explicitly; it is left out only at the start.
    EXPECT_EQ(log.applied, (std::vector<int>{23, 31}));
}

TEST(ThreadHelper, SleepIntervalSplitsWholeSecondsAndNanoseconds)
{
    struct Case
    {
        double seconds;
        long sec;
        long nsec;
    };
    const Case cases[] = {
        {1.25, 1, 250000000},
        {0.0, 0, 0},
        {0.001, 0, 1000000},
        {2.0, 2, 0},
        {-0.5, -1, 500000000},
    };
    // The nanoseconds must never be negative, so the seconds round down: -0.5 becomes -1 s plus
    // 500000000 ns.
    for (const Case& c : cases)
    {
        timespec ts = ThreadHelper::SecondsToSleepInterval(c.seconds);
        EXPECT_EQ(ts.tv_sec, c.sec) << c.seconds;
        EXPECT_EQ(ts.tv_nsec, c.nsec) << c.seconds;
    }
}

TEST(ThreadHelper, NegativeSleepReturnsAtOnce)
{
    auto start = std::chrono::steady_clock::now();
    ThreadHelper::SleepInSeconds(-3.0);
    // The limit is below three seconds, so sleeping for the absolute value would fail the test.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

namespace
{
// The system refuses to let a thread join itself and returns EDEADLK instead of blocking.
void* JoinSelf(void* data)
{
    static_cast<Thread*>(data)->WaitForExit(false);
    return nullptr;
}
}

TEST(Thread, JoiningItselfLogsBothMessagesAndClearsTheHandle)
{
    LogCapture capture;
    Thread t;
    t.SetName("Selfish");
    ASSERT_TRUE(t.Run(&JoinSelf, &t));
    // The failed self-join clears the handle, so the test cannot rely on joining and polls until
    // the thread stops running.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (t.IsRunning() && std::chrono::steady_clock::now() < deadline)
        Thread::Sleep(0.001);
    Thread::Sleep(0.02); // let the wrapper finish touching the object
    EXPECT_TRUE(capture.Contains("***Thread 'Selfish' tried to join itself!***"));
    EXPECT_TRUE(capture.Contains("Error joining threads: " + std::to_string(EDEADLK)));
    t.WaitForExit(false); // no handle left: nothing to join
    // Still one message: the second WaitForExit made no attempt to join.
    EXPECT_EQ(capture.Count("Error joining threads"), 1u);
}
