#pragma once
// Records which caller pointers an allocator handed out: one bit per 16-byte
// granule in a four-level tree per 4 GiB region. Recorded pointers are
// 16-byte aligned (every system block and caller pointer here is). Each
// region also indexes its leaves by address in 4 MiB of reserved address
// space, so that recording, clearing and finding a bit read one entry
// instead of walking the tree; the pages the system makes for it (one per
// 4 MiB of heap with leaves) are not counted as bookkeeping, the nodes are.
//
// Thread-safe. Add and Remove take the lock of the pointer's root slot (32
// MiB of address space), each on a cache line of its own, so threads whose
// heaps lie apart never share one. A stripe that one thread alone has used
// for a while becomes that thread's: its Add and Remove then take no lock
// (no locked instruction) until another thread needs the stripe and takes it
// back: it clears the owner, then waits until the owner's thread is no longer
// inside an update of the stripe (each thread slot marks its own updates).
// Contains takes no lock: nodes a removal takes out of the tree are freed
// only once no lookup can still read them (they leave the bookkeeping at
// once). A region's root, once claimed, stays until the table is destroyed.
// A high region whose tree has emptied is re-keyed when another 4 GiB window
// needs an entry, so a stripe counts as found only once its region's key is
// checked under its lock.

#include "Runtime/Allocator/AllocatorLock.h"
#include "Runtime/Allocator/AllocatorThreadSlot.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

class AllocationPageTable
{
public:
    // The default allocators' limit; a table may be made with more, up to
    // kMostRegions.
    static constexpr int kRegionCount = 5;
    static constexpr int kMostRegions = 16;
    static constexpr int kStripeCount = 128;

    struct alignas(64) Stripe
    {
        AllocatorSpinLock lock;
        std::atomic<int64_t> bookKeeping; // this stripe's nodes (changed by the lock holder or the owner)
        // The thread that updates the stripe without the lock: its slot + 1
        // in the low byte and above it a serial new with every grant, so
        // that a thread's cached leaves of the stripe are known stale once
        // it lost the stripe, even when it got it back since; 0 for none.
        // Set under the lock, cleared by a thread that takes it back.
        std::atomic<uint64_t> owner;
        // Under the lock: the slot of the last locked update, how many came
        // from it in a row, and how often the stripe was taken back.
        int lastSlot;
        int streak;
        int takeBacks;

        static void Add(std::atomic<int64_t>& v, int64_t d) { v.store(v.load(std::memory_order_relaxed) + d, std::memory_order_relaxed); }
    };

    // regions: how many 4 GiB windows the table can key, the low one included.
    explicit AllocationPageTable(int regions = kRegionCount);
    ~AllocationPageTable();
    AllocationPageTable(const AllocationPageTable&) = delete;
    AllocationPageTable& operator=(const AllocationPageTable&) = delete;

    // Add is false when the pointer would need a region beyond the table's
    // (nothing recorded) or a node could not be made; Remove is false when
    // the pointer was not recorded.
    [[gnu::always_inline]] bool Add(const void* p);
    [[gnu::always_inline]] bool Remove(const void* p);
    bool Contains(const void* p) const;
    // Remove's common case without a call: true when the pointer was removed
    // from a leaf this thread owns and caches and that keeps other bits;
    // false with nothing changed otherwise (Remove then does the rest).
    [[gnu::always_inline]] bool RemoveOwned(const void* p);
    // Contains' common case without a call: true when the pointer is
    // recorded in a leaf this thread owns and caches; false otherwise
    // (Contains then gives the answer).
    [[gnu::always_inline]] bool ContainsOwned(const void* p) const;

    // Drops the calling thread's cached leaves: a thread gives them up with
    // its slot, since the next holder of the slot owns its stripes.
    static void ForgetCachedLeaves();

    // Nodes and region roots (a racy snapshot while others allocate).
    int64_t SumBookKeeping() const;

    struct Leaf;
    struct Level3;
    struct Level2;
    struct Root;
    struct RetiredNodes;
    // Low bits of a retired node's entry that say what it is (nodes are
    // 16-byte aligned system blocks).
    static constexpr uintptr_t kNodeTagMask = 15;

private:
    struct RegionData;

