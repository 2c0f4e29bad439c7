/*
 * Draws a camera's motion vectors into a half-float two-channel texture, first with a full-screen
 * quad for camera movement, then object by object. DoMotionVectorRenderLoop fills a template
 * record with the camera's matrices and the shared material's pass. Prepare copies it for each
 * object that needs its own draw, a job sorts the records, and render jobs each draw one range of
 * them. The reference-counted loop object carries objects and records to the jobs, which are not
 * waited for. At the end the camera's target is set again, the texture is published to shaders and
 * the matrix used is stashed in the camera.
 */
#include "Runtime/Camera/RenderLoops/MotionVectorRenderLoop.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraStack.h"
#include "Runtime/Camera/RenderLoops/BatchRenderer.h"
#include "Runtime/Camera/RenderLoops/DeferredLighting.h"
#include "Runtime/Camera/RenderLoops/QSortInternal.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/GfxDevice/DeviceMatrices.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/GraphicsSettings.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Jobs/JobSystem.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Shaders/DynamicPropertySheet.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"

#include <bit>
#include <algorithm>
#include <cstring>

namespace
{
constexpr float kMatrixTolerance = 1e-5f;
constexpr float kMotionVectorDepthBias = -0.001f;
// The quad uses pass 1 or 2 of the setting's shader, so index 2 has to exist.
constexpr int kMinMotionVectorPasses = 3;
constexpr size_t kMinRecordsPerJob = 128;
constexpr int kMonoEye = 2;

struct MotionVectorNames
{
    Lumaq::FastPropertyName hasLastPositionData{"_HasLastPositionData"};
    Lumaq::FastPropertyName forceNoMotion{"_ForceNoMotion"};
    Lumaq::FastPropertyName previousM{"_PreviousM"};
    Lumaq::FastPropertyName previousVP{"_PreviousVP"};
    Lumaq::FastPropertyName nonJitteredVP{"_NonJitteredVP"};
    Lumaq::FastPropertyName stereoPreviousVP{"_StereoPreviousVP"};
    Lumaq::FastPropertyName stereoNonJitteredVP{"_StereoNonJitteredVP"};
    Lumaq::FastPropertyName depthBias{"_MotionVectorDepthBias"};
    Lumaq::FastPropertyName texture{"_CameraMotionVectorsTexture"};
};

const MotionVectorNames& Names()
{
    static const MotionVectorNames names;
    return names;
}

uint32_t MotionVectorMode(uint32_t rendererFlags)
{
    return (rendererFlags & kMotionVectorMask) >> kMotionVectorShift;
}

bool InSinglePassStereo(const GfxDevice& device)
{
    return device.GetSinglePassStereoMode() != 0;
}

// The motion-vector setting's shader when it is on and the shader runs here.
Shader* MotionVectorShader()
{
    GraphicsSettings* settings = GetGraphicsSettingsPtr();
    if (settings == nullptr)
        return nullptr;
    const BuiltinShaderSettings& setting = settings->GetBuiltinShaderSettings(GraphicsSettings::kMotionVectors);
    if (setting.m_Mode == 0)
        return nullptr;
    Shader* shader = setting.GetShader();
    return shader != nullptr && shader->IsSupported() ? shader : nullptr;
}

// Passes of the active subshader, or 0 when the shader is not parsed or the index is out of range.
// A result above 0 therefore also proves that GetIntShader and the subshader can be dereferenced,
// which FindMotionVectorPass relies on.
int ActivePassCount(const Shader& shader)
{
    const Lumaq::IntShader* parsed = shader.GetIntShader();
    const int sub = shader.GetActiveSubShaderIndex();
    if (parsed == nullptr || sub < 0 || size_t(sub) >= parsed->GetSubShaders().size())
        return 0;
    return parsed->GetSubShaders()[size_t(sub)]->GetPassCount();
}

// Gives the full-screen material one pair of matrices: the two-element arrays in single-pass
// stereo, else the single ones. SetMotionVectorObjectProperties makes the same choice for objects.
void SetMatrixPair(Material& material, bool stereo, const RPDataMotionVector& record)
{
    const MotionVectorNames& names = Names();
    if (stereo)
    {
        material.SetMatrixArray(names.stereoPreviousVP, record.stereoPreviousVP, 2);
        material.SetMatrixArray(names.stereoNonJitteredVP, record.stereoNonJitteredVP, 2);
        return;
    }
    material.SetMatrix(names.previousVP, record.previousVP);
    material.SetMatrix(names.nonJitteredVP, record.nonJitteredVP);
}
} // namespace

