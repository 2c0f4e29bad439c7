#pragma once
// Describes the device, in one of two forms. The full form carries the
// system, application, build, screen and graphics values; the client sends it
// only when the device-info hash of the base values changed, so the base
// values and the hash are read at construction and the rest only by
// CollectExtraInfo. The advertising form carries the advertising identifier
// and the tracking choice and nothing else. Built on the main thread, where
// the getters read.

#include "Runtime/CloudWebServices/CloudServiceEvent.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Core/String.h"

#include <cstdint>

namespace VorlaEngine
{
namespace Connect
{
    class DeviceInfoEvent : public CloudWebService::CloudServiceEvent
    {
    public:
        // The full form with its base values and hash.
        DeviceInfoEvent();
        // The advertising form; its hash is 0 and nothing else is read.
        DeviceInfoEvent(const core::string& advertisingId, bool trackingEnabled);

        // Reads the members from the model to the render target count.
        void CollectExtraInfo();

        using CloudServiceEvent::ToJsonString;
        // A non-empty advertising identifier selects the advertising form,
        // whatever else the event holds.
        void ToJsonString(JSONWrite& writer) override;

        // XXH32 of the seven values that tell whether the device changed.
        static uint32_t ComputeDeviceInfoHash(const core::string& operatingSystem, const core::string& applicationVersion,
                                              const core::string& engineVersion, bool rooted, bool debugBuild,
                                              const core::string& vrDeviceName, const core::string& vrDeviceModel);

        uint32_t GetDeviceInfoHash() const { return m_DeviceInfoHash; }
        const core::string& GetOperatingSystem() const { return m_OperatingSystem; }
        const core::string& GetApplicationVersion() const { return m_ApplicationVersion; }
        const core::string& GetEngineVersion() const { return m_EngineVersion; }
        bool IsRootedOrJailbroken() const { return m_RootedJailbroken; }
        bool IsDebugBuild() const { return m_DebugBuild; }
        const dynamic_array<core::string>& GetVRDevices() const { return m_VRDevices; }
        const core::string& GetAdvertisingId() const { return m_AdvertisingId; }
        bool IsAdvertisingTrackingEnabled() const { return m_AdvertisingTracking; }

    private:
        core::string m_AdvertisingId;
        bool m_AdvertisingTracking = false;

        // Base values, read at construction of the full form.
        core::string m_OperatingSystem;
        core::string m_ApplicationVersion;
        bool m_RootedJailbroken = false;
        bool m_DebugBuild = false;
        core::string m_VRDeviceName;
        core::string m_VRDeviceModel;
        dynamic_array<core::string> m_VRDevices;
        dynamic_array<core::string> m_BuildTags;
        bool m_ArPluginLoaded = false;
        // Enters the hash; not written.
        core::string m_EngineVersion;
        uint32_t m_DeviceInfoHash = 0;

        // Read by CollectExtraInfo.
        core::string m_Model;
        core::string m_DeviceName;
        core::string m_Cpu;
        uint32_t m_CpuCount = 0;
        uint32_t m_CpuFrequency = 0;
        uint32_t m_Ram = 0;
        uint32_t m_VRam = 0;
        core::string m_Screen;
        uint32_t m_Dpi = 0;
        core::string m_Language;
        uint32_t m_Sensors = 0;
        uint32_t m_Flags = 0;
        core::string m_AppName;
        core::string m_AppInstallMode;
        core::string m_AppInstallStore;
        core::string m_AppBuildVersion;
        float m_UIScale = 0.0f;
        bool m_Win8UIScaling = false;
        int32_t m_GfxDeviceId = 0;
        int32_t m_GfxDeviceVendorId = 0;
        core::string m_GfxName;
        core::string m_GfxVendor;
        core::string m_GfxVersion;
        core::string m_GfxDriver;
        uint32_t m_GfxShader = 0;
        uint32_t m_GfxApi = 0;
        uint32_t m_GfxTex = 0;
        uint32_t m_GfxRenderTarget = 0;
        uint32_t m_GfxFlags = 0;
        int32_t m_MaxTextureSize = 0;
        uint32_t m_CopyTextureSupport = 0;
        int32_t m_MaxCubemapSize = 0;
        int32_t m_RenderTargetCount = 0;
    };
}
}
