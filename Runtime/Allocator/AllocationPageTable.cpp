#include "Runtime/Allocator/AllocationPageTable.h"

#include "Runtime/Allocator/AllocatorThreadSlot.h"
#include "Runtime/Allocator/MemoryManager.h"

#include <cstdlib>
#include <cstring>
#include <linux/membarrier.h>
#include <new>
#include <sched.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <type_traits>
#include <unistd.h>

// Bits and child pointers are atomics because lookups read them without the
// stripe lock; every write is made under it or by the stripe's owner, one
// writer at a time. Counts are read only by that writer.
// 512 bits in the one 64-byte line that starts inside the node, so that a
// lookup touches a single line of it; the count of bits set follows the line,
// so that a removal learns whether the leaf empties from one word.
struct AllocationPageTable::Leaf
{
    unsigned char raw[136];
};

// Counts are the number of children: they change only when nodes come and
// go, never on the common path.
struct AllocationPageTable::Level3
{
    std::atomic<Leaf*> child[32];
    uint64_t count;
};

struct AllocationPageTable::Level2
{
    std::atomic<Level3*> child[128];
    uint64_t count;
};

// Its count is the number of level-2 children; each child belongs to the stripe of its slot.
struct AllocationPageTable::Root
{
    std::atomic<Level2*> child[128];
    uint64_t count;
};

// leaves: every leaf of the tree by address bits 13-31, so that the common
// path reads one entry instead of walking three levels (null when the
// reservation failed: then the tree is walked). Written with the tree, by
// the same writer; address space reserved, pages made as entries are set.
struct AllocationPageTable::RegionData
{
    static constexpr size_t kLeafCount = size_t(1) << 19;
    static constexpr size_t kLeavesBytes = kLeafCount * sizeof(std::atomic<Leaf*>);

    Stripe stripes[kStripeCount];
    Root root;
    std::atomic<Leaf*>* leaves;
};

static_assert(sizeof(AllocationPageTable::Root) == 1032);
static_assert(sizeof(AllocationPageTable::Level2) == 1032);
static_assert(sizeof(AllocationPageTable::Level3) == 264);
static_assert(sizeof(AllocationPageTable::Leaf) == 136);

