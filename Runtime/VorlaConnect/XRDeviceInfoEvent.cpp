#include "Runtime/VorlaConnect/XRDeviceInfoEvent.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/VorlaConnect/CoreEventMembers.h"
#include "Runtime/VorlaConnect/PlatformWrapper.h"

namespace VorlaEngine
{
namespace Connect
{
    XRDeviceValues::XRDeviceValues()
        : playAreaDimension(0.0f, 0.0f, 0.0f)
        , trackedAreaDimension(0.0f, 0.0f, 0.0f)
        , playAreaGeometry(kMemCloudService)
        , trackedAreaGeometry(kMemCloudService)
    {
    }

    XRDeviceValues XRDeviceValues::Read()
    {
        XRDeviceValues values;
        values.deviceName = PlatformWrapper::GetVRDeviceName();
        values.deviceModel = PlatformWrapper::GetVRDeviceModel();
        values.refreshRate = PlatformWrapper::GetVRDeviceRefreshRate();
        values.playAreaDimension = PlatformWrapper::GetVRPlayAreaBoundaryDimension();
        values.trackedAreaDimension = PlatformWrapper::GetVRTrackedAreaBoundaryDimension();
        PlatformWrapper::GetVRPlayAreaGeometry(values.playAreaGeometry);
        PlatformWrapper::GetVRTrackedAreaGeometry(values.trackedAreaGeometry);
        values.renderScale = PlatformWrapper::GetVRRenderScale();
        values.aspectRatio = PlatformWrapper::GetVRAspectRatio();
        values.fieldOfView = PlatformWrapper::GetVRFieldOfView();
        values.userDeviceIPD = PlatformWrapper::GetVRUserDeviceIPD();
        values.mirrorMode = PlatformWrapper::GetVRDeviceMirrorMode();
        return values;
    }

    XRDeviceInfoEvent::XRDeviceInfoEvent()
        : XRDeviceInfoEvent(XRDeviceValues::Read())
    {
    }

    XRDeviceInfoEvent::XRDeviceInfoEvent(const XRDeviceValues& values)
        : CloudServiceEvent("xrDeviceInfo", CloudWebService::kCloudEventFlagsCacheImmediately)
        , m_Values(values)
    {
    }

    void XRDeviceInfoEvent::ToJsonString(JSONWrite& writer)
    {
        using namespace CoreEventMembers;
        CloudServiceEvent::ToJsonString(writer);
        XRDeviceValues& v = m_Values;
        WriteIfNotEmpty(writer, v.deviceName, "xr_device_name");
        WriteIfNotEmpty(writer, v.deviceModel, "xr_device_model");
        WriteIfNotZero(writer, v.refreshRate, "vr_refresh_rate");
        WriteIfNotZero(writer, v.playAreaDimension, "vr_play_area_dimension");
        WriteIfNotZero(writer, v.trackedAreaDimension, "vr_tracked_area_dimension");
        WriteIfNotEmpty(writer, v.playAreaGeometry, "vr_play_area_geometry");
        WriteIfNotEmpty(writer, v.trackedAreaGeometry, "vr_tracked_area_geometry");
        WriteIfNotZero(writer, v.renderScale, "vr_render_scale");
        // NaN fails the comparison and stays out too.
        if (v.aspectRatio >= 0.0f)
            writer.Transfer(v.aspectRatio, "vr_aspectratio");
        WriteIfNotZero(writer, v.fieldOfView, "vr_field_of_view");
        WriteIfNotZero(writer, v.userDeviceIPD, "vr_user_device_ipd");
        if (v.mirrorMode != -1)
            writer.Transfer(v.mirrorMode, "vr_device_mirror_mode");
    }
}
}
