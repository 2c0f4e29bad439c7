/*
 * Serves small blocks from one free list per size class. When a list runs dry, Allocate takes that
 * class's growLock and AddMoreBuckets claims a 16 KiB chunk by advancing m_Cursor, adding a large
 * system block under m_GrowLock when the current one is used up. Each chunk starts with its
 * element size, which is how Deallocate and GetPtrSize work from a bare pointer. A chunk keeps its
 * class, and memory goes back to the system only in the destructor.
 */
#include "Runtime/Allocator/BucketAllocator.h"

#include "Runtime/Allocator/MemoryManager.h"

#include <cstring>

namespace
{
constexpr uint64_t kCursorIndexMask = BucketAllocator::kChunkSize - 1;

// Works because chunks start on 16 KiB boundaries; p must point into a chunk of this allocator.
inline char* ChunkOf(const void* p)
{
    return reinterpret_cast<char*>(reinterpret_cast<uintptr_t>(p) & ~uintptr_t(BucketAllocator::kChunkSize - 1));
}

inline int ElementSizeOfChunk(const char* chunk)
{
    int32_t size;
    std::memcpy(&size, chunk, 4);
    return size;
}
} // namespace

BucketAllocator::BucketAllocator(const char* name, size_t granularityShift, size_t maxBucketSize, size_t largeBlockSize, int maxLargeBlocks)
    : BaseAllocator(name)
    , m_GranularityShift(granularityShift)
    , m_MaxBucketSize(maxBucketSize)
    , m_LargeBlockSize(largeBlockSize)
    , m_MaxLargeBlocks(maxLargeBlocks < kMaxLargeBlocks ? maxLargeBlocks : kMaxLargeBlocks)
{
    // Rounds up, so the top class covers the maximum: shift 4 and maximum 100 give 7 classes, the
    // last of 112 bytes.
    m_BucketCount = int((maxBucketSize + (size_t(1) << granularityShift) - 1) >> granularityShift);
    if (m_BucketCount > kMaxBuckets)
    {
        m_BucketCount = kMaxBuckets;
        // Lowered with the class count, so that ClassOf stays below m_BucketCount for the sizes
        // Allocate accepts.
        m_MaxBucketSize = size_t(kMaxBuckets) << granularityShift;
    }
    for (int i = 0; i < m_BucketCount; ++i)
        m_Buckets[i].elementSize = int(size_t(i + 1) << granularityShift);
    for (LargeBlock& b : m_LargeBlocks)
        b = LargeBlock{nullptr, nullptr, nullptr};
    // No large block yet: the cursor names block 0, which does not exist.
}

BucketAllocator::~BucketAllocator()
{
    for (int i = 0; i < m_LargeBlockCount.load(); ++i)
        MemoryManager::LowLevelFree(m_LargeBlocks[i].begin, m_LargeBlockSize);
}

bool BucketAllocator::AddLargeBlock()
{
    int count = m_LargeBlockCount.load();
    if (count >= m_MaxLargeBlocks)
        return false;
    char* begin = static_cast<char*>(MemoryManager::LowLevelAllocate(m_LargeBlockSize));
    if (begin == nullptr)
        return false;
    char* first = reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(begin) + kChunkSize - 1) & ~uintptr_t(kChunkSize - 1));
    // The entry is filled before the count is raised, since AddMoreBuckets and Contains read
    // entries below the count without a lock.
    m_LargeBlocks[count] = LargeBlock{begin, begin + m_LargeBlockSize, first};
    m_LargeBlockCount.store(count + 1);
    m_Cursor.store(uint64_t(count));
    return true;
}

void BucketAllocator::AddBlockToBuckets(Buckets& b, char* chunk)
{
    b.chunkCount.fetch_add(1);
    int32_t size = b.elementSize;
    std::memcpy(chunk, &size, 4);
    // Steps are multiples of 16 starting at offset 16, so elements are 16-byte aligned; 48-byte
    // elements give 341 per chunk.
    size_t step = (size_t(size) + 15) & ~size_t(15);
    for (char* e = chunk + 16; e + size <= chunk + kChunkSize; e += step)
        b.freeList.Push(reinterpret_cast<AtomicNode*>(e));
}

