// Turning a mesh's CPU data into GPU buffers, the draw buffers renderers
// ask for, loading hooks, the copy under a matrix and channel extraction.
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Utilities/RuntimeStatic.h"
#include "Runtime/Utilities/UniqueIDGenerator.h"
#include "Runtime/Utilities/Word.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <type_traits>

namespace
{
// Loading threads upload too.
std::atomic<uint64_t> s_UploadCount{0};

RuntimeStatic<UniqueIDGenerator> s_MeshIDGenerator("MeshIDGenerator", "Mesh", kMemResource, 16,
                                                   kRuntimeStaticCreateOnFirstAccess, 0);

GfxBufferDesc MakeDesc(uint32_t size, GfxBufferTarget target, bool dynamic, bool internal, uint32_t stride)
{
    // Clearing the whole description first gives fields not set here a fixed value. CreateMesh
    // compares descriptions to decide whether a buffer can be reused, and leftover values would
    // make equal ones differ.
    GfxBufferDesc desc = {};
    desc.size = size;
    desc.target = target;
    desc.mode = dynamic ? kGfxBufferModeDynamic : kGfxBufferModeImmutable;
    desc.internalMark = internal ? 1 : 0;
    desc.stride = stride;
    return desc;
}

// The triangle-list forms of strip and quad sub-meshes, appended to a copy
// of the whole index buffer.
template<class T>
void ConvertSubMeshesToTriangles(dynamic_array<SubMesh>& subMeshes, dynamic_array<uint8_t>& buffer)
{
    // Taken before anything is appended, so every sub-mesh is checked against the original indices
    // and not against lists added for earlier sub-meshes.
    const size_t originalCount = buffer.size() / sizeof(T);
    for (SubMesh& sub : subMeshes)
    {
        const size_t first = sub.firstByte / sizeof(T);
        // Written as a subtraction after the first test so that it can't wrap; a sub-mesh outside
        // the original indices is left unconverted.
        if (first > originalCount || sub.indexCount > originalCount - first)
            continue;
        const bool strip = sub.topology == kPrimitiveTriangleStrip && sub.indexCount >= 3;
        const bool quads = sub.topology == kPrimitiveQuads && sub.indexCount >= 4;
        if (!strip && !quads)
            continue;
        dynamic_array<T> list(kMemTempAlloc);
        const T* in = reinterpret_cast<const T*>(buffer.data()) + first;
        // The indices are copied out so that building the list does not depend on the buffer,
        // which is resized further down and may then move.
        dynamic_array<T> source(kMemTempAlloc);
        source.assign(in, in + sub.indexCount);
        if (strip)
        {
            for (uint32_t j = 0; j + 2 < sub.indexCount; ++j)
            {
                T a = source[j], b = source[j + 1];
                const T c = source[j + 2];
                // A triangle with a repeated index has no area. Strips use such triangles to join
                // separate pieces, and a list does not need them.
                if (a == b || b == c || a == c)
                    continue;
                // Winding alternates along a strip, so the first two corners of odd triangles are
                // swapped to keep all of them facing the same way. Strip 0 1 2 3 gives 0 1 2 and
                // then 2 1 3. The parity follows the strip position j, so skipped triangles still
                // count.
                if ((j & 1) != 0)
                    std::swap(a, b);
                list.push_back(a);
                list.push_back(b);
                list.push_back(c);
            }
        }
        else
        {
            // Each quad is split along its a-c diagonal: 0 1 2 3 becomes 0 1 2 and 0 2 3. Leftover
            // indices are ignored, so 10 indices give two quads and 12 list indices.
            for (uint32_t q = 0; q + 4 <= sub.indexCount; q += 4)
            {
                const T a = source[q], b = source[q + 1], c = source[q + 2], d = source[q + 3];
                const T tri[6] = { a, b, c, a, c, d };
                list.insert(list.end(), tri, tri + 6);
            }
        }
        // Lists go behind the existing bytes, so each firstByte stays valid in the uploaded
        // buffer. One quad of four 16-bit indices fills bytes 0 to 7; its list starts at byte 8,
        // has 6 indices and brings the buffer to 20 bytes.
        sub.triangleListFirstByte = uint32_t(buffer.size());
        sub.triangleListIndexCount = uint32_t(list.size());
        const size_t at = buffer.size();
        buffer.resize_uninitialized(at + list.size() * sizeof(T));
        if (!list.empty())
            memcpy(buffer.data() + at, list.data(), list.size() * sizeof(T));
    }
}

bool DeviceReadsFormat(uint8_t format, uint8_t dimension)
{
    const auto& dimensions = GetGraphicsCaps().vertexFormatDimensions;
    static_assert(std::tuple_size_v<std::decay_t<decltype(dimensions)>> == kVertexFormatCount, "one mask per format");
    // Bit dimension - 1 of a format's mask stands for that component count: a mask of binary 1000
    // allows four components only. The range tests come first because they guard the array access
    // and the shift.
    return format < kVertexFormatCount && dimension >= 1 && dimension <= 4 &&
           ((dimensions[format] >> (dimension - 1)) & 1) != 0;
}

void ExtractChannel(const VertexData& data, int channel, uint8_t format, uint8_t dimension, void* out)
{
    // The caller's array is described as vertex data with a single channel, so the general channel
    // copy can write to it in the requested format. The array needs room for one element per
    // vertex.
    VertexDataInfo view;
    view.SetAsSingleChannel(out, data.GetVertexCount(), ShaderChannel(channel), VertexFormatAndDimension{ format, dimension });
    CopyVertexDataChannels(data.GetVertexCount(), 1u << channel, data, view);
}

Vector3f NormalizedOrZero(const Vector3f& v)
{
    const float length = Magnitude(v);
    // Very short vectors give zero instead of being divided by nearly nothing. A NaN length fails
    // the comparison as well and also gives zero.
    return length > 0.00001f ? v / length : Vector3f(0, 0, 0);
}
} // namespace

