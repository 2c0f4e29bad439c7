#include "Runtime/VorlaConnect/VorlaConnectService.h"

#include "Runtime/VorlaConnect/PlatformWrapper.h"

#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/SceneManager/LoadSceneOperation.h"
#include "Runtime/SceneManager/SceneManager.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"
#include "Tests/Runtime/VorlaConnect/ConnectTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using VorlaEngine::Connect::GetVorlaConnectService;
using VorlaEngine::Connect::VorlaConnectService;

namespace
{
const uint64_t kMinute = 60000;
// A day in 2026, in milliseconds since 1970.
const uint64_t kStart = 1798675200000ull;

uint64_t s_Now = kStart;
uint64_t VirtualClock()
{
    return s_Now;
}

struct Announcement
{
    uint32_t state;
    uint64_t sessionId;
    uint64_t elapsed;
};
std::vector<Announcement> s_Announced;
void RecordAnnouncement(uint32_t state, uint64_t sessionId, uint64_t elapsed)
{
    s_Announced.push_back({state, sessionId, elapsed});
}

// The service as the connect module creates it, driven through the engine's
// events and read through its preferences, on a clock the test moves.
class VorlaConnectServiceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        s_Now = kStart;
        s_Announced.clear();
        SetPlayerPrefsInterface(&m_Prefs);
        GlobalCallbacks::Get().playerSessionStateChanged.Register(&RecordAnnouncement);
        CreateService();
    }
    void TearDown() override
    {
        VorlaConnectService::StaticDestroy();
        GlobalCallbacks::Get().playerSessionStateChanged.Unregister(&RecordAnnouncement);
        SetPlayerPrefsInterface(nullptr);
    }
    void CreateService()
    {
        VorlaConnectService::StaticInitialize();
        GetVorlaConnectService()->SetUTCClock(&VirtualClock);
    }
    // The player quits and starts again: a new service over the same preferences.
    void Restart()
    {
        VorlaConnectService::StaticDestroy();
        CreateService();
        Start();
    }

    // A table case's start: a new service over no stored preferences, started;
    // the session it began.
    uint64_t StartAsNewInstallation()
    {
        m_Prefs.values.clear();
        VorlaConnectService::StaticDestroy();
        CreateService();
        Start();
        return Service().GetSessionId();
    }

    static void Start(int loadingMode = RuntimeSceneManager::kLoadSceneSingleAdditive)
    {
        GlobalCallbacks::Get().sceneLoadedBeforeAwake.Invoke(1, nullptr, loadingMode);
    }
    static void Pause() { GlobalCallbacks::Get().playerPauseChanged.Invoke(true); }
    static void Resume() { GlobalCallbacks::Get().playerPauseChanged.Invoke(false); }
    static void Quit() { GlobalCallbacks::Get().playerQuit.Invoke(); }

    std::string Pref(const char* key) const
    {
        auto found = m_Prefs.values.find(key);
        return found != m_Prefs.values.end() ? found->second : std::string("<none>");
    }
    static VorlaConnectService& Service() { return *GetVorlaConnectService(); }

    MemoryPlayerPrefs m_Prefs;
};
} // namespace

TEST_F(VorlaConnectServiceTest, TheFirstStartOfAnInstallationBeginsANewSession)
{
    Start();
    ASSERT_EQ(s_Announced.size(), 1u);
    EXPECT_EQ(s_Announced[0].state, 1u);
    EXPECT_NE(s_Announced[0].sessionId, 0u);
    EXPECT_EQ(s_Announced[0].elapsed, 0u);
    EXPECT_EQ(Pref("vorla.player_sessionid"), std::to_string(s_Announced[0].sessionId));
    EXPECT_EQ(Pref("vorla.player_session_elapsed_time"), "0");
    EXPECT_EQ(Pref("vorla.player_session_background_time"), "<none>");
    EXPECT_EQ(Service().GetPlayerSessionElapsedTime(), 0u);
}

