#include "Runtime/Allocator/AllocationPageTable.h"

#include "Runtime/Allocator/MemoryManager.h"

#include <cstdlib>
#include <cstring>
#include <new>

struct AllocationPageTable::Leaf
{
    uint64_t bits[16]; // 32 bits used per word
    uint64_t count;
};

struct AllocationPageTable::Level3
{
    Leaf* child[32];
    uint64_t count;
};

struct AllocationPageTable::Level2
{
    Level3* child[128];
    uint64_t count;
};

// Its count is the number of level-2 children; each child belongs to the stripe of its slot.
struct AllocationPageTable::Root
{
    Level2* child[128];
    uint64_t count;
};

struct AllocationPageTable::RegionData
{
    Stripe stripes[kStripeCount];
    Root root;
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
    return i;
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

} // namespace

AllocationPageTable::AllocationPageTable()
{
    for (int r = 0; r < kRegionCount; ++r)
    {
        m_Keys[r].store(0);
        m_Regions[r].store(nullptr);
    }
}

AllocationPageTable::~AllocationPageTable()
{
    for (int r = 0; r < kRegionCount; ++r)
    {
        RegionData* region = m_Regions[r].load();
        if (!region)
            continue;
        for (unsigned l1 = 0; l1 < 128; ++l1)
        {
            Level2* l2 = region->root.child[l1];
            if (!l2)
                continue;
            Stripe* s = &region->stripes[l1];
            for (Level3* l3 : l2->child)
            {
                if (!l3)
                    continue;
                for (Leaf* leaf : l3->child)
                    if (leaf)
                        FreeNode(leaf, s);
                FreeNode(l3, s);
            }
            FreeNode(l2, s);
        }
        std::free(region);
        m_Regions[r].store(nullptr);
    }
}

// Entry 0 belongs to the low 4 GiB; a high address only ever uses entries 1-4.
int AllocationPageTable::FindRegion(uint32_t key) const
{
    if (key == 0)
        return m_Regions[0].load(std::memory_order_acquire) ? 0 : -1;
    for (int r = 1; r < kRegionCount; ++r)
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
    int last = key == 0 ? 1 : kRegionCount;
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
        m_RegionBytes.fetch_add(int64_t(sizeof(RegionData)), std::memory_order_relaxed);
        m_Keys[e].store(key, std::memory_order_relaxed);
        m_Regions[e].store(region, std::memory_order_release);
        return e;
    }
    if (key != 0)
        for (int e = 1; e < kRegionCount; ++e)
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
    for (Stripe& s : region->stripes)
        s.lock.Lock();
    bool empty = region->root.count == 0;
    if (empty)
        m_Keys[entry].store(key, std::memory_order_relaxed);
    for (Stripe& s : region->stripes)
        s.lock.Unlock();
    return empty;
}

AllocationPageTable::Stripe* AllocationPageTable::LockStripe(const void* p, bool claim) const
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
            return s;
        s->lock.Unlock();
    }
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

bool AllocationPageTable::AddLocked(Stripe* s, const void* p)
{
    Index i = Split(p);
    Root& root = RegionOf<RegionData>(s, i.l1)->root;
    Level2*& l2 = root.child[i.l1];
    if (!l2)
    {
        if (!(l2 = NewNode<Level2>(s)))
            return false;
        __atomic_fetch_add(&root.count, 1, __ATOMIC_RELAXED);
    }
    Level3*& l3 = l2->child[i.l2];
    if (!l3)
    {
        if (!(l3 = NewNode<Level3>(s)))
            return false;
    }
    Leaf*& leaf = l3->child[i.l3];
    if (!leaf)
    {
        if (!(leaf = NewNode<Leaf>(s)))
            return false;
    }
    uint64_t mask = uint64_t(1) << i.bit;
    if (leaf->bits[i.word] & mask)
        return true;
    leaf->bits[i.word] |= mask;
    leaf->count++;
    l3->count++;
    l2->count++;
    return true;
}

bool AllocationPageTable::RemoveLocked(Stripe* s, const void* p)
{
    Index i = Split(p);
    Root& root = RegionOf<RegionData>(s, i.l1)->root;
    Level2*& l2 = root.child[i.l1];
    if (!l2)
        return false;
    Level3*& l3 = l2->child[i.l2];
    if (!l3)
        return false;
    Leaf*& leaf = l3->child[i.l3];
    uint64_t mask = uint64_t(1) << i.bit;
    if (!leaf || !(leaf->bits[i.word] & mask))
        return false;
    leaf->bits[i.word] &= ~mask;
    if (--leaf->count == 0)
    {
        FreeNode(leaf, s);
        leaf = nullptr;
    }
    if (--l3->count == 0)
    {
        FreeNode(l3, s);
        l3 = nullptr;
    }
    if (--l2->count == 0)
    {
        FreeNode(l2, s);
        l2 = nullptr;
        __atomic_fetch_sub(&root.count, 1, __ATOMIC_RELAXED);
    }
    return true;
}

bool AllocationPageTable::ContainsLocked(const Stripe* s, const void* p) const
{
    // Every recorded pointer starts a 16-byte granule; anything else is interior.
    if ((reinterpret_cast<uintptr_t>(p) & 15) != 0)
        return false;
    Index i = Split(p);
    const Root& root = RegionOf<RegionData>(const_cast<Stripe*>(s), i.l1)->root;
    const Level2* l2 = root.child[i.l1];
    if (!l2)
        return false;
    const Level3* l3 = l2->child[i.l2];
    if (!l3)
        return false;
    const Leaf* leaf = l3->child[i.l3];
    return leaf && (leaf->bits[i.word] & (uint64_t(1) << i.bit)) != 0;
}

bool AllocationPageTable::Add(const void* p)
{
    Stripe* s = LockStripe(p, true);
    if (!s)
        return false;
    bool added = AddLocked(s, p);
    UnlockStripe(s);
    return added;
}

bool AllocationPageTable::Remove(const void* p)
{
    Stripe* s = LockStripe(p, false);
    if (!s)
        return false;
    bool removed = RemoveLocked(s, p);
    UnlockStripe(s);
    return removed;
}

bool AllocationPageTable::Contains(const void* p) const
{
    if ((reinterpret_cast<uintptr_t>(p) & 15) != 0)
        return false;
    Stripe* s = LockStripe(p, false);
    if (!s)
        return false;
    bool found = ContainsLocked(s, p);
    UnlockStripe(s);
    return found;
}

template<class F>
void AllocationPageTable::ForEachStripe(F f) const
{
    for (int r = 0; r < kRegionCount; ++r)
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
