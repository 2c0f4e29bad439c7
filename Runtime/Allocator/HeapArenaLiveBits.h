#pragma once
// One bit per 16-byte granule of the heap arena the memory manager reserves
// for the system heap: set while an allocator holds a block that starts
// there. A free checks it with one load instead of the page table's walk.
// The bits live in address space reserved without commit (64 MiB for the
// 8 GiB arena); a page is made when a bit in it is first set, 4 KiB per
// 512 KiB of arena holding the allocator's blocks, and kept. Without the
// arena (or its reservation) nothing is covered.

#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>

namespace HeapArena
{
// Set once by the memory manager before the first allocator that uses them
// exists; both 0 when there is no arena.
inline uintptr_t g_Begin = 0;
inline uintptr_t g_End = 0;
} // namespace HeapArena

class HeapArenaLiveBits
{
public:
    HeapArenaLiveBits();
    ~HeapArenaLiveBits();
    HeapArenaLiveBits(const HeapArenaLiveBits&) = delete;
    HeapArenaLiveBits& operator=(const HeapArenaLiveBits&) = delete;

    [[gnu::always_inline]] bool Covers(const void* p) const { return reinterpret_cast<uintptr_t>(p) - m_Begin < m_Bytes; }
    // The granule of a pointer, below GranuleCount() exactly when the pointer
    // is covered and 16-byte aligned (a misaligned one rotates its low bits
    // to the top), so that one comparison checks both.
    [[gnu::always_inline]] uintptr_t Granule(const void* p) const { return std::rotr(reinterpret_cast<uintptr_t>(p) - m_Begin, 4); }
    [[gnu::always_inline]] uintptr_t GranuleCount() const { return m_Granules; }
    [[gnu::always_inline]] bool IsSetAt(uintptr_t granule) const { return (m_Words[granule >> 6].load(std::memory_order_acquire) >> (granule & 63)) & 1; }
    // Covered, 16-byte aligned pointers only.
    [[gnu::always_inline]] bool IsSet(const void* p) const
    {
        uintptr_t offset = reinterpret_cast<uintptr_t>(p) - m_Begin;
        return (m_Words[offset >> 10].load(std::memory_order_acquire) >> ((offset >> 4) & 63)) & 1;
    }
    void Set(const void* p)
    {
        uintptr_t offset = reinterpret_cast<uintptr_t>(p) - m_Begin;
        m_Words[offset >> 10].fetch_or(uint64_t(1) << ((offset >> 4) & 63), std::memory_order_release);
    }
    // Whether the bit was set: of two threads clearing it, one sees it set.
    bool Clear(const void* p)
    {
        uintptr_t offset = reinterpret_cast<uintptr_t>(p) - m_Begin;
        uint64_t mask = uint64_t(1) << ((offset >> 4) & 63);
        return (m_Words[offset >> 10].fetch_and(~mask, std::memory_order_acq_rel) & mask) != 0;
    }

private:
    uintptr_t m_Begin = 0;
    size_t m_Bytes = 0; // 0: nothing covered
    uintptr_t m_Granules = 0;
    std::atomic<uint64_t>* m_Words = nullptr;
};
