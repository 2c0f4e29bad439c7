#pragma once
// Describes the VR headset in use: every member is written only when the
// device reported it (an aspect ratio of 0 counts, a negative one does not;
// a mirror mode of -1 means none). Built on the main thread.

#include "Runtime/CloudWebServices/CloudServiceEvent.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Core/String.h"
#include "Runtime/Math/Vector3.h"

#include <cstdint>

namespace VorlaEngine
{
namespace Connect
{
    struct XRDeviceValues
    {
        XRDeviceValues();
        // What the VR getters report now.
        static XRDeviceValues Read();

        core::string deviceName;
        core::string deviceModel;
        float refreshRate = 0.0f;
        Vector3f playAreaDimension;
        Vector3f trackedAreaDimension;
        dynamic_array<Vector3f> playAreaGeometry;
        dynamic_array<Vector3f> trackedAreaGeometry;
        float renderScale = 0.0f;
        float aspectRatio = -1.0f;
        float fieldOfView = 0.0f;
        float userDeviceIPD = 0.0f;
        int32_t mirrorMode = -1;
    };

    class XRDeviceInfoEvent : public CloudWebService::CloudServiceEvent
    {
    public:
        // Reads every VR getter.
        XRDeviceInfoEvent();
        explicit XRDeviceInfoEvent(const XRDeviceValues& values);

        using CloudServiceEvent::ToJsonString;
        void ToJsonString(JSONWrite& writer) override;

        const XRDeviceValues& GetValues() const { return m_Values; }

    private:
        XRDeviceValues m_Values;
    };
}
}
