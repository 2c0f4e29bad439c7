#pragma once
// The native core of the BLE library: one central, the table of meters seen
// (keyed by the first four manufacturer bytes), connection and GATT
// discovery of the meter service, notify, System ID read, writes, and a link
// state per device. Everything it learns is posted as a named notification on
// the default notification centre. Main thread only.

#include "Platform/CoreBluetooth/CBCentralManager.h"
#include "Platform/CoreBluetooth/CBPeripheral.h"

#include <map>
#include <memory>
#include <string>

// Notification names; the object carried is the record named beside each.
extern const char* const NEWDEVICENotification;       // ScanInfo
extern const char* const UPDATEDEVICENotification;    // BleDevice
extern const char* const RECEIVEDATANotification;     // DevData
extern const char* const WRITEDATAOKNotification;     // DevData
extern const char* const MACINFONotification;         // DevData

typedef std::shared_ptr<corebluetooth::CBPeripheral> PeripheralRef;
typedef std::shared_ptr<corebluetooth::CBCharacteristic> CharacteristicRef;

// Link states of a device entry.
enum BleLinkState : int32_t
{
    kLinkNone = 0,
    kLinkConnecting = 1,
    kLinkConnected = 2,
    kLinkConnectFailed = 3,
    kLinkDisconnected = 4,
    kLinkServiceFailed = 5,
    kLinkCharacteristicFailed = 6,
    kLinkReady = 7,
};
// The text stored with a state; null outside 0 to 7.
const char* BleLinkStateText(int32_t state);

// The device key: the first four bytes as eight upper-case hex digits. The
// data must hold four bytes.
std::string BleDeviceKey(const uint8_t* data);

// One device-table entry.
struct BTInfo
{
    PeripheralRef mPer;
    CharacteristicRef mChaRx;
    CharacteristicRef mChaTx;
    std::string mParam;
    std::string mName;
    corebluetooth::Data mScanBuf;
    corebluetooth::Data mBleMac;   // empty until read
    int32_t mBufLen = 0;
    int32_t mState = kLinkNone;
    int32_t mTag = 0;
    int32_t mTxAck = 0;

    BTInfo(const PeripheralRef& peripheral, const uint8_t* bytes, int32_t length);
    // Only exactly 8 bytes are taken.
    bool setDevMac(const uint8_t* bytes, int32_t length);
    // Only a report of the stored length replaces the bytes.
    void updateScanBuf(const uint8_t* bytes, int32_t length);
};

// One advertising report.
struct ScanInfo
{
    PeripheralRef mPeripheral;
    corebluetooth::Data mData;
    int32_t mLenght = 0;
    int32_t mRssi = 0;   // left unset, as received
    ScanInfo(const PeripheralRef& peripheral, const uint8_t* bytes, int32_t length);
};

// Bytes received from or confirmed by a characteristic.
struct DevData
{
    PeripheralRef mPer;
    CharacteristicRef mCha;
    corebluetooth::Data mData;
    int32_t mLenght = 0;
    DevData(const PeripheralRef& peripheral, const CharacteristicRef& characteristic, const corebluetooth::Data& data);
};

// A discovered characteristic and its role: 1 notify, 2 write with response,
// 3 write without response.
struct DevCharacteristic
{
    PeripheralRef Per;
    CharacteristicRef cha;
    int32_t type = 0;
};

// A link-state change; made only for the two meter names.
struct BleDevice
{
    PeripheralRef mPeripheral;
    int32_t mState = 0;
    std::vector<DevCharacteristic> mCharaArray;
    // Null for any other name (or none).
    static std::unique_ptr<BleDevice> initWith(const PeripheralRef& peripheral, int32_t state);
    size_t addCharacteristic(const DevCharacteristic& characteristic);
};