// Returns the slot itself and not just its content, because DoMotionVectorRenderLoop passes its
// address on to have the material created in it. Null until then.
Material*& GetSharedMotionVectorMaterial()
{
    // Follows shader changes of the setting; made on first use and kept.
    static Material* s_MotionVectorMaterial = nullptr;
    return s_MotionVectorMaterial;
}

bool SupportsMotionVectors()
{
    return MotionVectorShader() != nullptr && GetGraphicsCaps().supportsRenderTextureFormat[kRTFormatRGHalf];
}

Matrix4x4f GetNonJitteredViewProjectionMatrix(const Camera& camera, int)
{
    // No VR device is ever registered, so every eye sees the mono matrices.
    Matrix4x4f projection = camera.GetNonJitteredProjectionMatrix();
    const bool openGL = GetGraphicsCaps().usesOpenGLTextureCoords;
    // The projection is brought into the device's form before the view matrix is multiplied in
    // from the right; the other order would convert a combined matrix. Jitter is left out, so that
    // a camera at rest yields the same matrix in each frame and no false motion.
    GetGfxDevice().CalculateDeviceProjectionMatrix(projection, openGL, !openGL);
    projection *= camera.GetWorldToCameraMatrix();
    return projection;
}

// Fills only the pair that fits the device's stereo mode; the other keeps what the caller put
// there, which is zero for the template. Both eyes get the same matrices.
void SetupMotionMatrices(const Camera& camera, RPDataMotionVector& record)
{
    const Matrix4x4f& previous = camera.GetPreviousViewProjectionMatrix();
    if (InSinglePassStereo(GetGfxDevice()))
    {
        for (int eye = 0; eye < 2; ++eye)
        {
            record.stereoPreviousVP[eye] = previous;
            record.stereoNonJitteredVP[eye] = GetNonJitteredViewProjectionMatrix(camera, eye);
        }
        return;
    }
    record.previousVP = previous;
    record.nonJitteredVP = GetNonJitteredViewProjectionMatrix(camera, kMonoEye);
}

void StashMotionMatricesInCamera(Camera& camera, const RPDataMotionVector& record)
{
    const bool singlePass = camera.GetStereoEnabled() && InSinglePassStereo(GetGfxDevice());
    camera.StashLastUsedViewProjectionMatrix(singlePass ? record.stereoNonJitteredVP[0] : record.nonJitteredVP);
}

// The first pass of the active subshader with the motion-vector light mode. passIndex is its
// position there, or -1 together with a null result.
Lumaq::Pass* FindMotionVectorPass(const Shader* shader, int& passIndex)
{
    passIndex = -1;
    if (shader == nullptr || ActivePassCount(*shader) == 0)
        return nullptr;
    const Lumaq::SubShader& sub = *shader->GetIntShader()->GetSubShaders()[size_t(shader->GetActiveSubShaderIndex())];
    for (int i = 0; i < sub.GetPassCount(); ++i)
    {
        if (sub.GetPass(i)->GetLightMode() == kMotionVectorPassType)
        {
            passIndex = i;
            return sub.GetPass(i);
        }
    }
    return nullptr;
}

