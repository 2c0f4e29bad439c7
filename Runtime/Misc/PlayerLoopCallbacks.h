#pragma once
// The player-loop phase table: one optional step function per named slot.
// A subsystem registers a step by storing its function into the slot
// (gPlayerLoopCallbacks.EarlyUpdate.UpdatePreloading = &Forward) during its
// initialisation and stores null again in its clean-up. Main thread only.

typedef void (*PlayerLoopStep)();
typedef void (*PlayerLoopDisplayStep)(int displayIndex);

// The slots of each group in call order. PlayerLoop walks these lists, so a
// slot's position here is its position in the frame.
#define VORLA_PLAYER_LOOP_INITIALIZATION(X) \
    X(PlayerUpdateTime) \
    X(AsyncUploadTimeSlicedUpdate)

#define VORLA_PLAYER_LOOP_EARLY_UPDATE(X) \
    X(VorlaConnectClientUpdate) \
    X(CloudWebServicesUpdate) \
    X(VorlaWebRequestUpdate) \
    X(ExecuteMainThreadJobs) \
    X(ProcessMouseInWindow) \
    X(PresentBeforeUpdate) \
    X(ResetFrameStatsAfterPresent) \
    X(UpdatePreloading) \
    X(RendererNotifyInvisible) \
    X(PlayerCleanupCachedData) \
    X(UpdateCanvasRectTransform) \
    X(UpdateInputManager) \
    X(ScriptRunDelayedStartupFrame) \
    X(DeliverIosPlatformEvents) \
    X(DirectorSampleTime) \
    X(PhysicsResetInterpolatedTransformPosition) \
    X(SpriteAtlasManagerUpdate) \
    X(PerformanceAnalyticsUpdate)

#define VORLA_PLAYER_LOOP_FIXED_UPDATE(X) \
    X(DirectorFixedSampleTime) \
    X(AudioFixedUpdate) \
    X(ScriptRunBehaviourFixedUpdate) \
    X(DirectorFixedUpdate) \
    X(PhysicsFixedUpdate) \
    X(DirectorFixedUpdatePostPhysics) \
    X(ScriptRunDelayedFixedFrameRate) \
    X(ScriptRunDelayedTasks)

#define VORLA_PLAYER_LOOP_PRE_UPDATE(X) \
    X(PhysicsUpdate) \
    X(CheckTexFieldInput) \
    X(IMGUISendQueuedEvents) \
    X(SendMouseEvents) \
    X(WindUpdate)

#define VORLA_PLAYER_LOOP_UPDATE(X) \
    X(ScriptRunBehaviourUpdate) \
    X(ScriptRunDelayedDynamicFrameRate) \
    X(DirectorUpdate)

#define VORLA_PLAYER_LOOP_PRE_LATE_UPDATE(X) \
    X(DirectorUpdateAnimationBegin) \
    X(DirectorUpdateAnimationEnd) \
    X(DirectorDeferredEvaluate) \
    X(UpdateNetworkManager) \
    X(UpdateMasterServerInterface) \
    X(WexaTransportUpdate) \
    X(EndGraphicsJobsLate) \
    X(ScriptRunBehaviourLateUpdate)

#define VORLA_PLAYER_LOOP_POST_LATE_UPDATE(X) \
    X(PlayerSendFrameStarted) \
    X(UpdateRectTransform) \
    X(DirectorLateUpdate) \
    X(ScriptRunDelayedDynamicFrameRate) \
    X(UpdateCanvasRectTransform) \
    X(PlayerUpdateCanvases) \
    X(UpdateAudio) \
    X(UpdateSubstance) \
    X(UpdateCustomRenderTextures) \
    X(UpdateAllRenderers) \
    X(EnlightenRuntimeUpdate) \
    X(ProcessWebSendMessages) \
    X(SortingGroupsUpdate) \
    X(UpdateVideoTextures) \
    X(DirectorRenderImage) \
    X(PlayerEmitCanvasGeometry) \
    X(FinishFrameRendering) \
    X(BatchModeUpdate) \
    X(PlayerSendFrameComplete) \
    X(PresentAfterDraw) \
    X(ClearImmediateRenderers) \
    X(UpdateResolution) \
    X(InputEndFrame) \
    X(TriggerEndOfFrameCallbacks) \
    X(GUIClearEvents) \
    X(ShaderHandleErrors) \
    X(ResetInputAxis) \
    X(MemoryFrameMaintenance) \
    X(ExecuteGameCenterCallbacks) \
    X(ProfilerEndFrame)

#define VORLA_PLAYER_LOOP_DECLARE_SLOT(name) PlayerLoopStep name;

struct PlayerLoopCallbacks
{
    struct InitializationGroup { VORLA_PLAYER_LOOP_INITIALIZATION(VORLA_PLAYER_LOOP_DECLARE_SLOT) } Initialization;
    struct EarlyUpdateGroup { VORLA_PLAYER_LOOP_EARLY_UPDATE(VORLA_PLAYER_LOOP_DECLARE_SLOT) } EarlyUpdate;
    struct FixedUpdateGroup { VORLA_PLAYER_LOOP_FIXED_UPDATE(VORLA_PLAYER_LOOP_DECLARE_SLOT) } FixedUpdate;
    struct PreUpdateGroup { VORLA_PLAYER_LOOP_PRE_UPDATE(VORLA_PLAYER_LOOP_DECLARE_SLOT) } PreUpdate;
    struct UpdateGroup { VORLA_PLAYER_LOOP_UPDATE(VORLA_PLAYER_LOOP_DECLARE_SLOT) } Update;
    struct PreLateUpdateGroup { VORLA_PLAYER_LOOP_PRE_LATE_UPDATE(VORLA_PLAYER_LOOP_DECLARE_SLOT) } PreLateUpdate;
    struct PostLateUpdateGroup { VORLA_PLAYER_LOOP_POST_LATE_UPDATE(VORLA_PLAYER_LOOP_DECLARE_SLOT) } PostLateUpdate;

    // Groups PlayerLoop does not walk: their callers are individual steps
    // and frame rendering.
    struct UIEventsGroup
    {
        PlayerLoopStep AlignCanvasRectTransformWithCamera;
        PlayerLoopStep WillRenderCanvases;
        PlayerLoopStep CanvasManagerEmitOffScreenGeometry;
        PlayerLoopStep CanvasmanagerEmitOnScreenGeometry;
        PlayerLoopDisplayStep CanvasManagerRenderOverlays;
        PlayerLoopDisplayStep IMGUIRenderOverlays;
    } UIEvents;
    struct FrameEventsGroup { PlayerLoopStep OnBeforeRenderCallback; } FrameEvents;
    struct CleanUpGroup { PlayerLoopStep TextRenderingGarbageCollect; } CleanUp;
};

// Zero-filled at static initialisation, before any module initialises.
extern PlayerLoopCallbacks gPlayerLoopCallbacks;
