/*
 * Keeps share requests in one mutex-guarded table and, on Share, copies a request's content into a
 * fresh numbered folder. CreateRequest gives the handle, and SetText and AddFile fill the entry.
 * AddFile stores just the path: the file's content is read when Share runs. Share takes a snapshot
 * under the lock and does its disk work after letting go, so slow copies do not block other
 * callers and later changes do not reach a share under way.
 */
#include "Platform/ShareSheet/ShareSheet.h"

#include "Platform/Foundation/WriteAll.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>

namespace sharesheet
{
const char* const kOutboxFolderName = "Outbox";
const char* const kTextFileName = ".text";

namespace
{
struct Request
{
    std::string text;
    std::vector<std::string> files;
};

struct Requests
{
    std::mutex mutex;
    std::map<RequestHandle, Request> byHandle;
    RequestHandle last = 0;
};

Requests& AllRequests()
{
    static Requests requests;
    return requests;
}

std::string BaseName(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A new file in the folder named after `name`; a name already taken there
// (two files of one name from different folders) gets " (2)", " (3)"...
int CreateFresh(const std::string& folder, const std::string& name, std::string* made)
{
    for (int n = 1;; ++n)
    {
        *made = n == 1 ? name : name + " (" + std::to_string(n) + ")";
        // O_EXCL makes the test for a taken name and the creation one step, so an existing file is
        // not overwritten. An error other than a taken name ends the search with -1.
        const int fd = open((folder + "/" + *made).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
}

bool CopyInto(const std::string& source, const std::string& folder, std::string* made)
{
    const int in = open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    const int out = CreateFresh(folder, BaseName(source), made);
    bool ok = out >= 0;
    char buffer[65536];
    while (ok)
    {
        const ssize_t got = read(in, buffer, sizeof(buffer));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
        {
            ok = got == 0;
            break;
        }
        ok = foundation::WriteAll(out, buffer, size_t(got));
    }
    close(in);
    // A delayed write error may show up first at close, so its result counts too.
    if (out >= 0 && close(out) != 0)
        ok = false;
    return ok;
}

std::string MakeOutbox(const std::string& persistentFolder)
{
    const std::string outbox = persistentFolder + "/" + kOutboxFolderName;
    if (mkdir(outbox.c_str(), 0755) != 0 && errno != EEXIST)
        return std::string();
    for (int n = 1; n < 1000000; ++n)
    {
        const std::string folder = outbox + "/" + std::to_string(n);
        // mkdir both tests and claims the number, so two shares at once get different folders.
        // Gaps are refilled: with 1 and 3 present, the next share gets 2.
        if (mkdir(folder.c_str(), 0755) == 0)
            return folder;
        if (errno != EEXIST)
            return std::string();
    }
    return std::string();
}
} // namespace

RequestHandle CreateRequest()
{
    Requests& requests = AllRequests();
    std::lock_guard<std::mutex> lock(requests.mutex);
    // Counting up before use makes the first handle 1 and keeps 0 free for no request.
    const RequestHandle handle = ++requests.last;
    requests.byHandle[handle];
    return handle;
}

void ReleaseRequest(RequestHandle request)
{
    Requests& requests = AllRequests();
    std::lock_guard<std::mutex> lock(requests.mutex);
    requests.byHandle.erase(request);
}

bool SetText(RequestHandle request, const std::string& text)
{
    Requests& requests = AllRequests();
    std::lock_guard<std::mutex> lock(requests.mutex);
    auto found = requests.byHandle.find(request);
    if (found == requests.byHandle.end())
        return false;
    found->second.text = text;
    return true;
}

AddResult AddFile(RequestHandle request, const std::string& fullPath)
{
    struct stat info;
    // An embedded zero byte would cut the path at c_str() and test another file. stat follows
    // links, so a link to a regular file passes. This check comes before the handle's, so a bad
    // path gives kNoSuchFile even for an unknown handle.
    if (fullPath.find('\0') != std::string::npos || stat(fullPath.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return AddResult::kNoSuchFile;
    Requests& requests = AllRequests();
    std::lock_guard<std::mutex> lock(requests.mutex);
    auto found = requests.byHandle.find(request);
    if (found == requests.byHandle.end())
        return AddResult::kNoSuchRequest;
    found->second.files.push_back(fullPath);
    return AddResult::kAdded;
}

ShareOutcome Share(RequestHandle request, const std::string& persistentFolder)
{
    ShareOutcome outcome;
    Request copy;
    {
        Requests& requests = AllRequests();
        std::lock_guard<std::mutex> lock(requests.mutex);
        auto found = requests.byHandle.find(request);
        if (found == requests.byHandle.end())
        {
            outcome.status = ShareOutcome::kNoSuchRequest;
            return outcome;
        }
        copy = found->second;
    }
    if (copy.text.empty() && copy.files.empty())
        return outcome;
    outcome.folder = MakeOutbox(persistentFolder);
    if (outcome.folder.empty())
    {
        outcome.status = ShareOutcome::kFailed;
        outcome.error = "cannot make an outbox folder in " + persistentFolder + ": " + std::strerror(errno);
        return outcome;
    }
    outcome.status = ShareOutcome::kShared;
    // The text goes first so that it gets its plain name; a shared file called .text then becomes
    // .text (2).
    if (!copy.text.empty())
    {
        const int fd = open((outcome.folder + "/" + kTextFileName).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        const bool written = fd >= 0 && foundation::WriteAll(fd, copy.text.data(), copy.text.size());
        // close runs before written is tested, so the descriptor is released even when the write
        // failed.
        if ((fd >= 0 && close(fd) != 0) || !written)
        {
            outcome.status = ShareOutcome::kFailed;
            outcome.error = "cannot write the text";
            return outcome;
        }
    }
    for (const std::string& file : copy.files)
    {
        std::string made;
        // The first failure ends the share; the folder and earlier copies stay, and copied lists
        // the finished ones.
        if (!CopyInto(file, outcome.folder, &made))
        {
            outcome.status = ShareOutcome::kFailed;
            outcome.error = "cannot copy " + file + ": " + std::strerror(errno);
            return outcome;
        }
        outcome.copied.push_back(made);
    }
    return outcome;
}
} // namespace sharesheet
