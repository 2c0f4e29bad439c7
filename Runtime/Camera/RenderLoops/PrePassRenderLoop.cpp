/*
 * Draws the opaque objects in two shader passes around a light accumulation step.
 * DoPrePassRenderLoop sorts the records, has RenderBasePass write normals into one texture and
 * depth and stencil into the camera's target, lets RenderLighting draw the lights from those
 * buffers, and lets RenderFinalPass draw the same objects again with the light buffer bound.
 * Objects whose shader has no usable pre-pass sub-shader are collected in the forward list for the
 * caller. The steps share the pass context and the device state, so the order of calls matters and
 * the entry point puts back the keywords, view matrix and culling sign before it returns. On
 * OpenGL ES 2 the objects are drawn once more into a depth texture.
 */
#include "Runtime/Camera/RenderLoops/PrePassRenderLoop.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraStack.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/LightManager.h"
#include "Runtime/Camera/ReflectionProbeSampling.h"
#include "Runtime/Camera/RenderLoops/BasicShaderRenderState.h"
#include "Runtime/Camera/RenderLoops/BatchRenderer.h"
#include "Runtime/Camera/RenderLoops/DeferredDepthTextures.h"
#include "Runtime/Camera/RenderLoops/DeferredLighting.h"
#include "Runtime/Camera/RenderLoops/ForwardShaderRenderLoop.h"
#include "Runtime/Camera/RenderLoops/QSortInternal.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/Shadows.h"
#include "Runtime/Camera/SharedRendererScene.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/DeviceMatrices.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/GraphicsSettings.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Misc/SystemInfo.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{
// The render path slot of a shader's pre-pass sub-shader.
constexpr int kPrePassRenderPathSlot = 3;
// These two values are compared with a pass's light mode and also index the table of light-mode
// tag names in PassDisabled, so they have to agree with both.
constexpr int kPassPrePassBase = 6;
constexpr int kPassPrePassFinal = 7;

// Made on first use by GetPrePassLightMaterial and reset to null at cleanup, so a later start of
// the engine makes a new one instead of using a stale pointer.
Material* s_LightMaterial = nullptr;


void RaiseEvent(RenderLoopContext& context, int event, ShaderPassContext& pass)
{
    // The callbacks need both a camera and a queue for their nodes; with either one null the event
    // is silently dropped.
    if (context.camera != nullptr && context.eventNodeQueue != nullptr)
        context.camera->InvokeRenderEventCB(event, pass, *context.eventNodeQueue);
}

// Materials switch passes off by light-mode tag, not by number, so the pass type is first turned
// into its tag and then searched for in the material's list.
bool PassDisabled(const SharedMaterialData& material, int passType)
{
    const ShaderTagID tag = shadertag::kPassLightModeTagNameIDs[passType];
    return std::find(material.disabledPasses.begin(), material.disabledPasses.end(), tag) !=
           material.disabledPasses.end();
}

// Packs the sub-shader index and the node's own state bits into one word, so a batch break on
// either needs a single comparison. An index beyond the mask would lose its upper bits.
uint32_t StateWord(const RenderNode& node, int subShader)
{
    return (uint32_t(subShader) & BasicShaderRenderState::kSubShaderMask) | NodeStateBits(node);
}

// True when some part of the object's box can lie within the shadow distance. The absolute third
// row of the view matrix times the box's half extents gives its half depth along the view axis.
// With a distance of 50, a view depth of 55 and a camera looking straight along z, a half extent
// of 6 gives 49 and passes, while 4 gives 51 and fails.
bool InShadowRange(const RenderObjectData& object, const RenderNode& node, const RenderLoopContext& context)
{
    const Matrix4x4f& view = context.worldToCamera;
    const float distance = context.shadowJobData.shadowDistance;
    const Vector3f e = node.worldAABB.m_Extent;
    return object.viewDepth <= distance ||
           object.viewDepth - (std::fabs(view.Get(2, 0)) * e.x + std::fabs(view.Get(2, 1)) * e.y +
                               std::fabs(view.Get(2, 2)) * e.z) <=
               distance;
}
} // namespace

// A sub-shader already chosen in the record wins; otherwise the shader is asked for its pre-pass
// slot. The result is -1 when there is no shader or no such sub-shader. RenderBasePass and
// RenderFinalPass both go through here, so they agree on which objects belong to this loop.
int PrePassSubShaderIndex(const RenderObjectData& object)
{
    if (object.subShaderIndex != -1)
        return object.subShaderIndex;
    const Lumaq::IntShader* shader = object.shader != nullptr ? object.shader->GetIntShader() : nullptr;
    return shader != nullptr ? shader->GetSubShaderIndexForRenderPath(kPrePassRenderPathSlot) : -1;
}

