/*
 * Passes records from a producer to a consumer through one block of memory. Each side advances its
 * own position inline and comes here only when a record passes its end; the handlers then start a
 * new pass at offset 0 if needed, recompute the end from the other side's published total, spin,
 * and at last sleep. A total is base plus position modulo 2^32, published by WriteSubmitData or
 * ReadReleaseData, so data becomes visible and room reusable in batches. The producer sleeps on
 * m_ReadSemaphore and the consumer on m_WriteSemaphore, each named after the progress awaited.
 */
#include "Runtime/Threads/ThreadedStreamBuffer.h"

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Threads/AsymmetricBarrier.h"
#include "Runtime/Threads/Semaphore.h"

#include <cstdio>
#include <cstring>

namespace
{
    const int kSpinCount = 10000;
    const uint32_t kMaxBlockUnbounded = 2147483647u;
    const size_t kStorageAlignment = 64;
}

ThreadedStreamBuffer::ThreadedStreamBuffer(Mode mode, size_t size, MemLabelId label)
    : m_Label(label)
{
    // Must precede Create, which tests the semaphores for null and hands m_Storage to the
    // reallocation.
    SetDefaults();
    Create(mode, size);
}

ThreadedStreamBuffer::ThreadedStreamBuffer(const void* data, size_t size)
    : m_Label(kMemDefault)
{
    SetDefaults();
    // m_Storage stays null, so the destructor leaves the caller's data alone. The const is cast
    // away only to fit the shared Side type.
    m_Reader.buffer = static_cast<char*>(const_cast<void*>(data));
    m_Reader.end = uint32_t(size);
    m_Reader.bufferSize = uint32_t(size);
    // Counts the whole block as already written, so a recomputed read end comes out as size again.
    m_WriteTotal.store(uint32_t(size));
    m_MaxNonStreamingSize = kMaxBlockUnbounded;
}

ThreadedStreamBuffer::ThreadedStreamBuffer(MemLabelId label)
    : m_Label(label)
{
    SetDefaults();
}

ThreadedStreamBuffer::~ThreadedStreamBuffer()
{
    if (m_Storage != nullptr)
        VORLA_FREE(m_Label, m_Storage);
    for (Side* side : {&m_Reader, &m_Writer})
        VORLA_FREE(m_Label, side->scratch);
    VORLA_DELETE(m_ReadSemaphore, kMemThread);
    VORLA_DELETE(m_WriteSemaphore, kMemThread);
}

static void ClearSide(char*& buffer, uint32_t& position, uint32_t& end, uint32_t& bufferSize, uint32_t& base)
{
    buffer = nullptr;
    position = end = bufferSize = base = 0;
}

void ThreadedStreamBuffer::SetDefaults()
{
    m_Mode = kModeReadOnly;
    m_MaxNonStreamingSize = 0;
    m_Storage = nullptr;
    m_ReadSemaphore = nullptr;
    m_WriteSemaphore = nullptr;
    m_ReadTotal.store(0);
    m_WriteTotal.store(0);
    for (Side* side : {&m_Reader, &m_Writer})
    {
        ClearSide(side->buffer, side->position, side->end, side->bufferSize, side->base);
        side->peerWaiting.store(0);
        side->waitCallback = nullptr;
        side->scratch = nullptr;
        side->scratchSize = 0;
    }
}

void ThreadedStreamBuffer::ReallocateStorage(size_t size)
{
    // The block may move, so both sides get the new address. The writer's end is left to the
    // caller to set.
    m_Storage = static_cast<char*>(VORLA_REALLOC_ALIGNED(m_Label, m_Storage, size, kStorageAlignment));
    m_Reader.buffer = m_Storage;
    m_Writer.buffer = m_Storage;
    m_Reader.bufferSize = uint32_t(size);
    m_Writer.bufferSize = uint32_t(size);
}