class BleBase : public corebluetooth::CBCentralManagerDelegate,
                public corebluetooth::CBPeripheralDelegate,
                public std::enable_shared_from_this<BleBase>
{
public:
    // Logs the version and creates the central.
    static std::shared_ptr<BleBase> Create();
    ~BleBase() override;

    std::shared_ptr<corebluetooth::CBCentralManager> initalCentral();
    void setUserUuid(const std::string& service, const std::string& read, const std::string& write);
    // Null scans for every peripheral. A running scan is left alone.
    void StartScan(const std::string* service);
    void StopScan();
    bool isScanning() const { return mScanning; }

    void connectBleDevice(const PeripheralRef& peripheral);
    bool connectBleDeviceById(const std::string& key);
    void disconnectBleDevice(const PeripheralRef& peripheral);
    bool disconnectBleDeviceById(const std::string& key);
    bool sendDataToBleById(const std::string& key, const uint8_t* bytes, int32_t length);
    bool sendDataToBLE(const PeripheralRef& peripheral, const CharacteristicRef& characteristic, const corebluetooth::Data* data,
                       int32_t ack);

    BTInfo* getBTDeiceInfo(const std::string& key);
    BTInfo* getBTDeiceInfoByPer(const PeripheralRef& peripheral);
    BTInfo* checkBTDevice(const PeripheralRef& peripheral);
    int32_t getBTDeviceIndex(const PeripheralRef& peripheral);
    void addBTDevice(const ScanInfo& report);
    void updateBTDeviceState(const PeripheralRef& peripheral, int32_t state);
    void updateCharaceristic(const DevCharacteristic& record);
    void cleanBTDevArrays() { mBTDevDictionary.clear(); }
    size_t GetDeviceCount() const { return mBTDevDictionary.size(); }
    bool GetBtPower() const { return mBtPower; }

    // Central and peripheral callbacks.
    void centralManagerDidUpdateState(corebluetooth::CBCentralManager& central) override;
    void didDiscoverPeripheral(corebluetooth::CBCentralManager& central, const PeripheralRef& peripheral,
                               const corebluetooth::AdvertisementData& advertisement, int rssi) override;
    void didConnectPeripheral(corebluetooth::CBCentralManager& central, const PeripheralRef& peripheral) override;
    void didFailToConnectPeripheral(corebluetooth::CBCentralManager& central, const PeripheralRef& peripheral,
                                    const corebluetooth::CBError* error) override;
    void didDisconnectPeripheral(corebluetooth::CBCentralManager& central, const PeripheralRef& peripheral,
                                 const corebluetooth::CBError* error) override;
    void didDiscoverServices(corebluetooth::CBPeripheral& peripheral, const corebluetooth::CBError* error) override;
    void didDiscoverCharacteristicsForService(corebluetooth::CBPeripheral& peripheral, corebluetooth::CBService& service,
                                              const corebluetooth::CBError* error) override;
    void didUpdateValueForCharacteristic(corebluetooth::CBPeripheral& peripheral, corebluetooth::CBCharacteristic& characteristic,
                                         const corebluetooth::CBError* error) override;
    void didWriteValueForCharacteristic(corebluetooth::CBPeripheral& peripheral, corebluetooth::CBCharacteristic& characteristic,
                                        const corebluetooth::CBError* error) override;
    void didUpdateNotificationStateForCharacteristic(corebluetooth::CBPeripheral& peripheral,
                                                     corebluetooth::CBCharacteristic& characteristic,
                                                     const corebluetooth::CBError* error) override;
    void didUpdateValueForDescriptor(corebluetooth::CBPeripheral& peripheral, const std::string& descriptor,
                                     const corebluetooth::CBError* error) override;

private:
    BleBase();
    void onFoundNewBleDev(const ScanInfo& report);
    void onUpdateDeviceState(const BleDevice& device);
    void onCharacteristicInfo(const DevCharacteristic& record);
    void updateDeviceState(const PeripheralRef& peripheral, int32_t state);
    PeripheralRef Ref(corebluetooth::CBPeripheral& peripheral);

    bool mScanning = false;
    std::string USER_SERVICE = "FFF0";
    std::string USER_READ = "FFF2";
    std::string USER_WRITE = "FFF1";
    bool mBtPower = false;
    std::shared_ptr<corebluetooth::CBCentralManager> mCentral;
    // Ordered by key, which is the order every walk over the table takes.
    std::map<std::string, std::unique_ptr<BTInfo>> mBTDevDictionary;
};