namespace
{
struct Index
{
    uint32_t key;
    unsigned l1, l2, l3, word, bit;
    unsigned leaf; // l1, l2 and l3 together
};

Index Split(const void* p)
{
    uintptr_t a = reinterpret_cast<uintptr_t>(p);
    Index i;
    i.key = uint32_t(a >> 32);
    i.l1 = unsigned(a >> 25) & 127;
    i.l2 = unsigned(a >> 18) & 127;
    i.l3 = unsigned(a >> 13) & 31;
    i.word = unsigned(a >> 9) & 15;
    i.bit = unsigned(a >> 4) & 31;
    i.leaf = unsigned(a >> 13) & 0x7FFFF;
    return i;
}

// Any node of at least 8-byte alignment holds a 64-byte aligned line that ends
// by its byte 120; the line's live count follows it.
inline std::atomic<uint32_t>* LeafBits(const AllocationPageTable::Leaf* leaf)
{
    uintptr_t a = (reinterpret_cast<uintptr_t>(leaf) + 63) & ~uintptr_t(63);
    return reinterpret_cast<std::atomic<uint32_t>*>(a);
}

template<class T>
T* NewNode(AllocationPageTable::Stripe* s)
{
    T* n = static_cast<T*>(MemoryManager::LowLevelCAllocate(1, sizeof(T)));
    if (n)
        AllocationPageTable::Stripe::Add(s->bookKeeping, int64_t(sizeof(T)));
    return n;
}

template<class T>
void FreeNode(T* n, AllocationPageTable::Stripe* s)
{
    AllocationPageTable::Stripe::Add(s->bookKeeping, -int64_t(sizeof(T)));
    MemoryManager::LowLevelFree(n, sizeof(T));
}

// Lookups without the lock. A thread with a slot marks each lookup by making
// its section counter odd for the lookup's duration; a node taken out of the
// tree is freed only once every slot that was inside a lookup has left it.
// The lookup's side of the fence costs nothing where the kernel offers the
// process-wide barrier (the remover issues it); elsewhere, and under the
// thread sanitizer, which does not see that barrier, both sides fence.
struct alignas(64) LookupSection
{
    std::atomic<uint64_t> counter{0};
};
LookupSection g_Sections[AllocatorThreadSlot::kCount];

bool RegisterProcessBarrier()
{
#if defined(__SANITIZE_THREAD__)
    return false;
#else
    return syscall(SYS_membarrier, MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED, 0, 0) == 0;
#endif
}

// Decided before the first table exists and never changed.
bool UseProcessBarrier()
{
    static const bool use = RegisterProcessBarrier();
    return use;
}

inline void EnterLookup(int slot, bool processBarrier)
{
    std::atomic<uint64_t>& c = g_Sections[slot].counter;
    if (processBarrier)
    {
        c.store(c.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
        std::atomic_signal_fence(std::memory_order_seq_cst);
    }
    else
        c.exchange(c.load(std::memory_order_relaxed) + 1, std::memory_order_seq_cst);
}

inline void LeaveLookup(int slot)
{
    std::atomic<uint64_t>& c = g_Sections[slot].counter;
    c.store(c.load(std::memory_order_relaxed) + 1, std::memory_order_release);
}

// Every other thread of the process passes a full memory barrier before this
// returns; a plain fence where the kernel offers no such barrier.
void ProcessWideBarrier(bool processBarrier)
{
    if (!processBarrier || syscall(SYS_membarrier, MEMBARRIER_CMD_PRIVATE_EXPEDITED, 0, 0) != 0)
        std::atomic_thread_fence(std::memory_order_seq_cst);
}

template<class Done>
void SpinUntil(Done done)
{
    for (int spins = 0; !done(); ++spins)
    {
        if (spins > 64)
            sched_yield();
        else
            __builtin_ia32_pause();
    }
}

// After nodes were taken out of the tree: returns once no lookup can still
// be reading them.
void WaitForLookups(bool processBarrier)
{
    ProcessWideBarrier(processBarrier);
    for (LookupSection& section : g_Sections)
    {
        uint64_t seen = section.counter.load(std::memory_order_acquire);
        if ((seen & 1) == 0)
            continue;
        SpinUntil([&] { return section.counter.load(std::memory_order_acquire) != seen; });
    }
}

// A stripe becomes its user's after this many locked updates in a row from
// one thread, doubled for every time it was taken back (up to 2^12 times),
// so that stripes threads share settle on the lock.
constexpr int kOwnAfter = 64;
constexpr int kMostTakeBacks = 12;
constexpr bool kGrantStripes = true;

std::atomic<uint64_t> g_OwnerSerial{1};
std::atomic<uint64_t> g_TableSerial{0};

// -1 for none.
inline int OwnerSlot(uint64_t owner)
{
    return int(owner & 0xFF) - 1;
}

} // namespace

// Nodes taken out of the tree wait in their remover's list until no lookup
// can be reading them; a remover whose list reaches kReclaimAt frees it after
// releasing its stripe. Each thread slot has a list of its own, so removers
// share no line; threads without a slot share one list under a lock. Bytes
// leave the bookkeeping when their nodes leave the tree.
// A slot's reclaimed leaves are kept (up to kSpareLeaves) and made into its
// next new leaves: heaps of large blocks empty and refill leaves all the
// time, and a zero-filled system block each time costs more than the rest of
// the update. Entries carry kLeafTag in their low bit when they are leaves.
struct AllocationPageTable::RetiredNodes
{
    // Each reclaim waits on every thread (a process-wide barrier), so it
    // waits for many nodes at once.
    static constexpr int kReclaimAt = 1024;
    // Every remover adds at most three nodes before it reclaims.
    static constexpr int kCapacity = 2 * kReclaimAt;
    static constexpr int kSpareLeaves = 512;
    static constexpr uintptr_t kLeafTag = 1;
    struct List
    {
        std::atomic<int> count{0};
        void* nodes[kCapacity];
        int spareCount = 0;
        void* spare[kSpareLeaves];
    };
    // Written by the slot's thread alone (made on its first retirement).
    List* slots[AllocatorThreadSlot::kCount] = {};
    AllocatorSpinLock lock;
    List shared;
};

namespace
{
void* Untagged(void* node)
{
    return reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(node) & ~AllocationPageTable::kNodeTagMask);
}

void FreeList(void* const* nodes, int count)
{
    for (int i = 0; i < count; ++i)
        MemoryManager::LowLevelFree(Untagged(nodes[i]));
}

// Once no lookup can read them: leaves become the list's spares while there
// is room, everything else goes back to the system.
void RecycleList(AllocationPageTable::RetiredNodes::List& list, int count)
{
    using RetiredNodes = AllocationPageTable::RetiredNodes;
    for (int i = 0; i < count; ++i)
    {
        void* node = list.nodes[i];
        if ((reinterpret_cast<uintptr_t>(node) & RetiredNodes::kLeafTag) && list.spareCount < RetiredNodes::kSpareLeaves)
            list.spare[list.spareCount++] = Untagged(node);
        else
            MemoryManager::LowLevelFree(Untagged(node));
    }
}
} // namespace

