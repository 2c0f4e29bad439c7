#pragma once
// Serves a region of a local file to the video back end's resource loader.
// Positions and offsets are relative to the region's start; no read goes past
// its end. One thread at a time: the back end serialises the reads.

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Core/String.h"

#include <cstddef>
#include <cstdint>

class File;

class VideoDataFileProvider
{
public:
    VideoDataFileProvider();
    virtual ~VideoDataFileProvider();
    VideoDataFileProvider(const VideoDataFileProvider&) = delete;
    VideoDataFileProvider& operator=(const VideoDataFileProvider&) = delete;

    // Opens `path` for reading with the region [offset, offset + size); size 0
    // runs to the end of the file. False when the file cannot be opened.
    virtual bool Init(const core::string& path, uint64_t offset, uint64_t size);
    // Bytes read at the current position, never past the region's end.
    virtual size_t Read(size_t size, void* buffer);
    // Bytes read at `offset` into the region, never past its end.
    virtual size_t Read(uint64_t offset, size_t size, void* buffer);
    // True when a file is open.
    virtual bool Seek(uint64_t position);
    virtual uint64_t GetSize() const;
    // 0 without a file.
    virtual uint64_t GetPosition() const;

    const core::string& GetPath() const { return m_Path; }

private:
    void CloseFile();

    File* m_File = nullptr;
    core::string m_Path{kMemVideo};
    uint64_t m_Size = 0;
    uint64_t m_StartOffset = 0;
};
