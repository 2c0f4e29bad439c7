/*
 * Checks three separate things: parsing of HTML color text, the table of color names paired with
 * their values, and the conversion of a color temperature in kelvin to linear float RGB. The
 * parser is tested from a list of texts, each with its return value and resulting color, and then
 * against each of the 22 table entries. The temperature tests compare results with fit formulas
 * written out here in double precision, so they do not rely on the code under test for their
 * expected values.
 */
#include "Runtime/Math/ColorUtility.h"

#include <gtest/gtest.h>

namespace
{
struct ParseCase
{
    const char* text;
    bool ok;
    // Also compared when ok is false, so a refused text has a defined output too.
    ColorRGBA32 expected;
};

// A refused text must leave this color in the output, not the caller's old value.
const ColorRGBA32 kWhite(255, 255, 255, 255);
} // namespace

TEST(ColorUtility, TryParseHtmlColorCases)
{
    // Three or four digits are doubled, so the 8 in #f008 becomes 0x88 = 136; six or eight are
    // read in pairs, so A1 is 161. Without alpha digits alpha is 255. Any other digit count fails,
    // and names match whole, ignoring case but not spaces.
    const ParseCase cases[] = {
        {"#F00", true, {255, 0, 0, 255}},
        {"#f008", true, {255, 0, 0, 136}},
        {"#A1B2C3D4", true, {161, 178, 195, 212}},
        {"#a1b2c3", true, {161, 178, 195, 255}},
        {"#A1B2C", false, kWhite},
        {"#A1B2C3D", false, kWhite},
        {"#A1B2C3D4E", false, kWhite},
        {"#GG0000", false, kWhite},
        {"#", false, kWhite},
        {"#12", false, kWhite},
        {"", false, kWhite},
        {"RED", true, {255, 0, 0, 255}},
        {"Grey", true, {128, 128, 128, 255}},
        {"gray", false, kWhite},
        {" red", false, kWhite},
        {"darkblue", true, {0, 0, 160, 255}},
        {"DarkBlue", true, {0, 0, 160, 255}},
        {"aqua", true, {0, 255, 255, 255}},
        {"magenta", true, {255, 0, 255, 255}},
        {"lightblue", true, {173, 216, 230, 255}},
        {"orange", true, {255, 165, 0, 255}},
        {"reddish", false, kWhite},
    };
    for (const ParseCase& c : cases)
    {
        // An unlikely start value, so a failing call that writes nothing is caught.
        ColorRGBA32 out(1, 2, 3, 4);
        EXPECT_EQ(c.ok, TryParseHtmlColor(core::string(c.text), out)) << c.text;
        EXPECT_EQ(c.expected, out) << c.text;
    }
}

TEST(ColorUtility, EveryTableNameParsesToItsValue)
{
    for (int i = 0; i < 22; ++i)
    {
        ColorRGBA32 out;
        // Names and values are parallel arrays: entry i of one belongs to entry i of the other.
        ASSERT_TRUE(TryParseHtmlColor(core::string(kFormattingHTMLColorStrings[i]), out));
        EXPECT_EQ(kFormattingHTMLColorValues[i], out) << kFormattingHTMLColorStrings[i];
    }
    // Values that differ from the CSS names of the same spelling.
    EXPECT_EQ(ColorRGBA32(0, 0, 160, 255), kFormattingHTMLColorValues[3]);
    EXPECT_STREQ("grey", kFormattingHTMLColorStrings[11]);
}

TEST(ColorUtility, ColorTemperatureClampsAndSplitsAt6570)
{
    // Input is clamped to 1000 through 40000 kelvin, so values outside give exactly the end
    // results.
    EXPECT_EQ(CorrelatedColorTemperatureToRGB(1000.0f), CorrelatedColorTemperatureToRGB(500.0f));
    EXPECT_EQ(CorrelatedColorTemperatureToRGB(40000.0f), CorrelatedColorTemperatureToRGB(50000.0f));

    const ColorRGBAf warm = CorrelatedColorTemperatureToRGB(1000.0f);
    EXPECT_EQ(1.0f, warm.r);
    // At t = 1 thousand kelvin the lower fits reduce to sums of their coefficients: green is
    // (414.271 - 399.809 + 111.543) / (164.143 + 2779.24 + 84.7356).
    EXPECT_NEAR(126.005 / 3028.1186, warm.g, 1e-5);
    EXPECT_NEAR(9.053 / 2713.1614, warm.b, 1e-5);
    EXPECT_EQ(1.0f, warm.a);

    EXPECT_EQ(1.0f, CorrelatedColorTemperatureToRGB(6600.0f).b);
    const ColorRGBAf below = CorrelatedColorTemperatureToRGB(6500.0f);
    EXPECT_EQ(1.0f, below.r);
    EXPECT_LT(below.b, 1.0f);

    // At exactly 6.57 thousand kelvin green takes the upper fit and blue the lower.
    const double t = 6.57f;
    const double upperGreen = (734.616 * t + 1370.38 + 0.689955 * t * t) / (1699.87 * t - 4625.69);
    const double lowerBlue = (348.963 - 523.53 * t + 183.62 * t * t) / (2848.82 - 214.52 * t + 78.8614 * t * t);
    const ColorRGBAf split = CorrelatedColorTemperatureToRGB(6570.0f);
    EXPECT_NEAR(upperGreen, split.g, 1e-4);
    EXPECT_NEAR(lowerBlue, split.b, 1e-4);
    EXPECT_LT(split.b, 1.0f);
    // One kelvin lower, green must already come from the lower fit.
    const double lowerGreen = (414.271 * 6.569 - 399.809 + 111.543 * 6.569 * 6.569) / (164.143 * 6.569 + 2779.24 + 84.7356 * 6.569 * 6.569);
    EXPECT_NEAR(lowerGreen, CorrelatedColorTemperatureToRGB(6569.0f).g, 1e-4);

    const ColorRGBAf cold = CorrelatedColorTemperatureToRGB(40000.0f);
    EXPECT_LT(cold.r, 1.0f);
    EXPECT_GT(cold.r, 0.0f);
    EXPECT_EQ(1.0f, cold.b);
}
