#pragma once
// Member definitions of VorlaDefaultAllocatorT, for the instances the engine
// and its tests make.

#include "Runtime/Allocator/AllocatorThreadSlot.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Allocator/PaddedHeader.h"
#include "Runtime/Allocator/VorlaDefaultAllocator.h"
#include "Runtime/Logging/LogAssert.h"

#include <bit>
#include <cstdlib>
#include <cstring>
#include <new>

namespace VorlaDefaultAllocatorDetail
{
constexpr size_t kHeaderBookKeeping = 23;

// A block the page table cannot record is never handed out: Contains must
// stay exact, or a later free would give an interior pointer to the system.
inline void ReportRegionsExhausted()
{
    DebugStringToFile(kPageTableRegionsExhaustedMessage, 0, __FILE__, __LINE__, 1);
}

template<class LLAlloc>
inline bool FailuresArmed()
{
    if constexpr (requires { LLAlloc::FailuresArmed(); })
        return LLAlloc::FailuresArmed();
    else
        return false;
}
} // namespace VorlaDefaultAllocatorDetail

template<class LLAlloc>
VorlaDefaultAllocatorT<LLAlloc>::VorlaDefaultAllocatorT(const char* name, bool cacheFreedBlocks)
    : BaseAllocator(name)
{
    // Plain system memory: allocators are made before the engine's heaps exist.
    void* memory = std::aligned_alloc(alignof(ThreadCounters), sizeof(ThreadCounters) * AllocatorThreadSlot::kCount);
    if (memory == nullptr)
        std::abort();
    m_Threads = new (memory) ThreadCounters[AllocatorThreadSlot::kCount];
    m_Caching = cacheFreedBlocks && AllocatorThreadSlot::AddReleaseHook(&FlushOnRelease, this);
    if (m_Caching)
        for (int slot = 0; slot < AllocatorThreadSlot::kCount; ++slot)
            for (int cls = 0; cls < kCacheClasses; ++cls)
                m_Threads[slot].cachedRoom[cls] = uint16_t(CacheCapacity(cls));
}

// Cached blocks go back to the system; the table goes with the allocator.
template<class LLAlloc>
VorlaDefaultAllocatorT<LLAlloc>::~VorlaDefaultAllocatorT()
{
    if (m_Caching)
        AllocatorThreadSlot::RemoveReleaseHook(this);
    for (int slot = 0; slot < AllocatorThreadSlot::kCount; ++slot)
        for (void* p : m_Threads[slot].cached)
            while (p != nullptr)
            {
                void* next = *static_cast<void**>(p);
                LLAlloc::Free(PaddedHeader::SystemBlock(p));
                p = next;
            }
    std::free(m_Threads);
}

template<class LLAlloc>
void VorlaDefaultAllocatorT<LLAlloc>::FlushOnRelease(void* self, int slot)
{
    static_cast<VorlaDefaultAllocatorT*>(self)->FlushCache(slot);
}

// On the slot's own thread.
template<class LLAlloc>
void VorlaDefaultAllocatorT<LLAlloc>::FlushCache(int slot)
{
    ThreadCounters& c = m_Threads[slot];
    if (c.cachedTotal == 0)
        return;
    for (int cls = 0; cls < kCacheClasses; ++cls)
    {
        void* p = c.cached[cls];
        while (p != nullptr)
        {
            void* next = *static_cast<void**>(p);
            Unrecord(p);
            LLAlloc::Free(PaddedHeader::SystemBlock(p));
            p = next;
        }
        c.cached[cls] = nullptr;
        c.cachedRoom[cls] = uint16_t(CacheCapacity(cls));
    }
    c.cachedTotal = 0;
}

// A thread that holds no more blocks than it freed keeps none cached: a heap
// whose blocks are all freed gives back its memory and page-table nodes.
template<class LLAlloc>
void VorlaDefaultAllocatorT<LLAlloc>::FlushIfDrained(int slot)
{
    if (slot >= 0 && m_Threads[slot].cachedTotal != 0 && m_Threads[slot].count.load(std::memory_order_relaxed) <= 0)
        FlushCache(slot);
}

