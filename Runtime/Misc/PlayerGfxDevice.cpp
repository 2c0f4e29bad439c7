#include "Runtime/Misc/PlayerGfxDevice.h"

#include "Runtime/Utilities/Argv.h"

namespace
{
PlayerGfxDevice* s_Device = nullptr;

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
    s_Device = device;
}
