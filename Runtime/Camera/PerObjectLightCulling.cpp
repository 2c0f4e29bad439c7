/*
 * Builds the light list of every render node that needs one and narrows down the casters a light's
 * shadow pass has to draw. CullAllPerObjectLights flags the nodes needing a list, splits the nodes
 * into ranges and runs PerObjectLightsJob on each range. Each job fills an array of its own;
 * CombinePerObjectLightsJob then joins the arrays, turns job-relative starts into global ones and
 * frees the shared job data. The shadow functions work on index lists:
 * CullShadowCastersWithoutUmbra fills one from the culling planes, and the filters for each light
 * type shrink one in place.
 */
#include "Runtime/Camera/PerObjectLightCulling.h"

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/ForwardLightSetup.h"
#include "Runtime/Camera/LightManager.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/GfxDevice/DeviceMatrices.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Jobs/BlockRange.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
constexpr int kMaxJobs = 16;
constexpr int kNodeLightPairsPerJob = 500;
constexpr uint16_t kNoLightmap = 0xFFFE;

// Both 0xFFFE and 0xFFFF count as no lightmap.
bool HasLightmap(uint16_t index)
{
    return index < kNoLightmap;
}

// A box entirely on the negative side of the plane.
bool IsOutsidePlane(const AABB& box, const Plane& plane)
{
    const Vector3f& n = plane.normal;
    // Half the box's size along the normal. With reach 2 and the centre at -3 the sum is -1 and
    // the box is outside; with the centre at -2 it is 0, so a box that just touches the plane
    // stays.
    const float reach = std::fabs(n.x) * box.m_Extent.x + std::fabs(n.y) * box.m_Extent.y + std::fabs(n.z) * box.m_Extent.z;
    return plane.GetDistanceToPoint(box.m_Center) + reach < 0.0f;
}

// Survivors keep their order. The write position never passes the read position, so no entry is
// overwritten before it is tested.
template<class Keep>
void FilterInPlace(IndexList& list, Keep keep)
{
    int kept = 0;
    for (int k = 0; k < list.size; ++k)
        if (keep(list.indices[k]))
            list.indices[kept++] = list.indices[k];
    list.size = kept;
}

bool NodeHasLightmap(const SceneNode& node)
{
    // Only 0xFFFF means no lightmap in this test; 0xFFFE counts as lightmapped here, unlike in
    // HasLightmap.
    return node.renderer != nullptr && node.renderer->GetRendererData().lightmapIndex != 0xFFFF;
}

int EffectiveRenderQueue(const RenderNodeMaterial& material)
{
    // A negative custom queue defers to the shader's own queue; without a shader to ask, the queue
    // is 2000.
    if (material.customRenderQueue >= 0)
        return material.customRenderQueue;
    const Shader* shader = material.sharedMaterialData != nullptr ? material.sharedMaterialData->cachedShader : nullptr;
    return shader != nullptr && shader->GetIntShader() != nullptr ? shader->GetIntShader()->GetRenderQueue() : 2000;
}

// The deferred-style paths light a node themselves unless it needs forward lights.
bool NodeNeedsLightList(const RenderNode& node, const ActiveLights& lights, int renderPath)
{
    if (renderPath < 2)
        return true;
    // Our devices all reach shader level 5, so a lightmap alone never asks for forward lights.
    if (lights.hasMainLight && lights.lights[0].lightData != nullptr && lights.lights[0].lightmapMode == 1 &&
        node.lightmapIndex < kNoLightmap)
        return true;
    if (node.GetLightProbeUsage() != 0)
        return true;
    const int slot = renderPath == 2 ? 3 : 4;
    // One material is enough to ask for a list: a queue above 2500 (2500 itself is not), no
    // shader, or no subshader for this path's slot. A node without materials falls through to
    // false.
    for (int m = 0; m < node.materialCount; ++m)
    {
        if (EffectiveRenderQueue(node.materials[m]) > 2500)
            return true;
        const SharedMaterialData* material = node.materials[m].sharedMaterialData;
        const Shader* shader = material != nullptr ? material->cachedShader : nullptr;
        if (shader == nullptr || shader->GetIntShader() == nullptr ||
            shader->GetIntShader()->GetSubShaderIndexForRenderPath(slot) == -1)
            return true;
    }
    return false;
}

