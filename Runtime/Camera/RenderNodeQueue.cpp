/*
 * Turns the visible entries of five renderer lists into one dense array of render nodes, in a
 * begin and an end step with jobs between them. BeginRenderQueueExtraction sizes the array for the
 * worst case and gives each job its own block of slots. The jobs write nodes or put entries off
 * for the main thread, and a combine job then closes the gaps. EndRenderQueueExtraction waits,
 * appends the postponed entries and the projectors, and cuts the array to its final size. Per-type
 * behaviour comes from a callback table that must be filled before an extraction starts.
 */
#include "Runtime/Camera/RenderNodeQueue.h"

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/Projector.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Graphics/LODGroupManager.h"
#include "Runtime/Jobs/BlockRange.h"
#include "Runtime/Jobs/JobBatchDispatcher.h"
#include "Runtime/Jobs/JobSystem.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace
{
// Indexed by renderer type and read by the extraction jobs without a lock, so no registration may
// run while an extraction is in flight.
RenderNodeCallbacks gRenderNodeCallbacks[kRenderNodeCallbackTypeCount];
const RenderNodeCallbacks kNoCallbacks = {};
}

void* AllocateFromPages(PerThreadPageAllocator& allocator, size_t size, size_t granule)
{
    // The mask only rounds correctly when granule is a power of two: size 20 with granule 16 gives
    // 35 & ~15 = 32.
    size = (size + granule - 1) & ~(granule - 1);
    size_t offset = (size_t(allocator.m_Used) + granule - 1) & ~(granule - 1);
    if (allocator.m_Page == nullptr || offset + size > allocator.m_PageSize)
    {
        // A request larger than the usual page gets a page of exactly its own size. The unused
        // tail of the previous page is given up.
        const size_t pageSize = size > PerThreadPageAllocator::kFirstPageSize ? size : PerThreadPageAllocator::kFirstPageSize;
        allocator.AcquireNewPage(uint32_t(pageSize));
        if (allocator.m_Page == nullptr)
            return nullptr;
        // The offset computed above belonged to the old page; a new page is filled from its start.
        offset = 0;
    }
    allocator.m_Used = uint32_t(offset + size);
    return allocator.m_Page + offset;
}

void* DeprecatedSourceData::ReserveAdditionalData(size_t size) const
{
    // The memory belongs to the queue's pages, so there is no matching free;
    // RenderNodeQueue::Cleanup drops it together with the nodes.
    return AllocateFromPages(*pageAllocator, size, 8);
}

RenderNodeQueue::RenderNodeQueue(MemLabelId label)
    : m_Nodes(label), m_PageAllocator("RenderNodeQueue", label), m_DependentJobs(label)
{
}

RenderNodeQueue::~RenderNodeQueue()
{
    Cleanup();
}

void RenderNodeQueue::AddDependentJob(JobFence& fence) const
{
    // Const, with a mutable list, so that code holding only a const queue can still register the
    // job that reads it.
    m_DependentJobs.push_back(fence);
}

void RenderNodeQueue::SyncDependentJobs() const
{
    // Completes every registered fence before the list is cleared; afterwards none of these jobs
    // can still be reading the nodes.
    for (JobFence& fence : m_DependentJobs)
        CompleteFenceInternal(fence);
    m_DependentJobs.clear();
}

// Clears each pointer and the count after releasing, so a second call on the same node does
// nothing. The materials array itself is page memory and is not freed here.
void ReleaseRenderNodeReferences(RenderNode& node)
{
    if (node.customProperties != nullptr)
    {
        node.customProperties->Release();
        node.customProperties = nullptr;
    }
    for (int i = 0; i < node.materialCount; ++i)
    {
        // An entry may have no shared data, for which there is no reference to drop.
        if (node.materials[i].sharedMaterialData != nullptr)
            node.materials[i].sharedMaterialData->Release();
        node.materials[i].sharedMaterialData = nullptr;
    }
    node.materialCount = 0;
    node.materials = nullptr;
}

