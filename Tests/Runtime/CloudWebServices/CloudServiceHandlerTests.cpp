/*
 * Runs a cloud service handler and its job scheduler against real folders, real threads and a
 * Python server on the loopback address, and judges them by what ends up on disk, in the server's
 * request log and in a recording listener. The fixture brings up the engine services, points the
 * data paths into a temporary folder and makes one handler per test. Downloads and uploads advance
 * only while a test steps frames, whereas saves and restores need none. Asynchronous restores run
 * on the handler's own job thread, so tests block that thread inside a listener call to fix the
 * order of events. The scheduler is also tested alone, for job order and thread priority.
 */
#include "Runtime/CloudWebServices/CloudServiceHandler.h"

#include "Modules/VorlaWebRequest/Public/VorlaWebRequestManager.h"
#include "Runtime/CloudWebServices/CloudEventInfo.h"
#include "Runtime/CloudWebServices/CloudJobScheduler.h"
#include "Runtime/Jobs/BackgroundJobQueue.h"
#include "Runtime/Threads/PlatformThread.h"
#include "Runtime/Utilities/SystemInfo.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"
#include "Tests/Runtime/CloudWebServices/FileFlagRecorder.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/LoopbackProcess.h"
#include "Tests/Support/RunCommand.h"
#include "Tests/Support/TabLog.h"
#include "Tests/Support/TempFolder.h"
#include "Tests/Support/WaitUntil.h"
#include "Tests/Support/WebRequestTeardown.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <pthread.h>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using VorlaEngine::CloudWebService::CloudEventInfo;
using VorlaEngine::CloudWebService::CloudJobScheduler;
using VorlaEngine::CloudWebService::CloudServiceConfig;
using VorlaEngine::CloudWebService::DataDispatcher;

namespace
{
// A file that cannot be opened reads as an empty string, the same as an empty file, so tests that
// need to tell the two apart also call Exists.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Parent folders are made first because an ofstream creates the file but not its folders. The
// temporary stream truncates old content and closes at the end of the statement, so the bytes can
// be read by others once this returns.
void WriteAll(const std::string& path, const std::string& bytes)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

bool Exists(const std::string& path)
{
    return std::filesystem::exists(path);
}

// The folder check must come first: is_empty throws for a path that does not exist, and the short
// circuit turns that case into a plain false.
bool IsEmptyFolder(const std::string& path)
{
    return std::filesystem::is_directory(path) && std::filesystem::is_empty(path);
}

std::string ThreadName()
{
    // Linux limits a thread name to 16 bytes with its terminator, so the buffer is large enough.
    // Zero filling leaves an empty name if the call fails.
    char name[32] = {};
    pthread_getname_np(pthread_self(), name, sizeof(name));
    return name;
}

// Threads of this process that carry the name.
int ThreadsNamed(const std::string& name)
{
    int count = 0;
    if (DIR* tasks = opendir("/proc/self/task"))
    {
        while (dirent* task = readdir(tasks))
        {
            // Skips "." and ".."; the remaining entries are thread ids.
            if (task->d_name[0] == '.')
                continue;
            // A thread may end between the listing and this read. Its comm file then reads as
            // empty and is not counted under a real name.
            std::string comm = ReadAll(std::string("/proc/self/task/") + task->d_name + "/comm");
            // The kernel ends comm with a newline, which would spoil the comparison.
            if (!comm.empty() && comm.back() == '\n')
                comm.pop_back();
            count += comm == name;
        }
        closedir(tasks);
    }
    return count;
}


// The app's folders as the shell would give them.
struct FolderProvider : FlagRecorder
{
    // Both paths are read from the members at each call, so a test can change or clear them after
    // the provider has been registered.
    core::string GetPersistentDataPath() override { return core::string(persistent.c_str()); }
    core::string GetTemporaryCachePath() override { return core::string(caches.c_str()); }
    std::string persistent;
    std::string caches;
};

// Keeps what the handler reports and lets a test hook into each call. Restores arrive on the job
// thread and are kept under a lock; finished downloads arrive inside the frames a test steps on
// its own thread, so that list has none.
struct RecordingListener : ICloudServiceHandlerListener
{
    struct Saved
    {
        std::string name, tag;
        bool changed;
        int status;
    };
    struct Restored
    {
        std::string name, data;
        bool success;
        std::string threadName;
        std::thread::id thread;
    };

    void OnSaveFileFromServerDone(const core::string& fileName, const core::string& entityTag, bool contentChanged,
                                  int responseStatus) override
    {
        // Recorded before the hook runs, so the hook already finds its own entry: during the first
        // call saved.size() is 1.
        saved.push_back({fileName.c_str(), entityTag.c_str(), contentChanged, responseStatus});
        if (onSaved)
            onSaved(fileName);
    }
    void OnRestoreFileAsyncDone(const core::string& fileName, const core::string& data, bool success) override
    {
        // The hook runs before the lock is taken and before the entry is added. It can therefore
        // block for long while RestoredCount still answers, and the count rises only after the
        // hook has returned.
        if (onRestore)
            onRestore();
        std::lock_guard<std::mutex> lock(mutex);
        restored.push_back({fileName.c_str(), std::string(data.c_str(), data.size()), success, ThreadName(),
                            std::this_thread::get_id()});
    }
    // Can be polled from the test thread while the job thread is adding entries.
    size_t RestoredCount()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return restored.size();
    }

    std::vector<Saved> saved;
    // Given the name as handed over.
    std::function<void(const core::string&)> onSaved;
    // Guards restored only. Tests that read the vector directly do so after waiting for the last
    // restore they queued.
    std::mutex mutex;
    std::vector<Restored> restored;
    // Called on the job thread, so flags it shares with the test are atomics, and it is set before
    // the restore that should meet it is queued.
    std::function<void()> onRestore;
};

