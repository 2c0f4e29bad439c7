/*
 * Turns rich-text colour strings into byte colours and colour temperatures into float colours.
 * TryParseHtmlColor looks names up in two parallel tables and sends text starting with # down a
 * hex path, which widens short forms to full digit pairs before decoding.
 * CorrelatedColorTemperatureToRGB shares nothing with it and evaluates a quotient of two
 * polynomials per channel.
 */
#include "Runtime/Math/ColorUtility.h"

#include "Runtime/Utilities/Word.h"

#include <algorithm>
#include <cstring>

// Entry i pairs with entry i of kFormattingHTMLColorValues, so a name is added, moved or removed
// in both tables, and the 22 in the search loop follows the size.
const char* const kFormattingHTMLColorStrings[22] = {
    "red", "cyan", "blue", "darkblue", "lightblue", "purple", "yellow", "lime", "fuchsia", "white", "silver",
    "grey", "black", "orange", "brown", "maroon", "green", "olive", "navy", "teal", "aqua", "magenta",
};

const ColorRGBA32 kFormattingHTMLColorValues[22] = {
    {255, 0, 0, 255}, {0, 255, 255, 255}, {0, 0, 255, 255}, {0, 0, 160, 255}, {173, 216, 230, 255},
    {128, 0, 128, 255}, {255, 255, 0, 255}, {0, 255, 0, 255}, {255, 0, 255, 255}, {255, 255, 255, 255},
    {192, 192, 192, 255}, {128, 128, 128, 255}, {0, 0, 0, 255}, {255, 165, 0, 255}, {165, 42, 42, 255},
    {128, 0, 0, 255}, {0, 128, 0, 255}, {128, 128, 0, 255}, {0, 0, 128, 255}, {0, 128, 128, 255},
    {0, 255, 255, 255}, {255, 0, 255, 255},
};

namespace
{
bool IsHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
} // namespace

bool TryParseHtmlColor(const core::string& text, ColorRGBA32& out)
{
    out = ColorRGBA32(255, 255, 255, 255);
    const size_t length = text.size();
    if (length == 0)
        return false;

    if (text[0] != '#')
    {
        for (int i = 0; i < 22; ++i)
            if (length == std::strlen(kFormattingHTMLColorStrings[i]) && StrICmp(text.c_str(), kFormattingHTMLColorStrings[i]) == 0)
            {
                out = kFormattingHTMLColorValues[i];
                return true;
            }
        return false;
    }

    // The longest form is # plus eight digits; this bound also keeps the writes below inside
    // digits[8].
    if (length > 9)
        return false;
    for (size_t i = 1; i < length; ++i)
        if (!IsHexDigit(text[i]))
            return false;

    // Short forms write every digit twice.
    char digits[8];
    size_t digitCount;
    if (length == 4 || length == 5)
    {
        // "#F80" has length 4, so digitCount is 6 and digits becomes FF8800.
        digitCount = (length - 1) * 2;
        for (size_t i = 1; i < length; ++i)
            digits[2 * (i - 1)] = digits[2 * (i - 1) + 1] = text[i];
    }
    else if (length == 7 || length == 9)
    {
        digitCount = length - 1;
        std::copy(text.c_str() + 1, text.c_str() + length, digits);
    }
    else
        return false;

    // Six digits decode to three bytes, so the fourth keeps this 255 and the colour is opaque.
    uint8_t bytes[4] = {255, 255, 255, 255};
    HexStringToBytes(digits, digitCount / 2, bytes);
    out = ColorRGBA32(bytes[0], bytes[1], bytes[2], bytes[3]);
    return true;
}

ColorRGBAf CorrelatedColorTemperatureToRGB(float kelvin)
{
    const float t = kelvin < 1000.0f ? 1.0f : std::min(kelvin, 40000.0f) / 1000.0f;
    const float t2 = t * t;
    float r, g, b;
    if (t < 6.57f)
    {
        r = 1.0f;
        g = (414.271f * t - 399.809f + 111.543f * t2) / (164.143f * t + 2779.24f + 84.7356f * t2);
    }
    else
    {
        r = (0.216422f * t + 1.35651f + 0.000633715f * t2) / (0.918711f * t - 3.24223f);
        g = (734.616f * t + 1370.38f + 0.689955f * t2) / (1699.87f * t - 4625.69f);
    }
    if (t > 6.57f)
        b = 1.0f;
    else
        b = (348.963f - 523.53f * t + 183.62f * t2) / (2848.82f - 214.52f * t + 78.8614f * t2);
    // The fits overshoot the unit range: at 1500 K the numerator of blue is about -23, which
    // becomes 0 here.
    return ColorRGBAf(std::clamp(r, 0.0f, 1.0f), std::clamp(g, 0.0f, 1.0f), std::clamp(b, 0.0f, 1.0f), 1.0f);
}
