/*
 * Hands out transient GPU-visible memory by moving an offset through a current buffer, and
 * switches to another buffer when the frame changes or the room runs out. Reserve calls Resize for
 * the switch: the current entry goes to the back of the pool, and the front one is reused, a new
 * one made, or the front one's buffer replaced. Whether an entry may be reused depends on its
 * frame stamp and g_SafeFrame. SwapBuffers turns the number of switches per frame into a wanted
 * pool size and now and then prunes spare entries. A current entry the GPU may still use when its
 * pool is cleared passes to MetalScratchBufferManager, which destroys it later.
 */
#include "Runtime/GfxDevice/metal/MetalScratchBuffer.h"

#include "Runtime/Misc/TimeManager.h"
#include "Platform/Metal/MTLBuffer.h"
#include "Platform/Metal/MTLDevice.h"

#include <algorithm>
#include <cstdio>

namespace metal
{
std::atomic<uint32_t> g_FrameCounter{1};
std::atomic<uint32_t> g_SafeFrame{0};

mtl::MTLBuffer* CreateBuffer(mtl::MTLDevice* device, const void* bytes, size_t length)
{
    if (device == nullptr)
        return nullptr;
    mtl::MTLBuffer* buffer = bytes != nullptr ? device->newBufferWithBytes(bytes, length, mtl::MTLResourceStorageModeShared)
                                              : device->newBufferWithLength(length, mtl::MTLResourceStorageModeShared);
    // The new... calls return an owned reference; autoreleasing it means a caller that keeps the
    // buffer must retain it, as SetBuffer does.
    return mtl::Autorelease(buffer);
}
} // namespace metal

namespace
{
const double kStatisticsWindowSeconds = 10.0;
// Counted in SwapBuffers calls that got past the once-per-frame check, not in raw frame numbers.
const int32_t kPruneWindowFrames = 60;

uint32_t CurrentFrame()
{
    return metal::g_FrameCounter.load(std::memory_order_relaxed);
}

bool IsEntryFree(const MetalScratchBuffer::PoolEntry& entry)
{
    return metal::IsFrameFree((uint32_t)entry.frame);
}

// The smallest power of two not below value: 5000 gives 8192 and 0 gives 1. Above 0x80000000 no
// power fits in 32 bits, so value itself comes back.
uint32_t NextPowerOfTwo(uint32_t value)
{
    uint32_t result = 1;
    // Without the stop at the top bit the next shift would give 0 and the loop would never end.
    while (result < value && result != 0x80000000u)
        result <<= 1;
    return result < value ? value : result;
}
} // namespace

void MetalScratchBuffer::PoolEntry::SetBuffer(mtl::MTLBuffer* newBuffer)
{
    // The strong reference outlives the autorelease pool and drops the entry's previous buffer.
    // Length and contents must change with it, since Reserve trusts them for its bounds.
    buffer = mtl::StrongRef<mtl::MTLBuffer>(newBuffer);
    length = newBuffer ? (uint32_t)newBuffer->length() : 0;
    contents = newBuffer ? static_cast<uint8_t*>(newBuffer->contents()) : nullptr;
}

MetalScratchBuffer::MetalScratchBuffer(mtl::MTLDevice* device, MetalScratchBufferManager* orphans,
    MetalScratchBufferType type, uint32_t minBufferSize, uint32_t maxPoolSize, uint32_t minKeptEntries)
    : m_Device(device)
    , m_Orphans(orphans)
    , m_Type(type)
    , m_MinBufferSize(minBufferSize)
    , m_MaxPoolSize(maxPoolSize)
    , m_MinKeptEntries(minKeptEntries)
    , m_WindowMinFree(maxPoolSize)
{
    m_StatResetTime = GetTimeSinceStartup();
    Clear();
}

MetalScratchBuffer::~MetalScratchBuffer()
{
    Clear();
}