// One instance serves all jobs of a call and is deleted by the combine step. Queue, lights and
// output are only pointed to, so they must outlive the jobs.
struct PerObjectLightsJobData
{
    const RenderNodeQueue* queue;
    const ActiveLights* lights;
    PerObjectLightCullingOutput* output;
    int renderPath;
    int nodeCount;
    int jobCount;
    BlockRange ranges[kMaxJobs];
    dynamic_array<CulledLight> jobLights[kMaxJobs];
    // Starts within the array of the job that handled the node. Each job writes just the entries
    // of its own range, so no lock is needed.
    dynamic_array<uint32_t> offsets{kMemTempJobAlloc};
    dynamic_array<uint8_t> needsList{kMemTempJobAlloc};

    PerObjectLightsJobData()
    {
        for (dynamic_array<CulledLight>& array : jobLights)
            array.set_memory_label(kMemTempJobAlloc);
    }
};

// A lightmapped node skips lights whose direct light its lightmap already holds; otherwise it
// would receive them twice.
bool PassesLightmapAndLayer(const ActiveLight& light, const RenderNode& node, uint32_t layerBit)
{
    return (!HasLightmap(node.lightmapIndex) || !HasBakedDirectLightInLightmap(light.lightmapMode)) &&
           (light.cullingMask & layerBit) != 0;
}

void CullNodeLights(const RenderNode& node, const ActiveLights& lights, dynamic_array<CulledLight>& out)
{
    const uint32_t layerBit = 1u << node.layer;
    const Vector3f centre = node.worldAABB.m_Center;
    const bool lightmapped = HasLightmap(node.lightmapIndex);
    const ActiveLight* all = lights.lights.data();
    // The light array is ordered directional, on-screen spot, on-screen point, off-screen spot,
    // off-screen point. Counts of 1, 2, 3, 1 and 2 make index 0 directional, 1 to 2 and 6 spots, 3
    // to 5 and 7 to 8 points.
    const uint64_t directional = lights.numDirectional;
    const uint64_t spotEnd = directional + lights.numOnscreenSpot;
    const uint64_t pointEnd = spotEnd + lights.numOnscreenPoint;
    const uint64_t offSpotEnd = pointEnd + lights.numOffscreenSpot;
    const uint64_t end = offSpotEnd + lights.numOffscreenPoint;
    auto add = [&](uint64_t i, float value) {
        out.push_back(CulledLight{int32_t(i), value + GetRenderModeSortBias(int(all[i].renderMode))});
    };
    for (uint64_t i = 0; i < end && i < lights.lights.size(); ++i)
    {
        const ActiveLight& light = all[i];
        const bool isSpot = (i >= directional && i < spotEnd) || (i >= pointEnd && i < offSpotEnd);
        if (i < directional)
        {
            if (!PassesLightmapAndLayer(light, node, layerBit))
                continue;
            // Shadows multiply a directional light's weight by 16, so importance 1 with shadows
            // sorts ahead of importance 10 without when the render mode biases are equal.
            const bool shadows = light.lightData != nullptr && light.lightData->shadowType != kShadowNone;
            add(i, shadows ? light.importance * 16.0f : light.importance);
            continue;
        }
        if (isSpot)
        {
            if (IsSpotLightCulled(light, layerBit, lightmapped, node.worldAABB, node.localAABB, node.worldMatrix))
                continue;
        }
        else
        {
            if (!PassesLightmapAndLayer(light, node, layerBit))
                continue;
            const Sphere sphere(Vector3f(light.boundingSphere.x, light.boundingSphere.y, light.boundingSphere.z),
                                light.boundingSphere.w);
            // The world box is loose around a rotated object, so a hit there is confirmed with the
            // local box and the node's matrix.
            if (!IntersectAABBSphere(node.worldAABB, sphere) ||
                !IntersectTransformedAABBSphere(node.localAABB, node.worldMatrix, TransformType(node.transformType),
                                                sphere))
                continue;
        }
        // This is a squared distance, which is why the range is squared as well.
        const float distance = SqrMagnitude(centre - light.position);
        add(i, light.importance * LightAttenuateApprox(distance, light.range * light.range));
    }
}

