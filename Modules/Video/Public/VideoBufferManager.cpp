/*
 * Recycles video memory blocks in buckets of power-of-two sizes. Checkin parks a block, Checkout
 * hands out the one parked last, and a repeating background pass frees blocks that stay parked too
 * long. One atomic count over all buckets drives the timer: parking the first block starts it, and
 * a pass that leaves none stops it. Each bucket has its own lock and the timer another; no path
 * here holds both at once.
 */
#include "Modules/Video/Public/VideoBufferManager.h"

#include "Platform/Dispatch/DispatchTimer.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Threads/SimpleLock.h"

#include <bit>
#include <cstddef>
#include <thread>

RuntimeStatic<VideoBufferManager::UnusedBufferLists> VideoBufferManager::s_UnusedBufferList(
    "VideoBufferManager", "Video", kMemVideo, 16, kRuntimeStaticCreateOnInitialize, 0);
std::atomic<int32_t> VideoBufferManager::s_UnusedBufferCount{0};

namespace
{
const size_t kBlockAlignment = 16;

// Null while stopped; created, cancelled and released only under LockOfTimer.
dispatch::TimerSource* intervalTimer = nullptr;

// Passes between their start and their last look at the buckets. A pass
// counts itself before it looks for the buckets, so the clean-up, which
// runs after they are unreachable, only has to wait for this to drop.
std::atomic<int32_t> s_PassesRunning{0};

SimpleLock& LockOfTimer()
{
    static SimpleLock s_Lock;
    return s_Lock;
}

size_t BucketBlockSize(int bucket)
{
    return size_t(1) << (VideoBufferManager::kSmallestBucketShift + bucket);
}
// Under the timer's lock; destroying the source cancels it.
void StopTimerLocked()
{
    if (intervalTimer != nullptr)
        VORLA_DELETE(intervalTimer, kMemVideo);
}
} // namespace

VideoBufferManager::UnusedBufferLists::~UnusedBufferLists()
{
    {
        SimpleLock::AutoLock lock(LockOfTimer());
        StopTimerLocked();
    }
    while (s_PassesRunning.load() > 0)
        std::this_thread::yield();
    for (UnusedBufferList& list : buckets)
    {
        AutoWriteLockT<ReadWriteSpinLock> lock(list.lock);
        for (const UnusedBufferInfo& info : list.buffers)
            VORLA_FREE(kMemVideo, info.buffer);
        // The count is static and outlives the lists, so what they held has to be taken off it.
        s_UnusedBufferCount.fetch_sub(int32_t(list.buffers.size()));
        list.buffers.clear();
    }
}

int VideoBufferManager::GetAllocationBucket(uint32_t size)
{
    // Also catches size 0, for which size - 1 below would wrap around.
    if (size <= (1u << kSmallestBucketShift))
        return 0;
    // Subtracting 1 keeps an exact power of two in its own bucket: 4096 gives width 12 and 4097
    // gives 13, before the shift is taken off.
    return int(std::bit_width(size - 1)) - kSmallestBucketShift;
}

void* VideoBufferManager::Checkout(uint32_t size)
{
    const int bucket = GetAllocationBucket(size);
    // Too large for any bucket: allocated at its exact size and never parked, since Checkin
    // computes the same bucket and frees it.
    if (bucket >= kBucketCount)
        return VORLA_MALLOC_ALIGNED(kMemVideo, size, kBlockAlignment);
    if (UnusedBufferLists* lists = s_UnusedBufferList.GetPtr())
    {
        UnusedBufferList& list = lists->buckets[bucket];
        AutoWriteLockT<ReadWriteSpinLock> lock(list.lock);
        if (!list.buffers.empty())
        {
            // Taking from the back leaves the longest-parked blocks at the front, where
            // EvictBuffers looks for them.
            void* block = list.buffers.back().buffer;
            list.buffers.pop_back();
            s_UnusedBufferCount.fetch_sub(1);
            return block;
        }
    }
    // The bucket's full size, not the requested one, so the block fits any later request that maps
    // to this bucket.
    return VORLA_MALLOC_ALIGNED(kMemVideo, BucketBlockSize(bucket), kBlockAlignment);
}

void VideoBufferManager::Checkin(void* block, uint32_t size)
{
    if (block == nullptr)
        return;
    // The size must fall in the same bucket as at Checkout; a larger one would park the block
    // where bigger requests find it.
    const int bucket = GetAllocationBucket(size);
    UnusedBufferLists* lists = s_UnusedBufferList.GetPtr();
    if (bucket >= kBucketCount || lists == nullptr)
    {
        VORLA_FREE(kMemVideo, block);
        return;
    }
    {
        UnusedBufferList& list = lists->buckets[bucket];
        AutoWriteLockT<ReadWriteSpinLock> lock(list.lock);
        list.buffers.push_back(UnusedBufferInfo{block, 0});
    }
    // Only the step from 0 to 1 needs the timer lock; later checkins skip it.
    if (s_UnusedBufferCount.fetch_add(1) + 1 == 1)
        CheckEvictionLoop();
}

