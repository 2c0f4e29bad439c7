/*
 * Serves requests from three places in turn: the optional bucket front for small sizes, TLSF
 * pools, and single system blocks for what the pools do not take. Pools are kept in two lists,
 * split by rounded request size at m_SplitLimit, and each counts its blocks so that it can go back
 * to the system when the last one is freed. Freeing and resizing find the owner by address in the
 * same order. With locking on, m_Lock guards the pool and large-block lists and the counters; the
 * bucket front is used outside it.
 */
#include "Runtime/Allocator/DynamicHeapAllocator.h"

#include "Runtime/Allocator/BucketAllocator.h"
#include "Runtime/Allocator/PaddedHeader.h"
#include "Runtime/Allocator/tlsf/tlsf.h"
#include "Runtime/Logging/LogAssert.h"

#include <cstring>
#include <new>
#include <time.h>

namespace
{
// Locks only when the allocator was built with locking on.
class MaybeLock
{
public:
    MaybeLock(Mutex& lock, bool use) : m_Lock(use ? &lock : nullptr)
    {
        if (m_Lock)
            m_Lock->Lock();
    }
    ~MaybeLock()
    {
        if (m_Lock)
            m_Lock->Unlock();
    }
    void Release()
    {
        if (m_Lock)
            m_Lock->Unlock();
        m_Lock = nullptr;
    }

private:
    Mutex* m_Lock;
};

// A multiple of 16, so the heap behind the record keeps the 16-byte alignment of the block.
constexpr size_t kPoolRecordSize = (sizeof(DynamicHeapAllocator::PoolElement) + 15) & ~size_t(15);

// The TLSF size-class step; false when rounding overflows.
bool RoundedRequestSize(size_t size, size_t alignment, size_t& rounded)
{
    if (size > ~size_t(0) - (alignment - 1))
        return false;
    size_t r = (size + alignment - 1) & ~(alignment - 1);
    if (r > 32)
    {
        int log2 = 63 - __builtin_clzll(r);
        // Splits each power of two into 32 steps: 1100 at alignment 16 becomes 1104, the step is
        // 1024 / 32 = 32, and the result is 1120.
        size_t step = size_t(1) << (log2 - 5);
        if (r > ~size_t(0) - (step - 1))
            return false;
        r = (r + step - 1) & ~(step - 1);
    }
    rounded = r;
    return true;
}

void SleepSeconds(double seconds)
{
    timespec ts;
    ts.tv_sec = time_t(seconds);
    ts.tv_nsec = long((seconds - double(ts.tv_sec)) * 1e9);
    nanosleep(&ts, nullptr);
}
} // namespace

template<class LLAlloc>
DynamicHeapAllocatorT<LLAlloc>::DynamicHeapAllocatorT(size_t poolSize, size_t splitLimit, bool useLocking, BucketAllocator* bucketAllocator, const char* name)
    : BaseAllocator(name)
    , m_BucketAllocator(bucketAllocator)
    , m_SplitLimit(splitLimit)
    , m_UseLocking(useLocking)
    , m_PoolSize(poolSize)
{
}

template<class LLAlloc>
DynamicHeapAllocatorT<LLAlloc>::~DynamicHeapAllocatorT()
{
    Mutex::AutoLock lock(m_Lock);
    for (PoolList* list : {&m_SmallTLSFPools, &m_LargeTLSFPools})
    {
        while (PoolElement* pool = list->head)
        {
            // Read before the free, since the record lies in the memory being freed.
            list->head = pool->next;
            tlsf_destroy(pool->tlsf);
            LLAlloc::Free(pool->memory, pool->size);
        }
    }
}

template<class LLAlloc>
void DynamicHeapAllocatorT<LLAlloc>::Unlink(PoolList& list, PoolElement* pool)
{
    if (pool->prev)
        pool->prev->next = pool->next;
    else
        list.head = pool->next;
    if (pool->next)
        pool->next->prev = pool->prev;
    pool->prev = pool->next = nullptr;
}

