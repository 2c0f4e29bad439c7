/*
 * Creates and tears down the process-wide file system and routes each path to the handler that
 * serves it. A lookup walks the mounted handlers from newest to oldest and ends at a default,
 * which starts as the local handler and becomes a chain once a data archive is mounted. The
 * handler list and the default pointer change under the write lock and are read under the read
 * lock. A few queries, such as free disk space, bypass this routing and go straight to the local
 * handler.
 */
#include "Runtime/VirtualFileSystem/FileSystem.h"

#include "Runtime/Core/RuntimeInitialize.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem.h"
#include "Runtime/VirtualFileSystem/FileSystemEntry.h"
#include "Runtime/VirtualFileSystem/HandlerChain.h"
#include "Runtime/VirtualFileSystem/LocalFileSystem.h"
#include "Runtime/VirtualFileSystem/MemoryFileSystem.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystemInterface.h"

#include <algorithm>

namespace
{
FileSystem* gFileSystem = nullptr;
VirtualFileSystemInterface* gInterface = nullptr;
}

void InstallFileSystemRuntimeHooks()
{
    SetRuntimeFileSystemHooks({&FileSystem::Start, &FileSystem::Shutdown});
}

FileSystem* GetFileSystemPtr()
{
    return gFileSystem;
}

FileSystem& GetFileSystem()
{
    return *gFileSystem;
}

void FileSystem::Start()
{
    if (gFileSystem != nullptr)
        return;
    gFileSystem = VORLA_NEW(FileSystem, kMemFile)();
    gInterface = VORLA_NEW(VirtualFileSystemInterface, kMemFile)();
    SetFileSystemInterface(gInterface);
}

void FileSystem::Shutdown()
{
    if (gInterface != nullptr)
    {
        // Unregistered before it is deleted, so the hook never points at a freed interface.
        SetFileSystemInterface(nullptr);
        VORLA_DELETE(gInterface, kMemFile);
    }
    FileSystem* fileSystem = gFileSystem;
    // Cleared before the delete: an entry made while the destructor runs finds no file system and
    // gets no handler.
    gFileSystem = nullptr;
    VORLA_DELETE(fileSystem, kMemFile);
}

FileSystem::FileSystem()
    : m_DefaultHandler(nullptr), m_Local(nullptr), m_DataFolderArchive(nullptr), m_DataFolderChain(nullptr),
      m_Memory(nullptr), m_Mounted(kMemFile)
{
    m_Local = VORLA_NEW(LocalFileSystemiPhone, kMemFile)();
    m_DefaultHandler = m_Local;
    m_Memory = VORLA_NEW(MemoryFileSystem, kMemFile)("mem:/");
    // "mem:" paths are claimed by prefix like any mounted handler.
    MountHandler(m_Memory);
}

FileSystem::~FileSystem()
{
    UnmountHandler(m_Memory);
    VORLA_DELETE(m_Memory, kMemFile);
    VORLA_DELETE(m_DataFolderArchive, kMemFile);
    VORLA_DELETE(m_DataFolderChain, kMemFile);
    VORLA_DELETE(m_Local, kMemFile);
}

FileSystemHandler* FileSystem::GetHandlerForPath(const char* path)
{
    // The lock covers the search, not the use of the returned pointer, so a handler must outlive
    // the callers and entries that still hold it.
    AutoReadLockT lock(m_Lock);
    // The index is tested before it is decremented: with three mounts it visits 2, 1, 0, and with
    // none the body is skipped.
    for (size_t i = m_Mounted.size(); i-- > 0;)
        if (m_Mounted[i]->CanHandle(path))
            return m_Mounted[i];
    return m_DefaultHandler;
}

bool FileSystem::MountHandler(FileSystemHandler* handler)
{
    if (handler == nullptr)
        return false;
    AutoWriteLockT lock(m_Lock);
    // Duplicates are refused, so one unmount removes a handler completely.
    if (std::find(m_Mounted.begin(), m_Mounted.end(), handler) != m_Mounted.end())
        return false;
    m_Mounted.push_back(handler);
    return true;
}

