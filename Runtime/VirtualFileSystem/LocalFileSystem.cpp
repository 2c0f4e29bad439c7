/*
 * Implements the handler interface on POSIX calls, plus the lookup of the current directory and
 * the application's and user's folders. Opening an entry stores its descriptor in a small heap
 * cell that the entry points to; reads, writes, seeks and locks fetch it from there, and Close
 * frees it. Queries such as size, type and date go by path instead, so they need no open file. The
 * current directory, application path and home folder are cached and share one mutex. The player's
 * class at the end replaces some folder lookups and file flags with shell functions.
 */
#include "Runtime/VirtualFileSystem/LocalFileSystem.h"

#include "Runtime/File/FileUtilities.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/VirtualFileSystem/FileSystemEntry.h"
#include "Runtime/VirtualFileSystem/ShellFolders.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <utime.h>
#include <vector>

namespace
{
// A local static is built on first use, so the mutex is ready even for callers that run during
// static initialisation. It must allow the same thread to lock it again, since some methods below
// call each other while holding it.
Mutex& CurrentDirectoryMutex()
{
    static Mutex mutex;
    return mutex;
}
// One byte more than the longest path, for the terminating zero: 1039 + 1 = 1040.
char gCurrentDirectory[kMaxEntryPathLength + 1];
bool gCurrentDirectoryKnown = false;
// An empty string means that the path is not known yet.
char gApplicationPath[PATH_MAX + 1];

// Folds errno into the shared codes. Both permission errors become access denied, and errors
// without a code of their own, such as a full disk, become kFileSystemErrorOther.
uint32_t MapErrno(int error)
{
    switch (error)
    {
        case 0: return kFileSystemErrorNone;
        case EPERM:
        case EACCES: return kFileSystemErrorAccessDenied;
        case ENOENT: return kFileSystemErrorNotFound;
        case EXDEV: return kFileSystemErrorCrossDevice;
        default: return kFileSystemErrorOther;
    }
}

// Null means never opened or already closed. A cell that holds -1 means that the last open failed;
// it still has to be freed through Close.
int* DescriptorCell(const FileEntryData& entry)
{
    return static_cast<int*>(entry.m_HandlerData);
}

// -1 when the entry has no open descriptor.
int Descriptor(const FileEntryData& entry)
{
    int* cell = DescriptorCell(entry);
    return cell ? *cell : -1;
}

// Repeats a system call that a signal interrupted before it did any work. The call must follow the
// convention of returning -1 and setting errno; other failures are returned at once with errno
// intact.
template<class TCall>
auto RetryOnInterrupt(TCall call) -> decltype(call())
{
    decltype(call()) result;
    do
        result = call();
    while (result == -1 && errno == EINTR);
    return result;
}

// Calls visit(fullPath, name) for each entry of the folder other than "." and "..".
template<class TVisit>
bool ListFolder(const char* path, TVisit visit)
{
    DIR* dir = opendir(path);
    if (dir == nullptr)
        return false;
    core::string prefix(path, kMemTempAlloc);
    // Adds the separator once: "/a" becomes "/a/", while "/" stays as it is.
    if (prefix.empty() || prefix[prefix.size() - 1] != '/')
        prefix += '/';
    bool result = true;
    while (dirent* item = readdir(dir))
    {
        if (std::strcmp(item->d_name, ".") == 0 || std::strcmp(item->d_name, "..") == 0)
            continue;
        core::string full(prefix, kMemTempAlloc);
        full += item->d_name;
        // A visitor stops the walk by returning false, and the caller then gets false, just as
        // when the folder cannot be opened. Callers that must tell the two apart keep a flag of
        // their own.
        if (!visit(full, item->d_name))
        {
            result = false;
            break;
        }
    }
    // The loop is left with break so that the folder is closed on that path too. A recursive walk
    // holds one open folder per level.
    closedir(dir);
    return result;
}
}

// ---- current directory ----

core::string LocalFileSystemHandler::SetCurrentDirectory(const char* path)
{
    Mutex::AutoLock lock(CurrentDirectoryMutex());
    // Read before the overwrite below. CurrentDirectory locks the mutex a second time, and holding
    // it throughout keeps another thread from changing the directory between the read and the
    // write.
    core::string previous = CurrentDirectory();
    CopyEntryPath(gCurrentDirectory, path);
    gCurrentDirectoryKnown = true;
    return previous;
}