template<class T>
void AllocationPageTable::RetireNode(T* n, Stripe* s)
{
    Stripe::Add(s->bookKeeping, -int64_t(sizeof(T)));
    RetiredNodes& r = *m_Retired;
    int slot = AllocatorThreadSlot::Current();
    RetiredNodes::List* list = slot >= 0 ? r.slots[slot] : nullptr;
    if (slot >= 0 && list == nullptr)
    {
        // Plain system memory, as the table's own.
        if (void* memory = std::malloc(sizeof(RetiredNodes::List)))
            list = r.slots[slot] = new (memory) RetiredNodes::List();
    }
    bool shared = list == nullptr;
    if (shared)
    {
        list = &r.shared;
        r.lock.Lock();
    }
    int count = list->count.load(std::memory_order_relaxed);
    if (count == RetiredNodes::kCapacity)
    {
        WaitForLookups(m_ProcessBarrier);
        if (shared)
            FreeList(list->nodes, count);
        else
            RecycleList(*list, count);
        count = 0;
    }
    list->nodes[count] = std::is_same_v<T, Leaf> ? reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(n) | RetiredNodes::kLeafTag) : n;
    list->count.store(count + 1, std::memory_order_relaxed);
    if (shared)
        r.lock.Unlock();
}

void AllocationPageTable::ReclaimRetired()
{
    RetiredNodes& r = *m_Retired;
    int slot = AllocatorThreadSlot::Current();
    if (RetiredNodes::List* list = slot >= 0 ? r.slots[slot] : nullptr)
    {
        int count = list->count.load(std::memory_order_relaxed);
        if (count < RetiredNodes::kReclaimAt)
            return;
        WaitForLookups(m_ProcessBarrier);
        RecycleList(*list, count);
        list->count.store(0, std::memory_order_relaxed);
        return;
    }
    if (r.shared.count.load(std::memory_order_relaxed) < RetiredNodes::kReclaimAt)
        return;
    void* batch[RetiredNodes::kCapacity];
    int count;
    {
        AllocatorSpinLock::AutoLock lock(r.lock);
        count = r.shared.count.load(std::memory_order_relaxed);
        if (count < RetiredNodes::kReclaimAt)
            return;
        std::memcpy(batch, r.shared.nodes, sizeof(void*) * size_t(count));
        r.shared.count.store(0, std::memory_order_relaxed);
    }
    WaitForLookups(m_ProcessBarrier);
    FreeList(batch, count);
}

