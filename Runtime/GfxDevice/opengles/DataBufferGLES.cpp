/*
 * Wraps GL buffer objects and recycles them through a pool keyed by usage and size. AcquireBuffer
 * takes a fitting free buffer or makes a new one; uploads, maps and copies then create its storage
 * on demand. RecordRender stamps the frame of a draw, and that stamp decides whether a released
 * buffer waits in the pending list or goes straight to the free map. AdvanceFrame moves the
 * completed frame on, frees the pending buffers it has passed and prunes idle ones every tenth
 * frame.
 */
#include "Runtime/GfxDevice/opengles/DataBufferGLES.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/opengles/ApiGLES.h"
#include "Runtime/GfxDevice/opengles/GraphicsCapsGLES.h"
#include "Runtime/Logging/LogAssert.h"

#include <algorithm>

namespace
{
const GLenum kUsageHints[DataBufferGLES::kBufferUsageCount] = {
    GL_STATIC_DRAW, GL_DYNAMIC_DRAW, GL_STREAM_DRAW, GL_STATIC_COPY, GL_STATIC_DRAW, GL_DYNAMIC_DRAW, GL_STREAM_DRAW,
    GL_STATIC_DRAW, GL_DYNAMIC_DRAW, GL_DYNAMIC_DRAW, GL_DYNAMIC_DRAW,
};

bool IsValidUsage(int usage)
{
    return usage >= 0 && usage < DataBufferGLES::kBufferUsageCount;
}

bool IsVertexUsage(int usage)
{
    return usage >= DataBufferGLES::kStaticVertex && usage <= DataBufferGLES::kStreamVertex;
}

bool IsIndexUsage(int usage)
{
    return usage >= DataBufferGLES::kStaticIndex && usage <= DataBufferGLES::kStreamIndex;
}

BufferManagerGLES* s_BufferManager = nullptr;
} // namespace

// The copy-write target is preferred because a bind there leaves the vertex and index bindings
// alone. Without it, index buffers keep the element target and everything else uses the array
// target. With the Mali flag set, usages outside the static, dynamic and stream ranges, such as
// kConstantBuffer, still fall through to the last line.
gl::BufferTarget TranslateToBufferTargetGLES(int usage)
{
    if (!IsValidUsage(usage))
        return gl::kBufferTargetCount;
    const GraphicsCapsGLES& caps = GetGraphicsCapsGLES();
    if (caps.useMaliBufferTargets)
    {
        if (IsVertexUsage(usage))
            return gl::kArrayBuffer;
        if (IsIndexUsage(usage))
            return gl::kElementArrayBuffer;
    }
    else if (!caps.hasCopyBuffer && IsIndexUsage(usage))
        return gl::kElementArrayBuffer;
    return caps.hasCopyBuffer ? gl::kCopyWriteBuffer : gl::kArrayBuffer;
}

DataBufferGLES::DataBufferGLES(BufferManagerGLES& manager, uint64_t size, int usage, bool clear)
    : m_Manager(manager)
    , m_Size(size)
    , m_Usage(usage)
    , m_CreatedFrame(manager.GetFrame())
    , m_LastUpdateFrame(0)
    , m_LastRenderFrame(0)
{
    if (!IsValidUsage(usage))
    {
        printf_console("ERROR: Invalid DataBufferGLES usage: %d", usage);
        // Kept as a dynamic vertex buffer so that it has a target and a pool.
        m_Usage = kDynamicVertex;
    }
    // Read after the check above, since an invalid usage would index outside the table.
    m_GLUsage = kUsageHints[m_Usage];
    if (clear)
    {
        // Storage allocated from null data has undefined contents, so the zeroing needs its own
        // call.
        RecreateWithData(size, nullptr);
        gGL->ClearBufferSubData(m_Buffer, Target(), 0, static_cast<GLsizeiptr>(size));
    }
}

DataBufferGLES::~DataBufferGLES()
{
    // The name is 0 when no storage was ever made or after ForgetName, and gGL can be gone before
    // the last buffer is.
    if (m_Buffer != 0 && gGL != nullptr)
        gGL->DeleteBuffer(m_Buffer);
}

gl::BufferTarget DataBufferGLES::Target() const
{
    return TranslateToBufferTargetGLES(m_Usage);
}

void DataBufferGLES::RecreateWithData(uint64_t size, const void* data)
{
    if (m_Buffer == 0)
        m_Buffer = gGL->CreateBuffer(Target(), static_cast<GLsizeiptr>(size), data, m_GLUsage);
    else
        gGL->RecreateBuffer(m_Buffer, Target(), static_cast<GLsizeiptr>(size), data, m_GLUsage);
    m_Size = size;
    m_CreatedFrame = m_Manager.GetFrame();
    m_StorageAllocated = true;
}

void DataBufferGLES::EnsureStorage(uint64_t size)
{
    // Growing replaces the storage with undefined contents, so earlier data does not survive it.
    // Callers that pass m_Size only trigger the first allocation.
    if (!m_StorageAllocated || size > m_Size)
        RecreateWithData(size, nullptr);
}

