/*
 * Lays out requests at aligned offsets while they are recorded, then makes one block and writes
 * each piece's address into its destination.
 */
#include "Runtime/Allocator/BatchAllocator.h"

#include <cstring>

BatchAllocator::BatchAllocator()
    : m_TotalSize(0)
    , m_NumAllocations(0)
    , m_MaxAlignment(4)
{
}

bool BatchAllocator::AllocateInternal(void** destination, int parent, size_t elementSize, size_t count, size_t alignment)
{
    if (m_NumAllocations >= size_t(kMaxAllocationCount) || alignment == 0)
        return false;
    // Rounds up to a power-of-two alignment: a total of 10 with alignment 8 gives offset 16.
    size_t offset = (m_TotalSize + alignment - 1) & ~(alignment - 1);
    m_Allocations[m_NumAllocations++] = Allocation{destination, int32_t(parent), offset, 0};
    m_TotalSize = offset + elementSize * count;
    // The larger of two powers of two: 16 and 4 give (15 | 3) + 1 = 16.
    m_MaxAlignment = ((alignment - 1) | (m_MaxAlignment - 1)) + 1;
    return true;
}

void* BatchAllocator::Commit(MemLabelId label)
{
    char* block = static_cast<char*>(malloc_internal(m_TotalSize, m_MaxAlignment, label, kAllocateOptionNone, __FILE__, __LINE__));
    if (block == nullptr)
        return nullptr;
    for (size_t i = 0; i < m_NumAllocations; ++i)
    {
        const Allocation& a = m_Allocations[i];
        // With a parent, the pointer to fill lies in the new block itself, so its address is known
        // only now.
        void** target = a.parent == -1
                            ? a.destination
                            : reinterpret_cast<void**>(block + m_Allocations[a.parent].offset + reinterpret_cast<uintptr_t>(a.destination));
        char* piece = block + a.offset;
        if (a.copySize != 0)
            std::memcpy(piece, *target, a.copySize);
        *target = piece;
    }
    return block;
}
