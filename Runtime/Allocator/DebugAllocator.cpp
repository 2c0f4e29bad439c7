/*
 * Gives each block its own anonymous mapping and places it just below the last page, which serves
 * as the guard. A 16-byte header below the caller's pointer records what Deallocate needs to unmap
 * the whole mapping. VirtualPageAllocateAndProtect widens the span from m_LowestMapping to
 * m_MappingsEnd before a pointer is handed out, and Contains checks that span before it reads a
 * header. Deallocate and GetPtrSize pass pointers that fail this check on to the memory manager.
 */
#include "Runtime/Allocator/DebugAllocator.h"

#include "Runtime/Allocator/MemoryManager.h"

#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

namespace
{
struct Header
{
    uint64_t size;
    uint16_t offset; // caller's pointer from the mapping start
    uint16_t slack;  // mapping size minus requested size
    uint32_t magic;
};
static_assert(sizeof(Header) == 16);

inline Header* HeaderOf(const void* p) { return reinterpret_cast<Header*>(const_cast<char*>(static_cast<const char*>(p))) - 1; }
inline uint64_t RoundUp(uint64_t v, uint64_t a) { return (v + a - 1) / a * a; }
} // namespace

DebugAllocator::DebugAllocator(const char* name)
    : BaseAllocator(name)
{
    m_PageSize = size_t(sysconf(_SC_PAGESIZE));
    m_Granularity = m_PageSize;
    // Mapping and unmapping one page shows where the system places mappings; the hints start just
    // after it.
    void* probe = mmap(nullptr, m_PageSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    uint64_t hint = 0;
    if (probe != MAP_FAILED)
    {
        hint = reinterpret_cast<uint64_t>(probe) + m_PageSize;
        munmap(probe, m_PageSize);
    }
    m_NextAddressHint.store(hint);
}

DebugAllocator::~DebugAllocator() = default;

void* DebugAllocator::VirtualPageAllocateAndProtect(size_t size)
{
    for (int k = 0; k <= 32; ++k)
    {
        // The step grows with each try: for 12288 bytes and 4096-byte pages it is 12288, 16384,
        // 24576 and so on.
        uint64_t advance = RoundUp(size + (uint64_t(m_PageSize) << k) - m_PageSize, m_Granularity);
        uint64_t hint = m_NextAddressHint.fetch_add(advance);
        void* m = mmap(reinterpret_cast<void*>(hint), size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (m == MAP_FAILED)
            continue;
        // Without MAP_FIXED the hint is only a wish; a mapping that starts more than a page below
        // it is dropped and the next hint tried.
        if (reinterpret_cast<uint64_t>(m) + m_Granularity >= hint)
        {
            uint64_t start = reinterpret_cast<uint64_t>(m);
            uint64_t low = m_LowestMapping.load();
            while (start < low && !m_LowestMapping.compare_exchange_weak(low, start))
            {
            }
            uint64_t high = m_MappingsEnd.load();
            while (start + size > high && !m_MappingsEnd.compare_exchange_weak(high, start + size))
            {
            }
            char* guard = static_cast<char*>(m) + size - m_PageSize;
            if (m_GuardMode == kGuardInaccessible)
            {
                mprotect(guard, m_PageSize, PROT_NONE);
                madvise(guard, m_PageSize, MADV_DONTNEED);
            }
            else if (m_GuardMode == kGuardReadOnly)
                mprotect(guard, m_PageSize, PROT_READ);
            return m;
        }
        munmap(m, size);
    }
    return nullptr;
}

void* DebugAllocator::Allocate(size_t size, size_t alignment)
{
    if (size > (uint64_t(1) << 48))
        return nullptr;
    // Room for the block, the alignment loss, the header and the guard: with 4096-byte pages, 100
    // bytes at alignment 16 need 8308, rounded to 12288.
    size_t n = RoundUp(size + alignment + 2 * m_PageSize, m_PageSize);
    // The header's 16-bit fields must hold the offset and the slack.
    if (n - size > 0xFFFF)
        return nullptr;
    char* mapping = static_cast<char*>(VirtualPageAllocateAndProtect(n));
    if (mapping == nullptr)
        return nullptr;
    uintptr_t lastPage = (reinterpret_cast<uintptr_t>(mapping) + n) / m_PageSize * m_PageSize - m_PageSize;
    // Rounding down can leave up to alignment - 1 bytes before the guard: in that example 8192 -
    // 100 becomes 8080, so the block ends 12 bytes short.
    uintptr_t user = (lastPage - size) & ~(uintptr_t(alignment) - 1);
    Header* h = HeaderOf(reinterpret_cast<void*>(user));
    h->size = size;
    h->offset = uint16_t(user - reinterpret_cast<uintptr_t>(mapping));
    h->slack = uint16_t(n - size);
    h->magic = kMagic;
    Mutex::AutoLock lock(m_Lock);
    RegisterAllocationData(size, n - size);
    m_TotalReservedBytes += n;
    return reinterpret_cast<void*>(user);
}

// Moves the block even when it would fit, and a size of 0 yields a new block rather than a free.
// On failure p stays valid.
void* DebugAllocator::Reallocate(void* p, size_t size, size_t alignment)
{
    void* q = Allocate(size, alignment);
    if (q == nullptr)
        return nullptr;
    if (p)
    {
        size_t old = GetPtrSize(p);
        std::memcpy(q, p, old < size ? old : size);
        Deallocate(p);
    }
    return q;
}

// Every label comes here in debug mode, also for blocks made before start-up
// (the bootstrap heap's): a block without our header goes to its real owner
// rather than having a mapping of made-up size removed.
void DebugAllocator::Deallocate(void* p)
{
    if (p == nullptr)
        return;
    if (!Contains(p))
    {
        GetMemoryManager().Deallocate(p);
        return;
    }
    // Copied out because munmap removes the page the header is in. Size plus slack restores the
    // mapping length, 100 + 12188 = 12288 in the example above.
    Header h = *HeaderOf(p);
    size_t n = size_t(h.size) + h.slack;
    {
        Mutex::AutoLock lock(m_Lock);
        RegisterDeallocationData(h.size, n - h.size);
        m_TotalReservedBytes -= n;
    }
    munmap(static_cast<char*>(p) - h.offset, n);
}

bool DebugAllocator::Contains(const void* p) const
{
    uint64_t a = reinterpret_cast<uint64_t>(p);
    // The header size is added because the magic is read below p.
    if (p == nullptr || a < m_LowestMapping.load() + sizeof(Header) || a >= m_MappingsEnd.load())
        return false;
    return HeaderOf(p)->magic == kMagic;
}

size_t DebugAllocator::GetPtrSize(const void* p) const
{
    if (p == nullptr)
        return 0;
    if (Contains(p))
        return HeaderOf(p)->size;
    return GetMemoryManager().GetPtrSize(p);
}
