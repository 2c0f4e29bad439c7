#pragma once
// Advertisement decoding into the reading line, and the psychrometric
// formulas beside it (ParseMethod). The native functions are what the
// managed class ParseMethod runs; they hold no state. Any thread.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace BleMeter
{
// Saturation vapour pressure in kPa of a temperature in degrees C.
float SatPrCalcu(float temperature);
// Dew point in degrees C.
float DPCalcu(float temperature, float humidity);
// Wet-bulb temperature in degrees C; at saturation (exactly 100 %, or a dew
// point equal to the temperature) the temperature itself, never NaN.
float WBTCalcu(float temperature, float humidity);

// The value with that many decimals (0 to 2 take a short way) and '.',
// whatever the locale says: the bytes std::to_chars writes in fixed form.
// Room for 64 bytes at out; returns the end.
char* WriteFixed(char* out, double value, int decimals);

enum class ParseResult
{
    kOk,
    // Fewer than 31 tokens.
    kIndexError,
    // A token that is not one of the byte table's texts, two upper-case hex
    // digits ("F", "0FA", "fa" and eight digits are not).
    kFormatError,
};

// The 14-field reading line of a scan report's hex tokens (the text after
// its "|"); nothing in line unless kOk. UTF-8; each name byte is one
// character, a ',' among them written as '?'.
ParseResult ParseData(std::string_view packet, std::string& line);

// Room for the longest line ParseTokens writes.
inline constexpr size_t kReadingLineBytes = 640;
// As ParseData, from the packet's tokens already split at ",", into line
// (kReadingLineBytes of room, no NUL written): length is its byte count, 0
// unless kOk.
ParseResult ParseTokens(std::span<const std::string_view> tokens, char* line, size_t& length);
} // namespace BleMeter
