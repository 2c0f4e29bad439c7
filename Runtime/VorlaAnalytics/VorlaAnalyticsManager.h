#pragma once
// The global manager of analytics: it creates the analytics service when the
// first player session starts (or when script code binds a handler first)
// and holds one reference on it. It stores nothing. Main thread.

#include "Runtime/BaseClasses/GameManager.h"

#include <cstdint>

class VorlaAnalytics;

class VorlaAnalyticsManager : public GlobalGameManager
{
    VORLA_DECLARE_OBJECT(VorlaAnalyticsManager, GlobalGameManager)
    VORLA_DECLARE_SERIALIZE_OBJECT(VorlaAnalyticsManager)
public:
    // (manager, state, session identifier, elapsed milliseconds): state 1
    // creates the service when there is none.
    static void OnPlayerSessionStateChangedStatic(const void* manager, uint32_t sessionState, uint64_t sessionId,
                                                  uint64_t elapsedTime);
    void InitAnalytics();
    // The service, created first when absent; the manager keeps its reference.
    VorlaAnalytics* GetVorlaAnalytics();
    // Null until created.
    VorlaAnalytics* PeekVorlaAnalytics() const { return m_Analytics; }
    // Removes the session callback and releases the service.
    void ThreadedCleanup();
    bool IsCallbackRegistered() const { return m_CallbackRegistered; }

private:
    bool m_CallbackRegistered;
    VorlaAnalytics* m_Analytics;
};

// The manager in slot 20; null when there is none or the slot holds another class.
VorlaAnalyticsManager* GetVorlaAnalyticsManagerPtr();
VorlaAnalyticsManager& GetVorlaAnalyticsManager();

// Class 303 of module "Core".
void RegisterClass_VorlaAnalyticsManager();
// Has the player's start-up register the manager's class with the others.
void InstallVorlaAnalyticsClasses(void*);

template<class TransferFunction>
void VorlaAnalyticsManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}
