/*
 * Hands out blocks of one fixed size from large bubbles, linking the free blocks through their own
 * first bytes. Allocate pops the head of that list and adds a bubble when the list is empty;
 * Deallocate pushes the block back. The process-wide pool list is registered with order 0 and the
 * shared pools with order 1, because making a shared pool also enters it in that list.
 */
#include "Runtime/Allocator/MemoryPool.h"

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

#include <cstdio>
#include <new>

dynamic_array<MemoryPool*>* MemoryPool::s_MemoryPools = nullptr;

// A block has at least 8 bytes, since a free one holds the link to the next. The bubble size is
// rounded up to a multiple of 4096, so 5000 becomes 8192.
MemoryPool::MemoryPool(MemLabelId label, bool, const char*, int blockSize, int bubbleSize, int alignment)
    : m_BlockSize(uint32_t(blockSize < 8 ? 8 : blockSize))
    , m_BubbleSize((uint32_t(bubbleSize) + 4095u) & ~4095u)
    , m_BlocksPerBubble(0)
    , m_Bubbles(label)
    , m_HeadOfFreeList(nullptr)
    , m_AllocateMemoryAutomatically(true)
    , m_AllocationAlignment(alignment)
    , m_Label(label)
{
    // The remainder stays unused: 32768 / 56 gives 585 blocks and leaves 8 bytes.
    m_BlocksPerBubble = m_BubbleSize / m_BlockSize;
}

MemoryPool::~MemoryPool()
{
    DeallocateAll();
}

void MemoryPool::AllocNewBubble()
{
    // A block larger than a bubble gives 0 blocks; without this return, m_BlocksPerBubble - 1
    // below would wrap around.
    if (m_BlocksPerBubble == 0)
        return;
    char* bubble = static_cast<char*>(malloc_internal(m_BubbleSize, size_t(m_AllocationAlignment), m_Label, kAllocateOptionNone, __FILE__, __LINE__));
    if (bubble == nullptr)
    {
        DebugStringToFile("out of memory!", 0, __FILE__, __LINE__, 1);
        return;
    }
    // DeallocateAll frees from this record; the blocks themselves do not tell which bubble they
    // came from.
    m_Bubbles.push_back(bubble);
    // Chain the blocks in address order in front of the old free list.
    for (uint32_t i = 0; i + 1 < m_BlocksPerBubble; ++i)
        *reinterpret_cast<void**>(bubble + size_t(i) * m_BlockSize) = bubble + size_t(i + 1) * m_BlockSize;
    *reinterpret_cast<void**>(bubble + size_t(m_BlocksPerBubble - 1) * m_BlockSize) = m_HeadOfFreeList;
    m_HeadOfFreeList = bubble;
}

void* MemoryPool::Allocate()
{
    return Allocate(m_BlockSize);
}

void* MemoryPool::Allocate(size_t size)
{
    // Smaller requests, even 0, take a whole block.
    if (size > m_BlockSize)
    {
        char message[128];
        std::snprintf(message, sizeof(message), "requested larger amount than block size! requested: %d, blocksize: %d", int(size), int(m_BlockSize));
        DebugStringToFile(message, 0, __FILE__, __LINE__, 1);
        return nullptr;
    }
    if (m_HeadOfFreeList == nullptr && m_AllocateMemoryAutomatically)
        AllocNewBubble();
    void* block = m_HeadOfFreeList;
    // The link must be read now, because the caller will overwrite it.
    if (block)
        m_HeadOfFreeList = *static_cast<void**>(block);
    return block;
}

// The block must come from this pool and be out of use: its first bytes are overwritten with the
// link. It is the next one handed out.
void MemoryPool::Deallocate(void* p)
{
    if (p == nullptr)
        return;
    *static_cast<void**>(p) = m_HeadOfFreeList;
    m_HeadOfFreeList = p;
}

// Ends the life of all blocks still handed out. The free list runs through the freed bubbles, so
// it is dropped with them.
void MemoryPool::DeallocateAll()
{
    for (void* bubble : m_Bubbles)
        free_alloc_internal(bubble, m_Label);
    m_Bubbles.clear();
    m_HeadOfFreeList = nullptr;
}

void MemoryPool::RegisterStaticMemoryPool(MemoryPool* pool)
{
    // Does nothing while the list does not exist. The list keeps only the pointer and does not own
    // the pool.
    if (s_MemoryPools)
        s_MemoryPools->push_back(pool);
}

namespace
{
void CreateMemoryPoolList(void*)
{
    void* memory = malloc_internal(sizeof(dynamic_array<MemoryPool*>), alignof(dynamic_array<MemoryPool*>), kMemPoolAlloc, kAllocateOptionNone, __FILE__, __LINE__);
    MemoryPool::s_MemoryPools = new (memory) dynamic_array<MemoryPool*>(kMemPoolAlloc);
}

void DestroyMemoryPoolList(void*)
{
    if (MemoryPool::s_MemoryPools == nullptr)
        return;
    MemoryPool::s_MemoryPools->~dynamic_array<MemoryPool*>();
    free_alloc_internal(MemoryPool::s_MemoryPools, kMemPoolAlloc);
    MemoryPool::s_MemoryPools = nullptr;
}

RegisterRuntimeInitializeAndCleanup s_MemoryPoolListRegistration(CreateMemoryPoolList, DestroyMemoryPoolList, 0);

constexpr int kSharedPoolSizes[] = {32, 56, 64, 72, 80};
constexpr int kSharedPoolCount = 5;
MemoryPool* g_SharedPools[kSharedPoolCount];

int SharedPoolIndex(int size)
{
    for (int i = 0; i < kSharedPoolCount; ++i)
        if (kSharedPoolSizes[i] == size)
            return i;
    return -1;
}

void CreateSharedPools(void*)
{
    for (int i = 0; i < kSharedPoolCount; ++i)
    {
        void* memory = malloc_internal(sizeof(MemoryPool), alignof(MemoryPool), kMemPoolAlloc, kAllocateOptionNone, __FILE__, __LINE__);
        g_SharedPools[i] = new (memory) MemoryPool(kMemPoolAlloc, true, "mempoolalloc", kSharedPoolSizes[i], 32768, 16);
        MemoryPool::RegisterStaticMemoryPool(g_SharedPools[i]);
    }
}

void DestroySharedPools(void*)
{
    for (MemoryPool*& pool : g_SharedPools)
    {
        if (pool == nullptr)
            continue;
        pool->~MemoryPool();
        free_alloc_internal(pool, kMemPoolAlloc);
        pool = nullptr;
    }
}

RegisterRuntimeInitializeAndCleanup s_SharedPoolRegistration(CreateSharedPools, DestroySharedPools, 1);
} // namespace

// Null until start-up has made the pools and again after clean-up. Size must be in
// kSharedPoolSizes, otherwise the index is -1.
template<int Size>
MemoryPool* memory_pool_impl<Size>::Get()
{
    return g_SharedPools[SharedPoolIndex(Size)];
}

// A further size needs an entry in kSharedPoolSizes, a matching kSharedPoolCount and a line here.
template struct memory_pool_impl<32>;
template struct memory_pool_impl<56>;
template struct memory_pool_impl<64>;
template struct memory_pool_impl<72>;
template struct memory_pool_impl<80>;
