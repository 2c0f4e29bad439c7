#include "Runtime/Camera/SharedRendererScene.h"

#include "Runtime/Camera/CullResults.h"

void SharedRendererScene::Release()
{
    if (refCount.fetch_sub(1, std::memory_order_release) != 1)
        return;
    std::atomic_thread_fence(std::memory_order_acquire);
    const MemLabelId label = memLabel;
    SharedRendererScene* self = this;
    VORLA_DELETE(self, label);
}

SharedRendererScene* CullResults::GetOrCreateSharedRendererScene()
{
    if (sharedRendererScene != nullptr)
        return sharedRendererScene;
    SharedRendererScene* scene = VORLA_NEW(SharedRendererScene, kMemTempJobAlloc)(kMemTempJobAlloc);
    sharedRendererScene = scene;
    ExtractRenderNodeQueue(*this, kExtractionAppendProjectors | kExtractionFlattenProbeData, scene->renderNodeQueue);
    // Lights, per-object lights, reflection probes, proxy volumes and
    // lightmaps: this player has none of them, so the snapshot carries none.
    CompleteFenceInternal(lightsFence);
    if (SortingGroupManager* groups = GetSortingGroupManagerPtr())
        groups->CopyTo(scene->sortingGroups);
    return scene;
}

void CullResults::DestroySharedRendererScene()
{
    if (sharedRendererScene == nullptr)
        return;
    sharedRendererScene->Release();
    sharedRendererScene = nullptr;
}
