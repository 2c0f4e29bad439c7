#pragma once
// The central: power state, scanning (every advertisement is reported, none
// coalesced), connecting and cancelling. Behind it are the simulated meters
// (SimulatedMeters.h); no adapter is touched. Callbacks arrive on the queue
// given at creation, never inside the call. Main thread only.

#include "Platform/CoreBluetooth/CBTypes.h"

#include <memory>
#include <optional>
#include <vector>

namespace corebluetooth
{
class CBPeripheral;
class CBCentralManager;

class CBCentralManagerDelegate
{
public:
    virtual ~CBCentralManagerDelegate() = default;
    virtual void centralManagerDidUpdateState(CBCentralManager& central) = 0;
    virtual void didDiscoverPeripheral(CBCentralManager&, const std::shared_ptr<CBPeripheral>&, const AdvertisementData&,
                                       int /*rssi*/) {}
    virtual void didConnectPeripheral(CBCentralManager&, const std::shared_ptr<CBPeripheral>&) {}
    virtual void didFailToConnectPeripheral(CBCentralManager&, const std::shared_ptr<CBPeripheral>&, const CBError*) {}
    virtual void didDisconnectPeripheral(CBCentralManager&, const std::shared_ptr<CBPeripheral>&, const CBError*) {}
};

class CBCentralManager : public std::enable_shared_from_this<CBCentralManager>
{
public:
    // The first state report follows on the queue.
    static std::shared_ptr<CBCentralManager> Create(std::weak_ptr<CBCentralManagerDelegate> delegate, DispatchQueue queue);
    ~CBCentralManager();
    CBCentralManager(const CBCentralManager&) = delete;
    CBCentralManager& operator=(const CBCentralManager&) = delete;

    CBManagerState state() const;
    bool isScanning() const { return m_Scanning; }
    // Null scans for every peripheral; otherwise for those advertising one
    // of the services.
    void scanForPeripheralsWithServices(const std::vector<CBUUID>* services);
    void stopScan();
    void connectPeripheral(const std::shared_ptr<CBPeripheral>& peripheral);
    void cancelPeripheralConnection(const std::shared_ptr<CBPeripheral>& peripheral);

    std::shared_ptr<CBCentralManagerDelegate> delegate() const { return m_Delegate.lock(); }
    const DispatchQueue& queue() const { return m_Queue; }
    // Advertised services that pass the scan filter.
    bool PassesScanFilter(const std::vector<std::string>& advertisedServices) const;

private:
    CBCentralManager(std::weak_ptr<CBCentralManagerDelegate> delegate, DispatchQueue queue);
    std::weak_ptr<CBCentralManagerDelegate> m_Delegate;
    DispatchQueue m_Queue;
    bool m_Scanning = false;
    std::optional<std::vector<CBUUID>> m_Filter;
};
} // namespace corebluetooth