core::string LocalFileSystemHandler::CurrentDirectory()
{
    Mutex::AutoLock lock(CurrentDirectoryMutex());
    if (!gCurrentDirectoryKnown)
    {
        // Until start-up sets it, relative paths resolve as the process's own do.
        char buffer[PATH_MAX];
        // If getcwd fails the directory becomes empty, and it is still marked as known, so the
        // lookup is not repeated.
        CopyEntryPath(gCurrentDirectory, getcwd(buffer, sizeof(buffer)) ? buffer : "");
        gCurrentDirectoryKnown = true;
    }
    // Returns a copy made under the lock, so a later change of directory does not affect the
    // caller's string.
    return core::string(gCurrentDirectory);
}

// ---- open files ----

bool LocalFileSystemPosix::Open(FileEntryData& entry, FilePermission permission, FileAutoBehavior)
{
    int flags;
    // Write empties an existing file, append keeps it, and a permission not listed here opens for
    // reading only.
    switch (permission)
    {
        case kFilePermissionWrite: flags = O_WRONLY | O_CREAT | O_TRUNC; break;
        case kFilePermissionReadWrite: flags = O_RDWR; break;
        case kFilePermissionAppend: flags = O_WRONLY | O_CREAT | O_APPEND; break;
        default: flags = O_RDONLY; break;
    }
    const char* path = entry.m_Path;
    int fd = RetryOnInterrupt([&] { return ::open(path, flags, 0666); });
    // Read-write first tries without O_CREAT and O_TRUNC so that existing contents survive. Only
    // when that fails is the file created, and the error reported is then that of this second
    // attempt.
    if (fd == -1 && permission == kFilePermissionReadWrite)
        fd = RetryOnInterrupt([&] { return ::open(path, O_RDWR | O_CREAT | O_TRUNC, 0666); });
    // Saved at once, because the calls that follow may change errno.
    int error = fd == -1 ? errno : 0;
    if (fd != -1 && permission == kFilePermissionAppend)
        ::lseek(fd, 0, SEEK_END);

    if (int* old = DescriptorCell(entry))
    {
        // Reopening an entry replaces its descriptor.
        if (*old != -1)
            ::close(*old);
        VORLA_FREE(kMemFile, old);
    }
    // A cell is stored even when the open failed, holding -1, and the handler pointers are set as
    // well. A caller whose Open failed must therefore still call Close, or the cell leaks.
    int* cell = static_cast<int*>(VORLA_MALLOC(kMemFile, sizeof(int)));
    *cell = fd;
    entry.m_HandlerData = cell;
    entry.m_FileSystemHandler = this;
    entry.m_AccessorHandler = this;
    entry.m_LastError = MapErrno(error);
    return entry.m_LastError == kFileSystemErrorNone;
}

bool LocalFileSystemPosix::Read(FileEntryData& entry, uint64_t offset, uint64_t size, void* buffer, uint64_t* read)
{
    // Moves the file position instead of reading beside it, so sequential reads continue from
    // there: a full read of 50 bytes at offset 100 leaves the position at 150.
    if (!Seek(entry, static_cast<int64_t>(offset), kFileOriginBegin))
        return false;
    return Read(entry, size, buffer, read);
}

bool LocalFileSystemPosix::Read(FileEntryData& entry, uint64_t size, void* buffer, uint64_t* read)
{
    int fd = Descriptor(entry);
    if (fd == -1)
        return false;
    ssize_t count = RetryOnInterrupt([&] { return ::read(fd, buffer, size); });
    // A short read is a success, so callers must use the count and not assume that the buffer is
    // full.
    if (count > 0)
    {
        if (read)
            *read = static_cast<uint64_t>(count);
        return true;
    }
    if (read)
        *read = 0;
    // A count of 0 is end of file, or a request for 0 bytes: the answer is false but the error is
    // none. Only a negative count records an error, which is how callers tell the two apart.
    entry.m_LastError = MapErrno(count < 0 ? errno : 0);
    return false;
}

bool LocalFileSystemPosix::Write(FileEntryData& entry, uint64_t offset, uint64_t size, const void* buffer,
                                 uint64_t* written)
{
    // On an entry opened for append the seek does not choose the place, because O_APPEND moves
    // each write to the end of the file.
    if (!Seek(entry, static_cast<int64_t>(offset), kFileOriginBegin))
        return false;
    return Write(entry, size, buffer, written);
}

