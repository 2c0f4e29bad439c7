#include "Platform/CoreBluetooth/CBCentralManager.h"
#include "Platform/CoreBluetooth/CBPeripheral.h"
#include "Platform/CoreBluetooth/MeterProtocol.h"
#include "Platform/CoreBluetooth/SimulatedMeters.h"
#include "Tests/Platform/CoreBluetooth/VirtualClock.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace corebluetooth;

namespace
{
// Records every callback as a line of text.
struct Recorder : CBCentralManagerDelegate, CBPeripheralDelegate
{
    std::vector<std::string> events;
    std::vector<std::shared_ptr<CBPeripheral>> discovered;
    std::vector<AdvertisementData> advertisements;
    std::vector<Data> notified;

    void centralManagerDidUpdateState(CBCentralManager& central) override
    {
        events.push_back("state " + std::to_string(central.state()));
    }
    void didDiscoverPeripheral(CBCentralManager&, const std::shared_ptr<CBPeripheral>& p, const AdvertisementData& a, int) override
    {
        events.push_back("discover " + p->name().value_or("<none>"));
        discovered.push_back(p);
        advertisements.push_back(a);
    }
    void didConnectPeripheral(CBCentralManager&, const std::shared_ptr<CBPeripheral>&) override { events.push_back("connected"); }
    void didFailToConnectPeripheral(CBCentralManager&, const std::shared_ptr<CBPeripheral>&, const CBError* e) override
    {
        events.push_back(std::string("failed") + (e != nullptr ? " error" : ""));
    }
    void didDisconnectPeripheral(CBCentralManager&, const std::shared_ptr<CBPeripheral>&, const CBError* e) override
    {
        events.push_back(std::string("disconnected") + (e != nullptr ? " error" : ""));
    }
    void didDiscoverServices(CBPeripheral& p, const CBError* e) override
    {
        std::string line = e != nullptr ? "services error" : "services";
        for (const auto& s : p.services())
            line += " " + s->UUID().UUIDString();
        events.push_back(line);
    }
    void didDiscoverCharacteristicsForService(CBPeripheral&, CBService& s, const CBError* e) override
    {
        std::string line = "characteristics " + s.UUID().UUIDString() + (e != nullptr ? " error" : "");
        for (const auto& c : s.characteristics())
            line += " " + c->UUID().UUIDString() + "/" + std::to_string(c->properties());
        events.push_back(line);
    }
    void didUpdateValueForCharacteristic(CBPeripheral&, CBCharacteristic& c, const CBError*) override
    {
        events.push_back("value " + c.UUID().UUIDString());
        notified.push_back(c.value());
    }
    void didWriteValueForCharacteristic(CBPeripheral&, CBCharacteristic& c, const CBError*) override
    {
        events.push_back("written " + c.UUID().UUIDString());
    }
    void didUpdateNotificationStateForCharacteristic(CBPeripheral&, CBCharacteristic& c, const CBError*) override
    {
        events.push_back(std::string("notify ") + (c.isNotifying() ? "on" : "off"));
    }
    size_t Count(const std::string& event) const { return std::count(events.begin(), events.end(), event); }
};

MetersConfig OneMeter(const char* extra = "")
{
    MetersConfig config;
    std::string error;
    const std::string text = std::string("meter anemometer\nnumber 00000102\nlabel AB-1\nmodel 2\nflags 08\nevery 0.1\nlatency 0.05\n"
                                         "reading 0 velocity 5.25 flow 120.5 temp 25 rh 50 co2 400\n") + extra;
    EXPECT_TRUE(ParseMetersFile(text, config, error)) << error;
    return config;
}

struct CentralFixture : ::testing::Test
{
    VirtualClock clock;
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
    std::shared_ptr<CBCentralManager> central;

    void Start(const MetersConfig& config)
    {
        SimulatedMeters::Install(config);
        central = CBCentralManager::Create(recorder, DispatchQueue::Main());
    }
    ~CentralFixture() override
    {
        central.reset();
        SimulatedMeters::Clear();
    }
    std::shared_ptr<CBPeripheral> ScanOne()
    {
        recorder->discovered.clear();
        recorder->advertisements.clear();
        central->scanForPeripheralsWithServices(nullptr);
        clock.Advance(0.2);
        central->stopScan();
        EXPECT_FALSE(recorder->discovered.empty());
        return recorder->discovered.empty() ? nullptr : recorder->discovered.front();
    }
    std::shared_ptr<CBService> Service(CBPeripheral& p, const char* uuid)
    {
        for (const auto& s : p.services())
            if (s->UUID() == CBUUID::UUIDWithString(uuid))
                return s;
        return nullptr;
    }
    std::shared_ptr<CBCharacteristic> Characteristic(CBService& s, const char* uuid)
    {
        for (const auto& c : s.characteristics())
            if (c->UUID() == CBUUID::UUIDWithString(uuid))
                return c;
        return nullptr;
    }
    // Connected, both services discovered, notifications on.
    std::shared_ptr<CBPeripheral> Ready()
    {
        std::shared_ptr<CBPeripheral> p = ScanOne();
        p->setDelegate(recorder);
        central->connectPeripheral(p);
        clock.Advance(0.1);
        p->discoverServices(nullptr);
        clock.Advance(0.1);
        p->discoverCharacteristics(nullptr, *Service(*p, "FFF0"));
        p->discoverCharacteristics(nullptr, *Service(*p, "180A"));
        clock.Advance(0.1);
        p->setNotifyValue(true, *Characteristic(*Service(*p, "FFF0"), "FFF2"));
        clock.Advance(0.1);
        recorder->events.clear();
        recorder->notified.clear();
        return p;
    }
};
} // namespace

