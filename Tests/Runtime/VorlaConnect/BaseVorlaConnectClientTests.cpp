/*
 * Drives the connect client through its session states against a real service handler and a
 * loopback web server, and checks what it reads, downloads, queues, saves and sends. TestClient
 * wraps the base's callbacks to log the steps and the queued events, while the fixture supplies
 * folders, preferences and the server. A typical test serves a configuration, initialises a
 * session, requests Started and then turns frames, because finished reads and downloads are acted
 * on by main-thread jobs. A first start passes through Prepared, where the stored configuration is
 * read, a new one downloaded, and the result read again.
 */
#include "Runtime/VorlaConnect/BaseVorlaConnectClient.h"

#include "Modules/VorlaWebRequest/Public/VorlaWebRequestManager.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/CloudWebServices/CloudEventInfo.h"
#include "Runtime/Jobs/BackgroundJobQueue.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"
#include "Runtime/VorlaConnect/AppStopEvent.h"
#include "Runtime/VorlaConnect/ConnectConfig.h"
#include "Runtime/VorlaConnect/DeviceInfoEvent.h"
#include "Runtime/VorlaConnect/PersistentValues.h"
#include "Runtime/VorlaConnect/PlatformWrapper.h"
#include "Tests/Runtime/VorlaConnect/ConnectTestProvider.h"
#include "Tests/Runtime/VorlaConnect/ConnectTestSupport.h"
#include "Tests/Support/LoopbackProcess.h"
#include "Tests/Support/RunCommand.h"
#include "Tests/Support/TabLog.h"
#include "Tests/Support/TempFolder.h"
#include "Tests/Support/WaitUntil.h"
#include "Tests/Support/WebRequestTeardown.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using VorlaEngine::CloudWebService::CloudEventInfo;
using VorlaEngine::Connect::BasePersistentValues;
using VorlaEngine::Connect::BaseVorlaConnectClient;
using VorlaEngine::Connect::DeviceInfoEvent;
using VorlaEngine::Connect::PersistentValues;
typedef BaseVorlaConnectClient::State State;

namespace
{
// A file that does not exist reads as an empty string, so a missing file shows up in the
// comparison that follows and not as an error here.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteAll(const std::string& path, const std::string& bytes)
{
    // Makes the parent folders too, so that a test can place stored values or a configuration in
    // the service folder before the client has created it.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// Runs one of the helper scripts beside this test and returns what it prints. The argument is put
// in single quotes for the shell, so it must not contain one.
std::string Python(const std::string& script, const std::string& argument)
{
    return RunCommand(std::string(VORLA_NUMPY_PYTHON) + " " + VORLA_SOURCE_DIR + "/Tests/Runtime/VorlaConnect/" +
                      script + " '" + argument + "'");
}

// Restore results handed to the main thread, by every test client.
std::atomic<int> g_ReadsHandedOver{0};

// The shell with folders and an application version the test sets.
struct ClientShell : ConnectTestProvider
{
    core::string GetPersistentDataPath() override { return core::string(persistent.c_str()); }
    core::string GetTemporaryCachePath() override { return core::string(caches.c_str()); }
    core::string GetApplicationVersion() override { return applicationVersion; }
    // The fixture fills both paths. An empty persistent path stands for a device without such a
    // folder, which moves the stored values into the preferences.
    std::string persistent;
    std::string caches;
    core::string applicationVersion = "1.0";
};

// The base with the analytics settings of the concrete client, recording
// what it queues and the order of the preparation's steps.
class TestClient : public BaseVorlaConnectClient
{
public:
    // A copy of the event's text and kind taken at the moment of the call, because the event
    // itself may be released once the base has it.
    struct Queued
    {
        std::string json;
        uint32_t kind;
        bool immediate;
        State state;
    };

    TestClient(BasePersistentValues& values, CloudServiceHandler* handler)
        : BaseVorlaConnectClient(values)
        , m_TestHandler(handler)
    {
        // The protocol version differs from the base version, so by default events carry the long
        // name, such as analytics.appStart.v1, and are of kind 2. A served protocol_version of 0
        // changes that.
        m_ServiceName = "analytics";
        m_BaseProtocolVersion = 0;
        m_ProtocolVersion = 1;
    }
    // Closing here, and not in the base, keeps the overrides of this class in reach: once this
    // destructor has ended, virtual calls go to the base's versions.
    ~TestClient() override { CloseService(); }

    CloudServiceHandler* GetCloudService() override { return m_TestHandler; }
    void SendAppRunningEvent() override { ++appRunningSent; }
    bool IsServiceEnabled() override { return true; }

    using BaseVorlaConnectClient::QueueEvent;
    // The using line above keeps the base's other overloads visible, which this override would
    // hide. Those overloads end up here as well, so events that the client makes itself are
    // recorded along with the ones a test queues. A record therefore shows that an event was
    // offered, not that it was sent.
    bool QueueEvent(CloudEventInfo& event, bool immediate) override
    {
        {
            // Events come in from several threads at once in one of the tests. The lock covers the
            // record alone and is gone before the base takes over.
            std::lock_guard<std::mutex> lock(mutex);
            queued.push_back({event.GetJson().c_str(), event.GetKind(), immediate, GetState()});
        }
        return BaseVorlaConnectClient::QueueEvent(event, immediate);
    }
    void OnRestoreFileAsyncDone(const core::string& fileName, const core::string& data, bool success) override
    {
        // This runs off the main thread: a test sees the counter below rise without turning a
        // frame. The base then leaves the result to a main-thread job, so the step is logged
        // before the client has acted on it.
        Step("read");
        BaseVorlaConnectClient::OnRestoreFileAsyncDone(fileName, data, success);
        // Last, and outside the client: a test may destroy the client once it sees this.
        ++g_ReadsHandedOver;
    }
    void OnSaveFileFromServerDone(const core::string& fileName, const core::string& entityTag, bool changed,
                                  int status) override
    {
        Step("download");
        BaseVorlaConnectClient::OnSaveFileFromServerDone(fileName, entityTag, changed, status);
    }
    void OnEnterStateStarted() override
    {
        Step("started");
        BaseVorlaConnectClient::OnEnterStateStarted();
    }
    void OnEnterStatePaused() override
    {
        Step("paused");
        BaseVorlaConnectClient::OnEnterStatePaused();
        // Called after the base's own entry work but while the state change is still under way,
        // which lets a test try requests from inside a transition.
        if (onPaused)
            onPaused();
    }

    // Sets the state without running an entry operation, so the transition table can be asked
    // about any state without a session or a server.
    void ForceState(State state) { SetState(state); }
    void SetBaseProtocolVersion(uint32_t version) { m_BaseProtocolVersion = version; }
    // Returns a copy made under the lock, since steps are also added from the job thread.
    std::vector<std::string> Steps()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return steps;
    }
    std::vector<Queued> Queue()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return queued;
    }
    void ClearRecords()
    {
        std::lock_guard<std::mutex> lock(mutex);
        queued.clear();
        steps.clear();
    }

    int appRunningSent = 0;
    // Runs inside the Paused entry.
    std::function<void()> onPaused;

private:
    void Step(const char* step)
    {
        std::lock_guard<std::mutex> lock(mutex);
        steps.push_back(step);
    }

    // Not owned: the fixture holds the reference and releases it after the client is gone.
    CloudServiceHandler* m_TestHandler;
    std::mutex mutex;
    std::vector<Queued> queued;
    std::vector<std::string> steps;
};

class BaseVorlaConnectClientTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The file system, the job queue and the web requests have to run before a handler or a
        // client is made. TearDown takes them down after both.
        FileSystem::Start();
        CreateBackgroundJobQueue();
        GetVorlaWebRequestManager().Initialize();
        m_Root = MakeTestFolder("connectclient");
        ASSERT_FALSE(m_Root.empty());
        m_Shell.persistent = m_Root + "/persistent";
        m_Shell.caches = m_Root + "/caches";
        // The shell and the preferences are reached through globals, so they are in place before
        // the handler and the client are made.
        SetSystemInfoProvider(&m_Shell);
        SetPlayerPrefsInterface(&m_Prefs);
        m_Handler = VORLA_NEW(CloudServiceHandler, kMemCloudService)();
        m_Handler->SetServiceType(CloudServiceHandler::kAnalytics);
        // This name is the last part of ServiceFolder, where the tests look for the stored
        // configuration and values.
        m_Handler->SetServiceName(core::string("Analytics"));
        m_Client = std::make_unique<TestClient>(m_Values, m_Handler);
    }
    void TearDown() override
    {
        // The client goes first, while its handler and the job queue still exist, because its
        // destructor closes the service.
        m_Client.reset();
        // Jobs of the destroyed client still queued must find it gone.
        GetBackgroundJobQueue().ExecuteMainThreadJobs();
        // Gives up the fixture's own reference after the client has returned its own and the
        // queued jobs have run.
        m_Handler->Release();
        // Several tests call TearDown and SetUp between cases. Resetting the server here makes the
        // next Serve start a new one and point the new client at it.
        m_Server.reset();
        EXPECT_TRUE(EndWebRequestsForTest());
        DestroyBackgroundJobQueue();
        SetPlayerPrefsInterface(nullptr);
        SetSystemInfoProvider(nullptr);
        FileSystem::Shutdown();
        std::error_code ignored;
        std::filesystem::remove_all(m_Root, ignored);
    }

    // p1 is the project identifier that the tests pass to InitializeSession, so a test using
    // another identifier cannot use this path.
    std::string ServiceFolder() const { return m_Root + "/persistent/Vorla/p1/Analytics"; }
    std::string ConfigPath() const { return m_Root + "/served-config.json"; }

    // The server answers "config" with the document; the client's test URLs point at it.
    void Serve(const std::string& config, const std::string& etag = std::string())
    {
        WriteAll(ConfigPath(), config);
        if (!etag.empty())
            WriteAll(ConfigPath() + ".etag", etag);
        // With the server already running, a further call changes just the served document. The
        // client's URLs are set on the first call alone, so a test that makes a second client has
        // to set them again.
        if (m_Server)
            return;
        m_Log = m_Root + "/requests.log";
        m_Server = std::make_unique<LoopbackProcess>("Tests/Runtime/VorlaConnect/connect_server.py",
                                                     std::vector<std::string>{m_Log, ConfigPath()});
        ASSERT_NE(0, m_Server->port());
        // The overrides lead the client to the loopback server, whatever addresses its
        // configuration names.
        m_Client->SetConfigUrlOverride(core::string(m_Server->URL("/config").c_str()));
        m_Client->SetEventsUrlOverrides(core::string(m_Server->URL("/events").c_str()),
                                        core::string(m_Server->URL("/lines").c_str()));
    }

    std::vector<std::vector<std::string>> Requests(const char* path) const
    {
        std::vector<std::vector<std::string>> requests;
        for (std::vector<std::string>& fields : TabLogLines(m_Log))
        {
            // Padding to six fields lets the tests index up to field 5 even when a log line is
            // shorter. The fields used are the method at 0, the path at 1, the body in hexadecimal
            // at 4 and the debug mark at 5.
            fields.resize(6);
            // A null path selects the requests to all paths.
            if (path == nullptr || fields[1] == path)
                requests.push_back(std::move(fields));
        }
        return requests;
    }

    // Frames until the condition holds, a generous while at most.
    template<class Condition>
    bool FramesUntil(Condition condition)
    {
        return StepUntil(
            [this] {
                // One frame: the handler's own loop, then the jobs left for the main thread.
                // Nothing else runs those jobs, so a test that waits without frames keeps the
                // client from seeing a result. The short sleep gives the worker threads and the
                // server time to get on.
                m_Handler->PlayerLoopHandler();
                GetBackgroundJobQueue().ExecuteMainThreadJobs();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            },
            condition);
    }

    bool FramesUntilState(State state)
    {
        return FramesUntil([&] { return m_Client->GetState() == state; });
    }

    // A new session from Ready to Started through the whole preparation.
    void StartNewSession()
    {
        // The helper returns void because the fatal assertions need it. A failure in here ends the
        // helper and not the calling test, which goes on with its own checks.
        m_Client->InitializeSession(core::string("p1"), core::string("abc"), 0);
        // Marks the session as new, which is what makes the start queue "appStart"; tests that
        // leave this out expect no such event.
        m_Client->SetNewSession(true);
        ASSERT_TRUE(m_Client->RequestStateChange(BaseVorlaConnectClient::kStateStarted));
        ASSERT_TRUE(FramesUntilState(BaseVorlaConnectClient::kStateStarted));
    }

    // Python's summary of each queued envelope (connect_event_summary.py).
    std::vector<std::string> Summaries(const std::vector<TestClient::Queued>& queued)
    {
        const std::string path = m_Root + "/queued.txt";
        {
            // The inner block closes the file before the script is started, so the script finds
            // each line written out. Each line holds the kind, a tab and the event's JSON.
            std::ofstream file(path, std::ios::binary);
            for (const TestClient::Queued& q : queued)
                file << q.kind << '\t' << q.json << '\n';
        }
        std::vector<std::string> lines;
        std::stringstream out(Python("connect_event_summary.py", path));
        std::string line;
        while (std::getline(out, line))
            lines.push_back(line);
        return lines;
    }
    std::vector<std::string> QueuedTypes()
    {
        std::vector<std::string> types;
        // The type is the first word of a summary. When there is no space, find returns npos and
        // substr keeps the whole line.
        for (const std::string& summary : Summaries(m_Client->Queue()))
            types.push_back(summary.substr(0, summary.find(' ')));
        return types;
    }

    std::string m_Root;
    std::string m_Log;
    ClientShell m_Shell;
    MemoryPlayerPrefs m_Prefs;
    // Belongs to the fixture object and is not reset by SetUp, so cases that repeat TearDown and
    // SetUp inherit the values of the case before. The preferences and the shell's application
    // version carry over in the same way.
    PersistentValues m_Values;
    CloudServiceHandler* m_Handler = nullptr;
    std::unique_ptr<TestClient> m_Client;
    std::unique_ptr<LoopbackProcess> m_Server;
};

const State kNone = BaseVorlaConnectClient::kStateNone;
const State kReady = BaseVorlaConnectClient::kStateReady;
const State kPrepared = BaseVorlaConnectClient::kStatePrepared;
const State kStarted = BaseVorlaConnectClient::kStateStarted;
const State kPaused = BaseVorlaConnectClient::kStatePaused;
const State kStopped = BaseVorlaConnectClient::kStateStopped;
} // namespace

