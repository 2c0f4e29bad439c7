/*
 * Supplies the bounded path copy, the copy rules of the entry record and the fallback behaviour of
 * handlers. A record's handler is called to set it up after a copy and to tear it down before
 * reassignment or destruction, so a handler must outlive the records bound to it. Many of the
 * fallbacks also store a not-supported error, which lets a caller tell a real "no" from a question
 * the handler cannot answer.
 */
#include "Runtime/VirtualFileSystem/FileSystemHandler.h"

#include "Runtime/Utilities/Word.h"
#include "Runtime/VirtualFileSystem/FileSystemEntry.h"

#include <cstring>

void CopyEntryPath(char* destination, const char* source)
{
    // Looks no further than the limit, so a longer source is cut: of 1100 characters 1039 are kept
    // and the NUL goes to index 1039. The destination needs kMaxEntryPathLength + 1 bytes; a null
    // source gives an empty path.
    size_t length = source ? strnlen(source, kMaxEntryPathLength) : 0;
    if (length != 0)
        std::memcpy(destination, source, length);
    destination[length] = 0;
}

bool IsEnumerationNameSkipped(const char* path, bool isDirectory, FileEnumerationFlag flags)
{
    // The tests see just the last component: "a/.git/b" is judged by "b", "a/.git" by ".git". A
    // trailing slash leaves an empty name, which is kept.
    const char* slash = std::strrchr(path, '/');
    const char* name = slash ? slash + 1 : path;
    size_t length = std::strlen(name);
    if ((flags & kFileEnumerationSkipIgnoredNames) &&
        (name[0] == '.' || StrICmp(name, "cvs") == 0 || (length != 0 && name[length - 1] == '~')))
        return true;
    // A folder named "x.tmp" is kept; this rule is for files.
    if ((flags & kFileEnumerationSkipTempFiles) && !isDirectory && EndsWithCaseInsensitive(name, length, ".tmp", 4))
        return true;
    return false;
}

void FileEntryInfo::SetPath(const char* text)
{
    CopyEntryPath(path, text);
}

// ---- FileEntryData ----

FileEntryData::FileEntryData()
    : m_FileSystemHandler(nullptr), m_AccessorHandler(nullptr), m_Reserved(0), m_HandlerData(nullptr), m_LastError(0)
{
    // Sets the first byte alone; the rest of the buffer stays uninitialised, so compare paths as
    // strings, not as raw bytes.
    m_Path[0] = 0;
}

// The copied accessor handler matters for records without a file system handler; where there is
// one, its InitializeFileEntry binds the record again.
FileEntryData::FileEntryData(const FileEntryData& other)
    : m_FileSystemHandler(other.m_FileSystemHandler), m_AccessorHandler(other.m_AccessorHandler), m_Reserved(0),
      m_HandlerData(nullptr), m_LastError(0)
{
    CopyEntryPath(m_Path, other.m_Path);
    if (m_FileSystemHandler)
        m_FileSystemHandler->InitializeFileEntry(*this);
}

FileEntryData& FileEntryData::operator=(const FileEntryData& other)
{
    // Self-assignment would otherwise tear down the record's own open state and copy the path onto
    // itself.
    if (this == &other)
        return *this;
    if (m_FileSystemHandler)
        m_FileSystemHandler->DestroyFileEntry(*this);
    CopyEntryPath(m_Path, other.m_Path);
    m_FileSystemHandler = other.m_FileSystemHandler;
    m_AccessorHandler = other.m_AccessorHandler;
    m_Reserved = 0;
    m_HandlerData = nullptr;
    m_LastError = 0;
    if (m_FileSystemHandler)
        m_FileSystemHandler->InitializeFileEntry(*this);
    return *this;
}

FileEntryData::~FileEntryData()
{
    if (m_FileSystemHandler)
        m_FileSystemHandler->DestroyFileEntry(*this);
}

void FileEntryData::SetPath(const char* path)
{
    CopyEntryPath(m_Path, path);
}

// ---- FileSystemHandler defaults ----

void FileSystemHandler::InitializeFileEntry(FileEntryData& entry)
{
    // Binds both roles to this handler, so path queries and file access go to the same object.
    entry.m_FileSystemHandler = this;
    entry.m_AccessorHandler = this;
}

void FileSystemHandler::DestroyFileEntry(FileEntryData&)
{
}

bool FileSystemHandler::Parent(const FileEntryData&, core::string&)
{
    return false;
}

const char* FileSystemHandler::Filename(const FileEntryData&)
{
    return nullptr;
}

bool FileSystemHandler::IsHidden(const FileEntryData& entry)
{
    const_cast<FileEntryData&>(entry).m_LastError = kFileSystemErrorNotSupported;
    return false;
}

bool FileSystemHandler::IsSymLink(const FileEntryData& entry)
{
    const_cast<FileEntryData&>(entry).m_LastError = kFileSystemErrorNotSupported;
    return false;
}

bool FileSystemHandler::IsReadOnly(const FileEntryData& entry)
{
    const_cast<FileEntryData&>(entry).m_LastError = kFileSystemErrorNotSupported;
    return false;
}

DateTime FileSystemHandler::LastModified(const FileEntryData& entry)
{
    const_cast<FileEntryData&>(entry).m_LastError = kFileSystemErrorNotSupported;
    return DateTime();
}

bool FileSystemHandler::IsLocked(FileEntryData& entry)
{
    entry.m_LastError = kFileSystemErrorNotSupported;
    return false;
}

bool FileSystemHandler::HasFastHash(const FileEntryData&, Hash128&)
{
    return false;
}

bool FileSystemHandler::SetFlags(FileEntryData&, uint32_t, uint32_t)
{
    return false;
}

bool FileSystemHandler::CreateAsFile(FileEntryData&)
{
    return false;
}

bool FileSystemHandler::MoveToTrash(FileEntryData& entry)
{
    // There is no trash by default: the entry is deleted for good, with its contents.
    Delete(entry, true);
    return true;
}

bool FileSystemHandler::Target(const FileEntryData& entry, FileSystemEntry&)
{
    const_cast<FileEntryData&>(entry).m_LastError = kFileSystemErrorNotSupported;
    return false;
}

bool FileSystemHandler::SetReadOnly(FileEntryData& entry, bool)
{
    entry.m_LastError = kFileSystemErrorNotSupported;
    return false;
}

bool FileSystemHandler::Copy(FileEntryData&, FileEntryData& to)
{
    // The error goes into the destination record; the source's is unchanged.
    to.m_LastError = kFileSystemErrorNotSupported;
    return false;
}

bool FileSystemHandler::AtomicMove(FileEntryData&, FileEntryData& to)
{
    to.m_LastError = kFileSystemErrorNotSupported;
    return false;
}

VorlaGUID FileSystemHandler::GetAssetGUID(const FileEntryData&)
{
    return VorlaGUID();
}

bool FileSystemHandler::MakeLocal(FileEntryData& entry, bool)
{
    entry.m_LastError = kFileSystemErrorNotSupported;
    return false;
}

bool FileSystemHandler::Touch(FileEntryData& entry)
{
    entry.m_LastError = kFileSystemErrorNotSupported;
    return false;
}

bool FileSystemHandler::CreateFileWithContentAtomically(const FileEntryData& entry, const void*, uint64_t)
{
    const_cast<FileEntryData&>(entry).m_LastError = kFileSystemErrorNotSupported;
    return false;
}

// Answering false makes FileSystem::ToAbsolute pass over this handler and ask the next one.
bool FileSystemHandler::CanConvertToAbsolutePath(const char*)
{
    return false;
}