TEST(RunLoopTimers, RunWhenDueInDueThenPostingOrder)
{
    VirtualClock clock;
    std::string order;
    uikit::RunLoop::Main().PostMainQueueAfter(0.5, [&] { order += "b"; });
    uikit::RunLoop::Main().PostMainQueueAfter(0.2, [&] { order += "a"; });
    uikit::RunLoop::Main().PostMainQueueAfter(0.5, [&] { order += "c"; });
    uikit::RunLoop::Main().PostMainQueue([&] { order += "q"; });
    clock.RunPosted();
    EXPECT_EQ(order, "q");
    clock.Advance(0.2);
    EXPECT_EQ(order, "qa");
    clock.Advance(0.3);
    EXPECT_EQ(order, "qabc");
    EXPECT_EQ(uikit::RunLoop::Main().GetTimerCount(), 0u);
    EXPECT_FALSE(uikit::RunLoop::Main().HasPendingWork());
}

TEST_F(CentralFixture, StateAndEveryAdvertisementArriveLaterOnTheMainQueue)
{
    Start(OneMeter());
    EXPECT_TRUE(recorder->events.empty());
    clock.RunPosted();
    ASSERT_EQ(recorder->events, std::vector<std::string>{"state 5"});
    central->scanForPeripheralsWithServices(nullptr);
    EXPECT_EQ(recorder->Count("discover anemometer"), 0u);
    clock.Advance(1.0);
    // Ten per second at 0.1 s, none merged with the one before.
    EXPECT_GE(recorder->Count("discover anemometer"), 10u);
    EXPECT_LE(recorder->Count("discover anemometer"), 11u);
    central->stopScan();
    const size_t seen = recorder->Count("discover anemometer");
    clock.Advance(1.0);
    EXPECT_EQ(recorder->Count("discover anemometer"), seen);
}

TEST_F(CentralFixture, AdvertisementCarriesTheEncodedReading)
{
    Start(OneMeter());
    ScanOne();
    const AdvertisementData& a = recorder->advertisements.front();
    ASSERT_EQ(a.size(), 4u);
    EXPECT_EQ(a[0].first, "kCBAdvDataLocalName");
    EXPECT_EQ(a[1].second.kind, AdvertisementValue::kList);
    EXPECT_EQ(a[2].first, "kCBAdvDataManufacturerData");
    // Number, "AB-1" filled to six, model 2, flags 08, 525, 1205, 250, 500, 400: big-endian.
    const Data expected = {0x00, 0x00, 0x01, 0x02, 'A', 'B', '-', '1', ' ', ' ', 0x02, 0x08, 0x00, 0x00,
                           0x02, 0x0D, 0x00, 0x00, 0x04, 0xB5, 0x00, 0xFA, 0x01, 0xF4, 0x01, 0x90};
    EXPECT_EQ(a[2].second.data, expected);
}

