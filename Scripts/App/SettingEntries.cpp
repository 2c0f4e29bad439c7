/*
 * Parses typed entries, turns accepted numbers into whole values for the meter, and decodes the
 * hexadecimal tokens it reports. The entry parsers clean the text through Unsigned and Trimmed,
 * then demand that from_chars consume all of it. The limit checks work on numbers already parsed,
 * and the decoders build on HexByte. No state is kept, and a refused value comes back as an empty
 * optional.
 */
#include "Scripts/App/SettingEntries.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace App
{
namespace
{
bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// The entry without the spaces around it.
std::string Trimmed(const char* text)
{
    if (text == nullptr)
        return std::string();
    const char* begin = text;
    const char* end = text + std::strlen(text);
    while (begin < end && IsSpace(*begin))
        ++begin;
    while (end > begin && IsSpace(end[-1]))
        --end;
    return std::string(begin, end);
}

// The trimmed entry without a leading '+'; false when nothing or a second
// sign follows.
bool Unsigned(const char* text, std::string* entry)
{
    *entry = Trimmed(text);
    const bool plus = !entry->empty() && (*entry)[0] == '+';
    if (plus)
        entry->erase(0, 1);
    // from_chars takes a minus but no plus, hence the strip. "+5" becomes "5" and "-5" stays as it
    // is; "+-5" is refused here because after the strip it would read as -5.
    return !entry->empty() && (*entry)[0] != '+' && !(plus && (*entry)[0] == '-');
}

} // namespace

std::optional<int32_t> WholeNumberEntry(const char* text)
{
    std::string entry;
    if (!Unsigned(text, &entry))
        return std::nullopt;
    int32_t value = 0;
    const auto [end, error] = std::from_chars(entry.data(), entry.data() + entry.size(), value, 10);
    // The end check refuses trailing text such as "12a", the error check a number beyond 32 bits
    // such as "2147483648".
    if (error != std::errc() || end != entry.data() + entry.size())
        return std::nullopt;
    return value;
}

std::optional<float> DecimalNumberEntry(const char* text)
{
    std::string entry;
    if (!Unsigned(text, &entry))
        return std::nullopt;
    // from_chars never reads the locale; it takes no "inf" or "nan" here.
    for (char c : entry)
        if (!(c >= '0' && c <= '9') && c != '.' && c != '-' && c != 'e' && c != 'E' && c != '+')
            return std::nullopt;
    float value = 0.0f;
    const auto [end, error] = std::from_chars(entry.data(), entry.data() + entry.size(), value, std::chars_format::general);
    if (error != std::errc() || end != entry.data() + entry.size())
        return std::nullopt;
    return value;
}

std::optional<int32_t> DiameterArea(int32_t diameter)
{
    // A diameter of 100 gives r = 50, an area of 7853.98 and the result 7853. 356 still fits with
    // 99538; 357 is past the limit and gives nothing.
    const float r = static_cast<float>(diameter) * 0.5f;
    const float area = r * (r * 3.141593f);
    // Checked before the conversion: a float past 32 bits has no integer.
    if (!(area < static_cast<float>(kLargestComputedArea) + 1.0f))
        return std::nullopt;
    return static_cast<int32_t>(area);
}

std::optional<int32_t> LengthWidthArea(int32_t length, int32_t width)
{
    // The full product: a 32-bit one would wrap past the limit into a small or
    // negative area and be sent.
    const int64_t area = int64_t(length) * int64_t(width);
    if (area > kLargestComputedArea || area < INT32_MIN)
        return std::nullopt;
    return static_cast<int32_t>(area);
}

std::optional<int32_t> OffsetTenths(float percent)
{
    // -5.25 becomes 52.5, is cut to 52 and returns as -52. NaN fails both ranges and gives
    // nothing.
    if (percent >= -12.0f && percent < 0.0f)
        return -static_cast<int32_t>(percent * -10.0f);
    if (percent >= 0.0f && percent <= 12.0f)
        return static_cast<int32_t>(percent * 10.0f);
    return std::nullopt;
}

std::optional<int32_t> PressureEntry(int32_t pressure)
{
    if (pressure < 700 || pressure > 1990)
        return std::nullopt;
    return pressure;
}

float ReportedOffset(const std::string& high, const std::string& low)
{
    // A high byte of FF marks a negative value in two's complement: "FF" "9C" is 256 - 156 = 100
    // tenths, so -10.0, while "00" "64" is 10.0.
    if (high == "FF")
        return -static_cast<float>(256u - HexByte(low)) * 0.1f;
    return static_cast<float>((HexByte(high) << 8) | HexByte(low)) * 0.1f;
}

uint32_t HexByte(const std::string& token)
{
    // from_chars leaves this 0 untouched when a token holds no digits. The mask below keeps the
    // result within one byte, so the shifts in the callers cannot overlap.
    unsigned value = 0;
    std::from_chars(token.data(), token.data() + token.size(), value, 16);
    return value & 0xFFu;
}

int32_t ReportedArea(const std::vector<std::string>& tokens)
{
    // Needs at least six tokens, which the caller must ensure. "00" "00" "1E" "AD" in places 2 to
    // 5 gives 7853.
    uint32_t value = 0;
    for (size_t i = 2; i <= 5; ++i)
        value = (value << 8) | HexByte(tokens[i]);
    return static_cast<int32_t>(value);
}

int32_t ReportedPressure(const std::string& high, const std::string& low)
{
    return static_cast<int32_t>((HexByte(high) << 8) | HexByte(low));
}
} // namespace App
