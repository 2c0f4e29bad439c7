/*
 * Turns arrays of scene nodes and boxes into lists of visible node indices. CullDynamicScene
 * splits each list into blocks, culls them in jobs that write to separate parts of one output
 * buffer, and closes the gaps in a combine job. CullStaticSceneWithUmbra runs portal queries for
 * the static list, and if one fails it clears the output's useOcclusionCulling flag, which sends
 * that list back to plain frustum culling. The jobs read this flag when they run, so the fence of
 * the portal work has to be passed on as the dependency of the scene cull. Parameters and output
 * are held by pointer and must live until the fences complete.
 */
#include "Runtime/Camera/SceneCulling.h"

#include "Runtime/Camera/IUmbra.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Jobs/BlockRange.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Jobs/JobSystem.h"

#include <algorithm>
#include <alloca.h>
#include <cmath>
#include <cstring>

// Overwrites the list without freeing it, so a list in use must go through DestroyIndexList first.
// A count of zero or less allocates nothing and leaves a null pointer.
void InitIndexList(IndexList& list, int n)
{
    list.indices = n > 0 ? static_cast<int*>(VORLA_MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(int) * size_t(n), 16)) : nullptr;
    list.size = 0;
    list.reservedSize = n;
}

void DestroyIndexList(IndexList& list)
{
    if (list.indices != nullptr)
        VORLA_FREE(kMemTempJobAlloc, list.indices);
    list.indices = nullptr;
    list.size = 0;
    list.reservedSize = 0;
}

// Reserves one index per node, the worst case where all are visible. The cull blocks rely on this,
// as each writes at its own node offset. Old buffers are freed first, so the output must hold
// valid or null lists on entry.
void CreateCullingOutput(const RendererCullData* renderers, CullingOutput& output)
{
    for (int i = 0; i < kVisibleListCount; ++i)
    {
        DestroyIndexList(output.visible[i]);
        InitIndexList(output.visible[i], int(renderers[i].count));
    }
}

void DestroyCullingOutput(CullingOutput& output)
{
    for (IndexList& list : output.visible)
        DestroyIndexList(list);
}

void CalculateCustomCullingParameters(CullingParameters& out, const LODParameters& lodParameters, uint32_t cullingMask,
                                      const Plane* planes, int planeCount)
{
    out.lodParameters = lodParameters;
    // Planes beyond the fixed array's size are dropped, which can only make the cull keep more.
    // Fields not set here, such as the position and layer distances, keep the caller's values.
    planeCount = std::min(planeCount, kMaxCullingPlanes);
    std::copy(planes, planes + planeCount, out.cullingPlanes);
    out.cullingPlaneCount = planeCount;
    out.cullingMask = cullingMask;
    out.layerCullMode = kLayerCullNone;
    out.sceneMask = kDefaultSceneMask;
}

// The tests that need no bounds: layer, scene mask, live renderer, no pending removal, then LOD. A
// node on layer 8 passes the first only if bit 8 (0x100) is set in the culling mask.
bool IsNodeVisibleFast(const SceneNode& node, const CullingParameters& parameters)
{
    if ((parameters.cullingMask & (1u << (node.layer & 31))) == 0)
        return false;
    if ((node.sceneMask & parameters.sceneMask) == 0)
        return false;
    if (node.renderer == nullptr)
        return false;
    if (node.flags & kSceneNodeRemovalPending)
        return false;
    const uint32_t lodGroup = node.GetLODGroupIndex();
    // Group index 0 means the node belongs to no LOD group and is not limited by one.
    if (lodGroup == 0)
        return true;
    // An unchecked downcast: whoever passes nodes with an LOD group must pass a
    // SceneCullingParameters, even where the signature takes the base type.
    const SceneCullingParameters& scene = static_cast<const SceneCullingParameters&>(parameters);
    if (scene.lodDataArrays == nullptr)
        return false;
    const LODDataArray& lod = scene.lodDataArrays[node.lodDataIndex];
    // A node is hidden if its group lies outside the table, or if none of its LOD levels is among
    // those active for the group.
    return lodGroup < lod.count && (node.lodMask & lod.masks[lodGroup]) != 0;
}