AllocationPageTable::AllocationPageTable(int regions)
    : m_RegionCount(regions < 2 ? 2 : regions > kMostRegions ? kMostRegions : regions)
    , m_ProcessBarrier(UseProcessBarrier())
    , m_Serial(g_TableSerial.fetch_add(1, std::memory_order_relaxed) + 1)
{
    for (int r = 0; r < m_RegionCount; ++r)
    {
        m_Keys[r].store(0);
        m_Regions[r].store(nullptr);
    }
    // Plain system memory: tables are made before the engine's heaps exist.
    void* memory = std::malloc(sizeof(RetiredNodes));
    if (memory == nullptr)
        std::abort();
    m_Retired = new (memory) RetiredNodes();
}

AllocationPageTable::~AllocationPageTable()
{
    for (int r = 0; r < m_RegionCount; ++r)
    {
        RegionData* region = m_Regions[r].load();
        if (!region)
            continue;
        for (unsigned l1 = 0; l1 < 128; ++l1)
        {
            Level2* l2 = region->root.child[l1].load(std::memory_order_relaxed);
            if (!l2)
                continue;
            Stripe* s = &region->stripes[l1];
            for (std::atomic<Level3*>& c3 : l2->child)
            {
                Level3* l3 = c3.load(std::memory_order_relaxed);
                if (!l3)
                    continue;
                for (std::atomic<Leaf*>& leaf : l3->child)
                    if (Leaf* n = leaf.load(std::memory_order_relaxed))
                        FreeNode(n, s);
                FreeNode(l3, s);
            }
            FreeNode(l2, s);
        }
        if (region->leaves)
            munmap(region->leaves, RegionData::kLeavesBytes);
        std::free(region);
        m_Regions[r].store(nullptr);
    }
    for (RetiredNodes::List* list : m_Retired->slots)
        if (list)
        {
            FreeList(list->nodes, list->count.load(std::memory_order_relaxed));
            FreeList(list->spare, list->spareCount);
            std::free(list);
        }
    FreeList(m_Retired->shared.nodes, m_Retired->shared.count.load(std::memory_order_relaxed));
    m_Retired->~RetiredNodes();
    std::free(m_Retired);
}

// Entry 0 belongs to the low 4 GiB; a high address only ever uses the others.
[[gnu::always_inline]] inline int AllocationPageTable::FindRegion(uint32_t key) const
{
    if (key == 0)
        return m_Regions[0].load(std::memory_order_acquire) ? 0 : -1;
    for (int r = 1; r < m_RegionCount; ++r)
        if (m_Regions[r].load(std::memory_order_acquire) && m_Keys[r].load(std::memory_order_relaxed) == key)
            return r;
    return -1;
}