    // Per thread slot, on a line of its own and written only by the slot's
    // thread: the stripe it is updating without the lock, null otherwise.
    // The owner stores its mark, then reads the stripe's owner; a take-back
    // clears the owner, then reads the mark of the slot it cleared. Either
    // the owner sees it lost the stripe, or the take-back sees the mark and
    // waits for it to drop (which publishes the update). The store-then-load
    // on each side needs a full barrier between them: with the process-wide
    // barrier the take-back issues it for both (the owner's side is then a
    // compiler barrier only); without it both sides use seq_cst operations.
    struct alignas(64) BusyMark
    {
        std::atomic<const Stripe*> stripe; // zero (null) in static storage
    };
    static inline BusyMark s_BusyMarks[AllocatorThreadSlot::kCount];
    [[gnu::always_inline]] void MarkBusy(int slot, const Stripe* s) const
    {
        std::atomic<const Stripe*>& mark = s_BusyMarks[slot].stripe;
        if (__builtin_expect(m_ProcessBarrier, 1))
        {
            mark.store(s, std::memory_order_relaxed);
            std::atomic_signal_fence(std::memory_order_seq_cst);
        }
        else
            mark.store(s, std::memory_order_seq_cst);
    }
    // Release: a take-back that sees the mark drop sees the update whole.
    [[gnu::always_inline]] static void ClearBusy(int slot) { s_BusyMarks[slot].stripe.store(nullptr, std::memory_order_release); }

    // Per thread, the leaves of stripes the thread owns, by address: while
    // the stripe's owner is still the one seen when the entry was made, the
    // leaf is the pointer's and only this thread changes it, so the common
    // path needs neither the region, nor the leaf index, nor the lock. An
    // entry is dropped when its owner retires the leaf.
    struct CachedLeaf
    {
        uintptr_t page; // address >> 13
        uint64_t table; // m_Serial of the table; 0 once forgotten
        Stripe* stripe;
        std::atomic<uint32_t>* bits;
        uint64_t owner; // the caller's own slot + 1 in the low byte
    };
    [[gnu::always_inline]] static int CachedSlot(const CachedLeaf& c) { return int(c.owner & 0xFF) - 1; }
    static constexpr int kCachedLeaves = 1024;
    static inline thread_local CachedLeaf t_CachedLeaves[kCachedLeaves];
    [[gnu::always_inline]] CachedLeaf* FindCachedLeaf(uintptr_t a) const
    {
        CachedLeaf* c = &t_CachedLeaves[(a >> 13) & (kCachedLeaves - 1)];
        return c->page == (a >> 13) && c->table == m_Serial ? c : nullptr;
    }
    // owner: the value the thread saw after setting its mark, not a later
    // read: a take-back may clear it mid-update, and an entry keyed on 0
    // would match an unowned stripe.
    void CacheLeaf(const void* p, Stripe* s, const Leaf* leaf, uint64_t owner) const;

    // The number of bits set in a leaf's line, in the word that follows the
    // line (inside the node): a removal knows at once whether the leaf
    // empties, without reading the whole line. Kept by the line's one writer.
    [[gnu::always_inline]] static std::atomic<uint32_t>& LiveCount(std::atomic<uint32_t>* line) { return line[16]; }
    [[gnu::always_inline]] static void AddLive(std::atomic<uint32_t>* line, uint32_t added)
    {
        std::atomic<uint32_t>& n = LiveCount(line);
        n.store(n.load(std::memory_order_relaxed) + added, std::memory_order_relaxed);
    }
    // True when the leaf still has other bits.
    [[gnu::always_inline]] static bool DropLive(std::atomic<uint32_t>* line)
    {
        std::atomic<uint32_t>& n = LiveCount(line);
        uint32_t left = n.load(std::memory_order_relaxed) - 1;
        n.store(left, std::memory_order_relaxed);
        return left != 0;
    }
    void ForgetCachedLeaf(const void* p) const;

    bool AddUncached(const void* p);
    bool RemoveUncached(const void* p);
    // Owner's path of a removal that emptied the leaf (the slot's mark is set).
    bool RetireOwnedLeaf(Stripe* s, const void* p, int slot);

    template<class T> void RetireNode(T* n, Stripe* s);
    void ReclaimRetired();

    // The locked stripe of the pointer, or null when its region has no entry
    // (and, with claim, none can be made). A stripe another thread owns is
    // taken back first.
    Stripe* LockStripe(const void* p, bool claim, int slot) const;
    static void UnlockStripe(Stripe* s) { s->lock.Unlock(); }
    // The stripe of the pointer when the calling thread owns it, with the
    // slot's mark set, and the owner value it holds; null when the caller
    // must lock it.
    Stripe* EnterOwnedStripe(const void* p, int slot, uint64_t& owner) const;
    void TakeBack(Stripe* const* stripes, int count) const;
    void NoteLockedUpdate(Stripe* s, int slot) const;
    // The pointer's leaf, null when it could not be made.
    Leaf* AddLocked(Stripe* s, const void* p);
    Leaf* MakeLeaf(Stripe* s, const void* p);
    Leaf* NewLeaf(Stripe* s);
    void RetireLeaf(Stripe* s, const void* p);
    // retired: set when nodes left the tree (the caller reclaims after unlocking).
    bool RemoveLocked(Stripe* s, const void* p, bool& retired);
    bool ContainsLocked(const Stripe* s, const void* p) const;