bool RenderPrePassObjectSorter::operator()(const RenderObjectData& a, const RenderObjectData& b) const
{
    // Uses the deferred loop's ordering. The queue is dereferenced for the comparison, so the
    // sorter must be built with a valid one.
    return DeferredObjectLess(a, b, useDistanceBucket, *queue, true);
}

PrePassRenderLoop::PrePassRenderLoop(RenderLoopContext& loopContext, dynamic_array<RenderObjectData>& list)
    : context(loopContext), objects(list), order(kMemTempAlloc)
{
    if (context.scene != nullptr)
        lightProbeContext = context.scene->lightProbeContext;
    // The entries start uninitialized, so the loop below has to write all of them. They hold
    // positions, not records: DoPrePassRenderLoop can sort the list afterwards and order[i] still
    // names the i-th record, as long as the list keeps its size.
    order.resize_uninitialized(list.size());
    for (size_t i = 0; i < list.size(); ++i)
        order[i].index = uint32_t(i);
}

// Fills the normals target, and at the same time the camera's depth and stencil, with the base
// passes. On the way it splits off the forward objects and grows receiverBounds around the shadow
// receivers. A null result means that nothing was drawn and the forward list was not touched.
RenderTexture* PrePassRenderLoop::RenderBasePass(RenderTexture* cameraTarget, const LightingLayers& layers,
                                                 dynamic_array<RenderObjectData>& forward, bool& forwardHasReceivers,
                                                 MinMaxAABB& receiverBounds)
{
    GfxDevice& device = GetGfxDevice();
    Camera& camera = *context.camera;
    ShaderPassContext& pass = SharedPassContextOrDefault();
    device.SetBackfaceMode(false);
    // One stencil state serves the whole pass; what differs between batches is the reference value
    // set with it.
    const DeviceStencilState* baseStencil = device.CreateStencilState(GBufferStencilState());

    CameraStackRenderingState* stack =
        GetRenderManagerPtr() != nullptr ? GetRenderManager().GetCurrentCameraStackState() : nullptr;
    RenderTexture* normals = stack != nullptr ? stack->GetOrCreateBuiltinRT(7, -1, -1, kDepthFormatNone,
                                                                            kRTFormatARGB32, 0u, 1, 0, 1)
                                              : nullptr;
    // Covers a missing camera stack as well as a failed creation. Leaving before any state is
    // bound lets the caller hand the complete list to forward rendering.
    if (normals == nullptr || (!normals->IsCreated() && !normals->Create()))
        return nullptr;
    normals->SetName("Deferred NormalsSpec");
    normals->SetFilterMode(kTexFilterNearest);
    const RenderSurfaceHandle color = normals->GetColorSurfaceHandle();
    // With this clear mode the depth and stencil already in the camera's surface are kept, so the
    // new objects are tested against them; in the other modes all three are cleared.
    const bool colorOnly = camera.GetClearFlags() == 4;
    // The normals texture is paired with the camera target's own depth surface, or the back
    // buffer's when there is no target. The depth and stencil written here therefore stay with the
    // camera's target for the steps that follow.
    RenderTexture::SetActive(1, &color,
                             cameraTarget != nullptr ? cameraTarget->GetDepthSurfaceHandle()
                                                     : RenderSurfaceHandle(device.GetBackBufferDepthSurface()),
                             normals, 0, -1, 0, colorOnly ? 4 : 12);
    device.Clear(colorOnly ? kGfxClearColor : kGfxClearAll, ColorRGBAf(0, 0, 0, 0), 1.0f, 0);
    device.SetViewMatrix(context.worldToCamera);
    RaiseEvent(context, kRenderEventGBufferStart, pass);

    const size_t n = objects.size();
    // Reserves room for one object in sixteen going forward, 100 extra slots for 1600 objects. It
    // is just a hint; push_back still grows the array when more are rejected.
    forward.reserve(forward.size() + n / 16);
    forwardHasReceivers = false;
    const RenderNodeQueue& queue = *context.nodeQueue;
    RenderLoopStats stats;
    BatchRenderer renderer(stats, queue, false, true);
    LODFadeCache lodCache(renderer);
    const ReflectionProbesContext& reflections = context.scene->reflectionProbes;
    ReflectionProbeCache reflectionCache(renderer, reflections.defaultSample);
    ReflectionSample reflection;
    // The state the open batch was set up with. The flag beside it is needed because before the
    // first draw there is no earlier state to compare with.
    DeferredShaderRenderState last;
    bool hasLast = false;
    auto addBounds = [&](const RenderNode& node) {
        receiverBounds.Encapsulate(node.worldAABB.GetMin());
        receiverBounds.Encapsulate(node.worldAABB.GetMax());
    };
    for (size_t i = 0; i < n; ++i)
    {
        const RenderObjectData& object = objects[order[i].index];
        const RenderNode& node = queue.GetNode(int(object.nodeIndex));
        // An object counts as a receiver when it is in shadow range and its renderer has the
        // receive bit set.
        const bool receiver = InShadowRange(object, node, context) && (node.rendererFlags & kReceiveShadowsBit) != 0;
        const int subShader = PrePassSubShaderIndex(object);
        const SharedMaterialData* material = node.materials[object.materialIndex].sharedMaterialData;
        const Lumaq::IntShader* intShader = object.shader != nullptr ? object.shader->GetIntShader() : nullptr;
        // The range check guards the sub-shader array, since the index may come from the record
        // and not from this shader. Everything rejected here must be rejected by RenderFinalPass
        // too, or an object would be drawn by both this path and the forward one.
        if (subShader == -1 || material == nullptr || intShader == nullptr ||
            size_t(subShader) >= intShader->GetSubShaders().size())
        {
            // Forward objects also widen the receiver box, because the lights set up from it have
            // to cover them as well. The flag tells RenderLighting that such receivers exist.
            if (receiver)
            {
                addBounds(node);
                forwardHasReceivers = true;
            }
            forward.push_back(object);
            continue;
        }
        lodCache.ApplyValueOnly(node.lodFade);
        GetReflectionSample(reflections, node, reflections.defaultSample, reflection);
        // Reflections are set again only when the sample differs from the one last set, so
        // neighbours that share a probe cost nothing extra.
        if (reflection != reflectionCache.current)
        {
            reflectionCache.current = reflection;
            SetReflections(renderer, reflection);
        }
        const int coefficients =
            GetLightProbesCoefficientType(lightProbeContext, node, UsesRealtimeLightmaps(GetSceneLightmapData(context)));
        // Plain means neither probe lighting of type 2 or above nor a lightmap: indices from
        // 0xFFFE up count as no lightmap. An object with lightmap index 3 is not plain, so it
        // loses its instancing flag and its stencil value lacks the not-lightmapped bit.
        const bool plain = coefficients < 2 && node.lightmapIndex > 0xFFFD;
        // Changed in a local copy, because the node in the queue is shared and is read again by
        // the final pass.
        uint32_t batchingFlags = node.batchingFlags;
        if (!plain)
            batchingFlags &= ~uint32_t(kBatchingInstancing);
        const uint32_t stencilBase = plain ? kDeferredStencilDrawn | kDeferredStencilNotLightmapped
                                           : kDeferredStencilDrawn;
        // The mask keeps the index inside the 32 layers. A negative entry means that the layer has
        // no stencil bit of its own.
        const int layerBit = layers.stencilBit[node.layer & 31];

        DeferredShaderRenderState state;
        state.material = material;
        state.shader = object.shader;
        state.word = StateWord(node, subShader);
        state.lightmapIndices = {node.lightmapIndex, node.realtimeLightmapIndex};
        // Combines the drawn marks with the layer's bit: entry 5 adds 1 << 5, which is 32, and
        // entry -1 adds nothing. As part of the state, a different value starts a new batch.
        state.stencilRef = stencilBase | (layerBit >= 0 ? 1u << layerBit : 0u);
        const Lumaq::SubShader& sub = *intShader->GetSubShaders()[size_t(subShader)];
        for (int p = 0; p < sub.GetPassCount(); ++p)
        {
            Lumaq::Pass* shaderPass = sub.GetPass(p);
            if (shaderPass->GetLightMode() != kPassPrePassBase || PassDisabled(*material, kPassPrePassBase))
                continue;
            state.pass = shaderPass;
            // A new batch starts for the first draw, for any change of state, or when the renderer
            // gives a nonzero reason why the node cannot join the open one.
            if (!hasLast || state.IsDifferentFromWithCause(last) != 0 || renderer.CanBatch(node, batchingFlags) != 0)
            {
                // The queued instances belong to the previous state, so they must be drawn before
                // anything on the device changes; setting up first would draw them with the next
                // object's pass.
                renderer.Flush(kBatchBreakNone);
                last = state;
                hasLast = true;
                // The fade keyword goes into the same pass context that ApplyShaderPass receives,
                // so it has to be set before that call.
                SetupLODFadeKeyword(pass, state.LODFadeMode());
                SetupOddNegativeScale(device, (state.word & BasicShaderRenderState::kOddNegativeScale) != 0);
                renderer.ApplyShaderPass(pass, *material, object.shader, shaderPass, p, batchingFlags, false, nullptr,
                                         nullptr);
                // DoPrePassRenderLoop turns off stencil setup by the shader passes for this stage,
                // so the loop supplies state and reference itself. It comes after ApplyShaderPass
                // and is set again for each new batch.
                device.SetStencilState(baseStencil,
                                       int(state.stencilRef) | device.GetStencilRefWhenStencilWasSkipped());
            }
            // Sits inside the pass loop, so an object whose base passes are all skipped does not
            // widen the box. Adding the same box again for a second pass changes nothing.
            if (receiver)
                addBounds(node);
            renderer.Add(BatchInstanceData{object.nodeIndex, object.subMeshIndex});
        }
    }
    // Draws the last open batch, which no later state change would flush. The instancing keyword
    // is then cleared because that batch may have left it on.
    renderer.EndLoopFlush();
    pass.keywords.Disable(kKeywordInstancingOn);
    RaiseEvent(context, kRenderEventGBufferEnd, pass);
    return normals;
}

