#pragma once
// The system heap with a header per block and a page table of the pointers it
// handed out, so that Contains answers exactly. Serves almost every label.
// A block whose address would need a sixth 4 GiB page-table region is given
// back to the system and the request fails (after the message below), so a
// block is never live without being recorded. Deallocate hands a pointer it
// never recorded to the memory manager.

#include "Runtime/Allocator/AllocationPageTable.h"
#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Allocator/LowLevelAllocator.h"

template<class LLAlloc>
class VorlaDefaultAllocatorT : public BaseAllocator
{
public:
    explicit VorlaDefaultAllocatorT(const char* name);
    ~VorlaDefaultAllocatorT() override;

    void* Allocate(size_t size, size_t alignment) override;
    void* Reallocate(void* p, size_t size, size_t alignment) override;
    void Deallocate(void* p) override;
    bool TryDeallocate(void* p) override;
    bool Contains(const void* p) const override;
    size_t GetPtrSize(const void* p) const override;

    // Allocate and TryDeallocate without the virtual call, for the memory
    // manager's common path.
    [[gnu::always_inline]] inline void* AllocateInline(size_t size, size_t alignment);
    [[gnu::always_inline]] inline bool TryDeallocateInline(void* p);
    // The memory manager's free of a block under one of this heap's labels:
    // TryDeallocate, and the manager's unlabelled free when that is false.
    // The common case inline and ending in a tail call, so that it saves no
    // registers; the rest in DeallocateSlow.
    [[gnu::always_inline]] inline void DeallocateLabelled(void* p);

    // Counts and bytes are kept per thread (AllocatorThreadSlot) and summed
    // here. Each thread folds its bytes into a shared total once they move by
    // kFoldBytes, and raises the peak whenever its own bytes reach a new high:
    // the peak is exact on one thread and low by less than kFoldBytes per
    // other thread at most.
    size_t GetAllocatedMemorySize() const override;
    size_t GetReservedMemorySize() const override;
    size_t GetPeakAllocatedMemorySize() const override;
    size_t GetBookKeepingMemorySize() const override;
    int GetNumberOfAllocations() const override;

    static constexpr int64_t kFoldBytes = 256 * 1024;

private:
    // One thread's share (updated by that thread alone, read by anyone).
    struct alignas(64) ThreadCounters
    {
        std::atomic<int64_t> bytes{0};
        std::atomic<int64_t> high{0}; // highest bytes since the last fold
        std::atomic<int64_t> count{0};
    };

    // False (nothing recorded) when the page table cannot take the pointer.
    [[gnu::always_inline]] inline bool RegisterAllocation(const void* p, size_t size);
    [[gnu::always_inline]] inline void CountAllocation(int64_t size);
    [[gnu::always_inline]] inline void CountDeallocation(int64_t size);
    void Fold(ThreadCounters& c, int64_t bytes);
    [[gnu::noinline]] void DeallocateSlow(void* p);
    [[gnu::noinline]] void FoldAndFree(ThreadCounters& c, int64_t bytes, void* p);
    void RaisePeak(int64_t allocated);
    int64_t SumBytes() const;
    int64_t SumCount() const;

    AllocationPageTable m_PageTable;
    ThreadCounters* m_Threads;
    // Threads without a slot count here, atomically. On a line of their own:
    // folds and new peaks write them, and every request reads the fields above.
    alignas(64) std::atomic<int64_t> m_SharedCount{0};
    std::atomic<int64_t> m_Allocated{0}; // folded bytes
    std::atomic<int64_t> m_Peak{0};
};

using VorlaDefaultAllocator = VorlaDefaultAllocatorT<LowLevelAllocator>;
extern template class VorlaDefaultAllocatorT<LowLevelAllocator>;

// Logged when a pointer would need a sixth 4 GiB page-table region.
extern const char* const kPageTableRegionsExhaustedMessage;