bool FileSystem::UnmountHandler(FileSystemHandler* handler)
{
    AutoWriteLockT lock(m_Lock);
    auto it = std::find(m_Mounted.begin(), m_Mounted.end(), handler);
    if (it == m_Mounted.end())
        return false;
    m_Mounted.erase(it);
    return true;
}

bool FileSystem::MountDataFolderFileSystem(const char* dataFolder, const char* archivePath)
{
    FileSystemEntry archive(archivePath);
    if (archive.m_AccessorHandler == nullptr || !archive.Exists())
        return false;
    printf_console("Loading player data from %s", archivePath);
    ArchiveFileSystem* archiveFileSystem;
    {
        AutoWriteLockT lock(m_Lock);
        // Built on the first mount alone; later calls add their archive to the same object and
        // their dataFolder argument is not used.
        if (m_DataFolderArchive == nullptr)
        {
            m_DataFolderArchive = VORLA_NEW(ArchiveFileSystem, kMemFile)(kMemFile, dataFolder);
            m_DataFolderChain = VORLA_NEW(HandlerChain, kMemFile)();
            m_DataFolderChain->PushHandler(m_Local);
            m_DataFolderChain->PushHandler(m_DataFolderArchive);
            m_DefaultHandler = m_DataFolderChain;
        }
        archiveFileSystem = m_DataFolderArchive;
    }
    // Runs after the write lock is released, so handler lookups are not held up meanwhile. On
    // failure the chain stays the default handler.
    if (!archiveFileSystem->MountArchive(archivePath, nullptr))
    {
        printf_console("Failed to install Player data archive: %s!", archivePath);
        return false;
    }
    return true;
}

core::string FileSystem::ToAbsolute(const char* path)
{
    {
        // Handler methods run with the read lock held, so they must not mount or unmount: the
        // write lock would wait for this thread.
        AutoReadLockT lock(m_Lock);
        for (size_t i = m_Mounted.size(); i-- > 0;)
        {
            if (m_Mounted[i]->IsAbsoluteFilePath(path))
                return core::string(path);
            if (m_Mounted[i]->CanConvertToAbsolutePath(path))
                return m_Mounted[i]->ToAbsolute(path);
        }
    }
    return m_Local->ToAbsolute(path);
}

bool FileSystem::IsAbsoluteFilePath(const char* path)
{
    {
        AutoReadLockT lock(m_Lock);
        for (size_t i = m_Mounted.size(); i-- > 0;)
            if (m_Mounted[i]->IsAbsoluteFilePath(path))
                return true;
    }
    return m_Local->IsAbsoluteFilePath(path);
}

bool FileSystem::Delete(const char* path, bool recursive)
{
    FileSystemEntry entry(path);
    return entry.m_FileSystemHandler && entry.m_FileSystemHandler->Delete(entry, recursive);
}

bool FileSystem::Enumerate(const char* path, FileEntryInfoArray& results, bool recursive, FileEnumerationFlag flags)
{
    FileSystemHandler* handler = GetHandlerForPath(path);
    FileEntryData entry;
    entry.SetPath(path);
    // The handler may adjust the record, so the path enumerated is the entry's and not the
    // argument.
    handler->InitializeFileEntry(entry);
    return handler->Enumerate(entry.m_Path, results, recursive, nullptr, flags);
}

core::string FileSystem::SetCurrentDirectory(const char* path)
{
    return LocalFileSystemHandler::SetCurrentDirectory(path);
}

core::string FileSystem::CurrentDirectory()
{
    return LocalFileSystemHandler::CurrentDirectory();
}

core::string FileSystem::LastErrorMessage()
{
    return m_Local->LastErrorMessage();
}

bool FileSystem::GetAvailableDiskSpace(const char* path, uint64_t& bytes)
{
    return m_Local->GetAvailableDiskSpace(path, bytes);
}
