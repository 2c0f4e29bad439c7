/*
 * Drives the session event manager from event to archive folder and checks what its listener was
 * told and what reached the disk. QueueEvent and the frame handler run on the test's thread and
 * schedule jobs; a job places its event in one of four containers, and a container is closed by
 * filling up, by a flag, a key change, a timeout, a flush or a stop. Most tests hold the jobs in a
 * manual queue, so a job can be run at a chosen moment. Others use a real worker thread and count
 * events on disk. Fake clocks replace both time sources.
 */
#include "Runtime/CloudWebServices/CloudEventInfo.h"
#include "Runtime/CloudWebServices/ICloudJobScheduler.h"
#include "Runtime/CloudWebServices/IDataProducerListener.h"
#include "Runtime/CloudWebServices/SessionContainer.h"
#include "Runtime/CloudWebServices/SessionEventManager.h"

#include "Runtime/Misc/TimeManager.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"

#include "Tests/Support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace VorlaEngine::CloudWebService;

namespace
{
// Atomic: the worker-thread tests read them on the worker.
std::atomic<uint32_t> gSeconds1970{1700000000};
// Supplies the session time for folder names. Tests move it forward between sessions, and it is
// not reset from one test to the next.
uint32_t FakeSeconds1970()
{
    return gSeconds1970;
}

std::atomic<double> gStartupSeconds{0.0};
// Supplies the time that the timeout check reads. It is separate from the session clock, so a test
// can let a timeout pass without changing folder names.
double FakeStartupSeconds()
{
    return gStartupSeconds;
}

// Holds jobs until the test runs them, in scheduling order, on the test's thread.
struct ManualScheduler : ICloudJobScheduler
{
    // Accepts every job without running it, so what a call did on its own thread can be told apart
    // from what it left to a job.
    bool ScheduleJob(JobFunction function, void* userData) override
    {
        jobs.push_back({function, userData});
        return true;
    }
    // The first count jobs only (fewer when fewer are queued).
    void RunFirst(size_t count)
    {
        for (; count > 0 && !jobs.empty(); --count)
        {
            // Copied and removed before it runs: a job may schedule further jobs, and growing the
            // vector would invalidate a reference into it.
            std::pair<JobFunction, void*> job = jobs.front();
            jobs.erase(jobs.begin());
            job.first(job.second);
        }
    }
    // Also runs jobs that were scheduled by the jobs themselves, because the queue is checked
    // again after each one. Returns how many ran.
    size_t RunAll()
    {
        size_t ran = 0;
        while (!jobs.empty())
        {
            std::pair<JobFunction, void*> job = jobs.front();
            jobs.erase(jobs.begin());
            job.first(job.second);
            ++ran;
        }
        return ran;
    }
    std::vector<std::pair<JobFunction, void*>> jobs;
};

// What each call saw, taken at call time: the manager resets containers right after.
struct Seen
{
    // Key and folder are held as own strings, so they outlive the reset of the container they came
    // from.
    uint16_t index;
    size_t events;
    std::string key;
    std::string folder;
};

struct RecordingListener : IDataProducerListener
{
    void OnSessionContainerArchived(SessionContainer& container) override { archived.push_back(Take(container)); }
    // The snapshot comes first, then the claim. Marking the container as dispatching keeps the
    // manager from freeing it, so it stays in use until a test resets it.
    void OnSessionContainerArchivedAndReady(SessionContainer& container) override
    {
        ready.push_back(Take(container));
        if (claim)
            container.SetDispatching(true);
    }
    static Seen Take(const SessionContainer& container)
    {
        return {container.GetIndex(), container.GetEventQueue().size(), container.GetGroupKey().GetText().c_str(),
                container.GetFolderName().c_str()};
    }
    // Stands in for a dispatcher that takes the container over; false lets the manager reuse the
    // container straight away.
    bool claim = false;
    std::vector<Seen> archived;
    std::vector<Seen> ready;
};

// Counts newlines, which equals the number of records because each one ends with a newline. A file
// that cannot be opened gives the largest size_t, so it is not mistaken for an empty file with 0.
size_t LinesIn(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return static_cast<size_t>(-1);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return static_cast<size_t>(std::count(bytes.begin(), bytes.end(), '\n'));
}

// Holds one manager wired to the manual scheduler and the recording listener. The manager is
// declared last and so destroyed first, while the two objects it points to still exist.
class SessionEventManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Root = MakeTestFolder("session-events");
        ASSERT_FALSE(m_Root.empty());
        FileSystem::Start();
        SessionContainer::SetSecondsSince1970Function(FakeSeconds1970);
        SetTimeSinceStartupFunction(FakeStartupSeconds);
        gStartupSeconds = 0.0;
        // Leaves the manager initialised but not started; each test calls Start with the limits it
        // needs.
        ASSERT_TRUE(m_Manager.Initialize(core::string(m_Root.c_str()), &m_Scheduler));
        m_Manager.SetListener(&m_Listener);
    }
    void TearDown() override
    {
        // Jobs left over may still archive a container, which needs the file system and the fake
        // clocks, so they run before those are taken away.
        m_Scheduler.RunAll();
        SetTimeSinceStartupFunction(nullptr);
        SessionContainer::SetSecondsSince1970Function(nullptr);
        FileSystem::Shutdown();
    }

    // Queues one small event and returns whether it was accepted. The release drops the caller's
    // reference; an accepted event lives on through the reference the manager took.
    bool Queue(uint32_t kind = kCloudEventKindDefault, uint32_t flags = 0, const char* url = "")
    {
        CloudEventInfo* event =
            CloudEventInfo::Create(core::string("{\"type\":\"t\"}"), static_cast<CloudEventFlags>(flags), kind, core::string(url));
        const bool queued = m_Manager.QueueEvent(event);
        event->Release();
        return queued;
    }
    // One frame: the timer check, then the job thread catches up.
    void Frame(double startupSeconds)
    {
        // The clock moves first, because the handler below compares it with the time at which the
        // timer was first seen.
        gStartupSeconds = startupSeconds;
        m_Manager.PlayerLoopHandler();
        m_Scheduler.RunAll();
    }
    // Lists the session folders under the root. The entries "." and ".." are removed because tests
    // compare the number of names with the number of archives.
    std::vector<std::string> Folders() const
    {
        std::vector<std::string> names = FilesEndingWith(m_Root, "");
        names.erase(std::remove_if(names.begin(), names.end(), [](const std::string& n) { return n == "." || n == ".."; }),
                    names.end());
        return names;
    }
    // Built from the snapshot and not from the container, whose folder name may be gone after its
    // reset.
    std::string EventsFile(const Seen& seen) const { return m_Root + "/" + seen.folder + "/e"; }

    std::string m_Root;
    ManualScheduler m_Scheduler;
    RecordingListener m_Listener;
    SessionEventManager m_Manager;
};