void ReleaseMeshID(uint32_t id)
{
    s_MeshIDGenerator->DestroyPureIndex(id);
}

void Mesh::InvalidateGpuSkinSourceBuffers()
{
    // The loop variable is a reference to the pointer, so clearing it empties the member slot.
    // Calling this again is then harmless, which CreateMesh relies on when it calls it twice.
    for (GfxBuffer*& buffer : m_GpuSkinSourceBuffers)
    {
        if (buffer == nullptr)
            continue;
        GetGfxDevice().DeleteBuffer(buffer);
        buffer = nullptr;
    }
}

void Mesh::UnshareMeshRenderingData()
{
    // A count of one means this mesh is the only holder, and the block can be changed in place.
    if (m_RenderData->refCount.load(std::memory_order_acquire) == 1)
        return;
    SharedMeshRenderingData* fresh = CreateSharedMeshRenderingData(GetMemoryManager().GetCorrespondingThreadLabel(GetMemoryLabel()));
    fresh->indexBuffer = m_RenderData->indexBuffer;
    for (int s = 0; s < SharedMeshRenderingData::kMaxStreams; ++s)
        fresh->vertexStreams[s] = m_RenderData->vertexStreams[s];
    fresh->vertexFormat = m_RenderData->vertexFormat;
    m_RenderData->Release();
    m_RenderData = fresh;
}

void Mesh::UnloadFromGfxDevice()
{
    UnshareMeshRenderingData();
    m_RenderData->Unload();
    InvalidateGpuSkinSourceBuffers();
    // With the GPU copies gone, both parts must be uploaded again. GetMeshBuffers does so at the
    // next request if the mesh is readable or keeps its vertices.
    m_StateBits |= kVerticesDirty | kIndicesDirty;
}