void PerObjectLightsJob(void* userData, unsigned job)
{
    PerObjectLightsJobData& data = *static_cast<PerObjectLightsJobData*>(userData);
    const BlockRange& range = data.ranges[job];
    dynamic_array<CulledLight>& out = data.jobLights[job];
    for (uint64_t n = range.startIndex; n < range.startIndex + range.rangeSize; ++n)
    {
        const uint32_t start = uint32_t(out.size());
        if (data.needsList[n] != 0)
        {
            CullNodeLights(data.queue->GetNode(int(n)), *data.lights, out);
            if (out.size() > start)
            {
                // Sorts just the tail this node added; the lists of earlier nodes are finished.
                // Lights with equal values come out in no fixed order.
                std::sort(out.begin() + start, out.end(),
                          [](const CulledLight& a, const CulledLight& b) { return a.sortValue > b.sortValue; });
                data.offsets[n] = start | PerObjectLightCullingOutput::kHasLightsBit;
                continue;
            }
        }
        // A node without lights still records the current end of the array, so the next node's
        // start minus this one gives length 0.
        data.offsets[n] = start;
    }
}

void CombinePerObjectLightsJob(void* userData)
{
    PerObjectLightsJobData* data = static_cast<PerObjectLightsJobData*>(userData);
    PerObjectLightCullingOutput& output = *data->output;
    size_t total = 0;
    for (int j = 0; j < data->jobCount; ++j)
        total += data->jobLights[j].size();
    // Reserving the total up front keeps the inserts below from reallocating.
    output.lights.clear();
    output.lights.reserve(total);
    output.nodeOffsets.resize_uninitialized(size_t(data->nodeCount) + 1);
    for (int j = 0; j < data->jobCount; ++j)
    {
        const uint32_t base = uint32_t(output.lights.size());
        const BlockRange& range = data->ranges[j];
        for (uint64_t n = range.startIndex; n < range.startIndex + range.rangeSize; ++n)
        {
            const uint32_t offset = data->offsets[n];
            // The flag is masked off so that the sum touches the start alone. If the first job
            // found 7 lights, base is 7 for the second, and its 0x80000003 becomes 0x8000000A:
            // start 10, flag kept.
            output.nodeOffsets[n] = ((offset & PerObjectLightCullingOutput::kOffsetMask) + base) |
                                    (offset & PerObjectLightCullingOutput::kHasLightsBit);
        }
        output.lights.insert(output.lights.end(), data->jobLights[j].begin(), data->jobLights[j].end());
    }
    // The closing entry lets the last node's length be found like that of the others.
    output.nodeOffsets[size_t(data->nodeCount)] = uint32_t(output.lights.size());
    VORLA_DELETE(data, kMemTempJobAlloc);
}
} // namespace