// A container closes on the event that fills it and not on the one that follows: 29 events offer
// nothing, the 30th offers all thirty, and no container is active until event 31.
TEST_F(SessionEventManagerTest, FullContainerIsArchivedOnItsLastEventAndTheNextOpensAnother)
{
    for (bool claim : {false, true})
    {
        SCOPED_TRACE(claim ? "claimed by the listener" : "not claimed");
        m_Listener = RecordingListener();
        m_Listener.claim = claim;
        // Both rounds use the same manager, so the second one starts it again after a stop.
        ASSERT_TRUE(m_Manager.Start(core::string("{\"h\":1}"), 30, 300));
        for (int i = 0; i < 29; ++i)
            ASSERT_TRUE(Queue());
        m_Scheduler.RunAll();
        EXPECT_TRUE(m_Listener.ready.empty());
        ASSERT_TRUE(Queue());
        m_Scheduler.RunAll();
        ASSERT_EQ(m_Listener.ready.size(), 1u);
        EXPECT_EQ(m_Listener.ready[0].events, 30u);
        EXPECT_EQ(LinesIn(EventsFile(m_Listener.ready[0])), 30u);
        EXPECT_EQ(m_Manager.GetActiveContainerIndex(), SessionEventManager::kNoActiveContainer);

        ASSERT_TRUE(Queue());
        m_Scheduler.RunAll();
        EXPECT_EQ(m_Listener.ready.size(), 1u);
        // A claimed container stays in use, so the next one takes index 1.
        const int next = claim ? 1 : 0;
        EXPECT_EQ(m_Manager.GetActiveContainerIndex(), next);
        EXPECT_EQ(m_Manager.GetContainer(next).GetEventQueue().size(), 1u);
        // In use in both rounds for different reasons: reopened for event 31 when unclaimed, still
        // held by the listener when claimed.
        EXPECT_EQ(m_Manager.GetContainer(0).IsInUse(), true);

        ASSERT_TRUE(m_Manager.Stop());
        // Frees a claimed container by hand, as a dispatcher would when done; stopping does not
        // take it away from its owner.
        for (int i = 0; i < SessionEventManager::kContainerCount; ++i)
            m_Manager.GetContainer(i).ResetData();
    }
}

// One flag ends the container, the other just saves it: after the first nothing is active, after
// the second the container stays open and clean.
TEST_F(SessionEventManagerTest, EventFlagsCloseOrWriteTheContainer)
{
    ASSERT_TRUE(m_Manager.Start(core::string("{\"h\":1}"), 30, 300));

    // Flag 1 closes at once, even as the first event.
    ASSERT_TRUE(Queue(kCloudEventKindDefault, kCloudEventFlagsHighPriority));
    m_Scheduler.RunAll();
    ASSERT_EQ(m_Listener.ready.size(), 1u);
    EXPECT_EQ(m_Listener.ready[0].events, 1u);
    EXPECT_EQ(LinesIn(EventsFile(m_Listener.ready[0])), 1u);
    EXPECT_EQ(m_Manager.GetActiveContainerIndex(), SessionEventManager::kNoActiveContainer);

    // Flag 2 writes the open container; only its first event tells the listener.
    ASSERT_TRUE(Queue(kCloudEventKindDefault, kCloudEventFlagsCacheImmediately));
    m_Scheduler.RunAll();
    // The count of 1 also shows that the closing flag above caused no such call; a closed
    // container is reported through the ready call.
    ASSERT_EQ(m_Listener.archived.size(), 1u);
    EXPECT_EQ(m_Listener.archived[0].events, 1u);
    EXPECT_EQ(LinesIn(EventsFile(m_Listener.archived[0])), 1u);
    ASSERT_TRUE(Queue(kCloudEventKindDefault, kCloudEventFlagsCacheImmediately));
    m_Scheduler.RunAll();
    EXPECT_EQ(m_Listener.archived.size(), 1u);
    // The second event was written although the listener heard nothing: the same file now has two
    // lines.
    EXPECT_EQ(LinesIn(EventsFile(m_Listener.archived[0])), 2u);
    EXPECT_EQ(m_Listener.ready.size(), 1u);
    EXPECT_EQ(m_Manager.GetActiveContainerIndex(), 0);
    EXPECT_FALSE(m_Manager.GetContainer(0).IsDirty());
}

