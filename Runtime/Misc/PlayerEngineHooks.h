#pragma once
// What the player's frame, pause and quit paths ask of the subsystems above
// it: the scripting bridge, rendering (cameras, renderers, textures,
// shaders, splash screen), the playables director and the legacy
// network managers. Each owner installs its members at its start-up; a null
// member is skipped and a null query answers false. Main thread only.

struct PlayerEngineHooks
{
    // Scripting bridge: each invokes its script method without arguments
    // unless noted, ignoring any exception.
    bool (*scriptManagerExists)();
    void (*callLowMemory)();                 // VorlaEngine.Application.CallLowMemory
    void (*executeSynchronizationTasks)();   // VorlaEngine.VorlaSynchronizationContext.ExecuteTasks
    void (*sendMouseEvents)(int argument);   // VorlaEngine.SendMouseEvents.DoSendMouseEvents
    void (*invokeOnBeforeRender)();          // VorlaEngine.Application.InvokeOnBeforeRender

    // Rendering.
    bool (*camerasUseMotionVectors)();
    // The renderer update manager's frame counter and the previous frame's matrices.
    void (*advanceMotionVectorFrame)();
    void (*asyncUploadTimeSlicedUpdate)();
    void (*rendererNotifyInvisible)();
    void (*releaseTemporaryRenderBuffers)(int unusedFrames);
    void (*updateSubstance)();
    void (*updateCustomRenderTextures)();
    void (*updateAllRenderers)();
    void (*batchModeUpdate)();
    void (*clearImmediateRenderers)();
    void (*shaderHandleErrors)();
    void (*renderOffscreenCameras)();
    void (*renderDisplayCameras)(int display);
    // Draws the splash screen when it is showing.
    void (*drawSplashFrame)();

    // Playables director.
    void (*directorSetPause)(bool paused);

    // Legacy network manager and master-server interface (manager-context slots 13 and 14).
    void (*networkUpdate)(int slot);
    void (*networkOnApplicationQuit)(int slot);

    // Scripting bridge: a full collection of the managed heap after a scene load.
    void (*garbageCollectManagedHeap)();
    // Scripting bridge: releases, on the main thread, the native records whose
    // script objects the finalizer thread collected; first in each frame's
    // start-up pass of delayed calls.
    void (*releaseFinalizedScriptRecords)();
};

void SetPlayerEngineHooks(const PlayerEngineHooks& hooks);
// Members may be null.
const PlayerEngineHooks& GetPlayerEngineHooks();
