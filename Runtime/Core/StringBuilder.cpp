/*
 * Every append ends in append(text, length), the one place that allocates. It fills the last block
 * and opens another when that is full, so one text may span several blocks and every block but the
 * last is full. size() and ToString() leave the blocks unchanged, so appending can go on after
 * them.
 */
#include "Runtime/Core/StringBuilder.h"

#include "Runtime/Utilities/Word.h"

#include <cstring>

namespace core
{

// A block size of 0 becomes 1, because the loop in append would never end with blocks that hold
// nothing.
StringBuilder::StringBuilder(MemLabelId label, size_t blockSize)
    : m_completedLength(0), m_blockSize(blockSize ? blockSize : 1), m_blocks(label)
{
}

StringBuilder::~StringBuilder()
{
    for (const Block& block : m_blocks)
        if (block.capacity != 0)
            free_alloc_internal(block.data, m_blocks.get_memory_label());
}

StringBuilder& StringBuilder::append(const char* text)
{
    return text ? append(text, std::strlen(text)) : *this;
}

StringBuilder& StringBuilder::append(const char* text, size_t length)
{
    while (length > 0)
    {
        if (m_blocks.empty() || m_blocks.back().used == m_blocks.back().capacity)
        {
            // Only a full block enters m_completedLength; size() adds the last block's part. With
            // blocks of 4, ten characters give 8 + 2.
            if (!m_blocks.empty())
                m_completedLength += m_blocks.back().used;
            char* data = static_cast<char*>(malloc_internal(m_blockSize, 16, m_blocks.get_memory_label(), kAllocateOptionNone, __FILE__, __LINE__));
            m_blocks.push_back(Block{data, 0, m_blockSize});
        }
        Block& block = m_blocks.back();
        size_t n = block.capacity - block.used;
        if (n > length)
            n = length;
        std::memcpy(block.data + block.used, text, n);
        block.used += n;
        text += n;
        length -= n;
    }
    return *this;
}

StringBuilder& StringBuilder::append(int value)
{
    return append(IntToString(value));
}

StringBuilder& StringBuilder::append(unsigned int value)
{
    return append(UnsignedIntToString(value));
}

size_t StringBuilder::size() const
{
    return m_completedLength + (m_blocks.empty() ? 0 : m_blocks.back().used);
}

core::string StringBuilder::ToString() const
{
    core::string result(m_blocks.get_memory_label());
    result.resize_uninitialized(size());
    char* out = result.data();
    for (const Block& block : m_blocks)
    {
        std::memcpy(out, block.data, block.used);
        out += block.used;
    }
    return result;
}

} // namespace core