// A container holds events of one group key. Kinds 0 and 1 share the empty key, kind 2 has the key
// "2", and kind 3 puts its address into the key and does not share a container even with an equal
// one.
TEST_F(SessionEventManagerTest, GroupKeysSplitContainers)
{
    struct Event
    {
        uint32_t kind;
        const char* url;
    };
    struct Case
    {
        const char* name;
        std::vector<Event> events;
        // Each closed container: its event count and group key, in closing order (the last by flush).
        std::vector<std::pair<size_t, std::string>> closed;
    };
    // In the second case the events of kind 0 close as a pair with an empty key when kind 2
    // arrives, and the flush closes the other pair under "2". Going back to an earlier key opens a
    // new container, as the last case shows with three closings.
    const Case cases[] = {
        {"default kinds share", {{0, ""}, {1, ""}, {0, ""}}, {{3, ""}}},
        {"kind 2 after kind 0", {{0, ""}, {0, ""}, {2, ""}, {2, ""}}, {{2, ""}, {2, "2"}}},
        {"kind 0 after kind 2", {{2, ""}, {0, ""}}, {{1, "2"}, {1, ""}}},
        {"kind 3 alone each", {{3, "http://a/x"}, {3, "http://a/x"}}, {{1, "3|http://a/x"}, {1, "3|http://a/x"}}},
        {"kind 3 after kind 0", {{0, ""}, {3, "u"}, {0, ""}}, {{1, ""}, {1, "3|u"}, {1, ""}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_Listener = RecordingListener();
        ASSERT_TRUE(m_Manager.Start(core::string("{\"h\":1}"), 30, 300));
        for (const Event& e : c.events)
            ASSERT_TRUE(Queue(e.kind, 0, e.url));
        // Closes whatever is still open, so the last group is offered as well. The flush is a job
        // behind the events, so it sees all of them.
        ASSERT_TRUE(m_Manager.FlushEvents());
        m_Scheduler.RunAll();
        ASSERT_EQ(m_Listener.ready.size(), c.closed.size());
        for (size_t i = 0; i < c.closed.size(); ++i)
        {
            EXPECT_EQ(m_Listener.ready[i].events, c.closed[i].first) << i;
            EXPECT_EQ(m_Listener.ready[i].key, c.closed[i].second) << i;
            EXPECT_EQ(LinesIn(EventsFile(m_Listener.ready[i])), c.closed[i].first) << i;
        }
        ASSERT_TRUE(m_Manager.Stop());
    }
}

// The first event arms the timer, but the start time is taken by the next frame handler, not by
// the event. Both times are cut to whole seconds before they are compared.
TEST_F(SessionEventManagerTest, TimeoutCountsWholeSecondsFromTheFrameThatFirstSawTheTimer)
{
    ASSERT_TRUE(m_Manager.Start(core::string("{\"h\":1}"), 30, 300));
    ASSERT_TRUE(Queue());
    m_Scheduler.RunAll();
    ASSERT_TRUE(m_Manager.IsTimerArmed());

    // The first frame to see the timer is at 10.9 s, so the count starts at whole second 10:
    // 310.0 fires although less than 300 s passed since 10.9.
    Frame(10.9);
    Frame(250.0);
    // Whole second 309 minus 10 is 299, one short of the limit of 300.
    Frame(309.99);
    EXPECT_TRUE(m_Listener.ready.empty());
    EXPECT_TRUE(m_Manager.IsTimerArmed());
    Frame(310.0);
    ASSERT_EQ(m_Listener.ready.size(), 1u);
    EXPECT_EQ(m_Listener.ready[0].events, 1u);
    EXPECT_FALSE(m_Manager.IsTimerArmed());

    // The next container (a later second, so a new id) counts from its own first frame.
    gSeconds1970 += 1;
    ASSERT_TRUE(Queue());
    m_Scheduler.RunAll();
    // The count starts at 400, so 699.5 gives 299 and stays open, while 700.0 gives 300 and
    // closes.
    Frame(400.0);
    Frame(699.5);
    EXPECT_EQ(m_Listener.ready.size(), 1u);
    Frame(700.0);
    EXPECT_EQ(m_Listener.ready.size(), 2u);
}

// Covers two ways a timer can come to nothing: the manager is paused while time passes, or a flush
// gets to the container first.
TEST_F(SessionEventManagerTest, TimerIsIdleWhenPausedAndAClosedContainerIsLeftAlone)
{
    ASSERT_TRUE(m_Manager.Start(core::string("{\"h\":1}"), 30, 300));
    ASSERT_TRUE(Queue());
    m_Scheduler.RunAll();
    Frame(0.0);
    ASSERT_TRUE(m_Manager.Pause(false));
    // Far more than 300 seconds have passed since the timer was seen, but a paused manager does
    // not act on it.
    Frame(1000.0);
    EXPECT_TRUE(m_Listener.ready.empty());
    // Resumes with the container opened before the pause, so the flush offers that one event.
    ASSERT_TRUE(m_Manager.Start(core::string("{\"h\":1}"), 30, 300));
    ASSERT_TRUE(m_Manager.FlushEvents());
    m_Scheduler.RunAll();
    ASSERT_EQ(m_Listener.ready.size(), 1u);
    gSeconds1970 += 1;

    // The expiry job finds the container already closed by a flush and does nothing more.
    ASSERT_TRUE(Queue());
    m_Scheduler.RunAll();
    gStartupSeconds = 2000.0;
    // The handler is called directly and not through Frame, because Frame would run the jobs that
    // this part has to keep waiting. This first call sets the timer's start to 2000.
    m_Manager.PlayerLoopHandler();
    ASSERT_TRUE(m_Manager.FlushEvents());
    gStartupSeconds = 2300.0;
    // 2300 minus 2000 reaches the limit, and the container is still open because the flush has not
    // run. So the expiry is scheduled behind the flush.
    m_Manager.PlayerLoopHandler();
    // The flush runs first; the expiry job behind it must not offer the freed container again.
    ASSERT_EQ(m_Scheduler.jobs.size(), 2u);
    m_Scheduler.RunAll();
    EXPECT_EQ(m_Listener.ready.size(), 2u);
}

// Containers are reused by index, so an expiry meant for the old container at index 0 meets a new
// one at the same index. The job must notice the change, or it closes a container with a single
// new event.
TEST_F(SessionEventManagerTest, ExpiryForAContainerClosedMeanwhileLeavesItsSuccessorOpen)
{
    ASSERT_TRUE(m_Manager.Start(core::string("{\"h\":1}"), 30, 300));
    ASSERT_TRUE(Queue());
    m_Scheduler.RunAll();
    Frame(0.0);
    // 29 more fill the container and one opens the next at index 0, all before the expiry job runs.
    for (int i = 0; i < 30; ++i)
        ASSERT_TRUE(Queue());
    gStartupSeconds = 300.0;
    m_Manager.PlayerLoopHandler();
    // Thirty event jobs and the expiry behind them. The first 29 bring the open container to 30
    // and close it, and the last event opens the successor.
    ASSERT_EQ(m_Scheduler.jobs.size(), 31u);
    m_Scheduler.RunAll();
    ASSERT_EQ(m_Listener.ready.size(), 1u);
    EXPECT_EQ(m_Listener.ready[0].events, 30u);
    EXPECT_EQ(m_Manager.GetActiveContainerIndex(), 0);
    EXPECT_EQ(m_Manager.GetContainer(0).GetEventQueue().size(), 1u);
    EXPECT_FALSE(m_Manager.GetContainer(0).IsTimerExpired());
}

// Stop has two paths. With no job pending it closes the container itself before returning; with
// jobs pending it changes the state and lets the last event job do the closing.
TEST_F(SessionEventManagerTest, StopClosesTheActiveContainerAtOnceOrThroughTheLastJob)
{
    ASSERT_TRUE(m_Manager.Start(core::string("{\"h\":1}"), 30, 300));
    ASSERT_TRUE(Queue());
    ASSERT_TRUE(Queue());
    m_Scheduler.RunAll();
    const std::string folder = m_Root + "/" + m_Manager.GetContainer(0).GetFolderName().c_str();
    ASSERT_TRUE(m_Manager.Stop());
    // Closed on the calling thread: nothing was scheduled, and a stopped manager offers nothing.
    EXPECT_TRUE(m_Scheduler.jobs.empty());
    EXPECT_TRUE(m_Listener.ready.empty());
    EXPECT_EQ(m_Manager.GetActiveContainerIndex(), SessionEventManager::kNoActiveContainer);
    EXPECT_FALSE(m_Manager.GetContainer(0).IsInUse());
    const std::vector<std::string> afterFirst = Folders();
    ASSERT_EQ(afterFirst.size(), 1u);
    EXPECT_EQ(LinesIn(m_Root + "/" + afterFirst[0] + "/e"), 2u);

    // Jobs still pending at Stop: the last one closes the container in state 3.
    gSeconds1970 += 5;
    ASSERT_TRUE(m_Manager.Start(core::string("{\"h\":2}"), 30, 300));
    ASSERT_TRUE(Queue());
    ASSERT_TRUE(Queue());
    ASSERT_TRUE(Queue());
    ASSERT_TRUE(m_Manager.Stop());
    // The counter covers events accepted but not yet handled. Its fall to 0 is how a job knows
    // that it is the last one.
    EXPECT_EQ(m_Manager.GetQueuedEventJobs(), 3);
    // The three event jobs alone: the third closes the container itself.
    m_Scheduler.RunFirst(3);
    EXPECT_EQ(m_Manager.GetQueuedEventJobs(), 0);
    EXPECT_TRUE(m_Listener.ready.empty());
    EXPECT_EQ(m_Manager.GetActiveContainerIndex(), SessionEventManager::kNoActiveContainer);
    m_Scheduler.RunAll();
    const std::vector<std::string> afterSecond = Folders();
    ASSERT_EQ(afterSecond.size(), 2u);
    for (const std::string& name : afterSecond)
    {
        // The listing has no fixed order, so the folder of the first session is recognised by name
        // and passed over.
        if (name != afterFirst[0])
        {
            EXPECT_EQ(LinesIn(m_Root + "/" + name + "/e"), 3u);
        }
    }
}

// With a maximum of 1 each event fills a container, and the claims keep all four in use. The next
// event then has nowhere to go.
TEST_F(SessionEventManagerTest, FourBusyContainersDropTheEvent)
{
    m_Listener.claim = true;
    ASSERT_TRUE(m_Manager.Start(core::string("{\"h\":1}"), 1, 300));
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(Queue());
    m_Scheduler.RunAll();
    ASSERT_EQ(m_Listener.ready.size(), 4u);

    CloudEventInfo* event = CloudEventInfo::Create(core::string("{\"type\":\"late\"}"), kCloudEventFlagsNone);
    // Accepted although it will be dropped: whether a container is free is decided later by the
    // job, so the caller does not learn of the loss from this result.
    ASSERT_TRUE(m_Manager.QueueEvent(event));
    m_Scheduler.RunAll();
    EXPECT_EQ(m_Listener.ready.size(), 4u);
    // A dropped event must give back the reference taken when it was queued, leaving just the
    // test's own. The pending counter must fall too, or a later Stop would wait for a job that
    // does not exist.
    EXPECT_EQ(event->GetRefCount(), 1u);
    EXPECT_EQ(m_Manager.GetQueuedEventJobs(), 0);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(m_Manager.GetContainer(i).GetEventQueue().size(), 1u) << i;

    // Once the dispatcher frees one, events flow again.
    m_Manager.GetContainer(2).ResetData();
    // The same object can be queued again, since nothing holds on to it after the drop.
    ASSERT_TRUE(m_Manager.QueueEvent(event));
    m_Scheduler.RunAll();
    ASSERT_EQ(m_Listener.ready.size(), 5u);
    EXPECT_EQ(m_Listener.ready[4].index, 2u);
    event->Release();
}

// A refused call returns false and changes nothing: the state stays, and the event's reference
// count stays at 1.
TEST_F(SessionEventManagerTest, LifecycleRefusesOperationsOutOfState)
{
    SessionEventManager fresh;
    EXPECT_FALSE(fresh.Start(core::string("{}"), 30, 300));
    EXPECT_FALSE(fresh.FlushEvents());
    EXPECT_FALSE(fresh.Close());

    // Initialised but not started: events are refused and the caller keeps its reference.
    CloudEventInfo* event = CloudEventInfo::Create(core::string("{\"type\":\"t\"}"), kCloudEventFlagsNone);
    EXPECT_FALSE(m_Manager.QueueEvent(event));
    EXPECT_EQ(event->GetRefCount(), 1u);
    EXPECT_FALSE(m_Manager.Pause(false));
    EXPECT_FALSE(m_Manager.Stop());
    EXPECT_FALSE(m_Manager.Initialize(core::string(m_Root.c_str()), &m_Scheduler));

    ASSERT_TRUE(m_Manager.Start(core::string("{}"), 30, 300));
    // Starting a running manager succeeds but is ignored: the earlier header stays in place.
    EXPECT_TRUE(m_Manager.Start(core::string("{\"other\":1}"), 1, 1));
    EXPECT_EQ(std::string(m_Manager.GetSessionHeader().c_str()), "{}");
    ASSERT_TRUE(m_Manager.Pause(true));
    // Pausing with true schedules one flush job; pausing with false schedules nothing.
    EXPECT_EQ(m_Scheduler.jobs.size(), 1u);
    EXPECT_FALSE(m_Manager.Pause(false));
    // A paused manager still accepts events; pausing holds back the timer, not the queue.
    EXPECT_TRUE(m_Manager.QueueEvent(event));
    m_Scheduler.RunAll();
    // The open container holds its own reference until Stop closes it.
    EXPECT_EQ(event->GetRefCount(), 2u);
    ASSERT_TRUE(m_Manager.Stop());
    EXPECT_FALSE(m_Manager.QueueEvent(event));
    // The stop closed and reset the open container, which released its reference; the refused
    // QueueEvent before this line added none.
    EXPECT_EQ(event->GetRefCount(), 1u);
    EXPECT_TRUE(m_Manager.Close());
    EXPECT_EQ(m_Manager.GetState(), SessionEventManager::kStateUninitialized);
    event->Release();
}
} // namespace

namespace
{
// A flush queued before Stop may be closing the container on the job thread;
// Stop then leaves the container to a flush behind it instead of touching it.
TEST_F(SessionEventManagerTest, StopBehindAPendingFlushLeavesTheContainerToTheJobThread)
{
    // Both ways of scheduling a flush must have the same effect on the stop that follows.
    for (bool viaPause : {true, false})
    {
        SCOPED_TRACE(viaPause ? "Pause(true)" : "FlushEvents");
        m_Listener = RecordingListener();
        ASSERT_TRUE(m_Manager.Start(core::string("{\"h\":1}"), 30, 300));
        ASSERT_TRUE(Queue());
        m_Scheduler.RunAll();
        if (viaPause)
            ASSERT_TRUE(m_Manager.Pause(true));
        else
            ASSERT_TRUE(m_Manager.FlushEvents());
        ASSERT_TRUE(m_Manager.Stop());
        // Still open after the stop, unlike a stop with nothing pending, which closes the
        // container before it returns.
        EXPECT_EQ(m_Manager.GetActiveContainerIndex(), 0);
        EXPECT_TRUE(m_Manager.GetContainer(0).IsInUse());
        // The first flush and the one the stop put behind it. The first closes the container, and
        // the second finds nothing left to do.
        EXPECT_EQ(m_Scheduler.jobs.size(), 2u);
        m_Scheduler.RunAll();
        EXPECT_EQ(m_Manager.GetActiveContainerIndex(), SessionEventManager::kNoActiveContainer);
        EXPECT_FALSE(m_Manager.GetContainer(0).IsInUse());
        // The flush was requested before the stop but runs after it, and the state at the time of
        // the run decides: a stopped manager archives without offering.
        EXPECT_TRUE(m_Listener.ready.empty());
        gSeconds1970 += 1;
    }
    const std::vector<std::string> folders = Folders();
    ASSERT_EQ(folders.size(), 2u);
    for (const std::string& name : folders)
        EXPECT_EQ(LinesIn(m_Root + "/" + name + "/e"), 1u) << name;
}

// One real worker thread, as the handler runs it: events queued from this
// thread while the worker groups them all end up archived exactly once.
struct ThreadScheduler : ICloudJobScheduler
{
    // The thread starts in the initialiser and enters Run at once, so everything Run uses must
    // already be constructed.
    ThreadScheduler() : worker([this] { Run(); }) {}
    // Asks the worker to quit and waits for it. Jobs still queued are run first, because Run
    // returns only when the queue is empty.
    ~ThreadScheduler()
    {
        {
            // Set under the lock so that the worker cannot miss it between testing its condition
            // and going to sleep.
            std::lock_guard<std::mutex> lock(mutex);
            quit = true;
        }
        wake.notify_all();
        worker.join();
    }
    bool ScheduleJob(JobFunction function, void* userData) override
    {
        {
            // The queue and the counter change together under the lock, so WaitIdle cannot see a
            // queued job that is not counted yet.
            std::lock_guard<std::mutex> lock(mutex);
            jobs.push_back({function, userData});
            ++scheduled;
        }
        wake.notify_all();
        return true;
    }
    // Waits on the condition, with a generous limit for slow sanitizer runs.
    bool WaitIdle()
    {
        // Idle means that as many jobs have finished as were scheduled; an empty queue would not
        // do, since the last job may still be running. Returns false if the time limit passes.
        std::unique_lock<std::mutex> lock(mutex);
        return idle.wait_for(lock, std::chrono::seconds(60), [this] { return finished == scheduled; });
    }
    void Run()
    {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;)
        {
            wake.wait(lock, [this] { return quit || !jobs.empty(); });
            // Awake with an empty queue can only mean quit.
            if (jobs.empty())
                return;
            std::pair<JobFunction, void*> job = jobs.front();
            jobs.pop_front();
            // The lock is released while the job runs. Otherwise the test's thread could not queue
            // anything meanwhile, and a job that schedules another would block on its own
            // scheduler.
            lock.unlock();
            job.first(job.second);
            lock.lock();
            // Counted after the job has returned, so a finished WaitIdle also means that the job's
            // effects are complete and visible to the waiting thread.
            ++finished;
            idle.notify_all();
        }
    }
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable idle;
    std::deque<std::pair<JobFunction, void*>> jobs;
    size_t scheduled = 0;
    size_t finished = 0;
    bool quit = false;
    // Declared last, so the mutex, the conditions and the counters above are constructed before
    // the thread starts to use them.
    std::thread worker;
};

// Uses its own manager and listener with the real worker. How events are spread over containers
// depends on timing, so the test checks totals and an upper bound, not exact groups.
TEST_F(SessionEventManagerTest, EventsFromTheMainThreadAreArchivedOnceEachByTheWorker)
{
    ThreadScheduler worker;
    RecordingListener listener;
    SessionEventManager manager;
    ASSERT_TRUE(manager.Initialize(core::string(m_Root.c_str()), &worker));
    manager.SetListener(&listener);
    ASSERT_TRUE(manager.Start(core::string("{\"h\":1}"), 7, 300));
    for (int i = 0; i < 100; ++i)
    {
        if (i % 25 == 0)
            gSeconds1970 += 1;
        CloudEventInfo* event = CloudEventInfo::Create(core::string("{\"type\":\"t\"}"), kCloudEventFlagsNone);
        ASSERT_TRUE(manager.QueueEvent(event));
        event->Release();
        // Frames 120 virtual seconds apart, so timeouts fire while the worker runs.
        gStartupSeconds += 120.0;
        manager.PlayerLoopHandler();
    }
    // Closes the last partly filled container, without which up to six events would be missing
    // from the total.
    ASSERT_TRUE(manager.FlushEvents());
    ASSERT_TRUE(worker.WaitIdle());
    EXPECT_EQ(manager.GetQueuedEventJobs(), 0);
    size_t total = 0;
    for (const Seen& seen : listener.ready)
    {
        total += seen.events;
        // A timeout may close a container early, so fewer than seven is fine; more would mean that
        // the fill rule was missed.
        EXPECT_LE(seen.events, 7u);
    }
    EXPECT_EQ(total, 100u);
    // Counted again from the files: the listener's total could be right while a record was lost or
    // written twice.
    size_t onDisk = 0;
    for (const std::string& name : Folders())
        onDisk += LinesIn(m_Root + "/" + name + "/e");
    EXPECT_EQ(onDisk, 100u);
    ASSERT_TRUE(manager.Stop());
    // The manager is destroyed before the worker at the end of this scope, so no job that still
    // points to it may be left over.
    ASSERT_TRUE(worker.WaitIdle());
}
} // namespace

