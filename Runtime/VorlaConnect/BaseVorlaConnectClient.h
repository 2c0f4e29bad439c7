#pragma once
// The core of the connect client: a six-state machine that prepares a
// session (stored configuration, persisted values, a fresh download), starts
// the cloud service handler's event handler and dispatcher, sends the core
// events at the right moments and pauses, stops and restarts the pipeline
// with the player session. Events that arrive before the pipeline runs wait
// in a pending queue. The concrete client supplies the cloud service, the
// app-running event and the enabled test. Main thread, except QueueEvent
// (any thread) and OnRestoreFileAsyncDone (the handler's job thread).

#include "Runtime/CloudWebServices/CloudServiceConfig.h"
#include "Runtime/CloudWebServices/CloudServiceHandler.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Core/String.h"
#include "Runtime/Threads/Mutex.h"

#include <atomic>
#include <cstdint>

namespace VorlaEngine
{
namespace CloudWebService
{
    class CloudEventInfo;
    class CloudServiceEvent;
}

namespace Connect
{
    class BasePersistentValues;
    class ConfigHandler;
    class ConnectConfig;
    struct ConnectSessionInfo;
    class DeviceInfoEvent;

    // What the device looked like when last checked in this run.
    class DeviceInfoUpdater
    {
    public:
        // The persisted hash when nothing checked changed or the event's hash
        // equals it; otherwise fills the event's extra members and returns its hash.
        uint32_t LookForAppChanges(DeviceInfoEvent& event, uint32_t persistedHash);

        core::string m_OperatingSystem;
        core::string m_ApplicationVersion;
        core::string m_EngineVersion;
        bool m_RootedOrJailbroken = false;
        bool m_DebugBuild = false;
    };

    class BaseVorlaConnectClient : public ICloudServiceHandlerListener
    {
    public:
        enum State : uint32_t
        {
            kStateNone = 0,
            kStateReady = 1,
            kStatePrepared = 2,
            kStateStarted = 3,
            kStatePaused = 4,
            kStateStopped = 5,
        };

        // Seconds between app-running events when the configuration lists none.
        static const int32_t kDefaultAppRunningInterval = 3600;

        // The values are not owned; they must outlive the client.
        explicit BaseVorlaConnectClient(BasePersistentValues& persistentValues);
        ~BaseVorlaConnectClient() override;
        BaseVorlaConnectClient(const BaseVorlaConnectClient&) = delete;
        BaseVorlaConnectClient& operator=(const BaseVorlaConnectClient&) = delete;

        // The handler's callbacks.
        void OnSaveFileFromServerDone(const core::string& fileName, const core::string& entityTag,
                                      bool contentChanged, int responseStatus) override;
        void OnRestoreFileAsyncDone(const core::string& fileName, const core::string& data, bool success) override;

        // Stops the machine and gives the handler back; false when there is
        // nothing to close or a transition is running.
        virtual bool CloseService();
        // Hands the record to the handler (immediate, or Started) or holds it;
        // takes over the caller's reference either way.
        virtual bool QueueEvent(CloudWebService::CloudEventInfo& event, bool immediate);
        virtual bool QueueCoreEvent(CloudWebService::CloudServiceEvent& event, bool immediate);
        virtual CloudServiceHandler* GetCloudService() = 0;

        // An empty cloud project identifier names the application "local.<local id>".
        bool InitializeSession(const core::string& cloudProjectId, const core::string& localProjectId,
                               uint32_t initMode);
        // True when an entry operation ran; refused while another transition runs.
        bool RequestStateChange(State requested);
        bool DetermineNextState(State requested, State* next) const;
        bool ProcessState(State state);

        // Stamps the event and builds its envelope with the given type prefix and version.
        bool QueueEvent(CloudWebService::CloudServiceEvent& event, const char* serviceName, uint32_t protocolVersion,
                        bool immediate);
        bool QueueEvent(CloudWebService::CloudServiceEvent& event, bool immediate);

        // Now in whole seconds since start-up.
        void AppRunningTick(uint32_t now);
        // Seconds each.
        void QueueAppRunningEvent(uint32_t duration, uint32_t focusDuration, uint32_t playDuration,
                                  uint32_t userDuration);

        static void DonePreparingOnMainThreadStatic(BaseVorlaConnectClient* client);

