/*
 * Copies values into the locked block of a back end and changes blocks as the cursor crosses their
 * ends. InitWrite locks block 0, and CompleteWriting must follow to release the last block.
 */
#include "Runtime/Serialize/CachedWriter.h"

#include <algorithm>

CachedWriter::CachedWriter()
    : m_CachePosition(nullptr), m_CacheStart(nullptr), m_CacheEnd(nullptr), m_Block(0), m_CacheSize(1), m_Cacher(nullptr)
{
}

void CachedWriter::InitWrite(CacheWriterBase& cacher)
{
    m_Cacher = &cacher;
    m_CacheSize = cacher.GetCacheSize();
    m_Block = 0;
    cacher.LockCacheBlock(0, &m_CacheStart, &m_CacheEnd);
    m_CachePosition = m_CacheStart;
}

bool CachedWriter::CompleteWriting()
{
    // The cursor, not the furthest byte written, gives the final size; after seeking back, return
    // to the end first.
    size_t size = GetPosition();
    m_Cacher->UnlockCacheBlock(m_Block);
    return m_Cacher->CompleteWriting(size);
}

void CachedWriter::SetPosition(size_t position)
{
    size_t block = position / m_CacheSize;
    if (block != m_Block)
    {
        m_Cacher->UnlockCacheBlock(m_Block);
        m_Block = block;
        m_Cacher->LockCacheBlock(block, &m_CacheStart, &m_CacheEnd);
    }
    m_CachePosition = m_CacheStart + position % m_CacheSize;
}

void CachedWriter::UpdateWriteCache(const void* source, size_t size)
{
    size_t position = GetPosition();
    size_t fits = std::min(static_cast<size_t>(m_CacheEnd - m_CachePosition), size);
    std::memcpy(m_CachePosition, source, fits);
    SetPosition(position + size);
    // Four bytes written at offset 98 of a 100-byte block leave 2 there and put 2 here.
    std::memcpy(m_CacheStart, static_cast<const uint8_t*>(source) + fits, size - fits);
}

void CachedWriter::Write(const void* source, size_t size)
{
    // The test is strict: a write that exactly fills the block takes the slow path, which locks
    // the next block.
    if (m_CachePosition + size < m_CacheEnd)
    {
        std::memcpy(m_CachePosition, source, size);
        m_CachePosition += size;
        return;
    }
    const uint8_t* in = static_cast<const uint8_t*>(source);
    while (size > 0)
    {
        size_t chunk = std::min(size, m_CacheSize);
        UpdateWriteCache(in, chunk);
        in += chunk;
        size -= chunk;
    }
}

void CachedWriter::Align4Write()
{
    const uint8_t zero = 0;
    while ((m_CachePosition - m_CacheStart) % 4 != 0)
        Write(zero);
}
