#pragma once
// The process-wide engine event arrays. The code that raises an event invokes
// its array; code that reacts registers on it. Arrays whose events carry
// arguments get them from the code that raises them; until then they take none.

#include "Runtime/Core/Callbacks/CallbackArray.h"
#include "Runtime/Logging/LogAssert.h"

// The unused-asset collection's marking state (player library).
struct GarbageCollectorThreadState;
// A camera rendered on demand (cameras).
class Camera;
// Device events sent to native plug-ins (plug-in interface).
enum GfxDeviceEventType : int;
// A root game object added to a scene (scene manager).
class GameObject;
// The objects of a loaded scene waiting for their awake calls (serialization).
class AwakeFromLoadQueue;

struct GlobalCallbacks
{
    CallbackArray sceneLoadStartedOnMainThread;          // 0
    CallbackArray didReloadScriptDomain;                 // 1
    CallbackArray sceneUnloading;                        // 2
    CallbackArray didDestroyWorld;                       // 3
    CallbackArray preloadThreadWokeUp;                   // 4
    // (scene handle, awake queue, loading mode), raised by the scene load operation
    CallbackArray3<int32_t, AwakeFromLoadQueue*, int> sceneLoadedBeforeAwake; // 5
    CallbackArray3<int32_t, AwakeFromLoadQueue*, int> sceneLoadedAfterAwake;  // 6
    CallbackArray1<GameObject&> rootTransformAddedToScene; // 7 (the root's game object)
    CallbackArray1<GarbageCollectorThreadState&> garbageCollectSharedAssetsMarkRoots; // 8
    CallbackArray scriptCacheCreated;                    // 9
    CallbackArray cleanupAfterLoad;                      // 10
    CallbackArray reserved11;                            // 11
    CallbackArray initializedPreloadedPlugins;           // 12
    CallbackArray graphicsDeviceInitialized;             // 13
    CallbackArray initializedEngineGraphics;             // 14
    CallbackArray playerGraphicsInitialized;             // 15
    CallbackArray graphicsCapsFinalized;                 // 16
    CallbackArray reflectionProbeEvent;                  // 17
    CallbackArray shutdownBeforeCleanupAllObjects;       // 18
    CallbackArray cleanupAllObjects;                     // 19
    CallbackArray shutdownAfterCleanupAllObjects;        // 20
    CallbackArray guiStateEvent;                         // 21
    CallbackArray reserved22;                            // 22
    CallbackArray beforeScriptDomainReload;              // 23
    CallbackArray scriptingManagerLoaded;                // 24
    CallbackArray animatorEvent;                         // 25
    CallbackArray assembliesLoaded;                      // 26
    CallbackArray audioConfigurationChanged;             // 27
    // (state, session identifier, elapsed milliseconds), raised by the player session service
    CallbackArray3<uint32_t, uint64_t, uint64_t> playerSessionStateChanged; // 28
    CallbackArray1<bool> playerPauseChanged;             // 29 (paused)
    CallbackArray1<bool> applicationSuspendStateChanged; // 30 (suspending)
    CallbackArray lowMemory;                             // 31
    CallbackArray playerQuit;                            // 32
    CallbackArray reserved33;                            // 33
    CallbackArray enterPlayModePreStart;                 // 34
    CallbackArray reserved35;                            // 35
    CallbackArray exitPlayModeBeforeAwakeInEditMode;     // 36
    CallbackArray exitPlayModeAfterOnEnableInEditMode;   // 37
    CallbackArray playerLoadFirstScenePreAwake;          // 38
    CallbackArray beforeCameraRender;                    // 39
    CallbackArray1<Camera*> cameraRenderOutsideRenderLoop; // 40 (the camera)
    CallbackArray sceneCullingBegin;                     // 41
    // One per renderer type; the type's low 6 bits select the array.
    enum { kRendererTypeCount = 12 };
    CallbackArray rendererCullCallbacks[kRendererTypeCount]; // 42-53
    // (record, log type, whether the calling thread is the main thread)
    CallbackArray3<const DebugStringToFileData&, LogType, bool> logMessage; // 54
    CallbackArray activeSceneChanged;                    // 55
    CallbackArray scenesMerged;                          // 56
    CallbackArray addCustomLightsDuringCulling;          // 57
    CallbackArray lightProbesChanged;                    // 58
    CallbackArray sceneLoadTimingReport;                 // 59
    PluginCallbackArray1<GfxDeviceEventType> pluginGfxDeviceEvent; // 60

    static GlobalCallbacks& Get();
};