// Draws the base passes again without batching, one object at a time, to get a depth texture that
// can be sampled. It returns null when the texture cannot be had, and the caller then keeps the
// surfaces it already chose.
RenderTexture* RenderBasePassDepth(RenderLoopContext& context, const dynamic_array<RenderObjectData>& objects,
                                   const dynamic_array<PrePassRenderData>& order, ShaderPassContext& pass)
{
    GfxDevice& device = GetGfxDevice();
    CameraStackRenderingState* stack =
        GetRenderManagerPtr() != nullptr ? GetRenderManager().GetCurrentCameraStackState() : nullptr;
    RenderTexture* depth = stack != nullptr ? stack->GetOrCreateBuiltinRT(6, -1, -1, kDepthFormatMin24bits_Stencil,
                                                                          kRTFormatDepth, 0u, 1, 0, 1)
                                            : nullptr;
    if (depth == nullptr)
        return nullptr;
    depth->SetName("Deferred BasePassDepth");
    depth->SetFilterMode(kTexFilterNearest);
    if (!depth->IsCreated() && !depth->Create())
        return nullptr;
    RenderTexture::SetActive(depth);
    device.Clear(kGfxClearAll, ColorRGBAf(0, 0, 0, 0), 1.0f, 0);
    device.SetViewMatrix(context.worldToCamera);
    const RenderNodeQueue& queue = *context.nodeQueue;
    for (size_t i = 0; i < objects.size(); ++i)
    {
        const RenderObjectData& object = objects[order[i].index];
        const Lumaq::IntShader* intShader = object.shader != nullptr ? object.shader->GetIntShader() : nullptr;
        // The shader's own pre-pass sub-shader, whatever the record chose.
        const int subShader = intShader != nullptr ? intShader->GetSubShaderIndexForRenderPath(kPrePassRenderPathSlot) : -1;
        // The index is -1 whenever the shader is null, so testing it first keeps the second half
        // from dereferencing a null shader.
        if (subShader == -1 || size_t(subShader) >= intShader->GetSubShaders().size())
            continue;
        const RenderNode& node = queue.GetNode(int(object.nodeIndex));
        const SharedMaterialData* material = node.materials[object.materialIndex].sharedMaterialData;
        if (material == nullptr)
            continue;
        SetupLODFade(device, pass, node.lodFade);
        SetupOddNegativeScale(device, (node.transformType & kOddNegativeScaleTransform) != 0);
        const Lumaq::SubShader& sub = *intShader->GetSubShaders()[size_t(subShader)];
        for (int p = 0; p < sub.GetPassCount(); ++p)
        {
            Lumaq::Pass* shaderPass = sub.GetPass(p);
            if (shaderPass->GetLightMode() != kPassPrePassBase)
                continue;
            const uint32_t channels = Material::ApplyMaterialPassAndKeywordsWithCache(
                *material, pass, object.shader, shaderPass, p, true, nullptr, nullptr, nullptr);
            // All bits set is the result for a pass that could not be applied. Any other value is
            // the channel mask the draw callback needs.
            if (channels == 0xFFFFFFFFu)
                continue;
            SetupObjectMatrix(node.worldMatrix, node.transformType);
            node.executeCallback(queue, int(object.nodeIndex), channels, int(object.subMeshIndex));
        }
    }
    return depth;
}

