/*
 * Drives the Bluetooth facade against simulated meters on a virtual clock, so that no test waits
 * in real time. Each test describes its meters as text, lets Start install them and begin a scan,
 * then moves the clock and checks the device entry and what the delegate recorded. The entry holds
 * the detailed link state, the delegate's record the states as passed on, and several tests
 * compare the two.
 */
#include "BleLibrary/BleWrapper/BleWrapper.h"

#include "Platform/CoreBluetooth/SimulatedMeters.h"
#include "Tests/Platform/CoreBluetooth/VirtualClock.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdio>

using namespace corebluetooth;

namespace
{
// Records what the facade tells its delegate.
struct Delegate : BleWrapperDelegate
{
    std::vector<std::string> events;
    // Kept apart from events because scan reports arrive as the clock runs; mixed in, they would
    // spoil the comparisons of the whole event list.
    std::vector<int32_t> reportLengths;
    void onRecieviceData(const DevData& d) override { events.push_back("data " + std::to_string(d.mLenght)); }
    void onWriteDataOk(const DevData& d) override { events.push_back("written " + std::to_string(d.mLenght)); }
    void onFoundNewBleDev(const ScanInfo& r) override { reportLengths.push_back(r.mLenght); }
    void onBTConnectState(const PeripheralRef&, int32_t state) override { events.push_back("state " + std::to_string(state)); }
    void onBTMacInfo(const DevData& d) override { events.push_back("mac " + std::to_string(d.mLenght)); }
};

struct BleBaseFixture : ::testing::Test
{
    // Clock and log are declared before the wrapper, so they are constructed before it and
    // destroyed after it.
    VirtualClock clock;
    LogCapture log;
    std::shared_ptr<Delegate> delegate = std::make_shared<Delegate>();
    std::unique_ptr<BleWrapper> wrapper;

    // The meters are installed before the wrapper is made, and work already posted runs before the
    // scan starts. The final 0.2 seconds let the first reports arrive, so entries can be looked up
    // on return.
    void Start(const std::string& meters)
    {
        MetersConfig config;
        std::string error;
        ASSERT_TRUE(ParseMetersFile(meters, config, error)) << error;
        SimulatedMeters::Install(config);
        wrapper = std::make_unique<BleWrapper>();
        wrapper->setDelegate(delegate);
        clock.RunPosted();
        wrapper->StartScan();
        clock.Advance(0.2);
    }
    ~BleBaseFixture() override
    {
        // The wrapper goes first, while the meters it was using are still installed.
        wrapper.reset();
        SimulatedMeters::Clear();
    }
    BTInfo* Entry(const char* key) { return wrapper->getBTDeviceByIndex(key); }
    void ConnectAndSettle(const char* key)
    {
        EXPECT_TRUE(wrapper->connectBleDevice(key));
        clock.Advance(0.5);
    }
};

// Ends with a newline so that tests can append lines, which then apply to this same meter.
const char* const kMeter = "meter anemometer\nnumber 0000D431\nlatency 0.02\n";
} // namespace

TEST_F(BleBaseFixture, KeepsNamedPeripheralsKeyedByTheirFirstFourBytes)
{
    // Only the first of the four meters has both a name and four bytes of data, hence a count of
    // 1.
    Start(std::string(kMeter) + "meter\nnumber 00000001\nmeter bare\nno-data\nmeter short\npacket 0 01 02 03\n");
    EXPECT_EQ(wrapper->GetBleBase().GetDeviceCount(), 1u);
    BTInfo* entry = Entry("0000D431");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->mName, "anemometer");
    EXPECT_EQ(entry->mBufLen, 26);
    EXPECT_EQ(entry->mState, 0);
    EXPECT_EQ(entry->mParam, "");
    // Unnamed: never reported. No data, and fewer than four bytes: reported, no entry.
    EXPECT_NE(std::find(delegate->reportLengths.begin(), delegate->reportLengths.end(), 0), delegate->reportLengths.end());
    EXPECT_NE(std::find(delegate->reportLengths.begin(), delegate->reportLengths.end(), 3), delegate->reportLengths.end());
    // Three of the four meters are reported, so complete rounds leave a multiple of three.
    EXPECT_EQ(delegate->reportLengths.size() % 3, 0u);
    EXPECT_TRUE(log.Contains("BleBase V 1.1\n"));
    EXPECT_TRUE(log.Contains("BleWrapper V 1.1\n"));
}

