#include "Runtime/Misc/PlayerLoop.h"

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Threads/Thread.h"

PlayerLoopCallbacks gPlayerLoopCallbacks;

namespace
{
bool s_InsidePlayerLoop = false;
bool s_IsWorldPlayingThisFrame = true;
bool s_NeedToPerformRendering = true;
int s_TargetFrameRate = -1;
bool s_HasFrameToPresent = true;
bool s_IsFirstFrame = true;

bool DefaultIsWorldPlaying() { return IsWorldPlaying(); }
bool DefaultStepFixedTime()
{
    TimeManager* time = GetTimeManagerPtr();
    return time != nullptr && time->StepFixedTime();
}
int DefaultGetVSyncCount()
{
    const QualitySettings* quality = GetQualitySettingsPtr();
    if (quality == nullptr || quality->GetQualitySettings().empty())
        return -1;
    return quality->GetCurrent().vSyncCount;
}
int DefaultGetScreenRefreshRate()
{
    ScreenManager* screen = GetScreenManagerPtr();
    return screen != nullptr ? screen->GetCurrentResolution().refreshRate : 0;
}

PlayerLoopServices s_Services = {&DefaultIsWorldPlaying, &DefaultStepFixedTime, &DefaultGetVSyncCount,
                                 &DefaultGetScreenRefreshRate};

// Clears the inside flag however the pass ends.
struct InsidePlayerLoopScope
{
    InsidePlayerLoopScope() { s_InsidePlayerLoop = true; }
    ~InsidePlayerLoopScope() { s_InsidePlayerLoop = false; }
};

// Each slot is read right before its call, so a step that fills a later slot
// takes effect in the same pass.
#define VORLA_PLAYER_LOOP_CALL_SLOT(name) \
    if (group.name != nullptr) \
        group.name();

void RunInitialization()
{
    PlayerLoopCallbacks::InitializationGroup& group = gPlayerLoopCallbacks.Initialization;
    VORLA_PLAYER_LOOP_INITIALIZATION(VORLA_PLAYER_LOOP_CALL_SLOT)
}

void RunEarlyUpdate()
{
    PlayerLoopCallbacks::EarlyUpdateGroup& group = gPlayerLoopCallbacks.EarlyUpdate;
    VORLA_PLAYER_LOOP_EARLY_UPDATE(VORLA_PLAYER_LOOP_CALL_SLOT)
}

void RunFixedUpdate()
{
    PlayerLoopCallbacks::FixedUpdateGroup& group = gPlayerLoopCallbacks.FixedUpdate;
    VORLA_PLAYER_LOOP_FIXED_UPDATE(VORLA_PLAYER_LOOP_CALL_SLOT)
}

void RunPreUpdate()
{
    PlayerLoopCallbacks::PreUpdateGroup& group = gPlayerLoopCallbacks.PreUpdate;
    VORLA_PLAYER_LOOP_PRE_UPDATE(VORLA_PLAYER_LOOP_CALL_SLOT)
}

void RunUpdate()
{
    PlayerLoopCallbacks::UpdateGroup& group = gPlayerLoopCallbacks.Update;
    VORLA_PLAYER_LOOP_UPDATE(VORLA_PLAYER_LOOP_CALL_SLOT)
}

void RunPreLateUpdate()
{
    PlayerLoopCallbacks::PreLateUpdateGroup& group = gPlayerLoopCallbacks.PreLateUpdate;
    VORLA_PLAYER_LOOP_PRE_LATE_UPDATE(VORLA_PLAYER_LOOP_CALL_SLOT)
}

void RunPostLateUpdate()
{
    PlayerLoopCallbacks::PostLateUpdateGroup& group = gPlayerLoopCallbacks.PostLateUpdate;
    VORLA_PLAYER_LOOP_POST_LATE_UPDATE(VORLA_PLAYER_LOOP_CALL_SLOT)
}

#undef VORLA_PLAYER_LOOP_CALL_SLOT
} // namespace

void PlayerLoop()
{
    if (s_InsidePlayerLoop)
    {
        DebugStringToFile("An abnormal situation has occurred: the PlayerLoop internal function has been called "
                          "recursively. Please contact Customer Support with a sample project so that we can "
                          "reproduce the problem and troubleshoot it.",
                          0, "", 47, kLogMessageFlagError);
        return;
    }

    InsidePlayerLoopScope inside;
    s_IsWorldPlayingThisFrame = s_Services.isWorldPlaying();

    RunInitialization();
    RunEarlyUpdate();
    // No counter here: the time manager decides how many fixed steps are due.
    while (s_Services.stepFixedTime())
        RunFixedUpdate();
    RunPreUpdate();
    RunUpdate();
    RunPreLateUpdate();
    RunPostLateUpdate();
}

bool IsWorldPlayingThisFrame()
{
    return s_IsWorldPlayingThisFrame;
}

bool NeedToPerformRendering()
{
    return s_NeedToPerformRendering;
}

void SetNeedToPerformRendering(bool needToPerformRendering)
{
    s_NeedToPerformRendering = needToPerformRendering;
}

void SceneLoadingLoop()
{
    Thread::Sleep(0.01);
}

int GetTargetFrameRate()
{
    return s_TargetFrameRate;
}

void SetTargetFrameRate(int rate)
{
    s_TargetFrameRate = rate;
}

float GetActualTargetFrameRate()
{
    float rate = static_cast<float>(s_TargetFrameRate);
    const int vSyncCount = s_Services.getVSyncCount();
    if (vSyncCount >= 1)
    {
        int refreshRate = s_Services.getScreenRefreshRate();
        if (refreshRate <= 0)
            refreshRate = 60;
        rate = static_cast<float>(refreshRate) / static_cast<float>(vSyncCount);
    }
    if (rate <= 0.0f)
        return -1.0f;
    return rate < 1000.0f ? rate : 1000.0f;
}

void SetPlayerLoopServices(const PlayerLoopServices& services)
{
    s_Services.isWorldPlaying = services.isWorldPlaying ? services.isWorldPlaying : &DefaultIsWorldPlaying;
    s_Services.stepFixedTime = services.stepFixedTime ? services.stepFixedTime : &DefaultStepFixedTime;
    s_Services.getVSyncCount = services.getVSyncCount ? services.getVSyncCount : &DefaultGetVSyncCount;
    s_Services.getScreenRefreshRate =
        services.getScreenRefreshRate ? services.getScreenRefreshRate : &DefaultGetScreenRefreshRate;
}

const PlayerLoopServices& GetPlayerLoopServices()
{
    return s_Services;
}

bool GetHasFrameToPresent()
{
    return s_HasFrameToPresent;
}

void SetHasFrameToPresent(bool hasFrame)
{
    s_HasFrameToPresent = hasFrame;
}

bool GetIsFirstFrame()
{
    return s_IsFirstFrame;
}

void SetIsFirstFrame(bool isFirstFrame)
{
    s_IsFirstFrame = isFirstFrame;
}
