/*
 * Draws the opaque objects of one camera through a G-buffer and lights them in screen space.
 * DoDeferredRenderLoop copies the object list into a DeferredRenderLoop, sorts it in one job and,
 * in a second job that waits for the first, hands objects that cannot be deferred to the forward
 * list. RenderGBuffer splits the rest over draw jobs that read those results; the main thread may
 * read them once the collecting fence is completed. Depth, reflections, lights and, without HDR, a
 * final copy follow in that order, since each reads what the previous steps wrote. If the G-buffer
 * cannot be made, the whole list goes forward.
 */
#include "Runtime/Camera/RenderLoops/DeferredRenderLoop.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraStack.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/LightManager.h"
#include "Runtime/Camera/ReflectionProbeSampling.h"
#include "Runtime/Camera/RenderLoops/BatchRenderer.h"
#include "Runtime/Camera/RenderLoops/DeferredDepthTextures.h"
#include "Runtime/Camera/RenderLoops/DeferredFinalPass.h"
#include "Runtime/Camera/RenderLoops/DeferredLighting.h"
#include "Runtime/Camera/RenderLoops/DeferredReflections.h"
#include "Runtime/Camera/RenderLoops/ForwardShaderRenderLoop.h"
#include "Runtime/Camera/RenderLoops/QSortInternal.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/Shadows.h"
#include "Runtime/Camera/ShadowMapCache.h"
#include "Runtime/Camera/SharedRendererScene.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/DeviceMatrices.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/GraphicsSettings.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Misc/SystemInfo.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderTags.h"

#include <bit>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace
{
// The render path slot of a shader's deferred sub-shader.
constexpr int kDeferredRenderPathSlot = 4;

// The indices 0xFFFE and 0xFFFF are reserved and mean that no lightmap is sampled; 0xFFFD is the
// highest real index.
bool IsLightmapped(const RenderNode& node)
{
    return node.lightmapIndex < 0xFFFE;
}

// Does nothing for a context without a camera or an event node queue.
void RaiseEvent(RenderLoopContext& context, int event, ShaderPassContext& pass)
{
    if (context.camera != nullptr && context.eventNodeQueue != nullptr)
        context.camera->InvokeRenderEventCB(event, pass, *context.eventNodeQueue);
}

float ToLinear(float c)
{
    if (c <= 0.04045f)
        return c / 12.92f;
    if (c < 1.0f)
        return std::pow((c + 0.055f) / 1.055f, 2.4f);
    if (c == 1.0f)
        return 1.0f;
    return std::pow(c, 2.2f);
}

// The loop and the scratch are borrowed, so they must stay alive until the collecting fence is
// completed. The job frees this struct itself.
struct CollectJobData
{
    DeferredRenderLoop* loop;
    const DeferredRenderLoop::Scratch* shared;
    uint32_t excludedLayers;
};

void CollectForwardObjectsJob(void* userData)
{
    CollectJobData* data = static_cast<CollectJobData*>(userData);
    CollectForwardObjects(*data->loop, *data->shared, data->excludedLayers);
    VORLA_DELETE(data, kMemTempJobAlloc);
}

// The pointers reach into the objects array of the loop, which must not be resized while the sort
// is pending.
struct SortJobData
{
    RenderObjectData* first;
    RenderObjectData* end;
    RenderDeferredObjectSorter sorter;
};

void SortJob(void* userData)
{
    // The objects themselves are rearranged, not an index list, and the job data is freed here
    // because the job runs once.
    SortJobData* data = static_cast<SortJobData*>(userData);
    qsort_internal::QSort(data->first, data->end, data->sorter);
    VORLA_DELETE(data, kMemTempJobAlloc);
}

void ScheduleOrRun(JobFence& fence, JobFunc function, void* data, const JobFence& dependsOn)
{
    // Without a job queue the function runs at once and the fence stays untouched. The dependency
    // can be ignored then, because the earlier work was also run inline.
    if (JobQueueCreated())
    {
        ScheduleJobDependsInternal(fence, function, data, dependsOn);
        return;
    }
    function(data);
}

Material* s_DeferredLightMaterial = nullptr;

// Accepts a null job and clears the caller's pointer, so a repeated call releases nothing twice.
void ReleaseShadowJob(ShadowMapJobHeader*& job)
{
    if (job != nullptr)
        job->Release();
    job = nullptr;
}

// The object's probe coefficient type (realtime lightmaps off without lightmap data).
int CoefficientType(const DeferredRenderLoop& loop, const RenderNode& node)
{
    return GetLightProbesCoefficientType(loop.lightProbeContext, node, UsesRealtimeLightmaps(loop.lightmapData));
}
} // namespace

// Hands out stencil bits 3, 2, 1 and 0 to the four lowest layers in the mask. With layers 1, 2 and
// 5 set, layer 1 gets bit 3, layer 2 bit 2, layer 5 bit 1, and usedCount is 3.
void LightingLayers::InitFromUsedLightMask(uint32_t mask)
{
    usedLightMask = mask;
    std::fill(std::begin(stencilBit), std::end(stencilBit), -1);
    usedCount = 0;
    int next = 3;
    for (int layer = 0; layer < 32; ++layer)
    {
        if ((mask & (1u << layer)) == 0)
            continue;
        // Layers beyond the fourth keep -1 but are still counted, so usedCount may exceed the
        // number of assigned bits.
        if (usedCount <= 3)
            stencilBit[layer] = next;
        ++usedCount;
        --next;
    }
}

// Collects the stencil bits of the layers a light does not reach. With layer 2 on bit 2, a culling
// mask lacking layer 2 yields 4. A layer without an assigned bit contributes nothing, and a full
// mask needs no test at all.
uint32_t LightMask(uint32_t cullingMask, const LightingLayers& layers)
{
    if (cullingMask == 0xFFFFFFFFu)
        return 0;
    uint32_t bits = 0;
    for (int layer = 0; layer < 32; ++layer)
        if ((cullingMask & (1u << layer)) == 0 && layers.stencilBit[layer] != -1)
            bits |= 1u << layers.stencilBit[layer];
    return bits;
}

// A nonzero result ends the current batch. The stencil reference is device state shared by a whole
// batch, so objects with different references cannot be drawn together.
int DeferredShaderRenderState::IsDifferentFromWithCause(const DeferredShaderRenderState& other) const
{
    if (const int cause = BasicShaderRenderState::IsDifferentFromWithCause(other))
        return cause;
    if (stencilRef == other.stencilRef)
        return kBatchBreakNone;
    // A difference in the light layer bits is reported as a cause of its own, separate from the
    // drawn and lightmap bits.
    if (((stencilRef ^ other.stencilRef) & kDeferredStencilLightLayers) != 0)
        return kBatchBreakStencilLightLayers;
    return kBatchBreakPerObjectValue;
}

