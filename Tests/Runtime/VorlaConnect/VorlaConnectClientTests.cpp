// The connect client as the connect module creates it: driven by the player
// session's announcements, initialised from the connect settings in slot 21,
// over the analytics handler of a cloud web services manager in slot 19.
#include "Runtime/VorlaConnect/VorlaConnectClient.h"

#include "Modules/VorlaWebRequest/Public/VorlaWebRequestManager.h"
#include "Runtime/CloudWebServices/CloudEventInfo.h"
#include "Runtime/CloudWebServices/CloudWebServicesManager.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Jobs/BackgroundJobQueue.h"
#include "Runtime/Misc/PlayerLoopCallbacks.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Utilities/Argv.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"
#include "Runtime/VorlaConnect/AppRunningEvent.h"
#include "Runtime/VorlaConnect/ConnectSessionInfo.h"
#include "Runtime/VorlaConnect/PlatformWrapper.h"
#include "Runtime/VorlaConnect/VorlaConnectModule.h"
#include "Runtime/VorlaConnect/VorlaConnectService.h"
#include "Tests/Runtime/VorlaConnect/ConnectTestProvider.h"
#include "Tests/Runtime/VorlaConnect/ConnectTestSupport.h"
#include "Tests/Support/TempFolder.h"
#include "Tests/Support/WebRequestTeardown.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

using namespace VorlaEngine::Connect;

namespace
{
// A port nothing listens on: downloads fail at once and the client goes on.
const char kConfigUrl[] = "http://127.0.0.1:9/config";
const char kEventsUrl[] = "http://127.0.0.1:9/v1/events";

// The shell's answers, with a device identifier.
struct ClientTestShell : ConnectTestProvider
{
    core::string GetDeviceUniqueIdentifier() override { return core::string("device-7"); }
};

class VorlaConnectClientTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetSystemInfoProvider(&m_Shell);
        EnsureConnectTestClasses();
        FileSystem::Start();
        CreateBackgroundJobQueue();
        GetVorlaWebRequestManager().Initialize();
        m_Folder = MakeTestFolder("connect-client");
        ASSERT_FALSE(m_Folder.empty());
        m_Shell.SetFolderOptions(m_Folder.c_str(), nullptr, nullptr);
        m_Shell.advertisingId = "ad-1";
        SetPlayerPrefsInterface(&m_Prefs);

        PlayerSettings* player = ProduceConnectTestObject<PlayerSettings>();
        player->cloudProjectId = "proj";
        m_PlayerID = player->GetInstanceID();
        SetManagerPtrInContext(kPlayerSettings, player);
        VorlaConnectSettings* connect = ProduceConnectTestObject<VorlaConnectSettings>();
        connect->m_TestMode = true;
        connect->m_TestConfigUrl = kConfigUrl;
        connect->m_TestEventUrl = kEventsUrl;
        connect->m_TestInitMode = 0;
        connect->m_VorlaAdsSettings.m_Enabled = true;
        m_ConnectID = connect->GetInstanceID();
        SetManagerPtrInContext(kVorlaConnectSettings, connect);
        Object* manager = Object::Produce(TypeOf<CloudWebServicesManager>(), TypeOf<CloudWebServicesManager>(), 0,
                                          kMemManager, kCreateObjectDefault);
        m_ManagerID = manager->GetInstanceID();
        SetManagerPtrInContext(kCloudWebServicesManager, manager);

