#include "Runtime/Camera/CanvasBatchIntermediateRenderer.h"

#include "Runtime/Allocator/MemoryPool.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/IntermediateRendererManager.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Misc/PlayerGfxDevice.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace
{
constexpr const char* kClipKeyword = "VORLA_UI_CLIP_RECT";

RegisterRuntimeInitializeAndCleanup s_PoolRegistration(&CanvasBatchIntermediateRenderer::StaticInitialize,
                                                       &CanvasBatchIntermediateRenderer::StaticDestroy, -1);
} // namespace

void AssetUsers::Add(AssetUser* user)
{
    if (!Contains(user))
        m_Users.insert(m_Users.begin(), user);
}

void AssetUsers::Remove(AssetUser* user)
{
    auto found = std::find(m_Users.begin(), m_Users.end(), user);
    if (found != m_Users.end())
        m_Users.erase(found);
}

bool AssetUsers::Contains(const AssetUser* user) const
{
    return std::find(m_Users.begin(), m_Users.end(), user) != m_Users.end();
}

void AssetUsers::NotifyAndClear(int notification)
{
    // A user may leave the list while it is told; walk a copy.
    dynamic_array<AssetUser*> users(m_Users);
    for (AssetUser* user : users)
    {
        if (notification == 0)
            user->OnAssetDeleted();
        else
            user->OnAssetBoundsChanged();
    }
    if (notification == 0)
        m_Users.clear();
}

UI::CanvasBuffers::~CanvasBuffers()
{
    if (IsGfxDevice())
    {
        GfxDevice& device = GetGfxDevice();
        if (vertexBuffer != nullptr)
            device.DeleteBuffer(vertexBuffer);
        if (indexBuffer != nullptr)
            device.DeleteBuffer(indexBuffer);
    }
    vertexBuffer = indexBuffer = nullptr;
}

void UI::CanvasBuffers::Release()
{
    if (--refCount != 0)
        return;
    const MemLabelId label = memLabel;
    CanvasBuffers* self = this;
    VORLA_DELETE(self, label);
}

MemoryPool* CanvasBatchIntermediateRenderer::s_PoolAllocator = nullptr;

void CanvasBatchIntermediateRenderer::StaticInitialize(void*)
{
    s_PoolAllocator = VORLA_NEW(MemoryPool, kMemPoolAlloc)(kMemPoolAlloc, true, "CanvasBatchIntermediateRenderer",
                                                           int(sizeof(CanvasBatchIntermediateRenderer)), s_PoolSize, 16);
}

void CanvasBatchIntermediateRenderer::StaticDestroy(void*)
{
    if (s_PoolAllocator != nullptr)
        VORLA_DELETE(s_PoolAllocator, kMemPoolAlloc);
}

CanvasBatchIntermediateRenderer* CanvasBatchIntermediateRenderer::Create()
{
    void* block = s_PoolAllocator != nullptr ? s_PoolAllocator->Allocate() : nullptr;
    const bool fromPool = block != nullptr;
    if (block == nullptr)
        block = VORLA_MALLOC_ALIGNED(kMemRenderer, sizeof(CanvasBatchIntermediateRenderer), 16);
    CanvasBatchIntermediateRenderer* renderer = new (block) CanvasBatchIntermediateRenderer();
    renderer->m_FromPool = fromPool;
    return renderer;
}

void CanvasBatchIntermediateRenderer::Destroy()
{
    const bool fromPool = m_FromPool;
    this->~CanvasBatchIntermediateRenderer();
    if (fromPool && s_PoolAllocator != nullptr)
        s_PoolAllocator->Deallocate(this);
    else
        VORLA_FREE(kMemRenderer, this);
}

CanvasBatchIntermediateRenderer::CanvasBatchIntermediateRenderer() : IntermediateRenderer(kRendererIntermediate)
{
}

CanvasBatchIntermediateRenderer::~CanvasBatchIntermediateRenderer()
{
    CleanupSubBatchProperties();
    if (m_Users != nullptr)
        m_Users->Remove(this);
    m_Users = nullptr;
}

void CanvasBatchIntermediateRenderer::Initialize(AssetUsers* canvasUsers, UI::CanvasBuffers* buffers,
                                                 VertexDeclaration* declaration, uint32_t stride,
                                                 const Matrix4x4f& matrix, uint16_t sortOrder, const AABB& localBounds,
                                                 PPtr<Material> material, int layer, ShadowCastingMode shadowCasting,
                                                 bool receiveShadows, bool requiresClipping)
{
    if (canvasUsers != nullptr)
    {
        if (m_Users != nullptr)
            m_Users->Remove(this);
        m_Users = canvasUsers;
        m_Users->Add(this);
    }
    m_SortOrder = sortOrder;
    m_RequiresClipping = requiresClipping ? 1 : 0;
    m_CanvasBuffers = buffers;
    if (buffers != nullptr)
        buffers->AddRef();
    m_VertexDeclaration = declaration;
    m_Stride = stride;
    IntermediateRenderer::Initialize(matrix, localBounds, material, layer, kDefaultSceneMask, shadowCasting,
                                     receiveShadows);
}

void CanvasBatchIntermediateRenderer::AddSubBatch(const DrawBuffersRange& range, const ShaderPropertySheet* sheet)
{
    ShaderPropertySheet* held = const_cast<ShaderPropertySheet*>(sheet);
    if (held != nullptr)
        held->Retain();
    m_SubBatches.push_back({range, held});
}