// Owns the surroundings of one handler: engine services, a temporary root, the path provider, the
// listener and, where a test asks for it, the server.
class CloudServiceHandlerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The services start before the handler exists and stop after it is gone, since its files,
        // jobs and requests run on them.
        FileSystem::Start();
        CreateBackgroundJobQueue();
        GetVorlaWebRequestManager().Initialize();
        m_Root = MakeTestFolder("cloudhandler");
        // With an empty root the paths below would become "/persistent" and "/caches" on the real
        // file system, so the test ends here instead.
        ASSERT_FALSE(m_Root.empty());
        m_Provider.persistent = m_Root + "/persistent";
        m_Provider.caches = m_Root + "/caches";
        SetSystemInfoProvider(&m_Provider);
        m_Handler = NewHandler(CloudServiceHandler::kAnalytics);
        m_Handler->SetICloudServiceHandlerListener(&m_Listener);
    }
    void TearDown() override
    {
        // The handler goes first, while the web request manager and the job queue it may still use
        // are running. It is null when the test has already given back the last reference.
        if (m_Handler != nullptr)
            m_Handler->Release();
        m_Server.reset();
        EXPECT_TRUE(EndWebRequestsForTest());
        DestroyBackgroundJobQueue();
        SetSystemInfoProvider(nullptr);
        FileSystem::Shutdown();
        // The overload with an error code does not throw, so a failed clean-up cannot end the test
        // run.
        std::error_code ignored;
        std::filesystem::remove_all(m_Root, ignored);
    }

    // As the manager makes them.
    static CloudServiceHandler* NewHandler(CloudServiceHandler::ServiceType type)
    {
        // A new handler starts with one reference, which the caller gives back with Release.
        CloudServiceHandler* handler = VORLA_NEW(CloudServiceHandler, kMemCloudService)();
        handler->SetServiceType(type);
        // The service name becomes the last part of the service folder, for example "Analytics" in
        // Vorla/p1/Analytics.
        handler->SetServiceName(core::string(CloudServiceHandler::GetServiceTypeName(type)));
        return handler;
    }

    // Holds only for a kAnalytics handler initialised as "p1" while the persistent path is set;
    // other combinations spell out their paths themselves.
    std::string ServiceFolder() const { return m_Root + "/persistent/Vorla/p1/Analytics"; }

    void StartServer()
    {
        // The log lies inside the test's own root, so each test counts requests from zero.
        m_Log = m_Root + "/requests.log";
        m_Server = std::make_unique<LoopbackProcess>("Tests/Runtime/CloudWebServices/download_server.py",
                                                     std::vector<std::string>{m_Log});
        ASSERT_NE(0, m_Server->port());
    }
    // Reads the log afresh at each call. As the tests use them, the fields are: 0 the method, 1
    // the path with its query, 2 the If-None-Match value or "-", 3 the body in hex, 4 the
    // debug_device header.
    std::vector<std::vector<std::string>> Requests() const
    {
        std::vector<std::vector<std::string>> requests = TabLogLines(m_Log);
        // Padding to five fields keeps indexes 0 to 4 valid for a line that has fewer.
        for (std::vector<std::string>& fields : requests)
            fields.resize(5);
        return requests;
    }

    // Frames until the condition holds, a generous while at most.
    template<class Condition>
    bool FramesUntil(Condition condition)
    {
        // Each step is one handler frame and a millisecond's sleep that gives transfers and the
        // job thread time to move on. The step calls through m_Handler, so a test that clears it
        // during a frame must use a condition that is true from then on.
        return StepUntil(
            [this] {
                m_Handler->PlayerLoopHandler();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            },
            condition);
    }

    std::string m_Root;
    std::string m_Log;
    // The provider and the listener are members, so they are still alive when TearDown releases
    // the handler that uses them.
    FolderProvider m_Provider;
    RecordingListener m_Listener;
    // Tests that release the handler themselves set this to null, which tells TearDown to leave it
    // alone.
    CloudServiceHandler* m_Handler = nullptr;
    std::unique_ptr<LoopbackProcess> m_Server;
};
} // namespace

TEST_F(CloudServiceHandlerTest, ServiceFolderLivesUnderThePersistentPathElseTheCachePath)
{
    struct Case
    {
        CloudServiceHandler::ServiceType type;
        bool persistentEmpty;
        const char* expected;
    };
    const Case cases[] = {
        {CloudServiceHandler::kAnalytics, false, "/persistent/Vorla/p1/Analytics"},
        {CloudServiceHandler::kAnalytics, true, "/caches/Vorla/p1/Analytics"},
        {CloudServiceHandler::kEditor, false, "/persistent/Vorla/p1/Editor"},
    };
    // The loop overwrites the provider's path, so the real one is kept here for the cases that
    // need it back.
    const std::string persistent = m_Provider.persistent;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.expected);
        m_Provider.persistent = c.persistentEmpty ? std::string() : persistent;
        CloudServiceHandler* handler = NewHandler(c.type);
        ASSERT_TRUE(handler->Initialize(core::string("p1"), 0));
        EXPECT_EQ(std::string(handler->GetServiceFolderPath().c_str()), m_Root + c.expected);
        EXPECT_EQ(std::string(handler->GetArchiveFolderPath().c_str()), m_Root + c.expected + "/ArchivedEvents");
        // Also shows that Initialize made the whole chain of folders, since nothing else has
        // created them.
        EXPECT_TRUE(IsEmptyFolder(m_Root + c.expected + "/ArchivedEvents"));
        handler->Release();
    }
}

TEST_F(CloudServiceHandlerTest, WithoutADataOrCacheFolderNothingIsMadeAtTheRoot)
{
    // With both paths empty, a path built without a check would start at "/Vorla", which is what
    // this test looks for.
    m_Provider.persistent.clear();
    m_Provider.caches.clear();
    // The process id keeps the name apart from anything another run may have left there.
    const std::string identifier = "root-check-" + std::to_string(getpid());
    const std::string atRoot = "/Vorla/" + identifier;
    LogCapture log;
    EXPECT_FALSE(m_Handler->Initialize(core::string(identifier.c_str()), 3));
    EXPECT_FALSE(m_Handler->IsInitialized());
    EXPECT_TRUE(log.Contains("Cloud service has no data or cache folder for its files"));
    EXPECT_FALSE(Exists(atRoot));
    // Clears up after a failing run. The second call removes "/Vorla" only if it is empty, so a
    // folder with other content stays.
    std::error_code ignored;
    std::filesystem::remove_all(atRoot, ignored);
    std::filesystem::remove("/Vorla", ignored);
    // With a folder again the same handler initialises.
    m_Provider.caches = m_Root + "/caches";
    EXPECT_TRUE(m_Handler->Initialize(core::string("p1"), 0));
    EXPECT_TRUE(IsEmptyFolder(m_Root + "/caches/Vorla/p1/Analytics/ArchivedEvents"));
}

TEST_F(CloudServiceHandlerTest, InitFlagsEmptyTheArchiveOrTheWholeServiceFolder)
{
    // What should survive Initialize for given flags. Flag 1 empties the archive, flag 2 the whole
    // service folder, and 3 gives the same result as 2.
    struct Case
    {
        uint32_t flags;
        bool configKept;
        bool archiveKept;
    };
    const Case cases[] = {{0, true, true}, {1, true, false}, {2, false, false}, {3, false, false}};
    const std::string config = ServiceFolder() + "/config";
    const std::string events = ServiceFolder() + "/ArchivedEvents/1700000000.0000abcd/e";
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.flags);
        // Both files are written anew in each round because the round before may have deleted
        // them.
        WriteAll(config, "{\"a\":1}");
        WriteAll(events, "{\"type\":\"e\"}\n");
        CloudServiceHandler* handler = NewHandler(CloudServiceHandler::kAnalytics);
        ASSERT_TRUE(handler->Initialize(core::string("p1"), c.flags));
        EXPECT_EQ(Exists(config), c.configKept);
        EXPECT_EQ(Exists(events), c.archiveKept);
        // The archive folder exists whatever the flags were: after a wipe it is there again, only
        // empty.
        EXPECT_TRUE(std::filesystem::is_directory(ServiceFolder() + "/ArchivedEvents"));
        EXPECT_EQ(IsEmptyFolder(ServiceFolder() + "/ArchivedEvents"), !c.archiveKept);
        handler->Release();
    }
}