    int FindRegion(uint32_t key) const;
    int ClaimRegion(uint32_t key) const;
    bool RekeyIfEmpty(int entry, uint32_t key) const;
    template<class F> void ForEachStripe(F f) const;

    // Written under m_RegionLock (a re-key also under every stripe lock of
    // the region), read without it.
    mutable std::atomic<uint32_t> m_Keys[kMostRegions];
    mutable std::atomic<RegionData*> m_Regions[kMostRegions];
    const int m_RegionCount;
    mutable AllocatorSpinLock m_RegionLock;
    mutable std::atomic<int64_t> m_RegionBytes{0};
    RetiredNodes* m_Retired;
    const bool m_ProcessBarrier;
    // Never reused in the process: cached leaves of a table gone never match a new one.
    const uint64_t m_Serial;
};

// The owner's common path: one cached entry, the stripe's owner checked
// after setting the slot's mark (see BusyMark), one bit word.
inline bool AllocationPageTable::Add(const void* p)
{
    uintptr_t a = reinterpret_cast<uintptr_t>(p);
    if (CachedLeaf* c = FindCachedLeaf(a))
    {
        Stripe* s = c->stripe;
        int slot = CachedSlot(*c);
        MarkBusy(slot, s);
        if (__builtin_expect(s->owner.load(std::memory_order_seq_cst) == c->owner, 1))
        {
            std::atomic<uint32_t>& bits = c->bits[(a >> 9) & 15];
            uint32_t word = bits.load(std::memory_order_relaxed);
            uint32_t set = word | (uint32_t(1) << ((a >> 4) & 31));
            bits.store(set, std::memory_order_release);
            AddLive(c->bits, set != word);
            ClearBusy(slot);
            return true;
        }
        ClearBusy(slot);
    }
    return AddUncached(p);
}

inline bool AllocationPageTable::Remove(const void* p)
{
    uintptr_t a = reinterpret_cast<uintptr_t>(p);
    if (CachedLeaf* c = FindCachedLeaf(a))
    {
        Stripe* s = c->stripe;
        int slot = CachedSlot(*c);
        MarkBusy(slot, s);
        if (__builtin_expect(s->owner.load(std::memory_order_seq_cst) == c->owner, 1))
        {
            std::atomic<uint32_t>* line = c->bits;
            unsigned index = unsigned(a >> 9) & 15;
            uint32_t mask = uint32_t(1) << ((a >> 4) & 31);
            uint32_t word = line[index].load(std::memory_order_relaxed);
            if (!(word & mask))
            {
                ClearBusy(slot);
                return false;
            }
            line[index].store(word & ~mask, std::memory_order_release);
            if (__builtin_expect(DropLive(line), 1))
            {
                ClearBusy(slot);
                return true;
            }
            return RetireOwnedLeaf(s, p, slot);
        }
        ClearBusy(slot);
    }
    return RemoveUncached(p);
}

inline bool AllocationPageTable::RemoveOwned(const void* p)
{
    uintptr_t a = reinterpret_cast<uintptr_t>(p);
    CachedLeaf* c = FindCachedLeaf(a);
    if (c == nullptr)
        return false;
    Stripe* s = c->stripe;
    int slot = CachedSlot(*c);
    MarkBusy(slot, s);
    bool removed = false;
    if (__builtin_expect(s->owner.load(std::memory_order_seq_cst) == c->owner, 1))
    {
        std::atomic<uint32_t>* line = c->bits;
        std::atomic<uint32_t>& word = line[unsigned(a >> 9) & 15];
        uint32_t mask = uint32_t(1) << ((a >> 4) & 31);
        uint32_t bits = word.load(std::memory_order_relaxed);
        std::atomic<uint32_t>& live = LiveCount(line);
        uint32_t left = live.load(std::memory_order_relaxed) - 1;
        removed = (bits & mask) != 0 && left != 0;
        if (__builtin_expect(removed, 1))
        {
            word.store(bits & ~mask, std::memory_order_release);
            live.store(left, std::memory_order_relaxed);
        }
    }
    ClearBusy(slot);
    return removed;
}

inline bool AllocationPageTable::ContainsOwned(const void* p) const
{
    uintptr_t a = reinterpret_cast<uintptr_t>(p);
    CachedLeaf* c = FindCachedLeaf(a);
    if (c == nullptr)
        return false;
    Stripe* s = c->stripe;
    int slot = CachedSlot(*c);
    MarkBusy(slot, s);
    bool found = false;
    if (__builtin_expect(s->owner.load(std::memory_order_seq_cst) == c->owner, 1))
        found = (c->bits[unsigned(a >> 9) & 15].load(std::memory_order_relaxed) & (uint32_t(1) << ((a >> 4) & 31))) != 0;
    ClearBusy(slot);
    return found;
}