template<class LLAlloc>
void DynamicHeapAllocatorT<LLAlloc>::PushFront(PoolList& list, PoolElement* pool)
{
    pool->prev = nullptr;
    pool->next = list.head;
    if (list.head)
        list.head->prev = pool;
    list.head = pool;
}

template<class LLAlloc>
typename DynamicHeapAllocatorT<LLAlloc>::PoolElement* DynamicHeapAllocatorT<LLAlloc>::CreatePool(PoolList& list, size_t size)
{
    size_t attempt = m_PoolSize;
    void* memory = nullptr;
    // Halves the size while the system refuses, as long as the pool stays above twice the request:
    // with 16 MiB pools and a 1 MiB request it tries 16, 8 and 4 MiB.
    while (memory == nullptr && attempt > 2 * size)
    {
        memory = LLAlloc::Malloc(attempt);
        if (memory == nullptr)
            attempt /= 2;
    }
    if (memory == nullptr)
        return nullptr;
    // The pool record sits at the start of its own block, TLSF behind it.
    void* heapMemory = static_cast<char*>(memory) + kPoolRecordSize;
    tlsf_t tlsf = tlsf_create(heapMemory, attempt - kPoolRecordSize);
    if (tlsf == nullptr)
    {
        LLAlloc::Free(memory, attempt);
        return nullptr;
    }
    m_TotalReservedBytes += attempt;
    PoolElement* pool = new (memory) PoolElement{nullptr, nullptr, tlsf, memory, uint32_t(attempt), 0};
    PushFront(list, pool);
    return pool;
}

// Tries the head pool for requests below the pool size, then, below a quarter of it, every pool
// and finally a new one. With 1 MiB pools, 300 KiB is tried only in the head, 200 KiB in all. Null
// sends the caller on to AllocateLarge.
template<class LLAlloc>
void* DynamicHeapAllocatorT<LLAlloc>::AllocateFromPools(PoolList& list, size_t size, size_t alignment)
{
    if (size < m_PoolSize && list.head)
    {
        void* p = tlsf_memalign(list.head->tlsf, alignment, size);
        if (p)
        {
            list.head->allocationCount++;
            return p;
        }
    }
    if (size < m_PoolSize / 4)
    {
        for (PoolElement* pool = list.head; pool; pool = pool->next)
        {
            void* p = tlsf_memalign(pool->tlsf, alignment, size);
            if (p)
            {
                pool->allocationCount++;
                // The pool that had room moves to the front, where the next request looks first.
                // Relinking does not disturb the walk, which ends here.
                if (pool != list.head)
                {
                    Unlink(list, pool);
                    PushFront(list, pool);
                }
                return p;
            }
        }
        if (2 * size < m_PoolSize)
        {
            PoolElement* pool = CreatePool(list, size);
            if (pool)
            {
                void* p = tlsf_memalign(pool->tlsf, alignment, size);
                if (p)
                {
                    pool->allocationCount++;
                    return p;
                }
            }
        }
    }
    return nullptr;
}

