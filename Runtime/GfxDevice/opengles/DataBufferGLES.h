#pragma once
// GL buffer objects and their process-wide pool. A buffer given back is kept
// away from reuse while the GPU may still read it (frame stamps, and fence
// syncs where GL has them), handed out again for requests of a similar size,
// and deleted after it stays idle. Thread that owns the GL context only.

#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Containers/stl_allocator.h"
#include "Runtime/GfxDevice/opengles/ApiConstantsGLES.h"

#include <GLES3/gl3.h>

#include <cstdint>
#include <map>

class BufferManagerGLES;

class DataBufferGLES
{
public:
    enum BufferUsage
    {
        kStaticVertex = 0, kDynamicVertex, kStreamVertex, kGPUWrittenVertex,
        kStaticIndex, kDynamicIndex, kStreamIndex, kUnused,
        kConstantBuffer, kComputeBuffer, kComputeCounterBuffer,
        kBufferUsageCount
    };

    // An invalid usage logs and takes the dynamic hint. With clear the
    // storage is made and zeroed at once; otherwise no GL object exists
    // until data arrives.
    DataBufferGLES(BufferManagerGLES& manager, uint64_t size, int usage, bool clear);
    ~DataBufferGLES();
    DataBufferGLES(const DataBufferGLES&) = delete;
    DataBufferGLES& operator=(const DataBufferGLES&) = delete;

    void RecreateWithData(uint64_t size, const void* data);
    void EnsureStorage(uint64_t size);
    void Upload(uint64_t offset, uint64_t size, const void* data);
    void* Map(uint64_t offset, uint64_t size, GLbitfield access);
    void FlushMappedRange(uint64_t offset, uint64_t size);
    void Unmap();
    void CopySubData(const DataBufferGLES& source, uint64_t sourceOffset, uint64_t destinationOffset, uint64_t size);
    void RecordUpdate();
    void RecordRender();
    // Gives the buffer back to its pool.
    void Release();

    GLuint GetBuffer() const { return m_Buffer; }
    uint64_t GetSize() const { return m_Size; }
    int GetUsage() const { return m_Usage; }
    GLenum GetGLUsage() const { return m_GLUsage; }
    bool HasStorage() const { return m_StorageAllocated; }
    uint32_t GetCreatedFrame() const { return m_CreatedFrame; }
    uint32_t GetLastUpdateFrame() const { return m_LastUpdateFrame; }
    uint32_t GetLastRenderFrame() const { return m_LastRenderFrame; }

private:
    friend class BufferManagerGLES;
    gl::BufferTarget Target() const;
    // The context that owned the name is gone: nothing to delete.
    void ForgetName() { m_Buffer = 0; }

    BufferManagerGLES& m_Manager;
    GLuint m_Buffer = 0;
    uint64_t m_Size;
    int m_Usage;
    GLenum m_GLUsage;
    bool m_StorageAllocated = false;
    bool m_MappedReadOnly = false;
    uint32_t m_CreatedFrame;
    uint32_t m_LastUpdateFrame;
    uint32_t m_LastRenderFrame;
};

// The GL binding target of a usage (Mali binds buffers to their own
// targets); kBufferTargetCount for an invalid usage.
gl::BufferTarget TranslateToBufferTargetGLES(int usage);

// True while the GPU may still be reading the buffer.
bool BufferUpdateCausesStallGLES(const DataBufferGLES* buffer);

class BufferManagerGLES
{
public:
    BufferManagerGLES();
    ~BufferManagerGLES();

    // A buffer of at least size bytes; with clear its contents are zeroed.
    DataBufferGLES* AcquireBuffer(uint64_t size, int usage, bool clear = false);
    void ReleaseBuffer(DataBufferGLES* buffer);
    // Once per frame, at the GL device's frame end.
    void AdvanceFrame();
    // After a context loss: forgets every pooled and pending buffer without
    // deleting GL names, which are already gone.
    void InvalidateAll();
    // Deletes every pooled and pending buffer.
    void Clear();

    uint32_t GetFrame() const { return m_Frame; }
    uint32_t GetLastCompletedFrame() const { return m_LastCompletedFrame; }
    size_t GetPendingCount() const { return m_Pending.size(); }
    size_t GetFreeCount(int usage) const { return m_Free[usage].size(); }
    bool InFlight(const DataBufferGLES& buffer) const;

private:
    struct Fence
    {
        GLsync sync;
        uint32_t frame;
    };
    void PruneFreeBuffers();

    uint32_t m_Frame = 4;
    uint32_t m_LastCompletedFrame = 0;
    dynamic_array<DataBufferGLES*> m_Pending;
    typedef std::multimap<uint64_t, DataBufferGLES*, std::less<uint64_t>,
        stl_allocator<std::pair<const uint64_t, DataBufferGLES*>, kMemGfxDeviceId>> FreeMap;
    FreeMap m_Free[DataBufferGLES::kBufferUsageCount];
    dynamic_array<Fence> m_Fences;
};

BufferManagerGLES& GetBufferManagerGLES();
void ReleaseBufferManagerGLES();
