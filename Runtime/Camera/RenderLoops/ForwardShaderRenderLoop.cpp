/*
 * Draws one list of objects in the forward or vertex-lit path, in either the opaque or the
 * transparent half of the queue range. DoForwardShaderRenderLoop collects lights and suitable
 * passes for each object, starts the sort, prepares the shadow maps and then starts graphics jobs
 * that draw consecutive ranges of the sorted passes. The loop object carries the arrays that the
 * sort and the jobs share, so apart from the sort itself nothing may change them once it is
 * scheduled. Projector nodes sit at the end of the node queue and are drawn between objects
 * according to their render queue.
 */
#include "Runtime/Camera/Projector.h"
#include "Runtime/Camera/RenderLoops/ForwardShaderRenderLoop.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/ReflectionProbeSampling.h"
#include "Runtime/Camera/RenderLoops/BasicShaderRenderState.h"
#include "Runtime/Camera/RenderLoops/BatchRenderer.h"
#include "Runtime/Camera/RenderLoops/QSortInternal.h"
#include "Runtime/Camera/RenderLoops/RenderLoopJobScratch.h"
#include "Runtime/Camera/PerObjectLightCulling.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/Shadows.h"
#include "Runtime/Camera/SharedRendererScene.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Shaders/GrabPasses.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/ShaderTags.h"

#include <bit>
#include <algorithm>
#include <cstring>

namespace
{
enum SubShaderSlot
{
    kSlotVertexLit = 0,
    kSlotVertexLitLightmapped = 1,
    kSlotForward = 2,
};

constexpr uint32_t kRenderOptionSoftVegetation = 1u << 0;
// A pass option: its "PASSFLAGS" tag says "ONLYDIRECTIONAL".
constexpr uint32_t kPassOptionOnlyDirectional = 1u << 1;

// Baked index in the low half, realtime index in the high half: baked 3 with realtime 1 gives
// 0x00010003. The sorter therefore groups by the realtime index first.
uint32_t LightmapWord(const RenderNode& node)
{
    return uint32_t(node.lightmapIndex) | uint32_t(node.realtimeLightmapIndex) << 16;
}

int PassType(uint32_t key)
{
    return int((key >> kForwardPassTypeShift) & 0xFFu);
}

// 0xFFFE and 0xFFFF are not lightmap slots, so a node with either counts as not lightmapped.
bool IsLightmapped(const RenderNode& node)
{
    return node.lightmapIndex < 0xFFFE;
}

// -1, 0 or 1 when the static-batching step decides; 2 when it does not.
int CompareStaticBatching(const RenderObjectData& ra, const RenderObjectData& rb, const RenderNode& na,
                          const RenderNode& nb)
{
    const bool a = na.staticBatchInfo.subMeshCount != 0;
    const bool b = nb.staticBatchInfo.subMeshCount != 0;
    // Among static-batched records material comes first, then mesh, then first sub-mesh, so that
    // pieces that can be drawn together end up next to each other. A batched record goes before an
    // unbatched one, and with neither batched the caller's later rules decide.
    if (a && b)
    {
        if (ra.materialSortKey != rb.materialSortKey)
            return ra.materialSortKey < rb.materialSortKey ? 1 : 0;
        if (na.meshUniqueIndex != nb.meshUniqueIndex)
            return na.meshUniqueIndex < nb.meshUniqueIndex ? 1 : 0;
        return na.staticBatchInfo.firstSubMesh < nb.staticBatchInfo.firstSubMesh ? 1 : 0;
    }
    if (a != b)
        return a ? 1 : 0;
    return 2;
}

int ShaderID(const Shader* shader)
{
    return shader != nullptr ? shader->GetInstanceID() : 0;
}

// The basic state and the object's lights.
struct ForwardShaderRenderState : BasicShaderRenderState
{
    const ForwardLightsBlock* lights = nullptr;

    int IsDifferentFromWithCause(const ForwardShaderRenderState& other) const
    {
        if (const int cause = BasicShaderRenderState::IsDifferentFromWithCause(other))
            return cause;
        // Compare is true for equal light sets. A missing block counts as a difference, so it
        // breaks the batch.
        if (lights == nullptr || other.lights == nullptr || !lights->Compare(*other.lights))
            return kBatchBreakLights;
        return kBatchBreakNone;
    }
};

struct ForwardShaderRenderLoopScratch : RenderLoopJobScratch
{
    explicit ForwardShaderRenderLoopScratch(MemLabelId label) : RenderLoopJobScratch(label) {}

