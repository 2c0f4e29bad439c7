/*
 * Drives a data dispatcher from archived session folders to HTTP posts and checks what arrives and
 * what stays on disk. Tests write containers into a temporary archive; a search job picks a
 * folder, its events go out in blocks through a web request client, and a loopback server logs
 * each post for the tests to read back. Clocks and job execution belong to the test, so waits of
 * minutes pass by adding to a counter. The server must be started and the config filled before the
 * dispatcher, because the config is handed over at its start.
 */
#include "Runtime/CloudWebServices/DataDispatcher.h"

#include "Modules/VorlaWebRequest/Public/VorlaWebRequestManager.h"
#include "Runtime/CloudWebServices/CloudEventInfo.h"
#include "Runtime/CloudWebServices/SessionContainer.h"
#include "Runtime/CloudWebServices/WebRequestRestClient.h"
#include "Runtime/Jobs/BackgroundJobQueue.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"
#include "Tests/Support/LoopbackProcess.h"
#include "Tests/Support/TabLog.h"
#include "Tests/Support/TempFolder.h"
#include "Tests/Support/WaitUntil.h"
#include "Tests/Support/WebRequestTeardown.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

using namespace VorlaEngine::CloudWebService;

namespace
{
std::atomic<uint32_t> gStartupSeconds{100};
std::atomic<uint32_t> gSeconds1970{1700000000};
uint32_t FakeStartupSeconds()
{
    return gStartupSeconds.load();
}
uint32_t FakeSeconds1970()
{
    return gSeconds1970.load();
}

// Jobs queue here and run on the test's thread when it drains them.
struct QueuedScheduler : ICloudJobScheduler
{
    bool ScheduleJob(JobFunction job, void* userData) override
    {
        // The lock is needed because a finished request can queue its follow-up job while the
        // test's thread is reading or draining the queue.
        std::lock_guard<std::mutex> lock(mutex);
        jobs.push_back({job, userData});
        return true;
    }
    bool RunOne()
    {
        std::pair<JobFunction, void*> next;
        {
            // The lock covers just the removal from the queue. A job may schedule another one, and
            // ScheduleJob would deadlock on this non-recursive mutex if it were still held while
            // the job runs.
            std::lock_guard<std::mutex> lock(mutex);
            if (jobs.empty())
                return false;
            next = jobs.front();
            jobs.pop_front();
        }
        next.first(next.second);
        return true;
    }
    std::mutex mutex;
    std::deque<std::pair<JobFunction, void*>> jobs;
};

// One request as the loopback server logged it. The header values stay text so that tests compare
// exactly what was sent, while countedEvents and reference hold the server's own figures to check
// against eventCount and blockId.
struct Post
{
    std::string path, eventCount, retryCount, continuous, expiredDropped, blockId;
    int countedEvents = 0;
    std::string reference;
    std::string body;
};

bool Exists(const std::string& path)
{
    // Any failure of stat counts as absent, not just a missing entry.
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

// Fixture that owns the archive folder, the server, the client and the dispatcher. Table-driven
// tests call TearDown and SetUp themselves at the top of each round, so both must leave the
// fixture reusable: the first round discards what the framework set up, and the framework tears
// down the last.
class DataDispatcherTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Files, background jobs and web requests have to run before a dispatcher starts; TearDown
        // ends them in the reverse order.
        FileSystem::Start();
        CreateBackgroundJobQueue();
        GetVorlaWebRequestManager().Initialize();
        DataDispatcher::SetSecondsSinceStartupFunction(&FakeStartupSeconds);
        SessionContainer::SetSecondsSince1970Function(&FakeSeconds1970);
        // Both clocks are globals that earlier tests have moved, so they go back to fixed values
        // here. The expiry tests calculate folder ages from 1700000000.
        gStartupSeconds = 100;
        gSeconds1970 = 1700000000;
        m_Root = MakeTestFolder("dispatcher");
        ASSERT_FALSE(m_Root.empty());
        m_Archive = m_Root + "/archive";
        mkdir(m_Archive.c_str(), 0755);
        m_Log = m_Root + "/posts.log";
        m_Posted = false;
        // Lines blocks, no pause and no expiry unless a test asks.
        m_Config.dispatchFormat = 2;
        // Zero means no limit: a container of three events then goes out as one block of three.
        m_Config.eventsPerBlock = 0;
        m_Config.archivedSessionExpiry = 0;
        m_Config.maxContinuousRequests = 0;
        m_Config.continuousRequestPause = 0;
        // The config outlives a TearDown and SetUp pair within one test, so the list is emptied
        // first; otherwise each round would append six more waits.
        m_Config.retryWaits.clear();
        m_Config.retryWaits.push_back(1);
        m_Config.retryWaits.push_back(2);
        m_Config.retryWaits.push_back(30);
        m_Config.retryWaits.push_back(60);
        m_Config.retryWaits.push_back(120);
        m_Config.retryWaits.push_back(300);
    }
    void TearDown() override
    {
        // There is no dispatcher when a table-driven test tears down before its first round, or
        // when a test failed before making one.
        if (m_Dispatcher)
        {
            m_Dispatcher->Stop();
            // Lets a request in flight end before the dispatcher closes. When m_Posted is false no
            // request is expected, and the wait returns at once instead of running to its limit.
            WaitFor([&] { return m_Client->IsDone() || !m_Posted; });
            m_Dispatcher->Close();
        }
        // The dispatcher was built on a reference to the client, so it has to go first.
        m_Dispatcher.reset();
        m_Client.reset();
        EXPECT_TRUE(EndWebRequestsForTest());
        DestroyBackgroundJobQueue();
        FileSystem::Shutdown();
        DataDispatcher::SetSecondsSinceStartupFunction(nullptr);
        SessionContainer::SetSecondsSince1970Function(nullptr);
        // The server goes after the requests have ended, so that none loses its peer halfway.
        m_Server.reset();
        if (!m_Root.empty())
        {
            // The error code overload keeps a failed removal from throwing out of the teardown.
            std::error_code ignored;
            std::filesystem::remove_all(m_Root, ignored);
        }
    }

