#include "Platform/CoreBluetooth/CBCentralManager.h"
#include "Platform/CoreBluetooth/CBPeripheral.h"
#include "Platform/CoreBluetooth/SimulatedMeters.h"

#include "Platform/UIKit/RunLoop.h"

#include <algorithm>
#include <cctype>

namespace corebluetooth
{
CBUUID CBUUID::UUIDWithString(const std::string& text)
{
    CBUUID uuid;
    uuid.m_Text = text;
    for (char& c : uuid.m_Text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return uuid;
}

void DispatchQueue::Async(std::function<void()> work) const
{
    uikit::RunLoop::Main().PostMainQueue(std::move(work));
}

void DispatchQueue::AsyncAfter(double seconds, std::function<void()> work) const
{
    uikit::RunLoop::Main().PostMainQueueAfter(seconds, std::move(work));
}

CBPeripheral::CBPeripheral(std::shared_ptr<SimulatedMeter> meter) : m_Meter(std::move(meter))
{
}

CBPeripheral::~CBPeripheral() = default;

const std::optional<std::string>& CBPeripheral::name() const
{
    return m_Meter->config.name;
}

bool CBPeripheral::isConnected() const
{
    return m_Meter->connected;
}

void CBPeripheral::discoverServices(const std::vector<CBUUID>* uuids)
{
    m_Meter->DiscoverServices(uuids);
}

void CBPeripheral::discoverCharacteristics(const std::vector<CBUUID>* uuids, CBService& service)
{
    m_Meter->DiscoverCharacteristics(uuids, service);
}

void CBPeripheral::setNotifyValue(bool enabled, CBCharacteristic& characteristic)
{
    m_Meter->SetNotify(enabled, characteristic);
}

void CBPeripheral::readValueForCharacteristic(CBCharacteristic& characteristic)
{
    m_Meter->Read(characteristic);
}

void CBPeripheral::writeValue(const Data& data, CBCharacteristic& characteristic, CBCharacteristicWriteType type)
{
    m_Meter->Write(data, characteristic, type);
}

std::shared_ptr<CBCentralManager> CBCentralManager::Create(std::weak_ptr<CBCentralManagerDelegate> delegate, DispatchQueue queue)
{
    std::shared_ptr<CBCentralManager> central(new CBCentralManager(std::move(delegate), queue));
    SimulatedMeters::AddCentral(central);
    std::weak_ptr<CBCentralManager> weak = central;
    queue.Async([weak] {
        if (std::shared_ptr<CBCentralManager> self = weak.lock())
            if (std::shared_ptr<CBCentralManagerDelegate> d = self->delegate())
                d->centralManagerDidUpdateState(*self);
    });
    return central;
}

CBCentralManager::CBCentralManager(std::weak_ptr<CBCentralManagerDelegate> delegate, DispatchQueue queue)
    : m_Delegate(std::move(delegate)), m_Queue(queue)
{
}

CBCentralManager::~CBCentralManager()
{
    SimulatedMeters::RemoveCentral(this);
}

CBManagerState CBCentralManager::state() const
{
    return SimulatedMeters::PowerState();
}

void CBCentralManager::scanForPeripheralsWithServices(const std::vector<CBUUID>* services)
{
    m_Scanning = true;
    if (services != nullptr)
        m_Filter = *services;
    else
        m_Filter.reset();
}

void CBCentralManager::stopScan()
{
    m_Scanning = false;
}

bool CBCentralManager::PassesScanFilter(const std::vector<std::string>& advertisedServices) const
{
    if (!m_Filter)
        return true;
    for (const CBUUID& wanted : *m_Filter)
        for (const std::string& service : advertisedServices)
            if (CBUUID::UUIDWithString(service) == wanted)
                return true;
    return false;
}

void CBCentralManager::connectPeripheral(const std::shared_ptr<CBPeripheral>& peripheral)
{
    if (peripheral == nullptr)
        return;
    for (const std::shared_ptr<SimulatedMeter>& meter : SimulatedMeters::Meters())
        if (meter->peripheral == peripheral.get())
            meter->Connect(shared_from_this());
}

void CBCentralManager::cancelPeripheralConnection(const std::shared_ptr<CBPeripheral>& peripheral)
{
    if (peripheral == nullptr)
        return;
    for (const std::shared_ptr<SimulatedMeter>& meter : SimulatedMeters::Meters())
        if (meter->peripheral == peripheral.get())
            meter->Cancel(shared_from_this());
}
} // namespace corebluetooth
