#pragma once
// A file opened through the engine's file system, for sequential and
// positioned reads and writes. One thread at a time.

#include "Runtime/File/FileSystemInterface.h"

#include <cstddef>
#include <cstdint>

class File
{
public:
    typedef FilePermission Permission;
    enum AutoBehavior
    {
        kNormalBehavior = 0,
        // A failed open is retried: up to 5 attempts, 0.2 s apart.
        kRetryOpenBehavior = 2,
    };

    File();
    ~File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // Makes the path absolute first.
    bool Open(const core::string& path, Permission permission, uint32_t autoBehavior = kNormalBehavior);
    // Opens the path as given.
    bool OpenFileSystemEntry(const core::string& path, Permission permission, uint32_t autoBehavior = kNormalBehavior);

    // Both return the bytes read; the current position moves past them.
    size_t Read(uint64_t position, void* buffer, size_t size);
    size_t Read(void* buffer, size_t size);
    // True only when every byte was written.
    bool Write(const void* buffer, size_t size);

    int64_t GetFileLength() const;
    uint64_t GetPosition() const { return m_Position; }
    bool IsValid() const { return m_Accessor != nullptr; }
    const core::string& GetPath() const { return m_Path; }
    // Logs "Closing file <path>" and answers false when the close fails.
    bool Close();

    static core::string GetCurrentDirectory();
    static void SetCurrentDirectory(const core::string& path);
    static void CleanupClass();

private:
    // The entry of the open file: its path, owned while open.
    core::string m_Path;
    FileAccessorInterface* m_Accessor;
    uint64_t m_Position;
};
