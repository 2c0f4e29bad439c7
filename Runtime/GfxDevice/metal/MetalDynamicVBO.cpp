/*
 * Serves transient geometry from the scratch buffer and draws it. HandleToChunk finds or creates
 * the chunk record behind a handle, AllocateVB and AllocateIB reserve its areas, and
 * DrawChunkInternal wraps those areas as buffers, shifts the draw ranges to where they start and
 * submits. The records live in static lists chosen by the handle's frame id, and SwapBuffers
 * empties the lists, so a chunk must be filled and drawn before the swap that clears it.
 */
#include "Runtime/GfxDevice/metal/MetalDynamicVBO.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/metal/BufferMetal.h"

#include <algorithm>

namespace
{
// This bit of the frame id selects the render thread's list; without it the lowest bit picks one
// of two. 0x80000003 goes to the render thread's list, 7 to sm_ChunkArray[1].
const uint32_t kRenderThreadBit = 0x80000000u;
const uint32_t kNoChunk = 0xFFFFFFFFu;

void ReleaseAreas(MetalDynamicVBO::ChunkList& list)
{
    for (MetalDynamicVBO::MetalDynamicVBOChunk& chunk : list)
    {
        // Both areas are reset before the list is emptied, so the buffers they hold are let go
        // here.
        chunk.vertexArea = MetalScratchBufferArea();
        chunk.indexArea = MetalScratchBufferArea();
    }
    list.clear_dealloc_none();
}
} // namespace

MetalDynamicVBO::ChunkList MetalDynamicVBO::sm_ChunkArray[2] = {ChunkList(kMemRenderer), ChunkList(kMemRenderer)};
MetalDynamicVBO::ChunkList MetalDynamicVBO::sm_RenderThreadChunkArray(kMemRenderer);

MetalDynamicVBO::ChunkList& MetalDynamicVBO::ChunkListOf(const DynamicVBOChunkHandle& handle)
{
    if ((handle.frameId & kRenderThreadBit) != 0)
        return sm_RenderThreadChunkArray;
    return sm_ChunkArray[handle.frameId & 1];
}

MetalDynamicVBO::MetalDynamicVBO(GfxDevice& device, MetalScratchBuffer& scratch)
    : m_Device(device)
    , m_Scratch(scratch)
{
    m_RenderThreadBuffer = true;
    for (ChunkList& list : sm_ChunkArray)
        list.reserve(64);
    sm_RenderThreadChunkArray.reserve(64);
}

MetalDynamicVBO::~MetalDynamicVBO()
{
    for (ChunkList& list : sm_ChunkArray)
        ReleaseAreas(list);
    ReleaseAreas(sm_RenderThreadChunkArray);
}

DynamicVBO::Chunk* MetalDynamicVBO::HandleToChunk(const DynamicVBOChunkHandle& handle, bool create)
{
    if (handle.chunkId == kNoChunk)
        return nullptr;
    ChunkList& list = ChunkListOf(handle);
    // Ids index the list directly. Creating id 5 in a list of 3 grows it to 6, filling slots 3 to
    // 5 with the fresh record. Growth may move the chunks, so earlier chunk pointers must not be
    // kept across a create.
    if (create && list.size() <= handle.chunkId)
    {
        MetalDynamicVBOChunk fresh;
        // Assigns a value-initialized base part, since a default-initialized local could leave
        // plain fields unset.
        static_cast<GenericDynamicVBOChunk&>(fresh) = GenericDynamicVBOChunk();
        fresh.primitive = kPrimitiveInvalid;
        list.resize_initialized(handle.chunkId + 1, fresh);
    }
    return handle.chunkId < list.size() ? &list[handle.chunkId] : nullptr;
}

const MetalDynamicVBO::MetalDynamicVBOChunk* MetalDynamicVBO::FindChunk(const DynamicVBOChunkHandle& handle)
{
    return static_cast<const MetalDynamicVBOChunk*>(HandleToChunk(handle, false));
}

void* MetalDynamicVBO::Allocate(uint32_t bytes, DynamicVBOChunkHandle& handle, bool vertices)
{
    // The lookup does not create, so the chunk must already exist with its strides set: they are
    // the alignment passed to the reservation.
    MetalDynamicVBOChunk* chunk = static_cast<MetalDynamicVBOChunk*>(HandleToChunk(handle, false));
    if (chunk == nullptr)
        return nullptr;
    // Aligned to the stride, the area's offset is a whole number of elements.
    MetalScratchBufferArea& area = vertices ? chunk->vertexArea : chunk->indexArea;
    void* data = m_Scratch.Reserve(bytes, &area, vertices ? chunk->vertexStride : chunk->indexStride);
    if (data == nullptr)
        return nullptr;
    // Counted only once the reservation has succeeded.
    m_Device.GetFrameStats().AddBufferUpload(vertices ? kGfxBufferTargetVertex : kGfxBufferTargetIndex, bytes);
    return data;
}

