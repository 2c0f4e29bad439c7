/*
 * Drives one camera's frame from culled render nodes to drawn objects and holds the shared helpers
 * for lightmap, occlusion and depth-texture state. InitializeRenderLoopContext must come first to
 * give the loop its context, then DoRenderLoop, then CleanupAfterRenderLoop, which drops the
 * loop's reference. Within the frame, PrepareFrame caches the camera state, BuildObjectLists uses
 * it to split the nodes into opaque and transparent records, and the chosen path draws the opaque
 * ones before skybox, motion vectors, halos, image filters and transparent objects. The context
 * carries the lists and camera state between these steps. The lightmap and occlusion helpers write
 * keywords into the pass context and textures into the device's built-in parameter values, where
 * they stay until something overwrites them.
 */
#include "Runtime/Camera/RenderLoops/RenderLoop.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraCullingParameters.h"
#include "Runtime/Camera/CameraStack.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/HaloManager.h"
#include "Runtime/Camera/LightManager.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/RenderLoops/DeferredRenderLoop.h"
#include "Runtime/Camera/RenderLoops/PrePassRenderLoop.h"
#include "Runtime/Camera/RenderLoops/DepthPass.h"
#include "Runtime/Camera/RenderLoops/ForwardShaderRenderLoop.h"
#include "Runtime/Camera/RenderLoops/MotionVectorRenderLoop.h"
#include "Runtime/Camera/RenderLoops/ReplacementPass.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/SharedRendererScene.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/GraphicsSettings.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Misc/SystemInfo.h"
#include "Runtime/Shaders/GrabPasses.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Shaders/TexEnv.h"

#include <atomic>
#include <cmath>
#include <new>

