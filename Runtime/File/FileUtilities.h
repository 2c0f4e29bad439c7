#pragma once
// One-call file and folder functions over the engine's file system. Paths are
// made absolute first unless a function says otherwise. Any thread.

#include "Runtime/Containers/stl_allocator.h"
#include "Runtime/File/FileSystemInterface.h"

#include <cstddef>
#include <cstdint>
#include <set>

enum FolderContentsPathMode
{
    kFolderContentsRelativeToCurrentDirectory = 0,
    kFolderContentsRelativeToBase = 1,
    kFolderContentsAbsolute = 2,
};

core::string PathToAbsolutePath(const core::string& path);
bool IsAbsoluteFilePath(const core::string& path);
bool IsPathCreated(const core::string& path);
bool IsDirectoryCreated(const core::string& path);
bool IsFileCreated(const core::string& path);
// Prints "CreateDirectory '%s' failed: ..." to the console on failure.
bool CreateDirectory(const core::string& path);
bool CreateDirectoryRecursive(const core::string& path);
// With recursive set the path is used as given, not made absolute.
bool CreateAsDirectoryIfNotExists(const char* path, bool recursive);
bool CreateAsFileIfNotExists(const char* path);
bool DeleteFileOrDirectoryIfExists(const char* path, bool recursive);
bool DeleteFileOrDirectory(const core::string& path);
int64_t GetFileLength(const core::string& path);
bool SetFileFlags(const core::string& path, uint32_t mask, uint32_t value);
// The path as given.
bool IsFileOrDirectoryInUse(const core::string& path);
// Opens the path as given; the accessor's success flag.
bool ReadFromFile(const core::string& path, void* buffer, uint64_t position, size_t size);
// Leaves the output unchanged when the file cannot be opened or sized;
// clears it when the read comes back short.
bool ReadStringFromFile(core::string* output, const core::string& path);

typedef std::set<core::string, std::less<core::string>, stl_allocator<core::string, kMemSTLId>> FolderContentsSet;
// Lists one folder (not recursively) into the sorted set; always true.
bool GetFolderContentsAtPath(const core::string& path, FileEnumerationFlag flags, FolderContentsSet& paths,
                             FolderContentsPathMode mode = kFolderContentsAbsolute, const core::string& base = core::string());
bool GetFolderContentsAtPath(const core::string& path, FolderContentsSet& paths,
                             FolderContentsPathMode mode = kFolderContentsAbsolute, const core::string& base = core::string());

core::string GetDefaultApplicationIdentifierForCache();
// The platform folders, created when missing; empty when that fails.
core::string GetPersistentDataPathApplicationSpecific();
core::string GetTemporaryCachePathApplicationSpecific();
