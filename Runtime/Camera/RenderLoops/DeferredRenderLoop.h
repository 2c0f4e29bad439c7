#pragma once
// Deferred shading of a camera's opaque objects: the list is sorted on a
// job and split on another into what the deferred path draws and what goes
// back to the forward loop; the rest is drawn into the G-buffer by graphics
// jobs, every visible light is then drawn over it, and in low dynamic range
// a final pass composes the light into the camera target. Main thread,
// except the jobs named below.
//
// Stencil of a G-buffer pixel: bit 7 drawn, bit 6 not lightmapped (lit by
// lights whose baked mode is 1), bit 4 the light-volume scratch bit, bits 0-3
// the light layers. The G-buffer pass never writes bits 4 and 5.

#include "Runtime/Camera/RenderLoops/BasicShaderRenderState.h"
#include "Runtime/Camera/RenderLoops/LightProbeContext.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Camera/RenderLoops/RenderLoopJobScratch.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/GfxDevice/GfxDeviceAsyncCommand.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

#include <cstdint>

class GfxDevice;
class Material;
class RenderNodeQueue;
class RenderTexture;
class ShadowMapCache;
struct ActiveLight;
struct ActiveLights;
struct CullResults;
struct DeviceStencilState;
struct ShadowCachingData;
struct ShadowMapJobHeader;

enum DeferredStencilBits : uint32_t
{
    kDeferredStencilLightLayers = 0x0F,
    kDeferredStencilLightVolume = 0x10,
    kDeferredStencilNotLightmapped = 0x40,
    kDeferredStencilDrawn = 0x80,
    // The G-buffer pass leaves the volume bit and bit 5 alone.
    kDeferredStencilGBufferWriteMask = 0xCF,
};

// The deferred loop's camera events.
enum DeferredCameraEvent
{
    kRenderEventGBufferStart = 4,
    kRenderEventGBufferEnd = 5,
    kRenderEventLightingStart = 6,
    kRenderEventLightingEnd = 7,
    kRenderEventFinalPassStart = 8,
    kRenderEventFinalPassEnd = 9,
};

// Which renderer layers get one of the four light-layer stencil bits.
struct LightingLayers
{
    uint32_t usedLightMask = 0;
    int32_t stencilBit[32];
    int32_t usedCount = 0;

    // The first four layers of the mask, ascending, get bits 3, 2, 1, 0.
    void InitFromUsedLightMask(uint32_t mask);
};

// The stencil bits of the layers a light with this culling mask does not light.
uint32_t LightMask(uint32_t cullingMask, const LightingLayers& layers);

struct PrePassRenderData
{
    uint32_t index;
};

struct LightingContext
{
    const ActiveLight* light = nullptr;
    // Counted; released by CleanupActiveLightsContext.
    ShadowMapJobHeader* shadowJob = nullptr;
    const ShadowCachingData* cachedShadow = nullptr;
};

struct ActiveLightingContext
{
    int32_t count = 0;
    LightingContext* lights = nullptr;
    // Its light is null without a main directional light.
    LightingContext mainLight;
};

struct DeferredShaderRenderState : BasicShaderRenderState
{
    uint32_t stencilRef = 0;

    int IsDifferentFromWithCause(const DeferredShaderRenderState& other) const;
};

struct RenderDeferredObjectSorter
{
    bool useDistanceBucket;
    const RenderNodeQueue* queue;
    bool operator()(const RenderObjectData& a, const RenderObjectData& b) const;
};
// The deferred object order; the light pre-pass breaks the last ties of
// unbatched objects by canvas sort order, larger first.
bool DeferredObjectLess(const RenderObjectData& a, const RenderObjectData& b, bool useDistanceBucket,
                        const RenderNodeQueue& nodes, bool canvasOrderBreaksTies);

enum
{
    kGBufferCount = 5,
};

struct alignas(16) DeferredRenderLoop : GfxDeviceAsyncCommand::Arg
{
    enum Flags : uint8_t
    {
        kDeferredReflections = 1u << 0,
        kDynamicBatching = 1u << 1,
    };

    explicit DeferredRenderLoop(MemLabelId label);
    ~DeferredRenderLoop() override;

    struct Scratch;