TEST_F(CloudServiceHandlerTest, IdentifiersThatAreNoFolderNameAreRefusedAndDeleteNothing)
{
    // "../outside" names <persistent>/outside/Analytics as the service folder.
    const std::string outside = m_Root + "/persistent/outside";
    // Marker files outside every permitted service folder. They must survive all the identifiers
    // below.
    WriteAll(outside + "/Analytics/keep", "x");
    WriteAll(m_Root + "/persistent/Vorla/keep", "x");
    // Covers the empty name, the dot names and both separators. A backslash is an ordinary
    // character in a Linux file name, so it is refused by rule and not by the file system.
    const char* const identifiers[] = {"", ".", "..", "../outside", "../..", "a/b", "a\\b", "..\\outside"};
    for (const char* identifier : identifiers)
    {
        SCOPED_TRACE(identifier);
        LogCapture log;
        CloudServiceHandler* handler = NewHandler(CloudServiceHandler::kAnalytics);
        // Flag 2 empties the service folder, so if "../outside" were accepted its marker file
        // would be deleted, which makes the mistake visible.
        EXPECT_FALSE(handler->Initialize(core::string(identifier), 2));
        EXPECT_FALSE(handler->IsInitialized());
        handler->Release();
        EXPECT_TRUE(log.Contains("is not a folder name"));
        EXPECT_EQ(ReadAll(outside + "/Analytics/keep"), "x");
        EXPECT_EQ(ReadAll(m_Root + "/persistent/Vorla/keep"), "x");
        EXPECT_FALSE(Exists(outside + "/Analytics/ArchivedEvents"));
    }
    // A plain name still works afterwards.
    EXPECT_TRUE(m_Handler->Initialize(core::string("p1"), 2));
}

TEST_F(CloudServiceHandlerTest, OperationsAreRefusedWhileNotInitialised)
{
    WebRequestRestHeaderMap headers;
    CloudServiceConfig config;
    // The output argument of the synchronous restore; a refused call must not touch it.
    core::string data("unchanged");
    // Each operation is wrapped as a function returning bool, so the same list can run against a
    // new handler and again against a closed one.
    const std::vector<std::pair<const char*, std::function<bool()>>> operations = {
        {"CloseService", [&] { return m_Handler->CloseService(); }},
        {"StartEventHandler", [&] { return m_Handler->StartEventHandler(core::string("{}"), 30, 300); }},
        {"PauseEventHandler", [&] { return m_Handler->PauseEventHandler(true); }},
        {"StopEventHandler", [&] { return m_Handler->StopEventHandler(); }},
        {"StartEventDispatcher", [&] { return m_Handler->StartEventDispatcher(config, headers); }},
        {"StopEventDispatcher", [&] { return m_Handler->StopEventDispatcher(); }},
        {"ResetNetworkRetryIndex", [&] { return m_Handler->ResetNetworkRetryIndex(); }},
        {"QueueEvent", [&] { return m_Handler->QueueEvent(nullptr); }},
        {"FlushEvents", [&] { return m_Handler->FlushEvents(); }},
        {"SaveFile", [&] { return m_Handler->SaveFile(core::string("f"), core::string("x")); }},
        {"RestoreDataFile", [&] { return m_Handler->RestoreDataFile(core::string("f"), data); }},
        {"RestoreDataFileAsync", [&] { return m_Handler->RestoreDataFileAsync(core::string("f")); }},
        {"SaveFileFromServer",
         [&] {
             return m_Handler->SaveFileFromServer(core::string("f"), core::string("http://127.0.0.1:1/"), nullptr,
                                                  core::string());
         }},
    };
    // The first round meets a handler that was never initialised, the second one that was opened
    // and closed at the end of the first.
    for (int round = 0; round < 2; ++round)
    {
        for (const auto& operation : operations)
        {
            SCOPED_TRACE(operation.first);
            EXPECT_FALSE(operation.second());
        }
        // True asks the caller to drop the handler from its per-frame list. Here there is nothing
        // to step; while the handler is open, the same call below returns false.
        EXPECT_TRUE(m_Handler->PlayerLoopHandler());
        EXPECT_EQ(std::string(data.c_str()), "unchanged");
        EXPECT_FALSE(Exists(ServiceFolder() + "/f"));
        // Initialised once and closed: refused the same way.
        ASSERT_TRUE(m_Handler->Initialize(core::string("p1"), 0));
        // An open handler refuses a second Initialize and stays open, as the successful close
        // below shows.
        EXPECT_FALSE(m_Handler->Initialize(core::string("p1"), 0));
        EXPECT_FALSE(m_Handler->PlayerLoopHandler());
        ASSERT_TRUE(m_Handler->CloseService());
    }
    // A closed handler can be initialised again.
    EXPECT_TRUE(m_Handler->Initialize(core::string("p1"), 0));
}

TEST_F(CloudServiceHandlerTest, EditorHandlerAsksToLeaveThePerFrameList)
{
    CloudServiceHandler* editor = NewHandler(CloudServiceHandler::kEditor);
    ASSERT_TRUE(editor->Initialize(core::string("p1"), 0));
    // True although the handler is initialised, where an analytics handler would return false to
    // stay in the list.
    EXPECT_TRUE(editor->PlayerLoopHandler());
    editor->Release();
}

