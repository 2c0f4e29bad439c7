/*
 * Writes a whole buffer to a sibling temporary file and renames it over the target as the last
 * step. The first failure is remembered in a reason pointer, which makes the later steps skip
 * themselves, while the descriptor is closed in either case. Readers of the path therefore meet
 * the old content or the complete new one.
 */
#include "Platform/Foundation/AtomicFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace foundation
{
namespace
{
bool Fail(const std::string& path, const char* reason, std::string* error)
{
    if (error != nullptr)
        *error = path + ": " + reason;
    return false;
}

// Beside the file, hidden from listings by name pattern, one per process.
std::string TemporaryName(const std::string& path)
{
    // "/a/b.txt" in process 7 gives "/a/.b.txt.7.tmp"; staying in the same folder keeps the rename
    // within one file system.
    const size_t slash = path.rfind('/');
    const size_t start = slash == std::string::npos ? 0 : slash + 1;
    return path.substr(0, start) + "." + path.substr(start) + "." + std::to_string(getpid()) + ".tmp";
}
} // namespace

bool WriteFileAtomically(const std::string& path, const void* bytes, size_t size, std::string* error)
{
    const std::string temporary = TemporaryName(path);
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return Fail(path, std::strerror(errno), error);
    const char* at = static_cast<const char*>(bytes);
    size_t left = size;
    const char* reason = nullptr;
    while (left > 0 && reason == nullptr)
    {
        const ssize_t n = write(fd, at, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            reason = std::strerror(errno);
        else if (n == 0)
            reason = "short write";
        else
        {
            at += n;
            left -= static_cast<size_t>(n);
        }
    }
    // Flushed before the rename, so the new name does not point at data not yet written out.
    if (reason == nullptr && fsync(fd) != 0)
        reason = std::strerror(errno);
    // A close can report the write-back that failed.
    if (close(fd) != 0 && reason == nullptr)
        reason = std::strerror(errno);
    if (reason == nullptr && rename(temporary.c_str(), path.c_str()) != 0)
        reason = std::strerror(errno);
    if (reason == nullptr)
        return true;
    // Copied first, since strerror's text may be overwritten by later calls.
    const std::string kept = reason;
    unlink(temporary.c_str());
    return Fail(path, kept.c_str(), error);
}
} // namespace foundation
