#pragma once
// Synchronous URL loading. File URLs are read here (regular files only);
// every other scheme goes to the installed transport, and without one (the
// player installs none) it fails as an unsupported URL. Any thread may send.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace foundation
{
struct URLRequest
{
    std::string url;
};

struct URLResponse
{
    std::string url;
    // -1 when unknown.
    int64_t expectedContentLength = -1;
    // 0 for responses that are not HTTP.
    int statusCode = 0;
};

extern const char* const kURLErrorDomain;
// Numerically the platform's codes.
enum URLErrorCode
{
    kURLErrorUnknown = -1,
    kURLErrorCancelled = -999,
    kURLErrorBadURL = -1000,
    kURLErrorTimedOut = -1001,
    kURLErrorUnsupportedURL = -1002,
    kURLErrorCannotFindHost = -1003,
    kURLErrorCannotConnectToHost = -1004,
    kURLErrorNetworkConnectionLost = -1005,
    kURLErrorHTTPTooManyRedirects = -1007,
    kURLErrorBadServerResponse = -1011,
    kURLErrorUserCancelledAuthentication = -1012,
    kURLErrorRequestBodyStreamExhausted = -1021,
    kURLErrorFileDoesNotExist = -1100,
    kURLErrorFileIsDirectory = -1101,
    kURLErrorNoPermissionsToReadFile = -1102,
    kURLErrorSecureConnectionFailed = -1200,
    kURLErrorServerCertificateUntrusted = -1202,
};

struct URLError
{
    std::string domain;
    int code = 0;
    std::string description;
};

// What a send answers; absent members are the platform's nil.
struct URLResult
{
    std::optional<URLResponse> response;
    std::optional<std::vector<uint8_t>> data;
    std::optional<URLError> error;
};

URLResult SendSynchronousRequest(const URLRequest& request);

// The local path a "file://[localhost]/path" URL names, escapes decoded,
// without its query and fragment; nothing for another scheme or host, or
// for a path that holds a zero byte.
std::optional<std::string> FileURLPath(const std::string& url);

// Serves the schemes other than "file"; an empty function removes it.
typedef std::function<URLResult(const URLRequest&)> URLTransport;
void SetURLTransport(URLTransport transport);
} // namespace foundation