    // The job draws passData from first up to but not including end. The cursor and start queue
    // set by StartRenderJobs are overwritten by AssignProjectorQueuesJob when there are several
    // jobs and projectors.
    size_t first = 0;
    size_t end = 0;
    int projectorCursor = 0;
    int startQueue = 0;
    int endQueue = 0;
    int surfaceWidth = 0;
    int surfaceHeight = 0;
    bool lastJob = false;
    bool shadowMaskMixing = false;
};

// Draws the projector nodes (kind 1) from the cursor whose queue is at most `queue`.
void CallProjectorNodes(const RenderNodeQueue& queue, int& cursor, int upToQueue, bool inclusive,
                        ShaderPassContext& pass)
{
    // The nodes from the cursor on must be in ascending queue order, because the walk stops at the
    // first one past the limit. The cursor belongs to the caller, so a projector passed here is
    // not visited again by the same job.
    const int count = queue.GetNodesCount();
    while (cursor < count)
    {
        const RenderNode& node = queue.GetNode(cursor);
        const int q = GetProjectorNodeQueue(node);
        if (inclusive ? q > upToQueue : q >= upToQueue)
            break;
        if (node.auxWord0 == 1)
            Projector_Render(queue, cursor, pass);
        ++cursor;
    }
}

// A record goes through these steps: draw the projectors up to its queue, build its state, flush
// the batch when that state differs, update the per-object caches, then either draw it once for
// each pixel light or add it to the batch. ForwardAdd records are the ones that bypass the batch.
void ForwardRenderLoopJob(GfxDeviceAsyncCommand::ArgScratch* baseScratch, const GfxDeviceAsyncCommand::Arg* baseArg)
{
    ForwardShaderRenderLoopScratch& scratch = *static_cast<ForwardShaderRenderLoopScratch*>(baseScratch);
    const ForwardShaderRenderLoop& loop = *static_cast<const ForwardShaderRenderLoop*>(baseArg);
    RenderLoopContext& context = *loop.context;
    const RenderNodeQueue& queue = *context.nodeQueue;
    GfxDevice& device = scratch.device != nullptr ? *scratch.device : GetGfxDevice();
    ShaderPassContext& pass = scratch.pass;

    // The scissor state is remembered here and put back after the last flush, so that a change
    // made while drawing does not outlive the job's objects.
    const bool scissor = device.IsScissorEnabled();
    const RectT<int> scissorRect = device.GetScissorRect();

    RenderLoopStats stats;
    BatchRenderer renderer(stats, queue, (loop.flags & ForwardShaderRenderLoop::kDynamicBatching) != 0,
                           (loop.flags & ForwardShaderRenderLoop::kInstancing) != 0);
    SHConstantCache shCache(renderer, pass, stats);
    const ReflectionProbesContext& reflections = context.scene->reflectionProbes;
    ReflectionProbeCache reflectionCache(renderer, reflections.defaultSample);
    ReflectionSample reflection;
    LightProbeProxyVolumeCache volumeCache(renderer, stats);
    const bool probesBaked = (context.scene->lightProbeContext.flags & LightProbeContext::kBaked) != 0;
    LightmapSTCache lightmapCache(renderer, stats);
    LODFadeCache lodCache(renderer);
    const SharedLightmapSettingsData* lightmapData = GetSceneLightmapData(context);
    ForwardShaderRenderState previous;
    bool hasPrevious = false;
    bool previousWasForwardAdd = false;
    ShadowLightProperties shadows{pass, loop};
    const bool shadowMapUsed = (loop.flags & ForwardShaderRenderLoop::kShadowMapUsed) != 0;

    const bool drawProjectors = !context.skipProjectorNodes;
    int cursor = scratch.projectorCursor;
    // Projectors below the job's range belong to earlier jobs or passes.
    while (cursor < queue.GetNodesCount() && GetProjectorNodeQueue(queue.GetNode(cursor)) < scratch.startQueue)
        ++cursor;

    int currentQueue = scratch.startQueue;
    for (size_t i = scratch.first; i < scratch.end; ++i)
    {
        const ForwardRenderPassData& data = loop.passData[i];
        const RenderObjectData& record = loop.objects[data.objectIndex];
        const RenderNode& node = queue.GetNode(int(record.nodeIndex));
        // Moving to a higher queue draws the projectors up to and including that queue before the
        // record. With a current queue of 2000 and a record at 2450, projectors at 2100 and 2450
        // are drawn here, and one at 2460 waits.
        if (record.renderQueue > currentQueue)
        {
            renderer.Flush(kBatchBreakNone);
            if (drawProjectors)
            {
                pass.keywords.Disable(kKeywordInstancingOn);
                CallProjectorNodes(queue, cursor, record.renderQueue, true, pass);
                // Projectors apply shader state of their own, so the next record has to set up its
                // state in full.
                hasPrevious = false;
            }
            currentQueue = record.renderQueue;
        }

        ForwardShaderRenderState state;
        state.material = node.materials[record.materialIndex].sharedMaterialData;
        state.shader = record.shader;
        state.pass = data.pass;
        state.word = (uint32_t(record.subShaderIndex) & ForwardShaderRenderState::kSubShaderMask) | NodeStateBits(node);
        state.lightmapIndices = {node.lightmapIndex, node.realtimeLightmapIndex};
        state.lights = &loop.LightBlock(data.objectIndex);
        uint32_t batchingFlags = node.batchingFlags;
        // Lightmapped or probe-lit objects are kept out of instancing; CollectPassData put the bit
        // in the key.
        if ((data.key & kForwardPassLightmappedOrProbesBit) != 0)
            batchingFlags &= ~uint32_t(kBatchingInstancing);

        const int passType = PassType(data.key);
        // A ForwardAdd record, and whichever record follows one, counts as changed without a
        // comparison: the light loop below applies passes of its own and leaves no batch that
        // could be continued.
        bool changed = true;
        if (passType != Lumaq::kPassForwardAdd && !previousWasForwardAdd && hasPrevious)
            changed = state.IsDifferentFromWithCause(previous) != 0 || renderer.CanBatch(node, batchingFlags) != 0;
        previousWasForwardAdd = passType == Lumaq::kPassForwardAdd;

        if (changed)
        {
            // The flush must come before the calls below it, as the waiting instances still need
            // the previous state.
            renderer.Flush(kBatchBreakNone);
            previous = state;
            hasPrevious = true;
            SetupLODFadeKeyword(pass, state.LODFadeMode());
            SetupOddNegativeScale(device, (state.word & ForwardShaderRenderState::kOddNegativeScale) != 0);
        }

        lightmapCache.Apply(node);
        if (passType == Lumaq::kPassVertexLM)
            lightmapCache.ApplyLegacyVertexLitMatrix(node, device);
        lodCache.ApplyValueOnly(node.lodFade);

        // Base passes get the object's own spherical harmonics. Other passes get zero, so that
        // values from an earlier base pass do not carry over. The byte compare avoids setting them
        // again when consecutive objects share them.
        if (passType == Lumaq::kPassForwardBase)
        {
            const ForwardLightsBlock& block = *state.lights;
            if (block.probeCoefficientType != shCache.currentType ||
                std::memcmp(block.sh.sh, shCache.current.sh, sizeof(block.sh.sh)) != 0)
            {
                shCache.current = block.sh;
                shCache.currentType = block.probeCoefficientType;
                SetSHConstants(renderer, pass, block.sh, block.probeCoefficientType != 0);
            }
        }
        else if (shCache.currentType != 0 || std::memcmp(shCache.current.sh, shCache.zero.sh, sizeof(shCache.zero.sh)) != 0)
        {
            shCache.current = shCache.zero;
            shCache.currentType = 0;
            SetSHConstants(renderer, pass, shCache.zero, false);
        }
        if (probesBaked)
            ApplyLightProbeProxyVolume(volumeCache, context.scene->lightProbeProxyVolumes, node,
                                       state.lights->probeCoefficientType);

        GetReflectionSample(reflections, node, reflections.defaultSample, reflection);
        if (reflection != reflectionCache.current)
        {
            reflectionCache.current = reflection;
            SetReflections(renderer, reflection);
        }

        const BatchInstanceData instance = {record.nodeIndex, record.subMeshIndex};
        const bool inShadowRange = shadowMapUsed && (node.rendererFlags & kReceiveShadowsBit) != 0 &&
                                   IsObjectWithinShadowRange(context.shadowJobData, node.worldAABB);
        // The light's map, when the object is in its shadow; otherwise the keywords go off.
        auto applyShadows = [&](const ActiveLight& light) {
            const ForwardShadowMap* map = inShadowRange && light.lightData->shadowType != kShadowNone
                                              ? loop.FindShadowMap(light)
                                              : nullptr;
            // A map entry without a texture is treated like no map. The keywords are switched off
            // just when they are on, which saves repeated calls over a run of unshadowed objects.
            if (map != nullptr && map->shadowTexture.textureID.m_ID != 0)
                shadows.Apply(light, *map, light.lightData->type == kLightDirectional);
            else if (shadows.keywordsOn)
            {
                SetNoShadowsKeywords(pass);
                shadows.keywordsOn = false;
            }
        };
        if (passType == Lumaq::kPassForwardAdd)
        {
            const ForwardLightsBlock& block = *state.lights;
            SetupObjectLightmaps(lightmapData, state.lightmapIndices, pass);
            // One draw for each pixel light of the object. The last light is also scaled by
            // lastPixelLightFade: with visibility fade 1, occlusion 0.5 and last fade 0.4 it gets
            // 0.2, where an earlier light would get 0.5.
            for (int l = 0; l < block.pixelLightCount; ++l)
            {
                const ActiveLight& light = *block.GetLights()[l];
                float scale = light.visibilityFade * block.GetOcclusions()[l];
                if (l == block.pixelLightCount - 1)
                    scale *= block.lastPixelLightFade;
                SetupForwardAddLight(light, scale, renderer, pass);
                SetupObjectBakedOcclusion(scratch.shadowMaskMixing, &light, lightmapData, state.lightmapIndices, pass);
                applyShadows(light);
                renderer.RenderSingleWithPass(pass, *state.material, state.shader, data.pass,
                                              int(data.key & kForwardPassIndexMask), loop.grabPasses,
                                              int(record.nodeIndex), uint32_t(record.subMeshIndex), false);
            }
            // The record is already drawn, so it must not reach renderer.Add.
            continue;
        }
        if (changed)
        {
            if (passType == Lumaq::kPassVertex || passType == Lumaq::kPassVertexLM)
            {
                device.SetWorldMatrix(Matrix4x4f::identity);
                SetupVertexLights(*state.lights, context.worldToCamera, renderer, pass);
            }
            else if (passType == Lumaq::kPassForwardBase)
            {
                SetupForwardBaseLights(*state.lights, renderer, pass);
                SetupObjectBakedOcclusion(scratch.shadowMaskMixing, state.lights->mainLight, lightmapData,
                                          state.lightmapIndices, pass);
                if (state.lights->mainLight != nullptr)
                    applyShadows(*state.lights->mainLight);
                else if (shadows.keywordsOn)
                {
                    SetNoShadowsKeywords(pass);
                    shadows.keywordsOn = false;
                }
            }
            else if (passType == Lumaq::kPassAlways)
                SetupVertexLightShaderParams(0, nullptr, context.worldToCamera, renderer, pass);
            SetupObjectLightmaps(lightmapData, state.lightmapIndices, pass);
            renderer.ApplyShaderPass(pass, *state.material, state.shader, data.pass, int(data.key & kForwardPassIndexMask),
                                     batchingFlags, (data.key & kForwardPassSeveralBit) != 0, loop.grabPasses, nullptr);
        }
        renderer.Add(instance);
    }

    // The batch still waiting needs the current keywords, so it is drawn before they are switched
    // off.
    renderer.EndLoopFlush();
    pass.keywords.Disable(kKeywordInstancingOn);
    if (shadows.keywordsOn)
        SetNoShadowsKeywords(pass);
    if (scissor)
        device.SetScissorRect(scissorRect);
    else
        device.DisableScissor();
    // Projectors above the last record's queue are still undrawn, and the last job draws those
    // below the end queue. For the opaque loop that limit is kGeometryQueueIndexMax + 1, so
    // projectors in the default queue are included.
    if (scratch.lastJob && drawProjectors)
        CallProjectorNodes(queue, cursor, scratch.endQueue, false, pass);
}

struct AssignProjectorQueuesData
{
    explicit AssignProjectorQueuesData(MemLabelId label) : scratches(label) {}
    const ForwardShaderRenderLoop* loop = nullptr;
    dynamic_array<ForwardShaderRenderLoopScratch*> scratches;
    size_t perJob = 1;
    int regularNodes = 0;
    int startQueue = 0;
};

// Replays the sorted queue numbers without drawing anything, to learn where the projector cursor
// stands at the start of each render job. It needs the sort finished, since it reads the passes in
// their final order.
void AssignProjectorQueuesJob(void* userData)
{
    AssignProjectorQueuesData* data = static_cast<AssignProjectorQueuesData*>(userData);
    const ForwardShaderRenderLoop& loop = *data->loop;
    const RenderNodeQueue& queue = *loop.context->nodeQueue;
    int cursor = data->regularNodes;
    int runningQueue = data->startQueue;
    for (size_t i = 0; i < loop.passData.size(); ++i)
    {
        const RenderObjectData& record = loop.objects[loop.passData[i].objectIndex];
        // With 251 passes per job, records 0, 251 and 502 open jobs 0, 1 and 2. The values are
        // stored before the record's own queue is counted, so a job that opens with a higher queue
        // draws the projectors in front of it itself.
        if (i % data->perJob == 0 && i / data->perJob < data->scratches.size())
        {
            ForwardShaderRenderLoopScratch* scratch = data->scratches[i / data->perJob];
            scratch->projectorCursor = cursor;
            scratch->startQueue = runningQueue;
        }
        if (record.renderQueue > runningQueue)
        {
            // The same inclusive limit as in the render job; if the two differed, projectors would
            // be drawn twice or left out.
            if (!loop.context->skipProjectorNodes)
                while (cursor < queue.GetNodesCount() &&
                       GetProjectorNodeQueue(queue.GetNode(cursor)) <= record.renderQueue)
                    ++cursor;
            runningQueue = record.renderQueue;
        }
    }
    for (ForwardShaderRenderLoopScratch* scratch : data->scratches)
        scratch->Release();
    loop.Release();
    VORLA_DELETE(data, kMemTempJobAlloc);
}

} // namespace

