/*
 * Hands out short-lived pieces of vertex and index buffers and draws from them. A caller takes a
 * chunk with GetChunk, fills its pointers, gives the used counts to ReleaseChunk and then calls
 * DrawChunk with the same handle. The base class manages handles, quad translation and draw
 * ranges, while GenericDynamicVBO places chunks in device buffers and keeps their records in
 * static lists. Handles carry a frame number and an id, with separate counters for the main and
 * the render thread. SwapBuffers drops the records of a finished frame and starts the buffers
 * over.
 */
#include "Runtime/GfxDevice/DynamicVBO.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Threads/Thread.h"

#include <algorithm>

std::atomic<uint32_t> DynamicVBO::s_FrameIndex{0};
std::atomic<uint32_t> DynamicVBO::s_CurrentChunkId{0};
// The render thread counts frames and chunks apart from the main thread. SwapBuffers moves this
// pair on, NextFrame the pair above.
std::atomic<uint32_t> DynamicVBO::s_RenderThreadFrameIndex{0};
std::atomic<uint32_t> DynamicVBO::s_CurrentRenderThreadChunkId{0};

namespace
{
// The top bit of a frame id marks a render-thread handle, which leaves 31 bits for the frame
// number. Comparisons mask it out on both sides.
const uint32_t kRenderThreadBit = 0x80000000u;
const uint32_t kNoChunk = 0xFFFFFFFFu;
// Enough ranges for most draws without a temporary allocation.
const int kStackRanges = 62;

// Geometry jobs that fill an earlier chunk finish before the buffers are touched again.
void PutRealDeviceGeometryJobFence()
{
    if (GfxDevice* real = GetUncheckedRealGfxDevice())
        real->PutDynamicVBOGeometryJobFence();
}
} // namespace

// The constructing thread decides which counters the handles come from: a buffer made off the main
// thread uses the render-thread pair.
DynamicVBO::DynamicVBO()
    : m_QuadIndices(kMemRenderer), m_LastChunkResult(false), m_RenderThreadBuffer(!Thread::CurrentThreadIsMainThread())
{
}

uint32_t DynamicVBO::NextFrame()
{
    s_CurrentChunkId.store(0);
    // Returns the number of the frame that ends: with the counter at 7 it returns 7, and later
    // handles carry 8. Their ids start again at 0.
    return s_FrameIndex.fetch_add(1);
}

DynamicVBOChunkHandle DynamicVBO::AllocateHandle()
{
    DynamicVBOChunkHandle handle;
    if (m_RenderThreadBuffer)
    {
        handle.chunkId = s_CurrentRenderThreadChunkId.fetch_add(1);
        // Render-thread frame 5 becomes 0x80000005, so it cannot be taken for main-thread frame 5
        // with the same chunk id.
        handle.frameId = (s_RenderThreadFrameIndex.load() & ~kRenderThreadBit) | kRenderThreadBit;
    }
    else
    {
        handle.chunkId = s_CurrentChunkId.fetch_add(1);
        handle.frameId = s_FrameIndex.load() & ~kRenderThreadBit;
    }
    return handle;
}

bool DynamicVBO::IsHandleValid(const DynamicVBOChunkHandle& handle) const
{
    if (handle.chunkId == kNoChunk)
        return false;
    // A handle is valid only in the frame that made it, measured on its own thread's counter.
    // HandleToChunk does not apply this test, so a main-thread handle of the previous frame still
    // finds its record until SwapBuffers clears that list.
    const uint32_t current = (handle.frameId & kRenderThreadBit) != 0 ? s_RenderThreadFrameIndex.load() : s_FrameIndex.load();
    return (handle.frameId & ~kRenderThreadBit) == (current & ~kRenderThreadBit);
}

bool DynamicVBO::IsEmulatedQuadChunk(const Chunk& chunk) const
{
    // Without native quads the chunk is drawn as triangles, which needs an index buffer even if
    // the caller supplied no indices.
    return chunk.primitive == kPrimitiveQuads && !GetGraphicsCaps().hasNativeQuad;
}

