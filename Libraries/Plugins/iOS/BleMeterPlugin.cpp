/*
 * Bridges a script layer and a Bluetooth LE wrapper through one shared plugin object. Commands
 * enter through the exported C functions, pass to the shared object and go on to mBleWrapper;
 * scan, data, connection and power events come back through the callbacks, become short strings
 * and leave through Send. InitBleService has to run first, because scan, connect and send requests
 * do nothing while mBleWrapper is null, and Release returns the object to that state. Outgoing
 * data takes one extra hop: DoSendData parses the hex text, then hands the bytes to onSendBuffer
 * through the weak mTheDelegate.
 */
#include "Libraries/Plugins/iOS/BleMeterPlugin.h"

#include "Libraries/Plugins/iOS/CommandBytes.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/SplitAtEvery.h"
#include "Runtime/WebScripting/WebScripting.h"

using namespace corebluetooth;

namespace
{
const char* const UUID_SERVICE = "FFF0";
const char* const UUID_READ = "FFF2";
const char* const UUID_WRITE = "FFF1";
const char* const kReceiver = "BleMeterPlugin#";

void Send(const char* method, const std::string& text)
{
    VorlaSendMessage(kReceiver, method, text.c_str());
}
} // namespace

namespace
{
// Each byte as two upper-case hex digits, "," between them.
void AppendHexTokens(std::string& text, const uint8_t* bytes, size_t length)
{
    static const char kDigits[] = "0123456789ABCDEF";
    for (size_t i = 0; i < length; ++i)
    {
        // The comma leads the token so that one array serves both cases: the first byte skips it,
        // later bytes keep it. Bytes 0x02, 0x1B give "02" and then ",1B", so there is no trailing
        // comma, and zero bytes append nothing.
        const char token[] = {',', kDigits[bytes[i] >> 4], kDigits[bytes[i] & 15]};
        text.append(i == 0 ? token + 1 : token, i == 0 ? 2 : 3);
    }
}
} // namespace

std::string BleHexTokens(const uint8_t* bytes, size_t length)
{
    std::string text;
    text.reserve(3 * length);
    AppendHexTokens(text, bytes, length);
    return text;
}

// Builds key, '-', name, fixed head and payload in that order. Bytes AA BB CC DD with the name
// "M1" give the key followed by "-M1|02,01,06,1B,FF,AA,BB,CC,DD". The key is read from bytes
// before length is looked at, so the caller must check for a minimum length first.
std::string BleScanReportText(const std::string& name, const uint8_t* bytes, size_t length)
{
    // Ends in a comma because AppendHexTokens writes none before its first byte.
    static const char kHead[] = "|02,01,06,1B,FF,";
    std::string text = BleDeviceKey(bytes);
    text.reserve(text.size() + 1 + name.size() + sizeof(kHead) + 3 * length);
    text += '-';
    text += name;
    text += kHead;
    AppendHexTokens(text, bytes, length);
    return text;
}

std::shared_ptr<BleMeterPlugin> BleMeterPlugin::sharedManager()
{
    // Never destroyed: the process's exit must not tear the facade down after
    // the notification centre and run loop it uses are gone.
    static const std::shared_ptr<BleMeterPlugin>* const s_Shared =
        new std::shared_ptr<BleMeterPlugin>(std::make_shared<BleMeterPlugin>());
    return *s_Shared;
}

void BleMeterPlugin::InitBleService()
{
    printf_console("LibVorla InitBleMeter  !!!\n");
    CM = CBCentralManager::Create(weak_from_this(), DispatchQueue::Main());
    // Destroys the old wrapper before the new one is built; plain assignment would construct the
    // second while the first was still alive.
    mBleWrapper.reset();
    mBleWrapper = std::make_unique<BleWrapper>();
    // A weak reference, so the wrapper does not keep its owner alive. weak_from_this only works
    // because sharedManager holds the object in a shared_ptr.
    mBleWrapper->setDelegate(weak_from_this());
    mTheDelegate = weak_from_this();
    // All three arguments are C strings, so a swapped read and write UUID would still compile.
    mBleWrapper->setUserUuid(UUID_SERVICE, UUID_READ, UUID_WRITE);
}

// Later commands see the null wrapper and return early until InitBleService runs again.
// mTheDelegate stays set, which does no harm since DoSendData tests the wrapper first.
void BleMeterPlugin::Release()
{
    mBleWrapper.reset();
    CM.reset();
    ThePeri.reset();
}

void BleMeterPlugin::StartScan()
{
    printf_console("LibVorla StartScan  !!!\n");
    if (mBleWrapper == nullptr)
        return;
    // Ends a scan that may still be running, so a repeated call restarts scanning.
    mBleWrapper->StopScan();
    mBleWrapper->StartScan();
}

void BleMeterPlugin::StopScan()
{
    printf_console("LibVorla StopScan  !!!\n");
    if (mBleWrapper != nullptr)
        mBleWrapper->StopScan();
}

void BleMeterPlugin::ConnectBleDevice(const std::string& key)
{
    if (mBleWrapper == nullptr)
        return;
    printf_console("LibVorla ConnectBleDevice: %s\n", key.c_str());
    mBleWrapper->connectBleDevice(key);
}

void BleMeterPlugin::DisConnectBleDevice(const std::string& key)
{
    if (mBleWrapper == nullptr)
        return;
    printf_console("LibVorla DisConnectBleDevice: %s\n", key.c_str());
    mBleWrapper->disconnectBleDevice(key);
}

