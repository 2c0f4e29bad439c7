#pragma once
// A mutable URL request: URL text, method, header fields, and a body that is
// either bytes or the reading end of a bound stream pair. Plain data: copy it
// freely; a copy shares the body stream.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace cfnetwork
{
class NSInputStream;

// Header fields in the order first set; names compare without letter case.
class HTTPHeaderFields
{
public:
    typedef std::vector<std::pair<std::string, std::string>> Fields;

    // Replaces the value of a field already present (keeping its place and
    // first spelling); an empty name is ignored.
    void setValue(const std::string& value, const std::string& field);
    // The appending form: ", " joins a second value to the first.
    void addValue(const std::string& value, const std::string& field);
    void removeValue(const std::string& field);
    std::optional<std::string> valueForField(const std::string& field) const;
    const Fields& fields() const { return m_Fields; }

private:
    Fields m_Fields;
};

class NSMutableURLRequest
{
public:
    static constexpr double kDefaultTimeoutInterval = 60.0;

    NSMutableURLRequest() = default;
    explicit NSMutableURLRequest(std::string url) : m_URL(std::move(url)) {}

    const std::string& URL() const { return m_URL; }
    void setURL(std::string url) { m_URL = std::move(url); }
    // "GET" until set; an empty method is taken as "GET".
    const std::string& HTTPMethod() const { return m_Method; }
    void setHTTPMethod(std::string method);

    void setValue(const std::string& value, const std::string& field) { m_Headers.setValue(value, field); }
    void addValue(const std::string& value, const std::string& field) { m_Headers.addValue(value, field); }
    std::optional<std::string> valueForHTTPHeaderField(const std::string& field) const { return m_Headers.valueForField(field); }
    const HTTPHeaderFields::Fields& allHTTPHeaderFields() const { return m_Headers.fields(); }
    // Replaces every field.
    void setAllHTTPHeaderFields(const HTTPHeaderFields::Fields& fields);

    // Setting one body clears the other.
    const std::optional<std::vector<uint8_t>>& HTTPBody() const { return m_Body; }
    void setHTTPBody(std::optional<std::vector<uint8_t>> body);
    const std::shared_ptr<NSInputStream>& HTTPBodyStream() const { return m_BodyStream; }
    void setHTTPBodyStream(std::shared_ptr<NSInputStream> stream);

    // Seconds without any bytes moving before the load fails as timed out;
    // 0 or less, or not a number, waits for ever.
    double timeoutInterval() const { return m_Timeout; }
    void setTimeoutInterval(double seconds) { m_Timeout = seconds; }

private:
    std::string m_URL;
    std::string m_Method = "GET";
    HTTPHeaderFields m_Headers;
    std::optional<std::vector<uint8_t>> m_Body;
    std::shared_ptr<NSInputStream> m_BodyStream;
    double m_Timeout = kDefaultTimeoutInterval;
};
} // namespace cfnetwork