namespace
{
// The keyword numbers index the pass's keyword set, while the vector and texture numbers index the
// device's built-in parameter values. They are bare positions, so they must stay in step with the
// numbering used there.
constexpr int kKeywordLightmapOn = 11;
constexpr int kKeywordDirLightmapCombined = 12;
constexpr int kKeywordDynamicLightmapOn = 13;
constexpr int kKeywordLightmapShadowMixing = 14;
constexpr int kKeywordShadowsShadowmask = 15;
constexpr int kShaderVecOcclusionMaskSelector = 46;
constexpr int kShaderTexShadowMask = 12;
constexpr int kShaderTexLightmap = 10;
constexpr int kShaderTexLightmapInd = 11;
constexpr int kShaderTexDynamicLightmap = 13;
constexpr int kShaderTexDynamicDirectionality = 14;
// All 20 bits set: the group index is the upper 20 bits of a node's sortingGroup, so this is the
// largest value that field can hold, and it marks a node outside any group.
constexpr uint32_t kNoSortingGroup = 0xFFFFF;

// Puts the device's wireframe state back on every path out of the frame.
struct WireframeScope
{
    GfxDevice& device;
    bool wireframe;
    explicit WireframeScope(GfxDevice& d) : device(d), wireframe(d.GetWireframe()) {}
    ~WireframeScope() { device.SetWireframe(wireframe); }
};

// Puts the low 12 bits of the instance ID into the top 12 bits of the key and leaves the low 20
// free for the property hash. Higher ID bits are shifted out, so 0x1234 gives 0x23400000, and two
// IDs that are 4096 apart give the same bits. The result groups materials but does not identify
// one.
uint32_t ShaderIDBits(const SharedMaterialData& material)
{
    return uint32_t(material.materialInstanceID) << 20;
}

int ShaderRenderQueue(const Shader* shader)
{
    return shader != nullptr && shader->GetIntShader() != nullptr ? shader->GetIntShader()->GetRenderQueue() : 2000;
}

int ReplacementRenderQueue(const Shader* shader, int subShader)
{
    return shader != nullptr && shader->GetIntShader() != nullptr ? shader->GetIntShader()->GetRenderQueue(subShader)
                                                                  : 2000;
}

// Adds one record per usable material slot, so a node with three materials can give three records,
// possibly split over both lists. PrepareFrame must have run, because the depth evaluation reads
// the matrix, position and sort mode it caches.
void BuildObjectLists(RenderLoopContext& context, const CullResults& results)
{
    const RenderNodeQueue& queue = *context.nodeQueue;
    const SharedRendererScene& scene = *context.scene;
    const ShaderReplaceData& replace = results.shaderReplace;
    // The loop stops before the last GetProjectorNodeCount() nodes, which relies on projector
    // nodes being at the end of the queue.
    const int count = queue.GetNodesCount() - queue.GetProjectorNodeCount();
    // A negative count cast to size_t would become a huge reservation, hence the clamp. The
    // reservation assumes one material per node; further slots make the list grow.
    context.opaqueObjects.reserve(size_t(count > 0 ? count : 0));
    for (int n = 0; n < count; ++n)
    {
        const RenderNode& node = queue.GetNode(n);
        if (((node.rendererFlags & kShadowCastingMask) >> kShadowCastingShift) == 3)
            continue;
        AABB bounds = node.worldAABB;
        uint32_t layering = node.globalLayeringData.layerAndOrder;
        const uint32_t groupID = node.globalLayeringData.sortingGroup >> 12;
        // Members of a sorting group take the group's bounds and layering instead of their own, so
        // they are measured from the same centre and stay together when sorted. A sortingGroup of
        // 0x3005 gives group 3. An index beyond the scene's array falls back to the node's own
        // values.
        if (groupID != kNoSortingGroup && groupID < scene.sortingGroups.size())
        {
            bounds = scene.sortingGroups[groupID].bounds;
            layering = scene.sortingGroups[groupID].layering;
        }
        // The zeros matter: EvaluateObjectDepth writes nothing for a sort mode it does not know.
        // The result is worked out once per node and shared by its materials.
        float sortDistance = 0.0f, viewZ = 0.0f;
        EvaluateObjectDepth(context, bounds, node.sortingBias, sortDistance, viewZ);

        for (int j = 0; j < node.materialCount; ++j)
        {
            const RenderNodeMaterial& slot = node.materials[j];
            if (slot.sharedMaterialData == nullptr)
                continue;
            const SharedMaterialData& material = *slot.sharedMaterialData;
            Shader* shader = material.cachedShader;
            int subShader = -1;
            if (replace.replacementShader != nullptr)
            {
                subShader = CalculateSubShaderIndexToUse(shader, replace, material);
                // Under shader replacement, a material with no matching sub-shader is left out of
                // the frame rather than drawn with its own shader.
                if (subShader < 0)
                    continue;
            }
            int renderQueue = slot.customRenderQueue;
            // A negative custom queue means the slot does not override it. Under replacement the
            // queue then comes from the chosen sub-shader of the replacement shader, so an object
            // can land in a different list than it would with its own shader.
            if (renderQueue < 0)
                renderQueue = replace.replacementShader != nullptr
                                  ? ReplacementRenderQueue(replace.replacementShader, subShader)
                                  : ShaderRenderQueue(shader);
            dynamic_array<RenderObjectData>& list =
                renderQueue < kGeometryQueueIndexMax + 1 ? context.opaqueObjects : context.transparentObjects;
            RenderObjectData& record = list.emplace_back();
            record.shader = replace.replacementShader != nullptr ? replace.replacementShader : shader;
            const bool instancingVariants = (material.flags & SharedMaterialData::kInstancingVariants) != 0;
            // The low 20 bits hold the custom property hash, so objects with equal properties sort
            // next to each other. For materials with instancing variants the hash is left out,
            // which keeps objects differing only in their properties under one key.
            record.materialSortKey =
                ShaderIDBits(material) | (instancingVariants ? 0u : (node.customPropertiesHash[0] & 0xFFFFFu));
            record.nodeIndex = uint32_t(n);
            record.renderQueue = int16_t(renderQueue);
            record.subMeshIndex = StaticBatchSubMeshIndex(node, j);
            record.subShaderIndex = int16_t(subShader);
            record.materialIndex = uint16_t(j);
            record.sortDistance = sortDistance;
            // View space looks down negative z, so the sign is turned to make depth positive in
            // front of the camera: a view z of -10 is stored as 10.
            record.viewDepth = -viewZ;
            // The mesh index fills the upper half and the sub-mesh the lower, so mesh 5 with
            // sub-mesh 2 gives 0x00050002. Just 16 bits of the mesh index survive, so meshes 65536
            // apart share a key.
            record.meshSortKey = (uint32_t(node.meshUniqueIndex) & 0xFFFFu) << 16 | record.subMeshIndex;
            record.globalLayeringData = layering;
            record.sortingGroupKey = node.globalLayeringData.sortingGroup;
        }
    }
}

// The depth textures it gives stay for the transparent objects' depth step.
void DrawDeferredStyle(int path, RenderLoopContext& context, CullResults& results, RenderTexture*& depth,
                       RenderTexture*& depthNormals, bool& depthResolved)
{
    // Both paths have the same signature, so one call serves either. Objects the path cannot draw
    // come back in `remaining` and are drawn forward before this returns, while that list is still
    // alive.
    auto loop = path == kRenderPathDeferred ? &DoDeferredRenderLoop : &DoPrePassRenderLoop;
    dynamic_array<RenderObjectData> remaining(path == kRenderPathDeferred ? kMemTempJobAlloc : kMemTempAlloc);
    loop(context, context.opaqueObjects, remaining, results, depth, depthNormals, depthResolved);
    RenderRemainingObjectsThatCantHandleDeferred(path, context, results, depthResolved, depth, depthNormals,
                                                 remaining);
}
} // namespace

