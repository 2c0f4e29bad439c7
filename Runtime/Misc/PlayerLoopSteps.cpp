#include "Runtime/Misc/PlayerLoopSteps.h"

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/GameCode/BehaviourManager.h"
#include "Runtime/Jobs/BackgroundJobQueue.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/DelayedCallManager.h"
#include "Runtime/Misc/EndOfFrameCallbacks.h"
#include "Runtime/Misc/PlayerEngineHooks.h"
#include "Runtime/Misc/PlayerGfxDevice.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/PlayerRender.h"
#include "Runtime/Misc/ShellServicesPlayerLoopSteps.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/PreloadManager/PreloadManager.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/Utilities/Argv.h"

namespace
{
const int kNetworkManagerSlot = 13;
const int kMasterServerInterfaceSlot = 14;
const int kTemporaryRenderBufferFrames = 15;

const PlayerEngineHooks& Hooks()
{
    return GetPlayerEngineHooks();
}

template<class F, class... Args>
void CallIfSet(F f, Args... args)
{
    if (f != nullptr)
        f(args...);
}

void RunDelayedCalls(int mask)
{
    if (DelayedCallManager* manager = GetDelayedCallManagerPtr())
        manager->Update(mask);
}

bool PresentModeIs(PlayerGfxDevice::PresentMode mode)
{
    return IsGfxDevice() && GetPlayerGfxDevice().GetPresentMode() == mode;
}

void PlayerUpdateTime()
{
    if (Hooks().camerasUseMotionVectors != nullptr && Hooks().camerasUseMotionVectors())
        CallIfSet(Hooks().advanceMotionVectorFrame);
    if (TimeManager* time = GetTimeManagerPtr())
        time->Update();
}

void AsyncUploadTimeSlicedUpdate() { CallIfSet(Hooks().asyncUploadTimeSlicedUpdate); }
void ExecuteMainThreadJobs()
{
    if (BackgroundJobQueueCreated())
        GetBackgroundJobQueue().ExecuteMainThreadJobs();
}

void PresentBeforeUpdate()
{
    if (!IsBatchmode() && PresentModeIs(PlayerGfxDevice::kPresentBeforeUpdate) && GetHasFrameToPresent())
        PresentAndSync();
}

void ResetFrameStatsAfterPresent()
{
    if (PresentModeIs(PlayerGfxDevice::kPresentBeforeUpdate))
        GetPlayerGfxDevice().ResetFrameStats();
}

void UpdatePreloading() { GetPreloadManager().UpdatePreloading(); }

void RendererNotifyInvisible()
{
    if (NeedToPerformRendering())
        CallIfSet(Hooks().rendererNotifyInvisible);
}

void ScriptRunDelayedStartupFrame()
{
    CallIfSet(Hooks().releaseFinalizedScriptRecords);
    RunDelayedCalls(DelayedCallManager::kDelayedStartupFrame);
}

void ScriptRunBehaviourFixedUpdate()
{
    if (IsWorldPlayingThisFrame())
        GetFixedBehaviourManager().Update();
}

void ScriptRunDelayedFixedFrameRate()
{
    if (IsWorldPlayingThisFrame())
        RunDelayedCalls(DelayedCallManager::kDelayedFixedStep);
}

void ScriptRunDelayedTasks() { CallIfSet(Hooks().executeSynchronizationTasks); }

void SendMouseEvents()
{
    const BuildSettings* settings = GetBuildSettingsPtr();
    if (IsWorldPlayingThisFrame() && settings != nullptr && settings->usesOnMouseEvents)
        CallIfSet(Hooks().sendMouseEvents, 1);
}

void ScriptRunBehaviourUpdate() { GetBehaviourManager().Update(); }
void ScriptRunDelayedDynamicFrameRate() { RunDelayedCalls(DelayedCallManager::kDelayedFrame); }

void UpdateNetworkManager()
{
    if (IsWorldPlayingThisFrame() && GetManagerPtrFromContext(kNetworkManagerSlot) != nullptr)
        CallIfSet(Hooks().networkUpdate, kNetworkManagerSlot);
}

void UpdateMasterServerInterface()
{
    if (IsWorldPlayingThisFrame() && GetManagerPtrFromContext(kMasterServerInterfaceSlot) != nullptr)
        CallIfSet(Hooks().networkUpdate, kMasterServerInterfaceSlot);
}

void ScriptRunBehaviourLateUpdate() { GetLateBehaviourManager().Update(); }
void UpdateSubstance() { CallIfSet(Hooks().updateSubstance); }

void UpdateCustomRenderTextures()
{
    if (NeedToPerformRendering() && IsGfxDevice() && GetPlayerGfxDevice().IsValidState())
        CallIfSet(Hooks().updateCustomRenderTextures);
}

void UpdateAllRenderers() { CallIfSet(Hooks().updateAllRenderers); }

void PlayerEmitCanvasGeometry()
{
    CallIfSet(gPlayerLoopCallbacks.UIEvents.CanvasManagerEmitOffScreenGeometry);
    CallIfSet(gPlayerLoopCallbacks.UIEvents.CanvasmanagerEmitOnScreenGeometry);
}

void FinishFrameRendering()
{
    if (NeedToPerformRendering() && !IsBatchmode())
        PlayerRender(false);
}

void BatchModeUpdate()
{
    if (NeedToPerformRendering() && IsBatchmode())
        CallIfSet(Hooks().batchModeUpdate);
}

void PlayerSendFrameCompleteStep()
{
    if (NeedToPerformRendering())
        PlayerSendFrameComplete(true);
}

void PresentAfterDrawStep()
{
    if (!NeedToPerformRendering() || IsBatchmode() || !IsGfxDevice())
        return;
    PlayerGfxDevice& device = GetPlayerGfxDevice();
    const PlayerGfxDevice::PresentMode mode = device.GetPresentMode();
    if (device.IsInsideFrame())
        device.EndFrame();
    PresentAfterDraw(mode);
}

void ClearImmediateRenderers() { CallIfSet(Hooks().clearImmediateRenderers); }

void TriggerEndOfFrameCallbacks() { EndOfFrameCallbacks::DequeAll(); }
void ShaderHandleErrors() { CallIfSet(Hooks().shaderHandleErrors); }

void MemoryFrameMaintenance() { MemoryManager::FrameMaintenance(false); }

void ProfilerEndFrame()
{
    if (PresentModeIs(PlayerGfxDevice::kPresentAfterDraw))
        GetPlayerGfxDevice().ResetFrameStats();
}

void OnBeforeRenderCallback() { CallIfSet(Hooks().invokeOnBeforeRender); }

// Rect transforms moved through the plain transform interface get their
// anchored positions derived again.
void UpdateRectTransform() { UI::RectTransform::UpdateIfTransformDispatchIsDirty(); }
} // namespace

