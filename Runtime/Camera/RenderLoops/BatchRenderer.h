#pragma once
// The drawing end of every render job: a material pass is applied, then
// visible objects are added one by one; consecutive objects that share the
// node's draw callbacks and per-object properties wait in a pending batch
// that the node's batched callback draws in one call. The per-object value
// caches draw the pending batch before they change a built-in value, so
// earlier objects keep theirs. One batch renderer and its caches belong to
// one render job on one thread.

#include "Runtime/Camera/ReflectionProbes.h"
#include "Runtime/Camera/RenderLoops/LightProbeContext.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/Instancing.h"
#include "Runtime/Math/SphericalHarmonicsL2.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Shaders/DynamicPropertySheet.h"
#include "Runtime/Shaders/ShaderProgram.h"

#include <cstdint>

class BuiltinShaderParamValues;
class GfxDevice;
class RenderNodeQueue;
class Shader;
class SharedMaterialData;
class LightProbeProxyVolumeContext;
struct LightProbeProxyVolumeSample;
struct DeviceRenderStateBlock;
struct RenderNode;
struct ShaderPassContext;
namespace Lumaq
{
class GrabPasses;
class Pass;
} // namespace Lumaq

enum BatchBreakCause
{
    kBatchBreakNone = 0,
    kBatchBreakPerObjectValue = 1,
    kBatchBreakMaterial = 3,
    kBatchBreakPass = 4,
    kBatchBreakOddNegativeScale = 5,
    kBatchBreakShadowRange = 6,
    kBatchBreakLights = 7,
    kBatchBreakStencilLightLayers = 8,
    kBatchBreakShadowCasterTwoSided = 9,
    kBatchBreakShadowCasterMaterial = 10,
    kBatchBreakCustomPropertiesNoInstancing = 12,
    kBatchBreakCustomPropertiesNotInstanceable = 13,
    kBatchBreakLightmapIndices = 14,
    kBatchBreakLightProbes = 15,
    kBatchBreakReflectionProbes = 16,
};

enum BatchingFlags : uint32_t
{
    kBatchingDynamic = 1u << 0,
    kBatchingInstancing = 1u << 1,
    kBatchingProceduralInstancing = 1u << 2,
};

// Built-in vector, matrix and texture indices the caches write.
enum
{
    kShaderVecProbesOcclusion = 47,
    kShaderVecLODFade = 64,
    kShaderVecLightmapST = 65,
    kShaderVecDynamicLightmapST = 66,
    kShaderVecSHAr = 67,
    kShaderVecSpecCube0HDR = 98, // then BoxMax, BoxMin, ProbePosition, and the same for SpecCube1
    kShaderVecWorldTransformParams = 37,
    kShaderMatLightmapMatrix = 10,
    kShaderTexSpecCube0 = 20,
    kShaderTexSpecCube1 = 21,
    kShaderVecProbeVolumeMin = 109, // then SizeInv, Params
    kShaderMatProbeVolumeWorldToObject = 18,
    kShaderTexProbeVolumeSH = 22,
};

// The loops' statistics; nothing counts into them yet.
struct RenderLoopStats
{
};

// Writes built-in values of one device, marking them changed first.
struct ApplyBuiltinInstanceProperty
{
    BuiltinShaderParamValues* values = nullptr;
    GfxDevice* device = nullptr;

    void Init(GfxDevice& device);
    void SetVector(int index, const Vector4f& value);
    void SetMatrix(int index, const Matrix4x4f& value);
};

class BatchRenderer
{
public:
    BatchRenderer(RenderLoopStats& stats, const RenderNodeQueue& queue, bool dynamicBatching, bool instancing);
    ~BatchRenderer();
    BatchRenderer(const BatchRenderer&) = delete;
    BatchRenderer& operator=(const BatchRenderer&) = delete;

    void ApplyShaderPass(ShaderPassContext& pass, const SharedMaterialData& material, Shader* shader,
                         Lumaq::Pass* shaderPass, int passIndex, uint32_t batchingFlags, bool severalPasses,
                         const Lumaq::GrabPasses* grabPasses, const DeviceRenderStateBlock* block);
    void Add(const BatchInstanceData& instance);
    // 0 when the node may join the pending batch, else why not.
    int CanBatch(const RenderNode& node, uint32_t batchingFlags);
    void Flush(BatchBreakCause cause);
    void EndLoopFlush() { Flush(kBatchBreakNone); }
    void RenderBatch(const BatchInstanceData* instances, size_t count, ShaderChannelMask channels);
    void RenderSingleWithPass(ShaderPassContext& pass, const SharedMaterialData& material, Shader* shader,
                              Lumaq::Pass* shaderPass, int passIndex, const Lumaq::GrabPasses* grabPasses,
                              int nodeIndex, uint32_t subIndex, bool useNodeCallback);

    DynamicPropertySheet& GetProperties() { return m_Properties; }
    ApplyBuiltinInstanceProperty& GetBuiltins() { return m_Builtins; }
    const RenderNodeQueue& GetNodeQueue() const { return m_NodeQueue; }
    bool IsInstancerActive() const { return m_InstancerActive; }
    ShaderChannelMask GetChannelMask() const { return m_ChannelMask; }
    size_t GetPendingCount() const { return m_Pending.size(); }

    // Writes a built-in value to the device and queues it for the batch.
    void SetBuiltinVector(int index, const Vector4f& value);
    void SetBuiltinMatrix(int index, const Matrix4x4f& value);

private:
    void HandOverProperties();
    void DrawPending();