void RenderNodeQueue::Cleanup()
{
    // Must come first: dependent jobs may still be reading the nodes and pages that are torn down
    // below.
    SyncDependentJobs();
    for (int i = 0; i < int(m_Nodes.size()); ++i)
    {
        RenderNode& node = m_Nodes[i];
        // Runs before the references are released, so the callback still finds the node's property
        // sheet, materials and type data intact.
        if (node.cleanupCallback != nullptr)
            node.cleanupCallback(*this, i);
        ReleaseRenderNodeReferences(node);
    }
    m_Nodes.clear();
    // Only after the loop, because node.materials points into these pages and the loop reads it.
    m_PageAllocator.Clear();
    m_PreparedCount = 0;
    m_ProjectorNodeCount = 0;
}

void RegisterPrepareRenderNodesCallback(int rendererType, PrepareRenderNodesCallback mainThreadCallback,
                                        PrepareRenderNodesCallback jobCallback,
                                        CreatePrepareContextCallback createContext,
                                        DestroyPrepareContextCallback destroyContext)
{
    if (rendererType < 0 || rendererType >= kRenderNodeCallbackTypeCount)
        return;
    // Replaces the whole entry, so registering a type again drops its earlier callbacks. A type
    // outside the table was already ignored above.
    gRenderNodeCallbacks[rendererType] = {createContext, destroyContext, mainThreadCallback, jobCallback};
}

const RenderNodeCallbacks& GetRenderNodeCallbacks(int rendererType)
{
    // An unknown type gets the all-null entry rather than a read past the table, so callers test
    // single callbacks and never the entry itself.
    if (rendererType < 0 || rendererType >= kRenderNodeCallbackTypeCount)
        return kNoCallbacks;
    return gRenderNodeCallbacks[rendererType];
}

void QueuePrepareNodeToMainThread(RenderNodeQueuePrepareThreadContext& thread)
{
    // Stores the list and the position in it, not the scene node, so that EndRenderQueueExtraction
    // can select the same list again. Each thread context has its own array, which is why no lock
    // is needed.
    thread.mainThreadNodes.push_back({thread.listIndex, thread.index});
}

namespace
{
constexpr int kMinimumEntriesPerExtractionJob = 128;

// Returns -1 for an entry without a renderer, which matches no slot in the callback table. The
// thread's index must be inside the current list, so loops compare it with end before calling
// this.
int EntryRendererType(const RenderNodeQueuePrepareThreadContext& thread)
{
    const BaseRenderer* renderer = thread.CurrentSceneNode().renderer;
    return renderer != nullptr ? int(renderer->GetRendererType()) : -1;
}

// Points the thread at visible list `list` of the context.
void SelectList(RenderNodeQueuePrepareThreadContext& thread, int list)
{
    const RenderNodeQueuePrepareContext& context = *thread.prepareContext;
    const IndexList& visible = context.output->visible[list];
    thread.listIndex = list;
    thread.indices = visible.indices;
    thread.reservedSize = visible.reservedSize;
    thread.bounds = context.renderers[list].bounds;
    thread.sceneNodes = context.renderers[list].nodes;
    thread.count = context.renderers[list].count;
}

// Hands every entry in [index, end) to the callback of its type. A callback
// that handles nothing (or an entry without renderer) skips that entry, so a
// wrong callback cannot stall the walk.
void DispatchEntries(RenderNodeQueuePrepareThreadContext& thread, const PrepareRenderNodesCallback* callbacks)
{
    while (thread.index < thread.end)
    {
        const int type = EntryRendererType(thread);
        const int before = thread.index;
        if (type >= 0 && type < kRenderNodeCallbackTypeCount && callbacks[type] != nullptr)
            callbacks[type](thread);
        if (thread.index <= before)
            thread.index = before + 1;
    }
}

// Handles one block of the five visible lists, numbered as if they were joined end to end. The
// block start is also the first node slot the thread writes, so a callback may write at most one
// node per entry; more would run into the next job's slots.
void ExecuteRenderQueueJob(void* userData, unsigned jobIndex)
{
    RenderNodeQueuePrepareContext& context = *static_cast<RenderNodeQueuePrepareContext*>(userData);
    PrepareRenderNodesCallback callbacks[kRenderNodeCallbackTypeCount];
    for (int type = 0; type < kRenderNodeCallbackTypeCount; ++type)
    {
        const RenderNodeCallbacks& entry = GetRenderNodeCallbacks(type);
        // A type counts as job-capable only if it also has a main-thread callback. Otherwise its
        // job callback is ignored and its entries are put off for the main thread.
        callbacks[type] = entry.mainThreadCallback != nullptr ? entry.jobCallback : &PrepareRenderNodesQueueToMainThread;
    }

    RenderNodeQueuePrepareThreadContext& thread = context.threads[jobIndex];
    const int blockStart = context.blocks[jobIndex].start;
    const int blockEnd = blockStart + context.blocks[jobIndex].count;
    int base = 0;
    for (int list = 0; list < RenderNodeQueuePrepareContext::kRendererListCount && base < blockEnd; ++list)
    {
        const int size = context.output->visible[list].size;
        // Here base is the joined number of this list's first entry. With lists of 100 and 200
        // entries and a block from 64 to 192, the first list gives entries 64 to 99 and the second
        // 0 to 91, 128 in all.
        if (size > 0 && base + size > blockStart)
        {
            SelectList(thread, list);
            thread.index = std::max(blockStart - base, 0);
            thread.end = std::min(blockEnd - base, size);
            DispatchEntries(thread, callbacks);
        }
        base += size;
    }
}

// Runs once all extraction jobs are done. Each thread's write index minus its block start is the
// number of nodes it really wrote, which is less than the block size when entries were skipped or
// postponed.
void CopyNodesIntoJobGapsJob(void* userData)
{
    RenderNodeQueuePrepareContext& context = *static_cast<RenderNodeQueuePrepareContext*>(userData);
    int written[RenderNodeQueuePrepareContext::kMaxJobs];
    for (int k = 0; k < context.jobCount; ++k)
        written[k] = context.threads[k].writeIndex - context.blocks[k].start;
    context.queue->SetPreparedCount(RenderNodeQueueInternal::CopyNodesIntoJobGaps(
        context.queue->GetNodes().data(), context.blocks, written, context.jobCount));
}
} // namespace

