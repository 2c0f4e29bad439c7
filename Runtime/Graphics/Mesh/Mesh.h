#pragma once
// The geometry asset: vertex channels, one index buffer shared by all
// sub-meshes, bounds, skin and blend shapes. The CPU data is shared by
// reference count and copied before every change while another holder keeps
// a reference (copy on write); the GPU buffers live in a shared record that
// CreateMesh fills with what changed since the last upload. Editing and
// uploads run on the main thread.

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Core/ConstantString.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Graphics/Mesh/MeshBuffers.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Graphics/Mesh/SharedMeshRenderingData.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Serialize/SerializeObject.h"

#include <vector>

struct MessageIdentifier;

struct BlendShapeVertex
{
    Vector3f vertex;
    Vector3f normal;
    Vector3f tangent;
    uint32_t index;
    DECLARE_SERIALIZE_OPTIMIZE_TRANSFER(BlendShapeVertex)
};

// One frame: a range of the blend-shape vertices.
struct BlendShape
{
    uint32_t firstVertex;
    uint32_t vertexCount;
    bool hasNormals;
    bool hasTangents;
    static const char* GetTypeString() { return "MeshBlendShape"; }
    static constexpr bool AllowTransferOptimization() { return false; }
    static constexpr bool MightContainPPtr() { return false; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct BlendShapeChannel
{
    ConstantString name;
    uint32_t nameHash;
    int32_t frameIndex;
    int32_t frameCount;
    static const char* GetTypeString() { return "MeshBlendShapeChannel"; }
    static constexpr bool AllowTransferOptimization() { return false; }
    static constexpr bool MightContainPPtr() { return false; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct BlendShapeData
{
    dynamic_array<BlendShapeVertex> vertices;
    dynamic_array<BlendShape> shapes;
    std::vector<BlendShapeChannel> channels;
    dynamic_array<float> fullWeights;
    DECLARE_SERIALIZE(BlendShapeData)
};

// Draw-time users told of the mesh's deletion and bound changes.
class AssetUser
{
public:
    virtual ~AssetUser() {}
    virtual void OnAssetDeleted() = 0;
    virtual void OnAssetBoundsChanged() = 0;
};

// The mesh's cooked physics meshes, made and released through the physics
// module (IPhysics). Without a physics module nothing is cooked and stored
// cooked data is dropped. Cooked meshes are not re-cooked when the vertices
// change; only the dirty flag is set.
struct CollisionMeshData
{
    void* convexMesh = nullptr;
    void* triangleMesh = nullptr;
    bool changed = false;

    CollisionMeshData() = default;
    CollisionMeshData(const CollisionMeshData&) = delete;
    CollisionMeshData& operator=(const CollisionMeshData&) = delete;
    ~CollisionMeshData() { Cleanup(); }

    void AwakeFromLoad() {}
    // Cooks what the mesh's usage flags ask for and does not hold yet; any thread.
    void AwakeFromLoadThreaded(class Mesh& mesh);
    // Kit meshes from stored cooked streams (convex, then triangle); an empty
    // array keeps what is there, a stream the kit refuses gives none.
    void ReadBaked(const dynamic_array<uint8_t>& convex, const dynamic_array<uint8_t>& triangles);
    void Cleanup();
    void VertexDataHasChanged();
};

// What the mesh cooks for physics when it wakes up after loading.
enum MeshUsageFlags
{
    kMeshUsageCookConvexMesh = 2,
    kMeshUsageCookTriangleMesh = 4,
};

enum SetIndicesFlags
{
    kSetIndices16Bit = 1,
    kSetIndicesCalculateBounds = 4,
    kSetIndicesReserveOnly = 8,
    kSetIndicesFirstSubMeshTakesAll = 0x10,
    kSetIndicesDontRecalculateBounds = 0x20,
    kSetIndicesDontCheckRange = 0x40,
};

enum AppendTrianglesResult
{
    kAppendTrianglesSubMeshOutOfRange = 1,
    kAppendTrianglesLinesOrPoints = 4,
    kAppendTrianglesOk = 8,
};

// The channel arrays a rebuilt mesh takes at once (null: not set), each of
// the same count.
struct MeshVertexArrays
{
    const Vector3f* positions = nullptr;
    const Vector3f* normals = nullptr;
    const ColorRGBA32* colors = nullptr;
    const float* uvs[4] = {};
    int uvDimensions[4] = { 2, 2, 2, 2 };
    const Vector4f* tangents = nullptr;
    // The caller recalculates the bounds next, before anything reads them:
    // the one pass leaves out its own recalculation on a count change.
    bool boundsFollow = false;
};

// Whole vertices a caller holds as records in the mesh's own layout: write
// fills count vertices of stride bytes at out, each channel at its offset
// (by shader channel) in the format its setter makes.
struct MeshVertexRecords
{
    void (*write)(uint8_t* out, size_t count, const void* context) = nullptr;
    const void* context = nullptr;
    uint32_t stride = 0;
    uint8_t offsets[kShaderChannelCount] = {};
};

class Mesh : public NamedObject
{
    VORLA_DECLARE_OBJECT(Mesh, NamedObject)
    VORLA_DECLARE_SERIALIZE_OBJECT(Mesh)
public:
    enum StateBits
    {
        kVerticesDirty = 1,
        kIndicesDirty = 2,
        kDynamic = 4,
        kInternalMesh = 8,
    };

    void MainThreadCleanup() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void AwakeFromLoadThreaded() override;
    bool ShouldIgnoreInGarbageDependencyTracking() override { return true; }

    // Copy on write.
    void UnshareMeshData();
    // Copy on write before the caller rewrites every byte of the channels
    // given, at the present count: while others hold the data, the copy may
    // keep those channels' bytes from the buffer it reuses instead of
    // copying them, so they must be written before anything reads them.
    void UnshareMeshDataReplacing(ShaderChannelMask replaced);
    // One more reference; release with SharedMeshData::Release.
    SharedMeshData* AcquireSharedMeshData();
    SharedMeshRenderingData* AcquireSharedMeshRenderingData();
    const SharedMeshData& GetSharedMeshData() const { return *m_SharedData; }
    // The caller may write anything: what the spare is known to share goes.
    SharedMeshData& GetWritableSharedMeshData()
    {
        m_SpareSameChannels = 0;
        return *m_SharedData;
    }
    const SharedMeshRenderingData& GetRenderingData() const { return *m_RenderData; }

    // Queries.
    uint32_t GetVertexCount() const { return m_SharedData->m_VertexData.GetVertexCount(); }
    const VertexData& GetVertexData() const { return m_SharedData->m_VertexData; }
    ShaderChannelMask GetAvailableChannels() const { return m_SharedData->m_VertexData.GetChannelMask(); }
    uint32_t GetSubMeshCount() const { return uint32_t(m_SharedData->m_SubMeshes.size()); }
    const SubMesh& GetSubMesh(uint32_t index) const { return m_SharedData->m_SubMeshes[index]; }
    bool CanAccessFromScript() const { return m_IsReadable; }
    bool IsReadable() const { return m_IsReadable; }
    void SetIsReadable(bool readable) { m_IsReadable = readable; }
    uint32_t GetStateBits() const { return m_StateBits; }
    const AABB& GetLocalAABB() const { return m_LocalAABB; }
    uint32_t GetMeshID() const { return m_MeshID; }
    uint8_t GetMeshCompression() const { return m_MeshCompression; }
    void SetMeshCompression(uint8_t level) { m_MeshCompression = level; }
    BlendShapeData& GetBlendShapeData() { return m_Shapes; }
    const dynamic_array<BoneWeights4, 16>& GetSkin() const { return m_SharedData->m_Skin; }
    dynamic_array<Matrix4x4f, 16>& GetBindposes() { return m_SharedData->m_Bindposes; }
    void SetInternalMesh() { m_StateBits |= kInternalMesh; }
    // Bits of MeshUsageFlags.
    int32_t GetMeshUsageFlags() const { return m_MeshUsageFlags; }
    void SetMeshUsageFlags(int32_t flags) { m_MeshUsageFlags = flags; }
    CollisionMeshData& GetCollisionMeshData() { return m_CollisionMesh; }

    template<class T>
    StrideIterator<T> GetChannelBegin(int channel, uint8_t format, uint8_t dimension) const;
    template<class T>
    StrideIterator<T> GetChannelEnd(int channel, uint8_t format, uint8_t dimension) const;

    // Vertex layout.
    void ResizeVertices(uint32_t count, ShaderChannelMask channels);
    void ResizeVertices(uint32_t count, ShaderChannelMask channels, ShaderChannelMask formatChanges,
                        const VertexChannelsLayout& layout, const VertexStreamsLayout& streams);
    VertexStreamsLayout CalculateStreamsLayout() const;
    void CreateDefaultFormatChannel(int channel);
    void CreateCustomFormatChannel(int channel, uint8_t format, uint8_t dimension);
    void RemoveChannel(int channel);
    void SetChannelsDirty(ShaderChannelMask channels, bool indices);

    // Setters; failures log and change nothing.
    void SetVertices(const Vector3f* data, size_t count);
    void SetNormals(const Vector3f* data, size_t count);
    void SetTangents(const Vector4f* data, size_t count);
    void SetColors(const ColorRGBA32* data, size_t count);
    void SetColors(const ColorRGBAf* data, size_t count);
    void SetUv(int uvIndex, const float* data, int dimension, size_t count);
    // What SetVertices and then SetColors, SetUv 0 to 3, SetNormals and
    // SetTangents leave for the arrays given, the vertices written in one
    // pass where nothing could tell the difference (no users, one stream, a
    // cleared mesh or an unchanged count); the setters one by one otherwise.
    void SetVertexArrays(const MeshVertexArrays& arrays, size_t count);
    // SetVertexArrays for arrays of all eight channels (uvs of two floats)
    // that hold the records' vertices: where the one pass leaves the
    // records' layout, the records write the vertices whole; the arrays
    // otherwise.
    void SetVertexArrays(const MeshVertexArrays& arrays, size_t count, const MeshVertexRecords& records);
    void SetBounds(const AABB& bounds);
    void RecalculateBounds();
    void RecalculateSubmeshBounds(uint32_t subMesh);
    bool ValidateVertexCount(uint32_t count) const;
    void Clear(bool keepVertexLayout);
    void MarkDynamic();
    void ClearSkinCache();
    void SetSkin(const BoneWeights4* weights, size_t count);

    // Indices and sub-meshes.
    int GetIndexFormat() const { return m_SharedData->m_IndexFormat; }
    uint32_t GetTotalIndexCount() const { return m_SharedData->GetTotalIndexCount(); }
    bool SetIndices(const uint32_t* indices, uint32_t count, uint32_t subMesh, GfxPrimitiveType topology,
                    bool calculateBounds = true, int baseVertex = 0);
    bool SetIndicesComplex(const void* indices, uint32_t count, uint32_t subMesh, GfxPrimitiveType topology,
                           uint32_t flags, int baseVertex);
    // The raw edit of one sub-mesh's run (no range check); a null array with
    // a count unless reserving, or a missing sub-mesh, is logged and refused.
    void SetIndexData(uint32_t subMesh, uint32_t count, const void* indices, GfxPrimitiveType topology,
                      uint32_t flags);
    void SetSubMeshCount(uint32_t count, bool recalculateBounds);
    void UpdateSubMeshVertexRange(uint32_t subMesh);
    void GetIndices(dynamic_array<uint32_t>& out, uint32_t subMesh, bool applyBaseVertex) const;
    void GetTriangles(dynamic_array<uint32_t>& out) const;
    void AppendTriangles(dynamic_array<uint32_t>& out, uint32_t subMesh, bool applyBaseVertex) const;
    static int AppendTriangles(dynamic_array<uint32_t>& out, uint32_t subMesh, const dynamic_array<SubMesh>& subMeshes,
                               const SharedMeshData& data, bool applyBaseVertex);
    void ByteSwapIndices();

    // Upload and draw buffers.
    void CreateMesh();
    // How many times a mesh's data went to the device since start: a frame
    // that changed no mesh adds none.
    static uint64_t GetUploadCount();
    void UploadMeshData(bool markNoLongerReadable);
    void UpdateVertexFormat();
    void UnshareMeshRenderingData();
    void InvalidateGpuSkinSourceBuffers();
    void UnloadFromGfxDevice();
    bool GetMeshBuffers(MeshBuffers& out, ShaderChannelMask wanted, const Mesh* additional = nullptr,
                        bool appendOnly = false);
    DrawBuffersRange GetSubMeshDrawBuffersRange(uint32_t subMesh, bool tessellationActive) const;
    void CopyTransformed(const Mesh& source, const Matrix4x4f& matrix);
    void ExtractVertexArray(Vector3f* out) const;
    void ExtractColorArray(ColorRGBA32* out) const;
    void ExtractColorArray(ColorRGBAf* out) const;
    void ExtractUvArray(int uvIndex, float* out, int dimension) const;

    // Users.
    void AddObjectUser(Object* user);
    void RemoveObjectUser(Object* user);
    void AddAssetUser(AssetUser* user);
    void RemoveAssetUser(AssetUser* user);
    void NotifyObjectUsers(const MessageIdentifier& message);

private:
    friend class CompressedMesh;
    void NotifyBoundsChanged();
    void RecalculateSubmeshBoundsInternal(uint32_t subMesh);
    // Whether the sub-mesh's indices list every vertex of the mesh as quads
    // in order (v, v+1, v+2, v+2, v+3, v for each fourth v), base vertex 0.
    bool SubMeshListsVerticesAsQuads(uint32_t subMesh) const;
    void ReleaseSharedData();

    // The copy this mesh writes to once others hold its data: the spare they
    // let go of, or a new one; without contents it takes only the vertex
    // layout and bind poses (what a clear keeps). changed names the channels
    // whose vertex bytes the caller may write next (all for any other edit);
    // replaced those it rewrites whole, whose bytes need not be copied.
    // Inline: every setter passes here, mostly with the data its own.
    void Unshare(bool contents, ShaderChannelMask changed = kAllChannels, ShaderChannelMask replaced = 0)
    {
        const ShaderChannelMask same = m_SpareSameChannels;
        m_SpareSameChannels = same & ~changed;
        if (m_SharedData->GetRefCount() != 1)
            CopyBeforeWrite(contents, changed, replaced, same);
    }
    // Unshare's copy; same is what the spare shared before this edit.
    void CopyBeforeWrite(bool contents, ShaderChannelMask changed, ShaderChannelMask replaced, ShaderChannelMask same);
    // Takes back the spare vertices for arrays that write all of them.
    bool TakeSpareVertices(const MeshVertexArrays& arrays, size_t count);
    void SetVertexArraysWith(const MeshVertexArrays& arrays, size_t count, const MeshVertexRecords* records);
    // Narrows wide indices into m_SpareIndices with their range where they
    // would make up the whole 16-bit buffer; false where they would not.
    bool NarrowIntoSpareIndices(const uint32_t* indices, uint32_t count, uint32_t subMesh, uint32_t& lowest,
                                uint32_t& largest);

    SharedMeshData* m_SharedData;
    // The data this mesh last copied away from while others held it (a canvas
    // renderer between rebuilds): once they let go, the next copy reuses it.
    SharedMeshData* m_SpareData = nullptr;
    // The channels whose vertex bytes the spare holds as the data does, in
    // the same layout: the edits since the spare was let go wrote none of
    // them. A copy into the spare skips them.
    ShaderChannelMask m_SpareSameChannels = 0;
    static constexpr ShaderChannelMask kAllChannels = (1u << kShaderChannelCount) - 1;
    // The vertices of the spare a clear emptied: a rebuild that writes every
    // byte of the same count and layout takes them back instead of a new
    // zeroed buffer.
    VertexData m_SpareVertices;
    // The index buffer a rebuild's indices last replaced: the next one
    // narrows into it, checked, and swaps it in.
    dynamic_array<uint8_t> m_SpareIndices;
    SharedMeshRenderingData* m_RenderData;
    uint8_t m_MeshCompression;
    bool m_IsReadable;
    bool m_KeepVertices;
    bool m_KeepIndices;
    uint32_t m_StateBits;
    AABB m_LocalAABB;
    BlendShapeData m_Shapes;
    dynamic_array<uint32_t> m_BoneNameHashes;
    dynamic_array<MinMaxAABB> m_CachedBonesAABB;
    uint32_t m_RootBoneNameHash;
    int32_t m_CachedMaxBoneIndex;
    GfxBuffer* m_GpuSkinSourceBuffers[3];
    CollisionMeshData m_CollisionMesh;
    int32_t m_MeshUsageFlags;
    uint32_t m_MeshID;
    dynamic_array<Object*> m_ObjectUsers;
    dynamic_array<AssetUser*> m_AssetUsers;
};

void RegisterClass_Mesh();

// The channel names used in messages: "vertices", "normals", ... "tangents".
extern const char* const kMeshComponentNamePluralForError[kShaderChannelCount];

template<class T>
StrideIterator<T> Mesh::GetChannelBegin(int channel, uint8_t format, uint8_t dimension) const
{
    const VertexData& data = m_SharedData->m_VertexData;
    const ChannelInfo& info = data.GetChannel(channel);
    if (info.format != format || info.dimension < dimension || info.dimension == 0)
        return StrideIterator<T>();
    return data.MakeStrideIterator<T>(channel, 0);
}

template<class T>
StrideIterator<T> Mesh::GetChannelEnd(int channel, uint8_t format, uint8_t dimension) const
{
    const VertexData& data = m_SharedData->m_VertexData;
    const ChannelInfo& info = data.GetChannel(channel);
    if (info.format != format || info.dimension < dimension || info.dimension == 0)
        return StrideIterator<T>();
    return data.MakeStrideIterator<T>(channel, data.GetVertexCount());
}