// Draws the lights into lightBuffer, which the caller passes in as null. It can still be null on
// return, when there is no light material or no buffer could be made, and RenderFinalPass handles
// that case.
void PrePassRenderLoop::RenderLighting(ActiveLightingContext& lights, RenderTexture* cameraTarget, TextureID depthID,
                                       RenderTexture* normalsSpec, RenderTexture*& lightBuffer,
                                       const Vector4f& shadowFade, const LightingLayers& layers,
                                       bool forwardHasReceivers)
{
    Material* material = GetPrePassLightMaterial();
    if (material == nullptr)
        return;
    GfxDevice& device = GetGfxDevice();
    ShaderPassContext& pass = SharedPassContextOrDefault();
    const QualitySettings* quality = GetQualitySettingsPtr();
    // Without quality settings both values fall back to 0.
    const int shadowQuality = quality != nullptr ? quality->GetCurrent().shadows : 0;
    const int projection = quality != nullptr ? quality->GetCurrent().shadowProjection : 0;
    InitLightMeshes();
    if (GetGraphicsCaps().hasNativeDepthTexture && normalsSpec != nullptr)
    {
        const int width = normalsSpec->GetGPUWidth();
        const int height = normalsSpec->GetGPUHeight();
        // The texture size comes from the normals target but the texel size from the camera's
        // target: a target 1920 wide gives 1/1920, about 0.00052. A size of zero gives 0 instead
        // of a division by zero.
        const int targetWidth = cameraTarget != nullptr ? cameraTarget->GetGPUWidth() : width;
        const int targetHeight = cameraTarget != nullptr ? cameraTarget->GetGPUHeight() : height;
        const float texelWidth = targetWidth > 0 ? 1.0f / float(targetWidth) : 0.0f;
        const float texelHeight = targetHeight > 0 ? 1.0f / float(targetHeight) : 0.0f;
        for (const char* name : {"_CameraDepthTexture", "_LastCameraDepthTexture"})
            pass.properties.SetTextureWithExplicitSize(FastTexturePropertyName(Lumaq::FastPropertyName(name)), depthID,
                                                       width, height, texelWidth, texelHeight);
        normalsSpec->SetGlobalProperty(Lumaq::FastPropertyName("_CameraNormalsTexture"), pass);
        normalsSpec->SetGlobalProperty(Lumaq::FastPropertyName("_LastCameraNormalsTexture"), pass);
    }
    // The lights are drawn as geometry that has to be filled, so wireframe is switched off here
    // and the saved setting is put back at the end of the method.
    const bool wireframe = device.GetWireframe();
    device.SetWireframe(false);
    device.SetBackfaceMode(false);
    const DeviceStencilState* disabled = device.CreateStencilState(DisabledStencilState());
    {
        // Restores the device's matrices when the block ends, so the identity world matrix and
        // whatever the lights set do not reach the later steps.
        DeviceMVPMatricesState saved(device);
        device.SetWorldMatrix(Matrix4x4f::identity);
        RaiseEvent(context, kRenderEventLightingStart, pass);
        DeferredLightArgs args{context, shadowQuality, projection, nullptr, cameraTarget, disabled, shadowFade,
                               layers, forwardHasReceivers, pass, RenderSurfaceHandle(), material};
        // The main light is drawn after all the others. Every call shares the one lightBuffer
        // reference, so a buffer set by one light is seen by the next.
        for (int i = 0; i < lights.count; ++i)
            RenderLight(args, lights.lights[i], lightBuffer);
        if (lights.mainLight.light != nullptr)
            RenderLight(args, lights.mainLight, lightBuffer);
    }
    // Clears the shadow keywords the last light may have left on, which the final pass would
    // otherwise inherit through the shared pass context.
    SetNoShadowsKeywords(pass);
    // Keeps the fade's first two components and sets the other two to 1, replacing the full vector
    // that DoPrePassRenderLoop stored earlier.
    SetBuiltinVectorByName(device.GetBuiltinParamValues(), "vorla_LightmapFade",
                           Vector4f(shadowFade.x, shadowFade.y, 1, 1));
    device.SetStencilState(disabled, 0);
    // No light produced a buffer, so a 16 by 16 one filled with the value for no light takes its
    // place: 0 in HDR and 1 otherwise. These match the black and white textures RenderFinalPass
    // falls back to.
    if (lightBuffer == nullptr)
    {
        CameraStackRenderingState* stack =
            GetRenderManagerPtr() != nullptr ? GetRenderManager().GetCurrentCameraStackState() : nullptr;
        RenderTexture* fake = stack != nullptr ? stack->GetOrCreateBuiltinRT(8, 16, 16, kDepthFormatNone,
                                                                            kRTFormatARGB32, 0u, 1, 0, 1)
                                               : nullptr;
        if (fake != nullptr && (fake->IsCreated() || fake->Create()))
        {
            fake->SetName("Fake Light Buffer");
            fake->SetFilterMode(kTexFilterNearest);
            RenderTexture::SetActive(fake);
            const float value = context.camera->IsRenderingIntoHDR() ? 0.0f : 1.0f;
            device.Clear(kGfxClearColor, ColorRGBAf(value, value, value, value), 1.0f, 0);
            if (cameraTarget != nullptr)
                device.IgnoreNextUnresolveOnRS(cameraTarget->GetDepthSurfaceHandle());
            // Handed out only once the texture exists and is cleared; after a failed creation the
            // reference stays null.
            lightBuffer = fake;
        }
    }
    RaiseEvent(context, kRenderEventLightingEnd, pass);
    device.SetWireframe(wireframe);
}

