/*
 * Draws scene objects with the sub-shader that a replacement shader offers for each material. A
 * Prepare overload turns render nodes, or an existing object list, into flat records through
 * PrepareSubset, which drops whatever cannot be drawn. PerformRendering then sorts the records and
 * hands ranges of them to ReplacementPassJob, which reads the nodes again by index. The pass holds
 * a reference on the scene because those jobs use its node queue.
 */
#include "Runtime/Camera/RenderLoops/ReplacementPass.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderLoops/BatchRenderer.h"
#include "Runtime/Camera/RenderLoops/QSortInternal.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/SharedRendererScene.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderTags.h"

#include <algorithm>

// The reference taken here is paired with the one the destructor drops, so the node queue lives as
// long as the pass.
ReplacementPass::ReplacementPass(SharedRendererScene& inScene)
    : Arg(kMemTempJobAlloc), scene(&inScene), objects(kMemTempJobAlloc)
{
    inScene.AddRef();
}

ReplacementPass::~ReplacementPass()
{
    scene->Release();
}

namespace
{
// Without build settings the answer is false, although the pass's own field starts as true.
bool BuildEnablesDynamicBatching()
{
    const BuildSettings* settings = GetBuildSettingsPtr();
    return settings != nullptr && settings->enableDynamicBatching;
}
} // namespace

// Covers the whole queue. Projector nodes must sit at its end, since only their number is
// subtracted: with 10 nodes and 2 projectors, indices 0 to 7 are visited.
void ReplacementPass::Prepare(const Camera& camera, const RenderNodeQueue& queue, const ShaderReplaceData& replace)
{
    worldToCamera = camera.GetWorldToCameraMatrix();
    dynamicBatching = BuildEnablesDynamicBatching();
    // Projector nodes draw through their own callback, not as geometry.
    const int count = queue.GetNodesCount() - queue.GetProjectorNodeCount();
    // A negative count would turn into a huge size_t, hence the clamp. One slot per node is only a
    // first guess; nodes with several materials make the array grow.
    objects.reserve(size_t(std::max(count, 0)));
    for (int n = 0; n < count; ++n)
    {
        const RenderNode& node = queue.GetNode(n);
        // Depth is taken once per node, so all its materials share one distance in their sort
        // keys.
        const float viewZ = NodeViewZ(worldToCamera, node);
        for (int m = 0; m < node.materialCount; ++m)
            PrepareSubset(uint32_t(n), node, m, viewZ, replace);
    }
}

// Covers only the listed objects and reuses their sortDistance in place of a fresh view depth. The
// record's own subShaderIndex is ignored, because the replacement shader has its own sub-shaders.
void ReplacementPass::Prepare(const Camera& camera, const dynamic_array<RenderObjectData>& list,
                              const RenderNodeQueue& queue, const ShaderReplaceData& replace)
{
    worldToCamera = camera.GetWorldToCameraMatrix();
    dynamicBatching = BuildEnablesDynamicBatching();
    objects.reserve(list.size());
    for (const RenderObjectData& record : list)
        PrepareSubset(record.nodeIndex, queue.GetNode(int(record.nodeIndex)), record.materialIndex,
                      record.sortDistance, replace);
}

// Adds at most one record. The job dereferences material, shader and sub-shader without checks, so
// everything missing or out of range has to be turned away here.
void ReplacementPass::PrepareSubset(uint32_t nodeIndex, const RenderNode& node, int materialIndex, float distance,
                                    const ShaderReplaceData& replace)
{
    const SharedMaterialData* material = node.materials[materialIndex].sharedMaterialData;
    if (material == nullptr || replace.replacementShader == nullptr ||
        replace.replacementShader->GetIntShader() == nullptr)
        return;
    const int subShader = CalculateSubShaderIndexToUse(material->cachedShader, replace, *material);
    // Besides -1, an index past the end is refused: with two sub-shaders, index 2 adds nothing.
    if (subShader < 0 || size_t(subShader) >= replace.replacementShader->GetIntShader()->GetSubShaders().size())
        return;
    objects.push_back(RODataReplacement{MakeDepthPassSortKey(node, subShader, *material, distance), nodeIndex,
                                        subShader, replace.replacementShader, materialIndex, node.lodFade,
                                        node.globalLayeringData.layerAndOrder, node.globalLayeringData.sortingGroup,
                                        node.canvasSortOrder});
}

