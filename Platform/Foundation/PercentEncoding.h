#pragma once
// Hex digits and "%XX" escapes, as URL, file-URL and identifier texts carry
// them; for every library that reads such texts.

#include <cstddef>
#include <string>
#include <string_view>

namespace foundation
{
// 0-15 for a hex digit of either case; -1 for anything else.
constexpr int HexDigitValue(char32_t c)
{
    if (c >= '0' && c <= '9')
        return int(c - '0');
    if (c >= 'a' && c <= 'f')
        return int(c - 'a' + 10);
    if (c >= 'A' && c <= 'F')
        return int(c - 'A' + 10);
    return -1;
}

constexpr int HexDigitValue(char c)
{
    return HexDigitValue(char32_t(static_cast<unsigned char>(c)));
}

constexpr int HexDigitValue(char16_t c)
{
    return HexDigitValue(char32_t(c));
}

// The byte of the escape "%XX" at text[at]; -1 when none stands there.
constexpr int PercentEscapeAt(std::string_view text, size_t at)
{
    if (at + 2 >= text.size() || text[at] != '%')
        return -1;
    const int high = HexDigitValue(text[at + 1]);
    const int low = HexDigitValue(text[at + 2]);
    return high < 0 || low < 0 ? -1 : high * 16 + low;
}

// Every well-formed escape decoded; a '%' without two hex digits stays as it is.
inline std::string PercentDecoded(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i)
    {
        const int byte = PercentEscapeAt(text, i);
        if (byte < 0)
            out += text[i];
        else
        {
            out += static_cast<char>(byte);
            i += 2;
        }
    }
    return out;
}
} // namespace foundation
