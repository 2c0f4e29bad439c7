/*
 * Stores file contents in two ways behind one interface: a single buffer that is reallocated as it
 * fills, or a table of fixed-size blocks allocated when needed. Reads, writes and size changes
 * take the object's mutex, while the growth helpers rely on their caller holding it or on the
 * object not being shared yet. Lock keeps that mutex until Unlock, so the two must be paired on
 * one thread. The logical size is tracked apart from the memory reserved, and Clone makes a deep
 * copy with its own mutex.
 */
#include "Runtime/VirtualFileSystem/MemoryFileData.h"

#include <algorithm>
#include <cstring>

// ---- SingleBlockMemoryFileData ----

SingleBlockMemoryFileData::SingleBlockMemoryFileData(MemLabelId label, void* buffer, uint64_t size, bool takeOwnership)
    : MemoryFileData(label), m_Label(label), m_Data(nullptr), m_Size(0), m_Capacity(0), m_Owned(true)
{
    if (buffer != nullptr && size != 0)
    {
        m_Data = static_cast<uint8_t*>(buffer);
        m_Size = size;
        m_Capacity = size;
        m_Owned = takeOwnership;
    }
    else if (size != 0)
    {
        // Without a buffer the size is only a capacity: memory is reserved, but the content stays
        // empty until something is written. Clone depends on this.
        Grow(size);
    }
}

SingleBlockMemoryFileData::~SingleBlockMemoryFileData()
{
    if (m_Owned && m_Data)
        VORLA_FREE(m_Label, m_Data);
}

void SingleBlockMemoryFileData::Grow(uint64_t capacity)
{
    uint8_t* data = static_cast<uint8_t*>(VORLA_MALLOC(m_Label, capacity));
    if (m_Size != 0)
        std::memcpy(data, m_Data, m_Size);
    // A viewed outside buffer is left to its owner. From here on the object owns its memory, so
    // later writes no longer reach that buffer.
    if (m_Owned && m_Data)
        VORLA_FREE(m_Label, m_Data);
    m_Data = data;
    m_Capacity = capacity;
    m_Owned = true;
}

void SingleBlockMemoryFileData::Lock(void** data)
{
    m_Mutex.Lock();
    *data = m_Size != 0 ? m_Data : nullptr;
}

void SingleBlockMemoryFileData::Unlock(void*)
{
    m_Mutex.Unlock();
}

uint64_t SingleBlockMemoryFileData::Read(uint64_t offset, uint64_t size, void* destination) const
{
    Mutex::AutoLock lock(m_Mutex);
    if (offset > m_Size)
        return 0;
    uint64_t count = std::min(size, m_Size - offset);
    if (count != 0)
        std::memcpy(destination, m_Data + offset, count);
    return count;
}

uint64_t SingleBlockMemoryFileData::Write(uint64_t offset, uint64_t size, const void* source)
{
    Mutex::AutoLock lock(m_Mutex);
    if (size == 0)
        return 0;
    if (!m_Owned)
    {
        // A viewed buffer has a fixed end, so the write is cut to fit: with 100 bytes, writing 20
        // at 90 stores 10 and returns 10.
        if (offset >= m_Capacity)
            return 0;
        size = std::min(size, m_Capacity - offset);
    }
    else if (offset + size > m_Capacity)
    {
        // Doubling keeps a run of small appends from copying the content each time; the second
        // term covers a capacity of 0 and writes ending beyond twice the capacity.
        Grow(std::max(2 * m_Capacity, offset + size));
    }
    // The gap between the old end and the offset may hold uninitialized or leftover bytes, so it
    // is zeroed first.
    if (offset > m_Size)
        std::memset(m_Data + m_Size, 0, offset - m_Size);
    std::memcpy(m_Data + offset, source, size);
    m_Size = std::max(m_Size, offset + size);
    return size;
}

void SingleBlockMemoryFileData::SetLength(uint64_t length)
{
    Mutex::AutoLock lock(m_Mutex);
    // Any length but 0 turns a viewed buffer into an owned copy, even when shrinking; length 0
    // keeps the view and its capacity.
    if (length > m_Capacity || (!m_Owned && length != 0))
        Grow(std::max(length, m_Capacity));
    if (length > m_Size)
        std::memset(m_Data + m_Size, 0, length - m_Size);
    m_Size = length;
}

uint64_t SingleBlockMemoryFileData::Size() const
{
    Mutex::AutoLock lock(m_Mutex);
    return m_Size;
}

MemoryFileData* SingleBlockMemoryFileData::Clone() const
{
    Mutex::AutoLock lock(m_Mutex);
    SingleBlockMemoryFileData* copy = VORLA_NEW(SingleBlockMemoryFileData, kMemFile)(kMemFile, nullptr, m_Size, true);
    if (m_Size != 0)
    {
        std::memcpy(copy->m_Data, m_Data, m_Size);
        copy->m_Size = m_Size;
    }
    return copy;
}

// ---- MultiBlocksMemoryFileData ----

MultiBlocksMemoryFileData::MultiBlocksMemoryFileData(MemLabelId label, uint32_t blockSize)
    : MemoryFileData(label), m_Label(label), m_BlockSize(blockSize), m_Blocks(label), m_Size(0)
{
    m_Blocks.reserve(64);
}

MultiBlocksMemoryFileData::~MultiBlocksMemoryFileData()
{
    AdjustBlockCount(0);
}

