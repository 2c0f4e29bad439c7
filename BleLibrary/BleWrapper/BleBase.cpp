/*
 * Drives one CoreBluetooth central and turns its callbacks into a device table and posted
 * notifications. A scan report makes or refreshes a table entry; a connect request then moves on
 * through the callbacks, from connection to service discovery to characteristic discovery, with
 * each step started by the one before it. The table entry is the shared state: the callbacks write
 * its link state and characteristics, and the requests made by key read them to decide whether
 * they may go ahead. Posted records are short-lived locals, so an observer has to copy whatever it
 * wants to keep.
 */
#include "BleLibrary/BleWrapper/BleBase.h"

#include "Platform/Foundation/NotificationCenter.h"
#include "Runtime/Logging/LogAssert.h"


using namespace corebluetooth;

const char* const NEWDEVICENotification = "MSG_NEWDEVICENotification";
const char* const UPDATEDEVICENotification = "MSG_UPDATEDEVICENotification";
const char* const RECEIVEDATANotification = "MSG_RECEIVEDATANotification";
const char* const WRITEDATAOKNotification = "MSG_WRITEDATAOKNotification";
const char* const MACINFONotification = "MSG_MACINFONotification";

namespace
{
const char* const kVersion = "V 1.1";
const char* const kSystemIdUuid = "2A23";
const char* const kDeviceInformationUuid = "180A";

// The value callbacks hand over a bare reference while the posted records hold shared ones, so
// this finds the owner again. It compares addresses, not UUIDs, which keeps two characteristics
// with the same UUID apart. A characteristic absent from the peripheral's current lists gives
// null, and the record then carries a null mCha.
CharacteristicRef RefOf(CBPeripheral& peripheral, CBCharacteristic& characteristic)
{
    for (const std::shared_ptr<CBService>& service : peripheral.services())
        for (const CharacteristicRef& c : service->characteristics())
            if (c.get() == &characteristic)
                return c;
    return nullptr;
}

// The object travels untyped and the observer casts it back by the notification name alone, so
// each name must keep its record type.
void Post(const char* name, const void* object)
{
    foundation::NotificationCenter::Default().Post(name, object);
}
} // namespace

const char* BleLinkStateText(int32_t state)
{
    // The position in the array is the state value: a new state needs its text in the same place
    // and a higher bound below.
    static const char* const kTexts[] = {"", "Connectting", "Connected", "ConnectFail", "Disconnect", "GetServiceFail", "GetCharaFail",
                                         "DeviceOK"};
    return state >= 0 && state <= 7 ? kTexts[state] : nullptr;
}

// High half of each byte first: 1A 05 FF 30 becomes "1A05FF30". Lookups compare the key exactly,
// so lower-case digits find nothing.
std::string BleDeviceKey(const uint8_t* data)
{
    static const char kDigits[] = "0123456789ABCDEF";
    std::string key(8, '0');
    for (size_t i = 0; i < 4; ++i)
    {
        key[2 * i] = kDigits[data[i] >> 4];
        key[2 * i + 1] = kDigits[data[i] & 15];
    }
    return key;
}

BTInfo::BTInfo(const PeripheralRef& peripheral, const uint8_t* bytes, int32_t length) : mPer(peripheral)
{
    if (peripheral != nullptr && peripheral->name())
        mName = *peripheral->name();
    if (bytes != nullptr && length > 0)
        mScanBuf.assign(bytes, bytes + length);
    // Taken from the stored bytes, not from the argument, so null bytes or a negative length give
    // 0. updateScanBuf compares later reports with this length and leaves it as it is.
    mBufLen = static_cast<int32_t>(mScanBuf.size());
}

// On false the address read earlier stays, and the System ID callback posts nothing.
bool BTInfo::setDevMac(const uint8_t* bytes, int32_t length)
{
    if (bytes == nullptr || length != 8)
        return false;
    mBleMac.assign(bytes, bytes + length);
    return true;
}

// An entry made from 10 bytes ignores a report of 12. Table entries hold at least four bytes, so
// an empty report cannot wipe one.
void BTInfo::updateScanBuf(const uint8_t* bytes, int32_t length)
{
    if (bytes != nullptr && length == mBufLen)
        mScanBuf.assign(bytes, bytes + length);
}

ScanInfo::ScanInfo(const PeripheralRef& peripheral, const uint8_t* bytes, int32_t length) : mPeripheral(peripheral)
{
    if (bytes != nullptr && length > 0)
        mData.assign(bytes, bytes + length);
    mLenght = static_cast<int32_t>(mData.size());
}