// Draws the objects a second time into the camera's target, now with the light buffer, lightmaps
// and probe data bound. It walks the same order as RenderBasePass and skips the same unusable
// records, so the forward objects are left out.
void PrePassRenderLoop::RenderFinalPass(RenderTexture* cameraTarget, RenderTexture* lightBuffer, bool hdr)
{
    GfxDevice& device = GetGfxDevice();
    ShaderPassContext& pass = SharedPassContextOrDefault();
    device.SetBackfaceMode(false);
    // The target has to be active before the camera's clear, which acts on whatever is bound.
    RenderTexture::SetActive(cameraTarget);
    context.camera->ClearNoSkybox(true);
    const FastTexturePropertyName lightBufferName(Lumaq::FastPropertyName("_LightBuffer"));
    // The shaders read this name in either case, so a missing buffer is replaced by a plain
    // texture that stands for no light.
    if (lightBuffer != nullptr)
        lightBuffer->SetGlobalProperty(Lumaq::FastPropertyName("_LightBuffer"), pass);
    else
        pass.properties.SetTextureWithPlacement(lightBufferName,
                                                hdr ? builtintex::GetBlackTexture() : builtintex::GetWhiteTexture(),
                                                Vector2f(1, 1), Vector2f(0, 0));
    RaiseEvent(context, kRenderEventFinalPassStart, pass);
    SetupActiveLightmaps(pass);

    const RenderNodeQueue& queue = *context.nodeQueue;
    RenderLoopStats stats;
    BatchRenderer renderer(stats, queue, false, true);
    SHConstantCache shCache(renderer, pass, stats);
    LightmapSTCache lightmapCache(renderer, stats);
    LightProbeProxyVolumeCache volumeCache(renderer, stats);
    LODFadeCache lodCache(renderer);
    BasicShaderRenderState last;
    bool hasLast = false;
    for (size_t i = 0; i < objects.size(); ++i)
    {
        const RenderObjectData& object = objects[order[i].index];
        const RenderNode& node = queue.GetNode(int(object.nodeIndex));
        const int subShader = PrePassSubShaderIndex(object);
        const SharedMaterialData* material = node.materials[object.materialIndex].sharedMaterialData;
        const Lumaq::IntShader* intShader = object.shader != nullptr ? object.shader->GetIntShader() : nullptr;
        if (subShader == -1 || material == nullptr || intShader == nullptr ||
            size_t(subShader) >= intShader->GetSubShaders().size())
            continue;
        // The per-object values are brought up to date before the batch test below, and for every
        // object, not just for those that open a batch.
        lightmapCache.Apply(node);
        lodCache.ApplyValueOnly(node.lodFade);
        const int coefficients =
            GetLightProbesCoefficientType(lightProbeContext, node, UsesRealtimeLightmaps(GetSceneLightmapData(context)));
        ApplySH(shCache, lightProbeContext, node, coefficients);
        ApplyLightProbeProxyVolume(volumeCache, context.scene->lightProbeProxyVolumes, node, coefficients);
        uint32_t batchingFlags = node.batchingFlags;
        // Here just the coefficient type decides: a lightmapped node with a type below 2 keeps its
        // instancing flag, unlike in RenderBasePass.
        if (coefficients >= 2)
            batchingFlags &= ~uint32_t(kBatchingInstancing);
        BasicShaderRenderState state;
        state.material = material;
        state.shader = object.shader;
        state.word = StateWord(node, subShader);
        // Has to be filled in before the comparison, because the lightmaps are bound only when a
        // new batch opens.
        state.lightmapIndices = {node.lightmapIndex, node.realtimeLightmapIndex};
        const Lumaq::SubShader& sub = *intShader->GetSubShaders()[size_t(subShader)];
        for (int p = 0; p < sub.GetPassCount(); ++p)
        {
            Lumaq::Pass* shaderPass = sub.GetPass(p);
            if (shaderPass->GetLightMode() != kPassPrePassFinal || PassDisabled(*material, kPassPrePassFinal))
                continue;
            state.pass = shaderPass;
            if (!hasLast || state.IsDifferentFromWithCause(last) != 0 || renderer.CanBatch(node, batchingFlags) != 0)
            {
                // As in the base pass, the pending instances are drawn before keywords, culling
                // sign or lightmaps change under them.
                renderer.Flush(kBatchBreakNone);
                last = state;
                hasLast = true;
                SetupLODFadeKeyword(pass, state.LODFadeMode());
                SetupOddNegativeScale(device, (state.word & BasicShaderRenderState::kOddNegativeScale) != 0);
                SetupObjectLightmaps(GetSceneLightmapData(context), state.lightmapIndices, pass);
                renderer.ApplyShaderPass(pass, *material, object.shader, shaderPass, p, batchingFlags, false, nullptr,
                                         nullptr);
            }
            renderer.Add(BatchInstanceData{object.nodeIndex, object.subMeshIndex});
        }
    }
    renderer.EndLoopFlush();
    pass.keywords.Disable(kKeywordInstancingOn);
    RaiseEvent(context, kRenderEventFinalPassEnd, pass);
}

