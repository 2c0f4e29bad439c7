// The shared index buffer of a mesh's sub-meshes: writing one sub-mesh's
// indices (the later runs move), the sub-mesh table, vertex ranges and
// reading indices back raw or as triangle lists.
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshUtility.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Word.h"

#include <algorithm>
#include <cstring>

namespace
{
template<class T>
uint32_t LargestIndex(const T* indices, size_t count)
{
    T largest = 0;
    for (size_t i = 0; i < count; ++i)
        largest = indices[i] > largest ? indices[i] : largest;
    return largest;
}

template<class T>
void IndexRange(const T* indices, size_t count, uint32_t& lo, uint32_t& hi)
{
    T low = T(~T(0)), high = 0;
    for (size_t i = 0; i < count; ++i)
    {
        low = indices[i] < low ? indices[i] : low;
        high = indices[i] > high ? indices[i] : high;
    }
    lo = low;
    hi = high;
}

} // namespace

void Mesh::SetIndexData(uint32_t subMesh, uint32_t count, const void* indices, GfxPrimitiveType topology,
                        uint32_t flags)
{
    UnshareMeshData();
    SharedMeshData& data = *m_SharedData;
    SubMesh& sub = data.m_SubMeshes[subMesh];
    const uint32_t stride = data.GetIndexStride();
    const int64_t difference = int64_t(stride) * count - int64_t(stride) * sub.indexCount;
    dynamic_array<uint8_t>& buffer = data.m_IndexBuffer;
    const size_t oldEnd = std::min<size_t>(size_t(sub.firstByte) + size_t(stride) * sub.indexCount, buffer.size());
    if (difference > 0)
    {
        const size_t tail = buffer.size() - oldEnd;
        buffer.resize_uninitialized(buffer.size() + size_t(difference));
        memmove(buffer.data() + oldEnd + difference, buffer.data() + oldEnd, tail);
        memset(buffer.data() + oldEnd, 0, size_t(difference));
    }
    else if (difference < 0)
    {
        const size_t removed = std::min<size_t>(size_t(-difference), buffer.size() - std::min<size_t>(sub.firstByte, buffer.size()));
        const size_t start = std::min<size_t>(sub.firstByte, buffer.size());
        memmove(buffer.data() + start, buffer.data() + start + removed, buffer.size() - start - removed);
        buffer.resize_uninitialized(buffer.size() - removed);
    }
    sub.indexCount = count;
    sub.topology = topology;
    for (size_t s = subMesh + 1; s < data.m_SubMeshes.size(); ++s)
        data.m_SubMeshes[s].firstByte = data.m_SubMeshes[s - 1].firstByte + stride * data.m_SubMeshes[s - 1].indexCount;
    if ((flags & kSetIndicesReserveOnly) != 0 || indices == nullptr)
        return;
    const bool sixteen = (flags & kSetIndices16Bit) != 0;
    uint8_t* out = buffer.data() + sub.firstByte;
    if (sixteen == (stride == 2))
    {
        memcpy(out, indices, size_t(count) * stride);
        return;
    }
    // The buffer's runs start at multiples of the stride.
    if (stride == 2)
    {
        const uint32_t* in = static_cast<const uint32_t*>(indices);
        uint16_t* narrow = reinterpret_cast<uint16_t*>(out);
        for (uint32_t i = 0; i < count; ++i)
            narrow[i] = uint16_t(in[i]);
    }
    else
    {
        const uint16_t* in = static_cast<const uint16_t*>(indices);
        uint32_t* wide = reinterpret_cast<uint32_t*>(out);
        for (uint32_t i = 0; i < count; ++i)
            wide[i] = in[i];
    }
}

bool Mesh::SetIndices(const uint32_t* indices, uint32_t count, uint32_t subMesh, GfxPrimitiveType topology,
                      bool calculateBounds, int baseVertex)
{
    return SetIndicesComplex(indices, count, subMesh, topology,
                             calculateBounds ? kSetIndicesCalculateBounds
                                             : (kSetIndicesCalculateBounds | kSetIndicesDontRecalculateBounds),
                             baseVertex);
}

