#pragma once
// A remote peripheral as the central sees it: its advertised name, its
// services and characteristics once discovered, and the GATT operations.
// Every result arrives later through the delegate on the main queue.
// Main thread only.

#include "Platform/CoreBluetooth/CBTypes.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace corebluetooth
{
class CBPeripheral;
class CBService;
struct SimulatedMeter;

class CBCharacteristic
{
public:
    CBCharacteristic(CBUUID uuid, uint32_t properties, CBService* service)
        : m_UUID(std::move(uuid)), m_Properties(properties), m_Service(service) {}
    const CBUUID& UUID() const { return m_UUID; }
    uint32_t properties() const { return m_Properties; }
    // The last value read, notified or written.
    const Data& value() const { return m_Value; }
    bool isNotifying() const { return m_Notifying; }
    CBService* service() const { return m_Service; }

private:
    friend class CBPeripheral;
    friend struct SimulatedMeter;
    CBUUID m_UUID;
    uint32_t m_Properties;
    CBService* m_Service;
    Data m_Value;
    bool m_Notifying = false;
};

class CBService
{
public:
    CBService(CBUUID uuid, CBPeripheral* peripheral) : m_UUID(std::move(uuid)), m_Peripheral(peripheral) {}
    const CBUUID& UUID() const { return m_UUID; }
    // Empty until discovered.
    const std::vector<std::shared_ptr<CBCharacteristic>>& characteristics() const { return m_Characteristics; }
    CBPeripheral* peripheral() const { return m_Peripheral; }

private:
    friend class CBPeripheral;
    friend struct SimulatedMeter;
    CBUUID m_UUID;
    CBPeripheral* m_Peripheral;
    std::vector<std::shared_ptr<CBCharacteristic>> m_Characteristics;
};

// Errors are null on success. The descriptor callbacks carry a text of the
// descriptor.
class CBPeripheralDelegate
{
public:
    virtual ~CBPeripheralDelegate() = default;
    virtual void didDiscoverServices(CBPeripheral& peripheral, const CBError* error) = 0;
    virtual void didDiscoverCharacteristicsForService(CBPeripheral& peripheral, CBService& service, const CBError* error) = 0;
    virtual void didUpdateValueForCharacteristic(CBPeripheral& peripheral, CBCharacteristic& characteristic, const CBError* error) = 0;
    virtual void didWriteValueForCharacteristic(CBPeripheral& peripheral, CBCharacteristic& characteristic, const CBError* error) = 0;
    virtual void didUpdateNotificationStateForCharacteristic(CBPeripheral& peripheral, CBCharacteristic& characteristic,
                                                             const CBError* error) = 0;
    virtual void didUpdateValueForDescriptor(CBPeripheral&, const std::string& /*descriptor*/, const CBError*) {}
    virtual void didDiscoverDescriptorsForCharacteristic(CBPeripheral&, CBCharacteristic&, const CBError*) {}
};

class CBPeripheral : public std::enable_shared_from_this<CBPeripheral>
{
public:
    explicit CBPeripheral(std::shared_ptr<SimulatedMeter> meter);
    ~CBPeripheral();
    CBPeripheral(const CBPeripheral&) = delete;
    CBPeripheral& operator=(const CBPeripheral&) = delete;

    // The GAP name; none for an unnamed peripheral.
    const std::optional<std::string>& name() const;
    // Weak, as on the platform: a delegate that is gone gets nothing.
    void setDelegate(std::weak_ptr<CBPeripheralDelegate> delegate) { m_Delegate = std::move(delegate); }
    std::shared_ptr<CBPeripheralDelegate> delegate() const { return m_Delegate.lock(); }
    const std::vector<std::shared_ptr<CBService>>& services() const { return m_Services; }
    bool isConnected() const;

    // Null discovers all.
    void discoverServices(const std::vector<CBUUID>* uuids);
    void discoverCharacteristics(const std::vector<CBUUID>* uuids, CBService& service);
    void setNotifyValue(bool enabled, CBCharacteristic& characteristic);
    void readValueForCharacteristic(CBCharacteristic& characteristic);
    void writeValue(const Data& data, CBCharacteristic& characteristic, CBCharacteristicWriteType type);

private:
    friend struct SimulatedMeter;
    std::shared_ptr<SimulatedMeter> m_Meter;
    std::weak_ptr<CBPeripheralDelegate> m_Delegate;
    std::vector<std::shared_ptr<CBService>> m_Services;
};
} // namespace corebluetooth
