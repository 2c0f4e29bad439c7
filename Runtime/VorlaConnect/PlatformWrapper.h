#pragma once
// The device, application, graphics and clock values the cloud services
// report, each read from one neighbouring service with a fixed fallback.
// The flag words' bit positions are part of the analytics payload. Main
// thread, except the clock getters, which any thread may call.

#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Core/String.h"
#include "Runtime/Math/Vector3.h"

#include <cstdint>

namespace VorlaEngine
{
namespace PlatformWrapper
{
    // Clock, identifiers and preferences.
    // Milliseconds since the epoch from the time of day; 0 when it fails.
    uint64_t GetCurrentMillisecondsInUTC();
    // Negative east of UTC (UTC minus local time).
    int32_t GetLocalTimeOffsetInMilliseconds();
    // The same for one moment (seconds since the epoch).
    int32_t LocalTimeOffsetInMillisecondsAt(int64_t secondsSinceEpoch);
    // A fresh identifier, never negative as a signed number.
    uint64_t GenerateRandomId();
    // The identifier the generator gives for one clock seed.
    uint64_t RandomIdForSeed(uint32_t seed);
    const char* GameEngineVersion();
    // Empty while no connect settings exist.
    core::string GetCloudUserId();
    void SetPlayerPrefsString(const core::string& key, const core::string& value);
    core::string GetPlayerPrefsString(const core::string& key, const core::string& defaultValue);
    // Stored as unsigned decimal text; a text that is no number reads 0.
    void SetPlayerPrefsUInt64(const core::string& key, uint64_t value);
    uint64_t GetPlayerPrefsUInt64(const core::string& key, uint64_t defaultValue);

    // Application and build.
    core::string GetApplicationId();
    core::string GetBundleIdentifier();
    core::string GetApplicationVersion();
    core::string GetApplicationInstallerName();
    // "store", "dev_release", "adhoc", "enterprise", "editor" for 1 to 5, else empty.
    core::string GetApplicationInstallMode();
    const char* InstallModeText(int mode);
    bool IsRootedOrJailbroken();
    bool IsDebugDevice();
    // Empty (or null) when there are no build settings.
    core::string GetBuildVersion();
    core::string GetApplicationBuildGUID();
    const dynamic_array<core::string>* GetBuildTags();
    const dynamic_array<core::string>* GetEnabledVRDevices();
    uint32_t GetInfoFlags();
    float GetUIScale();
    bool GetWin8ScalingMode();
    bool IsArApp();

    // Device.
    core::string GetOperatingSystem();
    core::string GetDeviceName();
    core::string GetDeviceModel();
    core::string GetProcessorType();
    int32_t GetProcessorCount();
    int32_t GetProcessorFrequencyMHz();
    int32_t GetPhysicalMemoryMB();
    core::string GetSystemLanguageCulture();
    // 0 without a screen manager.
    uint32_t GetScreenDPI();
    // "width x height" in pixels; empty without a screen manager.
    core::string GetScreenResolution();
    uint32_t GetSensorFlags();

    // Graphics: the capability record and the device.
    core::string GetGraphicsRendererString();
    core::string GetGraphicsVendor();
    int32_t GetGraphicsDeviceId();
    int32_t GetGraphicsDeviceVendorId();
    // The fixed version text without the driver library text and the
    // character before it.
    core::string GetCleanGraphicsFixedVersion();
    core::string CleanFixedVersion(const core::string& fixedVersion, const core::string& driverLibrary);
    core::string GetGraphicsDriverLibraryString();
    uint32_t GetVideoMemoryMB();
    uint32_t GetShaderCaps();
    // 0 without a device.
    uint32_t GetRendererAPI();
    int32_t GetMaxTextureSize();
    int32_t GetMaxCubeMapSize();
    int32_t GetSupportedRenderTargetCount();
    uint32_t GetCopyTextureSupport();
    uint32_t GetTextureFormatSupportFlags();
    uint32_t GetRenderTextureFormatSupportFlags();
    uint32_t GetGraphicsCapsSupportFlags();

    // VR: no device interface exists, so these give their fallbacks.
    core::string GetVRDeviceName();
    core::string GetVRDeviceModel();
    float GetVRFieldOfView();
    float GetVRDeviceRefreshRate();
    float GetVRAspectRatio();
    float GetVRUserDeviceIPD();
    int32_t GetVRDeviceMirrorMode();
    float GetVRRenderScale();
    Vector3f GetVRPlayAreaBoundaryDimension();
    Vector3f GetVRTrackedAreaBoundaryDimension();
    // Leave the array as it is without a device.
    void GetVRPlayAreaGeometry(dynamic_array<Vector3f>& geometry);
    void GetVRTrackedAreaGeometry(dynamic_array<Vector3f>& geometry);
}
}