// Places the reservation at the current entry's used offset, rounded up to alignment. With 100
// bytes used and alignment 48, it starts at (100 + 47) / 48 * 48 = 144. The sums are done in 64
// bits so that a large size can't wrap past the length check.
void* MetalScratchBuffer::Reserve(uint32_t size, MetalScratchBufferArea* area, uint32_t alignment)
{
    Mutex::AutoLock lock(m_Mutex);
    const uint32_t frame = CurrentFrame();
    auto alignedStart = [&]() -> uint64_t {
        uint64_t start = m_Current ? m_Current->used : 0;
        if (alignment != 0)
            start = (start + alignment - 1) / alignment * alignment;
        return start;
    };
    uint64_t start = alignedStart();
    // A new frame forces a switch even when there is room: an entry has a single stamp, and
    // writing on under the old one would let it be reused before the GPU finished the later frame.
    if (m_Current == nullptr || (uint32_t)m_Current->frame != frame || start + size > m_Current->length)
    {
        Resize(size);
        start = alignedStart();
    }
    // Making a buffer can fail, which leaves an entry with length 0 and null contents; the next
    // call then tries again through Resize if it asks for any bytes.
    if (m_Current == nullptr || m_Current->contents == nullptr || start + size > m_Current->length)
        return nullptr;

    uint8_t* result = m_Current->contents + start;
    if (area != nullptr)
    {
        area->buffer = m_Current->buffer;
        area->contents = m_Current->contents;
        area->offset = (uint32_t)start;
        area->size = size;
        area->frame = frame;
    }
    m_Current->used = (uint32_t)(start + size);
    return result;
}

void MetalScratchBuffer::Resize(uint32_t size)
{
    if (m_Current != nullptr)
    {
        if (!m_NoSync)
            m_Current->syncedEnd = m_Current->used;
        // Entries retire to the back, so the front one is the oldest; if the GPU still needs that
        // one, there is no point in looking further.
        m_Pool.push_back(m_Current);
        m_Current = nullptr;
    }

    const size_t pooled = m_Pool.size();
    // Below the wanted size the pool grows even if its front entry is free. With 6 wanted and 4
    // pooled, a new entry is made as long as m_MaxPoolSize allows it.
    const bool wantsMore = m_WantedPoolSize != 0 && pooled < m_WantedPoolSize;
    if (!wantsMore && !m_Pool.empty() && IsEntryFree(*m_Pool.front()))
    {
        PoolEntry* entry = m_Pool.front();
        m_Pool.pop_front();
        entry->used = 0;
        entry->syncedEnd = 0;
        if (entry->length < size)
            entry->SetBuffer(AllocateBuffer(size));
        m_Current = entry;
    }
    else if (pooled < m_MaxPoolSize)
    {
        PoolEntry* entry = VORLA_NEW(PoolEntry, kMemGfxDevice)();
        entry->type = m_Type;
        entry->SetBuffer(AllocateBuffer(size));
        m_Current = entry;
    }
    else
    {
        // The GPU keeps the replaced buffer alive for the work that uses it.
        PoolEntry* entry = m_Pool.front();
        m_Pool.pop_front();
        entry->SetBuffer(AllocateBuffer(size));
        m_Current = entry;
    }

    m_Current->used = 0;
    m_Current->syncedEnd = 0;
    // The stamp is set at the switch and stays, because Reserve leaves the entry as soon as the
    // frame number differs.
    m_Current->frame = (int32_t)CurrentFrame();
    ++m_FrameSwitches;
}

// Small requests share the minimum size and larger ones round up: with a minimum of 4096, 100
// bytes get 4096 and 5000 get 8192.
mtl::MTLBuffer* MetalScratchBuffer::AllocateBuffer(uint32_t size)
{
    const uint32_t length = m_MinBufferSize >= size ? m_MinBufferSize : NextPowerOfTwo(size);
    mtl::MTLBuffer* buffer = metal::CreateBuffer(m_Device, nullptr, length);
    ++m_Serial;
    if (buffer != nullptr)
    {
        char label[64];
        snprintf(label, sizeof(label), "ScratchBuffer%d_%i", (int)m_Type, m_Serial);
        buffer->setLabel(label);
    }
    return buffer;
}

