#pragma once
// The client device's dynamic vertex buffer. While the client serializes it
// hands out chunks in main-thread staging memory, ships the filled bytes
// through the command stream and has the render thread copy them into a
// chunk of the real device's dynamic buffer, which later DrawChunk commands
// draw; otherwise every call goes to the real device's buffer. Main thread.

#include "Runtime/GfxDevice/DynamicVBO.h"

class GfxDeviceClient;

class ThreadedDynamicVBO : public DynamicVBO
{
public:
    explicit ThreadedDynamicVBO(GfxDeviceClient& client);

    bool GetChunk(uint32_t vertexStride, uint32_t maxVertices, uint32_t indexStride, uint32_t maxIndices,
                  GfxPrimitiveType primitive, DynamicVBOChunkHandle* handle) override;
    void ReleaseChunk(DynamicVBOChunkHandle& handle, uint32_t vertexCount, uint32_t indexCount) override;
    // The declaration is a threaded one.
    void DrawChunk(const DynamicVBOChunkHandle& handle, ShaderChannelMask channels, ShaderChannelMask availableChannels,
                   VertexDeclaration* declaration, const DrawParams* params, int count) override;

protected:
    void* AllocateVB(uint32_t, DynamicVBOChunkHandle&) override { return nullptr; }
    void* AllocateIB(uint32_t, DynamicVBOChunkHandle&) override { return nullptr; }
    void DrawChunkInternal(const DynamicVBOChunkHandle&, ShaderChannelMask, ShaderChannelMask, VertexDeclaration*,
                           DrawBuffersRange*, int, uint32_t, uint32_t) override
    {
    }
    void ReleaseChunkInternal(const DynamicVBOChunkHandle&, uint32_t, uint32_t) override {}

private:
    GfxDeviceClient& m_Client;
    dynamic_array<uint8_t> m_VertexStaging;
    dynamic_array<uint8_t> m_IndexStaging;
    uint32_t m_ReleasedVertexCount;
    uint32_t m_ReleasedIndexCount;
    uint32_t m_VertexStride;
    uint32_t m_IndexStride;
    GfxPrimitiveType m_Primitive;
    bool m_IndicesRequested;
};
