/*
 * Sprite meshes are built here as quads or traced outlines, moved to and from their stored form,
 * and copied into the device's dynamic buffer to be drawn. The mesh is reference counted: the
 * generators and Transfer call UnshareData before they change it, so a reader that holds a
 * reference keeps the mesh it took. A read ends with a check of indices and sizes, because drawing
 * copies the indices without checking them again. Drawing takes mesh, colour, flips and mask
 * choice from the node's record, not from a SpriteRenderData.
 */
#include "Runtime/2D/Common/SpriteRenderData.h"

#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/GfxDevice/DynamicBatching.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Graphics/Mesh/SharedMeshRenderingData.h"
#include "Runtime/Graphics/SpriteMeshGenerator.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/TransferFunctions.h"

#include <cstring>

namespace
{
// Position, colour and UV0; with normal (index bit 0) and tangent (bit 1).
DefaultMeshVertexFormat s_SpriteFormat0(0x0d);
DefaultMeshVertexFormat s_SpriteFormat1(0x0f);
DefaultMeshVertexFormat s_SpriteFormat2(0x8d);
DefaultMeshVertexFormat s_SpriteFormat3(0x8f);

// The one submesh starts at byte 0 and spans both buffers, so the counts must be those the mesh
// was sized with. Its bounds are left zero, not measured from the vertices.
SubMesh WholeMeshSubMesh(uint32_t indexCount, uint32_t vertexCount)
{
    SubMesh subMesh;
    subMesh.firstByte = 0;
    subMesh.indexCount = indexCount;
    subMesh.topology = kPrimitiveTriangles;
    subMesh.baseVertex = 0;
    subMesh.firstVertex = 0;
    subMesh.vertexCount = vertexCount;
    subMesh.localAABB = AABB::zero;
    return subMesh;
}

// True when every index names a vertex and the vertex bytes cover their
// layout: stored data that fails is not drawn from.
bool IsStoredMeshUsable(const SharedMeshData& mesh)
{
    const VertexData& vd = mesh.m_VertexData;
    size_t laidOut = 0;
    for (int s = 0; s < kMaxVertexStreams; ++s)
    {
        // A used stream ends at offset + stride * vertex count, and the furthest end is the size
        // needed: offset 0, stride 24 and 4 vertices need 96 bytes.
        const StreamInfo& stream = vd.GetStream(s);
        if (stream.channelMask != 0)
            laidOut = std::max(laidOut, size_t(stream.offset) + size_t(stream.stride) * vd.GetVertexCount());
    }
    // A mesh without channels or without vertices needs no bytes, so an empty sprite passes.
    if (vd.GetChannelMask() != 0 && vd.GetVertexCount() != 0 && (vd.GetDataPtr() == nullptr || vd.GetDataSize() < laidOut))
        return false;
    // Stored indices are 16 bits wide; an odd byte count would end in half an index.
    if (mesh.m_IndexBuffer.size() % 2 != 0)
        return false;
    // With 4 vertices the indices 0 to 3 pass and 4 fails; with no vertices a single index is
    // enough to fail.
    const uint32_t count = mesh.GetTotalIndexCount();
    for (uint32_t i = 0; i < count; ++i)
        if (mesh.GetIndex(i) >= vd.GetVertexCount())
            return false;
    // The sum is made in 64 bits because 0x80000000 indices of 2 bytes would wrap to 0 in 32 bits
    // and seem to fit.
    for (const SubMesh& sub : mesh.m_SubMeshes)
        if (uint64_t(sub.firstByte) + uint64_t(sub.indexCount) * mesh.GetIndexStride() > mesh.m_IndexBuffer.size())
            return false;
    return true;
}
} // namespace

// Version 2 records hold the position alone. A version 1 record also has a UV, which only a safe
// binary read can pick up; in every other transfer uv keeps the value it had.
template<class TransferFunction>
void SpriteVertex::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(pos, "pos");
    if constexpr (TransferFunction::IsSafeBinaryRead())
        if (transfer.IsVersionSmallerOrEqual(1))
            transfer.Transfer(uv, "uv");
}

