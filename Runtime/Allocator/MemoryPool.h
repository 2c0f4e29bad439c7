#pragma once
// Fixed-size blocks carved out of bubbles; memory goes back to the system
// only with DeallocateAll. No lock: one owner at a time.

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Containers/dynamic_array.h"

class MemoryPool
{
public:
    // The flag and the name are accepted for the callers' sake and not kept.
    MemoryPool(MemLabelId label, bool threadCheck, const char* name, int blockSize, int bubbleSize, int alignment = 16);
    ~MemoryPool();

    MemoryPool(const MemoryPool&) = delete;
    MemoryPool& operator=(const MemoryPool&) = delete;

    void* Allocate();
    // Null (logged) when size is above the block size or no bubble can be made.
    void* Allocate(size_t size);
    void Deallocate(void* p);
    void DeallocateAll();

    uint32_t GetBlockSize() const { return m_BlockSize; }
    uint32_t GetBubbleSize() const { return m_BubbleSize; }
    uint32_t GetBlocksPerBubble() const { return m_BlocksPerBubble; }
    size_t GetBubbleCount() const { return m_Bubbles.size(); }

    // Enters the pool in the process-wide list (made at start-up).
    static void RegisterStaticMemoryPool(MemoryPool* pool);
    static dynamic_array<MemoryPool*>* s_MemoryPools;

private:
    void AllocNewBubble();

    uint32_t m_BlockSize;
    uint32_t m_BubbleSize;
    uint32_t m_BlocksPerBubble;
    dynamic_array<void*> m_Bubbles;
    void* m_HeadOfFreeList;
    bool m_AllocateMemoryAutomatically;
    int32_t m_AllocationAlignment;
    MemLabelId m_Label;
};

// The shared pools for small fixed sizes (32, 56, 64, 72 and 80 bytes),
// made at start-up order 1 and destroyed by the matching clean-up.
template<int Size>
struct memory_pool_impl
{
    static MemoryPool* Get();
};