TEST_F(BaseVorlaConnectClientTest, TransitionTableAllowsAndRedirectsRequests)
{
    // One question to the transition table. In the refused rows next is just a filler, since the
    // loop compares it for allowed requests alone.
    struct Case
    {
        State current;
        State requested;
        bool newSession;
        bool allowed;
        State next;
    };
    // Connect enabled and no preparation finished yet, so Paused -> Started
    // goes through Prepared; the finished case is the resume test below.
    const Case cases[] = {
        {kNone, kNone, false, false, kNone},          {kNone, kReady, false, true, kReady},
        {kNone, kStarted, false, false, kNone},       {kStopped, kReady, false, true, kReady},
        {kStopped, kPaused, false, false, kNone},     {kReady, kReady, false, false, kNone},
        {kReady, kPaused, false, false, kNone},       {kReady, kStarted, false, true, kPrepared},
        {kReady, kStopped, false, true, kStopped},    {kReady, kPrepared, false, true, kPrepared},
        {kReady, kNone, false, true, kNone},          {kPrepared, kStarted, false, true, kStarted},
        {kPrepared, kPaused, false, true, kPaused},   {kPrepared, kReady, false, true, kReady},
        {kStarted, kPaused, false, true, kPaused},    {kStarted, kStopped, false, true, kStopped},
        {kStarted, kReady, false, true, kReady},      {kStarted, kStarted, false, false, kNone},
        {kPaused, kStarted, false, true, kPrepared},  {kPaused, kStarted, true, true, kPrepared},
        {kPaused, kStopped, false, true, kStopped},   {kPaused, kPrepared, false, true, kPrepared},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.current << " -> " << c.requested << " new " << c.newSession);
        // The state is forced for each row, so no row depends on the one before and no entry
        // operation has to succeed.
        m_Client->ForceState(c.current);
        m_Client->SetNewSession(c.newSession);
        State next = kNone;
        EXPECT_EQ(m_Client->DetermineNextState(c.requested, &next), c.allowed);
        if (c.allowed)
        {
            EXPECT_EQ(next, c.next);
        }
    }
}

TEST_F(BaseVorlaConnectClientTest, PausedFromReadyIsRefusedAndNoneHasNoEntry)
{
    // InitializeSession takes the client from None to Ready by itself. It also makes the client
    // the handler's listener and initialises the handler, as the last two checks show.
    m_Client->InitializeSession(core::string("p1"), core::string("abc"), 0);
    ASSERT_EQ(m_Client->GetState(), kReady);
    EXPECT_FALSE(m_Client->RequestStateChange(kPaused));
    EXPECT_EQ(m_Client->GetState(), kReady);
    // Allowed by the table, but None has no entry operation.
    EXPECT_FALSE(m_Client->RequestStateChange(kNone));
    EXPECT_EQ(m_Client->GetState(), kReady);
    EXPECT_EQ(m_Handler->GetListener(), m_Client.get());
    EXPECT_TRUE(m_Handler->IsInitialized());
}

TEST_F(BaseVorlaConnectClientTest, ApplicationIdentifierFallsBackToTheLocalProject)
{
    // With an empty project identifier the local one is used behind the prefix "local.", and the
    // handler receives the same text as its identifier.
    m_Client->InitializeSession(core::string(), core::string("abc"), 0);
    EXPECT_EQ(std::string(m_Client->GetApplicationId().c_str()), "local.abc");
    EXPECT_EQ(std::string(m_Handler->GetIdentifier().c_str()), "local.abc");
}

TEST_F(BaseVorlaConnectClientTest, StartedFromReadyWaitsForTheDownloadAndTheSecondRead)
{
    Serve("{\"connect\":{\"protocol_version\":-1}}", "\"v7\"");
    m_Client->InitializeSession(core::string("p1"), core::string("abc"), 0);
    m_Client->SetNewSession(true);
    ASSERT_TRUE(m_Client->RequestStateChange(kStarted));
    // The request succeeds although the client is merely Prepared: Started is the goal it keeps,
    // and the frames below take it there when the preparation ends.
    EXPECT_EQ(m_Client->GetState(), kPrepared);
    ASSERT_TRUE(FramesUntilState(kStarted));
    // The first read is the configuration of an earlier run, if there is one; the second picks up
    // what the download has just stored.
    EXPECT_EQ(m_Client->Steps(), (std::vector<std::string>{"read", "download", "read", "started"}));
    EXPECT_TRUE(m_Client->IsPreparationDone());

    const auto posts = Requests("/config");
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0][0], "POST");
    EXPECT_EQ(posts[0][2], "*/*");
    EXPECT_EQ(posts[0][3], "application/json");
    // The body is {"common": session information}, read with Python's json.
    const std::string body = m_Root + "/body.hex";
    // The log holds the body as hexadecimal text. It goes to the script in a file, which avoids
    // quoting it on the command line.
    WriteAll(body, posts[0][4]);
    EXPECT_EQ(RunCommand(std::string(VORLA_NUMPY_PYTHON) +
                         " -c 'import json,sys; d=json.loads(bytes.fromhex(open(sys.argv[1]).read()));"
                         " c=d[\"common\"]; print(list(d), c[\"appid\"], c[\"platform\"], c[\"platformid\"],"
                         " c[\"localprojectid\"], c[\"sdk_ver\"] == \"u\" + sys.argv[2],"
                         " c.get(\"service_disabled\", False))' '" +
                         body + "' '" + VorlaEngine::PlatformWrapper::GameEngineVersion() + "'"),
              "['common'] p1 iPhonePlayer 8 abc True False\n");
    // The stored document is the served one, and its entity tag is remembered.
    EXPECT_EQ(ReadAll(ServiceFolder() + "/config"), "{\"connect\":{\"protocol_version\":-1}}");
    // The tag keeps its own quotation marks, exactly as the server sent it.
    EXPECT_EQ(std::string(m_Values.m_ConfigEtag.c_str()), "\"v7\"");
}

TEST_F(BaseVorlaConnectClientTest, DisabledConnectEndsInPausedAndDropsHeldEvents)
{
    Serve("{\"connect\":{\"enabled\":false}}");
    m_Client->InitializeSession(core::string("p1"), core::string("abc"), 0);
    // Held: not immediate and not Started.
    CloudEventInfo* held = CloudEventInfo::Create(core::string("{\"type\":\"held\"}"),
                                                  VorlaEngine::CloudWebService::kCloudEventFlagsNone);
    // The reference from Create passes to the client with QueueEvent, and this second one stays
    // with the test. The count is therefore 2 while the event is held and 1 once the client has
    // dropped it.
    held->Retain();
    EXPECT_TRUE(m_Client->QueueEvent(*held, false));
    EXPECT_EQ(m_Client->GetPendingEventCount(), 1u);
    EXPECT_EQ(held->GetRefCount(), 2u);

    m_Client->SetNewSession(true);
    ASSERT_TRUE(m_Client->RequestStateChange(kStarted));
    // The configuration that disables connect takes effect at the end of the preparation, so the
    // full sequence of reads and download runs first and the client then turns to Paused instead
    // of Started.
    ASSERT_TRUE(FramesUntilState(kPaused));
    EXPECT_FALSE(m_Client->IsConnectEnabled());
    EXPECT_EQ(m_Client->GetPendingEventCount(), 0u);
    EXPECT_EQ(held->GetRefCount(), 1u);
    held->Release();
    EXPECT_EQ(m_Client->Steps(), (std::vector<std::string>{"read", "download", "read", "paused"}));
    // Nothing of the session was sent: the client never started.
    EXPECT_TRUE(QueuedTypes() == std::vector<std::string>{"held"});

    // The same session resumed later (the session service tells it is not
    // new) starts directly, since the preparation is done.
    m_Client->SetNewSession(false);
    EXPECT_TRUE(m_Client->RequestStateChange(kStarted));
    // Started is reached within the call, even though the configuration in force disables connect:
    // no read or download takes place that could turn the client away again.
    EXPECT_EQ(m_Client->GetState(), kStarted);
    EXPECT_EQ(Requests("/config").size(), 1u);
}