// Fills gaps from the back, so fewer nodes move than in a full shift, but their order is not kept.
// Blocks must be adjacent and in ascending order. With blocks starting at 0, 4 and 8 that wrote 2,
// 4 and 3 nodes, slots 2 and 3 receive nodes 10 and 9, and slots 0 to 8 are then dense.
int RenderNodeQueueInternal::CopyNodesIntoJobGaps(RenderNode* nodes, const RenderNodeQueuePrepareContext::BlockRange* blocks,
                                                  const int* writtenCounts, int blockCount)
{
    int remaining[RenderNodeQueuePrepareContext::kMaxJobs];
    int dense = 0;
    for (int k = 0; k < blockCount; ++k)
    {
        remaining[k] = writtenCounts[k];
        dense += writtenCounts[k];
    }
    int source = blockCount - 1;
    for (int k = 0; k + 1 < blockCount; ++k)
    {
        int pos = blocks[k].start + remaining[k];
        const int gapEnd = blocks[k + 1].start;
        while (pos < gapEnd)
        {
            // Steps back over blocks that are empty or used up. It stops at k, because nodes of
            // the block being filled are already in place.
            while (source > k && remaining[source] == 0)
                --source;
            if (source <= k)
                return dense; // nothing left behind this block
            const int from = blocks[source].start + remaining[source] - 1;
            // A raw copy moves the node's references without counting them. The stale source slot
            // lies past the dense count and must not be released as a node; it is later
            // overwritten or cut off.
            std::memcpy(static_cast<void*>(&nodes[pos]), &nodes[from], sizeof(RenderNode));
            --remaining[source];
            ++pos;
        }
    }
    return dense;
}

void PrepareRenderNodesQueueToMainThread(RenderNodeQueuePrepareThreadContext& thread)
{
    const int type = EntryRendererType(thread);
    for (; thread.index < thread.end && EntryRendererType(thread) == type; ++thread.index)
    {
        // Entries whose removal is pending are dropped here and produce no node.
        if ((thread.CurrentSceneNode().flags & kSceneNodeRemovalPending) == 0)
            QueuePrepareNodeToMainThread(thread);
    }
}

