/*
 * Splits a URL text from left to right, with one position moving past scheme, authority, path,
 * query and fragment in turn. foundation::URLWithString checks the text first, and the parts are
 * cut from what it returns. Nothing is decoded while splitting, so an escaped delimiter cannot
 * shift a boundary; RemovePercentEncoding is a separate step for a single part.
 */
#include "Platform/CFNetwork/NSURL.h"

#include "Platform/Foundation/PercentEncoding.h"
#include "Platform/Foundation/URL.h"

namespace cfnetwork
{
std::optional<NSURL> NSURL::URLWithString(const std::string& text)
{
    std::optional<std::string> checked = foundation::URLWithString(text);
    if (!checked)
        return std::nullopt;
    NSURL url;
    url.m_Text = *checked;
    const std::string& s = url.m_Text;

    // scheme ":" ["//" authority] path ["?" query] ["#" fragment]
    size_t pos = 0;
    // A colon ends a scheme only when it comes before any '/', '?' or '#': "/a:b" has no scheme
    // and stays a path.
    size_t schemeEnd = s.find_first_of(":/?#");
    if (schemeEnd != std::string::npos && schemeEnd > 0 && s[schemeEnd] == ':')
    {
        url.m_Scheme = s.substr(0, schemeEnd);
        pos = schemeEnd + 1;
    }
    if (s.compare(pos, 2, "//") == 0)
    {
        size_t authorityEnd = s.find_first_of("/?#", pos + 2);
        if (authorityEnd == std::string::npos)
            authorityEnd = s.size();
        std::string authority = s.substr(pos + 2, authorityEnd - pos - 2);
        pos = authorityEnd;

        // The last '@' ends the user info and the first ':' inside it ends the user: "a:b:c@host"
        // gives user "a" and password "b:c".
        size_t at = authority.rfind('@');
        if (at != std::string::npos)
        {
            std::string userInfo = authority.substr(0, at);
            authority.erase(0, at + 1);
            size_t colon = userInfo.find(':');
            url.m_HasUser = true;
            url.m_User = userInfo.substr(0, colon);
            if (colon != std::string::npos)
            {
                url.m_HasPassword = true;
                url.m_Password = userInfo.substr(colon + 1);
            }
        }
        std::string portText;
        // The brackets keep an IPv6 literal's colons apart from the port's: "[::1]:8080" gives
        // host "::1" and port text "8080".
        if (!authority.empty() && authority[0] == '[')
        {
            size_t close = authority.find(']');
            if (close == std::string::npos)
                return std::nullopt;
            url.m_Host = authority.substr(1, close - 1);
            std::string rest = authority.substr(close + 1);
            if (!rest.empty())
            {
                if (rest[0] != ':')
                    return std::nullopt;
                portText = rest.substr(1);
            }
        }
        else
        {
            size_t colon = authority.rfind(':');
            url.m_Host = authority.substr(0, colon);
            if (colon != std::string::npos)
                portText = authority.substr(colon + 1);
        }
        // An empty port, as in "host:", counts as none.
        if (!portText.empty())
        {
            // Five digits at most keep stoi in range; "70000" passes here and fails the check
            // against 65535.
            if (portText.size() > 5 || portText.find_first_not_of("0123456789") != std::string::npos)
                return std::nullopt;
            int port = std::stoi(portText);
            if (port > 65535)
                return std::nullopt;
            url.m_Port = port;
        }
    }
    size_t pathEnd = s.find_first_of("?#", pos);
    if (pathEnd == std::string::npos)
        pathEnd = s.size();
    url.m_Path = s.substr(pos, pathEnd - pos);
    pos = pathEnd;
    if (pos < s.size() && s[pos] == '?')
    {
        size_t queryEnd = s.find('#', pos);
        if (queryEnd == std::string::npos)
            queryEnd = s.size();
        url.m_HasQuery = true;
        url.m_Query = s.substr(pos + 1, queryEnd - pos - 1);
        pos = queryEnd;
    }
    if (pos < s.size() && s[pos] == '#')
    {
        url.m_HasFragment = true;
        url.m_Fragment = s.substr(pos + 1);
    }
    return url;
}

std::optional<std::string> RemovePercentEncoding(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] != '%')
        {
            out += text[i];
            continue;
        }
        const int byte = foundation::PercentEscapeAt(text, i);
        if (byte < 0)
            return std::nullopt;
        out += static_cast<char>(byte);
        // With the loop's own step this passes the three characters of "%41".
        i += 2;
    }
    return out;
}
} // namespace cfnetwork
