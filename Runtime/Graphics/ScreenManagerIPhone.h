#pragma once
// The handheld platform's screen manager: its live values sit in the
// process-wide view-information record that the shell writes when the
// rendering view changes size, safe area or back buffer, and reads to learn
// what the engine wants. Main thread only; the record takes no lock.

#include "Runtime/Graphics/ScreenManager.h"

struct ViewInfo
{
    int32_t width = 0;
    int32_t height = 0;
    // Pixels, origin bottom-left.
    float safeAreaX = 0.0f;
    float safeAreaY = 0.0f;
    float safeAreaWidth = 0.0f;
    float safeAreaHeight = 0.0f;
    ScreenOrientation screenOrientation = kScreenOrientationUnknown;
    // 0 or less means no requested size.
    int32_t requestedWidth = -1;
    int32_t requestedHeight = -1;
    ScreenOrientation requestedOrientation = kScreenOrientationUnknown;
    bool orientationRequestPending = false;
    bool autoRotationRequested = false;
};

extern ViewInfo g_ViewInfo;

class ScreenManagerIPhone : public ScreenManager
{
public:
    void RequestResolution(int width, int height, bool fullscreen, int refreshRate) override;
    Resolution GetCurrentResolution() override;
    int GetScreenTimeout() const override;
    void SetScreenTimeout(int timeout) override;
    int GetWidth() const override { return g_ViewInfo.width; }
    int GetHeight() const override { return g_ViewInfo.height; }
    Rectf GetSafeArea() const override;
    float GetDPI() const override;
    void RequestOrientation(ScreenOrientation orientation) override;
    ScreenOrientation GetScreenOrientation() const override { return g_ViewInfo.screenOrientation; }
    // Only prints a console line: the shell owns the orientation.
    void SetScreenOrientation(ScreenOrientation orientation) override;
    void SetIsOrientationEnabled(EnabledOrientation orientation, bool enabled) override;
};

// What the screen manager asks of the shell and the renderer, which install
// themselves at start-up. Until then the idle timer is a flag of its own
// (enabled), the DPI is 0 and notifications go nowhere.
struct ScreenManagerPlatformHooks
{
    bool (*isIdleTimerDisabled)();
    void (*setIdleTimerDisabled)(bool disabled);
    float (*deviceDPI)();
    void (*notifyAutoOrientationChange)();
    // The render manager's window-size notification, when it exists.
    void (*onWindowSizeHasChanged)();
};
// Null members fall back to the defaults above.
void SetScreenManagerPlatformHooks(const ScreenManagerPlatformHooks& hooks);
// What is installed now, so that each installer replaces only its own members.
const ScreenManagerPlatformHooks& GetScreenManagerPlatformHooks();

// Swaps a requested size that contradicts the orientation's aspect; only when
// both requested sides are above 0 and for orientations 1 .. 4.
void TweakExtentsForOrientation(ScreenOrientation orientation);

// The shell's reports. Answers the orientation the engine settles on: one
// that contradicts the shape turns to the matching orientation of the other
// pair; 0 records only the orientation and keeps the size.
ScreenOrientation ViewInfo_OnViewResized(unsigned width, unsigned height, ScreenOrientation orientation);
void ViewInfo_OnSafeAreaChanged(float x, float y, float width, float height);
void ViewInfo_OnBackbufferResized(unsigned width, unsigned height);
// The requested orientation while a request is pending, else the current one.
ScreenOrientation ViewInfo_RequestedScreenOrientation();

// The shell-side readers of the record.
// The requested size where one is set, else the current size.
void ViewInfo_GetRenderingResolution(unsigned& width, unsigned& height);
bool ViewInfo_HasOrientationRequest();
bool ViewInfo_ShouldAutorotate();
// Clears the pending flag and the requested orientation; auto-rotation stays.
void ViewInfo_OrientationRequestCommitted();
bool ViewInfo_IsOrientationEnabled(ScreenOrientation orientation);

// Sizes and safe areas measured in points by the shell's view. The pixel
// size truncates: 187.5 points at scale 2 is 375 pixels.
unsigned ViewPointsToPixels(double points, double scale);
// The safe area in pixels, origin bottom-left, of a view of the given size
// in points with these insets (top, left, bottom, right) in points.
Rectf ComputeSafeAreaFromInsets(double viewWidth, double viewHeight, double top, double left, double bottom,
                                double right, double scale);