        m_SavedStep = gPlayerLoopCallbacks.EarlyUpdate.VorlaConnectClientUpdate;
        InitializeModule_VorlaConnect();
    }
    void TearDown() override
    {
        if (VorlaConnectClient* client = GetVorlaConnectClient())
            client->CloseService();
        // The manager's going closes the handler's job thread; what it handed
        // to the main thread then finds the client stopped.
        if (Object* manager = Object::IDToPointer(m_ManagerID))
            DestroySingleObject(manager);
        SetManagerPtrInContext(kCloudWebServicesManager, nullptr);
        GetBackgroundJobQueue().ExecuteMainThreadJobs();
        CleanupModule_VorlaConnect();
        gPlayerLoopCallbacks.EarlyUpdate.VorlaConnectClientUpdate = m_SavedStep;
        SetManagerPtrInContext(kVorlaConnectSettings, nullptr);
        SetManagerPtrInContext(kPlayerSettings, nullptr);
        if (Object* connect = Object::IDToPointer(m_ConnectID))
            DestroySingleObject(connect);
        if (Object* player = Object::IDToPointer(m_PlayerID))
            DestroySingleObject(player);
        SetPlayerPrefsInterface(nullptr);
        EXPECT_TRUE(EndWebRequestsForTest());
        DestroyBackgroundJobQueue();
        SetSystemInfoProvider(nullptr);
    }

    static VorlaConnectClient& Client() { return *GetVorlaConnectClient(); }
    static VorlaConnectSettings& Settings() { return *GetVorlaConnectSettingsPtr(); }
    static void Announce(uint32_t state, uint64_t sessionId)
    {
        GlobalCallbacks::Get().playerSessionStateChanged.Invoke(state, sessionId, 0);
    }

    ClientTestShell m_Shell;
    std::string m_Folder;
    MemoryPlayerPrefs m_Prefs;
    int32_t m_PlayerID = 0;
    int32_t m_ConnectID = 0;
    int32_t m_ManagerID = 0;
    PlayerLoopStep m_SavedStep = nullptr;
};
} // namespace

TEST_F(VorlaConnectClientTest, TheModuleCreatesTheServiceAndTheClientWithTheirHooks)
{
    ASSERT_NE(GetVorlaConnectService(), nullptr);
    ASSERT_NE(GetVorlaConnectClient(), nullptr);
    EXPECT_TRUE(Client().AreGlobalCallbacksRegistered());
    EXPECT_EQ(Client().GetState(), BaseVorlaConnectClient::kStateNone);
    EXPECT_STREQ(Client().GetServiceName(), "analytics");
    EXPECT_EQ(Client().GetBaseProtocolVersion(), 0u);
    EXPECT_EQ(Client().GetProtocolVersion(), 1u);
    EXPECT_NE(gPlayerLoopCallbacks.EarlyUpdate.VorlaConnectClientUpdate, nullptr);
    EXPECT_TRUE(GlobalCallbacks::Get().playerSessionStateChanged.IsRegistered(
        nullptr, &VorlaConnectClient::OnPlayerSessionStateChangedStatic, &Client()));
    EXPECT_EQ(Client().GetCloudService(), GetCloudWebServicesManagerPtr()->GetCloudService(CloudServiceHandler::kAnalytics));

    CleanupModule_VorlaConnect();
    EXPECT_EQ(GetVorlaConnectClient(), nullptr);
    EXPECT_EQ(GetVorlaConnectService(), nullptr);
    EXPECT_EQ(gPlayerLoopCallbacks.EarlyUpdate.VorlaConnectClientUpdate, nullptr);
    EXPECT_EQ(GlobalCallbacks::Get().playerSessionStateChanged.GetNumRegistered(), 0u);
    // A second clean-up finds nothing to destroy.
    CleanupModule_VorlaConnect();
}

TEST_F(VorlaConnectClientTest, APauseWhileNoneChangesNothing)
{
    Announce(VorlaConnectService::kSessionPaused, 7);
    EXPECT_EQ(Client().GetState(), BaseVorlaConnectClient::kStateNone);
    EXPECT_EQ(Client().GetHandler(), nullptr);
    EXPECT_EQ(Client().GetApplicationId(), core::string());
    EXPECT_EQ(m_Shell.advertisingReads, 0);
}