TEST_F(VorlaConnectServiceTest, APauseAndAResumeWithinTheHalfHourKeepTheSession)
{
    Start();
    const uint64_t id = Service().GetSessionId();
    s_Now += 10 * kMinute;
    EXPECT_EQ(Service().GetPlayerSessionElapsedTime(), 600000u);
    Pause();
    s_Now += 10 * kMinute;
    EXPECT_EQ(Service().GetPlayerSessionElapsedTime(), 600000u);
    Resume();
    ASSERT_EQ(s_Announced.size(), 3u);
    EXPECT_EQ(s_Announced[1].state, 2u);
    EXPECT_EQ(s_Announced[1].sessionId, id);
    EXPECT_EQ(s_Announced[1].elapsed, 600000u);
    EXPECT_EQ(s_Announced[2].state, 3u);
    EXPECT_EQ(s_Announced[2].sessionId, id);
    EXPECT_EQ(s_Announced[2].elapsed, 600000u);
    // Nothing was rewritten by the resume: the pause's numbers stand.
    EXPECT_EQ(Pref("vorla.player_session_elapsed_time"), "600000");
    EXPECT_EQ(Pref("vorla.player_session_background_time"), std::to_string(kStart + 10 * kMinute));
    EXPECT_EQ(Pref("vorla.player_sessionid"), std::to_string(id));
    s_Now += 5000;
    EXPECT_EQ(Service().GetPlayerSessionElapsedTime(), 605000u);
}

TEST_F(VorlaConnectServiceTest, TheHalfHourRuleOnResumeAndOnRestart)
{
    struct Case
    {
        uint64_t away;
        bool restart;
        bool newSession;
    };
    const Case cases[] = {
        {1800000, false, false}, {1800001, false, true}, {1800000, true, false},
        {1800001, true, true},   {1, true, false},
    };
    for (const Case& c : cases)
    {
        const uint64_t id = StartAsNewInstallation();
        s_Now += kMinute;
        if (c.restart)
            Quit();
        else
            Pause();
        s_Now += c.away;
        s_Announced.clear();
        if (c.restart)
            Restart();
        else
            Resume();
        ASSERT_EQ(s_Announced.size(), 1u);
        const std::string label = std::to_string(c.away) + (c.restart ? " restart" : " resume");
        EXPECT_EQ(s_Announced[0].sessionId != id, c.newSession) << label;
        EXPECT_EQ(s_Announced[0].elapsed, c.newSession ? 0u : kMinute) << label;
        EXPECT_EQ(Pref("vorla.player_sessionid"), std::to_string(s_Announced[0].sessionId)) << label;
        EXPECT_EQ(Pref("vorla.player_session_elapsed_time"), c.newSession ? "0" : std::to_string(kMinute)) << label;
    }
}

TEST_F(VorlaConnectServiceTest, AStoredElapsedTimeOfZeroBeginsANewSessionEvenWithARecentId)
{
    m_Prefs.values["vorla.player_sessionid"] = "12345";
    m_Prefs.values["vorla.player_session_elapsed_time"] = "0";
    m_Prefs.values["vorla.player_session_background_time"] = std::to_string(kStart - 1000);
    Start();
    ASSERT_EQ(s_Announced.size(), 1u);
    EXPECT_NE(s_Announced[0].sessionId, 12345u);

    // The same with elapsed time continues, and a word reads as no number: a new session.
    VorlaConnectService::StaticDestroy();
    m_Prefs.values["vorla.player_sessionid"] = "12345";
    m_Prefs.values["vorla.player_session_elapsed_time"] = "7000";
    CreateService();
    s_Announced.clear();
    Start();
    EXPECT_EQ(s_Announced.at(0).sessionId, 12345u);
    EXPECT_EQ(s_Announced.at(0).elapsed, 7000u);

    VorlaConnectService::StaticDestroy();
    m_Prefs.values["vorla.player_sessionid"] = "twelve";
    CreateService();
    s_Announced.clear();
    Start();
    EXPECT_NE(s_Announced.at(0).sessionId, 12345u);
    EXPECT_EQ(s_Announced.at(0).elapsed, 0u);
}

TEST_F(VorlaConnectServiceTest, APauseThenAQuitCountOnlyTheForegroundTime)
{
    Start();
    s_Now += 3 * kMinute;
    Pause();
    s_Now += 20 * kMinute;
    Quit();
    ASSERT_EQ(s_Announced.size(), 3u);
    EXPECT_EQ(s_Announced[2].state, 0u);
    EXPECT_EQ(s_Announced[2].elapsed, 3 * kMinute);
    EXPECT_EQ(Pref("vorla.player_session_elapsed_time"), std::to_string(3 * kMinute));
    EXPECT_EQ(Pref("vorla.player_session_background_time"), std::to_string(kStart + 23 * kMinute));
    EXPECT_EQ(Service().GetPlayerSessionElapsedTime(), 3 * kMinute);
}

