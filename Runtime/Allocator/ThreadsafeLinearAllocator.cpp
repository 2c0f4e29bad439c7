/*
 * Hands out pieces by adding to the current block's used size, and recycles a whole block once its
 * live count is back at zero. Allocate writes a header in front of each piece, and TryDeallocate
 * reads it to find what to release. Changes of m_CurrentBlock happen under m_Lock; -1 there sends
 * requests to overflow until a free empties a block. FrameMaintenance starts a new frame and
 * reports leaks by the frame number kept in the headers.
 */
#include "Runtime/Allocator/ThreadsafeLinearAllocator.h"

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Logging/LogAssert.h"

#include <cstring>
#include <new>

namespace
{
// Tag layout: block index in bits 0 to 7, overflow flag in bit 8, distance in 9 to 31, magic in 32
// to 59, frame from 60. Block 2, distance 29, frame 1 and the live magic give 0x1D06F00D00003A02.
constexpr uint64_t kMagicShift = 32;
constexpr uint64_t kMagicMask = 0xFFFFFFFull;
constexpr uint64_t kDistanceShift = 9;
constexpr uint64_t kDistanceMask = 0x7FFFFF;
constexpr uint64_t kFrameShift = 60;

struct Header
{
    uint64_t size;
    uint64_t tag;
};

inline Header* HeaderOf(const void* p) { return reinterpret_cast<Header*>(const_cast<char*>(static_cast<const char*>(p))) - 1; }
} // namespace

ThreadsafeLinearAllocator::ThreadsafeLinearAllocator(int blockSize, int maxBlocks, const char* name)
    : BaseAllocator(name)
    , m_BlockSize(blockSize)
    , m_MaxBlocks(maxBlocks)
{
    for (std::atomic<int>& c : m_FrameAllocationCount)
        c.store(0);
    // Without the array m_CurrentBlock stays -1, so requests go to overflow. Indices must fit the
    // tag's eight bits, so maxBlocks may not exceed 256.
    m_Blocks = static_cast<Block*>(MemoryManager::LowLevelCAllocate(size_t(maxBlocks), sizeof(Block)));
    if (m_Blocks == nullptr)
    {
        m_MaxBlocks = 0;
        return;
    }
    for (int i = 0; i < maxBlocks; ++i)
        new (&m_Blocks[i]) Block{nullptr, {0}, {0}};
    Mutex::AutoLock lock(m_Lock);
    SelectFreeBlock();
}

ThreadsafeLinearAllocator::~ThreadsafeLinearAllocator()
{
    if (m_Blocks == nullptr)
        return;
    for (int i = 0; i < m_NumBlocks.load(); ++i)
        MemoryManager::LowLevelFree(m_Blocks[i].memory, size_t(m_BlockSize));
    MemoryManager::LowLevelFree(m_Blocks, sizeof(Block) * size_t(m_MaxBlocks));
}

// Called under m_Lock.
bool ThreadsafeLinearAllocator::SelectFreeBlock()
{
    int current = m_CurrentBlock.load();
    int count = m_NumBlocks.load();
    for (int i = 0; i < count; ++i)
    {
        // The current block is passed over even at count 0, because other threads may be claiming
        // from it without the lock.
        if (i != current && m_Blocks[i].allocationCount.load() == 0)
        {
            m_Blocks[i].usedSize.store(0);
            m_CurrentBlock.exchange(i);
            return true;
        }
    }
    if (count >= m_MaxBlocks)
        return false;
    char* memory = static_cast<char*>(MemoryManager::LowLevelAllocate(size_t(m_BlockSize)));
    if (memory == nullptr)
        return false;
    // The block is filled in before m_NumBlocks and m_CurrentBlock publish it, as Contains and
    // Allocate read those without the lock.
    m_Blocks[count].memory = memory;
    m_Blocks[count].usedSize.store(0);
    m_Blocks[count].allocationCount.store(0);
    m_NumBlocks.store(count + 1);
    m_CurrentBlock.exchange(count);
    return true;
}

