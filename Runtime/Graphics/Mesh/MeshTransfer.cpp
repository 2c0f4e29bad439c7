// The stored form of a mesh: plain or compressed, older versions, the other
// byte order, and the checks a read mesh must pass before it is used
// (stored files are outside input).
#include "Runtime/Graphics/Mesh/CompressedMesh.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Utilities/Word.h"

#include <cstring>

// "Matrix4x4f": sixteen floats in row order e00, e01, ... e33 over a
// column-major matrix.
template<>
struct SerializeTraits<Matrix4x4f>
{
    typedef Matrix4x4f value_type;
    static const char* GetTypeString(const void* = nullptr) { return "Matrix4x4f"; }
    static constexpr bool IsBasicType() { return false; }
    // False because rows are stored first while memory holds columns first: moving the sixteen
    // floats as one block would give the transposed matrix.
    static constexpr bool AllowTransferOptimization() { return false; }
    static constexpr bool MightContainPPtr() { return false; }
    static constexpr bool AllowTypeMismatch() { return false; }
    template<class TransferFunction>
    static void Transfer(Matrix4x4f& m, TransferFunction& transfer)
    {
        static const char* const kNames[16] = { "e00", "e01", "e02", "e03", "e10", "e11", "e12", "e13",
                                                "e20", "e21", "e22", "e23", "e30", "e31", "e32", "e33" };
        // The data index is column * 4 + row and the name index is row * 4 + column. Row 0, column
        // 1 is m_Data[4] under "e01"; row 1, column 0 is m_Data[1] under "e10".
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 4; ++column)
                transfer.Transfer(m.m_Data[column * 4 + row], kNames[row * 4 + column]);
    }
};

template<>
struct SerializeTraits<AABB>
{
    typedef AABB value_type;
    static const char* GetTypeString(const void* = nullptr) { return "AABB"; }
    static constexpr bool IsBasicType() { return false; }
    static constexpr bool AllowTransferOptimization() { return true; }
    static constexpr bool MightContainPPtr() { return false; }
    static constexpr bool AllowTypeMismatch() { return false; }
    template<class TransferFunction>
    static void Transfer(AABB& box, TransferFunction& transfer)
    {
        transfer.Transfer(box.m_Center, "m_Center");
        transfer.Transfer(box.m_Extent, "m_Extent");
    }
};

template<class TransferFunction>
void SubMesh::Transfer(TransferFunction& transfer)
{
    // Version 2 stores "topology". Version 1 had the "isTriStrip" flag instead, which the last
    // branch of this method turns into a topology.
    transfer.SetVersion(2);
    transfer.Transfer(firstByte, "firstByte");
    transfer.Transfer(indexCount, "indexCount");
    // The enum passes through a 32-bit integer, so its stored width does not depend on the enum's
    // own type, and a read value can be range-checked before the cast.
    int32_t stored = int32_t(topology);
    transfer.Transfer(stored, "topology");
    // A stored value outside the enumeration is kept as invalid, which the
    // mesh's checks refuse, rather than cast into the enum.
    topology = stored >= kPrimitiveTriangles && stored <= kPrimitivePoints ? GfxPrimitiveType(stored) : kPrimitiveInvalid;
    transfer.Transfer(baseVertex, "baseVertex");
    transfer.Transfer(firstVertex, "firstVertex");
    transfer.Transfer(vertexCount, "vertexCount");
    transfer.Transfer(localAABB, "localAABB");
    if constexpr (TransferFunction::IsSafeBinaryRead())
    {
        if (transfer.IsOldVersion(1))
        {
            // This has to come after the general topology step, because it replaces that step's
            // result for version 1 data. Any non-zero flag means a strip; zero, also the starting
            // value, means a triangle list.
            uint32_t isTriStrip = 0;
            transfer.Transfer(isTriStrip, "isTriStrip");
            topology = isTriStrip != 0 ? kPrimitiveTriangleStrip : kPrimitiveTriangles;
        }
    }
}

