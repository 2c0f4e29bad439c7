#pragma once
// The meters behind the central: each advertises its manufacturer data over
// a timeline (timed packets, or readings the meter encodes), offers the
// meter service FFF0 (write FFF1, notify FFF2) and device information 180A
// (System ID 2A23), answers the protocol sheet's commands and fails on
// request. Timelines count on the main run loop's clock from Install, so
// headless runs repeat frame for frame. Main thread only.

#include "Platform/CoreBluetooth/CBTypes.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace corebluetooth
{
class CBCentralManager;
class CBPeripheral;

// From `at` seconds on the meter reports these (scaled as the sheet says;
// a negative value goes out as its two's complement, as the meter does).
struct MeterReading
{
    double at = 0.0;
    double velocity = 0.0;
    double flow = 0.0;
    double temperature = 0.0;
    double humidity = 0.0;
    int co2 = 0;
};

// From `at` seconds on the manufacturer data is exactly these bytes.
struct MeterPacket
{
    double at = 0.0;
    Data bytes;
};

struct TimeSpan
{
    double from = 0.0;
    double to = 0.0;
    bool Contains(double t) const { return t >= from && t < to; }
};

struct MeterConfig
{
    enum DiscoveryError
    {
        kNoDiscoveryError,
        kServicesError,
        kCharacteristicsError,
    };
    // The GAP name; none for an unnamed peripheral.
    std::optional<std::string> name;
    uint32_t number = 0;
    // The six name bytes of the manufacturer data.
    std::string label = "AN-100";
    uint8_t model = 1;
    uint8_t flags = 0;
    double interval = 0.1;
    double latency = 0.02;
    int rssi = -60;
    // Readings and packets merge by time: the last one begun decides.
    std::vector<MeterReading> readings;
    std::vector<MeterPacket> packets;
    bool manufacturerData = true;
    std::vector<TimeSpan> silent;
    std::vector<TimeSpan> mute;
    int connectFailures = 0;
    DiscoveryError discoveryError = kNoDiscoveryError;
    bool missingNotify = false;
    bool missingWrite = false;
    bool writeWithoutResponse = true;
    Data systemId = {0x11, 0x22, 0x33, 0xFE, 0xFF, 0x44, 0x55, 0x66};
    std::vector<double> linkLosses;
    // The block after the code: unit, area, RH offset, pressure.
    Data parameters = {0x00, 0x00, 0x00, 0x00, 0x64, 0x00, 0x00, 0x03, 0xF5};
};

struct PowerChange
{
    double at = 0.0;
    CBManagerState state = CBManagerStatePoweredOn;
};

struct MetersConfig
{
    std::vector<MeterConfig> meters;
    // The adapter starts powered on.
    std::vector<PowerChange> power;
};

// The `--meters` file (README, "Simulated meters"). False with
// "line N: reason" (or the open error) in error.
bool ParseMetersFile(const std::string& text, MetersConfig& config, std::string& error);
bool LoadMetersFile(const std::string& path, MetersConfig& config, std::string& error);

// One simulated meter and its live state.
struct SimulatedMeter : std::enable_shared_from_this<SimulatedMeter>
{
    MeterConfig config;
    std::string label;
    uint8_t flags = 0;
    Data parameters;
    // Every write, as received.
    std::vector<Data> writes;
    int connectAttempts = 0;
    bool connected = false;
    bool connecting = false;
    // Bumped when a link ends, so its late callbacks are dropped.
    uint64_t link = 0;
    std::weak_ptr<CBCentralManager> central;
    CBPeripheral* peripheral = nullptr;

    double Now() const;
    bool AdvertisingAt(double t) const;
    bool AnsweringAt(double t) const;
    // The manufacturer data at a time; none while the meter sends none.
    std::optional<Data> ManufacturerDataAt(double t) const;
    // Kept in the meter, where only the manufacturer bytes are refilled from
    // one advertisement to the next; valid until the next call.
    const AdvertisementData& AdvertisementAt(double t);

    void Connect(const std::shared_ptr<CBCentralManager>& central);
    void Cancel(const std::shared_ptr<CBCentralManager>& central);
    void DropLink(const CBError* error);
    void DiscoverServices(const std::vector<CBUUID>* uuids);
    void DiscoverCharacteristics(const std::vector<CBUUID>* uuids, class CBService& service);
    void SetNotify(bool enabled, class CBCharacteristic& characteristic);
    void Read(class CBCharacteristic& characteristic);
    void Write(const Data& data, class CBCharacteristic& characteristic, CBCharacteristicWriteType type);

private:
    // The bytes ManufacturerDataAt gives, into a kept buffer.
    void FillManufacturerData(double t, Data& bytes) const;
    // Runs after the meter's latency while the same link stands.
    void Later(std::function<void(CBPeripheral&)> work);
    void Answer(const Data& bytes, double delay);
    void HandleCommand(const Data& data);

    AdvertisementData m_Advertisement;
    // The settings m_Advertisement was built for.
    bool m_AdvertisementBuilt = false;
    std::optional<std::string> m_AdvertisedName;
    bool m_AdvertisedData = false;
};

namespace SimulatedMeters
{
// Replaces the meters and the adapter; their timelines start now.
void Install(const MetersConfig& config);
// No meters, adapter powered on.
void Clear();
CBManagerState PowerState();
// Reports the change to every central, as the timeline's power records do.
void SetPowerState(CBManagerState state);
const std::vector<std::shared_ptr<SimulatedMeter>>& Meters();
std::shared_ptr<CBPeripheral> PeripheralOf(const SimulatedMeter& meter);

// The central's side.
void AddCentral(const std::shared_ptr<CBCentralManager>& central);
void RemoveCentral(const CBCentralManager* central);
} // namespace SimulatedMeters
} // namespace corebluetooth
