/*
 * Converts between UTF-8 bytes and UTF-16 code units, strictly in both directions. Each direction
 * builds one code point at a time, then writes it in the other form. The first malformed sequence
 * or unpaired surrogate ends the conversion with nothing, so no replacement characters or partial
 * texts come out.
 */
#include "Platform/Foundation/StringObject.h"

namespace foundation
{
std::optional<String> String::FromUTF8(const char* bytes, size_t length)
{
    std::u16string units;
    // Enough for any input: a sequence never gives more units than it has bytes.
    units.reserve(length);
    const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes);
    size_t i = 0;
    while (i < length)
    {
        unsigned lead = p[i];
        size_t extra;
        char32_t c;
        char32_t minimum;
        if (lead < 0x80)
        {
            units.push_back(static_cast<char16_t>(lead));
            ++i;
            continue;
        }
        else if (lead >= 0xC2 && lead <= 0xDF)
        {
            extra = 1;
            c = lead & 0x1F;
            minimum = 0x80;
        }
        else if (lead >= 0xE0 && lead <= 0xEF)
        {
            extra = 2;
            c = lead & 0x0F;
            minimum = 0x800;
        }
        else if (lead >= 0xF0 && lead <= 0xF4)
        {
            extra = 3;
            c = lead & 0x07;
            minimum = 0x10000;
        }
        else
            return std::nullopt;
        // The sequence needs extra + 1 bytes; checked before the loop so that it does not read
        // past the end.
        if (length - i <= extra)
            return std::nullopt;
        for (size_t k = 1; k <= extra; ++k)
        {
            unsigned next = p[i + k];
            if ((next & 0xC0) != 0x80)
                return std::nullopt;
            c = (c << 6) | (next & 0x3F);
        }
        // The lead ranges let some bad values through: E0 80 80 decodes to 0, below the minimum
        // 0x800, and ED A0 80 to the surrogate 0xD800.
        if (c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            return std::nullopt;
        if (c >= 0x10000)
        {
            // U+1F600 leaves 0xF600, whose upper bits 0x3D give 0xD83D and lower ten bits 0x200
            // give 0xDE00.
            c -= 0x10000;
            units.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
            units.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
        }
        else
            units.push_back(static_cast<char16_t>(c));
        i += extra + 1;
    }
    return String(std::move(units));
}

std::optional<std::string> String::UTF8() const
{
    std::string out;
    out.reserve(m_Units.size());
    for (size_t i = 0; i < m_Units.size(); ++i)
    {
        char32_t c = m_Units[i];
        // A pair is consumed whole below, so a low surrogate met here has no high one before it.
        if (c >= 0xDC00 && c <= 0xDFFF)
            return std::nullopt;
        if (c >= 0xD800 && c <= 0xDBFF)
        {
            if (i + 1 >= m_Units.size() || m_Units[i + 1] < 0xDC00 || m_Units[i + 1] > 0xDFFF)
                return std::nullopt;
            c = 0x10000 + ((c - 0xD800) << 10) + (m_Units[i + 1] - 0xDC00);
            ++i;
        }
        if (c < 0x80)
            out.push_back(static_cast<char>(c));
        else if (c < 0x800)
        {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
        else if (c < 0x10000)
        {
            // U+20AC gives E2 82 AC.
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
        else
        {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}
} // namespace foundation
