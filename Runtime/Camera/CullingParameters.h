#pragma once
// The plain records one cull is made of: per-renderer scene nodes, the
// renderer lists handed to culling, the visible index lists it fills, and
// the parameters that camera, shadow and culling-group culling share. All
// are filled in place; nothing here allocates per node.

#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Geometry/Plane.h"
#include "Runtime/Graphics/LODParameters.h"
#include "Runtime/Math/Matrix4x4.h"

#include <cstddef>
#include <cstdint>

class BaseRenderer;
namespace Umbra { class Tome; }

// Indices of visible entries, filtered in place: kept entries move to the front.
struct IndexList
{
    int* indices = nullptr;
    int size = 0;
    int reservedSize = 0;
};

// Job-temporary storage for n indices, size 0.
void InitIndexList(IndexList& list, int n);
void DestroyIndexList(IndexList& list);

enum SceneNodeFlags : uint32_t
{
    kSceneNodeLODGroupMask = 0x0FFFFFFFu,
    kSceneNodeWillRenderObject = 1u << 28,
    kSceneNodeRemovalPending = 1u << 29,
    kSceneNodeShadowCastingShift = 30,
};

enum
{
    kShadowCastingShadowsOnly = 3,
};

constexpr uint64_t kDefaultSceneMask = 1ull << 63;

// One renderer of the renderer scene or of an intermediate-renderer list.
struct SceneNode
{
    uint64_t sceneMask = kDefaultSceneMask;
    BaseRenderer* renderer = nullptr;
    uint32_t layer = 0;
    int32_t occlusionIndex = -1;
    uint16_t lodDataIndex = 0;
    uint16_t dynamicOccludee = 1;
    uint8_t lodMask = 0;
    uint32_t flags = 0;

    uint32_t GetLODGroupIndex() const { return flags & kSceneNodeLODGroupMask; }
    uint32_t GetShadowCastingMode() const { return flags >> kSceneNodeShadowCastingShift; }
};

// Entry i of both arrays belongs together.
struct RendererCullData
{
    const AABB* bounds = nullptr;
    const SceneNode* nodes = nullptr;
    size_t count = 0;
};

enum RendererListIndex
{
    kStaticRenderers = 0,
    kDynamicRenderers = 1,
    kSceneIntermediateRenderers = 2,
    kCameraIntermediateRenderers = 3,
    kTreeRenderers = 4,
    kVisibleListCount = 5,
};

struct CullingOutput
{
    IndexList visible[kVisibleListCount];
    bool useOcclusionCulling = false;
    void* occlusionVisibility = nullptr;
};

// Gives visible list i the capacity of renderer list i.
void CreateCullingOutput(const RendererCullData* renderers, CullingOutput& output);
void DestroyCullingOutput(CullingOutput& output);

enum LayerCullMode
{
    kLayerCullNone = 0,
    kLayerCullPlanar = 1,
    kLayerCullSpherical = 2,
};

constexpr int kMaxCullingPlanes = 10;

struct CullingParameters
{
    int32_t unused = 0;
    LODParameters lodParameters = {};
    Plane cullingPlanes[kMaxCullingPlanes] = {};
    int cullingPlaneCount = 0;
    uint32_t cullingMask = 0;
    uint64_t sceneMask = kDefaultSceneMask;
    float layerCullDistances[kNumLayers] = {};
    int layerCullMode = kLayerCullNone;
    Matrix4x4f worldToClipMatrix = Matrix4x4f::identity;
    Vector3f position = Vector3f(0, 0, 0);
};

struct CullingOutput;
typedef void (*CustomCullCallback)(const SceneNode* nodes, const AABB* bounds, IndexList& list, void* userData);

struct SceneCullingParameters : CullingParameters
{
    RendererCullData renderers[kVisibleListCount];
    const LODDataArray* lodDataArrays = nullptr;
    bool useShadowmask = false;
    bool cullLights = false;
    bool stereoCulling = false;
    bool unusedFlag = false;
    bool cullShadowCasters = false;
    bool computeShadowCasterBounds = true;
    int renderPath = 1;
    CullingOutput* cullingOutput = nullptr;
    const Umbra::Tome* occlusionTome = nullptr;
    void* occlusionRuntimeData = nullptr;
    uint64_t occlusionGate = 0;
    uint32_t occlusionQueryFlags = 0;
    CustomCullCallback customCullCallback = nullptr;
    void* customCullUserData = nullptr;
};

// Copies the LOD parameters and planes; no layer distance culling, the default scene mask.
void CalculateCustomCullingParameters(CullingParameters& out, const LODParameters& lodParameters, uint32_t cullingMask,
                                      const Plane* planes, int planeCount);
