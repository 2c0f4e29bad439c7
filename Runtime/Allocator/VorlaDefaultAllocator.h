#pragma once
// The system heap with a header per block and a page table of the pointers it
// handed out, so that Contains answers exactly. Serves almost every label.

#include "Runtime/Allocator/AllocationPageTable.h"
#include "Runtime/Allocator/AllocatorLock.h"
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

private:
    // Both answer false (nothing recorded) when the page table cannot take the pointer.
    bool RegisterAllocation(const void* p, size_t size);
    void RegisterDeallocation(const void* p, size_t size);

    mutable AllocatorSpinLock m_Lock;
    AllocationPageTable m_PageTable;
};

using VorlaDefaultAllocator = VorlaDefaultAllocatorT<LowLevelAllocator>;
extern template class VorlaDefaultAllocatorT<LowLevelAllocator>;

// Logged when a pointer would need a sixth 4 GiB page-table region.
extern const char* const kPageTableRegionsExhaustedMessage;
