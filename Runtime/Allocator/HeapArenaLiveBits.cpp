#include "Runtime/Allocator/HeapArenaLiveBits.h"

#include <sys/mman.h>

HeapArenaLiveBits::HeapArenaLiveBits()
{
    const uintptr_t begin = HeapArena::g_Begin;
    const size_t bytes = HeapArena::g_End - begin;
    // Granule() needs a 16-byte aligned start (the arena is window-aligned).
    if (bytes == 0 || (begin & 15) != 0)
        return;
    void* words = mmap(nullptr, bytes / 128, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (words == MAP_FAILED)
        return; // the page table answers for every pointer
    m_Words = static_cast<std::atomic<uint64_t>*>(words);
    m_Begin = begin;
    m_Bytes = bytes;
    m_Granules = bytes >> 4;
}

HeapArenaLiveBits::~HeapArenaLiveBits()
{
    if (m_Words != nullptr)
        munmap(m_Words, m_Bytes / 128);
}