// The count starts at one for the creator; that reference is the one CleanupAfterRenderLoop gives
// back.
RenderLoopContext::RenderLoopContext(MemLabelId label)
    : memLabel(label), refCount(1), opaqueObjects(kMemTempJobAlloc), transparentObjects(kMemTempJobAlloc)
{
}

void RenderLoopContext::Release()
{
    // The release order on the decrement and the acquire fence work as a pair: the thread that
    // drops the last reference sees the other holders' writes before it destroys the context.
    if (refCount.fetch_sub(1, std::memory_order_release) != 1)
        return;
    std::atomic_thread_fence(std::memory_order_acquire);
    if (scene != nullptr)
        scene->Release();
    // The label is a member of the object being deleted, so it is copied out first and stays
    // readable while the memory is freed.
    const MemLabelId label = memLabel;
    RenderLoopContext* self = this;
    VORLA_DELETE(self, label);
}

// Caches what sorting needs from the camera. Project-wide transparency sorting replaces the
// camera's own mode and axis, but just when graphics settings exist.
void RenderLoopContext::PrepareFrame(bool skipProjectors, bool hasReplacement)
{
    worldToCamera = camera->GetWorldToCameraMatrix();
    cameraPosition = camera->GetPosition();
    cameraRect = camera->GetRenderRectangle();
    cameraType = camera->GetCameraType();
    const Camera::CopiableState& state = camera->GetState();
    if (state.useProjectTransparencySorting && GetGraphicsSettingsPtr() != nullptr)
    {
        transparencySortMode = GetGraphicsSettings().GetTransparencySortMode();
        sortAxis = GetGraphicsSettings().GetTransparencySortAxis();
    }
    else
    {
        transparencySortMode = state.transparencySortMode;
        sortAxis = state.transparencySortAxis;
    }
    // Default is resolved to a concrete mode here because EvaluateObjectDepth has no case for it
    // and would leave every distance at the caller's initial value.
    if (transparencySortMode == kTransparencySortDefault)
        transparencySortMode = camera->GetOrthographic() ? kTransparencySortOrthographic : kTransparencySortPerspective;
    skipProjectorNodes = skipProjectors;
    hasReplacementShader = hasReplacement;
}

RenderLoop* CreateRenderLoop(Camera&)
{
    return VORLA_NEW(RenderLoop, kMemRenderer)();
}

void DeleteRenderLoop(RenderLoop* loop)
{
    VORLA_DELETE(loop, kMemRenderer);
}

ImageFilters& GetRenderLoopImageFilters(RenderLoop& loop)
{
    return loop.imageFilters;
}

// Overwrites loop.context without releasing what was there, so CleanupAfterRenderLoop must run
// between two calls. The scene reference taken here is returned when the context's count reaches
// zero, which keeps the node queue pointers below valid until then.
void InitializeRenderLoopContext(Camera& camera, SharedRendererScene& scene, RenderLoop& loop)
{
    RenderLoopContext* context = VORLA_NEW(RenderLoopContext, kMemTempJobAlloc)(kMemTempJobAlloc);
    loop.context = context;
    scene.AddRef();
    context->camera = &camera;
    context->renderLoop = &loop;
    context->scene = &scene;
    context->nodeQueue = &scene.renderNodeQueue;
    context->eventNodeQueue = &scene.commandBufferNodeQueue;
    RenderManager* manager = GetRenderManagerPtr();
    if (manager != nullptr && manager->GetCurrentCameraStackState() != nullptr)
        context->cameraTargetType = manager->GetCurrentCameraStackState()->GetTargetType();
}