SpriteRenderData::SpriteRenderData()
    : m_Mesh(CreateSharedMeshData(kMemSprites)), m_Rendering(CreateSharedMeshRenderingData(kMemSprites))
{
}

SpriteRenderData::~SpriteRenderData()
{
    MainThreadCleanup();
}

// Also run by the destructor, so each pointer is nulled once released. Afterwards m_Mesh is null,
// and AcquireReadOnlyData, UnshareData and the generators, which use it unchecked, must not be
// called.
void SpriteRenderData::MainThreadCleanup()
{
    // Unloading comes first, while this object still holds its reference to the mesh.
    if (m_Rendering != nullptr)
        m_Rendering->Unload();
    if (m_Mesh != nullptr)
    {
        m_Mesh->Release();
        m_Mesh = nullptr;
    }
    if (m_Rendering != nullptr)
    {
        m_Rendering->Release();
        m_Rendering = nullptr;
    }
}

SharedMeshData* SpriteRenderData::AcquireReadOnlyData() const
{
    // While the caller keeps this reference the count is above 1, so the next writer works on a
    // copy and the caller's mesh stays as it is.
    m_Mesh->AddRef();
    return m_Mesh;
}

void SpriteRenderData::UnshareData()
{
    // A count of 1 means this object is the only holder and may write in place.
    if (m_Mesh->GetRefCount() == 1)
        return;
    // The copy is made before the old reference is dropped, since that release may free the
    // source. A pointer taken earlier from GetMeshData may no longer be this object's mesh.
    SharedMeshData* copy = VORLA_NEW(SharedMeshData, kMemSprites)(*m_Mesh);
    copy->m_MemLabel = kMemSprites;
    m_Mesh->Release();
    m_Mesh = copy;
}

void SpriteRenderData::GenerateQuadMesh(const Rectf& rect, const Vector2f& pivotOffset, float pixelsPerUnit)
{
    const float hw = 0.5f * rect.width, hh = 0.5f * rect.height;
    // For a 64 by 32 rectangle at (10, 20), pivot offset (8, 0) and 100 pixels per unit this is
    // (100, 50, 100, 36). The left edge lies at x = (-32 - 8) / 100 = -0.4, which maps back to
    // pixel -0.4 * 100 + 50 = 10.
    uvTransform = Vector4f(pixelsPerUnit, rect.x + hw + pivotOffset.x, pixelsPerUnit, rect.y + hh + pivotOffset.y);
    UnshareData();
    SharedMeshData* mesh = AcquireReadOnlyData();
    // Both counts are set before any pointer into the buffers is taken, as resizing may move the
    // storage.
    SetSpriteMeshVertexCount(*mesh, 4);
    SetSpriteMeshIndexCount(*mesh, 6);
    StrideIterator<Vector3f> positions = mesh->m_VertexData.MakeStrideIterator<Vector3f>(kShaderChannelPosition);
    StrideIterator<Vector2f> uvs = mesh->m_VertexData.MakeStrideIterator<Vector2f>(kShaderChannelTexCoord0);
    const float p = pixelsPerUnit;
    // The corners run top left, top right, bottom left, bottom right; the index list below relies
    // on this order.
    positions[0] = Vector3f((-hw - pivotOffset.x) / p, (hh - pivotOffset.y) / p, 0);
    positions[1] = Vector3f((hw - pivotOffset.x) / p, (hh - pivotOffset.y) / p, 0);
    positions[2] = Vector3f((-hw - pivotOffset.x) / p, (-hh - pivotOffset.y) / p, 0);
    positions[3] = Vector3f((hw - pivotOffset.x) / p, (-hh - pivotOffset.y) / p, 0);
    // The UVs carry no mapping for a quad; uvTransform gives the pixel of each position.
    for (size_t i = 0; i < 4; ++i)
        uvs[i] = Vector2f(0, 0);
    // The two triangles share the edge from corner 1 to corner 2 and wind the same way, clockwise
    // with y up.
    const uint16_t indices[6] = {0, 1, 2, 2, 1, 3};
    std::memcpy(mesh->m_IndexBuffer.data(), indices, sizeof(indices));
    mesh->m_SubMeshes.clear();
    mesh->m_SubMeshes.push_back(WholeMeshSubMesh(6, 4));
    mesh->Release();
    SetChanged();
}