ShaderPassContext& SharedPassContextOrDefault()
{
    if (g_SharedPassContext != nullptr)
        return *g_SharedPassContext;
    static ShaderPassContext s_Default(kMemShader);
    return s_Default;
}

int GetProjectorNodeQueue(const RenderNode& node)
{
    // Just the first material counts. Without a custom queue the projector goes to the top of the
    // geometry range and so belongs to the opaque loop.
    if (node.materialCount > 0 && node.materials != nullptr && node.materials[0].customRenderQueue >= 0)
        return node.materials[0].customRenderQueue;
    return kGeometryQueueIndexMax;
}

bool IsPassSuitable(uint32_t currentOptions, uint32_t passOptions, int passType, bool lightmapped, bool vertexLit,
                    bool hasAdditionalLights, const SharedMaterialData& material, const Lumaq::Pass&)
{
    if ((passOptions & kRenderOptionSoftVegetation) != 0 && (currentOptions & kRenderOptionSoftVegetation) == 0)
        return false;
    bool suitable;
    // A vertex-lit object takes Vertex or VertexLM according to its lightmap; a forward one takes
    // ForwardBase, plus ForwardAdd when it has pixel lights. Always passes fit both.
    if (vertexLit)
        suitable = passType == Lumaq::kPassAlways || (passType == Lumaq::kPassVertex && !lightmapped) ||
                   (passType == Lumaq::kPassVertexLM && lightmapped);
    else
        suitable = passType == Lumaq::kPassAlways || passType == Lumaq::kPassForwardBase ||
                   (passType == Lumaq::kPassForwardAdd && hasAdditionalLights);
    if (!suitable)
        return false;
    // Other light modes have returned by now, so the type is one of the accepted ones when it
    // indexes the tag table. A material can switch passes off by tag.
    const ShaderTagID tag = shadertag::kPassLightModeTagNameIDs[passType];
    for (const ShaderTagID& disabled : material.disabledPasses)
        if (disabled == tag)
            return false;
    return true;
}