template<class LLAlloc>
void* DynamicHeapAllocatorT<LLAlloc>::AllocateLarge(size_t size, size_t alignment)
{
    size_t blockSize = PaddedHeader::SystemSize(size, alignment);
    void* block = LLAlloc::Malloc(blockSize);
    // Up to four more tries, after waits of 0.05, 0.10, 0.15 and 0.20 seconds, half a second in
    // total, before the request fails.
    for (int attempt = 1; block == nullptr && attempt <= 4; ++attempt)
    {
        printf_console("DynamicHeapAllocator allocation probe %d failed - Could not get memory for large allocation %llu.\n", attempt, (unsigned long long)size);
        SleepSeconds(attempt * 0.05);
        block = LLAlloc::Malloc(blockSize);
    }
    if (block == nullptr)
    {
        printf_console("DynamicHeapAllocator out of memory - Could not get memory for large allocation %llu!\n", (unsigned long long)size);
        return nullptr;
    }
    LargeAllocation* record = static_cast<LargeAllocation*>(LLAlloc::Malloc(sizeof(LargeAllocation)));
    // Without a record FindLarge could not find the block again, so it goes back.
    if (record == nullptr)
    {
        LLAlloc::Free(block, blockSize);
        return nullptr;
    }
    void* user = PaddedHeader::Write(block, size, alignment);
    *record = LargeAllocation{m_FirstLargeAllocation, block, user, blockSize, size};
    m_FirstLargeAllocation = record;
    // Reserved bytes grow by the request, not by blockSize; the padding is counted as overhead.
    // FreeLarge takes off the same amounts, so change both together.
    m_TotalReservedBytes += size;
    RegisterAllocationData(size, blockSize - size);
    return user;
}

// With locking on, m_Lock must be held on entry; Allocate and Reallocate see to that.
template<class LLAlloc>
void* DynamicHeapAllocatorT<LLAlloc>::AllocateLocked(size_t size, size_t alignment)
{
    size_t rounded;
    if (!RoundedRequestSize(size, alignment, rounded))
        return nullptr;
    // The rounded size only picks the list: with a limit of 1120, a request of 1100 rounds to 1120
    // and goes to the large pools. The pool itself is asked for the plain size.
    PoolList& list = rounded < m_SplitLimit ? m_SmallTLSFPools : m_LargeTLSFPools;
    void* p = AllocateFromPools(list, size, alignment);
    if (p)
    {
        // Registers the block size TLSF reports rather than the request, because that is what
        // FreeInPool can read back later.
        RegisterAllocationData(tlsf_block_size(p), 0);
        return p;
    }
    return AllocateLarge(size, alignment);
}

template<class LLAlloc>
void* DynamicHeapAllocatorT<LLAlloc>::Allocate(size_t size, size_t alignment)
{
    // A null from the buckets is not a failure: their class may be unable to grow, and the pools
    // take over.
    if (m_BucketAllocator && alignment <= 16 && size <= m_BucketAllocator->GetMaxBucketSize())
    {
        if (void* p = m_BucketAllocator->Allocate(size, alignment))
            return p;
    }
    size_t rounded;
    if (!RoundedRequestSize(size, alignment, rounded))
    {
        DebugStringToFile("Size overflow in allocator.", 0, __FILE__, __LINE__, 0x11);
        return nullptr;
    }
    MaybeLock lock(m_Lock, m_UseLocking);
    return AllocateLocked(size, alignment);
}

// Matches any address inside a pool, not only block starts. Walks both lists, so the cost grows
// with the number of pools.
template<class LLAlloc>
typename DynamicHeapAllocatorT<LLAlloc>::PoolElement* DynamicHeapAllocatorT<LLAlloc>::FindPool(const void* p) const
{
    const char* q = static_cast<const char*>(p);
    for (const PoolList* list : {&m_SmallTLSFPools, &m_LargeTLSFPools})
        for (PoolElement* pool = list->head; pool; pool = pool->next)
        {
            const char* begin = static_cast<const char*>(pool->memory);
            if (q >= begin && q < begin + pool->size)
                return pool;
        }
    return nullptr;
}

template<class LLAlloc>
typename DynamicHeapAllocatorT<LLAlloc>::LargeAllocation* DynamicHeapAllocatorT<LLAlloc>::FindLarge(const void* p) const
{
    for (LargeAllocation* large = m_FirstLargeAllocation; large; large = large->next)
        if (large->user == p)
            return large;
    return nullptr;
}

