#pragma once
// Accumulates text in fixed-size blocks, so long texts grow without moving
// what was already written; ToString joins the blocks once.

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Core/String.h"

#include <cstddef>
#include <cstdint>

namespace core
{

class StringBuilder
{
public:
    StringBuilder(MemLabelId label, size_t blockSize);
    ~StringBuilder();
    StringBuilder(const StringBuilder&) = delete;
    StringBuilder& operator=(const StringBuilder&) = delete;

    StringBuilder& append(const char* text);
    StringBuilder& append(const char* text, size_t length);
    StringBuilder& append(const core::string& text) { return append(text.data(), text.size()); }
    StringBuilder& append(int value);
    StringBuilder& append(unsigned int value);

    // Everything written so far, under the builder's label.
    core::string ToString() const;
    size_t size() const;

private:
    // capacity 0: a block the builder does not own.
    struct Block
    {
        char* data;
        size_t used;
        size_t capacity;
    };

    size_t m_completedLength;
    size_t m_blockSize;
    dynamic_array<Block> m_blocks;
};

} // namespace core
