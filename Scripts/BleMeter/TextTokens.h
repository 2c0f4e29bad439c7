#pragma once
// Hex tokens of the bridge's texts ("A-B|02,01,..."), which are split by
// SplitAtEvery (Runtime/Utilities/SplitAtEvery.h).

#include <cstdint>
#include <string_view>

namespace BleMeter
{
// A token of 1 to maxDigits hex digits (either case) and nothing else.
inline bool ParseHexToken(std::string_view token, size_t maxDigits, uint32_t& value)
{
    if (token.empty() || token.size() > maxDigits)
        return false;
    value = 0;
    for (char c : token)
    {
        uint32_t digit;
        if (c >= '0' && c <= '9')
            digit = static_cast<uint32_t>(c - '0');
        else if (c >= 'A' && c <= 'F')
            digit = static_cast<uint32_t>(c - 'A' + 10);
        else if (c >= 'a' && c <= 'f')
            digit = static_cast<uint32_t>(c - 'a' + 10);
        else
            return false;
        value = value * 16 + digit;
    }
    return true;
}
} // namespace BleMeter
