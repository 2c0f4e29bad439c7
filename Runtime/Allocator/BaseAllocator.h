#pragma once
// The interface every allocator behind a memory label implements.

#include <atomic>
#include <cstddef>
#include <cstdint>

class BaseAllocator
{
public:
    explicit BaseAllocator(const char* name);
    virtual ~BaseAllocator() = default;

    // Alignments arrive as multiples of 16 when called through the memory manager.
    virtual void* Allocate(size_t size, size_t alignment) = 0;
    virtual void* Reallocate(void* p, size_t size, size_t alignment) = 0;
    virtual void Deallocate(void* p) = 0;
    // Frees the block when this allocator owns it; false otherwise.
    virtual bool TryDeallocate(void* p);
    virtual bool Contains(const void* p) const = 0;
    // Usable size recorded for a block this allocator owns.
    virtual size_t GetPtrSize(const void* p) const = 0;

    virtual bool IsAssigned() const { return true; }
    virtual bool CheckIntegrity() { return true; }

    virtual size_t GetAllocatedMemorySize() const { return m_TotalAllocatedBytes; }
    virtual size_t GetReservedMemorySize() const { return m_TotalReservedBytes; }
    virtual size_t GetPeakAllocatedMemorySize() const { return m_PeakAllocatedBytes; }
    virtual size_t GetBookKeepingMemorySize() const { return m_BookKeepingMemoryUsage; }
    virtual int GetNumberOfAllocations() const { return m_NumAllocations; }

    virtual void GetFreeBlockCount(int*, int) {}
    virtual void GetUsedBlockCount(int*, int) {}

    virtual void ThreadInitialize(BaseAllocator*) {}
    virtual void ThreadCleanup() {}
    virtual void FrameMaintenance(bool) {}

    virtual bool IsDelayedRelease() const { return false; }
    virtual bool CanStompMemoryOnAlloc() const { return true; }

    const char* GetName() const { return m_Name; }
    uint32_t GetAllocatorIdentifier() const { return m_AllocatorIdentifier; }

protected:
    // Callers hold the allocator's own lock.
    void RegisterAllocationData(size_t requested, size_t overhead);
    void RegisterDeallocationData(size_t requested, size_t overhead);

    const char* m_Name;
    uint32_t m_AllocatorIdentifier;
    int m_NumAllocations = 0;
    size_t m_TotalAllocatedBytes = 0;
    size_t m_TotalReservedBytes = 0;
    size_t m_PeakAllocatedBytes = 0;
    size_t m_BookKeepingMemoryUsage = 0;
};

extern std::atomic<uint32_t> g_IncrementIdentifier;