bool Mesh::SetIndicesComplex(const void* indices, uint32_t count, uint32_t subMesh, GfxPrimitiveType topology,
                             uint32_t flags, int baseVertex)
{
    UnshareMeshData();
    const bool reserve = (flags & kSetIndicesReserveOnly) != 0;
    if (indices == nullptr && count != 0 && !reserve)
    {
        ErrorStringObject("failed setting triangles. triangles is NULL", GetInstanceID());
        return false;
    }
    if (subMesh >= GetSubMeshCount())
    {
        ErrorStringObject("Failed setting triangles. Submesh index is out of bounds.", GetInstanceID());
        return false;
    }
    if (topology == kPrimitiveTriangles && count % 3 != 0)
    {
        ErrorStringObject("Failed setting triangles. The number of supplied triangle indices must be a multiple of 3.",
                          GetInstanceID());
        return false;
    }
    if (!reserve && (flags & kSetIndicesDontCheckRange) == 0)
    {
        const bool sixteen = (flags & kSetIndices16Bit) != 0;
        const int64_t vertexCount = GetVertexCount();
        const uint32_t largest = sixteen ? LargestIndex(static_cast<const uint16_t*>(indices), count)
                                         : LargestIndex(static_cast<const uint32_t*>(indices), count);
        if (count != 0 && int64_t(largest) + baseVertex >= vertexCount)
        {
            ErrorStringObject(Format("Failed setting triangles. Some indices are referencing out of bounds "
                                     "vertices. IndexCount: %d, VertexCount: %d",
                                     int(count), int(vertexCount))
                                  .c_str(),
                              GetInstanceID());
            return false;
        }
    }
    SetIndexData(subMesh, count, indices, topology, flags);
    SharedMeshData& data = *m_SharedData;
    if ((flags & kSetIndicesFirstSubMeshTakesAll) != 0)
    {
        SubMesh& first = data.m_SubMeshes[0];
        first.baseVertex = uint32_t(baseVertex);
        first.firstVertex = 0;
        first.vertexCount = GetVertexCount();
        first.localAABB = m_LocalAABB;
    }
    else
    {
        data.m_SubMeshes[subMesh].baseVertex = uint32_t(baseVertex);
        UpdateSubMeshVertexRange(subMesh);
        if ((flags & kSetIndicesDontRecalculateBounds) == 0)
            RecalculateSubmeshBounds(subMesh);
    }
    m_StateBits |= kIndicesDirty;
    m_CollisionMesh.VertexDataHasChanged();
    m_CachedBonesAABB.clear();
    NotifyObjectUsers(kDidModifyMesh);
    return true;
}

void Mesh::UpdateSubMeshVertexRange(uint32_t subMesh)
{
    UnshareMeshData();
    SharedMeshData& data = *m_SharedData;
    SubMesh& sub = data.m_SubMeshes[subMesh];
    if (sub.indexCount == 0)
    {
        sub.baseVertex = 0;
        sub.firstVertex = 0;
        sub.vertexCount = 0;
        return;
    }
    const size_t first = sub.firstByte / data.GetIndexStride();
    const size_t end = std::min<size_t>(first + sub.indexCount, data.GetTotalIndexCount());
    uint32_t lo = 0, hi = 0;
    if (end > first)
    {
        if (data.m_IndexFormat == kIndexFormatUInt32)
            IndexRange(reinterpret_cast<const uint32_t*>(data.m_IndexBuffer.data()) + first, end - first, lo, hi);
        else
            IndexRange(reinterpret_cast<const uint16_t*>(data.m_IndexBuffer.data()) + first, end - first, lo, hi);
    }
    sub.firstVertex = lo;
    sub.vertexCount = hi - lo + 1;
}

void Mesh::SetSubMeshCount(uint32_t count, bool recalculateBounds)
{
    UnshareMeshData();
    SharedMeshData& data = *m_SharedData;
    const uint32_t old = GetSubMeshCount();
    if (count == old)
        return;
    if (count == 0)
    {
        data.m_IndexBuffer.clear();
        data.m_SubMeshes.clear();
        return;
    }
    if (count < old)
    {
        data.m_IndexBuffer.resize_uninitialized(std::min<size_t>(data.m_SubMeshes[count].firstByte, data.m_IndexBuffer.size()));
        data.m_SubMeshes.resize_uninitialized(count);
        return;
    }
    SubMesh appended;
    appended.firstByte = uint32_t(data.m_IndexBuffer.size());
    for (uint32_t s = old; s < count; ++s)
        data.m_SubMeshes.push_back(appended);
    if (recalculateBounds)
        RecalculateBounds();
}

