#pragma once
// A pool heap: requests below a quarter of the pool size come from TLSF heaps
// over system blocks of the pool size, larger ones are system blocks with a
// padded header. The bootstrap heap of the memory manager is one of these.

#include "Runtime/Threads/Mutex.h"
#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Allocator/LowLevelAllocator.h"

class BucketAllocator;

template<class LLAlloc>
class DynamicHeapAllocatorT : public BaseAllocator
{
public:
    // splitLimit: rounded sizes below it use the small-pool list, others the large one.
    DynamicHeapAllocatorT(size_t poolSize, size_t splitLimit, bool useLocking, BucketAllocator* bucketAllocator, const char* name);
    ~DynamicHeapAllocatorT() override;

    void* Allocate(size_t size, size_t alignment) override;
    void* Reallocate(void* p, size_t size, size_t alignment) override;
    void Deallocate(void* p) override;
    bool TryDeallocate(void* p) override;
    bool Contains(const void* p) const override;
    size_t GetPtrSize(const void* p) const override;
    // False when a pool's TLSF heap is inconsistent.
    bool CheckIntegrity() override;

    int GetPoolCount() const;
    int GetLargeAllocationCount() const;

    struct PoolElement
    {
        PoolElement* prev;
        PoolElement* next;
        void* tlsf;
        void* memory;
        uint32_t size;
        uint32_t allocationCount;
    };

    struct LargeAllocation
    {
        LargeAllocation* next;
        void* block;
        void* user;
        size_t blockSize;
        size_t size;
    };

    struct PoolList
    {
        PoolElement* head = nullptr;
    };

private:
    void* AllocateLocked(size_t size, size_t alignment);
    void* AllocateFromPools(PoolList& list, size_t size, size_t alignment);
    PoolElement* CreatePool(PoolList& list, size_t size);
    void* AllocateLarge(size_t size, size_t alignment);
    PoolElement* FindPool(const void* p) const;
    LargeAllocation* FindLarge(const void* p) const;
    PoolList& ListOf(PoolElement* pool);
    void FreeInPool(PoolElement* pool, void* p);
    void FreeLarge(LargeAllocation* large);
    static void Unlink(PoolList& list, PoolElement* pool);
    static void PushFront(PoolList& list, PoolElement* pool);

    BucketAllocator* m_BucketAllocator;
    size_t m_SplitLimit;
    PoolList m_SmallTLSFPools;
    PoolList m_LargeTLSFPools;
    mutable Mutex m_Lock;
    bool m_UseLocking;
    size_t m_PoolSize;
    LargeAllocation* m_FirstLargeAllocation = nullptr;
};

using DynamicHeapAllocator = DynamicHeapAllocatorT<LowLevelAllocator>;
extern template class DynamicHeapAllocatorT<LowLevelAllocator>;