TEST_F(BaseVorlaConnectClientTest, ResumedSessionStartsAtOnceANewOneDownloadsAgain)
{
    Serve("{}");
    StartNewSession();
    ASSERT_EQ(Requests("/config").size(), 1u);
    ASSERT_TRUE(m_Client->RequestStateChange(kPaused));
    EXPECT_EQ(m_Client->GetState(), kPaused);
    // Leaving Started for Paused sends one app-running event, so later checks of this counter have
    // to allow for pauses.
    EXPECT_EQ(m_Client->appRunningSent, 1);

    // Same session: straight to Started, nothing downloaded, no "appStart".
    m_Client->ClearRecords();
    // SetNewSession has not been called again, and the finished preparation still counts, so the
    // client goes to Started inside this call without turning a frame.
    ASSERT_TRUE(m_Client->RequestStateChange(kStarted));
    EXPECT_EQ(m_Client->GetState(), kStarted);
    EXPECT_EQ(m_Client->Steps(), (std::vector<std::string>{"started"}));
    EXPECT_TRUE(QueuedTypes().empty());

    // A new session identifier: through Prepared, with a new download, and "appStart" again.
    ASSERT_TRUE(m_Client->RequestStateChange(kPaused));
    m_Client->ClearRecords();
    m_Client->SetNewSession(true);
    ASSERT_TRUE(m_Client->RequestStateChange(kStarted));
    EXPECT_EQ(m_Client->GetState(), kPrepared);
    ASSERT_TRUE(FramesUntilState(kStarted));
    // The first preparation has already read the stored configuration, so this one begins with the
    // download and has a single read after it.
    EXPECT_EQ(m_Client->Steps(), (std::vector<std::string>{"download", "read", "started"}));
    EXPECT_EQ(Requests("/config").size(), 2u);
    EXPECT_EQ(QueuedTypes(), (std::vector<std::string>{"analytics.appStart.v1"}));
}

TEST_F(BaseVorlaConnectClientTest, ProtocolVersionSetsEnvelopeFormAndKind)
{
    struct Case
    {
        const char* config;
        const char* expected;
        const char* posted;
    };
    // Kind 0 goes with the default format (JSON arrays to the first URL), kind 2 as JSON lines to the second.
    const Case cases[] = {
        {"{\"connect\":{\"protocol_version\":0}}", "appStart 0 flat ts", "/events array appStart"},
        {"{\"connect\":{\"protocol_version\":-1}}", "analytics.appStart.v1 2 msg ts",
         "/lines lines analytics.appStart.v1"},
    };
    // The client's own base version is 0 and its protocol version 1. A served version of 0 equals
    // the base and gives kind 0 with the short name; with -1 the version 1 stays in force and
    // gives kind 2 with the long name.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.config);
        // Gives each case a new folder, server, handler and client, so neither a stored
        // configuration nor a log line of the case before is found.
        TearDown();
        SetUp();
        Serve(c.config);
        // Installed already and with an unchanged device hash, the client has nothing to report
        // but "appStart", which keeps the expected queue to one entry.
        m_Values.m_AppInstalled = true;
        m_Values.m_AppInfoHash = DeviceInfoEvent().GetDeviceInfoHash();
        StartNewSession();
        const std::vector<std::string> summaries = Summaries(m_Client->Queue());
        ASSERT_EQ(summaries.size(), 1u);
        EXPECT_EQ(summaries[0], c.expected);
        EXPECT_TRUE(m_Client->Queue()[0].immediate);
        // Pausing flushes: the dispatcher posts the event where its kind sends it.
        ASSERT_TRUE(m_Client->RequestStateChange(kPaused));
        std::string posted;
        // The post is made in the background after the flush, so frames are turned until the
        // server's log has something for the script to print.
        EXPECT_TRUE(FramesUntil([&] {
            posted = Python("connect_posted_events.py", m_Log);
            return !posted.empty();
        }));
        EXPECT_EQ(posted, std::string(c.posted) + "\n");
    }
}

TEST_F(BaseVorlaConnectClientTest, FirstSessionQueuesStartThenInstallAndStoresTheVersions)
{
    Serve("{}");
    StartNewSession();
    const std::vector<std::string> summaries = Summaries(m_Client->Queue());
    // The order is fixed: the start, then the install, then the device description. The device
    // summary is compared by its type alone, since its details depend on the machine.
    ASSERT_EQ(summaries.size(), 3u);
    EXPECT_EQ(summaries[0], "analytics.appStart.v1 2 msg ts");
    EXPECT_EQ(summaries[1].substr(0, summaries[1].find(' ')), "analytics.appInstall.v1");
    EXPECT_NE(summaries[1].find("app_ver=1.0"), std::string::npos);
    EXPECT_NE(summaries[1].find(std::string("vorla_ver=") + VorlaEngine::PlatformWrapper::GameEngineVersion()),
              std::string::npos);
    // No update on a first install, but the device is described.
    EXPECT_EQ(summaries[2].substr(0, summaries[2].find(' ')), "analytics.deviceInfo.v1");
    EXPECT_TRUE(m_Values.m_AppInstalled);
    EXPECT_EQ(std::string(m_Values.m_AppVersion.c_str()), "1.0");
    EXPECT_EQ(std::string(m_Values.m_EngineVersion.c_str()), VorlaEngine::PlatformWrapper::GameEngineVersion());
    EXPECT_EQ(m_Values.m_AppInfoHash, DeviceInfoEvent().GetDeviceInfoHash());
    // The values live in the service folder, as Python's json reads them.
    EXPECT_EQ(RunCommand(std::string(VORLA_NUMPY_PYTHON) +
                         " -c 'import json,sys; d=json.load(open(sys.argv[1])); print(list(d), d[\"app_installed\"],"
                         " d[\"app_ver\"])' '" +
                         ServiceFolder() + "/values'"),
              "['config_etag', 'app_info_hash', 'app_installed', 'engine_ver', 'app_ver', 'custom_event_time', "
              "'custom_event_count'] True 1.0\n");
}

