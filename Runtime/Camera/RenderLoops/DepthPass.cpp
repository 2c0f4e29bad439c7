/*
 * Draws opaque objects with their shadow-caster passes, so that the current target receives their
 * depth. RenderSceneDepthPass makes a DepthPass, one of the two Prepare overloads turns nodes or
 * listed objects into compact records with a sort key, and PerformRendering schedules the sort and
 * the drawing jobs. A job draws one consecutive range of the sorted records through its own batch
 * renderer and its own copy of the pass context. The record array is shared by the sort and the
 * jobs, so it must be complete before PerformRendering, and the sort fence keeps the jobs behind
 * the sort.
 */
#include "Runtime/Camera/RenderLoops/DepthPass.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderLoops/BasicShaderRenderState.h"
#include "Runtime/Camera/RenderLoops/BatchRenderer.h"
#include "Runtime/Camera/RenderLoops/QSortInternal.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/Shadows.h"
#include "Runtime/Camera/SharedRendererScene.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"

#include <algorithm>
#include <cstring>

namespace
{
constexpr int kLightTypeDirectional = 1;
constexpr int kShadowTypeHard = 1;
constexpr size_t kRecordsPerJob = 256;
// Larger scratch pointer arrays go to the heap.
constexpr size_t kMaxStackScratchBytes = 2000;

// A custom queue on the slot wins over the shader's own, and 2000 stands in when there is no
// usable shader. Without a custom queue the shared material must not be null; PrepareSubset checks
// that first.
int SlotRenderQueue(const RenderNodeMaterial& slot)
{
    if (slot.customRenderQueue >= 0)
        return slot.customRenderQueue;
    const Shader* shader = slot.sharedMaterialData->cachedShader;
    return shader != nullptr && shader->GetIntShader() != nullptr ? shader->GetIntShader()->GetRenderQueue() : 2000;
}

bool EnableDynamicBatching(bool disabled)
{
    const BuildSettings* settings = GetBuildSettingsPtr();
    return !disabled && settings != nullptr && settings->enableDynamicBatching;
}
} // namespace

// The high half packs 8 bits of sub-shader, 14 of static batch and 10 of distance; the low half 8
// bits of material, 8 of first sub-mesh and 16 of mesh. The fields are cut to fit, so different
// materials or meshes can share a key. That can cost batching but not correctness, since
// DepthPassJob compares the real state of neighbours.
uint64_t MakeDepthPassSortKey(const RenderNode& node, int subShaderIndex, const SharedMaterialData& material,
                              float distance)
{
    uint32_t distanceBits;
    std::memcpy(&distanceBits, &distance, sizeof(distanceBits));
    const bool staticBatched = node.staticBatchInfo.subMeshCount != 0;
    // Objects outside a static batch share the highest value, so static batches come first and
    // distance orders the rest.
    const uint32_t batch = staticBatched ? uint32_t(node.meshUniqueIndex) & 0x3FFFu : 0x3FFFu;
    // The top ten bits of the float are its sign, its exponent and one mantissa bit. A view z of
    // -1 gives 766, -1.5 gives 767, and -2 to just short of -3 gives 768, so for negative values a
    // larger distance sorts later.
    const uint32_t high = (uint32_t(subShaderIndex) & 0xFFu) << 24 | batch << 10 | distanceBits >> 22;
    const uint32_t low = (uint32_t(material.materialInstanceID / 2) & 0xFFu) << 24 |
                         (uint32_t(node.staticBatchInfo.firstSubMesh) & 0xFFu) << 16 |
                         (uint32_t(node.meshUniqueIndex) & 0xFFFFu);
    return uint64_t(high) << 32 | low;
}

float NodeViewZ(const Matrix4x4f& m, const RenderNode& node)
{
    const Vector3f& c = node.worldAABB.m_Center;
    return m.Get(2, 0) * c.x + m.Get(2, 1) * c.y + m.Get(2, 2) * c.z + m.Get(2, 3);
}

