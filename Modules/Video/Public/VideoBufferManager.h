#pragma once
// A process-wide pool of the large blocks the video loader reads file chunks
// into. Blocks come in eight sizes, 128 KiB to 16 MiB; a returned block waits
// in its size's bucket for the next request of that size (newest first) and
// is freed by a once-a-second pass when nobody takes it, sooner the more
// blocks the bucket holds. Any thread.

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Containers/stl_allocator.h"
#include "Runtime/Shaders/ReadWriteSpinLock.h"
#include "Runtime/Utilities/RuntimeStatic.h"

#include <atomic>
#include <cstdint>
#include <deque>

class VideoBufferManager
{
public:
    enum
    {
        kBucketCount = 8,
        kSmallestBucketShift = 17,
    };

    struct UnusedBufferInfo
    {
        void* buffer;
        // Eviction passes since the block came back.
        uint32_t age;
    };

    // Front oldest, back newest; every access takes the lock for writing.
    struct UnusedBufferList
    {
        std::deque<UnusedBufferInfo, stl_allocator<UnusedBufferInfo, kMemVideoId>> buffers;
        ReadWriteSpinLock lock;
    };

    // Frees its pooled blocks when the runtime cleans up.
    struct UnusedBufferLists
    {
        UnusedBufferList buckets[kBucketCount];
        ~UnusedBufferLists();
    };

    // ceil(log2(size)) - 17, and 0 up to 128 KiB.
    static int GetAllocationBucket(uint32_t size);
    // A block of at least size bytes (2^(17 + bucket)), 16-byte aligned.
    // Above 16 MiB there is no bucket: the block is exactly size bytes and
    // is never pooled.
    static void* Checkout(uint32_t size);
    // Gives a block back; size is the one its Checkout was given. Blocks
    // that come back before the runtime start-up or after its clean-up are
    // freed at once.
    static void Checkin(void* block, uint32_t size);
    // Starts the eviction timer when blocks are pooled, stops it when none are.
    static void CheckEvictionLoop();
    // One eviction pass: the timer's handler.
    static void EvictBuffers();

    // Pooled blocks over every bucket, and in one (tests and diagnostics).
    static int32_t GetUnusedBufferCount();
    static size_t GetUnusedBufferCount(int bucket);
    // The age of each pooled block of a bucket, oldest first.
    static void GetAges(int bucket, uint32_t* ages, size_t capacity);
    static bool IsEvictionTimerRunning();

private:
    static RuntimeStatic<UnusedBufferLists> s_UnusedBufferList;
    static std::atomic<int32_t> s_UnusedBufferCount;
};
