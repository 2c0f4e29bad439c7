/*
 * Drives the analytics connection from the player session. Session announcements arrive in
 * OnPlayerSessionStateChanged, which records the session identifier, initialises the client from
 * the connect settings when needed and requests the matching state of the base class. A second
 * path comes from the player loop, whose EarlyUpdate step runs the app-running tick while the
 * client is started. Core events pass through QueueCoreEvent, which lets them by only while the
 * enabled count is above 0. StaticInitialize and StaticDestroy own the single instance and pair
 * its callback registrations.
 */
#include "Runtime/VorlaConnect/VorlaConnectClient.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/CloudWebServices/CloudWebServicesManager.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Misc/PlayerLoopCallbacks.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Utilities/Argv.h"
#include "Runtime/Utilities/SystemInfo.h"
#include "Runtime/Utilities/VorlaGUID.h"
#include "Runtime/VorlaConnect/ConnectSessionInfo.h"
#include "Runtime/VorlaConnect/DeviceInfoEvent.h"
#include "Runtime/VorlaConnect/PlatformWrapper.h"
#include "Runtime/VorlaConnect/VorlaConnectService.h"
#include "Runtime/VorlaConnect/VorlaConnectSettings.h"

namespace VorlaEngine
{
namespace Connect
{
namespace
{
    VorlaConnectClient* s_Client = nullptr;

    // The player session states the client follows.
    enum : uint32_t
    {
        // Copies of the service's values, as the session callback delivers the state as a plain
        // uint32_t.
        kSessionStopped = VorlaConnectService::kSessionStopped,
        kSessionPaused = VorlaConnectService::kSessionPaused,
        kSessionResumed = VorlaConnectService::kSessionResumed,
    };

    void EarlyUpdateVorlaConnectClientUpdate()
    {
        // The slot holds a plain function without an object, so the client is looked up in each
        // frame and may be null.
        if (VorlaConnectClient* client = GetVorlaConnectClient())
            client->PlayerLoopHandler();
    }

