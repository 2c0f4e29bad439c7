#include "Runtime/VorlaConnect/BaseVorlaConnectClient.h"

#include "Runtime/CloudWebServices/CloudEventInfo.h"
#include "Runtime/CloudWebServices/CloudServiceEvent.h"
#include "Runtime/File/FileUtilities.h"
#include "Runtime/Jobs/BackgroundJobQueue.h"
#include "Runtime/Misc/SystemInfo.h"
#include "Runtime/Utilities/Word.h"
#include "Runtime/VorlaConnect/AppInstallEvent.h"
#include "Runtime/VorlaConnect/AppRunningEvent.h"
#include "Runtime/VorlaConnect/AppStartEvent.h"
#include "Runtime/VorlaConnect/AppStopEvent.h"
#include "Runtime/VorlaConnect/AppUpdateEvent.h"
#include "Runtime/VorlaConnect/ConfigHandler.h"
#include "Runtime/VorlaConnect/ConfigRequest.h"
#include "Runtime/VorlaConnect/ConnectConfig.h"
#include "Runtime/VorlaConnect/ConnectSessionInfo.h"
#include "Runtime/VorlaConnect/DeviceInfoEvent.h"
#include "Runtime/VorlaConnect/PersistentValues.h"
#include "Runtime/VorlaConnect/PlatformWrapper.h"
#include "Runtime/VorlaConnect/XRDeviceInfoEvent.h"

#include <set>

namespace VorlaEngine
{
namespace Connect
{
    namespace
    {

        // A main-thread job may run after its client is gone (the job queue
        // outlives it): jobs name their client by address and serial, and run
        // only while that pair is still alive.
        struct LiveClients
        {
            Mutex mutex;
            std::set<std::pair<const void*, uint64_t>> clients;
            uint64_t nextSerial = 1;
        };
        LiveClients& GetLiveClients()
        {
            static LiveClients s_Clients;
            return s_Clients;
        }
    }

    struct BaseVorlaConnectClient::RestoredFile
    {
        BaseVorlaConnectClient* client;
        uint64_t serial;
        bool success;
        core::string data;
    };

    uint32_t DeviceInfoUpdater::LookForAppChanges(DeviceInfoEvent& event, uint32_t persistedHash)
    {
        const bool changed = event.GetOperatingSystem() != m_OperatingSystem ||
                             event.GetApplicationVersion() != m_ApplicationVersion ||
                             event.GetEngineVersion() != m_EngineVersion ||
                             event.IsRootedOrJailbroken() != m_RootedOrJailbroken ||
                             event.IsDebugBuild() != m_DebugBuild;
        m_OperatingSystem = event.GetOperatingSystem();
        m_ApplicationVersion = event.GetApplicationVersion();
        m_EngineVersion = event.GetEngineVersion();
        m_RootedOrJailbroken = event.IsRootedOrJailbroken();
        m_DebugBuild = event.IsDebugBuild();
        if (!changed || event.GetDeviceInfoHash() == persistedHash)
            return persistedHash;
        event.CollectExtraInfo();
        return event.GetDeviceInfoHash();
    }

    BaseVorlaConnectClient::BaseVorlaConnectClient(BasePersistentValues& persistentValues)
        : m_BaseProtocolVersion(0)
        , m_ProtocolVersion(0)
        , m_ServiceName(nullptr)
        , m_State(kStateNone)
        , m_Handler(nullptr)
        , m_InitMode(0)
        , m_SessionInfo(VORLA_NEW(ConnectSessionInfo, kMemCloudService)())
        , m_ConfigHandler(nullptr)
        , m_ConnectConfig(VORLA_NEW(ConnectConfig, kMemCloudService)())
        , m_PersistentValues(persistentValues)
        , m_PendingEvents(kMemCloudService)
    {
        LiveClients& live = GetLiveClients();
        Mutex::AutoLock lock(live.mutex);
        m_Serial = live.nextSerial++;
        live.clients.insert({this, m_Serial});
        InitState();
    }

