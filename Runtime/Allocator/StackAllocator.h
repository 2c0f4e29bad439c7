/*
 * Declares a stack of blocks chained by their headers: m_LastAllocation is the top, each header
 * leads to the block below, and Top() gives the end of the used space.
 */
#pragma once
// One thread's last-in-first-out temporary block (label 1). Requests that do
// not fit go to the overflow label. Used only by the thread that owns it.

#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Allocator/MemoryMacros.h"

class StackAllocator : public BaseAllocator
{
public:
    StackAllocator(size_t blockSize, MemLabelId overflowLabel, const char* name);
    ~StackAllocator() override;

    void* Allocate(size_t size, size_t alignment) override;
    void* Reallocate(void* p, size_t size, size_t alignment) override;
    void Deallocate(void* p) override;
    bool TryDeallocate(void* p) override;
    bool Contains(const void* p) const override;
    size_t GetPtrSize(const void* p) const override;
    void FrameMaintenance(bool shutdown) override;

    bool InBlock(const void* p) const { return p >= m_Block && p < m_Block + m_BlockSize; }
    MemLabelId GetOverflowLabel() const { return m_OverflowLabel; }

private:
    // Occupies the 16 bytes right before the caller's pointer, where HeaderOf looks for it.
    struct Header
    {
        char* previous;
        // Twice the size, with bit 0 set once freed: 100 bytes give 200, then 201.
        uint32_t sizeAndFreed;
        uint32_t unused;
    };
    static Header* HeaderOf(const void* p) { return reinterpret_cast<Header*>(const_cast<char*>(static_cast<const char*>(p)) - 16); }
    static size_t SizeOf(const void* p) { return HeaderOf(p)->sizeAndFreed >> 1; }
    static bool IsFreed(const void* p) { return (HeaderOf(p)->sizeAndFreed & 1) != 0; }
    char* Top() const { return m_LastAllocation ? m_LastAllocation + SizeOf(m_LastAllocation) : m_Block; }
    BaseAllocator* OverflowAllocator() const;
    BaseAllocator* OwnerOutsideBlock(const void* p) const;

    // Must stay declared before m_BlockSize, whose initialiser tests it.
    char* m_Block;
    size_t m_BlockSize;
    size_t m_DefaultBlockSize;
    MemLabelId m_OverflowLabel;
    // Null when the stack is empty. Between calls it is not a freed block, because a free pops
    // those off the top.
    char* m_LastAllocation;
};
