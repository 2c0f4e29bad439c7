#pragma once
// The installed VR device, reached through GetIVRDevice (null when no VR
// device module is installed, as in this player). Main thread.

class IVRDevice
{
public:
    virtual ~IVRDevice() = default;
    // The eye textures are made again before the device's next update.
    virtual void RequestRecreateEyeTexturesBeforeNextUpdate() = 0;
};
