/*
 * Decides when a player session begins, continues and ends, and measures its foreground time.
 * Engine callbacks for scene load, pause, quit, leaving play mode and script reload all lead to
 * OnPlayerStateChanged, which updates the state and the stored preferences and then announces the
 * result to native listeners and scripts. The identifier, elapsed time and last background time
 * live in the player preferences, so a session can continue across runs. The service also supplies
 * the persistent user identifier and carries its preferences over a delete-all.
 */
#include "Runtime/VorlaConnect/VorlaConnectService.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Misc/PlayerPrefsInterface.h"
#include "Runtime/SceneManager/SceneManager.h"
#include "Runtime/Scripting/ModuleScriptingClasses.h"
#include "Runtime/Utilities/VorlaGUID.h"
#include "Runtime/VorlaConnect/PlatformWrapper.h"
#include "Runtime/VorlaConnect/VorlaConnectSettings.h"

namespace VorlaEngine
{
namespace Connect
{
namespace
{
    const char kCloudUserIdKey[] = "vorla.cloud_userid";
    const char kSessionIdKey[] = "vorla.player_sessionid";
    const char kElapsedTimeKey[] = "vorla.player_session_elapsed_time";
    const char kBackgroundTimeKey[] = "vorla.player_session_background_time";
    // A stored identifier of 32 zeros counts as none.
    const char kNullUserId[] = "00000000000000000000000000000000";
    // A start or resume later than this after the last pause or stop begins a new session.
    const int64_t kSessionTimeoutMilliseconds = 1800000;

    VorlaConnectService* s_Service = nullptr;

    // The four preferences held across a delete-all of the player preferences.
    core::string& SavedUserId()
    {
        // Constructed on first use, so it does not depend on the order in which static objects are
        // initialised.
        static core::string s_SavedUserId;
        return s_SavedUserId;
    }
    uint64_t s_SavedSessionId = 0;
    uint64_t s_SavedElapsedTime = 0;
    uint64_t s_SavedBackgroundTime = 0;

    VorlaConnectService& Service(const void* service)
    {
        return *static_cast<VorlaConnectService*>(const_cast<void*>(service));
    }

    // The foreground time since the last start or resume. A clock set back
    // (or one that failed and read 0) would make the difference wrap to a
    // huge count that the stored elapsed time then keeps: such a span counts 0.
    uint64_t ForegroundSince(uint64_t resumeTime, uint64_t now)
    {
        // With a resume at 5000, a clock reading of 8000 gives 3000 and one of 4000 gives 0. A
        // resume time of 0 means no usable start and also gives 0.
        return resumeTime != 0 && now > resumeTime ? now - resumeTime : 0;
    }