// A resume of the session the client already follows asks only for Started;
// one that brings a new identifier also reports the advertising identifier,
// which waits in the pending queue while the preparation runs.
TEST_F(VorlaConnectClientTest, AResumeAsksForTheAdvertisingIdOnlyWithANewSession)
{
    struct Case
    {
        uint64_t announced;
        int advertisingReads;
        size_t pending;
    };
    const Case cases[] = {{41, 0, 0}, {42, 1, 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.announced);
        ASSERT_TRUE(Client().InitConnectClient());
        ASSERT_EQ(Client().GetState(), BaseVorlaConnectClient::kStateReady);
        Client().GetSessionInfo().sessionId = 41;
        m_Shell.advertisingReads = 0;
        Announce(VorlaConnectService::kSessionResumed, c.announced);
        EXPECT_EQ(Client().GetState(), BaseVorlaConnectClient::kStatePrepared);
        EXPECT_EQ(Client().GetSessionInfo().sessionId, c.announced);
        EXPECT_EQ(m_Shell.advertisingReads, c.advertisingReads);
        EXPECT_EQ(Client().GetPendingEventCount(), c.pending);
        Client().CloseService();
        ASSERT_EQ(Client().GetState(), BaseVorlaConnectClient::kStateStopped);
    }
}

TEST_F(VorlaConnectClientTest, AStartAsksForTheAdvertisingIdUnlessTheAdsSettingsAreOff)
{
    // What one session start holds stays held over its stop.
    for (bool adsEnabled : {false, true})
    {
        SCOPED_TRACE(adsEnabled);
        Settings().m_VorlaAdsSettings.m_Enabled = adsEnabled;
        m_Shell.advertisingReads = 0;
        Announce(VorlaConnectService::kSessionStarted, 5);
        EXPECT_EQ(Client().GetState(), BaseVorlaConnectClient::kStatePrepared);
        EXPECT_EQ(m_Shell.advertisingReads, adsEnabled ? 1 : 0);
        EXPECT_EQ(Client().GetPendingEventCount(), adsEnabled ? 1u : 0u);
        Announce(VorlaConnectService::kSessionStopped, 5);
        ASSERT_EQ(Client().GetState(), BaseVorlaConnectClient::kStateStopped);
        EXPECT_EQ(Client().GetHandler(), nullptr);
    }
}

namespace
{
uint64_t s_UTC = 0;
uint64_t FakeUTC()
{
    return s_UTC;
}

// Keeps the envelope of every core event it is asked to queue.
class CapturingClient : public VorlaConnectClient
{
public:
    using VorlaConnectClient::SendAppRunningEvent;
    bool QueueCoreEvent(VorlaEngine::CloudWebService::CloudServiceEvent& event, bool immediate) override
    {
        core::string text;
        event.ToJsonString(text, 1, "analytics");
        queued.push_back(text.c_str());
        return VorlaConnectClient::QueueCoreEvent(event, immediate);
    }
    std::vector<std::string> queued;
};

// The number of the member, or -1 when the envelope has none.
long long Member(const std::string& envelope, const char* name)
{
    std::smatch found;
    const std::regex number(std::string("\"") + name + "\":(-?[0-9]+)[,}]");
    return std::regex_search(envelope, found, number) ? std::stoll(found[1]) : -1;
}
} // namespace

// The app-running event carries the session's foreground time in whole
// seconds, cut short, and no focus, play or user durations.
TEST_F(VorlaConnectClientTest, TheAppRunningEventCarriesTheSessionsWholeSeconds)
{
    VorlaConnectService& service = *GetVorlaConnectService();
    s_UTC = 1767139200000ull;
    service.SetUTCClock(&FakeUTC);
    service.OnPlayerStateChanged(VorlaConnectService::kSessionStarted);
    CapturingClient client;
    const struct
    {
        uint64_t advance;
        long long duration;
    } steps[] = {{61999, 61}, {58001, 120}, {999, 120}};
    for (const auto& step : steps)
    {
        s_UTC += step.advance;
        SCOPED_TRACE(service.GetPlayerSessionElapsedTime());
        client.SendAppRunningEvent();
        ASSERT_FALSE(client.queued.empty());
        const std::string& envelope = client.queued.back();
        EXPECT_NE(envelope.find("\"type\":\"analytics.appRunning.v1\""), std::string::npos) << envelope;
        EXPECT_EQ(Member(envelope, "duration"), step.duration) << envelope;
        for (const char* unset : {"focus_duration", "play_duration", "user_duration"})
            EXPECT_EQ(envelope.find(unset), std::string::npos) << envelope;
    }
    service.SetUTCClock(nullptr);
}