    // The statuses are a comma-separated list answered in order, and a lone "200" serves every
    // request of a test. Call it before StartDispatcher, which passes on the URLs set here.
    void StartServer(const std::string& statuses)
    {
        m_Server = std::make_unique<LoopbackProcess>("Tests/Runtime/CloudWebServices/dispatch_server.py",
                                                     std::vector<std::string>{m_Log, statuses});
        ASSERT_NE(0, m_Server->port());
        m_Config.jsonLinesUrl = m_Server->URL("/lines").c_str();
        m_Config.jsonArrayUrl = m_Server->URL("/array").c_str();
    }

    // Writes a container of count events into the archive; returns its folder name.
    std::string Archive(size_t count, const char* groupKey = "", const char* prefix = "{\"type\":\"e\",\"n\":")
    {
        SessionContainer container;
        container.SetArchiveRoot(core::string(m_Archive.c_str()));
        container.GetSessionHeader().SetText(core::string("{\"session\":7}"));
        container.GetGroupKey().SetText(core::string(groupKey));
        container.SetHeaderDirty(true);
        for (size_t i = 0; i < count; ++i)
        {
            // With the default prefix, the third event becomes {"type":"e","n":2}, so an event's
            // number tells its place in the container.
            const std::string json = prefix + std::to_string(i) + "}";
            CloudEventInfo* event = CloudEventInfo::Create(core::string(json.c_str()), static_cast<CloudEventFlags>(0));
            container.AddEvent(event);
            // The container keeps its own reference to an added event, so the one from Create is
            // given back here.
            event->Release();
        }
        EXPECT_TRUE(container.Archive());
        // The name is copied into the returned string before the local container is destroyed.
        return container.GetFolderName().c_str();
    }

    // Writes a container of exactly these event texts; returns its folder name.
    std::string ArchiveTexts(const std::vector<std::string>& texts)
    {
        SessionContainer container;
        container.SetArchiveRoot(core::string(m_Archive.c_str()));
        container.GetSessionHeader().SetText(core::string("{\"session\":7}"));
        container.SetHeaderDirty(true);
        for (const std::string& text : texts)
        {
            CloudEventInfo* event = CloudEventInfo::Create(core::string(text.c_str()), static_cast<CloudEventFlags>(0));
            container.AddEvent(event);
            event->Release();
        }
        EXPECT_TRUE(container.Archive());
        return container.GetFolderName().c_str();
    }

    // The archive's subfolders in the order the file system lists them.
    std::vector<std::string> ListedFolders() const
    {
        std::vector<std::string> names;
        for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(m_Archive))
        {
            // Plain files beside the folders are left out, since they are not containers.
            if (entry.is_directory())
                names.push_back(entry.path().filename().string());
        }
        return names;
    }

    void StartDispatcher()
    {
        m_Client = std::make_unique<WebRequestRestClient>();
        m_Dispatcher = std::make_unique<DataDispatcher>(*m_Client);
        ASSERT_TRUE(m_Dispatcher->Initialize(core::string(m_Archive.c_str()), m_Buffer, sizeof(m_Buffer), &m_Scheduler));
        ASSERT_TRUE(m_Dispatcher->Start(m_Config));
        // Tells TearDown that a request may be in flight. Tests that expect none set it back to
        // false.
        m_Posted = true;
    }

    // Started while the container is still being written: the dispatcher is
    // told of its folder first, then a few frames go by with nothing posted.
    void StartBesideOpenContainer(SessionContainer& open)
    {
        m_Client = std::make_unique<WebRequestRestClient>();
        m_Dispatcher = std::make_unique<DataDispatcher>(*m_Client);
        ASSERT_TRUE(m_Dispatcher->Initialize(core::string(m_Archive.c_str()), m_Buffer, sizeof(m_Buffer), &m_Scheduler));
        // The notice has to come before Start: the first search would otherwise find the folder on
        // disk and send it while it is still open. m_Posted stays false, as nothing may be posted
        // yet.
        m_Dispatcher->OnSessionContainerArchived(open);
        ASSERT_TRUE(m_Dispatcher->Start(m_Config));
        for (int frame = 0; frame < 5; ++frame)
            Frame();
    }

    // One frame: the queued jobs, then the per-frame step.
    void Frame()
    {
        // Runs until the queue is empty, so a job queued by another job still runs in the same
        // frame.
        while (m_Scheduler.RunOne())
        {
        }
        m_Dispatcher->PlayerLoopHandler();
        // Gives the request threads and the server process time to make progress between frames.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    // Runs frames until the condition holds, a generous limit at most.
    template<class Condition>
    bool FramesUntil(Condition condition)
    {
        return StepUntil([this] { Frame(); }, condition);
    }

    // Quiet: no job queued, the dispatcher idle and the last request ended.
    bool Settled()
    {
        // The check itself runs a frame, so it changes state. Conditions name it last, after the
        // cheaper tests, so that it is reached once those hold.
        Frame();
        std::lock_guard<std::mutex> lock(m_Scheduler.mutex);
        return m_Scheduler.jobs.empty() && m_Dispatcher->IsIdle() && m_Client->IsDone();
    }

    // Quiet before any request: no job queued and the dispatcher idle.
    bool SettledUnsent()
    {
        // Leaves out the client's IsDone, which says nothing useful before a first request.
        Frame();
        std::lock_guard<std::mutex> lock(m_Scheduler.mutex);
        return m_Scheduler.jobs.empty() && m_Dispatcher->IsIdle();
    }

    // A wait is pending once the failed request's end reached the dispatcher.
    bool Waiting() { return m_Dispatcher->GetWaitLength() != 0; }

    std::vector<Post> Posts() const
    {
        std::vector<Post> posts;
        // The log is read afresh on each call. A row with fewer than nine fields is skipped, which
        // also covers one caught half written; the last field holds the body in hex, so tabs and
        // line breaks in it cannot split the row.
        for (const std::vector<std::string>& fields : TabLogLines(m_Log))
        {
            if (fields.size() < 9)
                continue;
            Post post{fields[0], fields[1], fields[2], fields[3], fields[4], fields[5], std::stoi(fields[6]), fields[7],
                      FromHex(fields[8])};
            posts.push_back(post);
        }
        return posts;
    }
    size_t PostCount() const { return Posts().size(); }

    std::string m_Root, m_Archive, m_Log;
    CloudServiceConfig m_Config;
    QueuedScheduler m_Scheduler;
    char m_Buffer[2048];
    std::unique_ptr<LoopbackProcess> m_Server;
    std::unique_ptr<WebRequestRestClient> m_Client;
    std::unique_ptr<DataDispatcher> m_Dispatcher;
    bool m_Posted = false;
};