bool RenderDeferredObjectSorter::operator()(const RenderObjectData& a, const RenderObjectData& b) const
{
    return DeferredObjectLess(a, b, useDistanceBucket, *queue, false);
}

// A strict ordering that puts objects sharing state next to each other within one layer and queue,
// so that DeferredRenderLoopJob changes state less often. Static batches come first. The remaining
// objects go by coarse distance, then lightmaps, material and mesh, and finally by exact distance.
bool DeferredObjectLess(const RenderObjectData& a, const RenderObjectData& b, bool useDistanceBucket,
                        const RenderNodeQueue& nodes, bool canvasOrderBreaksTies)
{
    if (a.globalLayeringData != b.globalLayeringData)
        return a.globalLayeringData < b.globalLayeringData;
    if (a.renderQueue != b.renderQueue)
        return a.renderQueue < b.renderQueue;
    const RenderNode& na = nodes.GetNode(int(a.nodeIndex));
    const RenderNode& nb = nodes.GetNode(int(b.nodeIndex));
    const bool batchedA = na.staticBatchInfo.subMeshCount != 0;
    const bool batchedB = nb.staticBatchInfo.subMeshCount != 0;
    if (batchedA != batchedB)
        return batchedA;
    // Within static batches the sub-mesh order is the last key, so neighbouring pieces of the same
    // combined mesh end up adjacent.
    if (batchedA)
    {
        if (a.materialSortKey != b.materialSortKey)
            return a.materialSortKey < b.materialSortKey;
        if (na.meshUniqueIndex != nb.meshUniqueIndex)
            return na.meshUniqueIndex < nb.meshUniqueIndex;
        return na.staticBatchInfo.firstSubMesh < nb.staticBatchInfo.firstSubMesh;
    }
    if (useDistanceBucket)
    {
        // The top byte of a float holds its sign and the upper seven exponent bits, so one bucket
        // spans a factor of four. The values -10 and -20 both give 0xC1 and are then ordered by
        // lightmap and material, while -3 gives 0xC0 and comes earlier.
        const uint32_t da = std::bit_cast<uint32_t>(a.sortDistance) >> 24, db = std::bit_cast<uint32_t>(b.sortDistance) >> 24;
        if (da != db)
            return da < db;
    }
    // Both lightmap indices are packed into one key, the realtime one in the upper half, so
    // objects with the same pair stay together.
    const uint32_t la = uint32_t(na.realtimeLightmapIndex) << 16 | na.lightmapIndex;
    const uint32_t lb = uint32_t(nb.realtimeLightmapIndex) << 16 | nb.lightmapIndex;
    if (la != lb)
        return la < lb;
    if (a.materialSortKey != b.materialSortKey)
        return a.materialSortKey < b.materialSortKey;
    if (a.meshSortKey != b.meshSortKey)
        return a.meshSortKey > b.meshSortKey;
    if (a.sortDistance != b.sortDistance)
        return a.sortDistance > b.sortDistance;
    // The canvas order is used on request alone; RenderDeferredObjectSorter passes false, and a
    // full tie then compares as not less.
    return canvasOrderBreaksTies && uint16_t(na.canvasSortOrder) > uint16_t(nb.canvasSortOrder);
}

DeferredRenderLoop::DeferredRenderLoop(MemLabelId label)
    : Arg(label), objects(label), drawnForward(label), order(label)
{
    // Sets each layer's stencil bit to -1, so the table is valid even before the collecting job
    // fills it.
    layers.InitFromUsedLightMask(0);
}

DeferredRenderLoop::~DeferredRenderLoop()
{
    // Drops the references taken in RenderGBuffer and DoDeferredRenderLoop. Either pointer may
    // still be null if the loop did not get that far.
    if (lightmapData != nullptr)
        lightmapData->Release();
    if (context != nullptr)
        context->Release();
}

int DeferredSubShaderIndex(const RenderObjectData& object)
{
    // An index fixed on the object takes precedence over the shader's own choice. A result of -1
    // means the object has no deferred form and must go forward.
    if (object.subShaderIndex != -1)
        return object.subShaderIndex;
    const Lumaq::IntShader* shader = object.shader != nullptr ? object.shader->GetIntShader() : nullptr;
    return shader != nullptr ? shader->GetSubShaderIndexForRenderPath(kDeferredRenderPathSlot) : -1;
}

// Decides for each sorted object between the forward list and the G-buffer, and gathers the shadow
// receiver bounds and used layers on the way. It must run after the sort, because drawnForward is
// indexed by sorted position, just as DeferredRenderLoopJob reads it. Objects are appended to
// whatever the forward list already holds.
void CollectForwardObjects(DeferredRenderLoop& loop, const DeferredRenderLoop::Scratch& shared,
                           uint32_t excludedLayers)
{
    const size_t n = loop.objects.size();
    dynamic_array<RenderObjectData>& forward = *loop.forwardObjects;
    forward.reserve(forward.size() + n);
    loop.forwardHasShadowReceivers = false;
    loop.drawnForward.resize_initialized(n, 0);
    const RenderNodeQueue& queue = *loop.context->nodeQueue;
    const Matrix4x4f& view = loop.context->worldToCamera;
    const float shadowDistance = loop.context->shadowJobData.shadowDistance;
    uint32_t usedLayers = 0;
    for (size_t i = 0; i < n; ++i)
    {
        const RenderObjectData& object = loop.objects[loop.order[i].index];
        const RenderNode& node = queue.GetNode(int(object.nodeIndex));
        const int subShader = DeferredSubShaderIndex(object);
        const Vector3f e = node.worldAABB.m_Extent;
        // The center depth is tested first. Otherwise the extents projected onto the view's depth
        // axis give the nearest depth of the box: with a shadow distance of 100, a center at 105
        // and a projected extent of 10, the box starts at 95 and still receives shadows.
        const bool inRange =
            object.viewDepth <= shadowDistance ||
            object.viewDepth - (std::fabs(view.Get(2, 0)) * e.x + std::fabs(view.Get(2, 1)) * e.y +
                                std::fabs(view.Get(2, 2)) * e.z) <=
                shadowDistance;
        const bool receiver = inRange && (node.rendererFlags & kReceiveShadowsBit) != 0;
        auto addBounds = [&] {
            loop.shadowReceiverBounds.Encapsulate(node.worldAABB.GetMin());
            loop.shadowReceiverBounds.Encapsulate(node.worldAABB.GetMax());
        };
        // Receivers count here whether they end up deferred or forward, since shadows have to
        // cover both.
        if (receiver)
            addBounds();
        // No flag is needed in drawnForward, because DeferredRenderLoopJob makes the same
        // sub-shader test and skips the object.
        if (subShader == -1)
        {
            forward.push_back(object);
            loop.forwardHasShadowReceivers |= receiver;
            continue;
        }
        const int coefficients = CoefficientType(loop, node);
        // Objects with baked lighting, by lightmap or by probe coefficients of type 2 and up,
        // leave the deferred path when the main light has lightmap mode 1.
        const bool bakedMain = (IsLightmapped(node) || coefficients >= 2) && shared.mainLightIsMode1;
        // Mode 2 is chosen when the device cannot bind a fifth color target, so objects with a
        // lightmap index other than 0xFFFF have nowhere to write their shadow mask and are drawn
        // forward.
        const bool noMaskTarget = node.lightmapIndex != 0xFFFF && shared.shadowmaskMode == 2;
        if (bakedMain || noMaskTarget)
        {
            if (receiver)
            {
                addBounds();
                loop.forwardHasShadowReceivers = true;
            }
            forward.push_back(object);
            // This object does have a deferred sub-shader, so without the flag it would be drawn a
            // second time into the G-buffer.
            loop.drawnForward[i] |= 1;
            continue;
        }
        // Forward objects have already left the loop, so their layers do not use up stencil bits.
        usedLayers |= 1u << (node.layer & 31);
    }
    // Just four layer bits exist, so they go to layers that hold deferred objects and that at
    // least one light leaves out.
    loop.layers.InitFromUsedLightMask(usedLayers & excludedLayers);
}

