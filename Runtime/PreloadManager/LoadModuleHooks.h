#pragma once
// What scene loading asks of modules later work builds: the procedural
// textures and realtime global illumination with the lightmap settings. Each module installs its members at its start-up; a null member is
// skipped, a null query answers as if the module were absent. Members are
// called from the thread named beside them.

#include <cstdint>

class AwakeFromLoadQueue;
class Object;

struct LoadModuleHooks
{
    // Preload thread, as a scene load starts: the procedural textures' loading counter.
    void (*incrementProceduralLoadingCount)();
    // Main thread: true while the procedural textures still generate.
    bool (*isProceduralProcessing)();
    // Main thread, after a synchronous resource load: blocks until the procedural textures are idle.
    void (*waitForProceduralTextures)();
    // Preload thread: realtime GI is told that loading begins.
    void (*beginGILoading)();
    // Preload thread, after the scene's objects are read: when realtime
    // lightmaps are enabled, all materials are updated and an environment
    // update is scheduled.
    void (*updateGIMaterials)();
    // Main thread: the time-sliced load of the scene's lightmap settings;
    // true once it is complete.
    bool (*loadLightmapSettingsTimeSliced)(int budgetMilliseconds, int32_t sceneHandle, Object& lightmapSettings,
                                           int loadingMode);
    // Main thread, after the scene's objects woke.
    void (*postLoadLightmapSettings)(int32_t sceneHandle, AwakeFromLoadQueue& queue, int loadingMode);
};
void SetLoadModuleHooks(const LoadModuleHooks& hooks);
const LoadModuleHooks& GetLoadModuleHooks();