bool IsNodeVisibleSlow(const SceneNode& node, const AABB& bounds, const CullingParameters& parameters)
{
    const float distance = parameters.layerCullDistances[node.layer & 31];
    // Here 0 means no limit for the layer. The distance is measured to the centre of the box,
    // whatever its size: with a limit of 50, a centre 51 away is dropped even if the box reaches
    // nearer.
    if (parameters.layerCullMode == kLayerCullSpherical)
        return distance == 0.0f || SqrMagnitude(bounds.m_Center - parameters.position) <= distance * distance;
    if (parameters.layerCullMode == kLayerCullPlanar)
    {
        // The layer's value stands in for plane 5's own distance, and zero has no special meaning.
        // The radius is the box's half size along the normal, so a box that only touches the plane
        // stays. With normal (0, 0, -1), distance 100 and a z extent of 2, a centre at z 102 gives
        // 0 and is kept, while 103 gives -1 and is dropped.
        const Vector3f& n = parameters.cullingPlanes[5].normal;
        const float radius = std::fabs(n.x) * bounds.m_Extent.x + std::fabs(n.y) * bounds.m_Extent.y +
                             std::fabs(n.z) * bounds.m_Extent.z;
        return Dot(n, bounds.m_Center) + distance + radius >= 0.0f;
    }
    return true;
}

bool IsNodeVisible(const SceneNode& node, const AABB& bounds, const CullingParameters& parameters)
{
    return IsNodeVisibleFast(node, parameters) && IsNodeVisibleSlow(node, bounds, parameters);
}

namespace
{
bool IsShadowsOnly(const SceneNode& node)
{
    return node.GetShadowCastingMode() == kShadowCastingShadowsOnly;
}

// Compacts the list in its own buffer, keeping the order. The write position never passes the read
// position, so no unread index is overwritten. The predicate is called exactly once per entry,
// which ProcessSkipOcclusionIndexList needs because its predicate also stores.
template<class Keep>
void FilterInPlace(IndexList& list, Keep keep)
{
    int kept = 0;
    for (int i = 0; i < list.size; ++i)
    {
        const int index = list.indices[i];
        if (keep(index))
            list.indices[kept++] = index;
    }
    list.size = kept;
}
} // namespace

// Appends absolute node indices to the output, which must have room for end - begin more.
// Shadows-only renderers are left out for cameras; the shadow variant below keeps them.
void ProcessCameraIndexListIsNodeVisibleStep1(const SceneCullingParameters& parameters, const SceneNode* nodes, int begin,
                                              int end, IndexList& output)
{
    int size = output.size;
    for (int i = begin; i < end; ++i)
    {
        if (!IsShadowsOnly(nodes[i]) && IsNodeVisibleFast(nodes[i], parameters))
            output.indices[size++] = i;
    }
    output.size = size;
}

void ProcessIndexListIsNodeVisibleStep2(const CullingParameters& parameters, const SceneNode* nodes, const AABB* bounds,
                                        IndexList& list)
{
    // Without layer distances the slow test passes every node, so the walk is saved.
    if (parameters.layerCullMode == kLayerCullNone)
        return;
    FilterInPlace(list, [&](int i) { return IsNodeVisibleSlow(nodes[i], bounds[i], parameters); });
}

void ProcessCameraIndexListIsNodeVisibleInOut(const CullingParameters& parameters, const SceneNode* nodes,
                                              const AABB* bounds, IndexList& list)
{
    FilterInPlace(list, [&](int i) { return !IsShadowsOnly(nodes[i]) && IsNodeVisible(nodes[i], bounds[i], parameters); });
}

void ProcessShadowsIndexListIsNodeVisibleInOut(const CullingParameters& parameters, const SceneNode* nodes,
                                               const AABB* bounds, IndexList& list)
{
    FilterInPlace(list, [&](int i) { return IsNodeVisible(nodes[i], bounds[i], parameters); });
}