namespace
{
// Returns the record count of each folder in ascending order, so a test can compare a whole root
// with a fixed list whatever order the folders are listed in.
std::vector<size_t> SortedLineCounts(const std::string& root)
{
    std::vector<size_t> counts;
    for (const std::string& name : FilesEndingWith(root, ""))
        if (name != "." && name != "..")
            counts.push_back(LinesIn(root + "/" + name + "/e"));
    std::sort(counts.begin(), counts.end());
    return counts;
}

// Closing rules outside the everyday path: a maximum of 0, both event flags at
// once, a write-early event that also fills its container, and the fill rule
// still holding for jobs that run after Stop.
TEST_F(SessionEventManagerTest, ClosingRulesAtTheEdges)
{
    struct Case
    {
        const char* name;
        uint32_t maxEvents;
        std::vector<uint32_t> flags; // one default-kind event each
        int beforeJobs; // 0 nothing, 1 Stop, 2 Close
        std::vector<size_t> ready;   // event counts offered as ready, in order
        std::vector<size_t> archived; // event counts told as written early
        std::vector<size_t> onDisk;  // lines of each folder's "e", sorted
    };
    // In the fourth case the maximum is 2 and three jobs run after Stop: the second fills and
    // closes a container, the third opens another and closes it as the last job, giving 2 and 1
    // lines, sorted {1, 2}. Nothing is offered as ready once the manager is stopped. With flags 3
    // the closing flag wins, so no early write is reported.
    const Case cases[] = {
        {"maximum 0 fills every container", 0, {0, 0, 0}, 0, {1, 1, 1}, {}, {1, 1, 1}},
        {"flags 3 close without the early write", 30, {3}, 0, {1}, {}, {1}},
        {"write early and full", 1, {2}, 0, {1}, {1}, {1}},
        {"stopped: a full container closes before the last job", 2, {0, 0, 0}, 1, {}, {}, {1, 2}},
        {"stopped: maximum 0", 0, {0, 0}, 1, {}, {}, {1, 1}},
        {"closed without Stop: the last job closes", 30, {0, 0}, 2, {}, {}, {2}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A root for each case, so the folder counts need no allowance for earlier cases.
        const std::string root = MakeTestFolder("session-edges");
        ASSERT_FALSE(root.empty());
        ManualScheduler scheduler;
        RecordingListener listener;
        SessionEventManager manager;
        ASSERT_TRUE(manager.Initialize(core::string(root.c_str()), &scheduler));
        manager.SetListener(&listener);
        ASSERT_TRUE(manager.Start(core::string("{\"h\":1}"), c.maxEvents, 300));
        for (uint32_t flags : c.flags)
        {
            CloudEventInfo* event =
                CloudEventInfo::Create(core::string("{\"type\":\"t\"}"), static_cast<CloudEventFlags>(flags));
            ASSERT_TRUE(manager.QueueEvent(event));
            event->Release();
        }
        if (c.beforeJobs == 1)
        {
            ASSERT_TRUE(manager.Stop());
        }
        if (c.beforeJobs == 2)
        {
            ASSERT_TRUE(manager.Close());
        }
        scheduler.RunAll();
        // Cases that ran their jobs while started are stopped afterwards, so the checks below hold
        // for every case: nothing active and nothing in use.
        if (c.beforeJobs == 0)
        {
            ASSERT_TRUE(manager.Stop());
            scheduler.RunAll();
        }
        std::vector<size_t> ready, archived;
        for (const Seen& seen : listener.ready)
            ready.push_back(seen.events);
        for (const Seen& seen : listener.archived)
            archived.push_back(seen.events);
        EXPECT_EQ(ready, c.ready);
        EXPECT_EQ(archived, c.archived);
        EXPECT_EQ(SortedLineCounts(root), c.onDisk);
        EXPECT_EQ(manager.GetActiveContainerIndex(), SessionEventManager::kNoActiveContainer);
        for (int i = 0; i < SessionEventManager::kContainerCount; ++i)
            EXPECT_FALSE(manager.GetContainer(i).IsInUse()) << i;
    }
}
} // namespace

namespace
{
// Stop lands on the main thread while the job thread is past its state check:
// the listener's call inside the job stands in for that moment.
struct StopInsideJobListener : RecordingListener
{
    void OnSessionContainerArchived(SessionContainer& container) override
    {
        // The snapshot is taken before Stop, which changes the manager while its job is still
        // under way.
        RecordingListener::OnSessionContainerArchived(container);
        stopped = manager->Stop();
    }
    // Has to be set before the first job runs, since the callback uses it without a check.
    SessionEventManager* manager = nullptr;
    bool stopped = false;
};

// Stop arrives while the job still has its container open. It can neither close it there nor rely
// on another event job, so it queues a close, and the manager's state when that close runs decides
// the outcome.
TEST_F(SessionEventManagerTest, StopWhileAnEventJobRunsLeavesNoContainerOpen)
{
    for (bool restart : {false, true})
    {
        SCOPED_TRACE(restart ? "started again before the jobs ran" : "stopped");
        const std::string root = MakeTestFolder("session-stop-race");
        ASSERT_FALSE(root.empty());
        ManualScheduler scheduler;
        StopInsideJobListener listener;
        SessionEventManager manager;
        listener.manager = &manager;
        ASSERT_TRUE(manager.Initialize(core::string(root.c_str()), &scheduler));
        manager.SetListener(&listener);
        ASSERT_TRUE(manager.Start(core::string("{\"h\":1}"), 30, 300));
        // The write-early flag is what makes the job call the listener in its middle, and that
        // call is where Stop happens.
        CloudEventInfo* first = CloudEventInfo::Create(core::string("{\"type\":\"a\"}"), kCloudEventFlagsCacheImmediately);
        ASSERT_TRUE(manager.QueueEvent(first));
        first->Release();
        ASSERT_EQ(scheduler.jobs.size(), 1u);
        // Runs the event job only; Stop inside it queues the close behind it.
        std::pair<ICloudJobScheduler::JobFunction, void*> job = scheduler.jobs.front();
        // Removed before the call, because Stop adds a job to this same vector while the first one
        // is running.
        scheduler.jobs.erase(scheduler.jobs.begin());
        job.first(job.second);
        ASSERT_TRUE(listener.stopped);
        ASSERT_EQ(manager.GetQueuedEventJobs(), 0);
        if (restart)
        {
            // A Start before the close runs keeps the container open for the next event.
            ASSERT_TRUE(manager.Start(core::string("{\"h\":1}"), 30, 300));
            CloudEventInfo* second = CloudEventInfo::Create(core::string("{\"type\":\"b\"}"), kCloudEventFlagsNone);
            ASSERT_TRUE(manager.QueueEvent(second));
            second->Release();
            // The close runs first, finds the manager started again and leaves the container
            // alone. The second event then joins the first in it.
            scheduler.RunAll();
            EXPECT_EQ(manager.GetActiveContainerIndex(), 0);
            EXPECT_EQ(manager.GetContainer(0).GetEventQueue().size(), 2u);
            ASSERT_TRUE(manager.Stop());
        }
        scheduler.RunAll();
        EXPECT_EQ(manager.GetActiveContainerIndex(), SessionEventManager::kNoActiveContainer);
        EXPECT_FALSE(manager.GetContainer(0).IsInUse());
        EXPECT_TRUE(listener.ready.empty());
        // One event when the stop stands; two in the same folder when the restart came in time.
        EXPECT_EQ(SortedLineCounts(root), std::vector<size_t>{restart ? 2u : 1u});
    }
}
} // namespace

namespace
{
// Every operation from every state: its result, the state after it, and
// whether a restart took the new session header.
TEST_F(SessionEventManagerTest, StateTableOfTheOperations)
{
    // The values index opNames, so the order of both lists has to match.
    enum Op
    {
        kInitialize,
        kClose,
        kStart,
        kPause,
        kFlush,
        kStop,
        kQueue,
    };
    const char* const opNames[] = {"Initialize", "Close", "Start", "Pause", "FlushEvents", "Stop", "QueueEvent"};
    struct Row
    {
        int32_t from;
        Op op;
        bool result;
        int32_t to;
    };
    // Seven operations from each of four states: 0 before Initialize, 3 initialised or stopped, 1
    // started, 2 paused. Close leads back to 0 and Stop to 3. A flush succeeds from state 3
    // although nothing can be open, while Stop and Pause are refused there.
    const Row rows[] = {
        {0, kInitialize, true, 3}, {0, kClose, false, 0}, {0, kStart, false, 0}, {0, kPause, false, 0},
        {0, kFlush, false, 0},     {0, kStop, false, 0},  {0, kQueue, false, 0},
        {3, kInitialize, false, 3}, {3, kClose, true, 0}, {3, kStart, true, 1}, {3, kPause, false, 3},
        {3, kFlush, true, 3},      {3, kStop, false, 3},  {3, kQueue, false, 3},
        {1, kInitialize, false, 1}, {1, kClose, true, 0}, {1, kStart, true, 1}, {1, kPause, true, 2},
        {1, kFlush, true, 1},      {1, kStop, true, 3},   {1, kQueue, true, 1},
        {2, kInitialize, false, 2}, {2, kClose, true, 0}, {2, kStart, true, 1}, {2, kPause, false, 2},
        {2, kFlush, true, 2},      {2, kStop, true, 3},   {2, kQueue, true, 2},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(std::string(opNames[row.op]) + " from state " + std::to_string(row.from));
        ManualScheduler scheduler;
        SessionEventManager manager;
        const core::string root(m_Root.c_str());
        // Brings a new manager to the row's state step by step; the stages build on each other, so
        // state 2 passes through all three.
        if (row.from != 0)
        {
            ASSERT_TRUE(manager.Initialize(root, &scheduler));
        }
        if (row.from == 1 || row.from == 2)
        {
            ASSERT_TRUE(manager.Start(core::string("{\"old\":1}"), 30, 300));
        }
        if (row.from == 2)
        {
            ASSERT_TRUE(manager.Pause(false));
        }
        ASSERT_EQ(manager.GetState(), row.from);

        bool result = false;
        CloudEventInfo* event = CloudEventInfo::Create(core::string("{\"type\":\"t\"}"), kCloudEventFlagsNone);
        switch (row.op)
        {
        case kInitialize: result = manager.Initialize(root, &scheduler); break;
        case kClose: result = manager.Close(); break;
        case kStart: result = manager.Start(core::string("{\"new\":1}"), 30, 300); break;
        case kPause: result = manager.Pause(false); break;
        case kFlush: result = manager.FlushEvents(); break;
        case kStop: result = manager.Stop(); break;
        case kQueue: result = manager.QueueEvent(event); break;
        }
        EXPECT_EQ(result, row.result);
        EXPECT_EQ(manager.GetState(), row.to);
        // A refused event stays the caller's alone.
        EXPECT_EQ(event->GetRefCount(), row.op == kQueue && row.result ? 2u : 1u);
        if (row.op == kStart && row.result)
        {
            // A start from state 1 is ignored and keeps the old header; from 3 and from 2 the new
            // one is taken.
            EXPECT_EQ(std::string(manager.GetSessionHeader().c_str()), row.from == 1 ? "{\"old\":1}" : "{\"new\":1}");
        }
        scheduler.RunAll();
        event->Release();
        if (manager.GetState() == 1 || manager.GetState() == 2)
        {
            ASSERT_TRUE(manager.Stop());
        }
        // Jobs scheduled by the stop hold a pointer to this round's manager, so they have to run
        // before it is destroyed.
        scheduler.RunAll();
    }
}
} // namespace

namespace
{
// A restart with a new header while the worker still claims containers for
// events queued before it: every folder gets one whole header, never a torn one
// (a thread-sanitizer build reports the unguarded copy even when it comes out whole).
TEST_F(SessionEventManagerTest, RestartWithANewHeaderWhileTheWorkerClaimsContainers)
{
    // The lengths are 7 and 411 bytes, so a mixture of the two shows up as text that equals
    // neither.
    const std::string headers[] = {"{\"h\":1}", "{\"long\":\"" + std::string(400, 'x') + "\"}"};
    ThreadScheduler worker;
    SessionEventManager manager;
    ASSERT_TRUE(manager.Initialize(core::string(m_Root.c_str()), &worker));
    for (int round = 0; round < 200; ++round)
    {
        if (round % 50 == 0)
            gSeconds1970 += 1;
        const std::string& header = headers[round % 2];
        // The maximum of 1 makes each event fill its own container, so each event reads the header
        // once and leaves one folder.
        ASSERT_TRUE(manager.Start(core::string(header.c_str()), 1, 300));
        for (int i = 0; i < 2; ++i)
        {
            CloudEventInfo* event = CloudEventInfo::Create(core::string("{\"type\":\"t\"}"), kCloudEventFlagsNone);
            ASSERT_TRUE(manager.QueueEvent(event));
            event->Release();
        }
        // Needed for the next round: a start from the paused state takes the new header, while one
        // from the started state would keep the old one.
        ASSERT_TRUE(manager.Pause(false));
    }
    ASSERT_TRUE(worker.WaitIdle());
    const std::vector<std::string> folders = Folders();
    // 200 rounds with two events each. A smaller number would mean a lost event or two archives
    // sharing a folder.
    EXPECT_EQ(folders.size(), 400u);
    for (const std::string& name : folders)
    {
        const std::string stored = FileBytes(m_Root + "/" + name + "/s");
        EXPECT_TRUE(stored == headers[0] || stored == headers[1]) << name << ": " << stored.size() << " bytes";
    }
    ASSERT_TRUE(manager.Stop());
    ASSERT_TRUE(worker.WaitIdle());
}
} // namespace

namespace
{
// Main-thread operations in a fixed but mixed order while the worker groups:
// every accepted event ends on disk once, and nothing stays open after Stop.
TEST_F(SessionEventManagerTest, MixedOperationsWithTheWorkerLoseNoEvent)
{
    ThreadScheduler worker;
    SessionEventManager manager;
    ASSERT_TRUE(manager.Initialize(core::string(m_Root.c_str()), &worker));
    // Small limits, so containers close by filling and by timeout as well as through the
    // operations below.
    ASSERT_TRUE(manager.Start(core::string("{\"h\":1}"), 4, 5));
    size_t accepted = 0;
    for (int step = 0; step < 600; ++step)
    {
        if (step % 40 == 0)
            gSeconds1970 += 1;
        CloudEventInfo* event = CloudEventInfo::Create(core::string("{\"type\":\"t\"}"),
                                                       step % 9 == 0 ? kCloudEventFlagsCacheImmediately : kCloudEventFlagsNone);
        // Refused while the manager is stopped, so the test counts what was really accepted and
        // compares the disk with that.
        if (manager.QueueEvent(event))
            ++accepted;
        event->Release();
        // Two seconds for each step against a timeout of 5: a timer first seen at 0 gives 4 two
        // frames later and 6 at the third, where it expires.
        gStartupSeconds = gStartupSeconds + 2.0;
        manager.PlayerLoopHandler();
        // Within each 23 steps the manager is paused at 5, started at 7, flushed at 9, stopped at
        // 13 and started at 16. The start at 20 meets a running manager and changes nothing. The
        // pause alternates between flushing and not flushing.
        switch (step % 23)
        {
        case 5: manager.Pause(step % 2 == 0); break;
        case 9: manager.FlushEvents(); break;
        case 13: manager.Stop(); break;
        case 7:
        case 16:
        case 20: manager.Start(core::string(step % 2 == 0 ? "{\"h\":1}" : "{\"h\":2}"), 4, 5); break;
        default: break;
        }
    }
    manager.Stop();
    // The worker has to be done before the manager's containers and the files are read from this
    // thread.
    ASSERT_TRUE(worker.WaitIdle());
    EXPECT_EQ(manager.GetQueuedEventJobs(), 0);
    EXPECT_EQ(manager.GetActiveContainerIndex(), SessionEventManager::kNoActiveContainer);
    for (int i = 0; i < SessionEventManager::kContainerCount; ++i)
        EXPECT_FALSE(manager.GetContainer(i).IsInUse()) << i;
    // Keeps the comparison below from passing on next to nothing. Events at steps 14, 15 and 16 of
    // each round of 23 are refused, which leaves 522 of the 600.
    EXPECT_GT(accepted, 300u);
    size_t onDisk = 0;
    for (const std::string& name : Folders())
        onDisk += LinesIn(m_Root + "/" + name + "/e");
    EXPECT_EQ(onDisk, accepted);
}
} // namespace
