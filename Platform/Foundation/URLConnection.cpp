#include "Platform/Foundation/URLConnection.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <sys/stat.h>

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

    int HexValue(char c)
    {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    }

    // "file://[localhost]/path" with percent escapes; nothing for any other host.
    std::optional<std::string> FilePath(const std::string& url)
    {
        std::string rest = url.substr(7);
        if (rest.compare(0, 9, "localhost") == 0)
            rest.erase(0, 9);
        if (rest.empty() || rest[0] != '/')
            return std::nullopt;
        std::string path;
        for (size_t i = 0; i < rest.size(); ++i)
        {
            if (rest[i] == '%' && i + 2 < rest.size() && HexValue(rest[i + 1]) >= 0 && HexValue(rest[i + 2]) >= 0)
            {
                path.push_back(static_cast<char>(HexValue(rest[i + 1]) * 16 + HexValue(rest[i + 2])));
                i += 2;
            }
            else
                path.push_back(rest[i]);
        }
        return path;
    }

    URLResult ReadFileURL(const URLRequest& request)
    {
        std::optional<std::string> path = FilePath(request.url);
        if (!path)
            return Failure(kURLErrorUnsupportedURL, "unsupported URL");
        struct stat info;
        if (stat(path->c_str(), &info) != 0)
            return Failure(kURLErrorFileDoesNotExist, "file does not exist");
        if (S_ISDIR(info.st_mode))
            return Failure(kURLErrorFileIsDirectory, "file is directory");
        FILE* file = fopen(path->c_str(), "rb");
        if (file == nullptr)
            return Failure(errno == ENOENT ? kURLErrorFileDoesNotExist : kURLErrorNoPermissionsToReadFile,
                           strerror(errno));
        std::vector<uint8_t> data;
        uint8_t buffer[16384];
        size_t got;
        while ((got = fread(buffer, 1, sizeof(buffer), file)) > 0)
            data.insert(data.end(), buffer, buffer + got);
        bool failed = ferror(file) != 0;
        fclose(file);
        if (failed)
            return Failure(kURLErrorNoPermissionsToReadFile, "read failed");
        URLResult result;
        result.response = URLResponse{request.url, static_cast<int64_t>(data.size()), 0};
        result.data = std::move(data);
        return result;
    }
}

URLResult SendSynchronousRequest(const URLRequest& request)
{
    if (request.url.compare(0, 7, "file://") == 0)
        return ReadFileURL(request);
    URLTransport transport;
    {
        std::lock_guard<std::mutex> lock(s_TransportMutex);
        transport = s_Transport;
    }
    if (!transport)
        return Failure(kURLErrorUnsupportedURL, "unsupported URL");
    return transport(request);
}

void SetURLTransport(URLTransport transport)
{
    std::lock_guard<std::mutex> lock(s_TransportMutex);
    s_Transport = std::move(transport);
}
} // namespace foundation