void SpriteRenderData::GenerateFullMesh(const Rectf& rect, const Vector2f& pivotOffset, float pixelsPerUnit,
                                        float detail, uint32_t extrude, Rectf* resultRect, bool polygon,
                                        const std::vector<dynamic_array<Vector2f>>* customOutline)
{
    UnshareData();
    SharedMeshData* mesh = AcquireReadOnlyData();
    // The outline list is only read when it is not empty.
    std::vector<dynamic_array<Vector2f>>* outline = const_cast<std::vector<dynamic_array<Vector2f>>*>(
        customOutline != nullptr && !customOutline->empty() ? customOutline : nullptr);
    GenerateSpriteOutline(texture, pixelsPerUnit, rect, pivotOffset, detail, 0, true, extrude, 1, polygon, outline,
                          mesh, resultRect, &uvTransform);
    if (mesh->GetTotalIndexCount() == 0)
    {
        mesh->m_SubMeshes.clear();
        // The reference must go before the fallback runs. With it still held, UnshareData in
        // GenerateQuadMesh would see a count of 2 and copy the mesh for nothing. The fallback also
        // sets uvTransform anew but leaves resultRect alone.
        mesh->Release();
        GenerateQuadMesh(rect, pivotOffset, pixelsPerUnit);
        return;
    }
    mesh->Release();
    SetChanged();
}

template<class TransferFunction>
void SpriteRenderData::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(texture, "texture");
    transfer.Transfer(alphaTexture, "alphaTexture");
    // Remapping object references does not touch the mesh, so a shared one may stay shared. Every
    // other transfer, writing included, works on an exclusive mesh.
    if constexpr (!std::is_same_v<TransferFunction, RemapPPtrTransfer>)
        UnshareData();
    SharedMeshData& mesh = *m_Mesh;
    transfer.Transfer(mesh.m_SubMeshes, "m_SubMeshes", kAlignAfterField);
    bool current = true;
    // Version 1 data counts as current if m_SubMeshes was found in it. The question is about the
    // last property, so nothing may be transferred between that field and this line.
    if constexpr (TransferFunction::IsSafeBinaryRead())
        current = !transfer.IsVersionSmallerOrEqual(1) || transfer.DidReadLastProperty();
    if (current)
    {
        // The index format is not a stored field here, so it is set to match the 16-bit index
        // bytes that follow.
        mesh.m_IndexFormat = kIndexFormatUInt16;
        transfer.Transfer(mesh.m_IndexBuffer, "m_IndexBuffer", kAlignAfterField);
        transfer.Transfer(mesh.m_VertexData, "m_VertexData", kAlignAfterField);
    }
    else if constexpr (TransferFunction::IsSafeBinaryRead())
    {
        dynamic_array<SpriteVertex> vertices(kMemTempAlloc);
        dynamic_array<uint16_t> indices(kMemTempAlloc);
        transfer.Transfer(vertices, "vertices");
        transfer.Transfer(indices, "indices");
        // Unless both lists have entries, this branch leaves the buffers as they were.
        if (!vertices.empty() && !indices.empty())
        {
            SetSpriteMeshIndexCount(mesh, uint32_t(indices.size()));
            SetSpriteMeshVertexCount(mesh, uint32_t(vertices.size()));
            std::memcpy(mesh.m_IndexBuffer.data(), indices.data(), indices.size() * sizeof(uint16_t));
            StrideIterator<Vector3f> positions = mesh.m_VertexData.MakeStrideIterator<Vector3f>(kShaderChannelPosition);
            StrideIterator<Vector2f> uvs = mesh.m_VertexData.MakeStrideIterator<Vector2f>(kShaderChannelTexCoord0);
            for (size_t i = 0; i < vertices.size(); ++i)
            {
                positions[i] = vertices[i].pos;
                uvs[i] = vertices[i].uv;
            }
            mesh.m_SubMeshes.clear();
            mesh.m_SubMeshes.push_back(WholeMeshSubMesh(uint32_t(indices.size()), uint32_t(vertices.size())));
        }
    }
    transfer.Transfer(textureRect, "textureRect");
    transfer.Transfer(textureRectOffset, "textureRectOffset");
    transfer.Transfer(atlasRectOffset, "atlasRectOffset");
    transfer.Transfer(settingsRaw, "settingsRaw");
    transfer.Transfer(uvTransform, "uvTransform");
    transfer.Transfer(downscaleMultiplier, "downscaleMultiplier");

    // The check waits until all fields are read. A mesh that fails is replaced whole, so none of
    // its counts or submeshes can reach a draw, while the texture and rectangles are kept.
    if constexpr (TransferFunction::IsReading())
    {
        if (!IsStoredMeshUsable(mesh))
        {
            ErrorString("Sprite render data has a corrupt stored mesh and is loaded empty.");
            SharedMeshData* fresh = CreateSharedMeshData(kMemSprites);
            m_Mesh->Release();
            m_Mesh = fresh;
        }
        // This compares for equality: a read with further flags set, or with none, leaves the
        // change marks as they were.
        if (transfer.GetFlags() == kIgnoreOwnershipFields)
            SetChanged();
    }
}

