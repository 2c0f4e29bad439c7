/*
 * Moves a cursor over a byte range of a back end while holding one locked block at a time. Small
 * reads come from the window between m_CachePosition and m_CacheEnd; what does not fit there
 * passes OutOfBoundsError and relocks through SetPosition. An error pulls m_CacheEnd down to the
 * cursor, so later reads take the slow path and get zeros. InitRead comes before any positioning,
 * and End gives the last block back.
 */
#include "Runtime/Serialize/CachedReader.h"

#include "Runtime/Logging/LogAssert.h"

#include <algorithm>

namespace
{
// Stands in for a block while none is locked: start, cursor and end all point here, so the window
// is empty without being null.
uint8_t gNoData[4];
}

CachedReader::CachedReader()
    : m_CachePosition(gNoData), m_CacheStart(gNoData), m_CacheEnd(gNoData), m_Cacher(nullptr), m_Block(kNoBlock),
      m_CacheSize(1), m_MinimumPosition(0), m_MaximumPosition(0), m_OutOfBoundsRead(false),
      m_ResourceImages{nullptr, nullptr, nullptr}
{
}

// Only the start is tested here; a size reaching past the file shows up at the read that gets
// there. A block still locked from an earlier range is forgotten, not unlocked, so End has to run
// before the reader is reused.
void CachedReader::InitRead(CacheReaderBase& cacher, size_t position, size_t size)
{
    m_Cacher = &cacher;
    m_CacheSize = cacher.GetCacheSize();
    m_MinimumPosition = position;
    m_MaximumPosition = position + size;
    m_OutOfBoundsRead = false;
    m_Block = kNoBlock;
    m_CachePosition = m_CacheStart = m_CacheEnd = gNoData;
    if (OutOfBoundsError(position, 0))
        return;
    LockBlock(position / m_CacheSize);
    m_CachePosition = m_CacheStart + position % m_CacheSize;
}

void CachedReader::InitResourceImages(const ResourceImageGroup& group)
{
    for (int i = 0; i < kResourceImageCount; ++i)
        m_ResourceImages[i] = group.resourceImages[i];
}

void CachedReader::LockBlock(size_t block)
{
    if (m_Block != kNoBlock)
        m_Cacher->UnlockCacheBlock(m_Block);
    m_Block = block;
    m_Cacher->LockCacheBlock(block, &m_CacheStart, &m_CacheEnd);
    // Every block ends at the range's end, so the fast path never reads past it.
    const size_t blockStart = block * m_CacheSize;
    // With 100-byte blocks and a range ending at 250, block 2 keeps 50 bytes; a block starting at
    // or after the range's end keeps none.
    if (m_MaximumPosition < blockStart + static_cast<size_t>(m_CacheEnd - m_CacheStart))
        m_CacheEnd = m_CacheStart + (m_MaximumPosition > blockStart ? m_MaximumPosition - blockStart : 0);
}

size_t CachedReader::End()
{
    size_t position = GetPosition();
    OutOfBoundsError(position, 0);
    if (m_Block != kNoBlock && m_Cacher != nullptr)
        m_Cacher->UnlockCacheBlock(m_Block);
    m_Block = kNoBlock;
    m_CachePosition = m_CacheStart = m_CacheEnd = gNoData;
    return position;
}

void CachedReader::ReportCorruption()
{
    if (m_OutOfBoundsRead)
        return;
    core::string message = "The file '" + (m_Cacher != nullptr ? m_Cacher->GetPathName() : core::string("none")) +
                           "' is corrupted! Remove it and launch vorla again!\n[Position out of bounds!]";
    DebugStringToFile(message.c_str(), 0, __FILE__, __LINE__, 0x8011);
    m_OutOfBoundsRead = true;
    m_CacheEnd = m_CachePosition;
}

// With size 0 a position equal to the range's end passes, so the cursor may rest there. A sum
// smaller than position means the addition overflowed.
bool CachedReader::OutOfBoundsError(size_t position, size_t size)
{
    if (m_OutOfBoundsRead)
        return true;
    const size_t fileLength = m_Cacher->GetFileLength();
    bool failed = false;
    // One message per failed test, like the reader has always done.
    if (position + size > fileLength || position + size < position)
    {
        ReportCorruption();
        // Clearing the flag lets the next test log too, since ReportCorruption returns at once
        // while it is set. A read past both the file and the range logs twice.
        m_OutOfBoundsRead = false;
        failed = true;
    }
    if (position + size > m_MaximumPosition || position + size < position)
    {
        ReportCorruption();
        m_OutOfBoundsRead = false;
        failed = true;
    }
    if (position < m_MinimumPosition)
    {
        ReportCorruption();
        failed = true;
    }
    if (failed)
    {
        m_OutOfBoundsRead = true;
        m_CacheEnd = m_CachePosition;
    }
    return failed;
}