// Seventy events at thirty per block make posts of 30, 30 and 10. The last body is the 25-byte
// header line plus ten event lines of 20 bytes, 225 in all, and so still above the 192 that the
// length check uses.
TEST_F(DataDispatcherTest, SplitsContainerIntoBlocksWithHeadersThenDeletesFolder)
{
    StartServer("200");
    m_Config.eventsPerBlock = 30;
    const std::string folder = Archive(70);
    StartDispatcher();
    // The folder has to be gone as well: it is deleted after the answer to the last block, later
    // than the third post appears in the log.
    ASSERT_TRUE(FramesUntil([&] { return PostCount() == 3 && !Exists(m_Archive + "/" + folder) && Settled(); }));
    const std::vector<Post> posts = Posts();
    const char* counts[] = {"30", "30", "10"};
    for (size_t i = 0; i < posts.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ("/lines", posts[i].path);
        EXPECT_EQ(counts[i], posts[i].eventCount);
        EXPECT_EQ(std::stoi(counts[i]), posts[i].countedEvents);
        EXPECT_EQ("1", posts[i].retryCount);
        EXPECT_EQ("0", posts[i].expiredDropped);
        EXPECT_EQ(posts[i].reference, posts[i].blockId);
        EXPECT_EQ(32u, posts[i].blockId.size());
    }
    // Blocks of 30 events are longer than the hash's short path; the last one is too.
    EXPECT_GT(posts[2].body.size(), 192u);
    EXPECT_EQ(0u, m_Dispatcher->GetContinuousRequestCount());
}

// The body is a 25-byte header line and an 8-byte event line, 33 bytes together, which takes the
// block id through the short path that the long blocks of the previous test miss.
TEST_F(DataDispatcherTest, ShortBodyBlockIdMatchesReference)
{
    StartServer("200");
    Archive(1, "", "{\"n\":");
    StartDispatcher();
    ASSERT_TRUE(FramesUntil([&] { return PostCount() == 1 && Settled(); }));
    const Post post = Posts()[0];
    EXPECT_LT(post.body.size(), 192u);
    EXPECT_EQ(post.reference, post.blockId);
}

