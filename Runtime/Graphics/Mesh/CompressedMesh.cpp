/*
 * Packs a mesh's index, vertex and skin data into bit vectors and builds them back. Compress
 * clears the record, reads the channels as floats and hands them to PackFloats or PackInts; an
 * attribute the mesh lacks keeps a count of zero, which Decompress takes as absent. Decompress
 * runs Validate before it touches the mesh, then sizes the mesh's buffers, and only then unpacks
 * vertices into them. The skin loops in Compress, BoneIndicesNeeded and Decompress follow one
 * weight stream, so a change to its rules must be made in all three.
 */
#include "Runtime/Graphics/Mesh/CompressedMesh.h"

#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/TransferFunctions.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

const uint32_t kMaxCompressedMeshVertices = 65536;
const uint32_t kMaxCompressedMeshIndices = 1u << 26;

const CompressedMeshQuality s_CompressedMeshQualities[4] = {
    { -1, -1, -1, -1 },
    { 20, 10, 16, 8 },
    { 16, 8, 10, 6 },
    { 10, 6, 8, 4 },
};

namespace
{
size_t BytesFor(uint64_t items, uint32_t bits)
{
    // Rounds up to whole bytes: 5 items of 10 bits are 50 bits, and (50 + 7) / 8 gives 7. The
    // 64-bit count keeps the product from wrapping.
    return size_t((items * bits + 7) / 8);
}

void WriteBits(dynamic_array<uint8_t>& data, uint64_t item, uint32_t bits, uint32_t value)
{
    // Bits are only ORed in, so the buffer must arrive zeroed and an item may be written just
    // once. Item 1 at 10 bits starts at bit 10, which is bit 2 of byte 1.
    uint64_t bit = item * bits;
    for (uint32_t k = 0; k < bits; ++k, ++bit)
        if ((value >> k) & 1u)
            data[size_t(bit >> 3)] |= uint8_t(1u << (bit & 7));
}

uint32_t ReadBits(const dynamic_array<uint8_t>& data, uint64_t item, uint32_t bits)
{
    uint32_t value = 0;
    uint64_t bit = item * bits;
    for (uint32_t k = 0; k < bits; ++k, ++bit)
    {
        const size_t byte = size_t(bit >> 3);
        // Bits past the end of the data read as 0, so a short buffer is not overrun.
        if (byte < data.size() && ((data[byte] >> (bit & 7)) & 1u) != 0)
            value |= 1u << k;
    }
    return value;
}

bool Covers(const dynamic_array<uint8_t>& data, uint32_t items, uint8_t bits)
{
    return data.size() >= BytesFor(items, bits);
}

bool FloatVectorUsable(const PackedFloatVector& v)
{
    return v.m_BitSize <= 24 && Covers(v.m_Data, v.m_NumItems, v.m_BitSize);
}

bool IntVectorUsable(const PackedIntVector& v)
{
    // ReadBits shifts a 32-bit one by up to bits - 1, so a width above 32 would be undefined.
    return v.m_BitSize <= 32 && Covers(v.m_Data, v.m_NumItems, v.m_BitSize);
}

// The bone indices the weights' decoding takes: one per weight, plus one
// per vertex whose weights stop at slot 2 with an implied fourth.
uint64_t BoneIndicesNeeded(const dynamic_array<uint32_t>& weights, uint32_t vertexCount)
{
    // Weights 12, 9 and 6 add up to 27 at slot 2, so that vertex takes four indices; a lone 31
    // ends its vertex at once and takes one.
    uint64_t needed = 0;
    uint32_t vertex = 0, slot = 0, sum = 0;
    for (size_t i = 0; i < weights.size() && vertex < vertexCount; ++i)
    {
        ++needed;
        sum += weights[i];
        if (sum >= 31)
        {
            ++vertex;
            slot = sum = 0;
        }
        else if (slot == 2)
        {
            ++needed;
            ++vertex;
            slot = sum = 0;
        }
        else
            ++slot;
    }
    return needed;
}

void ExtractFloats(const VertexData& data, int channel, uint8_t dimension, dynamic_array<float>& out)
{
    out.resize_initialized(size_t(data.GetVertexCount()) * dimension, 0.0f);
    VertexDataInfo view;
    view.SetAsSingleChannel(out.data(), data.GetVertexCount(), ShaderChannel(channel),
                            VertexFormatAndDimension{ kVertexFormatFloat, dimension });
    CopyVertexDataChannels(data.GetVertexCount(), 1u << channel, data, view);
}

Vector3f NormalizedOrZero(const Vector3f& v)
{
    const float length = Magnitude(v);
    return length > 0.00001f ? v / length : Vector3f(0, 0, 0);
}

uint8_t ToByte(float v)
{
    return uint8_t(std::lround(std::min(std::max(v, 0.0f), 1.0f) * 255.0f));
}
} // namespace

