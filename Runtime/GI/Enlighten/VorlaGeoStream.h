#pragma once
// The kit's input stream over an open engine file, with a 4096-byte aligned
// read cache so that the kit readers' many small reads cost one file read per
// block. Lives on the stack for one file read; main thread.

#include "Platform/Enlighten/GeoCore.h"

#include <cstdint>

class FileAccessor;

class VorlaGeoStream : public Geo::IGeoStream
{
public:
    enum { kCacheSize = 4096 };

    explicit VorlaGeoStream(FileAccessor* file) : m_File(file) {}
    ~VorlaGeoStream() override;

    size_t Read(void* buffer, size_t elementSize, size_t count) override;
    uint64_t GetPosition() const override { return m_Position; }
    // No seek until the next read.
    bool SetPosition(uint64_t position) override;
    bool IsEof() const override { return m_Eof; }
    bool IsOk() const override { return m_Ok; }
    size_t Write(const void* buffer, size_t elementSize, size_t count) override;
    uint64_t GetBytesLeft() const override;

    // Writes the cached bytes at the cache start; false when not all were written.
    bool FlushWriteCache();

    uint64_t GetCacheStart() const { return m_CacheStart; }
    uint64_t GetCacheLength() const { return m_CacheLength; }

private:
    FileAccessor* m_File;
    bool m_Ok = true;
    bool m_Eof = false;
    uint64_t m_Position = 0;
    uint64_t m_CacheStart = 0;
    uint64_t m_CacheLength = 0;
    uint8_t m_Cache[kCacheSize];
};
