#pragma once
// A path bound to the handler that serves it, and an open file on one.
// Both are fixed-size records meant for the stack; one thread at a time.

#include "Runtime/VirtualFileSystem/FileSystemHandler.h"

class FileAccessor;

class FileSystemEntry : public FileEntryData
{
public:
    FileSystemEntry() = default;
    explicit FileSystemEntry(const char* path) { Set(path); }
    FileSystemEntry(const FileSystemEntry& other) = default;
    FileSystemEntry& operator=(const FileSystemEntry& other) = default;

    // Cuts the path at kMaxEntryPathLength, turns '\' into '/', picks the handler.
    void Set(const char* path);

    bool Exists() const;
    bool IsDir() const;
    bool FolderExists() const;
    bool CreateAsFile();
    bool CreateAsDir();
    bool Delete(bool recursive);
    bool IsLocked();
    bool SetFlags(uint32_t mask, uint32_t values);
    uint64_t Size() const;
    // On success, with an accessor, the accessor reads and writes the locked file.
    bool Lock(FileLockMode mode, FileAccessor* accessor = nullptr);
    uint32_t LastError() const { return m_LastError; }
};

static_assert(sizeof(FileSystemEntry) == sizeof(FileEntryData), "an entry is exactly its record");

class FileAccessor
{
public:
    FileAccessor() : m_Opened(false) {}
    virtual ~FileAccessor();
    FileAccessor(const FileAccessor&) = delete;
    FileAccessor& operator=(const FileAccessor&) = delete;

    bool Open(const char* path, FilePermission permission, FileAutoBehavior behavior = 0);
    bool Open(const FileEntryData& entry, FilePermission permission, FileAutoBehavior behavior = 0);
    bool Read(uint64_t size, void* buffer, uint64_t* read);
    bool Read(uint64_t offset, uint64_t size, void* buffer, uint64_t* read);
    bool Write(uint64_t size, const void* buffer, uint64_t* written);
    bool Write(uint64_t offset, uint64_t size, const void* buffer, uint64_t* written);
    bool Seek(int64_t offset, FileOrigin origin);
    uint64_t Position() const;
    uint64_t Size() const;
    // True when never opened.
    bool Close();

    FileEntryData& Entry() { return m_Entry; }
    const FileEntryData& Entry() const { return m_Entry; }

private:
    friend class FileSystemEntry;
    FileEntryData m_Entry;
    bool m_Opened;
};