TEST_F(VorlaConnectServiceTest, AClockSetBackCountsNoForegroundTimeInsteadOfWrapping)
{
    Start();
    const uint64_t id = Service().GetSessionId();
    s_Now += 2 * kMinute;
    Pause();
    s_Now += kMinute;
    Resume();
    // The clock goes back five minutes while the player runs, then fails (reads 0).
    for (uint64_t backTo : {s_Now - 5 * kMinute, uint64_t(0)})
    {
        s_Now = backTo;
        EXPECT_EQ(Service().GetPlayerSessionElapsedTime(), 2 * kMinute) << backTo;
        Pause();
        EXPECT_EQ(s_Announced.back().elapsed, 2 * kMinute) << backTo;
        EXPECT_EQ(Pref("vorla.player_session_elapsed_time"), std::to_string(2 * kMinute)) << backTo;
        // Back before the pause is no time away: the session goes on.
        Resume();
        EXPECT_EQ(s_Announced.back().sessionId, id) << backTo;
    }
}

TEST_F(VorlaConnectServiceTest, WhileStoppedOnlyAStartIsAccepted)
{
    // Before any start, and again after a quit.
    for (int round = 0; round < 2; ++round)
    {
        s_Announced.clear();
        const auto prefs = m_Prefs.values;
        Pause();
        Resume();
        Quit();
        GlobalCallbacks::Get().didReloadScriptDomain.Invoke();
        EXPECT_TRUE(s_Announced.empty()) << round;
        EXPECT_EQ(m_Prefs.values, prefs) << round;
        EXPECT_EQ(Service().GetSessionState(), VorlaConnectService::kSessionStopped);
        Start();
        ASSERT_EQ(s_Announced.size(), 1u) << round;
        EXPECT_EQ(s_Announced[0].state, 1u);
        // A repeated request of the current state changes nothing.
        Resume();
        Resume();
        Quit();
    }
}

TEST_F(VorlaConnectServiceTest, EachStopEventEndsARunningSession)
{
    struct Case
    {
        const char* name;
        CallbackArray* event;
    };
    GlobalCallbacks& callbacks = GlobalCallbacks::Get();
    const Case cases[] = {
        {"quit", &callbacks.playerQuit},
        {"exit play mode", &callbacks.exitPlayModeAfterOnEnableInEditMode},
        {"domain reload", &callbacks.didReloadScriptDomain},
    };
    for (const Case& c : cases)
    {
        const uint64_t id = StartAsNewInstallation();
        s_Now += kMinute;
        s_Announced.clear();
        c.event->Invoke();
        ASSERT_EQ(s_Announced.size(), 1u) << c.name;
        EXPECT_EQ(s_Announced[0].state, 0u) << c.name;
        EXPECT_EQ(s_Announced[0].sessionId, id) << c.name;
        EXPECT_EQ(s_Announced[0].elapsed, kMinute) << c.name;
        EXPECT_EQ(Pref("vorla.player_session_elapsed_time"), std::to_string(kMinute)) << c.name;
        EXPECT_EQ(Pref("vorla.player_session_background_time"), std::to_string(s_Now)) << c.name;
        s_Now += kMinute;
        EXPECT_EQ(Service().GetPlayerSessionElapsedTime(), kMinute) << c.name;
        Pause();
        EXPECT_EQ(s_Announced.size(), 1u) << c.name;
    }
}