template<class TransferFunction>
void BoneWeights4::Transfer(TransferFunction& transfer)
{
    // Each element is a field of its own, named with its index as text. The four weights come
    // before the four bone indices, and that order is the stored layout.
    transfer.Transfer(weight[0], "weight[0]");
    transfer.Transfer(weight[1], "weight[1]");
    transfer.Transfer(weight[2], "weight[2]");
    transfer.Transfer(weight[3], "weight[3]");
    transfer.Transfer(boneIndex[0], "boneIndex[0]");
    transfer.Transfer(boneIndex[1], "boneIndex[1]");
    transfer.Transfer(boneIndex[2], "boneIndex[2]");
    transfer.Transfer(boneIndex[3], "boneIndex[3]");
}

template<class TransferFunction>
void BlendShapeVertex::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(vertex, "vertex");
    transfer.Transfer(normal, "normal");
    transfer.Transfer(tangent, "tangent");
    transfer.Transfer(index, "index");
}

template<class TransferFunction>
void BlendShape::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(firstVertex, "firstVertex");
    transfer.Transfer(vertexCount, "vertexCount");
    transfer.Transfer(hasNormals, "hasNormals");
    transfer.Transfer(hasTangents, "hasTangents");
    // Pads after the two flags so that whatever follows, such as the next element of an array,
    // starts aligned. Reader and writer must both do it, or all later fields shift.
    transfer.Align();
}

template<class TransferFunction>
void BlendShapeChannel::Transfer(TransferFunction& transfer)
{
    // The name is not transferred directly but through a temporary string. Writing only needs the
    // text, so the member is assigned on reads alone, with its own memory label rather than the
    // temporary one.
    core::string text(name.c_str(), kMemTempAlloc);
    transfer.Transfer(text, "name");
    if constexpr (TransferFunction::IsReading())
        name.assign(text.c_str(), kMemGeometry);
    transfer.Transfer(nameHash, "nameHash");
    transfer.Transfer(frameIndex, "frameIndex");
    transfer.Transfer(frameCount, "frameCount");
}

template<class TransferFunction>
void BlendShapeData::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(vertices, "vertices");
    transfer.Transfer(shapes, "shapes");
    transfer.Transfer(channels, "channels");
    transfer.Transfer(fullWeights, "fullWeights");
}

// The Transfer bodies are templates defined in this .cpp, so other translation units can link to
// them only through the instantiations made here. A new type with a Transfer body in this file
// needs its own line.
VORLA_INSTANTIATE_TRANSFER(SubMesh)
// Arrays of sub-meshes read elsewhere (sprites) measure their elements with it.
template void SubMesh::Transfer(MinimumSizeTransfer&);
VORLA_INSTANTIATE_TRANSFER(BoneWeights4)
VORLA_INSTANTIATE_TRANSFER(BlendShapeVertex)
VORLA_INSTANTIATE_TRANSFER(BlendShape)
VORLA_INSTANTIATE_TRANSFER(BlendShapeChannel)
VORLA_INSTANTIATE_TRANSFER(BlendShapeData)