int CalculateDepthPassJobCount(int deviceJobs, size_t recordCount)
{
    // With 600 records the cap is 600 / 256 + 1 = 3 jobs even if the device offers 8. No records
    // still gives one job, which keeps the division in DepthPassJobRangeAt valid.
    const size_t cap = recordCount / kRecordsPerJob + 1;
    return int(std::max<size_t>(1, std::min(size_t(std::max(deviceJobs, 1)), cap)));
}

DepthPassJobRange DepthPassJobRangeAt(size_t recordCount, int jobCount, int job)
{
    // Ten records over three jobs give 3, 3 and 4: the division rounds down and the last job picks
    // up what is left. The job count must not be zero.
    const size_t per = recordCount / size_t(jobCount);
    const size_t first = size_t(job) * per;
    return {first, job == jobCount - 1 ? recordCount - first : per};
}

void ExecuteDepthOrReplacementJobs(const GfxDeviceAsyncCommand::Arg& passArg, size_t recordCount,
                                   const JobFence& sortFence, GfxDeviceAsyncCommand::Function job,
                                   ShaderPassContext& pass)
{
    GfxDevice& device = GetGfxDevice();
    const int jobCount = CalculateDepthPassJobCount(device.GetNumGraphicsJobs(recordCount), recordCount);
    const size_t bytes = sizeof(GfxDeviceAsyncCommand::ArgScratch*) * size_t(jobCount);
    GfxDeviceAsyncCommand::ArgScratch* stackScratches[kMaxStackScratchBytes / sizeof(void*)];
    GfxDeviceAsyncCommand::ArgScratch** scratches =
        bytes < kMaxStackScratchBytes
            ? stackScratches
            : static_cast<GfxDeviceAsyncCommand::ArgScratch**>(VORLA_MALLOC_ALIGNED(kMemTempAlloc, bytes, 16));
    for (int i = 0; i < jobCount; ++i)
    {
        DepthOrReplacementPassScratch* scratch =
            VORLA_NEW(DepthOrReplacementPassScratch, kMemTempJobAlloc)(kMemTempJobAlloc);
        // A copy for each job, since DepthPassJob changes keywords in its context while other jobs
        // may be running.
        scratch->pass.CopyFrom(pass);
        const DepthPassJobRange range = DepthPassJobRangeAt(recordCount, jobCount, i);
        scratch->first = range.first;
        scratch->count = range.count;
        scratches[i] = scratch;
    }
    device.ExecuteAsync(jobCount, job, scratches, &passArg, sortFence);
    for (int i = 0; i < jobCount; ++i)
        scratches[i]->Release();
    if (scratches != stackScratches)
        VORLA_FREE(kMemTempAlloc, scratches);
}

DepthPass::DepthPass(SharedRendererScene& inScene) : Arg(kMemTempJobAlloc), scene(&inScene), objects(kMemTempJobAlloc)
{
    inScene.AddRef();
}

DepthPass::~DepthPass()
{
    scene->Release();
}

void DepthPass::Prepare(const Camera& camera, const RenderNodeQueue& queue, const ShaderReplaceData& replace,
                        bool disableDynamicBatching)
{
    worldToCamera = camera.GetWorldToCameraMatrix();
    const QualitySettings* quality = GetQualitySettingsPtr();
    shadowProjection = quality != nullptr ? quality->GetCurrent().shadowProjection : 0;
    dynamicBatching = EnableDynamicBatching(disableDynamicBatching);
    instancing = true;
    // Projector nodes draw through their own callback, not as geometry.
    const int count = queue.GetNodesCount() - queue.GetProjectorNodeCount();
    objects.reserve(size_t(std::max(count, 0)));
    for (int n = 0; n < count; ++n)
    {
        const RenderNode& node = queue.GetNode(n);
        // Nodes whose shadow-casting field is 3 give no records. The overload that takes a list
        // has no such test.
        if (((node.rendererFlags & kShadowCastingMask) >> kShadowCastingShift) == 3)
            continue;
        const float viewZ = NodeViewZ(worldToCamera, node);
        for (int m = 0; m < node.materialCount; ++m)
            PrepareSubset(uint32_t(n), node, m, viewZ, replace);
    }
}