// Works down from the coarsest rule: layering, queue, then for transparent objects distance and
// sorting group, then state that is costly to change. Opaque objects use the exact distance just
// near the end, since depth testing rather than order decides what is visible.
template<bool kOpaque>
bool ForwardShaderRenderLoop::RenderObjectSorter<kOpaque>::operator()(const ForwardRenderPassData& a,
                                                                      const ForwardRenderPassData& b) const
{
    const RenderObjectData& ra = loop->objects[a.objectIndex];
    const RenderObjectData& rb = loop->objects[b.objectIndex];
    const RenderNodeQueue& queue = *loop->context->nodeQueue;
    const RenderNode& na = queue.GetNode(int(ra.nodeIndex));
    const RenderNode& nb = queue.GetNode(int(rb.nodeIndex));

    if (ra.globalLayeringData != rb.globalLayeringData)
        return ra.globalLayeringData < rb.globalLayeringData;
    if (ra.renderQueue != rb.renderQueue)
        return ra.renderQueue < rb.renderQueue;
    const uint32_t firstA = a.key & kForwardPassFirstBit;
    const uint32_t firstB = b.key & kForwardPassFirstBit;

    if (!kOpaque)
    {
        // Ascending view z: -20 comes before -5, so farther objects are drawn first and nearer
        // ones blend over them.
        if (ra.sortDistance != rb.sortDistance)
            return ra.sortDistance < rb.sortDistance;
        if (ra.sortingGroupKey != rb.sortingGroupKey &&
            !(ra.sortingGroupKey >= 0xFFFFF000u && rb.sortingGroupKey >= 0xFFFFF000u))
            return ra.sortingGroupKey < rb.sortingGroupKey;
        if (na.canvasSortOrder != nb.canvasSortOrder)
            return na.canvasSortOrder < nb.canvasSortOrder;
        if (ra.nodeIndex == rb.nodeIndex && ra.materialSortKey != rb.materialSortKey)
            return ra.materialIndex < rb.materialIndex;
    }
    // Among records still tied, first passes go before later ones, which puts an object's additive
    // passes after the base pass they add to.
    if (firstA != firstB)
        return firstA != 0;
    const int batched = CompareStaticBatching(ra, rb, na, nb);
    if (batched != 2)
        return batched == 1;
    if (sortByDistance)
    {
        // The top eight bits hold the sign and seven exponent bits, so a bucket spans a factor of
        // four: -2 to just short of -8 gives 0xC0, -8 to just short of -32 gives 0xC1. Nearer
        // buckets come first, and within one bucket the rules below can save state changes.
        const uint32_t da = std::bit_cast<uint32_t>(ra.sortDistance) >> 24;
        const uint32_t db = std::bit_cast<uint32_t>(rb.sortDistance) >> 24;
        if (da != db)
            return da < db;
    }
    const uint32_t la = LightmapWord(na), lb = LightmapWord(nb);
    if (la != lb)
        return la < lb;
    if (ra.shader != rb.shader)
        return ShaderID(ra.shader) < ShaderID(rb.shader);
    if (ra.materialSortKey != rb.materialSortKey)
        return ra.materialSortKey < rb.materialSortKey;
    const uint32_t pa = a.key & kForwardPassIndexMask, pb = b.key & kForwardPassIndexMask;
    if (pa != pb)
        return pa < pb;
    if (kOpaque)
    {
        if (ra.meshSortKey != rb.meshSortKey)
            return ra.meshSortKey > rb.meshSortKey;
        // The greater view z, that is the nearer object, goes first here, the reverse of the
        // transparent order.
        if (ra.sortDistance != rb.sortDistance)
            return ra.sortDistance > rb.sortDistance;
        if (na.canvasSortOrder != nb.canvasSortOrder)
            return na.canvasSortOrder > nb.canvasSortOrder;
    }
    return a.objectIndex < b.objectIndex;
}

