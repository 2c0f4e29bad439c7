#pragma once
// Codes and option values shared by every file-system handler.

// FilePermission and FileEnumerationFlag are the core file layer's.
#include "Runtime/File/FileSystemInterface.h"

#include <cstddef>
#include <cstdint>

// Longest path an entry keeps; longer paths are cut to this many characters.
constexpr size_t kMaxEntryPathLength = 1039;

enum FileSystemError : uint32_t
{
    kFileSystemErrorNone = 0,
    kFileSystemErrorNotFound = 1,
    kFileSystemErrorAccessDenied = 9,
    kFileSystemErrorCrossDevice = 10,
    kFileSystemErrorOther = 14,
    kFileSystemErrorNotSupported = 15,
};

enum FileOrigin
{
    kFileOriginBegin = 1,
    kFileOriginCurrent = 2,
    kFileOriginEnd = 3,
};

// Passed through to Open unchanged.
typedef uint32_t FileAutoBehavior;

// The POSIX flock operations.
enum FileLockMode
{
    kFileLockShared = 1,
    kFileLockExclusive = 2,
    kFileLockUnlock = 8,
};

enum : uint32_t
{
    kFileEnumerationSkipHiddenFiles = 2,
    kFileEnumerationSkipHiddenDirectories = 4,
    kFileEnumerationSkipFiles = 8,
    kFileEnumerationSkipDirectories = 0x10,
    // Names that begin with '.', equal "cvs" ignoring case, or end with '~'.
    kFileEnumerationSkipIgnoredNames = 0x20,
    // File names ending in ".tmp", ignoring case.
    kFileEnumerationSkipTempFiles = 0x40,
};

// True when the last path component is skipped by bits 0x20 and 0x40 of the flags.
bool IsEnumerationNameSkipped(const char* path, bool isDirectory, FileEnumerationFlag flags);
