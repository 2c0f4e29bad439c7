/*
 * Drives the meter plugin through its C entry points against simulated meters and a virtual clock,
 * and judges it by its log lines, the queued script messages and the bytes that reach a meter. A
 * test first installs a meter description and starts the service, then scans, connects and sends
 * commands, moving the clock on after each step so that the simulated answers can arrive. The
 * facade, the simulated meters and the message queue are shared by the whole process, so the
 * fixture empties them between tests. The last test needs none of this and checks the parser of
 * single command tokens on its own.
 */
#include "Libraries/Plugins/iOS/BleMeterPlugin.h"
#include "Libraries/Plugins/iOS/CommandBytes.h"

#include "Platform/CoreBluetooth/SimulatedMeters.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Runtime/Utilities/SplitAtEvery.h"
#include "Runtime/WebScripting/WebScripting.h"
#include "Tests/Platform/CoreBluetooth/VirtualClock.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <optional>
#include <string>

using namespace corebluetooth;

namespace
{
struct BridgeFixture : ::testing::Test
{
    VirtualClock clock;
    LogCapture log;

    // Meters have to be installed before the service starts. A failed assertion here leaves just
    // this function, not the calling test.
    void Start(const std::string& meters)
    {
        MetersConfig config;
        std::string error;
        ASSERT_TRUE(ParseMetersFile(meters, config, error)) << error;
        SimulatedMeters::Install(config);
        // Messages left from earlier work are delivered first, so a later count of the queue
        // covers just what this start and the test's own steps put there.
        WebScripting::Get().ProcessSendMessages();
        _InitBleService();
        // The power state is reported by posted work, so its first message appears here and not
        // inside _InitBleService.
        clock.RunPosted();
    }
    // The facade goes before the simulated meters it talks to, and whatever is still queued is
    // delivered last so that the next test starts with an empty queue.
    ~BridgeFixture() override
    {
        BleMeterPlugin::sharedManager()->Release();
        SimulatedMeters::Clear();
        WebScripting::Get().ProcessSendMessages();
    }
    // Lines of the log that start with the prefix, without it.
    std::vector<std::string> Lines(const std::string& prefix) const
    {
        std::vector<std::string> found;
        // The final character of a matching line, its line break, is cut off as well: "MAC: 11\n"
        // has 8 characters, less 5 for the prefix and 1 for the break leaves "11".
        for (const LogCapture::Line& line : log.Lines())
            if (line.text.compare(0, prefix.size(), prefix) == 0)
                found.push_back(line.text.substr(prefix.size(), line.text.size() - prefix.size() - 1));
        return found;
    }
    // Returns a copy for the first meter only; a test that wants to empty the record has to go to
    // the meter itself.
    std::vector<Data> Writes() const { return SimulatedMeters::Meters()[0]->writes; }
    // Brings the meter of kMeter to a connected state: 0.2 s for the scan to find it, then 0.5 s
    // for the link to come up. The log is cleared last, so tests see just the lines of their own
    // commands. Start must have run before.
    void Ready()
    {
        _onVorlaStartScan();
        clock.Advance(0.2);
        _onChooseToConnect("0000D431");
        clock.Advance(0.5);
        log.Clear();
    }
};

const char* const kMeter = "meter anemometer\nnumber 0000D431\nlabel AN-200\nmodel 2\n"
                           "reading 0 velocity 5.25 flow 120.5 temp 25 rh 50 co2 0\n";
} // namespace

TEST_F(BridgeFixture, ScanReportTextKeepsTheNameAndCountsItsTokens)
{
    Start("meter a-b|c,d<e>\nnumber 0000D431\nlabel AN-200\nmodel 2\nreading 0 temp 25 rh 50\n");
    EXPECT_EQ(Lines("LibVorla InitBleMeter  !!!").size(), 1u);
    _onVorlaStartScan();
    EXPECT_EQ(Lines("LibVorla StartScan  !!!").size(), 1u);
    clock.Advance(0.1);
    const std::vector<std::string> raw = Lines("on iOS Raw Data: ");
    ASSERT_EQ(raw.size(), 1u);
    EXPECT_EQ(raw[0], "0000D431-a-b|c,d<e>|02,01,06,1B,FF,00,00,D4,31,41,4E,2D,32,30,30,02,00,00,00,00,00,00,00,00,00,00,FA,01,F4,00,00");
    // The name itself holds '|' and ',', so the tokens can be found only after the last '|'.
    // Splitting the whole line would count the comma in the name too.
    const std::string tokens = raw[0].substr(raw[0].rfind('|') + 1);
    EXPECT_EQ(SplitAtEvery(tokens, ',').size(), 31u);
    EXPECT_EQ(WebScripting::Get().GetQueuedMessageCount(), 2);   // power state, scan report
}

