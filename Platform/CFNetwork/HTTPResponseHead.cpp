/*
 * Collects the lines of a response head, then decides what the connection does with it. AddLine is
 * fed one line at a time until it returns kComplete; its status and fields then make the
 * NSHTTPURLResponse that ClassifyResponse sorts. That calls ResolveLocation for a 3xx and looks
 * for Basic in a 401. RealmOf serves a later step, when the challenge is put together.
 */
#include "Platform/CFNetwork/HTTPResponseHead.h"

#include <curl/curl.h>

#include <cctype>

namespace cfnetwork
{
namespace
{
    // The result is a view into the caller's characters, valid only as long as they are.
    std::string_view Trim(std::string_view text)
    {
        while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
            text.remove_prefix(1);
        while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n'))
            text.remove_suffix(1);
        return text;
    }

    std::string Lower(std::string_view text)
    {
        std::string lower(text);
        // tolower is undefined for negative values, which a plain char past ASCII can have; hence
        // the cast.
        for (char& c : lower)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return lower;
    }

    bool IsTokenEdge(const std::string& text, size_t at)
    {
        return at >= text.size() || text[at] == ' ' || text[at] == ',' || text[at] == '\t';
    }

    bool AsksForBasic(const std::string& value)
    {
        const std::string lower = Lower(value);
        // Matches a whole word: in "ntlm, basic" it is found at 6, after a space and ending where
        // the text ends; "basically" fails the second edge.
        for (size_t at = lower.find("basic"); at != std::string::npos; at = lower.find("basic", at + 1))
            if ((at == 0 || IsTokenEdge(lower, at - 1)) && IsTokenEdge(lower, at + 5))
                return true;
        return false;
    }
} // namespace

HTTPResponseHead::Result HTTPResponseHead::AddLine(std::string_view raw)
{
    // The finished head is cleared only now, so the caller can still read it after kComplete.
    if (m_Complete)
    {
        m_Complete = false;
        m_Status = 0;
        m_Bytes = 0;
        m_Fields.clear();
    }
    // Interim heads count too, since the sum restarts only after a complete head.
    m_Bytes += raw.size();
    if (m_Bytes > kMaxHeadBytes)
        return Result::kTooLarge;
    if (raw.substr(0, 5) == "HTTP/")
    {
        m_Fields.clear();
        m_Status = 0;
        size_t space = raw.find(' ');
        // In "HTTP/1.1 200 OK" the space is at 8, the code at 9 to 11, and the character at 12
        // must not be a digit, so "2000" leaves the status 0.
        if (space != std::string_view::npos && raw.size() >= space + 4)
        {
            std::string_view code = raw.substr(space + 1, 3);
            bool digits = std::isdigit(static_cast<unsigned char>(code[0])) && std::isdigit(static_cast<unsigned char>(code[1])) &&
                          std::isdigit(static_cast<unsigned char>(code[2]));
            bool ends = raw.size() == space + 4 || !std::isdigit(static_cast<unsigned char>(raw[space + 4]));
            if (digits && ends)
                m_Status = (code[0] - '0') * 100 + (code[1] - '0') * 10 + (code[2] - '0');
        }
        return Result::kMore;
    }
    std::string_view line = raw;
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.remove_suffix(1);
    if (line.empty())
    {
        if (m_Status >= 100 && m_Status < 200)
        {
            // An interim head: the real one follows.
            m_Status = 0;
            m_Fields.clear();
            return Result::kMore;
        }
        m_Complete = true;
        return Result::kComplete;
    }
    if (line.front() == ' ' || line.front() == '\t')
    {
        // A folded line continues the field before it.
        if (!m_Fields.empty())
        {
            m_Fields.back().second += ' ';
            m_Fields.back().second += Trim(line);
        }
        return Result::kMore;
    }
    // The first colon splits, so "a: b:c" has the value "b:c"; a line without a colon or a name is
    // skipped.
    size_t colon = line.find(':');
    std::string_view name = colon == std::string_view::npos ? std::string_view() : Trim(line.substr(0, colon));
    if (!name.empty())
        m_Fields.emplace_back(std::string(name), std::string(Trim(line.substr(colon + 1))));
    return Result::kMore;
}

namespace
{
// Servers send raw UTF-8 and spaces in "Location"; the URL the next
// request is made from must be plain ASCII, so those bytes are escaped
// (escapes already there stay as they are).
std::string EscapedLocation(const std::string& location)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(location.size());
    for (unsigned char c : location)
    {
        // A space becomes "%20"; the UTF-8 bytes C3 A9 become "%C3%A9".
        if (c <= 0x20 || c >= 0x7F)
        {
            text.push_back('%');
            text.push_back(kHex[c >> 4]);
            text.push_back(kHex[c & 0xF]);
        }
        else
            text.push_back(static_cast<char>(c));
    }
    return text;
}
} // namespace

// Setting a second URL on the same handle makes libcurl resolve it against the first: base path
// "/a/b" and location "c" give "/a/c". The flag lets other schemes through; State::Begin refuses
// them later.
std::optional<std::string> ResolveLocation(const std::string& base, const std::string& location)
{
    CURLU* url = curl_url();
    std::optional<std::string> resolved;
    const std::string escaped = EscapedLocation(location);
    if (url && curl_url_set(url, CURLUPART_URL, base.c_str(), CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK &&
        curl_url_set(url, CURLUPART_URL, escaped.c_str(), CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK)
    {
        char* text = nullptr;
        if (curl_url_get(url, CURLUPART_URL, &text, 0) == CURLUE_OK)
            resolved = text;
        curl_free(text);
    }
    curl_url_cleanup(url);
    return resolved;
}

// The search uses the lower-case copy and the cut the original, whose positions match, so the
// realm keeps its case.
std::string RealmOf(const std::string& challenge)
{
    const std::string lower = Lower(challenge);
    size_t at = lower.find("realm=");
    if (at == std::string::npos)
        return std::string();
    at += 6;
    if (at < challenge.size() && challenge[at] == '"')
    {
        // Without a closing quote the rest of the text is taken.
        size_t end = challenge.find('"', at + 1);
        return challenge.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
    }
    size_t end = challenge.find_first_of(", \t", at);
    return challenge.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

ResponseKind ClassifyResponse(const NSHTTPURLResponse& response, std::optional<std::string>* redirectURL)
{
    const int status = response.statusCode();
    // A 3xx without a usable "Location" falls through and is delivered as plain.
    if (status >= 300 && status < 400 && status != 304)
    {
        std::optional<std::string> location = response.valueForHTTPHeaderField("Location");
        if (location && !location->empty())
            if (std::optional<std::string> resolved = ResolveLocation(response.URL(), *location))
            {
                if (redirectURL)
                    *redirectURL = std::move(resolved);
                return ResponseKind::kRedirect;
            }
    }
    std::optional<std::string> asks = response.valueForHTTPHeaderField("WWW-Authenticate");
    if (status == 401 && asks && AsksForBasic(*asks))
        return ResponseKind::kBasicChallenge;
    return ResponseKind::kPlain;
}
} // namespace cfnetwork
