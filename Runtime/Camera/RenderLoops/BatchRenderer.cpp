/*
 * Applies a shader pass, gathers visible objects into a pending batch and passes that batch to the
 * draw callbacks of its first node, while small caches refresh per-object built-in values between
 * objects. ApplyShaderPass must come first, because Add discards objects while m_ChannelMask is
 * -1. For each object the caches run before Add: they draw what is pending, then write new values
 * both to the device and to a property sheet that the next Add hands over. The destructor draws
 * nothing, so a loop has to end with Flush or EndLoopFlush or its last batch is lost.
 */
#include "Runtime/Camera/RenderLoops/BatchRenderer.h"

#include "Runtime/Camera/BatchRendering.h"
#include "Runtime/Camera/LightProbeProxyVolumeContext.h"
#include "Runtime/Camera/RenderLoops/LightProbeContext.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/TexEnv.h"
#include "Runtime/Graphics/TextureFormat.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
constexpr int kKeywordLightProbeSH = 16;
constexpr int kKeywordProceduralInstancingOn = 27;
// The result of applying a pass is a channel mask, or this value when the pass cannot be drawn.
// Stored in the signed m_ChannelMask it becomes -1, which Add tests for.
constexpr uint32_t kNotDrawable = 0xFFFFFFFFu;

// The name is the marker bit plus the index, so no string lookup is involved. The index has to
// stay below the marker bit, or the sum would no longer carry it.
Lumaq::FastPropertyName BuiltinVectorName(int index)
{
    Lumaq::FastPropertyName name;
    name.index = kBuiltinVectorNameBit + index;
    return name;
}

Lumaq::FastPropertyName BuiltinMatrixName(int index)
{
    Lumaq::FastPropertyName name;
    name.index = kBuiltinMatrixNameBit + index;
    return name;
}

// A shader that is null or has no IntShader yields 0, which Add treats as no restriction. Mode 1
// rules out batching without the instancer, and mode 2 rules it out for nodes with a LOD fade.
int ShaderBatchingMode(const Shader* shader)
{
    return shader != nullptr && shader->GetIntShader() != nullptr ? shader->GetIntShader()->m_BatchingMode : 0;
}

// Sign classes of a LOD fade: -1, 0, 1.
int SignClass(float value)
{
    return value < 0.0f ? -1 : (value > 0.0f ? 1 : 0);
}

// True when both lightmap indices are 0xFFFE or above, or when the node belongs to a static batch.
// Such nodes use scale 1 and offset 0, so a run of them needs no new value.
bool UsesDefaultLightmapST(const RenderNode& node)
{
    return (node.lightmapIndex >= 0xFFFE && node.realtimeLightmapIndex >= 0xFFFE) ||
           node.staticBatchInfo.subMeshCount != 0;
}
} // namespace

void ApplyBuiltinInstanceProperty::Init(GfxDevice& inDevice)
{
    device = &inDevice;
    values = &inDevice.GetBuiltinParamValues();
}

void ApplyBuiltinInstanceProperty::SetVector(int index, const Vector4f& value)
{
    values->GetWritableVectorParam(BuiltinShaderVectorParam(index)) = value;
}

void ApplyBuiltinInstanceProperty::SetMatrix(int index, const Matrix4x4f& value)
{
    values->GetWritableMatrixParam(BuiltinShaderMatrixParam(index)) = value;
}

// Instancing takes both the caller's request and support reported by Instancing::IsEnabled. The
// 128 entries are a starting capacity and not a limit on the size of a batch.
BatchRenderer::BatchRenderer(RenderLoopStats& stats, const RenderNodeQueue& queue, bool dynamicBatching,
                             bool instancing)
    : m_Properties(kMemTempAlloc), m_Pending(kMemTempAlloc), m_DynamicBatching(dynamicBatching),
      m_Instancing(instancing && Instancing::IsEnabled()), m_Stats(stats), m_NodeQueue(queue)
{
    m_Builtins.Init(GetGfxDevice());
    m_Pending.reserve(128);
    m_Instancer.Reset();
}

BatchRenderer::~BatchRenderer() = default;

// The device value changes at once, while the queued copy waits for HandOverProperties. Nothing is
// flushed here, so a caller must draw the pending batch first, or its objects would be drawn with
// the new value.
void BatchRenderer::SetBuiltinVector(int index, const Vector4f& value)
{
    m_Builtins.SetVector(index, value);
    m_Properties.SetVectorQueued(BuiltinVectorName(index), value);
}