// Called through DispatchEntries, which skips entries without a renderer, so node.renderer is not
// null in this loop.
void PrepareRenderNodesOnMainThreadDeprecated(RenderNodeQueuePrepareThreadContext& thread)
{
    RenderNodeQueuePrepareContext& context = *thread.prepareContext;
    const int type = EntryRendererType(thread);
    for (; thread.index < thread.end && EntryRendererType(thread) == type; ++thread.index)
    {
        const SceneNode& node = thread.CurrentSceneNode();
        float fade = 0.0f;
        const uint32_t group = node.GetLODGroupIndex();
        // Group index 0 means no LOD group, and such entries keep a fade of 0. The count check
        // below keeps a group index beyond the arrays from being read.
        if (group != 0 && node.lodMask != 0 && context.lodDataArrays != nullptr)
        {
            const LODDataArray& lod = context.lodDataArrays[node.lodDataIndex];
            if (group < lod.count)
                fade = LODGroupManager::CalculateLODFade(lod.masks[group], node.lodMask, lod.fades[group]);
        }
        DeprecatedSourceData source{node.renderer, fade, thread.writeIndex, &thread.pageAllocator};
        const int index = node.renderer->AddAsRenderNode(*context.queue, source);
        // A result of -1 means that no node was added, so the slot is offered to the next
        // renderer. From write index 40, a result of 40 moves on to 41, while -1 stays at 40.
        if (index != -1)
            thread.writeIndex = index + 1;
    }
}

RenderNodeQueuePrepareContext* BeginRenderQueueExtraction(RenderNodeQueue& queue, const RendererCullData* renderers,
                                                          const CullingOutput& output, const LODDataArray* lodData,
                                                          uint32_t flags, JobBatchDispatcher* dispatcher)
{
    int total = 0;
    for (int list = 0; list < RenderNodeQueuePrepareContext::kRendererListCount; ++list)
        total += output.visible[list].size;
    // Nothing has been allocated or changed in the queue yet, and EndRenderQueueExtraction accepts
    // the null.
    if (total == 0)
        return nullptr;

    void* memory = VORLA_MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(RenderNodeQueuePrepareContext), 16);
    RenderNodeQueuePrepareContext* context = new (memory) RenderNodeQueuePrepareContext();
    context->queue = &queue;
    context->renderers = renderers;
    context->output = &output;
    context->lodDataArrays = lodData;
    context->flags = flags;
    context->lightProbeContext.Init();
    const RenderManager* manager = GetRenderManagerPtr();
    const int projectors =
        (flags & kExtractionAppendProjectors) != 0 && manager != nullptr ? int(manager->GetProjectors().size()) : 0;
    // One slot per visible entry and per projector, reserved now because the threads keep a raw
    // pointer to the array, which must not move while jobs write. Until EndRenderQueueExtraction
    // trims it, the array holds uninitialized nodes, so Cleanup must not run in between.
    queue.GetNodes().resize_uninitialized(size_t(total + projectors));

    BlockRange ranges[RenderNodeQueuePrepareContext::kMaxJobs];
    // A small total gets fewer jobs, and the cap matches the fixed arrays for threads and blocks
    // in the context.
    const int jobs = std::min(CalculateJobCountWithMinIndicesPerJob(total, kMinimumEntriesPerExtractionJob),
                              int(RenderNodeQueuePrepareContext::kMaxJobs));
    context->jobCount = ConfigureBlockRanges(ranges, total, jobs);
    for (int k = 0; k < RenderNodeQueuePrepareContext::kMaxJobs; ++k)
    {
        RenderNodeQueuePrepareThreadContext& thread = context->threads[k];
        thread.prepareContext = context;
        if (k >= context->jobCount)
            continue;
        context->blocks[k] = {int(ranges[k].startIndex), int(ranges[k].rangeSize)};
        thread.nodes = queue.GetNodes().data();
        thread.pageAllocator.Initialize(queue.GetPageAllocator());
        thread.writeIndex = context->blocks[k].start;
    }
    for (int type = 0; type < kRenderNodeCallbackTypeCount; ++type)
    {
        const RenderNodeCallbacks& entry = GetRenderNodeCallbacks(type);
        // Created before any job is scheduled, so that the callbacks can read their type's context
        // from the start.
        if (entry.createContext != nullptr)
            context->typeContexts[type] = entry.createContext(*context);
    }
    // Read before scheduling, since the combine job overwrites the prepared count.
    context->previousPreparedCount = queue.GetPreparedCount();

    // Without a job queue the blocks run here one after another, followed by the same combine
    // step, so the end step finds the same state either way.
    if (!JobQueueCreated())
    {
        for (int k = 0; k < context->jobCount; ++k)
            ExecuteRenderQueueJob(context, unsigned(k));
        CopyNodesIntoJobGapsJob(context);
    }
    else if (dispatcher != nullptr)
        dispatcher->ScheduleJobForEachInternal(context->fence, &ExecuteRenderQueueJob, context, context->jobCount,
                                               &CopyNodesIntoJobGapsJob, JobFence());
    else
        ScheduleJobForEachInternal(context->fence, &ExecuteRenderQueueJob, context, context->jobCount,
                                   &CopyNodesIntoJobGapsJob);
    return context;
}

