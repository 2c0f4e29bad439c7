#include "Runtime/Camera/RenderNodeQueue.h"

#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

#include <cstring>

namespace
{
RenderNodeCallbacks gRenderNodeCallbacks[kRenderNodeCallbackTypeCount];
const RenderNodeCallbacks kNoCallbacks = {};
}

void* AllocateFromPages(PerThreadPageAllocator& allocator, size_t size, size_t granule)
{
    size = (size + granule - 1) & ~(granule - 1);
    size_t offset = (size_t(allocator.m_Used) + granule - 1) & ~(granule - 1);
    if (allocator.m_Page == nullptr || offset + size > allocator.m_PageSize)
    {
        const size_t pageSize = size > PerThreadPageAllocator::kFirstPageSize ? size : PerThreadPageAllocator::kFirstPageSize;
        allocator.AcquireNewPage(uint32_t(pageSize));
        if (allocator.m_Page == nullptr)
            return nullptr;
        offset = 0;
    }
    allocator.m_Used = uint32_t(offset + size);
    return allocator.m_Page + offset;
}

void* DeprecatedSourceData::ReserveAdditionalData(size_t size) const
{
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
    m_DependentJobs.push_back(fence);
}

void RenderNodeQueue::SyncDependentJobs() const
{
    for (JobFence& fence : m_DependentJobs)
        CompleteFenceInternal(fence);
    m_DependentJobs.clear();
}

void ReleaseRenderNodeReferences(RenderNode& node)
{
    if (node.customProperties != nullptr)
    {
        node.customProperties->Release();
        node.customProperties = nullptr;
    }
    for (int i = 0; i < node.materialCount; ++i)
    {
        if (node.materials[i].sharedMaterialData != nullptr)
            node.materials[i].sharedMaterialData->Release();
        node.materials[i].sharedMaterialData = nullptr;
    }
    node.materialCount = 0;
    node.materials = nullptr;
}

void RenderNodeQueue::Cleanup()
{
    SyncDependentJobs();
    for (int i = 0; i < int(m_Nodes.size()); ++i)
    {
        RenderNode& node = m_Nodes[i];
        if (node.cleanupCallback != nullptr)
            node.cleanupCallback(*this, i);
        ReleaseRenderNodeReferences(node);
    }
    m_Nodes.clear();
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
    gRenderNodeCallbacks[rendererType] = {createContext, destroyContext, mainThreadCallback, jobCallback};
}

const RenderNodeCallbacks& GetRenderNodeCallbacks(int rendererType)
{
    if (rendererType < 0 || rendererType >= kRenderNodeCallbackTypeCount)
        return kNoCallbacks;
    return gRenderNodeCallbacks[rendererType];
}

void QueuePrepareNodeToMainThread(RenderNodeQueuePrepareThreadContext& thread)
{
    thread.mainThreadNodes.push_back({thread.listIndex, thread.index});
}