bool LocalFileSystemPosix::Write(FileEntryData& entry, uint64_t size, const void* buffer, uint64_t* written)
{
    int fd = Descriptor(entry);
    if (fd == -1)
        return false;
    ssize_t count = RetryOnInterrupt([&] { return ::write(fd, buffer, size); });
    // Unlike in Read, zero bytes count as success. The count can be smaller than the size asked
    // for.
    if (count >= 0)
    {
        if (written)
            *written = static_cast<uint64_t>(count);
        return true;
    }
    if (written)
        *written = 0;
    entry.m_LastError = MapErrno(errno);
    return false;
}

bool LocalFileSystemPosix::Close(FileEntryData& entry)
{
    int* cell = DescriptorCell(entry);
    if (cell == nullptr)
        return true;
    int fd = *cell;
    // The cell is freed and the pointer cleared before the descriptor is closed, so a second Close
    // finds null and returns true without touching a descriptor number that may have been reused.
    VORLA_FREE(kMemFile, cell);
    entry.m_HandlerData = nullptr;
    if (fd == -1)
        return true;
    // A descriptor is released even when close reports an error: never retry.
    if (::close(fd) == 0)
        return true;
    entry.m_LastError = MapErrno(errno);
    return false;
}

bool LocalFileSystemPosix::Seek(FileEntryData& entry, int64_t offset, FileOrigin origin)
{
    int fd = Descriptor(entry);
    if (fd == -1)
        return false;
    // An origin other than current or end counts as the beginning.
    int whence = origin == kFileOriginCurrent ? SEEK_CUR : origin == kFileOriginEnd ? SEEK_END : SEEK_SET;
    return ::lseek(fd, offset, whence) >= 0;
}

uint64_t LocalFileSystemPosix::Position(const FileEntryData& entry)
{
    int fd = Descriptor(entry);
    if (fd == -1)
        return 0;
    return static_cast<uint64_t>(::lseek(fd, 0, SEEK_CUR));
}

bool LocalFileSystemPosix::SetLength(FileEntryData& entry, uint64_t length)
{
    // Works on the path, so the entry need not be open, but the file must exist. The position of
    // an open descriptor does not move.
    return RetryOnInterrupt([&] { return ::truncate(entry.m_Path, static_cast<off_t>(length)); }) == 0;
}

uint64_t LocalFileSystemPosix::Size(const FileEntryData& entry)
{
    struct stat info;
    // Zero is the answer both for an empty file and for one that cannot be examined; use Exists to
    // tell them apart.
    if (::stat(entry.m_Path, &info) != 0)
        return 0;
    return static_cast<uint64_t>(info.st_size);
}

// ---- paths ----

const core::string& LocalFileSystemPosix::HomeFolder()
{
    // Loading threads resolve paths too: fill the cache once, under a lock.
    Mutex::AutoLock lock(CurrentDirectoryMutex());
    if (m_HomeFolder.empty())
    {
        const char* home = std::getenv("HOME");
        // An empty HOME counts as unset, and the user database is asked instead. If that gives
        // nothing either, the cache stays empty and the next call tries again.
        if (home == nullptr || home[0] == 0)
        {
            passwd* user = getpwuid(getuid());
            home = user ? user->pw_dir : nullptr;
        }
        if (home)
            m_HomeFolder = home;
    }
    return m_HomeFolder;
}

core::string LocalFileSystemPosix::ToAbsolute(const char* path)
{
    if (path[0] == '/')
        return core::string(path);
    // Only the '~' is replaced: with the home folder /home/u, "~/a" becomes "/home/u/a".
    if (path[0] == '~')
        return HomeFolder() + (path + 1);
    return AppendPathName(CurrentDirectory(), core::string(path, kMemTempAlloc));
}

