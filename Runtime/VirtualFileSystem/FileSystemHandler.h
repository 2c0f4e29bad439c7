/*
 * Defines the contract through which file entries reach their storage. The small interface covers
 * one opened file, and the larger one derived from it adds path handling, queries and changes to
 * the tree. Calls on a file receive the entry they act on, so per-open state such as a descriptor
 * can live in the entry and one handler object can serve many entries. Open comes before reading,
 * writing and seeking, and Close afterwards releases what Open stored. Pure methods must come from
 * the concrete handler; the others have a base version that a handler may keep.
 */
#pragma once
// The handler interface of the virtual file system. A handler serves the paths
// it claims; operations never throw and never log: they answer false or 0 and
// leave a FileSystemError in the entry. Handlers do their own locking.

#include "Runtime/Core/String.h"
#include "Runtime/Utilities/DateTime.h"
#include "Runtime/Utilities/Hash128.h"
#include "Runtime/Utilities/VorlaGUID.h"
#include "Runtime/VirtualFileSystem/FileEntryData.h"
#include "Runtime/VirtualFileSystem/FileEntryInfo.h"

// A declaration is enough here, because Target only takes a reference to it.
class FileSystemEntry;

// Performs the per-open operations of an entry.
class FileAccessorHandler
{
public:
    FileAccessorHandler() = default;
    virtual ~FileAccessorHandler() {}

    virtual bool Open(FileEntryData& entry, FilePermission permission, FileAutoBehavior behavior) = 0;
    // This overload starts at the given offset, the next one at the current position. The local
    // handler reports end of file as false with zero bytes and no error, so false alone does not
    // mean failure.
    virtual bool Read(FileEntryData& entry, uint64_t offset, uint64_t size, void* buffer, uint64_t* read) = 0;
    virtual bool Read(FileEntryData& entry, uint64_t size, void* buffer, uint64_t* read) = 0;
    virtual bool Write(FileEntryData& entry, uint64_t offset, uint64_t size, const void* buffer, uint64_t* written) = 0;
    virtual bool Write(FileEntryData& entry, uint64_t size, const void* buffer, uint64_t* written) = 0;
    // The local handler needs this call even after an Open that failed, because that Open also
    // leaves an allocation in the entry.
    virtual bool Close(FileEntryData& entry) = 0;
    virtual bool Seek(FileEntryData& entry, int64_t offset, FileOrigin origin) = 0;
    virtual uint64_t Position(const FileEntryData& entry) = 0;
    virtual bool SetLength(FileEntryData& entry, uint64_t length) = 0;
    virtual uint64_t Size(const FileEntryData& entry) = 0;

private:
    // Entries refer to their handler by raw pointer, so a copy would be a second object that no
    // entry points to.
    FileAccessorHandler(const FileAccessorHandler&) = delete;
    FileAccessorHandler& operator=(const FileAccessorHandler&) = delete;
};

class FileSystemHandler : public FileAccessorHandler
{
public:
    virtual bool CanHandle(const char* path) = 0;
    virtual core::string ToAbsolute(const char* path) = 0;
    virtual bool IsAbsoluteFilePath(const char* path) = 0;
    // Makes this handler the entry's handler and accessor handler.
    virtual void InitializeFileEntry(FileEntryData& entry);
    virtual void DestroyFileEntry(FileEntryData& entry);
    virtual const char* Name() = 0;
    virtual bool Parent(const FileEntryData& entry, core::string& out);
    virtual const char* Filename(const FileEntryData& entry);
    virtual bool IsDir(const FileEntryData& entry) = 0;
    virtual bool IsHidden(const FileEntryData& entry);
    virtual bool IsSymLink(const FileEntryData& entry);
    virtual bool IsReadOnly(const FileEntryData& entry);
    virtual DateTime LastModified(const FileEntryData& entry);
    // The entry is not const because the check can leave an error in it.
    virtual bool IsLocked(FileEntryData& entry);
    virtual bool HasFastHash(const FileEntryData& entry, Hash128& hash);
    virtual bool SetFlags(FileEntryData& entry, uint32_t mask, uint32_t values);
    virtual bool CreateAsFile(FileEntryData& entry);
    virtual bool CreateAsDir(FileEntryData& entry) = 0;
    virtual bool Delete(FileEntryData& entry, bool recursive) = 0;
    virtual bool MoveToTrash(FileEntryData& entry);
    virtual bool Target(const FileEntryData& entry, FileSystemEntry& out);
    // Takes kFileLockUnlock as well, so both directions share this call. The local handler keeps
    // the lock on the entry's descriptor and closes that descriptor on unlock.
    virtual bool Lock(FileEntryData& entry, FileLockMode mode) = 0;
    virtual bool SetReadOnly(FileEntryData& entry, bool readOnly);
    virtual bool Copy(FileEntryData& from, FileEntryData& to);
    virtual bool AtomicMove(FileEntryData& from, FileEntryData& to);
    virtual VorlaGUID GetAssetGUID(const FileEntryData& entry);
    virtual bool MakeLocal(FileEntryData& entry, bool flag);
    // The cookie starts as null; no handler here uses it.
    virtual bool Enumerate(const char* path, FileEntryInfoArray& results, bool recursive, void* cookie,
                           FileEnumerationFlag flags) = 0;
    virtual bool Touch(FileEntryData& entry);
    virtual bool Exists(const FileEntryData& entry) = 0;
    virtual bool CreateFileWithContentAtomically(const FileEntryData& entry, const void* data, uint64_t size);
    virtual bool CanConvertToAbsolutePath(const char* path);
};