// Writes what differs between objects, or must be present with each draw, into the renderer's
// property sheet. The flag tests become 1 or 0 because the shader reads them as floats.
void SetMotionVectorObjectProperties(DynamicPropertySheet& sheet, uint32_t rendererFlags, float depthBias,
                                     bool singlePassStereo, const RPDataMotionVector& record)
{
    const MotionVectorNames& names = Names();
    sheet.SetFloat(names.hasLastPositionData, (rendererFlags & kRendererHasLastPositionDataBit) != 0 ? 1.0f : 0.0f);
    sheet.SetFloat(names.forceNoMotion, MotionVectorMode(rendererFlags) == kMotionVectorModeForceNoMotion ? 1.0f : 0.0f);
    sheet.SetFloat(names.depthBias, depthBias);
    if (singlePassStereo)
    {
        sheet.SetArrayProperty(names.stereoNonJitteredVP, ShaderPropertySheet::kMatrix, record.stereoNonJitteredVP, 2);
        sheet.SetArrayProperty(names.stereoPreviousVP, ShaderPropertySheet::kMatrix, record.stereoPreviousVP, 2);
    }
    else
    {
        sheet.SetMatrix(names.nonJitteredVP, record.nonJitteredVP);
        sheet.SetMatrix(names.previousVP, record.previousVP);
    }
    sheet.SetMatrix(names.previousM, record.previousM);
}

dynamic_array<MotionVectorJobRange> MotionVectorJobRanges(size_t recordCount, unsigned threads)
{
    // The + 1 rounds up, so there are no more ranges than threads: 1000 records on 4 threads give
    // 251 per job, ending at 251, 502, 753 and 1000. The minimum keeps jobs from getting tiny: 200
    // records on 4 threads make two ranges, 0 to 128 and 128 to 200. A thread count of 0 is taken
    // as 1.
    const size_t perJob = std::max(kMinRecordsPerJob, recordCount / std::max(threads, 1u) + 1);
    dynamic_array<MotionVectorJobRange> ranges(kMemTempAlloc);
    size_t start = 0;
    // The body runs at least once, so no records give one empty range and the caller still has a
    // job to submit.
    do
    {
        const size_t end = std::min(start + perJob, recordCount);
        ranges.push_back(MotionVectorJobRange{uint32_t(start), uint32_t(end)});
        start = end;
    } while (start < recordCount);
    return ranges;
}

// Takes over the caller's reference to the material data: none is added here, and the destructor
// releases it. The opaque objects are copied, and records point into that copy by index, so it
// must not be reordered.
MotionVectorRenderLoop::MotionVectorRenderLoop(RenderLoopContext& inContext, const SharedMaterialData* material)
    : Arg(kMemTempJobAlloc), context(&inContext), objects(kMemTempJobAlloc), passData(kMemTempJobAlloc),
      sharedMaterialData(material)
{
    objects.assign(inContext.opaqueObjects.begin(), inContext.opaqueObjects.end());
    // Each object yields at most one record, so Prepare never has to grow the array.
    passData.reserve(objects.size());
}

MotionVectorRenderLoop::~MotionVectorRenderLoop()
{
    if (sharedMaterialData != nullptr)
        sharedMaterialData->Release();
}

// Sorts by layer, render queue, coarse distance, mesh key, exact distance and canvas order.
// Records are compared through the loop's objects, so those must stay unchanged while the sort job
// runs.
bool MotionVectorRenderLoop::RenderObjectSorter::operator()(const RPDataMotionVector& ra,
                                                            const RPDataMotionVector& rb) const
{
    const RenderObjectData& a = loop->objects[size_t(ra.objectIndex)];
    const RenderObjectData& b = loop->objects[size_t(rb.objectIndex)];
    if (a.globalLayeringData != b.globalLayeringData)
        return a.globalLayeringData < b.globalLayeringData;
    if (a.renderQueue != b.renderQueue)
        return a.renderQueue < b.renderQueue;
    // The top eight bits of a float are its sign and the upper seven exponent bits, a coarse
    // distance bucket. -2.0 and -7.0 both give 0xC0, so the mesh key decides between them and
    // equal meshes end up together; -8.0 gives 0xC1 and sorts later.
    const uint32_t topA = std::bit_cast<uint32_t>(a.sortDistance) >> 24, topB = std::bit_cast<uint32_t>(b.sortDistance) >> 24;
    if (topA != topB)
        return topA < topB;
    if (a.meshSortKey != b.meshSortKey)
        return a.meshSortKey > b.meshSortKey;
    if (a.sortDistance != b.sortDistance)
        return a.sortDistance > b.sortDistance;
    const RenderNodeQueue& queue = *loop->context->nodeQueue;
    const uint16_t orderA = queue.GetNode(int(a.nodeIndex)).canvasSortOrder;
    const uint16_t orderB = queue.GetNode(int(b.nodeIndex)).canvasSortOrder;
    if (orderA != orderB)
        return orderA > orderB;
    // Object indices are unique among the records, so no two compare equal and the order does not
    // depend on the sort algorithm.
    return ra.objectIndex < rb.objectIndex;
}

