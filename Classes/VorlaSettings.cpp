/*
 * Answers questions about project settings, frame rate, orientation, resolution and the device by
 * reading them from whoever holds them. The settings getters go through one replaceable source
 * function and fetch a new copy on each call, so a change in the source shows at the next read.
 * Orientation and resolution calls pass to the view information, and device texts are converted
 * from C strings to engine strings. The main computation is the content scale for a target pixel
 * density.
 */
#include "Classes/VorlaSettings.h"

#include "Platform/UIKit/UIScreen.h"
#include "PlatformDependent/iPhonePlayer/DeviceInfo.h"
#include "PlatformDependent/iPhonePlayer/PlatformUtilities.h"
#include "Runtime/Graphics/ScreenManagerIPhone.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/QualitySettings.h"

namespace
{
// The loaded player settings, else the project defaults.
ShellPlayerSettings LoadedPlayerSettings()
{
    // The defaults are the struct's member initialisers. A new setting needs its own copy line
    // below, or the loaded value is ignored and the default stays in force.
    ShellPlayerSettings settings;
    const PlayerSettings* loaded = GetPlayerSettingsPtr();
    if (loaded == nullptr)
        return settings;
    settings.iosAppInBackgroundBehavior = loaded->iosAppInBackgroundBehavior;
    settings.accelerometerFrequency = loaded->accelerometerFrequency;
    settings.useOSAutorotation = loaded->useOSAutorotation;
    settings.deferSystemGesturesMode = loaded->deferSystemGesturesMode;
    settings.hideHomeButton = loaded->hideHomeButton;
    settings.resolutionScalingMode = loaded->resolutionScalingMode;
    settings.targetPixelDensity = loaded->targetPixelDensity;
    return settings;
}
// Never null: it starts at the loader and the setter replaces null with it, so
// GetShellPlayerSettings calls it unchecked.
ShellPlayerSettings (*s_SettingsSource)() = &LoadedPlayerSettings;

core::string Text(const char* text)
{
    return core::string(text != nullptr ? text : "");
}
} // namespace

void SetShellPlayerSettingsSource(ShellPlayerSettings (*source)())
{
    s_SettingsSource = source != nullptr ? source : &LoadedPlayerSettings;
}

ShellPlayerSettings GetShellPlayerSettings()
{
    return s_SettingsSource();
}

namespace IOSScripting
{
int GetDeferSystemGesturesMode()
{
    return GetShellPlayerSettings().deferSystemGesturesMode;
}

bool GetHideHomeButton()
{
    return GetShellPlayerSettings().hideHomeButton;
}
} // namespace IOSScripting

extern "C" {
int VorlaGetAppBackgroundBehavior()
{
    return GetShellPlayerSettings().iosAppInBackgroundBehavior;
}

int VorlaGetAccelerometerFrequency()
{
    return GetShellPlayerSettings().accelerometerFrequency;
}

int VorlaUseAnimatedAutorotation()
{
    return GetShellPlayerSettings().useOSAutorotation;
}

// The four edge getters return the masked bit, not 0 or 1. A mode of 5 gives 1 for top, 0 for
// left, 4 for bottom and 0 for right, so callers must test for non-zero.
int VorlaGetDeferSystemGesturesTopEdge()
{
    return IOSScripting::GetDeferSystemGesturesMode() & 1;
}

int VorlaGetDeferSystemGesturesLeftEdge()
{
    return IOSScripting::GetDeferSystemGesturesMode() & 2;
}

int VorlaGetDeferSystemGesturesBottomEdge()
{
    return IOSScripting::GetDeferSystemGesturesMode() & 4;
}

int VorlaGetDeferSystemGesturesRightEdge()
{
    return IOSScripting::GetDeferSystemGesturesMode() & 8;
}

int VorlaGetHideHomeButton()
{
    return IOSScripting::GetHideHomeButton();
}

int VorlaGetTargetFPS()
{
    // A target of 0 or -1 gives 30, while 60 is returned as it is.
    const int target = GetTargetFrameRate();
    return target >= 1 ? target : 30;
}

void VorlaGetRenderingResolution(unsigned* width, unsigned* height)
{
    unsigned w = 0, h = 0;
    ViewInfo_GetRenderingResolution(w, h);
    // Either pointer may be null when the caller wants one dimension only.
    if (width != nullptr)
        *width = w;
    if (height != nullptr)
        *height = h;
}

int VorlaRequestedScreenOrientation()
{
    return ViewInfo_RequestedScreenOrientation();
}

int VorlaIsOrientationEnabled(int orientation)
{
    return ViewInfo_IsOrientationEnabled(static_cast<ScreenOrientation>(orientation));
}

int VorlaHasOrientationRequest()
{
    return ViewInfo_HasOrientationRequest();
}

int VorlaShouldAutorotate()
{
    return ViewInfo_ShouldAutorotate();
}

void VorlaOrientationRequestWasCommitted()
{
    ViewInfo_OrientationRequestCommitted();
}

float VorlaCalculateScalingFactorFromTargetDPI(double nativeScale)
{
    const ShellPlayerSettings settings = GetShellPlayerSettings();
    // Scaling applies in mode 1 alone and needs a density of at least 1; otherwise -1 keeps the
    // screen's own scale.
    if (settings.resolutionScalingMode != 1 || settings.targetPixelDensity < 1)
        return -1.0f;
    const ScreenManager* screen = GetScreenManagerPtr();
    const float dpi = screen != nullptr ? screen->GetDPI() : 0.0f;
    const QualitySettings* quality = GetQualitySettingsPtr();
    // Without quality settings the factor is 1, so the project's density is used unchanged.
    const float factor = quality != nullptr ? quality->GetCurrent().resolutionScalingFixedDPIFactor : 1.0f;
    const float target = static_cast<float>(settings.targetPixelDensity) * factor;
    // The scale is only ever reduced: a screen at or below the target density keeps its own.
    // Written as a negation, the test also turns away a NaN, and a dpi of 0 stops here for any
    // target of 0 or more, before the division.
    if (!(dpi > target))
        return -1.0f;
    // With a target of 200, a screen of 400 dpi and a native scale of 3, this gives 200 / 400 * 3
    // = 1.5.
    return static_cast<float>(static_cast<double>(target / dpi) * nativeScale);
}

const char* VorlaGetLaunchScreenXib()
{
    return iphone::GetLaunchScreenXib();
}
}

float VorlaCalculateScalingFactorFromTargetDPI(const uikit::UIScreen& screen)
{
    // The native scale selects the overload taking a double, so this does not call itself.
    return VorlaCalculateScalingFactorFromTargetDPI(screen.nativeScale());
}

namespace systeminfo
{
// Like the four readers after it, this asks the shell at each call and caches nothing; a null
// answer becomes an empty string.
core::string GetDeviceModel()
{
    return Text(VorlaDeviceModel());
}

core::string GetDeviceUniqueIdentifier()
{
    return Text(VorlaDeviceUniqueIdentifier());
}

core::string GetDeviceName()
{
    return Text(VorlaDeviceName());
}

core::string GetDeviceSystemName()
{
    return Text(VorlaSystemName());
}

core::string GetDeviceSystemVersion()
{
    return Text(VorlaSystemVersion());
}
} // namespace systeminfo
