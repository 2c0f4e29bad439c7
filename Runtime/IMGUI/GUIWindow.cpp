/*
 * Routes each GUI event to the windows of a GUIState and keeps their order, focus and lifetime.
 * BeginWindows hands an input event to the single window picked by SelectReceivingWindow, while
 * EndWindows runs the window functions for layout and repaint and deletes windows that were not
 * used since the layout began. RepaintModalWindow paints the modal window separately, so it can
 * come on top of the rest. The window list is kept front to back, with index 0 in front, and the
 * modal window lives outside that list. GUIWindow::OnGUI overwrites colours, matrix and enabled
 * state, which is why BeginWindows and EndWindows cache and restore them around it.
 */
#include "Runtime/IMGUI/GUIWindow.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/Input/InputEvent.h"
#include "Runtime/Scripting/ModuleScriptingClasses.h"
#include "Runtime/Scripting/Scripting.h"

#include <algorithm>
#include <cstddef>
#include <type_traits>

namespace IMGUI
{
namespace
{
constexpr int kEventMouseDown = 0;
constexpr int kEventMouseUp = 1;
constexpr int kEventMouseMove = 2;
constexpr int kEventMouseDrag = 3;
constexpr int kEventScrollWheel = 6;
constexpr int kEventRepaint = 7;
constexpr int kEventLayout = 8;
constexpr int kEventDragUpdated = 9;
constexpr int kEventDragPerform = 10;
constexpr int kEventIgnore = 11;
constexpr int kEventType15 = 15;

// Left and top edges inclusive, right and bottom exclusive.
bool Contains(const Rectf& r, const Vector2f& p)
{
    return p.x >= r.x && p.x < r.x + r.width && p.y >= r.y && p.y < r.y + r.height;
}

// A script-side style carries its native record where every engine wrapper
// keeps its native pointer.
GUIStyle* NativeStyle(ScriptingObjectPtr style)
{
    return style != nullptr ? *reinterpret_cast<GUIStyle**>(reinterpret_cast<char*>(style) + 16) : nullptr;
}

// The list is searched before the modal window, so a listed window wins if both have the same ID.
// Returns null when nothing matches, as is usual for the focus value -1.
GUIWindow* FindWindowByID(GUIWindowState& windows, int32_t id)
{
    for (GUIWindow* window : windows.windows)
    {
        if (window->id == id)
            return window;
    }
    return windows.modalWindow != nullptr && windows.modalWindow->id == id ? windows.modalWindow : nullptr;
}

void SetMouseHoverAllowed(GUIState& state, bool allowed)
{
    if (state.eternalState != nullptr)
        state.eternalState->mouseHoverAllowed = allowed;
}

bool MouseCaptured(const GUIState& state)
{
    return state.eternalState != nullptr && state.eternalState->capturedControl != 0;
}
} // namespace

// The object state is its ID list and nothing else, so the window's list can
// stand for one.
static_assert(std::is_standard_layout_v<ObjectGUIState> && sizeof(ObjectGUIState) == sizeof(IDList));

GUIWindow::~GUIWindow()
{
    ReleaseScriptingObjects();
}

// The cast depends on the layout assertion above: a second member in ObjectGUIState would make it
// reach past idList. Each window has a list of its own, so its control IDs are kept apart from
// those of other windows.
ObjectGUIState& GUIWindow::GetObjectGUIState()
{
    return *reinterpret_cast<ObjectGUIState*>(&idList);
}

// Drops the function, skin and style references, while the window keeps its ID, position and
// depth. BeginWindows checks for a missing function before it runs a window.
void GUIWindow::ReleaseScriptingObjects()
{
    windowFunction.ReleaseAndClear();
    skin.ReleaseAndClear();
    style.ReleaseAndClear();
}

// Runs the window for the current event: its properties are applied, its frame is painted, and its
// function is called inside a clip at its position. Keyboard display and object state are put back
// at the end; colours, matrix and enabled state are left changed for the caller to restore.
void GUIWindow::OnGUI(GUIState& state)
{
    InputEvent& event = *state.currentEvent;
    state.color = color;
    state.backgroundColor = backgroundColor;
    state.contentColor = contentColor;
    state.enabled = enabled ? 1 : 0;
    // Has to precede the hit test below, since setting the matrix also converts the event's mouse
    // position to this window's coordinates.
    state.clipState.SetUserMatrix(event, matrix);
    if (state.windowState != nullptr)
        state.windowState->currentWindow = this;
    const bool focused = state.windowState != nullptr && state.windowState->focusedWindow == id;

    const bool mouseInside = Contains(position, event.mousePosition);
    if (event.type == kEventRepaint && mouseInside)
        state.mouseUsed = 1;

    const int32_t savedShowKeyboardControl = state.showKeyboardControl;
    // An unfocused window must not show a keyboard control as focused, even if one of its IDs
    // matches.
    state.showKeyboardControl = focused && savedShowKeyboardControl != 0 ? 1 : 0;

    ScriptingObjectPtr styleObject = style.Resolve();
    GUIStyle* nativeStyle = NativeStyle(styleObject);
    // Painted before the clip is pushed, because position is given in the surrounding coordinates.
    // Focus is passed as the style's "on" argument, so a focused window takes its look from the
    // "on" states, and the keyboard focus argument stays false.
    if (nativeStyle != nullptr && event.type == kEventRepaint)
        nativeStyle->Draw(state, position, title, mouseInside, false, focused, false);

    // Counted before the push, so outerClips + 1 below is the depth with just the window's own
    // clip open.
    const size_t outerClips = state.clipState.GetClips().size();
    state.clipState.Push(event, position, Vector2f(0, 0), Vector2f(0, 0));
    ObjectGUIState* savedObjectState = state.currentObjectState;
    state.BeginOnGUI(GetObjectGUIState());

    ScriptingExceptionPtr exception = nullptr;
    IMGUIScriptingClasses::CallWindowDelegate(windowFunction.Resolve(), id, instanceID, skin.Resolve(), forceRect ? 1 : 0,
                                              position.width, position.height, styleObject, &exception);
    state.showKeyboardControl = focused ? 1 : 0;
    if (exception != nullptr)
    {
        ScriptingExceptionPtr endException = nullptr;
        // An exception that merely ends the GUI early is no error and goes unlogged. If that check
        // itself throws, the original exception is logged.
        const bool isExit = IMGUIScriptingClasses::EndGUIFromException(exception, &endException) && endException == nullptr;
        if (!isExit)
            Scripting::LogException(exception, 0);
        // A function that threw may have left clips of its own open: they go
        // with it, so that the pop below closes the window's.
        state.clipState.clips.resize_uninitialized(std::min(state.clipState.clips.size(), outerClips + 1));
    }

    // Undoes the set-up in reverse: the window's object state ends first, then the outer one
    // returns, then the clip is popped.
    state.EndOnGUI();
    state.currentObjectState = savedObjectState;
    state.clipState.Pop(event);
    if (state.windowState != nullptr)
        state.windowState->currentWindow = nullptr;
    state.showKeyboardControl = savedShowKeyboardControl;
}

// The state owns its windows, both the listed ones and the modal one, so pointers to them end with
// it.
GUIWindowState::~GUIWindowState()
{
    for (GUIWindow*& window : windows)
        VORLA_DELETE(window, kMemManager);
    windows.clear();
    if (modalWindow != nullptr)
        VORLA_DELETE(modalWindow, kMemManager);
}

// Returns the front-most hit, which holds only while the list is sorted. The event itself is
// untouched, but the clip state keeps the matrix of the last window tried, so callers must set or
// restore the matrix afterwards.
GUIWindow* GUIWindowState::FindWindowUnderMouse(GUIState& state)
{
    const InputEvent& event = *state.currentEvent;
    if (modalWindow != nullptr && Contains(modalWindow->position, event.mousePosition))
        return modalWindow;
    // Each window's matrix turns the copy's mouse into that window's coordinates.
    InputEvent probe = event;
    for (GUIWindow* window : windows)
    {
        state.clipState.SetUserMatrix(probe, window->matrix);
        if (Contains(window->position, probe.mousePosition))
            return window;
    }
    return nullptr;
}

bool SortTwoWindows(const GUIWindow* a, const GUIWindow* b)
{
    return a->depth < b->depth;
}

// Sorts by depth and renumbers from 0, so that a depth of -1 is free to mean "bring to front".
// With depths 0, 1, 2 and the last window clicked, the values 0, 1, -1 sort to -1, 0, 1 and become
// 0, 1, 2. The stable sort keeps windows of equal depth in their order.
void GUIWindowState::SortWindows()
{
    std::stable_sort(windows.begin(), windows.end(), &SortTwoWindows);
    for (size_t i = 0; i < windows.size(); ++i)
        windows[i]->depth = static_cast<int32_t>(i);
    needsSorting = false;
}

void GUIWindowState::ReleaseScriptingObjects()
{
    for (GUIWindow* window : windows)
        window->ReleaseScriptingObjects();
    if (modalWindow != nullptr)
        modalWindow->ReleaseScriptingObjects();
}

void CacheGUIStateProperties(const GUIState& state, GUIStatePropertiesCache& cache)
{
    cache.matrix = state.clipState.GetUserMatrix();
    cache.color = state.color;
    cache.contentColor = state.contentColor;
    cache.backgroundColor = state.backgroundColor;
    cache.enabled = state.enabled != 0;
}

// The matrix goes through the current event again, so the mouse position is converted back along
// with it.
void RestoreGUIStateProperties(GUIState& state, const GUIStatePropertiesCache& cache)
{
    state.clipState.SetUserMatrix(*state.currentEvent, cache.matrix);
    state.color = cache.color;
    state.contentColor = cache.contentColor;
    state.backgroundColor = cache.backgroundColor;
    state.enabled = cache.enabled ? 1 : 0;
}

// Picks the one window that gets an input event in BeginWindows. Repaint and layout return null
// because they concern every window and are run by EndWindows; here they only prepare the hover
// and used flags.
GUIWindow* SelectReceivingWindow(GUIState& state, bool ignoreModalWindow)
{
    GUIWindowState* windows = state.windowState;
    if (windows == nullptr)
        return nullptr;
    GUIWindow* modal = ignoreModalWindow ? nullptr : windows->modalWindow;
    switch (state.currentEvent->type)
    {
        case kEventMouseDown:
        {
            // Cleared before the search, so a click outside the windows leaves none focused.
            windows->focusedWindow = -1;
            GUIWindow* clicked = modal != nullptr ? modal : windows->FindWindowUnderMouse(state);
            if (clicked == nullptr)
                return nullptr;
            // Lower than any depth SortWindows hands out, so the sort that follows moves the
            // clicked window to index 0.
            clicked->depth = -1;
            windows->focusedWindow = clicked->id;
            windows->SortWindows();
            return clicked;
        }
        case kEventMouseUp:
        case kEventMouseMove:
        case kEventMouseDrag:
            if (modal != nullptr)
                return modal;
            // While a control holds the mouse, the focused window keeps getting the drag even when
            // the pointer has left it.
            return MouseCaptured(state) ? FindWindowByID(*windows, windows->focusedWindow) : windows->FindWindowUnderMouse(state);
        case kEventScrollWheel:
        case kEventDragUpdated:
        case kEventDragPerform:
        case kEventType15:
            return modal != nullptr ? modal : windows->FindWindowUnderMouse(state);
        case kEventRepaint:
            // What lies behind the windows may react to hovering only where no window covers it.
            SetMouseHoverAllowed(state, modal == nullptr && windows->FindWindowUnderMouse(state) == nullptr);
            return nullptr;
        case kEventLayout:
            // Starts the count for this layout: a window whose flag is still false when EndWindows
            // runs is deleted there.
            for (GUIWindow* window : windows->windows)
                window->used = false;
            if (modal != nullptr)
                modal->used = false;
            return nullptr;
        default:
            // Events without a position of interest go to the modal window, or else to the focused
            // one; with no focus the result is null.
            return modal != nullptr ? modal : FindWindowByID(*windows, windows->focusedWindow);
    }
}

// Delivers input before the GUI behind the windows sees the event, so a window can use it up
// first.
void BeginWindows(GUIState& state, bool setupClipping, bool ignoreModalWindow)
{
    if (state.windowState == nullptr)
        return;
    InputEvent& event = *state.currentEvent;
    GUIStatePropertiesCache cache;
    CacheGUIStateProperties(state, cache);
    if (setupClipping)
        state.clipState.BeginOnGUI(event);
    // Sorting has to come before the choice of a receiver, since the hit test takes the first
    // match as the front-most.
    if (state.windowState->needsSorting)
        state.windowState->SortWindows();

    GUIWindow* receiver = SelectReceivingWindow(state, ignoreModalWindow);
    if (receiver != nullptr && receiver->windowFunction.Resolve() != nullptr)
        receiver->OnGUI(state);
    // The windows behind a modal one hear no clicks; a drag or release only
    // while a control holds the mouse.
    if (!ignoreModalWindow && state.windowState->modalWindow != nullptr)
    {
        switch (event.type)
        {
            case kEventMouseDown:
            case kEventScrollWheel:
                event.type = kEventIgnore;
                break;
            case kEventMouseUp:
            case kEventMouseMove:
            case kEventMouseDrag:
                if (!MouseCaptured(state))
                    event.type = kEventIgnore;
                break;
            default:
                break;
        }
    }

    RestoreGUIStateProperties(state, cache);
    if (setupClipping)
        state.clipState.EndOnGUI(event);
}

// On repaint the listed windows are painted back to front. On layout unused windows are removed
// first, then the focus and order are repaired, and the remaining windows are laid out. Other
// events cause no window calls here.
void EndWindows(GUIState& state, bool ignoreModalWindow)
{
    GUIWindowState* windows = state.windowState;
    if (windows == nullptr)
        return;
    InputEvent& event = *state.currentEvent;
    GUIStatePropertiesCache cache;
    CacheGUIStateProperties(state, cache);
    const bool modalCounts = !ignoreModalWindow && windows->modalWindow != nullptr;

    if (event.type == kEventRepaint)
    {
        // With a modal window present no listed window can match, so none of them reacts to
        // hovering.
        GUIWindow* underMouse = windows->modalWindow != nullptr ? windows->modalWindow : windows->FindWindowUnderMouse(state);
        // By index: a window function may declare further windows.
        for (size_t i = windows->windows.size(); i-- > 0;)
        {
            GUIWindow* window = windows->windows[i];
            SetMouseHoverAllowed(state, window == underMouse && windows->modalWindow == nullptr);
            window->OnGUI(state);
        }
        SetMouseHoverAllowed(state, !modalCounts);
    }
    else if (event.type == kEventLayout)
    {
        bool focusedRemains = false;
        // Going backwards keeps the indices still to be visited valid when an entry is erased.
        for (size_t i = windows->windows.size(); i-- > 0;)
        {
            GUIWindow* window = windows->windows[i];
            if (!window->used)
            {
                VORLA_DELETE(window, kMemManager);
                windows->windows.erase(windows->windows.begin() + i);
                windows->needsSorting = true;
            }
            else if (window->id == windows->focusedWindow)
                focusedRemains = true;
        }
        // The tests that follow read modalWindow again, so they count on the macro setting the
        // pointer to null.
        if (!ignoreModalWindow && windows->modalWindow != nullptr && !windows->modalWindow->used)
            VORLA_DELETE(windows->modalWindow, kMemManager);
        if (windows->modalWindow != nullptr && windows->modalWindow->id == windows->focusedWindow)
            focusedRemains = true;
        // Without this, a later window with the same ID would take over the focus of a deleted
        // one.
        if (!focusedRemains)
            windows->focusedWindow = -1;
        if (windows->needsSorting)
            windows->SortWindows();

        // Layout runs front to back with the modal window first, the opposite of the painting
        // order.
        if (!ignoreModalWindow && windows->modalWindow != nullptr)
            windows->modalWindow->OnGUI(state);
        for (size_t i = 0; i < windows->windows.size(); ++i)
            windows->windows[i]->OnGUI(state);
    }

    RestoreGUIStateProperties(state, cache);
    // Script references must outlast the layout, because the event after it still calls the window
    // functions. With a modal window in play they are kept here as well, and RepaintModalWindow
    // releases them after painting.
    if (event.type != kEventLayout && !modalCounts)
        windows->ReleaseScriptingObjects();
}

// EndWindows does not paint the modal window, so this has to be called after it for the modal
// window to end up on top. Except during layout, it also drops the script references, even when
// there is no modal window.
void RepaintModalWindow(GUIState& state)
{
    GUIWindowState* windows = state.windowState;
    if (windows == nullptr)
        return;
    const int type = state.currentEvent->type;
    if (type == kEventRepaint)
    {
        SetMouseHoverAllowed(state, true);
        if (windows->modalWindow != nullptr)
            windows->modalWindow->OnGUI(state);
    }
    if (type != kEventLayout)
        windows->ReleaseScriptingObjects();
}

bool HasModalWindow(const GUIState& state)
{
    return state.windowState != nullptr && state.windowState->modalWindow != nullptr;
}

GUIWindow* GetFocusedWindow(GUIState& state)
{
    return state.windowState != nullptr ? FindWindowByID(*state.windowState, state.windowState->focusedWindow) : nullptr;
}

Rectf GetWindowRect(GUIState& state, int32_t id)
{
    GUIWindow* window = state.windowState != nullptr ? FindWindowByID(*state.windowState, id) : nullptr;
    // An unknown ID gives an empty rectangle at the origin, which a caller can't tell from a
    // window that really has that rectangle.
    return window != nullptr ? window->position : Rectf(0, 0, 0, 0);
}

void MoveWindowFromLayout(GUIState& state, int32_t id, const Rectf& rect)
{
    GUIWindow* window = state.windowState != nullptr ? FindWindowByID(*state.windowState, id) : nullptr;
    // An equal rectangle leaves the moved flag alone, so the flag stands for a real change of
    // position or size.
    if (window == nullptr || window->position == rect)
        return;
    window->position = rect;
    window->moved = true;
}
} // namespace IMGUI
