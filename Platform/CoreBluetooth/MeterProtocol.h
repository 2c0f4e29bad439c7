#pragma once
// The meter's protocol sheet: every fixed text and byte of the link that the
// native library, the script plug-in, the screens and the simulated meter
// share. README's "Meter protocol" section says the same; change both.
// Plain constants, no code: any layer may include it.

#include <cstddef>
#include <cstdint>

namespace meterprotocol
{
// GATT layout of the meter.
inline constexpr const char* kServiceUuid = "FFF0";
inline constexpr const char* kWriteUuid = "FFF1";
inline constexpr const char* kNotifyUuid = "FFF2";
inline constexpr const char* kDeviceInformationUuid = "180A";
inline constexpr const char* kSystemIdUuid = "2A23";
inline constexpr size_t kSystemIdLength = 8;

// The advertised name the application accepts; the other name that gets
// link states is a sibling meter the application does not show.
inline constexpr const char* kAcceptedName = "anemometer";
inline constexpr const char* kSiblingName = "Dale Gauge";

// Manufacturer data: 26 bytes, big-endian fields.
inline constexpr size_t kManufacturerDataLength = 26;
inline constexpr size_t kNumberOffset = 0;    // 4 bytes, also the device key
inline constexpr size_t kLabelOffset = 4;     // 6 character codes
inline constexpr size_t kLabelLength = 6;
inline constexpr size_t kModelOffset = 10;    // 1 byte
inline constexpr size_t kFlagsOffset = 11;    // 1 byte
inline constexpr size_t kVelocityOffset = 12; // 4 bytes, 0.01 per step
inline constexpr size_t kFlowOffset = 16;     // 4 bytes, 0.1 per step
inline constexpr size_t kTemperatureOffset = 20; // 2 bytes, 0.1 per step
inline constexpr size_t kHumidityOffset = 22; // 2 bytes, 0.1 per step
inline constexpr size_t kCo2Offset = 24;      // 2 bytes, whole units

// Model codes (reading-line field 2).
inline constexpr int kModelBasic = 1;
inline constexpr int kModelHumidity = 2;
inline constexpr int kModelCo2 = 3;

// Status bits of the flags byte and the texts they select (fields 3, 4, 5, 13).
inline constexpr uint8_t kFlagImperial = 0x01;   // bit 0: 1 Fahrenheit, 0 Celsius
inline constexpr uint8_t kFlagMaximum = 0x02;    // bit 1: 1 maximum hold on
inline constexpr uint8_t kFlagHold = 0x04;       // bit 2: 1 reading hold on
inline constexpr uint8_t kFlagCubicFeet = 0x08;  // bit 3: 1 cubic feet per minute
inline constexpr const char* kHoldOnText = "HOLD";
inline constexpr const char* kHoldOffText = "LIVE";
inline constexpr const char* kMaximumOnText = "MAX";
inline constexpr const char* kMaximumOffText = "CUR";
inline constexpr const char* kImperialText = "F";
inline constexpr const char* kMetricText = "C";
inline constexpr const char* kCubicFeetText = "CFM";
inline constexpr const char* kCubicMetresText = "CMH";

// Reading line: error fields and placeholders start with the marker, which no
// number begins with.
inline constexpr char kMarker = '#';
inline constexpr const char* kPlaceholderText = "#---";  // wet bulb, dew point
// Errors are the marker and the code in decimal ("#99"); field 0 and CO2 are
// plain decimals; scaled values have these decimals, always with '.'.
inline constexpr int kVelocityDecimals = 2;   // field 6
inline constexpr int kScaledDecimals = 1;     // fields 7, 8, 9
inline constexpr int kComputedDecimals = 2;   // fields 11, 12
// A ',' among the six label bytes would split field 1; the line writes this.
inline constexpr char kLabelCommaReplacement = '?';
inline constexpr size_t kReadingLineFields = 14;
inline constexpr uint32_t kError32Threshold = 0x7FFF9C;
inline constexpr uint32_t kError16Threshold = 0x7F9C;

// Commands (phone to meter, written to FFF1) and answers (notified on FFF2).
inline constexpr uint8_t kReadParametersCode = 0xA1;    // answered by A1 + block, then A3 + name
inline constexpr uint8_t kWrittenParametersCode = 0xA2; // answer to a parameter write: A2 + block
inline constexpr uint8_t kNameAnswerCode = 0xA3;        // A3 + the six label bytes
inline constexpr uint8_t kWriteParametersCode = 0xB1;   // B1 + the 9-byte block
inline constexpr uint8_t kWriteNameCode = 0xB2;         // B2 + the six label bytes
inline constexpr const char* kReadParametersCommand = "A1";
// Parameter block after the code: unit, area (4, signed), RH offset (2,
// two's complement, 0.1 %), absolute pressure (2, unsigned).
inline constexpr size_t kParameterBlockLength = 9;
inline constexpr uint8_t kUnitMetric = 0x00;
inline constexpr uint8_t kUnitImperial = 0x01;
inline constexpr char kNameFill = ' ';   // short names are filled on the right

// Connection-state codes of "DeviceState" ("000|" + code) and the plug-in's
// texts; "0" is compared first and its text is the initial message.
inline constexpr const char* kStateDisconnected = "0";
inline constexpr const char* kStateConnectFailed = "1";
inline constexpr const char* kStateConnecting = "2";
inline constexpr const char* kStateLinkLost = "3";
inline constexpr const char* kStateConnected = "4";
inline constexpr const char* kDisconnectedText = "Disconnected";
inline constexpr const char* kConnectFailedText = "Connection failed";
inline constexpr const char* kConnectingText = "Connecting";
inline constexpr const char* kLinkLostText = "Connection lost";
inline constexpr const char* kConnectedText = "Connected";

// Log prefixes of the plug-in.
inline constexpr const char* kScanResultLog = "BleMeterPlugin BleScanResult: ";
inline constexpr const char* kAnswerLog = "BleMeterPlugin OnWriteDataOk: ";
inline constexpr const char* kStartScanLog = "BleMeterPlugin OnVorlaStartScan";
inline constexpr const char* kStopScanLog = "BleMeterPlugin OnVorlaStopScan";
inline constexpr const char* kSendLog = "BleMeterPlugin DoSendData: ";
inline constexpr const char* kReadingLineLog = "Meter reading: ";
inline constexpr const char* kCounterTakenLog = "Report counter taken: ";

// Report files: PREFIX-NNN-YYMD.txt, the year's last two digits, then the
// month and day as the short date text has them, unpadded (7 March 2026 is
// "2637"); the companion file is "_" + that name. The file list skips names starting with the excluded character and
// searches "*" + text + "*"; a rename keeps the text before the first '-'.
inline constexpr const char* kNameSeparator = "-";
inline constexpr const char* kCounterFormat = "%03d";
inline constexpr const char* kReportExtension = ".txt";
inline constexpr const char* kCompanionPrefix = "_";
inline constexpr char kExcludedFirstCharacter = '_';
inline constexpr const char* kSearchWildcard = "*";
inline constexpr int kReportCounterLimit = 999;   // counters 0 to 998
} // namespace meterprotocol
