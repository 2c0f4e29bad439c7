/*
 * Resolves relative paths against a current directory of its own, which starts as the working
 * directory of the process and then changes independently of it. Callers turn relative paths into
 * absolute ones with ToAbsolute before the other operations, which do not consult that directory.
 */
#pragma once
// The local file system through POSIX calls: the file system the engine's
// file functions use until the player installs its virtual one.

#include "Runtime/File/FileSystemInterface.h"
#include "Runtime/Threads/Mutex.h"

class PosixFileSystem : public FileSystemInterface
{
public:
    PosixFileSystem();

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

private:
    // Guards m_CurrentDirectory, the object's only changing state; readers receive a copy made
    // under the lock.
    Mutex m_CurrentDirectoryMutex;
    core::string m_CurrentDirectory;
};
