#pragma once
// The lines of a response head as they come off the connection, status line
// first. Interim heads (1xx) are dropped; a head larger than kMaxHeadBytes
// is refused, so a server cannot grow it without end.

#include "Platform/CFNetwork/NSHTTPURLResponse.h"
#include "Platform/CFNetwork/NSURLRequest.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace cfnetwork
{
class HTTPResponseHead
{
public:
    static constexpr size_t kMaxHeadBytes = 1 << 20;

    enum class Result
    {
        kMore,
        kComplete,
        kTooLarge,
    };

    // One line, with or without its line end. After kComplete, a new status
    // line starts the next head.
    Result AddLine(std::string_view line);

    // 0 when the status line carried no three-digit code.
    int statusCode() const { return m_Status; }
    const HTTPHeaderFields::Fields& fields() const { return m_Fields; }

private:
    int m_Status = 0;
    size_t m_Bytes = 0;
    bool m_Complete = false;
    HTTPHeaderFields::Fields m_Fields;
};

// What the connection does with a complete response.
enum class ResponseKind
{
    kPlain,
    // 3xx other than 304, with a "Location" that resolves against the URL.
    kRedirect,
    // 401 whose "WWW-Authenticate" offers Basic.
    kBasicChallenge,
};
ResponseKind ClassifyResponse(const NSHTTPURLResponse& response, std::optional<std::string>* redirectURL);

// The absolute URL a "Location" names, resolved against the base, with
// spaces, controls and bytes past ASCII in the location escaped; nothing
// when either does not form a URL.
std::optional<std::string> ResolveLocation(const std::string& base, const std::string& location);
// The realm of a "WWW-Authenticate" value, empty without one.
std::string RealmOf(const std::string& challenge);
} // namespace cfnetwork