// Only blocks of the usual header (P = 8): their system block starts 16
// bytes below and was made for the class's largest size.
template<class LLAlloc>
inline bool VorlaDefaultAllocatorT<LLAlloc>::TryCache(void* p, uint64_t word, int slot)
{
    // The word is size << 1 | 1 for a header with padding: then this is
    // size - 1, below kCachedMaxSize for sizes 1 to kCachedMaxSize. A word
    // without bit 0 rotates a 1 into the top bit, and a cached mark stays
    // there: both out of range, like every other size.
    uint64_t sizeLess1 = std::rotr(word - 3, 1);
    if (__builtin_expect(sizeLess1 >= kCachedMaxSize, 0))
        return false;
    uint32_t pad;
    std::memcpy(&pad, static_cast<char*>(p) - 12, 4);
    ThreadCounters& c = m_Threads[slot];
    int cls = VorlaDefaultAllocatorCache::kClasses.of[sizeLess1 >> 4];
    int64_t count = c.count.load(std::memory_order_relaxed) - 1;
    if (__builtin_expect(pad != 8 || count <= 0 || c.cachedRoom[cls] == 0, 0))
        return false;
    StoreWord(p, word | kCachedMark);
    *static_cast<void**>(p) = c.cached[cls];
    c.cached[cls] = p;
    --c.cachedRoom[cls];
    ++c.cachedTotal;
    c.count.store(count, std::memory_order_relaxed);
    int64_t bytes = c.bytes.load(std::memory_order_relaxed) - int64_t(sizeLess1 + 1);
    if (__builtin_expect(bytes < -kFoldBytes, 0))
        Fold(c, bytes);
    else
        c.bytes.store(bytes, std::memory_order_relaxed);
    return true;
}

