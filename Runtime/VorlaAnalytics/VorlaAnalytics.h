#pragma once
// The analytics service: sends script custom events through the connect
// client under "analytics" within the limits and the hourly window of the
// remote configuration's "analytics" section, reports when the hourly limit
// was reached and how many events it dropped, and sends "vorla.sceneLoad"
// for every scene of the build that loads. Main thread, except Retain and
// Release.

#include "Runtime/VorlaAnalytics/AnalyticsConfig.h"
#include "Runtime/VorlaAnalytics/BaseVorlaAnalytics.h"
#include "Runtime/VorlaAnalytics/VorlaAnalyticsEvents.h"

#include <cstdint>

namespace VorlaEngine
{
namespace Connect
{
    class ConfigHandler;
    class VorlaConnectClient;
}
namespace Analytics
{
    // The result of a send; the script enumeration AnalyticsResult has the same values.
    enum AnalyticsResult : int32_t
    {
        kAnalyticsResultOk = 0,
        // No native service is bound (the internal calls only).
        kAnalyticsResultNoService = 1,
        kAnalyticsResultAnalyticsDisabled = 2,
        kAnalyticsResultTooManyParameters = 3,
        // The name or the parameters' total size is over its limit.
        kAnalyticsResultSizeLimitReached = 4,
        kAnalyticsResultHourlyLimitReached = 5,
    };

    extern const char* const kAnalyticsServiceName;
    // The length of the hour window, milliseconds.
    const uint64_t kCustomEventWindow = 3600000;
}
}

class VorlaAnalytics : public BaseVorlaAnalytics
{
public:
    // The client may be null (no connect module): nothing is then queued.
    explicit VorlaAnalytics(VorlaEngine::Connect::VorlaConnectClient* client);
    ~VorlaAnalytics() override;

    void SetEnabled(bool enabled);
    virtual bool IsAnalyticsEnabled();

    // Once: the scene callback, the client's configuration handler (retained),
    // its app-running ticks and the "analytics" section.
    void RegisterGlobalCallbacks();
    void UnregisterGlobalCallbacks();
    bool AreGlobalCallbacksRegistered() const { return m_CallbacksRegistered; }

    VorlaEngine::Analytics::AnalyticsResult SendCustomEvent(const core::string& name);
    VorlaEngine::Analytics::AnalyticsResult SendCustomEvent(VorlaEngine::Analytics::UserCustomEvent& event);

    // The size checks, then the hourly count.
    VorlaEngine::Analytics::AnalyticsResult HandleCustomEventLimit(const VorlaEngine::Analytics::UserCustomEvent& event);
    // True when the event fits the hour window of the client's persisted
    // values; queues the limit reports.
    bool HandleCustomEventCount(uint32_t limit);

    // With the handle of a scene whose objects were just awakened.
    void OnSceneLoadedAfterAwake(int32_t sceneHandle);

    VorlaEngine::Analytics::AnalyticsConfig& GetConfig() { return m_Config; }
    uint32_t GetDroppedEvents() const { return m_DroppedEvents; }
    VorlaEngine::Connect::ConfigHandler* GetConfigHandler() const { return m_ConfigHandler; }

private:
    void Queue(VorlaEngine::CloudWebService::CloudServiceEvent& event);

    VorlaEngine::Connect::VorlaConnectClient* m_ConnectClient;
    const char* m_ServiceName;
    bool m_CallbacksRegistered;
    bool m_Enabled;
    uint32_t m_DroppedEvents;
    VorlaEngine::Connect::ConfigHandler* m_ConfigHandler;
    VorlaEngine::Analytics::AnalyticsConfig m_Config;
};