void PackedFloatVector::Clear()
{
    m_NumItems = 0;
    m_Range = 0.0f;
    m_Start = 0.0f;
    m_Data.clear();
    m_BitSize = 0;
}

// Quantizes each float to a step between the smallest and largest value: the first pass finds the
// range, the second writes the rounded step. With a start of 2, a range of 4 and 8 bits, the value
// 3 becomes 0.25 * 255 + 0.5 = 64.25, stored as 64.
void PackedFloatVector::PackFloats(const float* data, int floatsPerChunk, int chunkStride, int chunkCount, int bitSize,
                                   bool adjust)
{
    float lo = std::numeric_limits<float>::infinity();
    float hi = -std::numeric_limits<float>::infinity();
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(data);
    for (int c = 0; c < chunkCount; ++c)
        for (int k = 0; k < floatsPerChunk; ++k)
        {
            float v;
            memcpy(&v, bytes + size_t(c) * chunkStride + size_t(k) * 4, 4);
            if (v < lo)
                lo = v;
            if (v > hi)
                hi = v;
        }
    m_Range = hi - lo;
    int bits = bitSize;
    if (m_Range > 0.0f && adjust)
    {
        // Keeps the step size about the same whatever the range: from 16 bits, a range of 4 goes
        // to 18 bits and a range of 0.25 to 14.
        bits += int(std::ceil(std::log2(m_Range)));
        // A range far below 1 would take every bit away: one is kept.
        if (bits < 1)
            bits = 1;
    }
    // Up to 24 bits, the highest step 2^bits - 1 is still exact in a float, which the rounding
    // below depends on.
    bits = std::min(std::max(bits, 0), 24);
    // A constant vector needs no bits: m_Start alone carries the value, and UnpackFloats gives it
    // back for each item.
    if (lo == hi)
        bits = 0;
    m_Start = lo;
    m_NumItems = uint32_t(floatsPerChunk * chunkCount);
    m_BitSize = uint8_t(bits);
    m_Data.clear();
    m_Data.resize_initialized(BytesFor(m_NumItems, m_BitSize), 0);
    if (bits == 0)
        return;
    const float maximum = float((1u << bits) - 1u);
    uint64_t item = 0;
    for (int c = 0; c < chunkCount; ++c)
        for (int k = 0; k < floatsPerChunk; ++k, ++item)
        {
            float v;
            memcpy(&v, bytes + size_t(c) * chunkStride + size_t(k) * 4, 4);
            float t = m_Range > 0.0f ? (v - m_Start) / m_Range : 0.0f;
            // Written as a negated test so that a NaN also ends up as 0, the smallest value.
            if (!(t >= 0.0f))
                t = 0.0f;
            if (t > 1.0f)
                t = 1.0f;
            float q = std::floor(maximum * t + 0.5f);
            // At 24 bits maximum is 16777215, and adding 0.5 rounds to 16777216 in float. Without
            // this clamp the 24 bits written would all be 0, and the largest value would come back
            // as the smallest.
            if (q > maximum)
                q = maximum;
            WriteBits(m_Data, item, uint32_t(bits), uint32_t(q));
        }
}

// start counts items, not chunks, while chunkStride is in bytes, so values can go straight into an
// interleaved vertex channel.
void PackedFloatVector::UnpackFloats(float* data, int floatsPerChunk, int chunkStride, int start, int chunkCount) const
{
    if (floatsPerChunk <= 0)
        return;
    const uint32_t bits = m_BitSize;
    // Leftover items that do not fill a chunk are dropped: 7 items in chunks of 3 give 2 chunks.
    if (chunkCount < 0)
        chunkCount = int(m_NumItems / uint32_t(floatsPerChunk));
    const double scale = bits != 0 ? double(m_Range) / double((1ull << bits) - 1ull) : 0.0;
    uint8_t* bytes = reinterpret_cast<uint8_t*>(data);
    uint64_t item = uint64_t(std::max(start, 0));
    for (int c = 0; c < chunkCount; ++c)
        for (int k = 0; k < floatsPerChunk; ++k, ++item)
        {
            if (item >= m_NumItems)
                return;
            const float v = bits == 0 ? m_Start : float(double(ReadBits(m_Data, item, bits)) * scale + double(m_Start));
            memcpy(bytes + size_t(c) * chunkStride + size_t(k) * 4, &v, 4);
        }
}