size_t CachedReader::GetRemainingBytes() const
{
    if (m_OutOfBoundsRead || m_Cacher == nullptr)
        return 0;
    size_t position = GetPosition();
    size_t limit = std::min(m_MaximumPosition, m_Cacher->GetFileLength());
    return position < limit ? limit - position : 0;
}

void CachedReader::SetPosition(size_t position)
{
    if (OutOfBoundsError(position, 0))
        return;
    size_t block = position / m_CacheSize;
    if (block != m_Block)
        LockBlock(block);
    m_CachePosition = m_CacheStart + position % m_CacheSize;
}

void CachedReader::UpdateReadCache(void* destination, size_t size)
{
    if (m_Cacher == nullptr)
    {
        std::memset(destination, 0, size);
        return;
    }
    size_t position = GetPosition();
    if (OutOfBoundsError(position, size))
    {
        std::memset(destination, 0, size);
        return;
    }
    // The cursor may rest on the end of a block that the fast path used up; this moves it to the
    // start of the next one.
    SetPosition(position);
    uint8_t* out = static_cast<uint8_t*>(destination);
    size_t available = std::min(static_cast<size_t>(m_CacheEnd - m_CachePosition), size);
    std::memcpy(out, m_CachePosition, available);
    if (available == size)
    {
        m_CachePosition += size;
        return;
    }
    // Moves the cursor past the read, which locks the next block, then copies the tail from that
    // block's start. Only one crossing is handled, so size must not exceed the cache size.
    SetPosition(position + size);
    std::memcpy(out + available, m_CacheStart, size - available);
}

// Takes the bytes up to the next block boundary from the cache, then whole blocks by DirectRead,
// then the tail. With 100-byte blocks, position 30 and size 250 split into 70, 100 and 80.
void CachedReader::Read(void* destination, size_t size)
{
    if (m_CachePosition + size <= m_CacheEnd)
    {
        std::memcpy(destination, m_CachePosition, size);
        m_CachePosition += size;
        return;
    }
    if (m_Cacher == nullptr)
    {
        std::memset(destination, 0, size);
        return;
    }
    size_t position = GetPosition();
    if (OutOfBoundsError(position, size))
    {
        std::memset(destination, 0, size);
        return;
    }
    uint8_t* out = static_cast<uint8_t*>(destination);
    if (position % m_CacheSize != 0)
    {
        SetPosition(position);
        size_t n = std::min(static_cast<size_t>(m_CacheEnd - m_CachePosition), size);
        std::memcpy(out, m_CachePosition, n);
        m_CachePosition += n;
        out += n;
        size -= n;
        position += n;
    }
    const size_t fileLength = m_Cacher->GetFileLength();
    size_t wholeBlocks = 0;
    while ((wholeBlocks + 1) * m_CacheSize <= size && position + (wholeBlocks + 1) * m_CacheSize <= fileLength)
        ++wholeBlocks;
    if (wholeBlocks > 0)
    {
        if (!m_Cacher->DirectRead(out, position, wholeBlocks * m_CacheSize))
        {
            // The back end zeroed what it could not read; the rest reads as zeros too.
            ReportCorruption();
            std::memset(out + wholeBlocks * m_CacheSize, 0, size - wholeBlocks * m_CacheSize);
            return;
        }
        out += wholeBlocks * m_CacheSize;
        size -= wholeBlocks * m_CacheSize;
        position += wholeBlocks * m_CacheSize;
    }
    // DirectRead leaves the cursor alone, and UpdateReadCache starts from the cursor.
    SetPosition(position);
    while (size > 0)
    {
        size_t chunk = std::min(size, m_CacheSize);
        UpdateReadCache(out, chunk);
        out += chunk;
        size -= chunk;
    }
}

void CachedReader::Skip(size_t size)
{
    if (m_OutOfBoundsRead)
        return;
    if (m_CachePosition + size <= m_CacheEnd)
        m_CachePosition += size;
    else
        SetPosition(GetPosition() + size);
}

void CachedReader::Align4Read()
{
    if (m_OutOfBoundsRead)
        return;
    size_t offset = static_cast<size_t>(m_CachePosition - m_CacheStart);
    // The offset counts from the block's start, so it is sure to match alignment in the file only
    // if the cache size is a multiple of 4. Offset 5 moves to 8; if the range ends at 6, that step
    // is reported as corruption.
    size_t aligned = (offset + 3) & ~static_cast<size_t>(3);
    if (m_CacheStart + aligned <= m_CacheEnd)
        m_CachePosition = m_CacheStart + aligned;
    else
        SetPosition(GetPosition() + (aligned - offset));
}
