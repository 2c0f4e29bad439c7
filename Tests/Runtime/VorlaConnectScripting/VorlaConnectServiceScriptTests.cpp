// The player session service's announcements reach the script side's
// session notification with the state, the identifier, the elapsed time and
// whether the change began a new session.
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Scripting/ModuleScriptingClasses.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Runtime/VorlaConnect/VorlaConnectService.h"
#include "Tests/Runtime/ScriptingBackend/ScriptingTestEnvironment.h"
#include "Tests/Runtime/VorlaConnect/ConnectTestSupport.h"
#include "Tests/Scripts/Analytics/SessionRecorder.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

using VorlaEngine::Connect::GetVorlaConnectService;
using VorlaEngine::Connect::VorlaConnectService;

namespace
{
constexpr const char* kConnect = "VorlaEngine.VorlaConnectModule.dll";
const uint64_t kStart = 1798675200000ull;
// The time the service sees. Only the tests move it, so elapsed times are exact.
uint64_t s_Now = kStart;
// The service takes a plain function pointer, so the time has to live outside the fixture.
uint64_t VirtualClock()
{
    return s_Now;
}

// The last change the script subscriber was told of.
AnalyticsTests::SessionChange Last()
{
    // An empty list is reported as a failure and gives a default change, since calling back() on
    // it would be undefined.
    EXPECT_FALSE(AnalyticsTests::SessionChanges().empty());
    return AnalyticsTests::SessionChanges().empty() ? AnalyticsTests::SessionChange{} : AnalyticsTests::SessionChanges().back();
}

class VorlaConnectServiceScriptTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        {
            LogCapture quiet;
            AnalyticsTests::RegisterSessionRecorder();
            ScriptingTests::ReplaceMonoManager(
                {"VorlaEngine.dll", "VorlaEngine.CoreModule.dll", kConnect, AnalyticsTests::kSessionRecorderAssembly});
            GetVorlaConnectScriptingClasses();
        }
        AnalyticsTests::SubscribeSessionRecorder();
        s_Now = kStart;
        // In place before the service starts, so that the service finds the in-memory preferences
        // and not none at all.
        SetPlayerPrefsInterface(&m_Prefs);
        VorlaConnectService::StaticInitialize();
        // The clock can only be swapped once the service exists, hence after StaticInitialize.
        GetVorlaConnectService()->SetUTCClock(&VirtualClock);
    }
    void TearDown() override
    {
        AnalyticsTests::SubscribeSessionRecorder(false);
        // The service goes before its preferences, which are a member of this fixture and are
        // taken away next.
        VorlaConnectService::StaticDestroy();
        SetPlayerPrefsInterface(nullptr);
        LogCapture quiet;
        ScriptingTests::RestoreStandardMonoManager();
    }
    MemoryPlayerPrefs m_Prefs;
};
} // namespace

TEST_F(VorlaConnectServiceScriptTest, ScriptsSeeEachChangeAndWhetherItBeganASession)
{
    GlobalCallbacks& callbacks = GlobalCallbacks::Get();
    // Loading the first scene is what begins a session, reported as state 1.
    callbacks.sceneLoadedBeforeAwake.Invoke(1, nullptr, 2);
    const AnalyticsTests::SessionChange started = Last();
    EXPECT_EQ(started.state, 1);
    EXPECT_EQ(uint64_t(started.sessionId), GetVorlaConnectService()->GetSessionId());
    EXPECT_NE(started.sessionId, 0);
    EXPECT_EQ(started.elapsed, 0);
    EXPECT_TRUE(started.changed);

    s_Now += 600000;
    callbacks.playerPauseChanged.Invoke(true);
    const AnalyticsTests::SessionChange paused = Last();
    EXPECT_EQ(paused.state, 2);
    EXPECT_EQ(paused.sessionId, started.sessionId);
    EXPECT_EQ(paused.elapsed, 600000);
    EXPECT_FALSE(paused.changed);

    // Twice 600000 has passed since the start, but this pause alone lasted 600000, which keeps the
    // session and its identifier.
    s_Now += 600000;
    callbacks.playerPauseChanged.Invoke(false);
    const AnalyticsTests::SessionChange resumed = Last();
    EXPECT_EQ(resumed.state, 3);
    EXPECT_EQ(resumed.sessionId, started.sessionId);
    EXPECT_FALSE(resumed.changed);

    callbacks.playerPauseChanged.Invoke(true);
    // A pause of 1800001 is long enough to end the session: resuming is still state 3, but with a
    // new identifier and the elapsed time back at 0.
    s_Now += 1800001;
    callbacks.playerPauseChanged.Invoke(false);
    const AnalyticsTests::SessionChange renewed = Last();
    EXPECT_EQ(renewed.state, 3);
    EXPECT_NE(renewed.sessionId, started.sessionId);
    EXPECT_EQ(renewed.elapsed, 0);
    EXPECT_TRUE(renewed.changed);
    // One start, two pauses and two resumes; no change was announced twice.
    EXPECT_EQ(AnalyticsTests::SessionChanges().size(), 5u);
}

// A subscriber's error reaches the service, which logs it and goes on.
TEST_F(VorlaConnectServiceScriptTest, ASubscribersErrorIsLoggedAndTheSessionGoesOn)
{
    GlobalCallbacks& callbacks = GlobalCallbacks::Get();
    callbacks.sceneLoadedBeforeAwake.Invoke(1, nullptr, 2);
    AnalyticsTests::gSessionChangeFails = true;
    {
        LogCapture log;
        callbacks.playerPauseChanged.Invoke(true);
        EXPECT_EQ(log.Count("session change refused"), 1u) << log.Text();
    }
    AnalyticsTests::gSessionChangeFails = false;
    // The recorder noted the change before it failed, so the pause is still the last entry.
    EXPECT_EQ(Last().state, 2);
    callbacks.playerPauseChanged.Invoke(false);
    EXPECT_EQ(Last().state, 3);
    EXPECT_EQ(AnalyticsTests::SessionChanges().size(), 3u);
}