template struct ForwardShaderRenderLoop::RenderObjectSorter<true>;
template struct ForwardShaderRenderLoop::RenderObjectSorter<false>;

ForwardShaderRenderLoop::ForwardShaderRenderLoop(RenderLoopContext& inContext)
    : Arg(kMemTempJobAlloc), context(&inContext), objects(kMemTempJobAlloc), cold(kMemTempJobAlloc),
      lightBlocks(kMemTempJobAlloc), passData(kMemTempJobAlloc),
      grabPasses(VORLA_NEW(Lumaq::GrabPasses, kMemTempJobAlloc)(kMemTempJobAlloc)),
      additionalShadowMaps(kMemTempJobAlloc)
{
    inContext.AddRef();
}

ForwardShaderRenderLoop::~ForwardShaderRenderLoop()
{
    VORLA_DELETE(grabPasses, kMemTempJobAlloc);
    context->Release();
}

void ForwardShaderRenderLoop::SortRenderPassData(JobFence& fence, bool opaque, bool sortByDistance)
{
    // The sort moves the records in place, and its comparator reads the objects and the node queue
    // through this loop. Until the fence completes, none of these may be resized or changed.
    ForwardRenderPassData* first = passData.data();
    ForwardRenderPassData* end = first + passData.size();
    if (opaque)
        qsort_internal::ScheduleSortJob(fence, first, end, RenderObjectSorter<true>{this, sortByDistance});
    else
        qsort_internal::ScheduleSortJob(fence, first, end, RenderObjectSorter<false>{this, sortByDistance});
}

void ForwardShaderRenderLoop::StartRenderJobs(JobFence& fence, bool opaque, bool shadowMaskMixing,
                                              ShaderPassContext& pass)
{
    GfxDevice& device = GetGfxDevice();
    // The two loops split the queue range without overlap: opaque ends where transparent starts,
    // at kGeometryQueueIndexMax + 1.
    const int startQueue = opaque ? kQueueIndexMin : kGeometryQueueIndexMax + 1;
    const int endQueue = opaque ? kGeometryQueueIndexMax + 1 : kQueueIndexMax;
    const size_t count = passData.size();
    const int jobCount = CalculateRenderJobCount();
    // 1000 passes over 4 jobs give 251 each, with 247 for the last. The added one makes up for the
    // rounding, so there are never more than jobCount jobs, and it keeps the size above zero for
    // an empty list. A larger device minimum means fewer jobs.
    const size_t perJob = std::max<size_t>(size_t(device.GetMinimumNodesPerGraphicsJob()), count / size_t(jobCount) + 1);
    const RenderNodeQueue& queue = *context->nodeQueue;
    const int regularNodes = queue.GetNodesCount() - queue.GetProjectorNodeCount();

    dynamic_array<GfxDeviceAsyncCommand::ArgScratch*> scratches(kMemTempJobAlloc);
    size_t start = 0;
    // The body runs before the end test, so an empty list still gets one job, which is also the
    // last job and can draw the projectors.
    for (;;)
    {
        ForwardShaderRenderLoopScratch* scratch =
            VORLA_NEW(ForwardShaderRenderLoopScratch, kMemTempJobAlloc)(kMemTempJobAlloc);
        scratch->pass.CopyFrom(pass);
        context->AddRef();
        scratch->context = context;
        scratch->first = start;
        scratch->end = std::min(start + perJob, count);
        scratch->projectorCursor = regularNodes;
        scratch->startQueue = startQueue;
        scratch->endQueue = endQueue;
        scratch->shadowMaskMixing = shadowMaskMixing;
        scratch->surfaceWidth = device.GetActiveRenderSurfaceWidth();
        scratch->surfaceHeight = device.GetActiveRenderSurfaceHeight();
        scratches.push_back(scratch);
        start = scratch->end;
        if (start >= count)
        {
            scratch->lastJob = true;
            break;
        }
    }

    // Several jobs with projectors: after the sort a job gives each render
    // job the projector cursor and start queue of the records before it.
    JobFence projectorFence;
    // A single job starts from the first projector node and the loop's start queue, which its
    // scratch already holds.
    const bool assignProjectors = scratches.size() > 1 && count > 0 && queue.GetProjectorNodeCount() > 0;
    if (assignProjectors)
    {
        AssignProjectorQueuesData* data = VORLA_NEW(AssignProjectorQueuesData, kMemTempJobAlloc)(kMemTempJobAlloc);
        data->loop = this;
        AddRef();
        for (GfxDeviceAsyncCommand::ArgScratch* scratch : scratches)
        {
            scratch->AddRef();
            data->scratches.push_back(static_cast<ForwardShaderRenderLoopScratch*>(scratch));
        }
        data->perJob = perJob;
        data->regularNodes = regularNodes;
        data->startQueue = startQueue;
        if (JobQueueCreated())
        {
            ScheduleJobDependsInternal(projectorFence, &AssignProjectorQueuesJob, data, fence);
        }
        else
        {
            // Without a job queue the work is done here, once the sort is complete. projectorFence
            // then stays empty, and the render jobs have nothing left to wait for.
            SyncFenceNoClear(fence);
            AssignProjectorQueuesJob(data);
        }
    }

    device.ExecuteAsync(int(scratches.size()), &ForwardRenderLoopJob, scratches.data(), this,
                        assignProjectors ? projectorFence : fence);
    for (GfxDeviceAsyncCommand::ArgScratch* scratch : scratches)
        scratch->Release();
    if (!projectorFence.IsEmpty())
        CompleteFenceInternal(projectorFence);
}