void MetalScratchBuffer::SwapBuffers()
{
    const int32_t frame = (int32_t)CurrentFrame();
    // Repeated calls within a frame must not count it twice in the statistics or in the pruning
    // window.
    if (m_LastSwapFrame == frame)
        return;
    m_LastSwapFrame = frame;

    const double now = GetTimeSinceStartup();
    if (now - m_StatResetTime >= kStatisticsWindowSeconds)
    {
        m_StatResetTime = now;
        m_StatFrames = 0;
        m_StatTotalSwitches = 0;
    }
    // Frames without switches say nothing about demand.
    if (m_FrameSwitches != 0)
    {
        ++m_StatFrames;
        m_StatTotalSwitches += m_FrameSwitches;
        m_FrameSwitches = 0;
        // Integer division: 7 switches over 3 frames average 2, so 6 entries are wanted. Both
        // values survive the ten-second reset until a frame with switches replaces them.
        m_AverageSwitches = m_StatTotalSwitches / m_StatFrames;
        m_WantedPoolSize = 3 * (uint32_t)m_AverageSwitches;
    }
    ProcessUnusedBufferStats();
}

void MetalScratchBuffer::ProcessUnusedBufferStats()
{
    if (++m_WindowFrames < kPruneWindowFrames)
        return;

    const uint32_t minFree = std::min((uint32_t)GetFreeBuffersNum(), m_WindowMinFree);
    if (minFree >= 2)
    {
        // Frees about a third of the spare entries per window: 11 free ones give (11 - 1) / 3 = 3,
        // and 2 free ones give 0, raised to 1.
        uint32_t toFree = std::max(1u, (minFree - 1) / 3);
        Mutex::AutoLock lock(m_Mutex);
        for (auto it = m_Pool.begin(); it != m_Pool.end() && toFree > 0;)
        {
            // Checked before each removal, so pruning never takes the pool below the kept minimum
            // or the wanted size.
            if (m_Pool.size() <= m_MinKeptEntries || (m_WantedPoolSize != 0 && m_Pool.size() <= m_WantedPoolSize))
                break;
            if (IsEntryFree(**it))
            {
                DestroyEntry(*it);
                it = m_Pool.erase(it);
                --toFree;
            }
            else
                ++it;
        }
    }
    m_WindowMinFree = m_MaxPoolSize;
    m_WindowFrames = 0;
}

void MetalScratchBuffer::SyncBuffers()
{
    Mutex::AutoLock lock(m_Mutex);
    if (m_Current != nullptr)
        m_Current->syncedEnd = m_Current->used;
}

void MetalScratchBuffer::Clear()
{
    for (PoolEntry* entry : m_Pool)
        DestroyEntry(entry);
    m_Pool.clear();
    if (m_Current != nullptr)
    {
        // The pooled entries above are destroyed whatever their stamp; only the current one is
        // handed on. Adopt takes ownership, so the pointer is dropped without a delete.
        if (IsEntryFree(*m_Current) || m_Orphans == nullptr)
            DestroyEntry(m_Current);
        else
            m_Orphans->Adopt(m_Current);
        m_Current = nullptr;
    }
    m_WindowMinFree = m_MaxPoolSize;
    m_WindowFrames = 0;
}

int MetalScratchBuffer::GetFreeBuffersNum() const
{
    int free = 0;
    for (const PoolEntry* entry : m_Pool)
        if (IsEntryFree(*entry))
            ++free;
    return free;
}

void MetalScratchBuffer::DestroyEntry(PoolEntry* entry)
{
    VORLA_DELETE(entry, kMemGfxDevice);
}

MetalScratchBufferManager::~MetalScratchBufferManager()
{
    PruneFreeBuffers(true);
}

void MetalScratchBufferManager::Adopt(MetalScratchBuffer::PoolEntry* entry)
{
    // The entry is owned from here on and is deleted by PruneFreeBuffers.
    m_Entries.push_back(entry);
}

void MetalScratchBufferManager::PruneFreeBuffers(bool force)
{
    if (!force && CurrentFrame() % 10 != 0)
        return;
    for (auto it = m_Entries.begin(); it != m_Entries.end();)
    {
        if (force || IsEntryFree(**it))
        {
            MetalScratchBuffer::PoolEntry* entry = *it;
            VORLA_DELETE(entry, kMemGfxDevice);
            it = m_Entries.erase(it);
        }
        else
            ++it;
    }
}
