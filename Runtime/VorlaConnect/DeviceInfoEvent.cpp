/*
 * Builds the "deviceInfo" event, which has two layouts under one name: a full description of the
 * device, or just the advertising identifier with its tracking switch. The constructor used
 * decides which, and ToJsonString tells them apart by whether the identifier is empty. The full
 * layout is gathered in two stages: the default constructor reads the members behind the hash, and
 * CollectExtraInfo adds the rest once the caller finds the event worth sending. Both stages must
 * be over before ToJsonString runs, or the extra members go out unfilled.
 */
#include "Runtime/VorlaConnect/DeviceInfoEvent.h"

#include "Runtime/Utilities/Word.h"
#include "Runtime/VorlaConnect/CoreEventMembers.h"
#include "Runtime/VorlaConnect/PlatformWrapper.h"

#include <xxhash.h>

namespace VorlaEngine
{
namespace Connect
{
    namespace
    {
        // Part of every hash value: with another seed the same device hashes differently, so a
        // hash persisted earlier would no longer match and the device would look changed.
        const uint32_t kDeviceInfoHashSeed = 0x8F37154B;

        // No build settings means no list: the member stays empty.
        void CopyList(const dynamic_array<core::string>* source, dynamic_array<core::string>& target)
        {
            if (source != nullptr)
                target = *source;
        }
    }

    // Leaves the advertising identifier empty, which selects the full layout. The hardware and
    // graphics queries are left to CollectExtraInfo, so an event made only to compare hashes does
    // not pay for them.
    DeviceInfoEvent::DeviceInfoEvent()
        : CloudServiceEvent("deviceInfo", CloudWebService::kCloudEventFlagsCacheImmediately)
        , m_VRDevices(kMemCloudService)
        , m_BuildTags(kMemCloudService)
    {
        m_OperatingSystem = PlatformWrapper::GetOperatingSystem();
        m_ApplicationVersion = PlatformWrapper::GetApplicationVersion();
        m_RootedJailbroken = PlatformWrapper::IsRootedOrJailbroken();
        m_DebugBuild = PlatformWrapper::IsDebugDevice();
        m_VRDeviceName = PlatformWrapper::GetVRDeviceName();
        m_VRDeviceModel = PlatformWrapper::GetVRDeviceModel();
        CopyList(PlatformWrapper::GetEnabledVRDevices(), m_VRDevices);
        CopyList(PlatformWrapper::GetBuildTags(), m_BuildTags);
        m_ArPluginLoaded = PlatformWrapper::IsArApp();
        m_EngineVersion = PlatformWrapper::GameEngineVersion();
        // Comes after the assignments above because it reads the members they fill. The VR device
        // list, the build tags and the AR switch are not inputs, so a change in those alone leaves
        // the hash as it was.
        m_DeviceInfoHash = ComputeDeviceInfoHash(m_OperatingSystem, m_ApplicationVersion, m_EngineVersion,
                                                 m_RootedJailbroken, m_DebugBuild, m_VRDeviceName, m_VRDeviceModel);
    }

    // For the short layout, so no device member is read and no hash is computed. The identifier
    // must not be empty: ToJsonString would otherwise take the event for a full one and write
    // members this constructor does not gather.
    DeviceInfoEvent::DeviceInfoEvent(const core::string& advertisingId, bool trackingEnabled)
        : CloudServiceEvent("deviceInfo", CloudWebService::kCloudEventFlagsCacheImmediately)
        , m_AdvertisingId(advertisingId)
        , m_AdvertisingTracking(trackingEnabled)
        , m_VRDevices(kMemCloudService)
        , m_BuildTags(kMemCloudService)
    {
    }

