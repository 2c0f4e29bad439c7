#pragma once
// Per-frame transient vertex and index chunks. A caller gets a chunk, writes
// at most the counts it asked for, releases it with the counts written and
// draws it any number of times; the chunk id expires at the next frame.
// Chunk ids are taken atomically, so chunks may be asked for from several
// threads of one side (main thread or render thread).

#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <atomic>

struct DynamicVBOChunkHandle
{
    void* vbPtr = nullptr;
    uint16_t* ibPtr = nullptr;
    // All bits set: no chunk.
    uint32_t chunkId = 0xFFFFFFFFu;
    // Bit 31: a render-thread chunk; bits 0-30 the frame index.
    uint32_t frameId = 0;
};

// One chunk of the current frame.
struct GenericDynamicVBOChunk
{
    bool hasIndices;
    uint32_t vertexStride;
    uint32_t indexStride;
    // The maximum at GetChunk, then the count written.
    uint32_t vertexCount;
    uint32_t indexCount;
    GfxPrimitiveType primitive;
    GfxBuffer* vertexBuffer;
    GfxBuffer* indexBuffer;
    uint32_t vertexOffset;
    uint32_t indexOffset;
};

class DynamicVBO
{
public:
    struct DrawParams
    {
        uint32_t stride;
        uint32_t firstVertex;
        uint32_t vertexCount;
        uint32_t indexStride;
        uint32_t indexByteOffset;
        uint32_t indexCount;
    };

    DynamicVBO();
    virtual ~DynamicVBO() {}

    // True with the pointers set, or false with both null.
    virtual bool GetChunk(uint32_t vertexStride, uint32_t maxVertices, uint32_t indexStride, uint32_t maxIndices,
                          GfxPrimitiveType primitive, DynamicVBOChunkHandle* handle);
    bool GetChunk(uint32_t vertexStride, uint32_t maxVertices, uint32_t maxIndices, GfxPrimitiveType primitive,
                  DynamicVBOChunkHandle* handle)
    {
        return GetChunk(vertexStride, maxVertices, 2, maxIndices, primitive, handle);
    }
    virtual void ReleaseChunk(DynamicVBOChunkHandle& handle, uint32_t vertexCount, uint32_t indexCount);
    // count draws, or (no params or count 0) one draw of the whole chunk.
    virtual void DrawChunk(const DynamicVBOChunkHandle& handle, ShaderChannelMask channels,
                           ShaderChannelMask availableChannels, VertexDeclaration* declaration,
                           const DrawParams* params, int count);
    // The start of a new render-thread frame.
    virtual void SwapBuffers(uint32_t frame);

    // Main thread: restarts the main-side chunk ids and advances the frame
    // index; returns its previous value.
    static uint32_t NextFrame();
    DynamicVBOChunkHandle AllocateHandle();
    bool IsHandleValid(const DynamicVBOChunkHandle& handle) const;
    bool GetLastChunkResult() const { return m_LastChunkResult; }

    static std::atomic<uint32_t> s_FrameIndex;
    static std::atomic<uint32_t> s_CurrentChunkId;
    static std::atomic<uint32_t> s_RenderThreadFrameIndex;
    static std::atomic<uint32_t> s_CurrentRenderThreadChunkId;

    typedef GenericDynamicVBOChunk Chunk;

protected:
    virtual Chunk* HandleToChunk(const DynamicVBOChunkHandle&, bool) { return nullptr; }
    virtual void* AllocateVB(uint32_t bytes, DynamicVBOChunkHandle& handle) = 0;
    virtual void* AllocateIB(uint32_t bytes, DynamicVBOChunkHandle& handle) = 0;
    virtual void DrawChunkInternal(const DynamicVBOChunkHandle& handle, ShaderChannelMask channels,
                                   ShaderChannelMask availableChannels, VertexDeclaration* declaration,
                                   DrawBuffersRange* ranges, int rangeCount, uint32_t vertexStride,
                                   uint32_t indexStride) = 0;
    virtual void ReleaseChunkInternal(const DynamicVBOChunkHandle& handle, uint32_t vertexCount, uint32_t indexCount) = 0;

