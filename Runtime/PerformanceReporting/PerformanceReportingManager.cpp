/*
 * Connects engine callbacks to the performance events queued on the connect client. Construction
 * registers the global callbacks and the frame step, so frames are measured from then on. The
 * scene-timing callback and the listener for the remote switch follow later, when a session state
 * change finds analytics or performance reporting enabled in the settings. Session pauses, scene
 * loads and the first suitable scene awake then become events. Destruction removes every
 * registration, since each one holds a raw pointer to the manager.
 */
#include "Runtime/PerformanceReporting/PerformanceReportingManager.h"

#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/PlayerLoopCallbacks.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/PerformanceReporting/PerformanceReportingEvents.h"
#include "Runtime/SceneManager/LoadSceneOperation.h"
#include "Runtime/SceneManager/SceneManager.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/VorlaConnect/ConfigHandler.h"
#include "Runtime/VorlaConnect/VorlaConnectClient.h"
#include "Runtime/VorlaConnect/VorlaConnectSettings.h"

using namespace VorlaEngine;
using namespace VorlaEngine::Analytics;

namespace
{
const int32_t kPersistentTypeID = 305;

// User data must be the manager pointer given at registration; the const is cast away because the
// handlers change the manager.
PerformanceReportingManager* Manager(const void* userData)
{
    return const_cast<PerformanceReportingManager*>(static_cast<const PerformanceReportingManager*>(userData));
}

void PerformanceAnalyticsUpdateStep()
{
    // The player-loop slot holds a plain function without user data, so the manager is looked up
    // on each frame, and a frame without one does nothing.
    if (PerformanceReportingManager* manager = GetPerformanceReportingManagerPtr())
        manager->PlayerLoopHandler();
}

void OnSessionState(const void* userData, uint32_t state, uint64_t, uint64_t)
{
    Manager(userData)->OnPlayerSessionStateChanged(state);
}
void OnGraphicsInitialized(const void* userData)
{
    // This and the four time handlers below only note the moment. A later call overwrites an
    // earlier one, so the start-up event carries the last times noted before it is sent.
    Manager(userData)->m_GraphicsTime = GetTimeSinceStartup();
}
void OnDomainReload(const void* userData)
{
    Manager(userData)->m_DomainTime = GetTimeSinceStartup();
}
void OnAssembliesLoaded(const void* userData)
{
    Manager(userData)->m_AssembliesTime = GetTimeSinceStartup();
}
void OnFirstSceneLoaded(const void* userData)
{
    Manager(userData)->m_FirstSceneTime = GetTimeSinceStartup();
}
void OnSceneBeforeAwake(const void* userData, int32_t, AwakeFromLoadQueue*, int)
{
    Manager(userData)->m_SceneInitTime = GetTimeSinceStartup();
}
void OnSceneAfterAwake(const void* userData, int32_t, AwakeFromLoadQueue*, int)
{
    Manager(userData)->OnSceneLoadedAfterAwake();
}
void OnSceneTiming(const void* userData, const SceneLoadTiming& timing, const core::string& name)
{
    Manager(userData)->OnSceneTimingCallback(timing, name);
}

void Queue(CloudWebService::CloudServiceEvent& event)
{
    // Without a connect client the event is dropped; nothing here keeps it for a later attempt.
    if (Connect::VorlaConnectClient* client = Connect::GetVorlaConnectClient())
        client->QueueEvent(event, kPerformanceServiceName, kPerformanceEventVersion, false);
}

int TargetFrameRate()
{
    // A rate of 59.94 becomes 59. The upper bound also keeps the cast within the range of int.
    const float rate = GetActualTargetFrameRate();
    // A NaN or an out-of-range rate measures against the default.
    return rate >= 1.0f && rate < 100000.0f ? static_cast<int>(rate) : 0;
}

// The start-up hook that was in place before this one, or null; it is still called, so the chain
// stays whole.
void (*s_RegisterOtherClasses)() = nullptr;

void RegisterPerformanceReportingClassesAtStartup()
{
    if (s_RegisterOtherClasses != nullptr)
        s_RegisterOtherClasses();
    // One of the chained hooks may have registered the class by now, so the ID is looked up first
    // to avoid registering it twice.
    if (TypeManager::Get().FindTypeByPersistentTypeID(kPersistentTypeID) == nullptr)
        RegisterClass_PerformanceReportingManager();
}

RegisterRuntimeInitializeAndCleanup s_PerformanceReportingClassesRegistration(&InstallPerformanceReportingClasses, nullptr, 0);
} // namespace

PerformanceReportingManager::PerformanceReportingManager(MemLabelId label, ObjectCreationMode mode)
    : Super(label, mode)
    , m_RenderingInfo(TargetFrameRate())
{
    RegisterGlobalCallbacks();
    // m_Enabled starts false, so this call gets past the equality check and tells the client;
    // SetEnabled(false) in the destructor takes that back unless the manager was already switched
    // off.
    SetEnabled(true);
}

