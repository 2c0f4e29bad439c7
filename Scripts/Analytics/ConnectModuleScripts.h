#pragma once
// The notifications native code raises into scripts on the main thread
// ("VorlaEngine.VorlaConnectModule.dll"): AnalyticsSessionInfo's
// sessionStateChanged, on every accepted change of the player session, and
// RemoteSettings' Updated, after each update of the remote settings. Each
// raise calls the subscribers in subscription order; an exception one of them
// raises ends the raise and reaches the native caller, which logs it.
// Subscribing is safe from any thread.

#include "Scripts/Engine/EngineScriptClasses.h"

#include <cstdint>
#include <span>

namespace VorlaAnalyticsScripts
{
// AnalyticsSessionState's values.
enum class AnalyticsSessionState : int32_t
{
    kStopped = 0,
    kStarted = 1,
    kPaused = 2,
    kResumed = 3,
};

void AnalyticsSessionInfoCallSessionStateChanged(AnalyticsSessionState sessionState, int64_t sessionId, int64_t sessionElapsedTime,
                                                 bool sessionChanged);
void RemoteSettingsCallOnUpdate();

std::span<const DravikClassDefinition> GetConnectModuleScriptClasses();
} // namespace VorlaAnalyticsScripts