void MultiBlocksMemoryFileData::AdjustBlockCount(size_t count)
{
    if (count < m_Blocks.size())
    {
        for (size_t i = count; i < m_Blocks.size(); ++i)
            if (m_Blocks[i])
                VORLA_FREE(m_Label, m_Blocks[i]);
        m_Blocks.resize_uninitialized(count);
        return;
    }
    if (count > m_Blocks.capacity())
        m_Blocks.reserve(std::max(2 * m_Blocks.capacity(), count));
    // New entries are null, so enlarging the table allocates no block memory.
    while (m_Blocks.size() < count)
        m_Blocks.push_back(nullptr);
}

void MultiBlocksMemoryFileData::Lock(void** data)
{
    m_Mutex.Lock();
    if (m_Size == 0)
        *data = nullptr;
    else if (m_Size <= m_BlockSize)
    {
        // The caller gets the real block here, so changes made through the pointer stay in the
        // file. A block not yet allocated is created first, because null would mean empty content.
        if (m_Blocks[0] == nullptr)
        {
            m_Blocks[0] = static_cast<uint8_t*>(VORLA_MALLOC(m_Label, m_BlockSize));
            std::memset(m_Blocks[0], 0, m_BlockSize);
        }
        *data = m_Blocks[0];
    }
    else
    {
        // Content spread over blocks is gathered into a temporary buffer, and changes made there
        // are not written back. Read takes m_Mutex again on this thread, so the mutex has to be
        // recursive.
        void* whole = VORLA_MALLOC(m_Label, m_Size);
        Read(0, m_Size, whole);
        *data = whole;
    }
}

void MultiBlocksMemoryFileData::Unlock(void* data)
{
    // Block 0 belongs to the file; any other non-null pointer is the temporary buffer from Lock.
    if (data != nullptr && (m_Blocks.empty() || data != m_Blocks[0]))
        VORLA_FREE(m_Label, data);
    m_Mutex.Unlock();
}

uint64_t MultiBlocksMemoryFileData::Read(uint64_t offset, uint64_t size, void* destination) const
{
    Mutex::AutoLock lock(m_Mutex);
    if (offset >= m_Size)
        return 0;
    uint64_t count = std::min(size, m_Size - offset);
    uint8_t* out = static_cast<uint8_t*>(destination);
    uint64_t done = 0;
    while (done < count)
    {
        uint64_t position = offset + done;
        size_t block = static_cast<size_t>(position / m_BlockSize);
        uint64_t inner = position % m_BlockSize;
        // Each pass stops at a block edge: with 8192-byte blocks, 100 bytes at 8150 take 42 from
        // block 0 and 58 from block 1.
        uint64_t piece = std::min<uint64_t>(m_BlockSize - inner, count - done);
        if (block < m_Blocks.size() && m_Blocks[block])
            std::memcpy(out + done, m_Blocks[block] + inner, piece);
        else
            std::memset(out + done, 0, piece);
        done += piece;
    }
    return count;
}

uint64_t MultiBlocksMemoryFileData::Write(uint64_t offset, uint64_t size, const void* source)
{
    Mutex::AutoLock lock(m_Mutex);
    // Counts one entry beyond the full blocks: a write ending at 8192 needs 8192 / 8192 + 1 = 2
    // entries.
    size_t needed = static_cast<size_t>((offset + size) / m_BlockSize + 1);
    if (needed > m_Blocks.size())
        AdjustBlockCount(needed);
    const uint8_t* in = static_cast<const uint8_t*>(source);
    uint64_t done = 0;
    while (done < size)
    {
        uint64_t position = offset + done;
        size_t block = static_cast<size_t>(position / m_BlockSize);
        uint64_t inner = position % m_BlockSize;
        uint64_t piece = std::min<uint64_t>(m_BlockSize - inner, size - done);
        if (m_Blocks[block] == nullptr)
        {
            m_Blocks[block] = static_cast<uint8_t*>(VORLA_MALLOC(m_Label, m_BlockSize));
            std::memset(m_Blocks[block], 0, m_BlockSize);
        }
        std::memcpy(m_Blocks[block] + inner, in + done, piece);
        done += piece;
    }
    m_Size = std::max(m_Size, offset + done);
    return done;
}

void MultiBlocksMemoryFileData::SetLength(uint64_t length)
{
    Mutex::AutoLock lock(m_Mutex);
    // The extra entry makes length / m_BlockSize a valid index, even for length 0.
    AdjustBlockCount(static_cast<size_t>(length / m_BlockSize + 1));
    // Bytes past a shorter length must read as zeros if the file grows again.
    if (length < m_Size && length % m_BlockSize != 0)
    {
        uint8_t* last = m_Blocks[length / m_BlockSize];
        if (last)
            std::memset(last + length % m_BlockSize, 0, m_BlockSize - length % m_BlockSize);
    }
    m_Size = length;
}

uint64_t MultiBlocksMemoryFileData::Size() const
{
    Mutex::AutoLock lock(m_Mutex);
    return m_Size;
}

MemoryFileData* MultiBlocksMemoryFileData::Clone() const
{
    Mutex::AutoLock lock(m_Mutex);
    MultiBlocksMemoryFileData* copy = VORLA_NEW(MultiBlocksMemoryFileData, kMemFile)(kMemFile, m_BlockSize);
    copy->AdjustBlockCount(m_Blocks.size());
    for (size_t i = 0; i < m_Blocks.size(); ++i)
    {
        if (m_Blocks[i] == nullptr)
            continue;
        // The copy was built with kMemFile and frees its blocks under that label, so they are
        // allocated under it whatever label this object uses.
        copy->m_Blocks[i] = static_cast<uint8_t*>(VORLA_MALLOC(kMemFile, m_BlockSize));
        std::memcpy(copy->m_Blocks[i], m_Blocks[i], m_BlockSize);
    }
    copy->m_Size = m_Size;
    return copy;
}
