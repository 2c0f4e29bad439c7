#pragma once
// The Metal dynamic vertex buffer: chunks are reservations in the device's
// scratch buffer, drawn through temporary buffer wrappers around them. Its
// handles are all render-thread handles; thread that owns the real device.

#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/metal/MetalScratchBuffer.h"

class GfxDevice;

class MetalDynamicVBO : public DynamicVBO
{
public:
    struct MetalDynamicVBOChunk : GenericDynamicVBOChunk
    {
        MetalScratchBufferArea vertexArea;
        MetalScratchBufferArea indexArea;
    };
    typedef dynamic_array<MetalDynamicVBOChunk> ChunkList;

    // Draws through the device; reserves from its scratch buffer. Both
    // outlive this.
    MetalDynamicVBO(GfxDevice& device, MetalScratchBuffer& scratch);
    ~MetalDynamicVBO() override;

    void SwapBuffers(uint32_t frame) override;
    // The chunk behind a handle (tests and diagnostics).
    const MetalDynamicVBOChunk* FindChunk(const DynamicVBOChunkHandle& handle);

protected:
    Chunk* HandleToChunk(const DynamicVBOChunkHandle& handle, bool create) override;
    void* AllocateVB(uint32_t bytes, DynamicVBOChunkHandle& handle) override;
    void* AllocateIB(uint32_t bytes, DynamicVBOChunkHandle& handle) override;
    void DrawChunkInternal(const DynamicVBOChunkHandle& handle, ShaderChannelMask channels,
        ShaderChannelMask availableChannels, VertexDeclaration* declaration, DrawBuffersRange* ranges, int rangeCount,
        uint32_t vertexStride, uint32_t indexStride) override;
    void ReleaseChunkInternal(const DynamicVBOChunkHandle&, uint32_t, uint32_t) override {}

private:
    void* Allocate(uint32_t bytes, DynamicVBOChunkHandle& handle, bool vertices);
    static ChunkList& ChunkListOf(const DynamicVBOChunkHandle& handle);

    // Chunks by frame parity, then the render thread's (every handle of this
    // buffer is one of those); shared by all instances.
    static ChunkList sm_ChunkArray[2];
    static ChunkList sm_RenderThreadChunkArray;

    GfxDevice& m_Device;
    MetalScratchBuffer& m_Scratch;
};