void ThreadedStreamBuffer::Create(Mode mode, size_t size)
{
    m_Mode = mode;
    for (Side* side : {&m_Reader, &m_Writer})
    {
        ClearSide(side->buffer, side->position, side->end, side->bufferSize, side->base);
        side->peerWaiting.store(0);
    }
    m_ReadTotal.store(0);
    m_WriteTotal.store(0);
    // With size 0 the writer's end stays 0, so the first write to a growable buffer takes the slow
    // path and allocates there.
    if (size != 0)
    {
        ReallocateStorage(size);
        m_Writer.end = uint32_t(size);
    }
    if (mode == kModeThreaded)
    {
        if (m_ReadSemaphore == nullptr)
            m_ReadSemaphore = VORLA_NEW(Semaphore, kMemThread)();
        if (m_WriteSemaphore == nullptr)
            m_WriteSemaphore = VORLA_NEW(Semaphore, kMemThread)();
        // A block of at most half the buffer can start a new pass without waiting for the skipped
        // tail. With 1024 bytes, a 512-byte block wraps only from a position above 512, and then
        // needs just the first 512 bytes of the old pass released.
        m_MaxNonStreamingSize = uint32_t(size / 2);
    }
    else
    {
        m_MaxNonStreamingSize = kMaxBlockUnbounded;
    }
}

void ThreadedStreamBuffer::ResetGrowable()
{
    // Storage and capacity are kept, so the next recording overwrites the old one in place.
    m_Writer.position = 0;
    m_WriteTotal.store(0);
}

size_t ThreadedStreamBuffer::GetCurrentSize() const
{
    return m_Mode == kModeGrowable ? m_Writer.position : m_Writer.bufferSize;
}

uint32_t ThreadedStreamBuffer::ClampedPassEnd(uint32_t limitTotal, uint32_t ownBase, uint32_t bufferSize)
{
    // With 1024 bytes, a writer on base 1024 and a read total of 600 get 1624 - 1024 = 600 usable
    // bytes. A reader on base 1024 with a write total of 900 gets -124, hence 0. Totals that have
    // wrapped still subtract correctly: 0x10 - 0xFFFFFFF0 is 32.
    int32_t ahead = int32_t(limitTotal - ownBase);
    if (ahead <= 0)
        return 0;
    return uint32_t(ahead) < bufferSize ? uint32_t(ahead) : bufferSize;
}

void ThreadedStreamBuffer::SetRunningTotalsForTesting(uint32_t total)
{
    m_ReadTotal.store(total);
    m_WriteTotal.store(total);
    // Equal totals mean an empty stream: nothing to read and the whole buffer free to write.
    m_Reader.base = m_Writer.base = total;
    m_Reader.position = m_Writer.position = 0;
    m_Reader.end = 0;
    m_Writer.end = m_Mode == kModeThreaded ? ClampedPassEnd(total + m_Writer.bufferSize, total, m_Writer.bufferSize)
                                           : m_Writer.bufferSize;
}

namespace
{
    // Whether a record of size bytes at the alignment fits one fresh pass.
    bool FitsOnePass(uint32_t bufferSize, uint32_t size, uint32_t alignment)
    {
        // Computed in 64 bits so that rounding up a size near 2^32 cannot wrap to a small number.
        // The alignment must be a power of two; 1020 bytes at 16 round to 1024 and just fit a
        // 1024-byte buffer.
        return ((uint64_t(size) + alignment - 1) & ~uint64_t(alignment - 1)) <= bufferSize;
    }
}

void* ThreadedStreamBuffer::OversizedRecord(Side& side, uint32_t size)
{
    char message[160];
    std::snprintf(message, sizeof(message), "ThreadedStreamBuffer: a record of %u bytes is larger than the buffer of %u bytes",
                  size, side.bufferSize);
    ErrorString(message);
    // The block is kept for reuse, so a pointer from an earlier oversized record on this side is
    // overwritten or freed by the next one.
    if (side.scratchSize < size)
    {
        VORLA_FREE(m_Label, side.scratch);
        side.scratch = static_cast<char*>(VORLA_MALLOC_ALIGNED(m_Label, size, kStorageAlignment));
        side.scratchSize = size;
    }
    // The consumer has its own scratch block and therefore reads zeros, not what the producer
    // wrote.
    std::memset(side.scratch, 0, size);
    return side.scratch;
}

void* ThreadedStreamBuffer::WriteDataPointerOutOfBuffer(uint32_t position, uint32_t end, uint32_t size, uint32_t alignment)
{
    // Waiting for room that can never come would never end.
    if (m_Mode != kModeGrowable && !FitsOnePass(m_Writer.bufferSize, size, alignment))
        return OversizedRecord(m_Writer, size);
    // The handler may move position and end to the start of a new pass, or replace the buffer, so
    // both the position and the buffer address are used only after it returns. Growing can
    // invalidate pointers handed out earlier.
    HandleOutOfBufferToWriteTo(position, end);
    m_Writer.position = end;
    return m_Writer.buffer + position;
}