bool DynamicVBO::GetChunk(uint32_t vertexStride, uint32_t maxVertices, uint32_t indexStride, uint32_t maxIndices,
                          GfxPrimitiveType primitive, DynamicVBOChunkHandle* handle)
{
    PutRealDeviceGeometryJobFence();
    // A handle that is still valid keeps its id and its record is filled in anew; a stale or empty
    // one is replaced.
    if (!IsHandleValid(*handle))
        *handle = AllocateHandle();
    Chunk* chunk = HandleToChunk(*handle, true);
    bool ok = chunk != nullptr;
    handle->vbPtr = nullptr;
    handle->ibPtr = nullptr;
    if (ok)
    {
        chunk->vertexStride = vertexStride;
        chunk->indexStride = indexStride;
        chunk->vertexCount = maxVertices;
        chunk->indexCount = maxIndices;
        chunk->primitive = primitive;
        chunk->hasIndices = maxIndices != 0;
        chunk->vertexBuffer = chunk->indexBuffer = nullptr;
        bool indicesTaken = false;
        if (IsEmulatedQuadChunk(*chunk))
        {
            // The quad translation works on 16-bit indices, so any other index stride fails the
            // request.
            if (indexStride != 2)
                ok = false;
            else
            {
                // The quads' indices wait in scratch memory until the release translates them.
                m_QuadIndices.resize_uninitialized(maxIndices);
                // There is one scratch array per object, so only one emulated quad chunk can be
                // filled at a time.
                handle->ibPtr = m_QuadIndices.data();
                indicesTaken = true;
            }
        }
        // A request for zero bytes is not a failure; its pointer just stays null.
        if (ok && vertexStride * maxVertices != 0)
        {
            handle->vbPtr = AllocateVB(vertexStride * maxVertices, *handle);
            ok = handle->vbPtr != nullptr;
        }
        if (ok && !indicesTaken && indexStride * maxIndices != 0)
        {
            handle->ibPtr = static_cast<uint16_t*>(AllocateIB(indexStride * maxIndices, *handle));
            ok = handle->ibPtr != nullptr;
        }
    }
    if (!ok)
    {
        // The vertex write may already have begun when the index allocation fails. Releasing with
        // zero counts ends it and leaves the cursors where they were.
        if (chunk != nullptr)
            ReleaseChunkInternal(*handle, 0, 0);
        handle->vbPtr = nullptr;
        handle->ibPtr = nullptr;
    }
    m_LastChunkResult = ok;
    return ok;
}

void DynamicVBO::ReleaseChunk(DynamicVBOChunkHandle& handle, uint32_t vertexCount, uint32_t indexCount)
{
    Chunk* chunk = HandleToChunk(handle, false);
    if (chunk == nullptr)
        return;
    // The used counts replace the maximums given to GetChunk, so the next chunk can start right
    // behind the data really written.
    chunk->vertexCount = vertexCount;
    chunk->indexCount = indexCount;
    if (IsEmulatedQuadChunk(*chunk))
    {
        // The translation has to run before the internal release: it allocates the index buffer
        // whose write that release ends, and it sets the index count from which the written bytes
        // are computed.
        FillQuadIndexBuffer(handle, *chunk);
        m_QuadIndices.clear();
        m_QuadIndices.shrink_to_fit();
    }
    ReleaseChunkInternal(handle, chunk->vertexCount, chunk->indexCount);
}

void DynamicVBO::FillQuadIndexBuffer(DynamicVBOChunkHandle& handle, Chunk& chunk)
{
    // Chunks without indices count their vertices in order as quad corners.
    const uint32_t n = chunk.hasIndices ? chunk.indexCount : chunk.vertexCount;
    if (n == 0)
        return;
    const uint16_t* source = chunk.hasIndices ? m_QuadIndices.data() : nullptr;
    // Until the translation succeeds the chunk has no index to draw.
    chunk.primitive = kPrimitiveTriangles;
    chunk.hasIndices = true;
    chunk.indexCount = 0;
    // Less than one quad leaves an indexed chunk with no indices, which DrawChunk skips.
    if (n < 4)
        return;
    const uint32_t quads = n / 4;
    chunk.indexStride = 2;
    // Each quad takes six indices of two bytes. Ten corners make 2 quads, 24 bytes and 12 indices,
    // and the last two corners are dropped.
    uint16_t* indices = static_cast<uint16_t*>(AllocateIB(quads * 12, handle));
    if (indices == nullptr)
        return;
    handle.ibPtr = indices;
    TranslateQuadIndexBufferToTriangleList(indices, source, n);
    chunk.indexCount = quads * 6;
}