DevData::DevData(const PeripheralRef& peripheral, const CharacteristicRef& characteristic, const Data& data)
    : mPer(peripheral), mCha(characteristic), mData(data), mLenght(static_cast<int32_t>(data.size()))
{
}

// This name check, exact and case-sensitive, gates the state tracking: updateDeviceState goes
// through it, so for a peripheral with another name it neither changes the table nor posts.
std::unique_ptr<BleDevice> BleDevice::initWith(const PeripheralRef& peripheral, int32_t state)
{
    if (peripheral == nullptr || !peripheral->name() || (*peripheral->name() != "anemometer" && *peripheral->name() != "Dale Gauge"))
        return nullptr;
    std::unique_ptr<BleDevice> device(new BleDevice());
    device->mPeripheral = peripheral;
    device->mState = state;
    return device;
}

// Returns the new count, not the index: the first record added gives 1.
size_t BleDevice::addCharacteristic(const DevCharacteristic& characteristic)
{
    mCharaArray.push_back(characteristic);
    return mCharaArray.size();
}

std::shared_ptr<BleBase> BleBase::Create()
{
    std::shared_ptr<BleBase> base(new BleBase());
    printf_console("BleBase %s\n", kVersion);
    // The central takes weak_from_this() as its delegate, which is empty until a shared_ptr owns
    // the object. That is why this runs here and not in the constructor.
    base->initalCentral();
    return base;
}

BleBase::BleBase() = default;

BleBase::~BleBase() = default;

std::shared_ptr<CBCentralManager> BleBase::initalCentral()
{
    // A second call returns the existing central. Callbacks are asked for on the main queue, and
    // the table is used without a lock on that ground.
    if (mCentral == nullptr)
        mCentral = CBCentralManager::Create(weak_from_this(), DispatchQueue::Main());
    return mCentral;
}

// Set these before connecting. Discovery uses them to pick characteristics, and the value and
// write callbacks compare against the current strings, so a change during a link also changes
// which of its data is posted.
void BleBase::setUserUuid(const std::string& service, const std::string& read, const std::string& write)
{
    USER_SERVICE = service;
    USER_READ = read;
    USER_WRITE = write;
}

void BleBase::StartScan(const std::string* service)
{
    // Must come before the clearing below, or a repeated call would empty the table in the middle
    // of a scan.
    if (mScanning)
        return;
    // Destroys the entries, so BTInfo pointers handed out earlier end here, and a device can be
    // reached by key again only after a new report.
    cleanBTDevArrays();
    if (service != nullptr)
    {
        const std::vector<CBUUID> services{CBUUID::UUIDWithString(*service)};
        mCentral->scanForPeripheralsWithServices(&services);
    }
    else
    {
        mCentral->scanForPeripheralsWithServices(nullptr);
    }
    mScanning = true;
}

// Leaves the table filled, so devices found by the scan can still be connected by key.
void BleBase::StopScan()
{
    if (!mScanning)
        return;
    mCentral->stopScan();
    mScanning = false;
}

// The peripheral must not be null. The delegate is set first so that the later discovery callbacks
// have a receiver, and the connecting state is posted before the request so that observers hear it
// ahead of the outcome.
void BleBase::connectBleDevice(const PeripheralRef& peripheral)
{
    peripheral->setDelegate(weak_from_this());
    updateDeviceState(peripheral, kLinkConnecting);
    mCentral->connectPeripheral(peripheral);
}

bool BleBase::connectBleDeviceById(const std::string& key)
{
    BTInfo* info = getBTDeiceInfo(key);
    // Failed and disconnected entries pass, which allows a retry; so does one still connecting.
    // True means that the request was made, not that the link is up.
    if (info == nullptr || info->mState == kLinkConnected || info->mState == kLinkReady || info->mPer == nullptr)
        return false;
    connectBleDevice(info->mPer);
    return true;
}

// Only asks for the cancellation. The entry changes state when didDisconnectPeripheral arrives.
void BleBase::disconnectBleDevice(const PeripheralRef& peripheral)
{
    mCentral->cancelPeripheralConnection(peripheral);
}

bool BleBase::disconnectBleDeviceById(const std::string& key)
{
    BTInfo* info = getBTDeiceInfo(key);
    // Stricter than connecting: a link that is up but still in discovery (kLinkConnected) is
    // refused here.
    if (info == nullptr || info->mState != kLinkReady || info->mPer == nullptr)
        return false;
    disconnectBleDevice(info->mPer);
    return true;
}