TEST_F(CloudServiceHandlerTest, AnEditorHandlerNeverServesItsDownloads)
{
    StartServer();
    CloudServiceHandler* editor = NewHandler(CloudServiceHandler::kEditor);
    ASSERT_TRUE(editor->Initialize(core::string("p1"), 0));
    editor->SetICloudServiceHandlerListener(&m_Listener);
    // A download is written to "<name>.download" beside its target and replaces the target only
    // when it has finished well.
    const std::string side = m_Root + "/persistent/Vorla/p1/Editor/config.download";
    // The only download starts at once; its frames never come.
    ASSERT_TRUE(editor->SaveFileFromServer(core::string("config"), core::string(m_Server->URL("/config?body=x").c_str()),
                                           nullptr, core::string()));
    // No frame has been stepped yet: the transfer itself runs without frames, so the body is
    // already on disk before the loop starts.
    ASSERT_TRUE(WaitFor([&] { return Requests().size() == 1 && ReadAll(side) == "x"; }));
    int framesKept = 0;
    for (int frame = 0; frame < 200; ++frame)
    {
        // Counts the frames in which the handler asked to stay in the list, which should be none.
        framesKept += !editor->PlayerLoopHandler();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(framesKept, 0);
    EXPECT_TRUE(m_Listener.saved.empty());
    // The bytes have arrived, yet the download still counts as pending: finishing it, moving the
    // file and telling the listener belong to the frame work an editor handler does not do.
    EXPECT_EQ(editor->GetPendingDownloadCount(), 1u);
    EXPECT_FALSE(Exists(m_Root + "/persistent/Vorla/p1/Editor/config"));
    editor->Release();
}

TEST_F(CloudServiceHandlerTest, SavedFilesRestoreWholeAndEmptyOrMissingOnesDoNot)
{
    ASSERT_TRUE(m_Handler->Initialize(core::string("p1"), 0));
    // The length is given because the literal contains a zero byte, at which the one-argument
    // constructor would stop after "a".
    const std::string binary("a\0b\nc", 5);
    EXPECT_TRUE(m_Handler->SaveFile(core::string("values"), binary.data(), binary.size()));
    EXPECT_EQ(ReadAll(ServiceFolder() + "/values"), binary);
    core::string data;
    ASSERT_TRUE(m_Handler->RestoreDataFile(core::string("values"), data));
    // Compared with its size, so a restore cut off at the zero byte would fail here.
    EXPECT_EQ(std::string(data.c_str(), data.size()), binary);

    // A shorter save replaces the whole content.
    EXPECT_TRUE(m_Handler->SaveFile(core::string("values"), core::string("xy")));
    EXPECT_EQ(ReadAll(ServiceFolder() + "/values"), "xy");

    // A file of no bytes counts as nothing to restore, just like a missing one, and in both cases
    // the caller's string keeps its value.
    WriteAll(ServiceFolder() + "/empty", "");
    core::string kept("kept");
    EXPECT_FALSE(m_Handler->RestoreDataFile(core::string("empty"), kept));
    EXPECT_FALSE(m_Handler->RestoreDataFile(core::string("missing"), kept));
    EXPECT_EQ(std::string(kept.c_str()), "kept");
}

TEST_F(CloudServiceHandlerTest, SavedFilesAreExcludedFromBackups)
{
    ASSERT_TRUE(m_Handler->Initialize(core::string("p1"), 0));
    // Drops the calls made during Initialize, so that the one counted below can only come from the
    // save.
    m_Provider.calls.clear();
    EXPECT_TRUE(m_Handler->SaveFile(core::string("values"), core::string("v")));
    ASSERT_EQ(m_Provider.calls.size(), 1u);
    EXPECT_EQ(m_Provider.calls[0].path, ServiceFolder() + "/values");
    EXPECT_EQ(m_Provider.calls[0].mask, 10u);
    EXPECT_EQ(m_Provider.calls[0].value, 10u);
}

TEST_F(CloudServiceHandlerTest, AsyncRestoreTellsTheListenerOnTheJobThread)
{
    ASSERT_TRUE(m_Handler->Initialize(core::string("p1"), 0));
    WriteAll(ServiceFolder() + "/values", "{\"n\":1}");
    // Jobs run in the order they were queued, so the existing file is entry 0 and the missing one
    // entry 1.
    ASSERT_TRUE(m_Handler->RestoreDataFileAsync(core::string("values")));
    ASSERT_TRUE(m_Handler->RestoreDataFileAsync(core::string("missing")));
    // Once both have been recorded no restore is left to add entries, so the vector is read below
    // without its lock.
    ASSERT_TRUE(WaitFor([&] { return m_Listener.RestoredCount() == 2; }));
    const RecordingListener::Restored& found = m_Listener.restored[0];
    EXPECT_EQ(found.name, "values");
    EXPECT_EQ(found.data, "{\"n\":1}");
    EXPECT_TRUE(found.success);
    EXPECT_EQ(found.threadName, "Worker Thread");
    EXPECT_NE(found.thread, std::this_thread::get_id());
    // A failed restore is reported too, with empty data and success false, so a caller waiting for
    // the answer is not left hanging.
    const RecordingListener::Restored& missing = m_Listener.restored[1];
    EXPECT_EQ(missing.name, "missing");
    EXPECT_EQ(missing.data, "");
    EXPECT_FALSE(missing.success);
    EXPECT_EQ(missing.thread, found.thread);
}

TEST_F(CloudServiceHandlerTest, AsyncRestoreQueuedBeforeCloseCallsNoListener)
{
    ASSERT_TRUE(m_Handler->Initialize(core::string("p1"), 0));
    WriteAll(ServiceFolder() + "/values", "v");
    // The first restore holds the job thread until the handler reads as closed,
    // so the second one runs only after the close began.
    std::atomic<bool> entered{false};
    CloudServiceHandler* handler = m_Handler;
    m_Listener.onRestore = [&] {
        // The exchange makes only the first call wait; a second call would pass straight through
        // and be recorded, which the final count would show.
        if (!entered.exchange(true))
            WaitFor([&] { return !handler->IsInitialized(); });
    };
    ASSERT_TRUE(m_Handler->RestoreDataFileAsync(core::string("values")));
    // Waiting here makes sure the first restore is already inside the listener, so the next one
    // can only queue behind it.
    ASSERT_TRUE(WaitFor([&] { return entered.load(); }));
    ASSERT_TRUE(m_Handler->RestoreDataFileAsync(core::string("values")));
    // The handler must read as closed before it waits for its job thread, because the blocked call
    // waits for exactly that. When the close returns both jobs have run, and only the first has
    // reached the listener.
    ASSERT_TRUE(m_Handler->CloseService());
    EXPECT_EQ(m_Listener.RestoredCount(), 1u);
}

// A listener let go while the job thread is calling it is a client about to
// be freed: letting it go waits until that call has returned. The pause in
// the call only widens the window a setter that did not wait would use.
TEST_F(CloudServiceHandlerTest, LettingTheListenerGoWaitsForARestoreCallInFlight)
{
    ASSERT_TRUE(m_Handler->Initialize(core::string("p1"), 0));
    WriteAll(ServiceFolder() + "/values", "v");
    // The three flags mark the order: the job thread is in the call, the test is about to let the
    // listener go, the call is nearly over.
    std::atomic<bool> entered{false};
    std::atomic<bool> lettingGo{false};
    std::atomic<bool> returned{false};
    m_Listener.onRestore = [&] {
        entered = true;
        // Holds the call until the test is at the setter, so that the two really overlap.
        WaitFor([&] { return lettingGo.load(); });
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        returned = true;
    };
    ASSERT_TRUE(m_Handler->RestoreDataFileAsync(core::string("values")));
    ASSERT_TRUE(WaitFor([&] { return entered.load(); }));
    lettingGo = true;
    // Returns only after the running call is over, which the flag checked next proves. The caller
    // may then free the listener.
    m_Handler->SetICloudServiceHandlerListener(nullptr);
    EXPECT_TRUE(returned.load());
    // Later restores call nobody.
    ASSERT_TRUE(m_Handler->RestoreDataFileAsync(core::string("values")));
    // The close runs the queued restore to its end, so the count below is final.
    ASSERT_TRUE(m_Handler->CloseService());
    EXPECT_EQ(m_Listener.RestoredCount(), 1u);
}

TEST_F(CloudServiceHandlerTest, ReleaseToZeroClosesAndDestroysTheHandler)
{
    // Other threads of the process may carry the same name, so the test compares with a count
    // taken before the handler started its own.
    const int before = ThreadsNamed("Worker Thread");
    ASSERT_TRUE(m_Handler->Initialize(core::string("p1"), 0));
    // The thread names itself once it runs.
    EXPECT_TRUE(WaitFor([&] { return ThreadsNamed("Worker Thread") == before + 1; }));
    WriteAll(ServiceFolder() + "/values", "v");
    std::atomic<bool> entered{false};
    // The hook on the job thread reads this copy, because m_Handler is set to null below while the
    // hook is still running.
    CloudServiceHandler* handler = m_Handler;
    m_Listener.onRestore = [&] {
        if (!entered.exchange(true))
            WaitFor([&] { return !handler->IsInitialized(); });
    };
    ASSERT_TRUE(m_Handler->RestoreDataFileAsync(core::string("values")));
    ASSERT_TRUE(WaitFor([&] { return entered.load(); }));
    ASSERT_TRUE(m_Handler->RestoreDataFileAsync(core::string("values")));
    // With two references the first Release must change nothing: the handler stays initialised and
    // its thread keeps running.
    m_Handler->Retain();
    EXPECT_EQ(m_Handler->GetReferenceCount(), 2);
    m_Handler->Release();
    EXPECT_TRUE(m_Handler->IsInitialized());
    EXPECT_EQ(ThreadsNamed("Worker Thread"), before + 1);
    // Cleared before the last Release so that TearDown does not release the handler again.
    m_Handler = nullptr;
    // Giving back the last reference closes the handler. That ends the wait in the hook, lets the
    // queued restore run without a listener call and ends the thread before this returns.
    handler->Release();
    // Closed on the way: the job thread is gone and the queued restore stayed silent.
    EXPECT_EQ(ThreadsNamed("Worker Thread"), before);
    EXPECT_EQ(m_Listener.RestoredCount(), 1u);
}

TEST(CloudJobScheduler, OneNamedThreadRunsJobsInOrderAndCloseFinishesThem)
{
    CloudJobScheduler scheduler;
    // Close reports false when there is nothing to close, and Initialize reports false while a
    // thread is already running.
    EXPECT_FALSE(scheduler.Close());
    ASSERT_TRUE(scheduler.Initialize());
    EXPECT_FALSE(scheduler.Initialize());
    // Shared by all the jobs. The vectors are filled under the lock and read without it after
    // Close, when no job can run any more.
    struct Record
    {
        std::mutex mutex;
        std::vector<int> order;
        std::vector<std::string> names;
        std::vector<std::thread::id> threads;
        std::atomic<int> running{0};
        bool overlapped = false;
    } record;
    struct Job
    {
        Record* record;
        int index;
        // The scheduler takes a plain function and a pointer, so each job finds its own data
        // through that pointer.
        static void Run(void* data)
        {
            Job& job = *static_cast<Job*>(data);
            // fetch_add returns the count before this job was added. Anything but 0 means another
            // job is inside Run at the same moment.
            if (job.record->running.fetch_add(1) != 0)
                job.record->overlapped = true;
            // Stretches each job so that jobs run in parallel would very likely overlap and be
            // noticed.
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            {
                std::lock_guard<std::mutex> lock(job.record->mutex);
                job.record->order.push_back(job.index);
                job.record->names.push_back(ThreadName());
                job.record->threads.push_back(std::this_thread::get_id());
            }
            job.record->running.fetch_sub(1);
        }
    };
    // Filled completely before the first address is handed out: a vector that grows moves its
    // elements, which would leave queued pointers dangling.
    std::vector<Job> jobs;
    for (int i = 0; i < 50; ++i)
        jobs.push_back({&record, i});
    for (Job& job : jobs)
        EXPECT_TRUE(scheduler.ScheduleJob(&Job::Run, &job));
    // Close waits for every queued job, then ends the thread.
    ASSERT_TRUE(scheduler.Close());
    // Fatal on purpose, since the loops below index the vectors up to this size.
    ASSERT_EQ(record.order.size(), 50u);
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(record.order[i], i);
    EXPECT_FALSE(record.overlapped);
    for (size_t i = 0; i < record.names.size(); ++i)
    {
        EXPECT_EQ(record.names[i], "Worker Thread");
        EXPECT_EQ(record.threads[i], record.threads[0]);
    }
    EXPECT_NE(record.threads[0], std::this_thread::get_id());
    EXPECT_FALSE(scheduler.Close());
    // Initialised again after a close.
    EXPECT_TRUE(scheduler.Initialize());
}

TEST(CloudJobScheduler, ItsThreadRunsOneLevelBelowTheDefaultPriority)
{
    // A policy from 10 to 90 whose threads start at 40: one level below the
    // default lies halfway down to the minimum.
    static std::atomic<int> s_LastSet{-1};
    // The hooks stand in for the system's scheduling calls, so the result depends neither on the
    // machine's policy nor on the rights of the test process.
    ThreadSchedulingHooks& hooks = GetThreadSchedulingHooks();
    hooks.getSchedParam = [](pthread_t, int* policy, int* priority) {
        *policy = 0;
        *priority = 40;
        return 0;
    };
    // Records the priority and reports success without changing the thread. The lambda needs no
    // capture because s_LastSet is static.
    hooks.setSchedParam = [](pthread_t, int, int priority) {
        s_LastSet = priority;
        return 0;
    };
    hooks.priorityMin = [](int) { return 10; };
    hooks.priorityMax = [](int) { return 90; };
    CloudJobScheduler scheduler;
    const bool initialised = scheduler.Initialize();
    // Put back before the first assertion that can leave the test, so the fake hooks never reach a
    // later one.
    ResetThreadSchedulingHooks();
    ASSERT_TRUE(initialised);
    // The default of 40 lies 30 above the minimum of 10; half of that is 15, and 40 - 15 = 25. A
    // value of -1 would mean no priority was set.
    EXPECT_EQ(s_LastSet.load(), 25);
    EXPECT_TRUE(scheduler.Close());
}

TEST_F(CloudServiceHandlerTest, DownloadOutcomesAndEntityTags)
{
    StartServer();
    ASSERT_TRUE(m_Handler->Initialize(core::string("p1"), 0));
    // Nothing listens on this port, so the connection is refused and the listener gets status 0,
    // as there is no reply to take one from.
    const std::string refused = "http://127.0.0.1:" + std::to_string(UnusedLoopbackPort()) + "/config";
    struct Case
    {
        std::string url;
        const char* ifNoneMatch;
        const char* expectedConfig;
        int status;
        const char* tag;
        bool changed;
    };
    // The changed flag follows the tags, not the status: it is false only if the tag sent equals
    // the tag received. With "abc" sent and "abc" returned, a 200 still replaces the file with
    // "new" but reports no change, while a 500 without any tag reports a change and keeps "old".
    const Case cases[] = {
        {m_Server->URL("/config?body=new"), nullptr, "new", 200, "", true},
        {m_Server->URL("/config?body=new&etag=abc"), nullptr, "new", 200, "abc", true},
        {m_Server->URL("/config?body=new&etag=abc"), "abc", "new", 200, "abc", false},
        {m_Server->URL("/config?body=new&etag=abc"), "old", "new", 200, "abc", true},
        // A server that spells the name in capitals.
        {m_Server->URL("/config?body=new&etag=abc&etagname=ETAG"), "abc", "new", 200, "abc", false},
        {m_Server->URL("/config?status=304&etag=abc"), "abc", "old", 304, "abc", false},
        // A failed or refused download leaves the stored file as it was.
        {m_Server->URL("/config?status=500&body=oops"), nullptr, "old", 500, "", true},
        {m_Server->URL("/config?status=404&body=gone&etag=abc"), "abc", "old", 404, "abc", false},
        {refused, nullptr, "old", 0, "", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.url);
        // Every case starts from the same stored file, so "old" afterwards means that this
        // download left it alone.
        WriteAll(ServiceFolder() + "/config", "old");
        m_Listener.saved.clear();
        WebRequestRestHeaderMap headers;
        if (c.ifNoneMatch != nullptr)
            headers.SetUnvalidated(core::string("If-None-Match"), core::string(c.ifNoneMatch), true);
        const size_t requestsBefore = Requests().size();
        ASSERT_TRUE(m_Handler->SaveFileFromServer(core::string("config"), core::string(c.url.c_str()), &headers,
                                                  core::string()));
        ASSERT_TRUE(FramesUntil([&] { return !m_Listener.saved.empty(); }));
        // The download has left the queue by the time its listener call is over.
        EXPECT_EQ(m_Handler->GetPendingDownloadCount(), 0u);
        ASSERT_EQ(m_Listener.saved.size(), 1u);
        const RecordingListener::Saved& saved = m_Listener.saved[0];
        EXPECT_EQ(saved.name, "config");
        EXPECT_EQ(saved.status, c.status);
        EXPECT_EQ(saved.tag, c.tag);
        EXPECT_EQ(saved.changed, c.changed);
        EXPECT_EQ(ReadAll(ServiceFolder() + "/config"), c.expectedConfig);
        // The side file is gone after each outcome, the failures included, so nothing is left for
        // a later download to trip over.
        EXPECT_FALSE(Exists(ServiceFolder() + "/config.download"));
        // A refused connection never reaches the server, so there is no log line to check for it.
        if (c.status != 0)
        {
            // The request went as asked: a GET with the header unchanged.
            const std::vector<std::vector<std::string>> requests = Requests();
            ASSERT_EQ(requests.size(), requestsBefore + 1);
            EXPECT_EQ(requests.back()[0], "GET");
            // The server logs "-" when the header is absent.
            EXPECT_EQ(requests.back()[2], c.ifNoneMatch != nullptr ? c.ifNoneMatch : "-");
        }
    }
}

TEST_F(CloudServiceHandlerTest, AFileThatCannotBeMadeIsRefusedWithoutARequest)
{
    StartServer();
    ASSERT_TRUE(m_Handler->Initialize(core::string("p1"), 0));
    // "plain" is a file, so nothing can be made below it.
    WriteAll(ServiceFolder() + "/plain", "p");
    // The target cannot be opened, so the call fails at once: nothing is queued and no listener
    // call follows.
    EXPECT_FALSE(m_Handler->SaveFileFromServer(core::string("plain/config"),
                                               core::string(m_Server->URL("/config?body=x").c_str()), nullptr,
                                               core::string()));
    EXPECT_EQ(m_Handler->GetPendingDownloadCount(), 0u);
    EXPECT_FALSE(m_Handler->SaveFile(core::string("plain/config"), core::string("x")));
    // A download asked for next is the first in line and goes at once.
    ASSERT_TRUE(m_Handler->SaveFileFromServer(core::string("config"), core::string(m_Server->URL("/config?body=x").c_str()),
                                              nullptr, core::string()));
    ASSERT_TRUE(FramesUntil([&] { return m_Listener.saved.size() == 1; }));
    const std::vector<std::vector<std::string>> requests = Requests();
    // Only the later download appears in the log, which shows that the refused one sent nothing.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0][1], "/config?body=x");
    EXPECT_EQ(ReadAll(ServiceFolder() + "/plain"), "p");
    EXPECT_EQ(ReadAll(ServiceFolder() + "/config"), "x");
}

TEST_F(CloudServiceHandlerTest, ABodyMakesTheDownloadAPost)
{
    StartServer();
    ASSERT_TRUE(m_Handler->Initialize(core::string("p1"), 0));
    // The name may contain a subfolder, which is made when needed. The query %7B%7D decodes to
    // "{}", the reply body that ends up in the file.
    ASSERT_TRUE(m_Handler->SaveFileFromServer(core::string("remote/config"),
                                              core::string(m_Server->URL("/config?body=%7B%7D").c_str()), nullptr,
                                              core::string("{\"q\":1}")));
    ASSERT_TRUE(FramesUntil([&] { return !m_Listener.saved.empty(); }));
    EXPECT_EQ(m_Listener.saved[0].name, "remote/config");
    EXPECT_EQ(ReadAll(ServiceFolder() + "/remote/config"), "{}");
    const std::vector<std::vector<std::string>> requests = Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0][0], "POST");
    // The body {"q":1} in hex, byte by byte: 7b 22 71 22 3a 31 7d.
    EXPECT_EQ(requests[0][3], "7b2271223a317d");
}

