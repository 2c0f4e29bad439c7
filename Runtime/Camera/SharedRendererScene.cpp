/*
 * Builds, on first request, the snapshot of a cull that render loops and jobs share, and ends its
 * life by reference count. CullResults keeps the first reference and returns the same pointer
 * until DestroySharedRendererScene drops it. Filling follows data dependencies: nodes and lights
 * are gathered before the per-object light lists that combine them, and probes are copied before
 * their visibility is marked.
 */
#include "Runtime/Camera/SharedRendererScene.h"

#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/LightProbeProxyVolumeManager.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Graphics/LightmapSettings.h"

namespace
{
// A probe of another scene is never visible; the others by their box
// against the camera's culling planes.
void MarkVisibleReflectionProbes(const SceneCullingParameters& parameters, ReflectionProbesContext& context)
{
    for (size_t i = 0; i < context.cubeInfos.size(); ++i)
    {
        ReflectionProbesContext::ReflectionProbeCubeInfo& info = context.cubeInfos[i];
        // The scene mask is tested first, so the plane test is skipped for probes of other scenes.
        // probeBounds is indexed in step with cubeInfos and needs an entry for each one.
        info.visible = (info.sceneCullMask & parameters.sceneMask) != 0 &&
                       IntersectAABBPlaneBounds(context.probeBounds[i], parameters.cullingPlanes,
                                                parameters.cullingPlaneCount);
    }
}
} // namespace

SharedRendererScene::~SharedRendererScene()
{
    // Jobs may still be using the node queue, so they are waited for before the members are torn
    // down.
    renderNodeQueue.SyncDependentJobs();
    if (lightmapData != nullptr)
        lightmapData->Release();
}

void SharedRendererScene::Release()
{
    if (refCount.fetch_sub(1, std::memory_order_release) != 1)
        return;
    std::atomic_thread_fence(std::memory_order_acquire);
    const MemLabelId label = memLabel;
    SharedRendererScene* self = this;
    VORLA_DELETE(self, label);
}

// The returned pointer carries no extra reference. A user that must outlive
// DestroySharedRendererScene has to call AddRef.
SharedRendererScene* CullResults::GetOrCreateSharedRendererScene()
{
    if (sharedRendererScene != nullptr)
        return sharedRendererScene;
    SharedRendererScene* scene = VORLA_NEW(SharedRendererScene, kMemTempJobAlloc)(kMemTempJobAlloc);
    sharedRendererScene = scene;
    ExtractRenderNodeQueue(*this, kExtractionAppendProjectors | kExtractionFlattenProbeData, scene->renderNodeQueue);
    // activeLights is read just below, so the work behind this fence must have finished first.
    CompleteFenceInternal(lightsFence);
    CopyActiveLights(activeLights, scene->lights);
    CullAllPerObjectLights(sceneCullParameters.renderPath, scene->renderNodeQueue, scene->lights,
                           scene->perObjectLights);
    if (const ReflectionProbes* probes = GetReflectionProbesPtr())
        scene->reflectionProbes.CopyFrom(probes->GetContext());
    // Marks the snapshot's own copy, so one camera's visibility does not reach the live probe
    // table.
    MarkVisibleReflectionProbes(sceneCullParameters, scene->reflectionProbes);
    if (const LightProbeProxyVolumeManager* volumes = GetLightProbeProxyVolumeManagerPtr())
        scene->lightProbeProxyVolumes.CopyFrom(volumes->GetContext());
    // The forward loops' ambient comes from here.
    scene->lightProbeContext.Init();
    // The reference acquired here is the one the snapshot's destructor releases.
    if (const LightmapSettings* lightmaps = GetLightmapSettingsPtr())
        scene->lightmapData = lightmaps->AcquireSharedData();
    if (SortingGroupManager* groups = GetSortingGroupManagerPtr())
        groups->CopyTo(scene->sortingGroups);
    return scene;
}

void CullResults::DestroySharedRendererScene()
{
    if (sharedRendererScene == nullptr)
        return;
    // Gives up only the cull's reference, so other holders keep the snapshot alive. Clearing the
    // pointer makes the next request build a new one.
    sharedRendererScene->Release();
    sharedRendererScene = nullptr;
}