    // Joins the inputs into one text and hashes that, so equal inputs give equal hashes from one
    // run to the next. The order and format of the parts belong to the result: changing either
    // alters the hash of an unchanged device.
    uint32_t DeviceInfoEvent::ComputeDeviceInfoHash(const core::string& operatingSystem, const core::string& applicationVersion,
                                                    const core::string& engineVersion, bool rooted, bool debugBuild,
                                                    const core::string& vrDeviceName, const core::string& vrDeviceModel)
    {
        // The switches become the digits 1 and 0. System "A 1", application "2.0", engine "3", not
        // rooted, a debug build and no VR device give "A 12.0301".
        const core::string text = Format("%s%s%s%d%d%s%s", operatingSystem.c_str(), applicationVersion.c_str(),
                                         engineVersion.c_str(), rooted ? 1 : 0, debugBuild ? 1 : 0,
                                         vrDeviceName.c_str(), vrDeviceModel.c_str());
        return XXH32(text.c_str(), text.size(), kDeviceInfoHashSeed);
    }

    // Touches none of the hash's inputs, so m_DeviceInfoHash stays valid whether this runs before
    // or after the hash is compared.
    void DeviceInfoEvent::CollectExtraInfo()
    {
        m_Model = PlatformWrapper::GetDeviceModel();
        m_DeviceName = PlatformWrapper::GetDeviceName();
        m_Cpu = PlatformWrapper::GetProcessorType();
        m_CpuCount = uint32_t(PlatformWrapper::GetProcessorCount());
        m_CpuFrequency = uint32_t(PlatformWrapper::GetProcessorFrequencyMHz());
        m_Ram = uint32_t(PlatformWrapper::GetPhysicalMemoryMB());
        m_VRam = PlatformWrapper::GetVideoMemoryMB();
        m_Screen = PlatformWrapper::GetScreenResolution();
        m_Dpi = PlatformWrapper::GetScreenDPI();
        m_Language = PlatformWrapper::GetSystemLanguageCulture();
        m_Sensors = PlatformWrapper::GetSensorFlags();
        m_Flags = PlatformWrapper::GetInfoFlags();
        m_AppName = PlatformWrapper::GetBundleIdentifier();
        // Without a bundle identifier the application identifier stands in, so "app_name" is empty
        // only when both are.
        if (m_AppName.empty())
            m_AppName = PlatformWrapper::GetApplicationId();
        m_AppInstallMode = PlatformWrapper::GetApplicationInstallMode();
        m_AppInstallStore = PlatformWrapper::GetApplicationInstallerName();
        m_AppBuildVersion = PlatformWrapper::GetBuildVersion();
        m_UIScale = PlatformWrapper::GetUIScale();
        m_Win8UIScaling = PlatformWrapper::GetWin8ScalingMode();
        m_GfxDeviceId = PlatformWrapper::GetGraphicsDeviceId();
        m_GfxDeviceVendorId = PlatformWrapper::GetGraphicsDeviceVendorId();
        m_GfxName = PlatformWrapper::GetGraphicsRendererString();
        m_GfxVendor = PlatformWrapper::GetGraphicsVendor();
        m_GfxVersion = PlatformWrapper::GetCleanGraphicsFixedVersion();
        m_GfxDriver = PlatformWrapper::GetGraphicsDriverLibraryString();
        m_GfxShader = PlatformWrapper::GetShaderCaps();
        m_GfxApi = PlatformWrapper::GetRendererAPI();
        m_GfxTex = PlatformWrapper::GetTextureFormatSupportFlags();
        m_GfxRenderTarget = PlatformWrapper::GetRenderTextureFormatSupportFlags();
        m_GfxFlags = PlatformWrapper::GetGraphicsCapsSupportFlags();
        m_MaxTextureSize = PlatformWrapper::GetMaxTextureSize();
        m_CopyTextureSupport = PlatformWrapper::GetCopyTextureSupport();
        m_MaxCubemapSize = PlatformWrapper::GetMaxCubeMapSize();
        m_RenderTargetCount = PlatformWrapper::GetSupportedRenderTargetCount();
    }