TEST_F(BaseVorlaConnectClientTest, VersionChangeQueuesUpdateThenDeviceInfoAndSameHashNeither)
{
    // The last run's values and what this run should queue for them. lastAppVersion and
    // lastEngineVersion are set against application version 2.0 and the current engine version.
    struct Case
    {
        const char* name;
        bool sameHash;
        const char* lastAppVersion;
        const char* lastEngineVersion;
        std::vector<std::string> expected;
    };
    const std::string engine = VorlaEngine::PlatformWrapper::GameEngineVersion();
    // In the first row just the application version differs, in the second just the engine
    // version, and the update event names the one that changed. In the third row the stored
    // version 1.0 differs from 2.0 too, but the equal hash ends the matter before versions are
    // compared.
    const Case cases[] = {
        {"new app version", false, "1.0", engine.c_str(),
         {"analytics.appUpdate.v1 2 msg ts,app_ver app_ver=2.0", "analytics.deviceInfo.v1"}},
        {"new engine version", false, "2.0", "0.0.1",
         {"analytics.appUpdate.v1 2 msg ts,vorla_ver vorla_ver=" + engine, "analytics.deviceInfo.v1"}},
        {"same hash", true, "1.0", engine.c_str(), {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        Serve("{}");
        // Set before the hash is computed below, so that the hash is taken under the same
        // application version that the client will see.
        m_Shell.applicationVersion = "2.0";
        // The last run's values, restored from the service folder during the preparation.
        PersistentValues last;
        last.m_AppInstalled = true;
        last.m_AppVersion = c.lastAppVersion;
        last.m_EngineVersion = c.lastEngineVersion;
        last.m_AppInfoHash = c.sameHash ? DeviceInfoEvent().GetDeviceInfoHash() : 12345u;
        core::string text;
        last.ToJsonString(text);
        // m_Values still holds what the previous case left. The preparation restores this file
        // over it, so the file has to be in place before Started is requested.
        WriteAll(ServiceFolder() + "/values", text.c_str());

        m_Client->InitializeSession(core::string("p1"), core::string("abc"), 0);
        // No SetNewSession here, so "appStart" is absent and the expected lists hold the update
        // and device events alone.
        ASSERT_TRUE(m_Client->RequestStateChange(kStarted));
        ASSERT_TRUE(FramesUntilState(kStarted));
        std::vector<std::string> summaries = Summaries(m_Client->Queue());
        // The details of the device summary depend on the machine, so it is cut down to its type.
        // rfind with position 0 tests whether the text begins with that type.
        for (std::string& s : summaries)
            if (s.rfind("analytics.deviceInfo.v1", 0) == 0)
                s = "analytics.deviceInfo.v1";
        EXPECT_EQ(summaries, c.expected);
        // With an equal hash the stored application version is left as it was, so 1.0 survives
        // although the application now calls itself 2.0.
        EXPECT_EQ(std::string(m_Values.m_AppVersion.c_str()), c.sameHash ? "1.0" : "2.0");
        EXPECT_EQ(std::string(m_Values.m_EngineVersion.c_str()), engine);
    }
}

TEST_F(BaseVorlaConnectClientTest, SecondStartOfTheSameSessionQueuesNoAppStart)
{
    Serve("{}");
    StartNewSession();
    ASSERT_TRUE(m_Client->RequestStateChange(kPaused));
    m_Client->ClearRecords();
    ASSERT_TRUE(m_Client->RequestStateChange(kStarted));
    EXPECT_TRUE(QueuedTypes().empty());
}

TEST_F(BaseVorlaConnectClientTest, ImmediateEventWithoutHandlerWaitsForStarted)
{
    Serve("{}");
    CloudEventInfo* early = CloudEventInfo::Create(core::string("{\"type\":\"early\"}"),
                                                   VorlaEngine::CloudWebService::kCloudEventFlagsNone);
    // An extra reference for the test, so that the count can be read after the client has passed
    // the event on.
    early->Retain();
    // No session exists yet, so there is no handler to take the event. Even an immediate event is
    // then kept, and the call still reports success.
    EXPECT_TRUE(m_Client->QueueEvent(*early, true));
    EXPECT_EQ(m_Client->GetPendingEventCount(), 1u);
    // Having a handler is not enough: the held events wait for Started.
    m_Client->InitializeSession(core::string("p1"), core::string("abc"), 0);
    ASSERT_NE(m_Client->GetHandler(), nullptr);
    EXPECT_EQ(m_Client->GetPendingEventCount(), 1u);
    // InitializeSession runs a second time in here with the client already Ready, which must leave
    // the held event alone until Started is reached.
    StartNewSession();
    EXPECT_EQ(m_Client->GetPendingEventCount(), 0u);
    // The handler's manager holds it now, beside the test's own reference.
    EXPECT_EQ(early->GetRefCount(), 2u);
    early->Release();
}

TEST_F(BaseVorlaConnectClientTest, AppRunningTimerFollowsTheConfiguredIntervals)
{
    struct Case
    {
        const char* name;
        const char* config;
        bool emptyList;
        std::vector<uint32_t> expected;
    };
    // The first tick, at 100, sets the clock. With [30] the event then comes at 130, 160 and so
    // on. An empty list gives an interval of 3600: 100 + 3600 = 3700. The default list steps by
    // 60, 120, 120, 300, 600 and 900, and the last interval repeats.
    const Case cases[] = {
        {"[30]", "{\"connect\":{\"app_running_timeout_in_sec\":[30]}}", false, {130, 160, 190, 220}},
        {"empty", "{}", true, {3700, 7300}},
        {"default", "{}", false, {160, 280, 400, 700, 1300, 2200, 3100, 4000}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        Serve(c.config);
        // The list is emptied in the client's values because the served document "{}" has no such
        // key and leaves it alone.
        if (c.emptyList)
            m_Client->GetConnectConfig().GetValues().appRunningTimeoutInSec.clear();
        StartNewSession();
        // A virtual clock in whole seconds; the first tick only starts it.
        std::vector<uint32_t> sent;
        for (uint32_t now = 100; now <= c.expected.back(); ++now)
        {
            // The counter is compared with its value just before the tick, so the test depends on
            // the tick alone and not on what the start may have sent.
            const int before = m_Client->appRunningSent;
            m_Client->AppRunningTick(now);
            if (m_Client->appRunningSent != before)
                sent.push_back(now);
        }
        EXPECT_EQ(sent, c.expected);
    }
}

TEST_F(BaseVorlaConnectClientTest, AppRunningEventIsACoreEventWithTheLocalOffset)
{
    Serve("{}");
    m_Values.m_AppInstalled = true;
    m_Values.m_AppInfoHash = DeviceInfoEvent().GetDeviceInfoHash();
    StartNewSession();
    m_Client->ClearRecords();
    m_Client->QueueAppRunningEvent(120, 0, 0, 0);
    const auto queued = m_Client->Queue();
    ASSERT_EQ(queued.size(), 1u);
    // An app-running event is not immediate, so outside Started it is held by the client, which
    // the test of the archived events below relies on.
    EXPECT_FALSE(queued[0].immediate);
    EXPECT_EQ(Summaries(queued)[0], "analytics.appRunning.v1 2 msg ts,duration,local_time_offset");
}

TEST_F(BaseVorlaConnectClientTest, StopQueuesAppStopAndCloseGivesTheHandlerBack)
{
    Serve("{}");
    StartNewSession();
    m_Client->ClearRecords();
    // Taken with the session running, when the client holds a reference of its own; closing must
    // lower the count by exactly that one.
    const int32_t references = m_Handler->GetReferenceCount();
    EXPECT_TRUE(m_Client->CloseService());
    EXPECT_EQ(m_Client->GetState(), kStopped);
    // The client was Started, so closing sends an app-running event before "appStop". A stop from
    // Prepared sends none, as a later test shows.
    EXPECT_EQ(m_Client->appRunningSent, 1);
    EXPECT_EQ(QueuedTypes(), (std::vector<std::string>{"analytics.appStop.v1"}));
    EXPECT_EQ(m_Handler->GetReferenceCount(), references - 1);
    EXPECT_EQ(m_Client->GetHandler(), nullptr);
    // The handler outlives the client: it must not keep calling it.
    EXPECT_EQ(m_Handler->GetListener(), nullptr);
    // A second close finds nothing to give back and says so; the destructor of TestClient also
    // calls it after this test has closed the service.
    EXPECT_FALSE(m_Client->CloseService());
    // From Stopped the client can start again.
    m_Client->InitializeSession(core::string("p1"), core::string("abc"), 0);
    EXPECT_EQ(m_Client->GetState(), kReady);
    EXPECT_EQ(m_Client->GetHandler(), m_Handler);
}

TEST_F(BaseVorlaConnectClientTest, EventsHeldWhilePausedAreArchivedAtTheStopAndSentByTheNextStart)
{
    Serve("{}");
    m_Values.m_AppInstalled = true;
    m_Values.m_AppInfoHash = DeviceInfoEvent().GetDeviceInfoHash();
    StartNewSession();
    // Pausing takes the client out of Started, so that the event queued next is held and not
    // passed to the handler.
    ASSERT_TRUE(m_Client->RequestStateChange(kPaused));
    // Not immediate and not Started: held, as a report queued at the closing
    // pause is.
    m_Client->QueueAppRunningEvent(120, 0, 0, 0);
    EXPECT_EQ(m_Client->GetPendingEventCount(), 1u);
    EXPECT_TRUE(m_Client->CloseService());
    // The stop has passed the held event to the handler, which writes it to disk, so leaving the
    // client's list does not mean it was dropped.
    EXPECT_EQ(m_Client->GetPendingEventCount(), 0u);
    // The stop's last container is written on the handler's job thread.
    const auto archived = [&] {
        // With an error code, a service folder that does not exist yet gives an empty walk instead
        // of an exception, and the search is repeated on the next frame.
        std::error_code error;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(ServiceFolder(), error))
            if (entry.is_regular_file() && ReadAll(entry.path().string()).find("analytics.appRunning.v1") != std::string::npos)
                return true;
        return false;
    };
    ASSERT_TRUE(FramesUntil(archived));

    // The next run, a new handler and client as a new process has, sends
    // what the stop archived.
    m_Client.reset();
    // Runs what the first client left in the queue before its handler is released, as TearDown
    // does.
    GetBackgroundJobQueue().ExecuteMainThreadJobs();
    m_Handler->Release();
    m_Handler = VORLA_NEW(CloudServiceHandler, kMemCloudService)();
    m_Handler->SetServiceType(CloudServiceHandler::kAnalytics);
    m_Handler->SetServiceName(core::string("Analytics"));
    m_Client = std::make_unique<TestClient>(m_Values, m_Handler);
    // Serve set these URLs on the first client. Without them the second client would not reach the
    // loopback server.
    m_Client->SetConfigUrlOverride(core::string(m_Server->URL("/config").c_str()));
    m_Client->SetEventsUrlOverrides(core::string(m_Server->URL("/events").c_str()),
                                    core::string(m_Server->URL("/lines").c_str()));
    m_Client->InitializeSession(core::string("p1"), core::string("abc"), 0);
    // The session is not new, so no "appStart" is queued and the event looked for has to come from
    // the archive.
    m_Client->SetNewSession(false);
    ASSERT_TRUE(m_Client->RequestStateChange(kStarted));
    ASSERT_TRUE(FramesUntilState(kStarted));
    std::string posted;
    EXPECT_TRUE(FramesUntil([&] {
        posted = Python("connect_posted_events.py", m_Log);
        return posted.find("analytics.appRunning.v1") != std::string::npos;
    })) << posted;
}

TEST_F(BaseVorlaConnectClientTest, ReadFinishingAfterTheClientIsGoneIsIgnored)
{
    Serve("{}");
    m_Client->InitializeSession(core::string("p1"), core::string("abc"), 0);
    // The counter belongs to the whole process and has been raised by earlier tests, so the test
    // waits for a rise of one and not for a fixed value.
    const int before = g_ReadsHandedOver.load();
    ASSERT_TRUE(m_Client->RequestStateChange(kStarted));
    // The read's result waits for the main thread; the client goes first.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Sleeps instead of turning frames: a frame would run the waiting job and hand the result to
    // the client before it can be destroyed.
    while (g_ReadsHandedOver.load() == before && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(g_ReadsHandedOver.load(), before + 1);
    m_Client.reset();
    EXPECT_EQ(m_Handler->GetListener(), nullptr);
    // Runs the job left by the finished read. The client it was meant for is gone, so the job must
    // do nothing, and above all must not start the download that would normally follow.
    GetBackgroundJobQueue().ExecuteMainThreadJobs();
    EXPECT_EQ(m_Handler->GetPendingDownloadCount(), 0u);
}

TEST_F(BaseVorlaConnectClientTest, FailedDownloadFinishesWithTheStoredConfiguration)
{
    // Nothing listens: the download fails, and the last stored document still steers the client.
    const std::string url = "http://127.0.0.1:" + std::to_string(UnusedLoopbackPort()) + "/config";
    m_Client->SetConfigUrlOverride(core::string(url.c_str()));
    // Written before the session begins, as if an earlier run had stored it. Version 0 differs
    // from the client's own 1, so the check below can tell that this document was used.
    WriteAll(ServiceFolder() + "/config", "{\"connect\":{\"protocol_version\":0}}");
    StartNewSession();
    // A failed download still reports and is followed by the second read, so the sequence is the
    // same as after a good one.
    EXPECT_EQ(m_Client->Steps(), (std::vector<std::string>{"read", "download", "read", "started"}));
    EXPECT_EQ(m_Client->GetProtocolVersion(), 0u);
    EXPECT_EQ(ReadAll(ServiceFolder() + "/config"), "{\"connect\":{\"protocol_version\":0}}");
}

TEST_F(BaseVorlaConnectClientTest, RefusedHandlerStillEndsThePreparation)
{
    // A project identifier that names no folder: the handler refuses to
    // initialise, so it reads and downloads nothing. The preparation must
    // still end instead of waiting for ever.
    m_Client->InitializeSession(core::string("a/b"), core::string("abc"), 0);
    // The client goes to Ready all the same; the refusal shows in the handler alone.
    EXPECT_FALSE(m_Handler->IsInitialized());
    m_Client->SetNewSession(true);
    ASSERT_TRUE(m_Client->RequestStateChange(kStarted));
    // The end of the preparation comes by way of the frames even though no read or download was
    // begun.
    ASSERT_TRUE(FramesUntilState(kStarted));
    EXPECT_TRUE(m_Client->IsPreparationDone());
    // Nothing in flight: no handler callback ever came.
    EXPECT_EQ(m_Client->Steps(), (std::vector<std::string>{"started"}));
}

TEST_F(BaseVorlaConnectClientTest, ValuesGoToThePreferenceWithoutAPersistentFolder)
{
    struct Case
    {
        const char* name;
        bool persistentFolder;
    };
    const Case cases[] = {{"file", true}, {"preference", false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        // SetUp has just filled in the path, so it is cleared after that and before the session
        // looks for its values.
        if (!c.persistentFolder)
            m_Shell.persistent.clear();
        Serve("{}");
        // The last run's values where this run looks for them.
        PersistentValues last;
        last.m_AppInstalled = true;
        last.m_AppVersion = "0.9";
        core::string text;
        last.ToJsonString(text);
        // Without a persistent folder the handler's files go under the caches, so that is where a
        // wrongly written values file would turn up.
        const std::string folder = c.persistentFolder ? ServiceFolder() : m_Root + "/caches/Vorla/p1/Analytics";
        if (c.persistentFolder)
            WriteAll(folder + "/values", text.c_str());
        else
            m_Prefs.values["vorla.analytics_values"] = text.c_str();
        StartNewSession();
        EXPECT_EQ(m_Client->AreValuesInFile(), c.persistentFolder);
        // Restored (installed before: no "appInstall"), then saved back with the new version.
        EXPECT_EQ(QueuedTypes(), (std::vector<std::string>{"analytics.appStart.v1", "analytics.appUpdate.v1",
                                                            "analytics.deviceInfo.v1"}));
        const std::string saved =
            c.persistentFolder ? ReadAll(folder + "/values") : m_Prefs.values["vorla.analytics_values"];
        EXPECT_NE(saved.find("\"app_ver\":\"1.0\""), std::string::npos) << saved;
        // The two checks together make sure that the values are kept in exactly one of the two
        // places.
        EXPECT_EQ(std::filesystem::exists(folder + "/values"), c.persistentFolder);
        EXPECT_EQ(m_Prefs.Has("vorla.analytics_values"), !c.persistentFolder);
    }
}

TEST_F(BaseVorlaConnectClientTest, DebugBuildMarksRequestsAndVRDevicesAddTheirEvent)
{
    // Build settings in the manager context; kept by instance ID and looked up again to destroy.
    EnsureConnectTestClasses();
    // The object is looked up by its ID at the end, so the test does not rely on this pointer for
    // the destruction.
    Object* made = ProduceConnectTestObject<BuildSettings>();
    const int32_t buildId = made->GetInstanceID();
    SetManagerPtrInContext(kBuildSettings, made);
    static_cast<BuildSettings*>(made)->isDebugBuild = true;
    // A list whose single entry is "None" is still a list with an entry, which is enough for the
    // xrDeviceInfo event.
    static_cast<BuildSettings*>(made)->enabledVRDevices.push_back(core::string("None"));

    Serve("{}");
    // The versions match the current ones but the device hash is left at its default. The start
    // therefore queues a device description without an install or update event.
    m_Values.m_AppInstalled = true;
    m_Values.m_AppVersion = "1.0";
    m_Values.m_EngineVersion = VorlaEngine::PlatformWrapper::GameEngineVersion();
    StartNewSession();
    EXPECT_EQ(QueuedTypes(), (std::vector<std::string>{"analytics.appStart.v1", "analytics.deviceInfo.v1",
                                                        "analytics.xrDeviceInfo.v1"}));
    // The configuration request says so in its body, the event posts in a header.
    const auto configPosts = Requests("/config");
    ASSERT_EQ(configPosts.size(), 1u);
    WriteAll(m_Root + "/body.hex", configPosts[0][4]);
    EXPECT_EQ(RunCommand(std::string(VORLA_NUMPY_PYTHON) +
                         " -c 'import json,sys; print(json.loads(bytes.fromhex(open(sys.argv[1]).read()))"
                         "[\"common\"][\"debug_device\"])' '" + m_Root + "/body.hex'"),
              "True\n");
    // "-" in this field means that the request carried no debug header; the configuration request
    // states it in the body instead.
    EXPECT_EQ(configPosts[0][5], "-");
    ASSERT_TRUE(FramesUntil([&] { return !Requests("/lines").empty(); }));
    for (const auto& post : Requests("/lines"))
        EXPECT_EQ(post[5], "true");

    // The client goes before the build settings are taken away, so its closing work does not run
    // with them missing. TearDown then finds no client to reset.
    m_Client.reset();
    SetManagerPtrInContext(kBuildSettings, nullptr);
    DestroySingleObject(Object::IDToPointer(buildId));
}

TEST_F(BaseVorlaConnectClientTest, EventsFromOtherThreadsAroundTheStartAreNeitherLostNorLeftHeld)
{
    Serve("{}");
    m_Values.m_AppInstalled = true;
    m_Values.m_AppInfoHash = DeviceInfoEvent().GetDeviceInfoHash();
    m_Client->InitializeSession(core::string("p1"), core::string("abc"), 0);
    m_Client->SetNewSession(true);
    const int kThreads = 4, kEach = 100;
    // Holds the threads back until all of them exist and Started has been requested, so that their
    // events fall on both sides of the moment the client starts.
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
            while (!go.load())
                std::this_thread::yield();
            for (int i = 0; i < kEach; ++i)
            {
                VorlaEngine::Connect::AppStopEvent event;
                // Each event is a local object, so the client has to take what it needs from it
                // before the call returns.
                m_Client->QueueEvent(event, false);
                std::this_thread::yield();
            }
        });
    ASSERT_TRUE(m_Client->RequestStateChange(kStarted));
    go = true;
    ASSERT_TRUE(FramesUntilState(kStarted));
    for (std::thread& thread : threads)
        thread.join();
    // Whatever arrived before the start was handed over with it, and
    // everything after went straight to the handler.
    EXPECT_EQ(m_Client->GetPendingEventCount(), 0u);
    // 4 threads with 100 events each make 400, and the client adds its own "appStart". The values
    // set above rule out install, update and device events.
    EXPECT_EQ(m_Client->Queue().size(), size_t(kThreads * kEach + 1));
}

TEST_F(BaseVorlaConnectClientTest, PauseDuringThePreparationResumesItOrStartsAnother)
{
    struct Case
    {
        const char* name;
        // The preparation's last read reports while the client is paused.
        bool endsWhilePaused;
        std::vector<std::string> expected;
        size_t downloads;
    };
    // In the first row the preparation goes on during the pause and the second request just joins
    // it, with one download. In the second row it ends while paused and is not accepted, so the
    // next request begins another with a second download but without a first read.
    const Case cases[] = {
        {"resumed while preparing", false, {"read", "download", "read", "started"}, 1},
        {"resumed after it ended", true, {"read", "download", "read", "download", "read", "started"}, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        Serve("{}");
        m_Client->InitializeSession(core::string("p1"), core::string("abc"), 0);
        m_Client->SetNewSession(true);
        const int before = g_ReadsHandedOver.load();
        // The client is Prepared after this line, with the first read under way when the pause is
        // requested.
        ASSERT_TRUE(m_Client->RequestStateChange(kStarted));
        ASSERT_TRUE(m_Client->RequestStateChange(kPaused));
        if (c.endsWhilePaused)
        {
            // Two reads belong to one preparation, before and after the download, so a rise of 2
            // means that the last one has reported.
            ASSERT_TRUE(FramesUntil([&] { return g_ReadsHandedOver.load() == before + 2; }));
            // Makes sure that the job of the last read has run while the client is still paused,
            // since the frame loop may stop before it.
            GetBackgroundJobQueue().ExecuteMainThreadJobs();
            EXPECT_EQ(m_Client->GetState(), kPaused);
            EXPECT_FALSE(m_Client->IsPreparationDone());
        }
        ASSERT_TRUE(m_Client->RequestStateChange(kStarted));
        EXPECT_EQ(m_Client->GetState(), kPrepared);
        ASSERT_TRUE(FramesUntilState(kStarted));
        // The pause may come before or after the first read reports.
        std::vector<std::string> steps;
        // The moment of the pause depends on the job thread, so the entry is left out and the
        // order of the other steps is compared.
        for (const std::string& step : m_Client->Steps())
            if (step != "paused")
                steps.push_back(step);
        EXPECT_EQ(steps, c.expected);
        EXPECT_EQ(Requests("/config").size(), c.downloads);
        EXPECT_EQ(QueuedTypes().front(), "analytics.appStart.v1");
    }
}

TEST_F(BaseVorlaConnectClientTest, DispatchConfigurationFollowsTheConnectConfiguration)
{
    struct Case
    {
        const char* name;
        bool overrides;
        uint32_t baseProtocolVersion;
        int32_t format;
    };
    // Base version 0 comes out as dispatch format 1 and base version 1 as format 2. The override
    // row also shows that test URLs win over the addresses in the served document.
    const Case cases[] = {{"test URLs", true, 0, 1}, {"configured URLs", false, 1, 2}};
    const std::string unused = "https://127.0.0.1:" + std::to_string(UnusedLoopbackPort());
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        Serve("{\"connect\":{\"events_end_point\":\"" + unused + "/a\",\"events_new_end_point\":\"" + unused +
              "/b\",\"session\":{\"dispatch_retry_in_sec\":[5,0,7],\"grouping\":{\"max_num_in_group\":9,"
              "\"archived_session_expiry_time_in_sec\":100,\"max_continuous_request\":3,"
              "\"max_continuous_request_timeout_in_sec\":4}}}}");
        // Serve has just set the overrides, so empty strings are passed to remove them and let the
        // configured addresses through.
        if (!c.overrides)
            m_Client->SetEventsUrlOverrides(core::string(), core::string());
        m_Client->SetBaseProtocolVersion(c.baseProtocolVersion);
        StartNewSession();
        const VorlaEngine::CloudWebService::CloudServiceConfig& dispatch = m_Client->GetDispatchConfig();
        EXPECT_EQ(std::string(dispatch.jsonArrayUrl.c_str()), c.overrides ? m_Server->URL("/events") : unused + "/a");
        EXPECT_EQ(std::string(dispatch.jsonLinesUrl.c_str()), c.overrides ? m_Server->URL("/lines") : unused + "/b");
        EXPECT_EQ(dispatch.dispatchFormat, c.format);
        EXPECT_EQ(dispatch.eventsPerBlock, 9u);
        // A wait of 0 is left out on the way: the served [5,0,7] becomes 5 and 7.
        EXPECT_EQ(std::vector<uint32_t>(dispatch.retryWaits.begin(), dispatch.retryWaits.end()),
                  (std::vector<uint32_t>{5, 7}));
        EXPECT_EQ(dispatch.archivedSessionExpiry, 100u);
        EXPECT_EQ(dispatch.maxContinuousRequests, 3u);
        EXPECT_EQ(dispatch.continuousRequestPause, 4u);
        // The header keys keep the handler's defaults.
        EXPECT_EQ(std::string(dispatch.commonKey.c_str()), "common");
        EXPECT_EQ(std::string(dispatch.eventsKey.c_str()), "events");
    }
}

TEST_F(BaseVorlaConnectClientTest, PreparationRestartsTheIntervalsButKeepsTheLastTick)
{
    Serve("{}");
    StartNewSession();
    m_Client->AppRunningTick(100);
    // The tick at 100 set the clock, so 60 seconds have passed, the first interval is over, and
    // the next one is 120.
    m_Client->AppRunningTick(160);
    ASSERT_EQ(m_Client->appRunningSent, 1);
    ASSERT_EQ(m_Client->GetCurrentAppRunningInterval(), 120);
    // A new session goes through a preparation again.
    ASSERT_TRUE(m_Client->RequestStateChange(kPaused));
    m_Client->SetNewSession(true);
    ASSERT_TRUE(m_Client->RequestStateChange(kStarted));
    ASSERT_TRUE(FramesUntilState(kStarted));
    EXPECT_EQ(m_Client->GetCurrentAppRunningInterval(), 60);
    // Read again here because the pause above has sent an app-running event too.
    const int before = m_Client->appRunningSent;
    // Counted from the last tick at 160, 219 is 59 seconds on and one short of the restarted
    // interval, and 220 is exactly 60. Had the preparation cleared the clock, 219 would merely
    // have set it and 220 would send nothing.
    m_Client->AppRunningTick(219);
    EXPECT_EQ(m_Client->appRunningSent, before);
    m_Client->AppRunningTick(220);
    EXPECT_EQ(m_Client->appRunningSent, before + 1);
}

TEST_F(BaseVorlaConnectClientTest, ReadReportingAfterAStopIsIgnored)
{
    Serve("{}");
    m_Client->InitializeSession(core::string("p1"), core::string("abc"), 0);
    const int before = g_ReadsHandedOver.load();
    ASSERT_TRUE(m_Client->RequestStateChange(kStarted));
    // The first read is still on its way or waiting for the main thread, as no frame has been
    // turned since Started was requested.
    ASSERT_TRUE(m_Client->RequestStateChange(kStopped));
    // Not started: no app-running event, but "appStop" all the same.
    EXPECT_EQ(m_Client->appRunningSent, 0);
    ASSERT_TRUE(FramesUntil([&] { return g_ReadsHandedOver.load() == before + 1; }));
    GetBackgroundJobQueue().ExecuteMainThreadJobs();
    EXPECT_EQ(m_Client->GetState(), kStopped);
    // In an active preparation the read would be followed by the download; after the stop neither
    // the handler nor the server sees one.
    EXPECT_EQ(m_Handler->GetPendingDownloadCount(), 0u);
    EXPECT_TRUE(Requests("/config").empty());
    EXPECT_EQ(QueuedTypes(), (std::vector<std::string>{"analytics.appStop.v1"}));
}

TEST_F(BaseVorlaConnectClientTest, QueuedRecordKindFollowsTheVersionAgainstTheBase)
{
    struct Case
    {
        uint32_t baseVersion;
        uint32_t version;
        const char* expected;
    };
    // The same version as the base is kind 0; another is kind 2, or 1 when it is 0.
    const Case cases[] = {
        {0, 0, "appStop 0 flat ts"},          {0, 1, "perf.appStop.v1 2 msg ts"},
        {0, 2, "perf.appStop.v2 2 msg ts"},   {1, 1, "perf.appStop.v1 0 msg ts"},
        {1, 0, "appStop 1 flat ts"},          {1, 3, "perf.appStop.v3 2 msg ts"},
    };
    // Version 0 gives the flat form without prefix or version suffix, any other version the long
    // name with "msg". The kind is separate from that: {1, 1} has the long name and kind 0,
    // because it equals its base.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.baseVersion << " " << c.version);
        m_Client->ClearRecords();
        m_Client->SetBaseProtocolVersion(c.baseVersion);
        VorlaEngine::Connect::AppStopEvent event;
        // No handler yet: held, and recorded on the way.
        EXPECT_TRUE(m_Client->QueueEvent(event, "perf", c.version, true));
        EXPECT_EQ(Summaries(m_Client->Queue()), (std::vector<std::string>{c.expected}));
    }
    // ClearRecords empties the test's own lists alone. The client itself has kept the event of
    // each of the six cases, as no session was ever begun.
    EXPECT_EQ(m_Client->GetPendingEventCount(), 6u);
}

TEST_F(BaseVorlaConnectClientTest, RequestsFromInsideAnEntryAreRefused)
{
    Serve("{}");
    StartNewSession();
    // Both begin as true, so the test also fails if the callback does not run at all.
    bool inner = true, closed = true;
    m_Client->onPaused = [&] {
        // Each of these would need a second state change within the first. Both report false, and
        // the pause that is under way completes as if they had not been made.
        inner = m_Client->RequestStateChange(kStopped);
        closed = m_Client->CloseService();
    };
    ASSERT_TRUE(m_Client->RequestStateChange(kPaused));
    // The lambda refers to locals of this test, so it is removed before any later pause could call
    // it.
    m_Client->onPaused = nullptr;
    EXPECT_FALSE(inner);
    EXPECT_FALSE(closed);
    EXPECT_EQ(m_Client->GetState(), kPaused);
    EXPECT_EQ(m_Client->GetHandler(), m_Handler);
    EXPECT_FALSE(m_Client->IsInTransition());
}