// Here a listed record names one material of its node, and its ready sort distance goes into the
// key where the other overload computes a view z.
void DepthPass::Prepare(const Camera& camera, const dynamic_array<RenderObjectData>& list,
                        const RenderNodeQueue& queue, const ShaderReplaceData& replace, bool disableDynamicBatching)
{
    worldToCamera = camera.GetWorldToCameraMatrix();
    const QualitySettings* quality = GetQualitySettingsPtr();
    shadowProjection = quality != nullptr ? quality->GetCurrent().shadowProjection : 0;
    dynamicBatching = EnableDynamicBatching(disableDynamicBatching);
    instancing = true;
    objects.reserve(list.size());
    for (const RenderObjectData& record : list)
        PrepareSubset(record.nodeIndex, queue.GetNode(int(record.nodeIndex)), record.materialIndex,
                      record.sortDistance, replace);
}

// Adds one record for the material, or nothing when a step fails: no shared material, a queue past
// the geometry range, no usable sub-shader, or no shadow-caster pass. The job can therefore use
// material, shader and pass without checking them again.
void DepthPass::PrepareSubset(uint32_t nodeIndex, const RenderNode& node, int materialIndex, float distance,
                              const ShaderReplaceData& replace)
{
    const RenderNodeMaterial& slot = node.materials[materialIndex];
    if (slot.sharedMaterialData == nullptr)
        return;
    const SharedMaterialData& material = *slot.sharedMaterialData;
    if (SlotRenderQueue(slot) > kGeometryQueueIndexMax)
        return;
    const int subShader = CalculateSubShaderIndexToUse(material.cachedShader, replace, material);
    if (subShader < 0)
        return;
    // The sub-shader index belongs to the replacement shader when there is one, so the bounds
    // check and the pass lookup must use that same shader.
    Shader* shader = replace.replacementShader != nullptr ? replace.replacementShader : material.cachedShader;
    if (shader == nullptr || shader->GetIntShader() == nullptr ||
        size_t(subShader) >= shader->GetIntShader()->GetSubShaders().size())
        return;
    int passIndex = 0;
    if (shader->GetShadowCasterPassToUse(subShader, passIndex) == nullptr)
        return;
    objects.push_back(RODataDepthPass{MakeDepthPassSortKey(node, subShader, material, distance), nodeIndex,
                                      subShader, shader, materialIndex});
}

// Release gives up the creator's reference and may destroy the pass, so it has to stay the last
// statement, and callers must not use the pass afterwards.
void DepthPass::PerformRendering(ShaderPassContext& pass)
{
    qsort_internal::ScheduleSortJob(sortFence, objects.data(), objects.data() + objects.size(), ROSorterDepthPass());
    ExecuteDepthOrReplacementJobs(*this, objects.size(), sortFence, &DepthPassJob, pass);
    // The fence belongs to this thread; the jobs that need the sort depend on it already.
    CompleteFenceInternal(sortFence);
    Release();
}

namespace
{
// Returns the shadow-caster pass index of the record's sub-shader.
int FillShaderRenderState(BasicShaderRenderState& state, const RenderNode& node, const RODataDepthPass& record)
{
    state.material = node.materials[record.materialIndex].sharedMaterialData;
    state.shader = record.shader;
    state.word = (uint32_t(record.subShaderIndex) & BasicShaderRenderState::kSubShaderMask) | NodeStateBits(node);
    // The same pair for each record, so that lightmaps do not split batches in a pass that is
    // drawn for depth.
    state.lightmapIndices = {0xFFFF, 0xFFFF};
    int passIndex = 0;
    state.pass = record.shader->GetShadowCasterPassToUse(record.subShaderIndex, passIndex);
    return passIndex;
}
} // namespace

