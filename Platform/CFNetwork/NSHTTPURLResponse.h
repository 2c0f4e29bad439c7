#pragma once
// An HTTP response as the connection hands it over: URL, status, header
// fields (repeated names joined with ", " in the first one's place) and the
// length the "Content-Length" field announces.

#include "Platform/CFNetwork/NSURLRequest.h"

#include <cstdint>
#include <optional>
#include <string>

namespace cfnetwork
{
class NSHTTPURLResponse
{
public:
    static constexpr int64_t kUnknownLength = -1;

    NSHTTPURLResponse(std::string url, int statusCode, const HTTPHeaderFields::Fields& headerFields);

    const std::string& URL() const { return m_URL; }
    int statusCode() const { return m_Status; }
    const HTTPHeaderFields::Fields& allHeaderFields() const { return m_Headers.fields(); }
    std::optional<std::string> valueForHTTPHeaderField(const std::string& field) const { return m_Headers.valueForField(field); }
    // kUnknownLength without a "Content-Length" that is a plain decimal number.
    int64_t expectedContentLength() const { return m_ExpectedLength; }

private:
    std::string m_URL;
    int m_Status;
    HTTPHeaderFields m_Headers;
    int64_t m_ExpectedLength = kUnknownLength;
};
} // namespace cfnetwork
