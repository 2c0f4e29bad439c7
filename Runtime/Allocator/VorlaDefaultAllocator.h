#pragma once
// The system heap with a header per block and a page table of the pointers it
// handed out, so that Contains answers exactly. Serves almost every label.
// Blocks in the memory manager's heap arena are also marked in a bit per
// 16-byte granule (HeapArenaLiveBits), which answers whether such a pointer
// is ours with one load; the page table answers for pointers outside it.
// A block whose address would need a sixth 4 GiB page-table region is given
// back to the system and the request fails (after the message below), so a
// block is never live without being recorded. Deallocate hands a pointer it
// never recorded to the memory manager.
//
// A freed block of up to kCachedMaxSize bytes (16-byte aligned) waits in the
// freeing thread's cache of its size class, still recorded in the page table
// and marked freed in its header, and serves that thread's next request of
// the class: a pop and a header write instead of the system heap and the
// page table. Contains, GetPtrSize and a second free treat a cached block as
// freed. A thread caches only while it holds more blocks of the heap than it
// freed; its cache is emptied when that stops and when it gives up its slot.
// Made without the cache, every free goes back to the system at once.

#include "Runtime/Allocator/AllocationPageTable.h"
#include "Runtime/Allocator/AllocatorThreadSlot.h"
#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Allocator/HeapArenaLiveBits.h"
#include "Runtime/Allocator/LowLevelAllocator.h"

namespace VorlaDefaultAllocatorCache
{
// Size classes of the cache: 16-byte steps up to 256 bytes, then four per
// doubling.
constexpr int ClassOf(size_t size)
{
    if (size <= 256)
        return int((size - 1) >> 4);
    int shift = 63 - __builtin_clzll(size - 1);
    return 16 + (shift - 8) * 4 + int(((size - 1) >> (shift - 2)) & 3);
}

// The class of every size up to 64 KiB by its 16-byte granule (classes above
// 256 bytes are 64 bytes wide at least): one load instead of a branch on
// the size that mixed sizes mispredict.
struct ClassTable
{
    uint8_t of[65536 / 16];
    constexpr ClassTable()
        : of()
    {
        for (size_t granule = 0; granule < sizeof(of); ++granule)
            of[granule] = uint8_t(ClassOf(granule * 16 + 1));
    }
};
inline constexpr ClassTable kClasses{};
} // namespace VorlaDefaultAllocatorCache

template<class LLAlloc>
class VorlaDefaultAllocatorT : public BaseAllocator
{
public:
    // cacheFreedBlocks: keep freed small blocks per thread (below); the
    // memory manager's heaps do.
    explicit VorlaDefaultAllocatorT(const char* name, bool cacheFreedBlocks = false);
    ~VorlaDefaultAllocatorT() override;

    void* Allocate(size_t size, size_t alignment) override;
    void* Reallocate(void* p, size_t size, size_t alignment) override;
    void Deallocate(void* p) override;
    bool TryDeallocate(void* p) override;
    bool Contains(const void* p) const override;
    size_t GetPtrSize(const void* p) const override;

    // Allocate and TryDeallocate without the virtual call, for the memory
    // manager's common path.
    [[gnu::always_inline]] inline void* AllocateInline(size_t size, size_t alignment);
    [[gnu::always_inline]] inline bool TryDeallocateInline(void* p);
    // The memory manager's free of a block under one of this heap's labels:
    // TryDeallocate, and the manager's unlabelled free when that is false.
    // The common case inline and ending in a tail call, so that it saves no
    // registers; the rest in DeallocateSlow.
    [[gnu::always_inline]] inline void DeallocateLabelled(void* p);
    // The memory manager's cached allocation (size 1 to kCachedMaxSize,
    // 16-byte alignment): the calling thread's cached block of the class, or
    // null with nothing changed. No register saved on the common path.
    [[gnu::always_inline]] inline void* TryAllocateCached(size_t size);

    // Counts and bytes are kept per thread (AllocatorThreadSlot) and summed
    // here. Each thread folds its bytes into a shared total once they move by
    // kFoldBytes, and raises the peak whenever its own bytes reach a new high:
    // the peak is exact on one thread and low by less than kFoldBytes per
    // other thread at most.
    size_t GetAllocatedMemorySize() const override;
    size_t GetReservedMemorySize() const override;
    size_t GetPeakAllocatedMemorySize() const override;
    size_t GetBookKeepingMemorySize() const override;
    int GetNumberOfAllocations() const override;

    static constexpr int64_t kFoldBytes = 256 * 1024;