void VideoBufferManager::CheckEvictionLoop()
{
    SimpleLock::AutoLock lock(LockOfTimer());
    // Read again under the lock, so racing callers act on the current count. It can dip below zero
    // briefly, because Checkin adds to it only after releasing the bucket, when another thread may
    // already have taken the block.
    if (s_UnusedBufferCount.load() <= 0)
    {
        StopTimerLocked();
        return;
    }
    if (intervalTimer != nullptr)
        return;
    intervalTimer = VORLA_NEW(dispatch::TimerSource, kMemVideo)(dispatch::GetGlobalQueue(dispatch::kQueuePriorityBackground));
    intervalTimer->SetTimer(0.0, 1.0, 1.0);
    intervalTimer->SetEventHandler(&VideoBufferManager::EvictBuffers);
    intervalTimer->Resume();
}

void VideoBufferManager::EvictBuffers()
{
    s_PassesRunning.fetch_add(1);
    UnusedBufferLists* lists = s_UnusedBufferList.GetPtr();
    if (lists == nullptr)
    {
        // An early return must undo the count too, or the destructor would wait forever.
        s_PassesRunning.fetch_sub(1);
        return;
    }
    for (UnusedBufferList& list : lists->buckets)
    {
        // Blocks are gathered under the lock and freed after it, so Checkout and Checkin don't
        // wait for the allocator.
        dynamic_array<void*> collected(kMemVideo);
        {
            AutoWriteLockT<ReadWriteSpinLock> lock(list.lock);
            const int64_t n = int64_t(list.buffers.size());
            // The fuller the bucket, the sooner blocks go. A lone block has threshold 9 and goes
            // at age 10. With 12 blocks all of age 5 the threshold starts at -2, counts as 1 and
            // rises by one per block taken; 7 go, and the 5 left meet threshold 5. The list runs
            // from oldest to youngest, so the scan can stop at the first block that stays.
            int64_t threshold = 10 - n;
            size_t taken = 0;
            while (taken < list.buffers.size() && int64_t(list.buffers[taken].age) > (threshold > 1 ? threshold : 1))
            {
                ++taken;
                ++threshold;
            }
            if (taken > 0)
            {
                collected.reserve(taken);
                for (size_t i = 0; i < taken; ++i)
                    collected.push_back(list.buffers[i].buffer);
                s_UnusedBufferCount.fetch_sub(int32_t(taken));
            }
            list.buffers.erase(list.buffers.begin(), list.buffers.begin() + taken);
            // Age counts the passes a block has survived, not time.
            for (UnusedBufferInfo& info : list.buffers)
                ++info.age;
        }
        for (void* block : collected)
            VORLA_FREE(kMemVideo, block);
    }
    // From here the destructor may tear the lists down, so nothing below may touch them.
    s_PassesRunning.fetch_sub(1);
    if (s_UnusedBufferCount.load() == 0)
        CheckEvictionLoop();
}

int32_t VideoBufferManager::GetUnusedBufferCount()
{
    return s_UnusedBufferCount.load();
}

size_t VideoBufferManager::GetUnusedBufferCount(int bucket)
{
    UnusedBufferLists* lists = s_UnusedBufferList.GetPtr();
    if (lists == nullptr || bucket < 0 || bucket >= kBucketCount)
        return 0;
    UnusedBufferList& list = lists->buckets[bucket];
    AutoWriteLockT<ReadWriteSpinLock> lock(list.lock);
    return list.buffers.size();
}

void VideoBufferManager::GetAges(int bucket, uint32_t* ages, size_t capacity)
{
    UnusedBufferLists* lists = s_UnusedBufferList.GetPtr();
    if (lists == nullptr || bucket < 0 || bucket >= kBucketCount)
        return;
    UnusedBufferList& list = lists->buckets[bucket];
    AutoWriteLockT<ReadWriteSpinLock> lock(list.lock);
    // Oldest first; entries of the array past the bucket's size are left as they were.
    for (size_t i = 0; i < capacity && i < list.buffers.size(); ++i)
        ages[i] = list.buffers[i].age;
}

bool VideoBufferManager::IsEvictionTimerRunning()
{
    SimpleLock::AutoLock lock(LockOfTimer());
    return intervalTimer != nullptr;
}