namespace
{
// Cloning writes its temporary copy with this flag; such a copy is plain.
constexpr uint32_t kStorePlainlyFlag = kIgnoreOwnershipFields;

// The reason a read mesh cannot be used as stored, or null.
const char* CheckStoredMesh(const SharedMeshData& data)
{
    const VertexData& vd = data.m_VertexData;
    // Ends up as the furthest byte that a used stream reaches. With 10 vertices, a stream at
    // offset 0 with stride 24 ends at 240 and one at offset 240 with stride 8 ends at 320, so at
    // least 320 bytes are required.
    size_t laidOut = 0;
    for (int s = 0; s < kMaxVertexStreams; ++s)
    {
        const StreamInfo& stream = vd.GetStream(s);
        if (stream.channelMask != 0)
            laidOut = std::max(laidOut, size_t(stream.offset) + size_t(stream.stride) * vd.GetVertexCount());
    }
    // A mesh with no channels or no vertices passes with a null data pointer, because there is
    // nothing to read from it.
    if (vd.GetChannelMask() != 0 && vd.GetVertexCount() != 0 &&
        (vd.GetDataPtr() == nullptr || vd.GetDataSize() < laidOut))
        return "the vertex data is smaller than its channels lay out";
    const uint32_t stride = data.GetIndexStride();
    const size_t indexBytes = data.m_IndexBuffer.size();
    for (const SubMesh& sub : data.m_SubMeshes)
    {
        if (sub.topology < kPrimitiveTriangles || sub.topology > kPrimitivePoints)
            return "a sub-mesh has an unknown topology";
        // The sum is done in 64 bits because it could wrap in 32: firstByte 0xFFFFFFF0 plus 16
        // two-byte indices would become 0x10 and seem to fit. This test must precede the loop
        // below, which reads the indices it covers.
        if (uint64_t(sub.firstByte) + uint64_t(sub.indexCount) * stride > indexBytes)
            return "a sub-mesh reaches past the index buffer";
        // GetIndex counts in indices from the start of the buffer, not in bytes: firstByte 12 with
        // a stride of 2 gives index 6.
        const size_t first = sub.firstByte / stride;
        // What counts is the index after baseVertex is added: index 100 with baseVertex 50 needs
        // at least 151 vertices. Each index of each sub-mesh is visited, so the cost grows with
        // the index count.
        for (size_t i = 0; i < sub.indexCount; ++i)
            if (uint64_t(data.GetIndex(first + i)) + sub.baseVertex >= vd.GetVertexCount())
                return "an index reaches past the vertices";
    }
    return nullptr;
}

// One array of an older stored mesh into its channel, as many elements as
// both hold; a channel of another format or size keeps what it has.
template<class T>
void CopyLegacyChannel(VertexData& vd, int channel, uint8_t format, uint8_t dimension, const dynamic_array<T>& values)
{
    const ChannelInfo& info = vd.GetChannel(channel);
    // Values are assigned as whole T objects, so the channel must have exactly the format and
    // dimension that T represents. The caller has to pass a matching pair, such as
    // kVertexFormatFloat and 3 for Vector3f.
    if (values.empty() || info.format != format || info.dimension != dimension)
        return;
    StrideIterator<T> out = vd.MakeStrideIterator<T>(channel);
    if (out.IsNull())
        return;
    // The arrays are stored separately and may differ in length. With 100 vertices and 80 normals,
    // the first 80 normals are copied and the other 20 keep what the channel held.
    const size_t n = std::min<size_t>(values.size(), vd.GetVertexCount());
    for (size_t i = 0; i < n; ++i)
        out[i] = values[i];
}

// Meshes stored before the vertex record kept one array per channel.
template<class TransferFunction>
void TransferLegacyChannels(Mesh& mesh, TransferFunction& transfer)
{
    // The arrays are read into temporaries first, since the vertex layout can be chosen only once
    // it is known which of them hold anything.
    dynamic_array<Vector3f> vertices(kMemTempAlloc), normals(kMemTempAlloc);
    dynamic_array<Vector2f> uv0(kMemTempAlloc), uv1(kMemTempAlloc);
    dynamic_array<Vector4f> tangents(kMemTempAlloc);
    dynamic_array<ColorRGBA32> colors(kMemTempAlloc);
    transfer.Transfer(vertices, "m_Vertices");
    transfer.Transfer(uv0, "m_UV");
    transfer.Transfer(uv1, "m_UV1");
    transfer.Transfer(tangents, "m_Tangents");
    transfer.Transfer(normals, "m_Normals");
    transfer.Transfer(colors, "m_Colors");

    ShaderChannelMask channels = 0;
    if (!vertices.empty())
        channels |= 1u << kShaderChannelPosition;
    if (!normals.empty())
        channels |= 1u << kShaderChannelNormal;
    if (!tangents.empty())
        channels |= 1u << kShaderChannelTangent;
    if (!uv0.empty())
        channels |= 1u << kShaderChannelTexCoord0;
    if (!uv1.empty())
        channels |= 1u << kShaderChannelTexCoord1;
    if (!colors.empty())
        channels |= 1u << kShaderChannelColor;
    // The positions alone set the vertex count; longer arrays of other channels are cut to it by
    // CopyLegacyChannel.
    const uint32_t count = uint32_t(vertices.size());
    if (count != mesh.GetVertexCount() || channels != mesh.GetAvailableChannels())
        mesh.ResizeVertices(count, channels);

    // Fetched after the resize, so that the reference and the channel layout are those of the
    // resized data.
    VertexData& vd = mesh.GetWritableSharedMeshData().m_VertexData;
    CopyLegacyChannel(vd, kShaderChannelPosition, kVertexFormatFloat, 3, vertices);
    CopyLegacyChannel(vd, kShaderChannelNormal, kVertexFormatFloat, 3, normals);
    CopyLegacyChannel(vd, kShaderChannelTangent, kVertexFormatFloat, 4, tangents);
    CopyLegacyChannel(vd, kShaderChannelTexCoord0, kVertexFormatFloat, 2, uv0);
    CopyLegacyChannel(vd, kShaderChannelTexCoord1, kVertexFormatFloat, 2, uv1);
    CopyLegacyChannel(vd, kShaderChannelColor, kVertexFormatColor, 4, colors);
}

// The cooked collision arrays: written empty; read into kit meshes by the
// physics module, dropped while there is none.
template<class TransferFunction>
void TransferCollisionData(TransferFunction& transfer, CollisionMeshData& collision)
{
    // These start empty and are filled only by a read, so a write stores two empty arrays and the
    // stored layout stays the same in both directions.
    dynamic_array<uint8_t> convex(kMemTempAlloc), triangles(kMemTempAlloc);
    transfer.Transfer(convex, "m_BakedConvexCollisionMesh");
    transfer.Align();
    transfer.Transfer(triangles, "m_BakedTriangleCollisionMesh");
    transfer.Align();
    if constexpr (TransferFunction::IsReading())
        collision.ReadBaked(convex, triangles);
}
} // namespace