// Gives distances that grow more negative the farther away an object is, and a positive bias
// pushes it farther in all three modes. Both outputs stay untouched for an unknown mode, so the
// caller must initialise them.
void EvaluateObjectDepth(const RenderLoopContext& context, const AABB& bounds, float bias, float& outSortDistance,
                         float& outViewZ)
{
    const Vector3f c = bounds.m_Center;
    const Matrix4x4f& m = context.worldToCamera;
    // Just the third row of the matrix is needed, as it alone yields the view-space z of the
    // centre.
    const float z = m.Get(2, 0) * c.x + m.Get(2, 1) * c.y + m.Get(2, 2) * c.z + m.Get(2, 3);
    switch (context.transparencySortMode)
    {
        case kTransparencySortOrthographic:
            outViewZ = z;
            outSortDistance = z - bias;
            break;
        case kTransparencySortPerspective:
        {
            outViewZ = z;
            const Vector3f d = c - context.cameraPosition;
            const float d2 = d.x * d.x + d.y * d.y + d.z * d.z;
            // With no bias the squared distance gives the same result as the path below without a
            // square root: at distance 3 both yield -9.
            if (bias == 0.0f)
            {
                outSortDistance = -d2;
                break;
            }
            const float l = std::sqrt(d2) + bias;
            // The square would lose the sign when a negative bias outweighs the distance, so it is
            // put back. Distance 3 with bias 1 gives -16; distance 3 with bias -5 gives l = -2 and
            // a result of 4, which still ranks nearer than anything with a positive l.
            outSortDistance = -(l * l * (l < 0.0f ? -1.0f : 1.0f));
            break;
        }
        case kTransparencySortCustomAxis:
            outViewZ = z;
            outSortDistance = -(c.x * context.sortAxis.x + c.y * context.sortAxis.y + c.z * context.sortAxis.z + bias);
            break;
        default:
            break;
    }
}

// Draws nothing without a context, camera and scene. The order of the steps counts: the lists need
// the prepared frame, and transparent objects come last so that they blend over the opaque image,
// the sky and the after-opaque filters.
void DoRenderLoop(RenderLoop& loop, int renderPath, CullResults& results, ShadowMapCache* shadowMapCache,
                  bool skipProjectorNodes)
{
    RenderLoopContext* context = loop.context;
    if (context == nullptr || context->camera == nullptr || context->scene == nullptr)
        return;
    if (results.shadowCullData != nullptr)
    {
        context->shadowJobData = *results.shadowCullData;
        if (results.shadowCullData->sceneCullParameters != nullptr)
            context->sceneCullParameters = *results.shadowCullData->sceneCullParameters;
    }
    context->shadowMapCache = shadowMapCache;

    GfxDevice& device = GetGfxDevice();
    WireframeScope wireframe(device);
    context->PrepareFrame(skipProjectorNodes, results.shaderReplace.replacementShader != nullptr);
    BuildObjectLists(*context, results);
    device.SetSRGBWrite(GetActiveColorSpace() == 1);

    Camera& camera = *context->camera;
    // On the forward path these two stay null, which makes the depth-texture update after the
    // transparent objects return at once.
    RenderTexture* depthTexture = nullptr;
    RenderTexture* depthNormalsTexture = nullptr;
    bool depthResolved = false;
    if (renderPath == kRenderPathDeferred || renderPath == kRenderPathPrePass)
        DrawDeferredStyle(renderPath, *context, results, depthTexture, depthNormalsTexture, depthResolved);
    else
        DoForwardShaderRenderLoop(*context, context->opaqueObjects, results, true, false, true, 0);
    camera.RenderSkybox();

    DoMotionVectorRenderLoop(*context);
    RenderHalos(results, camera);
    RenderImageFilters(loop, true);
    // Transparent objects and their depth step start from the projection without jitter; the
    // jittered one is put back at the end for whatever draws next.
    ApplyPerspectiveMatrix(camera, false);
    DoForwardShaderRenderLoop(*context, context->transparentObjects, results, false, false, false, 0);
    if (g_SharedPassContext != nullptr)
        UpdateCameraDepthTextures(*context, depthTexture, depthNormalsTexture, context->transparentObjects,
                                  depthResolved, false, false, *g_SharedPassContext);
    ApplyPerspectiveMatrix(camera, true);
}

void CleanupAfterRenderLoop(RenderLoop& loop)
{
    Lumaq::ClearGrabPassFrameState();
    if (loop.context != nullptr)
        loop.context->Release();
    // With the pointer cleared, DoRenderLoop and RenderImageFilters return early until a new
    // context is set up. Jobs or other holders with their own reference can keep the old context
    // alive past this point.
    loop.context = nullptr;
}

