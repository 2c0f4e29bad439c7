/*
 * Connects the engine's screen manager with the shell through one shared record, g_ViewInfo.
 * Engine requests write the requested size and orientation there; the shell polls them with the
 * ViewInfo_ readers, calls ViewInfo_OrientationRequestCommitted when done, and reports real sizes
 * and safe areas through the ViewInfo_On functions. The manager's getters read the record back, so
 * they show what was last reported. Calls in the other direction, for the idle timer, DPI and
 * notifications, go through a table of function pointers that starts out with working defaults.
 */
#include "Runtime/Graphics/ScreenManagerIPhone.h"

#include "Runtime/Logging/LogAssert.h"

ViewInfo g_ViewInfo;

extern ScreenManager* gScreenManager;

namespace
{
bool s_IdleTimerDisabled = false;
bool DefaultIsIdleTimerDisabled() { return s_IdleTimerDisabled; }
void DefaultSetIdleTimerDisabled(bool disabled) { s_IdleTimerDisabled = disabled; }
float DefaultDeviceDPI() { return 0.0f; }
void NoNotification() {}

// No entry is ever null, here or after SetScreenManagerPlatformHooks, which is why the callers
// below invoke them without a test. The initialisers are positional and must follow the member
// order of the struct.
ScreenManagerPlatformHooks s_Hooks = {&DefaultIsIdleTimerDisabled, &DefaultSetIdleTimerDisabled, &DefaultDeviceDPI,
                                      &NoNotification, &NoNotification};

bool IsPortrait(ScreenOrientation o) { return o == kPortrait || o == kPortraitUpsideDown; }
bool IsLandscape(ScreenOrientation o) { return o == kLandscapeLeft || o == kLandscapeRight; }
} // namespace

// Replaces the whole table: a null member goes back to its default and does not keep the installed
// function. To change one entry, copy the current table, edit the copy and pass it in.
void SetScreenManagerPlatformHooks(const ScreenManagerPlatformHooks& hooks)
{
    s_Hooks.isIdleTimerDisabled = hooks.isIdleTimerDisabled ? hooks.isIdleTimerDisabled : &DefaultIsIdleTimerDisabled;
    s_Hooks.setIdleTimerDisabled = hooks.setIdleTimerDisabled ? hooks.setIdleTimerDisabled : &DefaultSetIdleTimerDisabled;
    s_Hooks.deviceDPI = hooks.deviceDPI ? hooks.deviceDPI : &DefaultDeviceDPI;
    s_Hooks.notifyAutoOrientationChange =
        hooks.notifyAutoOrientationChange ? hooks.notifyAutoOrientationChange : &NoNotification;
    s_Hooks.onWindowSizeHasChanged = hooks.onWindowSizeHasChanged ? hooks.onWindowSizeHasChanged : &NoNotification;
}

const ScreenManagerPlatformHooks& GetScreenManagerPlatformHooks()
{
    return s_Hooks;
}

void TweakExtentsForOrientation(ScreenOrientation o)
{
    int32_t& w = g_ViewInfo.requestedWidth;
    int32_t& h = g_ViewInfo.requestedHeight;
    if (w <= 0 || h <= 0)
        return;
    // Portrait with 1920x1080 requested becomes 1080x1920. A square size is left alone, and so is
    // any size under unknown or auto-rotation, which belong to neither pair.
    if ((IsPortrait(o) && h < w) || (IsLandscape(o) && w < h))
    {
        const int32_t t = w;
        w = h;
        h = t;
    }
}

void ScreenManagerIPhone::RequestResolution(int width, int height, bool fullscreen, int refreshRate)
{
    ScreenManager::RequestResolution(width, height, fullscreen, refreshRate);
    // The base members feed SetRequestedResolution, while this copy feeds ViewInfo_OnViewResized
    // and ViewInfo_GetRenderingResolution, so both have to be written.
    g_ViewInfo.requestedWidth = width;
    g_ViewInfo.requestedHeight = height;
    // A pending orientation takes precedence, so the size already fits the shape the view is about
    // to take.
    TweakExtentsForOrientation(g_ViewInfo.orientationRequestPending ? g_ViewInfo.requestedOrientation
                                                                    : g_ViewInfo.screenOrientation);
}

Resolution ScreenManagerIPhone::GetCurrentResolution()
{
    return Resolution{g_ViewInfo.width, g_ViewInfo.height, 60};
}

int ScreenManagerIPhone::GetScreenTimeout() const
{
    // The platform state is just on or off, so a timeout set to 30 reads back as 15 and -1 reads
    // back as -1.
    return s_Hooks.isIdleTimerDisabled() ? -1 : 15;
}

void ScreenManagerIPhone::SetScreenTimeout(int timeout)
{
    s_Hooks.setIdleTimerDisabled(timeout == -1);
}

Rectf ScreenManagerIPhone::GetSafeArea() const
{
    return Rectf(g_ViewInfo.safeAreaX, g_ViewInfo.safeAreaY, g_ViewInfo.safeAreaWidth, g_ViewInfo.safeAreaHeight);
}

float ScreenManagerIPhone::GetDPI() const
{
    return s_Hooks.deviceDPI();
}