void MotionVectorRenderLoop::Prepare(const RPDataMotionVector& recordTemplate)
{
    const RenderNodeQueue& queue = *context->nodeQueue;
    for (size_t i = 0; i < objects.size(); ++i)
    {
        const RenderObjectData& object = objects[i];
        const RenderNode& node = queue.GetNode(int(object.nodeIndex));
        const uint32_t mode = MotionVectorMode(node.rendererFlags);
        // The full-screen quad already covers objects that move with the camera only.
        if (mode == kMotionVectorModeCamera)
            continue;
        int ownPassIndex = -1;
        Lumaq::Pass* ownPass = FindMotionVectorPass(object.shader, ownPassIndex);
        const bool lastPositions = (node.rendererFlags & kRendererHasLastPositionDataBit) != 0;
        // A still object needs no draw of its own unless something else can show in the result:
        // last-position data means its vertices may move under an unchanged matrix, its own pass
        // may write anything, and forced no-motion has to replace what the quad wrote.
        if (!lastPositions && ownPass == nullptr && mode != kMotionVectorModeForceNoMotion &&
            CompareApproximately(node.worldMatrix, node.prevWorldMatrix, kMatrixTolerance))
            continue;
        // The copy brings the camera matrices and the shared material's pass, which stay in force
        // for objects whose shader has no motion-vector pass.
        RPDataMotionVector& record = passData.emplace_back(recordTemplate);
        record.objectIndex = int32_t(i);
        record.previousM = node.prevWorldMatrix;
        if (ownPass != nullptr)
        {
            // These four fields change together, since the pass index counts within this shader.
            // The material data is borrowed from the node without a reference, so the node must
            // last until the jobs are done.
            record.sharedMaterialData = node.materials[object.materialIndex].sharedMaterialData;
            record.shader = object.shader;
            record.pass = ownPass;
            record.passIndex = ownPassIndex;
        }
    }
}

void MotionVectorRenderLoop::SortRenderPassData(JobFence& fence, dynamic_array<RPDataMotionVector>& data, bool,
                                                const void*)
{
    // Sorts in place through raw pointers: the array must not be resized or read on this thread
    // until the fence is passed.
    qsort_internal::ScheduleSortJob(fence, data.data(), data.data() + data.size(), RenderObjectSorter{this});
}

void MotionVectorRenderLoop::PerformRendering(JobFence& fence)
{
    if (g_SharedPassContext == nullptr)
        return;
    // The ranges can be cut while the sort is still running, because it changes the order of the
    // records but not their number. The fence then goes to ExecuteAsync, as the jobs read the
    // sorted order.
    const dynamic_array<MotionVectorJobRange> ranges = MotionVectorJobRanges(passData.size(), JobSystem::GetJobQueueThreadCount());
    dynamic_array<GfxDeviceAsyncCommand::ArgScratch*> scratches(kMemTempAlloc);
    scratches.reserve(ranges.size());
    for (const MotionVectorJobRange& range : ranges)
    {
        // Scratches come from the job allocator because jobs may run after this function returns;
        // the pointer array above is needed only during the call.
        MotionVectorRenderLoopScratch* scratch =
            VORLA_NEW(MotionVectorRenderLoopScratch, kMemTempJobAlloc)(*context, *g_SharedPassContext);
        scratch->first = range.first;
        scratch->end = range.end;
        scratches.push_back(scratch);
    }
    GetGfxDevice().ExecuteAsync(int(scratches.size()), &MotionVectorRenderLoopJob, scratches.data(), this, fence);
    for (GfxDeviceAsyncCommand::ArgScratch* scratch : scratches)
        scratch->Release();
}

MotionVectorRenderLoopScratch::MotionVectorRenderLoopScratch(RenderLoopContext& inContext,
                                                             const ShaderPassContext& shared)
    : RenderLoopJobScratch(kMemTempJobAlloc)
{
    // Each job works on its own copy of the pass context, since drawing changes it (SetupLODFade
    // below, for one) and several jobs run side by side. The extra reference keeps the render loop
    // context alive for the job.
    pass.CopyFrom(shared);
    context = &inContext;
    inContext.AddRef();
}