// Trailing separators are dropped before the last component is cut: "/a/b/" is trimmed to "/a/b"
// and gives "/a". For "/a" the result is true with an empty parent, while "/" is trimmed to
// nothing and "a" has no slash, so both give false and leave out unchanged.
bool LocalFileSystemPosix::Parent(const FileEntryData& entry, core::string& out)
{
    char path[kMaxEntryPathLength + 1];
    CopyEntryPath(path, entry.m_Path);
    ConvertSeparatorsToVorla(path);
    size_t length = std::strlen(path);
    while (length > 0 && (path[length - 1] == '/' || path[length - 1] == '\\'))
        path[--length] = 0;
    char* slash = std::strrchr(path, '/');
    if (slash == nullptr)
        return false;
    out.assign(path, static_cast<size_t>(slash - path));
    return true;
}

// Returns a pointer into the entry's own path, valid only while the entry lives and its path is
// unchanged. A path ending in '/' gives an empty name. A backslash counts only when there is no
// '/' at all.
const char* LocalFileSystemPosix::Filename(const FileEntryData& entry)
{
    if (const char* slash = std::strrchr(entry.m_Path, '/'))
        return slash + 1;
    if (const char* backslash = std::strrchr(entry.m_Path, '\\'))
        return backslash + 1;
    return entry.m_Path;
}

// ---- queries ----

bool LocalFileSystemPosix::IsDir(const FileEntryData& entry)
{
    struct stat info;
    // stat follows links, so a link to a folder counts as a folder. IsSymLink uses lstat and can
    // be true for the same entry, which Delete depends on.
    return ::stat(entry.m_Path, &info) == 0 && S_ISDIR(info.st_mode);
}

bool LocalFileSystemPosix::IsSymLink(const FileEntryData& entry)
{
    struct stat info;
    return ::lstat(entry.m_Path, &info) == 0 && S_ISLNK(info.st_mode);
}

bool LocalFileSystemPosix::IsReadOnly(const FileEntryData& entry)
{
    struct stat info;
    // Looks only at the owner's write bit, not at whether this process could really write. A path
    // that cannot be examined is not read-only.
    return ::lstat(entry.m_Path, &info) == 0 && (info.st_mode & S_IWUSR) == 0;
}

DateTime LocalFileSystemPosix::LastModified(const FileEntryData& entry)
{
    DateTime date;
    struct stat info;
    if (::stat(entry.m_Path, &info) == 0)
        UnixTimeToVorlaTime(static_cast<int64_t>(info.st_mtime), date);
    return date;
}

bool LocalFileSystemPosix::Exists(const FileEntryData& entry)
{
    // Follows links, so a link whose target is gone does not exist by this test.
    return ::access(entry.m_Path, F_OK) == 0;
}

bool LocalFileSystemPosix::IsLocked(FileEntryData& entry)
{
    if (IsDir(entry))
    {
        // A child no entry can name cannot be checked: it counts as in use.
        bool locked = false;
        // A folder is locked as soon as one child is, at whatever depth, since a child folder runs
        // the same check. The walk stops at the first hit.
        ListFolder(entry.m_Path, [&](const core::string& full, const char*) {
            if (full.size() > kMaxEntryPathLength)
            {
                entry.m_LastError = kFileSystemErrorOther;
                locked = true;
            }
            else
            {
                locked = FileSystemEntry(full.c_str()).IsLocked();
            }
            return !locked;
        });
        return locked;
    }
    // Must come before the open below, which would fail for a missing file and make it look
    // locked.
    if (!Exists(entry))
        return false;
    FileEntryData probe(entry);
    probe.m_FileSystemHandler = this;
    probe.m_AccessorHandler = this;
    if (!Open(probe, kFilePermissionRead, 0))
    {
        // Frees the cell that the failed Open left behind. A file that cannot be opened for
        // reading counts as locked.
        Close(probe);
        return true;
    }
    int fd = Descriptor(probe);
    // flock locks belong to the open file, not to the process, so this separate descriptor also
    // detects a lock that the same process holds through another entry. LOCK_NB makes the test
    // return at once instead of waiting.
    bool exclusiveFailed = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    ::flock(fd, LOCK_UN | LOCK_NB);
    Close(probe);
    return exclusiveFailed;
}

// ---- changes ----

bool LocalFileSystemPosix::CreateAsFile(FileEntryData& entry)
{
    // Mode "w" would empty an existing file, so existence is tested first.
    if (Exists(entry))
        return false;
    FILE* file = std::fopen(entry.m_Path, "w");
    if (file == nullptr)
        return false;
    std::fclose(file);
    return true;
}

