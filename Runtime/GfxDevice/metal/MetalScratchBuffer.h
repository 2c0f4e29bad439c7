#pragma once
// Transient GPU-visible storage for the Metal device: reservations are bump
// allocations in pooled buffers, each buffer stamped with the frame that
// last used it and reused only once the GPU has finished that frame.

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Containers/stl_allocator.h"
#include "Runtime/Threads/Mutex.h"
#include "Platform/Metal/MTLBuffer.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>

namespace mtl
{
class MTLDevice;
}

namespace metal
{
// Raised atomically when a Metal frame starts; starts at 1.
extern std::atomic<uint32_t> g_FrameCounter;
// Written by the completion handler of a frame's last command buffer (a
// thread of Metal's): every frame numbered below it has finished on the GPU.
// Starts at 0. A stale read only delays reuse.
extern std::atomic<uint32_t> g_SafeFrame;

// A stamp the GPU is done with.
inline bool IsFrameFree(uint32_t stamp)
{
    return stamp < g_SafeFrame.load(std::memory_order_acquire);
}

// A shared-storage buffer of the device, autoreleased (the caller retains
// what it keeps); filled from bytes when they are given.
mtl::MTLBuffer* CreateBuffer(mtl::MTLDevice* device, const void* bytes, size_t length);
} // namespace metal

enum MetalScratchBufferType
{
    kMetalScratchBufferDevice = 0,
    kMetalScratchBufferBuffer = 1,
    kMetalScratchBufferCompute = 4,
};

// One reservation; the holder keeps the buffer alive.
struct MetalScratchBufferArea
{
    mtl::StrongRef<mtl::MTLBuffer> buffer;
    uint8_t* contents = nullptr;
    uint32_t offset = 0;
    uint32_t size = 0;
    uint32_t frame = 0;
};

class MetalScratchBufferManager;

// A pool of buffers that one owner reserves from. Reserve and the pruning
// take the pool's mutex; SwapBuffers, Clear and the counts are for the
// owner's thread (the thread that owns the real device).
class MetalScratchBuffer
{
public:
    struct PoolEntry
    {
        MetalScratchBufferType type = kMetalScratchBufferDevice;
        mtl::StrongRef<mtl::MTLBuffer> buffer;
        int32_t frame = 0;
        uint32_t syncedEnd = 0;
        uint32_t used = 0;
        uint32_t length = 0;
        uint8_t* contents = nullptr;

        // Takes the buffer (null for none) and refreshes length and contents.
        void SetBuffer(mtl::MTLBuffer* newBuffer);
    };

    // A current entry still in GPU use when the pool is cleared goes to the
    // orphan holder (destroyed at once without one).
    MetalScratchBuffer(mtl::MTLDevice* device, MetalScratchBufferManager* orphans, MetalScratchBufferType type,
        uint32_t minBufferSize, uint32_t maxPoolSize, uint32_t minKeptEntries);
    virtual ~MetalScratchBuffer();
    MetalScratchBuffer(const MetalScratchBuffer&) = delete;
    MetalScratchBuffer& operator=(const MetalScratchBuffer&) = delete;

    // size writable bytes at a multiple of alignment (0: none; any value, not
    // only powers of two); null only when no buffer could be made.
    void* Reserve(uint32_t size, MetalScratchBufferArea* area, uint32_t alignment);
    // Once per frame: demand statistics and pruning of spare buffers.
    void SwapBuffers();
    // Records the current entry's bytes as written (before a commit).
    void SyncBuffers();
    void Clear();
    int GetFreeBuffersNum() const;

    void SetNoSync(bool noSync) { m_NoSync = noSync; }
    // Diagnostics and tests.
    size_t GetPoolSize() const { return m_Pool.size(); }
    const PoolEntry* GetCurrentEntry() const { return m_Current; }
    uint32_t GetWantedPoolSize() const { return m_WantedPoolSize; }

private:
    typedef std::deque<PoolEntry*, stl_allocator<PoolEntry*, kMemGfxDeviceId> > Pool;

    void Resize(uint32_t size);
    mtl::MTLBuffer* AllocateBuffer(uint32_t size);
    void ProcessUnusedBufferStats();
    void DestroyEntry(PoolEntry* entry);

    mtl::MTLDevice* m_Device;
    MetalScratchBufferManager* m_Orphans;
    MetalScratchBufferType m_Type;
    int32_t m_Serial = -1;
    int32_t m_LastSwapFrame = -1;
    uint32_t m_MinBufferSize;
    uint32_t m_MaxPoolSize;
    uint32_t m_MinKeptEntries;
    uint32_t m_WantedPoolSize = 0;
    bool m_NoSync = false;

    int32_t m_StatFrames = 0;
    int32_t m_StatTotalSwitches = 0;
    int32_t m_FrameSwitches = 0;
    int32_t m_AverageSwitches = 0;
    double m_StatResetTime = 0.0;

    int32_t m_WindowFrames = 0;
    uint32_t m_WindowMinFree = 0;

    PoolEntry* m_Current = nullptr;
    Pool m_Pool;
    Mutex m_Mutex;
};

// Holds current entries of cleared pools until the GPU is done with them.
// Thread that owns the real device.
class MetalScratchBufferManager
{
public:
    ~MetalScratchBufferManager();
    void Adopt(MetalScratchBuffer::PoolEntry* entry);
    // Every 10th frame, or now when forced: destroys the free entries (all of
    // them when forced).
    void PruneFreeBuffers(bool force);
    size_t GetOrphanCount() const { return m_Entries.size(); }

private:
    std::deque<MetalScratchBuffer::PoolEntry*, stl_allocator<MetalScratchBuffer::PoolEntry*, kMemGfxDeviceId> > m_Entries;
};
