/*
 * Converts triangle strips to triangle lists and merges equal vertices. The strip counter and the
 * strip writer walk the same windows of three indices and skip the same ones, so the appending
 * overload can size its array exactly. Welding compacts the vertex arrays in place with a
 * temporary hash table, then redirects the indices through the remap it filled.
 */
#include "Runtime/Graphics/Mesh/MeshUtility.h"

#include "Runtime/Graphics/Mesh/SharedMeshData.h"

#include <cmath>
#include <cstring>

namespace
{
template<class T>
bool Degenerate(T a, T b, T c)
{
    return a == b || b == c || a == c;
}
} // namespace

template<class T>
size_t CountTrianglesInStrip(const T* strip, size_t count)
{
    if (count < 3)
        return 0;
    size_t triangles = 0;
    for (size_t j = 0; j + 2 < count; ++j)
        if (!Degenerate(strip[j], strip[j + 1], strip[j + 2]))
            ++triangles;
    return triangles;
}

template<class T>
size_t Destripify(const T* strip, size_t count, uint32_t* destination, size_t capacity)
{
    size_t written = 0;
    // Room for a whole triangle is checked before each step, so a capacity of 7 yields at most 6
    // indices. Testing j + 2 < count avoids the unsigned wrap that count - 2 would give for short
    // strips.
    for (size_t j = 0; j + 2 < count && written + 3 <= capacity; ++j)
    {
        const T a = strip[j], b = strip[j + 1], c = strip[j + 2];
        if (Degenerate(a, b, c))
            continue;
        // Winding alternates along a strip, so odd positions swap their first two indices: 0 1 2 3
        // gives 0 1 2 and 2 1 3. Parity comes from j, not from the triangles written, because a
        // skipped degenerate still flips it.
        if ((j & 1) == 0)
        {
            destination[written++] = a;
            destination[written++] = b;
        }
        else
        {
            destination[written++] = b;
            destination[written++] = a;
        }
        destination[written++] = c;
    }
    return written;
}

template<class T>
void Destripify(const T* strip, size_t count, dynamic_array<uint32_t>& destination)
{
    const size_t added = 3 * CountTrianglesInStrip(strip, count);
    if (added == 0)
        return;
    const size_t start = destination.size();
    destination.resize_uninitialized(start + added);
    Destripify(strip, count, destination.data() + start, added);
}

template size_t CountTrianglesInStrip(const uint16_t*, size_t);
template size_t CountTrianglesInStrip(const uint32_t*, size_t);
template size_t Destripify(const uint16_t*, size_t, uint32_t*, size_t);
template size_t Destripify(const uint32_t*, size_t, uint32_t*, size_t);
template void Destripify(const uint16_t*, size_t, dynamic_array<uint32_t>&);
template void Destripify(const uint32_t*, size_t, dynamic_array<uint32_t>&);

bool WeldVertexArray(dynamic_array<Vector3f>& vertices, dynamic_array<BoneWeights4, 16>& weights,
                     dynamic_array<uint32_t>& indices, dynamic_array<uint32_t>& remap)
{
    const size_t n = vertices.size();
    const bool withWeights = !weights.empty();
    // A power of two lets a mask pick the bucket: 5 vertices give 8 buckets and mask 7.
    size_t size = 1;
    while (size < n)
        size <<= 1;
    const uint32_t mask = uint32_t(size - 1);
    dynamic_array<int32_t> links(size + n, kMemTempAlloc);
    for (size_t i = 0; i < size; ++i)
        links[i] = -1;
    int32_t* heads = links.data();
    int32_t* next = links.data() + size;
    remap.resize_uninitialized(n);
    size_t j = 0;
    for (size_t i = 0; i < n; ++i)
    {
        const Vector3f v = vertices[i];
        uint32_t bits[3];
        memcpy(bits, &v, 12);
        uint32_t h = bits[0] + 11u * bits[1] - 17u * bits[2];
        // -0 and 0 compare equal below but differ in the sign bit. With odd multipliers that bit
        // affects just bit 31 of the sum, so clearing it puts both in one bucket.
        h &= 0x7FFFFFFF;
        h = h ^ (h >> 12) ^ (h >> 22);
        const uint32_t bucket = h & mask;
        int32_t match = -1;
        for (int32_t g = heads[bucket]; g >= 0; g = next[g])
        {
            const Vector3f& o = vertices[size_t(g)];
            if (!(o.x == v.x && o.y == v.y && o.z == v.z))
                continue;
            if (withWeights)
            {
                const BoneWeights4& a = weights[size_t(g)];
                const BoneWeights4& b = weights[i];
                bool same = true;
                for (int k = 0; k < 4 && same; ++k)
                    same = std::fabs(a.weight[k] - b.weight[k]) <= 1e-6f && a.boneIndex[k] == b.boneIndex[k];
                if (!same)
                    continue;
            }
            match = g;
            break;
        }
        if (match >= 0)
        {
            remap[i] = uint32_t(match);
            continue;
        }
        remap[i] = uint32_t(j);
        // j never exceeds i, so this overwrites no entry still to be read. The chains hold
        // compacted positions, so later comparisons see the kept vertices.
        vertices[j] = v;
        if (withWeights)
            weights[j] = weights[i];
        next[j] = heads[bucket];
        heads[bucket] = int32_t(j);
        ++j;
    }
    if (j == n)
        return false;
    vertices.resize_uninitialized(j);
    if (withWeights)
        weights.resize_uninitialized(j);
    // Vertices A B A C give remap 0 1 0 2, so index 3 becomes 2. Indices of n or more stay as they
    // are.
    for (uint32_t& index : indices)
        if (index < n)
            index = remap[index];
    return true;
}

bool WeldVertexArray(dynamic_array<Vector3f>& vertices, dynamic_array<uint32_t>& indices,
                     dynamic_array<uint32_t>& remap)
{
    dynamic_array<BoneWeights4, 16> none(kMemTempAlloc);
    return WeldVertexArray(vertices, none, indices, remap);
}