// Splits the list in two: dynamic occludees stay, the others move to skipList. That list needs
// room for all of the entries, as no capacity is checked.
void ProcessSkipOcclusionIndexList(const SceneNode* nodes, IndexList& list, IndexList& skipList)
{
    FilterInPlace(list, [&](int i) {
        if (nodes[i].dynamicOccludee != 0)
            return true;
        skipList.indices[skipList.size++] = i;
        return false;
    });
}

// The list must have room for both parts, which holds when they were split from it. Sorting
// restores ascending node order: 2, 7 merged with 4 gives 2, 4, 7.
void MergeSkipCullingList(IndexList& list, const IndexList& skipList)
{
    std::copy(skipList.indices, skipList.indices + skipList.size, list.indices + list.size);
    list.size += skipList.size;
    std::sort(list.indices, list.indices + list.size);
}

void CullObjectsWithoutUmbra(const CullingParameters& parameters, const AABB* bounds, IndexList& list)
{
    Vector4f optimized[12];
    // The planes are prepared once per call and then reused for each box; the clamp keeps the
    // count within the local array.
    const int count = PrepareOptimizedPlanes(parameters.cullingPlanes, std::min(parameters.cullingPlaneCount, 12), optimized);
    FilterInPlace(list, [&](int i) { return IntersectAABBPlaneBoundsOptimized(bounds[i], optimized, count); });
}

void CullDynamicObjectsUmbra(const AABB* bounds, const void* occlusionBuffer, IndexList& list)
{
    // With no occlusion module the list is left as it is, so nothing is hidden by mistake.
    if (IUmbra* umbra = GetIUmbra())
        umbra->OcclusionCullIndexList(list, bounds, occlusionBuffer);
}

namespace
{
// The state shared by the jobs of one list. CullDynamicScene allocates it and the combine job
// frees it. Each job touches only its own range and its own part of the output, so no locking is
// needed.
struct SceneCullingJobData
{
    const SceneCullingParameters* parameters;
    const void* occlusionBuffer;
    RendererCullData cullData;
    const bool* useOcclusionCulling;
    int listIndex;
    IndexList* output;
    int rangeCount;
    BlockRange ranges[kMaxCullingJobsPerList];
};

// Culls one block from cheap to costly tests. On entry rangeSize is the number of nodes to test;
// on exit it is the number of indices kept, which the combine job reads.
void CullBlock(SceneCullingJobData& job, BlockRange& range, bool occlusion)
{
    const SceneCullingParameters& parameters = *job.parameters;
    const SceneNode* nodes = job.cullData.nodes;
    const AABB* bounds = job.cullData.bounds;
    IndexList block;
    // The block is a window into the shared output buffer, starting at the same offset as its
    // first node. It can never hold more indices than it has nodes, so it cannot run into the next
    // block.
    block.indices = job.output->indices + range.startIndex;
    block.size = 0;
    block.reservedSize = int(range.rangeSize);

    const int begin = int(range.startIndex);
    ProcessCameraIndexListIsNodeVisibleStep1(parameters, nodes, begin, begin + int(range.rangeSize), block);
    if (!occlusion)
        CullObjectsWithoutUmbra(parameters, bounds, block);
    else if (job.listIndex == kDynamicRenderers)
    {
        // Nodes that are no dynamic occludees are only frustum-culled.
        const size_t bytes = sizeof(int) * size_t(block.size);
        // Small lists use the stack: 499 indices take 1996 bytes and fit, 500 take 2000 and go to
        // the heap. The extra int keeps the request above zero for an empty block. Stack memory
        // from alloca lasts until this function returns, so the choice must be made here and not
        // in a helper.
        const bool onStack = bytes < 2000;
        IndexList skip;
        skip.indices = onStack ? static_cast<int*>(alloca(bytes + sizeof(int)))
                               : static_cast<int*>(VORLA_MALLOC(kMemTempJobAlloc, bytes + sizeof(int)));
        skip.size = 0;
        skip.reservedSize = block.size;
        ProcessSkipOcclusionIndexList(nodes, block, skip);
        CullDynamicObjectsUmbra(bounds, job.occlusionBuffer, block);
        CullObjectsWithoutUmbra(parameters, bounds, skip);
        MergeSkipCullingList(block, skip);
        if (!onStack)
            VORLA_FREE(kMemTempJobAlloc, skip.indices);
    }
    else
        CullDynamicObjectsUmbra(bounds, job.occlusionBuffer, block);
    ProcessIndexListIsNodeVisibleStep2(parameters, nodes, bounds, block);
    // Runs last and on the job's thread, so the callback sees only nodes that passed everything
    // else. The size is read back afterwards, so it can shorten the block.
    if (parameters.customCullCallback != nullptr)
        parameters.customCullCallback(nodes, bounds, block, parameters.customCullUserData);
    range.rangeSize = uint64_t(block.size);
}

void SceneCullingJob(void* userData, unsigned index)
{
    SceneCullingJobData& job = *static_cast<SceneCullingJobData*>(userData);
    const bool occlusion = *job.useOcclusionCulling;
    // The portal query fills the static list.
    if (job.listIndex == kStaticRenderers && occlusion)
        return;
    CullBlock(job, job.ranges[index], occlusion);
}

void SceneCullingCombineJob(void* userData)
{
    SceneCullingJobData* job = static_cast<SceneCullingJobData*>(userData);
    IndexList& output = *job->output;
    // The portal result has not been through the layer, LOD, shadows-only or distance tests yet,
    // so they are applied to the whole list here.
    if (job->listIndex == kStaticRenderers && *job->useOcclusionCulling)
        ProcessCameraIndexListIsNodeVisibleInOut(*job->parameters, job->cullData.nodes, job->cullData.bounds, output);
    else
    {
        int total = 0;
        for (int i = 0; i < job->rangeCount; ++i)
        {
            const BlockRange& range = job->ranges[i];
            // Moves each block down to close the gap before it. Blocks starting at 0 and 100 that
            // kept 30 and 40 indices end as one run of 70, the second moved from 100 to 30. Source
            // and target can overlap, hence memmove. Working upwards keeps later blocks intact.
            if (total != int(range.startIndex))
                std::memmove(output.indices + total, output.indices + range.startIndex, sizeof(int) * range.rangeSize);
            total += int(range.rangeSize);
        }
        output.size = total;
    }
    VORLA_FREE(kMemTempJobAlloc, job);
}
} // namespace

