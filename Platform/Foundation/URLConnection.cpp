/*
 * Answers URL requests: file URLs are read from disk on the calling thread, and other URLs go to a
 * replaceable transport function. Failures come back as an error inside the result, built by
 * Failure, with response and data left absent. The transport is the only shared state, and a mutex
 * guards both its replacement and the copy each send takes.
 */
#include "Platform/Foundation/URLConnection.h"

#include "Platform/Foundation/PercentEncoding.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace foundation
{
const char* const kURLErrorDomain = "URLErrorDomain";

namespace
{
    std::mutex s_TransportMutex;
    URLTransport s_Transport;

    URLResult Failure(int code, const std::string& description)
    {
        URLResult result;
        result.error = URLError{kURLErrorDomain, code, description};
        return result;
    }

    URLResult ReadFileURL(const URLRequest& request)
    {
        std::optional<std::string> path = FileURLPath(request.url);
        if (!path)
            return Failure(kURLErrorUnsupportedURL, "unsupported URL");
        struct stat info;
        if (stat(path->c_str(), &info) != 0)
            return Failure(kURLErrorFileDoesNotExist, "file does not exist");
        if (S_ISDIR(info.st_mode))
            return Failure(kURLErrorFileIsDirectory, "file is directory");
        // Not blocking, so that a pipe without a writer cannot hold the
        // caller; only regular files are read, a device could give bytes
        // without end.
        const int fd = open(path->c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        // The file can vanish between stat and open, so a missing file is told apart here too.
        if (fd < 0)
            return Failure(errno == ENOENT ? kURLErrorFileDoesNotExist : kURLErrorNoPermissionsToReadFile,
                           strerror(errno));
        // Checked again on the open descriptor, because the path may name something else by now
        // than it did for stat.
        if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
        {
            close(fd);
            return Failure(kURLErrorNoPermissionsToReadFile, "file is not a regular file");
        }
        std::vector<uint8_t> data;
        uint8_t buffer[16384];
        ssize_t got;
        // A read interrupted by a signal is tried again; 0 ends the loop at the end of the file,
        // and another error leaves got negative.
        while ((got = read(fd, buffer, sizeof(buffer))) > 0 || (got < 0 && errno == EINTR))
            if (got > 0)
                data.insert(data.end(), buffer, buffer + got);
        const bool failed = got < 0;
        close(fd);
        if (failed)
            return Failure(kURLErrorNoPermissionsToReadFile, "read failed");
        URLResult result;
        // The size is taken before data is moved away on the next step.
        result.response = URLResponse{request.url, static_cast<int64_t>(data.size()), 0};
        result.data = std::move(data);
        return result;
    }
}

std::optional<std::string> FileURLPath(const std::string& url)
{
    if (url.compare(0, 7, "file://") != 0)
        return std::nullopt;
    // The query and the fragment name no part of the file.
    const size_t end = url.find_first_of("?#", 7);
    // Cut before decoding, so an escaped "%3F" stays part of the file name: "/a%3Fb?x" gives
    // "/a?b".
    std::string rest = url.substr(7, end == std::string::npos ? std::string::npos : end - 7);
    if (rest.compare(0, 9, "localhost") == 0)
        rest.erase(0, 9);
    if (rest.empty() || rest[0] != '/')
        return std::nullopt;
    const std::string path = PercentDecoded(rest);
    // A zero byte would end the path early and name another file.
    if (path.find('\0') != std::string::npos)
        return std::nullopt;
    return path;
}

URLResult SendSynchronousRequest(const URLRequest& request)
{
    if (request.url.compare(0, 7, "file://") == 0)
        return ReadFileURL(request);
    URLTransport transport;
    {
        std::lock_guard<std::mutex> lock(s_TransportMutex);
        // Copied so that the call runs without the lock: a slow transport then holds up neither
        // other senders nor SetURLTransport, and may itself send.
        transport = s_Transport;
    }
    if (!transport)
        return Failure(kURLErrorUnsupportedURL, "unsupported URL");
    return transport(request);
}

void SetURLTransport(URLTransport transport)
{
    // Sends that have already copied the old transport still finish with it.
    std::lock_guard<std::mutex> lock(s_TransportMutex);
    s_Transport = std::move(transport);
}
} // namespace foundation
