#pragma once
// One world- or camera-space canvas batch drawn for one frame: the canvas's
// shared vertex and index buffers, and one draw range with its property
// sheet per sub-batch. The canvas reaches its batch renderers only through
// its asset-users list, which tells them when the canvas goes away.

#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Graphics/Mesh/Mesh.h"

class Camera;
class GfxBuffer;
class MemoryPool;
class ShaderPropertySheet;
struct VertexDeclaration;

// The users an asset tells of its deletion and bound changes.
class AssetUsers
{
public:
    void Add(AssetUser* user);
    void Remove(AssetUser* user);
    bool Contains(const AssetUser* user) const;
    // Notification 0: deleted; 1: bounds changed. Deletion also empties the list.
    void NotifyAndClear(int notification);
    size_t GetCount() const { return m_Users.size(); }

private:
    dynamic_array<AssetUser*> m_Users{kMemDynamicArray};
};

namespace UI
{
class Canvas;

// A canvas's vertex and index buffer pair, shared by its batches. Only the
// main thread takes and drops references.
struct CanvasBuffers
{
    MemLabelId memLabel;
    int32_t refCount = 1;
    GfxBuffer* vertexBuffer = nullptr;
    GfxBuffer* indexBuffer = nullptr;

    explicit CanvasBuffers(MemLabelId label) : memLabel(label) {}
    // Releases the two GPU buffers.
    ~CanvasBuffers();
    void AddRef() { ++refCount; }
    // The last reference destroys and frees the buffers under their label.
    void Release();
};
} // namespace UI

class CanvasBatchIntermediateRenderer : public IntermediateRenderer, public AssetUser
{
public:
    struct InternalSubBatch
    {
        DrawBuffersRange range;
        ShaderPropertySheet* sheet; // one reference held; may be null
    };
    // What a canvas render node carries in the queue's page memory.
    struct NodeData
    {
        GfxBuffer* vertexBuffer;
        GfxBuffer* indexBuffer;
        VertexDeclaration* vertexDeclaration;
        uint32_t stride;
        uint32_t subBatchCount;
        InternalSubBatch* subBatches; // a copy; its sheets hold their own references
    };

    CanvasBatchIntermediateRenderer();
    ~CanvasBatchIntermediateRenderer() override;
    // From the pool (the heap without one); Destroy gives the block back.
    static CanvasBatchIntermediateRenderer* Create();
    void Destroy() override;

    // canvasUsers: the asset-users list of the canvas the batch comes from (may be null).
    void Initialize(AssetUsers* canvasUsers, UI::CanvasBuffers* buffers, VertexDeclaration* declaration, uint32_t stride,
                    const Matrix4x4f& matrix, uint16_t sortOrder, const AABB& localBounds, PPtr<Material> material,
                    int layer, ShadowCastingMode shadowCasting, bool receiveShadows, bool requiresClipping);
    void AddSubBatch(const DrawBuffersRange& range, const ShaderPropertySheet* sheet);
    // -1 without sub-batches: no node is written.
    int AddAsRenderNode(RenderNodeQueue& queue, const DeprecatedSourceData& source) override;
    void CleanupSubBatchProperties();
    void OnAssetDeleted() override;
    void OnAssetBoundsChanged() override {}

    const dynamic_array<InternalSubBatch>& GetSubBatches() const { return m_SubBatches; }
    UI::CanvasBuffers* GetCanvasBuffers() const { return m_CanvasBuffers; }

    static void StaticInitialize(void*);
    static void StaticDestroy(void*);
    static MemoryPool* s_PoolAllocator;
    static const int s_PoolSize = 65536;

private:
    AssetUsers* m_Users = nullptr;
    UI::CanvasBuffers* m_CanvasBuffers = nullptr;
    VertexDeclaration* m_VertexDeclaration = nullptr;
    uint32_t m_Stride = 0;
    uint16_t m_SortOrder = 0;
    uint8_t m_RequiresClipping = 0;
    bool m_FromPool = false;
    dynamic_array<InternalSubBatch> m_SubBatches{kMemDynamicArray};
};

// The draw and clean-up callbacks of a canvas render node.
void CanvasBatchIntermediateRenderer_Render(const RenderNodeQueue& queue, int nodeIndex, ShaderChannelMask channels,
                                            int subsetIndex);
void CanvasBatchIntermediateRenderer_Cleanup(RenderNodeQueue& queue, int nodeIndex);

// A canvas batch for this frame: in the camera's list, or the scene's without a camera.
CanvasBatchIntermediateRenderer* AddCanvasIntermediateRenderer(AssetUsers* canvasUsers, UI::CanvasBuffers* buffers,
                                                               VertexDeclaration* declaration, uint32_t stride,
                                                               const Matrix4x4f& matrix, uint16_t sortOrder,
                                                               const AABB& localBounds, PPtr<Material> material,
                                                               int layer, ShadowCastingMode shadowCasting,
                                                               bool receiveShadows, Camera* camera,
                                                               bool requiresClipping);