void* ThreadsafeLinearAllocator::Allocate(size_t size, size_t alignment)
{
    // Room for the header and the worst alignment shift: 100 bytes at alignment 16 need 131. A
    // piece at address 131 gives user 160, distance 29, and ends at 260, inside its limit of 262.
    size_t need = size + alignment + 15;
    char* piece = nullptr;
    uint64_t blockBits = 0;
    if (need < size_t(m_BlockSize))
    {
        for (;;)
        {
            int index = m_CurrentBlock.load();
            if (index < 0)
                break;
            Block& block = m_Blocks[index];
            // Counted before space is claimed, so that a SelectFreeBlock seeing the count does not
            // reset the block under this piece.
            block.allocationCount.fetch_add(1);
            int used = block.usedSize.fetch_add(int(need)) + int(need);
            if (used <= m_BlockSize)
            {
                piece = block.memory + used - need;
                blockBits = uint64_t(index);
                break;
            }
            block.allocationCount.fetch_sub(1);
            Mutex::AutoLock lock(m_Lock);
            // Another thread may have switched blocks while this one waited; then the loop just
            // retries. Otherwise, with no block left, -1 stops later requests from trying.
            if (m_CurrentBlock.load() == index && !SelectFreeBlock())
            {
                int expected = index;
                if (m_CurrentBlock.compare_exchange_strong(expected, -1))
                    break;
            }
        }
    }
    if (piece == nullptr)
    {
        piece = static_cast<char*>(malloc_internal(need, 16, kMemTempOverflow, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
        if (piece == nullptr)
            return nullptr;
        m_OverflowAllocationCount.fetch_add(1);
        blockBits = kOverflowBit;
    }
    uintptr_t user = (reinterpret_cast<uintptr_t>(piece) + 15 + alignment) & ~(uintptr_t(alignment) - 1);
    if (blockBits == kOverflowBit)
    {
        if (!m_OverflowPointers.Add(reinterpret_cast<void*>(user)))
        {
            m_OverflowAllocationCount.fetch_sub(1);
            free_alloc_internal(piece, kMemTempOverflow);
            return nullptr;
        }
    }
    uint64_t distance = user - reinterpret_cast<uintptr_t>(piece);
    int frame = m_FrameIndex.load();
    Header* h = HeaderOf(reinterpret_cast<void*>(user));
    h->size = size;
    h->tag = blockBits | ((distance & kDistanceMask) << kDistanceShift) | (kLiveMagic << kMagicShift) | (uint64_t(frame) << kFrameShift);
    m_FrameAllocationCount[frame].fetch_add(1);
    return reinterpret_cast<void*>(user);
}

// A block of another allocator (one made under the label before start-up, from
// the bootstrap heap) has no header of ours: its owner frees, resizes and
// measures it. A pointer nobody owns (an overflow allocation freed before) is
// reported below, never handed to the system.
bool ThreadsafeLinearAllocator::TryDeallocate(void* p)
{
    if (p == nullptr)
        return true;
    if (!Contains(p))
    {
        if (BaseAllocator* owner = GetMemoryManager().GetAllocatorContainingPtr(p))
        {
            owner->Deallocate(p);
            return true;
        }
    }
    Header* h = HeaderOf(p);
    uint64_t tag = h->tag;
    if (((tag >> kMagicShift) & kMagicMask) != kLiveMagic)
    {
        DebugStringToFile("Invalid memory pointer was detected in ThreadsafeLinearAllocator::Deallocate!", 0, __FILE__, __LINE__, 1);
        return true;
    }
    // Marked before the count drops: at zero the block may be reused and this header overwritten.
    // A second free that still finds the mark is reported above.
    h->tag = (tag & ~(kMagicMask << kMagicShift)) | (kFreedMagic << kMagicShift);
    // A block freed after maintenance reported its frame finds that count
    // zeroed: it stays at zero, or it would hide the next leak of the frame.
    std::atomic<int>& frameCount = m_FrameAllocationCount[tag >> kFrameShift];
    int live = frameCount.load(std::memory_order_relaxed);
    while (live > 0 && !frameCount.compare_exchange_weak(live, live - 1))
    {
    }
    if (tag & kOverflowBit)
    {
        char* piece = static_cast<char*>(p) - ((tag >> kDistanceShift) & kDistanceMask);
        // Removed before the memory goes back, or another thread given the same address could lose
        // its new entry.
        m_OverflowPointers.Remove(p);
        free_alloc_internal(piece, kMemTempOverflow);
        m_OverflowAllocationCount.fetch_sub(1);
        return true;
    }
    int index = int(tag & 0xFF);
    Block& block = m_Blocks[index];
    // The last free of a block revives it when no block is current. usedSize is reset before the
    // index is published, or allocating threads would find it full.
    if (block.allocationCount.fetch_sub(1) == 1 && m_CurrentBlock.load() == -1)
    {
        Mutex::AutoLock lock(m_Lock);
        if (m_CurrentBlock.load() == -1)
        {
            block.usedSize.store(0);
            m_CurrentBlock.store(index);
        }
    }
    return true;
}

void ThreadsafeLinearAllocator::Deallocate(void* p)
{
    TryDeallocate(p);
}

void* ThreadsafeLinearAllocator::Reallocate(void* p, size_t size, size_t alignment)
{
    if (p == nullptr)
        return Allocate(size, alignment);
    size_t old = GetPtrSize(p);
    // The header keeps the old size: 100 bytes shrunk to 40 can grow back to 80 in place. A block
    // owned by another allocator always moves here.
    if (size <= old && (reinterpret_cast<uintptr_t>(p) & (alignment - 1)) == 0 && Contains(p))
        return p;
    void* q = Allocate(size, alignment);
    if (q == nullptr)
        return nullptr;
    std::memcpy(q, p, old < size ? old : size);
    TryDeallocate(p);
    return q;
}

bool ThreadsafeLinearAllocator::Contains(const void* p) const
{
    // Address ranges alone decide for blocks, so interior and freed pointers count too; overflow
    // pointers are looked up in the table.
    const char* q = static_cast<const char*>(p);
    int count = m_NumBlocks.load();
    for (int i = 0; i < count; ++i)
        if (q >= m_Blocks[i].memory && q < m_Blocks[i].memory + m_BlockSize)
            return true;
    if (m_OverflowAllocationCount.load() > 0)
        return m_OverflowPointers.Contains(p);
    return false;
}

size_t ThreadsafeLinearAllocator::GetPtrSize(const void* p) const
{
    if (Contains(p))
        return HeaderOf(p)->size;
    return GetMemoryManager().GetPtrSize(p);
}

size_t ThreadsafeLinearAllocator::GetAllocatedMemorySize() const
{
    size_t total = 0;
    int count = m_NumBlocks.load();
    for (int i = 0; i < count; ++i)
        if (m_Blocks[i].allocationCount.load() > 0)
        {
            // Failed claims leave usedSize beyond the block, hence the cap: 950 used plus a missed
            // 131 in a block of 1000 counts as 1000.
            int used = m_Blocks[i].usedSize.load();
            total += size_t(used < m_BlockSize ? used : m_BlockSize);
        }
    return total;
}

size_t ThreadsafeLinearAllocator::GetReservedMemorySize() const
{
    return size_t(m_BlockSize) * size_t(m_NumBlocks.load());
}

void ThreadsafeLinearAllocator::FrameMaintenance(bool shutdown)
{
    // Going from frame 3 to 0, a count left in slot 0 dates from four calls ago and is reported.
    // It is cleared before the index moves, so the new frame starts at zero.
    int next = (m_FrameIndex.load() + 1) % 4;
    if (m_FrameAllocationCount[next].exchange(0) > 0)
        DebugStringToFile("Internal: JobTempAlloc has allocations that are more than 4 frames old - this is not allowed and likely a leak", 0, __FILE__, __LINE__, 0x200);
    m_FrameIndex.store(next);
    if (shutdown)
    {
        int count = m_NumBlocks.load();
        for (int i = 0; i < count; ++i)
            if (m_Blocks[i].allocationCount.load() > 0)
            {
                DebugStringToFile("Internal: There are remaining Allocations on the JobTempAlloc. This is a leak, and will impact performance", 0, __FILE__, __LINE__, 0x200);
                break;
            }
    }
}
