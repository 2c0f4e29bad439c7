/*
 * Gives allocators an identifier and the shared counters for live bytes, peak, overhead and block
 * count.
 */
#include "Runtime/Allocator/BaseAllocator.h"

std::atomic<uint32_t> g_IncrementIdentifier{16};

// fetch_add returns the old value, so the first allocator gets 17 and the next 18.
BaseAllocator::BaseAllocator(const char* name)
    : m_Name(name)
    , m_AllocatorIdentifier(g_IncrementIdentifier.fetch_add(1) + 1)
{
}

bool BaseAllocator::TryDeallocate(void* p)
{
    if (!Contains(p))
        return false;
    Deallocate(p);
    return true;
}

// What is added here must be taken off again by RegisterDeallocationData, or the totals drift.
void BaseAllocator::RegisterAllocationData(size_t requested, size_t overhead)
{
    m_TotalAllocatedBytes += requested;
    m_BookKeepingMemoryUsage += overhead;
    if (m_TotalAllocatedBytes > m_PeakAllocatedBytes)
        m_PeakAllocatedBytes = m_TotalAllocatedBytes;
    m_NumAllocations++;
}

void BaseAllocator::RegisterDeallocationData(size_t requested, size_t overhead)
{
    m_TotalAllocatedBytes -= requested;
    m_BookKeepingMemoryUsage -= overhead;
    m_NumAllocations--;
}
