/*
 * Owns the memory of one camera cull from set-up to release. Init comes first and may create the
 * occlusion visibility; InitDynamic then sizes the remaining lists according to whether that
 * exists. The destructor waits for the jobs before it frees what they use.
 */
#include "Runtime/Camera/CullResults.h"

#include "Runtime/Camera/IUmbra.h"
#include "Runtime/Camera/SceneCulling.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"

CullResults::CullResults()
{
    for (dynamic_array<BaseRenderer*>& list : visibleRenderersByType)
        list.set_memory_label(kMemTempJobAlloc);
    // Points into this same object, which is one reason it must not be copied.
    sceneCullParameters.cullingOutput = &cullingOutput;
}

CullResults::~CullResults()
{
    // Jobs may still be using the lists freed below. The node fence is waited on separately
    // because SyncFenceCullResults leaves it out.
    SyncFenceCullResults(*this);
    CompleteFenceInternal(prepareNodesFence);
    DestroySharedRendererScene();
    if (cullingOutput.occlusionVisibility != nullptr)
    {
        if (IUmbra* umbra = GetIUmbra())
            umbra->DestroyVisibility(cullingOutput.occlusionVisibility);
        cullingOutput.occlusionVisibility = nullptr;
    }
    DestroyCullingOutput(cullingOutput);
    for (ShadowedLight& light : shadowedLights)
        DestroyShadowedLight(light);
    if (shadowCullData != nullptr)
        VORLA_DELETE(shadowCullData, kMemTempJobAlloc);
}

void CullResults::Init(const Umbra::Tome* tome)
{
    IUmbra* umbra = GetIUmbra();
    if (tome != nullptr && umbra != nullptr)
    {
        IndexList& list = cullingOutput.visible[kStaticRenderers];
        DestroyIndexList(list);
        // One slot per object in the tome; the visibility is created on this very index array, so
        // the list must not be resized afterwards.
        InitIndexList(list, umbra->GetObjectCount(tome));
        cullingOutput.occlusionVisibility = umbra->CreateVisibility(tome, list.indices, kMemTempJobAlloc);
    }
    else
        cullingOutput.occlusionVisibility = nullptr;
}

void CullResults::InitDynamic(const RendererCullData* renderers)
{
    // With a visibility the static list was already sized by Init and is skipped.
    const int first = cullingOutput.occlusionVisibility != nullptr ? kDynamicRenderers : kStaticRenderers;
    for (int i = first; i < kVisibleListCount; ++i)
    {
        DestroyIndexList(cullingOutput.visible[i]);
        InitIndexList(cullingOutput.visible[i], int(renderers[i].count));
    }
}

void SyncFenceCullResults(CullResults& results)
{
    CompleteFenceInternal(results.sceneCullFence);
    CompleteFenceInternal(results.occlusionFence);
    CompleteFenceInternal(results.shadowCullFence);
    CompleteFenceInternal(results.lightsFence);
    CompleteFenceInternal(results.localLightCullFence);
}