    bool IsEmulatedQuadChunk(const Chunk& chunk) const;
    void FillQuadIndexBuffer(DynamicVBOChunkHandle& handle, Chunk& chunk);

    dynamic_array<uint16_t> m_QuadIndices;
    bool m_LastChunkResult;
    bool m_RenderThreadBuffer;
};

// Each quad (a, b, c, d) becomes (a, b, c) and (a, c, d); without a source
// the quads are the vertex sequence. count rounds down to whole quads.
// Returns the end of the written indices.
uint16_t* TranslateQuadIndexBufferToTriangleList(uint16_t* destination, const uint16_t* source, size_t count);

class GfxDevice;

// Appends the device's default streams for channels the shader needs but the
// geometry lacks (colour; normal or tangent), sized for vertexCount, to
// streams (room for two more). Returns the new stream count.
int AddDefaultVertexStreams(GfxDevice& device, VertexStreamSource* streams, int streamCount, size_t vertexCount,
                            ShaderChannelMask needed, ShaderChannelMask available);

// The dynamic buffer of the generic back ends: chunks in device buffers
// made and grown by the device.
class GenericDynamicVBO : public DynamicVBO
{
public:
    GenericDynamicVBO(GfxDevice& device, GfxBufferMode mode, uint32_t minVertexBufferBytes, uint32_t minIndexBufferBytes);
    ~GenericDynamicVBO() override;

    void SwapBuffers(uint32_t frame) override;

    const dynamic_array<GfxBuffer*>& GetVertexBuffers() const { return m_VertexBuffers; }
    const dynamic_array<GfxBuffer*>& GetIndexBuffers() const { return m_IndexBuffers; }
    // The chunk behind a handle of the current frame (tests and diagnostics).
    const Chunk* FindChunk(const DynamicVBOChunkHandle& handle) { return HandleToChunk(handle, false); }
    // The current vertex buffer's write cursor; moving it is for tests.
    uint32_t GetVertexCursor() const { return m_VertexCursor; }
    void SetVertexCursorForTests(uint32_t cursor, int bufferIndex) { m_VertexCursor = cursor; m_CurrentVertexBuffer = bufferIndex; }
    bool EnsureBuffer(size_t index, uint32_t size, GfxBufferTarget target, dynamic_array<GfxBuffer*>& buffers);

protected:
    Chunk* HandleToChunk(const DynamicVBOChunkHandle& handle, bool create) override;
    void* AllocateVB(uint32_t bytes, DynamicVBOChunkHandle& handle) override;
    void* AllocateIB(uint32_t bytes, DynamicVBOChunkHandle& handle) override;
    void DrawChunkInternal(const DynamicVBOChunkHandle& handle, ShaderChannelMask channels,
                           ShaderChannelMask availableChannels, VertexDeclaration* declaration,
                           DrawBuffersRange* ranges, int rangeCount, uint32_t vertexStride,
                           uint32_t indexStride) override;
    void ReleaseChunkInternal(const DynamicVBOChunkHandle& handle, uint32_t vertexCount, uint32_t indexCount) override;

private:
    void* Allocate(uint32_t bytes, DynamicVBOChunkHandle& handle, bool vertices);

    GfxDevice& m_Device;
    GfxBufferMode m_BufferMode;
    dynamic_array<GfxBuffer*> m_VertexBuffers;
    dynamic_array<GfxBuffer*> m_IndexBuffers;
    uint32_t m_VertexCursor;
    uint32_t m_IndexCursor;
    int m_CurrentVertexBuffer;
    int m_CurrentIndexBuffer;
    uint32_t m_MinVertexBufferBytes;
    uint32_t m_MinIndexBufferBytes;
};
