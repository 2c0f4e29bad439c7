#pragma once
// One number for everything a mesh hands to drawing: each present channel's
// bytes vertex by vertex (never the padding between them), the index bytes,
// every sub-mesh's range and bounds, and the mesh's own bounds. Tests that
// must not change a vertex compare it against a figure taken before.

#include "Runtime/Geometry/AABB.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"

#include <cstdint>
#include <cstring>

namespace meshdigest
{
inline void Add(uint64_t& h, const void* bytes, size_t n)
{
    const auto* p = static_cast<const uint8_t*>(bytes);
    for (size_t i = 0; i < n; ++i)
        h = (h ^ p[i]) * 1099511628211ull;
}

inline void Add(uint64_t& h, const AABB& box)
{
    const float values[6] = {box.m_Center.x, box.m_Center.y, box.m_Center.z, box.m_Extent.x, box.m_Extent.y, box.m_Extent.z};
    Add(h, values, sizeof(values));
}

inline uint64_t Digest(const SharedMeshData& data, const AABB& bounds)
{
    uint64_t h = 14695981039346656037ull;
    const VertexData& vertices = data.m_VertexData;
    const uint32_t count = vertices.GetVertexCount();
    const ShaderChannelMask mask = vertices.GetChannelMask();
    Add(h, &count, sizeof(count));
    Add(h, &mask, sizeof(mask));
    for (int channel = 0; channel < kShaderChannelCount; ++channel)
    {
        if (!vertices.HasChannel(channel))
            continue;
        const ChannelInfo& info = vertices.GetChannel(channel);
        const size_t size = GetChannelByteSize(info.format, info.dimension);
        StrideIterator<uint8_t> it = vertices.MakeStrideIterator<uint8_t>(channel);
        for (uint32_t v = 0; v < count; ++v)
            Add(h, &it[v], size);
    }
    Add(h, data.m_IndexBuffer.data(), data.m_IndexBuffer.size());
    for (const SubMesh& sub : data.m_SubMeshes)
    {
        const uint32_t range[4] = {sub.firstByte, sub.indexCount, sub.baseVertex, uint32_t(sub.topology)};
        Add(h, range, sizeof(range));
        Add(h, sub.localAABB);
    }
    Add(h, bounds);
    return h;
}
} // namespace meshdigest
