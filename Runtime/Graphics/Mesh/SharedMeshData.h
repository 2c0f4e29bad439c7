#pragma once
// The CPU data of a mesh, shared by reference count between the mesh and
// the snapshots others hold (renderers, the canvas, the device during an
// upload). A holder that wants to change it copies it first when the count
// is above 1; the holder that drops the count to 0 frees it.

#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Graphics/Mesh/VertexData.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Serialize/SerializeTraits.h"

#include <atomic>
#include <cstdint>

// One draw range of the shared index buffer.
struct SubMesh
{
    // The triangle-list form of a strip or quad sub-mesh in the uploaded buffer.
    uint32_t triangleListFirstByte;
    uint32_t triangleListIndexCount;
    AABB localAABB;
    uint32_t firstByte;
    uint32_t indexCount;
    GfxPrimitiveType topology;
    uint32_t baseVertex;
    // The range of the raw index values, before the base vertex.
    uint32_t firstVertex;
    uint32_t vertexCount;

    SubMesh()
        : triangleListFirstByte(0), triangleListIndexCount(0), localAABB(), firstByte(0), indexCount(0),
          topology(kPrimitiveTriangles), baseVertex(0), firstVertex(0), vertexCount(0)
    {
    }

    static const char* GetTypeString() { return "SubMesh"; }
    static constexpr bool AllowTransferOptimization() { return false; }
    static constexpr bool MightContainPPtr() { return false; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct BoneWeights4
{
    float weight[4];
    int32_t boneIndex[4];

    static const char* GetTypeString() { return "BoneWeights4"; }
    static constexpr bool AllowTransferOptimization() { return true; }
    static constexpr bool MightContainPPtr() { return false; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct BoneWeights2
{
    float weight[2];
    int32_t boneIndex[2];
};

enum IndexFormat
{
    kIndexFormatUInt16 = 0,
    kIndexFormatUInt32 = 1,
};

class SharedMeshData
{
public:
    explicit SharedMeshData(MemLabelId label);
    // A copy with a count of 1.
    SharedMeshData(const SharedMeshData& other);
    SharedMeshData& operator=(const SharedMeshData&) = delete;
    // Takes other's contents into its own buffers where they fit; the count
    // and the label stay.
    void CopyFrom(const SharedMeshData& other);
    // Only other's vertex layout (no vertex bytes), bind poses and index
    // format; the rest empty.
    void CopyLayoutFrom(const SharedMeshData& other);
    // CopyFrom for a data whose vertex buffer already has other's layout
    // and the bytes wanted: everything else, the vertex bytes left alone.
    void CopyAllButVertexBytesFrom(const SharedMeshData& other);
    // What both copies take besides the vertex data.
    void CopyAllButVertexDataFrom(const SharedMeshData& other);

    void AddRef() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    // The last reference destroys and frees the data under its label.
    void Release();
    int32_t GetRefCount() const { return m_RefCount.load(std::memory_order_acquire); }
    MemLabelId GetMemLabel() const { return m_MemLabel; }

    uint32_t GetIndexStride() const { return m_IndexFormat == kIndexFormatUInt32 ? 4 : 2; }
    uint32_t GetTotalIndexCount() const { return uint32_t(m_IndexBuffer.size() / GetIndexStride()); }
    // Index i of the whole buffer, widened.
    uint32_t GetIndex(size_t i) const
    {
        if (m_IndexFormat == kIndexFormatUInt32)
            return reinterpret_cast<const uint32_t*>(m_IndexBuffer.data())[i];
        return reinterpret_cast<const uint16_t*>(m_IndexBuffer.data())[i];
    }

    MemLabelId m_MemLabel;
    std::atomic<int32_t> m_RefCount;
    VertexData m_VertexData;
    dynamic_array<uint8_t> m_IndexBuffer;
    dynamic_array<SubMesh> m_SubMeshes;
    dynamic_array<Matrix4x4f, 16> m_Bindposes;
    dynamic_array<BoneWeights4, 16> m_Skin;
    dynamic_array<BoneWeights2> m_Skin2;
    dynamic_array<int32_t> m_Skin1;
    int32_t m_IndexFormat;
};

SharedMeshData* CreateSharedMeshData(MemLabelId label);