// A null hexText skips parsing and still reaches onSendBuffer, with a length of 0.
void BleMeterPlugin::DoSendData(const std::string* hexText, const std::string& key)
{
    if (mBleWrapper == nullptr)
        return;
    std::vector<uint8_t> bytes;
    if (hexText != nullptr)
    {
        const std::vector<std::string> tokens = SplitAtEvery(*hexText, ',');
        for (const std::string& token : tokens)
            printf_console("LibVorla DoSendData info: %s|%i\n", token.c_str(), static_cast<int>(tokens.size()));
        // A token outside the byte table refuses the whole command rather
        // than sending a byte nobody wrote.
        if (!CommandBytesFromHexText(*hexText, bytes))
        {
            printf_console("LibVorla DoSendData refused: %s\n", hexText->c_str());
            return;
        }
        for (uint8_t byte : bytes)
            printf_console("%02X\n", byte);
        printf_console("on iOS Do Send Data: %s\n", hexText->c_str());
    }
    // The bytes vector is local, so the pointer passed on is valid only until this function
    // returns.
    if (std::shared_ptr<BleMeterPluginDelegate> delegate = mTheDelegate.lock())
        delegate->onSendBuffer(key, bytes.data(), static_cast<int32_t>(bytes.size()));
}

void BleMeterPlugin::onSendBuffer(const std::string& key, const uint8_t* bytes, int32_t length)
{
    if (mBleWrapper != nullptr)
        mBleWrapper->sendDataToBleById(key, bytes, length);
}

void BleMeterPlugin::onFoundNewBleDev(const ScanInfo& report)
{
    // The key needs four bytes: shorter reports (none at all too) send nothing.
    if (report.mLenght < 4 || report.mPeripheral == nullptr)
        return;
    const std::string text = BleScanReportText(report.mPeripheral->name().value_or(""), report.mData.data(), report.mData.size());
    printf_console("on iOS Raw Data: %s\n", text.c_str());
    Send("BleScanResult", text);
}

void BleMeterPlugin::onRecieviceData(const DevData& data)
{
    // Empty data sends no message, so the receiver does not get an empty string.
    if (data.mData.empty())
        return;
    const std::string text = BleHexTokens(data.mData.data(), data.mData.size());
    printf_console("on iOS OnWriteDataOk: %s\n", text.c_str());
    Send("OnWriteDataOk", text);
}

// Does nothing: the "OnWriteDataOk" message is sent by onRecieviceData, when data arrives, not
// when a write completes.
void BleMeterPlugin::onWriteDataOk(const DevData&)
{
}

// Translates wrapper states into the codes the receiver gets: 1 becomes "2", 2 and 7 become "4",
// and 4 becomes "0", so state 7 sends "000|4". ThePeri is held only after 2 or 7 and dropped on 1
// or 4. Other states leave it alone and send nothing.
void BleMeterPlugin::onBTConnectState(const PeripheralRef& peripheral, int32_t state)
{
    const char* code = nullptr;
    if (state == 1)
    {
        code = "2";
        ThePeri.reset();
    }
    else if (state == 2 || state == 7)
    {
        code = "4";
        ThePeri = peripheral;
    }
    else if (state == 4)
    {
        code = "0";
        ThePeri.reset();
    }
    if (code == nullptr)
        return;
    const std::string text = std::string("000|") + code;
    printf_console("on iOS Connect State:%s\n", text.c_str());
    Send("DeviceState", text);
}

void BleMeterPlugin::onBTMacInfo(const DevData& data)
{
    printf_console("MAC: %s\n", BleHexTokens(data.mData.data(), data.mData.size()).c_str());
}

void BleMeterPlugin::centralManagerDidUpdateState(CBCentralManager& central)
{
    const CBManagerState state = central.state();
    // Unknown is not an answer yet, so nothing is sent; states other than powered on, such as
    // unauthorized or resetting, are reported as "No".
    if (state == CBManagerStateUnknown)
        return;
    const char* text = state == CBManagerStatePoweredOn ? "Yes" : "No";
    printf_console("on iOS message: %s\n", text);
    Send("DeviceBleState", text);
}

extern "C" {
void _InitBleService()
{
    BleMeterPlugin::sharedManager()->InitBleService();
}

void _onVorlaStartScan()
{
    BleMeterPlugin::sharedManager()->StartScan();
}

void _onVorlaStopScan()
{
    BleMeterPlugin::sharedManager()->StopScan();
}

void _onChooseToConnect(const char* key)
{
    // Building a std::string from a null pointer is undefined, so null becomes an empty key.
    BleMeterPlugin::sharedManager()->ConnectBleDevice(key != nullptr ? key : "");
}

void _DisConnect(const char* key)
{
    BleMeterPlugin::sharedManager()->DisConnectBleDevice(key != nullptr ? key : "");
}

// The text before the first comma is the device key and the rest is the hex command: "k,01,0A"
// sends "01,0A" to "k". A key alone takes the null path of DoSendData.
void _doSendData(const char* command)
{
    const std::vector<std::string> tokens = SplitAtEvery(command != nullptr ? command : "", ',');
    if (tokens.size() < 2)
    {
        BleMeterPlugin::sharedManager()->DoSendData(nullptr, tokens[0]);
        return;
    }
    std::string hexText = tokens[1];
    // Puts back the commas removed by the split, because DoSendData expects one comma-separated
    // string.
    for (size_t i = 2; i < tokens.size(); ++i)
        hexText += "," + tokens[i];
    BleMeterPlugin::sharedManager()->DoSendData(&hexText, tokens[0]);
}
}
