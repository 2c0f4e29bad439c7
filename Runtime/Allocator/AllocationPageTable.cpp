#include "Runtime/Allocator/AllocationPageTable.h"

#include "Runtime/Allocator/MemoryManager.h"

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

struct AllocationPageTable::Root
{
    Level2* child[128];
    uint64_t count;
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
T* NewNode(size_t& bookKeeping)
{
    T* n = static_cast<T*>(MemoryManager::LowLevelCAllocate(1, sizeof(T)));
    if (n)
        bookKeeping += sizeof(T);
    return n;
}

template<class T>
void FreeNode(T* n, size_t& bookKeeping)
{
    bookKeeping -= sizeof(T);
    MemoryManager::LowLevelFree(n, sizeof(T));
}
} // namespace

AllocationPageTable::AllocationPageTable(size_t& bookKeeping)
    : m_BookKeeping(bookKeeping)
{
    for (Region& r : m_Regions)
        r = Region{0, nullptr};
}

AllocationPageTable::~AllocationPageTable()
{
    for (Region& r : m_Regions)
    {
        if (!r.root)
            continue;
        for (Level2* l2 : r.root->child)
        {
            if (!l2)
                continue;
            for (Level3* l3 : l2->child)
            {
                if (!l3)
                    continue;
                for (Leaf* leaf : l3->child)
                    if (leaf)
                        FreeNode(leaf, m_BookKeeping);
                FreeNode(l3, m_BookKeeping);
            }
            FreeNode(l2, m_BookKeeping);
        }
        FreeNode(r.root, m_BookKeeping);
        r.root = nullptr;
    }
}

// Entry 0 belongs to the low 4 GiB; a high address only ever uses entries 1-4.
int AllocationPageTable::FindRegion(uint32_t key) const
{
    if (key == 0)
        return 0;
    for (int r = 1; r < kRegionCount; ++r)
        if (m_Regions[r].root && m_Regions[r].key == key)
            return r;
    return -1;
}

bool AllocationPageTable::Add(const void* p)
{
    Index i = Split(p);
    int r = FindRegion(i.key);
    if (r < 0)
    {
        for (int e = 1; e < kRegionCount && r < 0; ++e)
            if (m_Regions[e].root == nullptr)
                r = e;
        if (r < 0)
            return false;
        m_Regions[r].key = i.key;
    }
    Region& region = m_Regions[r];
    if (!region.root && !(region.root = NewNode<Root>(m_BookKeeping)))
        return false;
    Root* root = region.root;
    Level2*& l2 = root->child[i.l1];
    if (!l2 && !(l2 = NewNode<Level2>(m_BookKeeping)))
        return false;
    Level3*& l3 = l2->child[i.l2];
    if (!l3 && !(l3 = NewNode<Level3>(m_BookKeeping)))
        return false;
    Leaf*& leaf = l3->child[i.l3];
    if (!leaf && !(leaf = NewNode<Leaf>(m_BookKeeping)))
        return false;
    uint64_t mask = uint64_t(1) << i.bit;
    if (leaf->bits[i.word] & mask)
        return true;
    leaf->bits[i.word] |= mask;
    leaf->count++;
    l3->count++;
    l2->count++;
    root->count++;
    return true;
}

void AllocationPageTable::Remove(const void* p)
{
    Index i = Split(p);
    int r = FindRegion(i.key);
    if (r < 0 || !m_Regions[r].root)
        return;
    Root*& root = m_Regions[r].root;
    Level2*& l2 = root->child[i.l1];
    if (!l2)
        return;
    Level3*& l3 = l2->child[i.l2];
    if (!l3)
        return;
    Leaf*& leaf = l3->child[i.l3];
    uint64_t mask = uint64_t(1) << i.bit;
    if (!leaf || !(leaf->bits[i.word] & mask))
        return;
    leaf->bits[i.word] &= ~mask;
    if (--leaf->count == 0)
    {
        FreeNode(leaf, m_BookKeeping);
        leaf = nullptr;
    }
    if (--l3->count == 0)
    {
        FreeNode(l3, m_BookKeeping);
        l3 = nullptr;
    }
    if (--l2->count == 0)
    {
        FreeNode(l2, m_BookKeeping);
        l2 = nullptr;
    }
    if (--root->count == 0)
    {
        FreeNode(root, m_BookKeeping);
        root = nullptr;
    }
}

bool AllocationPageTable::Contains(const void* p) const
{
    // Every recorded pointer starts a 16-byte granule; anything else is interior.
    if ((reinterpret_cast<uintptr_t>(p) & 15) != 0)
        return false;
    Index i = Split(p);
    int r = FindRegion(i.key);
    if (r < 0 || !m_Regions[r].root)
        return false;
    const Level2* l2 = m_Regions[r].root->child[i.l1];
    if (!l2)
        return false;
    const Level3* l3 = l2->child[i.l2];
    if (!l3)
        return false;
    const Leaf* leaf = l3->child[i.l3];
    return leaf && (leaf->bits[i.word] & (uint64_t(1) << i.bit)) != 0;
}