// Falls back to the large list without looking, so the pool must be linked in one of the two.
template<class LLAlloc>
typename DynamicHeapAllocatorT<LLAlloc>::PoolList& DynamicHeapAllocatorT<LLAlloc>::ListOf(PoolElement* pool)
{
    for (PoolElement* e = m_SmallTLSFPools.head; e; e = e->next)
        if (e == pool)
            return m_SmallTLSFPools;
    return m_LargeTLSFPools;
}

template<class LLAlloc>
void DynamicHeapAllocatorT<LLAlloc>::FreeInPool(PoolElement* pool, void* p)
{
    // Must come before tlsf_free, as the size is read from the live block.
    RegisterDeallocationData(tlsf_block_size(p), 0);
    pool->allocationCount--;
    tlsf_free(pool->tlsf, p);
    // Freeing the last block gives the whole pool back at once. Unlinking and the byte count come
    // first, because the record is part of the memory freed.
    if (pool->allocationCount == 0)
    {
        Unlink(ListOf(pool), pool);
        m_TotalReservedBytes -= pool->size;
        tlsf_destroy(pool->tlsf);
        LLAlloc::Free(pool->memory, pool->size);
    }
}

template<class LLAlloc>
void DynamicHeapAllocatorT<LLAlloc>::FreeLarge(LargeAllocation* large)
{
    RegisterDeallocationData(large->size, large->blockSize - large->size);
    // Walks pointers to links, so removing the first record needs no special case. The record must
    // be in the list, or the walk runs off its end.
    LargeAllocation** link = &m_FirstLargeAllocation;
    while (*link != large)
        link = &(*link)->next;
    *link = large->next;
    m_TotalReservedBytes -= large->size;
    LLAlloc::Free(large->block, large->blockSize);
    LLAlloc::Free(large, sizeof(LargeAllocation));
}

template<class LLAlloc>
bool DynamicHeapAllocatorT<LLAlloc>::TryDeallocate(void* p)
{
    if (p == nullptr)
        return true;
    if (m_BucketAllocator && m_BucketAllocator->Contains(p))
    {
        m_BucketAllocator->Deallocate(p);
        return true;
    }
    MaybeLock lock(m_Lock, m_UseLocking);
    if (PoolElement* pool = FindPool(p))
    {
        FreeInPool(pool, p);
        return true;
    }
    if (LargeAllocation* large = FindLarge(p))
    {
        FreeLarge(large);
        return true;
    }
    return false;
}

template<class LLAlloc>
void DynamicHeapAllocatorT<LLAlloc>::Deallocate(void* p)
{
    TryDeallocate(p);
}

// Tries to resize in place first and copies only when that fails. A null p acts as Allocate, size
// 0 as Deallocate, and a p with no owner here returns null. When no new block can be had, p keeps
// its contents.
template<class LLAlloc>
void* DynamicHeapAllocatorT<LLAlloc>::Reallocate(void* p, size_t size, size_t alignment)
{
    if (p == nullptr)
        return Allocate(size, alignment);
    if (size == 0)
    {
        Deallocate(p);
        return nullptr;
    }
    if (m_BucketAllocator && m_BucketAllocator->Contains(p))
    {
        if (alignment <= 16 && size <= m_BucketAllocator->GetMaxBucketSize())
        {
            if (void* q = m_BucketAllocator->Reallocate(p, size, alignment))
                return q;
        }
        void* q = Allocate(size, alignment);
        if (q == nullptr)
            return nullptr;
        size_t old = m_BucketAllocator->GetPtrSize(p);
        // The smaller size is needed here: a request with alignment above 16 leaves the buckets
        // even if it is shorter than the old block.
        std::memcpy(q, p, old < size ? old : size);
        m_BucketAllocator->Deallocate(p);
        return q;
    }
    MaybeLock lock(m_Lock, m_UseLocking);
    size_t oldSize;
    if (PoolElement* pool = FindPool(p))
    {
        oldSize = tlsf_block_size(p);
        size_t request = (size + alignment - 1) & ~(alignment - 1);
        // False when rounding wrapped around; AllocateLocked then meets the same overflow and
        // returns null.
        if (request >= size)
        {
            if (void* q = tlsf_realloc_align(pool->tlsf, p, alignment, request))
            {
                // The new size is added before the old one is taken off, so the peak sees both, as
                // it does on the copying path.
                m_TotalAllocatedBytes += tlsf_block_size(q);
                if (m_TotalAllocatedBytes > m_PeakAllocatedBytes)
                    m_PeakAllocatedBytes = m_TotalAllocatedBytes;
                m_TotalAllocatedBytes -= oldSize;
                return q;
            }
        }
    }
    else if (FindLarge(p))
        oldSize = PaddedHeader::Size(p);
    else
        return nullptr;
    void* q = AllocateLocked(size, alignment);
    if (q == nullptr)
        return nullptr;
    std::memcpy(q, p, oldSize < size ? oldSize : size);
    TryDeallocate(p);
    return q;
}