TEST_F(CentralFixture, AdvertisementsFollowSettingsChangedBetweenThem)
{
    Start(OneMeter());
    SimulatedMeter& meter = *SimulatedMeters::Meters().front();
    const Data reading = *meter.ManufacturerDataAt(0.0);
    auto keys = [](const AdvertisementData& a) {
        std::string text;
        for (const auto& entry : a)
            text += entry.first + " ";
        return text;
    };
    struct Step
    {
        std::optional<std::string> name;
        bool manufacturerData;
        std::vector<MeterPacket> packets;
        const char* keys;
        Data data;
    };
    const Step kSteps[] = {
        {"anemometer", true, {}, "kCBAdvDataLocalName kCBAdvDataServiceUUIDs kCBAdvDataManufacturerData kCBAdvDataIsConnectable ",
         reading},
        {"renamed", false, {}, "kCBAdvDataLocalName kCBAdvDataServiceUUIDs kCBAdvDataIsConnectable ", {}},
        {std::nullopt, true, {{0.0, {0x01, 0x02, 0x03}}},
         "kCBAdvDataServiceUUIDs kCBAdvDataManufacturerData kCBAdvDataIsConnectable ", {0x01, 0x02, 0x03}},
        {"anemometer", true, {}, "kCBAdvDataLocalName kCBAdvDataServiceUUIDs kCBAdvDataManufacturerData kCBAdvDataIsConnectable ",
         reading},
    };
    for (const Step& step : kSteps)
    {
        meter.config.name = step.name;
        meter.config.manufacturerData = step.manufacturerData;
        meter.config.packets = step.packets;
        ScanOne();
        ASSERT_FALSE(recorder->advertisements.empty());
        for (const AdvertisementData& a : recorder->advertisements)
        {
            EXPECT_EQ(keys(a), step.keys);
            if (step.name)
            {
                EXPECT_EQ(a.front().second.text, *step.name);
            }
            EXPECT_EQ(a[step.name ? 1 : 0].second.list, std::vector<std::string>{"FFF0"});
            EXPECT_EQ(a.back().second.number, 1);
            if (step.manufacturerData)
            {
                EXPECT_EQ(a[a.size() - 2].second.data, step.data);
            }
        }
    }
}

TEST_F(CentralFixture, ServiceFilterUnnamedSilentAndNoDataMeters)
{
    MetersConfig config;
    std::string error;
    ASSERT_TRUE(ParseMetersFile("meter\nnumber 00000001\nmeter quiet\nsilent 0 0.5\nmeter bare\nno-data\n", config, error)) << error;
    Start(config);
    const std::vector<CBUUID> other{CBUUID::UUIDWithString("180d")};
    central->scanForPeripheralsWithServices(&other);
    clock.Advance(0.3);
    EXPECT_EQ(recorder->discovered.size(), 0u);
    const std::vector<CBUUID> meter{CBUUID::UUIDWithString("fff0")};
    central->scanForPeripheralsWithServices(&meter);
    clock.Advance(0.15);
    EXPECT_GE(recorder->Count("discover <none>"), 1u);
    EXPECT_EQ(recorder->Count("discover quiet"), 0u);
    EXPECT_GE(recorder->Count("discover bare"), 1u);
    for (size_t i = 0; i < recorder->discovered.size(); ++i)
    {
        if (recorder->discovered[i]->name() != std::optional<std::string>("bare"))
            continue;
        for (const auto& entry : recorder->advertisements[i])
            EXPECT_NE(entry.first, "kCBAdvDataManufacturerData");
    }
    clock.Advance(0.5);
    EXPECT_GE(recorder->Count("discover quiet"), 1u);
}

TEST_F(CentralFixture, ConnectDiscoverAndPropertyBits)
{
    Start(OneMeter());
    std::shared_ptr<CBPeripheral> p = ScanOne();
    p->setDelegate(recorder);
    recorder->events.clear();
    central->connectPeripheral(p);
    EXPECT_TRUE(recorder->events.empty());
    clock.Advance(0.1);
    p->discoverServices(nullptr);
    clock.Advance(0.1);
    p->discoverCharacteristics(nullptr, *Service(*p, "FFF0"));
    p->discoverCharacteristics(nullptr, *Service(*p, "180A"));
    clock.Advance(0.1);
    p->readValueForCharacteristic(*Characteristic(*Service(*p, "180A"), "2A23"));
    clock.Advance(0.1);
    const std::vector<std::string> expected = {"connected", "services FFF0 180A", "characteristics FFF0 FFF2/16 FFF1/12",
                                               "characteristics 180A 2A23/2", "value 2A23"};
    EXPECT_EQ(recorder->events, expected);
    EXPECT_EQ(recorder->notified.back().size(), 8u);
}

TEST_F(CentralFixture, ReadCommandAnswersTheBlockThenTheName)
{
    Start(OneMeter());
    std::shared_ptr<CBPeripheral> p = Ready();
    CBCharacteristic& write = *Characteristic(*Service(*p, "FFF0"), "FFF1");
    p->writeValue({meterprotocol::kReadParametersCode}, write, CBCharacteristicWriteWithoutResponse);
    clock.Advance(0.2);
    ASSERT_EQ(recorder->notified.size(), 2u);
    EXPECT_EQ(recorder->notified[0], (Data{0xA1, 0x00, 0x00, 0x00, 0x00, 0x64, 0x00, 0x00, 0x03, 0xF5}));
    EXPECT_EQ(recorder->notified[1], (Data{0xA3, 'A', 'B', '-', '1', ' ', ' '}));
}

