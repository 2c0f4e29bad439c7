/*
 * Builds hex packets from known raw values and checks what ParseData makes of them: a
 * comma-separated line of fourteen fields, or an error and an empty line. The psychrometric
 * functions are checked directly, since their results supply two of those fields. WriteFixed is
 * compared with std::to_chars over the values the measured fields can take and well beyond. Fields
 * holds the raw integers, Packet encodes them, and Line parses them and expects success. One test
 * switches the process locale and sets it back to "C" before it compares.
 */
#include "Scripts/BleMeter/ParseMethod.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

using namespace BleMeter;

namespace
{
// The raw integers as they travel, before scaling. The expected lines show the scales: velocity
// counts hundredths (525 is 5.25), while flow, temperature and humidity count tenths (1205 is
// 120.5).
struct Fields
{
    uint32_t number = 54321;
    // Packet reads exactly six bytes from here, so a replacement label needs at least six
    // characters.
    const char* label = "AN-200";
    uint8_t model = 2;
    uint8_t flags = 0;
    uint32_t velocity = 525;
    uint32_t flow = 1205;
    uint16_t temperature = 250;
    uint16_t humidity = 500;
    uint16_t co2 = 400;
};

// The scan report's tokens after "|", as the bridge writes them.
std::string Packet(const Fields& f)
{
    std::vector<uint8_t> b;
    // Writes the low n bytes of v, highest byte first: 54321 in four bytes becomes 00, 00, D4, 31.
    auto put = [&](uint64_t v, int n) {
        for (int i = n - 1; i >= 0; --i)
            b.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    put(f.number, 4);
    for (int i = 0; i < 6; ++i)
        b.push_back(static_cast<uint8_t>(f.label[i]));
    put(f.model, 1);
    put(f.flags, 1);
    put(f.velocity, 4);
    put(f.flow, 4);
    put(f.temperature, 2);
    put(f.humidity, 2);
    put(f.co2, 2);
    // Five fixed tokens come first; the 26 value bytes follow, so a full packet has 31 tokens and
    // token 5 is the first byte of the number.
    std::string text = "02,01,06,1B,FF";
    // Room for the comma, two hex digits and the terminating NUL.
    char token[4];
    for (uint8_t byte : b)
    {
        std::snprintf(token, sizeof(token), ",%02X", byte);
        text += token;
    }
    return text;
}

std::string Line(const Fields& f)
{
    std::string line;
    // EXPECT rather than ASSERT, because a fatal assertion can't be used in a function that
    // returns a value.
    EXPECT_EQ(ParseData(Packet(f), line), ParseResult::kOk);
    return line;
}

size_t FieldCount(const std::string& line)
{
    // One more than the commas, so even an empty line counts as one field.
    return static_cast<size_t>(std::count(line.begin(), line.end(), ',')) + 1;
}
} // namespace

TEST(Psychrometrics, TheExamplesInSinglePrecision)
{
    struct Case
    {
        float t, rh, dewPoint, wetBulb;
    };
    const Case cases[] = {
        {25.0f, 50.0f, 13.86f, 17.85f}, {30.0f, 20.0f, 4.61f, 15.62f},   {0.0f, 50.0f, -9.18f, -2.91f},
        {-10.0f, 50.0f, -18.45f, -11.67f}, {25.0f, 0.0f, -240.97f, 8.16f},
    };
    for (const Case& c : cases)
    {
        // The references are rounded to two decimals, which alone can be off by 0.005; the
        // tolerance leaves a little more for single-precision arithmetic.
        EXPECT_NEAR(DPCalcu(c.t, c.rh), c.dewPoint, 0.006f) << c.t << " " << c.rh;
        EXPECT_NEAR(WBTCalcu(c.t, c.rh), c.wetBulb, 0.006f) << c.t << " " << c.rh;
    }
    EXPECT_FLOAT_EQ(SatPrCalcu(0.0f), 0.61121f);
    EXPECT_NEAR(SatPrCalcu(25.0f), 3.167f, 0.001f);
    EXPECT_NEAR(SatPrCalcu(100.0f), 103.62f, 0.01f);
}

TEST(Psychrometrics, SaturationGivesTheDryBulbNotNaN)
{
    for (float t : {-10.0f, 0.0f, 25.0f, 40.0f})
    {
        // Exact equality: at 100 % the wet bulb has to be the dry bulb itself, while the dew point
        // below still goes through its formula and may differ by rounding.
        EXPECT_EQ(WBTCalcu(t, 100.0f), t);
        EXPECT_FALSE(std::isnan(WBTCalcu(t, 100.0f)));
        EXPECT_NEAR(DPCalcu(t, 100.0f), t, 0.01f);
    }
    // A sensor past 100 % is not saturated air to the formulas: the
    // iteration runs. References: the formulas step by step in Python with
    // every result rounded to single precision.
    struct Case
    {
        float t, rh, wetBulb;
    };
    const Case above[] = {{25.0f, 100.5f, 25.0625f}, {25.0f, 101.0f, 25.1248f}, {25.0f, 120.0f, 27.3869f}, {20.0f, 150.0f, 25.0668f}};
    for (const Case& c : above)
        EXPECT_NEAR(WBTCalcu(c.t, c.rh), c.wetBulb, 0.006f) << c.t << " " << c.rh;
}

TEST(ReadingLine, DecodesTheFourteenFields)
{
    // The default flags give LIVE, CUR, C and CMH. Wet bulb comes before dew point, and both agree
    // with the 25 degree, 50 % row of the psychrometric table.
    EXPECT_EQ(Line(Fields()), "54321,AN-200,2,LIVE,CUR,C,5.25,120.5,25.0,50.0,400,17.85,13.86,CMH");
    Fields f;
    f.flags = 0x0F;
    f.temperature = 770;   // 77.0 F
    // The four low flag bits together switch all four words. 77.0 F is the same air as 25.0 C, so
    // 17.85 and 13.86 reappear as 64.14 and 56.95.
    EXPECT_EQ(Line(f), "54321,AN-200,2,HOLD,MAX,F,5.25,120.5,77.0,50.0,400,64.14,56.95,CFM");
}

TEST(ReadingLine, ErrorCodesAndTheirLimits)
{
    struct Case
    {
        uint32_t velocity;
        uint16_t temperature;
        const char* velocityField;
        const char* temperatureField;
    };
    // A raw value from the threshold up is an error code, printed as "#" and the distance below
    // the largest positive value: 0x7FFFFF - 0x7FFF9C = 99, and 0x7FFF - 0x7F9C = 99 for the
    // 16-bit fields. Past that value the difference goes negative: 0x7FFFFF - 0xFFFFFFFF =
    // -4286578688. The first row is one below the threshold and still a reading.
    const Case cases[] = {
        {0x7FFF9B, 0x7F9B, "83885.07", "3266.7"},
        {0x7FFF9C, 0x7F9C, "#99", "#99"},
        {0xFFFFFFFF, 0xFFFF, "#-4286578688", "#-32768"},
    };
    for (const Case& c : cases)
    {
        Fields f;
        f.velocity = c.velocity;
        f.temperature = c.temperature;
        const std::string line = Line(f);
        EXPECT_EQ(FieldCount(line), 14u) << line;
        std::vector<std::string> fields;
        size_t start = 0;
        for (size_t at; (at = line.find(',', start)) != std::string::npos; start = at + 1)
            fields.push_back(line.substr(start, at - start));
        // No comma follows the last field, so the loop leaves it to be added here.
        fields.push_back(line.substr(start));
        EXPECT_EQ(fields[6], c.velocityField);
        EXPECT_EQ(fields[8], c.temperatureField);
        // Wet bulb and dew point are derived from the temperature, so an error code there leaves
        // them without a value.
        if (c.temperature >= 0x7F9C)
        {
            EXPECT_EQ(fields[11], "#---");
            EXPECT_EQ(fields[12], "#---");
        }
    }
    Fields bad;
    bad.humidity = 0x7F9C;
    bad.co2 = 0x8000;
    // The temperature is a good 25.0 here, yet both derived fields are still "#---". CO2 follows
    // the same code rule: 0x7FFF - 0x8000 = -1.
    EXPECT_EQ(Line(bad), "54321,AN-200,2,LIVE,CUR,C,5.25,120.5,25.0,#99,#-1,#---,#---,CMH");
}

TEST(ReadingLine, ACommaInTheNameBytesIsWrittenAsQuestionMark)
{
    Fields f;
    f.label = "A,B<i>";
    const std::string line = Line(f);
    EXPECT_EQ(FieldCount(line), 14u);
    // The comma has to go because it would add a fifteenth field and shift all later ones; the
    // angle brackets pass through unchanged.
    EXPECT_EQ(line.substr(0, 13), "54321,A?B<i>,");
}

TEST(ReadingLine, ShortAndMalformedPacketsMakeNoLine)
{
    const std::string full = Packet(Fields());
    // Filled beforehand so that the emptiness check proves a failed parse clears the caller's
    // string.
    std::string line = "unchanged";
    // 30 tokens and 16 tokens: the walk runs out.
    EXPECT_EQ(ParseData(full.substr(0, full.rfind(',')), line), ParseResult::kIndexError);
    EXPECT_TRUE(line.empty());
    // This packet stops after the model byte, so the flags are the first value missing.
    EXPECT_EQ(ParseData("02,01,06,1B,FF,00,00,00,01,41,42,43,44,45,46,02", line), ParseResult::kIndexError);
    std::string broken = full;
    // Spoils only the low byte of CO2, the last token, so an error in the final field still
    // refuses the whole packet.
    broken.replace(broken.size() - 2, 2, "ZZ");
    EXPECT_EQ(ParseData(broken, line), ParseResult::kFormatError);
    // Tokens after the 31st are ignored and add no fields.
    EXPECT_EQ(ParseData(full + ",00,00", line), ParseResult::kOk);
    EXPECT_EQ(FieldCount(line), 14u);
}

// Each token is one byte of the table: a token of one, three or eight digits
// (or lower case, or padded) at any position of the packet is refused like
// any other text, rather than shifted into the value's other bytes.
TEST(ReadingLine, TokensOutsideTheByteTableAreRefusedAtEveryPosition)
{
    const std::vector<std::string> tokens = [] {
        std::vector<std::string> all;
        const std::string packet = Packet(Fields());
        for (size_t start = 0, at; start <= packet.size(); start = at + 1)
        {
            // find returns npos for the last token; min turns that into the packet's end, and
            // start then moves past the end and stops the loop.
            at = std::min(packet.find(',', start), packet.size());
            all.push_back(packet.substr(start, at - start));
        }
        return all;
    }();
    ASSERT_EQ(tokens.size(), 31u);
    // Wrong lengths, lower case, padding, an empty token, and two-character texts such as "+1" and
    // "0x" that a lenient number parser might accept.
    const char* refused[] = {"F", "0FA", "fa0", "0000000F", "7FFFFF9C", "fa", "0a", " 7E", "7E ", "", "+1", "0x"};
    for (const char* token : refused)
        for (size_t position = 5; position < tokens.size(); ++position)
        {
            std::vector<std::string> changed = tokens;
            changed[position] = token;
            std::string packet = changed[0];
            for (size_t i = 1; i < changed.size(); ++i)
                packet += "," + changed[i];
            // Set again for each packet, or the emptiness left by the previous refusal would
            // satisfy the check below.
            std::string line = "unchanged";
            EXPECT_EQ(ParseData(packet, line), ParseResult::kFormatError) << "\"" << token << "\" at " << position;
            EXPECT_TRUE(line.empty());
        }
    // The whole table as the type code (field 2): text k is the byte k.
    for (int k = 0; k < 256; ++k)
    {
        std::vector<std::string> changed = tokens;
        char text[3];
        std::snprintf(text, sizeof(text), "%02X", k);
        // Token 15 is the model byte: five fixed tokens, four of the number and six of the name
        // come before it.
        changed[15] = text;
        std::string packet = changed[0];
        for (size_t i = 1; i < changed.size(); ++i)
            packet += "," + changed[i];
        std::string line;
        ASSERT_EQ(ParseData(packet, line), ParseResult::kOk) << text;
        // The third field starts after the second comma. In "54321,AN-200,2," that comma is at
        // index 12 and the field at 13.
        const size_t second = line.find(',', line.find(',') + 1);
        EXPECT_EQ(line.substr(second + 1, line.find(',', second + 1) - second - 1), std::to_string(k)) << text;
    }
}

TEST(ReadingLine, DecimalPointWhateverTheLocale)
{
    // setlocale returns null when the locale isn't installed. The test then runs in the current
    // locale and proves nothing about decimal commas.
    const char* german = std::setlocale(LC_ALL, "de_DE.UTF-8");
    if (german == nullptr)
        german = std::setlocale(LC_ALL, "de_DE");
    const std::string line = Line(Fields());
    // Restored before the comparison, so the rest of the process doesn't run with a decimal comma.
    std::setlocale(LC_ALL, "C");
    EXPECT_EQ(line, "54321,AN-200,2,LIVE,CUR,C,5.25,120.5,25.0,50.0,400,17.85,13.86,CMH");
}

namespace
{
// WriteFixed's text and to_chars's for one value; empty when they agree.
std::string FixedMismatch(double value, int decimals)
{
    char mine[80], reference[80];
    // WriteFixed returns the end of its text, so both strings are built from pointer pairs and
    // need no terminator.
    const char* end = WriteFixed(mine, value, decimals);
    const std::to_chars_result r = std::to_chars(reference, reference + sizeof(reference), value, std::chars_format::fixed, decimals);
    const std::string a(mine, size_t(end - mine)), b(reference, size_t(r.ptr - reference));
    if (a == b)
        return {};
    char text[64];
    // Hexadecimal floating point shows the value exactly, so a reported mismatch can be reproduced
    // bit for bit.
    std::snprintf(text, sizeof(text), "%a", value);
    return std::string(text) + " with " + std::to_string(decimals) + ": " + a + " against " + b;
}
} // namespace

// Every value the line's four measured fields can take, ties of every
// binade near the point, the edges of the short way and random doubles of
// a float's exponents: libstdc++'s to_chars is the reference.
TEST(FixedDecimals, AreTheBytesToCharsWrites)
{
    size_t mismatches = 0;
    std::string first;
    // Counts each mismatch but keeps only the first one's text, so millions of checks end in a
    // single assertion.
    auto check = [&](double value, int decimals) {
        const std::string m = FixedMismatch(value, decimals);
        if (!m.empty() && mismatches++ == 0)
            first = m;
    };
    for (uint32_t v = 0; v < 0x800000u; ++v)
    {
        // The product is taken in single precision and then widened; a double product would have
        // other low bits and could round differently.
        check(static_cast<float>(v) * 0.01f, 2);
        check(static_cast<float>(v) * 0.1f, 1);
    }
    for (uint32_t v = 0; v < 0x10000u; ++v)
    {
        const float scaled = static_cast<float>(static_cast<int32_t>(v)) * 0.1f;
        check(scaled, 1);
        check(scaled, 2);
        // The Fahrenheit to Celsius conversion in single precision: raw 770 gives 77.0, then 45 *
        // 0.5556, about 25.00.
        check((scaled - 32.0f) * 0.5556f, 2);
    }
    for (int j = 0; j <= 14; ++j)
        for (int k = 0; k < 4096; ++k)
            for (int decimals = 0; decimals <= 2; ++decimals)
            {
                // k / 2^j is exact in binary, so real ties occur: k = 1 and j = 3 give 0.125,
                // halfway between 0.12 and 0.13, and WriteFixed must choose as to_chars does.
                check(std::ldexp(double(k), -j), decimals);
                check(-std::ldexp(double(k), -j), decimals);
            }
    // The values around 4294967296 straddle 2^32. Decimals such as 0.015 only look like ties:
    // their stored bits lie slightly to one side, and that side decides the rounding.
    const double edges[] = {0.0, -0.0, 4294967295.0, 4294967295.5, 4294967295.995, 4294967296.0, 4294967297.0, 1e40, 3e38,
                            std::numeric_limits<double>::denorm_min(), std::numeric_limits<double>::min(), std::ldexp(1.0, -61),
                            std::ldexp(1.0, -60), std::ldexp(3.0, -62), 0.005, 0.015, 0.045, 0.995, 9.995, 99.995,
                            std::numeric_limits<float>::max(), std::numeric_limits<double>::infinity(),
                            -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()};
    for (double value : edges)
        for (int decimals = 0; decimals <= 3; ++decimals)
        {
            check(value, decimals);
            check(-value, decimals);
        }
    std::mt19937_64 random(20270101);
    for (int i = 0; i < 1000000; ++i)
    {
        // Mostly exponents around the short way's range, the others up to
        // a float's largest: the fields' values are floats, and past 10^63
        // neither form has room for the digits.
        uint64_t bits = random();
        // Three of four values get exponents from -70 to 39, the rest from -1074 to 127.
        const int exponent = i % 4 != 0 ? -70 + int(random() % 110) : -1074 + int(random() % (1074 + 128));
        // Keeps the random sign and 52 fraction bits and inserts the biased exponent. Exponents
        // below -1023 are clamped to zero, which yields subnormal values.
        bits = (bits & 0x800FFFFFFFFFFFFFull) | (uint64_t(std::max(exponent + 1023, 0)) << 52);
        double value;
        std::memcpy(&value, &bits, sizeof(value));
        check(value, int(random() % 3));
        const float single = static_cast<float>(value);
        // A double just under 2^128 can round up to infinity as a float, so such values are left
        // out.
        if (std::isfinite(single))
            check(single, 2);
    }
    EXPECT_EQ(mismatches, 0u) << first;
}