void DataBufferGLES::Upload(uint64_t offset, uint64_t size, const void* data)
{
    // A first upload that covers the whole buffer allocates and fills it in one call. Writing 64
    // bytes into a new 256-byte buffer takes the path below instead: 256 bytes are allocated, then
    // the range is written.
    if (!m_StorageAllocated && offset == 0 && size == m_Size)
    {
        RecreateWithData(size, data);
        return;
    }
    EnsureStorage(m_Size);
    gGL->UploadBufferSubData(m_Buffer, Target(), static_cast<GLintptr>(offset), static_cast<GLsizeiptr>(size), data);
    RecordUpdate();
}

void* DataBufferGLES::Map(uint64_t offset, uint64_t size, GLbitfield access)
{
    EnsureStorage(m_Size);
    // Remembered here because Unmap is not told the access, and a read-only mapping must not count
    // as an update.
    m_MappedReadOnly = (access & GL_MAP_READ_BIT) != 0 && (access & GL_MAP_WRITE_BIT) == 0;
    return gGL->MapBuffer(m_Buffer, Target(), static_cast<GLintptr>(offset), static_cast<GLsizeiptr>(size), access);
}

void DataBufferGLES::FlushMappedRange(uint64_t offset, uint64_t size)
{
    // Explicit flushes belong to range mapping; without it this does nothing.
    if (GetGraphicsCapsGLES().hasMapbufferRange)
        gGL->FlushBuffer(m_Buffer, Target(), static_cast<GLintptr>(offset), static_cast<GLsizeiptr>(size));
}

void DataBufferGLES::Unmap()
{
    gGL->UnmapBuffer(m_Buffer, Target());
    if (!m_MappedReadOnly)
        RecordUpdate();
}

void DataBufferGLES::CopySubData(const DataBufferGLES& source, uint64_t sourceOffset, uint64_t destinationOffset, uint64_t size)
{
    // Allocates the destination only. The source must already have storage, as its name is used as
    // it stands.
    EnsureStorage(m_Size);
    gGL->CopyBufferSubData(source.m_Buffer, m_Buffer, static_cast<GLintptr>(sourceOffset), static_cast<GLintptr>(destinationOffset),
        static_cast<GLsizeiptr>(size));
    RecordUpdate();
}

void DataBufferGLES::RecordUpdate()
{
    m_LastUpdateFrame = m_Manager.GetFrame();
}

void DataBufferGLES::RecordRender()
{
    m_LastRenderFrame = m_Manager.GetFrame();
}

void DataBufferGLES::Release()
{
    m_Manager.ReleaseBuffer(this);
}

bool BufferUpdateCausesStallGLES(const DataBufferGLES* buffer)
{
    return buffer != nullptr && GetBufferManagerGLES().InFlight(*buffer);
}

BufferManagerGLES::BufferManagerGLES()
    : m_Pending(kMemGfxDevice)
    , m_Fences(kMemGfxDevice)
{
}

BufferManagerGLES::~BufferManagerGLES()
{
    Clear();
}

bool BufferManagerGLES::InFlight(const DataBufferGLES& buffer) const
{
    // A buffer drawn in frame 7 is in flight while the completed frame is 6 or less and idle once
    // it reaches 7. One that was never drawn has stamp 0, which no completed frame is below, so it
    // can be reused at once.
    const uint32_t lastRender = buffer.GetLastRenderFrame();
    return m_Frame >= lastRender && m_LastCompletedFrame < lastRender;
}

DataBufferGLES* BufferManagerGLES::AcquireBuffer(uint64_t size, int usage, bool clear)
{
    const uint64_t minimum = static_cast<uint64_t>(std::max(GetGraphicsCapsGLES().minBufferSize, 0));
    if (IsValidUsage(usage))
    {
        FreeMap& free = m_Free[usage];
        // Finds the smallest free buffer that is large enough; the limit then stops a small
        // request from taking a far larger one. With a minimum of 0, a request for 1000 bytes
        // accepts up to 1500. With a minimum of 4096, a request for 100 accepts up to 4096, which
        // is also the size a new buffer would get. Compute buffers must match exactly.
        auto it = free.lower_bound(size);
        const uint64_t limit = usage == DataBufferGLES::kComputeBuffer ? size : std::max(size * 3 / 2, minimum);
        if (it != free.end() && it->first <= limit)
        {
            DataBufferGLES* buffer = it->second;
            free.erase(it);
            if (clear)
            {
                // A pooled buffer may have been released before it got any storage, and the clear
                // needs some. Only the requested bytes are zeroed, not the surplus of a larger
                // buffer.
                buffer->EnsureStorage(buffer->GetSize());
                gGL->ClearBufferSubData(buffer->GetBuffer(), TranslateToBufferTargetGLES(usage), 0, static_cast<GLsizeiptr>(size));
            }
            return buffer;
        }
    }
    const uint64_t newSize = usage == DataBufferGLES::kComputeBuffer ? size : std::max(size, minimum);
    return VORLA_NEW(DataBufferGLES, kMemGfxDevice)(*this, newSize, usage, clear);
}