// Draws one range of the sorted objects into the bound G-buffer. Several of these may run at once,
// so the loop is read as const and changes go to the scratch, which has its own pass context.
// Instances gather in the BatchRenderer and are drawn when the state changes or the range ends.
void DeferredRenderLoopJob(GfxDeviceAsyncCommand::ArgScratch* baseScratch, const GfxDeviceAsyncCommand::Arg* baseArg)
{
    DeferredRenderLoop::Scratch& scratch = *static_cast<DeferredRenderLoop::Scratch*>(baseScratch);
    const DeferredRenderLoop& loop = *static_cast<const DeferredRenderLoop*>(baseArg);
    const RenderLoopContext& context = *loop.context;
    const RenderNodeQueue& queue = *context.nodeQueue;
    // A job may be given a device of its own; without one it draws through the calling thread's
    // device.
    GfxDevice& device = scratch.device != nullptr ? *scratch.device : GetGfxDevice();
    ShaderPassContext& pass = scratch.pass;
    SetupLightmaps(loop.lightmapDecodeValues, loop.realtimeLightmapDecodeValues, pass);

    RenderLoopStats stats;
    BatchRenderer renderer(stats, queue, (loop.flags & DeferredRenderLoop::kDynamicBatching) != 0, true);
    SHConstantCache shCache(renderer, pass, stats);
    LightmapSTCache lightmapCache(renderer, stats);
    LODFadeCache lodCache(renderer);
    ProbeOcclusionCache occlusionCache(renderer);
    LightProbeProxyVolumeCache volumeCache(renderer, stats);
    const ReflectionProbesContext& reflections = context.scene->reflectionProbes;
    const bool ownReflections = (loop.flags & DeferredRenderLoop::kDeferredReflections) == 0;
    // The reflections pass adds every probe later; the G-buffer must not
    // carry the default reflection as well.
    ReflectionSample start = reflections.defaultSample;
    if (!ownReflections)
        for (ReflectionSample::Entry& entry : start.entries)
        {
            entry.texture = builtintex::GetBlackCubeTextureID();
            entry.hdrDecodeValues = GetTextureDecodeValues(0, 0);
        }
    ReflectionProbeCache reflectionCache(renderer, start);
    ReflectionSample reflection;

    DeferredShaderRenderState last;
    bool hasLast = false;
    const ShaderTagID deferredTag = shadertag::kPassLightModeTagNameIDs[Lumaq::kPassDeferred];
    for (uint32_t i = scratch.begin; i < scratch.end; ++i)
    {
        const RenderObjectData& object = loop.objects[loop.order[i].index];
        const int subShader = DeferredSubShaderIndex(object);
        // Both kinds of object are already in the forward list.
        if (subShader == -1 || (loop.drawnForward[i] & 1) != 0)
            continue;
        const RenderNode& node = queue.GetNode(int(object.nodeIndex));
        const SharedMaterialData* material = node.materials[object.materialIndex].sharedMaterialData;
        const Lumaq::IntShader* intShader = object.shader != nullptr ? object.shader->GetIntShader() : nullptr;
        // The sub-shader index may come from the object itself, so it is checked against the
        // shader's actual count before use.
        if (material == nullptr || intShader == nullptr || size_t(subShader) >= intShader->GetSubShaders().size())
            continue;

        DeferredShaderRenderState state;
        state.material = material;
        state.shader = object.shader;
        // Sub-shader index and per-node bits share one word, which lets a batch break be found
        // with a few comparisons.
        state.word = (uint32_t(subShader) & DeferredShaderRenderState::kSubShaderMask) | NodeStateBits(node);
        state.lightmapIndices = {node.lightmapIndex, node.realtimeLightmapIndex};

        lightmapCache.Apply(node);
        lodCache.ApplyValueOnly(node.lodFade);
        const int coefficients = CoefficientType(loop, node);
        ApplySH(shCache, loop.lightProbeContext, node, coefficients);
        ApplyLightProbeProxyVolume(volumeCache, context.scene->lightProbeProxyVolumes, node, coefficients);
        // Probe occlusion applies when the shadow mask target is bound and the object is lit by
        // probes with no lightmap index at all.
        ApplyOcclusionMask(occlusionCache, loop.lightProbeContext, node,
                           scratch.shadowmaskMode == 1 && coefficients > 1 && node.lightmapIndex == 0xFFFF);
        if (ownReflections)
        {
            GetReflectionSample(reflections, node, reflections.defaultSample, reflection);
            // Neighbouring objects often share their probes, so the sample is sent again just when
            // it differs from the last one.
            if (reflection != reflectionCache.current)
            {
                reflectionCache.current = reflection;
                SetReflections(renderer, reflection);
            }
        }
        // Exactly the objects without a lightmap and without the higher probe coefficient types.
        // The others lose the instancing flag and do not get the not-lightmapped stencil bit.
        const bool notLightmapped = node.lightmapIndex >= 0xFFFE && coefficients < 2;
        uint32_t batchingFlags = node.batchingFlags;
        if (!notLightmapped)
            batchingFlags &= ~uint32_t(kBatchingInstancing);
        const uint32_t stencilBase = notLightmapped ? kDeferredStencilDrawn | kDeferredStencilNotLightmapped
                                                    : kDeferredStencilDrawn;
        const int layerBit = loop.layers.stencilBit[node.layer & 31];

        const Lumaq::SubShader& sub = *intShader->GetSubShaders()[size_t(subShader)];
        for (int p = 0; p < sub.GetPassCount(); ++p)
        {
            Lumaq::Pass* shaderPass = sub.GetPass(p);
            // Passes of other light modes are skipped, and so is the deferred pass when the
            // material disables it.
            if (shaderPass->GetLightMode() != Lumaq::kPassDeferred ||
                std::find(material->disabledPasses.begin(), material->disabledPasses.end(), deferredTag) !=
                    material->disabledPasses.end())
                continue;
            state.pass = shaderPass;
            state.stencilRef = stencilBase | (layerBit >= 0 ? 1u << layerBit : 0u);
            // CanBatch returns a nonzero cause when the node cannot join, so a nonzero value
            // starts a new batch here.
            if (!hasLast || state.IsDifferentFromWithCause(last) != 0 || renderer.CanBatch(node, batchingFlags) != 0)
            {
                // The waiting instances belong to the old state and must be drawn before any of it
                // is changed.
                renderer.Flush(kBatchBreakNone);
                last = state;
                hasLast = true;
                SetupLODFadeKeyword(pass, state.LODFadeMode());
                SetupOddNegativeScale(device, (state.word & DeferredShaderRenderState::kOddNegativeScale) != 0);
                SetupObjectLightmaps(loop.lightmapData, state.lightmapIndices, pass);
                SetupBakedOcclusionForGeometry(scratch.shadowmaskMode == 1, loop.lightmapData, state.lightmapIndices,
                                               pass);
                renderer.ApplyShaderPass(pass, *material, object.shader, shaderPass, p, batchingFlags, false, nullptr,
                                         nullptr);
                // Set after the pass is applied, so that this stencil state is the one in force
                // for the batch. The object's bits are combined with the reference the device kept
                // from a skipped pass stencil.
                device.SetStencilState(scratch.gbufferStencil,
                                       int(state.stencilRef) | device.GetStencilRefWhenStencilWasSkipped());
            }
            renderer.Add(BatchInstanceData{object.nodeIndex, object.subMeshIndex});
        }
    }
    // The last batch has no successor to flush it, so it would be lost without this call.
    renderer.EndLoopFlush();
    pass.keywords.Disable(kKeywordInstancingOn);
}