void BatchRenderer::SetBuiltinMatrix(int index, const Matrix4x4f& value)
{
    m_Builtins.SetMatrix(index, value);
    m_Properties.SetMatrixQueued(BuiltinMatrixName(index), value);
}

// Sets up all the state that Add, CanBatch and RenderBatch read: the channel mask, the pass flags,
// the instancing flags and the instancer. It does not draw the pending batch, so objects gathered
// under the previous pass have to be flushed before this call.
void BatchRenderer::ApplyShaderPass(ShaderPassContext& pass, const SharedMaterialData& material, Shader* shader,
                                    Lumaq::Pass* shaderPass, int passIndex, uint32_t batchingFlags,
                                    bool severalPasses, const Lumaq::GrabPasses* grabPasses,
                                    const DeviceRenderStateBlock* block)
{
    const bool instancingPass = m_Instancing && (material.flags & SharedMaterialData::kInstancingVariants) != 0 &&
                                shaderPass->m_HasInstancingVariant;
    // Bit 0 says the pass can be instanced, and bits 2-3 hold the two instancing bits of
    // batchingFlags for CanBatch. Mask 0x0D clears just these and leaves bit 4, which Add and
    // CanBatch maintain. With batchingFlags 3 (dynamic and instancing) the middle part is (3 >> 1)
    // & 3 = 1, shifted to 4, so an instancing pass stores 5.
    m_InstancingFlags = uint8_t((m_InstancingFlags & ~0x0Du) | (instancingPass ? 1u : 0u) |
                                (((batchingFlags >> 1) & 3u) << 2));
    const bool instancingOn = (batchingFlags & kBatchingInstancing) != 0 && instancingPass;
    // At most one of the two instancing keywords is left on. Both are set explicitly on each path
    // because the pass context carries keywords over from earlier objects.
    if (instancingOn)
    {
        pass.keywords.Enable(kKeywordInstancingOn);
        pass.keywords.Disable(kKeywordProceduralInstancingOn);
    }
    else
    {
        pass.keywords.Disable(kKeywordInstancingOn);
        if ((batchingFlags & kBatchingProceduralInstancing) != 0)
            pass.keywords.Enable(kKeywordProceduralInstancingOn);
        else
            pass.keywords.Disable(kKeywordProceduralInstancingOn);
    }

    Lumaq::SubPrograms programs;
    const bool isGrab = shaderPass->GetType() == Lumaq::Pass::kPassGrab;
    const uint32_t result = Material::ApplyMaterialPassAndKeywordsWithCache(
        material, pass, shader, shaderPass, passIndex, !isGrab, grabPasses, &programs, block);
    m_ChannelMask = result == kNotDrawable ? -1 : int32_t(result);
    // Bit 0 is the lowest channel of the mask, bit 1 marks several passes, and bits 2-3 hold the
    // shader's batching mode. The test against kNotDrawable is needed because that value has its
    // lowest bit set too.
    m_PassFlags = uint8_t((result != kNotDrawable && (result & 1u) != 0 ? 1u : 0u) | (severalPasses ? 2u : 0u) |
                          ((uint32_t(ShaderBatchingMode(shader)) & 3u) << 2));

    if (result != kNotDrawable && pass.keywords.IsEnabled(kKeywordInstancingOn))
    {
        // The instancer's layout is rebuilt just when the set of programs changes, so materials
        // that share programs reuse it. The fallback sheet below is set each time, as it belongs
        // to the material and not to the programs.
        if (std::memcmp(programs.programs, m_SubPrograms.programs, sizeof(programs.programs)) != 0)
        {
            m_Instancer.BuildFrom(programs, shader);
            m_SubPrograms = programs;
        }
        m_Instancer.m_FallbackSheet = &material.GetProperties();
        // A maximum instance count of -1 leaves the instancer inactive even though the keyword is
        // on; Add then follows its path without instancing.
        m_InstancerActive = m_Instancer.GetMaxInstanceCount() != -1;
    }
    else
    {
        m_Instancer.Reset();
        m_InstancerActive = false;
        // Clearing the remembered programs makes the next instanced pass differ from them, so the
        // instancer that was just reset is built again.
        m_SubPrograms = Lumaq::SubPrograms();
    }
}

// Passes on the values queued since the last call and empties the sheet, so each set is handed
// over once. The dirty test catches values that are queued but not yet counted as properties.
void BatchRenderer::HandOverProperties()
{
    if (m_Properties.GetPropertyCount() == 0 && !m_Properties.IsDirty())
        return;
    m_Properties.FlushQueue();
    m_Builtins.device->SetShaderPropertiesCopied(m_Properties);
    m_Properties.Clear(true);
}