    BaseVorlaConnectClient::~BaseVorlaConnectClient()
    {
        {
            LiveClients& live = GetLiveClients();
            Mutex::AutoLock lock(live.mutex);
            live.clients.erase({this, m_Serial});
        }
        // The concrete client closes the service first; a handler still held
        // here must not call back into a destroyed client.
        if (GetHandler() != nullptr)
        {
            if (GetHandler()->GetListener() == this)
                GetHandler()->SetICloudServiceHandlerListener(nullptr);
            GetHandler()->Release();
            m_Handler = nullptr;
        }
        ReleasePendingEvents();
        if (m_ConnectConfig->IsRegistered())
            m_ConnectConfig->Unregister(m_ConfigHandler);
        m_ConfigHandler->Release();
        VORLA_DELETE(m_ConnectConfig, kMemCloudService);
        VORLA_DELETE(m_SessionInfo, kMemCloudService);
    }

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
        m_PreparationInFlight = false;
        m_ConnectEnabled = true;
        m_InTransition = false;
        if (m_ConfigHandler == nullptr)
            m_ConfigHandler = ConfigHandler::Create();
    }

    void BaseVorlaConnectClient::SetState(State state)
    {
        State current = m_State.load(std::memory_order_acquire);
        while (!m_State.compare_exchange_weak(current, state, std::memory_order_acq_rel))
        {
        }
    }

    bool BaseVorlaConnectClient::InitializeSession(const core::string& cloudProjectId,
                                                   const core::string& localProjectId, uint32_t initMode)
    {
        m_ApplicationId = cloudProjectId.empty() ? Format("local.%s", localProjectId.c_str()) : cloudProjectId;
        m_CloudProjectId = cloudProjectId;
        m_LocalProjectId = localProjectId;
        m_InitMode = initMode;
        RequestStateChange(kStateReady);
        return true;
    }

    bool BaseVorlaConnectClient::RequestStateChange(State requested)
    {
        if (m_InTransition)
            return false;
        m_InTransition = true;
        State next = kStateNone;
        if (!DetermineNextState(requested, &next))
        {
            m_InTransition = false;
            return false;
        }
        const bool result = ProcessState(next);
        m_InTransition = false;
        return result;
    }

    bool BaseVorlaConnectClient::DetermineNextState(State requested, State* next) const
    {
        const State current = GetState();
        if (requested == current)
            return false;
        *next = requested;
        switch (current)
        {
            case kStateNone:
            case kStateStopped:
                return requested == kStateReady;
            case kStateReady:
                if (requested == kStatePaused)
                    return false;
                if (requested == kStateStarted)
                    *next = kStatePrepared;
                return true;
            case kStatePrepared:
                if (requested == kStateStarted && !m_ConnectEnabled)
                    *next = kStatePaused;
                return true;
            case kStateStarted:
                return true;
            case kStatePaused:
                if (requested == kStateStarted && !(m_PreparationDone && !m_NewSession))
                    *next = kStatePrepared;
                return true;
        }
        return false;
    }

    bool BaseVorlaConnectClient::ProcessState(State state)
    {
        switch (state)
        {
            case kStateReady: OnEnterStateReady(); return true;
            case kStatePrepared: OnEnterStatePrepared(); return true;
            case kStateStarted: OnEnterStateStarted(); return true;
            case kStatePaused: OnEnterStatePaused(); return true;
            case kStateStopped: OnEnterStateStopped(); return true;
            case kStateNone: break;
        }
        return false;
    }

    void BaseVorlaConnectClient::OnEnterStateReady()
    {
        SetState(kStateReady);
        m_PreparationDone = false;

        ConnectSessionInfo& info = *m_SessionInfo;
        info.appId = m_ApplicationId;
        info.sdkVersion = Format("u%s", PlatformWrapper::GameEngineVersion());
        info.platform = "iPhonePlayer";
        info.platformId = static_cast<uint32_t>(systeminfo::GetRuntimePlatform());
        info.localProjectId = m_LocalProjectId;
        info.debugDevice = PlatformWrapper::IsDebugDevice();
        info.userId = PlatformWrapper::GetCloudUserId();
        info.serviceDisabled = !IsServiceEnabled();

        m_ValuesInFile = !GetPersistentDataPathApplicationSpecific().empty();
        if (GetHandler() == nullptr)
        {
            m_Handler = GetCloudService();
            if (GetHandler() != nullptr)
                GetHandler()->Retain();
        }
        m_ConnectConfig->Register(m_ConfigHandler);
        if (GetHandler() != nullptr)
        {
            GetHandler()->Initialize(m_ApplicationId, m_InitMode);
            GetHandler()->SetICloudServiceHandlerListener(this);
        }
    }

