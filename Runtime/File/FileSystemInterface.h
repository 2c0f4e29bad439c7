#pragma once
// The file system under the engine's file functions. The player's virtual
// file system installs itself here at start-up; until then (and in tools and
// tests) the POSIX file system answers. Implementations must be callable from
// any thread.

#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Core/String.h"

#include <cstdint>

enum FilePermission
{
    kFilePermissionRead = 0,
    kFilePermissionWrite = 1, // create, truncate
    kFilePermissionReadWrite = 2,
    kFilePermissionAppend = 3,
};

// Passed through to the installed file system; the POSIX one lists everything.
typedef uint32_t FileEnumerationFlag;

// One file, opened by Open. Owned by whoever created it; Close before destroying.
class FileAccessorInterface
{
public:
    virtual ~FileAccessorInterface() {}
    virtual bool Open(const char* path, FilePermission permission) = 0;
    // Reads at a position and moves the file's own position past the bytes read.
    virtual bool Read(uint64_t position, uint64_t size, void* buffer, uint64_t* bytesRead) = 0;
    // Reads at the file's own position.
    virtual bool Read(uint64_t size, void* buffer, uint64_t* bytesRead) = 0;
    virtual bool Write(uint64_t size, const void* buffer, uint64_t* bytesWritten) = 0;
    // True when nothing is open.
    virtual bool Close() = 0;
};

class FileSystemInterface
{
public:
    virtual ~FileSystemInterface() {}

    virtual core::string ToAbsolute(const char* path) = 0;
    virtual bool IsAbsoluteFilePath(const char* path) = 0;
    virtual core::string GetCurrentDirectory() = 0;
    // Returns the previous current directory.
    virtual core::string SetCurrentDirectory(const char* path) = 0;
    // Text of the last failed operation on the calling thread.
    virtual core::string LastErrorMessage() = 0;

    virtual bool Exists(const char* path) = 0;
    virtual bool IsDir(const char* path) = 0;
    virtual bool CreateAsDir(const char* path) = 0;
    // An empty file.
    virtual bool CreateAsFile(const char* path) = 0;
    virtual bool Delete(const char* path, bool recursive) = 0;
    virtual bool SetFlags(const char* path, uint32_t mask, uint32_t value) = 0;
    // Size in bytes; -1 when it cannot be told.
    virtual int64_t Size(const char* path) = 0;
    virtual bool IsLocked(const char* path) = 0;
    // Appends the full path of each item of the folder; false when it cannot be listed.
    virtual bool Enumerate(const char* path, dynamic_array<core::string>& paths, bool recursive, FileEnumerationFlag flags) = 0;

    // A closed accessor allocated under the label; free it with VORLA_DELETE.
    virtual FileAccessorInterface* CreateAccessor(MemLabelId label) = 0;
};

// Null restores the POSIX file system. At start-up or clean-up, while no file is open.
void SetFileSystemInterface(FileSystemInterface* fileSystem);
FileSystemInterface& GetFileSystemInterface();
