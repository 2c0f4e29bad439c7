#pragma once
// The floating windows scripts declare in OnGUI: one display's windows in
// depth order plus an optional modal window that blocks the others, which
// window an event goes to, and the run of one window's function inside its
// clip. The windows and their state are allocated under kMemManager; the
// state lives in the display's GUIState during a dispatch and in its
// GUIKeyboardState between dispatches. Main thread only.

#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Core/Modules/IIMGUI.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"

#include <cstdint>

struct GUIState;

namespace IMGUI
{
class GUIWindow
{
public:
    GUIWindow() = default;
    ~GUIWindow();
    GUIWindow(const GUIWindow&) = delete;
    GUIWindow& operator=(const GUIWindow&) = delete;

    // Runs the window's function for the state's current event, drawing its
    // frame first in a repaint.
    void OnGUI(GUIState& state);
    void ReleaseScriptingObjects();
    // The window stands as the script object of the GUI calls made inside it.
    ObjectGUIState& GetObjectGUIState();

    int32_t id = 0;
    // Of the script component that declared the window.
    int32_t instanceID = 0;
    IDList idList;
    // In the GUI coordinates of `matrix`.
    Rectf position{0, 0, 0, 0};
    // Sort key; once sorted, the index in the list (0 = front).
    int32_t depth = 0;
    GUIContent title;
    // Declared during the current layout pass.
    bool used = false;
    // The layout moved the window.
    bool moved = false;
    // The layout keeps the window's width and height.
    bool forceRect = false;
    ScriptingGCHandle windowFunction;
    ScriptingGCHandle skin;
    ScriptingGCHandle style;
    // The GUI's colours, matrix and enabled flag when the window was declared.
    ColorRGBAf color{1, 1, 1, 1};
    ColorRGBAf backgroundColor{1, 1, 1, 1};
    ColorRGBAf contentColor{1, 1, 1, 1};
    Matrix4x4f matrix = Matrix4x4f::identity;
    bool enabled = true;
};

class GUIWindowState
{
public:
    GUIWindowState() = default;
    ~GUIWindowState();
    GUIWindowState(const GUIWindowState&) = delete;
    GUIWindowState& operator=(const GUIWindowState&) = delete;

    // The front-most window whose rectangle holds the mouse (the modal window
    // before all); null when none does. Leaves the clip state's user matrix
    // at the last window tried: callers restore it.
    GUIWindow* FindWindowUnderMouse(GUIState& state);
    // Ascending depth, then each depth becomes its index.
    void SortWindows();
    void ReleaseScriptingObjects();
    // Front to back once sorted; owned.
    dynamic_array<GUIWindow*> windows{kMemManager};
    // -1 = none.
    int32_t focusedWindow = -1;
    bool needsSorting = false;
    // The window whose function is running; null otherwise.
    GUIWindow* currentWindow = nullptr;
    // Outside the list; owned; null = none.
    GUIWindow* modalWindow = nullptr;
};

bool SortTwoWindows(const GUIWindow* a, const GUIWindow* b);

// The state's matrix, colours and enabled flag, kept across the windows' runs.
struct GUIStatePropertiesCache
{
    Matrix4x4f matrix = Matrix4x4f::identity;
    ColorRGBAf color{1, 1, 1, 1};
    ColorRGBAf contentColor{1, 1, 1, 1};
    ColorRGBAf backgroundColor{1, 1, 1, 1};
    bool enabled = true;
};
void CacheGUIStateProperties(const GUIState& state, GUIStatePropertiesCache& cache);
void RestoreGUIStateProperties(GUIState& state, const GUIStatePropertiesCache& cache);

// The dispatch's entry points; each does nothing on a display without a
// window state.
void BeginWindows(GUIState& state, bool setupClipping, bool ignoreModalWindow);
void EndWindows(GUIState& state, bool ignoreModalWindow);
void RepaintModalWindow(GUIState& state);
// The window the current event goes to; null for none. A MouseDown moves the
// focus (and the clicked window to the front); a Layout clears every `used`.
GUIWindow* SelectReceivingWindow(GUIState& state, bool ignoreModalWindow);

bool HasModalWindow(const GUIState& state);
// The window (or modal window) whose ID is focused; null without one.
GUIWindow* GetFocusedWindow(GUIState& state);
// (0, 0, 0, 0) when no window has the ID.
Rectf GetWindowRect(GUIState& state, int32_t id);
// A different rectangle is taken and marks the window moved.
void MoveWindowFromLayout(GUIState& state, int32_t id, const Rectf& rect);
} // namespace IMGUI