    void BaseVorlaConnectClient::OnEnterStatePrepared()
    {
        const State old = GetState();
        SetState(kStatePrepared);
        // A preparation is already under way; its completion continues the
        // machine. One that ended while paused left nothing to continue it:
        // that one starts again.
        if (old == kStatePaused && !m_PreparationDone && m_PreparationInFlight)
            return;
        m_PreparationDone = false;
        m_PreparationInFlight = true;
        if (m_ConfigRestoredOnce)
            UpdateConfigFromServer();
        else
            RestoreAsyncConfigFile();
    }

    void BaseVorlaConnectClient::OnRestoreFileAsyncDone(const core::string&, const core::string& data, bool success)
    {
        RestoredFile* restored = VORLA_NEW(RestoredFile, kMemCloudService)();
        restored->client = this;
        restored->serial = m_Serial;
        restored->success = success;
        restored->data = data;
        GetBackgroundJobQueue().ScheduleMainThreadJobInternal(RestoredFileOnMainThread, restored);
    }

    void BaseVorlaConnectClient::RestoredFileOnMainThread(void* userData)
    {
        RestoredFile* restored = static_cast<RestoredFile*>(userData);
        bool alive;
        {
            LiveClients& live = GetLiveClients();
            Mutex::AutoLock lock(live.mutex);
            alive = live.clients.count({restored->client, restored->serial}) != 0;
        }
        if (alive)
            restored->client->OnRestoredFile(restored->success, restored->data);
        VORLA_DELETE(restored, kMemCloudService);
    }

    void BaseVorlaConnectClient::OnRestoredFile(bool success, const core::string& data)
    {
        if (GetState() == kStateStopped)
        {
            m_PreparationInFlight = false;
            return;
        }
        if (success)
            m_ConfigHandler->ConfigChanged(data);
        if (!m_ConfigRestoredOnce)
        {
            m_ConfigRestoredOnce = true;
            RestoreValuesFile();
            UpdateConfigFromServer();
            return;
        }
        m_PreparationInFlight = false;
        if (GetState() == kStatePrepared)
            OnDonePreparing();
    }

    void BaseVorlaConnectClient::OnSaveFileFromServerDone(const core::string&, const core::string& entityTag, bool,
                                                          int)
    {
        if (GetState() == kStateStopped)
        {
            m_PreparationInFlight = false;
            return;
        }
        if (!entityTag.empty())
            m_PersistentValues.m_ConfigEtag = entityTag;
        RestoreAsyncConfigFile();
    }

    void BaseVorlaConnectClient::RestoreAsyncConfigFile()
    {
        if (GetHandler() != nullptr && GetHandler()->RestoreDataFileAsync(core::string(ConfigRequest::kFileName)))
            return;
        // A refused read reports like a failed one, as a job of its own: the
        // preparation then ends outside the transition that started it.
        RestoredFile* restored = VORLA_NEW(RestoredFile, kMemCloudService)();
        restored->client = this;
        restored->serial = m_Serial;
        restored->success = false;
        GetBackgroundJobQueue().ScheduleMainThreadJobInternal(RestoredFileOnMainThread, restored);
    }

    void BaseVorlaConnectClient::UpdateConfigFromServer()
    {
        ConfigRequest request;
        request.Prepare(m_ConfigUrlOverride, *m_ConnectConfig, *m_SessionInfo);
        if (GetHandler() != nullptr && request.Send(*GetHandler()))
            return;
        // A refused download goes on with whatever configuration is stored.
        RestoreAsyncConfigFile();
    }