// Takes one object whose per-object values are already set. It does not ask CanBatch itself: a
// caller that got a break cause must flush before adding, or the object joins a batch whose
// properties differ.
void BatchRenderer::Add(const BatchInstanceData& instance)
{
    if (m_ChannelMask == -1)
    {
        // With an undrawable pass the object is skipped, and values queued for it are dropped so
        // that they do not pile up in the sheet.
        if (m_Properties.GetPropertyCount() != 0 || m_Properties.IsDirty())
        {
            m_Properties.FlushQueue();
            m_Properties.Clear(true);
        }
        return;
    }
    HandOverProperties();

    const RenderNode& node = m_NodeQueue.GetNode(int(instance.nodeIndex));
    // RenderBatch takes the callbacks from the first instance and uses them for the whole batch,
    // so a node with other callbacks, batching flags or batch key must start a new one.
    if (node.executeCallback != m_SingleDrawCallback || node.executeBatchedCallback != m_MultiDrawCallback ||
        node.batchingFlags != m_BatchingFlags || node.extraBatchKey != m_BatchKeyExtra)
    {
        DrawPending();
        m_SingleDrawCallback = reinterpret_cast<const void*>(node.executeCallback);
        m_MultiDrawCallback = reinterpret_cast<const void*>(node.executeBatchedCallback);
        m_BatchingFlags = node.batchingFlags;
        m_BatchKeyExtra = node.extraBatchKey;
    }

    if (!m_InstancerActive)
    {
        // Without the instancer an object waits only if the pass has the lowest channel, the node
        // allows dynamic batching and the shader's mode permits it. Otherwise it is drawn at once,
        // after the pending ones to keep the order. Its property hash is still stored, since
        // CanBatch compares the next node with it.
        const int mode = (m_PassFlags >> 2) & 3;
        if ((m_PassFlags & 1u) == 0 || (node.batchingFlags & kBatchingDynamic) == 0 || mode == 1 ||
            (mode == 2 && node.lodFade != 0.0f))
        {
            DrawPending();
            RenderBatch(&instance, 1, ShaderChannelMask(m_ChannelMask));
            m_PropertyHash = node.customPropertiesHash[0];
            return;
        }
    }

    // The first object of a batch sets the reference hashes for CanBatch. Bit 4 of the instancing
    // flags records whether its custom properties can vary per instance; a zero second hash or a
    // missing sheet counts as yes.
    if (m_Pending.empty())
    {
        m_PropertyHash = node.customPropertiesHash[0];
        if (m_InstancerActive)
        {
            m_InstancingHash = node.customPropertiesHash[1];
            const bool instanceable = m_InstancingHash == 0 || node.customProperties == nullptr ||
                                      m_Instancer.IsInstanceable(*node.customProperties);
            m_InstancingFlags = uint8_t(instanceable ? (m_InstancingFlags | 0x10u) : (m_InstancingFlags & ~0x10u));
            // Properties the instancer cannot take per instance are given to the device for the
            // whole batch, which is why CanBatch refuses to add nodes with other properties to it.
            if (!instanceable && node.customProperties != nullptr)
                m_Builtins.device->SetShaderPropertiesShared(*node.customProperties);
        }
    }
    m_Pending.push_back(instance);
}

// Compares a node with the state left by ApplyShaderPass and the last Add. It draws nothing, but
// it can replace the stored second hash and bit 4, so it is not a pure query.
int BatchRenderer::CanBatch(const RenderNode& node, uint32_t batchingFlags)
{
    // ApplyShaderPass chose the instancing keywords from these two bits, so a node with other bits
    // needs the pass applied again.
    if ((m_InstancingFlags & 1u) != 0 && ((batchingFlags >> 1) & 3u) != ((m_InstancingFlags >> 2) & 3u))
        return kBatchBreakPerObjectValue;
    // Equal first hashes mean equal custom properties, which can share a draw even without the
    // instancer.
    if (node.customPropertiesHash[0] == m_PropertyHash)
        return kBatchBreakNone;
    if (!m_InstancerActive)
        return kBatchBreakCustomPropertiesNoInstancing;
    // The first hash differs here but the second agrees with the batch, so the earlier answer on
    // whether the properties can be instanced holds and IsInstanceable is not called again.
    if (node.customPropertiesHash[1] == m_InstancingHash)
        return (m_InstancingFlags & 0x10u) != 0 ? kBatchBreakNone : kBatchBreakCustomPropertiesNotInstanceable;
    m_InstancingHash = node.customPropertiesHash[1];
    const bool previous = (m_InstancingFlags & 0x10u) != 0;
    const bool next = m_InstancingHash == 0 || node.customProperties == nullptr ||
                      m_Instancer.IsInstanceable(*node.customProperties);
    m_InstancingFlags = uint8_t(next ? (m_InstancingFlags | 0x10u) : (m_InstancingFlags & ~0x10u));
    // Both sides must be instanceable: if the batch's own properties were set for the whole draw,
    // a node with different ones cannot join it.
    return previous && next ? kBatchBreakNone : kBatchBreakCustomPropertiesNotInstanceable;
}

