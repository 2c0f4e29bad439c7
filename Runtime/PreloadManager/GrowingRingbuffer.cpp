/*
 * Queues values of varying size in a chain of power-of-two blocks that grows when the last block
 * fills up. Write appends at the tail, while Peek and Consume work at the head and free drained
 * blocks. The two sides share atomic positions instead of a lock, which suits one writer and one
 * reader. Values stay contiguous: space too short for one is skipped by both sides, so reads must
 * ask for the written sizes in the written order.
 */
#include "Runtime/PreloadManager/GrowingRingbuffer.h"

#include <algorithm>
#include <cstring>

namespace
{
uint32_t NextPowerOfTwo(uint32_t v)
{
    // Rounds up, so 100 gives 128; stopping at 0x80000000 keeps the shift from overflowing to
    // zero.
    uint32_t p = 1;
    while (p < v && p < 0x80000000u)
        p <<= 1;
    return p;
}

uint32_t HighestPowerOfTwoNotAbove(uint64_t v)
{
    uint64_t p = 1;
    while (p * 2 <= v && p < 0x80000000u)
        p <<= 1;
    return static_cast<uint32_t>(p);
}
}

GrowingRingbuffer::GrowingRingbuffer(MemLabelId label, uint32_t initialSize, uint32_t maxSize)
    : m_MaxSize(maxSize), m_InitialSize(initialSize), m_Label(label), m_Capacity(0), m_UsedBytes(0)
{
    uint32_t size = NextPowerOfTwo(std::max<uint32_t>(initialSize, 16));
    m_Head = m_Tail = CreateBlock(size);
    m_Capacity.store(size, std::memory_order_release);
}

GrowingRingbuffer::~GrowingRingbuffer()
{
    Block* block = m_Head;
    while (block != nullptr)
    {
        Block* next = block->next.load(std::memory_order_relaxed);
        FreeBlock(block);
        block = next;
    }
}

GrowingRingbuffer::Block* GrowingRingbuffer::CreateBlock(uint32_t size)
{
    Block* block = VORLA_NEW(Block, m_Label);
    block->data = static_cast<uint8_t*>(VORLA_MALLOC_ALIGNED(m_Label, size, 16));
    block->ownsData = true;
    block->label = m_Label;
    block->size = size;
    block->read.store(0, std::memory_order_relaxed);
    block->write.store(0, std::memory_order_relaxed);
    block->next.store(nullptr, std::memory_order_relaxed);
    return block;
}

void GrowingRingbuffer::FreeBlock(Block* block)
{
    if (block->ownsData)
        VORLA_FREE(block->label, block->data);
    VORLA_DELETE(block, m_Label);
}

int GrowingRingbuffer::GetBlockCount() const
{
    int count = 0;
    for (Block* b = m_Head; b != nullptr; b = b->next.load(std::memory_order_acquire))
        ++count;
    return count;
}

void GrowingRingbuffer::LinkBlockIfFull()
{
    Block* tail = m_Tail;
    // Positions run on and are masked only for indexing. Unsigned subtraction keeps the difference
    // right even after they wrap past 32 bits.
    uint32_t freeRoom = tail->size + tail->read.load(std::memory_order_acquire) - tail->write.load(std::memory_order_relaxed);
    if (freeRoom != 0 || m_UsedBytes.load(std::memory_order_acquire) == m_MaxSize)
        return;
    uint32_t capacity = m_Capacity.load(std::memory_order_acquire);
    // Roughly doubles the total: a capacity of 16 adds 16, and 48 gives 95, which rounds down to
    // 64.
    Block* block = CreateBlock(HighestPowerOfTwoNotAbove(2ull * capacity - 1));
    m_Capacity.fetch_add(block->size, std::memory_order_seq_cst);
    // Once this is published the reader may free the old tail, so it must not be touched
    // afterwards.
    tail->next.store(block, std::memory_order_release);
    m_Tail = block;
}

bool GrowingRingbuffer::Write(const void* value, uint32_t size)
{
    for (;;)
    {
        Block* tail = m_Tail;
        uint32_t write = tail->write.load(std::memory_order_relaxed);
        uint32_t read = tail->read.load(std::memory_order_acquire);
        uint32_t index = write & (tail->size - 1);
        uint32_t room = std::min({tail->size - index, tail->size + read - write,
                                  m_MaxSize - m_UsedBytes.load(std::memory_order_acquire), size});
        if (room == 0)
            return false;
        if (room == size)
        {
            std::memcpy(tail->data + index, value, size);
            // Advancing the position publishes the bytes, so the copy has to come first.
            tail->write.fetch_add(size, std::memory_order_seq_cst);
            m_UsedBytes.fetch_add(size, std::memory_order_seq_cst);
            LinkBlockIfFull();
            return true;
        }
        // Skips a run too short for the value. In a drained 16-byte block at position 12, an
        // 8-byte value skips 4 bytes and goes to index 0.
        tail->write.fetch_add(room, std::memory_order_seq_cst);
        m_UsedBytes.fetch_add(room, std::memory_order_seq_cst);
        LinkBlockIfFull();
    }
}

bool GrowingRingbuffer::ReleaseHeadIfDone()
{
    Block* head = m_Head;
    // Must be loaded before the write position: in the other order, a stale position could make a
    // block with unread data look drained.
    Block* next = head->next.load(std::memory_order_acquire);
    // A block with a successor is never written again, so its positions are final.
    if (next == nullptr || head->read.load(std::memory_order_relaxed) != head->write.load(std::memory_order_acquire))
        return false;
    m_Head = next;
    m_Capacity.fetch_sub(head->size, std::memory_order_seq_cst);
    FreeBlock(head);
    return true;
}

void* GrowingRingbuffer::Peek(uint32_t size)
{
    for (;;)
    {
        Block* head = m_Head;
        uint32_t read = head->read.load(std::memory_order_relaxed);
        uint32_t write = head->write.load(std::memory_order_acquire);
        uint32_t index = read & (head->size - 1);
        uint32_t readable = std::min(head->size - index, write - read);
        if (readable == 0)
        {
            // The writer may have moved on to a new block after our last consume.
            if (ReleaseHeadIfDone())
                continue;
            return nullptr;
        }
        // The pointer leads into the block itself and holds only until Consume, which may free
        // that block.
        if (readable >= size)
            return head->data + index;
        // A write publishes its value whole, so a run shorter than the requested size is the
        // writer's skipped space.
        head->read.fetch_add(readable, std::memory_order_seq_cst);
        m_UsedBytes.fetch_sub(readable, std::memory_order_seq_cst);
        ReleaseHeadIfDone();
    }
}

void GrowingRingbuffer::Consume(uint32_t size)
{
    // Nothing is checked here: size must not exceed what the preceding Peek returned.
    m_Head->read.fetch_add(size, std::memory_order_seq_cst);
    m_UsedBytes.fetch_sub(size, std::memory_order_seq_cst);
    ReleaseHeadIfDone();
}