    void BaseVorlaConnectClient::OnDonePreparing()
    {
        const ConnectConfig::ConfigValue& config = m_ConnectConfig->GetValues();
        m_ConnectEnabled = config.enabled;
        if (!m_ConnectEnabled)
            ReleasePendingEvents();
        if (config.protocolVersion >= 0)
            m_ProtocolVersion = static_cast<uint32_t>(config.protocolVersion);
        m_AppRunningIntervalIndex = 0;
        m_CurrentAppRunningInterval =
            config.appRunningTimeoutInSec.empty() ? kDefaultAppRunningInterval : config.appRunningTimeoutInSec[0];
        m_PreparationDone = true;
        if (GetState() == kStatePrepared)
            RequestStateChange(kStateStarted);
    }

    void BaseVorlaConnectClient::DonePreparingOnMainThreadStatic(BaseVorlaConnectClient* client)
    {
        client->OnDonePreparing();
    }

    void BaseVorlaConnectClient::OnEnterStateStarted()
    {
        SetState(kStateStarted);
        if (m_NewSession && GetHandler() != nullptr)
            GetHandler()->ResetNetworkRetryIndex();
        StartEventHandler();
        StartEventDispatcher();

        const bool installedBefore = m_PersistentValues.m_AppInstalled;
        if (m_NewSession)
        {
            AppStartEvent start;
            QueueCoreEvent(start, true);
            if (!installedBefore)
            {
                AppInstallEvent install;
                install.SetEngineVersion(core::string(PlatformWrapper::GameEngineVersion()));
                install.SetApplicationVersion(PlatformWrapper::GetApplicationVersion());
                QueueCoreEvent(install, true);
                m_PersistentValues.m_AppInstalled = true;
            }
        }
        LookForVersionChange(installedBefore);
        SaveSessionValues();

        HandOverPendingEvents(false);
        m_NewSession = false;
    }

    void BaseVorlaConnectClient::HandOverPendingEvents(bool keepRefused)
    {
        CloudServiceHandler* handler = GetHandler();
        if (handler == nullptr)
            return;
        Mutex::AutoLock lock(m_PendingMutex);
        size_t kept = 0;
        for (CloudWebService::CloudEventInfo* event : m_PendingEvents)
        {
            if (handler->QueueEvent(event) || !keepRefused)
                event->Release();
            else
                m_PendingEvents[kept++] = event;
        }
        m_PendingEvents.resize_uninitialized(kept);
    }

    void BaseVorlaConnectClient::StartEventHandler()
    {
        if (GetHandler() == nullptr)
            return;
        core::string header;
        m_SessionInfo->ToJsonString(header);
        const ConnectConfig::GroupingConfig& grouping = m_ConnectConfig->GetValues().session.grouping;
        GetHandler()->StartEventHandler(header, grouping.maxNumInQueue, static_cast<int32_t>(grouping.maxTimeoutInSec));
    }

    void BaseVorlaConnectClient::StartEventDispatcher()
    {
        if (GetHandler() == nullptr)
            return;
        WebRequestRestHeaderMap headers;
        if (PlatformWrapper::IsDebugDevice())
            headers.Set(core::string("debug_device"), core::string("true"), true);
        PrepareCloudServiceConfig();
        GetHandler()->StartEventDispatcher(m_DispatchConfig, headers);
    }

    void BaseVorlaConnectClient::PrepareCloudServiceConfig()
    {
        const ConnectConfig::ConfigValue& config = m_ConnectConfig->GetValues();
        const ConnectConfig::GroupingConfig& grouping = config.session.grouping;
        m_DispatchConfig.jsonArrayUrl = m_EventsUrlOverride.empty() ? config.eventsEndPoint : m_EventsUrlOverride;
        m_DispatchConfig.jsonLinesUrl =
            m_EventsNewUrlOverride.empty() ? config.eventsNewEndPoint : m_EventsNewUrlOverride;
        m_DispatchConfig.dispatchFormat = m_BaseProtocolVersion != 0 ? 2 : 1;
        m_DispatchConfig.eventsPerBlock = grouping.maxNumInGroup;
        m_DispatchConfig.retryWaits.clear();
        for (int32_t wait : config.session.dispatchRetryInSec)
            m_DispatchConfig.retryWaits.push_back(static_cast<uint32_t>(wait));
        m_DispatchConfig.archivedSessionExpiry = grouping.archivedSessionExpiryTimeInSec;
        m_DispatchConfig.maxContinuousRequests = grouping.maxContinuousRequest;
        m_DispatchConfig.continuousRequestPause = grouping.maxContinuousRequestTimeoutInSec;
    }

