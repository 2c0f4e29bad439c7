/*
 * Forwards path and file operations to the handlers stored in a fixed-size record, turning a
 * missing handler into false or 0. Setting a path binds the handler; opening copies that record
 * into an accessor, which then reads, writes and closes through its copy. An IFile can be served
 * the same way: an adapter acts as the accessor handler of an entry that has no file system
 * handler. The adapter frees itself on close, so an entry made for one must be opened and closed
 * once.
 */
#include "Runtime/VirtualFileSystem/FileSystemEntry.h"

#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"
#include "Runtime/VirtualFileSystem/IFile.h"

#include <cstring>

// ---- FileSystemEntry ----

void FileSystemEntry::Set(const char* path)
{
    // Runs while the old path and handler data are still in place, so the handler can release what
    // it attached to them before the reset.
    if (m_FileSystemHandler)
        m_FileSystemHandler->DestroyFileEntry(*this);
    m_FileSystemHandler = nullptr;
    m_AccessorHandler = nullptr;
    m_Reserved = 0;
    m_HandlerData = nullptr;
    m_LastError = 0;
    CopyEntryPath(m_Path, path);
    // Converted before the lookup, so handlers are asked about '/' paths: "mem:\a" is looked up as
    // "mem:/a".
    ConvertSeparatorsToVorla(m_Path);
    // A path cut to fit the record names another file: such an entry gets no
    // handler, so every operation on it fails instead of reaching the cut path.
    if (path != nullptr && std::strlen(path) > kMaxEntryPathLength)
    {
        // The limit is 1039, so a path of 1039 characters is used and one of 1040 ends here.
        m_LastError = kFileSystemErrorOther;
        return;
    }
    // Null before start-up and after shutdown: the entry then keeps its path, but its queries and
    // operations return false or 0.
    FileSystem* fileSystem = GetFileSystemPtr();
    if (fileSystem == nullptr)
        return;
    FileSystemHandler* handler = fileSystem->GetHandlerForPath(m_Path);
    handler->InitializeFileEntry(*this);
}

bool FileSystemEntry::Exists() const
{
    return m_FileSystemHandler && m_FileSystemHandler->Exists(*this);
}

bool FileSystemEntry::IsDir() const
{
    return m_FileSystemHandler && m_FileSystemHandler->IsDir(*this);
}

bool FileSystemEntry::FolderExists() const
{
    return m_FileSystemHandler && m_FileSystemHandler->IsDir(*this) && m_FileSystemHandler->Exists(*this);
}

bool FileSystemEntry::CreateAsFile()
{
    return m_FileSystemHandler && m_FileSystemHandler->CreateAsFile(*this);
}

bool FileSystemEntry::CreateAsDir()
{
    return m_FileSystemHandler && m_FileSystemHandler->CreateAsDir(*this);
}

bool FileSystemEntry::Delete(bool recursive)
{
    return m_FileSystemHandler && m_FileSystemHandler->Delete(*this, recursive);
}

bool FileSystemEntry::IsLocked()
{
    return m_FileSystemHandler && m_FileSystemHandler->IsLocked(*this);
}

bool FileSystemEntry::SetFlags(uint32_t mask, uint32_t values)
{
    return m_FileSystemHandler && m_FileSystemHandler->SetFlags(*this, mask, values);
}

// Goes through the accessor handler, so it also works for adapter entries, whose file system
// handler is null.
uint64_t FileSystemEntry::Size() const
{
    return m_AccessorHandler ? m_AccessorHandler->Size(*this) : 0;
}

bool FileSystemEntry::Lock(FileLockMode mode, FileAccessor* accessor)
{
    if (m_FileSystemHandler == nullptr || !m_FileSystemHandler->Lock(*this, mode))
        return false;
    if (accessor)
    {
        // The accessor shares the descriptor but is not marked opened: the
        // entry keeps owning it and closes it on unlock.
        accessor->m_Entry = *this;
        // Assigning a record clears its handler data, so the open state is put in afterwards;
        // without this line the accessor would have no descriptor.
        accessor->m_Entry.m_HandlerData = m_HandlerData;
    }
    return true;
}

// ---- FileAccessor ----

FileAccessor::~FileAccessor()
{
    if (m_Opened)
        Close();
}

bool FileAccessor::Open(const char* path, FilePermission permission, FileAutoBehavior behavior)
{
    FileSystemEntry entry(path);
    return Open(entry, permission, behavior);
}

bool FileAccessor::Open(const FileEntryData& entry, FilePermission permission, FileAutoBehavior behavior)
{
    m_Entry = entry;
    // A copy made by the assignment above never carries the source's open state;
    // adapter entries have no handler and keep their accessor handler as given.
    m_Entry.m_HandlerData = nullptr;
    // Set before the attempt, so a failed open still gets its Close, from the caller or the
    // destructor.
    m_Opened = true;
    if (m_Entry.m_AccessorHandler == nullptr)
        return false;
    return m_Entry.m_AccessorHandler->Open(m_Entry, permission, behavior);
}

bool FileAccessor::Read(uint64_t size, void* buffer, uint64_t* read)
{
    // Without an accessor handler the call fails and leaves *read unwritten.
    return m_Entry.m_AccessorHandler && m_Entry.m_AccessorHandler->Read(m_Entry, size, buffer, read);
}

