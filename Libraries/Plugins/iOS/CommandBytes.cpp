#include "Libraries/Plugins/iOS/CommandBytes.h"

#include "Runtime/Utilities/SplitAtEvery.h"

std::optional<uint8_t> CommandTokenByte(std::string_view token)
{
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    };
    if (token.size() != 2)
        return std::nullopt;
    const int high = digit(token[0]);
    const int low = digit(token[1]);
    if (high < 0 || low < 0)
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