    void BaseVorlaConnectClient::LookForVersionChange(bool installedBefore)
    {
        DeviceInfoEvent deviceInfo;
        const uint32_t persisted = m_PersistentValues.m_AppInfoHash;
        const uint32_t hash = m_DeviceInfoUpdater.LookForAppChanges(deviceInfo, persisted);
        if (hash == persisted)
            return;
        m_PersistentValues.m_AppInfoHash = hash;

        const core::string engineVersion(PlatformWrapper::GameEngineVersion());
        const core::string appVersion = PlatformWrapper::GetApplicationVersion();
        bool updateQueued = false;
        if (installedBefore)
        {
            AppUpdateEvent update;
            if (m_PersistentValues.m_EngineVersion != engineVersion)
            {
                update.SetEngineVersion(engineVersion);
                updateQueued = true;
            }
            if (m_PersistentValues.m_AppVersion != appVersion)
            {
                update.SetApplicationVersion(appVersion);
                updateQueued = true;
            }
            if (updateQueued)
                QueueCoreEvent(update, true);
        }
        QueueCoreEvent(deviceInfo, true);
        if (updateQueued || !installedBefore)
        {
            m_PersistentValues.m_EngineVersion = engineVersion;
            m_PersistentValues.m_AppVersion = appVersion;
        }
        if (!deviceInfo.GetVRDevices().empty())
        {
            XRDeviceInfoEvent xr;
            QueueCoreEvent(xr, true);
        }
    }

    void BaseVorlaConnectClient::SaveSessionValues()
    {
        Connect::SaveSessionValues(m_PersistentValues, GetHandler(), m_ValuesInFile);
    }

    void BaseVorlaConnectClient::RestoreValuesFile()
    {
        Connect::RestoreValuesFile(m_PersistentValues, GetHandler(), m_ValuesInFile);
    }

    void BaseVorlaConnectClient::OnEnteringStatePausedOrStopped()
    {
        SendAppRunningEvent();
        SaveSessionValues();
    }

    void BaseVorlaConnectClient::OnEnterStatePaused()
    {
        OnEnteringStatePausedOrStopped();
        SetState(kStatePaused);
        if (GetHandler() != nullptr)
        {
            GetHandler()->FlushEvents();
            GetHandler()->PauseEventHandler(true);
        }
    }

    void BaseVorlaConnectClient::OnEnterStateStopped()
    {
        if (GetState() == kStateStarted)
            OnEnteringStatePausedOrStopped();
        // Events accepted while paused (the rendering report of the closing
        // pause among them) would die with the session: they go into its last
        // container, which the archive keeps for the next run. A handler that
        // never started refuses them: they wait for the next start.
        HandOverPendingEvents(true);
        AppStopEvent stop;
        QueueCoreEvent(stop, true);
        if (GetHandler() != nullptr)
            GetHandler()->FlushEvents();
        SetState(kStateStopped);
        if (GetHandler() != nullptr)
        {
            GetHandler()->StopEventHandler();
            GetHandler()->StopEventDispatcher();
        }
    }

    bool BaseVorlaConnectClient::CloseService()
    {
        if (GetState() == kStateNone || GetHandler() == nullptr || m_InTransition)
            return false;
        RequestStateChange(kStateStopped);
        m_ConnectConfig->Unregister(m_ConfigHandler);
        // The manager keeps the handler: it must not call back into a client
        // that let it go.
        if (GetHandler()->GetListener() == this)
            GetHandler()->SetICloudServiceHandlerListener(nullptr);
        GetHandler()->Release();
        m_Handler = nullptr;
        return true;
    }