void Mesh::CreateMesh()
{
    const Vector3f& c = m_LocalAABB.m_Center;
    // One sum tests all three components, since an infinity or NaN in any of them makes it
    // non-finite. A finite centre beyond about 1.8e19 also overflows when squared and counts as
    // abnormal.
    const float squared = c.x * c.x + c.y * c.y + c.z * c.z;
    if (!std::isfinite(squared))
    {
        // Read before the bounds are reset below, so the message shows the values that caused the
        // refusal.
        const Vector3f lo = m_LocalAABB.GetMin(), hi = m_LocalAABB.GetMax();
        ErrorString(Format("Mesh '%s': abnormal mesh bounds - most likely it has some invalid vertices "
                           "(+/-inifinity or NANs) due to errors exporting.\nMesh bounds min=(%.2f, %.2f, %.2f), "
                           "max=(%.2f, %.2f, %.2f). Please make sure the mesh is exported without any errors.",
                           GetName(), lo.x, lo.y, lo.z, hi.x, hi.y, hi.z)
                        .c_str());
        m_LocalAABB = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
        Clear(true);
        return;
    }

    // Counted after the bounds check, so a refused mesh adds nothing. Relaxed order is enough
    // because the number guards no other data.
    s_UploadCount.fetch_add(1, std::memory_order_relaxed);
    const bool indicesDirty = (m_StateBits & kIndicesDirty) != 0;
    dynamic_array<uint8_t> triangleList(kMemTempAlloc);
    bool haveTriangleList = false;
    if (indicesDirty && !m_SharedData->m_IndexBuffer.empty())
    {
        bool convert = false;
        for (const SubMesh& sub : m_SharedData->m_SubMeshes)
            convert = convert || sub.topology == kPrimitiveQuads || sub.topology == kPrimitiveTriangleStrip;
        if (convert)
        {
            // Lists are built in a temporary copy: the mesh's own index buffer keeps the original
            // strips and quads, and only the GPU buffer gets the extra triangles.
            triangleList = m_SharedData->m_IndexBuffer;
            // The conversion records list positions in the sub-meshes, which must not show up in
            // another mesh that shares the block.
            UnshareMeshData();
            if (m_SharedData->m_IndexFormat == kIndexFormatUInt32)
                ConvertSubMeshesToTriangles<uint32_t>(m_SharedData->m_SubMeshes, triangleList);
            else
                ConvertSubMeshesToTriangles<uint16_t>(m_SharedData->m_SubMeshes, triangleList);
            haveTriangleList = true;
        }
    }

    // Taken after the unsharing above, so the reference is to the block whose sub-meshes were
    // updated. It keeps the vertex and index bytes alive while the device may still read them.
    SharedMeshData* held = AcquireSharedMeshData();
    UnshareMeshRenderingData();
    GfxDevice& device = GetGfxDevice();
    const bool dynamic = (m_StateBits & kDynamic) != 0;
    const bool internal = (m_StateBits & kInternalMesh) != 0;
    // The bytes go by reference (flags 1): the device drops the reference
    // taken above once it has read them, on the render thread when threaded.
    const GfxUpdateBufferFlags shared = 1;

    if ((m_StateBits & kVerticesDirty) != 0)
    {
        const VertexData& vd = held->m_VertexData;
        InvalidateGpuSkinSourceBuffers();
        for (int s = 0; s < SharedMeshRenderingData::kMaxStreams; ++s)
        {
            const StreamInfo& stream = vd.GetStream(s);
            // An unused stream, or one whose CPU bytes are gone, loses its GPU buffer. Running
            // this on a mesh whose vertices were already freed would therefore empty it on the
            // GPU.
            if (stream.channelMask == 0 || vd.GetVertexCount() == 0 || vd.GetDataPtr() == nullptr)
            {
                m_RenderData->UnloadVertexStream(s);
                continue;
            }
            const GfxBufferDesc desc =
                MakeDesc(uint32_t(stream.stride) * vd.GetVertexCount(), kGfxBufferTargetVertex, dynamic, internal, stream.stride);
            const uint8_t* bytes = vd.GetDataPtr() + stream.offset;
            SharedMeshRenderingData::Stream& target = m_RenderData->vertexStreams[s];
            // Only a dynamic buffer with an identical description is refilled in place; an
            // immutable one is replaced even at the same size. The description includes the
            // stride, so target.stride needs no update on this path.
            if (target.buffer != nullptr && target.buffer->desc == desc && desc.mode != kGfxBufferModeImmutable)
            {
                device.UpdateBuffer(target.buffer, bytes, shared);
                continue;
            }
            if (target.buffer != nullptr)
                device.DeleteBuffer(target.buffer);
            target.buffer = device.CreateBuffer(desc, bytes, shared);
            if (target.buffer != nullptr)
                device.SetBufferName(target.buffer, GetName());
            target.stride = stream.stride;
        }
        VertexChannelsInfo channels;
        memcpy(channels.channels, vd.GetChannels(), sizeof(channels.channels));
        // The declaration source is looked up from the channel layout just uploaded, so it must be
        // refreshed together with the streams.
        m_RenderData->vertexFormat = GetMeshVertexFormatManager().GetMeshVertexFormat(channels);
    }

    if (indicesDirty)
    {
        const uint32_t stride = held->GetIndexStride();
        if (held->m_IndexBuffer.empty())
            m_RenderData->UnloadIndexBuffer();
        else
        {
            // The converted copy is local and is destroyed on return, so it cannot go by reference
            // as the shared block does; it is passed with flags 0.
            const dynamic_array<uint8_t>& bytes = haveTriangleList ? triangleList : held->m_IndexBuffer;
            // Rounds down to whole indices: 7 bytes at a stride of 2 become 3 indices and a 6-byte
            // buffer.
            const uint32_t count = uint32_t(bytes.size() / stride);
            const GfxBufferDesc desc = MakeDesc(count * stride, kGfxBufferTargetIndex, dynamic, internal, stride);
            m_RenderData->CreateOrUpdateIndexBuffer(desc, bytes.data(), haveTriangleList ? 0 : shared);
            if (m_RenderData->indexBuffer != nullptr)
                device.SetBufferName(m_RenderData->indexBuffer, GetName());
        }
    }

    // Pairs with the acquire above. A return added between the two would leave the reference held
    // for good.
    device.ReleaseSharedMeshData(held);
    m_StateBits &= ~uint32_t(kVerticesDirty | kIndicesDirty);
    // The earlier call is reached only when vertices are dirty; this one also covers an upload of
    // indices alone.
    InvalidateGpuSkinSourceBuffers();
}

