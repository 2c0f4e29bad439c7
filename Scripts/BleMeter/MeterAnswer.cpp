/*
 * Sorts a meter answer by its response code, the first comma-separated token, and decodes the text
 * of a name answer.
 */
#include "Scripts/BleMeter/MeterAnswer.h"

#include "Platform/CoreBluetooth/MeterProtocol.h"
#include "Runtime/Utilities/SplitAtEvery.h"
#include "Scripts/BleMeter/TextTokens.h"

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

} // namespace

MeterAnswer ParseMeterAnswer(const std::string& text)
{
    using namespace meterprotocol;
    const std::vector<std::string> tokens = SplitAtEvery(text, ',');

    MeterAnswer answer;
    // Codes are compared as upper-case text, so "0a" would not match "0A". A block of three tokens
    // or fewer falls through and ends as kOther.
    if ((tokens[0] == HexCode(kReadParametersCode) || tokens[0] == HexCode(kWrittenParametersCode)) && tokens.size() > 3)
    {
        answer.kind = MeterAnswer::kParameters;
        return answer;
    }
    if (tokens[0] != HexCode(kNameAnswerCode))
        return answer;
    for (size_t i = 1; i < tokens.size(); ++i)
    {
        uint32_t code;
        // Up to four digits fit one char16_t: "0041" gives 'A'.
        if (!ParseHexToken(tokens[i], 4, code))
        {
            answer.kind = MeterAnswer::kMalformed;
            // Drops the characters decoded before the bad token.
            answer.name.clear();
            return answer;
        }
        answer.name += static_cast<char16_t>(code);
    }
    answer.kind = MeterAnswer::kName;
    return answer;
}
} // namespace BleMeter
