/*
 * Implements files on raw descriptors and folders through stat, mkdir, nftw and readdir. Failing
 * calls mostly end in Fail, which stores errno per thread until LastErrorMessage turns it into
 * text. Relative paths are resolved only by ToAbsolute, against a stored directory; the other
 * operations hand their path to the system as it is. The last part chooses between the installed
 * file system and a default one built on first use.
 */
#include "Runtime/File/PosixFileSystem.h"

#include "Runtime/Utilities/SystemInfo.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <new>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
    // Per thread, so that one thread's failure does not replace the error another is about to
    // report. Success does not reset it.
    thread_local int t_LastError = 0;

    // Call it directly after the failing system call, before another can change errno. It returns
    // false so that callers can return its result.
    bool Fail()
    {
        t_LastError = errno;
        return false;
    }

    class PosixFileAccessor : public FileAccessorInterface
    {
    public:
        ~PosixFileAccessor() override { Close(); }

        bool Open(const char* path, FilePermission permission) override
        {
            // An accessor can be opened again; without this the earlier descriptor would leak.
            Close();
            int flags = O_RDONLY;
            switch (permission)
            {
                case kFilePermissionRead: flags = O_RDONLY; break;
                case kFilePermissionWrite: flags = O_WRONLY | O_CREAT | O_TRUNC; break;
                // Creates a missing file but, having no O_TRUNC, keeps the contents of an existing
                // one, unlike plain writing.
                case kFilePermissionReadWrite: flags = O_RDWR | O_CREAT; break;
                case kFilePermissionAppend: flags = O_WRONLY | O_CREAT | O_APPEND; break;
            }
            // O_CLOEXEC keeps the descriptor from programs started by exec. The mode counts only
            // when the file is created, and the umask reduces it.
            m_Fd = ::open(path, flags | O_CLOEXEC, 0644);
            return m_Fd >= 0 ? true : Fail();
        }

        bool Read(uint64_t position, uint64_t size, void* buffer, uint64_t* bytesRead) override
        {
            // Seeking and reading are two steps on one shared offset, so two threads must not use
            // the same accessor at once.
            if (m_Fd < 0 || ::lseek(m_Fd, off_t(position), SEEK_SET) < 0)
            {
                ReportRead(bytesRead, 0);
                return Fail();
            }
            return Read(size, buffer, bytesRead);
        }

        bool Read(uint64_t size, void* buffer, uint64_t* bytesRead) override
        {
            uint64_t done = 0;
            // One read call may return fewer bytes than asked for, so it repeats until the size is
            // met or the file ends. The end still counts as success: 100 bytes wanted with 40 left
            // gives true and a count of 40, and callers that need everything must compare the
            // count.
            while (m_Fd >= 0 && done < size)
            {
                ssize_t n = ::read(m_Fd, static_cast<char*>(buffer) + done, size - done);
                // Interrupted by a signal before any data arrived: try again, as nothing was lost.
                if (n < 0 && errno == EINTR)
                    continue;
                if (n < 0)
                {
                    ReportRead(bytesRead, done);
                    return Fail();
                }
                if (n == 0)
                    break;
                done += uint64_t(n);
            }
            ReportRead(bytesRead, done);
            return m_Fd >= 0 ? true : Fail();
        }

        bool Write(uint64_t size, const void* buffer, uint64_t* bytesWritten) override
        {
            uint64_t done = 0;
            bool ok = m_Fd >= 0;
            // Partial writes continue from where they stopped. On an error the bytes already
            // written stay in the file and are reported.
            while (ok && done < size)
            {
                ssize_t n = ::write(m_Fd, static_cast<const char*>(buffer) + done, size - done);
                if (n < 0 && errno == EINTR)
                    continue;
                if (n <= 0)
                    ok = Fail();
                else
                    done += uint64_t(n);
            }
            if (bytesWritten != nullptr)
                *bytesWritten = done;
            return ok;
        }

        bool Close() override
        {
            if (m_Fd < 0)
                return true;
            int result = ::close(m_Fd);
            // Forgotten even when close fails, so that the destructor or a later Close cannot
            // close a descriptor number that may by then belong to another file.
            m_Fd = -1;
            return result == 0 ? true : Fail();
        }

    private:
        static void ReportRead(uint64_t* out, uint64_t count)
        {
            if (out != nullptr)
                *out = count;
        }

        int m_Fd = -1;
    };

    // Callback for nftw: a non-zero result stops the walk, so the first entry that cannot be
    // removed ends the deletion.
    int RemoveEntry(const char* path, const struct stat*, int, FTW*)
    {
        return ::remove(path);
    }

    void EnumerateInto(const core::string& folder, dynamic_array<core::string>& paths, bool recursive)
    {
        DIR* dir = ::opendir(folder.c_str());
        if (dir == nullptr)
            return;
        while (dirent* item = ::readdir(dir))
        {
            // Both entries must be skipped, or the recursion would enter the same folder again or
            // climb to its parent.
            if (std::strcmp(item->d_name, ".") == 0 || std::strcmp(item->d_name, "..") == 0)
                continue;
            core::string full = folder;
            // Adds a separator only where one is missing: "/a" gives "/a/b", while the root "/"
            // gives "/b" and not "//b".
            if (full.empty() || full.back() != '/')
                full += '/';
            full += item->d_name;
            paths.push_back(full);
            struct stat info;
            if (recursive && ::stat(full.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
                EnumerateInto(full, paths, true);
        }
        ::closedir(dir);
    }

    core::string ProcessDirectory()
    {
        char buffer[4096];
        if (::getcwd(buffer, sizeof(buffer)) == nullptr)
            return core::string();
        return core::string(buffer);
    }
}

PosixFileSystem::PosixFileSystem()
    : m_CurrentDirectory(ProcessDirectory())
{
}

// Joins text only; "." and ".." parts stay in the result. With "/data" as current directory, "x/y"
// becomes "/data/x/y", and a null or empty path gives "/data" itself.
core::string PosixFileSystem::ToAbsolute(const char* path)
{
    if (path != nullptr && *path == '/')
        return core::string(path);
    core::string base = GetCurrentDirectory();
    // An emptied current directory falls back to the working directory of the process, read afresh
    // each time.
    if (base.empty())
        base = ProcessDirectory();
    if (path == nullptr || *path == '\0')
        return base;
    if (base.empty() || base.back() != '/')
        base += '/';
    return base + path;
}

bool PosixFileSystem::IsAbsoluteFilePath(const char* path)
{
    return path != nullptr && path[0] == '/';
}

core::string PosixFileSystem::GetCurrentDirectory()
{
    Mutex::AutoLock lock(m_CurrentDirectoryMutex);
    return m_CurrentDirectory;
}

core::string PosixFileSystem::SetCurrentDirectory(const char* path)
{
    Mutex::AutoLock lock(m_CurrentDirectoryMutex);
    core::string previous = m_CurrentDirectory;
    // Only the stored string changes; the working directory of the process stays as it is. Null is
    // stored as empty, which brings back the fallback in ToAbsolute.
    m_CurrentDirectory = path != nullptr ? path : "";
    return previous;
}

core::string PosixFileSystem::LastErrorMessage()
{
    return core::string(std::strerror(t_LastError));
}

bool PosixFileSystem::Exists(const char* path)
{
    struct stat info;
    return ::stat(path, &info) == 0 ? true : Fail();
}

bool PosixFileSystem::IsDir(const char* path)
{
    struct stat info;
    return ::stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

bool PosixFileSystem::CreateAsDir(const char* path)
{
    return ::mkdir(path, 0755) == 0 ? true : Fail();
}

bool PosixFileSystem::CreateAsFile(const char* path)
{
    int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return Fail();
    ::close(fd);
    return true;
}

bool PosixFileSystem::Delete(const char* path, bool recursive)
{
    struct stat info;
    // lstat looks at a symbolic link itself, so a link to a folder is unlinked and its target left
    // alone.
    if (::lstat(path, &info) != 0)
        return Fail();
    if (!S_ISDIR(info.st_mode))
        return ::unlink(path) == 0 ? true : Fail();
    if (!recursive)
        return ::rmdir(path) == 0 ? true : Fail();
    // FTW_DEPTH visits contents before their folder, as a folder must be empty to be removed;
    // FTW_PHYS keeps the walk from following links out of the tree. At most 16 descriptors are
    // used by the walk.
    return ::nftw(path, RemoveEntry, 16, FTW_DEPTH | FTW_PHYS) == 0 ? true : Fail();
}

bool PosixFileSystem::SetFlags(const char* path, uint32_t mask, uint32_t value)
{
    return GetSystemInfoProvider().SetFileFlags(path, mask, value);
}

int64_t PosixFileSystem::Size(const char* path)
{
    struct stat info;
    if (::stat(path, &info) != 0)
    {
        Fail();
        return -1;
    }
    return int64_t(info.st_size);
}

// Probes with an exclusive flock that does not wait: EWOULDBLOCK means the lock is held elsewhere.
// A file that is merely open, without such a lock, is not reported, and one that cannot be opened
// answers false.
bool PosixFileSystem::IsLocked(const char* path)
{
    int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool locked = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    if (!locked)
        ::flock(fd, LOCK_UN);
    ::close(fd);
    return locked;
}

bool PosixFileSystem::Enumerate(const char* path, dynamic_array<core::string>& paths, bool recursive, FileEnumerationFlag)
{
    if (!IsDir(path))
        return Fail();
    EnumerateInto(core::string(path), paths, recursive);
    return true;
}

FileAccessorInterface* PosixFileSystem::CreateAccessor(MemLabelId label)
{
    return VORLA_NEW(PosixFileAccessor, label)();
}

namespace
{
    // Not owned: whoever installs a file system must keep it alive while it is set.
    FileSystemInterface* g_InstalledFileSystem = nullptr;

    // Never destroyed: files may still be closed during exit.
    PosixFileSystem& DefaultFileSystem()
    {
        // Raw storage with placement new registers no destructor to run at exit, and the static
        // pointer makes the construction happen once, even with several threads arriving first.
        alignas(PosixFileSystem) static unsigned char s_Storage[sizeof(PosixFileSystem)];
        static PosixFileSystem* s_FileSystem = new (s_Storage) PosixFileSystem();
        return *s_FileSystem;
    }
}

void SetFileSystemInterface(FileSystemInterface* fileSystem)
{
    g_InstalledFileSystem = fileSystem;
}

FileSystemInterface& GetFileSystemInterface()
{
    return g_InstalledFileSystem != nullptr ? *g_InstalledFileSystem : DefaultFileSystem();
}