const void* ThreadedStreamBuffer::ReadDataPointerOutOfBuffer(uint32_t position, uint32_t end, uint32_t size, uint32_t alignment)
{
    if (!FitsOnePass(m_Reader.bufferSize, size, alignment))
        return OversizedRecord(m_Reader, size);
    HandleOutOfBufferToReadFrom(position, end);
    m_Reader.position = end;
    return m_Reader.buffer + position;
}

// Returns the read total it saw, so a sleeper can tell whether it moved.
uint32_t ThreadedStreamBuffer::UpdateWriteEnd()
{
    // Acquire pairs with the release store in ReadReleaseData: the consumer has finished with
    // those bytes before they are overwritten.
    uint32_t readTotal = m_ReadTotal.load(std::memory_order_acquire);
    m_Writer.end = ClampedPassEnd(readTotal + m_Writer.bufferSize, m_Writer.base, m_Writer.bufferSize);
    return readTotal;
}

uint32_t ThreadedStreamBuffer::UpdateReadEnd()
{
    uint32_t writeTotal = m_WriteTotal.load(std::memory_order_acquire);
    m_Reader.end = ClampedPassEnd(writeTotal, m_Reader.base, m_Reader.bufferSize);
    return writeTotal;
}

void ThreadedStreamBuffer::HandleOutOfBufferToWriteTo(uint32_t& position, uint32_t& end)
{
    if (m_Mode == kModeGrowable)
    {
        // Takes the largest of twice the old size, the end needed and 4096: an empty buffer grows
        // to 4096, and 4096 with an end of 10000 grows to 10000.
        size_t newSize = size_t(m_Writer.bufferSize) * 2;
        if (newSize < end)
            newSize = end;
        if (newSize < 4096)
            newSize = 4096;
        ReallocateStorage(newSize);
        m_Writer.end = uint32_t(newSize);
        return;
    }

    // A record is never split across the end. With 1024 bytes, position 900 and end 1100 become 0
    // and 200 and the base rises by 1024; the consumer skips the same tail because it does the
    // same arithmetic.
    if (end > m_Writer.bufferSize)
    {
        end -= position;
        position = 0;
        m_Writer.position = 0;
        m_Writer.base += m_Writer.bufferSize;
    }

    uint32_t seen = UpdateWriteEnd();
    // Rereads the total for a while first, since a sleep and wake-up cost far more than a short
    // wait.
    for (int i = 0; i < kSpinCount && end > m_Writer.end; i++)
        seen = UpdateWriteEnd();
    // The other modes may have no semaphores to sleep on.
    if (m_Mode != kModeThreaded)
        return;

    while (end > m_Writer.end)
    {
        m_Reader.peerWaiting.fetch_add(1);
        // Pairs with the light barrier of ReadReleaseData: either the reader
        // sees the raised count there, or its released total is seen here.
        AsymmetricHeavyBarrier();
        // The total moved after it was last read, so the wait below must not block. Whoever takes
        // the count back to 0 posts: this thread here, or the consumer, whose post is then on its
        // way.
        if (m_ReadTotal.load() != seen)
        {
            if (m_Reader.peerWaiting.exchange(0) != 0)
                m_ReadSemaphore->Signal();
        }
        // Wakes a consumer that is itself asleep before this side sleeps. If nothing new was
        // published, it rechecks its end and waits again.
        if (m_Writer.peerWaiting.exchange(0) != 0)
            m_WriteSemaphore->Signal();
        if (m_Writer.waitCallback)
            m_Writer.waitCallback(true);
        m_ReadSemaphore->WaitForSignal();
        if (m_Writer.waitCallback)
            m_Writer.waitCallback(false);
        // A wake-up proves no progress, as SendReadSignal posts without releasing anything, so the
        // end is recomputed and the loop decides.
        seen = UpdateWriteEnd();
    }
}