bool FileAccessor::Read(uint64_t offset, uint64_t size, void* buffer, uint64_t* read)
{
    return m_Entry.m_AccessorHandler && m_Entry.m_AccessorHandler->Read(m_Entry, offset, size, buffer, read);
}

bool FileAccessor::Write(uint64_t size, const void* buffer, uint64_t* written)
{
    return m_Entry.m_AccessorHandler && m_Entry.m_AccessorHandler->Write(m_Entry, size, buffer, written);
}

bool FileAccessor::Write(uint64_t offset, uint64_t size, const void* buffer, uint64_t* written)
{
    return m_Entry.m_AccessorHandler && m_Entry.m_AccessorHandler->Write(m_Entry, offset, size, buffer, written);
}

bool FileAccessor::Seek(int64_t offset, FileOrigin origin)
{
    return m_Entry.m_AccessorHandler && m_Entry.m_AccessorHandler->Seek(m_Entry, offset, origin);
}

uint64_t FileAccessor::Position() const
{
    return m_Entry.m_AccessorHandler ? m_Entry.m_AccessorHandler->Position(m_Entry) : 0;
}

uint64_t FileAccessor::Size() const
{
    return m_Entry.m_AccessorHandler ? m_Entry.m_AccessorHandler->Size(m_Entry) : 0;
}

bool FileAccessor::Close()
{
    if (!m_Opened)
        return true;
    // Closed once: the destructor must not close again through a handler
    // that may be gone by then.
    m_Opened = false;
    if (m_Entry.m_AccessorHandler == nullptr)
        return false;
    // An adapter deletes itself in this call and nulls the record's accessor handler, so later
    // reads fail on the null check instead of reaching freed memory.
    return m_Entry.m_AccessorHandler->Close(m_Entry);
}

// ---- IFileAdapter ----

FileEntryData IFileAdapter::CreateFileSystemEntry(MemLabelId label, IFile* file, bool ownsFile)
{
    FileEntryData entry;
    // Copies of the entry share this one adapter, and only one of them may be closed. With
    // ownsFile the label must be the one the file was allocated with, as Close frees both under
    // it.
    entry.m_AccessorHandler = VORLA_NEW(IFileAdapter, label)(file, label, ownsFile);
    return entry;
}

bool IFileAdapter::Open(FileEntryData& entry, FilePermission, FileAutoBehavior)
{
    // The permission and behaviour are ignored; the file is used in whatever mode it already has.
    // Until this runs the handler data is null, and reads and writes fail.
    entry.m_HandlerData = m_File;
    return true;
}

static IFile* AdapterFile(const FileEntryData& entry)
{
    return static_cast<IFile*>(entry.m_HandlerData);
}

bool IFileAdapter::Read(FileEntryData& entry, uint64_t offset, uint64_t size, void* buffer, uint64_t* read)
{
    IFile* file = AdapterFile(entry);
    return file && file->Read(offset, size, buffer, read);
}

bool IFileAdapter::Read(FileEntryData& entry, uint64_t size, void* buffer, uint64_t* read)
{
    IFile* file = AdapterFile(entry);
    return file && file->Read(size, buffer, read);
}

bool IFileAdapter::Write(FileEntryData& entry, uint64_t offset, uint64_t size, const void* buffer, uint64_t* written)
{
    IFile* file = AdapterFile(entry);
    return file && file->Write(offset, size, buffer, written);
}

bool IFileAdapter::Write(FileEntryData& entry, uint64_t size, const void* buffer, uint64_t* written)
{
    IFile* file = AdapterFile(entry);
    return file && file->Write(size, buffer, written);
}

bool IFileAdapter::Seek(FileEntryData& entry, int64_t offset, FileOrigin origin)
{
    IFile* file = AdapterFile(entry);
    return file && file->Seek(offset, origin);
}

uint64_t IFileAdapter::Position(const FileEntryData& entry)
{
    IFile* file = AdapterFile(entry);
    return file ? file->Position() : 0;
}

bool IFileAdapter::SetLength(FileEntryData& entry, uint64_t length)
{
    IFile* file = AdapterFile(entry);
    return file && file->SetLength(length);
}

uint64_t IFileAdapter::Size(const FileEntryData& entry)
{
    // Size is asked before Open too: fall back to the adapter's own file.
    IFile* file = AdapterFile(entry) ? AdapterFile(entry) : m_File;
    return file ? file->Size() : 0;
}

bool IFileAdapter::Close(FileEntryData& entry)
{
    bool result = true;
    // A file that is not owned is left as it is for its owner, and the result is true.
    if (m_OwnsFile && m_File)
    {
        result = m_File->Close();
        IFile* file = m_File;
        VORLA_DELETE(file, m_Label);
    }
    entry.m_HandlerData = nullptr;
    entry.m_AccessorHandler = nullptr;
    IFileAdapter* self = this;
    // Copied out first because m_Label is part of the object being deleted; after the delete only
    // locals may be used.
    MemLabelId label = m_Label;
    VORLA_DELETE(self, label);
    return result;
}