void CleanupPrepassRenderLoop(void*)
{
    // The material is the engine's to destroy; this only forgets it.
    s_LightMaterial = nullptr;
}

namespace
{
// Registers the cleanup function through a static object. There is no start-up function, as the
// material is made on demand.
RegisterRuntimeInitializeAndCleanup gAutoCleanup(nullptr, &CleanupPrepassRenderLoop, 0);
}

// May return null, for example while there are no graphics settings. Nothing is remembered about a
// failure, so the next call tries again.
Material* GetPrePassLightMaterial()
{
    if (s_LightMaterial == nullptr && GetGraphicsSettingsPtr() != nullptr)
        GetGraphicsSettings()
            .GetBuiltinShaderSettings(GraphicsSettings::kLegacyDeferredLighting)
            .CreateMaterialIfNeeded(&s_LightMaterial, 2);
    return s_LightMaterial;
}

// Runs the whole loop. The caller's list is sorted in place, the objects this path cannot draw end
// up in forwardObjects, and the output textures are null when the normals target could not be
// made.
void DoPrePassRenderLoop(RenderLoopContext& context, dynamic_array<RenderObjectData>& list,
                         dynamic_array<RenderObjectData>& forwardObjects, CullResults& results,
                         RenderTexture*& depthTexture, RenderTexture*& depthNormalsTexture, bool& depthResolved)
{
    ShaderPassContext& pass = SharedPassContextOrDefault();
    // As the deferred loop: the keywords and the odd-scale sign the passes set do not outlive the loop.
    const ShaderKeywordSet savedKeywords = pass.keywords;
    // Cleared first, so that the early return below leaves the caller with well-defined results.
    depthTexture = nullptr;
    depthNormalsTexture = nullptr;
    depthResolved = false;
    GfxDevice& device = GetGfxDevice();
    Camera& camera = *context.camera;
    PrePassRenderLoop loop(context, list);

    const int sortMode = camera.GetState().opaqueSortMode;
    // Mode 1 forces distance buckets, mode 0 leaves the choice to the graphics capabilities, and
    // any other mode sorts without them.
    const bool bucket = sortMode == 1 || (sortMode == 0 && !GetGraphicsCaps().noDistanceSortForDefaultOpaque);
    qsort_internal::QSort(list.data(), list.data() + list.size(), RenderPrePassObjectSorter{bucket, context.nodeQueue});

    Vector4f fade(0, 0, 0, 0);
    {
        Vector4f centerAndType;
        float shadowDistance = 0.0f, fadeRadius = 0.0f;
        CalculateLightShadowCenterAndType(context.shadowJobData, centerAndType, shadowDistance, fadeRadius);
        SetBuiltinVectorByName(device.GetBuiltinParamValues(), "vorla_ShadowFadeCenterAndType", centerAndType);
        CalculateLightShadowFade(camera, 1.0f, shadowDistance, fadeRadius, fade);
    }
    SetBuiltinVectorByName(device.GetBuiltinParamValues(), "vorla_LightmapFade", fade);
    if (const RenderSettings* settings = GetRenderSettingsPtr())
    {
        const ColorRGBAf c = settings->GetFlatAmbientColor();
        SetBuiltinVectorByName(device.GetBuiltinParamValues(), "vorla_Ambient",
                         AmbientForShaders(Vector4f(c.r, c.g, c.b, c.a), GetActiveColorSpace() == 1));
    }
    RenderTexture* target = camera.GetCurrentTargetTexture();
    // Created before its depth surface and texture IDs are read further down.
    if (target != nullptr && !target->IsCreated())
        target->Create();

    const ActiveLights& active = results.activeLights;
    // Collects the layers that all lights reach; a mask of 0 counts as all layers. Masks
    // 0xFFFFFFFF and 0xFFFFFEFF leave 0xFFFFFEFF, whose inverse 0x100 says that layer 8 is skipped
    // by some light and needs telling apart in the stencil. Without lights the result is 0.
    uint32_t allLit = 0xFFFFFFFFu;
    for (const ActiveLight& light : active.lights)
        allLit &= light.cullingMask == 0 ? 0xFFFFFFFFu : light.cullingMask;
    LightingLayers layers;
    layers.InitFromUsedLightMask(active.lights.empty() ? 0u : ~allLit);

    // Keeps the shader passes from setting their own stencil state over the marks of the base
    // pass. Each way out of the function has to turn it on again.
    pass.setStencilState = false;
    MinMaxAABB bounds;
    bool hasReceivers = false;
    RenderTexture* normals = loop.RenderBasePass(target, layers, forwardObjects, hasReceivers, bounds);
    if (normals == nullptr)
    {
        // Without the normals target nothing was drawn: everything goes forward.
        forwardObjects.assign(list.begin(), list.end());
        // This exit lies before the active lights are set up, so the stencil flag and the keywords
        // are all that has to be undone.
        pass.setStencilState = true;
        pass.keywords = savedKeywords;
        return;
    }
    depthTexture = normals;
    // Pads a valid box by 0.01 on every side, so that a flat receiver, such as a floor with equal
    // minimum and maximum height, still gets a thickness of 0.02.
    if (bounds.IsValid())
    {
        bounds.m_Min -= Vector3f(0.01f, 0.01f, 0.01f);
        bounds.m_Max += Vector3f(0.01f, 0.01f, 0.01f);
    }
    ActiveLightingContext lights;
    // Needs the receiver box and so cannot run before the base pass. It is paired with
    // CleanupActiveLightsContext at the end.
    SetupActiveLightsContext(lights, active, results, context.shadowMapCache, AABB(bounds.GetCenter(), bounds.GetExtent()));

    RenderSurfaceHandle colorSurface = normals != nullptr ? normals->GetColorSurfaceHandle() : RenderSurfaceHandle();
    RenderSurfaceHandle depthSurface = target != nullptr ? target->GetDepthSurfaceHandle() : RenderSurfaceHandle();
    TextureID depthID = target != nullptr ? target->GetSecondaryTextureID() : TextureID();
    // OpenGL ES 2 cannot sample the camera's depth: the objects go a second time into a depth texture.
    const bool gles2 = device.GetRenderer() == kGfxRendererOpenGLES20;
    if (gles2)
    {
        // Replaces texture, ID and both surfaces together, so the later steps see one consistent
        // depth. If it fails, the values chosen above stay in use.
        if (RenderTexture* baseDepth = RenderBasePassDepth(context, list, loop.order, pass))
        {
            depthTexture = baseDepth;
            depthID = baseDepth->GetTextureID();
            colorSurface = baseDepth->GetColorSurfaceHandle();
            depthSurface = baseDepth->GetDepthSurfaceHandle();
            depthResolved = true;
        }
    }
    const uint32_t depthMode = camera.GetDepthTextureMode();
    const bool mainLightShadowed = active.hasMainLight && !active.lights.empty() &&
                                   active.lights[0].type == kLightDirectional && active.lights[0].shadowsVisible;
    // Forward objects are missing from the depth so far. They are added when the camera asks for a
    // depth texture (bit 1) or the main directional light casts visible shadows, and before the
    // resolve below, so that a resolved copy contains them.
    if (GetGraphicsCaps().hasNativeDepthTexture && (mainLightShadowed || (depthMode & 1) != 0))
        RenderForwardObjectsIntoDepth(context, target, &forwardObjects, colorSurface, depthSurface,
                                      (depthMode & 1) != 0);
    if (!gles2 && context.renderLoop != nullptr)
        ResolveDepthIntoTextureIfNeeded(device, *context.renderLoop,
                                        target != nullptr ? target->GetDepthFormat() : kDepthFormatMin24bits_Stencil,
                                        depthTexture, depthID, depthResolved);
    RenderTexture* lightBuffer = nullptr;
    loop.RenderLighting(lights, target, depthID, normals, lightBuffer, fade, layers, hasReceivers);
    // The final pass shaders may set their own stencil state again, now that the lights are done
    // with the marks.
    pass.setStencilState = true;
    // Removes the marks of the base pass and the lights before the final pass, for cameras that
    // ask for it.
    if (camera.GetState().clearStencilAfterLightingPass)
        device.Clear(kGfxClearStencil, ColorRGBAf(0, 0, 0, 0), 1.0f, 0);
    loop.RenderFinalPass(target, lightBuffer, camera.IsRenderingIntoHDR());
    // Bit 2 asks for combined depth and normals. The forward objects are passed along because the
    // base pass did not write theirs, and the camera's target is made active again afterwards.
    if ((depthMode & 2) != 0)
    {
        depthNormalsTexture = CombineDepthNormalsTexture(context, forwardObjects);
        RenderTexture::SetActive(target);
    }
    // Puts back the view matrix and the culling state that the passes may have left changed; the
    // last batch, for one, may have had an odd negative scale.
    device.SetViewMatrix(context.worldToCamera);
    device.SetBackfaceMode(false);
    SetupOddNegativeScale(device, false);
    CleanupActiveLightsContext(lights);
    pass.keywords = savedKeywords;
}