TEST_F(DataDispatcherTest, FailedAttemptsWaitFollowingRetryList)
{
    struct Case
    {
        const char* name;
        bool emptyList;
        bool refusedPort;
        std::vector<uint32_t> waits;
    };
    // The index moves on before the wait is looked up, so the first failure waits 2 seconds and
    // not the list's leading 1. Past the end the last entry repeats, hence 300 twice; an empty
    // list gives 60 each time.
    const Case cases[] = {
        {"default list, 503", false, false, {2, 30, 60, 120, 300, 300}},
        {"empty list, 503", true, false, {60, 60, 60}},
        {"default list, refused port", false, true, {2, 30, 60}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        if (c.emptyList)
            m_Config.retryWaits.clear();
        // Eight failures come before the 200. The longest case makes seven posts, six waits and
        // the one after them, so no round reaches the success.
        StartServer(std::to_string(503) + std::string(",503,503,503,503,503,503,503,200"));
        // Replaces the URL that StartServer just set. Nothing listens on this port, so the log
        // stays empty and the post checks further down are skipped for this case.
        if (c.refusedPort)
            m_Config.jsonLinesUrl = ("http://127.0.0.1:" + std::to_string(UnusedLoopbackPort()) + "/lines").c_str();
        const std::string folder = Archive(3);
        StartDispatcher();
        for (size_t attempt = 0; attempt < c.waits.size(); ++attempt)
        {
            SCOPED_TRACE(attempt);
            ASSERT_TRUE(FramesUntil([&] { return Waiting(); }));
            EXPECT_EQ(c.waits[attempt], m_Dispatcher->GetWaitLength());
            // One second short of the wait: still waiting.
            gStartupSeconds += c.waits[attempt] - 1;
            Frame();
            Frame();
            EXPECT_TRUE(Waiting());
            gStartupSeconds += 1;
            Frame();
            EXPECT_FALSE(Waiting());
            // A failed attempt must leave the archive alone, as the folder is the copy that
            // survives a restart.
            EXPECT_TRUE(Exists(m_Archive + "/" + folder));
        }
        if (!c.refusedPort)
        {
            ASSERT_TRUE(FramesUntil([&] { return PostCount() == c.waits.size() + 1; }));
            const std::vector<Post> posts = Posts();
            for (size_t i = 0; i < posts.size(); ++i)
            {
                EXPECT_EQ(std::to_string(i + 1), posts[i].retryCount);
                EXPECT_EQ("3", posts[i].eventCount);
                // Each retry repeats the same block byte for byte; just its retry count goes up.
                EXPECT_EQ(posts[0].body, posts[i].body);
            }
        }
    }
}

// A 4xx answer would be the same next time, so the block counts as delivered and its folder goes.
// A 5xx answer may pass, so the events stay both in memory and in the file "e" until a retry
// succeeds.
TEST_F(DataDispatcherTest, ClientErrorConsumesBlockServerErrorKeepsIt)
{
    struct Case
    {
        int status;
        bool consumed;
    };
    const Case cases[] = {{404, true}, {400, true}, {503, false}, {500, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.status);
        TearDown();
        SetUp();
        StartServer(std::to_string(c.status));
        const std::string folder = Archive(2);
        StartDispatcher();
        if (c.consumed)
        {
            ASSERT_TRUE(FramesUntil([&] { return !Exists(m_Archive + "/" + folder) && Settled(); }));
        }
        else
        {
            ASSERT_TRUE(FramesUntil([&] { return Waiting(); }));
            EXPECT_TRUE(Exists(m_Archive + "/" + folder + "/e"));
            EXPECT_EQ(2u, m_Dispatcher->GetContainerInDispatch()->GetEventQueue().size());
        }
        EXPECT_EQ(1u, PostCount());
    }
}

// Twenty-one events, one per block, against a limit of twenty: the twentieth answer starts a
// 60-second wait that has to hold at 59. The last event then goes out numbered 1, not 21.
TEST_F(DataDispatcherTest, ContinuousRequestLimitPausesThenRestartsCount)
{
    StartServer("200");
    m_Config.eventsPerBlock = 1;
    m_Config.maxContinuousRequests = 20;
    m_Config.continuousRequestPause = 60;
    Archive(21);
    StartDispatcher();
    ASSERT_TRUE(FramesUntil([&] { return PostCount() == 20 && Waiting(); }));
    EXPECT_EQ(60u, m_Dispatcher->GetWaitLength());
    gStartupSeconds += 59;
    Frame();
    EXPECT_TRUE(Waiting());
    EXPECT_EQ(20u, PostCount());
    gStartupSeconds += 1;
    ASSERT_TRUE(FramesUntil([&] { return PostCount() == 21 && Settled(); }));
    const std::vector<Post> posts = Posts();
    for (size_t i = 0; i < 20; ++i)
        EXPECT_EQ(std::to_string(i + 1), posts[i].continuous);
    EXPECT_EQ("1", posts[20].continuous);
    // Out of work: the count starts again.
    EXPECT_EQ(0u, m_Dispatcher->GetContinuousRequestCount());
}

TEST_F(DataDispatcherTest, MarkedAndExpiredFoldersAreDeletedUnsent)
{
    StartServer("200");
    m_Config.archivedSessionExpiry = 2592000;
    const std::string marked = Archive(2);
    // A file named "d" in the folder marks it as already dealt with, so it is deleted without
    // being sent and does not count as an expired drop.
    std::ofstream(m_Archive + "/" + marked + "/d").put('\0');
    // Containers are dated by this clock when archived, so setting it back makes a folder 2592005
    // seconds old, five past the expiry. The clock returns to the present right after.
    gSeconds1970 = 1700000000 - 2592000 - 5;
    const std::string expired = Archive(2);
    gSeconds1970 = 1700000000;
    StartDispatcher();
    ASSERT_TRUE(FramesUntil([&] { return !Exists(m_Archive + "/" + marked) && !Exists(m_Archive + "/" + expired) &&
                                         SettledUnsent(); }));
    EXPECT_EQ(0u, PostCount());
    // The drop is counted once, in the next request, though the search walked
    // its list a second time after the relisting found nothing new.
    gSeconds1970 = 1700000000 - 2592000 + 5;
    // At 2591995 seconds this one is five short of the expiry, so it is sent and carries the count
    // of the earlier drop.
    const std::string young = Archive(4);
    gSeconds1970 = 1700000000;
    m_Dispatcher->StartJobSetupSessionContainerToDispatch();
    ASSERT_TRUE(FramesUntil([&] { return !Exists(m_Archive + "/" + young) && Settled(); }));
    const std::vector<Post> posts = Posts();
    ASSERT_EQ(1u, posts.size());
    EXPECT_EQ("4", posts[0].eventCount);
    EXPECT_EQ("1", posts[0].expiredDropped);
}

TEST_F(DataDispatcherTest, FolderBeingWrittenEndsThePass)
{
    StartServer("200");
    SessionContainer open;
    open.SetArchiveRoot(core::string(m_Archive.c_str()));
    CloudEventInfo* event = CloudEventInfo::Create(core::string("{\"n\":1}"), static_cast<CloudEventFlags>(0));
    open.AddEvent(event);
    event->Release();
    ASSERT_TRUE(open.Archive());
    const std::string folder = m_Archive + "/" + open.GetFolderName().c_str();
    // A fatal assertion in a helper returns from the helper alone. This wrapper ends the test too,
    // instead of letting it go on with a dispatcher that never started.
    ASSERT_NO_FATAL_FAILURE(StartBesideOpenContainer(open));
    EXPECT_TRUE(m_Dispatcher->IsIdle());
    EXPECT_EQ(0u, PostCount());
    EXPECT_TRUE(Exists(folder));
    // Handed over once closed, it is sent.
    m_Posted = true;
    m_Dispatcher->OnSessionContainerArchivedAndReady(open);
    ASSERT_TRUE(FramesUntil([&] { return PostCount() == 1 && Settled(); }));
    EXPECT_FALSE(Exists(folder));
    // Deleting the last container must not take the archive folder along with it.
    EXPECT_TRUE(Exists(m_Archive));
}

TEST_F(DataDispatcherTest, PipeGroupKeySendsEachEventUnchangedToItsURL)
{
    StartServer("200");
    // The digits before the bar choose the form and the rest is the address. In this form each
    // event is a post of its own, although the config sets no block limit.
    const std::string key = "3|" + m_Server->URL("/direct");
    // The space after the comma is deliberate: it would vanish if the event were parsed and
    // written out again, so the body check shows the text is passed through untouched.
    const std::string folder = Archive(3, key.c_str(), "{\"type\":\"raw\", \"k\":");
    StartDispatcher();
    ASSERT_TRUE(FramesUntil([&] { return PostCount() == 3 && !Exists(m_Archive + "/" + folder) && Settled(); }));
    const std::vector<Post> posts = Posts();
    for (size_t i = 0; i < posts.size(); ++i)
    {
        EXPECT_EQ("/direct", posts[i].path);
        EXPECT_EQ("1", posts[i].eventCount);
        EXPECT_EQ("{\"type\":\"raw\", \"k\":" + std::to_string(i) + "}", posts[i].body);
        EXPECT_EQ(posts[i].reference, posts[i].blockId);
    }
}
} // namespace

