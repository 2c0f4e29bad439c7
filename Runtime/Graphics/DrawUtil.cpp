/*
 * Issues draws on the device returned by GetGfxDevice and keeps no state of its own between calls.
 * Mesh draws run from DrawMesh, which sets the world matrix, through DrawMeshRaw, which fetches
 * the mesh's buffers, to DrawMeshBuffersRaw, which picks the sub-mesh range and submits it. Render
 * nodes carry their own mesh data, drawn by one callback and released by another, so the clean-up
 * has to follow the node's last draw. Text meshes may be copied through the device's dynamic
 * vertex buffer instead. Procedural draws bind no mesh and add to the frame statistics here.
 */
#include "Runtime/Graphics/DrawUtil.h"

#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshBuffers.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

#include <algorithm>
#include <cstring>

namespace DrawUtil
{
namespace
{
// Reads the device's current shader state, so the shaders of the pass must be set before a draw
// asks for its range.
bool TessellationActive(GfxDevice& device)
{
    return device.IsShaderActive(kShaderHull) || device.IsShaderActive(kShaderDomain);
}
}

void DrawMeshBuffersRaw(const MeshBuffers& buffers, const Mesh& mesh, ShaderChannelMask channels, int subMeshIndex)
{
    // The clamp below needs at least one sub-mesh: with a count of 0 the upper bound would be -1.
    const int count = int(mesh.GetSubMeshCount());
    if (count == 0)
        return;
    // A negative index falls back to the first sub-mesh. With 3 sub-meshes, -1 gives 0, 1 stays 1
    // and 7 gives 2.
    const int index = subMeshIndex < 0 ? 0 : std::min(subMeshIndex, count - 1);
    GfxDevice& device = GetGfxDevice();
    const DrawBuffersRange range = mesh.GetSubMeshDrawBuffersRange(uint32_t(index), TessellationActive(device));
    if (range.vertexCount == 0)
        return;
    device.DrawBuffers(buffers.indexBuffer, buffers.vertexStreams, buffers.vertexStreamCount, &range, 1,
                       buffers.vertexDecl, channels);
}

void DrawMeshRaw(ShaderChannelMask channels, Mesh& mesh, int subMeshIndex, Mesh* extraStreams)
{
    MeshBuffers buffers;
    // Fills buffers for the requested channels; an index buffer still null afterwards means there
    // is nothing to draw, and the call ends silently.
    mesh.GetMeshBuffers(buffers, channels, extraStreams, false);
    if (buffers.indexBuffer != nullptr)
        DrawMeshBuffersRaw(buffers, mesh, channels, subMeshIndex);
}

void DrawMesh(ShaderChannelMask channels, Mesh& mesh, int subMeshIndex, const Matrix4x4f& matrix, TransformType type)
{
    GfxDevice& device = GetGfxDevice();
    // Held by value, so that setting the new matrix on the next line cannot change what is
    // restored at the end.
    const Matrix4x4f saved = device.GetWorldMatrix();
    device.SetWorldMatrixAndType(matrix, type);
    // Exactly -1 selects the whole mesh. Other negative values go on to the clamp in
    // DrawMeshBuffersRaw and draw the first sub-mesh.
    if (subMeshIndex == -1)
    {
        for (uint32_t i = 0; i < mesh.GetSubMeshCount(); ++i)
            DrawMeshRaw(channels, mesh, int(i));
    }
    else
        DrawMeshRaw(channels, mesh, subMeshIndex);
    device.SetWorldMatrix(saved);
}

// Same draw with a fixed transform type. The two overloads take the matrix and the sub-mesh index
// in opposite order.
void DrawMesh(ShaderChannelMask channels, Mesh& mesh, const Matrix4x4f& matrix, int subMeshIndex)
{
    DrawMesh(channels, mesh, subMeshIndex, matrix, TransformType(1));
}

void DrawMeshRawFromNodeQueue(const RenderNodeQueue& queue, int nodeIndex, ShaderChannelMask channels,
                              int subMeshIndex)
{
    const RenderNode& node = queue.GetNode(nodeIndex);
    // The cast is unchecked: the node must come from a renderer that stores MeshRenderingData
    // here. Null means the node has nothing to draw.
    const MeshRenderingData* data = static_cast<const MeshRenderingData*>(node.rendererData);
    if (data == nullptr)
        return;
    MeshBuffers buffers;
    DrawBuffersRange range;
    if (!data->ExtractMeshBuffersAndDrawRange(channels, subMeshIndex, buffers, range, false))
        return;
    GfxDevice& device = GetGfxDevice();
    // Set after the extraction has succeeded, so a skipped node leaves the device's properties
    // alone, and before the draw that has to see them.
    if (node.customProperties != nullptr)
        device.SetShaderPropertiesShared(*node.customProperties);
    device.DrawBuffers(buffers.indexBuffer, buffers.vertexStreams, buffers.vertexStreamCount, &range, 1,
                       buffers.vertexDecl, channels);
}

// Calls Release but leaves the pointer in the node, so run it once per node.
void CleanupDrawMeshRawFromNodeQueue(RenderNodeQueue& queue, int nodeIndex)
{
    RenderNode& node = queue.GetNode(nodeIndex);
    if (MeshRenderingData* data = static_cast<MeshRenderingData*>(node.rendererData))
        data->Release();
}

void DrawTextMeshRaw(ShaderChannelMask channels, Mesh& mesh, const DefaultMeshVertexFormat& format)
{
    const SharedMeshData& shared = mesh.GetSharedMeshData();
    if (shared.m_IndexBuffer.empty())
        return;
    GfxDevice& device = GetGfxDevice();
    const int renderer = int(device.GetRenderer());
    // The listed renderers take the copy through the dynamic buffer below; the others draw the
    // mesh's own buffers as sub-mesh 0.
    if (renderer != 16 && renderer != 18 && renderer != 23)
    {
        DrawMeshRaw(channels, mesh, 0);
        return;
    }

    // The stride comes from the given format and not from the mesh, so the mesh's vertex bytes
    // must already be laid out that way.
    const uint32_t stride = CalculateVertexSize(format.GetChannels(), VertexLayouts::kVertexChannelsDefault, nullptr);
    const uint32_t indexSize = shared.GetIndexStride();
    const uint32_t vertexCount = mesh.GetVertexCount();
    const uint32_t indexCount = shared.GetTotalIndexCount();
    DynamicVBO& vbo = device.GetDynamicVBO();
    DynamicVBOChunkHandle chunk;
    // Without a chunk the text is dropped for this call; nothing has been written or drawn yet.
    if (!vbo.GetChunk(stride, vertexCount, indexSize, indexCount, kPrimitiveTriangles, &chunk))
        return;
    // The mesh's own layout may be narrower than the default one: never read
    // past its vertex data.
    const size_t wanted = size_t(vertexCount) * stride;
    const size_t available = shared.m_VertexData.GetDataSize();
    if (shared.m_VertexData.GetDataPtr() != nullptr)
        std::memcpy(chunk.vbPtr, shared.m_VertexData.GetDataPtr(), std::min(wanted, available));
    // Zeroes the tail the mesh could not fill. With 4 vertices of stride 24, 96 bytes are wanted;
    // if 80 exist, 80 are copied and 16 cleared.
    if (wanted > available)
        std::memset(static_cast<uint8_t*>(chunk.vbPtr) + available, 0, wanted - available);
    if (indexCount != 0 && chunk.ibPtr != nullptr)
        std::memcpy(chunk.ibPtr, shared.m_IndexBuffer.data(), size_t(indexSize) * indexCount);
    // Ends the writing and reports the counts used. It has to come after both copies and before
    // DrawChunk.
    vbo.ReleaseChunk(chunk, vertexCount, indexCount);
    MeshVertexFormat* vertexFormat = format.GetVertexFormat();
    vbo.DrawChunk(chunk, channels, format.GetChannels(),
                  vertexFormat != nullptr ? vertexFormat->GetVertexDeclaration(format.GetChannels(), nullptr, false)
                                          : nullptr,
                  nullptr, 0);
}

void DrawProcedural(GfxPrimitiveType topology, int vertexCount, int instanceCount)
{
    // Counts of 0 and 1 pass without instancing support; from 2 on the capability is required.
    if (instanceCount >= 2 && !GetGraphicsCaps().hasInstancing)
    {
        ErrorString("Can't do instanced Graphics.DrawProcedural");
        return;
    }
    GfxDevice& device = GetGfxDevice();
    device.DrawNullGeometry(topology, vertexCount, instanceCount);
    GfxDeviceStats::Draws& draws = device.GetFrameStats().m_Draws;
    // Widened before multiplying: 100000 vertices times 50000 instances is 5000000000, more than
    // 32 bits hold.
    const uint64_t total = uint64_t(vertexCount) * uint64_t(instanceCount);
    ++draws.calls;
    ++draws.ranges;
    draws.triangles += total;
    draws.primitives += total;
    draws.vertices += total;
}

void DrawProceduralIndirect(GfxPrimitiveType topology, ComputeBufferID arguments, unsigned int argumentsOffset)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    // Both capabilities are needed: instancing for the draw and compute for the buffer that holds
    // its arguments.
    if (!caps.hasInstancing || (caps.shaderCaps & kShaderRequireCompute) == 0)
    {
        ErrorString("Can't do indirect Graphics.DrawProcedural");
        return;
    }
    // An ID of 0 stands for no buffer and is refused before the device is touched.
    if (arguments.m_ID == 0)
    {
        ErrorString("Graphics.DrawProceduralIndirect with invalid buffer");
        return;
    }
    GfxDevice& device = GetGfxDevice();
    device.DrawNullGeometryIndirect(topology, arguments, argumentsOffset);
    // The counts are the GPU's: each counter takes one.
    GfxDeviceStats::Draws& draws = device.GetFrameStats().m_Draws;
    ++draws.calls;
    ++draws.ranges;
    ++draws.triangles;
    ++draws.primitives;
    ++draws.vertices;
}

} // namespace DrawUtil