void ScreenManagerIPhone::RequestOrientation(ScreenOrientation orientation)
{
    ScreenManager::RequestOrientation(orientation);
    g_ViewInfo.requestedOrientation = orientation;
    // Outlives the commit of the request and changes again with the next RequestOrientation.
    g_ViewInfo.autoRotationRequested = orientation == kAutoRotation;
    g_ViewInfo.orientationRequestPending = true;
    TweakExtentsForOrientation(orientation);
}

void ScreenManagerIPhone::SetScreenOrientation(ScreenOrientation)
{
    printf_console("DO NOT CALL ScreenManagerIPhone::SetScreenOrientation\n");
}

void ScreenManagerIPhone::SetIsOrientationEnabled(EnabledOrientation orientation, bool enabled)
{
    // The mask is updated before the notification, so a listener that asks
    // ViewInfo_IsOrientationEnabled sees the new value.
    ScreenManager::SetIsOrientationEnabled(orientation, enabled);
    s_Hooks.notifyAutoOrientationChange();
}

ScreenOrientation ViewInfo_OnViewResized(unsigned width, unsigned height, ScreenOrientation o)
{
    g_ViewInfo.screenOrientation = o;
    if (o == kScreenOrientationUnknown)
        return o;
    // The turns form a cycle, not pairs: portrait, landscape left, upside down, landscape right,
    // portrait. Portrait reported with an 800x600 view settles as landscape left, but landscape
    // left with 600x800 settles as upside down. A square view keeps the reported orientation.
    if (height < width && IsPortrait(o))
        o = o == kPortrait ? kLandscapeLeft : kLandscapeRight;
    else if (width < height && IsLandscape(o))
        o = o == kLandscapeLeft ? kPortraitUpsideDown : kPortrait;
    g_ViewInfo.screenOrientation = o;
    // Must come before the size is copied below, or width and height would keep the aspect of the
    // former orientation.
    TweakExtentsForOrientation(o);
    g_ViewInfo.width = g_ViewInfo.requestedWidth > 0 ? g_ViewInfo.requestedWidth : static_cast<int32_t>(width);
    g_ViewInfo.height = g_ViewInfo.requestedHeight > 0 ? g_ViewInfo.requestedHeight : static_cast<int32_t>(height);
    return o;
}

void ViewInfo_OnSafeAreaChanged(float x, float y, float width, float height)
{
    g_ViewInfo.safeAreaX = x;
    g_ViewInfo.safeAreaY = y;
    g_ViewInfo.safeAreaWidth = width;
    g_ViewInfo.safeAreaHeight = height;
}

void ViewInfo_OnBackbufferResized(unsigned width, unsigned height)
{
    g_ViewInfo.width = static_cast<int32_t>(width);
    g_ViewInfo.height = static_cast<int32_t>(height);
    // Called last, so that a listener reading the size gets the new one.
    s_Hooks.onWindowSizeHasChanged();
}

ScreenOrientation ViewInfo_RequestedScreenOrientation()
{
    return g_ViewInfo.orientationRequestPending ? g_ViewInfo.requestedOrientation : g_ViewInfo.screenOrientation;
}

void ViewInfo_GetRenderingResolution(unsigned& width, unsigned& height)
{
    // Each side falls back separately, so a request with just one positive side mixes it with the
    // current other side.
    width = static_cast<unsigned>(g_ViewInfo.requestedWidth > 0 ? g_ViewInfo.requestedWidth : g_ViewInfo.width);
    height = static_cast<unsigned>(g_ViewInfo.requestedHeight > 0 ? g_ViewInfo.requestedHeight : g_ViewInfo.height);
}

bool ViewInfo_HasOrientationRequest()
{
    return g_ViewInfo.orientationRequestPending;
}

bool ViewInfo_ShouldAutorotate()
{
    return g_ViewInfo.autoRotationRequested;
}

void ViewInfo_OrientationRequestCommitted()
{
    g_ViewInfo.orientationRequestPending = false;
    g_ViewInfo.requestedOrientation = kScreenOrientationUnknown;
}

bool ViewInfo_IsOrientationEnabled(ScreenOrientation orientation)
{
    ScreenManager* manager = GetScreenManagerPtr();
    // Answers false before the manager is created and after it is released.
    return manager != nullptr && manager->IsOrientationEnabled(orientation);
}

unsigned ViewPointsToPixels(double points, double scale)
{
    const double pixels = points * scale;
    // Converting a negative double to unsigned is undefined, so negative sizes, and NaN too, give
    // 0.
    return pixels > 0.0 ? static_cast<unsigned>(pixels) : 0u;
}

Rectf ComputeSafeAreaFromInsets(double viewWidth, double viewHeight, double top, double left, double bottom,
                                double right, double scale)
{
    const double s = static_cast<float>(scale);
    // With the origin at the bottom, y comes from the bottom inset. A 400x800 view at scale 2 with
    // insets top 50 and bottom 30 gives y = 60 and height (800 - 50 - 30) * 2 = 1440.
    return Rectf(static_cast<float>(left * s), static_cast<float>(bottom * s),
                 static_cast<float>((viewWidth - left - right) * s), static_cast<float>((viewHeight - top - bottom) * s));
}

void InitScreenManager()
{
    // A repeated call keeps the existing instance.
    if (gScreenManager == nullptr)
        gScreenManager = VORLA_NEW(ScreenManagerIPhone, kMemManager)();
}