bool BleBase::sendDataToBleById(const std::string& key, const uint8_t* bytes, int32_t length)
{
    if (bytes == nullptr || length <= 0)
        return false;
    BTInfo* info = getBTDeiceInfo(key);
    // Ready means that characteristic discovery has finished, not that a write characteristic
    // turned up. If none did, mChaTx is null and sendDataToBLE returns false.
    if (info == nullptr || info->mState != kLinkReady)
        return false;
    const Data data(bytes, bytes + length);
    return sendDataToBLE(info->mPer, info->mChaTx, &data, info->mTxAck);
}

bool BleBase::sendDataToBLE(const PeripheralRef& peripheral, const CharacteristicRef& characteristic, const Data* data, int32_t ack)
{
    if (peripheral == nullptr || characteristic == nullptr || data == nullptr)
        return false;
    // An ack of 1 selects the write without response. CoreBluetooth confirms only writes with
    // response, so WRITEDATAOKNotification follows only those. True means handed over, not
    // delivered.
    peripheral->writeValue(*data, *characteristic, ack == 1 ? CBCharacteristicWriteWithoutResponse : CBCharacteristicWriteWithResponse);
    return true;
}

// The table keeps ownership. The pointer lasts until the table is cleared or the entry is replaced
// under its key.
BTInfo* BleBase::getBTDeiceInfo(const std::string& key)
{
    auto it = mBTDevDictionary.find(key);
    return it != mBTDevDictionary.end() ? it->second.get() : nullptr;
}

BTInfo* BleBase::getBTDeiceInfoByPer(const PeripheralRef& peripheral)
{
    return peripheral != nullptr ? checkBTDevice(peripheral) : nullptr;
}

// Searches by peripheral identity, since the map is ordered by key bytes, and numbers the entries
// it passes. With three entries and a match on the second, the tags become 0 and 1 while the third
// keeps its old one, so mTag is current only for the entry just found.
BTInfo* BleBase::checkBTDevice(const PeripheralRef& peripheral)
{
    int32_t tag = 0;
    for (auto& entry : mBTDevDictionary)
    {
        entry.second->mTag = tag++;
        if (entry.second->mPer == peripheral)
            return entry.second.get();
    }
    return nullptr;
}

// The position follows key order and is not a lasting id: a device at 0 with key "20000000" moves
// to 1 once "10000000" is added.
int32_t BleBase::getBTDeviceIndex(const PeripheralRef& peripheral)
{
    BTInfo* info = checkBTDevice(peripheral);
    return info != nullptr ? info->mTag : -1;
}

void BleBase::addBTDevice(const ScanInfo& report)
{
    if (BTInfo* info = checkBTDevice(report.mPeripheral))
    {
        // The entry stays under the key made from its first report, even if the new bytes begin
        // differently.
        info->updateScanBuf(report.mData.data(), report.mLenght);
        return;
    }
    // Without four bytes there is no key: the report makes no entry.
    if (report.mLenght < 4)
        return;
    // Keys can coincide: a different peripheral with the same first four bytes replaces the
    // earlier entry, and the new one starts at kLinkNone without characteristics.
    mBTDevDictionary[BleDeviceKey(report.mData.data())] =
        std::make_unique<BTInfo>(report.mPeripheral, report.mData.data(), report.mLenght);
}

void BleBase::updateBTDeviceState(const PeripheralRef& peripheral, int32_t state)
{
    BTInfo* info = getBTDeiceInfoByPer(peripheral);
    if (info == nullptr)
        return;
    info->mState = state;
    // A state outside the table of texts is still stored above, but mParam keeps its previous
    // text.
    if (const char* text = BleLinkStateText(state))
        info->mParam = text;
}

void BleBase::updateCharaceristic(const DevCharacteristic& record)
{
    BTInfo* info = getBTDeiceInfoByPer(record.Per);
    if (info == nullptr)
        return;
    if (record.type == 1)
    {
        info->mChaRx = record.cha;
    }
    else if (record.type == 2 || record.type == 3)
    {
        info->mChaTx = record.cha;
        // Carries the write mode to sendDataToBLE: type 3 stores 1 and leads to a write without
        // response, type 2 stores 0 and leads to one with response.
        info->mTxAck = record.type == 3 ? 1 : 0;
    }
}

// The table is updated before posting, so an observer can already look the device up. Reports too
// short for an entry are posted as well.
void BleBase::onFoundNewBleDev(const ScanInfo& report)
{
    addBTDevice(report);
    Post(NEWDEVICENotification, &report);
}