VORLA_INSTANTIATE_TRANSFER(SpriteVertex)
VORLA_INSTANTIATE_TRANSFER(SpriteRenderData)

MeshVertexFormat* GetSpriteVertexFormat(ShaderChannelMask requested)
{
    const bool normal = (requested & (1u << kShaderChannelNormal)) != 0;
    const bool tangent = (requested & (1u << kShaderChannelTangent)) != 0;
    const DefaultMeshVertexFormat* formats[4] = {&s_SpriteFormat0, &s_SpriteFormat1, &s_SpriteFormat2, &s_SpriteFormat3};
    // Tangent adds 2 and normal adds 1, so a request for tangent alone picks s_SpriteFormat2 and
    // one for both picks s_SpriteFormat3.
    return formats[(tangent ? 2 : 0) + (normal ? 1 : 0)]->GetVertexFormat();
}

uint32_t GetSpriteTransformFlags(uint16_t flipWord, bool generateNormal, bool generateTangent)
{
    uint32_t flags = kTransformSpriteVertices | kTransformVertexColor;
    if (generateNormal)
        flags |= kTransformDefaultNormal;
    if (generateTangent)
        flags |= kTransformDefaultTangent;
    // Each byte counts as a yes or no: 0x0100 flips y only, 0x0101 flips both axes.
    if ((flipWord & 0xff) != 0)
        flags |= kTransformFlipX;
    if ((flipWord >> 8) != 0)
        flags |= kTransformFlipY;
    return flags;
}

const DeviceStencilState* GetSpriteMaskInteractionStencilState(GfxDevice& device, uint32_t maskInteraction)
{
    // Compare functions: 4 less-or-equal (reference 1 <= stencil: inside a
    // mask), 5 greater (stencil 0: outside); the masks' bits are only read.
    uint8_t function;
    if (maskInteraction == 1)
        function = 4;
    else if (maskInteraction == 2)
        function = 5;
    else
        return nullptr;
    // Both faces get the same test, so a sprite seen from behind or mirrored is masked alike. With
    // a write mask of 0 the draw leaves the masks' stencil values intact for later sprites.
    GfxStencilState state = {};
    state.stencilEnable = 1;
    state.readMask = 255;
    state.writeMask = 0;
    state.stencilFuncFront = state.stencilFuncBack = function;
    return device.CreateStencilState(state);
}