bool CullCastersCommon(const ShadowCullContext& context, const SceneNode& node, const AABB& box)
{
    if (node.GetShadowCastingMode() == 0)
        return false;
    if (context.excludeLightmappedCasters && NodeHasLightmap(node))
        return false;
    if ((context.cullingMask & (1u << node.layer)) == 0)
        return false;
    const ShadowCullData& data = *context.shadowCullData;
    // A layer distance of 0 means the layer has no limit.
    const float d = data.layerCullDistances[node.layer];
    if (d != 0.0f)
    {
        if (data.layerCullSpherical)
        {
            // Measured to the box centre, so with a distance of 10 a box centred 12 away is
            // dropped even if part of it reaches closer.
            if (d * d < SqrMagnitude(data.cameraPosition - box.m_Center))
                return false;
        }
        else
        {
            // Adding d moves the plane back by that much. With d 50 and a reach of 2, a box
            // centred 53 behind the original plane gives -1 and is dropped; one at 51 gives 1 and
            // stays.
            const Plane layerPlane(data.layerCullPlane.normal, data.layerCullPlane.distance + d);
            if (IsOutsidePlane(box, layerPlane))
                return false;
        }
    }
    return true;
}

void CullDirectionalShadows(IndexList& list, const SceneNode* nodes, const AABB* boxes,
                            const DirectionalCullContext& context)
{
    // List entries index both nodes and boxes, so the two arrays must share one numbering.
    FilterInPlace(list, [&](int i) { return CullCastersCommon(context, nodes[i], boxes[i]); });
}

void CullPointShadows(IndexList& list, const SceneNode* nodes, const AABB* boxes, const PointCullContext& context)
{
    FilterInPlace(list, [&](int i) {
        return CullCastersCommon(context, nodes[i], boxes[i]) && IntersectAABBSphere(boxes[i], context.sphere);
    });
}

void CullSpotShadows(IndexList& list, const SceneNode* nodes, const AABB* boxes, const SpotCullContext& context)
{
    FilterInPlace(list, [&](int i) {
        if (!CullCastersCommon(context, nodes[i], boxes[i]) || !IntersectAABBFrustumFull(boxes[i], context.planes))
            return false;
        const BaseRenderer* renderer = nodes[i].renderer;
        if (renderer == nullptr)
            return true;
        const TransformInfo& info = renderer->GetTransformInfo();
        // Projection times world-to-light times object-to-world yields planes in the object's own
        // space. Testing the local box there rejects rotated objects whose looser world box still
        // touched the cone's frustum; a node without a renderer has no such box and is kept.
        Matrix4x4f m = context.projection;
        m *= context.worldToLight;
        m *= info.worldMatrix;
        Plane planes[6];
        ExtractProjectionPlanes(m, planes);
        return IntersectAABBFrustumFull(info.localAABB, planes);
    });
}

// Overwrites the list from its start with absolute indices, not ones relative to begin. The index
// buffer needs room for end - begin entries.
void CullShadowCastersWithoutUmbra(IndexList& output, const CullingParameters& parameters, const AABB* boxes,
                                   int begin, int end)
{
    Vector4f groups[12];
    const int count = PrepareOptimizedPlanes(parameters.cullingPlanes, parameters.cullingPlaneCount, groups);
    int written = 0;
    for (int i = begin; i < end; ++i)
        if (IntersectAABBPlaneBoundsOptimized(boxes[i], groups, count))
            output.indices[written++] = i;
    output.size = written;
}

bool IsObjectWithinShadowRange(const ShadowJobData& data, const AABB& box)
{
    if (!data.useSphereCulling)
        return !IsOutsidePlane(box, data.shadowCullPlane);
    // A centre inside the inner radius settles the matter without the box test.
    if (SqrMagnitude(data.shadowCullCenter - box.m_Center) < data.shadowCullInnerSquareRadius)
        return true;
    return IntersectAABBSphere(box, Sphere(data.shadowCullCenter, data.shadowCullRadius));
}

