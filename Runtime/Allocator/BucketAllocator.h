#pragma once
// A lock-free front for small blocks: size classes carved out of 16 KiB
// chunks of a few large system blocks. Only used in front of a
// DynamicHeapAllocator; it grows under a lock and never shrinks.

#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Threads/AtomicStack.h"
#include "Runtime/Threads/Mutex.h"

#include <atomic>

class BucketAllocator : public BaseAllocator
{
public:
    // Sizes are served in steps of 1 << granularityShift up to maxBucketSize.
    BucketAllocator(const char* name, size_t granularityShift, size_t maxBucketSize, size_t largeBlockSize, int maxLargeBlocks);
    ~BucketAllocator() override;

    void* Allocate(size_t size, size_t alignment) override;
    void* Reallocate(void* p, size_t size, size_t alignment) override;
    void Deallocate(void* p) override;
    bool Contains(const void* p) const override;
    size_t GetPtrSize(const void* p) const override;

    size_t GetMaxBucketSize() const { return m_MaxBucketSize; }

    static constexpr size_t kChunkSize = 16 * 1024;
    static constexpr int kMaxBuckets = 64;
    static constexpr int kMaxLargeBlocks = 64;

private:
    struct Buckets
    {
        AtomicStack freeList; // free elements; only their first word is used as the link
        std::atomic<int> chunkCount{0};
        std::atomic<int> usedCount{0};
        std::atomic<int> peakUsedCount{0};
        std::atomic<bool> canGrow{true};
        int elementSize = 0;
        Mutex growLock;
    };

    struct LargeBlock
    {
        char* begin;
        char* end;
        char* firstChunk;
    };

    bool AddMoreBuckets(Buckets& b);
    void AddBlockToBuckets(Buckets& b, char* chunk);
    bool AddLargeBlock();
    int ClassOf(size_t size) const { return size == 0 ? 0 : int((size - 1) >> m_GranularityShift); }

    size_t m_GranularityShift;
    size_t m_MaxBucketSize;
    size_t m_LargeBlockSize;
    LargeBlock m_LargeBlocks[kMaxLargeBlocks];
    std::atomic<int> m_LargeBlockCount{0};
    int m_MaxLargeBlocks;
    // Low 14 bits: index of the current large block; above: offset of the next free chunk.
    std::atomic<uint64_t> m_Cursor{0};
    Mutex m_GrowLock;
    Buckets m_Buckets[kMaxBuckets];
    int m_BucketCount;
};