// Consumes the pass: the reference is released at the end, so the caller must not touch the pass
// afterwards.
void ReplacementPass::PerformRendering(ShaderPassContext& pass)
{
    // Orders by layer, then sort key; on a tie the higher canvas order goes first, so 3 is drawn
    // before 1.
    qsort_internal::ScheduleSortJob(sortFence, objects.data(), objects.data() + objects.size(),
                                    ROSorterReplacement());
    ExecuteDepthOrReplacementJobs(*this, objects.size(), sortFence, &ReplacementPassJob, pass);
    // The sort writes into the objects array, so it must be finished before the reference that may
    // free the array is dropped.
    CompleteFenceInternal(sortFence);
    Release();
}

// Draws records first to first + count - 1 of the shared pass, which it only reads; what it
// changes lives in its own scratch.
void ReplacementPassJob(GfxDeviceAsyncCommand::ArgScratch* baseScratch, const GfxDeviceAsyncCommand::Arg* baseArg)
{
    DepthOrReplacementPassScratch& scratch = *static_cast<DepthOrReplacementPassScratch*>(baseScratch);
    const ReplacementPass& replacement = *static_cast<const ReplacementPass*>(baseArg);
    const RenderNodeQueue& queue = replacement.scene->renderNodeQueue;
    GfxDevice& device = scratch.device != nullptr ? *scratch.device : GetGfxDevice();
    ShaderPassContext& pass = scratch.pass;

    RenderLoopStats stats;
    BatchRenderer renderer(stats, queue, replacement.dynamicBatching, true);
    device.SetViewMatrix(replacement.worldToCamera);
    for (size_t i = scratch.first; i < scratch.first + scratch.count; ++i)
    {
        const RODataReplacement& record = replacement.objects[i];
        const RenderNode& node = queue.GetNode(int(record.nodeIndex));
        SetupLODFade(device, pass, record.lodFade);
        // A mirrored transform reverses triangle winding. This is set for each record, or the
        // previous node's value would cull the wrong faces.
        SetupOddNegativeScale(device, (node.transformType & kOddNegativeScaleTransform) != 0);
        const SharedMaterialData& material = *node.materials[record.materialIndex].sharedMaterialData;
        Lumaq::SubShader& sub = *record.shader->GetIntShader()->GetSubShaders()[size_t(record.subShaderIndex)];
        const uint16_t subMesh = StaticBatchSubMeshIndex(node, record.materialIndex);
        // All passes of one object are drawn before the next object starts, which keeps the sorted
        // order between objects.
        for (int p = 0; p < sub.GetPassCount(); ++p)
            renderer.RenderSingleWithPass(pass, material, record.shader, sub.GetPass(p), p, nullptr,
                                          int(record.nodeIndex), subMesh, true);
    }
    pass.keywords.Disable(kKeywordInstancingOn);
}

void RenderSceneShaderReplacement(const dynamic_array<RenderObjectData>& objects, SharedRendererScene& scene,
                                  const ShaderReplaceData& replace, ShaderPassContext& pass)
{
    if (objects.empty())
        return;
    RunDepthOrReplacementPass<ReplacementPass>(scene, pass, [&](ReplacementPass& replacement, const Camera& camera) {
        replacement.Prepare(camera, objects, scene.renderNodeQueue, replace);
    });
}

void RenderSceneShaderReplacement(SharedRendererScene& scene, Shader* replacementShader, const core::string& tagName,
                                  ShaderPassContext& pass)
{
    if (scene.renderNodeQueue.GetNodesCount() == 0)
        return;
    // The lambda below borrows this local, so it has to run before the function returns.
    ShaderReplaceData replace;
    replace.replacementShader = replacementShader;
    replace.replacementTagID = shadertag::GetShaderTagID(tagName);
    RunDepthOrReplacementPass<ReplacementPass>(scene, pass, [&](ReplacementPass& replacement, const Camera& camera) {
        replacement.Prepare(camera, scene.renderNodeQueue, replace);
    });
}
