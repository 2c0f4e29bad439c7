#pragma once
// What the player's loop steps and its pause, focus and quit paths ask of the
// shell: platform events, input, cursor, resolution, GUI events, the quit
// flags and the system language. The shell installs its services at
// start-up; a null member does nothing (queries answer false, the language
// 42, unknown). Main thread only.

struct PlayerShellServices
{
    void (*deliverPlatformEvents)();
    // The input manager processes this frame's input.
    void (*processInput)();
    void (*inputEndFrame)();
    // Drops the input state left from before a pause or a focus loss.
    void (*resetInput)();
    void (*resetInputAxes)();
    bool (*hasTextFieldFocus)();
    // The screen manager takes from the input manager whether the cursor is in the window.
    void (*updateMouseInWindow)();
    void (*setMouseInsideWindow)(bool inside);
    void (*setAllowCursorLock)(bool allow);
    void (*setShowCursor)(bool show);
    void (*setCursorLocked)(bool locked);
    // Applies a requested resolution; true when the resolution changed.
    bool (*updateResolution)();
    void (*clearGUIEvents)();
    // Sets the input manager's two quit-request flags.
    void (*setQuitRequested)();
    bool (*isQuitRequested)();
    void (*shutdownInput)();
    int (*getSystemLanguage)();
};

// Null members do nothing.
void SetPlayerShellServices(const PlayerShellServices& services);
const PlayerShellServices& GetPlayerShellServices();

// The calls the player makes, each falling back to nothing when not installed.
namespace playershell
{
void DeliverPlatformEvents();
void ProcessInput();
void InputEndFrame();
void ResetInput();
void ResetInputAxes();
bool HasTextFieldFocus();
void UpdateMouseInWindow();
void SetMouseInsideWindow(bool inside);
void SetAllowCursorLock(bool allow);
void SetShowCursor(bool show);
void SetCursorLocked(bool locked);
bool UpdateResolution();
void ClearGUIEvents();
void SetQuitRequested();
bool IsQuitRequested();
void ShutdownInput();
int GetSystemLanguage();
} // namespace playershell
