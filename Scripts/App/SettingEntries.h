#pragma once
// The numbers the settings screens take from their input fields and the
// values they send or show. Entries are read in the fixed culture ('.' as
// the decimal point, whatever `LANG` says); an entry that is not a number
// sends nothing. Any thread.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace App
{
// A whole number: optional spaces around, an optional sign, digits; nothing
// for anything else or beyond 32 bits.
std::optional<int32_t> WholeNumberEntry(const char* text);
// A decimal number with '.' and an optional exponent; nothing otherwise.
std::optional<float> DecimalNumberEntry(const char* text);

// The area entries: the area of a round duct of that diameter in single
// precision, truncated; length times width. Nothing above 99999.
std::optional<int32_t> DiameterArea(int32_t diameter);
std::optional<int32_t> LengthWidthArea(int32_t length, int32_t width);
inline constexpr int32_t kLargestComputedArea = 99999;

// The humidity offset in tenths of a percent for -12 <= x <= 12 (truncated
// toward zero); nothing otherwise.
std::optional<int32_t> OffsetTenths(float percent);
// The absolute pressure when 700 <= p <= 1990.
std::optional<int32_t> PressureEntry(int32_t pressure);

// The offset the meter reports in its two offset tokens, in percent.
float ReportedOffset(const std::string& high, const std::string& low);
// The area of tokens 2-5 (ten or more tokens), big-endian and signed; the
// pressure of its two tokens.
int32_t ReportedArea(const std::vector<std::string>& tokens);
int32_t ReportedPressure(const std::string& high, const std::string& low);
// A two-digit hexadecimal token's byte (0 for anything else).
uint32_t HexByte(const std::string& token);
} // namespace App