namespace
{
// A child too deep for the engine's paths keeps the folder from being deleted.
void MakeUndeletable(const std::string& folder)
{
    std::string deep = folder;
    while (deep.size() < 1200)
    {
        // Each round adds 201 characters, keeping every name within the usual 255-character limit.
        // A folder path of 100 characters passes 1200 in the sixth round, at 1306.
        deep += "/" + std::string(200, 'n');
        ASSERT_EQ(0, mkdir(deep.c_str(), 0755));
    }
}

// When the deletion fails, the events file goes and the marker "d" stays, so the events cannot be
// sent twice. A container in lines form is followed by a delete_failed report as a second post;
// one with its own URL gets no report, hence one post.
TEST_F(DataDispatcherTest, UndeletableFolderIsMarkedAndReportedOnceExceptForDirectURLs)
{
    struct Case
    {
        bool direct;
        size_t posts;
    };
    const Case cases[] = {{false, 2}, {true, 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.direct ? "direct URL" : "lines");
        TearDown();
        SetUp();
        StartServer("200");
        const std::string key = c.direct ? "3|" + m_Server->URL("/direct") : std::string();
        const std::string folder = Archive(1, key.c_str());
        MakeUndeletable(m_Archive + "/" + folder);
        StartDispatcher();
        ASSERT_TRUE(FramesUntil([&] { return PostCount() == c.posts && Settled(); }));
        // Later searches only try the deletion again: nothing more is sent.
        m_Dispatcher->StartJobSetupSessionContainerToDispatch();
        ASSERT_TRUE(FramesUntil([&] { return Settled(); }));
        const std::vector<Post> posts = Posts();
        ASSERT_EQ(c.posts, posts.size());
        EXPECT_TRUE(Exists(m_Archive + "/" + folder + "/d"));
        EXPECT_FALSE(Exists(m_Archive + "/" + folder + "/e"));
        // At least one and not exactly one, because each later search that tries the deletion
        // again may add to the count.
        EXPECT_GE(m_Dispatcher->GetDeleteFailures(core::string(folder.c_str())), 1u);
        EXPECT_EQ(nullptr, m_Dispatcher->GetContainerInDispatch());
        if (!c.direct)
        {
            EXPECT_EQ("/lines", posts[1].path);
            EXPECT_EQ("1", posts[1].eventCount);
            EXPECT_EQ(1, posts[1].countedEvents);
            EXPECT_NE(std::string::npos, posts[1].body.find("\"name\":\"delete_failed\""));
            EXPECT_NE(std::string::npos, posts[1].body.find("\"folder\":\"" + folder + "\""));
            EXPECT_EQ(posts[1].reference, posts[1].blockId);
        }
    }
}

TEST_F(DataDispatcherTest, ContainerHandedOverDuringDeleteFailureReportWaitsForIt)
{
    // The report is answered late, so it is still in flight at the hand-over.
    StartServer("200,200s,200");
    const std::string undeletable = Archive(1);
    MakeUndeletable(m_Archive + "/" + undeletable);
    StartDispatcher();
    ASSERT_TRUE(FramesUntil([&] { return PostCount() == 2; }));
    // Archived only now, so the first search could not have listed it first.
    gSeconds1970 += 10;
    SessionContainer later;
    later.SetArchiveRoot(core::string(m_Archive.c_str()));
    for (int i = 0; i < 2; ++i)
    {
        CloudEventInfo* event = CloudEventInfo::Create(core::string("{\"n\":9}"), static_cast<CloudEventFlags>(0));
        later.AddEvent(event);
        event->Release();
    }
    ASSERT_TRUE(later.Archive());
    const std::string laterFolder = m_Archive + "/" + later.GetFolderName().c_str();
    // Guards the test's premise: if the late answer had already come, the hand-over below would
    // meet an idle dispatcher and prove nothing.
    ASSERT_FALSE(m_Client->IsDone());
    EXPECT_FALSE(m_Dispatcher->IsIdle());
    m_Dispatcher->OnSessionContainerArchivedAndReady(later);
    // The report occupies the dispatcher, so the container is not taken up now. It stays in the
    // archive and is sent after the report is answered.
    EXPECT_EQ(nullptr, m_Dispatcher->GetContainerInDispatch());
    ASSERT_TRUE(FramesUntil([&] { return PostCount() == 3 && !Exists(laterFolder) && Settled(); }));
    const std::vector<Post> posts = Posts();
    EXPECT_NE(std::string::npos, posts[1].body.find("delete_failed"));
    EXPECT_EQ("2", posts[2].eventCount);
}

TEST_F(DataDispatcherTest, ResetNetworkRetryIndexShortensPendingWait)
{
    StartServer("503,503,200");
    Archive(1);
    StartDispatcher();
    ASSERT_TRUE(FramesUntil([&] { return Waiting(); }));
    gStartupSeconds += 2;
    ASSERT_TRUE(FramesUntil([&] { return PostCount() == 2 && Waiting(); }));
    EXPECT_EQ(30u, m_Dispatcher->GetWaitLength());
    EXPECT_EQ(2u, m_Dispatcher->GetRetryIndex());
    // Five seconds is well short of the 30 pending, but longer than the 1 second that applies
    // after the reset.
    gStartupSeconds += 5;
    Frame();
    EXPECT_TRUE(Waiting());
    m_Dispatcher->ResetNetworkRetryIndex();
    EXPECT_EQ(0u, m_Dispatcher->GetRetryIndex());
    EXPECT_EQ(1u, m_Dispatcher->GetWaitLength());
    // The wait keeps its start: five seconds into it, the shorter wait is over.
    ASSERT_TRUE(FramesUntil([&] { return PostCount() == 3 && Settled(); }));
    // The reset touches the wait index and not the block's attempt count, so the third attempt
    // still says 3.
    EXPECT_EQ("3", Posts()[2].retryCount);
}

TEST_F(DataDispatcherTest, RequestEndingWhileStoppedIsIgnoredAndArchiveKept)
{
    StartServer("200");
    const std::string folder = Archive(2);
    StartDispatcher();
    // The search job runs and posts; stop before the answer is handled.
    ASSERT_TRUE(m_Scheduler.RunOne());
    ASSERT_TRUE(m_Dispatcher->Stop());
    // Waits without running frames, so that the answer arrives while the dispatcher is already
    // stopped.
    ASSERT_TRUE(WaitFor([&] { return m_Client->IsDone(); }));
    for (int frame = 0; frame < 5; ++frame)
        Frame();
    EXPECT_EQ(1u, PostCount());
    EXPECT_NE(nullptr, m_Dispatcher->GetContainerInDispatch());
    EXPECT_TRUE(Exists(m_Archive + "/" + folder + "/e"));
    // Started again, the container still in dispatch is not searched for again.
    ASSERT_TRUE(m_Dispatcher->Start(m_Config));
    for (int frame = 0; frame < 5; ++frame)
        Frame();
    EXPECT_EQ(1u, PostCount());
}
} // namespace