void PackedIntVector::Clear()
{
    m_NumItems = 0;
    m_Data.clear();
    m_BitSize = 0;
}

template<class T>
void PackedIntVector::PackInts(const T* data, size_t count)
{
    // The largest value sets the width for all: 5 needs 3 bits, 65535 needs 16, and all zeros need
    // none, which leaves only the count to store.
    T largest = 0;
    for (size_t i = 0; i < count; ++i)
        largest = std::max(largest, data[i]);
    uint32_t bits = 0;
    while (bits < 32 && (uint64_t(largest) >> bits) != 0)
        ++bits;
    m_NumItems = uint32_t(count);
    m_BitSize = uint8_t(bits);
    m_Data.clear();
    m_Data.resize_initialized(BytesFor(m_NumItems, m_BitSize), 0);
    for (size_t i = 0; i < count && bits != 0; ++i)
        WriteBits(m_Data, i, bits, uint32_t(data[i]));
}

template<class T>
void PackedIntVector::UnpackInts(T* data) const
{
    const uint32_t bits = std::min<uint32_t>(m_BitSize, 32);
    for (uint32_t i = 0; i < m_NumItems; ++i)
        data[i] = bits == 0 ? T(0) : T(ReadBits(m_Data, i, bits));
}

// The template bodies are in this source file, so an element type used elsewhere needs its
// instantiation here.
template void PackedIntVector::PackInts(const uint16_t*, size_t);
template void PackedIntVector::PackInts(const uint32_t*, size_t);
template void PackedIntVector::UnpackInts(uint16_t*) const;
template void PackedIntVector::UnpackInts(uint32_t*) const;

template<class TransferFunction>
void PackedFloatVector::Transfer(TransferFunction& transfer)
{
    // The order of these calls is the stored layout and the names go with it, so changing either
    // breaks records already written. Each Align follows byte-sized data.
    transfer.Transfer(m_NumItems, "m_NumItems");
    transfer.Transfer(m_Range, "m_Range");
    transfer.Transfer(m_Start, "m_Start");
    transfer.Transfer(m_Data, "m_Data");
    transfer.Align();
    transfer.Transfer(m_BitSize, "m_BitSize");
    transfer.Align();
}

template<class TransferFunction>
void PackedIntVector::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_NumItems, "m_NumItems");
    transfer.Transfer(m_Data, "m_Data");
    transfer.Align();
    transfer.Transfer(m_BitSize, "m_BitSize");
    transfer.Align();
}

template<class TransferFunction>
void CompressedMesh::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Vertices, "m_Vertices");
    transfer.Transfer(m_UV, "m_UV");
    transfer.Transfer(m_Normals, "m_Normals");
    transfer.Transfer(m_Tangents, "m_Tangents");
    transfer.Transfer(m_Weights, "m_Weights");
    transfer.Transfer(m_NormalSigns, "m_NormalSigns");
    transfer.Transfer(m_TangentSigns, "m_TangentSigns");
    transfer.Transfer(m_FloatColors, "m_FloatColors");
    transfer.Transfer(m_BoneIndices, "m_BoneIndices");
    transfer.Transfer(m_Triangles, "m_Triangles");
    transfer.Transfer(m_UVInfo, "m_UVInfo");
}

VORLA_INSTANTIATE_TRANSFER(PackedFloatVector)
VORLA_INSTANTIATE_TRANSFER(PackedIntVector)
VORLA_INSTANTIATE_TRANSFER(CompressedMesh)

void CompressedMesh::Clear()
{
    m_Vertices.Clear();
    m_UV.Clear();
    m_Normals.Clear();
    m_Tangents.Clear();
    m_Weights.Clear();
    m_NormalSigns.Clear();
    m_TangentSigns.Clear();
    m_FloatColors.Clear();
    m_BoneIndices.Clear();
    m_Triangles.Clear();
    m_UVInfo = 0;
}

