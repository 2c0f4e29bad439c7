#pragma once
// One camera's frame: the visible render nodes turned into opaque and
// transparent draw records, drawn through the loop of the rendering path
// with skybox, motion vectors, halos and the after-opaque image filters
// between. Main thread; the context is shared with the render jobs.

#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/RenderLoops/ImageFilters.h"
#include "Runtime/Camera/RenderLoops/RenderObjectData.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector3.h"

#include <atomic>
#include <cstdint>

class Camera;
class DynamicPropertySheet;
class RenderNodeQueue;
class RenderTexture;
struct RenderNode;
class SharedMaterialData;
class Shader;
class ShadowMapCache;
struct RenderLoopContext;
struct ShaderPassContext;
struct SharedRendererScene;

enum
{
    kQueueIndexMin = 0,
    kGeometryQueueIndexMax = 2500, // the last opaque queue
    kQueueIndexMax = 5000,
};

enum TransparencySortMode
{
    kTransparencySortDefault = 0,
    kTransparencySortPerspective = 1,
    kTransparencySortOrthographic = 2,
    kTransparencySortCustomAxis = 3,
};

struct RenderLoop
{
    RenderLoopContext* context = nullptr;
    ImageFilters imageFilters;
};

struct alignas(16) RenderLoopContext
{
    explicit RenderLoopContext(MemLabelId label);

    MemLabelId memLabel;
    std::atomic<int32_t> refCount;
    Camera* camera = nullptr;
    ShadowJobData shadowJobData;
    SceneCullingParameters sceneCullParameters;
    ShadowMapCache* shadowMapCache = nullptr;
    Matrix4x4f worldToCamera;
    Rectf cameraRect;
    Vector3f cameraPosition;
    Vector3f sortAxis;
    int32_t cameraType = 0;
    int32_t transparencySortMode = kTransparencySortDefault;
    bool skipProjectorNodes = false;
    bool hasReplacementShader = false;
    int32_t cameraTargetType = 2;
    SharedRendererScene* scene = nullptr;
    RenderNodeQueue* nodeQueue = nullptr;
    RenderNodeQueue* eventNodeQueue = nullptr;
    dynamic_array<RenderObjectData> opaqueObjects;
    dynamic_array<RenderObjectData> transparentObjects;
    ShaderReplaceData noReplacement;
    RenderLoop* renderLoop = nullptr;

    void AddRef() { refCount.fetch_add(1, std::memory_order_relaxed); }
    // Any thread; the last release destroys the context and frees it.
    void Release();

    // Per-frame camera values.
    void PrepareFrame(bool skipProjectorNodes, bool hasReplacement);
};

RenderLoop* CreateRenderLoop(Camera& camera);
void DeleteRenderLoop(RenderLoop* loop);
ImageFilters& GetRenderLoopImageFilters(RenderLoop& loop);

// Before DoRenderLoop: the frame's context, holding one reference on the scene.
void InitializeRenderLoopContext(Camera& camera, SharedRendererScene& scene, RenderLoop& loop);
// Paths 2 (light pre-pass) and 3 (deferred) have their loops; any other renders forward.
void DoRenderLoop(RenderLoop& loop, int renderPath, CullResults& results, ShadowMapCache* shadowMapCache,
                  bool skipProjectorNodes);
// Clears the grab-pass frame state and drops the loop's context reference.
void CleanupAfterRenderLoop(RenderLoop& loop);

// Writes neither output for a mode other than 1 to 3.
void EvaluateObjectDepth(const RenderLoopContext& context, const AABB& bounds, float bias, float& outSortDistance,
                         float& outViewZ);
void ApplyPerspectiveMatrix(Camera& camera, bool jittered);
// The camera events the render loops raise around forward drawing and image filters.
enum RenderLoopCameraEvent
{
    kRenderEventForwardOpaqueStart = 10,
    kRenderEventForwardOpaqueEnd = 11,
    kRenderEventOpaqueFiltersStart = 12,
    kRenderEventOpaqueFiltersEnd = 13,
    kRenderEventForwardTransparentStart = 16,
    kRenderEventForwardTransparentEnd = 17,
    kRenderEventFinalFiltersStart = 18,
    kRenderEventFinalFiltersEnd = 19,
};
// Raises the start event, runs the filters into the camera's next target,
// sets that target and its viewport up and raises the end event.
void RenderImageFilters(RenderLoop& loop, bool afterOpaque);
void RenderHalos(const CullResults& results, Camera& camera);
void UpdateCameraDepthTextures(RenderLoopContext& context, RenderTexture* depthTexture,
                               RenderTexture* depthNormalsTexture, const dynamic_array<RenderObjectData>& objects,
                               bool depthResolved, bool skipDepth, bool keepDepthTexture, ShaderPassContext& pass);
void RenderRemainingObjectsThatCantHandleDeferred(int renderPath, RenderLoopContext& context, CullResults& results,
                                                  bool depthResolved, RenderTexture* depthTexture,
                                                  RenderTexture* depthNormalsTexture,
                                                  dynamic_array<RenderObjectData>& objects);

// -1: the material is not drawn under the replacement.
int CalculateSubShaderIndexToUse(const Shader* shader, const ShaderReplaceData& replace,
                                 const SharedMaterialData& material);
int CalculateSubShaderIndexToUse(const Shader* shader, const Shader* replacementShader, ShaderTagID tag,
                                 ShaderTagID materialTagValue);
void SetupObjectMatrix(const Matrix4x4f& matrix, uint32_t transformType);
// The static batch's first sub-mesh plus the material index, clamped to its
// last sub-mesh when the node is statically batched.
uint16_t StaticBatchSubMeshIndex(const RenderNode& node, int materialIndex);
// Bit 0: soft vegetation.
uint32_t GetCurrentRenderOptions();

// Baked and realtime lightmap indices; 0xFFFE and above mean none.
struct LightmapIndices
{
    uint16_t baked;
    uint16_t realtime;
};
void SetupObjectLightmaps(LightmapIndices indices, ShaderPassContext& pass);