TEST_F(VorlaConnectServiceTest, ASceneLoadWhileRunningStartsAgainFromTheStoredNumbers)
{
    // Two minutes, a minute away, then some foreground time that is not stored
    // yet before another scene load in mode 4; the half-hour rule measures from
    // the stored pause.
    struct Case
    {
        uint64_t foregroundAfterResume;
        bool newSession;
    };
    const Case cases[] = {{3 * kMinute, false}, {28 * kMinute, false}, {29 * kMinute + 1, true}};
    for (const Case& c : cases)
    {
        const uint64_t id = StartAsNewInstallation();
        s_Now += 2 * kMinute;
        Pause();
        s_Now += kMinute;
        Resume();
        s_Now += c.foregroundAfterResume;
        s_Announced.clear();
        Start(RuntimeSceneManager::kLoadSceneAdditiveWithoutAwake);
        ASSERT_EQ(s_Announced.size(), 1u) << c.foregroundAfterResume;
        EXPECT_EQ(s_Announced[0].state, 1u);
        EXPECT_EQ(s_Announced[0].sessionId != id, c.newSession) << c.foregroundAfterResume;
        const uint64_t elapsed = c.newSession ? 0 : 2 * kMinute;
        EXPECT_EQ(s_Announced[0].elapsed, elapsed) << c.foregroundAfterResume;
        EXPECT_EQ(Service().GetPlayerSessionElapsedTime(), elapsed) << c.foregroundAfterResume;
        // Loading again while started is a repeat of the current state.
        Start();
        EXPECT_EQ(s_Announced.size(), 1u) << c.foregroundAfterResume;
    }
}

TEST_F(VorlaConnectServiceTest, OnlyLoadingModesTwoAndFourStartTheSession)
{
    for (int mode = 0; mode <= 5; ++mode)
    {
        VorlaConnectService::StaticDestroy();
        CreateService();
        s_Announced.clear();
        Start(mode);
        EXPECT_EQ(s_Announced.size(), (mode == 2 || mode == 4) ? 1u : 0u) << mode;
    }
    // The scene load operation raises the engine-wide arrays the service listens on.
    EXPECT_EQ(&LoadSceneOperation::GetSceneLoadedBeforeAwakeCallbacks(), &GlobalCallbacks::Get().sceneLoadedBeforeAwake);
    EXPECT_EQ(&LoadSceneOperation::GetSceneLoadedAfterAwakeCallbacks(), &GlobalCallbacks::Get().sceneLoadedAfterAwake);
}

TEST_F(VorlaConnectServiceTest, CallbacksRegisterOnceAndLeaveWithTheService)
{
    Service().RegisterGlobalCallbacks();
    Start();
    EXPECT_EQ(s_Announced.size(), 1u);
    VorlaConnectService::StaticDestroy();
    EXPECT_EQ(GetVorlaConnectService(), nullptr);
    s_Announced.clear();
    Pause();
    Quit();
    Start();
    EXPECT_TRUE(s_Announced.empty());
    EXPECT_EQ(GlobalCallbacks::Get().playerQuit.GetNumRegistered(), 0u);
    EXPECT_EQ(GetPlayerPrefsDeleteAllCallbacks().GetNumRegistered(), 0u);
    CreateService();
}

TEST_F(VorlaConnectServiceTest, DeletingAllPreferencesKeepsTheFourKeys)
{
    m_Prefs.values["vorla.cloud_userid"] = "user-1";
    m_Prefs.values["vorla.player_sessionid"] = "4242";
    m_Prefs.values["vorla.player_session_background_time"] = "99";
    // A number that is 0 is not written back.
    m_Prefs.values["vorla.player_session_elapsed_time"] = "0";
    m_Prefs.values["other"] = "x";
    m_Prefs.DeleteAll();
    EXPECT_EQ(m_Prefs.values, (std::map<std::string, std::string>{{"vorla.cloud_userid", "user-1"},
                                                                   {"vorla.player_sessionid", "4242"},
                                                                   {"vorla.player_session_background_time", "99"}}));
    m_Prefs.values.clear();
    m_Prefs.DeleteAll();
    EXPECT_TRUE(m_Prefs.values.empty());
}

namespace
{
class CloudUserIdTest : public VorlaConnectServiceTest
{
protected:
    void SetUp() override
    {
        VorlaConnectServiceTest::SetUp();
        EnsureConnectTestClasses();
        FileSystem::Start();
        m_Player = ProduceConnectTestObject<PlayerSettings>();
        m_Connect = ProduceConnectTestObject<VorlaConnectSettings>();
        SetManagerPtrInContext(kPlayerSettings, m_Player);
        SetManagerPtrInContext(kVorlaConnectSettings, m_Connect);
    }
    void TearDown() override
    {
        SetManagerPtrInContext(kPlayerSettings, nullptr);
        SetManagerPtrInContext(kVorlaConnectSettings, nullptr);
        DestroySingleObject(m_Connect);
        DestroySingleObject(m_Player);
        VorlaConnectServiceTest::TearDown();
    }
    PlayerSettings* m_Player = nullptr;
    VorlaConnectSettings* m_Connect = nullptr;
};

bool IsLowerHex(const std::string& text)
{
    return text.find_first_not_of("0123456789abcdef") == std::string::npos;
}
} // namespace