TEST_F(CloudServiceHandlerTest, ASecondDownloadStartsAfterTheFirstListenerCall)
{
    StartServer();
    ASSERT_TRUE(m_Handler->Initialize(core::string("p1"), 0));
    // The first answer is held a while: a second request sent at once would arrive meanwhile.
    size_t requestsAtFirstCall = 0;
    // Takes the number of requests the server has seen at the moment the first download is
    // reported. The entry is added before the hook runs, so a size of 1 identifies that call.
    m_Listener.onSaved = [&](const core::string&) {
        if (m_Listener.saved.size() == 1)
            requestsAtFirstCall = Requests().size();
    };
    ASSERT_TRUE(m_Handler->SaveFileFromServer(core::string("first"),
                                              core::string(m_Server->URL("/first?body=1&hold=0.5").c_str()), nullptr,
                                              core::string()));
    ASSERT_TRUE(m_Handler->SaveFileFromServer(core::string("second"), core::string(m_Server->URL("/second?body=2").c_str()),
                                              nullptr, core::string()));
    // The waiting download counts as pending as well, although its request has not been sent.
    EXPECT_EQ(m_Handler->GetPendingDownloadCount(), 2u);
    ASSERT_TRUE(FramesUntil([&] { return m_Listener.saved.size() == 2; }));
    EXPECT_EQ(requestsAtFirstCall, 1u);
    EXPECT_EQ(m_Listener.saved[0].name, "first");
    EXPECT_EQ(m_Listener.saved[1].name, "second");
    const std::vector<std::vector<std::string>> requests = Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0][1], "/first?body=1&hold=0.5");
    EXPECT_EQ(requests[1][1], "/second?body=2");
    EXPECT_EQ(ReadAll(ServiceFolder() + "/first"), "1");
    EXPECT_EQ(ReadAll(ServiceFolder() + "/second"), "2");
}