void ThreadedStreamBuffer::HandleOutOfBufferToReadFrom(uint32_t& position, uint32_t& end)
{
    // Mirrors the producer's wrap. If the producer is still in the old pass, the new read end
    // clamps to 0 and the consumer waits.
    if (end > m_Reader.bufferSize)
    {
        end -= position;
        position = 0;
        m_Reader.position = 0;
        m_Reader.base += m_Reader.bufferSize;
    }

    uint32_t seen = UpdateReadEnd();
    for (int i = 0; i < kSpinCount && end > m_Reader.end; i++)
        seen = UpdateReadEnd();
    if (m_Mode != kModeThreaded)
        return;

    while (end > m_Reader.end)
    {
        m_Writer.peerWaiting.fetch_add(1);
        // Pairs with the light barrier of WriteSubmitData.
        AsymmetricHeavyBarrier();
        // Same recheck as on the producer side, against data published since the last look.
        if (m_WriteTotal.load() != seen)
        {
            if (m_Writer.peerWaiting.exchange(0) != 0)
                m_WriteSemaphore->Signal();
        }
        if (m_Reader.peerWaiting.exchange(0) != 0)
            m_ReadSemaphore->Signal();
        if (m_Reader.waitCallback)
            m_Reader.waitCallback(true);
        m_WriteSemaphore->WaitForSignal();
        if (m_Reader.waitCallback)
            m_Reader.waitCallback(false);
        seen = UpdateReadEnd();
    }
}

// Publishing runs once per draw: the release store orders the written bytes
// before the total, and the waiting count is only exchanged when a sleeper
// raised it. The light barrier keeps the store before that read; the
// sleeper's heavy barrier (HandleOutOfBufferToReadFrom) makes the pair as
// strong as full fences on both sides, so a sleeper is never missed.
void ThreadedStreamBuffer::WriteSubmitData()
{
    // Position already includes alignment padding, so both sides count the same totals for the
    // same records.
    m_WriteTotal.store(m_Writer.base + m_Writer.position, std::memory_order_release);
    AsymmetricLightBarrier();
    if (m_Writer.peerWaiting.load(std::memory_order_relaxed) != 0 && m_Writer.peerWaiting.exchange(0) != 0)
        m_WriteSemaphore->Signal();
}

void ThreadedStreamBuffer::ReadReleaseData()
{
    m_ReadTotal.store(m_Reader.base + m_Reader.position, std::memory_order_release);
    AsymmetricLightBarrier();
    if (m_Reader.peerWaiting.load(std::memory_order_relaxed) != 0 && m_Reader.peerWaiting.exchange(0) != 0)
        m_ReadSemaphore->Signal();
}

void ThreadedStreamBuffer::WriteStreamingData(const void* data, uint32_t size, uint32_t alignment, uint32_t chunkSize)
{
    // The size goes first as a record of its own, which ReadStreamingData steps over.
    WriteValueType<uint32_t>(size);
    if (chunkSize == 0)
        chunkSize = m_MaxNonStreamingSize;
    const char* source = static_cast<const char*>(data);
    // Each chunk is published at once so the consumer can free room while the rest is written,
    // which lets a block exceed the buffer. With 1024 bytes and chunkSize 0, 1200 bytes go as 512,
    // 512 and 176.
    for (uint32_t done = 0; done < size; done += chunkSize)
    {
        uint32_t length = size - done < chunkSize ? size - done : chunkSize;
        void* destination = GetWriteDataPointer(length, alignment);
        std::memcpy(destination, source + done, length);
        WriteSubmitData();
    }
    // Needed for size 0, where the loop never runs and the size record would stay unpublished.
    WriteSubmitData();
}

void ThreadedStreamBuffer::ReadStreamingData(void* destination, uint32_t size, uint32_t alignment, uint32_t chunkSize)
{
    // The stored size is stepped over, not checked: size, alignment and chunkSize must match the
    // producer's or the two positions drift apart.
    GetReadDataPointer(sizeof(uint32_t), 4);
    if (chunkSize == 0)
        chunkSize = m_MaxNonStreamingSize;
    char* target = static_cast<char*>(destination);
    for (uint32_t done = 0; done < size; done += chunkSize)
    {
        uint32_t length = size - done < chunkSize ? size - done : chunkSize;
        const void* source = GetReadDataPointer(length, alignment);
        if (target != nullptr)
            std::memcpy(target + done, source, length);
        // Comes after the copy, because the producer may overwrite the chunk once it is released.
        ReadReleaseData();
    }
}

void ThreadedStreamBuffer::SendWriteSignal()
{
    // Posts without publishing anything: a sleeping consumer rechecks its end, and with none
    // asleep the count makes its next wait return at once. The semaphore exists only after a
    // threaded Create.
    m_WriteSemaphore->Signal();
}

void ThreadedStreamBuffer::SendReadSignal()
{
    m_ReadSemaphore->Signal();
}

void ThreadedStreamBuffer::WakeConsumerThread()
{
    SendWriteSignal();
}