void BatchRenderer::DrawPending()
{
    if (m_Pending.empty())
        return;
    RenderBatch(m_Pending.data(), m_Pending.size(), ShaderChannelMask(m_ChannelMask));
    m_Pending.clear();
}

// The cause has no effect on drawing; flushing an empty batch does nothing.
void BatchRenderer::Flush(BatchBreakCause)
{
    DrawPending();
}

void BatchRenderer::RenderBatch(const BatchInstanceData* instances, size_t count, ShaderChannelMask channels)
{
    if (count == 0)
        return;
    const RenderNode& node = m_NodeQueue.GetNode(int(instances[0].nodeIndex));
    // A lone object without the instancer, or a node with no batched callback, is drawn one
    // instance at a time. With the instancer active even a single object takes the batched
    // callback, because its per-instance data goes through the instancer.
    if ((count == 1 && !m_InstancerActive) || node.executeBatchedCallback == nullptr)
    {
        for (size_t i = 0; i < count; ++i)
        {
            const RenderNode& single = m_NodeQueue.GetNode(int(instances[i].nodeIndex));
            if (single.executeCallback == nullptr)
                continue;
            // The single callback gets no matrix, so each object's matrix has to be set just
            // before its call.
            SetupObjectMatrix(single.worldMatrix, single.transformType);
            single.executeCallback(m_NodeQueue, int(instances[i].nodeIndex), channels, int(instances[i].subMeshIndex));
        }
        return;
    }
    // Dynamic batching is turned off when the object is drawn in several passes, even if the
    // renderer allows it.
    const RenderMultipleData data = {instances, count, m_DynamicBatching && (m_PassFlags & 2u) == 0,
                                     m_InstancerActive ? &m_Instancer : nullptr};
    node.executeBatchedCallback(m_NodeQueue, data, channels);
}

// Draws one object with its own pass, outside the batch. Pending objects are not drawn first and
// m_ChannelMask is not updated, so the caller flushes beforehand and calls ApplyShaderPass again
// before the next Add.
void BatchRenderer::RenderSingleWithPass(ShaderPassContext& pass, const SharedMaterialData& material, Shader* shader,
                                         Lumaq::Pass* shaderPass, int passIndex,
                                         const Lumaq::GrabPasses* grabPasses, int nodeIndex, uint32_t subIndex,
                                         bool useNodeCallback)
{
    pass.keywords.Disable(kKeywordInstancingOn);
    // The instancer state is dropped along with the keyword; the cleared programs make a later
    // instanced pass rebuild it.
    m_SubPrograms = Lumaq::SubPrograms();
    m_Instancer.Reset();
    m_InstancerActive = false;
    const uint32_t result = Material::ApplyMaterialPassAndKeywordsWithCache(material, pass, shader, shaderPass,
                                                                            passIndex, true, grabPasses, nullptr,
                                                                            nullptr);
    // Unlike in Add, queued values are handed over even if the pass turns out to be undrawable.
    HandOverProperties();
    if (result == kNotDrawable)
        return;
    const RenderNode& node = m_NodeQueue.GetNode(nodeIndex);
    if (useNodeCallback && node.auxCallback != nullptr)
    {
        SetupObjectMatrix(node.worldMatrix, node.transformType);
        node.auxCallback(m_NodeQueue, nodeIndex);
        return;
    }
    const BatchInstanceData instance = {uint32_t(nodeIndex), subIndex};
    RenderBatch(&instance, 1, ShaderChannelMask(result));
}

void SetupOddNegativeScale(GfxDevice& device, bool oddNegativeScale)
{
    Vector4f& params = device.GetBuiltinParamValues().GetWritableVectorParam(
        BuiltinShaderVectorParam(kShaderVecWorldTransformParams));
    params.w = oddNegativeScale ? -1.0f : 1.0f;
}

Vector4f LODFadeVector(float fade)
{
    const float a = std::fabs(fade);
    // The fade is cut into sixteen steps: 0.3 gives floor(4.8) = 4 and so 0.25. A fade of 1 would
    // give 16, and the cap at 15 keeps the result at 0.9375.
    const float step = std::min(std::floor(16.0f * a), 15.0f) / 16.0f;
    return Vector4f(a, step, 0.0f, 0.0f);
}

