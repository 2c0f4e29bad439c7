/*
 * Paces the commands a settings screen sends to the meter and builds the write commands as text.
 * PaceCommands decides once per frame whether a read request or one pending change is due. A
 * parameter write starts from the meter's last answer: ParameterTokens splits it and checks its
 * length, then a write function puts new text in place of one value and carries the others over.
 * Those functions index the tokens without checking, so the length check has to come first.
 */
#include "Scripts/App/ParameterCommands.h"

#include "Platform/CoreBluetooth/MeterProtocol.h"
#include "Scripts/App/AppTexts.h"

#include <cstdio>

namespace App
{
namespace
{
// Upper-case hexadecimal digits of the value, most significant first.
std::vector<std::string> Digits(uint32_t value, int count)
{
    // Room for eight digits, the most a 32-bit value has, and the terminator. The width is only a
    // minimum, so callers mask the value to `count` digits; a longer number would lose its low
    // digits in the loop.
    char text[9];
    std::snprintf(text, sizeof(text), "%0*X", count, value);
    std::vector<std::string> digits;
    for (int i = 0; i < count; ++i)
        digits.emplace_back(1, text[i]);
    return digits;
}

std::string Fill(const CompositeTemplate& t, const std::vector<std::string>& texts)
{
    std::vector<FormatArg> args;
    args.reserve(texts.size());
    for (const std::string& text : texts)
        args.push_back(FormatArg::Text(text));
    std::string out;
    t.AppendTo(out, args);
    return out;
}

// Both ends are included: first 6 and last 9 give four tokens.
std::vector<std::string> Tokens(const std::vector<std::string>& tokens, size_t first, size_t last)
{
    return std::vector<std::string>(tokens.begin() + first, tokens.begin() + last + 1);
}

template<class... Parts>
std::vector<std::string> Joined(std::vector<std::string> first, const Parts&... rest)
{
    (first.insert(first.end(), rest.begin(), rest.end()), ...);
    return first;
}
} // namespace

PacingStep PaceCommands(float& tickTimer, bool answering, float frameTime, std::span<bool> pending)
{
    PacingStep step;
    if (answering)
        step.panel = PacingStep::kPanelHide;
    if (tickTimer < kCommandTickSeconds)
    {
        // The frame that fills the timer only adds its time and the next call sends. With 0.5 s
        // frames from zero, four calls reach 2.0 and the fifth sends.
        tickTimer += frameTime;
        return step;
    }
    tickTimer = 0.0f;
    step.send = PacingStep::kReadRequest;
    if (!answering)
    {
        // Changes wait for answers; the meter is only polled.
        step.panel = PacingStep::kPanelShow;
        return step;
    }
    for (size_t i = 0; i < pending.size(); ++i)
    {
        if (pending[i])
        {
            // Clearing the flag sends each change once; flags further on wait for later ticks.
            pending[i] = false;
            step.send = PacingStep::kChange;
            step.change = i;
            break;
        }
    }
    return step;
}

std::optional<std::vector<std::string>> ParameterTokens(const char* text)
{
    if (text == nullptr || *text == 0)
        return std::nullopt;
    std::vector<std::string> tokens;
    const std::string all = text;
    size_t start = 0;
    for (size_t at; (at = all.find(',', start)) != std::string::npos; start = at + 1)
        tokens.push_back(all.substr(start, at - start));
    // The text after the last comma is a token even when empty, so "a,,b," counts as four.
    tokens.push_back(all.substr(start));
    if (tokens.size() < kParameterTokenCount)
        return std::nullopt;
    return tokens;
}

std::string AreaWriteCommand(const std::vector<std::string>& tokens, int32_t area)
{
    // The digits replace tokens 2 to 5, one argument each: area 300 gives 0000012C.
    return Fill(texts::AreaWriteTemplate(), Joined(Tokens(tokens, 1, 1), Digits(static_cast<uint32_t>(area), 8), Tokens(tokens, 6, 9)));
}

std::string UnitWriteCommand(const std::vector<std::string>& tokens, uint8_t unitCode)
{
    return Fill(texts::UnitWriteTemplate(unitCode == meterprotocol::kUnitImperial), Tokens(tokens, 2, 9));
}

std::string OffsetWriteCommand(const std::vector<std::string>& tokens, int32_t tenths)
{
    const std::string prefix = Fill(texts::OffsetPrefixTemplate(), Tokens(tokens, 1, 5));
    // -15 masks to FFF1. Unmasked it would print as FFFFFFF1 and the first four digits, FFFF,
    // would be used.
    return Fill(texts::OffsetWriteTemplate(), Joined(std::vector<std::string>{prefix}, Digits(static_cast<uint32_t>(tenths) & 0xFFFFu, 4), Tokens(tokens, 8, 9)));
}

std::string PressureWriteCommand(const std::vector<std::string>& tokens, int32_t pressure)
{
    return Fill(texts::PressureWriteTemplate(), Joined(Tokens(tokens, 1, 7), Digits(static_cast<uint32_t>(pressure) & 0xFFFFu, 4)));
}

std::string NameWriteCommand(const std::string& name)
{
    std::string bytes;
    char byte[3];
    for (unsigned char c : name)
    {
        // The unsigned byte keeps values above 7F at two digits. "Az" becomes "41,7A".
        std::snprintf(byte, sizeof(byte), "%02X", c);
        bytes += (bytes.empty() ? "" : ",") + std::string(byte);
    }
    return Fill(texts::NameWriteTemplate(), {bytes});
}
} // namespace App