// Creates and clears the buffers, binds them and starts the draw jobs. It returns false before
// anything is cleared or drawn if a buffer cannot be made. On success count is the number of color
// targets bound, and the caller still has to complete the fence.
bool DeferredRenderLoop::RenderGBuffer(RenderTexture* cameraTarget, RenderTexture* (&gbuffer)[kGBufferCount],
                                       bool hdr, JobFence& fence, const Scratch& shared, int& count,
                                       RenderSurfaceHandle depthSurface)
{
    GfxDevice& device = GetGfxDevice();
    Camera& camera = *context->camera;
    ShaderPassContext& pass = SharedPassContextOrDefault();
    device.SetBackfaceMode(false);
    const DeviceStencilState* gbufferStencil = device.CreateStencilState(GBufferStencilState());

    CameraStackRenderingState* stack =
        GetRenderManagerPtr() != nullptr ? GetRenderManager().GetCurrentCameraStackState() : nullptr;
    const int width = cameraTarget != nullptr ? cameraTarget->GetWidth() : device.GetActiveRenderSurfaceWidth();
    const int height = cameraTarget != nullptr ? cameraTarget->GetHeight() : device.GetActiveRenderSurfaceHeight();
    // Buffers 2 and 3 prefer ten bits per color channel and fall back to eight where the format is
    // not supported.
    const RenderTextureFormat packed =
        GetGraphicsCaps().supportsRenderTextureFormat[kRTFormatA2R10G10B10] ? kRTFormatA2R10G10B10 : kRTFormatARGB32;
    const RenderTextureFormat formats[kGBufferCount] = {kRTFormatARGB32, kRTFormatARGB32, packed, packed,
                                                        kRTFormatARGB32};
    const int types[kGBufferCount] = {10, 11, 12, 13, 16};

    RenderSurfaceHandle colors[kGBufferCount];
    int colorCount = 0;
    count = kGBufferCount;
    for (int i = 0; i < kGBufferCount; ++i)
    {
        gbuffer[i] = nullptr;
        // The camera target serves as buffer 3 in HDR. It stays out of colors so that the black
        // clear below does not erase the camera's background.
        if (i == 3 && hdr)
        {
            gbuffer[i] = cameraTarget;
            continue;
        }
        // Without mode 1 the fifth entry stays null, and later steps test for that.
        if (i == 4 && shared.shadowmaskMode != 1)
            continue;
        RenderTexture* texture =
            stack != nullptr ? stack->GetOrCreateBuiltinRT(types[i], width, height, kDepthFormatNone, formats[i],
                                                           0u,
                                                           i < 2 ? 0 : 1, 0, 1)
                             : nullptr;
        if (texture == nullptr || (!texture->IsCreated() && !texture->Create()))
            return false;
        texture->SetName("Deferred GBuffer");
        texture->SetFilterMode(kTexFilterNearest);
        gbuffer[i] = texture;
        // Buffer 4 is cleared to white on its own, so it must not be part of the group that is
        // cleared to zero.
        if (i != 4)
            colors[colorCount++] = texture->GetColorSurfaceHandle();
    }
    if (!depthSurface.IsValid() && cameraTarget != nullptr)
        depthSurface = cameraTarget->GetDepthSurfaceHandle();

    // The background has to be in place before the objects, since emission and lights are then
    // drawn into this same target.
    if (hdr)
    {
        RenderTexture::SetActive(cameraTarget);
        camera.ClearNoSkybox(false);
    }
    // A camera that clears color alone keeps the depth and stencil of what was drawn before it.
    const bool colorOnly = camera.GetClearFlags() == 4;
    const GfxClearFlags clearFlags = colorOnly ? kGfxClearColor : kGfxClearAll;
    if (gbuffer[4] != nullptr)
    {
        RenderTexture::SetActive(gbuffer[4]);
        device.Clear(clearFlags, ColorRGBAf(1, 1, 1, 1), 1.0f, 0);
    }
    else
        --count;
    RenderTexture::SetActive(colorCount, colors, depthSurface, gbuffer[0], 0, -1, 0, 0);
    device.Clear(clearFlags, ColorRGBAf(0, 0, 0, 0), 1.0f, 0);
    // The clear used just the buffers that start at zero; the drawing needs the complete set. In
    // HDR without a mask 3 were cleared and 4 are bound, with a mask 3 and 5. Without HDR and
    // without a mask both counts are 4 and the binding can stay.
    if (colorCount < count)
    {
        RenderSurfaceHandle all[kGBufferCount];
        for (int i = 0; i < count; ++i)
            all[i] = gbuffer[i] != nullptr ? gbuffer[i]->GetColorSurfaceHandle()
                                           : (cameraTarget != nullptr ? cameraTarget->GetColorSurfaceHandle()
                                                                      : RenderSurfaceHandle(device.GetBackBufferColorSurface()));
        RenderTexture::SetActive(count, all, depthSurface, gbuffer[0], 0, -1, 0, 0);
    }
    device.SetViewMatrix(context->worldToCamera);
    RaiseEvent(*context, kRenderEventGBufferStart, pass);

    // Acquired before the jobs start because they read the data and decode values through the
    // loop. The reference is held until the loop is destroyed.
    if (const LightmapSettings* settings = GetLightmapSettingsPtr(); settings != nullptr && lightmapData == nullptr)
    {
        lightmapData = settings->AcquireSharedData();
        lightmapDecodeValues = settings->GetLightmapDecodeValues();
        realtimeLightmapDecodeValues = settings->GetRealtimeLightmapDecodeValues();
    }
    if (const BuildSettings* build = GetBuildSettingsPtr())
        flags = uint8_t(build->enableDynamicBatching ? flags | kDynamicBatching : flags & ~kDynamicBatching);

    const uint32_t n = uint32_t(objects.size());
    const int jobs = std::max(1, device.GetNumGraphicsJobs(n));
    // With 100 objects, 4 jobs and a minimum of 10 this gives 26, so the ranges hold 26, 26, 26
    // and 22. The added 1 makes up for the division rounding down, so no extra job is needed for a
    // remainder.
    const uint32_t perJob = std::max(uint32_t(device.GetMinimumNodesPerGraphicsJob()), n / uint32_t(jobs) + 1);
    dynamic_array<GfxDeviceAsyncCommand::ArgScratch*> scratches(kMemTempJobAlloc);
    uint32_t start = 0;
    // Runs at least once, so an empty object list still yields one job with an empty range.
    do
    {
        Scratch* scratch = VORLA_NEW(Scratch, kMemTempJobAlloc)(kMemTempJobAlloc);
        // Each job changes keywords and properties as it draws, so each needs a private copy of
        // the pass context.
        scratch->pass.CopyFrom(shared.pass);
        scratch->gbufferStencil = gbufferStencil;
        scratch->shadowmaskMode = shared.shadowmaskMode;
        scratch->mainLightIsMode1 = shared.mainLightIsMode1;
        scratch->begin = start;
        scratch->end = std::min(n, start + perJob);
        // A reference is taken per scratch, because the job may still use the context after this
        // function returns.
        context->AddRef();
        scratch->context = context;
        scratches.push_back(scratch);
        start = scratch->end;
    } while (start < n);
    // The collecting fence goes along because the jobs read the sorted objects, the forward flags
    // and the layer bits which that job produces.
    device.ExecuteAsync(int(scratches.size()), &DeferredRenderLoopJob, scratches.data(), this, fence);
    RaiseEvent(*context, kRenderEventGBufferEnd, pass);
    for (GfxDeviceAsyncCommand::ArgScratch* scratch : scratches)
        scratch->Release();
    return true;
}