void MotionVectorRenderLoopJob(GfxDeviceAsyncCommand::ArgScratch* baseScratch, const GfxDeviceAsyncCommand::Arg* arg)
{
    MotionVectorRenderLoopScratch& scratch = *static_cast<MotionVectorRenderLoopScratch*>(baseScratch);
    const MotionVectorRenderLoop& loop = *static_cast<const MotionVectorRenderLoop*>(arg);
    const RenderNodeQueue& queue = *loop.context->nodeQueue;
    GfxDevice& device = scratch.device != nullptr ? *scratch.device : GetGfxDevice();
    const BuildSettings* build = GetBuildSettingsPtr();
    // Applied to each object in the job alike; without build settings there is no bias.
    const float depthBias = build != nullptr && build->enableDynamicBatching ? kMotionVectorDepthBias : 0.0f;
    const bool stereo = InSinglePassStereo(device);

    RenderLoopStats stats;
    BatchRenderer renderer(stats, queue, true, true);
    for (uint32_t i = scratch.first; i < scratch.end; ++i)
    {
        const RPDataMotionVector& record = loop.passData[i];
        const RenderObjectData& object = loop.objects[size_t(record.objectIndex)];
        const RenderNode& node = queue.GetNode(int(object.nodeIndex));
        // Whatever is pending must go out before the fade, scale sign and properties change, or it
        // would be drawn with this object's state.
        renderer.Flush(kBatchBreakNone);
        // Only the direction of the fade is passed on: 0.4 becomes 1, -0.25 becomes -1 and 0 stays
        // 0.
        SetupLODFade(device, scratch.pass, node.lodFade > 0.0f ? 1.0f : node.lodFade < 0.0f ? -1.0f : 0.0f);
        SetupOddNegativeScale(device, (node.transformType & kOddNegativeScaleTransform) != 0);
        SetMotionVectorObjectProperties(renderer.GetProperties(), node.rendererFlags, depthBias, stereo, record);
        const bool lastPositions = (node.rendererFlags & kRendererHasLastPositionDataBit) != 0;
        renderer.RenderSingleWithPass(scratch.pass, *record.sharedMaterialData, record.shader, record.pass,
                                      record.passIndex, nullptr, int(object.nodeIndex), object.subMeshIndex,
                                      lastPositions);
    }
    renderer.EndLoopFlush();
}

