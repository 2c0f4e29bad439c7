#include "Platform/Foundation/PercentEncoding.h"

#include <gtest/gtest.h>

#include <string>

using namespace foundation;

// Hex digits of both cases and their neighbours in the character table.
TEST(PercentEncoding, HexDigitsOfEitherCaseAndNothingBeside)
{
    EXPECT_EQ(HexDigitValue('0'), 0);
    EXPECT_EQ(HexDigitValue('9'), 9);
    EXPECT_EQ(HexDigitValue('a'), 10);
    EXPECT_EQ(HexDigitValue('F'), 15);
    for (char c : {'/', ':', '@', 'G', '`', 'g', ' ', '\0', '\xC3', '\xE9'})
        EXPECT_EQ(HexDigitValue(c), -1) << int(c);
    EXPECT_EQ(HexDigitValue(u'f'), 15);
    // A UTF-16 unit whose low byte is a digit is not one.
    EXPECT_EQ(HexDigitValue(u'\u0141'), -1);
    EXPECT_EQ(HexDigitValue(char16_t(0xFF10)), -1);
}

// An escape needs its two digits inside the text; a broken one is kept as
// written, and a decoded '%' does not start another escape.
TEST(PercentEncoding, EscapesDecodeOnlyWhenWhole)
{
    EXPECT_EQ(PercentEscapeAt("%41", 0), 0x41);
    EXPECT_EQ(PercentEscapeAt("x%fF", 1), 0xFF);
    EXPECT_EQ(PercentEscapeAt("%4", 0), -1);
    EXPECT_EQ(PercentEscapeAt("%", 0), -1);
    EXPECT_EQ(PercentEscapeAt("%4g", 0), -1);
    EXPECT_EQ(PercentEscapeAt("A41", 0), -1);
    EXPECT_EQ(PercentEscapeAt("%41", 3), -1);
    const struct
    {
        const char* text;
        std::string decoded;
    } cases[] = {
        {"", ""},
        {"a%20b", "a b"},
        {"%2541", "%41"},
        {"%%41", "%A"},
        {"100%", "100%"},
        {"%zz%4", "%zz%4"},
        {"%00x", std::string("\0x", 2)},
        {"%C3%A9", "\xC3\xA9"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PercentDecoded(c.text), c.decoded) << c.text;
}
