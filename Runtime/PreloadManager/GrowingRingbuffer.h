#pragma once
// Lock-free single-producer single-consumer ring of fixed-size records over a
// chain of power-of-two blocks. When the block being written fills, a block as
// large as the whole ring so far is linked behind it, so capacity doubles.
// A record never straddles a block end: the writer skips the bytes that cannot
// hold it and the reader skips them too. Write on one thread, Peek/Consume on
// one other thread.

#include "Runtime/Allocator/MemoryMacros.h"

#include <atomic>
#include <cstdint>

class GrowingRingbuffer
{
public:
    static constexpr uint32_t kUnlimited = 0xFFFFFFFFu;

    // `initialSize` is rounded up to a power of two for the first block.
    GrowingRingbuffer(MemLabelId label, uint32_t initialSize, uint32_t maxSize = kUnlimited);
    ~GrowingRingbuffer();

    GrowingRingbuffer(const GrowingRingbuffer&) = delete;
    GrowingRingbuffer& operator=(const GrowingRingbuffer&) = delete;

    // Writer: false when the ring is full (only with a maximum size).
    bool Write(const void* value, uint32_t size);
    // Reader: the address of the next record of `size` bytes, or null when empty.
    void* Peek(uint32_t size);
    // Reader: drops the record returned by the last Peek.
    void Consume(uint32_t size);

    uint32_t GetCapacity() const { return m_Capacity.load(std::memory_order_acquire); }
    uint32_t GetUsedBytes() const { return m_UsedBytes.load(std::memory_order_acquire); }
    bool IsEmpty() const { return GetUsedBytes() == 0; }
    int GetBlockCount() const;

private:
    struct Block
    {
        uint8_t* data;
        bool ownsData;
        MemLabelId label;
        uint32_t size;
        std::atomic<uint32_t> read;
        std::atomic<uint32_t> write;
        std::atomic<Block*> next;
    };

    Block* CreateBlock(uint32_t size);
    void FreeBlock(Block* block);
    void LinkBlockIfFull();
    // Frees the head block when it is fully read and a successor exists.
    bool ReleaseHeadIfDone();

    uint32_t m_MaxSize;
    uint32_t m_InitialSize;
    MemLabelId m_Label;
    std::atomic<uint32_t> m_Capacity;
    std::atomic<uint32_t> m_UsedBytes;
    Block* m_Head;
    Block* m_Tail;
};

namespace RingbufferTemplates
{
template<class T, class Ring>
bool WriteValueToRingBuffer(Ring& ring, const T& value) { return ring.Write(&value, sizeof(T)); }

template<class T, class Ring>
T* PeekValueFromRingBuffer(Ring& ring) { return static_cast<T*>(ring.Peek(sizeof(T))); }

template<class T, class Ring>
void ConsumeValueFromRingBuffer(Ring& ring) { ring.Consume(sizeof(T)); }
}
