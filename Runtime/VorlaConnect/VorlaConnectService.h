#pragma once
// The player session all cloud analytics is counted in: a random 64-bit
// identifier that survives restarts and trips to the background shorter than
// 30 minutes, and the foreground time spent in it. The service follows the
// player's start, pause, resume and quit through the engine-wide callbacks,
// keeps its numbers in player preferences for the next run, and announces
// every accepted change to native listeners and to scripts. It also owns the
// installation's cloud user identifier. Main thread; no lock.

#include "Runtime/Core/String.h"

#include <cstdint>

class AwakeFromLoadQueue;

namespace VorlaEngine
{
namespace Connect
{
    class VorlaConnectService
    {
    public:
        // The numbering of the script enumeration of session states.
        enum SessionState : uint32_t
        {
            kSessionStopped = 0,
            kSessionStarted = 1,
            kSessionPaused = 2,
            kSessionResumed = 3,
        };

        // Milliseconds since 1970 UTC.
        typedef uint64_t (*UTCClock)();

        VorlaConnectService();
        virtual ~VorlaConnectService();

        // Creates the singleton with its callbacks registered, unless it exists.
        static void StaticInitialize();
        // Unregisters and destroys the singleton, when it exists.
        static void StaticDestroy();

        void RegisterGlobalCallbacks();
        void UnregisterGlobalCallbacks();

        // Applies a requested state: only a start leaves the stopped state;
        // a start or resume more than 30 minutes after the last pause or
        // stop begins a new session.
        void OnPlayerStateChanged(SessionState requested);
        // Announces the current state to the engine-wide listeners, then to scripts.
        void OnPlayerSessionStateChanged(bool newSession);

        // Foreground milliseconds of the session, counting the running stretch.
        uint64_t GetPlayerSessionElapsedTime() const;
        // The stored cloud user identifier, else an older installation's,
        // else a new one, stored.
        core::string GetPlayerUserId();

        SessionState GetSessionState() const { return m_SessionState; }
        uint64_t GetSessionId() const { return m_SessionId; }

        // The clock the session rules read; null restores the time of day.
        void SetUTCClock(UTCClock clock);

        static void OnPlayerPausedStatic(const void* service, bool paused);
        static void OnPlayerQuitStatic(const void* service);
        static void OnExitPlayModeStatic(const void* service);
        static void OnDidReloadMonoDomainStatic(const void* service);
        static void OnSceneLoadedBeforeAwakeStatic(const void* service, int32_t sceneHandle, AwakeFromLoadQueue* queue,
                                                   int loadingMode);
        // With false before every preference is deleted, true after.
        static void OnPlayerPrefsDeleteAllStatic(const void* service, bool after);

    private:
        uint64_t Now() const;

        bool m_CallbacksRegistered;
        SessionState m_SessionState;
        uint64_t m_SessionId;
        // Foreground time up to the last pause or stop.
        uint64_t m_ElapsedTime;
        // When the session was last started or resumed; 0 = never.
        uint64_t m_ResumeTime;
        // When the session was last paused or stopped.
        uint64_t m_BackgroundTime;
        core::string m_PlayerUserId;
        UTCClock m_Clock;
    };

    // The singleton, or null outside StaticInitialize ... StaticDestroy.
    VorlaConnectService* GetVorlaConnectService();
}
}