template<class TransferFunction>
void Mesh::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(8);
    // Needed for writes as well as reads: a write in the other byte order swaps the index and
    // vertex data in place for a while, which another mesh sharing the block would see.
    UnshareMeshData();
    SharedMeshData& data = *m_SharedData;

    transfer.Transfer(data.m_SubMeshes, "m_SubMeshes");
    transfer.Transfer(m_Shapes, "m_Shapes");
    transfer.Transfer(data.m_Bindposes, "m_BindPose");
    transfer.Transfer(m_BoneNameHashes, "m_BoneNameHashes");
    transfer.Transfer(m_RootBoneNameHash, "m_RootBoneNameHash");

    // A mesh with 32-bit indices, or more vertices or indices than the
    // compressed form holds, is stored plainly.
    uint8_t compression = m_MeshCompression;
    // Halving the byte size counts 16-bit indices, which is right here because 32-bit meshes are
    // already caught by the first test. Only the local value changes, so writing leaves the mesh's
    // own compression setting alone.
    if constexpr (!TransferFunction::IsReading())
        if (data.m_IndexFormat == kIndexFormatUInt32 || data.m_VertexData.GetVertexCount() > kMaxCompressedMeshVertices ||
            data.m_IndexBuffer.size() / 2 > kMaxCompressedMeshIndices)
            compression = 0;
    transfer.Transfer(compression, "m_MeshCompression");
    if constexpr (TransferFunction::IsReading())
        m_MeshCompression = compression;
    transfer.Transfer(m_IsReadable, "m_IsReadable");
    transfer.Transfer(m_KeepVertices, "m_KeepVertices");
    transfer.Transfer(m_KeepIndices, "m_KeepIndices");
    transfer.Align();

    // A level above 3 is treated as plain, so the other branch sees only 1 to 3 when it indexes
    // the quality table. Both branches transfer the same named fields in the same order, with the
    // form not in use written empty; keep them in step.
    const bool plain = compression == 0 || (transfer.GetFlags() & kStorePlainlyFlag) != 0 || compression > 3;
    const bool oldChannels = TransferFunction::IsSafeBinaryRead() && transfer.IsVersionSmallerOrEqual(5);
    if (plain)
    {
        transfer.Transfer(data.m_IndexFormat, "m_IndexFormat");
        // Any value other than the 32-bit one becomes 16-bit, so that later code has just two
        // index widths to deal with. It must be settled before the index bytes are swapped or
        // measured.
        if (data.m_IndexFormat != kIndexFormatUInt32)
            data.m_IndexFormat = kIndexFormatUInt16;
        // The raw index and vertex bytes are in the stream's byte order: a
        // writer of the other order swaps them for the write and back.
        const bool swap = transfer.ConvertEndianess();
        if (swap && !TransferFunction::IsReading())
            ByteSwapIndices();
        transfer.Transfer(data.m_IndexBuffer, "m_IndexBuffer");
        if (swap)
            ByteSwapIndices();
        transfer.Transfer(data.m_Skin, "m_Skin");
        if (oldChannels)
        {
            // The version test happens at run time, but the call must also be compiled out for
            // other transfer types, hence the second, compile-time test.
            if constexpr (TransferFunction::IsSafeBinaryRead())
                TransferLegacyChannels(*this, transfer);
        }
        else
        {
            if (swap && !TransferFunction::IsReading())
                data.m_VertexData.SwapEndianess();
            transfer.Transfer(data.m_VertexData, "m_VertexData");
            if (swap)
                data.m_VertexData.SwapEndianess();
        }
        transfer.Align();
        // Takes the place of the compressed form: a write stores it empty, and a read drops
        // whatever it receives.
        CompressedMesh empty;
        transfer.Transfer(empty, "m_CompressedMesh");
    }
    else
    {
        int32_t indexFormat = 0;
        dynamic_array<uint8_t> indices(kMemTempAlloc);
        dynamic_array<BoneWeights4, 16> skin(kMemTempAlloc);
        VertexData vertices(kMemTempAlloc);
        transfer.Transfer(indexFormat, "m_IndexFormat");
        transfer.Transfer(indices, "m_IndexBuffer");
        transfer.Transfer(skin, "m_Skin");
        if (!oldChannels)
            transfer.Transfer(vertices, "m_VertexData");
        transfer.Align();
        CompressedMesh compressed;
        if constexpr (!TransferFunction::IsReading())
            compressed.Compress(*this, s_CompressedMeshQualities[compression]);
        transfer.Transfer(compressed, "m_CompressedMesh");
        // A read by field name may not find the compressed mesh at all, and then nothing is
        // decompressed. DidReadLastProperty speaks of the latest transfer, so no other field may
        // come between it and "m_CompressedMesh".
        bool found = true;
        if constexpr (TransferFunction::IsSafeBinaryRead())
            found = transfer.DidReadLastProperty();
        if constexpr (TransferFunction::IsReading())
            if (found)
            {
                // Set before decompressing because the compressed form is only written for meshes
                // with 16-bit indices.
                data.m_IndexFormat = kIndexFormatUInt16;
                compressed.Decompress(*this);
            }
    }

    transfer.Transfer(m_LocalAABB, "m_LocalAABB");
    transfer.Transfer(m_MeshUsageFlags, "m_MeshUsageFlags");
    TransferCollisionData(transfer, m_CollisionMesh);

    if constexpr (TransferFunction::IsReading())
    {
        // Runs after both branches, so decompressed and older data pass the same checks as plain
        // data, and before the mesh is marked for upload.
        if (const char* reason = CheckStoredMesh(*m_SharedData))
        {
            ErrorStringObject(Format("Mesh '%s' has corrupt stored data (%s) and is loaded empty.", GetName(), reason)
                                  .c_str(),
                              GetInstanceID());
            // The replacement takes its memory label from the old block, so it has to be created
            // before that block is released. It gets one default sub-mesh, so the list is not
            // empty.
            SharedMeshData* fresh = CreateSharedMeshData(m_SharedData->GetMemLabel());
            fresh->m_SubMeshes.push_back(SubMesh());
            m_SharedData->Release();
            m_SharedData = fresh;
            // Blend shapes and bounds live in the mesh rather than in the shared block, so they
            // are reset separately to match the empty vertex data.
            m_Shapes = BlendShapeData();
            m_LocalAABB = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
        }
        // Set for the emptied mesh too. UploadMeshData, called from AwakeFromLoad, builds GPU
        // buffers only when one of these bits is set.
        m_StateBits |= kVerticesDirty | kIndicesDirty;
    }
}

namespace
{
// A mesh refers to no other object: the unused-asset collector skips it.
const HasNoReferencesAttribute s_NoReferences;
const ConstVariantRef s_Attributes[] = {{TypeOf<HasNoReferencesAttribute>(), &s_NoReferences}};
} // namespace

VORLA_IMPLEMENT_OBJECT_SERIALIZE(Mesh)
VORLA_IMPLEMENT_REGISTER_CLASS_WITH_ATTRIBUTES(Mesh, 43, "", kNoClassCallbacks, s_Attributes)