void CullDynamicScene(JobFence& fence, const JobFence& dependsOn, const SceneCullingParameters& parameters,
                      CullingOutput& output)
{
    const void* occlusionBuffer = nullptr;
    IUmbra* umbra = GetIUmbra();
    if (output.useOcclusionCulling && umbra != nullptr)
        occlusionBuffer = umbra->GetOcclusionBuffer(output.occlusionVisibility);

    // The job set is opened with the number of lists that will be scheduled, so this count must
    // skip empty lists just as the loop below does.
    int listsWithEntries = 0;
    for (const RendererCullData& list : parameters.renderers)
        listsWithEntries += list.count != 0 ? 1 : 0;
    for (IndexList& list : output.visible)
        list.size = 0;
    if (listsWithEntries == 0)
        return;

    const bool queue = JobQueueCreated();
    if (queue)
        BeginJobSet(fence, listsWithEntries);
    for (int i = 0; i < kVisibleListCount; ++i)
    {
        const RendererCullData& list = parameters.renderers[i];
        if (list.count == 0)
            continue;
        SceneCullingJobData* job =
            static_cast<SceneCullingJobData*>(VORLA_MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(SceneCullingJobData), 16));
        job->parameters = &parameters;
        job->occlusionBuffer = occlusionBuffer;
        job->cullData = list;
        // Passed as a pointer, not a value, because the portal combine job may still clear the
        // flag after this point.
        job->useOcclusionCulling = &output.useOcclusionCulling;
        job->listIndex = i;
        job->output = &output.visible[i];
        const int count = int(list.count);
        // With occlusion on, the static list gets one range over all its nodes. The job normally
        // returns at once, but if the portal query failed that same range lets it cull the full
        // list.
        const int jobs = (i == kStaticRenderers && output.useOcclusionCulling)
                             ? 1
                             : CalculateJobCountWithMinIndicesPerJob(count, kMinimumNodesPerCullingJob);
        job->rangeCount = ConfigureBlockRanges(job->ranges, count, std::min(jobs, kMaxCullingJobsPerList));
        if (!queue)
        {
            // No job queue (no workers): the one block is culled here.
            for (int r = 0; r < job->rangeCount; ++r)
                SceneCullingJob(job, unsigned(r));
            SceneCullingCombineJob(job);
            continue;
        }
        ScheduleJobForEachJobSetInternal(fence, &SceneCullingJob, job, job->rangeCount, dependsOn, &SceneCullingCombineJob);
    }
    if (queue)
        EndJobSet(fence);
}

