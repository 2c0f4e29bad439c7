#pragma once
// The realtime-GI module interface, registered with SetIEnlighten
// (ModuleInterfaces.h) by the GI runtime when it starts; GetIEnlighten
// answers null while no runtime is registered, and callers then skip GI.
// Main thread.

#include "Runtime/Core/String.h"

class LightmapSettings;
class Renderer;
struct ColorRGBAf;
struct GlobalIlluminationStats;

class IEnlighten
{
public:
    virtual ~IEnlighten() {}

    // The renderer's emission colour changed (sRGB); false when it has no GI system.
    virtual bool FastUpdateEmissive(Renderer* renderer, const ColorRGBAf& color) = 0;
    virtual bool ScheduleMaterialUpdate(int rendererInstanceID) = 0;
    // After a scene load; loadingMode is a RuntimeSceneManager::LoadingMode,
    // kept as an int so that this header stays below the scene manager.
    virtual void SyncRuntimeData(int sceneHandle, int loadingMode) = 0;
    // After a scene unload (additive false, empty folder) or a data change.
    virtual void SyncRuntimeData(int sceneHandle, bool additive, const core::string& dataFolder) = 0;
    // Once per integration frame of an asynchronous load; true when done.
    virtual bool LoadDataTimeSliced(int budgetMs, int sceneHandle, LightmapSettings* settings, int loadingMode) = 0;
    virtual void UpdateAllMaterials() = 0;
    virtual void ScheduleEnvironmentUpdate() = 0;
    // On the loading thread, when an asynchronous load performs its loading step.
    virtual void BeginLoading() = 0;
    virtual void GetProfilerStats(GlobalIlluminationStats& stats) = 0;
};