// The advertising identifier's answer becomes the advertising form of the
// device event with the identifier and the tracking flag as answered.
TEST_F(VorlaConnectClientTest, TheAdvertisingAnswerIsQueuedInTheAdvertisingForm)
{
    for (bool tracking : {true, false})
    {
        SCOPED_TRACE(tracking);
        CapturingClient client;
        client.OnAdsIdRequestDone(core::string("ad-2"), tracking, core::string());
        ASSERT_EQ(client.queued.size(), 1u);
        const std::string& envelope = client.queued[0];
        EXPECT_NE(envelope.find("\"type\":\"analytics.deviceInfo.v1\""), std::string::npos) << envelope;
        EXPECT_NE(envelope.find("\"adsid\":\"ad-2\""), std::string::npos) << envelope;
        EXPECT_NE(envelope.find(tracking ? "\"ads_tracking\":true" : "\"ads_tracking\":false"), std::string::npos)
            << envelope;
        EXPECT_EQ(envelope.find("device_info_hash"), std::string::npos) << envelope;
        EXPECT_EQ(client.GetPendingEventCount(), 1u);
    }
}

TEST_F(VorlaConnectClientTest, AnEmptyAdvertisingIdOrAnErrorSendsNothing)
{
    ASSERT_TRUE(Client().InitConnectClient());
    Client().OnAdsIdRequestDone(core::string(), true, core::string());
    Client().OnAdsIdRequestDone(core::string("ad-2"), true, core::string("no answer"));
    EXPECT_EQ(Client().GetPendingEventCount(), 0u);
    Client().OnAdsIdRequestDone(core::string("ad-2"), false, core::string());
    EXPECT_EQ(Client().GetPendingEventCount(), 1u);
}

// The test init mode reaches the handler; outside 0 to 2 it is 0, and 2
// deletes the service folder with what it holds.
TEST_F(VorlaConnectClientTest, TheTestInitModeReachesTheHandler)
{
    struct Case
    {
        int32_t testInitMode;
        uint32_t initMode;
        bool folderKept;
    };
    const Case cases[] = {{5, 0, true}, {-3, 0, true}, {1, 1, true}, {2, 2, false}};
    const std::string service = m_Folder + "/Vorla/proj/Analytics";
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.testInitMode);
        std::filesystem::create_directories(service);
        std::ofstream(service + "/keep") << "x";
        Settings().m_TestInitMode = c.testInitMode;
        ASSERT_TRUE(Client().InitConnectClient());
        EXPECT_EQ(Client().GetInitMode(), c.initMode);
        EXPECT_EQ(Client().GetApplicationId(), core::string("proj"));
        ASSERT_NE(Client().GetHandler(), nullptr);
        EXPECT_EQ(Client().GetHandler()->GetServiceFolderPath(), core::string(service.c_str()));
        EXPECT_EQ(std::filesystem::exists(service + "/keep"), c.folderKept);
        // A new run: the handler starts afresh.
        Client().CloseService();
        if (Object* manager = Object::IDToPointer(m_ManagerID))
            DestroySingleObject(manager);
        GetBackgroundJobQueue().ExecuteMainThreadJobs();
        Object* manager = Object::Produce(TypeOf<CloudWebServicesManager>(), TypeOf<CloudWebServicesManager>(), 0,
                                          kMemManager, kCreateObjectDefault);
        m_ManagerID = manager->GetInstanceID();
        SetManagerPtrInContext(kCloudWebServicesManager, manager);
    }
}

class VorlaConnectClientBuildTest : public WithBuildSettings<VorlaConnectClientTest>
{
};

// The build GUID's text: each 32-bit word in order, low nibble first.
TEST_F(VorlaConnectClientBuildTest, TheTestSettingsGiveTheUrlsAndTheSessionItsDeviceAndBuild)
{
    Build().buildGUID = VorlaGUID(0x12345678, 0, 0, 0xabcdef01);
    ASSERT_TRUE(Client().InitConnectClient());
    EXPECT_EQ(Client().GetConfigUrlOverride(), core::string(kConfigUrl));
    EXPECT_EQ(Client().GetLocalProjectId().size(), 32u);
    const ConnectSessionInfo& info = Client().GetSessionInfo();
    EXPECT_EQ(info.deviceId, core::string("device-7"));
    EXPECT_EQ(info.buildGuid, core::string("87654321000000000000000010fedcba"));
    EXPECT_EQ(info.appId, core::string("proj"));
}

