#include "Scripts/BleMeter/MeterAnswer.h"

#include "Platform/CoreBluetooth/MeterProtocol.h"

#include <cstdio>
#include <vector>

namespace BleMeter
{
namespace
{
std::string HexCode(uint8_t code)
{
    char text[3];
    std::snprintf(text, sizeof(text), "%02X", code);
    return text;
}

bool ParseHex(const std::string& token, unsigned& value)
{
    if (token.empty() || token.size() > 4)
        return false;
    value = 0;
    for (char c : token)
    {
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else
            return false;
        value = value * 16 + static_cast<unsigned>(digit);
    }
    return true;
}
} // namespace

MeterAnswer ParseMeterAnswer(const std::string& text)
{
    using namespace meterprotocol;
    std::vector<std::string> tokens;
    size_t start = 0;
    for (size_t at; (at = text.find(',', start)) != std::string::npos; start = at + 1)
        tokens.push_back(text.substr(start, at - start));
    tokens.push_back(text.substr(start));

    MeterAnswer answer;
    if ((tokens[0] == HexCode(kReadParametersCode) || tokens[0] == HexCode(kWrittenParametersCode)) && tokens.size() > 3)
    {
        answer.kind = MeterAnswer::kParameters;
        return answer;
    }
    if (tokens[0] != HexCode(kNameAnswerCode))
        return answer;
    for (size_t i = 1; i < tokens.size(); ++i)
    {
        unsigned code;
        if (!ParseHex(tokens[i], code))
        {
            answer.kind = MeterAnswer::kMalformed;
            answer.name.clear();
            return answer;
        }
        answer.name += static_cast<char16_t>(code);
    }
    answer.kind = MeterAnswer::kName;
    return answer;
}
} // namespace BleMeter
