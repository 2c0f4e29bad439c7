#pragma once
// The dense array of render nodes one extraction fills, with the page memory
// their variable data lives in; and the per-renderer-type preparation
// callbacks and thread contexts of the extraction.

#include "Runtime/Allocator/AtomicPageAllocator.h"
#include "Runtime/Camera/CullingParameters.h"
#include "Runtime/Camera/RenderLoops/LightProbeContext.h"
#include "Runtime/Camera/RenderNode.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Jobs/JobFence.h"

struct CullingOutput;
struct LODDataArray;
class LightProbeContext;
struct RenderNodeQueuePrepareContext;

// Renderer types 0-10 are renderer components, 11 and up one-frame renderers.
enum { kRenderNodeCallbackTypeCount = 16 };

class RenderNodeQueue
{
public:
    explicit RenderNodeQueue(MemLabelId label);
    ~RenderNodeQueue();
    RenderNodeQueue(const RenderNodeQueue&) = delete;
    RenderNodeQueue& operator=(const RenderNodeQueue&) = delete;

    RenderNode& GetNode(int index) { return m_Nodes[index]; }
    const RenderNode& GetNode(int index) const { return m_Nodes[index]; }
    int GetNodesCount() const { return int(m_Nodes.size()); }
    dynamic_array<RenderNode>& GetNodes() { return m_Nodes; }
    AtomicPageAllocator& GetPageAllocator() { return m_PageAllocator; }

    int GetPreparedCount() const { return m_PreparedCount; }
    void SetPreparedCount(int count) { m_PreparedCount = count; }
    int GetProjectorNodeCount() const { return m_ProjectorNodeCount; }
    void SetProjectorNodeCount(int count) { m_ProjectorNodeCount = count; }

    // A fence that must finish before the queue is used again or freed.
    void AddDependentJob(JobFence& fence) const;
    void SyncDependentJobs() const;

    // Runs every node's clean-up callback, drops the references the nodes
    // hold (property sheets, shared material data) and empties the queue.
    void Cleanup();

private:
    dynamic_array<RenderNode> m_Nodes;
    AtomicPageAllocator m_PageAllocator;
    int m_PreparedCount = 0;
    int m_ProjectorNodeCount = 0;
    mutable dynamic_array<JobFence> m_DependentJobs;
};

// Drops the references one node holds and clears them.
void ReleaseRenderNodeReferences(RenderNode& node);

// An entry a job could not prepare: which visible list, which position.
struct MainThreadIntegrationInfo
{
    int listIndex;
    int visibleIndex;
};

// One per extraction job; a preparation callback starts at `index` of the
// current visible list and writes nodes at `writeIndex`.
struct RenderNodeQueuePrepareThreadContext
{
    RenderNode* nodes = nullptr;
    int writeIndex = 0;
    int listIndex = 0;
    int index = 0;
    PerThreadPageAllocator pageAllocator;
    const int* indices = nullptr; // the current visible list
    int end = 0;
    int reservedSize = 0;
    const AABB* bounds = nullptr; // the current renderer list
    const SceneNode* sceneNodes = nullptr;
    size_t count = 0;
    dynamic_array<MainThreadIntegrationInfo> mainThreadNodes{kMemTempJobAlloc};
    RenderNodeQueuePrepareContext* prepareContext = nullptr;

    const SceneNode& CurrentSceneNode() const { return sceneNodes[indices[index]]; }
};

enum ExtractionFlags : uint32_t
{
    kExtractionAppendProjectors = 1 << 0,
    kExtractionFlattenProbeData = 1 << 1,
};

struct RenderNodeQueuePrepareContext
{
    static constexpr int kMaxJobs = 16;
    static constexpr int kRendererListCount = 5;
    struct BlockRange
    {
        int start;
        int count;
    };

    RenderNodeQueue* queue = nullptr;
    int previousPreparedCount = 0;
    const RendererCullData* renderers = nullptr; // the five lists
    const CullingOutput* output = nullptr;
    const LODDataArray* lodDataArrays = nullptr;
    int jobCount = 0;
    RenderNodeQueuePrepareThreadContext threads[kMaxJobs];
    JobFence fence;
    BlockRange blocks[kMaxJobs];
    uint32_t flags = 0; // ExtractionFlags
    void* typeContexts[kRenderNodeCallbackTypeCount] = {};
    // From the render settings (and light probes) when the extraction begins.
    LightProbeContext lightProbeContext;
};

typedef void (*PrepareRenderNodesCallback)(RenderNodeQueuePrepareThreadContext& thread);
typedef void* (*CreatePrepareContextCallback)(RenderNodeQueuePrepareContext& context);
typedef void (*DestroyPrepareContextCallback)(void* typeContext);

struct RenderNodeCallbacks
{
    CreatePrepareContextCallback createContext;
    DestroyPrepareContextCallback destroyContext;
    PrepareRenderNodesCallback mainThreadCallback;
    PrepareRenderNodesCallback jobCallback;
};

// Main thread, at class initialisation.
void RegisterPrepareRenderNodesCallback(int rendererType, PrepareRenderNodesCallback mainThreadCallback,
                                        PrepareRenderNodesCallback jobCallback,
                                        CreatePrepareContextCallback createContext = nullptr,
                                        DestroyPrepareContextCallback destroyContext = nullptr);
// All null for a type that registered nothing.
const RenderNodeCallbacks& GetRenderNodeCallbacks(int rendererType);

// Hands the entry at the thread's `index` to the main-thread pass.
void QueuePrepareNodeToMainThread(RenderNodeQueuePrepareThreadContext& thread);

class JobBatchDispatcher;
struct CullResults;

// Starts the extraction of the visible entries of the five lists into the
// queue: jobs of at least 128 entries each, a combine job that closes the
// gaps skipped entries leave. Null when nothing is visible.
RenderNodeQueuePrepareContext* BeginRenderQueueExtraction(RenderNodeQueue& queue, const RendererCullData* renderers,
                                                          const CullingOutput& output, const LODDataArray* lodData,
                                                          uint32_t flags, JobBatchDispatcher* dispatcher = nullptr);
// Waits for the jobs, prepares the entries they left to the main thread and
// frees the context. True when the node count differs from the queue's
// previous prepared count; false for a null context.
bool EndRenderQueueExtraction(RenderNodeQueuePrepareContext* context);
bool ExtractRenderNodeQueue(const CullResults& results, uint32_t flags, RenderNodeQueue& queue);

// The job-side stand-in for types without a main-thread callback: queues the
// entry at `index` and the following ones of the same type.
void PrepareRenderNodesQueueToMainThread(RenderNodeQueuePrepareThreadContext& thread);
// The main-thread path of such types: each renderer adds its own node.
void PrepareRenderNodesOnMainThreadDeprecated(RenderNodeQueuePrepareThreadContext& thread);

namespace RenderNodeQueueInternal
{
// The combine step: moves nodes from the end of the last non-empty blocks
// into the gaps behind earlier blocks; returns the dense count.
int CopyNodesIntoJobGaps(RenderNode* nodes, const RenderNodeQueuePrepareContext::BlockRange* blocks,
                         const int* writtenCounts, int blockCount);
}
