#pragma once
// Scratch storage for one call: blocks of at least the block size, each
// bumped forward; nothing is freed alone. Purge frees every block, or keeps
// the last one with its position reset. The block records live under the
// pool label, the blocks under the label given.

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Containers/dynamic_array.h"

#include <cstddef>

class ForwardLinearAllocator
{
public:
    ForwardLinearAllocator(size_t blockSize, MemLabelId label);
    ~ForwardLinearAllocator();
    ForwardLinearAllocator(const ForwardLinearAllocator&) = delete;
    ForwardLinearAllocator& operator=(const ForwardLinearAllocator&) = delete;

    // `alignment` is a power of two; null only when the memory manager fails.
    void* Allocate(size_t size, size_t alignment);
    void Purge(bool keepLastBlock = false);

    size_t GetBlockCount() const { return m_Blocks.size(); }

private:
    struct Block
    {
        char* memory;
        size_t size;
    };

    dynamic_array<Block> m_Blocks;
    size_t m_BlockSize;
    size_t m_Position;
    MemLabelId m_Label;
};
