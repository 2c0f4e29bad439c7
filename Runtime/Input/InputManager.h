#pragma once
// The engine's input settings and per-frame input state: the named axes, key
// state over all key codes (held, pressed and released this frame), joystick
// values, the mouse position and deltas the touch layer simulates, text input
// and the quit flags. A global manager in context slot 1, loaded from the
// global managers file. Main thread only.

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Containers/dynamic_bitset.h"
#include "Runtime/Core/String.h"
#include "Runtime/Input/InputAxis.h"
#include "Runtime/Input/KeyNames.h"
#include "Runtime/Math/Vector2.h"

// Stored as version 2: only the axes.
class InputManager : public GlobalGameManager
{
    VORLA_DECLARE_OBJECT(InputManager, GlobalGameManager)
    VORLA_DECLARE_SERIALIZE_OBJECT(InputManager)
public:
    enum
    {
        kJoystickRowCount = 17,
        kJoystickAxisCount = 28,
    };

    // Builds the key-name map.
    static void InitializeClass();
    static void CleanupClass() {}

    // Clears the axes and the composition string, then the defaults.
    void Reset() override;
    // After loading: axes and key state back to rest.
    void CheckConsistency() override { ResetInputAxes(); }
    // Appends the 15 default axes and the three interface axes.
    void MakeDefault();

    // Row 0 gets, per axis, the value of largest magnitude over all
    // joysticks, then every axis is updated with the active clock's delta.
    void ProcessInput();
    void UpdateAxes(float deltaTime);
    void InputEndFrame();
    void ResetInputAxes();

    // Codes outside 0 .. 669 are ignored.
    void SetKeyState(int key, bool down);
    bool GetKey(int key) const;
    bool GetKeyDown(int key) const;
    bool GetKeyUp(int key) const;
    // Held now or pressed this frame; code 0 never is.
    bool GetKeyOrDownThisFrame(int key) const;

    bool GetButtonDown(const char* name) const;
    float GetAxisRaw(const char* name) const;
    float GetAxis(const char* name) const;
    bool HasAxisOrButton(const char* name) const;

    // 0 outside rows 0 .. 16 or axes 0 .. 27; setting there is ignored.
    float GetJoystickPosition(int joystick, int axis) const;
    void SetJoystickPosition(int joystick, int axis, float value);

    const Vector2f& GetMousePosition() const { return m_MousePosition; }
    void SetMousePosition(const Vector2f& position) { m_MousePosition = position; }
    const Vector2f& GetMouseDelta() const { return m_MouseDelta; }
    void SetMouseDelta(const Vector2f& delta) { m_MouseDelta = delta; }
    const Vector2f& GetMouseScrollDelta() const { return m_MouseScrollDelta; }
    void SetMouseScrollDelta(const Vector2f& delta) { m_MouseScrollDelta = delta; }

    const core::string& GetInputString() const { return m_InputString; }
    void SetInputString(const core::string& text) { m_InputString = text; }
    const core::string& GetCompositionString() const { return m_CompositionString; }
    void SetCompositionString(const core::string& text) { m_CompositionString = text; }
    const Vector2f& GetCompositionCursorPos() const { return m_CompositionCursorPos; }
    void SetCompositionCursorPos(const Vector2f& p) { m_CompositionCursorPos = p; }
    int GetIMECompositionMode() const { return m_IMECompositionMode; }
    void SetIMECompositionMode(int mode) { m_IMECompositionMode = mode; }

    bool GetTextFieldInput() const { return m_TextFieldInput; }
    void SetTextFieldInput(bool value) { m_TextFieldInput = value; }

    bool ShouldQuit() const { return m_ShouldQuit; }
    bool ShouldQuitAndExit() const { return m_ShouldQuitAndExit; }
    // Sets both quit flags; the player's quit request calls it.
    void QuitApplication() { m_ShouldQuit = true; m_ShouldQuitAndExit = true; }
    // Either flag alone, for the frame driver's tests.
    void SetQuitFlags(bool quit, bool quitAndExit) { m_ShouldQuit = quit; m_ShouldQuitAndExit = quitAndExit; }

    bool GetSimulateMouseWithTouches() const { return m_SimulateMouseWithTouches; }
    void SetSimulateMouseWithTouches(bool value) { m_SimulateMouseWithTouches = value; }

    // Changes through it count from the next frame's ProcessInput.
    dynamic_array<InputAxis>& GetAxes()
    {
        m_AxesAtRest = false;
        return m_Axes;
    }
    const dynamic_array<InputAxis>& GetAxes() const { return m_Axes; }

private:
    // No key held or pressed, no mouse or scroll movement, every joystick at +0.
    bool NoInput() const;

    dynamic_array<InputAxis> m_Axes;
    dynamic_bitset m_CurrentKeyState;
    dynamic_bitset m_ThisFrameKeyDown;
    dynamic_bitset m_ThisFrameKeyUp;
    Vector2f m_MouseDelta;
    Vector2f m_MouseScrollDelta;
    Vector2f m_MousePosition;
    float m_JoystickPos[kJoystickRowCount][kJoystickAxisCount];
    // Every joystick position is +0 (set false by any other value).
    bool m_JoysticksAtZero = true;
    // The last update saw no input and changed no axis, and none would
    // change at any delta: without input the next frames leave them as is.
    bool m_AxesAtRest = false;
    core::string m_InputString;
    core::string m_CompositionString;
    Vector2f m_CompositionCursorPos;
    bool m_TextFieldInput = false;
    int m_IMECompositionMode = 0;
    bool m_ShouldQuit = false;
    bool m_ShouldQuitAndExit = false;
    bool m_SimulateMouseWithTouches = true;
};

// Appends "Submit", "Submit" and "Cancel".
void AddGUIAxes(dynamic_array<InputAxis>& axes);

// The manager in context slot 1, made by the object system when the global
// managers load; null before that and after the player's clean-up, when
// input from the platform goes nowhere.
InputManager* GetInputManagerPtr();
// The manager in context slot 1, while one is loaded.
InputManager& GetInputManager();
void RegisterClass_InputManager();

// The delta time of the time manager's active clock, which the time manager
// installs. Until then it is 0 and key axes only snap.
void SetInputDeltaTimeSource(float (*deltaTime)());
