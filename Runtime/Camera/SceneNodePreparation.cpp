/*
 * Walks the visible index lists of a finished camera cull and collects the renderers that want a
 * callback, first in parallel blocks, then in one combining step. Each block writes only its own
 * output array, so the blocks need no lock, and the combining step alone appends to the shared
 * results and frees the job data. When jobs are used, the fence in the results covers that last
 * step, so it has to complete before either renderer array is read or the results go away. A
 * separate pass then sends the messages.
 */
#include "Runtime/Camera/SceneNodePreparation.h"

#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Jobs/BlockRange.h"
#include "Runtime/Jobs/JobFence.h"

#include <new>

namespace
{
constexpr int kMinimumEntriesPerJob = 500;
constexpr int kMaxJobsPerList = 16;

struct ScheduleSceneNodesJobData;

// One renderer list: its visible entries split into blocks, each block
// writing the positions it keeps.
struct PrepareSceneNodesJobData
{
    const IndexList* visible;
    const SceneNode* nodes;
    const bool* typeHasCallbacks;
    // Positions in the visible list, not node indices, so the combining step looks each one up
    // again through visible->indices.
    dynamic_array<uint32_t> outputs[kMaxJobsPerList];
    BlockRange ranges[kMaxJobsPerList];
    int rangeCount;
};

struct ScheduleSceneNodesJobData
{
    PrepareSceneNodesJobData lists[kVisibleListCount];
    bool typeHasCallbacks[GlobalCallbacks::kRendererTypeCount];
    CullResults* results;
};

// The renderer type's slot in the per-type callback arrays.
int TypeSlot(const BaseRenderer& renderer)
{
    return int(renderer.GetRendererType()) % int(GlobalCallbacks::kRendererTypeCount);
}

// The message flag is tested first, so a flagged node is kept even with a null renderer; the
// callback test needs a renderer to read its type.
bool Wanted(const SceneNode& node, const bool* typeHasCallbacks)
{
    if ((node.flags & kSceneNodeWillRenderObject) != 0)
        return true;
    return node.renderer != nullptr && typeHasCallbacks[TypeSlot(*node.renderer)];
}

void PrepareSceneNodesJob(void* userData, unsigned block)
{
    PrepareSceneNodesJobData& list = *static_cast<PrepareSceneNodesJobData*>(userData);
    const BlockRange& range = list.ranges[block];
    dynamic_array<uint32_t>& output = list.outputs[block];
    for (uint64_t i = range.startIndex; i < range.startIndex + range.rangeSize; ++i)
        if (Wanted(list.nodes[list.visible->indices[i]], list.typeHasCallbacks))
            output.push_back(uint32_t(i));
}

// Single-threaded: the only writer of the two renderer arrays.
void CombineSceneNodesJob(void* userData)
{
    ScheduleSceneNodesJobData* data = static_cast<ScheduleSceneNodesJobData*>(userData);
    CullResults& results = *data->results;
    for (PrepareSceneNodesJobData& list : data->lists)
    {
        for (int b = 0; b < list.rangeCount; ++b)
        {
            for (uint32_t position : list.outputs[b])
            {
                const SceneNode& node = list.nodes[list.visible->indices[position]];
                // The two tests are independent: a renderer that has both the flag and a type
                // callback lands in both arrays.
                if ((node.flags & kSceneNodeWillRenderObject) != 0)
                    results.willRenderObjectRenderers.push_back(node.renderer);
                if (node.renderer != nullptr && data->typeHasCallbacks[TypeSlot(*node.renderer)])
                    results.visibleRenderersByType[TypeSlot(*node.renderer)].push_back(node.renderer);
            }
        }
    }
    // Placement new made the object, so its destructor is called by hand to release the output
    // arrays before the raw memory goes.
    data->~ScheduleSceneNodesJobData();
    VORLA_FREE(kMemTempJobAlloc, data);
}
} // namespace

void PrepareSceneNodes(CullResults& results)
{
    void* memory = VORLA_MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(ScheduleSceneNodesJobData), 16);
    ScheduleSceneNodesJobData* data = new (memory) ScheduleSceneNodesJobData();
    data->results = &results;
    GlobalCallbacks& callbacks = GlobalCallbacks::Get();
    // Read once here, so the jobs work on a fixed copy and never touch GlobalCallbacks.
    for (int t = 0; t < GlobalCallbacks::kRendererTypeCount; ++t)
        data->typeHasCallbacks[t] = callbacks.rendererCullCallbacks[t].GetNumRegistered() != 0;

    const bool queue = JobQueueCreated();
    int listsWithEntries = 0;
    for (int i = 0; i < kVisibleListCount; ++i)
    {
        PrepareSceneNodesJobData& list = data->lists[i];
        list.visible = &results.cullingOutput.visible[i];
        list.nodes = results.sceneCullParameters.renderers[i].nodes;
        list.typeHasCallbacks = data->typeHasCallbacks;
        // Set before the early continue, because the later loops take a count of zero as a list to
        // skip.
        list.rangeCount = 0;
        const int count = list.visible->size;
        if (count == 0)
            continue;
        const int jobs = std::min(CalculateJobCountWithMinIndicesPerJob(count, kMinimumEntriesPerJob), kMaxJobsPerList);
        list.rangeCount = ConfigureBlockRanges(list.ranges, count, jobs);
        for (int b = 0; b < list.rangeCount; ++b)
        {
            // Room for the whole block is reserved up front, so push_back in the job never has to
            // grow the array.
            list.outputs[b].set_memory_label(kMemTempJobAlloc);
            list.outputs[b].reserve(size_t(list.ranges[b].rangeSize));
        }
        ++listsWithEntries;
    }

    // With no entries the combining step still runs, since it frees the job data.
    if (!queue || listsWithEntries == 0)
    {
        for (PrepareSceneNodesJobData& list : data->lists)
            for (int b = 0; b < list.rangeCount; ++b)
                PrepareSceneNodesJob(&list, unsigned(b));
        CombineSceneNodesJob(data);
        return;
    }
    JobFence lists;
    BeginJobSet(lists, listsWithEntries);
    for (PrepareSceneNodesJobData& list : data->lists)
        if (list.rangeCount != 0)
            ScheduleJobForEachJobSetInternal(lists, &PrepareSceneNodesJob, &list, list.rangeCount, JobFence(), nullptr);
    EndJobSet(lists);
    ScheduleJobDependsInternal(results.prepareNodesFence, &CombineSceneNodesJob, data, lists);
    ClearFenceWithoutSync(lists);
}

void InvokeOnWillRenderObject(const dynamic_array<BaseRenderer*>& renderers)
{
    RendererScene* scene = GetRendererScenePtr();
    if (scene != nullptr)
        scene->SetPreventAddRemoveRenderer(true);
    for (BaseRenderer* renderer : renderers)
    {
        // The check has to come before the cast to Renderer; null entries can arrive from flagged
        // nodes without a renderer.
        if (renderer == nullptr || !renderer->IsRendererComponent())
            continue;
        MessageData data;
        static_cast<Renderer*>(renderer)->SendMessageAny(kWillRenderObject, data);
    }
    if (scene != nullptr)
        scene->SetPreventAddRemoveRenderer(false);
}