template<class LLAlloc>
bool DynamicHeapAllocatorT<LLAlloc>::Contains(const void* p) const
{
    if (m_BucketAllocator && m_BucketAllocator->Contains(p))
        return true;
    Mutex::AutoLock lock(m_Lock);
    return FindPool(p) != nullptr || FindLarge(p) != nullptr;
}

// Buckets report the class size, pools the TLSF block size, large blocks the size in the padded
// header. The pointer must belong to this allocator, since anything outside buckets and pools is
// taken for a large block.
template<class LLAlloc>
size_t DynamicHeapAllocatorT<LLAlloc>::GetPtrSize(const void* p) const
{
    if (m_BucketAllocator && m_BucketAllocator->Contains(p))
        return m_BucketAllocator->GetPtrSize(p);
    Mutex::AutoLock lock(m_Lock);
    if (FindPool(p))
        return tlsf_block_size(p);
    return PaddedHeader::Size(p);
}

namespace
{
struct WalkCount
{
    size_t used = 0;
};

void CountUsed(void*, size_t, int used, void* user)
{
    if (used)
        static_cast<WalkCount*>(user)->used++;
}
} // namespace

// Compares two separate counts for each pool: the used blocks found by walking the heap, and
// allocationCount. A pool that fails tlsf_check_heap is not walked, as its links cannot be relied
// on. Buckets and large blocks are not examined.
template<class LLAlloc>
bool DynamicHeapAllocatorT<LLAlloc>::CheckIntegrity()
{
    Mutex::AutoLock lock(m_Lock);
    bool sound = true;
    for (PoolList* list : {&m_SmallTLSFPools, &m_LargeTLSFPools})
        for (PoolElement* pool = list->head; pool; pool = pool->next)
        {
            if (tlsf_check_heap(pool->tlsf) != 0)
            {
                sound = false;
                continue;
            }
            WalkCount count;
            tlsf_walk_heap(pool->tlsf, CountUsed, &count);
            if (count.used != pool->allocationCount)
                sound = false;
        }
    return sound;
}

template<class LLAlloc>
int DynamicHeapAllocatorT<LLAlloc>::GetPoolCount() const
{
    Mutex::AutoLock lock(m_Lock);
    int n = 0;
    for (const PoolList* list : {&m_SmallTLSFPools, &m_LargeTLSFPools})
        for (PoolElement* pool = list->head; pool; pool = pool->next)
            ++n;
    return n;
}

template<class LLAlloc>
int DynamicHeapAllocatorT<LLAlloc>::GetLargeAllocationCount() const
{
    Mutex::AutoLock lock(m_Lock);
    int n = 0;
    for (LargeAllocation* large = m_FirstLargeAllocation; large; large = large->next)
        ++n;
    return n;
}

// The member definitions live in this source file, so an LLAlloc used elsewhere needs its
// instantiation here.
template class DynamicHeapAllocatorT<LowLevelAllocator>;
