/*
 * Lends out memory for dynamic geometry and turns its release and drawing into commands on the
 * client's queue. While the client serializes, GetChunk points the handle into staging arrays,
 * ReleaseChunk streams what was filled, and DrawChunk queues a draw that names the chunk by its
 * handle. Strides and counts kept in members link the three calls, so they must run in that order,
 * one chunk at a time. When the client is not serializing, each call goes straight to the real
 * device's dynamic VBO.
 */
#include "Runtime/GfxDevice/ThreadedDynamicVBO.h"

#include "Runtime/GfxDevice/GfxCommands.h"
#include "Runtime/GfxDevice/GfxDeviceClient.h"

namespace
{
const uint32_t kStreamChunkSize = 4096;
}

ThreadedDynamicVBO::ThreadedDynamicVBO(GfxDeviceClient& client)
    : m_Client(client), m_VertexStaging(kMemGfxThread), m_IndexStaging(kMemGfxThread), m_ReleasedVertexCount(0),
      m_ReleasedIndexCount(0), m_VertexStride(0), m_IndexStride(0), m_Primitive(kPrimitiveTriangles),
      m_IndicesRequested(false)
{
    m_RenderThreadBuffer = false;
}

bool ThreadedDynamicVBO::GetChunk(uint32_t vertexStride, uint32_t maxVertices, uint32_t indexStride,
                                  uint32_t maxIndices, GfxPrimitiveType primitive, DynamicVBOChunkHandle* handle)
{
    if (!m_Client.IsSerializing())
        return m_Client.GetRealDevice()->GetDynamicVBO().GetChunk(vertexStride, maxVertices, indexStride, maxIndices,
                                                                  primitive, handle);
    m_VertexStride = vertexStride;
    m_IndexStride = indexStride;
    m_Primitive = primitive;
    // Kept so that ReleaseChunk can tell a chunk without indices from an indexed one that ended up
    // with none.
    m_IndicesRequested = maxIndices != 0;
    *handle = AllocateHandle();
    // A part that was not asked for counts as success.
    bool vertices = true;
    bool indices = true;
    if (maxVertices != 0)
    {
        // Widening before the multiplication keeps a large product from wrapping at 32 bits.
        m_VertexStaging.resize_uninitialized(size_t(vertexStride) * maxVertices);
        handle->vbPtr = m_VertexStaging.data();
        vertices = handle->vbPtr != nullptr;
    }
    if (maxIndices != 0)
    {
        m_IndexStaging.resize_uninitialized(size_t(indexStride) * maxIndices);
        handle->ibPtr = reinterpret_cast<uint16_t*>(m_IndexStaging.data());
        indices = handle->ibPtr != nullptr;
    }
    m_LastChunkResult = vertices && indices;
    return m_LastChunkResult;
}

void ThreadedDynamicVBO::ReleaseChunk(DynamicVBOChunkHandle& handle, uint32_t vertexCount, uint32_t indexCount)
{
    if (!m_Client.IsSerializing())
    {
        m_Client.GetRealDevice()->GetDynamicVBO().ReleaseChunk(handle, vertexCount, indexCount);
        return;
    }
    m_ReleasedVertexCount = vertexCount;
    m_ReleasedIndexCount = indexCount;
    // With 4 vertices released and no indices, the chunk is sent if GetChunk was asked for 0
    // indices, but skipped if it was asked for 6.
    if (vertexCount != 0 && !(indexCount == 0 && m_IndicesRequested))
    {
        ThreadedStreamBuffer& stream = *m_Client.GetCommandQueue();
        stream.WriteValueType<int32_t>(kGfxCmd_ReleaseChunk);
        GfxCmdReleaseChunk record = {};
        record.vertexStride = m_VertexStride;
        record.indexStride = m_IndexStride;
        record.vertexCount = vertexCount;
        record.indexCount = indexCount;
        record.primitive = uint32_t(m_Primitive);
        record.vbPtr = handle.vbPtr;
        record.ibPtr = handle.ibPtr;
        record.chunkId = handle.chunkId;
        record.frameId = handle.frameId;
        stream.WriteValueType(record);
        // Only the released part travels: 40 vertices of stride 32 send 1280 bytes, even if 100
        // were requested. The order is record, vertices, then indices if there are any, and a
        // reader must consume it the same way.
        stream.WriteStreamingData(handle.vbPtr, vertexCount * m_VertexStride, 4, kStreamChunkSize);
        if (indexCount != 0)
            stream.WriteStreamingData(handle.ibPtr, indexCount * m_IndexStride, 4, kStreamChunkSize);
        m_Client.SubmitCommands();
    }
    m_VertexStaging.clear();
    m_IndexStaging.clear();
}

void ThreadedDynamicVBO::DrawChunk(const DynamicVBOChunkHandle& handle, ShaderChannelMask channels,
                                   ShaderChannelMask availableChannels, VertexDeclaration* declaration,
                                   const DrawParams* params, int count)
{
    if (!m_Client.IsSerializing())
    {
        GfxThreadableDevice& real = *m_Client.GetRealDevice();
        // The real device needs its own declaration, whereas the queued record further down
        // carries the client's wrapper.
        real.GetDynamicVBO().DrawChunk(handle, channels, availableChannels, RealDeclarationOf(declaration, real), params,
                                       count);
        return;
    }
    m_Client.BeforeDrawCall();
    DrawParams defaults;
    // Without parameters the draw covers the whole chunk as last released.
    const bool useDefault = params == nullptr || count == 0;
    if (useDefault)
    {
        defaults.stride = m_VertexStride;
        defaults.firstVertex = 0;
        defaults.vertexCount = m_ReleasedVertexCount;
        defaults.indexStride = m_IndexStride;
        defaults.indexByteOffset = 0;
        defaults.indexCount = m_ReleasedIndexCount;
    }
    const DrawParams& first = useDefault ? defaults : params[0];
    // Only the first entry is tested, and leaving here writes nothing to the queue.
    if (first.vertexCount == 0)
        return;
    ThreadedStreamBuffer& stream = *m_Client.GetCommandQueue();
    stream.WriteValueType<int32_t>(kGfxCmd_DrawChunk);
    GfxCmdDrawChunk record = {};
    record.channels = channels;
    record.availableChannels = availableChannels;
    record.declaration = declaration;
    record.vbPtr = handle.vbPtr;
    record.ibPtr = handle.ibPtr;
    record.chunkId = handle.chunkId;
    record.frameId = handle.frameId;
    // Zero tells the reader that no parameter array follows; the defaults built above serve the
    // empty check and are not sent.
    record.paramCount = useDefault ? 0 : uint32_t(count);
    stream.WriteValueType(record);
    if (!useDefault)
    {
        void* out = stream.GetWriteDataPointer(uint32_t(count * sizeof(DrawParams)), 4);
        memcpy(out, params, count * sizeof(DrawParams));
    }
    m_Client.SubmitCommands();
}