TEST_F(CloudServiceHandlerTest, CloseAbortsPendingDownloads)
{
    StartServer();
    ASSERT_TRUE(m_Handler->Initialize(core::string("p1"), 0));
    WriteAll(ServiceFolder() + "/config", "old");
    ASSERT_TRUE(m_Handler->SaveFileFromServer(core::string("config"),
                                              core::string(m_Server->URL("/config?body=new&hold=0.5").c_str()),
                                              nullptr, core::string()));
    // Waits in line behind the held one, so the close meets both a running and a waiting download.
    ASSERT_TRUE(m_Handler->SaveFileFromServer(core::string("other"), core::string(m_Server->URL("/other").c_str()),
                                              nullptr, core::string()));
    // The first request has arrived and its reply is held for half a second, which puts the close
    // in the middle of the transfer.
    ASSERT_TRUE(WaitFor([&] { return Requests().size() == 1; }));
    ASSERT_TRUE(m_Handler->CloseService());
    EXPECT_EQ(m_Handler->GetPendingDownloadCount(), 0u);
    // Aborted downloads are dropped without a listener call, and the stored file keeps its
    // content.
    EXPECT_TRUE(m_Listener.saved.empty());
    EXPECT_EQ(ReadAll(ServiceFolder() + "/config"), "old");
    EXPECT_FALSE(Exists(ServiceFolder() + "/config.download"));
    EXPECT_FALSE(Exists(ServiceFolder() + "/other.download"));
}