int AllocationPageTable::ClaimRegion(uint32_t key) const
{
    AllocatorSpinLock::AutoLock lock(m_RegionLock);
    int r = FindRegion(key);
    if (r >= 0)
        return r;
    int first = key == 0 ? 0 : 1;
    int last = key == 0 ? 1 : m_RegionCount;
    for (int e = first; e < last; ++e)
    {
        if (m_Regions[e].load(std::memory_order_relaxed) != nullptr)
            continue;
        // Cache-line aligned so that no two stripes share a line.
        constexpr size_t kRegionBytes = (sizeof(RegionData) + 63) & ~size_t(63);
        void* memory = std::aligned_alloc(64, kRegionBytes);
        if (memory == nullptr)
            return -1;
        std::memset(memory, 0, kRegionBytes);
        RegionData* region = new (memory) RegionData();
        void* leaves = mmap(nullptr, RegionData::kLeavesBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        region->leaves = leaves == MAP_FAILED ? nullptr : static_cast<std::atomic<Leaf*>*>(leaves);
        m_RegionBytes.fetch_add(int64_t(sizeof(RegionData)), std::memory_order_relaxed);
        m_Keys[e].store(key, std::memory_order_relaxed);
        m_Regions[e].store(region, std::memory_order_release);
        return e;
    }
    if (key != 0)
        for (int e = 1; e < m_RegionCount; ++e)
            if (RekeyIfEmpty(e, key))
                return e;
    return -1;
}

// Under m_RegionLock. Holding every stripe lock of the region shuts out each
// thread that found it under its old key; those see the new key and look again.
bool AllocationPageTable::RekeyIfEmpty(int entry, uint32_t key) const
{
    RegionData* region = m_Regions[entry].load(std::memory_order_relaxed);
    if (__atomic_load_n(&region->root.count, __ATOMIC_RELAXED) != 0)
        return false;
    Stripe* stripes[kStripeCount];
    for (int k = 0; k < kStripeCount; ++k)
    {
        stripes[k] = &region->stripes[k];
        stripes[k]->lock.Lock();
    }
    TakeBack(stripes, kStripeCount);
    bool empty = region->root.count == 0;
    if (empty)
        m_Keys[entry].store(key, std::memory_order_relaxed);
    for (Stripe& s : region->stripes)
        s.lock.Unlock();
    return empty;
}

AllocationPageTable::Stripe* AllocationPageTable::LockStripe(const void* p, bool claim, int slot) const
{
    Index i = Split(p);
    for (;;)
    {
        int r = FindRegion(i.key);
        if (r < 0 && claim)
            r = ClaimRegion(i.key);
        if (r < 0)
            return nullptr;
        Stripe* s = &m_Regions[r].load(std::memory_order_acquire)->stripes[i.l1];
        s->lock.Lock();
        if (m_Keys[r].load(std::memory_order_relaxed) == i.key)
        {
            uint64_t owner = s->owner.load(std::memory_order_relaxed);
            if (owner != 0 && OwnerSlot(owner) != slot)
                TakeBack(&s, 1);
            return s;
        }
        s->lock.Unlock();
    }
}

// The owner sets its slot's mark, then reads the owner again (see BusyMark).
[[gnu::always_inline]] inline AllocationPageTable::Stripe* AllocationPageTable::EnterOwnedStripe(const void* p, int slot, uint64_t& owner) const
{
    Index i = Split(p);
    int r = FindRegion(i.key);
    if (r < 0)
        return nullptr;
    Stripe* s = &m_Regions[r].load(std::memory_order_acquire)->stripes[i.l1];
    if (OwnerSlot(s->owner.load(std::memory_order_relaxed)) != slot)
        return nullptr;
    MarkBusy(slot, s);
    owner = s->owner.load(std::memory_order_seq_cst);
    if (OwnerSlot(owner) == slot && m_Keys[r].load(std::memory_order_relaxed) == i.key)
        return s;
    ClearBusy(slot);
    return nullptr;
}

// Under the lock of every stripe given. The owner is only set under the lock,
// so the slot read here is the one whose mark can guard an update. A mark
// still naming the stripe after the barrier is either an update begun before
// it (waited for) or one that will see the owner gone and drop the mark at
// once; after that the former owner goes to the lock, which is held here.
void AllocationPageTable::TakeBack(Stripe* const* stripes, int count) const
{
    int slots[kStripeCount];
    bool any = false;
    for (int k = 0; k < count; ++k)
    {
        uint64_t owner = stripes[k]->owner.load(std::memory_order_relaxed);
        slots[k] = OwnerSlot(owner);
        if (owner == 0)
            continue;
        stripes[k]->owner.store(0, std::memory_order_seq_cst);
        if (stripes[k]->takeBacks < kMostTakeBacks)
            ++stripes[k]->takeBacks;
        stripes[k]->streak = 0;
        any = true;
    }
    if (!any)
        return;
    if (m_ProcessBarrier)
        ProcessWideBarrier(true);
    for (int k = 0; k < count; ++k)
        if (slots[k] >= 0)
        {
            const std::atomic<const Stripe*>& mark = s_BusyMarks[slots[k]].stripe;
            SpinUntil([&] { return mark.load(std::memory_order_seq_cst) != stripes[k]; });
        }
}

// Under the stripe's lock, after an Add or Remove.
void AllocationPageTable::NoteLockedUpdate(Stripe* s, int slot) const
{
    if (!kGrantStripes || slot < 0)
        return;
    if (s->lastSlot != slot)
    {
        s->lastSlot = slot;
        s->streak = 0;
    }
    if (++s->streak >= (kOwnAfter << s->takeBacks) && s->owner.load(std::memory_order_relaxed) == 0)
        s->owner.store((g_OwnerSerial.fetch_add(1, std::memory_order_relaxed) << 8) | uint64_t(slot + 1), std::memory_order_relaxed);
}

namespace
{
// The stripe sits at the start of its region's data, so the region (and its root)
// is found from the stripe.
template<class RegionDataT>
RegionDataT* RegionOf(AllocationPageTable::Stripe* s, unsigned l1)
{
    return reinterpret_cast<RegionDataT*>(s - l1);
}
} // namespace

// Nodes and bits are published with release stores: a lookup that finds a
// node sees it zero-filled, and one that finds a bit of a re-keyed region
// sees the region's new key.
// The pointer's leaf, made with the nodes above it as needed (null when a
// node could not be made).
AllocationPageTable::Leaf* AllocationPageTable::MakeLeaf(Stripe* s, const void* p)
{
    Index i = Split(p);
    RegionData* region = RegionOf<RegionData>(s, i.l1);
    Root& root = region->root;
    Level2* l2 = root.child[i.l1].load(std::memory_order_relaxed);
    if (!l2)
    {
        if (!(l2 = NewNode<Level2>(s)))
            return nullptr;
        root.child[i.l1].store(l2, std::memory_order_release);
        __atomic_fetch_add(&root.count, 1, __ATOMIC_RELAXED);
    }
    Level3* l3 = l2->child[i.l2].load(std::memory_order_relaxed);
    if (!l3)
    {
        if (!(l3 = NewNode<Level3>(s)))
            return nullptr;
        l2->child[i.l2].store(l3, std::memory_order_release);
        l2->count++;
    }
    Leaf* leaf = l3->child[i.l3].load(std::memory_order_relaxed);
    if (!leaf)
    {
        if (!(leaf = NewLeaf(s)))
            return nullptr;
        l3->child[i.l3].store(leaf, std::memory_order_release);
        l3->count++;
        if (region->leaves)
            region->leaves[i.leaf].store(leaf, std::memory_order_release);
    }
    return leaf;
}

// A spare of the calling thread's slot, zero-filled, or a new node.
AllocationPageTable::Leaf* AllocationPageTable::NewLeaf(Stripe* s)
{
    int slot = AllocatorThreadSlot::Current();
    RetiredNodes::List* list = slot >= 0 ? m_Retired->slots[slot] : nullptr;
    if (list == nullptr || list->spareCount == 0)
        return NewNode<Leaf>(s);
    Leaf* leaf = static_cast<Leaf*>(list->spare[--list->spareCount]);
    std::memset(leaf, 0, sizeof(Leaf));
    Stripe::Add(s->bookKeeping, int64_t(sizeof(Leaf)));
    return leaf;
}

// Takes the emptied leaf of the pointer out of the tree, with the nodes above
// it that it leaves empty.
void AllocationPageTable::RetireLeaf(Stripe* s, const void* p)
{
    Index i = Split(p);
    RegionData* region = RegionOf<RegionData>(s, i.l1);
    Root& root = region->root;
    Level2* l2 = root.child[i.l1].load(std::memory_order_relaxed);
    Level3* l3 = l2->child[i.l2].load(std::memory_order_relaxed);
    Leaf* leaf = l3->child[i.l3].load(std::memory_order_relaxed);
    ForgetCachedLeaf(p);
    l3->child[i.l3].store(nullptr, std::memory_order_relaxed);
    if (region->leaves)
        region->leaves[i.leaf].store(nullptr, std::memory_order_relaxed);
    RetireNode(leaf, s);
    if (--l3->count != 0)
        return;
    l2->child[i.l2].store(nullptr, std::memory_order_relaxed);
    RetireNode(l3, s);
    if (--l2->count != 0)
        return;
    root.child[i.l1].store(nullptr, std::memory_order_relaxed);
    RetireNode(l2, s);
    __atomic_fetch_sub(&root.count, 1, __ATOMIC_RELAXED);
}

namespace
{
template<class RegionDataT>
[[gnu::always_inline]] inline auto* FindLeaf(const RegionDataT& region, const Index& i, std::memory_order order)
{
    if (__builtin_expect(region.leaves != nullptr, 1))
        return region.leaves[i.leaf].load(order);
    auto* l2 = region.root.child[i.l1].load(order);
    if (!l2)
        return decltype(region.leaves[0].load())(nullptr);
    auto* l3 = l2->child[i.l2].load(order);
    return l3 ? l3->child[i.l3].load(order) : nullptr;
}
} // namespace

[[gnu::always_inline]] inline AllocationPageTable::Leaf* AllocationPageTable::AddLocked(Stripe* s, const void* p)
{
    Index i = Split(p);
    Leaf* leaf = FindLeaf(*RegionOf<RegionData>(s, i.l1), i, std::memory_order_relaxed);
    if (__builtin_expect(!leaf, 0) && !(leaf = MakeLeaf(s, p)))
        return nullptr;
    std::atomic<uint32_t>& bits = LeafBits(leaf)[i.word];
    uint32_t mask = uint32_t(1) << i.bit;
    uint32_t word = bits.load(std::memory_order_relaxed);
    if (!(word & mask))
    {
        bits.store(word | mask, std::memory_order_release);
        AddLive(LeafBits(leaf), 1);
    }
    return leaf;
}

[[gnu::always_inline]] inline bool AllocationPageTable::RemoveLocked(Stripe* s, const void* p, bool& retired)
{
    Index i = Split(p);
    Leaf* leaf = FindLeaf(*RegionOf<RegionData>(s, i.l1), i, std::memory_order_relaxed);
    if (!leaf)
        return false;
    std::atomic<uint32_t>* bits = LeafBits(leaf);
    uint32_t mask = uint32_t(1) << i.bit;
    uint32_t word = bits[i.word].load(std::memory_order_relaxed);
    if (!(word & mask))
        return false;
    bits[i.word].store(word & ~mask, std::memory_order_release);
    if (__builtin_expect(DropLive(bits), 1))
        return true;
    retired = true;
    RetireLeaf(s, p);
    return true;
}

namespace
{
template<class RegionDataT>
bool TestBit(const RegionDataT& region, const Index& i)
{
    auto* leaf = FindLeaf(region, i, std::memory_order_acquire);
    return leaf && (LeafBits(leaf)[i.word].load(std::memory_order_acquire) & (uint32_t(1) << i.bit)) != 0;
}
} // namespace

bool AllocationPageTable::ContainsLocked(const Stripe* s, const void* p) const
{
    // Every recorded pointer starts a 16-byte granule; anything else is interior.
    if ((reinterpret_cast<uintptr_t>(p) & 15) != 0)
        return false;
    Index i = Split(p);
    return TestBit(*RegionOf<RegionData>(const_cast<Stripe*>(s), i.l1), i);
}

void AllocationPageTable::CacheLeaf(const void* p, Stripe* s, const Leaf* leaf, uint64_t owner) const
{
    uintptr_t a = reinterpret_cast<uintptr_t>(p);
    CachedLeaf& c = t_CachedLeaves[(a >> 13) & (kCachedLeaves - 1)];
    c.page = a >> 13;
    c.table = m_Serial;
    c.stripe = s;
    c.bits = LeafBits(leaf);
    c.owner = owner;
}

void AllocationPageTable::ForgetCachedLeaf(const void* p) const
{
    uintptr_t a = reinterpret_cast<uintptr_t>(p);
    CachedLeaf& c = t_CachedLeaves[(a >> 13) & (kCachedLeaves - 1)];
    // Table 0 matches no table; a page of 0 would still match a pointer below
    // 8 KiB (a bad one handed to a free) and lead it to the retired leaf.
    if (c.page == (a >> 13) && c.table == m_Serial)
        c.table = 0;
}

void AllocationPageTable::ForgetCachedLeaves()
{
    for (CachedLeaf& c : t_CachedLeaves)
        c = CachedLeaf{};
}

bool AllocationPageTable::RetireOwnedLeaf(Stripe* s, const void* p, int slot)
{
    RetireLeaf(s, p);
    ClearBusy(slot);
    ReclaimRetired();
    return true;
}

bool AllocationPageTable::AddUncached(const void* p)
{
    int slot = AllocatorThreadSlot::Current();
    if (slot >= 0)
    {
        uint64_t owner;
        if (Stripe* s = EnterOwnedStripe(p, slot, owner))
        {
            Leaf* leaf = AddLocked(s, p);
            if (leaf)
                CacheLeaf(p, s, leaf, owner);
            ClearBusy(slot);
            return leaf != nullptr;
        }
    }
    Stripe* s = LockStripe(p, true, slot);
    if (!s)
        return false;
    bool added = AddLocked(s, p) != nullptr;
    NoteLockedUpdate(s, slot);
    UnlockStripe(s);
    return added;
}

bool AllocationPageTable::RemoveUncached(const void* p)
{
    int slot = AllocatorThreadSlot::Current();
    bool removed;
    bool retired = false;
    uint64_t owner;
    Stripe* s = slot >= 0 ? EnterOwnedStripe(p, slot, owner) : nullptr;
    if (s)
    {
        removed = RemoveLocked(s, p, retired);
        ClearBusy(slot);
    }
    else
    {
        // A pointer that is not recorded (the manager asks every allocator)
        // must not take a stripe back from its owner.
        if (slot >= 0 && !Contains(p))
            return false;
        s = LockStripe(p, false, slot);
        if (!s)
            return false;
        removed = RemoveLocked(s, p, retired);
        NoteLockedUpdate(s, slot);
        UnlockStripe(s);
    }
    if (__builtin_expect(retired, 0))
        ReclaimRetired();
    return removed;
}

// Without a lock: the region is found by its key, the bit read, and the key
// checked again, so a region re-keyed meanwhile answers false (its tree was
// empty when it was re-keyed, so no pointer of the old window was recorded).
bool AllocationPageTable::Contains(const void* p) const
{
    if ((reinterpret_cast<uintptr_t>(p) & 15) != 0)
        return false;
    int slot = AllocatorThreadSlot::Current();
    if (slot < 0)
    {
        Stripe* s = LockStripe(p, false, slot);
        if (!s)
            return false;
        bool found = ContainsLocked(s, p);
        UnlockStripe(s);
        return found;
    }
    Index i = Split(p);
    EnterLookup(slot, m_ProcessBarrier);
    bool found = false;
    int r = FindRegion(i.key);
    if (r >= 0)
        found = TestBit(*m_Regions[r].load(std::memory_order_acquire), i) && m_Keys[r].load(std::memory_order_acquire) == i.key;
    LeaveLookup(slot);
    return found;
}

template<class F>
void AllocationPageTable::ForEachStripe(F f) const
{
    for (int r = 0; r < m_RegionCount; ++r)
        if (RegionData* region = m_Regions[r].load(std::memory_order_acquire))
            for (const Stripe& s : region->stripes)
                f(s);
}

int64_t AllocationPageTable::SumBookKeeping() const
{
    int64_t total = m_RegionBytes.load(std::memory_order_relaxed);
    ForEachStripe([&](const Stripe& s) { total += s.bookKeeping.load(std::memory_order_relaxed); });
    return total;
}