bool LocalFileSystemPosix::CreateAsDir(FileEntryData& entry)
{
    // Makes one level only: the parent must exist, and a folder that is already there gives false.
    return ::mkdir(entry.m_Path, 0755) == 0;
}

bool LocalFileSystemPosix::Delete(FileEntryData& entry, bool recursive)
{
    if (IsDir(entry))
    {
        // A link to a folder also passes IsDir. It must skip the branch below, or the contents of
        // the link's target would be deleted; unlink at the end removes just the link.
        bool symLink = IsSymLink(entry);
        if (!symLink)
        {
            if (recursive)
            {
                // Every child path is checked before anything is deleted, so a
                // refused folder is left whole at this level.
                std::vector<core::string> children;
                bool tooLong = false;
                ListFolder(entry.m_Path, [&](const core::string& full, const char*) {
                    tooLong = full.size() > kMaxEntryPathLength;
                    children.push_back(full);
                    return !tooLong;
                });
                // Deleting starts only after the listing has ended, so the folder does not change
                // while it is being read. A refusal from deeper down can arrive when earlier
                // siblings are already gone.
                for (size_t i = 0; i < children.size() && !tooLong; ++i)
                {
                    FileSystemEntry child(children[i].c_str());
                    // A refusal further down stops the whole delete the same way.
                    tooLong = !child.Delete(true) && child.m_LastError == kFileSystemErrorOther;
                }
                if (tooLong)
                {
                    entry.m_LastError = kFileSystemErrorOther;
                    return false;
                }
            }
            // rmdir takes only an empty folder. This is what makes a non-recursive delete of a
            // filled folder fail, and also a recursive one in which some child could not be
            // removed.
            return ::rmdir(entry.m_Path) == 0;
        }
    }
    return ::unlink(entry.m_Path) == 0;
}

bool LocalFileSystemPosix::Target(const FileEntryData& entry, FileSystemEntry& out)
{
    char resolved[PATH_MAX];
    // realpath resolves links along the whole path, so an entry that is not a link gives its own
    // canonical path. When the path does not exist, out is left unchanged.
    if (::realpath(entry.m_Path, resolved) == nullptr)
        return false;
    out.Set(resolved);
    return true;
}

bool LocalFileSystemPosix::Lock(FileEntryData& entry, FileLockMode mode)
{
    if (mode == kFileLockUnlock)
    {
        int fd = Descriptor(entry);
        if (fd == -1)
            return false;
        if (::flock(fd, LOCK_UN) != 0)
            return false;
        // Unlocking also closes the descriptor, so the entry has to be opened again before further
        // reads or writes.
        return Close(entry);
    }
    if (Descriptor(entry) == -1)
    {
        // Read-write creates a file that is missing, so locking a path that does not exist leaves
        // an empty file there.
        if (!Open(entry, kFilePermissionReadWrite, 0))
        {
            Close(entry);
            return false;
        }
    }
    // The enum values are the flock operations themselves, so the mode is passed straight through.
    // With LOCK_NB a lock held elsewhere fails at once.
    if (::flock(Descriptor(entry), mode | LOCK_NB) == 0)
        return true;
    // A refused lock closes the descriptor, even one that the caller had opened before this call.
    Close(entry);
    return false;
}

bool LocalFileSystemPosix::SetReadOnly(FileEntryData& entry, bool readOnly)
{
    struct stat info;
    if (::lstat(entry.m_Path, &info) != 0)
        return false;
    mode_t mode = info.st_mode & 07777;
    // Turning read-only on clears all three write bits, but turning it off restores only the
    // owner's: 0664 becomes 0444 and then 0644.
    mode = readOnly ? (mode & ~(S_IWUSR | S_IWGRP | S_IWOTH)) : (mode | S_IWUSR);
    return ::chmod(entry.m_Path, mode) == 0;
}

