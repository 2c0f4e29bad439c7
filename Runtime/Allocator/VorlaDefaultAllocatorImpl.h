#pragma once
// Member definitions of VorlaDefaultAllocatorT, for the instances the engine
// and its tests make.

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Allocator/PaddedHeader.h"
#include "Runtime/Allocator/VorlaDefaultAllocator.h"
#include "Runtime/Logging/LogAssert.h"

#include <cstring>

namespace VorlaDefaultAllocatorDetail
{
constexpr size_t kHeaderBookKeeping = 23;

// A block the page table cannot record is never handed out: Contains must
// stay exact, or a later free would give an interior pointer to the system.
inline void ReportRegionsExhausted()
{
    DebugStringToFile(kPageTableRegionsExhaustedMessage, 0, __FILE__, __LINE__, 1);
}
} // namespace VorlaDefaultAllocatorDetail

template<class LLAlloc>
VorlaDefaultAllocatorT<LLAlloc>::VorlaDefaultAllocatorT(const char* name)
    : BaseAllocator(name)
{
}

template<class LLAlloc>
VorlaDefaultAllocatorT<LLAlloc>::~VorlaDefaultAllocatorT() = default;

template<class LLAlloc>
bool VorlaDefaultAllocatorT<LLAlloc>::RegisterAllocation(const void* p, size_t size)
{
    AllocationPageTable::Stripe* s = m_PageTable.LockStripe(p, true);
    if (s == nullptr)
        return false;
    bool recorded = m_PageTable.AddLocked(s, p);
    if (recorded)
    {
        using Stripe = AllocationPageTable::Stripe;
        Stripe::Add(s->reserved, int64_t(size + VorlaDefaultAllocatorDetail::kHeaderBookKeeping));
        Stripe::Add(s->bookKeeping, int64_t(VorlaDefaultAllocatorDetail::kHeaderBookKeeping));
        s->numAllocations.store(s->numAllocations.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    }
    AllocationPageTable::UnlockStripe(s);
    if (recorded)
    {
        int64_t allocated = m_Allocated.fetch_add(int64_t(size), std::memory_order_relaxed) + int64_t(size);
        int64_t peak = m_Peak.load(std::memory_order_relaxed);
        while (allocated > peak && !m_Peak.compare_exchange_weak(peak, allocated, std::memory_order_relaxed))
        {
        }
    }
    return recorded;
}

template<class LLAlloc>
bool VorlaDefaultAllocatorT<LLAlloc>::RegisterDeallocation(const void* p)
{
    if ((reinterpret_cast<uintptr_t>(p) & 15) != 0)
        return false;
    AllocationPageTable::Stripe* s = m_PageTable.LockStripe(p, false);
    if (s == nullptr)
        return false;
    bool removed = m_PageTable.RemoveLocked(s, p);
    if (removed)
    {
        using Stripe = AllocationPageTable::Stripe;
        int64_t size = int64_t(PaddedHeader::Size(p));
        Stripe::Add(s->reserved, -(size + int64_t(VorlaDefaultAllocatorDetail::kHeaderBookKeeping)));
        Stripe::Add(s->bookKeeping, -int64_t(VorlaDefaultAllocatorDetail::kHeaderBookKeeping));
        s->numAllocations.store(s->numAllocations.load(std::memory_order_relaxed) - 1, std::memory_order_relaxed);
        m_Allocated.fetch_sub(size, std::memory_order_relaxed);
    }
    AllocationPageTable::UnlockStripe(s);
    return removed;
}

template<class LLAlloc>
void* VorlaDefaultAllocatorT<LLAlloc>::Allocate(size_t size, size_t alignment)
{
    void* block = LLAlloc::Malloc(PaddedHeader::SystemSize(size, alignment));
    if (block == nullptr)
        return nullptr;
    void* p = PaddedHeader::Write(block, size, alignment);
    if (!RegisterAllocation(p, size))
    {
        LLAlloc::Free(block, PaddedHeader::SystemSize(size, alignment));
        VorlaDefaultAllocatorDetail::ReportRegionsExhausted();
        return nullptr;
    }
    return p;
}

// The new block is recorded before the old one is freed: every failure
// returns null with the old block still valid and recorded, and a block is
// never live without being recorded.
template<class LLAlloc>
void* VorlaDefaultAllocatorT<LLAlloc>::Reallocate(void* p, size_t size, size_t alignment)
{
    if (p == nullptr)
        return Allocate(size, alignment);
    void* q = Allocate(size, alignment);
    if (q == nullptr)
        return nullptr;
    size_t oldSize = PaddedHeader::Size(p);
    std::memcpy(q, p, size < oldSize ? size : oldSize);
    Deallocate(p);
    return q;
}

// A pointer this allocator never recorded has no header of ours: its owner frees it.
template<class LLAlloc>
void VorlaDefaultAllocatorT<LLAlloc>::Deallocate(void* p)
{
    if (!TryDeallocate(p))
        GetMemoryManager().Deallocate(p);
}

// One trip through the lock: the manager frees most blocks this way.
template<class LLAlloc>
bool VorlaDefaultAllocatorT<LLAlloc>::TryDeallocate(void* p)
{
    if (p == nullptr)
        return true;
    if (!RegisterDeallocation(p))
        return false;
    LLAlloc::Free(PaddedHeader::SystemBlock(p));
    return true;
}

template<class LLAlloc>
bool VorlaDefaultAllocatorT<LLAlloc>::Contains(const void* p) const
{
    return m_PageTable.Contains(p);
}

template<class LLAlloc>
size_t VorlaDefaultAllocatorT<LLAlloc>::GetPtrSize(const void* p) const
{
    return PaddedHeader::Size(p);
}

template<class LLAlloc>
size_t VorlaDefaultAllocatorT<LLAlloc>::GetAllocatedMemorySize() const
{
    return size_t(m_Allocated.load(std::memory_order_relaxed));
}

template<class LLAlloc>
size_t VorlaDefaultAllocatorT<LLAlloc>::GetReservedMemorySize() const
{
    return size_t(m_PageTable.SumReserved());
}

template<class LLAlloc>
size_t VorlaDefaultAllocatorT<LLAlloc>::GetPeakAllocatedMemorySize() const
{
    return size_t(m_Peak.load(std::memory_order_relaxed));
}

template<class LLAlloc>
size_t VorlaDefaultAllocatorT<LLAlloc>::GetBookKeepingMemorySize() const
{
    return size_t(m_PageTable.SumBookKeeping());
}

template<class LLAlloc>
int VorlaDefaultAllocatorT<LLAlloc>::GetNumberOfAllocations() const
{
    return int(m_PageTable.SumNumAllocations());
}