    ApplyBuiltinInstanceProperty m_Builtins;
    DynamicPropertySheet m_Properties;
    dynamic_array<BatchInstanceData> m_Pending;
    bool m_DynamicBatching;
    bool m_Instancing;
    RenderLoopStats& m_Stats;
    const RenderNodeQueue& m_NodeQueue;
    const void* m_SingleDrawCallback = nullptr;
    const void* m_MultiDrawCallback = nullptr;
    uint32_t m_BatchingFlags = 0;
    uint32_t m_BatchKeyExtra = 0;
    int32_t m_ChannelMask = -1;
    uint8_t m_PassFlags = 0;
    uint32_t m_PropertyHash = 0;
    Lumaq::SubPrograms m_SubPrograms;
    InstancingBatcher m_Instancer;
    bool m_InstancerActive = false;
    uint32_t m_InstancingHash = 0;
    uint8_t m_InstancingFlags = 1u << 4;
};

// "vorla_WorldTransformParams" w: -1 for an odd number of negative scales, else 1.
void SetupOddNegativeScale(GfxDevice& device, bool oddNegativeScale);

// "vorla_LODFade" = (|x|, min(floor(16 |x|), 15) / 16, 0, 0).
Vector4f LODFadeVector(float fade);
// Negative fades take LOD_FADE_PERCENTAGE, positive LOD_FADE_CROSSFADE, zero neither.
void SetupLODFade(GfxDevice& device, ShaderPassContext& pass, float fade);
// -1 percentage, 1 cross-fade, anything else neither.
void SetupLODFadeKeyword(ShaderPassContext& pass, int mode);

class LODFadeCache
{
public:
    explicit LODFadeCache(BatchRenderer& renderer);
    void ApplyValueOnly(float fade);
    float GetValue() const { return m_Fade; }

private:
    BatchRenderer& m_Renderer;
    BuiltinShaderParamValues& m_Values;
    float m_Fade = 0.0f;
};

class LightmapSTCache
{
public:
    LightmapSTCache(BatchRenderer& renderer, RenderLoopStats& stats);
    void Apply(const RenderNode& node);
    void ApplyLegacyVertexLitMatrix(const RenderNode& node, GfxDevice& device);

private:
    bool m_IsDefault = true;
    BatchRenderer& m_Renderer;
    RenderLoopStats& m_Stats;
};

class ProbeOcclusionCache
{
public:
    explicit ProbeOcclusionCache(BatchRenderer& renderer);
    void ApplyValueOnly(const Vector4f& occlusion);

private:
    BatchRenderer& m_Renderer;
    Vector4f m_Occlusion = Vector4f(0, 0, 0, 0);
};
void ApplyOcclusionMask(ProbeOcclusionCache& cache, const LightProbeContext& context, const RenderNode& node,
                        bool useMask);

class SHConstantCache
{
public:
    SHConstantCache(BatchRenderer& renderer, ShaderPassContext& pass, RenderLoopStats& stats);

    SphericalHarmonicsL2 zero;
    SphericalHarmonicsL2 current;
    int32_t currentType = 0;
    BatchRenderer& renderer;
    ShaderPassContext& pass;
    RenderLoopStats& stats;
};
void ApplySH(SHConstantCache& cache, const LightProbeContext& context, const RenderNode& node, int coefficientType);
void SetSHConstants(BatchRenderer& renderer, ShaderPassContext& pass, const SphericalHarmonicsL2& sh, bool enable);
void SetSHConstants(BuiltinShaderParamValues& values, const SphericalHarmonicsL2& sh);

// The proxy volume values of the job's current handle and coefficient type.
class LightProbeProxyVolumeCache
{
public:
    // Applies the invalid sample, disabled, to the device.
    LightProbeProxyVolumeCache(BatchRenderer& renderer, RenderLoopStats& stats);

    int16_t currentHandle = -1;
    int32_t currentType = kLightProbeCoefficientBaked | kLightProbeCoefficientRealtime;
    BatchRenderer& renderer;
    RenderLoopStats& stats;
};
// Draws the pending batch, then the volume's box, matrix, parameters and
// texture (the realtime one for coefficient type 4).
void SetLightProbeProxyVolumeParams(BatchRenderer& renderer, const LightProbeProxyVolumeSample& sample,
                                    int coefficientType, bool enabled);
// The node's sample, set when its handle or the coefficient type changed.
void ApplyLightProbeProxyVolume(LightProbeProxyVolumeCache& cache, const LightProbeProxyVolumeContext& context,
                                const RenderNode& node, int coefficientType);

// The reflection probe values of the job's current sample.
class ReflectionProbeCache
{
public:
    // Applies the default sample to the device and its two cubemaps.
    ReflectionProbeCache(BatchRenderer& renderer, const ReflectionSample& defaultSample);

    ReflectionSample current;
    BatchRenderer& renderer;
};
// SpecCube0/1 HDR, box corners (BoxMin w carries the blend; 1 for the
// second probe) and probe positions.
void ApplyReflectionProbeVectorParams(BuiltinShaderParamValues& values, const ReflectionSample& sample);
void ApplyReflectionProbeVectorParams(BatchRenderer& renderer, const ReflectionSample& sample);
// Draws the pending batch, then sets the vectors and both cubemaps.
void SetReflections(BatchRenderer& renderer, const ReflectionSample& sample);