TEST_F(CloudUserIdTest, StoredLegacyOrNew)
{
    struct Case
    {
        const char* project;
        const char* stored;  // null: no preference
        const char* legacy;  // the older installation's "values", null: none
        const char* expected; // null: a new identifier
        // Whether the connect settings are loaded; the legacy file counts either way.
        bool settings = true;
    };
    const Case cases[] = {
        {"kept", "abc", "{\"userid\":\"old\"}", "abc"},
        {"zeros-legacy", "00000000000000000000000000000000", "{\"userid\":\"old\",\"x\":1}", "old"},
        {"zeros-new", "00000000000000000000000000000000", nullptr, nullptr},
        {"missing-legacy", nullptr, "{\"userid\":\"old\"}", "old"},
        {"missing-new", nullptr, nullptr, nullptr},
        {"legacy-without-settings", nullptr, "{\"userid\":\"old\"}", "old", false},
    };
    const std::filesystem::path root = std::string(std::getenv("HOME")) + "/.local/share/vorla-player/Vorla";
    for (const Case& c : cases)
    {
        m_Prefs.values.clear();
        m_Prefs.syncs = 0;
        if (c.stored != nullptr)
            m_Prefs.values["vorla.cloud_userid"] = c.stored;
        m_Player->cloudProjectId = c.project;
        if (c.legacy != nullptr)
        {
            std::filesystem::create_directories(root / c.project / "Analytics");
            std::ofstream(root / c.project / "Analytics" / "values") << c.legacy;
        }
        VorlaConnectService::StaticDestroy();
        CreateService();
        SetManagerPtrInContext(kVorlaConnectSettings, c.settings ? m_Connect : nullptr);
        const std::string id = Service().GetPlayerUserId().c_str();
        SetManagerPtrInContext(kVorlaConnectSettings, m_Connect);
        if (c.expected != nullptr)
        {
            EXPECT_EQ(id, c.expected) << c.project;
            EXPECT_EQ(m_Prefs.syncs, 0) << c.project;
        }
        else
        {
            EXPECT_EQ(id.size(), 32u) << c.project;
            EXPECT_TRUE(IsLowerHex(id)) << c.project;
            EXPECT_NE(id, "00000000000000000000000000000000") << c.project;
            EXPECT_EQ(m_Prefs.syncs, 1) << c.project;
        }
        EXPECT_EQ(Pref("vorla.cloud_userid"), id) << c.project;
        // Cached: later reads give it without looking again.
        m_Prefs.values["vorla.cloud_userid"] = "changed";
        EXPECT_EQ(std::string(Service().GetPlayerUserId().c_str()), id) << c.project;
        EXPECT_EQ(std::string(m_Connect->GetCloudUserId().c_str()), id) << c.project;
    }
    VorlaConnectService::StaticDestroy();
    EXPECT_TRUE(m_Connect->GetCloudUserId().empty());
    CreateService();
}

TEST_F(CloudUserIdTest, TheGetterAsksTheServiceOnlyWhenTheSettingsExist)
{
    m_Prefs.values.clear();
    SetManagerPtrInContext(kVorlaConnectSettings, nullptr);
    EXPECT_TRUE(VorlaEngine::PlatformWrapper::GetCloudUserId().empty());
    EXPECT_FALSE(m_Prefs.Has("vorla.cloud_userid"));
    EXPECT_EQ(m_Prefs.syncs, 0);

    SetManagerPtrInContext(kVorlaConnectSettings, m_Connect);
    const core::string id = VorlaEngine::PlatformWrapper::GetCloudUserId();
    EXPECT_EQ(id.size(), 32u);
    EXPECT_EQ(Pref("vorla.cloud_userid"), std::string(id.c_str()));
}