TEST_F(VorlaConnectClientTest, WithoutConnectSettingsTheClientStaysNone)
{
    SetManagerPtrInContext(kVorlaConnectSettings, nullptr);
    EXPECT_FALSE(Client().InitConnectClient());
    Announce(VorlaConnectService::kSessionStarted, 5);
    EXPECT_EQ(Client().GetState(), BaseVorlaConnectClient::kStateNone);
    EXPECT_EQ(m_Shell.advertisingReads, 0);
}

// The count starts at 1; a switch-off below 0 stays 0; core events are
// refused while it is 0, and the session says the service is disabled.
TEST_F(VorlaConnectClientTest, TheCoreStatisticsCount)
{
    EXPECT_EQ(Client().GetCoreStatsEnabledCount(), 1);
    const struct
    {
        bool enabled;
        int32_t count;
    } steps[] = {{false, 0}, {false, 0}, {true, 1}};
    size_t held = 0;
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.count);
        Client().UpdateCoreStatsEnabledCount(step.enabled);
        EXPECT_EQ(Client().GetCoreStatsEnabledCount(), step.count);
        AppRunningEvent event(1, 0, 0, 0);
        EXPECT_EQ(Client().QueueCoreEvent(event, false), step.count != 0);
        held += step.count != 0;
        EXPECT_EQ(Client().GetPendingEventCount(), held);
        ASSERT_TRUE(Client().InitConnectClient());
        EXPECT_EQ(Client().GetSessionInfo().serviceDisabled, step.count == 0);
        Client().CloseService();
    }
}

// The application identifier is the cloud project, else "local." and the
// product GUID's text: each 32-bit word in order, low nibble first.
TEST_F(VorlaConnectClientTest, TheApplicationIdentifierFromThePlayerSettings)
{
    const struct
    {
        const char* cloudProjectId;
        const char* appId;
    } cases[] = {{"proj", "proj"}, {"", "local.876543210000000000000000" "10fedcba"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.appId);
        PlayerSettings& player = *GetPlayerSettingsPtr();
        player.cloudProjectId = c.cloudProjectId;
        player.productGUID = VorlaGUID(0x12345678, 0, 0, 0xabcdef01);
        ASSERT_TRUE(Client().InitConnectClient());
        EXPECT_EQ(Client().GetCloudProjectId(), core::string(c.cloudProjectId));
        EXPECT_EQ(Client().GetLocalProjectId(), core::string("87654321000000000000000010fedcba"));
        EXPECT_EQ(Client().GetApplicationId(), core::string(c.appId));
        EXPECT_EQ(Client().GetSessionInfo().appId, core::string(c.appId));
        Client().CloseService();
    }
}

// An unattended run starts the client only in test mode, and never asks for
// the advertising identifier; an attended one without test mode uses the
// built-in endpoints (no URL override).
TEST_F(VorlaConnectClientTest, UnattendedRunsNeedTestMode)
{
    const struct
    {
        bool batch;
        bool testMode;
        BaseVorlaConnectClient::State state;
        int advertisingReads;
        const char* configOverride;
    } cases[] = {
        {true, false, BaseVorlaConnectClient::kStateNone, 0, ""},
        {true, true, BaseVorlaConnectClient::kStatePrepared, 0, kConfigUrl},
        {false, false, BaseVorlaConnectClient::kStatePrepared, 1, ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.batch << c.testMode);
        // A client as the module makes it, without the last case's overrides.
        CleanupModule_VorlaConnect();
        InitializeModule_VorlaConnect();
        SetIsBatchmode(c.batch);
        Settings().m_TestMode = c.testMode;
        m_Shell.advertisingReads = 0;
        Announce(VorlaConnectService::kSessionStarted, 9);
        SetIsBatchmode(false);
        EXPECT_EQ(Client().GetState(), c.state);
        EXPECT_EQ(m_Shell.advertisingReads, c.advertisingReads);
        EXPECT_EQ(Client().GetConfigUrlOverride(), core::string(c.configOverride));
        Client().CloseService();
    }
}