void ApplyPerspectiveMatrix(Camera& camera, bool jittered)
{
    GfxDevice& device = GetGfxDevice();
    const Matrix4x4f& projection = jittered ? camera.GetProjectionMatrix() : camera.GetNonJitteredProjectionMatrix();
    device.SetProjectionMatrix(projection);
    device.SetViewMatrix(camera.GetWorldToCameraMatrix());
}

// Runs one filter chain between its start and end camera events, with `afterOpaque` choosing both
// the chain and the events. The two events share the local node queue, so it is cleaned up after
// the second one.
void RenderImageFilters(RenderLoop& loop, bool afterOpaque)
{
    if (loop.context == nullptr || loop.context->camera == nullptr)
        return;
    Camera& camera = *loop.context->camera;
    ShaderPassContext* pass = g_SharedPassContext;
    RenderNodeQueue queue(kMemTempAlloc);
    if (pass != nullptr)
        camera.InvokeRenderEventCB(afterOpaque ? kRenderEventOpaqueFiltersStart : kRenderEventFinalFiltersStart, *pass,
                                   queue);
    // Outside a stack's rendering (a loop driven on its own) there is no
    // source or destination to run the chains on.
    RenderManager* manager = GetRenderManagerPtr();
    // The chain's returned texture becomes the camera's current target. This has to happen before
    // SetupRender below, which binds the target for the end event and the draws that follow.
    if (manager != nullptr && manager->GetCurrentCameraStackState() != nullptr)
        camera.SetCurrentTargetTexture(afterOpaque ? loop.imageFilters.ApplyAfterOpaqueFilters()
                                                   : loop.imageFilters.ApplyAfterTransparentFilters());
    if (pass != nullptr)
    {
        camera.SetupRender(*pass, Camera::kRenderFlagSetRenderTarget);
        camera.InvokeRenderEventCB(afterOpaque ? kRenderEventOpaqueFiltersEnd : kRenderEventFinalFiltersEnd, *pass,
                                   queue);
    }
    queue.Cleanup();
}

void RenderHalos(const CullResults& results, Camera& camera)
{
    HaloManager* halos = GetHaloManagerPtr();
    if (halos != nullptr && g_SharedPassContext != nullptr)
        halos->RenderHalos(&results, *g_SharedPassContext, camera.GetWorldToCameraMatrix());
}

// Adds the given objects to the camera's depth textures. Bit 1 of the depth texture mode asks for
// the depth texture and bit 2 for depth-normals, so a mode of 3 updates both. A null depthTexture
// or an empty list ends the call for both textures.
void UpdateCameraDepthTextures(RenderLoopContext& context, RenderTexture* depthTexture,
                               RenderTexture* depthNormalsTexture, const dynamic_array<RenderObjectData>& objects,
                               bool depthResolved, bool skipDepth, bool keepDepthTexture, ShaderPassContext& pass)
{
    if (depthTexture == nullptr || objects.empty())
        return;
    Camera& camera = *context.camera;
    const uint32_t mode = camera.GetDepthTextureMode();
    const int flags = keepDepthTexture ? Camera::kRenderFlagSetRenderTarget
                                       : Camera::kRenderFlagSetRenderTarget | Camera::kRenderFlagKeepDepthTexture;
    RenderTexture* target = camera.GetCurrentTargetTexture();
    const RenderSurfaceHandle targetDepth = target != nullptr ? target->GetDepthSurfaceHandle() : RenderSurfaceHandle();
    if (!skipDepth && GetGraphicsCaps().hasStencilInDepthTexture && (mode & 1u) != 0)
    {
        // A resolved depth texture is bound with its own surfaces. Otherwise its colour surface is
        // paired with the camera target's depth surface, so the objects are tested against the
        // depth already drawn there.
        if (depthResolved)
            RenderTexture::SetActive(depthTexture);
        else
        {
            const RenderSurfaceHandle color = depthTexture->GetColorSurfaceHandle();
            RenderTexture::SetActive(1, &color, targetDepth, depthTexture, 0, -1, 0, 0);
        }
        RenderSceneDepthPass(objects, *context.scene, context.noReplacement, false, pass);
        // The depth pass changed the active target, so the camera's own is bound again before
        // anything else draws.
        camera.SetupRender(pass, flags);
    }
    if (depthNormalsTexture == nullptr || (mode & 2u) == 0 || GetGraphicsSettingsPtr() == nullptr)
        return;
    const BuiltinShaderSettings& setting = GetGraphicsSettings().GetBuiltinShaderSettings(GraphicsSettings::kDepthNormals);
    Shader* shader = setting.m_Mode != 0 ? setting.GetShader() : nullptr;
    if (shader == nullptr)
        return;
    const RenderSurfaceHandle color = depthNormalsTexture->GetColorSurfaceHandle();
    RenderTexture::SetActive(1, &color, targetDepth, depthNormalsTexture, 0, -1, 0, 0);
    ShaderReplaceData replace;
    // The depth-normals shader replaces each object's shader, with the sub-shader picked by render
    // type. As above, it draws against the camera target's depth surface.
    replace.replacementShader = shader;
    replace.replacementTagID = shadertag::kRenderType;
    RenderSceneShaderReplacement(objects, *context.scene, replace, pass);
    camera.SetupRender(pass, flags);
}

