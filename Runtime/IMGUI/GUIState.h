#pragma once
// The per-display state one immediate-mode GUI dispatch works on (current
// event, keyboard focus, colours, enabled flag, clip stack, nesting depth),
// the process-wide state shared by all displays, the keyboard state kept
// between events, and the stack of display indices that selects the current
// state. Main thread only.

#include "Runtime/Core/Modules/IIMGUI.h"
#include "Runtime/Core/String.h"
#include "Runtime/IMGUI/GUIClipState.h"
#include "Runtime/Math/Color.h"

#include <cstdint>
#include <map>

struct InputEvent;

namespace IMGUI
{
class GUIWindowState;

struct NamedControl
{
    int32_t ID = 0;
    int32_t windowID = -1;
};
typedef std::map<core::string, NamedControl> NamedControls;
} // namespace IMGUI

// The GUI keeps exactly this many per-display states, for displays 0 to 7.
constexpr int kGUIDisplayCount = 8;
constexpr int kGUIDisplayStackSize = 128;

inline bool IsValidGUIDisplayIndex(int displayIndex)
{
    return displayIndex >= 0 && displayIndex < kGUIDisplayCount;
}

struct EternalGUIState
{
    // The control that holds the mouse; 0 = none.
    int32_t capturedControl = 0;
    bool mouseHoverAllowed = true;
    // Between the engine's before-domain-reload and assemblies-loaded
    // callbacks: no OnGUI runs.
    bool domainReloading = false;
};
// Created on first use.
EternalGUIState& GetEternalGUIState();
// Register and unregister the domain-reload callbacks; the clean-up also
// frees the eternal state.
void InitGlobalGUIState();
void CleanupGlobalGUIState();

struct GUIState
{
    explicit GUIState(int displayIndex);
    ~GUIState();
    GUIState(const GUIState&) = delete;
    GUIState& operator=(const GUIState&) = delete;

    void BeginFrame(float pixelsPerPoint);
    void BeginOnGUI(ObjectGUIState& objectState);
    void EndOnGUI();
    // Makes the script side's master event current for this display, then
    // copies the event into the current one.
    void SetEvent(const InputEvent& event);
    // The script side's native event becomes the current one (not owned).
    void Internal_SetManagedEvent(InputEvent* event);
    void CycleKeyboardFocus(const dynamic_array<IDList*>& lists, bool forward);
    int32_t GetNextKeyboardControlID(const dynamic_array<IDList*>& lists, bool forward) const;

    int32_t keyboardControl = 0;
    IMGUI::NamedControls* namedControls = nullptr;
    IMGUI::GUIWindowState* windowState = nullptr;
    ColorRGBAf color{1, 1, 1, 1};
    ColorRGBAf backgroundColor{1, 1, 1, 1};
    ColorRGBAf contentColor{1, 1, 1, 1};
    int32_t enabled = 1;
    int32_t changed = 0;
    int32_t depth = 0;
    int32_t showKeyboardControl = 1;
    ObjectGUIState* currentObjectState = nullptr;
    GUIClipState clipState;
    int32_t mouseUsed = 0;
    EternalGUIState* eternalState = nullptr;
    InputEvent* currentEvent = nullptr;
    bool ownsCurrentEvent = false;
    int32_t onGUIDepth = 0;
    float pixelsPerPoint = 1.0f;
    int32_t displayIndex = 0;
};

struct GUIKeyboardState
{
    GUIKeyboardState() = default;
    ~GUIKeyboardState();
    GUIKeyboardState(const GUIKeyboardState&) = delete;
    GUIKeyboardState& operator=(const GUIKeyboardState&) = delete;

    void LoadIntoGUIState(GUIState& state);
    void SaveFromGUIState(GUIState& state);
    void EndFrame();

    int32_t keyboardControl = 0;
    int32_t showKeyboardControl = 1;
    IMGUI::GUIWindowState* windowState = nullptr;
    IMGUI::NamedControls* namedControls = nullptr;
};

// The 8 display states, made at module start and destroyed at module end.
void InitGUIState(int displayIndex);
void CleanupGUIState(int displayIndex);
bool HasGUIStates();

// The state of the display on top of the display stack, of display 0 when
// the stack is empty. The states must exist.
GUIState& GetGUIState();
// Null for an index outside 0 to 7 or before the states exist.
GUIState* GetSpecificGUIStatePtr(int displayIndex);
GUIState& GetSpecificGUIState(int displayIndex);
// The current state's points-to-pixels factor; 1 while no state exists.
float GetCurrentGUIPixelsPerPoint();

// False, with an error and nothing pushed, for an index outside 0 to 7 or a
// full stack.
bool GUIStatePushDisplayIndex(int displayIndex);
// The top entry; -1 for an empty stack.
int GUIStatePopDisplayIndex();
int GUIStateDisplayStackDepth();

// The script-side native event installs itself as the current event of its
// display; refused (nothing touched) for an index outside 0 to 7.
bool SetManagedEventForDisplay(int displayIndex, InputEvent* event);

namespace IMGUI
{
// The event type scripts see: Ignore while the GUI is disabled (but for
// Repaint, Layout and Used) and for clip-bound mouse events outside the
// current clip area.
int GetEventType(const GUIState& state, const InputEvent& event);
} // namespace IMGUI