template<class LLAlloc>
inline void* VorlaDefaultAllocatorT<LLAlloc>::TryAllocateCached(size_t size)
{
    // Failures asked of the system heap are not served from the cache. Asked
    // first, while few values are live: the caller's fall-back keeps all its
    // arguments in registers.
    int slot = AllocatorThreadSlot::Detail::t_Slot;
    if (__builtin_expect(slot < 0 || VorlaDefaultAllocatorDetail::FailuresArmed<LLAlloc>(), 0))
        return nullptr;
    ThreadCounters& c = m_Threads[slot];
    int cls = CacheClass(size);
    void* p = c.cached[cls];
    if (p == nullptr)
        return nullptr;
    c.cached[cls] = *static_cast<void**>(p);
    ++c.cachedRoom[cls];
    --c.cachedTotal;
    StoreWord(p, (uint64_t(size) << 1) | 1);
    c.count.store(c.count.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    int64_t bytes = c.bytes.load(std::memory_order_relaxed) + int64_t(size);
    c.bytes.store(bytes, std::memory_order_relaxed);
    if (__builtin_expect(bytes > c.high.load(std::memory_order_relaxed), 0))
        return CountCachedNewHigh(c, bytes, p);
    return p;
}

// CountAllocation's new high, once the bytes are stored.
template<class LLAlloc>
void VorlaDefaultAllocatorT<LLAlloc>::CountNewHigh(ThreadCounters& c, int64_t bytes)
{
    if (bytes > kFoldBytes)
        Fold(c, bytes);
    else
    {
        c.high.store(bytes, std::memory_order_relaxed);
        RaisePeak(m_Allocated.load(std::memory_order_relaxed) + bytes);
    }
}

// Known not null, so that the cached path ends in a tail call.
template<class LLAlloc>
void* VorlaDefaultAllocatorT<LLAlloc>::CountCachedNewHigh(ThreadCounters& c, int64_t bytes, void* p)
{
    CountNewHigh(c, bytes);
    return p;
}

template<class LLAlloc>
void VorlaDefaultAllocatorT<LLAlloc>::FreeLive(void* p)
{
    if (!Unrecord(p))
        return GetMemoryManager().Deallocate(p); // freed meanwhile by another thread
    CountDeallocation(int64_t(PaddedHeader::Size(p)));
    LLAlloc::Free(PaddedHeader::SystemBlock(p));
    FlushIfDrained(AllocatorThreadSlot::Detail::t_Slot);
}

template<class LLAlloc>
void VorlaDefaultAllocatorT<LLAlloc>::RaisePeak(int64_t allocated)
{
    int64_t peak = m_Peak.load(std::memory_order_relaxed);
    while (allocated > peak && !m_Peak.compare_exchange_weak(peak, allocated, std::memory_order_relaxed))
    {
    }
}

template<class LLAlloc>
void VorlaDefaultAllocatorT<LLAlloc>::Fold(ThreadCounters& c, int64_t bytes)
{
    int64_t total = m_Allocated.fetch_add(bytes, std::memory_order_relaxed) + bytes;
    c.bytes.store(0, std::memory_order_relaxed);
    c.high.store(0, std::memory_order_relaxed);
    RaisePeak(total);
}

// The owner of a slot is its only writer: loads and stores, no locked instructions.
template<class LLAlloc>
inline void VorlaDefaultAllocatorT<LLAlloc>::CountAllocation(int64_t size)
{
    int slot = AllocatorThreadSlot::Current();
    if (__builtin_expect(slot < 0, 0))
    {
        m_SharedCount.fetch_add(1, std::memory_order_relaxed);
        RaisePeak(m_Allocated.fetch_add(size, std::memory_order_relaxed) + size);
        return;
    }
    ThreadCounters& c = m_Threads[slot];
    c.count.store(c.count.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    int64_t bytes = c.bytes.load(std::memory_order_relaxed) + size;
    c.bytes.store(bytes, std::memory_order_relaxed);
    if (bytes > c.high.load(std::memory_order_relaxed))
        CountNewHigh(c, bytes);
}

template<class LLAlloc>
inline void VorlaDefaultAllocatorT<LLAlloc>::CountDeallocation(int64_t size)
{
    int slot = AllocatorThreadSlot::Current();
    if (__builtin_expect(slot < 0, 0))
    {
        m_SharedCount.fetch_sub(1, std::memory_order_relaxed);
        m_Allocated.fetch_sub(size, std::memory_order_relaxed);
        return;
    }
    ThreadCounters& c = m_Threads[slot];
    c.count.store(c.count.load(std::memory_order_relaxed) - 1, std::memory_order_relaxed);
    int64_t bytes = c.bytes.load(std::memory_order_relaxed) - size;
    c.bytes.store(bytes, std::memory_order_relaxed);
    if (bytes < -kFoldBytes)
        Fold(c, bytes);
}

template<class LLAlloc>
int64_t VorlaDefaultAllocatorT<LLAlloc>::SumBytes() const
{
    int64_t total = m_Allocated.load(std::memory_order_relaxed);
    for (int i = 0; i < AllocatorThreadSlot::kCount; ++i)
        total += m_Threads[i].bytes.load(std::memory_order_relaxed);
    return total < 0 ? 0 : total;
}

template<class LLAlloc>
int64_t VorlaDefaultAllocatorT<LLAlloc>::SumCount() const
{
    int64_t total = m_SharedCount.load(std::memory_order_relaxed);
    for (int i = 0; i < AllocatorThreadSlot::kCount; ++i)
        total += m_Threads[i].count.load(std::memory_order_relaxed);
    return total < 0 ? 0 : total;
}

template<class LLAlloc>
inline bool VorlaDefaultAllocatorT<LLAlloc>::RegisterAllocation(const void* p, size_t size)
{
    if (!m_PageTable.Add(p))
        return false;
    // After the page table: a set bit means the pointer is recorded there.
    if (m_Live.Covers(p))
        m_Live.Set(p);
    CountAllocation(int64_t(size));
    return true;
}

template<class LLAlloc>
void* VorlaDefaultAllocatorT<LLAlloc>::Allocate(size_t size, size_t alignment)
{
    return AllocateInline(size, alignment);
}

template<class LLAlloc>
inline void* VorlaDefaultAllocatorT<LLAlloc>::AllocateInline(size_t size, size_t alignment)
{
    bool cacheable = size - 1 < kCachedMaxSize;
    if (cacheable && alignment <= 16)
        if (void* p = TryAllocateCached(size))
            return p;
    size_t systemSize = PaddedHeader::SystemSize(cacheable ? CacheClassSize(size) : size, alignment);
    void* block = LLAlloc::Malloc(systemSize);
    if (block == nullptr)
        return nullptr;
    void* p = PaddedHeader::Write(block, size, alignment);
    if (!RegisterAllocation(p, size))
    {
        LLAlloc::Free(block, systemSize);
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
    size_t oldSize = GetPtrSize(p);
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
    return TryDeallocateInline(p);
}

template<class LLAlloc>
inline bool VorlaDefaultAllocatorT<LLAlloc>::TryDeallocateInline(void* p)
{
    if (p == nullptr)
        return true;
    // The header is read once the pointer is known ours: fetch its line
    // meanwhile (a prefetch is safe on a pointer that turns out not to be ours).
    __builtin_prefetch(static_cast<char*>(p) - 8);
    if (!IsRecorded(p))
        return false;
    // A cached block was freed already: its second free is a pointer we do not hold.
    uint64_t word = LoadWord(p);
    if (word & kCachedMark)
        return false;
    int slot = AllocatorThreadSlot::Current();
    if (slot >= 0 && TryCache(p, word, slot))
        return true;
    if (!Unrecord(p))
        return false;
    CountDeallocation(int64_t(PaddedHeader::Size(p)));
    LLAlloc::Free(PaddedHeader::SystemBlock(p));
    FlushIfDrained(slot);
    return true;
}

template<class LLAlloc>
inline void VorlaDefaultAllocatorT<LLAlloc>::DeallocateLabelled(void* p)
{
    // The header's line is read once the pointer is known ours.
    __builtin_prefetch(static_cast<char*>(p) - 8);
    // A thread without a slot yet gets it on the slow path.
    int slot = AllocatorThreadSlot::Detail::t_Slot;
    if (__builtin_expect(slot < 0, 0))
        return DeallocateSlow(p);
    uintptr_t granule = m_Live.Granule(p);
    if (__builtin_expect(granule < m_Live.GranuleCount(), 1))
    {
        if (!m_Live.IsSetAt(granule))
            return DeallocateSlow(p);
    }
    else if ((reinterpret_cast<uintptr_t>(p) & 15) != 0 || !m_PageTable.ContainsOwned(p))
        return DeallocateSlow(p);
    uint64_t word = LoadWord(p);
    if (__builtin_expect(TryCache(p, word, slot), 1))
        return;
    // A cached block was freed already: the slow path says so.
    if (word & kCachedMark)
        return DeallocateSlow(p);
    return FreeLive(p);
}

template<class LLAlloc>
void VorlaDefaultAllocatorT<LLAlloc>::DeallocateSlow(void* p)
{
    if (!TryDeallocateInline(p))
        GetMemoryManager().Deallocate(p);
}

// A cached block is freed: not contained.
template<class LLAlloc>
bool VorlaDefaultAllocatorT<LLAlloc>::Contains(const void* p) const
{
    return IsRecorded(p) && (LoadWord(p) & kCachedMark) == 0;
}

// A block of another allocator (the temporary labels resize without asking
// who owns the block) is measured by its owner: it has no header of ours.
template<class LLAlloc>
size_t VorlaDefaultAllocatorT<LLAlloc>::GetPtrSize(const void* p) const
{
    if (Contains(p))
        return PaddedHeader::Size(p);
    return GetMemoryManager().GetPtrSize(p);
}

template<class LLAlloc>
size_t VorlaDefaultAllocatorT<LLAlloc>::GetAllocatedMemorySize() const
{
    return size_t(SumBytes());
}

// Every block reserves its size and its header.
template<class LLAlloc>
size_t VorlaDefaultAllocatorT<LLAlloc>::GetReservedMemorySize() const
{
    return size_t(SumBytes() + SumCount() * int64_t(VorlaDefaultAllocatorDetail::kHeaderBookKeeping));
}

template<class LLAlloc>
size_t VorlaDefaultAllocatorT<LLAlloc>::GetPeakAllocatedMemorySize() const
{
    int64_t peak = m_Peak.load(std::memory_order_relaxed);
    int64_t now = SumBytes();
    return size_t(now > peak ? now : peak);
}

template<class LLAlloc>
size_t VorlaDefaultAllocatorT<LLAlloc>::GetBookKeepingMemorySize() const
{
    return size_t(m_PageTable.SumBookKeeping() + SumCount() * int64_t(VorlaDefaultAllocatorDetail::kHeaderBookKeeping));
}

template<class LLAlloc>
int VorlaDefaultAllocatorT<LLAlloc>::GetNumberOfAllocations() const
{
    return int(SumCount());
}