void DynamicVBO::DrawChunk(const DynamicVBOChunkHandle& handle, ShaderChannelMask channels,
                           ShaderChannelMask availableChannels, VertexDeclaration* declaration,
                           const DrawParams* params, int count)
{
    PutRealDeviceGeometryJobFence();
    Chunk* chunk = HandleToChunk(handle, false);
    if (chunk == nullptr)
        return;
    if ((chunk->hasIndices && chunk->indexCount == 0) || chunk->vertexCount == 0)
        return;
    DrawParams whole;
    // Without parameters the whole chunk is one range, with the counts and strides stored in its
    // record.
    if (params == nullptr || count == 0)
    {
        whole = DrawParams{ chunk->vertexStride, 0, chunk->vertexCount, chunk->indexStride, 0,
                            chunk->hasIndices ? chunk->indexCount : 0 };
        params = &whole;
        count = 1;
    }
    DrawBuffersRange stackRanges[kStackRanges];
    dynamic_array<DrawBuffersRange> heapRanges(kMemTempAlloc);
    DrawBuffersRange* ranges = stackRanges;
    if (count > kStackRanges)
    {
        heapRanges.resize_uninitialized(count);
        ranges = heapRanges.data();
    }
    for (int i = 0; i < count; ++i)
    {
        DrawBuffersRange& range = ranges[i];
        range = DrawBuffersRange();
        range.topology = chunk->primitive;
        range.vertexCount = params[i].vertexCount;
        // Offsets here are still relative to the chunk. For indexed draws the first vertex becomes
        // a base added to the indices, otherwise it is where reading starts; DrawChunkInternal
        // adds the chunk's place in the buffer.
        if (chunk->hasIndices)
        {
            range.firstIndexByte = params[i].indexByteOffset;
            range.indexCount = params[i].indexCount;
            range.baseVertex = params[i].firstVertex;
        }
        else
            range.firstVertex = params[i].firstVertex;
    }
    // The strides of the first entry serve all ranges, so the entries of one call must agree on
    // them.
    DrawChunkInternal(handle, channels, availableChannels, declaration, ranges, count, params[0].stride,
                      params[0].indexStride);
}

void DynamicVBO::SwapBuffers(uint32_t frame)
{
    s_CurrentRenderThreadChunkId.store(0);
    // Handles made from now on carry the next frame number, so render-thread handles of the old
    // frame fail IsHandleValid and their ids can be reused.
    s_RenderThreadFrameIndex.store(frame + 1);
}

int AddDefaultVertexStreams(GfxDevice& device, VertexStreamSource* streams, int streamCount, size_t vertexCount,
                            ShaderChannelMask needed, ShaderChannelMask available)
{
    // Channels the draw needs but the chunk lacks are read from the device's default buffers.
    const ShaderChannelMask missing = needed & ~available;
    const bool color = (missing & (1u << 2)) != 0;
    // Normal and tangent share one default buffer, so a lack of either adds it once.
    const bool normalTangent = (missing & ((1u << 1) | (1u << 7))) != 0;
    const GfxDefaultVertexBufferType types[2] = { kGfxDefaultVertexBufferBlackWhite, kGfxDefaultVertexBufferNormalTangent };
    const bool wanted[2] = { color, normalTangent };
    for (int i = 0; i < 2; ++i)
    {
        if (!wanted[i])
            continue;
        uint32_t stride = 0;
        GfxBuffer* buffer = device.GetDefaultVertexBuffer(types[i], vertexCount, stride);
        // A default buffer that cannot be had is skipped. The caller's array must have room for
        // two more streams.
        if (buffer != nullptr)
            streams[streamCount++] = VertexStreamSource{ buffer, stride };
    }
    return streamCount;
}

