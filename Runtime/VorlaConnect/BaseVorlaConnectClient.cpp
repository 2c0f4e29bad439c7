#include "Runtime/VorlaConnect/BaseVorlaConnectClient.h"

#include "Runtime/CloudWebServices/CloudEventInfo.h"
#include "Runtime/CloudWebServices/CloudServiceEvent.h"
#include "Runtime/VorlaConnect/PlatformWrapper.h"

namespace VorlaEngine
{
namespace Connect
{
    uint32_t DeviceInfoUpdater::LookForAppChanges(DeviceInfoEvent&, uint32_t persistedHash) { return persistedHash; }

    BaseVorlaConnectClient::BaseVorlaConnectClient(BasePersistentValues& persistentValues)
        : m_BaseProtocolVersion(0)
        , m_ProtocolVersion(0)
        , m_ServiceName(nullptr)
        , m_State(kStateNone)
        , m_Handler(nullptr)
        , m_InitMode(0)
        , m_SessionInfo(nullptr)
        , m_ConfigHandler(nullptr)
        , m_ConnectConfig(nullptr)
        , m_PersistentValues(persistentValues)
        , m_PendingEvents(kMemCloudService)
    {
        InitState();
    }

    BaseVorlaConnectClient::~BaseVorlaConnectClient() {}

    void BaseVorlaConnectClient::InitState()
    {
        m_State.store(kStateNone, std::memory_order_release);
        m_FocusDuration = m_PlayDuration = m_UserDuration = 0;
        m_AppRunningLastTick = 0;
        m_AppRunningIntervalIndex = 0;
        m_CurrentAppRunningInterval = kDefaultAppRunningInterval;
        m_AppRunningTicksEnabled = false;
        m_NewSession = false;
        m_ValuesInFile = false;
        m_PreparationDone = false;
        m_ConfigRestoredOnce = false;
        m_ConnectEnabled = true;
        m_InTransition = false;
    }

    void BaseVorlaConnectClient::OnSaveFileFromServerDone(const core::string&, const core::string&, bool, int) {}
    void BaseVorlaConnectClient::OnRestoreFileAsyncDone(const core::string&, const core::string&, bool) {}
    bool BaseVorlaConnectClient::CloseService() { return false; }
    bool BaseVorlaConnectClient::QueueEvent(CloudWebService::CloudEventInfo& event, bool)
    {
        event.Release();
        return false;
    }
    bool BaseVorlaConnectClient::QueueCoreEvent(CloudWebService::CloudServiceEvent& event, bool immediate)
    {
        return QueueEvent(event, m_ServiceName, m_ProtocolVersion, immediate);
    }
    bool BaseVorlaConnectClient::InitializeSession(const core::string&, const core::string&, uint32_t) { return true; }
    bool BaseVorlaConnectClient::RequestStateChange(State) { return false; }
    bool BaseVorlaConnectClient::DetermineNextState(State, State*) const { return false; }
    bool BaseVorlaConnectClient::ProcessState(State) { return false; }
    bool BaseVorlaConnectClient::QueueEvent(CloudWebService::CloudServiceEvent&, const char*, uint32_t, bool) { return false; }
    bool BaseVorlaConnectClient::QueueEvent(CloudWebService::CloudServiceEvent& event, bool immediate)
    {
        return QueueEvent(event, m_ServiceName, m_ProtocolVersion, immediate);
    }
    void BaseVorlaConnectClient::AppRunningTick(uint32_t) {}
    void BaseVorlaConnectClient::QueueAppRunningEvent(uint32_t, uint32_t, uint32_t, uint32_t) {}
    void BaseVorlaConnectClient::DonePreparingOnMainThreadStatic(BaseVorlaConnectClient* client) { client->OnDonePreparing(); }
    size_t BaseVorlaConnectClient::GetPendingEventCount()
    {
        Mutex::AutoLock lock(m_PendingMutex);
        return m_PendingEvents.size();
    }
    void BaseVorlaConnectClient::OnEnterStateReady() {}
    void BaseVorlaConnectClient::OnEnterStatePrepared() {}
    void BaseVorlaConnectClient::OnEnterStateStarted() {}
    void BaseVorlaConnectClient::OnEnteringStatePausedOrStopped() {}
    void BaseVorlaConnectClient::OnEnterStatePaused() {}
    void BaseVorlaConnectClient::OnEnterStateStopped() {}
    void BaseVorlaConnectClient::SetState(State state) { m_State.store(state, std::memory_order_release); }
    void BaseVorlaConnectClient::StartEventHandler() {}
    void BaseVorlaConnectClient::StartEventDispatcher() {}
    void BaseVorlaConnectClient::PrepareCloudServiceConfig() {}
    void BaseVorlaConnectClient::UpdateConfigFromServer() {}
    void BaseVorlaConnectClient::RestoreAsyncConfigFile() {}
    void BaseVorlaConnectClient::RestoreValuesFile() {}
    void BaseVorlaConnectClient::SaveSessionValues() {}
    void BaseVorlaConnectClient::LookForVersionChange(bool) {}
    void BaseVorlaConnectClient::OnDonePreparing() {}
    void BaseVorlaConnectClient::ReleasePendingEvents() {}
    void BaseVorlaConnectClient::RestoredFileOnMainThread(void*) {}
    void BaseVorlaConnectClient::OnRestoredFile(bool, const core::string&) {}
}
}
