#pragma once
// The BLE library's face towards the meter bridge: owns one BleBase,
// forwards requests by device key, observes BleBase's five notifications and
// turns each into one call on its delegate, reducing the link states to the
// four the delegate hears (1, 2, 4, 7). Main thread only.

#include "BleLibrary/BleWrapper/BleBase.h"
#include "Platform/Foundation/NotificationCenter.h"

#include <memory>
#include <string>

class BleWrapperDelegate
{
public:
    virtual ~BleWrapperDelegate() = default;
    virtual void onRecieviceData(const DevData& data) = 0;
    virtual void onWriteDataOk(const DevData& data) = 0;
    virtual void onFoundNewBleDev(const ScanInfo& report) = 0;
    virtual void onBTConnectState(const PeripheralRef& peripheral, int32_t state) = 0;
    virtual void onBTMacInfo(const DevData& data) = 0;
};

class BleWrapper
{
public:
    // Logs the version, observes the notifications and makes the BleBase.
    BleWrapper();
    // Stops observing before it goes.
    ~BleWrapper();
    BleWrapper(const BleWrapper&) = delete;
    BleWrapper& operator=(const BleWrapper&) = delete;

    // Weak: a delegate that is gone gets nothing.
    void setDelegate(std::weak_ptr<BleWrapperDelegate> delegate) { mDelegate = std::move(delegate); }

    void registNotification();
    void unregistNotification();
    void StartScan();
    void StopScan();
    void setUserUuid(const std::string& service, const std::string& read, const std::string& write);
    bool connectBleDevice(const std::string& key);
    bool disconnectBleDevice(const std::string& key);
    bool sendDataToBleById(const std::string& key, const uint8_t* bytes, int32_t length);
    BTInfo* getBTDevice(const PeripheralRef& peripheral);
    // Takes the key, not a position.
    BTInfo* getBTDeviceByIndex(const std::string& key);
    int32_t getBTDeviceIndex(const PeripheralRef& peripheral);
    BleBase& GetBleBase() { return *mBleBase; }

private:
    void onFoundNewBleDev(const foundation::Notification& notification);
    void onUpdateDeviceState(const foundation::Notification& notification);
    void onRecieviceData(const foundation::Notification& notification);
    void onWriteDataOk(const foundation::Notification& notification);
    void onDevMacInfo(const foundation::Notification& notification);

    std::shared_ptr<BleBase> mBleBase;
    std::weak_ptr<BleWrapperDelegate> mDelegate;
};
