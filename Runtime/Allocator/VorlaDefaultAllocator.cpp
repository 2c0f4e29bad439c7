#include "Runtime/Allocator/VorlaDefaultAllocator.h"

#include "Runtime/Allocator/PaddedHeader.h"
#include "Runtime/Logging/LogAssert.h"

#include <cstring>

const char* const kPageTableRegionsExhaustedMessage = "Using memoryadresses from more that 16GB of memory";

namespace
{
constexpr size_t kHeaderBookKeeping = 23;

// A block the page table cannot record is never handed out: Contains must
// stay exact, or a later free would give an interior pointer to the system.
void ReportRegionsExhausted()
{
    DebugStringToFile(kPageTableRegionsExhaustedMessage, 0, __FILE__, __LINE__, 1);
}
} // namespace

template<class LLAlloc>
VorlaDefaultAllocatorT<LLAlloc>::VorlaDefaultAllocatorT(const char* name)
    : BaseAllocator(name)
    , m_PageTable(m_BookKeepingMemoryUsage)
{
}

template<class LLAlloc>
VorlaDefaultAllocatorT<LLAlloc>::~VorlaDefaultAllocatorT() = default;

template<class LLAlloc>
bool VorlaDefaultAllocatorT<LLAlloc>::RegisterAllocation(const void* p, size_t size)
{
    AllocatorSpinLock::AutoLock lock(m_Lock);
    if (!m_PageTable.Add(p))
        return false;
    RegisterAllocationData(size, kHeaderBookKeeping);
    m_TotalReservedBytes += size + kHeaderBookKeeping;
    return true;
}

template<class LLAlloc>
void VorlaDefaultAllocatorT<LLAlloc>::RegisterDeallocation(const void* p, size_t size)
{
    AllocatorSpinLock::AutoLock lock(m_Lock);
    RegisterDeallocationData(size, kHeaderBookKeeping);
    m_TotalReservedBytes -= size + kHeaderBookKeeping;
    m_PageTable.Remove(p);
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
        ReportRegionsExhausted();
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
    RegisterDeallocation(p, oldSize);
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
    ReportRegionsExhausted();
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
    size_t size = PaddedHeader::Size(p);
    RegisterDeallocation(p, size);
    LLAlloc::Free(PaddedHeader::SystemBlock(p), PaddedHeader::SystemSize(size, 0));
}

// One trip through the lock: the manager frees most blocks this way.
template<class LLAlloc>
bool VorlaDefaultAllocatorT<LLAlloc>::TryDeallocate(void* p)
{
    if (p == nullptr)
        return true;
    size_t size;
    {
        AllocatorSpinLock::AutoLock lock(m_Lock);
        if (!m_PageTable.Contains(p))
            return false;
        size = PaddedHeader::Size(p);
        RegisterDeallocationData(size, kHeaderBookKeeping);
        m_TotalReservedBytes -= size + kHeaderBookKeeping;
        m_PageTable.Remove(p);
    }
    LLAlloc::Free(PaddedHeader::SystemBlock(p), PaddedHeader::SystemSize(size, 0));
    return true;
}

template<class LLAlloc>
bool VorlaDefaultAllocatorT<LLAlloc>::Contains(const void* p) const
{
    AllocatorSpinLock::AutoLock lock(m_Lock);
    return m_PageTable.Contains(p);
}

template<class LLAlloc>
size_t VorlaDefaultAllocatorT<LLAlloc>::GetPtrSize(const void* p) const
{
    return PaddedHeader::Size(p);
}

template class VorlaDefaultAllocatorT<LowLevelAllocator>;
