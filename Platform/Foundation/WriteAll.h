#pragma once
// Writing a whole buffer to a file descriptor, through short writes and
// interrupted calls; shared by the stand-ins that write the app's files.

#include <unistd.h>

#include <cerrno>
#include <cstddef>

namespace foundation
{
// False on an error (errno tells) or a write that took nothing.
inline bool WriteAll(int fd, const char* data, size_t size)
{
    while (size != 0)
    {
        const ssize_t wrote = write(fd, data, size);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            return false;
        data += wrote;
        size -= size_t(wrote);
    }
    return true;
}
} // namespace foundation
