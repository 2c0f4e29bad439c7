#pragma once
// Puts the virtual file system under the core's file functions, so that
// File::Open, the folder helpers and the asynchronous reader reach every
// handler ("mem:" paths, archive entries, local files). Installed by
// FileSystem::Start and removed by FileSystem::Shutdown.

#include "Runtime/File/FileSystemInterface.h"

class VirtualFileSystemInterface : public FileSystemInterface
{
public:
    core::string ToAbsolute(const char* path) override;
    bool IsAbsoluteFilePath(const char* path) override;
    core::string GetCurrentDirectory() override;
    core::string SetCurrentDirectory(const char* path) override;
    core::string LastErrorMessage() override;

    bool Exists(const char* path) override;
    bool IsDir(const char* path) override;
    bool CreateAsDir(const char* path) override;
    bool CreateAsFile(const char* path) override;
    bool Delete(const char* path, bool recursive) override;
    bool SetFlags(const char* path, uint32_t mask, uint32_t value) override;
    int64_t Size(const char* path) override;
    bool IsLocked(const char* path) override;
    bool Enumerate(const char* path, dynamic_array<core::string>& paths, bool recursive, FileEnumerationFlag flags) override;

    FileAccessorInterface* CreateAccessor(MemLabelId label) override;
};