void SetupLODFade(GfxDevice& device, ShaderPassContext& pass, float fade)
{
    device.GetBuiltinParamValues().GetWritableVectorParam(BuiltinShaderVectorParam(kShaderVecLODFade)) =
        LODFadeVector(fade);
    SetupLODFadeKeyword(pass, SignClass(fade));
}

// Both keywords are cleared first, so a change of mode cannot leave the two enabled together.
void SetupLODFadeKeyword(ShaderPassContext& pass, int mode)
{
    pass.keywords.Disable(kKeywordLodFadePercentage);
    pass.keywords.Disable(kKeywordLodFadeCrossfade);
    if (mode == -1)
        pass.keywords.Enable(kKeywordLodFadePercentage);
    else if (mode == 1)
        pass.keywords.Enable(kKeywordLodFadeCrossfade);
}

LODFadeCache::LODFadeCache(BatchRenderer& renderer)
    : m_Renderer(renderer), m_Values(*renderer.GetBuiltins().values)
{
    // The device starts with the same zero as m_Fade, so a first object without a fade needs no
    // write and no flush.
    m_Values.GetWritableVectorParam(BuiltinShaderVectorParam(kShaderVecLODFade)) = Vector4f(0, 0, 0, 0);
}

// Sets the fade vector but leaves the keywords alone; a change of sign also needs
// SetupLODFadeKeyword and a newly applied pass.
void LODFadeCache::ApplyValueOnly(float fade)
{
    // With the instancer active a new fade does not end the batch, and the value is written to the
    // device without being queued in the sheet.
    if (m_Renderer.IsInstancerActive())
    {
        m_Values.GetWritableVectorParam(BuiltinShaderVectorParam(kShaderVecLODFade)) = LODFadeVector(fade);
        m_Fade = fade;
        return;
    }
    const int sign = SignClass(fade);
    bool unchanged = sign == SignClass(m_Fade);
    // Percentage fades must agree to within 1e-6, while cross-fades need just the same sixteenth.
    // Fades of 0.26 and 0.30 both give step 4 and stay in one batch, which keeps the vector of the
    // first; 0.32 gives step 5 and ends it.
    if (unchanged && sign < 0)
        unchanged = std::fabs(m_Fade - fade) <= 1e-6f;
    else if (unchanged && sign > 0)
        unchanged = std::floor(16.0f * m_Fade) == std::floor(16.0f * fade);
    m_Fade = fade;
    if (unchanged)
        return;
    m_Renderer.Flush(kBatchBreakPerObjectValue);
    m_Renderer.SetBuiltinVector(kShaderVecLODFade, LODFadeVector(fade));
}

// Writes the default scale and offset straight to the device to match m_IsDefault, which starts
// out true.
LightmapSTCache::LightmapSTCache(BatchRenderer& renderer, RenderLoopStats& stats)
    : m_Renderer(renderer), m_Stats(stats)
{
    renderer.GetBuiltins().SetVector(kShaderVecLightmapST, Vector4f(1, 1, 0, 0));
    renderer.GetBuiltins().SetVector(kShaderVecDynamicLightmapST, Vector4f(1, 1, 0, 0));
}

void LightmapSTCache::Apply(const RenderNode& node)
{
    if (UsesDefaultLightmapST(node))
    {
        if (m_IsDefault)
            return;
        m_Renderer.Flush(kBatchBreakPerObjectValue);
        m_IsDefault = true;
        m_Renderer.SetBuiltinVector(kShaderVecLightmapST, Vector4f(1, 1, 0, 0));
        m_Renderer.SetBuiltinVector(kShaderVecDynamicLightmapST, Vector4f(1, 1, 0, 0));
        return;
    }
    // No comparison is made with the previous values, so each node with its own scale and offset
    // ends the batch, even if the numbers are the same.
    m_IsDefault = false;
    m_Renderer.Flush(kBatchBreakPerObjectValue);
    m_Renderer.SetBuiltinVector(kShaderVecLightmapST, node.lightmapST);
    m_Renderer.SetBuiltinVector(kShaderVecDynamicLightmapST, node.realtimeLightmapST);
}