PerformanceReportingManager::~PerformanceReportingManager()
{
    // The callbacks come off while the members are still alive, and closing then removes the
    // scene-timing callback and lets go of the config handler.
    UnregisterGlobalCallbacks();
    ClosePerformanceReporting();
    SetEnabled(false);
}

void PerformanceReportingManager::SetEnabled(bool enabled)
{
    // Only a real change reaches the client, so switching on twice in a row is counted once.
    if (enabled == m_Enabled)
        return;
    m_Enabled = enabled;
    if (Connect::VorlaConnectClient* client = Connect::GetVorlaConnectClient())
        client->UpdateCoreStatsEnabledCount(enabled);
}

// Every callback registered here needs its counterpart in UnregisterGlobalCallbacks with the same
// function and pointer; otherwise it would be called with a destroyed manager.
void PerformanceReportingManager::RegisterGlobalCallbacks()
{
    if (m_CallbacksRegistered)
        return;
    m_CallbacksRegistered = true;
    GlobalCallbacks& callbacks = GlobalCallbacks::Get();
    callbacks.playerSessionStateChanged.Register(&OnSessionState, this);
    callbacks.playerGraphicsInitialized.Register(&OnGraphicsInitialized, this);
    // The reload as it begins; the finished one stops the player session instead.
    callbacks.beforeScriptDomainReload.Register(&OnDomainReload, this);
    callbacks.assembliesLoaded.Register(&OnAssembliesLoaded, this);
    callbacks.playerLoadFirstScenePreAwake.Register(&OnFirstSceneLoaded, this);
    callbacks.sceneLoadedBeforeAwake.Register(&OnSceneBeforeAwake, this);
    callbacks.sceneLoadedAfterAwake.Register(&OnSceneAfterAwake, this);
    gPlayerLoopCallbacks.EarlyUpdate.PerformanceAnalyticsUpdate = &PerformanceAnalyticsUpdateStep;
}

void PerformanceReportingManager::UnregisterGlobalCallbacks()
{
    if (!m_CallbacksRegistered)
        return;
    m_CallbacksRegistered = false;
    GlobalCallbacks& callbacks = GlobalCallbacks::Get();
    callbacks.playerSessionStateChanged.Unregister(&OnSessionState, this);
    callbacks.playerGraphicsInitialized.Unregister(&OnGraphicsInitialized, this);
    callbacks.beforeScriptDomainReload.Unregister(&OnDomainReload, this);
    callbacks.assembliesLoaded.Unregister(&OnAssembliesLoaded, this);
    callbacks.playerLoadFirstScenePreAwake.Unregister(&OnFirstSceneLoaded, this);
    callbacks.sceneLoadedBeforeAwake.Unregister(&OnSceneBeforeAwake, this);
    callbacks.sceneLoadedAfterAwake.Unregister(&OnSceneAfterAwake, this);
    // The slot is cleared only while it still holds this file's step, so a function put there by
    // other code stays.
    if (gPlayerLoopCallbacks.EarlyUpdate.PerformanceAnalyticsUpdate == &PerformanceAnalyticsUpdateStep)
        gPlayerLoopCallbacks.EarlyUpdate.PerformanceAnalyticsUpdate = nullptr;
}

void PerformanceReportingManager::InitPerformanceReporting()
{
    if (m_Initialized)
        return;
    m_Initialized = true;
    RuntimeSceneManager::sceneTiming.Register(&OnSceneTiming, this);
    if (m_ConfigHandler == nullptr)
    {
        if (Connect::VorlaConnectClient* client = Connect::GetVorlaConnectClient())
        {
            m_ConfigHandler = &client->GetConfigHandler();
            // This reference keeps the handler alive until ClosePerformanceReporting has taken the
            // listener off it.
            m_ConfigHandler->Retain();
            m_Config.Register(m_ConfigHandler);
        }
    }
}

void PerformanceReportingManager::ClosePerformanceReporting()
{
    if (!m_Initialized)
        return;
    RuntimeSceneManager::sceneTiming.Unregister(&OnSceneTiming, this);
    if (m_ConfigHandler != nullptr)
    {
        // The listener goes first: Release may drop the last reference, after which the handler
        // must not be touched.
        m_Config.Unregister(m_ConfigHandler);
        m_ConfigHandler->Release();
        m_ConfigHandler = nullptr;
    }
    m_Initialized = false;
}

void PerformanceReportingManager::OnPlayerSessionStateChanged(uint32_t sessionState)
{
    VorlaConnectSettings* settings = GetVorlaConnectSettingsPtr();
    // Either switch is enough to initialise, and neither is read when there is no settings object.
    if (settings != nullptr &&
        (GetVorlaAnalyticsSettings().m_Enabled || GetPerformanceReportingSettings().m_Enabled))
        InitPerformanceReporting();

    // Initialisation above runs for any state, so a 0 that arrives first opens and closes within
    // this call and ends closed. State 2 sends the worst stretch only with both the remote switch
    // and the manager's own switch on.
    if (sessionState == 0)
        ClosePerformanceReporting();
    else if (sessionState == 2 && m_Config.IsEnabled() && m_Enabled)
        SendRenderingInfo();
}

