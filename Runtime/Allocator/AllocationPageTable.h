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
// back with a process-wide barrier. Contains takes no lock: nodes a removal
// takes out of the tree are freed only once no lookup can still read them
// (they leave the bookkeeping at once). A region's root, once claimed, stays
// until the table is destroyed. A high region whose tree has emptied is
// re-keyed when another 4 GiB window needs an entry, so a stripe counts as
// found only once its region's key is checked under its lock.

#include "Runtime/Allocator/AllocatorLock.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

class AllocationPageTable
{
public:
    static constexpr int kRegionCount = 5;
    static constexpr int kStripeCount = 128;

    struct alignas(64) Stripe
    {
        AllocatorSpinLock lock;
        std::atomic<int64_t> bookKeeping; // this stripe's nodes (changed by the lock holder or the owner)
        // Slot + 1 of the thread that updates the stripe without the lock, 0
        // for none; set under the lock, cleared by a thread that takes it back.
        std::atomic<int> owner;
        // Non-zero while the owner updates without the lock (written by the owner only).
        std::atomic<int> busy;
        // Under the lock: the slot of the last locked update, how many came
        // from it in a row, and how often the stripe was taken back.
        int lastSlot;
        int streak;
        int takeBacks;

        static void Add(std::atomic<int64_t>& v, int64_t d) { v.store(v.load(std::memory_order_relaxed) + d, std::memory_order_relaxed); }
    };

    AllocationPageTable();
    ~AllocationPageTable();
    AllocationPageTable(const AllocationPageTable&) = delete;
    AllocationPageTable& operator=(const AllocationPageTable&) = delete;

    // Add is false when the pointer would need a region beyond the five
    // (nothing recorded) or a node could not be made; Remove is false when
    // the pointer was not recorded.
    bool Add(const void* p);
    bool Remove(const void* p);
    bool Contains(const void* p) const;

    // Nodes and region roots (a racy snapshot while others allocate).
    int64_t SumBookKeeping() const;

    struct Leaf;
    struct Level3;
    struct Level2;
    struct Root;

private:
    struct RegionData;
    struct RetiredNodes;

    template<class T> void RetireNode(T* n, Stripe* s);
    void ReclaimRetired();

    // The locked stripe of the pointer, or null when its region has no entry
    // (and, with claim, none can be made). A stripe another thread owns is
    // taken back first.
    Stripe* LockStripe(const void* p, bool claim, int slot) const;
    static void UnlockStripe(Stripe* s) { s->lock.Unlock(); }
    // The stripe of the pointer when the calling thread owns it, marked busy;
    // null when the caller must lock it.
    Stripe* EnterOwnedStripe(const void* p, int slot) const;
    static void LeaveOwnedStripe(Stripe* s) { s->busy.store(0, std::memory_order_release); }
    void TakeBack(Stripe* const* stripes, int count) const;
    void NoteLockedUpdate(Stripe* s, int slot) const;
    bool AddLocked(Stripe* s, const void* p);
    Leaf* MakeLeaf(Stripe* s, const void* p);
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
    mutable std::atomic<uint32_t> m_Keys[kRegionCount];
    mutable std::atomic<RegionData*> m_Regions[kRegionCount];
    mutable AllocatorSpinLock m_RegionLock;
    mutable std::atomic<int64_t> m_RegionBytes{0};
    RetiredNodes* m_Retired;
    const bool m_ProcessBarrier;
};
