#pragma once
// Draws one list of render-object records with forward lighting. The main
// thread picks each object's sub-shader and suitable passes and builds one
// small pass record per object and pass; one job sorts them; render jobs run
// through the device's ExecuteAsync over consecutive ranges of the sorted
// records, each with its own batch renderer and caches.

#include "Runtime/Camera/ForwardLightSetup.h"
#include "Runtime/Camera/RenderLoops/ForwardShadows.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/GfxDevice/GfxDeviceAsyncCommand.h"
#include "Runtime/Jobs/JobFence.h"

#include <cstdint>

class ShadowMapCache;
struct ShadowJobData;
class SharedMaterialData;
struct RenderNode;
namespace Lumaq
{
class GrabPasses;
class Pass;
} // namespace Lumaq

enum ForwardPassKeyBits : uint32_t
{
    kForwardPassIndexMask = 0xFFu,
    kForwardPassTypeShift = 8,
    kForwardPassFirstBit = 1u << 24,
    kForwardPassSeveralBit = 1u << 25,
    kForwardPassGrabBit = 1u << 26,
    kForwardPassLightmappedOrProbesBit = 1u << 27,
};

struct ForwardRenderPassData
{
    Lumaq::Pass* pass;
    uint32_t objectIndex;
    uint32_t key;
};

struct RenderObjectDataCold
{
    uint32_t lightBlockOffset;
};

bool IsPassSuitable(uint32_t currentOptions, uint32_t passOptions, int passType, bool lightmapped, bool vertexLit,
                    bool hasAdditionalLights, const SharedMaterialData& material, const Lumaq::Pass& pass);

struct alignas(16) ForwardShaderRenderLoop : GfxDeviceAsyncCommand::Arg
{
    enum Flags : uint8_t
    {
        kShadowMapUsed = 1u << 0,
        kDynamicBatching = 1u << 1,
        kInstancing = 1u << 2,
        kSoftShadows = 1u << 3,
        kGrabPassAdded = 1u << 4,
    };

    explicit ForwardShaderRenderLoop(RenderLoopContext& context);
    ~ForwardShaderRenderLoop() override;

    template<bool kOpaque>
    struct RenderObjectSorter
    {
        const ForwardShaderRenderLoop* loop;
        bool sortByDistance;
        bool operator()(const ForwardRenderPassData& a, const ForwardRenderPassData& b) const;
    };

    // Copies the list and builds the pass records (main thread); writes the
    // chosen sub-shader back into the caller's records.
    void CollectPassData(dynamic_array<RenderObjectData>& list);
    void SortRenderPassData(JobFence& fence, bool opaque, bool sortByDistance);
    // One job when a grab pass was added, else the device's graphics-job count.
    int CalculateRenderJobCount() const;
    void PerformRendering(JobFence& fence, bool disableDynamicBatching, bool clearCamera, bool opaque, int renderFlags);
    void StartRenderJobs(JobFence& fence, bool opaque, bool shadowMaskMixing, ShaderPassContext& pass);
    void CleanupAfterRendering();

    // Shadows: maps found in the camera's cache or prepared for the receivers
    // (main thread, after the pass data), rendered before the objects.
    const ActiveLight* PrepareShadowMaps(const ActiveLight* mainShadowLight, const CullResults& results);
    void SetupLightContext(ForwardShadowMap& map, const ActiveLight& light, const CullResults& results,
                           const ShadowMapCache* cache);
    void RenderForwardShadowMaps(const ActiveLight* mainShadowLight, bool clearCamera, int renderFlags,
                                 const ShadowJobData& jobData, ShaderPassContext& pass);
    void RenderLightShadowMaps(ForwardShadowMap& map, bool softShadows, ShaderPassContext& pass);
    // The screen-space mask of a directional light's map (which goes back to the pool).
    RenderTexture* CollectShadows(const ShadowCachingData& record, const ActiveLight& light, ShaderPassContext& pass);
    // False when there is no texture; any thread once the maps are rendered.
    bool SetLightShadowProps(const SharedLightData& light, const TextureRef& texture, const Matrix4x4f& worldToShadow,
                             ShaderPassContext& pass) const;
    // Screen-space masks kept for stereo and the shadow job headers.
    void CleanupShadows();
    // Step of the pass data: the lights whose maps the object receives.
    void CollectShadowReceiver(const ForwardLightsBlock& block, const AABB& bounds, bool subShaderHasAddPass);
    // The light's map: the main one, or one of the additional ones; null when none.
    const ForwardShadowMap* FindShadowMap(const ActiveLight& light) const;

    const ForwardLightsBlock& LightBlock(uint32_t objectIndex) const
    {
        return *reinterpret_cast<const ForwardLightsBlock*>(lightBlocks.data() + cold[objectIndex].lightBlockOffset);
    }

    RenderLoopContext* context;
    dynamic_array<RenderObjectData> objects;
    dynamic_array<RenderObjectDataCold> cold;
    dynamic_array<uint8_t> lightBlocks;
    dynamic_array<ForwardRenderPassData> passData;
    Lumaq::GrabPasses* grabPasses;
    uint8_t flags = 0;
    const ActiveLight* mainShadowLight = nullptr;
    ForwardShadowMap mainShadowMap;
    dynamic_array<ForwardShadowMap> additionalShadowMaps;
    float shadowFadeType = 0.0f;
    float shadowFadeRadius = 0.0f;
    int32_t shadowProjection = 0;
    bool shadowsOn = false;
    bool additionalShadowsOn = false;
};

// The main thread's pass context, or a fixed one before graphics start-up.
ShaderPassContext& SharedPassContextOrDefault();

// The camera's opaque sort mode: 1 yes, 0 yes unless the device turns it off, else no.
bool ShouldSortOpaqueByDistance(const Camera& camera);

// The shadow-mask distance fade of each object, the offset of its probe
// occlusion: near the camera realtime shadows replace the baked occlusion
// (1), beyond the shadow distance the baked occlusion holds (0). Only with
// shadow masks in the lightmap settings and the quality level's distance
// shadow-mask mode; else 0. Objects lit by a proxy volume always get 1.
struct ShadowmaskLightFade
{
    ShadowmaskLightFade(const Camera& camera, const ShadowJobData& shadows);
    float ForNode(const RenderNode& node) const;

    bool distanceFade = false;
    Vector3f cameraPosition;
    Vector4f fade;
};

// The render queue a projector node draws at.
int GetProjectorNodeQueue(const RenderNode& node);

void DoForwardShaderRenderLoop(RenderLoopContext& context, dynamic_array<RenderObjectData>& objects,
                               CullResults& results, bool opaque, bool disableDynamicBatching, bool clearCamera,
                               int renderFlags);