namespace
{
constexpr int kMaxPortalJobs = 6;

struct PortalCullingJobData
{
    const SceneCullingParameters* parameters;
    int jobCount;
    void* visibilities[kMaxPortalJobs];
    uint8_t results[kMaxPortalJobs];
    CullingOutput* output;
};

void PortalCullingJob(void* userData, unsigned index)
{
    PortalCullingJobData& job = *static_cast<PortalCullingJobData*>(userData);
    // Each query writes only its own result and visibility, so they can run side by side. A result
    // other than zero means failure.
    job.results[index] = GetIUmbra()->QueryPortalVisibility(*job.parameters, job.parameters->occlusionQueryFlags,
                                                            int(index), job.jobCount, job.visibilities[index]);
}

// One failed query discards them all, since the parts together make up the visible set. The flag
// is then cleared and nothing is merged.
void PortalCullingCombineJob(void* userData)
{
    PortalCullingJobData* job = static_cast<PortalCullingJobData*>(userData);
    IUmbra* umbra = GetIUmbra();
    bool failed = false;
    for (int i = 0; i < job->jobCount; ++i)
        failed = failed || job->results[i] != 0;
    if (failed)
        job->output->useOcclusionCulling = false;
    else
        umbra->MergeVisibilities(job->visibilities, job->jobCount, *job->output, job->parameters->occlusionTome);
    // Starts at 1 because visibility 0 belongs to the output and is still needed; the others were
    // made for this query and are freed on failure too.
    for (int i = 1; i < job->jobCount; ++i)
        umbra->DestroyVisibility(job->visibilities[i]);
    VORLA_FREE(kMemTempJobAlloc, job);
}
} // namespace

void CullStaticSceneWithUmbra(JobFence& fence, const SceneCullingParameters& parameters, CullingOutput& output)
{
    IUmbra* umbra = GetIUmbra();
    if (umbra == nullptr)
        return;
    int jobCount = 1;
    // Splitting the query pays off only with more than two job threads, and a non-zero
    // occlusionGate also holds it to one job.
    if (JobSystem::GetJobQueueThreadCount() > 2)
        jobCount = parameters.occlusionGate != 0 ? 1 : kMaxPortalJobs;

    PortalCullingJobData* job =
        static_cast<PortalCullingJobData*>(VORLA_MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(PortalCullingJobData), 16));
    job->parameters = &parameters;
    job->jobCount = jobCount;
    job->output = &output;
    job->visibilities[0] = output.occlusionVisibility;
    // The extra jobs' visibilities keep their own index storage until the merge.
    for (int i = 1; i < jobCount; ++i)
        job->visibilities[i] = umbra->CreateVisibility(parameters.occlusionTome, nullptr, kMemTempJobAlloc);
    std::memset(job->results, 0, sizeof(job->results));
    // The fence is about to be reused for the new jobs, so work it still stands for is finished
    // first.
    if (!fence.IsEmpty())
        CompleteFenceInternal(fence);
    // Without a queue, query and merge run here in order, and the result is ready on return.
    if (!JobQueueCreated())
    {
        PortalCullingJob(job, 0);
        PortalCullingCombineJob(job);
        return;
    }
    ScheduleJobForEachInternal(fence, &PortalCullingJob, job, jobCount, &PortalCullingCombineJob);
}