TEST_F(CentralFixture, WritesAreStoredAndFedBackIntoAdvertisements)
{
    Start(OneMeter());
    std::shared_ptr<CBPeripheral> p = Ready();
    CBCharacteristic& write = *Characteristic(*Service(*p, "FFF0"), "FFF1");
    p->writeValue({0xB2, 'N', 'E', 'W'}, write, CBCharacteristicWriteWithResponse);
    p->writeValue({0xB1, 0x01, 0x00, 0x00, 0x00, 0x10, 0x00, 0x05, 0x03, 0xE8}, write, CBCharacteristicWriteWithoutResponse);
    clock.Advance(0.2);
    EXPECT_EQ(recorder->Count("written FFF1"), 1u);
    ASSERT_EQ(recorder->notified.size(), 2u);
    EXPECT_EQ(recorder->notified[0], (Data{0xA3, 'N', 'E', 'W', ' ', ' ', ' '}));
    EXPECT_EQ(recorder->notified[1][0], 0xA2);
    const SimulatedMeter& meter = *SimulatedMeters::Meters().front();
    EXPECT_EQ(meter.writes.size(), 2u);
    const Data adv = *meter.ManufacturerDataAt(meter.Now());
    EXPECT_EQ(std::string(adv.begin() + 4, adv.begin() + 10), "NEW   ");
    EXPECT_EQ(adv[11], 0x09);   // the imperial unit sets bit 0
    EXPECT_EQ(*p->name(), "anemometer");   // the GAP name stays
}

TEST_F(CentralFixture, MutedMeterKeepsAdvertisingButDoesNotAnswer)
{
    Start(OneMeter("mute 0 100\n"));
    std::shared_ptr<CBPeripheral> p = Ready();
    p->writeValue({0xA1}, *Characteristic(*Service(*p, "FFF0"), "FFF1"), CBCharacteristicWriteWithoutResponse);
    clock.Advance(0.5);
    EXPECT_TRUE(recorder->notified.empty());
}

TEST_F(CentralFixture, FirstAttemptsFailThenConnect)
{
    Start(OneMeter("connect-failures 2\n"));
    std::shared_ptr<CBPeripheral> p = ScanOne();
    recorder->events.clear();
    for (int i = 0; i < 3; ++i)
    {
        central->connectPeripheral(p);
        clock.Advance(0.1);
    }
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"failed error", "failed error", "connected"}));
}

TEST_F(CentralFixture, DiscoveryErrorsAndMissingCharacteristics)
{
    Start(OneMeter("discovery-error services\n"));
    std::shared_ptr<CBPeripheral> p = ScanOne();
    p->setDelegate(recorder);
    central->connectPeripheral(p);
    clock.Advance(0.1);
    p->discoverServices(nullptr);
    clock.Advance(0.1);
    EXPECT_EQ(recorder->events.back(), "services error");

    recorder->events.clear();
    Start(OneMeter("missing write\nmissing notify\n"));
    p = ScanOne();
    p->setDelegate(recorder);
    central->connectPeripheral(p);
    clock.Advance(0.1);
    p->discoverServices(nullptr);
    clock.Advance(0.1);
    p->discoverCharacteristics(nullptr, *Service(*p, "FFF0"));
    clock.Advance(0.1);
    EXPECT_EQ(recorder->events.back(), "characteristics FFF0");
}

TEST_F(CentralFixture, LinkLossCancelAndPowerChanges)
{
    Start(OneMeter("link-loss 1\n"));
    std::shared_ptr<CBPeripheral> p = ScanOne();
    central->connectPeripheral(p);
    clock.Advance(0.1);
    recorder->events.clear();
    clock.Advance(1.0);
    EXPECT_EQ(recorder->events.back(), "disconnected error");
    EXPECT_FALSE(p->isConnected());

    central->connectPeripheral(p);
    clock.Advance(0.1);
    central->cancelPeripheralConnection(p);
    clock.Advance(0.1);
    EXPECT_EQ(recorder->events.back(), "disconnected");

    central->connectPeripheral(p);
    clock.Advance(0.1);
    recorder->events.clear();
    SimulatedMeters::SetPowerState(CBManagerStatePoweredOff);
    clock.RunPosted();
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"disconnected error", "state 4"}));
    central->scanForPeripheralsWithServices(nullptr);
    clock.Advance(0.5);
    EXPECT_EQ(recorder->Count("discover anemometer"), 0u);
    SimulatedMeters::SetPowerState(CBManagerStatePoweredOn);
    clock.Advance(0.2);
    EXPECT_GE(recorder->Count("discover anemometer"), 1u);
}

TEST_F(CentralFixture, PowerTimelineAndAGoneDelegateGetsNothing)
{
    MetersConfig config = OneMeter();
    config.power = {{0.5, CBManagerStatePoweredOff}, {1.0, CBManagerStatePoweredOn}};
    Start(config);
    clock.Advance(1.0);
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"state 5", "state 4", "state 5"}));
    central->scanForPeripheralsWithServices(nullptr);
    recorder.reset();
    clock.Advance(0.5);   // nothing to call, nothing crashes
}