bool LocalFileSystemPosix::Copy(FileEntryData& from, FileEntryData& to)
{
    FileAccessor source;
    FileAccessor destination;
    // The source is opened first, and || skips the destination if that fails, so a missing source
    // does not empty an existing destination.
    if (!source.Open(from, kFilePermissionRead) || !destination.Open(to, kFilePermissionWrite))
        return false;
    uint64_t size = source.Size();
    if (size == 0)
        return true;
    // Small files get a buffer of their own size, larger ones 64 KB. A file of 150000 bytes takes
    // reads of 65536, 65536 and 18928 bytes when none of them is cut short.
    uint64_t bufferSize = std::min<uint64_t>(size, 65536);
    void* buffer = VORLA_MALLOC(kMemTempAlloc, bufferSize);
    uint64_t total = 0;
    bool ok = true;
    while (total < size)
    {
        uint64_t read = 0;
        uint64_t written = 0;
        if (!source.Read(bufferSize, buffer, &read) || !destination.Write(read, buffer, &written))
        {
            ok = false;
            break;
        }
        total += written;
    }
    VORLA_FREE(kMemTempAlloc, buffer);
    // Closing is part of the result because some file systems report a write error only then.
    // After a failure the partly written destination stays in place.
    return ok && destination.Close();
}

bool LocalFileSystemPosix::AtomicMove(FileEntryData& from, FileEntryData& to)
{
    // Made absolute first, so that '~' and the handler's own current directory apply; rename alone
    // would use the process's directory.
    core::string source = ToAbsolute(from.m_Path);
    core::string destination = ToAbsolute(to.m_Path);
    int result = ::rename(source.c_str(), destination.c_str());
    // The error goes to the source entry only. A move between file systems gives
    // kFileSystemErrorCrossDevice, which lets a caller fall back to copying. An existing
    // destination file is replaced.
    from.m_LastError = MapErrno(result == 0 ? 0 : errno);
    return from.m_LastError == kFileSystemErrorNone;
}

bool LocalFileSystemPosix::MakeLocal(FileEntryData& entry, bool flag)
{
    // With the flag set the answer is false whatever the path; otherwise it is whether the file
    // exists.
    if (flag)
        return false;
    return Exists(entry);
}

bool LocalFileSystemPosix::Enumerate(const char* path, FileEntryInfoArray& results, bool recursive, void* cookie,
                                     FileEnumerationFlag flags)
{
    // A child whose path does not fit in a result is left out and fails the
    // listing; the others are still listed.
    bool complete = true;
    bool listed = ListFolder(path, [&](const core::string& full, const char* name) {
        if (full.size() > kMaxEntryPathLength)
        {
            complete = false;
            return true;
        }
        struct stat info;
        // When stat fails, as for a link without a target, the item is still listed, as a
        // non-folder with a default date.
        bool statOk = ::stat(full.c_str(), &info) == 0;
        bool isDirectory = statOk && S_ISDIR(info.st_mode);
        bool hidden = name[0] == '.';
        if (flags != 0)
        {
            // Exactly one bit applies to each item. A folder named ".git" is tested against
            // kFileEnumerationSkipHiddenDirectories (4) and not against
            // kFileEnumerationSkipDirectories (0x10), so hidden items need their own bit to be
            // skipped.
            uint32_t kindBit = isDirectory ? (hidden ? kFileEnumerationSkipHiddenDirectories : kFileEnumerationSkipDirectories)
                                           : (hidden ? kFileEnumerationSkipHiddenFiles : kFileEnumerationSkipFiles);
            // Returning true goes on to the next item. A folder skipped here is not entered
            // either, so its contents are left out too.
            if ((flags & kindBit) || IsEnumerationNameSkipped(name, isDirectory, flags))
                return true;
        }
        FileEntryInfo& info2 = results.emplace_back();
        info2.SetPath(full.c_str());
        info2.isDirectory = isDirectory;
        info2.isSymLink = statOk && S_ISLNK(info.st_mode);
        info2.isHidden = hidden;
        info2.lastModified = DateTime();
        if (statOk)
            UnixTimeToVorlaTime(static_cast<int64_t>(info.st_mtime), info2.lastModified);
        // The folder's own result is complete before its contents are added. The recursive call
        // can grow the array and move its elements, so info2 must not be used after it.
        if (recursive && isDirectory)
            return Enumerate(full.c_str(), results, recursive, cookie, flags);
        return true;
    });
    return listed && complete;
}

bool LocalFileSystemPosix::Touch(FileEntryData& entry)
{
    // A null time sets both access and modification time to now. A missing file is not created.
    return ::utime(entry.m_Path, nullptr) == 0;
}

// ---- folders ----

