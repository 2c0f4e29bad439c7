#pragma once
// Member definitions of VorlaDefaultAllocatorT, for the instances the engine
// and its tests make.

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
        Stripe::Add(s->allocated, int64_t(size));
        Stripe::Add(s->reserved, int64_t(size + VorlaDefaultAllocatorDetail::kHeaderBookKeeping));
        Stripe::Add(s->bookKeeping, int64_t(VorlaDefaultAllocatorDetail::kHeaderBookKeeping));
        s->numAllocations.store(s->numAllocations.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
        int64_t allocated = s->allocated.load(std::memory_order_relaxed);
        if (allocated > s->peak.load(std::memory_order_relaxed))
            s->peak.store(allocated, std::memory_order_relaxed);
    }
    AllocationPageTable::UnlockStripe(s);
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
        Stripe::Add(s->allocated, -size);
        Stripe::Add(s->reserved, -(size + int64_t(VorlaDefaultAllocatorDetail::kHeaderBookKeeping)));
        Stripe::Add(s->bookKeeping, -int64_t(VorlaDefaultAllocatorDetail::kHeaderBookKeeping));
        s->numAllocations.store(s->numAllocations.load(std::memory_order_relaxed) - 1, std::memory_order_relaxed);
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

template<class LLAlloc>
void* VorlaDefaultAllocatorT<LLAlloc>::Reallocate(void* p, size_t size, size_t alignment)
{
    if (p == nullptr)
        return Allocate(size, alignment);
    size_t oldSize = PaddedHeader::Size(p);
    size_t oldPad = PaddedHeader::Padding(p);
    void* oldBlock = static_cast<char*>(p) - 8 - oldPad;
    RegisterDeallocation(p);
    void* block = LLAlloc::Realloc(oldBlock, PaddedHeader::SystemSize(size, alignment), PaddedHeader::SystemSize(oldSize, alignment));
    if (block == nullptr)
    {
        RegisterAllocation(p, oldSize); // the slot it had is free again
        return nullptr;
    }
    size_t newPad = PaddedHeader::PaddingFor(block, alignment);
    if (newPad != oldPad)
        std::memmove(static_cast<char*>(block) + newPad + 8, static_cast<char*>(block) + oldPad + 8, size < oldSize ? size : oldSize);
    void* q = PaddedHeader::Write(block, size, alignment);
    if (RegisterAllocation(q, size))
        return q;
    // The system moved the block where the page table cannot follow: move it
    // once more into a recordable block. When even that fails the data is lost.
    VorlaDefaultAllocatorDetail::ReportRegionsExhausted();
    void* fresh = Allocate(size, alignment);
    if (fresh)
        std::memcpy(fresh, q, size);
    LLAlloc::Free(block, PaddedHeader::SystemSize(size, alignment));
    return fresh;
}

template<class LLAlloc>
void VorlaDefaultAllocatorT<LLAlloc>::Deallocate(void* p)
{
    if (p == nullptr)
        return;
    void* block = PaddedHeader::SystemBlock(p);
    RegisterDeallocation(p);
    LLAlloc::Free(block);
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
    return size_t(m_PageTable.SumAllocated());
}

template<class LLAlloc>
size_t VorlaDefaultAllocatorT<LLAlloc>::GetReservedMemorySize() const
{
    return size_t(m_PageTable.SumReserved());
}

template<class LLAlloc>
size_t VorlaDefaultAllocatorT<LLAlloc>::GetPeakAllocatedMemorySize() const
{
    return size_t(m_PageTable.SumPeak());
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

