#pragma once
// A URL split into its parts (RFC 3986). Parts are kept as written: escapes
// are not decoded; RemovePercentEncoding does that where a caller wants it.

#include <optional>
#include <string>

namespace cfnetwork
{
class NSURL
{
public:
    // Nothing where foundation::URLWithString answers nothing, or where the
    // port is not a number below 65536.
    static std::optional<NSURL> URLWithString(const std::string& text);

    const std::string& absoluteString() const { return m_Text; }
    // Empty when absent; hasUser / hasPassword tell an empty part from none.
    const std::string& scheme() const { return m_Scheme; }
    const std::string& user() const { return m_User; }
    const std::string& password() const { return m_Password; }
    bool hasUser() const { return m_HasUser; }
    bool hasPassword() const { return m_HasPassword; }
    // Without the brackets of an IPv6 literal.
    const std::string& host() const { return m_Host; }
    std::optional<int> port() const { return m_Port; }
    const std::string& path() const { return m_Path; }
    bool hasQuery() const { return m_HasQuery; }
    const std::string& query() const { return m_Query; }
    bool hasFragment() const { return m_HasFragment; }
    const std::string& fragment() const { return m_Fragment; }

private:
    NSURL() = default;

    std::string m_Text;
    std::string m_Scheme;
    std::string m_User;
    std::string m_Password;
    std::string m_Host;
    std::string m_Path;
    std::string m_Query;
    std::string m_Fragment;
    std::optional<int> m_Port;
    bool m_HasUser = false;
    bool m_HasPassword = false;
    bool m_HasQuery = false;
    bool m_HasFragment = false;
};

// "%41" becomes "A"; nothing for a '%' without two hex digits.
std::optional<std::string> RemovePercentEncoding(const std::string& text);
} // namespace cfnetwork