// Puts the scale on the diagonal and the offset in the last column. With (0.5, 0.5, 0.25, 0) the
// coordinate (1, 1) becomes (0.75, 0.5). It goes straight to the device with no flush, so pending
// objects must be drawn before.
void LightmapSTCache::ApplyLegacyVertexLitMatrix(const RenderNode& node, GfxDevice& device)
{
    const Vector4f st = UsesDefaultLightmapST(node) ? Vector4f(1, 1, 0, 0) : node.lightmapST;
    Matrix4x4f m = Matrix4x4f::identity;
    m.Get(0, 0) = st.x;
    m.Get(1, 1) = st.y;
    m.Get(0, 3) = st.z;
    m.Get(1, 3) = st.w;
    device.GetBuiltinParamValues().GetWritableMatrixParam(BuiltinShaderMatrixParam(kShaderMatLightmapMatrix)) = m;
}

ProbeOcclusionCache::ProbeOcclusionCache(BatchRenderer& renderer) : m_Renderer(renderer)
{
}

void ProbeOcclusionCache::ApplyValueOnly(const Vector4f& occlusion)
{
    const Vector4f d(occlusion.x - m_Occlusion.x, occlusion.y - m_Occlusion.y, occlusion.z - m_Occlusion.z,
                     occlusion.w - m_Occlusion.w);
    const float epsilon = 0.00001f;
    // Comparing squared lengths avoids a square root. A difference of 0.000005 in one component
    // gives 2.5e-11, below the limit of 1e-10, and is ignored. m_Occlusion keeps the value last
    // written, so small changes still add up until they pass the limit.
    if (d.x * d.x + d.y * d.y + d.z * d.z + d.w * d.w <= epsilon * epsilon)
        return;
    m_Occlusion = occlusion;
    m_Renderer.Flush(kBatchBreakPerObjectValue);
    m_Renderer.SetBuiltinVector(kShaderVecProbesOcclusion, occlusion);
}

// Without a mask all four channels are 1. For nodes with the explicit probe bit, tetIndex alone
// selects the mask and no interpolation takes place.
void ApplyOcclusionMask(ProbeOcclusionCache& cache, const LightProbeContext& context, const RenderNode& node,
                        bool useMask)
{
    Vector4f mask(1, 1, 1, 1);
    if (useMask)
    {
        if ((node.rendererFlags & kExplicitLightProbeBit) != 0)
            mask = GetNonInterpolatedLightOcclusionMask(context, node.lightProbeCoords.tetIndex);
        else
            GetInterpolatedLightOcclusionMask(context, node.lightProbeCoords, mask);
    }
    cache.ApplyValueOnly(mask);
}

// The keyword, the device constants and currentType all start in the state for no probes, so
// ApplySH returns early for leading objects that use none.
SHConstantCache::SHConstantCache(BatchRenderer& inRenderer, ShaderPassContext& inPass, RenderLoopStats& inStats)
    : renderer(inRenderer), pass(inPass), stats(inStats)
{
    zero.SetZero();
    current.SetZero();
    pass.keywords.Disable(kKeywordLightProbeSH);
    SetSHConstants(*renderer.GetBuiltins().values, zero);
}

// Writes directly to the device values without a flush or queueing, which suits setup before any
// object is pending. The overload with a renderer is the one to use between objects.
void SetSHConstants(BuiltinShaderParamValues& values, const SphericalHarmonicsL2& sh)
{
    Vector4f vectors[7];
    GetShaderConstantsFromNormalizedSH(sh, vectors);
    for (int i = 0; i < 7; ++i)
        values.GetWritableVectorParam(BuiltinShaderVectorParam(kShaderVecSHAr + i)) = vectors[i];
}

// The flush has to precede both the keyword and the constants, as pending objects still rely on
// the old ones. The keyword changes in the pass context and takes effect when a pass is next
// applied from it.
void SetSHConstants(BatchRenderer& renderer, ShaderPassContext& pass, const SphericalHarmonicsL2& sh, bool enable)
{
    renderer.Flush(kBatchBreakLightProbes);
    if (enable)
        pass.keywords.Enable(kKeywordLightProbeSH);
    else
        pass.keywords.Disable(kKeywordLightProbeSH);
    Vector4f vectors[7];
    GetShaderConstantsFromNormalizedSH(sh, vectors);
    for (int i = 0; i < 7; ++i)
        renderer.SetBuiltinVector(kShaderVecSHAr + i, vectors[i]);
}