// Draws forward what a deferred-style path handed back, then updates depth-normals for those
// objects alone: the first `true` passed to UpdateCameraDepthTextures skips its depth step.
void RenderRemainingObjectsThatCantHandleDeferred(int renderPath, RenderLoopContext& context, CullResults& results,
                                                  bool depthResolved, RenderTexture* depthTexture,
                                                  RenderTexture* depthNormalsTexture,
                                                  dynamic_array<RenderObjectData>& objects)
{
    if (objects.empty())
        return;
    // Deferred shading applied the fog already.
    RenderSettings* settings = renderPath == kRenderPathDeferred ? GetRenderSettingsPtr() : nullptr;
    // The setting is remembered and put back at the end, because fog is switched off in the shared
    // render settings just for these draws. On the pre-pass path `settings` is null and fog is
    // left as it is.
    const bool fog = settings != nullptr && settings->GetUseFog();
    if (settings != nullptr)
        settings->SetUseFogNoDirty(false);
    DoForwardShaderRenderLoop(context, objects, results, true, true, false, 128);
    if (g_SharedPassContext != nullptr)
        UpdateCameraDepthTextures(context, depthTexture, depthNormalsTexture, objects, depthResolved, true, true,
                                  *g_SharedPassContext);
    if (settings != nullptr)
        settings->SetUseFogNoDirty(fog);
}

// Without a replacement the shader's active sub-shader is used. With one, an unset tag selects
// sub-shader 0; otherwise the material's tag value wins over the shader's, and the replacement is
// searched for a sub-shader with that value. If neither supplies a value the result is -1, which
// BuildObjectLists takes as "do not draw".
int CalculateSubShaderIndexToUse(const Shader* shader, const Shader* replacementShader, ShaderTagID tag,
                                 ShaderTagID materialTagValue)
{
    if (replacementShader == nullptr)
        return shader != nullptr ? shader->GetActiveSubShaderIndex() : 0;
    if (tag.id < 1)
        return 0;
    ShaderTagID value = materialTagValue;
    if (value.id < 1)
    {
        value = shader != nullptr && shader->GetIntShader() != nullptr ? shader->GetIntShader()->GetTag(tag, true)
                                                                       : ShaderTagID();
        if (value.id < 1)
            return -1;
    }
    return replacementShader->GetSubShaderWithTagValue(tag, value);
}

int CalculateSubShaderIndexToUse(const Shader* shader, const ShaderReplaceData& replace,
                                 const SharedMaterialData& material)
{
    if (replace.replacementShader == nullptr)
        return shader != nullptr ? shader->GetActiveSubShaderIndex() : 0;
    ShaderTagID value;
    // A material may override the tag. If it does not, `value` stays unset and the other overload
    // falls back to the shader's own tag.
    auto it = material.overrideTags.find(replace.replacementTagID);
    if (it != material.overrideTags.end())
        value = it->second;
    return CalculateSubShaderIndexToUse(shader, replace.replacementShader, replace.replacementTagID, value);
}

// Materials beyond the batched sub-meshes reuse the last one, so extra materials are drawn over it
// again. With first 4 and count 2, materials 0, 1 and 2 give 4, 5 and 5. A count of zero applies
// no limit.
uint16_t StaticBatchSubMeshIndex(const RenderNode& node, int materialIndex)
{
    const int first = node.staticBatchInfo.firstSubMesh;
    const int subMeshes = node.staticBatchInfo.subMeshCount;
    return uint16_t(subMeshes != 0 && materialIndex >= subMeshes ? first + subMeshes - 1 : first + materialIndex);
}

void SetupObjectMatrix(const Matrix4x4f& matrix, uint32_t transformType)
{
    GetGfxDevice().SetWorldMatrixAndType(matrix, TransformType(transformType));
}

