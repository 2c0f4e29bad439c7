#pragma once
// Draws the mesh of its game object's mesh filter with the renderer's
// materials, one sub-mesh per material slot. It caches the resolved mesh,
// follows the mesh's change messages, keeps its local bounds and turns itself
// into render nodes. Main thread, apart from the bounds and node jobs.

#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Graphics/RendererUpdateManager.h"

class Mesh;
class SharedMeshData;
struct SharedMeshRenderingData;
struct MeshBuffers;
struct DrawBuffersRange;
struct RenderNodeQueuePrepareThreadContext;
struct GfxBuffer;

// A render node's references to a mesh's shared CPU and GPU data, carved
// from the node queue's pages; released by the node's clean-up callback.
struct MeshRenderingData
{
    SharedMeshData* sharedMeshData;
    SharedMeshData* additionalSharedMeshData;
    SharedMeshRenderingData* renderingData;
    SharedMeshRenderingData* additionalRenderingData;
    int32_t value;
    GfxBuffer* overrideVertexBuffer;
    GfxBuffer* extraVertexBuffer;

    void Init(Mesh* mesh, Mesh* additional, int value, GfxBuffer* overrideBuffer, GfxBuffer* extraBuffer);
    void Release();
    // False (buffers cleared) when the mesh has no vertex format or no vertices.
    bool ExtractMeshBuffers(ShaderChannelMask channels, MeshBuffers& buffers, bool streamsOnly, bool extraStream) const;
    bool ExtractMeshBuffersAndDrawRange(ShaderChannelMask channels, int subMeshIndex, MeshBuffers& buffers,
                                        DrawBuffersRange& range, bool streamsOnly) const;
};

class MeshRenderer : public Renderer
{
    VORLA_DECLARE_OBJECT(MeshRenderer, Renderer)
    VORLA_DECLARE_SERIALIZE_OBJECT(MeshRenderer)
public:
    static void InitializeClass();

    void MainThreadCleanup() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Deactivate(DeactivateOperation operation) override;
    int AddAsRenderNode(RenderNodeQueue& queue, const DeprecatedSourceData& source) override;
    int GetStaticBatchIndex() const override;

    void SetSharedMesh(PPtr<Mesh> mesh);
    PPtr<Mesh> GetSharedMesh() const { return m_Mesh; }
    void SetAdditionalVertexStreams(PPtr<Mesh> mesh);
    Mesh* GetCachedMesh() const { return m_CachedMesh; }
    Mesh* GetCachedAdditionalVertexStreams() const { return m_CachedAdditionalVertexStreams; }
    void UpdateCachedMesh();
    void UpdateLocalAABB();
    bool GetBatchingFlagOverride() const { return m_BatchingFlagOverride; }

    static void CalculateLocalAABB(AABB& out, const MeshRenderer& renderer, const Mesh& mesh);

private:
    static void OnDidModifyBounds(void* receiver, int messageID, MessageData& data);
    static void OnDidDeleteMesh(void* receiver, int messageID, MessageData& data);
    static void OnDidModifyMesh(void* receiver, int messageID, MessageData& data);
    void UnlinkMeshUsers();

    Mesh* m_CachedMesh = nullptr;
    Mesh* m_CachedAdditionalVertexStreams = nullptr;
    bool m_BatchingFlagOverride = false;
    PPtr<Mesh> m_Mesh;
    PPtr<Mesh> m_AdditionalVertexStreams;
};

void RegisterClass_MeshRenderer();

// Render-node extraction of type 1: the first on the main thread, the second
// in extraction jobs.
template<bool kFromJob>
void PrepareMeshRenderNodes(RenderNodeQueuePrepareThreadContext& thread);
void MeshRendererTransformChangedJob(void* data, unsigned startIndex, const TransformAccessReadOnly* transforms,
                                     const uint64_t* changedMasks, unsigned count);
