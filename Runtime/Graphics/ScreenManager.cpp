/*
 * Keeps the portable screen state and turns requests into changes in two steps. RequestResolution
 * and RequestSetFullscreen just record values in members where -1 means nothing asked;
 * SetRequestedResolution later fills the gaps from the live state, hands the result to the virtual
 * SetResolutionImmediate and resets the members. Several setters here have empty bodies, so the
 * effect on a real display comes from the platform class that overrides them. Allowed orientations
 * sit in a bit mask, and one global pointer gives the engine its instance between
 * InitScreenManager and ReleaseScreenManager.
 */
#include "Runtime/Graphics/ScreenManager.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Graphics/DisplayList.h"
#include "Runtime/Input/InputManager.h"

ScreenManager* gScreenManager = nullptr;

// The texture class lives with the textures above this library: it is made
// through the type registry, and there is none while it is not registered.
Object* ScreenManager::GetBlitTexture()
{
    // A failed attempt leaves the member null, so the next call looks the type up again and
    // succeeds once the class is registered.
    if (m_BlitTexture == nullptr)
    {
        const Vorla::Type* type = Vorla::Type::FindTypeByName("LowerResBlitTexture");
        if (type == nullptr || type->IsAbstract())
            return nullptr;
        m_BlitTexture = Object::Produce(type, type, 0, kMemTexture, kCreateObjectDefault);
        if (m_BlitTexture == nullptr)
            return nullptr;
        // Code-made objects have no loaded data, so Reset supplies the defaults before
        // AwakeFromLoad works from them.
        m_BlitTexture->Reset();
        m_BlitTexture->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
        m_BlitTexture->SetHideFlags(Object::kHideAndDontSave);
    }
    return m_BlitTexture;
}

void ScreenManager::RequestResolution(int width, int height, bool fullscreen, int refreshRate)
{
    m_ResolutionWidthRequested = width;
    m_ResolutionHeightRequested = height;
    m_FullscreenRequested = fullscreen ? 1 : 0;
    m_RefreshRateRequested = refreshRate;
}

// Resolves the four values independently. With a 1920x1080 screen and just
// RequestSetFullscreen(true) called, the result is 1920, 1080, true and the current refresh rate.
void ScreenManager::CurrentStateAsRequest(int& width, int& height, bool& fullscreen, int& refreshRate)
{
    width = m_ResolutionWidthRequested != -1 ? m_ResolutionWidthRequested : GetWidth();
    height = m_ResolutionHeightRequested != -1 ? m_ResolutionHeightRequested : GetHeight();
    fullscreen = m_FullscreenRequested != -1 ? m_FullscreenRequested == 1 : IsFullScreen();
    refreshRate = m_RefreshRateRequested != -1 ? m_RefreshRateRequested : GetCurrentResolution().refreshRate;
}

bool ScreenManager::SetRequestedResolution()
{
    // All four are tested because RequestSetFullscreen sets one of them and leaves the others at
    // -1.
    if (m_ResolutionWidthRequested == -1 && m_ResolutionHeightRequested == -1 && m_FullscreenRequested == -1 &&
        m_RefreshRateRequested == -1)
        return false;
    int width, height, refreshRate;
    bool fullscreen;
    CurrentStateAsRequest(width, height, fullscreen, refreshRate);
    SetResolutionImmediate(width, height, fullscreen, refreshRate);
    // Cleared after the change, since CurrentStateAsRequest reads these members. A request made
    // from inside SetResolutionImmediate is therefore wiped here as well.
    m_ResolutionWidthRequested = -1;
    m_ResolutionHeightRequested = -1;
    m_FullscreenRequested = -1;
    m_RefreshRateRequested = -1;
    return true;
}

void ScreenManager::ReapplyRequestedResolution()
{
    int width, height, refreshRate;
    bool fullscreen;
    CurrentStateAsRequest(width, height, fullscreen, refreshRate);
    // Goes through the virtual call, so a platform override also refreshes its own copy of the
    // request.
    RequestResolution(width, height, fullscreen, refreshRate);
}

// With this empty body SetRequestedResolution still clears the request and returns true.
void ScreenManager::SetResolutionImmediate(int, int, bool, int) {}
void ScreenManager::SetupDisplay(int) {}
void ScreenManager::SetShowCursor(bool) {}
void ScreenManager::SetLockCursor(CursorLockMode) {}
void ScreenManager::SetAllowLayeredRendering(bool) {}
void ScreenManager::SetScreenTimeout(int) {}
void ScreenManager::SetIsFocused(bool) {}
void ScreenManager::OnWindowRegainedFocus() {}

void ScreenManager::GetResolutions(dynamic_array<Resolution>& resolutions)
{
    resolutions.clear();
}

Resolution ScreenManager::GetSystemResolution()
{
    return GetCurrentResolution();
}

Resolution ScreenManager::GetCurrentResolution()
{
    // A refresh rate of 0 stands in here because the base class has no source for one.
    return Resolution{GetWidth(), GetHeight(), 0};
}

