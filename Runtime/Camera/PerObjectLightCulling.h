#pragma once
// Per-object light lists: for every render node of a camera's queue the
// lights that reach it, sorted with the most important first; and the
// shadow-caster tests the shadow side's caster culling runs per light.
// Lists are built in jobs; readers complete the output's fence first.

#include "Runtime/Camera/CullingParameters.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Geometry/Plane.h"
#include "Runtime/Geometry/Sphere.h"
#include "Runtime/Jobs/JobFence.h"
#include "Runtime/Math/Matrix4x4.h"

#include <cstdint>

class RenderNodeQueue;
struct ActiveLight;
struct ActiveLights;
struct ShadowCullData;
struct ShadowJobData;

struct CulledLight
{
    int32_t lightIndex;
    float sortValue; // larger first
};

struct PerObjectLightCullingOutput
{
    PerObjectLightCullingOutput() = default;
    PerObjectLightCullingOutput(const PerObjectLightCullingOutput&) = delete;
    PerObjectLightCullingOutput& operator=(const PerObjectLightCullingOutput&) = delete;
    ~PerObjectLightCullingOutput() { CompleteFenceInternal(fence); }

    enum : uint32_t
    {
        kOffsetMask = 0x7FFFFFFFu,
        kHasLightsBit = 0x80000000u,
    };

    JobFence fence;
    dynamic_array<CulledLight> lights{kMemTempJobAlloc};
    // One per node and the total: the start of the node's list, bit 31 set when it has any.
    dynamic_array<uint32_t> nodeOffsets{kMemTempJobAlloc};
    dynamic_array<int> unused{kMemTempJobAlloc};
};

struct ShadowCullContext
{
    const ShadowCullData* shadowCullData = nullptr;
    bool excludeLightmappedCasters = false;
    uint32_t cullingMask = 0;
};

struct DirectionalCullContext : ShadowCullContext
{
};

struct PointCullContext : ShadowCullContext
{
    Sphere sphere;
};

struct SpotCullContext : ShadowCullContext
{
    Matrix4x4f worldToLight;
    Matrix4x4f projection;
    Plane planes[6];
};

bool CullCastersCommon(const ShadowCullContext& context, const SceneNode& node, const AABB& box);
void CullDirectionalShadows(IndexList& list, const SceneNode* nodes, const AABB* boxes,
                            const DirectionalCullContext& context);
void CullPointShadows(IndexList& list, const SceneNode* nodes, const AABB* boxes, const PointCullContext& context);
void CullSpotShadows(IndexList& list, const SceneNode* nodes, const AABB* boxes, const SpotCullContext& context);
// Writes from the output's start the indices in [begin, end) whose boxes pass every culling plane.
void CullShadowCastersWithoutUmbra(IndexList& output, const CullingParameters& parameters, const AABB* boxes,
                                   int begin, int end);
bool IsObjectWithinShadowRange(const ShadowJobData& data, const AABB& box);
bool IsSpotLightCulled(const ActiveLight& light, uint32_t layerMask, bool hasLightmap, const AABB& worldBox,
                       const AABB& localBox, const Matrix4x4f& objectToWorld);
MinMaxAABB CombineBoundingVolumes(const AABB* boxes, const IndexList& list);

// Schedules the lists on the output's fence; nothing without prepared nodes or lights.
void CullAllPerObjectLights(int renderPath, const RenderNodeQueue& queue, const ActiveLights& lights,
                            PerObjectLightCullingOutput& output);
