/*
 * Turns the characters of a scanned tag into colours, single numbers and lists of numbers. The
 * functions keep no state and take positions within the tag's text, as the scanner records them.
 * Input they cannot read yields a fallback colour or number instead of an error.
 * GetAttributeParameters walks a comma-separated list by calling ConvertToFloat again from where
 * the last call stopped.
 */
#include "Scripts/RichText/Markup/MarkupValues.h"

#include "Scripts/RichText/Core/TextUtilities.h"

#include <cmath>
#include <limits>

namespace Scrivo
{
namespace
{
// One digit fills both halves of the byte: F gives 15 * 16 + 15 = 255, and 8 gives 136.
uint8_t Doubled(std::u16string_view s, int32_t i)
{
    const int32_t h = HexToInt(s[i]);
    return static_cast<uint8_t>(h * 16 + h);
}

uint8_t Pair(std::u16string_view s, int32_t i)
{
    return static_cast<uint8_t>(HexToInt(s[i]) * 16 + HexToInt(s[i + 1]));
}

// Here at is the index of the #, with the digits right after it. Without an alpha digit the colour
// is opaque.
Color32Script ShortForm(std::u16string_view s, int32_t at, bool hasAlpha)
{
    return {Doubled(s, at + 1), Doubled(s, at + 2), Doubled(s, at + 3), hasAlpha ? Doubled(s, at + 4) : uint8_t(255)};
}

Color32Script LongForm(std::u16string_view s, int32_t at, bool hasAlpha)
{
    return {Pair(s, at + 1), Pair(s, at + 3), Pair(s, at + 5), hasAlpha ? Pair(s, at + 7) : uint8_t(255)};
}
} // namespace

// tagCount is the length of the whole tag, and it alone picks the form; the characters before the
// digits are not checked.
Color32Script HexCharsToColor(std::u16string_view hexChars, int32_t tagCount)
{
    if (tagCount < 0 || static_cast<size_t>(tagCount) > hexChars.size())
        return kMarkupWhite32;
    switch (tagCount)
    {
        case 4: return ShortForm(hexChars, 0, false);
        case 5: return ShortForm(hexChars, 0, true);
        case 7: return LongForm(hexChars, 0, false);
        case 9: return LongForm(hexChars, 0, true);
        // From here on the # follows the six characters of color=, so color=#F80 counts 10 and
        // gives 255, 136, 0.
        case 10: return ShortForm(hexChars, 6, false);
        case 11: return ShortForm(hexChars, 6, true);
        case 13: return LongForm(hexChars, 6, false);
        case 15: return LongForm(hexChars, 6, true);
        default: return kMarkupWhite32;
    }
}

// Takes the value's own start and length, with the # counted, and accepts only the long forms.
Color32Script HexCharsToColor(std::u16string_view hexChars, int32_t startIndex, int32_t length)
{
    if ((length != 7 && length != 9) || startIndex < 0 || static_cast<size_t>(startIndex) + length > hexChars.size())
        return kMarkupWhite32;
    return LongForm(hexChars, startIndex, length == 9);
}

float ConvertToFloat(std::u16string_view chars, int32_t startIndex, int32_t length, int32_t& lastIndex)
{
    // A scanned value starts at 1 or later, so 0 means the attribute has none.
    if (startIndex == 0)
    {
        lastIndex = 0;
        return kMarkupNoNumber;
    }
    const int64_t size = static_cast<int64_t>(chars.size());
    int64_t end = static_cast<int64_t>(startIndex) + length;
    if (end > size)
        end = size;
    // An empty range reads as 0, and lastIndex lands at or past its end so that a caller's loop
    // can stop.
    if (startIndex < 0 || startIndex >= end)
    {
        lastIndex = static_cast<int32_t>(end > startIndex ? end : startIndex);
        return startIndex < 0 ? kMarkupNoNumber : 0.0f;
    }
    float value = 0.0f;
    float sign = 1.0f;
    float place = 0.1f;
    bool fraction = false;
    int64_t i = startIndex;
    if (chars[i] == u'+')
        ++i;
    else if (chars[i] == u'-')
    {
        sign = -1.0f;
        ++i;
    }
    for (; i < end; ++i)
    {
        const char16_t c = chars[i];
        if (c >= u'0' && c <= u'9')
        {
            const float d = static_cast<float>(c - u'0');
            if (fraction)
            {
                // The sign goes into each digit: -1.25 builds up as -1, -1.2, -1.25.
                value += sign * place * d;
                place *= 0.1f;
            }
            else
                value = value * 10.0f + sign * d;
        }
        else if (c == u'.')
        {
            fraction = true;
            place = 0.1f;
        }
        else if (c == u',')
        {
            // Rests on the comma, or on one space after it, so the next number starts at lastIndex
            // + 1.
            lastIndex = static_cast<int32_t>(i + 1 < end && chars[i + 1] == u' ' ? i + 1 : i);
            return value;
        }
    }
    lastIndex = static_cast<int32_t>(end);
    return value;
}

float ConvertToFloat(std::u16string_view chars, int32_t startIndex, int32_t length)
{
    int32_t lastIndex = 0;
    return ConvertToFloat(chars, startIndex, length, lastIndex);
}

// For "10, 20" at index 8, the first call stops at 11, the second reads from 12 and reaches the
// end at 14, and the count is 2. Numbers beyond capacity are dropped.
int32_t GetAttributeParameters(std::u16string_view chars, int32_t startIndex, int32_t length, float* parameters, int32_t capacity)
{
    if (length <= 0)
        return 0;
    const int64_t end = static_cast<int64_t>(startIndex) + length;
    int32_t count = 0;
    int32_t start = startIndex;
    int32_t remaining = length;
    int32_t lastIndex = 0;
    while (count < capacity)
    {
        const float value = ConvertToFloat(chars, start, remaining, lastIndex);
        parameters[count++] = value;
        // A comma in last place leaves lastIndex short of end, so "1," gives 1 and then 0.
        if (lastIndex >= end)
            break;
        start = lastIndex + 1;
        remaining = static_cast<int32_t>(end - lastIndex - 1);
    }
    return count;
}

} // namespace Scrivo