void ScreenManager::SetCursorInsideWindow(bool inside)
{
    m_CursorInsideWindow = inside;
    // Re-applies the visibility without changing the wish.
    const bool wish = m_ShowCursor;
    // Shows the cursor when it is both wanted and not locked. An override of SetShowCursor may
    // store its argument in m_ShowCursor, hence the copy taken before and put back after.
    SetShowCursor(GetShowCursor() && GetLockCursor() != kCursorLocked);
    m_ShowCursor = wish;
}

Rectf ScreenManager::GetSafeArea() const
{
    return Rectf(0.0f, 0.0f, static_cast<float>(GetWidth()), static_cast<float>(GetHeight()));
}

void ScreenManager::RequestOrientation(ScreenOrientation orientation)
{
    m_RequestedOrientation = orientation;
}

void ScreenManager::SetScreenOrientation(ScreenOrientation orientation)
{
    m_ScreenOrientation = orientation;
}

void ScreenManager::SetIsOrientationEnabled(EnabledOrientation orientation, bool enabled)
{
    if (enabled)
        m_EnabledOrientations |= orientation;
    else
        m_EnabledOrientations &= ~orientation;
}

bool ScreenManager::IsOrientationEnabled(ScreenOrientation orientation) const
{
    // Unknown (0) and kAutoRotation (5) have no bit of their own; without this test 0 would shift
    // by -1, which is undefined.
    if (orientation < kPortrait || orientation > kLandscapeRight)
        return false;
    // For example kLandscapeRight is 4, so the bit is 1 << 3 = 8, which is
    // kAutorotateToLandscapeRight.
    return (m_EnabledOrientations & (1 << (orientation - 1))) != 0;
}

void ScreenManager::SetAllowCursorLock(bool allow)
{
    m_AllowCursorLock = allow;
    // Withdrawing permission also drops a lock already held; granting it again does not bring that
    // lock back.
    if (!allow)
        SetLockCursor(kCursorLockNone);
}

void ScreenManager::UpdateCursorInsideWindowFromInputManager()
{
    const InputManager* input = GetInputManagerPtr();
    if (input == nullptr)
        return;
    const Vector2f& p = input->GetMousePosition();
    // Half-open ranges: on a screen 100 wide, x = 99.5 is inside and x = 100 is outside.
    const bool inside = p.x >= 0.0f && p.y >= 0.0f && p.x < static_cast<float>(GetWidth()) &&
                        p.y < static_cast<float>(GetHeight());
    SetCursorInsideWindow(inside);
}

Rectf ScreenManager::GetRect(int displayIndex) const
{
    if (displayIndex == 0)
        return Rectf(0.0f, 0.0f, static_cast<float>(GetWidth()), static_cast<float>(GetHeight()));
    const VorlaDisplayDevice* device = VorlaDisplayManager_GetDisplayDeviceAt(displayIndex);
    // Callers pass existing displays; an empty rectangle for any other.
    if (device == nullptr)
        return Rectf();
    return Rectf(0.0f, 0.0f, static_cast<float>(device->renderingWidth), static_cast<float>(device->renderingHeight));
}

void ScreenManager::EnableOrientationsFromPlayerSettings(bool (*getAutoRotationAllowed)(int index))
{
    SetIsOrientationEnabled(kAutorotateToPortrait, getAutoRotationAllowed(0));
    SetIsOrientationEnabled(kAutorotateToPortraitUpsideDown, getAutoRotationAllowed(1));
    // Settings index 2 is landscape right and 3 is landscape left, the reverse of the order in
    // ScreenOrientation, so the index can't be cast to the enum.
    SetIsOrientationEnabled(kAutorotateToLandscapeRight, getAutoRotationAllowed(2));
    SetIsOrientationEnabled(kAutorotateToLandscapeLeft, getAutoRotationAllowed(3));
}

void ScreenManager::RequestConcreteOrientationFromPlayerSettings(int defaultOrientation)
{
    switch (defaultOrientation)
    {
    case 0: RequestOrientation(kPortrait); break;
    case 1: RequestOrientation(kPortraitUpsideDown); break;
    case 2: RequestOrientation(kLandscapeRight); break;
    case 3: RequestOrientation(kLandscapeLeft); break;
    // Any other value, such as 4, leaves the earlier orientation request as it was.
    default: break;
    }
}

void ReleaseScreenManager()
{
    if (gScreenManager != nullptr)
        VORLA_DELETE(gScreenManager, kMemManager);
    // InitScreenManager creates an instance only while this is null, so the reset lets the engine
    // start up again.
    gScreenManager = nullptr;
}

ScreenManager& GetScreenManager()
{
    // Valid only between InitScreenManager and ReleaseScreenManager; code that may run outside
    // that span uses GetScreenManagerPtr and tests for null.
    return *gScreenManager;
}

ScreenManager* GetScreenManagerPtr()
{
    return gScreenManager;
}
