#include "Runtime/Misc/PlayerShellServices.h"

namespace
{
PlayerShellServices s_Services = {};

template<class F, class... Args>
void CallIfSet(F f, Args... args)
{
    if (f != nullptr)
        f(args...);
}
} // namespace

void SetPlayerShellServices(const PlayerShellServices& services)
{
    s_Services = services;
}

const PlayerShellServices& GetPlayerShellServices()
{
    return s_Services;
}

namespace playershell
{
void DeliverPlatformEvents() { CallIfSet(s_Services.deliverPlatformEvents); }
void ProcessInput() { CallIfSet(s_Services.processInput); }
void InputEndFrame() { CallIfSet(s_Services.inputEndFrame); }
void ResetInput() { CallIfSet(s_Services.resetInput); }
void ResetInputAxes() { CallIfSet(s_Services.resetInputAxes); }
bool HasTextFieldFocus() { return s_Services.hasTextFieldFocus != nullptr && s_Services.hasTextFieldFocus(); }
void UpdateMouseInWindow() { CallIfSet(s_Services.updateMouseInWindow); }
void SetMouseInsideWindow(bool inside) { CallIfSet(s_Services.setMouseInsideWindow, inside); }
void SetAllowCursorLock(bool allow) { CallIfSet(s_Services.setAllowCursorLock, allow); }
void SetShowCursor(bool show) { CallIfSet(s_Services.setShowCursor, show); }
void SetCursorLocked(bool locked) { CallIfSet(s_Services.setCursorLocked, locked); }
bool UpdateResolution() { return s_Services.updateResolution != nullptr && s_Services.updateResolution(); }
void ClearGUIEvents() { CallIfSet(s_Services.clearGUIEvents); }
void SetQuitRequested() { CallIfSet(s_Services.setQuitRequested); }
bool IsQuitRequested() { return s_Services.isQuitRequested != nullptr && s_Services.isQuitRequested(); }
void ShutdownInput() { CallIfSet(s_Services.shutdownInput); }
int GetSystemLanguage() { return s_Services.getSystemLanguage != nullptr ? s_Services.getSystemLanguage() : 42; }
} // namespace playershell
