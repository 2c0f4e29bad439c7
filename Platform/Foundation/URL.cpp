#include "Platform/Foundation/URL.h"

#include "Platform/Foundation/PercentEncoding.h"

#include <cstring>

namespace foundation
{
namespace
{
bool IsAlpha(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Unreserved and reserved characters; '%' is checked apart.
bool IsURLCharacter(char c)
{
    if (IsAlpha(c) || (c >= '0' && c <= '9'))
        return true;
    return c != '\0' && std::strchr("-._~:/?#[]@!$&'()*+,;=", c) != nullptr;
}
} // namespace

std::optional<std::string> URLWithString(const std::string& text)
{
    if (text.empty())
        return std::nullopt;
    for (size_t i = 0; i < text.size(); ++i)
    {
        const char c = text[i];
        if (c == '%')
        {
            if (PercentEscapeAt(text, i) < 0)
                return std::nullopt;
            i += 2;
        }
        else if (!IsURLCharacter(c))
            return std::nullopt;
    }
    // A scheme, when the text has one before any '/', '?' or '#', starts
    // with a letter and holds letters, digits, '+', '-' and '.'.
    const size_t colon = text.find(':');
    const size_t stop = text.find_first_of("/?#");
    if (colon != std::string::npos && (stop == std::string::npos || colon < stop))
    {
        if (colon == 0 || !IsAlpha(text[0]))
            return std::nullopt;
        for (size_t i = 1; i < colon; ++i)
            if (!IsAlpha(text[i]) && !(text[i] >= '0' && text[i] <= '9') && std::strchr("+-.", text[i]) == nullptr)
                return std::nullopt;
    }
    return text;
}
} // namespace foundation