// Bit 0 stands for soft vegetation; without quality settings no option is set.
uint32_t GetCurrentRenderOptions()
{
    const QualitySettings* quality = GetQualitySettingsPtr();
    return quality != nullptr && quality->GetCurrent().softVegetation ? 1u : 0u;
}

namespace
{
void SetBuiltinTexture2D(BuiltinShaderParamValues& values, int index, TextureID texture)
{
    Lumaq::FastPropertyName name;
    name.index = int32_t(uint32_t(kBuiltinTexEnvNameBits) + uint32_t(index));
    // The texture slot is written in place as a TexEnv, which requires its storage to have that
    // layout. As this goes straight into the array, the dirty flag has to be set by hand
    // afterwards.
    Lumaq::TexEnv* binding = reinterpret_cast<Lumaq::TexEnv*>(&values.texEnvs[index]);
    binding->SetTextureInfo(texture, kTexDim2D, 0, 0, name);
    values.isDirty = true;
}

void SetKeyword(ShaderPassContext& pass, int keyword, bool on)
{
    if (on)
        pass.keywords.Enable(keyword);
    else
        pass.keywords.Disable(keyword);
}
} // namespace

// Sets the three lightmap keywords before any early return, so an object without lightmaps does
// not inherit them from the one drawn before it. Its textures can stay bound, since the keywords
// are off.
void SetupObjectLightmaps(const SharedLightmapSettingsData* lightmapData, LightmapIndices indices,
                          ShaderPassContext& pass)
{
    // Indices 0xFFFE and 0xFFFF both mean no lightmap; 0xFFFD is the highest usable one.
    const bool baked = indices.baked < 0xFFFE, realtime = indices.realtime < 0xFFFE;
    const int mode = lightmapData != nullptr ? lightmapData->lightmapsMode : LightmapSettings::kNonDirectional;
    SetKeyword(pass, kKeywordDirLightmapCombined, (baked || realtime) && mode == LightmapSettings::kDirectional &&
                                                       lightmapData != nullptr && lightmapData->legacyMode != 2);
    SetKeyword(pass, kKeywordLightmapOn, baked);
    SetKeyword(pass, kKeywordDynamicLightmapOn, realtime);
    if (!baked && !realtime)
        return;
    GfxDevice* device = GetUncheckedGfxDevice();
    if (device == nullptr)
        return;
    BuiltinShaderParamValues& values = device->GetBuiltinParamValues();
    if (baked)
    {
        // Without lightmap data the empty IDs are bound, which replaces the textures left by an
        // earlier object.
        const LightmapIDData empty = {};
        const LightmapIDData& ids = lightmapData != nullptr ? lightmapData->GetLightmapIDs(indices.baked) : empty;
        SetBuiltinTexture2D(values, kShaderTexLightmap, ids.lightmap);
        SetBuiltinTexture2D(values, kShaderTexLightmapInd, ids.directionalLightmap);
    }
    if (realtime)
    {
        const RealtimeLightmapIDData empty = {};
        const RealtimeLightmapIDData& ids =
            lightmapData != nullptr ? lightmapData->GetRealtimeLightmapIDs(indices.realtime) : empty;
        SetBuiltinTexture2D(values, kShaderTexDynamicLightmap, ids.lightmap);
        if (mode != LightmapSettings::kNonDirectional)
            SetBuiltinTexture2D(values, kShaderTexDynamicDirectionality, ids.directionality);
    }
}

namespace
{
// A mixed light (bake type 1) in shadow-mask mode (2), by its runtime lightmapping mask.
bool IsMixedShadowmaskLight(const ActiveLight& light)
{
    if (light.lightData == nullptr)
        return false;
    // Two values are packed into one: the bake type in the low 32 bits and the mixed lighting mode
    // in the high 32. Type 1 with mode 2 reads 0x0000000200000001, the one combination accepted.
    const uint64_t mask = light.lightData->GetLightmappingMaskForRuntime();
    return uint32_t(mask) == uint32_t(kLightmapBakeMixed) && uint32_t(mask >> 32) == uint32_t(kMixedLightingShadowmask);
}
} // namespace