void ForwardShaderRenderLoop::PerformRendering(JobFence& fence, bool disableDynamicBatching, bool clearCamera,
                                               bool opaque, int renderFlags)
{
    GfxDevice& device = GetGfxDevice();
    ShaderPassContext& pass = SharedPassContextOrDefault();
    // Shadow maps come first because they draw into targets of their own; the clear and the view
    // matrix for the camera follow.
    RenderForwardShadowMaps(mainShadowLight, clearCamera, renderFlags, context->shadowJobData, pass);
    if (clearCamera && context->camera != nullptr)
        context->camera->ClearNoSkybox(false);
    else if (!clearCamera)
        device.IgnoreNextUnresolveOnCurrentRenderTarget();
    device.SetViewMatrix(context->worldToCamera);
    if (const RenderSettings* settings = GetRenderSettingsPtr())
        settings->SetupAmbient();
    SetupActiveLightmaps(pass);
    Camera* camera = context->camera;
    if (camera != nullptr && context->eventNodeQueue != nullptr)
        camera->InvokeRenderEventCB(opaque ? kRenderEventForwardOpaqueStart : kRenderEventForwardTransparentStart, pass,
                                    *context->eventNodeQueue);
    if (!disableDynamicBatching)
        flags |= kDynamicBatching;
    if (context->cameraType != 4)
        flags |= kInstancing;
    const QualitySettings* quality = GetQualitySettingsPtr();
    StartRenderJobs(fence, opaque, quality == nullptr || quality->GetCurrent().shadowmaskMode == 0, pass);
    // Set once more for the event callback and whatever draws next, as the matrix may have changed
    // while the objects were drawn.
    device.SetViewMatrix(context->worldToCamera);
    if (camera != nullptr && context->eventNodeQueue != nullptr)
        camera->InvokeRenderEventCB(opaque ? kRenderEventForwardOpaqueEnd : kRenderEventForwardTransparentEnd, pass,
                                    *context->eventNodeQueue);
    CleanupAfterRendering();
}

void ForwardShaderRenderLoop::CleanupAfterRendering()
{
    CleanupShadows();
    // Gives up the loop, which may be gone afterwards, so this has to stay the last call made on
    // it.
    GetGfxDevice().ReleaseAsyncCommandHeader(this);
}

int ForwardShaderRenderLoop::CalculateRenderJobCount() const
{
    // A grab pass copies what is on the target so far, so the draws before it must be issued in
    // order by a single job. The result is at least 1 because StartRenderJobs divides by it.
    if ((flags & kGrabPassAdded) != 0)
        return 1;
    return std::max(1, GetGfxDevice().GetNumGraphicsJobs(passData.size()));
}

ShadowmaskLightFade::ShadowmaskLightFade(const Camera& camera, const ShadowJobData& shadows)
    : cameraPosition(camera.GetPosition()), fade(0, 0, 0, 0)
{
    const LightmapSettings* lightmaps = GetLightmapSettingsPtr();
    const QualitySettings* quality = GetQualitySettingsPtr();
    // The distance fade applies when the lightmaps use a shadow mask and the quality mode is 1.
    // Otherwise fade stays zero and ForNode does not read it.
    distanceFade = lightmaps != nullptr && lightmaps->GetUseShadowmask() && quality != nullptr &&
                   quality->GetCurrent().shadowmaskMode == 1;
    if (!distanceFade)
        return;
    Vector4f centerAndType;
    float shadowDistance = 0.0f, fadeRadius = 0.0f;
    CalculateLightShadowCenterAndType(shadows, centerAndType, shadowDistance, fadeRadius);
    CalculateLightShadowFade(camera, 1.0f, shadowDistance, fadeRadius, fade);
}

float ShadowmaskLightFade::ForNode(const RenderNode& node) const
{
    if (node.GetLightProbeUsage() == 2)
        return 1.0f;
    if (!distanceFade)
        return 0.0f;
    // With fade.z 0.1 and fade.w -4, a node 45 units away gives 0.5 and returns 0.5; at 30 units
    // the value is clamped to 0 and returns 1, at 60 it is clamped to 1 and returns 0.
    const float f = Magnitude(node.worldAABB.m_Center - cameraPosition) * fade.z + fade.w;
    return 1.0f - std::clamp(f, 0.0f, 1.0f);
}

bool ShouldSortOpaqueByDistance(const Camera& camera)
{
    const int mode = camera.GetState().opaqueSortMode;
    // Mode 0 leaves the choice to the device, mode 1 asks for the distance sort, and other modes
    // turn it off.
    if (mode == 0)
        return !GetGraphicsCaps().noDistanceSortForDefaultOpaque;
    return mode == 1;
}

