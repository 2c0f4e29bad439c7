#pragma once
// Values the central and peripherals exchange: UUIDs, errors, power states,
// characteristic properties and the advertisement dictionary.

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace corebluetooth
{
typedef std::vector<uint8_t> Data;

// A 16-bit UUID text ("FFF0"); compared case-insensitively, as upper case.
class CBUUID
{
public:
    CBUUID() = default;
    static CBUUID UUIDWithString(const std::string& text);
    const std::string& UUIDString() const { return m_Text; }
    bool operator==(const CBUUID& other) const { return m_Text == other.m_Text; }
    bool operator!=(const CBUUID& other) const { return !(*this == other); }

private:
    std::string m_Text;
};

// A failed operation; callbacks pass null for success.
struct CBError
{
    int code = 0;
    std::string description;
};

enum CBManagerState
{
    CBManagerStateUnknown = 0,
    CBManagerStateResetting = 1,
    CBManagerStateUnsupported = 2,
    CBManagerStateUnauthorized = 3,
    CBManagerStatePoweredOff = 4,
    CBManagerStatePoweredOn = 5,
};

enum CBCharacteristicProperties : uint32_t
{
    CBCharacteristicPropertyRead = 0x02,
    CBCharacteristicPropertyWriteWithoutResponse = 0x04,
    CBCharacteristicPropertyWrite = 0x08,
    CBCharacteristicPropertyNotify = 0x10,
};

enum CBCharacteristicWriteType
{
    CBCharacteristicWriteWithResponse = 0,
    CBCharacteristicWriteWithoutResponse = 1,
};

// One value of the advertisement dictionary.
struct AdvertisementValue
{
    enum Kind
    {
        kData,
        kList,
        kText,
        kNumber,
    };
    Kind kind = kData;
    Data data;
    std::vector<std::string> list;
    std::string text;
    int64_t number = 0;
};

// Keys in the order the dictionary gives them.
typedef std::vector<std::pair<std::string, AdvertisementValue>> AdvertisementData;

inline constexpr const char* CBAdvertisementDataManufacturerDataKey = "kCBAdvDataManufacturerData";
inline constexpr const char* CBAdvertisementDataLocalNameKey = "kCBAdvDataLocalName";
inline constexpr const char* CBAdvertisementDataServiceUUIDsKey = "kCBAdvDataServiceUUIDs";
inline constexpr const char* CBAdvertisementDataIsConnectable = "kCBAdvDataIsConnectable";

// Where a manager delivers its callbacks: the main queue is the main run
// loop's, so callbacks never run inside the call that caused them, and
// delays count on the run loop's clock (the frame clock when headless).
class DispatchQueue
{
public:
    static DispatchQueue Main() { return DispatchQueue(); }
    void Async(std::function<void()> work) const;
    void AsyncAfter(double seconds, std::function<void()> work) const;
};
} // namespace corebluetooth