bool CompressedMesh::Validate() const
{
    if (m_Vertices.m_NumItems % 3 != 0)
        return false;
    const uint32_t n = m_Vertices.m_NumItems / 3;
    // Items of bit size 0 store no bytes, so nothing in the data bounds their
    // counts: the vertex count is bounded by the 16-bit indices the form is
    // written for, every per-vertex vector by the vertex count and the index
    // count by a fixed ceiling.
    if (n > kMaxCompressedMeshVertices || m_UV.m_NumItems > 16ull * n || m_Weights.m_NumItems > 3ull * n ||
        m_BoneIndices.m_NumItems > 4ull * n || m_Triangles.m_NumItems > kMaxCompressedMeshIndices)
        return false;
    // n is at most 65536 by now, so 2 * n and 4 * n cannot wrap in 32 bits. The counts must be
    // zero or exact, because Decompress sizes its temporary arrays by n and unpacks all the items
    // into them.
    if (m_Normals.m_NumItems != 0 && (m_Normals.m_NumItems != 2 * n || m_NormalSigns.m_NumItems != n))
        return false;
    if (m_Tangents.m_NumItems != 0 && (m_Tangents.m_NumItems != 2 * n || m_TangentSigns.m_NumItems != 2 * n))
        return false;
    if (m_FloatColors.m_NumItems != 0 && m_FloatColors.m_NumItems != 4 * n)
        return false;
    const PackedFloatVector* floats[] = { &m_Vertices, &m_UV, &m_Normals, &m_Tangents, &m_FloatColors };
    for (const PackedFloatVector* v : floats)
        if (!FloatVectorUsable(*v))
            return false;
    const PackedIntVector* ints[] = { &m_Weights, &m_NormalSigns, &m_TangentSigns, &m_BoneIndices, &m_Triangles };
    for (const PackedIntVector* v : ints)
        if (!IntVectorUsable(*v))
            return false;
    // Unpacked only after the checks above have bounded the count and shown that the bytes are
    // there; the weights alone tell how many bone indices are needed.
    if (m_Weights.m_NumItems != 0)
    {
        dynamic_array<uint32_t> weights(m_Weights.m_NumItems, kMemTempAlloc);
        m_Weights.UnpackInts(weights.data());
        if (BoneIndicesNeeded(weights, n) > m_BoneIndices.m_NumItems)
            return false;
    }
    return true;
}

