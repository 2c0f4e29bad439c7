/*
 * Hands out memory by moving an offset through the newest block and starts another block when a
 * request does not fit. Space left in older blocks is not used again before Purge, which
 * invalidates every pointer handed out and also runs on destruction.
 */
#include "Runtime/Network/ForwardLinearAllocator.h"

ForwardLinearAllocator::ForwardLinearAllocator(size_t blockSize, MemLabelId label)
    : m_Blocks(kMemPoolAlloc), m_BlockSize(blockSize), m_Position(0), m_Label(label)
{
}

ForwardLinearAllocator::~ForwardLinearAllocator()
{
    Purge(false);
}

void* ForwardLinearAllocator::Allocate(size_t size, size_t alignment)
{
    if (alignment == 0)
        alignment = 1;
    if (!m_Blocks.empty())
    {
        const Block& block = m_Blocks.back();
        uintptr_t start = reinterpret_cast<uintptr_t>(block.memory) + m_Position;
        // The address itself is rounded up, not the offset: 1005 at alignment 8 becomes 1012 & ~7
        // = 1008.
        uintptr_t aligned = (start + alignment - 1) & ~uintptr_t(alignment - 1);
        size_t offset = aligned - reinterpret_cast<uintptr_t>(block.memory);
        // Rounding can pass the block's end; testing the offset first keeps the subtraction from
        // wrapping.
        if (offset <= block.size && size <= block.size - offset)
        {
            m_Position = offset + size;
            return block.memory + offset;
        }
    }
    // A fresh block holds the request at any alignment the memory manager gives.
    size_t blockSize = size + alignment > m_BlockSize ? size + alignment : m_BlockSize;
    char* memory = static_cast<char*>(VORLA_MALLOC_ALIGNED(m_Label, blockSize, kDefaultMemoryAlignment));
    // The earlier blocks and the position are still unchanged here.
    if (memory == nullptr)
        return nullptr;
    m_Blocks.push_back(Block{memory, blockSize});
    uintptr_t aligned = (reinterpret_cast<uintptr_t>(memory) + alignment - 1) & ~uintptr_t(alignment - 1);
    size_t offset = aligned - reinterpret_cast<uintptr_t>(memory);
    m_Position = offset + size;
    return memory + offset;
}

void ForwardLinearAllocator::Purge(bool keepLastBlock)
{
    size_t keep = keepLastBlock && !m_Blocks.empty() ? 1 : 0;
    for (size_t i = 0; i + keep < m_Blocks.size(); ++i)
        VORLA_FREE(m_Label, m_Blocks[i].memory);
    if (keep != 0)
    {
        Block last = m_Blocks.back();
        m_Blocks.clear();
        m_Blocks.push_back(last);
    }
    else
        m_Blocks.clear();
    m_Position = 0;
}
