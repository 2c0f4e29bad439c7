#pragma once
// The engine's single source of truth about the screen: size, refresh rate,
// DPI, safe area, orientation and the orientations auto-rotation may use,
// sleep timeout, cursor state, and the pending requests to change resolution,
// full-screen mode or orientation. One global object of a platform class
// derived from this portable base. Main thread only.

#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Math/Rect.h"

#include <cstdint>

class Object;

enum ScreenOrientation : int32_t
{
    kScreenOrientationUnknown = 0,
    kPortrait = 1,
    kPortraitUpsideDown = 2,
    kLandscapeLeft = 3,
    kLandscapeRight = 4,
    kAutoRotation = 5,
};

// The bit of orientation o (1 .. 4) is 1 << (o - 1).
enum EnabledOrientation : int32_t
{
    kAutorotateToPortrait = 1,
    kAutorotateToPortraitUpsideDown = 2,
    kAutorotateToLandscapeLeft = 4,
    kAutorotateToLandscapeRight = 8,
};

enum CursorLockMode : int32_t
{
    kCursorLockNone = 0,
    kCursorLocked = 1,
    kCursorConfined = 2,
};

struct Resolution
{
    int32_t width;
    int32_t height;
    int32_t refreshRate;
};

class ScreenManager
{
public:
    ScreenManager() = default;
    virtual ~ScreenManager() = default;

    // Stores the four requests; -1 means nothing requested.
    virtual void RequestResolution(int width, int height, bool fullscreen, int refreshRate);
    // Applies a pending request through SetResolutionImmediate and clears it;
    // false when nothing was requested.
    virtual bool SetRequestedResolution();
    virtual void SetResolutionImmediate(int width, int height, bool fullscreen, int refreshRate);
    virtual void SetupDisplay(int displayIndex);
    virtual void GetResolutions(dynamic_array<Resolution>& resolutions);
    virtual Resolution GetSystemResolution();
    virtual Resolution GetCurrentResolution();
    virtual bool GetShowCursor() const { return true; }
    virtual void SetShowCursor(bool show);
    virtual CursorLockMode GetLockCursor() const { return kCursorLockNone; }
    virtual void SetLockCursor(CursorLockMode mode);
    virtual bool GetAllowLayeredRendering() const { return true; }
    virtual void SetAllowLayeredRendering(bool allow);
    virtual int GetScreenTimeout() const { return -1; }
    virtual void SetScreenTimeout(int timeout);
    virtual bool GetIsFocused() const { return true; }
    virtual void SetIsFocused(bool focused);
    virtual bool GetCursorInsideWindow() const { return m_CursorInsideWindow; }
    virtual void SetCursorInsideWindow(bool inside);
    virtual int GetWidth() const = 0;
    virtual int GetHeight() const = 0;
    virtual Rectf GetSafeArea() const;
    // Turns the current state into a fresh request.
    virtual void ReapplyRequestedResolution();
    virtual float GetDPI() const { return 0.0f; }
    virtual bool IsFullScreen() const { return m_IsFullscreen; }
    virtual bool IsStereoscopic() const { return false; }
    virtual bool IsMultiDisplayEnabled() const { return false; }
    virtual void RequestOrientation(ScreenOrientation orientation);
    virtual ScreenOrientation GetScreenOrientation() const { return m_ScreenOrientation; }
    virtual void SetScreenOrientation(ScreenOrientation orientation);
    virtual void SetIsOrientationEnabled(EnabledOrientation orientation, bool enabled);
    virtual void OnWindowRegainedFocus();

    void RequestSetFullscreen(bool fullscreen) { m_FullscreenRequested = fullscreen ? 1 : 0; }
    // -1 nothing requested, 0 windowed, 1 full screen.
    int GetFullscreenRequest() const { return m_FullscreenRequested; }
    void SetAllowCursorLock(bool allow);
    // Inside when the input manager's mouse lies within the screen.
    void UpdateCursorInsideWindowFromInputManager();
    // The primary display's rectangle, or another display's cached size.
    Rectf GetRect(int displayIndex) const;
    int GetEnabledOrientations() const { return m_EnabledOrientations; }
    bool IsOrientationEnabled(ScreenOrientation orientation) const;
    ScreenOrientation GetRequestedOrientation() const { return m_RequestedOrientation; }
    // The lower-resolution blit texture, made from code on first call (hidden
    // and never saved) and kept; null while its class is not registered.
    Object* GetBlitTexture();

    // Player settings index 0 .. 3 to portrait, upside down, landscape right,
    // landscape left.
    void EnableOrientationsFromPlayerSettings(bool (*getAutoRotationAllowed)(int index));
    // 0 portrait, 1 upside down, 2 landscape right, 3 landscape left.
    void RequestConcreteOrientationFromPlayerSettings(int defaultOrientation);

protected:
    int m_ResolutionWidthRequested = -1;
    int m_ResolutionHeightRequested = -1;
    int m_FullscreenRequested = -1;
    int m_RefreshRateRequested = -1;
    bool m_ShowCursor = true;
    bool m_AllowCursorLock = true;
    bool m_CursorInsideWindow = false;
    bool m_IsFullscreen = false;
    int m_EnabledOrientations = 0;
    ScreenOrientation m_ScreenOrientation = kPortrait;
    ScreenOrientation m_RequestedOrientation = kScreenOrientationUnknown;
    Object* m_BlitTexture = nullptr;

private:
    void CurrentStateAsRequest(int& width, int& height, bool& fullscreen, int& refreshRate);
};

// Makes the platform's screen manager the global one; called once by the
// engine start-up. ReleaseScreenManager destroys it.
void InitScreenManager();
void ReleaseScreenManager();
ScreenManager& GetScreenManager();
ScreenManager* GetScreenManagerPtr();