void SetupBakedOcclusionForLight(bool shadowMaskMixing, const ActiveLight& light, ShaderPassContext& pass)
{
    GfxDevice* device = GetUncheckedGfxDevice();
    auto setSelector = [device](const Vector4f& selector) {
        if (device != nullptr)
            device->GetBuiltinParamValues().GetWritableVectorParam(
                BuiltinShaderVectorParam(kShaderVecOcclusionMaskSelector)) = selector;
    };
    // Channels 0 to 3 become a one-hot selector, so channel 2 gives (0, 0, 1, 0). It lasts just
    // for mixed shadow-mask lights; for others the write further down replaces it with (1, 0, 0,
    // 0).
    if (light.occlusionMaskChannel >= 0 && light.occlusionMaskChannel < 4)
    {
        Vector4f selector(0, 0, 0, 0);
        selector[light.occlusionMaskChannel] = 1.0f;
        setSelector(selector);
    }
    if (IsMixedShadowmaskLight(light))
    {
        pass.keywords.Enable(kKeywordShadowsShadowmask);
        SetKeyword(pass, kKeywordLightmapShadowMixing, shadowMaskMixing);
        return;
    }
    setSelector(Vector4f(1, 0, 0, 0));
    pass.keywords.Disable(kKeywordShadowsShadowmask);
    // For other lights the mixing keyword depends on whether their direct light is already in the
    // lightmap, and `shadowMaskMixing` plays no part.
    SetKeyword(pass, kKeywordLightmapShadowMixing,
               light.lightData != nullptr && HasBakedDirectLightInLightmap(GetLightmapModeForRender(*light.lightData)));
}

void SetupBakedOcclusionForGeometry(bool useShadowMask, const SharedLightmapSettingsData* lightmapData,
                                    LightmapIndices indices, ShaderPassContext& pass)
{
    TextureID mask;
    if (useShadowMask && lightmapData != nullptr)
        mask = lightmapData->GetLightmapIDs(indices.baked).shadowMask;
    SetKeyword(pass, kKeywordShadowsShadowmask, useShadowMask);
    GfxDevice* device = GetUncheckedGfxDevice();
    if (device == nullptr)
        return;
    const Texture2D* white = builtintex::GetWhiteTexture();
    // A shadow mask that is not wanted or not found is replaced with white, which reads as one in
    // every channel, so whichever channel the selector picks shows no baked shadow.
    if (!mask.IsValid() && white != nullptr)
        mask = white->GetTextureID();
    SetBuiltinTexture2D(device->GetBuiltinParamValues(), kShaderTexShadowMask, mask);
}

void SetupObjectBakedOcclusion(bool shadowMaskMixing, const ActiveLight* light,
                               const SharedLightmapSettingsData* lightmapData, LightmapIndices indices,
                               ShaderPassContext& pass)
{
    // Without a light just the shadow-mask keyword is cleared; the selector, the mask texture and
    // the mixing keyword keep their previous values.
    if (light == nullptr)
    {
        pass.keywords.Disable(kKeywordShadowsShadowmask);
        return;
    }
    SetupBakedOcclusionForLight(shadowMaskMixing, *light, pass);
    // The geometry step sets the shadow-mask keyword again, so it is given the same test the light
    // step used; a different condition here would override that step's choice.
    SetupBakedOcclusionForGeometry(IsMixedShadowmaskLight(*light), lightmapData, indices, pass);
}

// The decode vectors go into the pass's own property sheet, unlike the lightmap textures, which go
// to the device. A different pass context therefore needs its own call.
void SetupLightmaps(const Vector4f& decode, const Vector4f& realtimeDecode, ShaderPassContext& pass)
{
    pass.properties.SetVector(Lumaq::FastPropertyName("vorla_Lightmap_HDR"), decode);
    pass.properties.SetVector(Lumaq::FastPropertyName("vorla_DynamicLightmap_HDR"), realtimeDecode);
}

void SetupActiveLightmaps(ShaderPassContext& pass)
{
    const LightmapSettings* settings = GetLightmapSettingsPtr();
    SetupLightmaps(settings != nullptr ? settings->GetLightmapDecodeValues() : Vector4f(1, 1, 0, 0),
                   settings != nullptr ? settings->GetRealtimeLightmapDecodeValues() : Vector4f(1, 1, 0, 0), pass);
}

// May return null; the lightmap and occlusion helpers above accept that and fall back to empty or
// white textures.
const SharedLightmapSettingsData* GetSceneLightmapData(const RenderLoopContext& context)
{
    return context.scene != nullptr ? context.scene->lightmapData : nullptr;
}

bool UsesRealtimeLightmaps(const SharedLightmapSettingsData* lightmapData)
{
    return lightmapData != nullptr && lightmapData->giSettings.m_EnableRealtimeLightmaps;
}