void PerformanceReportingManager::SendRenderingInfo()
{
    // Nothing is reset: each pause reports the worst stretch since start-up.
    RenderingInfoEvent event;
    event.SetFrameStats(m_RenderingInfo.GetWorstBins(), m_RenderingInfo.GetWorstDroppedFrames(),
                        m_RenderingInfo.GetDrawCallAverage(), m_RenderingInfo.GetBatchAverage());
    Queue(event);
}

void PerformanceReportingManager::PlayerLoopHandler()
{
    // With either switch off the frame is skipped, not measured as an empty one.
    if (!m_Config.IsEnabled() || !m_Enabled)
        return;
    uint32_t drawCalls = 0;
    uint32_t batches = 0;
    // Without a device both counts stay 0, yet the frame time below is still measured.
    if (GfxDevice* device = GetUncheckedRealGfxDevice())
    {
        // With 100 plain calls and 20 dynamic batches, the frame counts as 100 draw calls and 120
        // batches.
        const GfxDeviceStats::Draws& draws = device->GetFrameStats().m_Draws;
        drawCalls = draws.calls;
        // What reached the device as separate submissions: plain calls plus
        // the dynamic batches that stood for several meshes each.
        batches = draws.calls + draws.dynamicBatches;
    }
    TimeManager* time = GetTimeManagerPtr();
    const float delta = time != nullptr ? time->GetDeltaTime() : 0.0f;
    m_RenderingInfo.Measure(delta, kMinimumSpan, drawCalls, batches);
}

void PerformanceReportingManager::OnSceneTimingCallback(const SceneLoadTiming& timing, const core::string& sceneName)
{
    // A negative build index keeps a scene out of the reports; index 0 is reported like any other.
    if (!m_Config.IsEnabled() || !m_Enabled || timing.buildIndex < 0)
        return;
    SceneLoadTimeEvent event;
    // The four times are all float parameters, so a swapped pair would compile unnoticed; keep
    // them in the order background, integrate, time-sliced, total.
    event.SetSceneLoad(sceneName, timing.buildIndex, timing.performTime, timing.mainThreadIntegrationTime,
                       timing.timeSlicedIntegrationTime, timing.totalTime);
    Queue(event);
}

void PerformanceReportingManager::OnSceneLoadedAfterAwake()
{
    // The manager's own switch is not consulted for start-up.
    if (!m_Initialized || m_StartupSent || !m_Config.IsEnabled())
        return;
    // Closing does not clear this flag, so a later session sends no second start-up event. A scene
    // that awakes before initialisation returns above with the flag unset, which leaves the event
    // to a later scene.
    m_StartupSent = true;
    SendStartupTime();
}

void PerformanceReportingManager::SendStartupTime()
{
    StartupTimeEvent event;
    event.SetGraphicsTimingInfo(m_GraphicsTime);
    event.SetAssembliesTimingInfo(m_AssembliesTime, m_DomainTime);
    // The end of the scene load is taken right here, because this runs inside the after-awake
    // callback; the other times were noted earlier, and any that never came are still 0 and drop
    // out of the JSON.
    event.SetSceneTimingInfo(m_FirstSceneTime, m_SceneInitTime, GetTimeSinceStartup());
    Queue(event);
}

PerformanceReportingManager* GetPerformanceReportingManagerPtr()
{
    // A damaged managers file may put another class at the manager's place.
    Object* manager = GetManagerPtrFromContext(kPerformanceReportingManager);
    return manager != nullptr && manager->Is<PerformanceReportingManager>()
               ? static_cast<PerformanceReportingManager*>(manager)
               : nullptr;
}

void InstallPerformanceReportingClasses(void*)
{
    PlayerStartupHooks startup = GetPlayerStartupHooks();
    // Without this check a second install would save this very function as the previous hook, and
    // at start-up it would call itself without end.
    if (startup.registerMoreClasses == &RegisterPerformanceReportingClassesAtStartup)
        return;
    // The whole set of hooks is read, changed in one place and written back, so the other hooks
    // keep their values.
    s_RegisterOtherClasses = startup.registerMoreClasses;
    startup.registerMoreClasses = &RegisterPerformanceReportingClassesAtStartup;
    SetPlayerStartupHooks(startup);
}

VORLA_IMPLEMENT_OBJECT_SERIALIZE(PerformanceReportingManager)

void RegisterClass_PerformanceReportingManager()
{
    // The empty braces give every field that is not set below its zero or default value instead of
    // an indeterminate one.
    TypeRegistrationDesc desc{};
    desc.init.base = TypeOf<GlobalGameManager>();
    desc.init.factory = &detail::ProduceObject<PerformanceReportingManager>;
    desc.init.className = PerformanceReportingManager::GetClassNameStatic();
    desc.init.classNamespace = "";
    desc.init.persistentTypeID = kPersistentTypeID;
    desc.init.size = static_cast<int32_t>(sizeof(PerformanceReportingManager));
    desc.type = &TypeContainer<PerformanceReportingManager>::rtti;
    GlobalRegisterType(desc);
}
