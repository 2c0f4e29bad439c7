#include "Runtime/Misc/PlayerGfxDevice.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Misc/RecordingGfxDevice.h"
#include "Runtime/Utilities/Argv.h"

namespace
{
PlayerGfxDevice* s_Device = nullptr;
bool s_DeviceOwned = false;

PlayerGfxDevice* CreateDefaultDevice(PlayerGfxDeviceRenderer renderer)
{
    if (renderer == kPlayerGfxRendererNull)
        return nullptr;
    return VORLA_NEW(RecordingGfxDevice, kMemGfxDevice)();
}

PlayerGfxDeviceFactory s_Factory = &CreateDefaultDevice;

const int kGfxThreadingModeUnset = 6;
int s_RequestedThreadingMode = kGfxThreadingModeUnset;
} // namespace

void ParseGfxDeviceArgs()
{
    s_RequestedThreadingMode = kGfxThreadingModeUnset;
    static const char* const kSwitches[] = { "force-gfx-direct", "force-gfx-st", "force-gfx-mt" };
    for (int mode = 0; mode < 3; ++mode)
    {
        if (HasARGV(kSwitches[mode]))
        {
            s_RequestedThreadingMode = mode;
            return;
        }
    }
}

int GetRequestedGfxThreadingMode()
{
    return s_RequestedThreadingMode;
}

void SetPlayerGfxDeviceFactory(PlayerGfxDeviceFactory factory)
{
    s_Factory = factory != nullptr ? factory : &CreateDefaultDevice;
}

bool CreatePlayerGfxDevice(PlayerGfxDeviceRenderer renderer)
{
    DestroyPlayerGfxDevice();
    PlayerGfxDevice* device = s_Factory(renderer);
    if (device == nullptr)
        return false;
    s_Device = device;
    s_DeviceOwned = true;
    return true;
}

void DestroyPlayerGfxDevice()
{
    if (s_Device != nullptr && s_DeviceOwned)
        VORLA_DELETE(s_Device, kMemGfxDevice);
    s_Device = nullptr;
    s_DeviceOwned = false;
}

bool IsGfxDevice()
{
    return s_Device != nullptr;
}

PlayerGfxDevice& GetPlayerGfxDevice()
{
    return *s_Device;
}

void SetPlayerGfxDevice(PlayerGfxDevice* device)
{
    DestroyPlayerGfxDevice();
    s_Device = device;
}
