#pragma once
// Lock-free bump allocator for job-temporary memory (labels 2 and 4), usable
// from any thread. A block is recycled as soon as its live count drops to 0;
// everything must be freed within four frames. Oversized requests and a full
// set of blocks overflow to label 3.

#include "Runtime/Threads/Mutex.h"
#include "Runtime/Allocator/AllocationPageTable.h"
#include "Runtime/Allocator/BaseAllocator.h"

#include <atomic>

class ThreadsafeLinearAllocator : public BaseAllocator
{
public:
    ThreadsafeLinearAllocator(int blockSize, int maxBlocks, const char* name);
    ~ThreadsafeLinearAllocator() override;

    void* Allocate(size_t size, size_t alignment) override;
    void* Reallocate(void* p, size_t size, size_t alignment) override;
    void Deallocate(void* p) override;
    bool TryDeallocate(void* p) override;
    bool Contains(const void* p) const override;
    size_t GetPtrSize(const void* p) const override;
    size_t GetAllocatedMemorySize() const override;
    size_t GetReservedMemorySize() const override;
    void FrameMaintenance(bool shutdown) override;

    static constexpr uint64_t kLiveMagic = 0xD06F00D;
    static constexpr uint64_t kFreedMagic = 0xDCDCDCD;
    static constexpr uint64_t kOverflowBit = 1u << 8;

    // The tag word of an allocation (block index, overflow bit, distance, magic, frame).
    static uint64_t GetTag(const void* p) { return static_cast<const uint64_t*>(p)[-1]; }
    int GetBlockCount() const { return m_NumBlocks.load(); }

private:
    struct Block
    {
        char* memory;
        std::atomic<int> usedSize;
        std::atomic<int> allocationCount;
    };

    bool SelectFreeBlock();

    Block* m_Blocks;
    std::atomic<int> m_CurrentBlock{-1};
    std::atomic<int> m_NumBlocks{0};
    std::atomic<int> m_OverflowAllocationCount{0};
    int m_BlockSize;
    int m_MaxBlocks;
    mutable Mutex m_Lock;
    // Caller pointers of live overflow allocations: they sit inside a label-3
    // block, so that allocator cannot recognise them itself.
    AllocationPageTable m_OverflowPointers;
    std::atomic<int> m_FrameIndex{0};
    std::atomic<int> m_FrameAllocationCount[4];
};