TEST_F(BridgeFixture, ReportsWithoutFourBytesSendNothing)
{
    Start("meter bare\nnumber 00000001\nno-data\nmeter short\npacket 0 01 02 03\n");
    _onVorlaStartScan();
    // Takes the power state message out of the queue before the clock moves, so that the zero
    // below speaks for the scan alone. The second meter's packet has three bytes, one short of the
    // four a report needs.
    WebScripting::Get().ProcessSendMessages();
    clock.Advance(0.5);
    EXPECT_TRUE(Lines("on iOS Raw Data: ").empty());
    EXPECT_EQ(WebScripting::Get().GetQueuedMessageCount(), 0);
}

TEST_F(BridgeFixture, ConnectionStatesAndAnswers)
{
    Start(kMeter);
    _onVorlaStartScan();
    clock.Advance(0.2);
    log.Clear();
    _onChooseToConnect("0000D431");
    EXPECT_EQ(Lines("LibVorla ConnectBleDevice: "), std::vector<std::string>{"0000D431"});
    clock.Advance(0.5);
    // Comparing the whole list also fixes the order and the repeated 4, so an extra or a lost
    // state report fails here.
    EXPECT_EQ(Lines("on iOS Connect State:"), (std::vector<std::string>{"000|2", "000|4", "000|4"}));
    EXPECT_NE(BleMeterPlugin::sharedManager()->GetThePeri(), nullptr);
    EXPECT_EQ(Lines("MAC: "), std::vector<std::string>{"11,22,33,FE,FF,44,55,66"});
    // One command brings two separate answers, and they are logged only after the clock has moved
    // on.
    _doSendData("0000D431,A1");
    clock.Advance(0.2);
    EXPECT_EQ(Lines("on iOS Do Send Data: "), std::vector<std::string>{"A1"});
    EXPECT_EQ(Lines("on iOS OnWriteDataOk: "),
              (std::vector<std::string>{"A1,00,00,00,00,64,00,00,03,F5", "A3,41,4E,2D,32,30,30"}));
    _DisConnect("0000D431");
    clock.Advance(0.2);
    EXPECT_EQ(Lines("on iOS Connect State:").back(), "000|0");
    EXPECT_EQ(BleMeterPlugin::sharedManager()->GetThePeri(), nullptr);
}

TEST_F(BridgeFixture, CommandTextToBytes)
{
    Start(kMeter);
    Ready();
    struct Case
    {
        const char* command;
        std::vector<Data> writes;
    };
    // A token must be exactly two upper-case hex digits, and one bad token drops the whole
    // command: "0000D431,7E," writes nothing although its 7E is good. An unknown number, a number
    // without tokens and an empty text write nothing either.
    const Case cases[] = {
        {"0000D431,7E", {{0x7E}}},
        {"0000D431,00,FF", {{0x00, 0xFF}}},
        {"0000D431", {}},
        {"0000D431, 7E", {}},
        {"0000D431,7e", {}},
        {"0000D431,7E,", {}},
        {"0000D431,,7E", {}},
        {"0000D431,7", {}},
        {"0000D431,7EF", {}},
        {"FFFFFFFF,7E", {}},
        {"", {}},
    };
    for (const Case& c : cases)
    {
        // Cleared before each case so that a row sees its own writes alone. The clock is not moved
        // afterwards, so the write has to be recorded within the call.
        SimulatedMeters::Meters()[0]->writes.clear();
        _doSendData(c.command);
        EXPECT_EQ(Writes(), c.writes) << c.command;
    }
    log.Clear();
    _doSendData("0000D431,00,FF");
    EXPECT_EQ(Lines("LibVorla DoSendData info: "), (std::vector<std::string>{"00|2", "FF|2"}));
    EXPECT_EQ(Lines("on iOS Do Send Data: "), std::vector<std::string>{"00,FF"});
    // Each byte is also logged on a line of its own. The prefix is then the whole line, which
    // leaves one empty string.
    EXPECT_EQ(Lines("00"), std::vector<std::string>{""});
    EXPECT_EQ(Lines("FF"), std::vector<std::string>{""});
}

TEST_F(BridgeFixture, PowerStateTexts)
{
    Start(kMeter);
    EXPECT_EQ(Lines("on iOS message: "), std::vector<std::string>{"Yes"});
    // Six changes add just five messages to the first "Yes": one of the five states that are not
    // powered on reports nothing. Running the posted work after each change keeps the reports
    // apart.
    for (CBManagerState state : {CBManagerStatePoweredOff, CBManagerStateResetting, CBManagerStateUnsupported,
                                 CBManagerStateUnauthorized, CBManagerStateUnknown, CBManagerStatePoweredOn})
    {
        SimulatedMeters::SetPowerState(state);
        clock.RunPosted();
    }
    EXPECT_EQ(Lines("on iOS message: "), (std::vector<std::string>{"Yes", "No", "No", "No", "No", "Yes"}));
}

