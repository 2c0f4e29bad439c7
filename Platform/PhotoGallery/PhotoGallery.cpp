/*
 * Saves encoded pictures as files in album folders under a persistent folder, behind a
 * process-wide access answer. SaveImage checks that answer, then the names, then makes the
 * folders, and creates the file under the first free numbered name. Each failure returns early
 * with its status, and a half-written file is removed. The access answer is the one piece of
 * shared state; name clashes between threads are settled by the file system.
 */
#include "Platform/PhotoGallery/PhotoGallery.h"

#include "Platform/Foundation/WriteAll.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace photogallery
{
const char* const kLibraryFolderName = "Photos";

namespace
{
std::atomic<Authorization> s_Authorization{Authorization::kGranted};

bool IsSafeName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

bool MakeFolder(const std::string& path)
{
    // A folder left by an earlier save, or made meanwhile by another thread, counts as success.
    return mkdir(path.c_str(), 0755) == 0 || errno == EEXIST;
}

std::string Failure(const std::string& what)
{
    // Reads errno, so it has to run before another call can change it.
    return what + ": " + std::strerror(errno);
}
} // namespace

void SetAuthorization(Authorization authorization)
{
    s_Authorization.store(authorization, std::memory_order_relaxed);
}

bool RequestAddAuthorization()
{
    return s_Authorization.load(std::memory_order_relaxed) == Authorization::kGranted;
}

std::string NumberedName(const std::string& name, int n)
{
    if (n <= 1)
        return name;
    const size_t dot = name.find_last_of('.');
    // A dot at position 0 starts no extension: for n = 2, "a.b.png" gives "a.b (2).png" and ".png"
    // gives ".png (2)".
    const size_t stemEnd = dot == std::string::npos || dot == 0 ? name.size() : dot;
    return name.substr(0, stemEnd) + " (" + std::to_string(n) + ")" + name.substr(stemEnd);
}

SaveOutcome SaveImage(const std::string& persistentFolder, const std::string& album, const std::string& name, const void* bytes,
                      size_t size)
{
    SaveOutcome outcome;
    if (!RequestAddAuthorization())
    {
        outcome.status = SaveOutcome::kDenied;
        return outcome;
    }
    if (!IsSafeName(album) || !IsSafeName(name))
    {
        outcome.status = SaveOutcome::kBadName;
        outcome.error = "not a name for an album or a picture";
        return outcome;
    }
    const std::string library = persistentFolder + "/" + kLibraryFolderName;
    const std::string folder = library + "/" + album;
    if (!MakeFolder(library) || !MakeFolder(folder))
    {
        outcome.error = Failure("cannot make the album folder " + folder);
        return outcome;
    }
    // O_EXCL: two saves of one name, even at once, never share a file.
    int fd = -1;
    for (int n = 1; fd < 0; ++n)
    {
        outcome.path = folder + "/" + NumberedName(name, n);
        fd = open(outcome.path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        // A taken name moves on to the next number; other errors would repeat for each number, so
        // they end the save.
        if (fd < 0 && errno != EEXIST)
        {
            outcome.error = Failure("cannot create " + outcome.path);
            return outcome;
        }
    }
    const bool written = foundation::WriteAll(fd, static_cast<const char*>(bytes), size);
    // close comes first in the test so the descriptor is released even after a failed write.
    if (close(fd) != 0 || !written)
    {
        // The message is built before unlink, which may overwrite errno.
        outcome.error = Failure("cannot write " + outcome.path);
        unlink(outcome.path.c_str());
        return outcome;
    }
    outcome.status = SaveOutcome::kSaved;
    return outcome;
}
} // namespace photogallery