// Draws the lights one after another into buffer 3, the main light last. It needs the finished
// G-buffer and the depth texture to be bound as properties, and the light contexts to be set up
// beforehand.
void DeferredRenderLoop::RenderLighting(ActiveLightingContext& lights, RenderTexture* cameraTarget,
                                        RenderTexture* (&gbuffer)[kGBufferCount], const Vector4f& shadowFade,
                                        const LightingLayers& lightingLayers, bool forwardShadowReceivers,
                                        RenderSurfaceHandle depthSurface)
{
    GfxDevice& device = GetGfxDevice();
    ShaderPassContext& pass = SharedPassContextOrDefault();
    const QualitySettings* quality = GetQualitySettingsPtr();
    // Without quality settings the shadow quality is 0, the value for which SetupLightContext
    // prepares no shadow maps either.
    const int shadowQuality = quality != nullptr ? quality->GetCurrent().shadows : 0;
    const int projection = quality != nullptr ? quality->GetCurrent().shadowProjection : 0;
    InitLightMeshes();
    if (gbuffer[2] != nullptr)
    {
        gbuffer[2]->SetGlobalProperty(Lumaq::FastPropertyName("_CameraNormalsTexture"), pass);
        gbuffer[2]->SetGlobalProperty(Lumaq::FastPropertyName("_LastCameraNormalsTexture"), pass);
    }
    const bool wireframe = device.GetWireframe();
    // Light volumes and quads have to fill their pixels even when the scene is shown as wireframe;
    // the former mode is put back at the end.
    device.SetWireframe(false);
    device.SetBackfaceMode(false);
    const DeviceStencilState* disabled = device.CreateStencilState(DisabledStencilState());
    {
        // Limits the matrix changes made by the lights to this block, so the scene's matrices are
        // back before the end event is raised.
        DeviceMVPMatricesState saved(device);
        device.SetWorldMatrix(Matrix4x4f::identity);
        RaiseEvent(*context, kRenderEventLightingStart, pass);
        DeferredLightArgs args{*context, shadowQuality, projection, gbuffer[3], cameraTarget, disabled, shadowFade,
                               lightingLayers, forwardShadowReceivers, pass, depthSurface,
                               GetDeferredLightMaterial()};
        for (int i = 0; i < lights.count; ++i)
            RenderLightDeferred(args, lights.lights[i]);
        // The context was reset before setup, so a null light here means that the camera has no
        // main light.
        if (lights.mainLight.light != nullptr)
            RenderLightDeferred(args, lights.mainLight);
    }
    // The last light leaves its shadow keywords and stencil state behind, and both would affect
    // the draws that follow.
    SetNoShadowsKeywords(pass);
    device.SetStencilState(disabled, 0);
    RaiseEvent(*context, kRenderEventLightingEnd, pass);
    device.SetWireframe(wireframe);
}