// Each list entry gives one copied object and one light block with its offset, plus a pass record
// for each suitable pass. shadowsOn and additionalShadowsOn must be set before the call, because
// shadow receivers are gathered on the way.
void ForwardShaderRenderLoop::CollectPassData(dynamic_array<RenderObjectData>& list)
{
    objects.assign(list.begin(), list.end());
    cold.reserve(list.size());
    // Room in bytes for two pixel lights per object; an estimate that saves regrowth, not a limit.
    lightBlocks.reserve(list.size() * (sizeof(ForwardLightsBlock) + 2 * (sizeof(void*) + sizeof(float))));
    const uint32_t renderOptions = GetCurrentRenderOptions();
    const RenderNodeQueue& queue = *context->nodeQueue;
    const bool vertexLitFrame = context->camera->GetRenderingPathInUse() == kRenderPathVertex;
    SharedRendererScene& scene = *context->scene;
    // The per-object light lists come from a job, which must finish before the offsets are read.
    CompleteFenceInternal(scene.perObjectLights.fence);
    const dynamic_array<uint32_t>& offsets = scene.perObjectLights.nodeOffsets;
    const QualitySettings* quality = GetQualitySettingsPtr();
    FindForwardLightsParams params;
    params.pixelLightCount = vertexLitFrame || quality == nullptr ? 0 : quality->GetCurrent().pixelLightCount;
    params.probeContext = &scene.lightProbeContext;
    const ShadowmaskLightFade shadowmaskFade(*context->camera, context->shadowJobData);

    // The object's block from its light list; flags from the chosen sub-shader.
    auto appendLights = [&](const RenderNode& node, int nodeIndex, uint8_t flags) {
        const CulledLight* lights = nullptr;
        int count = 0;
        bool skipOffscreen = false;
        // A node's lights run from its own offset to the next node's: 4 and 7 mean three lights
        // starting at index 4. The offsets also carry a flag bit, so they are masked first. A node
        // without a following offset gets no lights.
        if (size_t(nodeIndex) + 1 < offsets.size())
        {
            const uint32_t begin = offsets[size_t(nodeIndex)] & PerObjectLightCullingOutput::kOffsetMask;
            const uint32_t end = offsets[size_t(nodeIndex) + 1] & PerObjectLightCullingOutput::kOffsetMask;
            lights = scene.perObjectLights.lights.data() + begin;
            count = int(end - begin);
            skipOffscreen = (offsets[size_t(nodeIndex)] & PerObjectLightCullingOutput::kHasLightsBit) != 0;
        }
        FindForwardLightsParams objectParams = params;
        objectParams.flags = flags;
        FindForwardLightsForObject(lightBlocks, lights, count, scene.lights, node, skipOffscreen, objectParams,
                                   shadowmaskFade.ForNode(node));
    };

    for (size_t r = 0; r < list.size(); ++r)
    {
        RenderObjectData& record = list[r];
        const RenderNode& node = queue.GetNode(int(record.nodeIndex));
        const bool lightmapped = IsLightmapped(node);
        // Without lightmap data realtime lightmaps are off.
        const int coefficients =
            GetLightProbesCoefficientType(scene.lightProbeContext, node, UsesRealtimeLightmaps(scene.lightmapData));
        uint8_t lightFlags = uint8_t((lightmapped ? kForwardLightsLightmapped : 0) |
                                     (uint32_t(coefficients & 7) << kForwardLightsProbeTypeShift));
        // A block can end on an odd count of floats: the next one starts aligned.
        const size_t align = alignof(ForwardLightsBlock);
        lightBlocks.resize_initialized((lightBlocks.size() + align - 1) & ~(align - 1), uint8_t(0));
        // A byte offset rather than a pointer, because adding later blocks can make the array
        // move.
        cold.push_back(RenderObjectDataCold{uint32_t(lightBlocks.size())});

        Shader* shader = record.shader;
        const Lumaq::IntShader* intShader = shader != nullptr ? shader->GetIntShader() : nullptr;
        bool vertexLit = false;
        int subShader = record.subShaderIndex;
        // An index of -1 asks for the choice to be made here. An object whose shader has no
        // forward sub-shader is drawn vertex-lit even in a forward frame.
        if (intShader != nullptr && subShader == -1)
        {
            const int forward = intShader->GetSubShaderIndexForRenderPath(kSlotForward);
            if (vertexLitFrame || forward == -1)
            {
                vertexLit = true;
                subShader = intShader->GetSubShaderIndexForRenderPath(lightmapped ? kSlotVertexLitLightmapped
                                                                                  : kSlotVertexLit);
            }
            else
                subShader = forward;
            if (subShader != -1)
            {
                // Both copies get the choice: the render jobs read the loop's, and the caller
                // keeps the list.
                record.subShaderIndex = int16_t(subShader);
                objects[r].subShaderIndex = int16_t(subShader);
            }
        }
        const SharedMaterialData* material = node.materials[record.materialIndex].sharedMaterialData;
        if (intShader == nullptr || subShader < 0 || size_t(subShader) >= intShader->GetSubShaders().size() ||
            material == nullptr)
        {
            // No pass can be drawn, but the block is still added, so that the offset just stored
            // has a block behind it.
            appendLights(node, int(record.nodeIndex), lightFlags);
            continue;
        }
        const Lumaq::SubShader& sub = *intShader->GetSubShaders()[size_t(subShader)];
        // These flags steer the light search, so they must be complete before appendLights is
        // called.
        if (vertexLit)
            lightFlags |= kForwardLightsVertexLit;
        else
        {
            if (Lumaq::FindLightModePass(sub, Lumaq::kPassForwardAdd) == -1)
                lightFlags |= kForwardLightsNoAddPass;
            const int base = Lumaq::FindLightModePass(sub, Lumaq::kPassForwardBase);
            if (base != -1 && (sub.GetPass(base)->GetOptions() & kPassOptionOnlyDirectional) != 0)
                lightFlags |= kForwardLightsOnlyDirectional;
        }
        appendLights(node, int(record.nodeIndex), lightFlags);
        const bool additionalLights = LightBlock(uint32_t(r)).pixelLightCount > 0;
        if (shadowsOn && (node.rendererFlags & kReceiveShadowsBit) != 0 &&
            IsObjectWithinShadowRange(context->shadowJobData, node.worldAABB))
            CollectShadowReceiver(LightBlock(uint32_t(r)), node.worldAABB, (lightFlags & kForwardLightsNoAddPass) == 0);

        // A pass key says whether the object has several passes, which must be known before the
        // first key is built; counting stops at two.
        int suitable = 0;
        for (int p = 0; p < sub.GetPassCount() && suitable < 2; ++p)
        {
            const Lumaq::Pass& pass = *sub.GetPass(p);
            if (IsPassSuitable(renderOptions, pass.GetOptions(), pass.GetLightMode(), lightmapped, vertexLit,
                               additionalLights, *material, pass))
                ++suitable;
        }
        bool first = true;
        for (int p = 0; p < sub.GetPassCount(); ++p)
        {
            Lumaq::Pass* pass = sub.GetPass(p);
            if (!IsPassSuitable(renderOptions, pass->GetOptions(), pass->GetLightMode(), lightmapped, vertexLit,
                                additionalLights, *material, *pass))
                continue;
            // The pass index sits in the low bits and the light mode above it, where PassType
            // reads it back.
            uint32_t key = uint32_t(p) | uint32_t(pass->GetLightMode()) << kForwardPassTypeShift;
            if (pass->GetType() == Lumaq::Pass::kPassGrab && grabPasses->Add(*pass, *context->camera))
            {
                // Limits the whole loop to one render job.
                flags |= kGrabPassAdded;
                key |= kForwardPassGrabBit;
            }
            if (first)
                key |= kForwardPassFirstBit;
            if (suitable >= 2)
                key |= kForwardPassSeveralBit;
            if (lightmapped || (coefficients & (kLightProbeCoefficientBaked | kLightProbeCoefficientRealtime)) != 0)
                key |= kForwardPassLightmappedOrProbesBit;
            first = false;
            passData.push_back(ForwardRenderPassData{pass, uint32_t(r), key});
        }
    }
}

