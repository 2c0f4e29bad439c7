#pragma once
// Who and what the player runs on. On Linux the stand-in answers as one fixed
// device (see ShellDeviceIdentity) with the host's processor count, memory,
// boot time and language. Almost every answer is computed once and kept; the
// strings handed out are owned by the cache. Main thread, except
// iphone::GetTimeSinceStartup, which any thread may read once the origin is set.

#include "Runtime/Core/String.h"

#include <cstdint>

// The fixed device the stand-in reports. The entry may replace any field from
// the command line before the first query; the queries keep what they read.
struct ShellDeviceIdentity
{
    const char* model = "iPhone10,3";
    const char* systemName = "iOS";
    const char* systemVersion = "12.4";
    // Null: the host name, else "iPhone".
    const char* deviceName = nullptr;
    int pixelWidth = 1125;
    int pixelHeight = 2436;
    float scale = 3.0f;
    // The runtime platform code of this player.
    int platformCode = 8;
};
ShellDeviceIdentity& GetShellDeviceIdentity();

extern "C" {
const char* VorlaDeviceModel();
int VorlaDeviceGeneration();
float VorlaDeviceDPI();
int VorlaDeviceCPUCount();
const char* VorlaDeviceName();
const char* VorlaSystemName();
const char* VorlaSystemVersion();
// Language code such as "en-US"; from LANG on Linux, else "en".
const char* VorlaSystemLanguage();
// No Linux counterpart: null.
const char* VorlaVendorIdentifier();
const char* VorlaDeviceUniqueIdentifier();
const char* VorlaAdvertisingIdentifier();
bool VorlaAdvertisingTrackingEnabled();
bool VorlaDeviceIsStylusTouchSupported();
bool VorlaDeviceIsWideColorSupported();

void VorlaSetLastLocation(double timestamp, float latitude, float longitude, float altitude,
    float horizontalAccuracy, float verticalAccuracy);
void VorlaSetLastHeading(float magneticHeading, float trueHeading, float rawX, float rawY, float rawZ,
    double timestamp);

// Records the origin of iphone::GetTimeSinceStartup; called once at process start.
void VorlaInitStartupTime();
}

// The rules behind the cached answers.
int VorlaDeviceGenerationForModel(const char* model);
float VorlaDeviceDPIForGeneration(int generation);
bool VorlaStylusSupportedForGeneration(int generation);
// "en_US.UTF-8" -> "en-US"; Chinese regions name their script as the device
// would ("zh_CN" -> "zh-Hans-CN", "zh_TW" -> "zh-Hant-TW"). Null, empty, "C"
// and "POSIX" give "en".
core::string VorlaLanguageFromLocale(const char* locale);

struct VorlaLocationFix
{
    double timestamp = 0.0;
    float latitude = 0.0f, longitude = 0.0f, altitude = 0.0f;
    float horizontalAccuracy = 0.0f, verticalAccuracy = 0.0f;
    bool valid = false;
};
struct VorlaHeading
{
    float magneticHeading = 0.0f, trueHeading = 0.0f;
    float rawX = 0.0f, rawY = 0.0f, rawZ = 0.0f;
    double timestamp = 0.0;
    bool valid = false;
};
const VorlaLocationFix& VorlaGetLastLocation();
const VorlaHeading& VorlaGetLastHeading();

namespace iphone
{
    enum { kSystemLanguageUnknown = 42 };

    int GetSystemLanguage();
    int GetLanguageIdByName(const char* name);
    // Null-terminated list of family names.
    const char** GetFontFallbacks();
    bool SupportsVibration();
    double GetTimeSinceBoot();
    // 0 on the first call (which records the origin), then seconds since it.
    double GetTimeSinceStartup();
}

namespace systeminfo
{
    core::string GetOperatingSystem();
    int GetOperatingSystemNumeric();
    // Parses "major.minor.patch" (missing parts 0) into major*10000+minor*100+patch.
    int ParseOperatingSystemNumeric(const char* version);
    core::string GetProcessorType();
    int GetProcessorFrequencyMHz();
    int GetPhysicalMemoryMB();
    int GetVideoMemoryMBApple(const char* deviceName);
    int VideoMemoryForPhysicalMB(int physicalMB);
    int GetSystemLanguage();
    bool SupportsVibration();
    bool SupportsAudio();
    bool IsARKitLoaded();
}