// Picks the coefficients for a node and sets them if they differ from the previous ones. Types
// other than ambient, 2, 4 and 6 are reduced to type 0 with zero coefficients, which turns the
// keyword off.
void ApplySH(SHConstantCache& cache, const LightProbeContext& context, const RenderNode& node, int type)
{
    SphericalHarmonicsL2 value;
    int newType = type;
    if (type == kLightProbeCoefficientAmbient)
    {
        value = context.ambientProbe;
    }
    else if (type == 2 || type == 4 || type == 6)
    {
        if ((node.rendererFlags & kExplicitLightProbeBit) != 0)
            GetCombinedProbe(context, node.lightProbeCoords.tetIndex, type, value);
        else
            InterpolateLightProbeCoefficients(context, node.lightProbeCoords, type, value);
    }
    else
    {
        value = cache.zero;
        newType = 0;
    }
    // The coefficients are compared bit for bit, so nearly equal interpolated probes still end the
    // batch. The type is compared as well because it decides the keyword.
    if (cache.currentType == newType && std::memcmp(cache.current.sh, value.sh, sizeof(value.sh)) == 0)
        return;
    cache.current = value;
    cache.currentType = newType;
    SetSHConstants(cache.renderer, cache.pass, value, newType != 0);
}

namespace
{
// Vector i of probe p: HDR, BoxMax, BoxMin, ProbePosition.
template<class Write>
void ForEachReflectionVector(const ReflectionSample& sample, Write write)
{
    for (int p = 0; p < 2; ++p)
    {
        const ReflectionSample::Entry& entry = sample.entries[p];
        const Vector3f high = entry.bounds.GetMax(), low = entry.bounds.GetMin();
        // Each probe takes four consecutive vectors: 98 to 101 for the first and 102 to 105 for
        // the second.
        const int base = kShaderVecSpecCube0HDR + 4 * p;
        write(base, entry.hdrDecodeValues);
        write(base + 1, Vector4f(high.x, high.y, high.z, 1.0f));
        write(base + 2, Vector4f(low.x, low.y, low.z, p == 0 ? sample.blend : 1.0f));
        write(base + 3, Vector4f(entry.probePosition.x, entry.probePosition.y, entry.probePosition.z, entry.boxProjection));
    }
}

Vector4f BoxMin(const AABB& box)
{
    const Vector3f min = box.GetMin();
    return Vector4f(min.x, min.y, min.z, 0);
}

void BindProbeVolumeTexture(BuiltinShaderParamValues& values, TextureID texture)
{
    Lumaq::FastPropertyName name;
    name.index = int32_t(uint32_t(kBuiltinTexEnvNameBits) + uint32_t(kShaderTexProbeVolumeSH));
    Lumaq::TexEnv* binding = reinterpret_cast<Lumaq::TexEnv*>(&values.texEnvs[kShaderTexProbeVolumeSH]);
    binding->SetTextureInfo(texture, kTexDim3D, 0, 0, name);
    // The texture slot is written directly and not through a GetWritable call, so the values have
    // to be marked as changed by hand.
    values.isDirty = true;
}

void BindReflectionCubemaps(BuiltinShaderParamValues& values, const ReflectionSample& sample)
{
    for (int p = 0; p < 2; ++p)
    {
        const int index = p == 0 ? kShaderTexSpecCube0 : kShaderTexSpecCube1;
        Lumaq::FastPropertyName name;
        name.index = int32_t(uint32_t(kBuiltinTexEnvNameBits) + uint32_t(index));
        Lumaq::TexEnv* binding = reinterpret_cast<Lumaq::TexEnv*>(&values.texEnvs[index]);
        binding->SetTextureInfo(sample.entries[p].texture, kTexDimCUBE, 0, 0, name);
        values.isDirty = true;
    }
}
} // namespace

ReflectionProbeCache::ReflectionProbeCache(BatchRenderer& inRenderer, const ReflectionSample& defaultSample)
    : current(defaultSample), renderer(inRenderer)
{
    ApplyReflectionProbeVectorParams(*renderer.GetBuiltins().values, defaultSample);
    BindReflectionCubemaps(*renderer.GetBuiltins().values, defaultSample);
}

void ApplyReflectionProbeVectorParams(BuiltinShaderParamValues& values, const ReflectionSample& sample)
{
    ForEachReflectionVector(sample, [&](int index, const Vector4f& value) {
        values.GetWritableVectorParam(BuiltinShaderVectorParam(index)) = value;
    });
}

void ApplyReflectionProbeVectorParams(BatchRenderer& renderer, const ReflectionSample& sample)
{
    ForEachReflectionVector(sample, [&](int index, const Vector4f& value) { renderer.SetBuiltinVector(index, value); });
}

