#include "Platform/CFNetwork/NSURLRequest.h"

#include <strings.h>

namespace cfnetwork
{
namespace
{
    bool SameName(const std::string& a, const std::string& b)
    {
        return a.size() == b.size() && strncasecmp(a.c_str(), b.c_str(), a.size()) == 0;
    }
} // namespace

void HTTPHeaderFields::setValue(const std::string& value, const std::string& field)
{
    if (field.empty())
        return;
    for (auto& entry : m_Fields)
        if (SameName(entry.first, field))
        {
            entry.second = value;
            return;
        }
    m_Fields.emplace_back(field, value);
}

void HTTPHeaderFields::addValue(const std::string& value, const std::string& field)
{
    if (field.empty())
        return;
    for (auto& entry : m_Fields)
        if (SameName(entry.first, field))
        {
            entry.second += ", ";
            entry.second += value;
            return;
        }
    m_Fields.emplace_back(field, value);
}

void HTTPHeaderFields::removeValue(const std::string& field)
{
    for (auto it = m_Fields.begin(); it != m_Fields.end(); ++it)
        if (SameName(it->first, field))
        {
            m_Fields.erase(it);
            return;
        }
}

std::optional<std::string> HTTPHeaderFields::valueForField(const std::string& field) const
{
    for (const auto& entry : m_Fields)
        if (SameName(entry.first, field))
            return entry.second;
    return std::nullopt;
}

void NSMutableURLRequest::setHTTPMethod(std::string method)
{
    m_Method = method.empty() ? std::string("GET") : std::move(method);
}

void NSMutableURLRequest::setAllHTTPHeaderFields(const HTTPHeaderFields::Fields& fields)
{
    m_Headers = HTTPHeaderFields();
    for (const auto& entry : fields)
        m_Headers.setValue(entry.second, entry.first);
}

void NSMutableURLRequest::setHTTPBody(std::optional<std::vector<uint8_t>> body)
{
    m_Body = std::move(body);
    if (m_Body)
        m_BodyStream.reset();
}

void NSMutableURLRequest::setHTTPBodyStream(std::shared_ptr<NSInputStream> stream)
{
    m_BodyStream = std::move(stream);
    if (m_BodyStream)
        m_Body.reset();
}
} // namespace cfnetwork