// Works out the channels to write, fills a chunk with indices and transformed vertices, sets the
// device state and draws. Each early return comes before a chunk is handed out, so a chunk once
// obtained is always released and drawn.
void DrawSpriteRawFromNodeQueue(const RenderNodeQueue& queue, int nodeIndex, ShaderChannelMask requested, int)
{
    const RenderNode& node = queue.GetNode(nodeIndex);
    const SpriteRenderNodeData* data = static_cast<const SpriteRenderNodeData*>(node.rendererData);
    if (data == nullptr || data->mesh == nullptr)
        return;
    const SharedMeshData& mesh = *data->mesh;
    const VertexData& vd = mesh.m_VertexData;
    const uint32_t indexCount = mesh.GetTotalIndexCount();
    const uint32_t vertexCount = vd.GetVertexCount();
    const ShaderChannelMask meshChannels = vd.GetChannelMask();
    if (indexCount == 0 || vertexCount == 0)
        return;

    const ShaderChannelMask colorBit = 1u << kShaderChannelColor;
    // Only channels the device can stand in for are generated (GL: normal, tangent).
    ShaderChannelMask generated = (requested & ~meshChannels) & ~colorBit;
    generated &= GetGraphicsCaps().defaultVertexChannelMask;
    // Colour and position are written even when not requested; the colour comes from the node, not
    // the mesh. If position, UV0 and normal are requested of a mesh without normals, the stream
    // has position, colour, UV0 and, where the device allows, a generated normal.
    const ShaderChannelMask streamChannels =
        ((meshChannels & requested) | generated | colorBit | (1u << kShaderChannelPosition)) & ~0u;
    ChannelInfo layout[kShaderChannelCount];
    const uint32_t stride = BuildSingleStreamChannelInfo(streamChannels, VertexLayouts::kVertexChannelsDefault, layout);
    MeshVertexFormat* format = GetSpriteVertexFormat(requested);
    if (format == nullptr)
        return;
    VertexDeclaration* declaration = format->GetVertexDeclaration(requested, nullptr, true);

    GfxDevice& device = GetGfxDevice();
    DynamicVBO& vbo = device.GetDynamicVBO();
    DynamicVBOChunkHandle handle;
    if (!vbo.GetChunk(stride, vertexCount, indexCount, kPrimitiveTriangles, &handle))
        return;
    uint16_t* indices = static_cast<uint16_t*>(handle.ibPtr);
    // Narrowing keeps every value of a mesh whose index format is 16 bits.
    for (uint32_t i = 0; i < indexCount; ++i)
        indices[i] = uint16_t(mesh.GetIndex(i));
    const uint32_t flags = GetSpriteTransformFlags(data->flip, (generated & (1u << kShaderChannelNormal)) != 0,
                                                   (generated & (1u << kShaderChannelTangent)) != 0);
    // The identity matrix leaves the vertices in the sprite's own space. The world matrix set on
    // the device below places them; applying it here too would move the sprite twice.
    TransformVertices(static_cast<uint8_t*>(handle.vbPtr), Matrix4x4f::identity, vd.GetVertexBufferData(), 0,
                      vertexCount, streamChannels, GfxTransformVerticesFlags(flags), GetSpriteDeviceColor(data->color));
    // Writing to the chunk ends here, with the counts actually filled, before it is drawn.
    vbo.ReleaseChunk(handle, vertexCount, indexCount);
    if (node.customProperties != nullptr)
        device.SetShaderPropertiesShared(*node.customProperties);
    // An interaction other than 1 or 2 yields no state, and the stencil setup is then left alone.
    if (data->maskInteraction != 0)
        if (const DeviceStencilState* stencil = GetSpriteMaskInteractionStencilState(device, data->maskInteraction))
            SetupMaskingStencilState(device, stencil);
    device.SetWorldMatrixAndType(node.worldMatrix, TransformType(node.transformType));
    vbo.DrawChunk(handle, requested, streamChannels, declaration, nullptr, 0);
}
