#include "Scripts/BleMeter/ParseMethod.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <vector>

using namespace BleMeter;

namespace
{
struct Fields
{
    uint32_t number = 54321;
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
    std::string text = "02,01,06,1B,FF";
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
    EXPECT_EQ(ParseData(Packet(f), line), ParseResult::kOk);
    return line;
}

size_t FieldCount(const std::string& line)
{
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
    EXPECT_EQ(Line(Fields()), "54321,AN-200,2,LIVE,CUR,C,5.25,120.5,25.0,50.0,400,17.85,13.86,CMH");
    Fields f;
    f.flags = 0x0F;
    f.temperature = 770;   // 77.0 F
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
        fields.push_back(line.substr(start));
        EXPECT_EQ(fields[6], c.velocityField);
        EXPECT_EQ(fields[8], c.temperatureField);
        if (c.temperature >= 0x7F9C)
        {
            EXPECT_EQ(fields[11], "#---");
            EXPECT_EQ(fields[12], "#---");
        }
    }
    Fields bad;
    bad.humidity = 0x7F9C;
    bad.co2 = 0x8000;
    EXPECT_EQ(Line(bad), "54321,AN-200,2,LIVE,CUR,C,5.25,120.5,25.0,#99,#-1,#---,#---,CMH");
}

TEST(ReadingLine, ACommaInTheNameBytesIsWrittenAsQuestionMark)
{
    Fields f;
    f.label = "A,B<i>";
    const std::string line = Line(f);
    EXPECT_EQ(FieldCount(line), 14u);
    EXPECT_EQ(line.substr(0, 13), "54321,A?B<i>,");
}

TEST(ReadingLine, ShortAndMalformedPacketsMakeNoLine)
{
    const std::string full = Packet(Fields());
    std::string line = "unchanged";
    // 30 tokens and 16 tokens: the walk runs out.
    EXPECT_EQ(ParseData(full.substr(0, full.rfind(',')), line), ParseResult::kIndexError);
    EXPECT_TRUE(line.empty());
    EXPECT_EQ(ParseData("02,01,06,1B,FF,00,00,00,01,41,42,43,44,45,46,02", line), ParseResult::kIndexError);
    std::string broken = full;
    broken.replace(broken.size() - 2, 2, "ZZ");
    EXPECT_EQ(ParseData(broken, line), ParseResult::kFormatError);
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
            at = std::min(packet.find(',', start), packet.size());
            all.push_back(packet.substr(start, at - start));
        }
        return all;
    }();
    ASSERT_EQ(tokens.size(), 31u);
    const char* refused[] = {"F", "0FA", "fa0", "0000000F", "7FFFFF9C", "fa", "0a", " 7E", "7E ", "", "+1", "0x"};
    for (const char* token : refused)
        for (size_t position = 5; position < tokens.size(); ++position)
        {
            std::vector<std::string> changed = tokens;
            changed[position] = token;
            std::string packet = changed[0];
            for (size_t i = 1; i < changed.size(); ++i)
                packet += "," + changed[i];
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
        changed[15] = text;
        std::string packet = changed[0];
        for (size_t i = 1; i < changed.size(); ++i)
            packet += "," + changed[i];
        std::string line;
        ASSERT_EQ(ParseData(packet, line), ParseResult::kOk) << text;
        const size_t second = line.find(',', line.find(',') + 1);
        EXPECT_EQ(line.substr(second + 1, line.find(',', second + 1) - second - 1), std::to_string(k)) << text;
    }
}

TEST(ReadingLine, DecimalPointWhateverTheLocale)
{
    const char* german = std::setlocale(LC_ALL, "de_DE.UTF-8");
    if (german == nullptr)
        german = std::setlocale(LC_ALL, "de_DE");
    const std::string line = Line(Fields());
    std::setlocale(LC_ALL, "C");
    EXPECT_EQ(line, "54321,AN-200,2,LIVE,CUR,C,5.25,120.5,25.0,50.0,400,17.85,13.86,CMH");
}
