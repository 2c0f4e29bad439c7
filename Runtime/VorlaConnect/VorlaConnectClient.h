#pragma once
// The one connect client of the player: the state machine driven for the
// analytics service by the player session. It is initialised from the
// connect settings at the first session start, asks for the advertising
// identifier once per new session, counts the services that want core
// events and sends the app-running event on its timer. Created by the
// connect module's initialisation. Main thread, except QueueEvent.

#include "Runtime/VorlaConnect/AdsIdHandler.h"
#include "Runtime/VorlaConnect/BaseVorlaConnectClient.h"
#include "Runtime/VorlaConnect/PersistentValues.h"
#include "Runtime/VorlaConnect/RemoteSettings.h"

#include <cstdint>

namespace VorlaEngine
{
namespace Connect
{
    class VorlaConnectClient : public BaseVorlaConnectClient, public IAdsIdListener
    {
    public:
        VorlaConnectClient();
        ~VorlaConnectClient() override;

        // Creates the singleton with its callbacks registered, unless it exists.
        static void StaticInitialize();
        // Unregisters and destroys the singleton, when it exists.
        static void StaticDestroy();

        void RegisterGlobalCallbacks();
        void UnregisterGlobalCallbacks();
        bool AreGlobalCallbacksRegistered() const { return m_CallbacksRegistered; }

        // The player session's announcement (state, identifier, elapsed ms).
        static void OnPlayerSessionStateChangedStatic(const void* client, uint32_t sessionState, uint64_t sessionId,
                                                      uint64_t elapsedTime);
        void OnPlayerSessionStateChanged(uint32_t sessionState, uint64_t sessionId);

        // Reads the connect settings and initialises the session; false when
        // there are none, or in an unattended run without test mode.
        bool InitConnectClient();
        void HandleAdsId();
        void OnAdsIdRequestDone(const core::string& advertisingId, bool trackingEnabled,
                                const core::string& error) override;

        core::string GetDeviceUniqueIdentifier();
        core::string GetUserId();

        // The analytics and performance services switch themselves on (true)
        // and off; core events go out while the count is not 0.
        void UpdateCoreStatsEnabledCount(bool enabled);
        int32_t GetCoreStatsEnabledCount() const { return m_CoreStatsEnabledCount; }

        void PlayerLoopHandler();

        CloudServiceHandler* GetCloudService() override;
        bool QueueCoreEvent(CloudWebService::CloudServiceEvent& event, bool immediate) override;
        using BaseVorlaConnectClient::QueueEvent;

        RemoteSettings& GetRemoteSettings() { return m_RemoteSettings; }
        // The values with the custom-event hour window that analytics keeps.
        PersistentValues& GetConnectPersistentValues() { return m_PersistentValues; }

    protected:
        void OnEnterStateReady() override;
        void SendAppRunningEvent() override;
        bool IsServiceEnabled() override;

    private:
        PersistentValues m_PersistentValues;
        RemoteSettings m_RemoteSettings;
        bool m_CallbacksRegistered;
        int32_t m_CoreStatsEnabledCount;
    };

    // The singleton, or null outside StaticInitialize ... StaticDestroy.
    VorlaConnectClient* GetVorlaConnectClient();
}
}