    bool BaseVorlaConnectClient::QueueEvent(CloudWebService::CloudServiceEvent& event, const char* serviceName,
                                            uint32_t protocolVersion, bool immediate)
    {
        event.SetTimestamp(PlatformWrapper::GetCurrentMillisecondsInUTC());
        core::string json;
        event.ToJsonString(json, protocolVersion, serviceName);
        uint32_t kind = CloudWebService::kCloudEventKindDefault;
        if (protocolVersion != m_BaseProtocolVersion)
            kind = protocolVersion != 0 ? CloudWebService::kCloudEventKindLines
                                        : CloudWebService::kCloudEventKindDefaultAlt;
        CloudWebService::CloudEventInfo* info = CloudWebService::CloudEventInfo::Create(json, event.GetFlags(), kind);
        return QueueEvent(*info, immediate);
    }

    bool BaseVorlaConnectClient::QueueEvent(CloudWebService::CloudServiceEvent& event, bool immediate)
    {
        return QueueEvent(event, m_ServiceName, m_ProtocolVersion, immediate);
    }

    bool BaseVorlaConnectClient::QueueCoreEvent(CloudWebService::CloudServiceEvent& event, bool immediate)
    {
        return QueueEvent(event, m_ServiceName, m_ProtocolVersion, immediate);
    }

    bool BaseVorlaConnectClient::QueueEvent(CloudWebService::CloudEventInfo& event, bool immediate)
    {
        // Decided under the lock that the hand-over at Started takes, so an
        // event from another thread cannot slip into the queue just after it
        // was emptied and wait there for the next start.
        Mutex::AutoLock lock(m_PendingMutex);
        CloudServiceHandler* handler = m_Handler.load(std::memory_order_acquire);
        if (handler != nullptr && (immediate || GetState() == kStateStarted))
        {
            const bool queued = handler->QueueEvent(&event);
            event.Release();
            return queued;
        }
        m_PendingEvents.push_back(&event);
        return true;
    }

    void BaseVorlaConnectClient::ReleasePendingEvents()
    {
        Mutex::AutoLock lock(m_PendingMutex);
        for (CloudWebService::CloudEventInfo* event : m_PendingEvents)
            event->Release();
        m_PendingEvents.clear();
    }

    size_t BaseVorlaConnectClient::GetPendingEventCount()
    {
        Mutex::AutoLock lock(m_PendingMutex);
        return m_PendingEvents.size();
    }

    void BaseVorlaConnectClient::AppRunningTick(uint32_t now)
    {
        if (m_AppRunningLastTick == 0)
        {
            m_AppRunningLastTick = now;
            return;
        }
        if (static_cast<int32_t>(now - m_AppRunningLastTick) < m_CurrentAppRunningInterval)
            return;
        const dynamic_array<int32_t>& intervals = m_ConnectConfig->GetValues().appRunningTimeoutInSec;
        if (m_AppRunningIntervalIndex + 1 < intervals.size())
            ++m_AppRunningIntervalIndex;
        // A list that shrank since the last preparation must not be read past its end.
        else if (!intervals.empty() && m_AppRunningIntervalIndex >= intervals.size())
            m_AppRunningIntervalIndex = static_cast<uint32_t>(intervals.size() - 1);
        m_CurrentAppRunningInterval =
            intervals.empty() ? kDefaultAppRunningInterval : intervals[m_AppRunningIntervalIndex];
        m_AppRunningLastTick = now;
        SendAppRunningEvent();
    }

    void BaseVorlaConnectClient::QueueAppRunningEvent(uint32_t duration, uint32_t focusDuration,
                                                      uint32_t playDuration, uint32_t userDuration)
    {
        AppRunningEvent event(duration, focusDuration, playDuration, userDuration);
        event.SetLocalTimeOffset(PlatformWrapper::GetLocalTimeOffsetInMilliseconds());
        QueueCoreEvent(event, false);
    }
}
}