bool EndRenderQueueExtraction(RenderNodeQueuePrepareContext* context)
{
    if (context == nullptr)
        return false;
    // The thread contexts and the prepared count are only stable once the combine job has
    // finished.
    CompleteFenceInternal(context->fence);
    RenderNodeQueue& queue = *context->queue;

    PrepareRenderNodesCallback callbacks[kRenderNodeCallbackTypeCount];
    for (int type = 0; type < kRenderNodeCallbackTypeCount; ++type)
    {
        const RenderNodeCallbacks& entry = GetRenderNodeCallbacks(type);
        callbacks[type] =
            entry.mainThreadCallback != nullptr ? entry.mainThreadCallback : &PrepareRenderNodesOnMainThreadDeprecated;
    }
    // Postponed nodes are appended right behind the dense ones; write is carried from thread to
    // thread, so no gap arises.
    int write = queue.GetPreparedCount();
    for (int k = 0; k < context->jobCount; ++k)
    {
        RenderNodeQueuePrepareThreadContext& thread = context->threads[k];
        for (const MainThreadIntegrationInfo& info : thread.mainThreadNodes)
        {
            SelectList(thread, info.listIndex);
            thread.index = info.visibleIndex;
            // A range of exactly one entry, because the neighbours in the visible list may already
            // have been handled by a job.
            thread.end = info.visibleIndex + 1;
            thread.writeIndex = write;
            DispatchEntries(thread, callbacks);
            write = thread.writeIndex;
        }
    }
    queue.SetPreparedCount(write);
    int projectorNodes = 0;
    const RenderManager* manager = GetRenderManagerPtr();
    // Projector nodes follow all renderer nodes and are counted separately. A projector that
    // yields no node does not use up its slot.
    if ((context->flags & kExtractionAppendProjectors) != 0 && manager != nullptr)
        for (const auto& entry : manager->GetProjectors())
            if (Projector::PrepareRenderNode(entry.first, write + projectorNodes, *entry.second, queue,
                                             context->threads[0].pageAllocator))
                ++projectorNodes;
    queue.SetProjectorNodeCount(projectorNodes);
    const int finalCount = queue.GetPreparedCount() + queue.GetProjectorNodeCount();
    // Drops the unused reserve, so that Cleanup later visits only nodes that were written.
    queue.GetNodes().resize_uninitialized(size_t(finalCount));

    for (int type = 0; type < kRenderNodeCallbackTypeCount; ++type)
    {
        const RenderNodeCallbacks& entry = GetRenderNodeCallbacks(type);
        if (entry.destroyContext != nullptr && context->typeContexts[type] != nullptr)
            entry.destroyContext(context->typeContexts[type]);
    }
    const bool changed = finalCount != context->previousPreparedCount;
    // The context was built by placement new in aligned memory, so its destructor is called by
    // hand before the block is freed.
    context->~RenderNodeQueuePrepareContext();
    VORLA_FREE(kMemTempJobAlloc, context);
    return changed;
}

// The blocking form: the end step directly follows the begin step, so no job of this extraction is
// running on return.
bool ExtractRenderNodeQueue(const CullResults& results, uint32_t flags, RenderNodeQueue& queue)
{
    RenderNodeQueuePrepareContext* context =
        BeginRenderQueueExtraction(queue, results.sceneCullParameters.renderers, results.cullingOutput,
                                   results.sceneCullParameters.lodDataArrays, flags);
    return EndRenderQueueExtraction(context);
}
