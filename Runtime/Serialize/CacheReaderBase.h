#pragma once
// Back ends of the cached reader and writer: blocks of bytes handed out by index.
// Block b covers [b * cache size, (b + 1) * cache size), shorter for the last block.

#include "Runtime/Core/String.h"

#include <cstddef>
#include <cstdint>

class CacheReaderBase
{
public:
    virtual ~CacheReaderBase() {}
    // False, with the whole range zeroed, when not every byte could be read.
    virtual bool DirectRead(void* destination, size_t position, size_t size) = 0;
    virtual void LockCacheBlock(size_t block, uint8_t** begin, uint8_t** end) = 0;
    virtual void UnlockCacheBlock(size_t block) = 0;
    virtual size_t GetCacheSize() const = 0;
    virtual core::string GetPathName() const = 0;
    virtual size_t GetFileLength() const = 0;
    // Null (logged) unless the back end is one piece of memory.
    virtual void* GetAddressOfMemory();
};

class CacheWriterBase
{
public:
    virtual ~CacheWriterBase() {}
    virtual bool CompleteWriting(size_t finalSize) = 0;
    virtual bool WriteHeaderAndCloseFile(const void* header, size_t headerSize, size_t size);
    virtual void LockCacheBlock(size_t block, uint8_t** begin, uint8_t** end) = 0;
    virtual void UnlockCacheBlock(size_t block) = 0;
    virtual size_t GetCacheSize() const = 0;
    virtual core::string GetPathName() const = 0;
    virtual void* GetAddressOfMemory();
    virtual size_t GetFileLength() const = 0;
};

// Copies [position, position + size) through the back end's blocks.
void ReadFileCache(CacheReaderBase& cacher, void* destination, size_t position, size_t size);