uint16_t* TranslateQuadIndexBufferToTriangleList(uint16_t* destination, const uint16_t* source, size_t count)
{
    // Leftover corners that do not fill a quad are ignored: 10 becomes 8.
    count &= ~size_t(3);
    for (size_t q = 0; q < count; q += 4)
    {
        // A null source means corners in plain order. The first quad 0, 1, 2, 3 becomes 0, 1, 2,
        // 0, 2, 3, with both triangles sharing the diagonal and the winding. The result points
        // just past the last index written.
        const uint16_t a = source != nullptr ? source[q] : uint16_t(q);
        const uint16_t b = source != nullptr ? source[q + 1] : uint16_t(q + 1);
        const uint16_t c = source != nullptr ? source[q + 2] : uint16_t(q + 2);
        const uint16_t d = source != nullptr ? source[q + 3] : uint16_t(q + 3);
        *destination++ = a;
        *destination++ = b;
        *destination++ = c;
        *destination++ = a;
        *destination++ = c;
        *destination++ = d;
    }
    return destination;
}


namespace
{
// Main-thread chunks by frame parity, then render-thread chunks.
dynamic_array<GenericDynamicVBOChunk> s_ChunkArray[2] = { dynamic_array<GenericDynamicVBOChunk>(kMemRenderer),
                                                          dynamic_array<GenericDynamicVBOChunk>(kMemRenderer) };
// This list needs no split by parity, because SwapBuffers clears it in the same call that restarts
// the render-thread ids.
dynamic_array<GenericDynamicVBOChunk> s_RenderThreadChunkArray(kMemRenderer);

uint32_t NextPowerOfTwo(uint32_t n)
{
    uint32_t p = 1;
    while (p < n && p != 0x80000000u)
        p <<= 1;
    // 100 gives 128 and 0 gives 1. Above 0x80000000 no larger power fits in 32 bits, so the number
    // itself is returned.
    return p < n ? n : p;
}

dynamic_array<GenericDynamicVBOChunk>& ChunkListOf(const DynamicVBOChunkHandle& handle)
{
    if ((handle.frameId & kRenderThreadBit) != 0)
        return s_RenderThreadChunkArray;
    // Neighbouring frames use different lists, so the main thread can fill frame 8 in list 0 while
    // the records of frame 7 in list 1 can still be drawn.
    return s_ChunkArray[handle.frameId & 1];
}
} // namespace

GenericDynamicVBO::GenericDynamicVBO(GfxDevice& device, GfxBufferMode mode, uint32_t minVertexBufferBytes,
                                     uint32_t minIndexBufferBytes)
    : m_Device(device), m_BufferMode(mode), m_VertexBuffers(kMemRenderer), m_IndexBuffers(kMemRenderer),
      m_VertexCursor(0), m_IndexCursor(0), m_CurrentVertexBuffer(-1), m_CurrentIndexBuffer(-1),
      m_MinVertexBufferBytes(minVertexBufferBytes), m_MinIndexBufferBytes(minIndexBufferBytes)
{
    // The buffer indices start at -1, which means that nothing has been allocated yet.
    m_VertexBuffers.reserve(8);
    m_IndexBuffers.reserve(8);
    for (dynamic_array<GenericDynamicVBOChunk>& list : s_ChunkArray)
        list.reserve(64);
    s_RenderThreadChunkArray.reserve(64);
}

GenericDynamicVBO::~GenericDynamicVBO()
{
    for (GfxBuffer* buffer : m_VertexBuffers)
        m_Device.DeleteBuffer(buffer);
    for (GfxBuffer* buffer : m_IndexBuffers)
        m_Device.DeleteBuffer(buffer);
    // The record lists are static and outlive the object, so their memory is given back here.
    for (dynamic_array<GenericDynamicVBOChunk>& list : s_ChunkArray)
    {
        list.clear();
        list.shrink_to_fit();
    }
    s_RenderThreadChunkArray.clear();
    s_RenderThreadChunkArray.shrink_to_fit();
}

DynamicVBO::Chunk* GenericDynamicVBO::HandleToChunk(const DynamicVBOChunkHandle& handle, bool create)
{
    if (handle.chunkId == kNoChunk)
        return nullptr;
    dynamic_array<GenericDynamicVBOChunk>& list = ChunkListOf(handle);
    // Ids index the list directly, so it grows up to the requested id, with blank records for any
    // that were skipped. Growth may move the records: a Chunk pointer taken earlier must not be
    // used after it. Without create, an id beyond the end gives null.
    if (create && list.size() <= handle.chunkId)
    {
        GenericDynamicVBOChunk fresh = {};
        fresh.primitive = kPrimitiveInvalid;
        list.resize_initialized(handle.chunkId + 1, fresh);
    }
    return handle.chunkId < list.size() ? &list[handle.chunkId] : nullptr;
}

