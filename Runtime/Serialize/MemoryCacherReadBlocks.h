/*
 * Each class here adapts one memory layout to the cache reader or writer interface: a table of
 * equal blocks, or a single contiguous array. Blocks live in memory for as long as their owner
 * does, so unlocking has nothing to do. A block writer's output is read back by passing GetBlocks,
 * the final length and the same cache size to the block reader, while the writer is still alive.
 */
#pragma once
// Back ends over memory: blocks already in memory for reading, and a writer
// that grows a list of blocks (read back with MemoryCacherReadBlocks).

#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Serialize/CacheReaderBase.h"

// The blocks are not owned.
class MemoryCacherReadBlocks : public CacheReaderBase
{
public:
    // Every block but the last must hold cacheSize bytes, and both the table and the blocks must
    // outlive the reader.
    MemoryCacherReadBlocks(uint8_t* const* blocks, size_t length, size_t cacheSize);

    bool DirectRead(void* destination, size_t position, size_t size) override;
    void LockCacheBlock(size_t block, uint8_t** begin, uint8_t** end) override;
    void UnlockCacheBlock(size_t) override {}
    size_t GetCacheSize() const override { return m_CacheSize; }
    core::string GetPathName() const override { return core::string("none"); }
    size_t GetFileLength() const override { return m_Length; }
    void* GetAddressOfMemory() override { return m_Blocks != nullptr ? m_Blocks[0] : nullptr; }

private:
    uint8_t* const* m_Blocks;
    size_t m_Length;
    size_t m_CacheSize;
};

// Owns its blocks and frees them in the destructor, which is why copying is deleted: two copies
// would free the same blocks.
class BlockMemoryCacheWriter : public CacheWriterBase
{
public:
    BlockMemoryCacheWriter(MemLabelId label, size_t cacheSize = 256 * 1024);
    ~BlockMemoryCacheWriter() override;
    BlockMemoryCacheWriter(const BlockMemoryCacheWriter&) = delete;
    BlockMemoryCacheWriter& operator=(const BlockMemoryCacheWriter&) = delete;

    bool CompleteWriting(size_t finalSize) override;
    void LockCacheBlock(size_t block, uint8_t** begin, uint8_t** end) override;
    void UnlockCacheBlock(size_t) override {}
    size_t GetCacheSize() const override { return m_CacheSize; }
    core::string GetPathName() const override { return core::string("MemoryStream"); }
    // Stays 0 until CompleteWriting sets it, so CopyTo yields an empty array before then.
    size_t GetFileLength() const override { return m_Size; }

    // The table pointer is valid only until another block is added; take it after CompleteWriting.
    uint8_t* const* GetBlocks() const { return m_Blocks.data(); }
    size_t GetBlockCount() const { return m_Blocks.size(); }
    // Copies everything written into one array.
    void CopyTo(dynamic_array<uint8_t>& out) const;

private:
    MemLabelId m_Label;
    size_t m_CacheSize;
    size_t m_Size;
    dynamic_array<uint8_t*> m_Blocks;
};

// A writer into one growing array: the usual target of tools and tests.
class MemoryCacheWriter : public CacheWriterBase
{
public:
    explicit MemoryCacheWriter(dynamic_array<uint8_t>& data, size_t cacheSize = 4096);

    bool CompleteWriting(size_t finalSize) override;
    void LockCacheBlock(size_t block, uint8_t** begin, uint8_t** end) override;
    void UnlockCacheBlock(size_t) override {}
    size_t GetCacheSize() const override { return m_CacheSize; }
    core::string GetPathName() const override { return core::string("none"); }
    void* GetAddressOfMemory() override { return m_Data.data(); }
    // While writing is under way this is a whole number of blocks, if the array started empty;
    // CompleteWriting cuts it to the exact length.
    size_t GetFileLength() const override { return m_Data.size(); }

private:
    // Held by reference, so the caller's array must outlive the writer and should not be resized
    // by others meanwhile.
    dynamic_array<uint8_t>& m_Data;
    size_t m_CacheSize;
};

// A reader over one contiguous buffer (not owned).
class MemoryCacheReader : public CacheReaderBase
{
public:
    MemoryCacheReader(const void* data, size_t size, size_t cacheSize = 4096);

    bool DirectRead(void* destination, size_t position, size_t size) override;
    void LockCacheBlock(size_t block, uint8_t** begin, uint8_t** end) override;
    void UnlockCacheBlock(size_t) override {}
    size_t GetCacheSize() const override { return m_CacheSize; }
    core::string GetPathName() const override { return core::string("none"); }
    size_t GetFileLength() const override { return m_Size; }
    void* GetAddressOfMemory() override { return m_Data; }

private:
    // Const is cast away only because the interface hands out mutable pointers; no method here
    // writes through it.
    uint8_t* m_Data;
    size_t m_Size;
    size_t m_CacheSize;
};