        State GetState() const { return m_State.load(std::memory_order_acquire); }
        const core::string& GetApplicationId() const { return m_ApplicationId; }
        const core::string& GetCloudProjectId() const { return m_CloudProjectId; }
        const core::string& GetLocalProjectId() const { return m_LocalProjectId; }
        uint32_t GetInitMode() const { return m_InitMode; }
        uint32_t GetProtocolVersion() const { return m_ProtocolVersion; }
        uint32_t GetBaseProtocolVersion() const { return m_BaseProtocolVersion; }
        const char* GetServiceName() const { return m_ServiceName; }
        bool IsPreparationDone() const { return m_PreparationDone; }
        bool IsNewSession() const { return m_NewSession; }
        void SetNewSession(bool newSession) { m_NewSession = newSession; }
        bool IsConnectEnabled() const { return m_ConnectEnabled; }
        bool AreValuesInFile() const { return m_ValuesInFile; }
        bool IsInTransition() const { return m_InTransition; }
        void SetAppRunningTicksEnabled(bool enabled) { m_AppRunningTicksEnabled = enabled; }
        bool AreAppRunningTicksEnabled() const { return m_AppRunningTicksEnabled; }
        int32_t GetCurrentAppRunningInterval() const { return m_CurrentAppRunningInterval; }
        uint32_t GetAppRunningIntervalIndex() const { return m_AppRunningIntervalIndex; }
        size_t GetPendingEventCount();

        // Test values of the connect settings; empty uses the configuration's.
        void SetConfigUrlOverride(const core::string& url) { m_ConfigUrlOverride = url; }
        void SetEventsUrlOverrides(const core::string& jsonArrayUrl, const core::string& jsonLinesUrl)
        {
            m_EventsUrlOverride = jsonArrayUrl;
            m_EventsNewUrlOverride = jsonLinesUrl;
        }
        const core::string& GetConfigUrlOverride() const { return m_ConfigUrlOverride; }

        CloudServiceHandler* GetHandler() const { return m_Handler.load(std::memory_order_acquire); }
        ConfigHandler& GetConfigHandler() { return *m_ConfigHandler; }
        ConnectConfig& GetConnectConfig() { return *m_ConnectConfig; }
        ConnectSessionInfo& GetSessionInfo() { return *m_SessionInfo; }
        BasePersistentValues& GetPersistentValues() { return m_PersistentValues; }
        const CloudWebService::CloudServiceConfig& GetDispatchConfig() const { return m_DispatchConfig; }
        DeviceInfoUpdater& GetDeviceInfoUpdater() { return m_DeviceInfoUpdater; }

    protected:
        virtual void OnEnterStateReady();
        virtual void OnEnterStatePrepared();
        virtual void OnEnterStateStarted();
        virtual void OnEnteringStatePausedOrStopped();
        virtual void OnEnterStatePaused();
        virtual void OnEnterStateStopped();
        virtual void SendAppRunningEvent() = 0;
        virtual bool IsServiceEnabled() = 0;

        void InitState();
        void SetState(State state);
        void StartEventHandler();
        void StartEventDispatcher();
        void PrepareCloudServiceConfig();
        void UpdateConfigFromServer();
        void RestoreAsyncConfigFile();
        void RestoreValuesFile();
        void SaveSessionValues();
        void LookForVersionChange(bool installedBefore);
        void OnDonePreparing();
        void ReleasePendingEvents();
        // Hands the held events to the handler, oldest first; with
        // keepRefused, those it refuses stay held.
        void HandOverPendingEvents(bool keepRefused);

        // Set by the concrete client.
        uint32_t m_BaseProtocolVersion;
        uint32_t m_ProtocolVersion;
        const char* m_ServiceName;

    private:
        struct RestoredFile;
        static void RestoredFileOnMainThread(void* restored);
        void OnRestoredFile(bool success, const core::string& data);

        std::atomic<State> m_State;
        // Tells this client's main-thread jobs from those of one that lived at the same address.
        uint64_t m_Serial;
        core::string m_ApplicationId;
        core::string m_CloudProjectId;
        core::string m_LocalProjectId;
        uint64_t m_FocusDuration;
        uint64_t m_PlayDuration;
        uint64_t m_UserDuration;
        uint32_t m_AppRunningLastTick;
        uint32_t m_AppRunningIntervalIndex;
        int32_t m_CurrentAppRunningInterval;
        bool m_AppRunningTicksEnabled;
        bool m_NewSession;
        bool m_ValuesInFile;
        bool m_PreparationDone;
        bool m_ConfigRestoredOnce;
        // A read or download of the preparation has not reported yet.
        bool m_PreparationInFlight;
        bool m_ConnectEnabled;
        bool m_InTransition;
        core::string m_ConfigUrlOverride;
        core::string m_EventsUrlOverride;
        core::string m_EventsNewUrlOverride;
        CloudWebService::CloudServiceConfig m_DispatchConfig;
        // Read by QueueEvent on any thread.
        std::atomic<CloudServiceHandler*> m_Handler;
        Mutex m_PendingMutex;
        uint32_t m_InitMode;
        DeviceInfoUpdater m_DeviceInfoUpdater;
        ConnectSessionInfo* m_SessionInfo;
        ConfigHandler* m_ConfigHandler;
        ConnectConfig* m_ConnectConfig;
        BasePersistentValues& m_PersistentValues;
        dynamic_array<CloudWebService::CloudEventInfo*> m_PendingEvents;
    };
}
}