uint64_t Mesh::GetUploadCount()
{
    return s_UploadCount.load(std::memory_order_relaxed);
}

void Mesh::UpdateVertexFormat()
{
    // A local copy is edited to describe the wanted layout; the mesh itself changes only at the
    // resize below.
    VertexChannelsLayout layout = GetVertexData().GetChannelsLayout();
    ShaderChannelMask convert = 0;
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        VertexFormatAndDimension& fd = layout.channels[c];
        if (fd.dimension == 0)
            continue;
        // Float channels are taken as readable without asking the device. Any other format it
        // cannot read at this component count is turned into floats of the same count.
        if (fd.format != kVertexFormatFloat && !DeviceReadsFormat(fd.format, fd.dimension))
        {
            fd.format = kVertexFormatFloat;
            convert |= 1u << c;
        }
    }
    // Float normals are reduced to three components. As the layout is a local copy, this has an
    // effect only if some channel is converted; otherwise the method returns just below.
    if (layout.channels[kShaderChannelNormal].format == kVertexFormatFloat &&
        layout.channels[kShaderChannelNormal].dimension != 0)
        layout.channels[kShaderChannelNormal].dimension = 3;
    if (convert == 0)
        return;
    UnshareMeshData();
    m_SharedData->m_VertexData.Resize(GetVertexCount(), convert, 0, CalculateStreamsLayout(), layout);
    m_StateBits |= kVerticesDirty;
}

void Mesh::UploadMeshData(bool markNoLongerReadable)
{
    if (markNoLongerReadable)
        m_IsReadable = false;
    ClearSkinCache();
    // Comes before the upload because a conversion marks the vertices dirty, and CreateMesh then
    // uploads the converted data.
    UpdateVertexFormat();
    // Without a device (no graphics) the mesh stays dirty and keeps its data.
    if (GetUncheckedGfxDevice() == nullptr)
        return;
    if ((m_StateBits & (kVerticesDirty | kIndicesDirty)) != 0)
        CreateMesh();
    // CPU data is freed only after the upload above has used it. A skinned mesh keeps its data
    // even when it is not readable.
    if (!m_IsReadable && m_SharedData->m_Skin.empty())
    {
        // The device may still hold a reference to the block it was just given, so the freeing
        // must happen in a block of this mesh's own.
        UnshareMeshData();
        if (!m_KeepVertices)
            m_SharedData->m_VertexData.Deallocate();
        if (!m_KeepIndices)
        {
            m_SharedData->m_IndexBuffer.clear();
            m_SharedData->m_IndexBuffer.shrink_to_fit();
        }
    }
}

void Mesh::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    m_CollisionMesh.AwakeFromLoad();
    UploadMeshData(!m_IsReadable);
    // Zero means no ID yet, so a mesh that is awakened again keeps the one it has.
    if (m_MeshID == 0)
        m_MeshID = s_MeshIDGenerator->CreatePureIndex();
}

void Mesh::AwakeFromLoadThreaded()
{
    Super::AwakeFromLoadThreaded();
    m_CollisionMesh.AwakeFromLoadThreaded(*this);
}

