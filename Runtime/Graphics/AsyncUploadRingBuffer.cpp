/*
 * Hands out contiguous regions of one 16-byte-aligned block, first in, first out. AcquireWritePtr
 * advances the write position and ReleaseReadPtr follows with the read position, so regions must
 * be released in the order and sizes they were acquired. The wrap count is 1 while the writer has
 * started again at 0 and the reader has not yet followed.
 */
#include "Runtime/Graphics/AsyncUploadRingBuffer.h"

#include "Runtime/Math/PowerOfTwo.h"
#include "Runtime/Threads/AtomicOps.h"

#include <algorithm>

AsyncUploadRingBuffer::AsyncUploadRingBuffer(uint32_t size, MemLabelId label)
    : m_Data(nullptr)
    , m_OwnsData(true)
    , m_Label(label)
    , m_Capacity(NextPowerOfTwo(size))
    , m_Read(0)
    , m_Write(0)
    , m_WrapCount(0)
    , m_EndMark(0)
{
    m_Data = static_cast<uint8_t*>(VORLA_MALLOC_ALIGNED(label, m_Capacity, 16));
}

AsyncUploadRingBuffer::~AsyncUploadRingBuffer()
{
    if (m_OwnsData)
        VORLA_FREE(m_Label, m_Data);
}

uint32_t AsyncUploadRingBuffer::GetReadPosition() const { return AtomicLoad(&m_Read); }
uint32_t AsyncUploadRingBuffer::GetWritePosition() const { return AtomicLoad(&m_Write); }
uint32_t AsyncUploadRingBuffer::GetWrapCount() const { return AtomicLoad(&m_WrapCount); }
uint32_t AsyncUploadRingBuffer::GetEndMark() const { return AtomicLoad(&m_EndMark); }

uint8_t* AsyncUploadRingBuffer::AcquireWritePtr(uint32_t size)
{
    const uint32_t read = AtomicLoad(&m_Read);
    const uint32_t write = AtomicLoad(&m_Write);
    uint32_t room = 0;
    uint32_t position = write;
    if (AtomicLoad(&m_WrapCount) == 1)
    {
        room = read > write ? read - write - 1 : 0;
    }
    else if (read <= write)
    {
        // Equal positions here mean an empty ring, so the whole block is free from 0. With
        // capacity 1024, read 600 and write 900, a request for 200 does not fit the 124 bytes of
        // tail but fits the 600 at the head: it starts at 0 and 900 becomes the end mark.
        const uint32_t headRoom = read < write ? read : m_Capacity;
        const uint32_t tail = m_Capacity - write;
        if (tail >= size || headRoom < size)
            room = tail;
        else
        {
            position = 0;
            room = headRoom;
        }
    }
    if (room < size)
        return nullptr;
    if (position == 0 && write != 0)
    {
        AtomicStore(&m_EndMark, write);
        AtomicStore(&m_Write, 0u);
        AtomicIncrement(&m_WrapCount);
    }
    AtomicAdd(&m_Write, size);
    return m_Data + position;
}

void AsyncUploadRingBuffer::ReleaseReadPtr(uint32_t size)
{
    const uint32_t read = AtomicLoad(&m_Read);
    const uint32_t write = AtomicLoad(&m_Write);
    const uint32_t endMark = AtomicLoad(&m_EndMark);
    uint32_t released;
    if (AtomicLoad(&m_WrapCount) != 0)
    {
        // A reader standing at the end mark has given back the whole tail, so the oldest region
        // now starts at 0.
        if (endMark <= read && write != 0)
        {
            AtomicStore(&m_Read, 0u);
            AtomicDecrement(&m_WrapCount);
            released = std::min(size, write);
        }
        else
            released = std::min(size, endMark - read);
    }
    else
        released = std::min(size, write - read);
    AtomicAdd(&m_Read, released);
}