bool GenericDynamicVBO::EnsureBuffer(size_t index, uint32_t size, GfxBufferTarget target,
                                     dynamic_array<GfxBuffer*>& buffers)
{
    // Dynamic mode wants a buffer of exactly the requested size and replaces one that differs.
    // Other modes round up, 100000 bytes to 131072, and replace a buffer only when it is too
    // small.
    const uint32_t wanted = m_BufferMode == kGfxBufferModeDynamic ? size : NextPowerOfTwo(size);
    GfxBuffer* buffer = index < buffers.size() ? buffers[index] : nullptr;
    const bool replace = buffer != nullptr && ((m_BufferMode == kGfxBufferModeDynamic && buffer->GetBufferSize() != size) ||
                                               buffer->GetBufferSize() < size);
    if (buffer == nullptr || replace)
    {
        GfxBufferDesc desc = {};
        desc.size = wanted;
        desc.target = target;
        desc.mode = m_BufferMode;
        if (replace)
            m_Device.DeleteBuffer(buffer);
        buffer = m_Device.CreateBuffer(desc, nullptr, 0);
        // The slot is written even when creation fails, so a later call finds null there and tries
        // again. The index may be at most one past the end, since a new buffer is appended.
        if (index < buffers.size())
            buffers[index] = buffer;
        else
            buffers.push_back(buffer);
    }
    // A failed creation, or a buffer smaller than asked for, is reported as false.
    return buffer != nullptr && buffer->GetBufferSize() >= size;
}

void* GenericDynamicVBO::Allocate(uint32_t bytes, DynamicVBOChunkHandle& handle, bool vertices)
{
    Chunk* chunk = HandleToChunk(handle, false);
    if (chunk == nullptr)
        return nullptr;
    dynamic_array<GfxBuffer*>& buffers = vertices ? m_VertexBuffers : m_IndexBuffers;
    uint32_t& cursor = vertices ? m_VertexCursor : m_IndexCursor;
    int& current = vertices ? m_CurrentVertexBuffer : m_CurrentIndexBuffer;
    const uint32_t stride = vertices ? chunk->vertexStride : chunk->indexStride;
    if (m_BufferMode == kGfxBufferModeCircular)
    {
        if (current < 0)
        {
            current = 0;
            cursor = 0;
        }
        else
        {
            // Rounding up to a multiple of the stride makes the chunk start on a whole vertex or
            // index: cursor 100 with stride 88 moves to 176, which is vertex 2.
            if (stride != 0)
                cursor = (cursor + stride - 1) / stride * stride;
            const GfxBuffer* buffer = static_cast<size_t>(current) < buffers.size() ? buffers[current] : nullptr;
            // A chunk that would reach the end of the buffer moves to the start of the next one.
            // An exact fit moves on too.
            if (buffer != nullptr && cursor + bytes >= buffer->GetBufferSize())
            {
                ++current;
                cursor = 0;
            }
        }
    }
    else
    {
        // Outside circular mode a buffer is not shared: each allocation takes the next slot and
        // writes from its start.
        ++current;
        cursor = 0;
    }
    const uint32_t minimum = vertices ? m_MinVertexBufferBytes : m_MinIndexBufferBytes;
    const GfxBufferTarget target = vertices ? kGfxBufferTargetVertex : kGfxBufferTargetIndex;
    // The minimum size lets small chunks share a circular buffer instead of getting tiny ones.
    if (!EnsureBuffer(current, std::max(bytes, minimum), target, buffers))
        return nullptr;
    GfxBuffer* buffer = buffers[current];
    if (vertices)
        chunk->vertexBuffer = buffer;
    else
        chunk->indexBuffer = buffer;
    // The cursor is not moved past the new bytes here; ReleaseChunkInternal does that once the
    // used size is known. One chunk must therefore be released before the next is allocated, or
    // both would get the same place.
    return m_Device.BeginBufferWrite(buffer, cursor, bytes);
}

void* GenericDynamicVBO::AllocateVB(uint32_t bytes, DynamicVBOChunkHandle& handle)
{
    return Allocate(bytes, handle, true);
}

void* GenericDynamicVBO::AllocateIB(uint32_t bytes, DynamicVBOChunkHandle& handle)
{
    return Allocate(bytes, handle, false);
}

