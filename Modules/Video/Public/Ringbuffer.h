#pragma once
// A single-producer, single-consumer ring of bytes: the writer only moves the
// write position and the reader only the read position, so the two threads
// need no lock. Positions are byte counters that only grow (wrapping at
// 2^32); the capacity is a power of two, so an offset is a mask of a position.

#include "Runtime/Allocator/MemoryMacros.h"

#include <atomic>
#include <cstdint>
#include <cstring>

struct Ringbuffer
{
    uint8_t* m_Data = nullptr;
    bool m_Owned = false;
    MemLabelId m_Label = kMemAudio;
    uint32_t m_Capacity = 0;
    std::atomic<uint32_t> m_ReadPosition{0};
    std::atomic<uint32_t> m_WritePosition{0};

    Ringbuffer() = default;
    // Owned storage of `capacity` bytes (a power of two), 16-byte aligned.
    Ringbuffer(MemLabelId label, uint32_t capacity);
    ~Ringbuffer();
    Ringbuffer(const Ringbuffer&) = delete;
    Ringbuffer& operator=(const Ringbuffer&) = delete;

    uint32_t GetCapacity() const { return m_Capacity; }
    // Bytes queued: what the reader may take.
    uint32_t GetFilledBytes() const { return m_WritePosition.load() - m_ReadPosition.load(); }
    uint32_t GetFreeBytes() const { return m_Capacity - GetFilledBytes(); }
    bool IsEmpty() const { return GetFilledBytes() == 0; }
};

namespace RingbufferTemplates
{
namespace detail
{
// Moves whole frames between the ring and `values` in at most two pieces
// (the second after the wrap); a frame that does not divide the capacity is
// split across the wrap, so both positions always advance by whole frames.
template<typename T, typename Ring, bool kWrite>
uint32_t TransferValues(Ring& ring, T* values, uint32_t count, uint32_t frameSize)
{
    if (frameSize == 0 || ring.m_Capacity == 0)
        return 0;
    const uint64_t frameBytes = uint64_t(frameSize) * sizeof(T);
    const uint64_t askedBytes = uint64_t(count) * sizeof(T);
    const uint32_t read = ring.m_ReadPosition.load();
    const uint32_t write = ring.m_WritePosition.load();
    const uint64_t available = kWrite ? uint64_t(ring.m_Capacity) - (write - read) : uint64_t(write - read);
    uint64_t bytes = askedBytes < available ? askedBytes : available;
    bytes -= bytes % frameBytes;
    if (bytes == 0)
        return 0;

    std::atomic<uint32_t>& position = kWrite ? ring.m_WritePosition : ring.m_ReadPosition;
    const uint32_t offset = (kWrite ? write : read) & (ring.m_Capacity - 1);
    const uint64_t toEnd = ring.m_Capacity - offset;
    const uint64_t first = bytes < toEnd ? bytes : toEnd;
    uint8_t* user = reinterpret_cast<uint8_t*>(values);
    if (kWrite)
        std::memcpy(ring.m_Data + offset, user, first);
    else
        std::memcpy(user, ring.m_Data + offset, first);
    if (first < bytes)
    {
        if (kWrite)
            std::memcpy(ring.m_Data, user + first, bytes - first);
        else
            std::memcpy(user + first, ring.m_Data, bytes - first);
    }
    position.fetch_add(static_cast<uint32_t>(bytes), std::memory_order_seq_cst);
    return static_cast<uint32_t>(bytes / sizeof(T));
}
} // namespace detail

// Writes up to `count` values, whole frames of `frameSize` values only, as
// far as the free space allows; returns the number of values written.
template<typename T, typename Ring>
uint32_t WriteValuesToRingBuffer(Ring& ring, const T* values, uint32_t count, uint32_t frameSize)
{
    return detail::TransferValues<T, Ring, true>(ring, const_cast<T*>(values), count, frameSize);
}

// The mirror image: reads up to `count` values, whole frames only.
template<typename T, typename Ring>
uint32_t ReadValuesFromRingBuffer(Ring& ring, T* destination, uint32_t count, uint32_t frameSize)
{
    return detail::TransferValues<T, Ring, false>(ring, destination, count, frameSize);
}
} // namespace RingbufferTemplates