    // Size classes of the cache: 16-byte steps up to 256 bytes, then four
    // per doubling. A block of a class is made for the class's largest size.
    // Both take sizes 1 to kCachedMaxSize.
    static constexpr size_t kCachedMaxSize = 65536;
    static constexpr int kCacheClasses = 48;
    static_assert(sizeof(VorlaDefaultAllocatorCache::kClasses.of) * 16 == kCachedMaxSize);
    static int CacheClass(size_t size) { return VorlaDefaultAllocatorCache::kClasses.of[(size - 1) >> 4]; }
    static size_t CacheClassSize(size_t size)
    {
        if (size <= 256)
            return (size + 15) & ~size_t(15);
        size_t step = size_t(1) << (61 - __builtin_clzll(size - 1));
        return (size + step - 1) & ~(step - 1);
    }
    // Per class and thread: at most 64 blocks and 32 KiB, two blocks above
    // 8 KiB (about 1.4 MiB per thread when every class is full).
    static int CacheCapacity(int cls) { return cls < 20 ? 64 : cls >= 36 ? 2 : 32 >> ((cls - 20) >> 2); }
    // The calling thread's cached blocks.
    int GetCachedBlockCount() const
    {
        int slot = AllocatorThreadSlot::Detail::t_Slot;
        return slot >= 0 ? m_Threads[slot].cachedTotal : 0;
    }

private:
    // One thread's share (updated by that thread alone, read by anyone), and
    // its cache (that thread's alone).
    struct alignas(64) ThreadCounters
    {
        std::atomic<int64_t> bytes{0};
        std::atomic<int64_t> high{0}; // highest bytes since the last fold
        std::atomic<int64_t> count{0};
        int cachedTotal = 0;
        // Blocks each class may still take: its capacity less those cached,
        // 0 throughout when the heap does not cache.
        uint16_t cachedRoom[kCacheClasses] = {};
        void* cached[kCacheClasses] = {}; // linked through each block's first word
    };
    static constexpr uint64_t kCachedMark = uint64_t(1) << 63; // in the header word

    static uint64_t LoadWord(const void* p) { return __atomic_load_n(reinterpret_cast<const uint64_t*>(static_cast<const char*>(p) - 8), __ATOMIC_RELAXED); }
    static void StoreWord(void* p, uint64_t word) { __atomic_store_n(reinterpret_cast<uint64_t*>(static_cast<char*>(p) - 8), word, __ATOMIC_RELAXED); }
    // A recorded block into the slot's cache; false (nothing changed) when
    // it does not go there, a cached one (its second free) included.
    [[gnu::always_inline]] inline bool TryCache(void* p, uint64_t word, int slot);
    // A recorded, live block back to the system.
    [[gnu::noinline]] void FreeLive(void* p);
    [[gnu::noinline]] void CountNewHigh(ThreadCounters& c, int64_t bytes);
    [[gnu::noinline, gnu::returns_nonnull]] void* CountCachedNewHigh(ThreadCounters& c, int64_t bytes, void* p);
    void FlushCache(int slot);
    void FlushIfDrained(int slot);
    static void FlushOnRelease(void* self, int slot);

    // False (nothing recorded) when the page table cannot take the pointer.
    [[gnu::always_inline]] inline bool RegisterAllocation(const void* p, size_t size);
    // Recorded (live or cached): the arena bit, or the page table outside the arena.
    [[gnu::always_inline]] bool IsRecorded(const void* p) const
    {
        if ((reinterpret_cast<uintptr_t>(p) & 15) != 0)
            return false;
        return m_Live.Covers(p) ? m_Live.IsSet(p) : m_PageTable.ContainsOwned(p) || m_PageTable.Contains(p);
    }
    // Out of the bits and the page table; false (nothing changed) when the
    // pointer was not recorded, or another thread took it out first.
    bool Unrecord(const void* p)
    {
        if (m_Live.Covers(p) && !m_Live.Clear(p))
            return false;
        return m_PageTable.Remove(p);
    }
    [[gnu::always_inline]] inline void CountAllocation(int64_t size);
    [[gnu::always_inline]] inline void CountDeallocation(int64_t size);
    void Fold(ThreadCounters& c, int64_t bytes);
    [[gnu::noinline]] void DeallocateSlow(void* p);
    void RaisePeak(int64_t allocated);
    int64_t SumBytes() const;
    int64_t SumCount() const;

    AllocationPageTable m_PageTable;
    HeapArenaLiveBits m_Live;
    ThreadCounters* m_Threads;
    bool m_Caching; // asked for, and a release hook empties the caches of threads that exit
    // (every slot's cachedRoom is 0 without it)
    // Threads without a slot count here, atomically. On a line of their own:
    // folds and new peaks write them, and every request reads the fields above.
    alignas(64) std::atomic<int64_t> m_SharedCount{0};
    std::atomic<int64_t> m_Allocated{0}; // folded bytes
    std::atomic<int64_t> m_Peak{0};
};

using VorlaDefaultAllocator = VorlaDefaultAllocatorT<LowLevelAllocator>;
extern template class VorlaDefaultAllocatorT<LowLevelAllocator>;

// Logged when a pointer would need a sixth 4 GiB page-table region.
extern const char* const kPageTableRegionsExhaustedMessage;
