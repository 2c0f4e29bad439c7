/*
 * Gives back ends their default answers and copies a byte range through a reader's blocks, locking
 * one block at a time.
 */
#include "Runtime/Serialize/CacheReaderBase.h"

#include "Runtime/Logging/LogAssert.h"

#include <algorithm>
#include <cstring>

void* CacheReaderBase::GetAddressOfMemory()
{
    ErrorString("GetAddressOfMemory called on CacheReaderBase which does not support it");
    return nullptr;
}

bool CacheWriterBase::WriteHeaderAndCloseFile(const void*, size_t, size_t)
{
    return false;
}

void* CacheWriterBase::GetAddressOfMemory()
{
    ErrorString("GetAddressOfMemory called on CacheWriterBase which does not support it");
    return nullptr;
}

void ReadFileCache(CacheReaderBase& cacher, void* destination, size_t position, size_t size)
{
    // At position 0, position + size - 1 would wrap around and the loop would run over a huge
    // number of blocks.
    if (size == 0)
        return;
    const size_t cacheSize = cacher.GetCacheSize();
    uint8_t* out = static_cast<uint8_t*>(destination);
    for (size_t block = position / cacheSize; block <= (position + size - 1) / cacheSize; ++block)
    {
        uint8_t* begin;
        uint8_t* end;
        cacher.LockCacheBlock(block, &begin, &end);
        const size_t blockStart = block * cacheSize;
        const size_t from = std::max(position, blockStart);
        // With 100-byte blocks, position 150 and size 120 take 50 bytes from block 1 and 70 from
        // block 2.
        const size_t to = std::min(position + size, blockStart + static_cast<size_t>(end - begin));
        if (to > from)
            std::memcpy(out + (from - position), begin + (from - blockStart), to - from);
        cacher.UnlockCacheBlock(block);
    }
}
