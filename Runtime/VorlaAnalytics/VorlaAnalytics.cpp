#include "Runtime/VorlaAnalytics/VorlaAnalytics.h"

#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/SceneManager/SceneManager.h"
#include "Runtime/VorlaConnect/ConfigHandler.h"
#include "Runtime/VorlaConnect/PlatformWrapper.h"
#include "Runtime/VorlaConnect/VorlaConnectClient.h"

using namespace VorlaEngine;
using namespace VorlaEngine::Analytics;

namespace VorlaEngine
{
namespace Analytics
{
    const char* const kAnalyticsServiceName = "analytics";
}
}

namespace
{
const char kSceneLoadEventName[] = "vorla.sceneLoad";

void OnSceneAfterAwake(const void* userData, int32_t sceneHandle, AwakeFromLoadQueue*, int)
{
    const_cast<VorlaAnalytics*>(static_cast<const VorlaAnalytics*>(userData))->OnSceneLoadedAfterAwake(sceneHandle);
}
} // namespace

VorlaAnalytics::VorlaAnalytics(Connect::VorlaConnectClient* client)
    : m_ConnectClient(client)
    , m_ServiceName(kAnalyticsServiceName)
    , m_CallbacksRegistered(false)
    , m_Enabled(false)
    , m_DroppedEvents(0)
    , m_ConfigHandler(nullptr)
{
    SetEnabled(true);
}

VorlaAnalytics::~VorlaAnalytics()
{
    UnregisterGlobalCallbacks();
}

void VorlaAnalytics::SetEnabled(bool enabled)
{
    if (enabled == m_Enabled)
        return;
    m_Enabled = enabled;
    if (m_ConnectClient != nullptr)
        m_ConnectClient->UpdateCoreStatsEnabledCount(enabled);
}

bool VorlaAnalytics::IsAnalyticsEnabled()
{
    return m_Config.GetValues().enabled && m_Enabled;
}

void VorlaAnalytics::RegisterGlobalCallbacks()
{
    if (m_CallbacksRegistered)
        return;
    m_CallbacksRegistered = true;
    GlobalCallbacks::Get().sceneLoadedAfterAwake.Register(&OnSceneAfterAwake, this);
    if (m_ConnectClient == nullptr)
        return;
    if (m_ConfigHandler == nullptr)
    {
        m_ConfigHandler = &m_ConnectClient->GetConfigHandler();
        m_ConfigHandler->Retain();
    }
    m_ConnectClient->SetAppRunningTicksEnabled(true);
    m_Config.Register(m_ConfigHandler);
}

void VorlaAnalytics::UnregisterGlobalCallbacks()
{
    if (!m_CallbacksRegistered)
        return;
    m_CallbacksRegistered = false;
    GlobalCallbacks::Get().sceneLoadedAfterAwake.Unregister(&OnSceneAfterAwake, this);
    if (m_ConfigHandler == nullptr)
        return;
    m_Config.Unregister(m_ConfigHandler);
    m_ConfigHandler->Release();
    m_ConfigHandler = nullptr;
}

AnalyticsResult VorlaAnalytics::SendCustomEvent(const core::string& name)
{
    if (!IsAnalyticsEnabled())
        return kAnalyticsResultAnalyticsDisabled;
    UserCustomEvent event(name);
    return SendCustomEvent(event);
}

AnalyticsResult VorlaAnalytics::SendCustomEvent(UserCustomEvent& event)
{
    if (!IsAnalyticsEnabled())
        return kAnalyticsResultAnalyticsDisabled;
    const AnalyticsResult result = HandleCustomEventLimit(event);
    if (result != kAnalyticsResultOk)
        return result;
    Queue(event);
    return kAnalyticsResultOk;
}

AnalyticsResult VorlaAnalytics::HandleCustomEventLimit(const UserCustomEvent& event)
{
    const AnalyticsConfig::CustomEventConfig& limits = m_Config.GetValues().events.customEvent;
    if (event.GetEventName().size() > limits.maxNameSize)
        return kAnalyticsResultSizeLimitReached;
    if (event.GetParameterCount() > limits.maxNumOfItems)
        return kAnalyticsResultTooManyParameters;
    if (event.GetTotalSize() > limits.maxTotalItemsSize)
        return kAnalyticsResultSizeLimitReached;
    return HandleCustomEventCount(limits.maxEventPerHour) ? kAnalyticsResultOk : kAnalyticsResultHourlyLimitReached;
}

bool VorlaAnalytics::HandleCustomEventCount(uint32_t limit)
{
    // Without a client nothing is queued, so there is nothing to count.
    if (m_ConnectClient == nullptr)
        return true;
    Connect::PersistentValues& values = m_ConnectClient->GetConnectPersistentValues();
    const uint64_t now = PlatformWrapper::GetCurrentMillisecondsInUTC();
    // A clock that went back gives a huge difference and opens a new window.
    const uint64_t elapsed = now - values.m_CustomEventTime;
    if (elapsed >= kCustomEventWindow)
    {
        if (m_DroppedEvents != 0)
        {
            CustomLimitResumedEvent resumed(m_DroppedEvents);
            Queue(resumed);
            m_DroppedEvents = 0;
        }
        values.m_CustomEventTime = now;
        values.m_CustomEventCount = 1;
        return true;
    }
    // In 64 bits: a values file holding the largest count must not wrap to 0.
    if (uint64_t(values.m_CustomEventCount) + 1 <= limit)
    {
        ++values.m_CustomEventCount;
        return true;
    }
    if (m_DroppedEvents == 0)
    {
        CustomLimitReachedEvent reached(limit, kCustomEventWindow - elapsed, elapsed);
        Queue(reached);
    }
    ++m_DroppedEvents;
    return false;
}

void VorlaAnalytics::OnSceneLoadedAfterAwake(int32_t sceneHandle)
{
    VorlaScene* scene = GetSceneManager().GetScene(sceneHandle);
    if (scene == nullptr || !IsAnalyticsEnabled())
        return;
    if (scene->GetBuildIndex() < 0 || scene->GetName().empty())
        return;
    const BuildSettings* build = GetBuildSettingsPtr();
    UserCustomEvent event{core::string(kSceneLoadEventName)};
    event.Add("level_name", scene->GetName());
    event.Add("level_num", static_cast<int32_t>(scene->GetBuildIndex()));
    event.Add("total_levels", static_cast<uint32_t>(build != nullptr ? build->GetSceneCount() : 0));
    Queue(event);
}

void VorlaAnalytics::Queue(CloudWebService::CloudServiceEvent& event)
{
    if (m_ConnectClient != nullptr)
        m_ConnectClient->QueueEvent(event, m_ServiceName, m_ConnectClient->GetProtocolVersion(), false);
}