namespace
{
TEST_F(DataDispatcherTest, ArchiveRootSpeltDifferentlyStillFindsFolders)
{
    // Three spellings of the same folder: a trailing slash, a detour through the parent and a dot
    // component. Matching on the raw text of the path would miss the containers below it.
    const char* suffixes[] = {"/", "/../archive", "/./"};
    for (const char* suffix : suffixes)
    {
        SCOPED_TRACE(suffix);
        TearDown();
        SetUp();
        StartServer("200");
        const std::string folder = Archive(2);
        m_Client = std::make_unique<WebRequestRestClient>();
        m_Dispatcher = std::make_unique<DataDispatcher>(*m_Client);
        const std::string root = m_Archive + suffix;
        ASSERT_TRUE(m_Dispatcher->Initialize(core::string(root.c_str()), m_Buffer, sizeof(m_Buffer), &m_Scheduler));
        ASSERT_TRUE(m_Dispatcher->Start(m_Config));
        m_Posted = true;
        ASSERT_TRUE(FramesUntil([&] { return PostCount() == 1 && !Exists(m_Archive + "/" + folder) && Settled(); }));
        EXPECT_EQ("2", Posts()[0].eventCount);
        EXPECT_TRUE(Exists(m_Archive));
    }
}
} // namespace

namespace
{
// The old container is dated 1700000000 and the young one 100 seconds later. Moving the clock on
// by 2592000 puts the first exactly at the expiry and the second at 2591900, so the retry drops
// the one and sends the other with a drop count of 1.
TEST_F(DataDispatcherTest, ContainerExpiringDuringRetryWaitIsDroppedAndCounted)
{
    StartServer("503,200");
    m_Config.archivedSessionExpiry = 2592000;
    const std::string old = Archive(1);
    StartDispatcher();
    ASSERT_TRUE(FramesUntil([&] { return Waiting(); }));
    // Archived while the old one waits, so it cannot be listed first.
    gSeconds1970 += 100;
    const std::string young = Archive(3);
    gSeconds1970 -= 100;
    gSeconds1970 += 2592000;
    gStartupSeconds += 2;
    ASSERT_TRUE(FramesUntil([&] { return PostCount() == 2 && !Exists(m_Archive + "/" + young) && Settled(); }));
    EXPECT_FALSE(Exists(m_Archive + "/" + old));
    const std::vector<Post> posts = Posts();
    EXPECT_EQ("1", posts[0].eventCount);
    EXPECT_EQ("0", posts[0].expiredDropped);
    EXPECT_EQ("3", posts[1].eventCount);
    EXPECT_EQ("1", posts[1].expiredDropped);
}

// The first block takes events 0 and 1. Its consumption job runs after the stop, so instead of
// sending the next block it writes events 2 to 4 back to the folder and lets the container go.
TEST_F(DataDispatcherTest, BlockConsumedAfterStopRewritesRemainingEvents)
{
    StartServer("200");
    m_Config.eventsPerBlock = 2;
    const std::string folder = Archive(5);
    StartDispatcher();
    ASSERT_TRUE(m_Scheduler.RunOne());
    // The answer queues the consumption job; it runs once stopped.
    ASSERT_TRUE(WaitFor([&] {
        std::lock_guard<std::mutex> lock(m_Scheduler.mutex);
        return !m_Scheduler.jobs.empty();
    }));
    ASSERT_TRUE(m_Dispatcher->Stop());
    while (m_Scheduler.RunOne())
    {
    }
    EXPECT_EQ(nullptr, m_Dispatcher->GetContainerInDispatch());
    EXPECT_TRUE(m_Dispatcher->IsIdle());
    EXPECT_EQ(1u, PostCount());
    std::ifstream events(m_Archive + "/" + folder + "/e");
    std::vector<std::string> lines;
    for (std::string line; std::getline(events, line);)
        lines.push_back(line);
    ASSERT_EQ(3u, lines.size());
    EXPECT_NE(std::string::npos, lines[0].find("\"n\":2}"));
    EXPECT_NE(std::string::npos, lines[2].find("\"n\":4}"));
}
} // namespace

