#pragma once
// The global manager of performance reporting: it owns the frame-time
// measure, notes the start-up times from the engine's callbacks, and sends
// the worst stretch at each session pause, every scene load's timing and the
// start-up timing once, through the connect client. Main thread only.

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Core/String.h"
#include "Runtime/PerformanceReporting/PerformanceReportingConfig.h"
#include "Runtime/PerformanceReporting/PerformanceReportingRenderingInfo.h"

#include <cstdint>

class AwakeFromLoadQueue;
struct SceneLoadTiming;

namespace VorlaEngine
{
namespace Connect
{
    class ConfigHandler;
}
}

class PerformanceReportingManager : public GlobalGameManager
{
    VORLA_DECLARE_OBJECT(PerformanceReportingManager, GlobalGameManager)
    VORLA_DECLARE_SERIALIZE_OBJECT(PerformanceReportingManager)
public:
    // The minimum stretch of frame time between two copies of the histogram.
    static constexpr float kMinimumSpan = 1.0f;

    void RegisterGlobalCallbacks();
    void UnregisterGlobalCallbacks();
    bool AreGlobalCallbacksRegistered() const { return m_CallbacksRegistered; }

    // Once until closed: the scene-timing callback and the "performance" section.
    void InitPerformanceReporting();
    void ClosePerformanceReporting();
    bool IsInitialized() const { return m_Initialized; }

    void SetEnabled(bool enabled);
    bool IsEnabled() const { return m_Enabled; }

    // (state, session identifier, elapsed milliseconds) of the player session.
    void OnPlayerSessionStateChanged(uint32_t sessionState);
    // One frame of the engine's scaled delta time.
    void PlayerLoopHandler();
    void OnSceneTimingCallback(const SceneLoadTiming& timing, const core::string& sceneName);
    void OnSceneLoadedAfterAwake();

    VorlaEngine::Analytics::PerformanceReportingRenderingInfo& GetRenderingInfo() { return m_RenderingInfo; }
    VorlaEngine::Analytics::PerformanceReportingConfig& GetConfig() { return m_Config; }
    bool IsStartupSent() const { return m_StartupSent; }

    // Start-up times, seconds since start-up.
    double m_GraphicsTime = 0.0;
    double m_AssembliesTime = 0.0;
    double m_DomainTime = 0.0;
    double m_FirstSceneTime = 0.0;
    double m_SceneInitTime = 0.0;

private:
    void SendRenderingInfo();
    void SendStartupTime();

    bool m_Initialized = false;
    bool m_CallbacksRegistered = false;
    bool m_Enabled = false;
    bool m_StartupSent = false;
    VorlaEngine::Connect::ConfigHandler* m_ConfigHandler = nullptr;
    VorlaEngine::Analytics::PerformanceReportingConfig m_Config;
    VorlaEngine::Analytics::PerformanceReportingRenderingInfo m_RenderingInfo;
};

// The manager in slot 23; null when there is none or the slot holds another class.
PerformanceReportingManager* GetPerformanceReportingManagerPtr();

// Class 305 of module "Core".
void RegisterClass_PerformanceReportingManager();
// Has the player's start-up register the manager's class with the others.
void InstallPerformanceReportingClasses(void*);

template<class TransferFunction>
void PerformanceReportingManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}
