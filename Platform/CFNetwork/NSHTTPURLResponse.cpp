#include "Platform/CFNetwork/NSHTTPURLResponse.h"

namespace cfnetwork
{
NSHTTPURLResponse::NSHTTPURLResponse(std::string url, int statusCode, const HTTPHeaderFields::Fields& headerFields)
    : m_URL(std::move(url)), m_Status(statusCode)
{
    for (const auto& entry : headerFields)
        m_Headers.addValue(entry.second, entry.first);
    std::optional<std::string> length = m_Headers.valueForField("Content-Length");
    // A plain decimal number that fits; anything else leaves the length unknown.
    if (length && !length->empty() && length->size() <= 18 && length->find_first_not_of("0123456789") == std::string::npos)
        m_ExpectedLength = std::stoll(*length);
}
} // namespace cfnetwork