TEST_F(CloudServiceHandlerTest, FlushedEventsReachTheServerWithTheHandlersOwnConfigAndHeaders)
{
    StartServer();
    // Flags 3 start from an empty folder, so the archive holds only the events queued here.
    ASSERT_TRUE(m_Handler->Initialize(core::string("p1"), 3));
    ASSERT_TRUE(m_Handler->StartEventHandler(core::string("{\"session\":7}"), 30, 300));
    {
        // The caller's records go before anything is sent: the handler keeps copies.
        CloudServiceConfig config;
        config.dispatchFormat = 2;
        config.eventsPerBlock = 0;
        config.jsonLinesUrl = core::string(m_Server->URL("/lines").c_str());
        config.retryWaits.push_back(1);
        WebRequestRestHeaderMap headers;
        headers.SetUnvalidated(core::string("debug_device"), core::string("true"), true);
        ASSERT_TRUE(m_Handler->StartEventDispatcher(config, headers));
    }
    const char* const events[] = {"{\"type\":\"a\"}", "{\"type\":\"b\"}", "{\"type\":\"c\"}"};
    for (const char* json : events)
    {
        CloudEventInfo* event = CloudEventInfo::Create(core::string(json), VorlaEngine::CloudWebService::kCloudEventFlagsNone);
        EXPECT_TRUE(m_Handler->QueueEvent(event));
        // The test gives back its own reference right after queueing; the event still reaches the
        // server, so the queue does not depend on the caller keeping it.
        event->Release();
    }
    // Thirty to a container and a five-minute timeout: only the flush sends these.
    ASSERT_TRUE(m_Handler->FlushEvents());
    const std::string archive = ServiceFolder() + "/ArchivedEvents";
    // The request is logged when it arrives, but the archive is emptied only after the upload has
    // succeeded. Waiting for both makes sure the whole round is over.
    ASSERT_TRUE(FramesUntil([&] { return Requests().size() == 1 && IsEmptyFolder(archive); }));
    const std::vector<std::string> request = Requests()[0];
    EXPECT_EQ(request[0], "POST");
    EXPECT_EQ(request[1], "/lines");
    EXPECT_EQ(request[4], "true");
    // The block's lines as Python's json reads them.
    const std::string decode = std::string(VORLA_NUMPY_PYTHON) +
                               " -c 'import json,sys; lines=bytes.fromhex(sys.argv[1]).decode().split(\"\\n\"); "
                               "print(json.dumps([json.loads(l) for l in lines if l], sort_keys=True))' " +
                               request[3];
    int status = -1;
    // The session data given to StartEventHandler comes first under "common", followed by the
    // events in the order they were queued.
    EXPECT_EQ(RunCommand(decode, &status),
              "[{\"common\": {\"session\": 7}}, {\"type\": \"a\"}, {\"type\": \"b\"}, {\"type\": \"c\"}]\n");
    EXPECT_EQ(status, 0);
    // The caller's config is out of scope by now, so the one wait found here comes from the
    // handler's copy.
    EXPECT_EQ(m_Handler->GetConfig().retryWaits.size(), 1u);

    // Started again while running, as on a resume: the new endpoint takes over.
    CloudServiceConfig moved;
    moved.dispatchFormat = 2;
    moved.eventsPerBlock = 0;
    moved.jsonLinesUrl = core::string(m_Server->URL("/moved/lines").c_str());
    // The header map is empty this time, yet the next request still carries debug_device: an empty
    // map leaves the earlier headers in place.
    ASSERT_TRUE(m_Handler->StartEventDispatcher(moved, WebRequestRestHeaderMap()));
    CloudEventInfo* event =
        CloudEventInfo::Create(core::string(events[0]), VorlaEngine::CloudWebService::kCloudEventFlagsNone);
    EXPECT_TRUE(m_Handler->QueueEvent(event));
    event->Release();
    ASSERT_TRUE(m_Handler->FlushEvents());
    ASSERT_TRUE(FramesUntil([&] { return Requests().size() == 2 && IsEmptyFolder(archive); }));
    EXPECT_EQ(Requests()[1][1], "/moved/lines");
    EXPECT_EQ(Requests()[1][4], "true");
    // The new config had no waits, so it replaces the old one as a whole and is not merged with
    // it.
    EXPECT_TRUE(m_Handler->GetConfig().retryWaits.empty());
}

TEST_F(CloudServiceHandlerTest, ARetryResetAfterARestartTakesTheFirstWaitOfTheNewConfig)
{
    // The clock stands still, so a failed upload's wait stays pending.
    struct FrozenClock
    {
        // Tied to the scope, so the real clock returns even when an assertion leaves the test
        // early.
        FrozenClock() { DataDispatcher::SetSecondsSinceStartupFunction([]() -> uint32_t { return 1000; }); }
        ~FrozenClock() { DataDispatcher::SetSecondsSinceStartupFunction(nullptr); }
    } clock;
    ASSERT_TRUE(m_Handler->Initialize(core::string("p1"), 3));
    ASSERT_TRUE(m_Handler->StartEventHandler(core::string("{}"), 30, 300));
    CloudServiceConfig config;
    config.dispatchFormat = 2;
    config.jsonLinesUrl = ("http://127.0.0.1:" + std::to_string(UnusedLoopbackPort()) + "/lines").c_str();
    // The waits are 40 and then 50. The refused upload moves the retry index from 0 to 1, which
    // selects 50, and the frozen clock keeps that wait from running out.
    config.retryWaits.push_back(40);
    config.retryWaits.push_back(50);
    ASSERT_TRUE(m_Handler->StartEventDispatcher(config, WebRequestRestHeaderMap()));
    CloudEventInfo* event =
        CloudEventInfo::Create(core::string("{\"type\":\"a\"}"), VorlaEngine::CloudWebService::kCloudEventFlagsNone);
    EXPECT_TRUE(m_Handler->QueueEvent(event));
    event->Release();
    ASSERT_TRUE(m_Handler->FlushEvents());
    // The refused upload moves to the second wait.
    ASSERT_TRUE(FramesUntil([&] { return m_Handler->GetDataDispatcher().GetWaitLength() == 50; }));
    EXPECT_EQ(m_Handler->GetDataDispatcher().GetRetryIndex(), 1u);

    // Started again with other waits and the retry index reset, as on a
    // resume, while the job thread is still busy with an earlier job.
    WriteAll(ServiceFolder() + "/values", "v");
    std::atomic<bool> entered{false};
    std::atomic<bool> go{false};
    m_Listener.onRestore = [&] {
        // Only the first restore blocks. The one queued last must pass freely, since it signals
        // the end.
        if (!entered.exchange(true))
            WaitFor([&] { return go.load(); });
    };
    ASSERT_TRUE(m_Handler->RestoreDataFileAsync(core::string("values")));
    ASSERT_TRUE(WaitFor([&] { return entered.load(); }));
    CloudServiceConfig resumed = config;
    resumed.retryWaits.clear();
    resumed.retryWaits.push_back(7);
    // Both calls are made while the job thread is held, so the order of their effects is what
    // counts: a reset applied to the old config would give a wait of 40, not 7.
    ASSERT_TRUE(m_Handler->StartEventDispatcher(resumed, WebRequestRestHeaderMap()));
    ASSERT_TRUE(m_Handler->ResetNetworkRetryIndex());
    go = true;
    // A restore queued last tells when the jobs before it have run.
    ASSERT_TRUE(m_Handler->RestoreDataFileAsync(core::string("values")));
    // Jobs run in order on one thread, so a second recorded restore means all the work queued
    // before it is done.
    ASSERT_TRUE(WaitFor([&] { return m_Listener.RestoredCount() == 2; }));
    EXPECT_EQ(m_Handler->GetDataDispatcher().GetRetryIndex(), 0u);
    EXPECT_EQ(m_Handler->GetDataDispatcher().GetWaitLength(), 7u);
}