void CompressedMesh::Compress(Mesh& mesh, const CompressedMeshQuality& quality)
{
    Clear();
    const VertexData& vd = mesh.GetVertexData();
    const uint32_t n = vd.GetVertexCount();
    dynamic_array<float> floats(kMemTempAlloc);

    if (vd.HasChannel(kShaderChannelPosition))
    {
        ExtractFloats(vd, kShaderChannelPosition, 3, floats);
        m_Vertices.PackFloats(floats.data(), 3, 12, int(n), quality.positions, false);
    }

    const SharedMeshData& data = mesh.GetSharedMeshData();
    const size_t indexCount = data.m_IndexBuffer.size() / 2;
    dynamic_array<uint16_t> indices(indexCount, kMemTempAlloc);
    if (indexCount != 0)
        memcpy(indices.data(), data.m_IndexBuffer.data(), indexCount * 2);
    m_Triangles.PackInts(indices.data(), indexCount);

    // All uv sets go end to end into one vector and so share one start and range. Decompress finds
    // a set by adding up the sizes of those before it.
    dynamic_array<float> uvs(kMemTempAlloc);
    for (int uv = 0; uv < 4; ++uv)
    {
        const int channel = kShaderChannelTexCoord0 + uv;
        const uint8_t d = vd.GetChannel(channel).dimension;
        if (d == 0)
            continue;
        // Four bits a set: 4 marks it present and the low two hold the dimension less one. uv0
        // with 2 floats gives 5 and uv1 with 3 floats gives 6 in the next group, 0x65 together.
        m_UVInfo |= uint32_t((d - 1) | 4) << (4 * uv);
        ExtractFloats(vd, channel, d, floats);
        uvs.insert(uvs.end(), floats.begin(), floats.end());
    }
    if (!uvs.empty())
        m_UV.PackFloats(uvs.data(), int(uvs.size()), int(uvs.size() * 4), 1, quality.uvs, true);

    if (vd.HasChannel(kShaderChannelNormal))
    {
        ExtractFloats(vd, kShaderChannelNormal, 3, floats);
        dynamic_array<float> xy(size_t(n) * 2, kMemTempAlloc);
        dynamic_array<uint32_t> signs(n, kMemTempAlloc);
        // z is not stored, only its sign: Decompress works out its size from x and y, taking the
        // normal as unit length, so a normal of another length does not survive.
        for (uint32_t v = 0; v < n; ++v)
        {
            xy[v * 2] = floats[v * 3];
            xy[v * 2 + 1] = floats[v * 3 + 1];
            signs[v] = floats[v * 3 + 2] > 0.0f ? 1 : 0;
        }
        m_Normals.PackFloats(xy.data(), 2, 8, int(n), quality.normals, false);
        m_NormalSigns.PackInts(signs.data(), n);
    }
    if (vd.HasChannel(kShaderChannelTangent))
    {
        ExtractFloats(vd, kShaderChannelTangent, 4, floats);
        dynamic_array<float> xy(size_t(n) * 2, kMemTempAlloc);
        dynamic_array<uint32_t> signs(size_t(n) * 2, kMemTempAlloc);
        // Two signs a vertex, for z and then w, so w comes back as 1 or -1 only. Tangents share
        // the bit size of the normals.
        for (uint32_t v = 0; v < n; ++v)
        {
            xy[v * 2] = floats[v * 4];
            xy[v * 2 + 1] = floats[v * 4 + 1];
            signs[v * 2] = floats[v * 4 + 2] > 0.0f ? 1 : 0;
            signs[v * 2 + 1] = floats[v * 4 + 3] > 0.0f ? 1 : 0;
        }
        m_Tangents.PackFloats(xy.data(), 2, 8, int(n), quality.normals, false);
        m_TangentSigns.PackInts(signs.data(), size_t(n) * 2);
    }
    if (vd.HasChannel(kShaderChannelColor))
    {
        floats.resize_initialized(size_t(n) * 4, 0.0f);
        mesh.ExtractColorArray(reinterpret_cast<ColorRGBAf*>(floats.data()));
        m_FloatColors.PackFloats(floats.data(), 4, 16, int(n), quality.colors, false);
    }

    const dynamic_array<BoneWeights4, 16>& skin = data.m_Skin;
    if (!skin.empty())
    {
        dynamic_array<uint32_t> weights(kMemTempAlloc), bones(kMemTempAlloc);
        for (const BoneWeights4& w : skin)
        {
            int last = 0;
            for (int k = 1; k < 4; ++k)
                if (w.weight[k] != 0.0f)
                    last = k;
            uint32_t sum = 0;
            size_t firstOfVertex = weights.size();
            // Weights are floored to 31ths, and the vertex ends once they reach 31. 0.4, 0.3, 0.2
            // and 0.1 store 12, 9 and 6, and the fourth is implied as 31 - 27 = 4.
            for (int j = 0; j < 3 && j <= last && sum <= 30; ++j)
            {
                const uint32_t q = w.weight[j] > 0.0f ? uint32_t(std::floor(w.weight[j] * 31.0f)) : 0;
                weights.push_back(q);
                bones.push_back(uint32_t(w.boneIndex[j]));
                sum += q;
            }
            // The reader ends a vertex at 31 or after slot 2. With three or fewer weights the
            // shortfall therefore goes to the last one: 0.5 and 0.5 become 15 and 16. Left at 15
            // and 15, the vertex would stay open and take the next vertex's weight as its own.
            if (last == 3 && sum <= 30)
                bones.push_back(uint32_t(w.boneIndex[3]));
            else if (last < 3 && sum <= 30 && weights.size() > firstOfVertex)
                weights.back() += 31 - sum;
        }
        m_Weights.PackInts(weights.data(), weights.size());
        m_BoneIndices.PackInts(bones.data(), bones.size());
    }
}

