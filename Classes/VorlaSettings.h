#pragma once
// Project settings and engine state the shell reads, and the device answers
// the engine reads back through systeminfo. Each is a thin reader over the
// player settings, the view information and the shell's device information.
// Main thread only.

#include "Runtime/Core/String.h"

#include <cstdint>

// The player settings the shell reads, by their stored names: the loaded
// player settings, or the project defaults below before they are loaded. A
// test may install its own source.
struct ShellPlayerSettings
{
    int32_t iosAppInBackgroundBehavior = 0;
    int32_t accelerometerFrequency = 60;
    bool useOSAutorotation = true;
    // Edge bits: 1 top, 2 left, 4 bottom, 8 right.
    int32_t deferSystemGesturesMode = 0;
    bool hideHomeButton = false;
    int32_t resolutionScalingMode = 0;
    int32_t targetPixelDensity = 30;
};
// Null restores the loaded settings.
void SetShellPlayerSettingsSource(ShellPlayerSettings (*source)());
ShellPlayerSettings GetShellPlayerSettings();

extern "C" {
// "iosAppInBackgroundBehavior": 0 or 1 pause the engine at resign.
int VorlaGetAppBackgroundBehavior();
int VorlaGetAccelerometerFrequency();
int VorlaUseAnimatedAutorotation();
// Non-zero when that edge defers the system's gestures.
int VorlaGetDeferSystemGesturesTopEdge();
int VorlaGetDeferSystemGesturesLeftEdge();
int VorlaGetDeferSystemGesturesBottomEdge();
int VorlaGetDeferSystemGesturesRightEdge();
int VorlaGetHideHomeButton();
// The engine's target frame rate when it is 1 or more, else 30.
int VorlaGetTargetFPS();
// The requested rendering size where one is set, else the view's own.
void VorlaGetRenderingResolution(unsigned* width, unsigned* height);
// The engine's screen orientations, 1 to 4.
int VorlaRequestedScreenOrientation();
int VorlaIsOrientationEnabled(int orientation);
int VorlaHasOrientationRequest();
int VorlaShouldAutorotate();
// No request is pending until the engine asks again.
void VorlaOrientationRequestWasCommitted();
// The content scale for a screen of this native scale that meets the
// project's target DPI, or -1 for the screen's own scale.
float VorlaCalculateScalingFactorFromTargetDPI(double nativeScale);
// "UILaunchStoryboardName" of the bundle, read once; null when absent.
const char* VorlaGetLaunchScreenXib();
}

namespace uikit
{
class UIScreen;
}
// The same for a screen, by its native scale.
float VorlaCalculateScalingFactorFromTargetDPI(const uikit::UIScreen& screen);

namespace IOSScripting
{
int GetDeferSystemGesturesMode();
bool GetHideHomeButton();
} // namespace IOSScripting

// What the engine learns of the device; processor count and folders come
// through the shell's system-information provider.
namespace systeminfo
{
core::string GetDeviceModel();
core::string GetDeviceUniqueIdentifier();
core::string GetDeviceName();
core::string GetDeviceSystemName();
core::string GetDeviceSystemVersion();
} // namespace systeminfo
