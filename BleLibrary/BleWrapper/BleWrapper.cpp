/*
 * Passes requests down to one BleBase and passes its notifications up to a delegate. The two
 * directions meet only in the notification centre: BleBase does not know this class, and each
 * handler recovers the record type from the notification it was registered for. Lookups return
 * entries still owned by BleBase's table, so a new scan ends them.
 */
#include "BleLibrary/BleWrapper/BleWrapper.h"

#include "Runtime/Logging/LogAssert.h"

BleWrapper::BleWrapper()
{
    printf_console("BleWrapper %s\n", "V 1.1");
    // Observing starts before the BleBase exists, so nothing posted from its creation onwards is
    // missed.
    registNotification();
    if (mBleBase == nullptr)
        mBleBase = BleBase::Create();
}

BleWrapper::~BleWrapper()
{
    // The registered lambdas hold a bare this pointer, so they must be gone before the object is.
    unregistNotification();
}

void BleWrapper::registNotification()
{
    foundation::NotificationCenter& center = foundation::NotificationCenter::Default();
    center.AddObserver(this, NEWDEVICENotification, nullptr, [this](const foundation::Notification& n) { onFoundNewBleDev(n); });
    center.AddObserver(this, UPDATEDEVICENotification, nullptr, [this](const foundation::Notification& n) { onUpdateDeviceState(n); });
    center.AddObserver(this, RECEIVEDATANotification, nullptr, [this](const foundation::Notification& n) { onRecieviceData(n); });
    center.AddObserver(this, WRITEDATAOKNotification, nullptr, [this](const foundation::Notification& n) { onWriteDataOk(n); });
    center.AddObserver(this, MACINFONotification, nullptr, [this](const foundation::Notification& n) { onDevMacInfo(n); });
}

void BleWrapper::unregistNotification()
{
    foundation::NotificationCenter::Default().RemoveObserver(this);
}

void BleWrapper::StartScan()
{
    // Null means no service filter. Devices are told apart later, by name and manufacturer bytes.
    mBleBase->StartScan(nullptr);
}

void BleWrapper::StopScan()
{
    mBleBase->StopScan();
}

void BleWrapper::setUserUuid(const std::string& service, const std::string& read, const std::string& write)
{
    mBleBase->setUserUuid(service, read, write);
}

bool BleWrapper::connectBleDevice(const std::string& key)
{
    return mBleBase->connectBleDeviceById(key);
}

bool BleWrapper::disconnectBleDevice(const std::string& key)
{
    return mBleBase->disconnectBleDeviceById(key);
}

bool BleWrapper::sendDataToBleById(const std::string& key, const uint8_t* bytes, int32_t length)
{
    return mBleBase->sendDataToBleById(key, bytes, length);
}

BTInfo* BleWrapper::getBTDevice(const PeripheralRef& peripheral)
{
    return mBleBase->getBTDeiceInfoByPer(peripheral);
}

BTInfo* BleWrapper::getBTDeviceByIndex(const std::string& key)
{
    return mBleBase->getBTDeiceInfo(key);
}

int32_t BleWrapper::getBTDeviceIndex(const PeripheralRef& peripheral)
{
    return mBleBase->getBTDeviceIndex(peripheral);
}

void BleWrapper::onFoundNewBleDev(const foundation::Notification& notification)
{
    // Locking keeps the delegate alive for the length of the call. The record is passed by
    // reference to the poster's local object, so the delegate must copy what it keeps. The other
    // handlers follow the same pattern.
    std::shared_ptr<BleWrapperDelegate> delegate = mDelegate.lock();
    if (notification.object != nullptr && delegate != nullptr)
        delegate->onFoundNewBleDev(*static_cast<const ScanInfo*>(notification.object));
}

void BleWrapper::onRecieviceData(const foundation::Notification& notification)
{
    std::shared_ptr<BleWrapperDelegate> delegate = mDelegate.lock();
    if (notification.object != nullptr && delegate != nullptr)
        delegate->onRecieviceData(*static_cast<const DevData*>(notification.object));
}

void BleWrapper::onWriteDataOk(const foundation::Notification& notification)
{
    std::shared_ptr<BleWrapperDelegate> delegate = mDelegate.lock();
    if (notification.object != nullptr && delegate != nullptr)
        delegate->onWriteDataOk(*static_cast<const DevData*>(notification.object));
}

void BleWrapper::onDevMacInfo(const foundation::Notification& notification)
{
    std::shared_ptr<BleWrapperDelegate> delegate = mDelegate.lock();
    if (notification.object != nullptr && delegate != nullptr)
        delegate->onBTMacInfo(*static_cast<const DevData*>(notification.object));
}

// Narrows the link states for the delegate: a failed connection (3) and a disconnect (4) both
// arrive as 4, while 1, 2 and 7 pass unchanged.
void BleWrapper::onUpdateDeviceState(const foundation::Notification& notification)
{
    if (notification.object == nullptr)
        return;
    const BleDevice& device = *static_cast<const BleDevice*>(notification.object);
    int32_t reduced = 0;
    switch (device.mState)
    {
        case kLinkConnecting: reduced = 1; break;
        case kLinkConnected: reduced = 2; break;
        case kLinkConnectFailed:
        case kLinkDisconnected: reduced = 4; break;
        case kLinkReady: reduced = 7; break;
        // The service and characteristic failures (5 and 6) end here. BleBase cancels the
        // connection after posting them, so the delegate learns of the end through the 4 that the
        // disconnect brings.
        default: return;
    }
    if (std::shared_ptr<BleWrapperDelegate> delegate = mDelegate.lock())
        delegate->onBTConnectState(device.mPeripheral, reduced);
}