    bool IsRunning(VorlaConnectService::SessionState state)
    {
        return state == VorlaConnectService::kSessionStarted || state == VorlaConnectService::kSessionResumed;
    }
} // namespace

VorlaConnectService::VorlaConnectService()
    : m_CallbacksRegistered(false)
    , m_SessionState(kSessionStopped)
    , m_SessionId(0)
    , m_ElapsedTime(0)
    , m_ResumeTime(0)
    , m_BackgroundTime(0)
    , m_Clock(nullptr)
{
}

VorlaConnectService::~VorlaConnectService()
{
}

void VorlaConnectService::StaticInitialize()
{
    if (s_Service != nullptr)
        return;
    s_Service = VORLA_NEW(VorlaConnectService, kMemDefault)();
    s_Service->RegisterGlobalCallbacks();
}

void VorlaConnectService::StaticDestroy()
{
    if (s_Service == nullptr)
        return;
    // Unregistered first, because each callback holds the raw pointer that is about to be deleted.
    s_Service->UnregisterGlobalCallbacks();
    VORLA_DELETE(s_Service, kMemDefault);
}

VorlaConnectService* GetVorlaConnectService()
{
    return s_Service;
}

void VorlaConnectService::RegisterGlobalCallbacks()
{
    if (m_CallbacksRegistered)
        return;
    m_CallbacksRegistered = true;
    GlobalCallbacks& callbacks = GlobalCallbacks::Get();
    callbacks.playerPauseChanged.Register(&OnPlayerPausedStatic, this);
    callbacks.playerQuit.Register(&OnPlayerQuitStatic, this);
    callbacks.exitPlayModeAfterOnEnableInEditMode.Register(&OnExitPlayModeStatic, this);
    callbacks.didReloadScriptDomain.Register(&OnDidReloadMonoDomainStatic, this);
    callbacks.sceneLoadedBeforeAwake.Register(&OnSceneLoadedBeforeAwakeStatic, this);
    // The preferences have their own callback list, apart from the global ones;
    // UnregisterGlobalCallbacks has to mirror both.
    GetPlayerPrefsDeleteAllCallbacks().Register(&OnPlayerPrefsDeleteAllStatic, this);
}

void VorlaConnectService::UnregisterGlobalCallbacks()
{
    if (!m_CallbacksRegistered)
        return;
    m_CallbacksRegistered = false;
    GlobalCallbacks& callbacks = GlobalCallbacks::Get();
    callbacks.playerPauseChanged.Unregister(&OnPlayerPausedStatic, this);
    callbacks.playerQuit.Unregister(&OnPlayerQuitStatic, this);
    callbacks.exitPlayModeAfterOnEnableInEditMode.Unregister(&OnExitPlayModeStatic, this);
    callbacks.didReloadScriptDomain.Unregister(&OnDidReloadMonoDomainStatic, this);
    callbacks.sceneLoadedBeforeAwake.Unregister(&OnSceneLoadedBeforeAwakeStatic, this);
    GetPlayerPrefsDeleteAllCallbacks().Unregister(&OnPlayerPrefsDeleteAllStatic, this);
}

void VorlaConnectService::SetUTCClock(UTCClock clock)
{
    m_Clock = clock;
}

uint64_t VorlaConnectService::Now() const
{
    // A clock set through SetUTCClock replaces the platform's; it must also count in milliseconds,
    // as the timeout and the stored times do.
    return m_Clock != nullptr ? m_Clock() : PlatformWrapper::GetCurrentMillisecondsInUTC();
}

void VorlaConnectService::OnPlayerStateChanged(SessionState requested)
{
    const SessionState current = m_SessionState;
    // Repeated requests for the current state end here, so a further scene load in the started
    // state neither restarts the clock nor announces anything.
    if (requested == current)
        return;
    // Only a start leaves the stopped state; a pause or resume that arrives before the first scene
    // load is ignored.
    if (current == kSessionStopped && requested != kSessionStarted)
        return;

    // Read once, so that all times derived from this change agree.
    const uint64_t now = Now();
    m_SessionState = requested;
    bool newSession = false;
    if (IsRunning(requested))
    {
        if (requested == kSessionStarted)
        {
            // Only a start reads the preferences, since it may follow an earlier run; a resume
            // goes on with the values in memory.
            m_SessionId = PlatformWrapper::GetPlayerPrefsUInt64(kSessionIdKey, 0);
            m_ElapsedTime = PlatformWrapper::GetPlayerPrefsUInt64(kElapsedTimeKey, 0);
            m_BackgroundTime = PlatformWrapper::GetPlayerPrefsUInt64(kBackgroundTimeKey, 0);
        }
        m_ResumeTime = now;
        // Signed, so a clock set back before the stored time keeps the session.
        const int64_t away = static_cast<int64_t>(now - m_BackgroundTime);
        // With a background time of 1000000, a return at 2800000 is away for exactly 1800000 and
        // continues the session, while 2800001 begins a new one. A first run has no stored
        // identifier and so begins one too, as does a session with no foreground time recorded.
        if (m_SessionId == 0 || away > kSessionTimeoutMilliseconds || m_ElapsedTime == 0)
        {
            newSession = true;
            m_ElapsedTime = 0;
            m_SessionId = PlatformWrapper::GenerateRandomId();
            // Stored at once, so the new identifier is already in the preferences if the run ends
            // without a pause or stop.
            PlatformWrapper::SetPlayerPrefsUInt64(kSessionIdKey, m_SessionId);
            PlatformWrapper::SetPlayerPrefsUInt64(kElapsedTimeKey, m_ElapsedTime);
        }
    }
    else
    {
        // Only a running session has an open span to add. Started at 10000 and paused at 25000, it
        // gains 15000; a stop at 40000 then adds nothing but moves the background time to 40000,
        // from where the timeout counts.
        if (IsRunning(current))
            m_ElapsedTime += ForegroundSince(m_ResumeTime, now);
        m_BackgroundTime = now;
        PlatformWrapper::SetPlayerPrefsUInt64(kElapsedTimeKey, m_ElapsedTime);
        PlatformWrapper::SetPlayerPrefsUInt64(kBackgroundTimeKey, m_BackgroundTime);
    }
    // Announced last, so that listeners asking the service back see the new state, identifier and
    // times.
    OnPlayerSessionStateChanged(newSession);
}

void VorlaConnectService::OnPlayerSessionStateChanged(bool newSession)
{
    // Native listeners, the connect client among them, hear of the change before the scripts do.
    // They get no new-session flag; the client finds out by comparing identifiers.
    GlobalCallbacks::Get().playerSessionStateChanged.Invoke(m_SessionState, m_SessionId, m_ElapsedTime);
    // With no exception slot the call logs what the script raises.
    VorlaConnectScriptingClasses::CallSessionStateChanged(static_cast<int>(m_SessionState),
                                                          static_cast<int64_t>(m_SessionId),
                                                          static_cast<int64_t>(m_ElapsedTime), newSession);
}

uint64_t VorlaConnectService::GetPlayerSessionElapsedTime() const
{
    if (!IsRunning(m_SessionState))
        return m_ElapsedTime;
    // Adds the open span without storing it, so repeated calls do not count it twice. With 15000
    // saved and a resume 4000 ago the result is 19000; when paused or stopped it is the saved
    // 15000.
    return m_ElapsedTime + ForegroundSince(m_ResumeTime, Now());
}

core::string VorlaConnectService::GetPlayerUserId()
{
    // Looks in the cache, then the preferences, then an older installation's identifier, and
    // creates a new one last. What is found or made later in that order is written to the
    // preferences for the next run.
    if (!m_PlayerUserId.empty())
        return m_PlayerUserId;
    m_PlayerUserId = PlatformWrapper::GetPlayerPrefsString(kCloudUserIdKey, core::string());
    // A stored null identifier stays in the member only until the next assignment replaces it, so
    // the cache check above never returns it.
    if (!m_PlayerUserId.empty() && m_PlayerUserId != kNullUserId)
        return m_PlayerUserId;

    // An older installation's identifier counts even before the settings are loaded.
    m_PlayerUserId = VorlaAnalyticsSettings::GetOldUserId();
    if (!m_PlayerUserId.empty())
    {
        PlatformWrapper::SetPlayerPrefsString(kCloudUserIdKey, m_PlayerUserId);
        return m_PlayerUserId;
    }
    VorlaGUID guid;
    guid.Init();
    m_PlayerUserId = GUIDToString(guid);
    PlatformWrapper::SetPlayerPrefsString(kCloudUserIdKey, m_PlayerUserId);
    // Reached only for a newly made identifier; the other paths return before it.
    PlayerPrefsSync();
    return m_PlayerUserId;
}

void VorlaConnectService::OnPlayerPausedStatic(const void* service, bool paused)
{
    // Every end of a pause asks for a resume; OnPlayerStateChanged decides whether it continues
    // the old session or begins a new one.
    Service(service).OnPlayerStateChanged(paused ? kSessionPaused : kSessionResumed);
}

void VorlaConnectService::OnPlayerQuitStatic(const void* service)
{
    Service(service).OnPlayerStateChanged(kSessionStopped);
}

void VorlaConnectService::OnExitPlayModeStatic(const void* service)
{
    Service(service).OnPlayerStateChanged(kSessionStopped);
}

void VorlaConnectService::OnDidReloadMonoDomainStatic(const void* service)
{
    // A reload of the script domain ends the running state; the next matching scene load starts
    // again and, within the timeout, picks up the stored session.
    Service(service).OnPlayerStateChanged(kSessionStopped);
}

void VorlaConnectService::OnSceneLoadedBeforeAwakeStatic(const void* service, int32_t, AwakeFromLoadQueue*, int loadingMode)
{
    // Other loading modes do not touch the session.
    if (loadingMode == RuntimeSceneManager::kLoadSceneSingleAdditive ||
        loadingMode == RuntimeSceneManager::kLoadSceneAdditiveWithoutAwake)
        Service(service).OnPlayerStateChanged(kSessionStarted);
}

void VorlaConnectService::OnPlayerPrefsDeleteAllStatic(const void*, bool after)
{
    // Called twice around the deletion: the first call saves the four values, the second writes
    // them back. Each first call overwrites all four, so nothing is left over from an earlier
    // deletion.
    if (!after)
    {
        SavedUserId() = PlatformWrapper::GetPlayerPrefsString(kCloudUserIdKey, core::string());
        s_SavedSessionId = PlatformWrapper::GetPlayerPrefsUInt64(kSessionIdKey, 0);
        s_SavedElapsedTime = PlatformWrapper::GetPlayerPrefsUInt64(kElapsedTimeKey, 0);
        s_SavedBackgroundTime = PlatformWrapper::GetPlayerPrefsUInt64(kBackgroundTimeKey, 0);
        return;
    }
    // Empty and 0 stand for a preference that was not there, so the restore does not create
    // entries that did not exist before.
    if (!SavedUserId().empty())
        PlatformWrapper::SetPlayerPrefsString(kCloudUserIdKey, SavedUserId());
    if (s_SavedSessionId != 0)
        PlatformWrapper::SetPlayerPrefsUInt64(kSessionIdKey, s_SavedSessionId);
    if (s_SavedElapsedTime != 0)
        PlatformWrapper::SetPlayerPrefsUInt64(kElapsedTimeKey, s_SavedElapsedTime);
    if (s_SavedBackgroundTime != 0)
        PlatformWrapper::SetPlayerPrefsUInt64(kBackgroundTimeKey, s_SavedBackgroundTime);
}
}
}