bool Mesh::GetMeshBuffers(MeshBuffers& out, ShaderChannelMask wanted, const Mesh* additional, bool appendOnly)
{
    // Late changes are uploaded here on demand. A mesh that dropped its vertices is left out,
    // because CreateMesh would find no data and unload the streams still in use.
    if ((m_IsReadable || m_KeepVertices) && (m_StateBits & (kVerticesDirty | kIndicesDirty)) != 0)
        CreateMesh();
    if (m_RenderData->vertexFormat == nullptr || GetVertexCount() == 0)
    {
        out = MeshBuffers();
        return false;
    }
    // When appending, the caller's index buffer stays and the streams below are added after those
    // already in out, so out must hold a valid stream count on entry.
    if (!appendOnly)
    {
        out.indexBuffer = m_RenderData->indexBuffer;
        out.vertexStreamCount = 0;
    }
    for (int s = 0; s < SharedMeshRenderingData::kMaxStreams && out.vertexStreamCount < MeshBuffers::kMaxStreams; ++s)
    {
        // The first slot without a buffer ends the list, so streams are expected to fill the slots
        // from 0 without gaps.
        if (m_RenderData->vertexStreams[s].buffer == nullptr)
            break;
        out.vertexStreams[out.vertexStreamCount++] =
            VertexStreamSource{ m_RenderData->vertexStreams[s].buffer, m_RenderData->vertexStreams[s].stride };
    }
    ShaderChannelMask available = GetAvailableChannels();
    const MeshVertexFormat* second = nullptr;
    if (additional != nullptr)
    {
        // The second mesh is const and is not uploaded here, so its buffers are used as they are.
        const SharedMeshRenderingData& extra = *additional->m_RenderData;
        bool appended = false;
        for (int s = 0; s < SharedMeshRenderingData::kMaxStreams && out.vertexStreamCount < MeshBuffers::kMaxStreams; ++s)
        {
            if (extra.vertexStreams[s].buffer == nullptr)
                break;
            out.vertexStreams[out.vertexStreamCount++] =
                VertexStreamSource{ extra.vertexStreams[s].buffer, extra.vertexStreams[s].stride };
            appended = true;
        }
        // Its channels and format count only if at least one of its streams fitted. Otherwise the
        // declaration would describe vertex data that is not bound.
        if (appended)
        {
            available |= additional->GetAvailableChannels();
            second = extra.vertexFormat;
        }
    }
    if (!appendOnly)
    {
        // Default streams and the declaration depend on the full set of channels, so they come
        // last. With appendOnly neither is set here.
        AddDefaultStreamsToMeshBuffers(GetGfxDevice(), out, GetVertexCount(), wanted, available);
        out.vertexDecl = m_RenderData->vertexFormat->GetVertexDeclaration(wanted, second, false);
    }
    return out.indexBuffer != nullptr || out.vertexStreamCount > 0;
}

DrawBuffersRange Mesh::GetSubMeshDrawBuffersRange(uint32_t subMesh, bool tessellationActive) const
{
    // subMesh must be a valid position in the sub-mesh list.
    const SubMesh& sub = m_SharedData->m_SubMeshes[subMesh];
    DrawBuffersRange range = {};
    range.topology = sub.topology;
    range.firstIndexByte = sub.firstByte;
    range.indexCount = sub.indexCount;
    range.baseVertex = sub.baseVertex;
    range.firstVertex = sub.firstVertex;
    range.vertexCount = sub.vertexCount;
    // Quads use their triangle list when tessellation is off, strips when it is on; the other
    // cases draw the original indices. The vertex fields stay as set above, since the conversion
    // reorders indices but does not change their values.
    if ((sub.topology == kPrimitiveQuads && !tessellationActive) ||
        (sub.topology == kPrimitiveTriangleStrip && tessellationActive))
    {
        range.topology = kPrimitiveTriangles;
        range.firstIndexByte = sub.triangleListFirstByte;
        range.indexCount = sub.triangleListIndexCount;
    }
    return range;
}

