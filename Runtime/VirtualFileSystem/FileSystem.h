#pragma once
// The engine's one virtual file system: picks the handler that serves a path.
// Mounted handlers are asked last mounted first; unclaimed paths go to the
// default handler (the local one, or after the data folder is mounted a chain
// of the data archive over the local handler). Lookups take the read lock and
// may run on any thread; mounting takes the write lock.

#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/ReadWriteLock.h"
#include "Runtime/VirtualFileSystem/FileSystemHandler.h"

class LocalFileSystemiPhone;
class ArchiveFileSystem;
class MemoryFileSystem;
class HandlerChain;

class FileSystem
{
public:
    static void Start();
    static void Shutdown();

    FileSystem();
    ~FileSystem();
    FileSystem(const FileSystem&) = delete;
    FileSystem& operator=(const FileSystem&) = delete;

    // Never null.
    FileSystemHandler* GetHandlerForPath(const char* path);
    // The file system does not take ownership.
    bool MountHandler(FileSystemHandler* handler);
    bool UnmountHandler(FileSystemHandler* handler);
    // Mounts the archive (when it exists) in front of the data folder.
    bool MountDataFolderFileSystem(const char* dataFolder, const char* archivePath);

    core::string ToAbsolute(const char* path);
    bool IsAbsoluteFilePath(const char* path);
    bool Delete(const char* path, bool recursive);
    bool Enumerate(const char* path, FileEntryInfoArray& results, bool recursive, FileEnumerationFlag flags);
    // Returns the previous current directory.
    core::string SetCurrentDirectory(const char* path);
    core::string CurrentDirectory();
    core::string LastErrorMessage();
    bool GetAvailableDiskSpace(const char* path, uint64_t& bytes);

    LocalFileSystemiPhone* GetLocalHandler() { return m_Local; }
    MemoryFileSystem* GetMemoryFileSystem() { return m_Memory; }
    ArchiveFileSystem* GetDataFolderArchiveFileSystem() { return m_DataFolderArchive; }

private:
    FileSystemHandler* m_DefaultHandler;
    LocalFileSystemiPhone* m_Local;
    ArchiveFileSystem* m_DataFolderArchive;
    HandlerChain* m_DataFolderChain;
    MemoryFileSystem* m_Memory;
    dynamic_array<FileSystemHandler*> m_Mounted;
    ReadWriteLock m_Lock;
    Mutex m_Mutex;
};

// Null before FileSystem::Start and after FileSystem::Shutdown.
FileSystem* GetFileSystemPtr();
FileSystem& GetFileSystem();

// Gives the runtime's start-up and clean-up (RuntimeInitialize, RuntimeCleanup)
// the file system's Start and Shutdown. Whoever starts the runtime above the
// core calls it first, so no static initialiser's order decides.
void InstallFileSystemRuntimeHooks();
