// Header names and values as scripts and servers send them. The first byte is
// the separator of the rest, the second holds one replace-or-append bit per
// pair; the words after them alternate name and value. Each pair goes through
// the validated setter and the appending form responses use. A stored header
// never holds a line break that would end its line on the wire, names stay
// unique ignoring case, and a refusal stores nothing.
#include "Modules/VorlaWebRequest/Public/HeaderHelper.h"
#include "Modules/VorlaWebRequest/Public/HttpHelper.h"
#include "Tests/Fuzz/FuzzSupport.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace
{
std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> words(1);
    for (char c : text)
    {
        if (c == separator)
            words.emplace_back();
        else
            words.back() += c;
    }
    return words;
}

std::string Stored(const core::string& text)
{
    return std::string(text.c_str(), text.size());
}

// Every CR starts a folded line; no LF stands alone; nothing outside ASCII.
bool SafeOnTheWire(const std::string& value)
{
    for (size_t i = 0; i < value.size(); ++i)
    {
        const unsigned char c = static_cast<unsigned char>(value[i]);
        if (c == '\r')
        {
            if (i + 2 >= value.size() || value[i + 1] != '\n' || (value[i + 2] != ' ' && value[i + 2] != '\t'))
                return false;
            i += 2;
        }
        else if (c < 32 || c > 126)
        {
            return false;
        }
    }
    return true;
}

void CheckUnique(const HeaderHelper& headers)
{
    const HeaderMap& map = headers.GetHeaders();
    for (HeaderMap::const_iterator pair = map.begin(); pair != map.end(); ++pair)
    {
        if (map.find(pair->first) != pair)
            std::abort();
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data) + 2, size - 2);
    const std::vector<std::string> words = Split(text, char(data[0]));
    HeaderHelper request;
    HeaderHelper response;
    for (size_t i = 0; i + 1 < words.size(); i += 2)
    {
        const core::string name(words[i].data(), words[i].size());
        const core::string value(words[i + 1].data(), words[i + 1].size());
        const bool replace = ((data[1] >> ((i / 2) % 8)) & 1) != 0;

        const size_t countBefore = request.GetHeaders().size();
        const core::string* old = request.Get(name);
        const std::string before = old != nullptr ? Stored(*old) : std::string();
        const bool existed = old != nullptr;
        const WebError result = request.Set(name, value, replace);
        const core::string* now = request.Get(name);
        if (result == kWebErrorOK)
        {
            if (now == nullptr || !SafeOnTheWire(words[i + 1]) || !HttpHelper::IsHeaderNameValid(name.c_str()))
                std::abort();
            const std::string expected = existed && !replace ? before + "," + words[i + 1] : words[i + 1];
            if (Stored(*now) != expected || request.GetHeaders().size() != countBefore + (existed ? 0 : 1))
                std::abort();
        }
        else
        {
            if (result < kWebErrorHeaderNameContainsInvalidCharacters || result > kWebErrorCannotOverrideSystemHeaders)
                std::abort();
            if (request.GetHeaders().size() != countBefore || (existed && Stored(*now) != before) || (!existed && now != nullptr))
                std::abort();
        }

        const core::string* reported = response.Get(name);
        const std::string previous = reported != nullptr ? Stored(*reported) : std::string();
        const bool present = reported != nullptr;
        response.SetUnvalidated(name, value, false);
        const core::string* joined = response.Get(name);
        if (joined == nullptr || Stored(*joined) != (present ? previous + "," + words[i + 1] : words[i + 1]))
            std::abort();
    }
    CheckUnique(request);
    CheckUnique(response);
    return 0;
}

bool WriteFuzzSeeds(const std::string& folder)
{
    return SaveFuzzSeeds(folder, {
        FuzzBytes("|\x00" "content-length|5|Content-Length|5|proxy-x|1|Sec-Fetch|a"),
        FuzzBytes("|\xFF" "User-Agent|agent (a (b) c)|Accept-Language|en (x)|From|\"a (b)\""),
        FuzzBytes("\n\x05" "X-A\n\"open\nX-B\na\rb\nX-C\ncaf\xC3\xA9\nX-D\nline\r\n folded"),
        FuzzBytes("\x01\x00" "Set-Cookie\x01" "a\x01set-cookie\x01" "b\x01SET-COOKIE\x01\x01" "X\x00Y\x01" "v"),
        FuzzBytes("|\x00" "X-Q|\"a\\\nInjected: 1\"|X-E|\"a\\\"b\"|bad name|v||v|a:b|v"),
    });
}
