#pragma once
// The local handler: every path no other handler claims, through POSIX calls,
// plus the player's standard folders and the process-wide current directory
// against which relative paths resolve. Entries are used by one thread at a time.

#include "Runtime/VirtualFileSystem/FileSystemHandler.h"

class LocalFileSystemHandler : public FileSystemHandler
{
public:
    virtual core::string GetApplicationPath() = 0;
    virtual core::string GetApplicationFolder() = 0;
    virtual core::string GetApplicationManagedPath() = 0;
    virtual core::string GetApplicationContentsPath() = 0;
    virtual core::string GetExecutablePath() = 0;
    virtual core::string GetUserAppCacheFolder() = 0;
    virtual core::string GetUserAppDataFolder() = 0;
    virtual core::string GetUserConfigFolder() = 0;
    virtual core::string LastErrorMessage() = 0;
    virtual int LastError() = 0;
    virtual bool GetAvailableDiskSpace(const char* path, uint64_t& bytes) = 0;

    // Keeps at most 1039 characters; returns the previous directory.
    static core::string SetCurrentDirectory(const char* path);
    static core::string CurrentDirectory();
};

class LocalFileSystemPosix : public LocalFileSystemHandler
{
public:
    bool Open(FileEntryData& entry, FilePermission permission, FileAutoBehavior behavior) override;
    bool Read(FileEntryData& entry, uint64_t offset, uint64_t size, void* buffer, uint64_t* read) override;
    bool Read(FileEntryData& entry, uint64_t size, void* buffer, uint64_t* read) override;
    bool Write(FileEntryData& entry, uint64_t offset, uint64_t size, const void* buffer, uint64_t* written) override;
    bool Write(FileEntryData& entry, uint64_t size, const void* buffer, uint64_t* written) override;
    bool Close(FileEntryData& entry) override;
    bool Seek(FileEntryData& entry, int64_t offset, FileOrigin origin) override;
    uint64_t Position(const FileEntryData& entry) override;
    bool SetLength(FileEntryData& entry, uint64_t length) override;
    uint64_t Size(const FileEntryData& entry) override;
    bool CanHandle(const char*) override { return true; }
    core::string ToAbsolute(const char* path) override;
    bool IsAbsoluteFilePath(const char* path) override { return path != nullptr && path[0] == '/'; }
    const char* Name() override { return "Local"; }
    bool Parent(const FileEntryData& entry, core::string& out) override;
    const char* Filename(const FileEntryData& entry) override;
    bool IsDir(const FileEntryData& entry) override;
    bool IsHidden(const FileEntryData&) override { return false; }
    bool IsSymLink(const FileEntryData& entry) override;
    bool IsReadOnly(const FileEntryData& entry) override;
    DateTime LastModified(const FileEntryData& entry) override;
    bool IsLocked(FileEntryData& entry) override;
    bool SetFlags(FileEntryData&, uint32_t, uint32_t) override { return true; }
    bool CreateAsFile(FileEntryData& entry) override;
    bool CreateAsDir(FileEntryData& entry) override;
    // Fails with error 14, deleting nothing more, when a child's full path
    // would not fit in an entry (a cut path could name a sibling).
    bool Delete(FileEntryData& entry, bool recursive) override;
    bool Target(const FileEntryData& entry, FileSystemEntry& out) override;
    bool Lock(FileEntryData& entry, FileLockMode mode) override;
    bool SetReadOnly(FileEntryData& entry, bool readOnly) override;
    bool Copy(FileEntryData& from, FileEntryData& to) override;
    bool AtomicMove(FileEntryData& from, FileEntryData& to) override;
    bool MakeLocal(FileEntryData& entry, bool flag) override;
    bool Enumerate(const char* path, FileEntryInfoArray& results, bool recursive, void* cookie,
                   FileEnumerationFlag flags) override;
    bool Touch(FileEntryData& entry) override;
    bool Exists(const FileEntryData& entry) override;
    bool CanConvertToAbsolutePath(const char*) override { return true; }

    core::string GetApplicationPath() override;
    core::string GetApplicationFolder() override;
    core::string GetApplicationManagedPath() override;
    core::string GetApplicationContentsPath() override;
    core::string GetExecutablePath() override;
    core::string GetUserAppCacheFolder() override;
    core::string GetUserAppDataFolder() override;
    core::string GetUserConfigFolder() override;
    core::string LastErrorMessage() override { return core::string(); }
    int LastError() override { return 0; }
    bool GetAvailableDiskSpace(const char* path, uint64_t& bytes) override;

    // The process-wide application path of this class (the executable's path).
    static void SetApplicationPath(const char* path);

private:
    const core::string& HomeFolder();

    core::string m_HomeFolder;
};

// The player's own class: folders from the shell, file flags through the shell's hook.
class LocalFileSystemiPhone : public LocalFileSystemPosix
{
public:
    bool SetFlags(FileEntryData& entry, uint32_t mask, uint32_t values) override;
    core::string GetApplicationPath() override;
    core::string GetApplicationFolder() override;
    core::string GetUserAppCacheFolder() override;
    core::string GetUserAppDataFolder() override;
};