void PlayerSendFrameStarted()
{
    CallIfSet(gPlayerLoopCallbacks.FrameEvents.OnBeforeRenderCallback);
}

void PlayerSendFrameComplete(bool)
{
    RunDelayedCalls(DelayedCallManager::kDelayedEndOfFrame);
}

void PlayerUpdateCanvases()
{
    CallIfSet(gPlayerLoopCallbacks.UIEvents.AlignCanvasRectTransformWithCamera);
    CallIfSet(gPlayerLoopCallbacks.UIEvents.WillRenderCanvases);
}

void PlayerCleanupCachedData()
{
    CallIfSet(Hooks().releaseTemporaryRenderBuffers, kTemporaryRenderBufferFrames);
    CallIfSet(gPlayerLoopCallbacks.CleanUp.TextRenderingGarbageCollect);
}

#define VORLA_PLAYER_LOOP_STEPS(X) \
    X(Initialization, PlayerUpdateTime, PlayerUpdateTime) \
    X(Initialization, AsyncUploadTimeSlicedUpdate, AsyncUploadTimeSlicedUpdate) \
    X(EarlyUpdate, ExecuteMainThreadJobs, ExecuteMainThreadJobs) \
    X(EarlyUpdate, PresentBeforeUpdate, PresentBeforeUpdate) \
    X(EarlyUpdate, ResetFrameStatsAfterPresent, ResetFrameStatsAfterPresent) \
    X(EarlyUpdate, UpdatePreloading, UpdatePreloading) \
    X(EarlyUpdate, RendererNotifyInvisible, RendererNotifyInvisible) \
    X(EarlyUpdate, PlayerCleanupCachedData, PlayerCleanupCachedData) \
    X(EarlyUpdate, ScriptRunDelayedStartupFrame, ScriptRunDelayedStartupFrame) \
    X(FixedUpdate, ScriptRunBehaviourFixedUpdate, ScriptRunBehaviourFixedUpdate) \
    X(FixedUpdate, ScriptRunDelayedFixedFrameRate, ScriptRunDelayedFixedFrameRate) \
    X(FixedUpdate, ScriptRunDelayedTasks, ScriptRunDelayedTasks) \
    X(PreUpdate, SendMouseEvents, SendMouseEvents) \
    X(Update, ScriptRunBehaviourUpdate, ScriptRunBehaviourUpdate) \
    X(Update, ScriptRunDelayedDynamicFrameRate, ScriptRunDelayedDynamicFrameRate) \
    X(PreLateUpdate, UpdateNetworkManager, UpdateNetworkManager) \
    X(PreLateUpdate, UpdateMasterServerInterface, UpdateMasterServerInterface) \
    X(PreLateUpdate, ScriptRunBehaviourLateUpdate, ScriptRunBehaviourLateUpdate) \
    X(PostLateUpdate, PlayerSendFrameStarted, PlayerSendFrameStarted) \
    X(PostLateUpdate, UpdateRectTransform, UpdateRectTransform) \
    X(PostLateUpdate, ScriptRunDelayedDynamicFrameRate, ScriptRunDelayedDynamicFrameRate) \
    X(PostLateUpdate, PlayerUpdateCanvases, PlayerUpdateCanvases) \
    X(PostLateUpdate, UpdateSubstance, UpdateSubstance) \
    X(PostLateUpdate, UpdateCustomRenderTextures, UpdateCustomRenderTextures) \
    X(PostLateUpdate, UpdateAllRenderers, UpdateAllRenderers) \
    X(PostLateUpdate, PlayerEmitCanvasGeometry, PlayerEmitCanvasGeometry) \
    X(PostLateUpdate, FinishFrameRendering, FinishFrameRendering) \
    X(PostLateUpdate, BatchModeUpdate, BatchModeUpdate) \
    X(PostLateUpdate, PlayerSendFrameComplete, PlayerSendFrameCompleteStep) \
    X(PostLateUpdate, PresentAfterDraw, PresentAfterDrawStep) \
    X(PostLateUpdate, ClearImmediateRenderers, ClearImmediateRenderers) \
    X(PostLateUpdate, TriggerEndOfFrameCallbacks, TriggerEndOfFrameCallbacks) \
    X(PostLateUpdate, ShaderHandleErrors, ShaderHandleErrors) \
    X(PostLateUpdate, MemoryFrameMaintenance, MemoryFrameMaintenance) \
    X(PostLateUpdate, ProfilerEndFrame, ProfilerEndFrame) \
    X(FrameEvents, OnBeforeRenderCallback, OnBeforeRenderCallback)

#define VORLA_REGISTER_STEP(group, slot, function) gPlayerLoopCallbacks.group.slot = &function;
#define VORLA_CLEAR_STEP(group, slot, function) gPlayerLoopCallbacks.group.slot = nullptr;

// Input, platform events, the cursor, resolution and GUI events are the
// shell services' own steps.
void InitPlayerLoopCallbacks()
{
    VORLA_PLAYER_LOOP_STEPS(VORLA_REGISTER_STEP)
    RegisterShellServicesPlayerLoopSteps();
}

void CleanupPlayerLoopCallbacks()
{
    VORLA_PLAYER_LOOP_STEPS(VORLA_CLEAR_STEP)
    UnregisterShellServicesPlayerLoopSteps();
}