    // Installs the client's frame step in its EarlyUpdate slot.
    struct EarlyUpdateVorlaConnectClientUpdateRegistrator
    {
        static void Register() { gPlayerLoopCallbacks.EarlyUpdate.VorlaConnectClientUpdate = &EarlyUpdateVorlaConnectClientUpdate; }
        static void Unregister()
        {
            // Clears the slot only while it still holds this function, so a step installed by
            // someone else is left alone.
            if (gPlayerLoopCallbacks.EarlyUpdate.VorlaConnectClientUpdate == &EarlyUpdateVorlaConnectClientUpdate)
                gPlayerLoopCallbacks.EarlyUpdate.VorlaConnectClientUpdate = nullptr;
        }
    };
} // namespace

// The count starts at 1, so core events are accepted before any service has switched itself on.
// The name and versions are inherited members, which is why they are set in the body and not in
// the initialiser list.
VorlaConnectClient::VorlaConnectClient()
    : BaseVorlaConnectClient(m_PersistentValues)
    , m_CallbacksRegistered(false)
    , m_CoreStatsEnabledCount(1)
{
    m_ServiceName = "analytics";
    m_BaseProtocolVersion = 0;
    m_ProtocolVersion = 1;
}

VorlaConnectClient::~VorlaConnectClient()
{
    // Does nothing after StaticDestroy, which has already unregistered; it matters for a client
    // destroyed in another way.
    UnregisterGlobalCallbacks();
    // Closed here and not left to the base destructor, because this class's overrides can still be
    // reached from this body.
    CloseService();
}

void VorlaConnectClient::StaticInitialize()
{
    if (s_Client != nullptr)
        return;
    s_Client = VORLA_NEW(VorlaConnectClient, kMemDefault)();
    s_Client->RegisterGlobalCallbacks();
}

void VorlaConnectClient::StaticDestroy()
{
    if (s_Client == nullptr)
        return;
    VorlaConnectClient* client = s_Client;
    // The callbacks hold the raw pointer, so they are removed before the object goes.
    client->UnregisterGlobalCallbacks();
    VORLA_DELETE(client, kMemDefault);
    s_Client = nullptr;
}

VorlaConnectClient* GetVorlaConnectClient()
{
    return s_Client;
}

void VorlaConnectClient::RegisterGlobalCallbacks()
{
    if (m_CallbacksRegistered)
        return;
    // Guards against a second registration, which could deliver each session change twice.
    m_CallbacksRegistered = true;
    GlobalCallbacks::Get().playerSessionStateChanged.Register(&OnPlayerSessionStateChangedStatic, this);
    m_RemoteSettings.Register(&GetConfigHandler());
    EarlyUpdateVorlaConnectClientUpdateRegistrator::Register();
}

void VorlaConnectClient::UnregisterGlobalCallbacks()
{
    if (!m_CallbacksRegistered)
        return;
    m_CallbacksRegistered = false;
    EarlyUpdateVorlaConnectClientUpdateRegistrator::Unregister();
    GlobalCallbacks::Get().playerSessionStateChanged.Unregister(&OnPlayerSessionStateChangedStatic, this);
    m_RemoteSettings.Unregister(&GetConfigHandler());
}

void VorlaConnectClient::OnPlayerSessionStateChangedStatic(const void* client, uint32_t sessionState,
                                                           uint64_t sessionId, uint64_t)
{
    static_cast<VorlaConnectClient*>(const_cast<void*>(client))->OnPlayerSessionStateChanged(sessionState, sessionId);
}

void VorlaConnectClient::OnPlayerSessionStateChanged(uint32_t sessionState, uint64_t sessionId)
{
    ConnectSessionInfo& info = GetSessionInfo();
    // Compared before the next line stores the new identifier; the other way round no session
    // would ever count as new. With 5 stored, an announcement of 5 continues the session and one
    // of 8 begins another.
    SetNewSession(sessionId != info.sessionId);
    info.sessionId = sessionId;

    if (sessionState == kSessionPaused)
    {
        // A pause only requests the paused state and never initialises, so a client that was not
        // set up stays that way.
        RequestStateChange(kStatePaused);
        return;
    }
    if (sessionState == kSessionStopped)
    {
        CloseService();
        return;
    }
    const State state = GetState();
    // Initialises only from the none or stopped state; a paused client keeps its setup. When
    // InitConnectClient refuses, the state is not changed, and the next start or resume tries
    // again.
    if ((state == kStateNone || state == kStateStopped) && !InitConnectClient())
        return;
    // Returning to the same session skips the advertising identifier, which was dealt with when
    // that session began.
    if (sessionState == kSessionResumed && !IsNewSession())
    {
        RequestStateChange(kStateStarted);
        return;
    }
    // Every player start, and a resume into a new session, reports the
    // advertising identifier once the state request went through.
    if (RequestStateChange(kStateStarted))
        HandleAdsId();
}

bool VorlaConnectClient::InitConnectClient()
{
    const VorlaConnectSettings* settings = GetVorlaConnectSettingsPtr();
    if (settings == nullptr)
        return false;
    core::string configUrl;
    core::string eventsUrl;
    // Stays -1 outside test mode, which the range check below turns into mode 0.
    int32_t initMode = -1;
    // Test mode is looked at first, so it also works in an unattended run; without it such a run
    // is refused.
    if (settings->m_TestMode)
    {
        configUrl = settings->m_TestConfigUrl;
        eventsUrl = settings->m_TestEventUrl;
        initMode = settings->m_TestInitMode;
    }
    else if (!IsHumanControllingUs())
        return false;
    // Modes 0 to 2 pass unchanged; a test setting of 3 or -4 becomes 0.
    if (initMode < 0 || initMode > 2)
        initMode = 0;
    // An empty test address sets no override.
    if (!configUrl.empty())
        SetConfigUrlOverride(configUrl);
    if (!eventsUrl.empty())
        SetEventsUrlOverrides(eventsUrl, eventsUrl);

    core::string cloudProjectId;
    core::string productGUID;
    // Without player settings both identifiers stay empty and the session is initialised all the
    // same.
    if (const PlayerSettings* playerSettings = GetPlayerSettingsPtr())
    {
        cloudProjectId = playerSettings->cloudProjectId;
        productGUID = GUIDToString(playerSettings->productGUID);
    }
    InitializeSession(cloudProjectId, productGUID, static_cast<uint32_t>(initMode));
    return true;
}

void VorlaConnectClient::OnEnterStateReady()
{
    // The identifiers are filled in before the base step, so whatever that step does with the
    // session info finds them there.
    ConnectSessionInfo& info = GetSessionInfo();
    info.deviceId = GetDeviceUniqueIdentifier();
    info.buildGuid = PlatformWrapper::GetApplicationBuildGUID();
    BaseVorlaConnectClient::OnEnterStateReady();
}

void VorlaConnectClient::HandleAdsId()
{
    const VorlaConnectSettings* settings = GetVorlaConnectSettingsPtr();
    if (settings == nullptr || !settings->m_VorlaAdsSettings.m_Enabled || !IsHumanControllingUs())
        return;
    // The answer comes back through OnAdsIdRequestDone, so this client must still exist when the
    // request finishes. Without a handler nothing is requested.
    if (AdsIdHandler* handler = GetAdsIdHandler())
        handler->RequestAdsIdAsync(*this);
}

void VorlaConnectClient::OnAdsIdRequestDone(const core::string& advertisingId, bool trackingEnabled,
                                            const core::string& error)
{
    // A failed request or an empty identifier sends no event. Switched-off tracking is no reason
    // to stop: the flag travels with the identifier.
    if (!error.empty() || advertisingId.empty())
        return;
    DeviceInfoEvent event(advertisingId, trackingEnabled);
    // Still subject to the enabled count, so the event is dropped when no service wants core
    // events.
    QueueCoreEvent(event, false);
}

core::string VorlaConnectClient::GetDeviceUniqueIdentifier()
{
    return GetSystemInfoProvider().GetDeviceUniqueIdentifier();
}

core::string VorlaConnectClient::GetUserId()
{
    VorlaConnectService* service = GetVorlaConnectService();
    return service != nullptr ? service->GetPlayerUserId() : core::string();
}

void VorlaConnectClient::UpdateCoreStatsEnabledCount(bool enabled)
{
    // Calls must come in pairs for the count to mean anything. From the initial 1, on gives 2 and
    // two offs give 0; a further off stays at 0, so the next on enables events again at once.
    if (enabled)
        ++m_CoreStatsEnabledCount;
    else if (m_CoreStatsEnabledCount != 0)
        --m_CoreStatsEnabledCount;
}

bool VorlaConnectClient::IsServiceEnabled()
{
    return m_CoreStatsEnabledCount != 0;
}

bool VorlaConnectClient::QueueCoreEvent(CloudWebService::CloudServiceEvent& event, bool immediate)
{
    // False tells the caller that the event was not queued.
    if (m_CoreStatsEnabledCount == 0)
        return false;
    return QueueEvent(event, m_ServiceName, m_ProtocolVersion, immediate);
}

CloudServiceHandler* VorlaConnectClient::GetCloudService()
{
    CloudWebServicesManager* manager = GetCloudWebServicesManagerPtr();
    return manager != nullptr ? manager->GetCloudService(CloudServiceHandler::kAnalytics) : nullptr;
}

void VorlaConnectClient::SendAppRunningEvent()
{
    VorlaConnectService* service = GetVorlaConnectService();
    // The service counts milliseconds and the event takes whole seconds: 90500 is sent as 90.
    // Without a service the duration is 0.
    const uint64_t elapsed = service != nullptr ? service->GetPlayerSessionElapsedTime() : 0;
    // The base's focus, play and user durations stay 0.
    QueueAppRunningEvent(static_cast<uint32_t>(elapsed / 1000), 0, 0, 0);
}

void VorlaConnectClient::PlayerLoopHandler()
{
    // The tick is held back unless the client is started, so paused, stopped and uninitialised
    // clients send nothing from here.
    if (!AreAppRunningTicksEnabled() || GetState() != kStateStarted)
        return;
    // The cast drops the fraction, so the tick sees whole units of time.
    AppRunningTick(static_cast<uint32_t>(GetTimeSinceStartup()));
}
}
}
