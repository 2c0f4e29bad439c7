#pragma once
// The native meter bridge: scripts call its six C entry points; it is the
// BLE facade's delegate and turns every event into a one-text message to the
// scene object "BleMeterPlugin#" (delivered in the next frame's message
// step). A second central of its own reports the Bluetooth power state.
// Main thread only.

#include "BleLibrary/BleWrapper/BleWrapper.h"

#include <memory>
#include <string>

// Receives the parsed command bytes.
class BleMeterPluginDelegate
{
public:
    virtual ~BleMeterPluginDelegate() = default;
    virtual void onSendBuffer(const std::string& key, const uint8_t* bytes, int32_t length) = 0;
};

class BleMeterPlugin : public BleWrapperDelegate,
                       public BleMeterPluginDelegate,
                       public corebluetooth::CBCentralManagerDelegate,
                       public std::enable_shared_from_this<BleMeterPlugin>
{
public:
    static std::shared_ptr<BleMeterPlugin> sharedManager();

    // Replaces the central and the facade, and with it the device table.
    void InitBleService();
    void StartScan();
    void StopScan();
    void ConnectBleDevice(const std::string& key);
    void DisConnectBleDevice(const std::string& key);
    // Null hex text: the command had no bytes.
    void DoSendData(const std::string* hexText, const std::string& key);

    void onSendBuffer(const std::string& key, const uint8_t* bytes, int32_t length) override;
    void onRecieviceData(const DevData& data) override;
    void onWriteDataOk(const DevData& data) override;
    void onFoundNewBleDev(const ScanInfo& report) override;
    void onBTConnectState(const PeripheralRef& peripheral, int32_t state) override;
    void onBTMacInfo(const DevData& data) override;
    void centralManagerDidUpdateState(corebluetooth::CBCentralManager& central) override;

    BleWrapper* GetWrapper() { return mBleWrapper.get(); }
    const PeripheralRef& GetThePeri() const { return ThePeri; }
    // Drops the facade and the central (tests, and the end of the process).
    void Release();

private:
    std::unique_ptr<BleWrapper> mBleWrapper;
    PeripheralRef ThePeri;
    std::weak_ptr<BleMeterPluginDelegate> mTheDelegate;
    std::shared_ptr<corebluetooth::CBCentralManager> CM;
};

// The bytes as "%02X" tokens joined by ",".
std::string BleHexTokens(const uint8_t* bytes, size_t length);
// The "BleScanResult" text of a report of at least four bytes.
std::string BleScanReportText(const std::string& name, const uint8_t* bytes, size_t length);

extern "C" {
void _InitBleService();
void _onVorlaStartScan();
void _onVorlaStopScan();
void _onChooseToConnect(const char* key);
void _DisConnect(const char* key);
void _doSendData(const char* command);
}