TEST_F(BridgeFixture, ReinitialisingReleasesTheOldFacadeAndCentral)
{
    Start(kMeter);
    // A second start without a release in between. If the old facade or central were still
    // listening, the observer count, the scan report and the power message below would each come
    // out as two.
    _InitBleService();
    clock.RunPosted();
    EXPECT_EQ(foundation::NotificationCenter::Default().ObserverCountForName("MSG_NEWDEVICENotification"), 1u);
    log.Clear();
    _onVorlaStartScan();
    clock.Advance(0.1);
    EXPECT_EQ(Lines("on iOS Raw Data: ").size(), 1u);
    SimulatedMeters::SetPowerState(CBManagerStatePoweredOff);
    clock.RunPosted();
    EXPECT_EQ(Lines("on iOS message: ").size(), 1u);
}

TEST_F(BridgeFixture, EntryPointsWithoutAFacadeDoNothing)
{
    MetersConfig config;
    SimulatedMeters::Install(config);
    // Start is not used here, so no service is set up. The fixture's destructor releases once
    // more, so a repeated release has to be harmless.
    BleMeterPlugin::sharedManager()->Release();
    _onVorlaStartScan();
    _onVorlaStopScan();
    _onChooseToConnect("0000D431");
    _DisConnect("0000D431");
    _doSendData("0000D431,A1");
    EXPECT_TRUE(Lines("LibVorla ConnectBleDevice: ").empty());
    EXPECT_TRUE(Lines("on iOS Do Send Data: ").empty());
}

TEST_F(BridgeFixture, AnEmptyNotificationSendsNoAnswer)
{
    Start(kMeter);
    // The start's own power message is delivered first; otherwise the queue could not be empty at
    // the end.
    WebScripting::Get().ProcessSendMessages();
    const DevData empty(nullptr, nullptr, {});
    BleMeterPlugin::sharedManager()->onRecieviceData(empty);
    EXPECT_TRUE(Lines("on iOS OnWriteDataOk: ").empty());
    EXPECT_EQ(WebScripting::Get().GetQueuedMessageCount(), 0);
}

TEST_F(BridgeFixture, StartingAScanForgetsEveryDeviceAndItsLink)
{
    Start(kMeter);
    Ready();
    _doSendData("0000D431,A1");
    EXPECT_EQ(Writes().size(), 1u);
    // Stop, then start: the table is emptied, so the ready meter is unknown
    // until it advertises again, and commands to it go nowhere.
    _onVorlaStartScan();
    // Checked before the clock moves, while the meter has had no chance to advertise again.
    EXPECT_EQ(BleMeterPlugin::sharedManager()->GetWrapper()->getBTDeviceByIndex("0000D431"), nullptr);
    _doSendData("0000D431,A1");
    EXPECT_EQ(Writes().size(), 1u);
    clock.Advance(0.2);
    ASSERT_NE(BleMeterPlugin::sharedManager()->GetWrapper()->getBTDeviceByIndex("0000D431"), nullptr);
    // The entry found again starts in state 0, so the earlier link is not carried over to it.
    EXPECT_EQ(BleMeterPlugin::sharedManager()->GetWrapper()->getBTDeviceByIndex("0000D431")->mState, 0);
}

// Every text of up to two bytes (and some longer) against the table printf's
// upper-case hex writes: exactly its 256 tokens are bytes, each its own value.
TEST(CommandTokenByte, ExactlyTheTwoDigitUpperCaseHexTokens)
{
    std::map<std::string, uint8_t> table;
    for (int b = 0; b < 256; ++b)
    {
        char text[3];
        std::snprintf(text, sizeof(text), "%02X", b);
        table[text] = uint8_t(b);
    }
    EXPECT_EQ(CommandTokenByte(std::string_view()), std::nullopt);
    for (int first = 0; first < 256; ++first)
    {
        // Built with a length, so a zero byte counts as a character and is tried in both places
        // like the others.
        const std::string one(1, char(first));
        EXPECT_EQ(CommandTokenByte(one), std::nullopt) << first;
        for (int second = 0; second < 256; ++second)
        {
            const std::string two = one + char(second);
            const auto found = table.find(two);
            const std::optional<uint8_t> expected = found != table.end() ? std::optional<uint8_t>(found->second) : std::nullopt;
            ASSERT_EQ(CommandTokenByte(two), expected) << first << " " << second;
        }
    }
    // Some of these begin or end with a valid token, so a parser that looked at two characters
    // without checking the length would be caught.
    for (const char* longer : {"7E0", "007E", "FFF", " 7E", "7E "})
        EXPECT_EQ(CommandTokenByte(longer), std::nullopt) << longer;
}