// Used when the lights went into a separate buffer, that is without HDR. It brings the camera
// target back, clears its background and draws the light buffer over it.
void DeferredRenderLoop::RenderFinalPass(RenderTexture* cameraTarget, RenderTexture* lightBuffer,
                                         RenderSurfaceHandle depthSurface)
{
    GfxDevice& device = GetGfxDevice();
    ShaderPassContext& pass = SharedPassContextOrDefault();
    device.SetBackfaceMode(false);
    if (cameraTarget != nullptr)
    {
        // The depth surface is bound with the color because its stencil tells drawn pixels from
        // background. A surface supplied by the caller wins over the one of the target.
        const RenderSurfaceHandle color = cameraTarget->GetColorSurfaceHandle();
        RenderTexture::SetActive(1, &color, depthSurface.IsValid() ? depthSurface : cameraTarget->GetDepthSurfaceHandle(),
                                 cameraTarget, 0, -1, 0, 0);
    }
    else
        RenderTexture::SetActive(nullptr);
    const bool wireframe = device.GetWireframe();
    device.SetWireframe(false);
    // Hands the drawn bit to the material, so the copy can leave background pixels alone.
    pass.properties.SetFloat(Lumaq::FastPropertyName("_StencilNonBackground"), float(kDeferredStencilDrawn));
    context->camera->ClearNoSkybox(true);
    const FastTexturePropertyName lightBufferName(Lumaq::FastPropertyName("_LightBuffer"));
    // A white texture stands in for a missing light buffer, so the sampler does not keep a binding
    // from earlier work.
    if (lightBuffer != nullptr)
        pass.properties.SetTexture(lightBufferName, lightBuffer);
    else
        pass.properties.SetTextureWithPlacement(lightBufferName, builtintex::GetWhiteTexture(), Vector2f(1, 1),
                                                Vector2f(0, 0));
    RaiseEvent(*context, kRenderEventFinalPassStart, pass);
    BlitDeferredFinalPass(pass, cameraTarget, GetDeferredLightMaterial());
    RaiseEvent(*context, kRenderEventFinalPassEnd, pass);
    device.SetWireframe(wireframe);
}

Material* GetDeferredLightMaterial()
{
    // Made on first use and kept for later frames. While the settings or the shader are
    // unavailable the pointer stays null and the next call tries again.
    if (s_DeferredLightMaterial == nullptr && GetGraphicsSettingsPtr() != nullptr)
        GetGraphicsSettings()
            .GetBuiltinShaderSettings(GraphicsSettings::kDeferredShading)
            .CreateMaterialIfNeeded(&s_DeferredLightMaterial, 2);
    return s_DeferredLightMaterial;
}

// Converts the color channels and leaves the fourth component alone: in linear space (0.5, 0.5,
// 0.5, 1) becomes about (0.214, 0.214, 0.214, 1).
Vector4f AmbientForShaders(const Vector4f& ambient, bool linear)
{
    if (!linear)
        return ambient;
    return Vector4f(ToLinear(ambient.x), ToLinear(ambient.y), ToLinear(ambient.z), ambient.w);
}

// Chooses where a light's shadow map comes from: the camera's cache if it holds one, otherwise a
// job prepared here, otherwise none. A prepared job is owned by the context until
// CleanupActiveLightsContext releases it.
void SetupLightContext(LightingContext& context, const ActiveLight& light, const CullResults& results,
                       const ShadowMapCache* cache, const AABB& receiverBounds)
{
    context.light = &light;
    context.cachedShadow = light.lightData != nullptr ? FindShadowMapInCache(cache, light.lightData->instanceID)
                                                      : nullptr;
    context.shadowJob = nullptr;
    // A cached map makes new work needless, and an index of -1 means the light has no shadow
    // casters to render.
    if (context.cachedShadow != nullptr || light.shadowedLightIndex == -1)
        return;
    const QualitySettings* quality = GetQualitySettingsPtr();
    // The job fits the light to its casters; every G-buffer object receives.
    (void)receiverBounds;
    if (quality != nullptr && quality->GetCurrent().shadows != 0)
        context.shadowJob = PrepareShadowMaps(results, light, ShadowCasterBoundsOf(results, light));
}

// Builds one context per visible light, with the main light kept apart so that it can be drawn
// last. The array must be given back through CleanupActiveLightsContext after the lighting.
void SetupActiveLightsContext(ActiveLightingContext& context, const ActiveLights& lights, const CullResults& results,
                              const ShadowMapCache* cache, const AABB& receiverBounds)
{
    // The main light, when there is one, is the first entry of the list.
    const ActiveLight* main = lights.hasMainLight && !lights.lights.empty() ? &lights.lights[0] : nullptr;
    const size_t candidates = size_t(lights.numDirectional + lights.numOnscreenSpot + lights.numOnscreenPoint);
    // The main light has its own slot, so 1 directional, 2 spot and 3 point lights including a
    // main light need an array of 5.
    const size_t capacity = candidates - (main != nullptr ? 1 : 0);
    context.count = 0;
    context.lights = capacity > 0 ? static_cast<LightingContext*>(VORLA_MALLOC_ALIGNED(
                                        kMemTempAlloc, capacity * sizeof(LightingContext), 8))
                                  : nullptr;
    for (size_t i = 0; i < candidates && i < lights.lights.size(); ++i)
    {
        const ActiveLight& light = lights.lights[i];
        if (&light == main || !light.isVisibleOnScreen || size_t(context.count) >= capacity)
            continue;
        // The array is raw memory, so entries are constructed in place and count covers exactly
        // the constructed ones.
        LightingContext* entry = new (&context.lights[context.count++]) LightingContext();
        SetupLightContext(*entry, light, results, cache, receiverBounds);
    }
    // Reset even without a main light, since RenderLighting decides by the null light pointer.
    context.mainLight = LightingContext();
    if (main != nullptr)
        SetupLightContext(context.mainLight, *main, results, cache, receiverBounds);
}

// Releases the shadow jobs before the array that refers to them. It leaves an empty context
// behind, so a second call finds nothing to release.
void CleanupActiveLightsContext(ActiveLightingContext& context)
{
    for (int i = 0; i < context.count; ++i)
        ReleaseShadowJob(context.lights[i].shadowJob);
    ReleaseShadowJob(context.mainLight.shadowJob);
    context.mainLight = LightingContext();
    if (context.lights != nullptr)
        VORLA_FREE(kMemTempAlloc, context.lights);
    context.lights = nullptr;
    context.count = 0;
}