void BufferManagerGLES::ReleaseBuffer(DataBufferGLES* buffer)
{
    if (buffer == nullptr)
        return;
    // Pooled under the buffer's own usage, which the constructor has forced into range, so the
    // index into m_Free is valid.
    if (InFlight(*buffer))
        m_Pending.push_back(buffer);
    else
        m_Free[buffer->GetUsage()].emplace(buffer->GetSize(), buffer);
}

void BufferManagerGLES::AdvanceFrame()
{
    // Without fences, completion is assumed to trail by four frames, the gap between the starting
    // values 4 and 0. A buffer drawn in frame 7 is then freed when m_Frame becomes 11.
    if (GetGraphicsCapsGLES().hasFenceSync && gGL != nullptr)
    {
        size_t signalled = 0;
        for (; signalled < m_Fences.size(); ++signalled)
        {
            const Fence& fence = m_Fences[signalled];
            // A zero timeout polls without waiting. Fences are queued in frame order, so the first
            // one not yet signalled ends the scan.
            if (gGL->glClientWaitSync(fence.sync, 0, 0) != GL_ALREADY_SIGNALED)
                break;
            m_LastCompletedFrame = fence.frame;
            gGL->glDeleteSync(fence.sync);
        }
        m_Fences.erase(m_Fences.begin(), m_Fences.begin() + signalled);
        // Placed after the ending frame's commands and stamped before m_Frame is raised, so that
        // its signal covers the draws recorded under that number.
        m_Fences.push_back(Fence{ gGL->glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0), m_Frame });
    }
    else
        ++m_LastCompletedFrame;

    ++m_Frame;
    // Compacts the list in place: kept never runs ahead of the element being read, so no unread
    // entry is overwritten.
    size_t kept = 0;
    for (DataBufferGLES* buffer : m_Pending)
    {
        if (InFlight(*buffer))
            m_Pending[kept++] = buffer;
        else
            m_Free[buffer->GetUsage()].emplace(buffer->GetSize(), buffer);
    }
    m_Pending.resize_uninitialized(kept);

    if (m_Frame % 10 == 0)
        PruneFreeBuffers();
}

void BufferManagerGLES::PruneFreeBuffers()
{
    for (FreeMap& free : m_Free)
    {
        for (auto it = free.begin(); it != free.end();)
        {
            DataBufferGLES* buffer = it->second;
            // Large buffers are let go sooner: after 59 idle frames at most, 9 at least.
            const float idle = static_cast<float>(m_Frame - buffer->GetLastRenderFrame());
            // Size counts as extra idle frames, one per 6000 bytes and at most 50. A 60000-byte
            // buffer weighs 10 and goes after 49 idle frames.
            const float weight = std::min(static_cast<float>(buffer->GetSize()) * (1.0f / 6000.0f), 50.0f);
            if (!InFlight(*buffer) && idle + weight >= 59.0f)
            {
                VORLA_DELETE(buffer, kMemGfxDevice);
                it = free.erase(it);
            }
            else
                ++it;
        }
    }
}

void BufferManagerGLES::InvalidateAll()
{
    auto forget = [](DataBufferGLES* buffer) {
        // Zeroing the name first makes the destructor skip its GL delete.
        buffer->ForgetName();
        VORLA_DELETE(buffer, kMemGfxDevice);
    };
    for (DataBufferGLES* buffer : m_Pending)
        forget(buffer);
    m_Pending.clear();
    for (FreeMap& free : m_Free)
    {
        for (auto& entry : free)
            forget(entry.second);
        free.clear();
    }
    // The syncs went with the lost context, so they are dropped without glDeleteSync, unlike in
    // Clear.
    m_Fences.clear();
}

void BufferManagerGLES::Clear()
{
    for (DataBufferGLES* buffer : m_Pending)
        VORLA_DELETE(buffer, kMemGfxDevice);
    m_Pending.clear();
    for (FreeMap& free : m_Free)
    {
        for (auto& entry : free)
            VORLA_DELETE(entry.second, kMemGfxDevice);
        free.clear();
    }
    // The entry point is a pointer that can be null, so it is tested before use.
    if (gGL != nullptr && gGL->glDeleteSync != nullptr)
        for (const Fence& fence : m_Fences)
            gGL->glDeleteSync(fence.sync);
    m_Fences.clear();
}

BufferManagerGLES& GetBufferManagerGLES()
{
    if (s_BufferManager == nullptr)
        s_BufferManager = VORLA_NEW(BufferManagerGLES, kMemGfxDevice)();
    return *s_BufferManager;
}

void ReleaseBufferManagerGLES()
{
    if (s_BufferManager != nullptr)
        VORLA_DELETE(s_BufferManager, kMemGfxDevice);
}
