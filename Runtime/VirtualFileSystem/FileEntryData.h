#pragma once
// The per-path record of the virtual file system: the path, the handler that
// owns it and, while open, the handler's per-open state. Copies never carry an
// open file: a copy is initialised afresh by its handler.

#include "Runtime/VirtualFileSystem/FileSystemTypes.h"

#include <cstdint>

class FileSystemHandler;
class FileAccessorHandler;

struct FileEntryData
{
    char m_Path[kMaxEntryPathLength + 1];
    FileSystemHandler* m_FileSystemHandler;
    FileAccessorHandler* m_AccessorHandler;
    uint64_t m_Reserved;
    void* m_HandlerData;
    uint32_t m_LastError;

    FileEntryData();
    FileEntryData(const FileEntryData& other);
    FileEntryData& operator=(const FileEntryData& other);
    ~FileEntryData();

    const char* Path() const { return m_Path; }
    // Copies at most kMaxEntryPathLength characters.
    void SetPath(const char* path);
};

static_assert(sizeof(FileEntryData) == 1080, "FileEntryData is a fixed 1080-byte record");

// Copies at most kMaxEntryPathLength characters of source and a NUL into destination.
void CopyEntryPath(char* destination, const char* source);
