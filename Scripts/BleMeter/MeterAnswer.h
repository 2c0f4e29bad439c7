#pragma once
// The meter's answers as the bridge passes them ("OnWriteDataOk"): two-digit
// hex tokens joined by ",", the response code first. Any thread.

#include <string>

namespace BleMeter
{
struct MeterAnswer
{
    enum Kind
    {
        // Not an answer the plug-in keeps.
        kOther,
        // A parameter block: the whole text is kept.
        kParameters,
        // The name: one character per following token.
        kName,
        // A name answer with a token that is not hex: nothing changes.
        kMalformed,
    };
    Kind kind = kOther;
    std::u16string name;
};

MeterAnswer ParseMeterAnswer(const std::string& text);
} // namespace BleMeter