void CompressedMesh::Decompress(Mesh& mesh) const
{
    if (!Validate())
    {
        ErrorString("Corrupt compressed mesh");
        return;
    }
    mesh.UnshareMeshData();
    SharedMeshData& data = *mesh.m_SharedData;
    data.m_IndexBuffer.resize_initialized(size_t(m_Triangles.m_NumItems) * 2, 0);
    m_Triangles.UnpackInts(reinterpret_cast<uint16_t*>(data.m_IndexBuffer.data()));

    const uint32_t n = m_Vertices.m_NumItems / 3;
    ShaderChannelMask channels = 0;
    VertexChannelsLayout layout = VertexLayouts::kVertexChannelsDefault;
    if (m_Vertices.m_NumItems != 0)
        channels |= 1u << kShaderChannelPosition;
    if (m_Normals.m_NumItems != 0)
        channels |= 1u << kShaderChannelNormal;
    uint8_t uvDimensions[4] = {};
    if (m_UVInfo != 0)
    {
        for (int uv = 0; uv < 4; ++uv)
        {
            const uint32_t group = (m_UVInfo >> (4 * uv)) & 0xF;
            if ((group & 4) == 0)
                continue;
            uvDimensions[uv] = uint8_t((group & 3) + 1);
        }
    }
    else if (m_UV.m_NumItems != 0)
    {
        // With no info word the sets are taken as two floats each: for 100 vertices, 200 items
        // mean uv0 alone and 400 mean uv0 and uv1.
        uvDimensions[0] = 2;
        if (m_UV.m_NumItems == 4 * n)
            uvDimensions[1] = 2;
    }
    for (int uv = 0; uv < 4; ++uv)
    {
        if (uvDimensions[uv] == 0)
            continue;
        channels |= 1u << (kShaderChannelTexCoord0 + uv);
        layout.channels[kShaderChannelTexCoord0 + uv] = VertexFormatAndDimension{ kVertexFormatFloat, uvDimensions[uv] };
    }
    if (m_Tangents.m_NumItems != 0)
        channels |= 1u << kShaderChannelTangent;
    bool floatColors = false;
    if (m_FloatColors.m_NumItems != 0)
    {
        channels |= 1u << kShaderChannelColor;
        // Start and start plus range are the lowest and highest stored colour values. Within 0 to
        // 1 the channel's default format will do; a start of 0 with a range of 4 needs floats.
        floatColors = m_FloatColors.m_Start < 0.0f || m_FloatColors.m_Start + m_FloatColors.m_Range > 1.0f;
        if (floatColors)
            layout.channels[kShaderChannelColor] = VertexFormatAndDimension{ kVertexFormatFloat, 4 };
    }
    if (m_Weights.m_NumItems != 0)
    {
        // Sized before the ResizeVertices call, because CalculateStreamsLayout looks at whether
        // m_Skin is empty to pick the skinned streams. The zeros cover vertices that the weight
        // stream does not reach.
        data.m_Skin.resize_uninitialized(n);
        memset(data.m_Skin.data(), 0, size_t(n) * sizeof(BoneWeights4));
    }
    // Passing channels as the format changes too has each channel laid out anew, even when count
    // and mask match what the mesh already has.
    mesh.ResizeVertices(n, channels, channels, layout, mesh.CalculateStreamsLayout());
    VertexData& vd = data.m_VertexData;

    if (vd.HasChannel(kShaderChannelPosition) && vd.GetDataPtr() != nullptr)
        m_Vertices.UnpackFloats(vd.MakeStrideIterator<float>(kShaderChannelPosition).pointer, 3,
                                vd.GetChannelStride(kShaderChannelPosition), 0, int(n));
    // Counts floats in the shared uv vector: with 100 vertices and two floats in uv0, uv1 starts
    // at item 200.
    int offset = 0;
    for (int uv = 0; uv < 4; ++uv)
    {
        const int channel = kShaderChannelTexCoord0 + uv;
        if (uvDimensions[uv] == 0 || vd.GetDataPtr() == nullptr)
            continue;
        m_UV.UnpackFloats(vd.MakeStrideIterator<float>(channel).pointer, uvDimensions[uv], vd.GetChannelStride(channel),
                          offset, int(n));
        offset += int(n) * uvDimensions[uv];
    }
    if (m_Normals.m_NumItems != 0 && m_Vertices.m_NumItems >= 3 && vd.GetDataPtr() != nullptr)
    {
        dynamic_array<float> xy(size_t(n) * 2, kMemTempAlloc);
        dynamic_array<uint32_t> signs(n, kMemTempAlloc);
        m_Normals.UnpackFloats(xy.data(), 2, 8);
        m_NormalSigns.UnpackInts(signs.data());
        StrideIterator<Vector3f> out = vd.MakeStrideIterator<Vector3f>(kShaderChannelNormal);
        for (uint32_t v = 0; v < n; ++v)
        {
            const float x = xy[v * 2], y = xy[v * 2 + 1];
            // Quantized x and y can leave the unit circle: 0.8 and 0.61 give 1 - 0.64 - 0.3721 =
            // -0.0121. There is no real root then, so the pair is scaled back to length 1 and z is
            // 0.
            const float zz = 1.0f - x * x - y * y;
            Vector3f normal;
            if (zz >= 0.0f)
                normal = Vector3f(x, y, std::sqrt(zz));
            else
                normal = NormalizedOrZero(Vector3f(x, y, 0.0f));
            if (signs[v] == 0)
                normal.z = -normal.z;
            out[v] = normal;
        }
    }
    if (m_Tangents.m_NumItems != 0 && vd.GetDataPtr() != nullptr)
    {
        dynamic_array<float> xy(size_t(n) * 2, kMemTempAlloc);
        dynamic_array<uint32_t> signs(size_t(n) * 2, kMemTempAlloc);
        m_Tangents.UnpackFloats(xy.data(), 2, 8);
        m_TangentSigns.UnpackInts(signs.data());
        StrideIterator<Vector4f> out = vd.MakeStrideIterator<Vector4f>(kShaderChannelTangent);
        for (uint32_t v = 0; v < n; ++v)
        {
            const float x = xy[v * 2], y = xy[v * 2 + 1];
            const float zz = 1.0f - x * x - y * y;
            Vector3f t;
            if (zz >= 0.0f)
                t = Vector3f(x, y, std::sqrt(zz));
            else
                t = NormalizedOrZero(Vector3f(x, y, 0.0f));
            if (signs[v * 2] == 0)
                t.z = -t.z;
            out[v] = Vector4f(t.x, t.y, t.z, signs[v * 2 + 1] != 0 ? 1.0f : -1.0f);
        }
    }
    if (m_FloatColors.m_NumItems != 0 && vd.GetDataPtr() != nullptr)
    {
        dynamic_array<float> colours(size_t(n) * 4, kMemTempAlloc);
        m_FloatColors.UnpackFloats(colours.data(), 4, 16);
        // Must be the same choice that set the channel's format above, or the iterator's type
        // would not match the bytes.
        if (floatColors)
        {
            StrideIterator<ColorRGBAf> out = vd.MakeStrideIterator<ColorRGBAf>(kShaderChannelColor);
            for (uint32_t v = 0; v < n; ++v)
                out[v] = ColorRGBAf(colours[v * 4], colours[v * 4 + 1], colours[v * 4 + 2], colours[v * 4 + 3]);
        }
        else
        {
            StrideIterator<ColorRGBA32> out = vd.MakeStrideIterator<ColorRGBA32>(kShaderChannelColor);
            for (uint32_t v = 0; v < n; ++v)
                out[v] = ColorRGBA32(ToByte(colours[v * 4]), ToByte(colours[v * 4 + 1]), ToByte(colours[v * 4 + 2]),
                                     ToByte(colours[v * 4 + 3]));
        }
    }
    if (m_Weights.m_NumItems != 0)
    {
        dynamic_array<uint32_t> weights(m_Weights.m_NumItems, kMemTempAlloc);
        dynamic_array<uint32_t> bones(m_BoneIndices.m_NumItems, kMemTempAlloc);
        m_Weights.UnpackInts(weights.data());
        m_BoneIndices.UnpackInts(bones.data());
        // vertex, slot and sum tell where the flat stream stands; a vertex has no stored count and
        // ends when sum reaches 31 or slot 2 is filled.
        uint32_t vertex = 0, slot = 0, sum = 0;
        size_t bone = 0;
        for (size_t i = 0; i < weights.size() && vertex < n && bone < bones.size(); ++i)
        {
            BoneWeights4& w = data.m_Skin[vertex];
            w.weight[slot] = float(double(weights[i]) / 31.0);
            w.boneIndex[slot] = int32_t(bones[bone++]);
            sum += weights[i];
            if (sum >= 31)
            {
                for (uint32_t k = slot + 1; k < 4; ++k)
                {
                    w.weight[k] = 0.0f;
                    w.boneIndex[k] = 0;
                }
                ++vertex;
                slot = sum = 0;
            }
            else if (slot == 2)
            {
                // A sum of 27 leaves (31 - 27) / 31, about 0.129, for the fourth weight. Its bone
                // index is in the stream although the weight is not.
                w.weight[3] = float(double(31 - sum) / 31.0);
                w.boneIndex[3] = bone < bones.size() ? int32_t(bones[bone++]) : 0;
                ++vertex;
                slot = sum = 0;
            }
            else
                ++slot;
        }
    }
}