// Runs the whole deferred path for one camera. Objects it cannot draw are added to forwardObjects
// for the forward loop, and the depth textures made on the way are returned. The shared pass
// context is borrowed: its keywords and stencil switch are restored on the exits that follow a
// change.
void DoDeferredRenderLoop(RenderLoopContext& context, dynamic_array<RenderObjectData>& list,
                          dynamic_array<RenderObjectData>& forwardObjects, CullResults& results,
                          RenderTexture*& depthTexture, RenderTexture*& depthNormalsTexture, bool& depthResolved)
{
    ShaderPassContext& pass = SharedPassContextOrDefault();
    const ShaderKeywordSet savedKeywords = pass.keywords;
    depthTexture = nullptr;
    depthNormalsTexture = nullptr;
    depthResolved = false;
    if (GetDeferredLightMaterial() == nullptr)
        return;
    GfxDevice& device = GetGfxDevice();
    Camera& camera = *context.camera;

    // Allocated on the heap because the draw jobs refer to it and may outlast this call; the
    // device releases it as an async command header.
    DeferredRenderLoop* loop = VORLA_NEW(DeferredRenderLoop, kMemTempJobAlloc)(kMemTempJobAlloc);
    context.AddRef();
    loop->context = &context;
    // The sort works on this copy. The caller's list keeps its order and is needed again for the
    // forward fallback and the depth-normals texture.
    loop->objects.assign(list.begin(), list.end());
    loop->order.resize_uninitialized(list.size());
    // The objects are sorted in place, so the order starts and stays as the identity mapping.
    for (size_t i = 0; i < list.size(); ++i)
        loop->order[i].index = uint32_t(i);

    const int sortMode = camera.GetState().opaqueSortMode;
    // Mode 1 asks for distance buckets outright, and mode 0 leaves it to the graphics device. Any
    // other mode sorts by state without them.
    const bool bucket = sortMode == 1 || (sortMode == 0 && !GetGraphicsCaps().noDistanceSortForDefaultOpaque);
    JobFence sortFence;
    ScheduleOrRun(sortFence, &SortJob,
                  VORLA_NEW(SortJobData, kMemTempJobAlloc){loop->objects.data(),
                                                          loop->objects.data() + loop->objects.size(),
                                                          {bucket, context.nodeQueue}},
                  JobFence());
    // Set before the collecting job is scheduled, because that job reads it to find each object's
    // coefficient type.
    loop->lightProbeContext = context.scene->lightProbeContext;

    const ActiveLights& active = results.activeLights;
    DeferredRenderLoop::Scratch* shared = VORLA_NEW(DeferredRenderLoop::Scratch, kMemTempJobAlloc)(kMemTempJobAlloc);
    shared->pass.CopyFrom(pass);
    shared->begin = 0;
    shared->end = uint32_t(list.size());
    shared->mainLightIsMode1 = active.hasMainLight && !active.lights.empty() &&
                               active.lights[0].lightData != nullptr && active.lights[0].lightmapMode == 1;
    // The shadow mask needs a fifth color target. A device limited to four gets mode 2, which
    // sends the affected objects forward instead.
    if (active.directionalShadowmask || active.localShadowmask)
        shared->shadowmaskMode = GetGraphicsCaps().maxMRTs <= 4 ? 2 : 1;

    loop->forwardObjects = &forwardObjects;
    uint32_t allLit = 0xFFFFFFFFu;
    // Keeps the layers that each light reaches. A culling mask of 0 counts as full, because a
    // light that lights nothing should not make every layer look excluded.
    for (const ActiveLight& light : active.lights)
        allLit &= light.cullingMask == 0 ? 0xFFFFFFFFu : light.cullingMask;
    // With masks 0xFFFFFFFF and 0xFFFFFFFB the common part is 0xFFFFFFFB, so excluded is 4 and
    // just layer 2 may need a stencil bit.
    const uint32_t excluded = active.lights.empty() ? 0u : ~allLit;
    JobFence collectFence;
    // Waits for the sort, since it records its decisions by sorted position.
    ScheduleOrRun(collectFence, &CollectForwardObjectsJob,
                  VORLA_NEW(CollectJobData, kMemTempJobAlloc){loop, shared, excluded}, sortFence);
    // No wait is needed: the collecting job depends on the sort, so its fence covers both.
    ClearFenceWithoutSync(sortFence);

    Vector4f fade(0, 0, 0, 0);
    {
        Vector4f centerAndType;
        float shadowDistance = 0.0f, fadeRadius = 0.0f;
        CalculateLightShadowCenterAndType(context.shadowJobData, centerAndType, shadowDistance, fadeRadius);
        SetBuiltinVectorByName(device.GetBuiltinParamValues(), "vorla_ShadowFadeCenterAndType", centerAndType);
        CalculateLightShadowFade(camera, 1.0f, shadowDistance, fadeRadius, fade);
    }
    if (const RenderSettings* settings = GetRenderSettingsPtr())
    {
        const ColorRGBAf c = settings->GetFlatAmbientColor();
        // The settings hold the ambient color as authored, so it is converted when the project
        // renders in linear space.
        SetBuiltinVectorByName(device.GetBuiltinParamValues(), "vorla_Ambient",
                               AmbientForShaders(Vector4f(c.r, c.g, c.b, c.a), GetActiveColorSpace() == 1));
    }
    // Without the reflections material objects sample their own probes.
    GraphicsSettings* graphics = GetGraphicsSettingsPtr();
    // Decided before the G-buffer jobs start, because they bind black reflections when a later
    // pass will add the real ones. Setting the flag without a usable material would leave the
    // objects with no reflections.
    if (graphics != nullptr && graphics->GetBuiltinShaderSettings(GraphicsSettings::kDeferredReflections).m_Mode != 0 &&
        GetDeferredReflectionsMaterial() != nullptr)
        loop->flags |= DeferredRenderLoop::kDeferredReflections;
    // The loop sets stencil states of its own during the deferred steps, so shader passes must not
    // replace them. It is switched on again on both ways out.
    pass.setStencilState = false;
    // While the G-buffer is drawn the last two components are 1; the full fade values replace them
    // just before the lighting.
    SetBuiltinVectorByName(device.GetBuiltinParamValues(), "vorla_LightmapFade", Vector4f(fade.x, fade.y, 1, 1));

    RenderTexture* target = camera.GetCurrentTargetTexture();
    const bool hdr = camera.IsRenderingIntoHDR();
    RenderTexture* gbuffer[kGBufferCount] = {};
    int count = 0;
    // A camera drawing into buffers it was given keeps their depth.
    const Camera::CopiableState& cameraState = camera.GetState();
    // Applies when the camera has no target texture but was handed color buffers directly.
    // Otherwise the surface stays invalid and the target's own depth is used.
    const RenderSurfaceHandle depthOverride = camera.GetTargetTexture() == nullptr &&
                                                      cameraState.targetColorBuffers[0].IsValid()
                                                  ? cameraState.targetDepthBuffer
                                                  : RenderSurfaceHandle();
    const bool created = loop->RenderGBuffer(target, gbuffer, hdr, collectFence, *shared, count, depthOverride);
    // From here on the main thread reads the receiver bounds, the layer bits and the forward list,
    // which the collecting job writes.
    CompleteFenceInternal(collectFence);
    if (!created)
    {
        // The deferred path cannot draw this frame: everything goes forward.
        forwardObjects.assign(list.begin(), list.end());
        shared->Release();
        device.ReleaseAsyncCommandHeader(loop);
        pass.setStencilState = true;
        pass.keywords = savedKeywords;
        return;
    }

    MinMaxAABB bounds = loop->shadowReceiverBounds;
    // The padding gives flat receivers, such as a ground plane, some thickness. Bounds without a
    // single receiver are left alone.
    if (bounds.IsValid())
    {
        bounds.m_Min -= Vector3f(0.01f, 0.01f, 0.01f);
        bounds.m_Max += Vector3f(0.01f, 0.01f, 0.01f);
    }
    ActiveLightingContext lights;
    // Has to come after the fence, since the shadow setup takes the receiver bounds.
    SetupActiveLightsContext(lights, active, results, context.shadowMapCache, AABB(bounds.GetCenter(), bounds.GetExtent()));

    // The lights read positions from the depth: forward objects drawn into it
    // where they matter, then the depth buffer resolved into a texture.
    depthTexture = target;
    const RenderSurfaceHandle depthSurface = depthOverride.IsValid() ? depthOverride
                                             : target != nullptr     ? target->GetDepthSurfaceHandle()
                                                                     : RenderSurfaceHandle();
    const bool canSampleDepth = GetGraphicsCaps().hasNativeDepthTexture;
    const uint32_t depthMode = camera.GetDepthTextureMode();
    const bool mainLightShadowed = active.hasMainLight && !active.lights.empty() &&
                                   active.lights[0].type == kLightDirectional && active.lights[0].shadowsVisible;
    // Forward objects are missing from the depth so far. They are needed there when the
    // directional main light casts shadows or when the camera asked for a depth texture.
    if (canSampleDepth && (mainLightShadowed || (depthMode & 1) != 0))
    {
        RenderForwardObjectsIntoDepth(context, target, &forwardObjects, gbuffer[0]->GetColorSurfaceHandle(),
                                      depthSurface, (depthMode & 1) != 0);
        if (hdr)
            RenderTexture::SetActive(target);
    }
    TextureID depthID = depthOverride.IsValid() ? depthOverride.object->textureID
                        : target != nullptr     ? target->GetSecondaryTextureID()
                                                : TextureID();
    if (context.renderLoop != nullptr)
        ResolveDepthIntoTextureIfNeeded(device, *context.renderLoop,
                                        target != nullptr ? target->GetDepthFormat() : kDepthFormatMin24bits_Stencil,
                                        depthTexture, depthID, depthResolved);
    if (canSampleDepth && target != nullptr)
    {
        const int width = target->GetGPUWidth();
        const int height = target->GetGPUHeight();
        // A size of zero gives a texel size of zero instead of a division by zero.
        const float texelWidth = width > 0 ? 1.0f / float(width) : 0.0f;
        const float texelHeight = height > 0 ? 1.0f / float(height) : 0.0f;
        for (const char* name : {"_CameraDepthTexture", "_LastCameraDepthTexture"})
            pass.properties.SetTextureWithExplicitSize(FastTexturePropertyName(Lumaq::FastPropertyName(name)), depthID,
                                                       width, height, texelWidth, texelHeight);
    }

    static const char* const kGBufferNames[kGBufferCount] = {"_CameraGBufferTexture0", "_CameraGBufferTexture1",
                                                             "_CameraGBufferTexture2", "_CameraGBufferTexture3",
                                                             "_CameraGBufferTexture4"};
    // Absent buffers are passed over, so a null shadow mask leaves its property as it was.
    for (int i = 0; i < kGBufferCount; ++i)
        if (gbuffer[i] != nullptr)
            gbuffer[i]->SetGlobalProperty(Lumaq::FastPropertyName(kGBufferNames[i]), pass);

    // Reflections go in before the lights, while buffer 3 still holds the emission written by the
    // objects.
    if ((loop->flags & DeferredRenderLoop::kDeferredReflections) != 0)
    {
        RenderTexture* reflections = nullptr;
        loop->RenderReflections(target, reflections);
        // Null when the target or the material could not be had; the emission buffer then stays
        // unchanged.
        if (reflections != nullptr)
            loop->AddReflectionsToEmission(reflections, gbuffer[3]);
    }
    SetBuiltinVectorByName(device.GetBuiltinParamValues(), "vorla_LightmapFade", fade);
    loop->RenderLighting(lights, target, gbuffer, fade, loop->layers, loop->forwardHasShadowReceivers, depthSurface);
    pass.setStencilState = true;
    // In HDR the lights were drawn straight into the camera target, so there is nothing to copy.
    // The events are still raised, so that work attached to them runs in either mode.
    if (hdr)
    {
        RaiseEvent(context, kRenderEventFinalPassStart, pass);
        RaiseEvent(context, kRenderEventFinalPassEnd, pass);
    }
    else
        loop->RenderFinalPass(target, gbuffer[3], depthSurface);
    if ((depthMode & 2) != 0)
        depthNormalsTexture = CombineDepthNormalsTexture(context, list);

    RenderTexture::SetActive(target);
    // The drawn, lightmap and layer bits would otherwise remain in the stencil and could disturb
    // later shaders that test it.
    if (camera.GetState().clearStencilAfterLightingPass)
        device.Clear(kGfxClearStencil, ColorRGBAf(0, 0, 0, 0), 1.0f, 0);
    // The quads and volumes changed matrices and culling, so the view and the facing state are put
    // back for the draws that come next.
    device.SetViewMatrix(context.worldToCamera);
    device.SetBackfaceMode(false);
    SetupOddNegativeScale(device, false);
    // The lights have been drawn by now, so their shadow jobs are no longer needed.
    CleanupActiveLightsContext(lights);
    // The call above bound the target with its own depth, so the supplied depth surface has to be
    // bound again for the following draws.
    if (depthOverride.IsValid() && target != nullptr)
    {
        RenderSurfaceHandle color = target->GetColorSurfaceHandle();
        RenderTexture::SetActive(1, &color, depthOverride, target, 0, -1, 0, 0);
    }
    // Drops this function's hold on the scratch and the loop; the loop's destructor then gives
    // back its context and lightmap references.
    shared->Release();
    device.ReleaseAsyncCommandHeader(loop);
    pass.keywords = savedKeywords;
}