namespace
{
double s_Seconds = 0;
double FakeTimeSinceStartup()
{
    return s_Seconds;
}

// Runs what the preparation hands to the main thread and the handlers'
// frame step until the condition holds; false after a generous wait.
template<class Condition>
bool PumpUntil(Condition condition)
{
    for (int i = 0; i < 4000; ++i)
    {
        if (condition())
            return true;
        GetBackgroundJobQueue().ExecuteMainThreadJobs();
        if (CloudWebServicesManager* manager = GetCloudWebServicesManagerPtr())
            manager->PlayerLoopHandler();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return condition();
}

bool IsStarted()
{
    return GetVorlaConnectClient()->GetState() == BaseVorlaConnectClient::kStateStarted;
}
} // namespace

// After a finished preparation a resume of the same session goes straight
// back to Started without the advertising identifier; a resume into a new
// session prepares again and asks for it.
TEST_F(VorlaConnectClientTest, ResumesAfterAFinishedPreparation)
{
    Announce(VorlaConnectService::kSessionStarted, 5);
    ASSERT_TRUE(PumpUntil(&IsStarted)) << "state " << Client().GetState();
    EXPECT_EQ(m_Shell.advertisingReads, 1);
    // The held advertising event went to the handler.
    EXPECT_EQ(Client().GetPendingEventCount(), 0u);

    const struct
    {
        uint64_t resumed;
        BaseVorlaConnectClient::State state;
        int advertisingReads;
    } cases[] = {{5, BaseVorlaConnectClient::kStateStarted, 0}, {6, BaseVorlaConnectClient::kStatePrepared, 1}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.resumed);
        Announce(VorlaConnectService::kSessionPaused, 5);
        ASSERT_EQ(Client().GetState(), BaseVorlaConnectClient::kStatePaused);
        m_Shell.advertisingReads = 0;
        Announce(VorlaConnectService::kSessionResumed, c.resumed);
        EXPECT_EQ(Client().GetState(), c.state);
        EXPECT_EQ(m_Shell.advertisingReads, c.advertisingReads);
        ASSERT_TRUE(PumpUntil(&IsStarted)) << "state " << Client().GetState();
    }
}

// The frame step ticks the app-running timer only while ticks are on and
// the client is Started, in whole seconds since start-up: with the default
// intervals the first event comes 60 s after the first tick.
TEST_F(VorlaConnectClientTest, TheFrameStepTicksTheAppRunningTimer)
{
    SetTimeSinceStartupFunction(&FakeTimeSinceStartup);
    Announce(VorlaConnectService::kSessionStarted, 5);
    ASSERT_TRUE(PumpUntil(&IsStarted));
    const PlayerLoopStep step = gPlayerLoopCallbacks.EarlyUpdate.VorlaConnectClientUpdate;
    ASSERT_NE(step, nullptr);
    const struct
    {
        bool ticks;
        bool pause;
        double seconds;
        uint32_t intervalIndex;
    } frames[] = {
        {false, false, 100.0, 0}, // ticks off: the first tick waits
        {true, false, 100.9, 0},  // the first tick, at 100
        {true, false, 159.9, 0},  // 59 s
        {true, true, 170.0, 0},   // paused: no tick
        {true, false, 160.5, 1},  // started again, 60 s: the event, the next interval
    };
    for (const auto& f : frames)
    {
        SCOPED_TRACE(f.seconds);
        Client().SetAppRunningTicksEnabled(f.ticks);
        if (f.pause)
            Announce(VorlaConnectService::kSessionPaused, 5);
        s_Seconds = f.seconds;
        step();
        EXPECT_EQ(Client().GetAppRunningIntervalIndex(), f.intervalIndex);
        if (f.pause)
        {
            Announce(VorlaConnectService::kSessionResumed, 5);
            ASSERT_TRUE(IsStarted());
        }
    }
    EXPECT_EQ(Client().GetCurrentAppRunningInterval(), 120);
    SetTimeSinceStartupFunction(nullptr);
}