int CanvasBatchIntermediateRenderer::AddAsRenderNode(RenderNodeQueue& queue, const DeprecatedSourceData& source)
{
    if (m_SubBatches.empty())
        return -1;
    // One material serves clipped and unclipped batches: the node's material
    // data captures the keyword as this batch needs it.
    Material* material = PPtrToObjectDontLoadNoThreadCheck(m_Material);
    bool wasEnabled = false;
    if (material != nullptr)
    {
        wasEnabled = material->IsKeywordEnabled(kClipKeyword);
        if (wasEnabled && !m_RequiresClipping)
            material->DisableKeyword(kClipKeyword);
        else if (!wasEnabled && m_RequiresClipping)
            material->EnableKeyword(kClipKeyword);
    }
    const int index = FlattenToRenderQueue(queue, source);
    if (material != nullptr)
    {
        if (wasEnabled && !m_RequiresClipping)
            material->EnableKeyword(kClipKeyword);
        else if (!wasEnabled && m_RequiresClipping)
            material->DisableKeyword(kClipKeyword);
    }

    RenderNode& node = queue.GetNode(index);
    NodeData* data = static_cast<NodeData*>(source.ReserveAdditionalData(sizeof(NodeData)));
    node.rendererData = data;
    node.canvasSortOrder = m_SortOrder;
    InternalSubBatch* copy =
        static_cast<InternalSubBatch*>(source.ReserveAdditionalData(sizeof(InternalSubBatch) * m_SubBatches.size()));
    node.executeCallback = &CanvasBatchIntermediateRenderer_Render;
    node.cleanupCallback = &CanvasBatchIntermediateRenderer_Cleanup;
    data->vertexBuffer = m_CanvasBuffers != nullptr ? m_CanvasBuffers->vertexBuffer : nullptr;
    data->indexBuffer = m_CanvasBuffers != nullptr ? m_CanvasBuffers->indexBuffer : nullptr;
    data->vertexDeclaration = m_VertexDeclaration;
    data->stride = m_Stride;
    data->subBatchCount = uint32_t(m_SubBatches.size());
    data->subBatches = copy;
    for (size_t i = 0; i < m_SubBatches.size(); ++i)
    {
        copy[i] = m_SubBatches[i];
        if (copy[i].sheet != nullptr)
            copy[i].sheet->Retain();
    }
    return index;
}

void CanvasBatchIntermediateRenderer::CleanupSubBatchProperties()
{
    for (InternalSubBatch& batch : m_SubBatches)
    {
        if (batch.sheet != nullptr)
            batch.sheet->Release();
        batch.sheet = nullptr;
    }
    if (m_CanvasBuffers != nullptr)
        m_CanvasBuffers->Release();
    m_CanvasBuffers = nullptr;
}

void CanvasBatchIntermediateRenderer::OnAssetDeleted()
{
    CleanupSubBatchProperties();
    dynamic_array<InternalSubBatch> none(kMemDynamicArray);
    m_SubBatches.swap(none);
    // The canvas empties its list after telling every user.
    m_Users = nullptr;
}

void CanvasBatchIntermediateRenderer_Render(const RenderNodeQueue& queue, int nodeIndex, ShaderChannelMask channels,
                                            int)
{
    const RenderNode& node = queue.GetNode(nodeIndex);
    const CanvasBatchIntermediateRenderer::NodeData& data =
        *static_cast<const CanvasBatchIntermediateRenderer::NodeData*>(node.rendererData);
    const VertexStreamSource stream{data.vertexBuffer, data.stride};
    if (data.subBatchCount == 0)
        return;
    GfxDevice& device = GetGfxDevice();
    for (uint32_t i = 0; i < data.subBatchCount; ++i)
    {
        const CanvasBatchIntermediateRenderer::InternalSubBatch& batch = data.subBatches[i];
        if (batch.sheet != nullptr)
            device.SetShaderPropertiesCopied(*batch.sheet);
        device.DrawBuffers(data.indexBuffer, 2, &stream, 1, &batch.range, 1, data.vertexDeclaration, channels);
    }
}

void CanvasBatchIntermediateRenderer_Cleanup(RenderNodeQueue& queue, int nodeIndex)
{
    RenderNode& node = queue.GetNode(nodeIndex);
    CanvasBatchIntermediateRenderer::NodeData* data =
        static_cast<CanvasBatchIntermediateRenderer::NodeData*>(node.rendererData);
    if (data == nullptr)
        return;
    for (uint32_t i = 0; i < data->subBatchCount; ++i)
    {
        if (data->subBatches[i].sheet != nullptr)
            data->subBatches[i].sheet->Release();
        data->subBatches[i].sheet = nullptr;
    }
}

CanvasBatchIntermediateRenderer* AddCanvasIntermediateRenderer(AssetUsers* canvasUsers, UI::CanvasBuffers* buffers,
                                                               VertexDeclaration* declaration, uint32_t stride,
                                                               const Matrix4x4f& matrix, uint16_t sortOrder,
                                                               const AABB& localBounds, PPtr<Material> material,
                                                               int layer, ShadowCastingMode shadowCasting,
                                                               bool receiveShadows, Camera* camera,
                                                               bool requiresClipping)
{
    CanvasBatchIntermediateRenderer* renderer = CanvasBatchIntermediateRenderer::Create();
    renderer->Initialize(canvasUsers, buffers, declaration, stride, matrix, sortOrder, localBounds, material, layer,
                         shadowCasting, receiveShadows, requiresClipping);
    if (camera != nullptr)
        GetIntermediateRendererManager().GetIntermediateRenderers(camera->GetInstanceID()).Add(renderer);
    else
        GetRendererScene().GetIntermediateRenderers().Add(renderer);
    return renderer;
}