TEST_F(CloudServiceHandlerTest, CloseEndsAnUploadInFlight)
{
    StartServer();
    ASSERT_TRUE(m_Handler->Initialize(core::string("p1"), 0));
    ASSERT_TRUE(m_Handler->StartEventHandler(core::string("{}"), 30, 300));
    CloudServiceConfig config;
    config.dispatchFormat = 2;
    // The server holds the reply for two seconds, which leaves time to close the handler while the
    // upload is under way.
    config.jsonLinesUrl = core::string(m_Server->URL("/lines?hold=2").c_str());
    ASSERT_TRUE(m_Handler->StartEventDispatcher(config, WebRequestRestHeaderMap()));
    CloudEventInfo* event =
        CloudEventInfo::Create(core::string("{\"type\":\"a\"}"), VorlaEngine::CloudWebService::kCloudEventFlagsNone);
    EXPECT_TRUE(m_Handler->QueueEvent(event));
    event->Release();
    ASSERT_TRUE(m_Handler->FlushEvents());
    ASSERT_TRUE(FramesUntil([&] { return Requests().size() == 1; }));
    // Without this check the null after the close would prove nothing, as there might never have
    // been a request.
    ASSERT_NE(m_Handler->GetRestClient().GetRequest(), nullptr);
    ASSERT_TRUE(m_Handler->CloseService());
    EXPECT_EQ(m_Handler->GetRestClient().GetRequest(), nullptr);
    // Unsent, the archive stays for the next run.
    EXPECT_FALSE(IsEmptyFolder(ServiceFolder() + "/ArchivedEvents"));
    m_Handler->Release();
    m_Handler = nullptr;
}

TEST_F(CloudServiceHandlerTest, ADownloadListenerMayGiveBackTheLastReferenceDuringTheFrame)
{
    StartServer();
    const int before = ThreadsNamed("Worker Thread");
    ASSERT_TRUE(m_Handler->Initialize(core::string("p1"), 0));
    ASSERT_TRUE(m_Handler->SaveFileFromServer(core::string("config"), core::string(m_Server->URL("/config?body=x").c_str()),
                                              nullptr, core::string()));
    ASSERT_TRUE(m_Handler->SaveFileFromServer(core::string("other"), core::string(m_Server->URL("/other").c_str()),
                                              nullptr, core::string()));
    std::string nameAfterRelease;
    // Runs inside the handler's own frame. m_Handler is cleared before the Release, so the frame
    // loop stops and TearDown does not release the handler a second time.
    m_Listener.onSaved = [&](const core::string& name) {
        CloudServiceHandler* handler = m_Handler;
        m_Handler = nullptr;
        handler->Release();
        // The name handed over outlives the handler's own downloader.
        nameAfterRelease = std::string(name.c_str(), name.size());
    };
    // The handler is still in the middle of its step when its last reference goes, so it has to
    // stay alive until that step is finished.
    ASSERT_TRUE(FramesUntil([&] { return m_Handler == nullptr; }));
    EXPECT_EQ(m_Listener.saved.size(), 1u);
    EXPECT_EQ(nameAfterRelease, "config");
    // Destroyed at the end of its step: the job thread is gone and the
    // second download, started then, was aborted with it.
    EXPECT_EQ(ThreadsNamed("Worker Thread"), before);
    EXPECT_EQ(ReadAll(ServiceFolder() + "/config"), "x");
    EXPECT_FALSE(Exists(ServiceFolder() + "/other.download"));
}

TEST_F(CloudServiceHandlerTest, DownloadsOfOneFileInARowEachReplaceItAndLeftoversDoNotCount)
{
    StartServer();
    ASSERT_TRUE(m_Handler->Initialize(core::string("p1"), 0));
    const std::string config = ServiceFolder() + "/config";
    WriteAll(config, "old");
    // A side file from an earlier run, then a reply without a body.
    WriteAll(config + ".download", "stale");
    ASSERT_TRUE(m_Handler->SaveFileFromServer(core::string("config"), core::string(m_Server->URL("/empty").c_str()),
                                              nullptr, core::string()));
    ASSERT_TRUE(FramesUntil([&] { return m_Listener.saved.size() == 1; }));
    EXPECT_EQ(m_Listener.saved[0].status, 200);
    EXPECT_EQ(ReadAll(config), "old");
    EXPECT_FALSE(Exists(config + ".download"));

    std::string afterFirst;
    m_Listener.onSaved = [&](const core::string&) {
        // The empty reply above is already entry 1, so a size of 2 marks the first download of the
        // pair.
        if (m_Listener.saved.size() == 2)
            afterFirst = ReadAll(config);
    };
    ASSERT_TRUE(m_Handler->SaveFileFromServer(core::string("config"),
                                              core::string(m_Server->URL("/one?body=one&hold=0.3").c_str()), nullptr,
                                              core::string()));
    // Both downloads share the same target and side file, so the second must wait until the first
    // has been moved into place. Reading "one" in between and "two" at the end shows that neither
    // was lost or mixed.
    ASSERT_TRUE(m_Handler->SaveFileFromServer(core::string("config"), core::string(m_Server->URL("/two?body=two").c_str()),
                                              nullptr, core::string()));
    ASSERT_TRUE(FramesUntil([&] { return m_Listener.saved.size() == 3; }));
    EXPECT_EQ(afterFirst, "one");
    EXPECT_EQ(ReadAll(config), "two");
    EXPECT_FALSE(Exists(config + ".download"));
}
