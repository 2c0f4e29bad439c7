#pragma once
// The immutable snapshot of one camera's cull that render loops and render
// jobs read: the extracted render nodes, the command-buffer queue, the
// active lights with each node's light list, the reflection probe table, the
// sorting groups, the light probe data and the lightmap record.
// Reference-counted from 1 (the cull's reference); the last holder destroys
// and frees it.

#include "Runtime/2D/Renderer/SortingGroup.h"
#include "Runtime/Camera/LightManager.h"
#include "Runtime/Camera/LightProbeProxyVolumeContext.h"
#include "Runtime/Camera/PerObjectLightCulling.h"
#include "Runtime/Camera/ReflectionProbes.h"
#include "Runtime/Camera/RenderLoops/LightProbeContext.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Containers/dynamic_array.h"

#include <atomic>

struct SharedLightmapSettingsData;

struct alignas(16) SharedRendererScene
{
    explicit SharedRendererScene(MemLabelId label)
        : memLabel(label), refCount(1), renderNodeQueue(label), commandBufferNodeQueue(label), reflectionProbes(label),
          lightProbeProxyVolumes(label), sortingGroups(label)
    {
    }
    ~SharedRendererScene();
    SharedRendererScene(const SharedRendererScene&) = delete;
    SharedRendererScene& operator=(const SharedRendererScene&) = delete;

    void AddRef() { refCount.fetch_add(1, std::memory_order_relaxed); }
    // Any thread; the last release destroys and frees the snapshot.
    void Release();

    MemLabelId memLabel;
    std::atomic<int32_t> refCount;
    RenderNodeQueue renderNodeQueue;
    RenderNodeQueue commandBufferNodeQueue;
    ActiveLights lights;
    PerObjectLightCullingOutput perObjectLights;
    // A copy of the live table with each probe's visibility for this camera.
    ReflectionProbesContext reflectionProbes;
    LightProbeProxyVolumeContext lightProbeProxyVolumes;
    dynamic_array<SortingGroupData> sortingGroups;
    LightProbeContext lightProbeContext;
    // One reference held; null when no lightmap settings are registered.
    SharedLightmapSettingsData* lightmapData = nullptr;
};