void DoForwardShaderRenderLoop(RenderLoopContext& context, dynamic_array<RenderObjectData>& list, CullResults& results,
                               bool opaque, bool disableDynamicBatching, bool clearCamera, int renderFlags)
{
    ForwardShaderRenderLoop* loop = VORLA_NEW(ForwardShaderRenderLoop, kMemTempJobAlloc)(context);
    const QualitySettings* quality = GetQualitySettingsPtr();
    const BuildSettings* build = GetBuildSettingsPtr();
    const bool vertexLit = context.camera->GetRenderingPathInUse() == kRenderPathVertex;
    // Shadow receivers are gathered for opaque forward lists; transparent lists and vertex-lit
    // cameras go without.
    loop->shadowsOn = opaque && !vertexLit && context.camera->CalculateCanDoShadows();
    loop->additionalShadowsOn = loop->shadowsOn && build != nullptr && build->hasLocalLightShadows;
    loop->shadowProjection = quality != nullptr ? quality->GetCurrent().shadowProjection : 0;
    loop->CollectPassData(list);
    JobFence fence;
    // The sort can run while this thread prepares the shadow maps. PerformRendering gives up the
    // loop, so the fence is a local and is completed after it.
    loop->SortRenderPassData(fence, opaque, ShouldSortOpaqueByDistance(*context.camera));
    loop->mainShadowLight = loop->PrepareShadowMaps(loop->mainShadowLight, results);
    loop->PerformRendering(fence, disableDynamicBatching, clearCamera, opaque, renderFlags);
    CompleteFenceInternal(fence);
}

void ForwardShaderRenderLoop::CollectShadowReceiver(const ForwardLightsBlock& block, const AABB& bounds,
                                                    bool subShaderHasAddPass)
{
    const float shadowDistance = context->shadowJobData.shadowDistance;
    const ActiveLight* main = block.mainLight;
    if (main != nullptr && main->lightData->shadowType != kShadowNone)
    {
        // The first shadow-casting main light met becomes the loop's main shadow light, and its
        // receiver bounds grow by both corners of the object's box. An object with a different
        // main light puts that one on the additional list.
        if (mainShadowLight == nullptr || mainShadowLight == main)
        {
            mainShadowLight = main;
            mainShadowMap.receiverBounds.Encapsulate(bounds.GetMin());
            mainShadowMap.receiverBounds.Encapsulate(bounds.GetMax());
        }
        else
            PutAdditionalShadowLight(bounds, *main, context->worldToCamera, shadowDistance, additionalShadowMaps);
    }
    // Pixel lights are drawn by the add pass; without one they need no map for this object.
    if (!additionalShadowsOn || !subShaderHasAddPass)
        return;
    for (int l = 0; l < block.pixelLightCount; ++l)
    {
        const ActiveLight& light = *block.GetLights()[l];
        if (light.lightData->shadowType != kShadowNone && &light != mainShadowLight && light.shadowsVisible)
            PutAdditionalShadowLight(bounds, light, context->worldToCamera, shadowDistance, additionalShadowMaps);
    }
}

const ForwardShadowMap* ForwardShaderRenderLoop::FindShadowMap(const ActiveLight& light) const
{
    // Lights are matched by address. Null tells the caller that the light has no map here, and the
    // render job then turns the shadow keywords off.
    if (&light == mainShadowLight)
        return &mainShadowMap;
    for (const ForwardShadowMap& map : additionalShadowMaps)
        if (map.light == &light)
            return &map;
    return nullptr;
}
