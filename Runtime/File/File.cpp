/*
 * Wraps one accessor of the installed file system, created on open and freed on close, so a
 * non-null m_Accessor is what marks a File as open. Reads and writes go to that accessor, while
 * m_Position keeps a separate count of where they ended. On a closed File they return zero or
 * false without touching an accessor.
 */
#include "Runtime/File/File.h"

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Threads/Thread.h"

namespace
{
    const int kOpenAttempts = 5;
    const double kOpenRetryDelaySeconds = 0.2;
    const MemLabelId kFileLabel{kMemResourceId};
}

File::File()
    : m_Path(kMemString)
    , m_Accessor(nullptr)
    , m_Position(0)
{
}

File::~File()
{
    Close();
}

bool File::Open(const core::string& path, Permission permission, uint32_t autoBehavior)
{
    return OpenFileSystemEntry(GetFileSystemInterface().ToAbsolute(path.c_str()), permission, autoBehavior);
}

bool File::OpenFileSystemEntry(const core::string& path, Permission permission, uint32_t autoBehavior)
{
    Close();
    m_Position = 0;
    // A directory opens for reading on POSIX, then reads nothing: it is no file.
    if (GetFileSystemInterface().IsDir(path.c_str()))
    {
        core::string message = "Opening file " + path + " failed: it is a directory";
        DebugStringToFile(message.c_str(), 0, __FILE__, __LINE__, kLogMessageFlagError);
        return false;
    }
    // Set after the directory check, so a refused directory leaves the path empty, and before the
    // attempts, because Close names it when logging.
    m_Path = path;
    m_Accessor = GetFileSystemInterface().CreateAccessor(kFileLabel);
    int attempts = (autoBehavior & kRetryOpenBehavior) != 0 ? kOpenAttempts : 1;
    for (int attempt = 0; attempt < attempts; attempt++)
    {
        // Sleeps only between attempts: with retries on, five failed opens wait four times, 0.8 s
        // in all, on the calling thread.
        if (attempt > 0)
            Thread::Sleep(kOpenRetryDelaySeconds);
        if (m_Accessor->Open(path.c_str(), permission))
            return true;
    }
    // Frees the accessor that never opened and clears the path again.
    Close();
    return false;
}

size_t File::Read(uint64_t position, void* buffer, size_t size)
{
    if (m_Accessor == nullptr)
        return 0;
    uint64_t bytesRead = 0;
    // The success flag is dropped: bytesRead starts at zero, so a failure shows as a short count.
    // Asking for 40 bytes at 100 in a file of 120 returns 20 and leaves m_Position at 120.
    m_Accessor->Read(position, size, buffer, &bytesRead);
    m_Position = position + bytesRead;
    return size_t(bytesRead);
}

size_t File::Read(void* buffer, size_t size)
{
    if (m_Accessor == nullptr)
        return 0;
    uint64_t bytesRead = 0;
    m_Accessor->Read(size, buffer, &bytesRead);
    m_Position += bytesRead;
    return size_t(bytesRead);
}

bool File::Write(const void* buffer, size_t size)
{
    if (m_Accessor == nullptr)
        return false;
    uint64_t written = 0;
    bool ok = m_Accessor->Write(size, buffer, &written);
    m_Position += written;
    return ok && written == size;
}

int64_t File::GetFileLength() const
{
    if (m_Accessor == nullptr)
        return 0;
    // Asks by path, not through the accessor, and passes on the -1 of an unknown size.
    return GetFileSystemInterface().Size(m_Path.c_str());
}

bool File::Close()
{
    if (m_Accessor == nullptr)
        return true;
    bool ok = m_Accessor->Close();
    if (!ok)
    {
        core::string message = "Closing file " + m_Path;
        DebugStringToFile(message.c_str(), 0, __FILE__, __LINE__, kLogMessageFlagError);
    }
    // Done even when the close failed, so the accessor is not leaked; the label must match the one
    // given to CreateAccessor.
    VORLA_DELETE(m_Accessor, kFileLabel);
    m_Path.clear();
    return ok;
}

core::string File::GetCurrentDirectory()
{
    return GetFileSystemInterface().GetCurrentDirectory();
}

void File::SetCurrentDirectory(const core::string& path)
{
    GetFileSystemInterface().SetCurrentDirectory(path.c_str());
}

void File::CleanupClass()
{
    GetFileSystemInterface().SetCurrentDirectory("");
}