bool BucketAllocator::AddMoreBuckets(Buckets& b)
{
    for (;;)
    {
        // Adding 16384 leaves the low 14 bits alone: a cursor of 32769 means block 1, offset
        // 32768, and no other thread gets that chunk.
        uint64_t cursor = m_Cursor.fetch_add(kChunkSize);
        int index = int(cursor & kCursorIndexMask);
        uint64_t offset = cursor & ~kCursorIndexMask;
        if (index < m_LargeBlockCount.load())
        {
            const LargeBlock& block = m_LargeBlocks[index];
            char* chunk = block.firstChunk + offset;
            if (chunk + kChunkSize <= block.end)
            {
                AddBlockToBuckets(b, chunk);
                return true;
            }
        }
        // Grow only when the cursor still points past the end of the same
        // block (or at a block that does not exist yet); otherwise retry.
        Mutex::AutoLock lock(m_GrowLock);
        uint64_t now = m_Cursor.load();
        if (int(now & kCursorIndexMask) != index)
            continue;
        if (index < m_LargeBlockCount.load() && m_LargeBlocks[index].firstChunk + (now & ~kCursorIndexMask) + kChunkSize <= m_LargeBlocks[index].end)
            continue;
        if (!AddLargeBlock())
        {
            // From now on an empty list in this class makes Allocate return null at once; freed
            // elements are still reused.
            b.canGrow.store(false);
            return false;
        }
    }
}

void* BucketAllocator::Allocate(size_t size, size_t alignment)
{
    if (alignment > 16 || size > m_MaxBucketSize)
        return nullptr;
    Buckets& b = m_Buckets[ClassOf(size)];
    AtomicNode* e = b.freeList.Pop();
    while (e == nullptr)
    {
        if (!b.canGrow.load())
            return nullptr;
        // Read before the lock: a different count inside means another thread has added a chunk,
        // so this one only retries the list.
        int chunks = b.chunkCount.load();
        {
            Mutex::AutoLock lock(b.growLock);
            if (b.chunkCount.load() == chunks && !AddMoreBuckets(b))
                return nullptr;
        }
        e = b.freeList.Pop();
    }
    int used = b.usedCount.fetch_add(1) + 1;
    int peak = b.peakUsedCount.load();
    // A failed exchange reloads peak, and the loop ends once the stored value is at least as high
    // as used.
    while (used > peak && !b.peakUsedCount.compare_exchange_weak(peak, used))
    {
    }
    return e;
}

void BucketAllocator::Deallocate(void* p)
{
    if (p == nullptr)
        return;
    Buckets& b = m_Buckets[ClassOf(size_t(ElementSizeOfChunk(ChunkOf(p))))];
    b.freeList.Push(static_cast<AtomicNode*>(p));
    b.usedCount.fetch_sub(1);
}

void* BucketAllocator::Reallocate(void* p, size_t size, size_t alignment)
{
    if (p == nullptr)
        return Allocate(size, alignment);
    if (size == 0)
    {
        Deallocate(p);
        return nullptr;
    }
    // This is the class size, not the size first asked for, so a block can also grow in place
    // within its class.
    size_t old = size_t(ElementSizeOfChunk(ChunkOf(p)));
    if (size <= old)
        return p;
    void* q = Allocate(size, alignment);
    if (q == nullptr)
        return nullptr;
    std::memcpy(q, p, old);
    Deallocate(p);
    return q;
}

bool BucketAllocator::Contains(const void* p) const
{
    const char* q = static_cast<const char*>(p);
    int count = m_LargeBlockCount.load();
    for (int i = 0; i < count; ++i)
        if (q >= m_LargeBlocks[i].begin && q < m_LargeBlocks[i].end)
            return true;
    return false;
}

size_t BucketAllocator::GetPtrSize(const void* p) const
{
    return Contains(p) ? size_t(ElementSizeOfChunk(ChunkOf(p))) : 0;
}