void BleBase::onUpdateDeviceState(const BleDevice& device)
{
    updateBTDeviceState(device.mPeripheral, device.mState);
    Post(UPDATEDEVICENotification, &device);
}

void BleBase::onCharacteristicInfo(const DevCharacteristic& record)
{
    updateCharaceristic(record);
}

// The record lives just for this call. A listed peripheral gets its entry updated; an unlisted one
// with a meter name is still posted.
void BleBase::updateDeviceState(const PeripheralRef& peripheral, int32_t state)
{
    if (std::unique_ptr<BleDevice> device = BleDevice::initWith(peripheral, state))
        onUpdateDeviceState(*device);
}

// Works only for a peripheral already owned by a shared_ptr. The result equals the mPer stored in
// the table when both refer to the same object, which is what checkBTDevice relies on.
PeripheralRef BleBase::Ref(CBPeripheral& peripheral)
{
    return peripheral.shared_from_this();
}

// Other states, such as resetting or unauthorized, leave the last known power value in place.
void BleBase::centralManagerDidUpdateState(CBCentralManager& central)
{
    if (central.state() == CBManagerStatePoweredOff)
        mBtPower = false;
    else if (central.state() == CBManagerStatePoweredOn)
        mBtPower = true;
}

void BleBase::didDiscoverPeripheral(CBCentralManager&, const PeripheralRef& peripheral, const AdvertisementData& advertisement, int rssi)
{
    if (!peripheral->name())
        return;
    for (const auto& [key, value] : advertisement)
    {
        if (value.kind == AdvertisementValue::kList)
            continue;
        if (key == CBAdvertisementDataManufacturerDataKey && value.kind == AdvertisementValue::kData)
        {
            // Empty manufacturer data counts as none, and the walk goes on to the fallback report
            // below.
            if (value.data.empty())
                continue;
            const ScanInfo report(peripheral, value.data.data(), static_cast<int32_t>(value.data.size()));
            (void)rssi;
            onFoundNewBleDev(report);
            return;
        }
    }
    // A named peripheral without manufacturer bytes is still announced, with length 0. That makes
    // no table entry and leaves a known one unchanged.
    const ScanInfo report(peripheral, nullptr, 0);
    onFoundNewBleDev(report);
}

void BleBase::didConnectPeripheral(CBCentralManager&, const PeripheralRef& peripheral)
{
    updateDeviceState(peripheral, kLinkConnected);
    // Null asks for all services, because both the user service and the device information service
    // are looked up in the result.
    peripheral->discoverServices(nullptr);
}

void BleBase::didFailToConnectPeripheral(CBCentralManager&, const PeripheralRef& peripheral, const CBError*)
{
    updateDeviceState(peripheral, kLinkConnectFailed);
}

// The error is not looked at, so a requested disconnect and a lost link end in the same state. The
// entry stays in the table and can be connected again.
void BleBase::didDisconnectPeripheral(CBCentralManager&, const PeripheralRef& peripheral, const CBError*)
{
    updateDeviceState(peripheral, kLinkDisconnected);
}

void BleBase::didDiscoverServices(CBPeripheral& peripheral, const CBError* error)
{
    const PeripheralRef self = Ref(peripheral);
    if (error != nullptr)
    {
        // Posted before the cancellation, so observers hear the reason before the disconnected
        // state that follows from it.
        updateDeviceState(self, kLinkServiceFailed);
        disconnectBleDevice(self);
        return;
    }
    // Copies: discovery may replace the lists while we walk them.
    const std::vector<std::shared_ptr<CBService>> services = peripheral.services();
    bool matched = false;
    for (const std::shared_ptr<CBService>& service : services)
    {
        if (service->UUID() == CBUUID::UUIDWithString(USER_SERVICE))
        {
            const std::vector<CBUUID> wanted{CBUUID::UUIDWithString(USER_READ), CBUUID::UUIDWithString(USER_WRITE)};
            peripheral.discoverCharacteristics(&wanted, *service);
            matched = true;
            break;
        }
    }
    if (!matched)
    {
        // A peripheral without the user service is dropped with no failure state of its own;
        // observers hear just the disconnect.
        disconnectBleDevice(self);
        return;
    }
    // Reached only after the user service matched. Null asks for all characteristics of this
    // service; the System ID is picked out when they arrive.
    for (const std::shared_ptr<CBService>& service : services)
        if (service->UUID() == CBUUID::UUIDWithString(kDeviceInformationUuid))
            peripheral.discoverCharacteristics(nullptr, *service);
}