// Each early return comes before the first SetActive, so a camera without motion vectors keeps its
// target as it was. Once the shared material data is acquired, an early return must also release
// it.
void DoMotionVectorRenderLoop(RenderLoopContext& context)
{
    Camera& camera = *context.camera;
    const uint32_t mode = camera.GetDepthTextureMode();
    if ((mode & kDepthTexDepthBit) == 0 || (mode & kDepthTexMotionVectorsBit) == 0 || !SupportsMotionVectors())
        return;
    // Not null here, as SupportsMotionVectors has just found the same shader.
    Shader* shader = MotionVectorShader();
    if (ActivePassCount(*shader) < kMinMotionVectorPasses || g_SharedPassContext == nullptr)
        return;
    RenderManager* manager = GetRenderManagerPtr();
    CameraStackRenderingState* stack = manager != nullptr ? manager->GetCurrentCameraStackState() : nullptr;
    if (stack == nullptr)
        return;
    Material*& slot = GetSharedMotionVectorMaterial();
    GetGraphicsSettings().GetBuiltinShaderSettings(GraphicsSettings::kMotionVectors)
        .CreateMaterialIfNeeded(&slot, kMinMotionVectorPasses);
    if (slot == nullptr)
        return;
    Material& material = *slot;
    const SharedMaterialData* shared = material.AcquireSharedMaterialData();

    RPDataMotionVector recordTemplate;
    // Zeroes the matrix pair SetupMotionMatrices leaves out, and the fields set further down.
    std::memset(static_cast<void*>(&recordTemplate), 0, sizeof(recordTemplate));
    SetupMotionMatrices(camera, recordTemplate);
    int passIndex = -1;
    Lumaq::Pass* pass = FindMotionVectorPass(shared->cachedShader, passIndex);
    if (pass == nullptr)
    {
        shared->Release();
        return;
    }
    recordTemplate.sharedMaterialData = shared;
    recordTemplate.shader = shared->cachedShader;
    recordTemplate.pass = pass;
    recordTemplate.passIndex = passIndex;

    // The back buffer's depth and a multisampled target's cannot be sampled:
    // then the texture carries its own.
    RenderTexture* target = camera.GetCurrentTargetTexture();
    const bool ownDepth = target == nullptr || target->GetAntiAliasing() >= 2;
    RenderTexture* motion =
        stack->GetOrCreateBuiltinRT(kMotionVectorBuiltinRT, -1, -1,
                                    ownDepth ? kDepthFormatMin24bits_Stencil : kDepthFormatNone, kRTFormatRGHalf, 0, 0,
                                    0, 1);
    if (motion == nullptr)
    {
        shared->Release();
        return;
    }
    GfxDevice& device = GetGfxDevice();
    // An applied target texture wins, then the motion texture's own depth, then the target's. The
    // last case needs no null check: ownDepth is false only when a target exists and has fewer
    // than two samples, so a target with 4 samples uses the motion texture's depth and one with 1
    // sample its own.
    const RenderSurfaceHandle depth = camera.IsTargetTextureApplied() ? camera.GetTargetDepthBuffer()
                                      : ownDepth                      ? motion->GetDepthSurfaceHandle()
                                                                      : target->GetDepthSurfaceHandle();
    const RenderSurfaceHandle motionColor = motion->GetColorSurfaceHandle();
    RenderTexture::SetActive(1, &motionColor, depth, motion, 0, -1, 0, 0);

    ShaderPassContext& passContext = *g_SharedPassContext;
    {
        // Restores the camera's matrices at the end of this block. The object draws come after it
        // and must not see the full-screen orthographic ones.
        DeviceViewProjMatricesState saved(device);
        LoadFullScreenOrthoMatrix(0.0f, camera.GetProjectionFar(), device);
        // The matrices have to be in the material before SetPassSlow applies it. Pass 2 goes with
        // a texture that carries its own depth, pass 1 with one that does not.
        SetMatrixPair(material, InSinglePassStereo(device), recordTemplate);
        const uint32_t channels = material.SetPassSlow(ownDepth ? 2 : 1, passContext, 0, true);
        if (channels != 0xFFFFFFFFu) // the pass draws nothing here
            RenderFullScreenQuad(device, camera, ShaderChannelMask(channels), Rectf(0, 0, 1, 1),
                                 camera.GetProjectionNear());
    }

    // From here on the loop owns the reference to the shared data, so this function no longer
    // releases it.
    MotionVectorRenderLoop* loop = VORLA_NEW(MotionVectorRenderLoop, kMemTempJobAlloc)(context, shared);
    loop->Prepare(recordTemplate);
    JobFence fence;
    loop->SortRenderPassData(fence, loop->passData, true, nullptr);
    loop->PerformRendering(fence);
    // Gives up the creator's reference once the work is submitted; the loop must not be touched
    // after this.
    loop->Release();
    // The fence is dropped without waiting, so the jobs may still be running while the lines below
    // are executed.
    ClearFenceWithoutSync(fence);

    // Puts the camera's own target back. An applied one is rebuilt from its colour surface, or the
    // back buffer's without a target texture, and the same depth surface the vectors were drawn
    // with.
    if (camera.IsTargetTextureApplied())
    {
        const RenderSurfaceHandle color = target != nullptr ? target->GetColorSurfaceHandle()
                                                            : RenderSurfaceHandle(device.GetBackBufferColorSurface());
        RenderTexture::SetActive(1, &color, depth, target, 0, -1, 0, 0);
    }
    else
        RenderTexture::SetActive(target, 0, -1, 0, 0);
    motion->SetGlobalProperty(Names().texture, passContext);
    // Has to follow SetupMotionMatrices, which reads the camera's previous matrix before this
    // hands over the current one.
    StashMotionMatricesInCamera(camera, recordTemplate);
}