void Mesh::CopyTransformed(const Mesh& source, const Matrix4x4f& matrix)
{
    // If both meshes share one block, this gives the target its own, so that writing the new
    // vertices leaves the source as it was.
    UnshareMeshData();
    const VertexData& from = source.GetVertexData();
    const ShaderChannelMask channels = from.GetChannelMask();
    m_SharedData->m_VertexData.Resize(from.GetVertexCount(), channels, ~channels & 0xFF, from.GetStreamsLayout(),
                                      from.GetChannelsLayout());
    VertexData& to = m_SharedData->m_VertexData;
    const uint32_t count = from.GetVertexCount();
    if (from.HasChannel(kShaderChannelPosition))
    {
        StrideIterator<Vector3f> in = from.MakeStrideIterator<Vector3f>(kShaderChannelPosition);
        StrideIterator<Vector3f> out = to.MakeStrideIterator<Vector3f>(kShaderChannelPosition);
        if (!in.IsNull() && !out.IsNull())
            TransformPoints3x4(matrix, in.pointer, in.stride, out.pointer, out.stride, int(count));
    }
    // Normals need the inverse transpose to stay perpendicular under uneven scale. With x scaled
    // by 2, normal (1, 1, 0) becomes (0.5, 1, 0) and tangent (1, -1, 0) becomes (2, -1, 0); their
    // dot product is still 0.
    Matrix3x3f normalMatrix(matrix);
    normalMatrix.InvertTranspose();
    const Matrix3x3f plain(matrix);
    const ChannelInfo& normal = from.GetChannel(kShaderChannelNormal);
    if (normal.format == kVertexFormatFloat && normal.dimension >= 3)
    {
        StrideIterator<Vector3f> in = from.MakeStrideIterator<Vector3f>(kShaderChannelNormal);
        StrideIterator<Vector3f> out = to.MakeStrideIterator<Vector3f>(kShaderChannelNormal);
        for (uint32_t i = 0; i < count && !out.IsNull(); ++i)
            out[i] = NormalizedOrZero(normalMatrix.MultiplyVector3(in[i]));
    }
    const ChannelInfo& tangent = from.GetChannel(kShaderChannelTangent);
    if (tangent.format == kVertexFormatFloat && tangent.dimension == 4)
    {
        StrideIterator<Vector4f> in = from.MakeStrideIterator<Vector4f>(kShaderChannelTangent);
        StrideIterator<Vector4f> out = to.MakeStrideIterator<Vector4f>(kShaderChannelTangent);
        for (uint32_t i = 0; i < count && !out.IsNull(); ++i)
        {
            const Vector4f t = in[i];
            // Tangents lie along the surface and so use the plain matrix. Only the direction is
            // transformed and normalized; w is carried over unchanged.
            const Vector3f d = NormalizedOrZero(plain.MultiplyVector3(Vector3f(t.x, t.y, t.z)));
            out[i] = Vector4f(d.x, d.y, d.z, t.w);
        }
    }
    const SharedMeshData& src = *source.m_SharedData;
    m_SharedData->m_IndexBuffer = src.m_IndexBuffer;
    m_SharedData->m_SubMeshes = src.m_SubMeshes;
    m_SharedData->m_Skin = src.m_Skin;
    m_SharedData->m_IndexFormat = src.m_IndexFormat;
    CopyVertexDataChannels(count, channels & 0x7C, from, to);
    m_LocalAABB = source.m_LocalAABB;
    m_CollisionMesh.VertexDataHasChanged();
    // The vertices were written directly into the data, so the changed channels and the replaced
    // indices have to be reported here for a later upload.
    SetChannelsDirty(channels, true);
    ClearSkinCache();
}

void Mesh::ExtractVertexArray(Vector3f* out) const
{
    ExtractChannel(GetVertexData(), kShaderChannelPosition, kVertexFormatFloat, 3, out);
}

void Mesh::ExtractColorArray(ColorRGBA32* out) const
{
    ExtractChannel(GetVertexData(), kShaderChannelColor, kVertexFormatColor, 4, out);
}

void Mesh::ExtractColorArray(ColorRGBAf* out) const
{
    // Reads the same channel as the ColorRGBA32 version; only the requested output format differs,
    // four floats instead of the packed colour.
    ExtractChannel(GetVertexData(), kShaderChannelColor, kVertexFormatFloat, 4, out);
}

void Mesh::ExtractUvArray(int uvIndex, float* out, int dimension) const
{
    // out must hold dimension floats for each vertex: 100 vertices at dimension 2 need 200 floats.
    // uvIndex counts from the first texture coordinate channel.
    ExtractChannel(GetVertexData(), kShaderChannelTexCoord0 + uvIndex, kVertexFormatFloat, uint8_t(dimension), out);
}
