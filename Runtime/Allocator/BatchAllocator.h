#pragma once
// Carves several arrays out of one labelled allocation. Requests are
// recorded first, then Commit makes the block and fills every destination.
// A stack object of one thread; at most 64 requests per batch.

#include "Runtime/Allocator/MemoryMacros.h"

class BatchAllocator
{
public:
    static constexpr int kMaxAllocationCount = 64;

    BatchAllocator();

    // destination: address of the pointer to fill, or with parent >= 0 its
    // offset inside the parent request's piece. False when the batch is full.
    bool AllocateInternal(void** destination, int parent, size_t elementSize, size_t count, size_t alignment);

    template<class T>
    bool Allocate(T*& destination, size_t count)
    {
        return AllocateInternal(reinterpret_cast<void**>(&destination), -1, sizeof(T), count, alignof(T));
    }

    // Returns the block (null when it could not be made; destinations untouched).
    // The whole batch is freed as one block under the same label.
    void* Commit(MemLabelId label);

    size_t GetTotalSize() const { return m_TotalSize; }
    size_t GetMaxAlignment() const { return m_MaxAlignment; }
    size_t GetOffset(int request) const { return m_Allocations[request].offset; }

private:
    struct Allocation
    {
        void** destination;
        int32_t parent;
        size_t offset;
        size_t copySize;
    };

    size_t m_TotalSize;
    size_t m_NumAllocations;
    size_t m_MaxAlignment;
    Allocation m_Allocations[kMaxAllocationCount];
};