namespace
{
TEST_F(DataDispatcherTest, GroupKeyDigitsChooseTheBlockForm)
{
    struct Case
    {
        const char* key;
        const char* path;
    };
    // Leading digits are read up to the first other character, so "01abc" means 1. With no digits
    // the configured format decides, which the fixture sets to lines.
    const Case cases[] = {
        {"", "/lines"},
        {"1", "/array"},
        {"01abc", "/array"},
        {"2|ignored", "/lines"},
        // Wraps onto 1 in 32 bits; far past every form, it is sent as lines.
        {"4294967297", "/lines"},
        {"99999999999999999999999", "/lines"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.key);
        TearDown();
        SetUp();
        StartServer("200");
        const std::string folder = Archive(2, c.key);
        StartDispatcher();
        ASSERT_TRUE(FramesUntil([&] { return PostCount() == 1 && !Exists(m_Archive + "/" + folder) && Settled(); }));
        const Post post = Posts()[0];
        EXPECT_EQ(c.path, post.path);
        EXPECT_EQ("2", post.eventCount);
        EXPECT_EQ(2, post.countedEvents);
    }
}
} // namespace

namespace
{
// The report of a failed deletion gets one attempt. After its 503 the dispatcher sits out the
// wait, drops the report and goes idle; otherwise it could block the queue for as long as the
// server refuses it.
TEST_F(DataDispatcherTest, FailedDeleteFailureReportIsNotSentAgainAndDispatcherIdles)
{
    StartServer("200,503,200");
    const std::string folder = Archive(1);
    MakeUndeletable(m_Archive + "/" + folder);
    StartDispatcher();
    ASSERT_TRUE(FramesUntil([&] { return PostCount() == 2 && Waiting(); }));
    EXPECT_FALSE(m_Dispatcher->IsIdle());
    gStartupSeconds += 2;
    ASSERT_TRUE(FramesUntil([&] { return !Waiting() && Settled(); }));
    EXPECT_EQ(2u, PostCount());
    EXPECT_TRUE(Exists(m_Archive + "/" + folder + "/d"));
    // Idle again: a container handed over now is sent.
    SessionContainer later;
    later.SetArchiveRoot(core::string(m_Archive.c_str()));
    CloudEventInfo* event = CloudEventInfo::Create(core::string("{\"n\":5}"), static_cast<CloudEventFlags>(0));
    later.AddEvent(event);
    event->Release();
    ASSERT_TRUE(later.Archive());
    m_Dispatcher->OnSessionContainerArchivedAndReady(later);
    ASSERT_TRUE(FramesUntil([&] { return PostCount() == 3 && Settled(); }));
    EXPECT_EQ("1", Posts()[2].eventCount);
}
} // namespace

