/*
 * Feeds meters-file text to ParseMetersFile and checks what comes back: a filled MetersConfig for
 * good text, or false and an exact message for bad text. A meter line opens a new MeterConfig and
 * the records after it fill that one until the next meter line, while power lines go to a list of
 * their own. The text is passed as a string, so only the LoadMetersFile check goes to the file
 * system, with a path that cannot be read.
 */
#include "Platform/CoreBluetooth/SimulatedMeters.h"

#include <gtest/gtest.h>

using namespace corebluetooth;

TEST(MetersFile, ReadsEveryRecordAndKeepsNamesByteForByte)
{
    // The indent is optional: the refusal cases further down give the same records without it and
    // still get as far as having their values judged.
    const char* text =
        "# two meters and edge cases\n"
        "power 0 5\n"
        "power 12.5 4\n"
        "meter anemometer\n"
        "  number 0A0B0C0D\n"
        "  label AN,1<|\n"
        "  model 3\n"
        "  flags 0F\n"
        "  every 0.25\n"
        "  latency 0.05\n"
        "  rssi -70\n"
        "  reading 0 velocity 5.25 flow 120.5 temp 25 rh 50 co2 400\n"
        "  packet 3 01 02 03\n"
        "  silent 5 8\n"
        "  mute 1 2\n"
        "  connect-failures 2\n"
        "  discovery-error characteristics\n"
        "  missing notify\n"
        "  write-with-response\n"
        "  system-id 01 02 03\n"
        "  link-loss 9\n"
        "  parameters 01 00 00 01 00 FF FB 03 F5\n"
        "meter anemometer \n"
        "  no-data\n"
        "meter a-b|c,d<e>\n"
        "meter\n";
    MetersConfig config;
    std::string error;
    ASSERT_TRUE(ParseMetersFile(text, config, error)) << error;
    ASSERT_EQ(config.meters.size(), 4u);
    ASSERT_EQ(config.power.size(), 2u);
    // The number in the file is the CBManagerState value itself, so 4 reads as powered off.
    EXPECT_EQ(config.power[1].state, CBManagerStatePoweredOff);
    EXPECT_DOUBLE_EQ(config.power[1].at, 12.5);

    const MeterConfig& m = config.meters[0];
    EXPECT_EQ(m.name, std::optional<std::string>("anemometer"));
    EXPECT_EQ(m.number, 0x0A0B0C0Du);
    // Six bytes is the longest label allowed; the seven of SEVENCH are refused below. Comma, angle
    // bracket and bar need no escaping.
    EXPECT_EQ(m.label, "AN,1<|");
    EXPECT_EQ(m.model, 3);
    EXPECT_EQ(m.flags, 0x0F);
    EXPECT_DOUBLE_EQ(m.interval, 0.25);
    EXPECT_DOUBLE_EQ(m.latency, 0.05);
    EXPECT_EQ(m.rssi, -70);
    ASSERT_EQ(m.readings.size(), 1u);
    EXPECT_DOUBLE_EQ(m.readings[0].flow, 120.5);
    EXPECT_EQ(m.readings[0].co2, 400);
    ASSERT_EQ(m.packets.size(), 1u);
    EXPECT_EQ(m.packets[0].bytes, (Data{1, 2, 3}));
    ASSERT_EQ(m.silent.size(), 1u);
    // The span is half open: 5 is inside, 8 already outside.
    EXPECT_TRUE(m.silent[0].Contains(5.0));
    EXPECT_FALSE(m.silent[0].Contains(8.0));
    EXPECT_EQ(m.connectFailures, 2);
    EXPECT_EQ(m.discoveryError, MeterConfig::kCharacteristicsError);
    EXPECT_TRUE(m.missingNotify);
    // "missing notify" must not touch the flag for the write side.
    EXPECT_FALSE(m.missingWrite);
    EXPECT_FALSE(m.writeWithoutResponse);
    EXPECT_EQ(m.systemId, (Data{1, 2, 3}));
    EXPECT_EQ(m.linkLosses, std::vector<double>{9.0});
    EXPECT_EQ(m.parameters, (Data{0x01, 0x00, 0x00, 0x01, 0x00, 0xFF, 0xFB, 0x03, 0xF5}));

    // The space at the end of the line belongs to the name, so trimming lines in the parser would
    // break this.
    EXPECT_EQ(config.meters[1].name, std::optional<std::string>("anemometer "));
    EXPECT_FALSE(config.meters[1].manufacturerData);
    EXPECT_EQ(config.meters[2].name, std::optional<std::string>("a-b|c,d<e>"));
    // A bare "meter" gives no name at all, which is not the same as an empty one.
    EXPECT_FALSE(config.meters[3].name.has_value());
}

TEST(MetersFile, RefusesBadLinesWithTheirNumberAndReason)
{
    struct Case
    {
        const char* text;
        const char* error;
    };
    // The fault is on the last line of each text, so the expected number is 1 without a meter line
    // and 2 after one. Messages are compared whole. Values sit just past a limit (256 for a model)
    // or parse as numbers yet are refused (nan, a time of 1e300).
    const Case cases[] = {
        {"number 00000001\n", "line 1: 'number' before the first meter"},
        {"meter x\nnumber 123\n", "line 2: number wants 8 hex digits"},
        {"meter x\nlabel SEVENCH\n", "line 2: a label has at most 6 bytes"},
        {"meter x\nmodel 256\n", "line 2: model wants 0 to 255"},
        {"meter x\nflags G0\n", "line 2: flags wants 2 hex digits"},
        {"meter x\nevery 0\n", "line 2: every wants seconds"},
        {"meter x\nlatency -1\n", "line 2: latency wants seconds"},
        {"meter x\nreading 1 velocity\n", "line 2: reading wants a time and name-value pairs"},
        {"meter x\nreading 1 speed 3\n", "line 2: unknown quantity speed"},
        {"meter x\nreading 1 temp nan\n", "line 2: bad value for temp"},
        {"meter x\npacket 1 0G\n", "line 2: packet wants a time and at most 64 hex bytes"},
        {"meter x\nsilent 5 2\n", "line 2: silent wants a start and an end time"},
        {"meter x\nparameters 01 02\n", "line 2: parameters wants 9 hex bytes"},
        {"meter x\nmissing both\n", "line 2: missing wants notify or write"},
        {"power 1 6\n", "line 1: power wants a time and a state 0 to 5"},
        {"meter x\nfly away\n", "line 2: unknown record 'fly'"},
        {"meter x\nreading 1e300 temp 1\n", "line 2: reading wants a time and name-value pairs"},
    };
    for (const Case& c : cases)
    {
        // Fresh for each case, so a message left by the one before cannot pass.
        MetersConfig config;
        std::string error;
        EXPECT_FALSE(ParseMetersFile(c.text, config, error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
}

TEST(MetersFile, LongPacketsAndMissingFilesAreRefused)
{
    // 65 bytes, one over the limit of 64, on a last line without a newline.
    std::string packet = "meter x\npacket 0";
    for (int i = 0; i < 65; ++i)
        packet += " 00";
    MetersConfig config;
    std::string error;
    EXPECT_FALSE(ParseMetersFile(packet, config, error));
    EXPECT_FALSE(LoadMetersFile("/nonexistent/meters.txt", config, error));
    EXPECT_NE(error.find("cannot read the meters file /nonexistent/meters.txt"), std::string::npos) << error;
}