void BleBase::didDiscoverCharacteristicsForService(CBPeripheral& peripheral, CBService& service, const CBError* error)
{
    const PeripheralRef self = Ref(peripheral);
    // This covers both services: a failure in the device information service also ends the link.
    if (error != nullptr)
    {
        updateDeviceState(self, kLinkCharacteristicFailed);
        disconnectBleDevice(self);
        return;
    }
    const std::vector<CharacteristicRef> characteristics = service.characteristics();
    if (service.UUID() == CBUUID::UUIDWithString(kDeviceInformationUuid))
    {
        for (const CharacteristicRef& characteristic : characteristics)
            if (characteristic->UUID() == CBUUID::UUIDWithString(kSystemIdUuid))
                peripheral.readValueForCharacteristic(*characteristic);
        // Returns before the ready state is set, so reading the System ID cannot mark a link ready
        // ahead of the user service.
        return;
    }
    if (service.UUID() != CBUUID::UUIDWithString(USER_SERVICE))
        return;
    for (const CharacteristicRef& characteristic : characteristics)
    {
        const uint32_t properties = characteristic->properties();
        if ((properties & CBCharacteristicPropertyNotify) != 0 && characteristic->UUID() == CBUUID::UUIDWithString(USER_READ))
        {
            peripheral.setNotifyValue(true, *characteristic);
            onCharacteristicInfo(DevCharacteristic{self, characteristic, 1});
        }
        if ((properties & CBCharacteristicPropertyWrite) != 0 && characteristic->UUID() == CBUUID::UUIDWithString(USER_WRITE))
        {
            // The plain write property is required first. Write alone gives type 2, write plus
            // write-without-response gives type 3, and write-without-response alone gives no
            // record.
            const bool withoutResponse = (properties & CBCharacteristicPropertyWriteWithoutResponse) != 0;
            onCharacteristicInfo(DevCharacteristic{self, characteristic, withoutResponse ? 3 : 2});
        }
    }
    // Comes after the loop so that the entry already holds its characteristics when observers hear
    // that it is ready and start sending.
    updateDeviceState(self, kLinkReady);
}

void BleBase::didUpdateValueForCharacteristic(CBPeripheral& peripheral, CBCharacteristic& characteristic, const CBError* error)
{
    if (error != nullptr)
    {
        printf_console("Error discovering characteristics: %s\n", error->description.c_str());
        return;
    }
    const PeripheralRef self = Ref(peripheral);
    const CharacteristicRef cha = RefOf(peripheral, characteristic);
    if (characteristic.UUID() == CBUUID::UUIDWithString(USER_READ))
    {
        const DevData data(self, cha, characteristic.value());
        Post(RECEIVEDATANotification, &data);
    }
    else if (characteristic.UUID() == CBUUID::UUIDWithString(kSystemIdUuid))
    {
        BTInfo* info = getBTDeiceInfoByPer(self);
        const Data& value = characteristic.value();
        // The address is stored before posting, so an observer finds mBleMac filled. A value that
        // is not 8 bytes long, or a peripheral outside the table, posts nothing.
        if (info != nullptr && info->setDevMac(value.data(), static_cast<int32_t>(value.size())))
        {
            const DevData data(self, cha, value);
            Post(MACINFONotification, &data);
        }
    }
}

void BleBase::didWriteValueForCharacteristic(CBPeripheral& peripheral, CBCharacteristic& characteristic, const CBError* error)
{
    if (error != nullptr)
    {
        printf_console("Error discovering characteristics: %s\n", error->description.c_str());
        return;
    }
    // Confirmations for other characteristics are dropped without a notification.
    if (characteristic.UUID() != CBUUID::UUIDWithString(USER_WRITE))
        return;
    const PeripheralRef self = Ref(peripheral);
    const DevData data(self, RefOf(peripheral, characteristic), characteristic.value());
    Post(WRITEDATAOKNotification, &data);
}

// A failed subscription is logged and nothing more; the link state does not change.
void BleBase::didUpdateNotificationStateForCharacteristic(CBPeripheral&, CBCharacteristic&, const CBError* error)
{
    if (error != nullptr)
        printf_console("改变通知状态\n");
}

void BleBase::didUpdateValueForDescriptor(CBPeripheral&, const std::string& descriptor, const CBError*)
{
    printf_console("描述==%s\n", descriptor.c_str());
}
