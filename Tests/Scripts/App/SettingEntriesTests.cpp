// The settings screens' entries and the values they send, with the bytes of
// each accepted value as the offset and pressure writes carry them.
#include "Scripts/App/SettingEntries.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>

namespace
{
// Writes the low 16 bits as two upper-case hex bytes, high byte first. The cast to uint32_t gives
// a negative value its two's complement form: -120 becomes 0xFFFFFF88 and prints as "FF 88".
std::string Word(int32_t value)
{
    char text[8];
    std::snprintf(text, sizeof(text), "%02X %02X", (uint32_t(value) >> 8) & 0xFF, uint32_t(value) & 0xFF);
    return text;
}

TEST(SettingEntries, EntriesAreNumbersInTheFixedCulture)
{
    // Where this locale is not installed, setlocale changes nothing and the rows run under the
    // current one.
    std::setlocale(LC_ALL, "de_DE.UTF-8");   // ',' as its decimal point, where installed
    struct Case
    {
        const char* text;
        std::optional<int32_t> whole;
        std::optional<float> decimal;
    };
    // "1e1" is a decimal entry but not a whole one. As floats, 2147483647 and 2147483648 are the
    // same number, so those two rows differ just in the whole-number column.
    const Case cases[] = {
        {"356", 356, 356.0f},
        {" -12 ", -12, -12.0f},
        {"+1013", 1013, 1013.0f},
        {"-0.05", std::nullopt, -0.05f},
        {"12,1", std::nullopt, std::nullopt},
        {"1e1", std::nullopt, 10.0f},
        {"2147483647", 2147483647, 2147483647.0f},
        {"2147483648", std::nullopt, 2147483648.0f},
        {"", std::nullopt, std::nullopt},
        {"+-5", std::nullopt, std::nullopt},
        {"--5", std::nullopt, std::nullopt},
        {"5x", std::nullopt, std::nullopt},
        {"nan", std::nullopt, std::nullopt},
        {"inf", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(App::WholeNumberEntry(c.text), c.whole) << c.text;
        EXPECT_EQ(App::DecimalNumberEntry(c.text), c.decimal) << c.text;
    }
    EXPECT_EQ(App::WholeNumberEntry(nullptr), std::nullopt);
    EXPECT_EQ(App::DecimalNumberEntry(nullptr), std::nullopt);
    // The locale belongs to the whole process, so it is set back for the tests that run after this
    // one.
    std::setlocale(LC_ALL, "C");
}

TEST(SettingEntries, AreasAboveTheLimitAreNotSent)
{
    // 356 squared times pi / 4 is 99538.2; the fraction is dropped.
    EXPECT_EQ(App::DiameterArea(356), 99538);
    EXPECT_EQ(App::DiameterArea(357), std::nullopt);   // 100098
    EXPECT_EQ(App::DiameterArea(0), 0);
    EXPECT_EQ(App::DiameterArea(-356), 99538);
    EXPECT_EQ(App::DiameterArea(2147483647), std::nullopt);
    EXPECT_EQ(App::LengthWidthArea(300, 333), 99900);
    EXPECT_EQ(App::LengthWidthArea(300, 334), std::nullopt);   // 100200
    EXPECT_EQ(App::LengthWidthArea(-300, 333), -99900);
    // 65536 x 65537 wraps to 65536 in 32 bits: still far above the limit.
    EXPECT_EQ(App::LengthWidthArea(65536, 65537), std::nullopt);
    // In 32 bits this product would wrap to -65536, which looks like a small area; the full
    // product is -4295032832.
    EXPECT_EQ(App::LengthWidthArea(-65536, 65537), std::nullopt);
}

TEST(SettingEntries, OffsetAndPressureLimitsAndTheirBytes)
{
    struct Offset
    {
        float percent;
        const char* bytes;   // nullptr: nothing sent
    };
    // Tenths go out as a signed 16-bit number: -0.5 gives -5, or FF FB. An entry of -0.05 is
    // accepted and sent as zero.
    const Offset offsets[] = {
        {-12.0f, "FF 88"}, {12.0f, "00 78"}, {-0.05f, "00 00"}, {-0.5f, "FF FB"}, {0.5f, "00 05"},
        {-12.1f, nullptr}, {12.1f, nullptr},
    };
    for (const Offset& o : offsets)
    {
        const std::optional<int32_t> tenths = App::OffsetTenths(o.percent);
        EXPECT_EQ(tenths ? Word(*tenths) : std::string("nothing"), o.bytes != nullptr ? o.bytes : "nothing") << o.percent;
    }
    EXPECT_EQ(Word(*App::PressureEntry(700)), "02 BC");
    EXPECT_EQ(Word(*App::PressureEntry(1990)), "07 C6");
    // The limits themselves, 700 and 1990, are accepted; one step outside is not.
    EXPECT_EQ(App::PressureEntry(699), std::nullopt);
    EXPECT_EQ(App::PressureEntry(1991), std::nullopt);

    // The way back: FF FB is 65531, which as a signed 16-bit number is -5, a tenth of which is
    // -0.5.
    EXPECT_FLOAT_EQ(App::ReportedOffset("FF", "FB"), -0.5f);
    EXPECT_FLOAT_EQ(App::ReportedOffset("00", "05"), 0.5f);
    EXPECT_FLOAT_EQ(App::ReportedOffset("FF", "88"), -12.0f);
    EXPECT_FLOAT_EQ(App::ReportedOffset("00", "78"), 12.0f);
}
} // namespace