TEST_F(BleBaseFixture, LaterReportsRefreshOnlyAtTheSameLength)
{
    Start("meter anemometer\nnumber 0000D431\npacket 0 00 00 D4 31 01\npacket 0.5 00 00 D4 31 02 03\npacket 1 00 00 D4 31 09\n");
    BTInfo* entry = Entry("0000D431");
    ASSERT_NE(entry, nullptr);
    // The clock now stands at 0.7, past the second packet. That one has six bytes against the
    // stored five, so the entry keeps its old data; the third, at 1 second, has five again and is
    // taken.
    clock.Advance(0.5);
    EXPECT_EQ(entry->mScanBuf, (Data{0x00, 0x00, 0xD4, 0x31, 0x01}));
    clock.Advance(0.5);
    EXPECT_EQ(entry->mScanBuf, (Data{0x00, 0x00, 0xD4, 0x31, 0x09}));
}

TEST_F(BleBaseFixture, StartingARunningScanKeepsTheTable)
{
    Start(kMeter);
    ASSERT_NE(Entry("0000D431"), nullptr);
    // Starting while a scan runs leaves the entry in place. Only the stop and start below empties
    // the table, and the entry is still missing at the check because the clock has not moved to
    // bring a new report.
    wrapper->GetBleBase().StartScan(nullptr);
    EXPECT_NE(Entry("0000D431"), nullptr);
    wrapper->StopScan();
    wrapper->StartScan();
    EXPECT_EQ(Entry("0000D431"), nullptr);
}

TEST_F(BleBaseFixture, ConnectingWalksTheStatesAndTheDelegateHearsThemReduced)
{
    Start(kMeter);
    ConnectAndSettle("0000D431");
    BTInfo* entry = Entry("0000D431");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->mState, 7);
    EXPECT_EQ(entry->mParam, "DeviceOK");
    EXPECT_EQ(entry->mTxAck, 1);
    EXPECT_NE(entry->mChaRx, nullptr);
    EXPECT_NE(entry->mChaTx, nullptr);
    EXPECT_EQ(entry->mBleMac.size(), 8u);
    const std::vector<std::string> expected = {"state 1", "state 2", "state 7", "mac 8"};
    EXPECT_EQ(delegate->events, expected);
    // A device that is ready cannot be connected again, and goes on request.
    EXPECT_FALSE(wrapper->connectBleDevice("0000D431"));
    EXPECT_TRUE(wrapper->disconnectBleDevice("0000D431"));
    clock.Advance(0.1);
    // The same entry pointer is read after the link has gone: disconnecting changes the state but
    // does not remove the entry.
    EXPECT_EQ(entry->mState, 4);
    EXPECT_EQ(delegate->events.back(), "state 4");
}

TEST_F(BleBaseFixture, WritesGoOutOnlyWhenReady)
{
    // The longer latency stretches the connection, so that 0.25 seconds in the device is linked
    // (state 2) but not yet ready (state 7). In that gap both sending and disconnecting are
    // refused.
    Start(std::string(kMeter) + "latency 0.2\n");
    const uint8_t bytes[] = {0xA1};
    EXPECT_FALSE(wrapper->sendDataToBleById("0000D431", bytes, 1));
    EXPECT_TRUE(wrapper->connectBleDevice("0000D431"));
    clock.Advance(0.25);
    ASSERT_EQ(Entry("0000D431")->mState, 2);
    EXPECT_FALSE(wrapper->sendDataToBleById("0000D431", bytes, 1));
    EXPECT_FALSE(wrapper->disconnectBleDevice("0000D431"));
    clock.Advance(1.0);
    ASSERT_EQ(Entry("0000D431")->mState, 7);
    EXPECT_FALSE(wrapper->sendDataToBleById("0000D431", bytes, 0));
    EXPECT_FALSE(wrapper->sendDataToBleById("0000D431", nullptr, 1));
    EXPECT_FALSE(wrapper->sendDataToBleById("FFFFFFFF", bytes, 1));
    EXPECT_TRUE(wrapper->sendDataToBleById("0000D431", bytes, 1));
    // Exactly one write reached the meter, so none of the refused sends above went out.
    ASSERT_EQ(SimulatedMeters::Meters()[0]->writes.size(), 1u);
    clock.Advance(1.0);
    // The read is answered by the block and the name, both on the notify characteristic.
    EXPECT_EQ(std::count(delegate->events.begin(), delegate->events.end(), "data 10"), 1);
    EXPECT_EQ(std::count(delegate->events.begin(), delegate->events.end(), "data 7"), 1);
    // Without response: no confirmation.
    EXPECT_EQ(std::count(delegate->events.begin(), delegate->events.end(), "written 1"), 0);
}