// Brings the device into line with currentHandle -1: a box size of 1 and a first parameter of 0,
// which marks the volume as disabled.
LightProbeProxyVolumeCache::LightProbeProxyVolumeCache(BatchRenderer& inRenderer, RenderLoopStats& inStats)
    : renderer(inRenderer), stats(inStats)
{
    LightProbeProxyVolumeSample sample;
    sample.Invalidate();
    ApplyBuiltinInstanceProperty& builtins = renderer.GetBuiltins();
    builtins.SetVector(kShaderVecProbeVolumeMin, BoxMin(sample.probeBox));
    builtins.SetVector(kShaderVecProbeVolumeMin + 1, Vector4f(1, 1, 1, 0));
    builtins.SetVector(kShaderVecProbeVolumeMin + 2, Vector4f(0, sample.localSpace ? 1.0f : 0.0f, sample.texelSizeX, 0));
    builtins.SetMatrix(kShaderMatProbeVolumeWorldToObject, sample.worldToLocal);
    BindProbeVolumeTexture(*builtins.values, sample.combinedTexture);
}

void SetLightProbeProxyVolumeParams(BatchRenderer& renderer, const LightProbeProxyVolumeSample& sample,
                                    int coefficientType, bool enabled)
{
    renderer.Flush(kBatchBreakPerObjectValue);
    const Vector3f& e = sample.probeBox.m_Extent;
    renderer.SetBuiltinVector(kShaderVecProbeVolumeMin, BoxMin(sample.probeBox));
    const float epsilon = 0.00001f; // the vector epsilon
    // The extent is half the box size, so 0.5 / e is one over the full size: an extent of (4, 2,
    // 1) gives (0.125, 0.25, 0.5). A disabled volume, or one whose extent is close to zero, gets
    // ones.
    const Vector4f sizeInv = enabled && e.x * e.x + e.y * e.y + e.z * e.z > epsilon * epsilon
                                 ? Vector4f(0.5f / e.x, 0.5f / e.y, 0.5f / e.z, 0)
                                 : Vector4f(1, 1, 1, 0);
    renderer.SetBuiltinVector(kShaderVecProbeVolumeMin + 1, sizeInv);
    renderer.SetBuiltinMatrix(kShaderMatProbeVolumeWorldToObject, sample.worldToLocal);
    renderer.SetBuiltinVector(kShaderVecProbeVolumeMin + 2, Vector4f(enabled ? 1.0f : 0.0f,
                                                                    sample.localSpace ? 1.0f : 0.0f,
                                                                    sample.texelSizeX, 0));
    const TextureID texture =
        coefficientType == kLightProbeCoefficientRealtime ? sample.realtimeTexture : sample.combinedTexture;
    // As with the vectors, the texture goes both to the device and into the sheet that the next
    // Add hands over.
    BindProbeVolumeTexture(*renderer.GetBuiltins().values, texture);
    Lumaq::FastPropertyName name;
    name.index = int32_t(uint32_t(kBuiltinTexEnvNameBits) + uint32_t(kShaderTexProbeVolumeSH));
    renderer.GetProperties().SetTextureWithNoAuxiliaryProperties(name, texture, kTexDim3D, 0);
}

void ApplyLightProbeProxyVolume(LightProbeProxyVolumeCache& cache, const LightProbeProxyVolumeContext& context,
                                const RenderNode& node, int coefficientType)
{
    // Just the handle and type are compared, so the sample behind a handle should not change while
    // the cache is in use.
    if (node.lppvHandle == cache.currentHandle && coefficientType == cache.currentType)
        return;
    cache.currentHandle = node.lppvHandle;
    cache.currentType = coefficientType;
    LightProbeProxyVolumeSample sample;
    GetLightProbeProxyVolumeSample(context, node.lppvHandle, sample);
    SetLightProbeProxyVolumeParams(cache.renderer, sample, coefficientType, node.lppvHandle != -1);
}

// This function does not know the ReflectionProbeCache, so the caller has to compare samples and
// update its current field. The flush comes first because the vectors and cubemaps below replace
// device values that pending objects still need.
void SetReflections(BatchRenderer& renderer, const ReflectionSample& sample)
{
    renderer.Flush(kBatchBreakReflectionProbes);
    ApplyReflectionProbeVectorParams(renderer, sample);
    BindReflectionCubemaps(*renderer.GetBuiltins().values, sample);
    for (int p = 0; p < 2; ++p)
    {
        Lumaq::FastPropertyName name;
        name.index = int32_t(uint32_t(kBuiltinTexEnvNameBits) + uint32_t(p == 0 ? kShaderTexSpecCube0 : kShaderTexSpecCube1));
        renderer.GetProperties().SetTextureWithNoAuxiliaryProperties(name, sample.entries[p].texture, kTexDimCUBE, 0);
    }
}
