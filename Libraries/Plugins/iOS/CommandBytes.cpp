#include "Libraries/Plugins/iOS/CommandBytes.h"

#include "Runtime/Utilities/SplitAtEvery.h"

namespace
{
// Each character's digit value, or 16 for any character outside the table.
struct DigitTable
{
    uint8_t value[256];
    constexpr DigitTable() : value()
    {
        for (int c = 0; c < 256; ++c)
            value[c] = c >= '0' && c <= '9' ? uint8_t(c - '0') : c >= 'A' && c <= 'F' ? uint8_t(c - 'A' + 10) : uint8_t(16);
    }
};
constexpr DigitTable kDigits;
} // namespace

std::optional<uint8_t> CommandTokenByte(std::string_view token)
{
    if (token.size() != 2)
        return std::nullopt;
    const unsigned high = kDigits.value[static_cast<unsigned char>(token[0])];
    const unsigned low = kDigits.value[static_cast<unsigned char>(token[1])];
    if ((high | low) > 15)
        return std::nullopt;
    return static_cast<uint8_t>(high * 16 + low);
}

bool CommandBytesFromHexText(const std::string& hexText, std::vector<uint8_t>& bytes)
{
    bytes.clear();
    for (const std::string& token : SplitAtEvery(hexText, ','))
    {
        const std::optional<uint8_t> byte = CommandTokenByte(token);
        if (!byte)
        {
            bytes.clear();
            return false;
        }
        bytes.push_back(*byte);
    }
    return true;
}