TEST_F(BleBaseFixture, WriteRolesFromThePropertyBits)
{
    Start(std::string(kMeter) + "write-with-response\n");
    ConnectAndSettle("0000D431");
    // 0 means the write is confirmed, so the delegate hears "written 1" for one byte; the default
    // meter gives 1 and no confirmation.
    EXPECT_EQ(Entry("0000D431")->mTxAck, 0);
    const uint8_t bytes[] = {0xA1};
    EXPECT_TRUE(wrapper->sendDataToBleById("0000D431", bytes, 1));
    clock.Advance(0.5);
    EXPECT_EQ(std::count(delegate->events.begin(), delegate->events.end(), "written 1"), 1);
}

TEST_F(BleBaseFixture, OtherNamesGetNoLinkStates)
{
    // The trailing space alone makes the first name a different one, so its entry stays at state 0
    // although connecting succeeds. The second name does get its states and reaches 7.
    Start("meter anemometer \nnumber 00000001\nmeter Dale Gauge\nnumber 00000002\n");
    EXPECT_TRUE(wrapper->connectBleDevice("00000001"));
    clock.Advance(0.5);
    EXPECT_EQ(Entry("00000001")->mState, 0);
    // The link itself works; only its states are never posted.
    EXPECT_EQ(delegate->events, std::vector<std::string>{"mac 8"});
    ConnectAndSettle("00000002");
    EXPECT_EQ(Entry("00000002")->mState, 7);
}

TEST_F(BleBaseFixture, FailuresMoveToTheirStatesAndDisconnect)
{
    struct Case
    {
        const char* extra;
        int state;
        std::vector<std::string> events;
    };
    // The first case shows the two views differ: the entry ends in state 3 while the delegate is
    // told 4. A system id of three bytes still leaves the device ready, but no mac event follows.
    const Case cases[] = {
        {"connect-failures 1\n", 3, {"state 1", "state 4"}},
        {"discovery-error services\n", 4, {"state 1", "state 2", "state 4"}},
        {"discovery-error characteristics\n", 4, {"state 1", "state 2", "state 4"}},
        {"missing write\n", 7, {"state 1", "state 2", "state 7", "mac 8"}},
        {"system-id 01 02 03\n", 7, {"state 1", "state 2", "state 7"}},
    };
    for (const Case& c : cases)
    {
        // One delegate serves all the cases and its whole list is compared, so it is emptied each
        // time. The old wrapper is dropped before Start installs the next meters.
        delegate->events.clear();
        wrapper.reset();
        Start(std::string(kMeter) + c.extra);
        ConnectAndSettle("0000D431");
        BTInfo* entry = Entry("0000D431");
        ASSERT_NE(entry, nullptr) << c.extra;
        EXPECT_EQ(entry->mState, c.state) << c.extra;
        EXPECT_EQ(delegate->events, c.events) << c.extra;
    }
    // Ready without a write characteristic: every send is refused.
    const uint8_t bytes[] = {0xA1};
    wrapper.reset();
    Start(std::string(kMeter) + "missing write\n");
    ConnectAndSettle("0000D431");
    EXPECT_FALSE(wrapper->sendDataToBleById("0000D431", bytes, 1));
}

TEST_F(BleBaseFixture, ADelegateThatIsGoneGetsNothing)
{
    Start(kMeter);
    // Drops the fixture's own reference; connecting must still run through to ready with nobody
    // listening.
    delegate.reset();
    EXPECT_TRUE(wrapper->connectBleDevice("0000D431"));
    clock.Advance(0.5);
    EXPECT_EQ(Entry("0000D431")->mState, 7);
}

TEST(BleDeviceKey, TheFirstFourBytesAsUpperCaseHexLikePrintf)
{
    // The fifth byte varies to show that it has no part in the key, and small values check the
    // leading zeros: FF FE 0A A0 01 gives FFFE0AA0.
    const uint8_t kBytes[][5] = {{0x00, 0x00, 0x00, 0x00, 0xFF}, {0x00, 0x00, 0xD4, 0x31, 0x00}, {0xFF, 0xFE, 0x0A, 0xA0, 0x01},
                                 {0x12, 0x34, 0x56, 0x78, 0x9A}, {0x9B, 0xCD, 0xEF, 0x01, 0x23}};
    for (const auto& bytes : kBytes)
    {
        // Eight hex digits and the terminating null.
        char expected[9];
        std::snprintf(expected, sizeof(expected), "%02X%02X%02X%02X", bytes[0], bytes[1], bytes[2], bytes[3]);
        EXPECT_EQ(BleDeviceKey(bytes), expected);
    }
}