void GenericDynamicVBO::ReleaseChunkInternal(const DynamicVBOChunkHandle& handle, uint32_t vertexCount,
                                             uint32_t indexCount)
{
    Chunk* chunk = HandleToChunk(handle, false);
    if (chunk == nullptr)
        return;
    const uint32_t vertexBytes = chunk->vertexStride * vertexCount;
    const uint32_t indexBytes = chunk->indexStride * indexCount;
    // The cursor still holds the chunk's start, so it has to be stored before the used bytes are
    // added.
    chunk->vertexOffset = m_VertexCursor;
    m_VertexCursor += vertexBytes;
    chunk->indexOffset = m_IndexCursor;
    m_IndexCursor += indexBytes;
    // A null buffer means that no write was begun for it, because the allocation failed or was not
    // needed.
    if (chunk->vertexBuffer != nullptr)
        m_Device.EndBufferWrite(chunk->vertexBuffer, vertexBytes);
    if (chunk->indexBuffer != nullptr)
        m_Device.EndBufferWrite(chunk->indexBuffer, indexBytes);
}

void GenericDynamicVBO::DrawChunkInternal(const DynamicVBOChunkHandle& handle, ShaderChannelMask channels,
                                          ShaderChannelMask availableChannels, VertexDeclaration* declaration,
                                          DrawBuffersRange* ranges, int rangeCount, uint32_t vertexStride,
                                          uint32_t indexStride)
{
    Chunk* chunk = HandleToChunk(handle, false);
    if (chunk == nullptr)
        return;
    // The chunk's byte offset in whole vertices, plus the range's own first vertex.
    auto firstOf = [&](uint32_t firstVertex) {
        if (vertexStride == 0)
            return 0u;
        // Chunk offset 176 with stride 88 is vertex 2, so a range starting at vertex 5 of the
        // chunk starts at 7 in the buffer.
        return (chunk->vertexOffset + vertexStride - 1) / vertexStride + firstVertex;
    };
    GfxBuffer* indexBuffer = chunk->hasIndices ? chunk->indexBuffer : nullptr;
    for (int i = 0; i < rangeCount; ++i)
    {
        DrawBuffersRange& range = ranges[i];
        if (indexBuffer != nullptr)
        {
            // The ranges are changed in place, so an array passed in here cannot be used for a
            // second call. Index offsets stay in bytes, while vertex positions are in whole
            // vertices.
            range.firstIndexByte += chunk->indexOffset;
            range.baseVertex = firstOf(range.baseVertex);
        }
        else
            range.firstVertex = firstOf(range.firstVertex);
    }
    uint32_t vertexCount = 0;
    // Default streams are read with the same vertex numbers as the chunk's buffer, so they must
    // reach the highest end of the ranges: 4 vertices from vertex 7 need 11 entries, not 4.
    for (int i = 0; i < rangeCount; ++i)
        vertexCount = std::max(vertexCount, ranges[i].firstVertex + ranges[i].baseVertex + ranges[i].vertexCount);
    // The chunk's own buffer is stream 0, and the rest of the array leaves room for each default
    // buffer.
    VertexStreamSource streams[1 + kGfxDefaultVertexBufferCount] = { { chunk->vertexBuffer, vertexStride } };
    const int streamCount = AddDefaultVertexStreams(m_Device, streams, 1, vertexCount, channels, availableChannels);
    m_Device.DrawBuffers(indexBuffer, static_cast<int>(indexStride), streams, streamCount, ranges, rangeCount,
                         declaration, channels);
}

void GenericDynamicVBO::SwapBuffers(uint32_t frame)
{
    DynamicVBO::SwapBuffers(frame);
    // Clears only the list of the finished frame: frame 7 empties list 1 and leaves the records of
    // frame 8 in list 0.
    s_ChunkArray[frame & 1].clear();
    s_RenderThreadChunkArray.clear();
    // The buffers themselves are kept and filled again from the start. An index of -1 stays, as no
    // buffer has been used yet.
    if (m_CurrentVertexBuffer >= 0)
        m_CurrentVertexBuffer = 0;
    if (m_CurrentIndexBuffer >= 0)
        m_CurrentIndexBuffer = 0;
    m_VertexCursor = 0;
    m_IndexCursor = 0;
}
