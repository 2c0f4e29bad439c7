/*
 * These classes let the cached reader and writer work on memory, handing out one fixed-size block
 * at a time through LockCacheBlock. The readers never allocate: they return pointers into the
 * caller's memory and cut the last block at the data's length. The writers grow as higher blocks
 * are locked, so their storage runs ahead of the real length until CompleteWriting is told the
 * final size and trims it.
 */
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"

#include <algorithm>
#include <cstring>

namespace
{
// Gives begin and end a non-null address when a block starts at or past the end of the data; the
// range is empty, so the byte is not meant to be read.
uint8_t gEmptyBlock[1];
}

MemoryCacherReadBlocks::MemoryCacherReadBlocks(uint8_t* const* blocks, size_t length, size_t cacheSize)
    : m_Blocks(blocks), m_Length(length), m_CacheSize(cacheSize)
{
}

bool MemoryCacherReadBlocks::DirectRead(void* destination, size_t position, size_t size)
{
    // Comparing with the remaining length avoids position + size, which could wrap. With length
    // 10, position 8 and size 4, 4 > 2 fails the read and the destination is zeroed.
    if (position > m_Length || size > m_Length - position)
    {
        std::memset(destination, 0, size);
        return false;
    }
    ReadFileCache(*this, destination, position, size);
    return true;
}

void MemoryCacherReadBlocks::LockCacheBlock(size_t block, uint8_t** begin, uint8_t** end)
{
    const size_t start = block * m_CacheSize;
    if (start >= m_Length)
    {
        *begin = *end = gEmptyBlock;
        return;
    }
    *begin = m_Blocks[block];
    *end = *begin + std::min(m_CacheSize, m_Length - start);
}

BlockMemoryCacheWriter::BlockMemoryCacheWriter(MemLabelId label, size_t cacheSize)
    : m_Label(label), m_CacheSize(cacheSize), m_Size(0), m_Blocks(label)
{
    m_Blocks.reserve(256);
}

BlockMemoryCacheWriter::~BlockMemoryCacheWriter()
{
    for (uint8_t* block : m_Blocks)
        VORLA_FREE(m_Label, block);
}

// Exactly the blocks the length covers, plus one, stay: blocks a writer
// visited past its final position are freed.
bool BlockMemoryCacheWriter::CompleteWriting(size_t finalSize)
{
    m_Size = finalSize;
    // With 4096-byte blocks, a final size of 8191 keeps 2 blocks and 8192 keeps 3.
    const size_t keep = finalSize / m_CacheSize + 1;
    while (m_Blocks.size() > keep)
    {
        VORLA_FREE(m_Label, m_Blocks.back());
        m_Blocks.pop_back();
    }
    while (m_Blocks.size() < keep)
        m_Blocks.push_back(static_cast<uint8_t*>(VORLA_MALLOC(m_Label, m_CacheSize)));
    return true;
}

void BlockMemoryCacheWriter::LockCacheBlock(size_t block, uint8_t** begin, uint8_t** end)
{
    // Skipped blocks are allocated too, with contents left uninitialized. Growth can move the
    // pointer table but not the blocks, so ranges handed out earlier stay valid.
    while (m_Blocks.size() <= block)
        m_Blocks.push_back(static_cast<uint8_t*>(VORLA_MALLOC(m_Label, m_CacheSize)));
    *begin = m_Blocks[block];
    *end = *begin + m_CacheSize;
}

void BlockMemoryCacheWriter::CopyTo(dynamic_array<uint8_t>& out) const
{
    out.resize_uninitialized(m_Size);
    for (size_t at = 0; at < m_Size; at += m_CacheSize)
        std::memcpy(out.data() + at, m_Blocks[at / m_CacheSize], std::min(m_CacheSize, m_Size - at));
}

MemoryCacheWriter::MemoryCacheWriter(dynamic_array<uint8_t>& data, size_t cacheSize) : m_Data(data), m_CacheSize(cacheSize)
{
}

bool MemoryCacheWriter::CompleteWriting(size_t finalSize)
{
    m_Data.resize_uninitialized(finalSize);
    return true;
}

void MemoryCacheWriter::LockCacheBlock(size_t block, uint8_t** begin, uint8_t** end)
{
    // Locking block 2 of 4096 bytes needs 12288 bytes. Growing may move the array, so a range from
    // an earlier lock must not be used afterwards.
    size_t needed = (block + 1) * m_CacheSize;
    if (m_Data.size() < needed)
        m_Data.resize_initialized(needed, 0);
    *begin = m_Data.data() + block * m_CacheSize;
    *end = *begin + m_CacheSize;
}

MemoryCacheReader::MemoryCacheReader(const void* data, size_t size, size_t cacheSize)
    : m_Data(static_cast<uint8_t*>(const_cast<void*>(data))), m_Size(size), m_CacheSize(cacheSize)
{
}

bool MemoryCacheReader::DirectRead(void* destination, size_t position, size_t size)
{
    if (position > m_Size || size > m_Size - position)
    {
        std::memset(destination, 0, size);
        return false;
    }
    std::memcpy(destination, m_Data + position, size);
    return true;
}

void MemoryCacheReader::LockCacheBlock(size_t block, uint8_t** begin, uint8_t** end)
{
    const size_t start = block * m_CacheSize;
    if (start >= m_Size)
    {
        *begin = *end = gEmptyBlock;
        return;
    }
    *begin = m_Data + start;
    *end = *begin + std::min(m_CacheSize, m_Size - start);
}