// The cheap rejections run first, because the exact test has to build a projection and extract six
// planes. That part reads lightData, so a spot light must carry it.
bool IsSpotLightCulled(const ActiveLight& light, uint32_t layerMask, bool hasLightmap, const AABB& worldBox,
                       const AABB& localBox, const Matrix4x4f& objectToWorld)
{
    if (hasLightmap && HasBakedDirectLightInLightmap(light.lightmapMode))
        return true;
    if ((light.cullingMask & layerMask) == 0 || !IntersectAABBAABB(worldBox, light.bounds))
        return true;
    const SharedLightData& data = *light.lightData;
    const float range = data.GetEffectiveRange();
    // Both planes scale with the range but keep a minimum gap: range 100 gives near 0.001 and far
    // 100, while range 0 gives near 0.0001 and far 0.0002, so the projection never divides by a
    // zero depth.
    const float nearPlane = std::max(range * 0.00001f, 0.0001f);
    const float farPlane = std::max(range, nearPlane + 0.0001f);
    Matrix4x4f m;
    m.SetPerspective(data.spotAngle, 1.0f, nearPlane, farPlane);
    Matrix4x4f flip;
    // Negating z turns the light's forward axis into the viewing direction the projection expects.
    flip.SetScale(Vector3f(1, 1, -1));
    m *= flip;
    m *= data.worldToLocal;
    m *= objectToWorld;
    Plane planes[6];
    ExtractProjectionPlanes(m, planes);
    return !IntersectAABBFrustumFull(localBox, planes);
}

// An empty list returns the box as it was default-constructed.
MinMaxAABB CombineBoundingVolumes(const AABB* boxes, const IndexList& list)
{
    MinMaxAABB result;
    for (int k = 0; k < list.size; ++k)
    {
        const AABB& box = boxes[list.indices[k]];
        result.Encapsulate(box.GetMin());
        result.Encapsulate(box.GetMax());
    }
    return result;
}

void CullAllPerObjectLights(int renderPath, const RenderNodeQueue& queue, const ActiveLights& lights,
                            PerObjectLightCullingOutput& output)
{
    // Projector nodes get no lists; the loops cover the indices before them. With nothing to do,
    // the output is left as it was.
    const int nodes = queue.GetNodesCount() - queue.GetProjectorNodeCount();
    if (nodes <= 0 || lights.lights.empty())
        return;
    PerObjectLightsJobData* data = VORLA_NEW(PerObjectLightsJobData, kMemTempJobAlloc)();
    data->queue = &queue;
    data->lights = &lights;
    data->output = &output;
    data->renderPath = renderPath;
    data->nodeCount = nodes;
    const int64_t pairs = int64_t(lights.lights.size()) * nodes;
    const int chunks = int((pairs + kNodeLightPairsPerJob - 1) / kNodeLightPairsPerJob);
    // Aims at about 500 node-light pairs a job: 100 nodes and 20 lights make 2000 pairs, 4 chunks
    // and at least 25 nodes a job. With more chunks than nodes the division gives 0, hence the
    // lower bound of 1.
    const int perJob = std::max(1, nodes / std::max(1, chunks));
    data->jobCount = ConfigureBlockRangesWithMinIndicesPerJob(data->ranges, nodes, perJob);
    data->offsets.resize_uninitialized(size_t(nodes));
    data->needsList.resize_uninitialized(size_t(nodes));
    // Decided here on the calling thread, so the jobs only read the flags.
    for (int n = 0; n < nodes; ++n)
        data->needsList[size_t(n)] = NodeNeedsLightList(queue.GetNode(n), lights, renderPath) ? 1 : 0;
    // Five lights a node is a starting size, not a limit.
    for (int j = 0; j < data->jobCount; ++j)
        data->jobLights[j].reserve(size_t(data->ranges[j].rangeSize) * 5);
    // Jobs from an earlier call may still be writing this output, so they must finish before new
    // ones start.
    CompleteFenceInternal(output.fence);
    if (!JobQueueCreated())
    {
        // Without a job queue the same steps run inline. The combine step comes last because it
        // deletes data; nothing may touch data after it, nor after scheduling.
        for (int j = 0; j < data->jobCount; ++j)
            PerObjectLightsJob(data, unsigned(j));
        CombinePerObjectLightsJob(data);
        return;
    }
    ScheduleJobForEachInternal(output.fence, &PerObjectLightsJob, data, data->jobCount, &CombinePerObjectLightsJob);
}