void Mesh::GetIndices(dynamic_array<uint32_t>& out, uint32_t subMesh, bool applyBaseVertex) const
{
    out.clear();
    if (subMesh >= GetSubMeshCount())
    {
        ErrorStringObject("Failed getting indices. Submesh index is out of bounds.", GetInstanceID());
        return;
    }
    const SharedMeshData& data = *m_SharedData;
    const SubMesh& sub = data.m_SubMeshes[subMesh];
    const size_t first = sub.firstByte / data.GetIndexStride();
    const size_t end = std::min<size_t>(first + sub.indexCount, data.GetTotalIndexCount());
    for (size_t i = first; i < end; ++i)
        out.push_back(data.GetIndex(i) + (applyBaseVertex ? sub.baseVertex : 0));
}

int Mesh::AppendTriangles(dynamic_array<uint32_t>& out, uint32_t subMesh, const dynamic_array<SubMesh>& subMeshes,
                          const SharedMeshData& data, bool applyBaseVertex)
{
    if (subMesh >= subMeshes.size())
        return kAppendTrianglesSubMeshOutOfRange;
    const SubMesh& sub = subMeshes[subMesh];
    if (sub.topology != kPrimitiveTriangles && sub.topology != kPrimitiveTriangleStrip && sub.topology != kPrimitiveQuads)
        return kAppendTrianglesLinesOrPoints;
    const size_t first = sub.firstByte / data.GetIndexStride();
    const size_t count = std::min<size_t>(sub.indexCount, data.GetTotalIndexCount() - std::min<size_t>(first, data.GetTotalIndexCount()));
    const size_t start = out.size();
    dynamic_array<uint32_t> raw(kMemTempAlloc);
    raw.resize_uninitialized(count);
    for (size_t i = 0; i < count; ++i)
        raw[i] = data.GetIndex(first + i);
    if (sub.topology == kPrimitiveTriangles)
        out.insert(out.end(), raw.begin(), raw.end());
    else if (sub.topology == kPrimitiveQuads)
    {
        for (size_t q = 0; q + 4 <= count; q += 4)
        {
            const uint32_t a = raw[q], b = raw[q + 1], c = raw[q + 2], d = raw[q + 3];
            const uint32_t tri[6] = { a, b, c, a, c, d };
            out.insert(out.end(), tri, tri + 6);
        }
    }
    else
        Destripify(raw.data(), count, out);
    if (applyBaseVertex && sub.baseVertex != 0)
        for (size_t i = start; i < out.size(); ++i)
            out[i] += sub.baseVertex;
    return kAppendTrianglesOk;
}

void Mesh::AppendTriangles(dynamic_array<uint32_t>& out, uint32_t subMesh, bool applyBaseVertex) const
{
    const int result = AppendTriangles(out, subMesh, m_SharedData->m_SubMeshes, *m_SharedData, applyBaseVertex);
    if (result == kAppendTrianglesSubMeshOutOfRange)
        ErrorStringObject("Failed getting triangles. Submesh index is out of bounds.", GetInstanceID());
    else if (result == kAppendTrianglesLinesOrPoints)
        ErrorStringObject("Failed getting triangles. Submesh topology is lines or points.", GetInstanceID());
}

void Mesh::GetTriangles(dynamic_array<uint32_t>& out) const
{
    out.clear();
    for (uint32_t s = 0; s < GetSubMeshCount(); ++s)
        AppendTriangles(out, s, true);
}

void Mesh::ByteSwapIndices()
{
    UnshareMeshData();
    dynamic_array<uint8_t>& buffer = m_SharedData->m_IndexBuffer;
    const uint32_t stride = m_SharedData->GetIndexStride();
    for (size_t i = 0; i + stride <= buffer.size(); i += stride)
        std::reverse(buffer.data() + i, buffer.data() + i + stride);
}