    // Creates and clears the targets and queues the G-buffer jobs after the
    // fence; `count` returns 4 or 5. False when a target cannot be created.
    bool RenderGBuffer(RenderTexture* cameraTarget, RenderTexture* (&gbuffer)[kGBufferCount], bool hdr,
                       JobFence& fence, const Scratch& shared, int& count, RenderSurfaceHandle depthSurface);
    void RenderLighting(ActiveLightingContext& lights, RenderTexture* cameraTarget,
                        RenderTexture* (&gbuffer)[kGBufferCount], const Vector4f& shadowFade,
                        const LightingLayers& lightingLayers, bool forwardShadowReceivers,
                        RenderSurfaceHandle depthSurface);
    // `reflections` stays null when its target cannot be made.
    void RenderReflections(RenderTexture* cameraTarget, RenderTexture*& reflections);
    void AddReflectionsToEmission(RenderTexture* reflections, RenderTexture* emission);
    void RenderFinalPass(RenderTexture* cameraTarget, RenderTexture* lightBuffer, RenderSurfaceHandle depthSurface);

    RenderLoopContext* context = nullptr;
    dynamic_array<RenderObjectData> objects;
    dynamic_array<uint8_t> drawnForward;
    MinMaxAABB shadowReceiverBounds;
    bool forwardHasShadowReceivers = false;
    dynamic_array<RenderObjectData>* forwardObjects = nullptr;
    dynamic_array<PrePassRenderData> order;
    LightingLayers layers;
    // Taken by RenderGBuffer, released by the destructor.
    SharedLightmapSettingsData* lightmapData = nullptr;
    Vector4f lightmapDecodeValues = Vector4f(1, 1, 0, 0);
    Vector4f realtimeLightmapDecodeValues = Vector4f(1, 1, 0, 0);
    LightProbeContext lightProbeContext;
    uint8_t flags = kDynamicBatching;
};

// One G-buffer job's range and copies.
struct alignas(16) DeferredRenderLoop::Scratch : RenderLoopJobScratch
{
    explicit Scratch(MemLabelId label) : RenderLoopJobScratch(label) {}

    const DeviceStencilState* gbufferStencil = nullptr;
    // 0 none, 1 a fifth target holds the shadow mask, 2 masks needed but at most four targets.
    int32_t shadowmaskMode = 0;
    bool mainLightIsMode1 = false;
    uint32_t begin = 0;
    uint32_t end = 0;
};

// The sub-shader the deferred path draws the object with; -1 none.
int DeferredSubShaderIndex(const RenderObjectData& object);
// Fills the forward list, drawnForward, the receiver bounds and the layers
// (the whole sorted list, on a job).
void CollectForwardObjects(DeferredRenderLoop& loop, const DeferredRenderLoop::Scratch& shared,
                           uint32_t excludedLayers);
// Draws the objects of the scratch's range into the active G-buffer.
void DeferredRenderLoopJob(GfxDeviceAsyncCommand::ArgScratch* scratch, const GfxDeviceAsyncCommand::Arg* arg);

// Nothing is drawn and nothing moves to `forwardObjects` without the
// deferred light material. A G-buffer that cannot be created sends the
// whole list to `forwardObjects`.
void DoDeferredRenderLoop(RenderLoopContext& context, dynamic_array<RenderObjectData>& objects,
                          dynamic_array<RenderObjectData>& forwardObjects, CullResults& results,
                          RenderTexture*& depthTexture, RenderTexture*& depthNormalsTexture, bool& depthResolved);

// On-screen lights in list order, the main light apart; off-screen ones are never drawn.
void SetupActiveLightsContext(ActiveLightingContext& context, const ActiveLights& lights, const CullResults& results,
                              const ShadowMapCache* cache, const AABB& receiverBounds);
void SetupLightContext(LightingContext& context, const ActiveLight& light, const CullResults& results,
                       const ShadowMapCache* cache, const AABB& receiverBounds);
void CleanupActiveLightsContext(ActiveLightingContext& context);

// The deferred light material of built-in setting 0 (two passes), made once.
Material* GetDeferredLightMaterial();
// The same colour in linear space when the project renders in linear space.
Vector4f AmbientForShaders(const Vector4f& ambient, bool linear);