namespace
{
TEST_F(DataDispatcherTest, FoldersAreSentInTheFileSystemsListingOrder)
{
    StartServer("200");
    std::map<std::string, size_t> counts;
    for (size_t count = 1; count <= 6; ++count)
    {
        gSeconds1970 += 1;
        // Each container holds a different number of events, so the event count of a post
        // identifies its folder.
        counts[Archive(count)] = count;
    }
    // Plain files in the archive folder, hidden or not, are no containers.
    std::ofstream(m_Archive + "/.keep") << "x";
    std::ofstream(m_Archive + "/notes") << "x";
    // Taken before the dispatcher starts, since folders vanish from the listing as they are sent.
    const std::vector<std::string> listed = ListedFolders();
    ASSERT_EQ(6u, listed.size());
    StartDispatcher();
    ASSERT_TRUE(FramesUntil([&] { return PostCount() == 6 && ListedFolders().empty() && Settled(); }));
    const std::vector<Post> posts = Posts();
    for (size_t i = 0; i < listed.size(); ++i)
        EXPECT_EQ(std::to_string(counts[listed[i]]), posts[i].eventCount) << i;
    EXPECT_TRUE(Exists(m_Archive + "/.keep"));
    EXPECT_TRUE(Exists(m_Archive + "/notes"));
}

TEST_F(DataDispatcherTest, FolderBeingWrittenListedFirstHoldsBackTheOthers)
{
    StartServer("200");
    std::map<std::string, size_t> counts;
    for (size_t count = 1; count <= 3; ++count)
    {
        gSeconds1970 += 1;
        counts[Archive(count)] = count;
    }
    const std::vector<std::string> listed = ListedFolders();
    ASSERT_EQ(3u, listed.size());
    // Whichever folder the file system lists first is the one still being written.
    static char openBuffer[2048];
    SessionContainer open;
    open.SetArchiveRoot(core::string(m_Archive.c_str()));
    // Restored into a buffer of its own, because the dispatcher works in m_Buffer at the same
    // time.
    ASSERT_TRUE(open.Restore(core::string(listed[0].c_str()), openBuffer, sizeof(openBuffer)));
    ASSERT_NO_FATAL_FAILURE(StartBesideOpenContainer(open));
    EXPECT_TRUE(m_Dispatcher->IsIdle());
    EXPECT_EQ(0u, PostCount());
    // Being first in the listing, the open folder ends the search, so the two finished ones behind
    // it stay unsent as well.
    EXPECT_EQ(3u, ListedFolders().size());
    m_Posted = true;
    m_Dispatcher->OnSessionContainerArchivedAndReady(open);
    ASSERT_TRUE(FramesUntil([&] { return PostCount() == 3 && ListedFolders().empty() && Settled(); }));
    EXPECT_EQ(std::to_string(counts[listed[0]]), Posts()[0].eventCount);
}

TEST_F(DataDispatcherTest, ExpiryCountsWholeSecondsAndIgnoresFolderTimesAhead)
{
    struct Case
    {
        const char* name;
        int64_t age;
        uint32_t expiry;
        bool sent;
    };
    // The expiry is inclusive: at 2592000 seconds a folder is dropped, at 2591999 it is sent. A
    // folder dated ahead of the clock counts as young, where an unsigned difference would wrap to
    // a huge age, and an expiry of 0 keeps folders of any age.
    const Case cases[] = {
        {"exactly the expiry", 2592000, 2592000, false},
        {"a second short of it", 2591999, 2592000, true},
        {"folder time ahead of the clock", -100000, 2592000, true},
        {"no expiry", 3 * 2592000, 0, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        StartServer("200");
        m_Config.archivedSessionExpiry = c.expiry;
        gSeconds1970 = static_cast<uint32_t>(1700000000 - c.age);
        const std::string folder = Archive(2);
        gSeconds1970 = 1700000000;
        StartDispatcher();
        m_Posted = c.sent;
        ASSERT_TRUE(FramesUntil(
            [&] { return !Exists(m_Archive + "/" + folder) && (c.sent ? Settled() : SettledUnsent()); }));
        EXPECT_EQ(c.sent ? 1u : 0u, PostCount());
    }
}

TEST_F(DataDispatcherTest, EventsFailingValidationArePurgedUnsent)
{
    struct Case
    {
        const char* name;
        std::vector<std::string> texts;
        std::vector<std::string> sent;
    };
    // The mixed case splits into "bad" and "[1]", then {"n":1} and "oops", then {"n":2} alone.
    // That leaves two posts of one event each. "[1]" and "7" parse as JSON but are not objects, so
    // they fail as well.
    const Case cases[] = {
        // Blocks of two: the first fails whole and goes without a request.
        {"mixed", {"bad", "[1]", "{\"n\":1}", "oops", "{\"n\":2}"}, {"{\"n\":1}", "{\"n\":2}"}},
        {"all failing", {"x", "{\"open\":", "7"}, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        StartServer("200");
        m_Config.eventsPerBlock = 2;
        const std::string folder = ArchiveTexts(c.texts);
        StartDispatcher();
        // With no valid event there is no request, so TearDown must not wait for one.
        m_Posted = !c.sent.empty();
        ASSERT_TRUE(FramesUntil(
            [&] { return !Exists(m_Archive + "/" + folder) && (c.sent.empty() ? SettledUnsent() : Settled()); }));
        const std::vector<Post> posts = Posts();
        ASSERT_EQ(c.sent.size(), posts.size());
        for (size_t i = 0; i < posts.size(); ++i)
        {
            EXPECT_EQ("1", posts[i].eventCount);
            EXPECT_EQ(1, posts[i].countedEvents);
            // The lines form: the session header wrapped as "common" on the first line, then one
            // event per line, each line ended by a line break, the last one too.
            EXPECT_EQ("{\"common\":{\"session\":7}}\n" + c.sent[i] + "\n", posts[i].body);
        }
    }
}
} // namespace