    void DeviceInfoEvent::ToJsonString(JSONWrite& writer)
    {
        using namespace CoreEventMembers;
        // Runs ahead of the layout choice, so what the base class writes is part of both layouts.
        CloudServiceEvent::ToJsonString(writer);
        if (!m_AdvertisingId.empty())
        {
            writer.Transfer(m_AdvertisingId, "adsid");
            // Written even when false, so the identifier always travels with an explicit answer on
            // tracking.
            writer.Transfer(m_AdvertisingTracking, "ads_tracking");
            // Ends the short layout here; going on would add the device members, which this form
            // of the event never gathered.
            return;
        }
        writer.Transfer(m_OperatingSystem, "os_ver");
        writer.Transfer(m_ApplicationVersion, "app_ver");
        writer.Transfer(m_RootedJailbroken, "rooted_jailbroken");
        writer.Transfer(m_DebugBuild, "debug_build");
        // An absent member here means none or false, whereas the four above are written even when
        // empty or false.
        WriteIfNotEmpty(writer, m_VRDeviceName, "vr_device_name");
        WriteIfNotEmpty(writer, m_VRDeviceModel, "vr_device_model");
        WriteIfNotEmpty(writer, m_VRDevices, "vr_devices");
        WriteIfNotEmpty(writer, m_BuildTags, "build_tags");
        WriteIfTrue(writer, m_ArPluginLoaded, "ar_plugin_loaded");
        // The value fixed at construction, not a fresh one: changing a hashed member afterwards
        // would send a hash that no longer fits it.
        writer.Transfer(m_DeviceInfoHash, "device_info_hash");
        // From here on the members come from CollectExtraInfo. Apart from the two UI scaling ones
        // they are written whatever they hold, so an empty text or a 0 reaches the service as
        // such.
        writer.Transfer(m_Model, "model");
        writer.Transfer(m_DeviceName, "device_name");
        writer.Transfer(m_Cpu, "cpu");
        writer.Transfer(m_CpuCount, "cpu_count");
        writer.Transfer(m_CpuFrequency, "cpu_freq");
        writer.Transfer(m_Ram, "ram");
        writer.Transfer(m_VRam, "vram");
        writer.Transfer(m_Screen, "screen");
        writer.Transfer(m_Dpi, "dpi");
        writer.Transfer(m_Language, "lang");
        writer.Transfer(m_Sensors, "sensors");
        writer.Transfer(m_Flags, "flags");
        writer.Transfer(m_AppName, "app_name");
        writer.Transfer(m_AppInstallMode, "app_install_mode");
        writer.Transfer(m_AppInstallStore, "app_install_store");
        writer.Transfer(m_AppBuildVersion, "app_build_ver");
        // A scale of 0 is left out, so the service sees no "ui_scale" member instead of a zero
        // scale.
        WriteIfNotZero(writer, m_UIScale, "ui_scale");
        WriteIfTrue(writer, m_Win8UIScaling, "win8_ui_scaling");
        writer.Transfer(m_GfxDeviceId, "gfx_device_id");
        writer.Transfer(m_GfxDeviceVendorId, "gfx_device_vendor_id");
        writer.Transfer(m_GfxName, "gfx_name");
        writer.Transfer(m_GfxVendor, "gfx_vendor");
        writer.Transfer(m_GfxVersion, "gfx_ver");
        writer.Transfer(m_GfxDriver, "gfx_driver");
        writer.Transfer(m_GfxShader, "gfx_shader");
        writer.Transfer(m_GfxApi, "gfx_api");
        writer.Transfer(m_GfxTex, "gfx_tex");
        writer.Transfer(m_GfxRenderTarget, "gfx_rt");
        writer.Transfer(m_GfxFlags, "gfx_flags");
        writer.Transfer(m_MaxTextureSize, "max_texture_size");
        writer.Transfer(m_CopyTextureSupport, "copy_texture_support");
        writer.Transfer(m_MaxCubemapSize, "max_cubemap_size");
        writer.Transfer(m_RenderTargetCount, "render_target_count");
    }
}
}