void LocalFileSystemPosix::SetApplicationPath(const char* path)
{
    Mutex::AutoLock lock(CurrentDirectoryMutex());
    // Paths longer than PATH_MAX are cut, which leaves room for the zero in the array.
    size_t length = std::min(std::strlen(path), static_cast<size_t>(PATH_MAX));
    std::memcpy(gApplicationPath, path, length);
    gApplicationPath[length] = 0;
}

core::string LocalFileSystemPosix::GetApplicationPath()
{
    Mutex::AutoLock lock(CurrentDirectoryMutex());
    if (gApplicationPath[0] == 0)
    {
        char buffer[PATH_MAX + 1];
        // readlink adds no terminator, hence a buffer one byte larger than the limit passed to it.
        // If it fails the path stays empty and the next call tries again.
        ssize_t length = ::readlink("/proc/self/exe", buffer, PATH_MAX);
        if (length > 0)
        {
            buffer[length] = 0;
            SetApplicationPath(buffer);
        }
    }
    return core::string(gApplicationPath);
}

core::string LocalFileSystemPosix::GetApplicationFolder()
{
    return DeleteLastPathNameComponent(GetApplicationPath());
}

core::string LocalFileSystemPosix::GetApplicationContentsPath()
{
    // For an executable at /opt/game/app the folder is /opt/game, this path is /opt/game/Data, and
    // the managed path built on it is /opt/game/Data/Managed.
    return AppendPathName(GetApplicationFolder(), "Data");
}

core::string LocalFileSystemPosix::GetApplicationManagedPath()
{
    return AppendPathName(GetApplicationContentsPath(), "Managed");
}

core::string LocalFileSystemPosix::GetExecutablePath()
{
    return GetApplicationPath();
}

core::string LocalFileSystemPosix::GetUserConfigFolder()
{
    const char* home = std::getenv("HOME");
    // Only the environment counts here, without the user database that HomeFolder falls back on.
    // An empty string tells callers that there is no such folder.
    if (home == nullptr || home[0] == 0)
        return core::string();
    core::string folder = AppendPathName(core::string(home), ".config/vorla3d");
    struct stat info;
    if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
    {
        printf_console("Creating user config folder: %s\n", folder.c_str());
        // mkdir makes one level at a time, so .config has to come first. It fails harmlessly when
        // .config already exists, and mode 0700 keeps new folders private to the user.
        core::string config = AppendPathName(core::string(home), ".config");
        ::mkdir(config.c_str(), 0700);
        ::mkdir(folder.c_str(), 0700);
    }
    return folder;
}

core::string LocalFileSystemPosix::GetUserAppDataFolder()
{
    return GetUserConfigFolder();
}

core::string LocalFileSystemPosix::GetUserAppCacheFolder()
{
    core::string data = GetUserAppDataFolder();
    core::string folder = AppendPathName(data, "Caches");
    // Without a data folder the path has no base, so nothing is created.
    if (!data.empty())
        CreateDirectory(folder);
    return folder;
}

bool LocalFileSystemPosix::GetAvailableDiskSpace(const char* path, uint64_t& bytes)
{
    struct statvfs info;
    if (::statvfs(path, &info) != 0)
    {
        printf_console("statvfs failed with errno=%d; path was %s\n", errno, path);
        return false;
    }
    // f_bavail counts the blocks open to ordinary users, in units of f_frsize. Both are widened
    // before multiplying: 2000000 blocks of 4096 bytes are 8192000000 bytes, more than 32 bits
    // hold. On failure bytes is left unchanged.
    bytes = static_cast<uint64_t>(info.f_bavail) * static_cast<uint64_t>(info.f_frsize);
    return true;
}

// ---- the player's class ----

bool LocalFileSystemiPhone::SetFlags(FileEntryData& entry, uint32_t mask, uint32_t values)
{
    return ShellSetFileFlags(entry.m_Path, mask, values);
}

core::string LocalFileSystemiPhone::GetApplicationPath()
{
    return ShellApplicationDir();
}

core::string LocalFileSystemiPhone::GetApplicationFolder()
{
    // The application path is used as the folder as it stands, whereas the class above drops its
    // last component.
    return GetApplicationPath();
}

core::string LocalFileSystemiPhone::GetUserAppDataFolder()
{
    return ShellLibraryDir();
}

core::string LocalFileSystemiPhone::GetUserAppCacheFolder()
{
    // Comes straight from the shell function; unlike the version above, this method creates no
    // folder itself.
    return ShellCachesDir();
}