// Walks its range once and lets records with equal state gather in the batch renderer; a state
// change or a node that cannot join draws the gathered ones first.
void DepthPassJob(GfxDeviceAsyncCommand::ArgScratch* baseScratch, const GfxDeviceAsyncCommand::Arg* baseArg)
{
    DepthOrReplacementPassScratch& scratch = *static_cast<DepthOrReplacementPassScratch*>(baseScratch);
    const DepthPass& depthPass = *static_cast<const DepthPass*>(baseArg);
    const RenderNodeQueue& queue = depthPass.scene->renderNodeQueue;
    GfxDevice& device = scratch.device != nullptr ? *scratch.device : GetGfxDevice();
    ShaderPassContext& pass = scratch.pass;

    RenderLoopStats stats;
    BatchRenderer renderer(stats, queue, depthPass.dynamicBatching, depthPass.instancing);
    LODFadeCache lodCache(renderer);
    BasicShaderRenderState previous;
    bool hasPrevious = false;

    device.SetViewMatrix(depthPass.worldToCamera);
    // Shadow-caster passes can use this bias to shift depth. Zero keeps the depth where the
    // surface is.
    device.GetBuiltinParamValues().GetWritableVectorParam(BuiltinShaderVectorParam(kShaderVecLightShadowBias)) =
        Vector4f(0, 0, 0, 0);
    // The shadow-caster passes run in their directional-light form.
    SetShadowsKeywords(pass, kLightTypeDirectional, kShadowTypeHard, depthPass.shadowProjection, false, true);

    for (size_t i = scratch.first; i < scratch.first + scratch.count; ++i)
    {
        const RODataDepthPass& record = depthPass.objects[i];
        const RenderNode& node = queue.GetNode(int(record.nodeIndex));
        BasicShaderRenderState state;
        const int passIndex = FillShaderRenderState(state, node, record);
        lodCache.ApplyValueOnly(node.lodFade);
        // The first record has nothing to compare with, so it takes a fixed cause and sets up the
        // state. CanBatch is asked just when the states match.
        int cause = hasPrevious ? state.IsDifferentFromWithCause(previous) : kBatchBreakMaterial;
        if (cause == 0)
            cause = renderer.CanBatch(node, node.batchingFlags);
        if (cause != 0)
        {
            // The waiting instances belong to the previous state and must be drawn before the
            // keywords, the scale sign and the pass change.
            renderer.Flush(BatchBreakCause(cause));
            previous = state;
            hasPrevious = true;
            SetupLODFadeKeyword(pass, state.LODFadeMode());
            SetupOddNegativeScale(device, (state.word & BasicShaderRenderState::kOddNegativeScale) != 0);
            renderer.ApplyShaderPass(pass, *state.material, state.shader, state.pass, passIndex, node.batchingFlags,
                                     false, nullptr, nullptr);
        }
        renderer.Add(BatchInstanceData{record.nodeIndex, StaticBatchSubMeshIndex(node, record.materialIndex)});
    }
    renderer.EndLoopFlush();
    pass.keywords.Disable(kKeywordInstancingOn);
}

const Camera* CurrentDepthOrReplacementCamera()
{
    const RenderManager* manager = GetRenderManagerPtr();
    return manager != nullptr ? manager->GetCurrentCameraPtr() : nullptr;
}

void RenderSceneDepthPass(SharedRendererScene& scene, const ShaderReplaceData& replace, bool disableDynamicBatching,
                          ShaderPassContext& pass)
{
    if (scene.renderNodeQueue.GetNodesCount() == 0)
        return;
    RunDepthOrReplacementPass<DepthPass>(scene, pass, [&](DepthPass& depthPass, const Camera& camera) {
        depthPass.Prepare(camera, scene.renderNodeQueue, replace, disableDynamicBatching);
    });
}

void RenderSceneDepthPass(const dynamic_array<RenderObjectData>& objects, SharedRendererScene& scene,
                          const ShaderReplaceData& replace, bool disableDynamicBatching, ShaderPassContext& pass)
{
    if (objects.empty())
        return;
    RunDepthOrReplacementPass<DepthPass>(scene, pass, [&](DepthPass& depthPass, const Camera& camera) {
        depthPass.Prepare(camera, objects, scene.renderNodeQueue, replace, disableDynamicBatching);
    });
}