void* MetalDynamicVBO::AllocateVB(uint32_t bytes, DynamicVBOChunkHandle& handle)
{
    return Allocate(bytes, handle, true);
}

void* MetalDynamicVBO::AllocateIB(uint32_t bytes, DynamicVBOChunkHandle& handle)
{
    return Allocate(bytes, handle, false);
}

void MetalDynamicVBO::DrawChunkInternal(const DynamicVBOChunkHandle& handle, ShaderChannelMask channels,
    ShaderChannelMask availableChannels, VertexDeclaration* declaration, DrawBuffersRange* ranges, int rangeCount,
    uint32_t vertexStride, uint32_t indexStride)
{
    MetalDynamicVBOChunk* chunk = static_cast<MetalDynamicVBOChunk*>(HandleToChunk(handle, false));
    if (chunk == nullptr || chunk->vertexArea.buffer.get() == nullptr)
        return;

    GfxBufferDesc vertexDesc{};
    vertexDesc.size = chunk->vertexArea.size;
    vertexDesc.target = kGfxBufferTargetVertex;
    vertexDesc.mode = kGfxBufferModeCircular;
    vertexDesc.stride = vertexStride;
    // A wrapper on the stack, like the index one below; both must last until DrawBuffers returns.
    BufferMetal vertices(vertexDesc, chunk->vertexArea);

    // Without both the flag and an index area, the draw is submitted as non-indexed.
    const bool indexed = chunk->hasIndices && chunk->indexArea.buffer.get() != nullptr;
    GfxBufferDesc indexDesc{};
    indexDesc.size = chunk->indexArea.size;
    indexDesc.target = kGfxBufferTargetIndex;
    indexDesc.mode = kGfxBufferModeCircular;
    indexDesc.stride = indexStride;
    BufferMetal indices(indexDesc, chunk->indexArea);

    // The area's offset in whole vertices comes before the range's own first
    // vertex (counted in vertices, not bytes).
    const uint32_t areaVertices =
        vertexStride != 0 ? (chunk->vertexArea.offset + vertexStride - 1) / vertexStride : 0;
    for (int i = 0; i < rangeCount; ++i)
    {
        DrawBuffersRange& range = ranges[i];
        if (indexed)
        {
            // Index positions are in bytes and vertex positions in vertices. With the index area
            // at byte 512 and the vertex area at byte 2400 with stride 24, firstIndexByte 12
            // becomes 524 and baseVertex 0 becomes 100. The caller's ranges are changed in place,
            // so the same array must not be submitted twice.
            range.firstIndexByte += chunk->indexArea.offset;
            range.baseVertex += areaVertices;
        }
        else
            range.firstVertex = vertexStride != 0 ? range.firstVertex + areaVertices : 0;
    }
    uint32_t vertexCount = 0;
    // Runs after the shift, so the count reaches from the buffer's start: 4 vertices at area
    // vertex 100 give 104. The shift is in baseVertex or in firstVertex, never both, so the sum
    // has it once.
    for (int i = 0; i < rangeCount; ++i)
        vertexCount = std::max(vertexCount, ranges[i].firstVertex + ranges[i].baseVertex + ranges[i].vertexCount);

    // Slot 0 is the chunk's own data; the rest is room for the default streams.
    VertexStreamSource streams[1 + kGfxDefaultVertexBufferCount] = {{&vertices, vertexStride}};
    const int streamCount = AddDefaultVertexStreams(m_Device, streams, 1, vertexCount, channels, availableChannels);
    m_Device.DrawBuffers(indexed ? &indices : nullptr, (int)indexStride, streams, streamCount, ranges, rangeCount,
        declaration, channels);
}

void MetalDynamicVBO::SwapBuffers(uint32_t frame)
{
    DynamicVBO::SwapBuffers(frame);
    // Frame 7 clears list 1. The render thread's list is cleared on every swap, whatever the
    // parity.
    ReleaseAreas(sm_ChunkArray[frame & 1]);
    ReleaseAreas(sm_RenderThreadChunkArray);
}
