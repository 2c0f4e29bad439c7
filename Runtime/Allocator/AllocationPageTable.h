#pragma once
// Records which caller pointers an allocator handed out: one bit per 16-byte
// granule in a four-level tree per 4 GiB region. Recorded pointers are
// 16-byte aligned (every system block and caller pointer here is). The owner locks.

#include <cstddef>
#include <cstdint>

class AllocationPageTable
{
public:
    static constexpr int kRegionCount = 5;

    // Node sizes are added to / taken off `bookKeeping` as nodes come and go.
    explicit AllocationPageTable(size_t& bookKeeping);
    ~AllocationPageTable();

    // False when the pointer would need a region beyond the five (nothing recorded)
    // or a node could not be made.
    bool Add(const void* p);
    void Remove(const void* p);
    bool Contains(const void* p) const;

    struct Leaf;
    struct Level3;
    struct Level2;
    struct Root;

private:
    struct Region
    {
        uint32_t key;
        Root* root;
    };

    int FindRegion(uint32_t key) const;

    Region m_Regions[kRegionCount];
    size_t& m_BookKeeping;
};
