/*
 * Keeps one state object per display, a stack of display indices that picks the current one, and
 * one process-wide block that they share. InitGUIState must have run for a display before a state
 * reference is requested. Around a dispatch, GUIKeyboardState::LoadIntoGUIState lends focus, names
 * and windows to the state and SaveFromGUIState takes them back; SetEvent fills the current event
 * and BeginOnGUI resets the drawing values for a script. Ownership of the window state moves with
 * these calls, while the current event may belong to the state or to the script side.
 */
#include "Runtime/IMGUI/GUIState.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/IMGUI/GUIWindow.h"
#include "Runtime/Input/InputEvent.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Scripting/ModuleScriptingClasses.h"
#include "Runtime/Utilities/Word.h"

namespace
{
EternalGUIState* s_EternalState = nullptr;
GUIState* s_States[kGUIDisplayCount] = {};

// Process global: dispatches nest only a few levels.
int s_DisplayStack[kGUIDisplayStackSize];
// Index of the top entry, so -1 is an empty stack and the depth is this value plus one.
int s_DisplayStackTop = -1;

void BeforeDomainReload()
{
    GetEternalGUIState().domainReloading = true;
}

void AfterAssembliesLoaded()
{
    GetEternalGUIState().domainReloading = false;
}
} // namespace

EternalGUIState& GetEternalGUIState()
{
    if (s_EternalState == nullptr)
        s_EternalState = VORLA_NEW(EternalGUIState, kMemManager)();
    return *s_EternalState;
}

void InitGlobalGUIState()
{
    GetEternalGUIState();
    GlobalCallbacks& callbacks = GlobalCallbacks::Get();
    callbacks.beforeScriptDomainReload.Register(&BeforeDomainReload);
    callbacks.assembliesLoaded.Register(&AfterAssembliesLoaded);
}

void CleanupGlobalGUIState()
{
    // Unregistering comes before the delete because both callbacks go through GetEternalGUIState,
    // which would allocate a new block if one ran afterwards. Display states hold a raw pointer to
    // the old block, so none may be used past this point.
    GlobalCallbacks& callbacks = GlobalCallbacks::Get();
    callbacks.beforeScriptDomainReload.Unregister(&BeforeDomainReload);
    callbacks.assembliesLoaded.Unregister(&AfterAssembliesLoaded);
    if (s_EternalState != nullptr)
        VORLA_DELETE(s_EternalState, kMemManager);
    s_EternalState = nullptr;
}

GUIState::GUIState(int index) : eternalState(&GetEternalGUIState()), displayIndex(index)
{
    // The state starts with an event of its own, so currentEvent can be written before the script
    // side installs one.
    currentEvent = VORLA_NEW(InputEvent, kMemInput)();
    currentEvent->Init(index);
    ownsCurrentEvent = true;
}

GUIState::~GUIState()
{
    if (windowState != nullptr)
        VORLA_DELETE(windowState, kMemManager);
    if (ownsCurrentEvent)
        VORLA_DELETE(currentEvent, kMemInput);
    currentEvent = nullptr;
}

void GUIState::BeginFrame(float pointsToPixels)
{
    pixelsPerPoint = pointsToPixels;
}

// Resets what a previous script may have changed, so tints, the enabled flag and depth don't leak
// from one OnGUI to the next. Keyboard focus and the clip state are left as they are. EndOnGUI
// must follow to bring onGUIDepth back down.
void GUIState::BeginOnGUI(ObjectGUIState& objectState)
{
    currentObjectState = &objectState;
    color = backgroundColor = contentColor = ColorRGBAf(1, 1, 1, 1);
    enabled = 1;
    changed = 0;
    depth = 1;
    objectState.idList.BeginOnGUI();
    ++onGUIDepth;
}

void GUIState::EndOnGUI()
{
    currentObjectState = nullptr;
    --onGUIDepth;
}

void GUIState::SetEvent(const InputEvent& event)
{
    // This has to precede the copy: the call can replace currentEvent through
    // Internal_SetManagedEvent, and the data must land in the event that is current afterwards.
    IMGUIScriptingClasses::Internal_MakeMasterEventCurrent(displayIndex);
    *currentEvent = event;
}

void GUIState::Internal_SetManagedEvent(InputEvent* event)
{
    // The comparison matters when the state owns its event: installing the same pointer again
    // would otherwise delete it and then keep the dangling address.
    if (event == nullptr || event == currentEvent)
        return;
    if (ownsCurrentEvent)
        VORLA_DELETE(currentEvent, kMemInput);
    currentEvent = event;
    ownsCurrentEvent = false;
}

// Finds the control that Tab-like cycling moves to. The first list with focus is asked for its own
// neighbour; if it has none (-1), the other lists are searched in order with wrap-around. Returns
// 0 when there are no lists or none has a keyboard control.
int32_t GUIState::GetNextKeyboardControlID(const dynamic_array<IDList*>& lists, bool forward) const
{
    const int n = static_cast<int>(lists.size());
    if (n == 0)
        return 0;
    int focused = -1;
    for (int i = 0; i < n && focused < 0; ++i)
    {
        if (lists[i]->hasKeyboardFocus)
            focused = i;
    }
    if (forward)
    {
        if (focused >= 0 && lists[focused]->nextKeyboardControl != -1)
            return lists[focused]->nextKeyboardControl;
        // With three lists and focus in list 1, the search visits 2, 0, 1. The focused list comes
        // last, so a lone list wraps to its own first control.
        const int start = focused >= 0 ? (focused + 1) % n : 0;
        for (int k = 0; k < n; ++k)
        {
            if (lists[(start + k) % n]->firstKeyboardControl != -1)
                return lists[(start + k) % n]->firstKeyboardControl;
        }
        return 0;
    }
    if (focused >= 0 && lists[focused]->previousKeyboardControl != -1)
        return lists[focused]->previousKeyboardControl;
    // From the list before the focused one backwards, the focused one last.
    const int start = focused >= 0 ? (focused - 1 + n) % n : n - 1;
    // With three lists and focus in list 0, start is 2 and the visits are 2, 1, 0. Adding n keeps
    // the dividend positive for the remainder.
    for (int k = 0; k < n; ++k)
    {
        const IDList* list = lists[(start - k + n) % n];
        if (list->lastKeyboardControl != -1)
            return list->lastKeyboardControl;
    }
    return 0;
}

void GUIState::CycleKeyboardFocus(const dynamic_array<IDList*>& lists, bool forward)
{
    keyboardControl = GetNextKeyboardControlID(lists, forward);
}

GUIKeyboardState::~GUIKeyboardState()
{
    if (windowState != nullptr)
        VORLA_DELETE(windowState, kMemManager);
    if (namedControls != nullptr)
        VORLA_DELETE(namedControls, kMemManager);
    namedControls = nullptr;
}

// The window state is handed over and cleared here so that only one side deletes it. The name map
// is merely shared: this object keeps its pointer, which lets SaveFromGUIState notice a
// replacement.
void GUIKeyboardState::LoadIntoGUIState(GUIState& state)
{
    state.keyboardControl = keyboardControl;
    state.showKeyboardControl = showKeyboardControl;
    state.namedControls = namedControls;
    state.windowState = windowState;
    windowState = nullptr;
}

void GUIKeyboardState::SaveFromGUIState(GUIState& state)
{
    keyboardControl = state.keyboardControl;
    showKeyboardControl = state.showKeyboardControl;
    // A map the dispatch made in place of ours replaces it.
    if (namedControls != nullptr && namedControls != state.namedControls)
        VORLA_DELETE(namedControls, kMemManager);
    namedControls = state.namedControls;
    windowState = state.windowState;
    // Both pointers are cleared because this object owns them again; the GUIState destructor would
    // otherwise free the window state a second time.
    state.namedControls = nullptr;
    state.windowState = nullptr;
}

void GUIKeyboardState::EndFrame()
{
    if (windowState != nullptr)
        windowState->ReleaseScriptingObjects();
}

void InitGUIState(int displayIndex)
{
    if (!IsValidGUIDisplayIndex(displayIndex) || s_States[displayIndex] != nullptr)
        return;
    s_States[displayIndex] = VORLA_NEW(GUIState, kMemManager)(displayIndex);
}

void CleanupGUIState(int displayIndex)
{
    if (!IsValidGUIDisplayIndex(displayIndex) || s_States[displayIndex] == nullptr)
        return;
    VORLA_DELETE(s_States[displayIndex], kMemManager);
    s_States[displayIndex] = nullptr;
}

bool HasGUIStates()
{
    // Tests display 0 alone, so the states have to be created and destroyed as a set for the
    // answer to hold for the others.
    return s_States[0] != nullptr;
}

GUIState& GetGUIState()
{
    return GetSpecificGUIState(s_DisplayStackTop >= 0 ? s_DisplayStack[s_DisplayStackTop] : 0);
}

GUIState* GetSpecificGUIStatePtr(int displayIndex)
{
    return IsValidGUIDisplayIndex(displayIndex) ? s_States[displayIndex] : nullptr;
}

GUIState& GetSpecificGUIState(int displayIndex)
{
    // Dereferences without a check: the index must be valid and its state must exist.
    return *GetSpecificGUIStatePtr(displayIndex);
}

float GetCurrentGUIPixelsPerPoint()
{
    const int display = s_DisplayStackTop >= 0 ? s_DisplayStack[s_DisplayStackTop] : 0;
    const GUIState* state = GetSpecificGUIStatePtr(display);
    return state != nullptr ? state->pixelsPerPoint : 1.0f;
}

bool GUIStatePushDisplayIndex(int displayIndex)
{
    if (!IsValidGUIDisplayIndex(displayIndex))
    {
        ErrorString(Format("GUI display index %d is outside 0 to %d", displayIndex, kGUIDisplayCount - 1).c_str());
        return false;
    }
    // The last usable index is 127, so a push with the top at 127 is refused. The caller must then
    // skip the matching pop, or it would remove the entry of an outer dispatch.
    if (s_DisplayStackTop + 1 >= kGUIDisplayStackSize)
    {
        ErrorString("GUI display stack overflow: too many nested GUI dispatches");
        return false;
    }
    s_DisplayStack[++s_DisplayStackTop] = displayIndex;
    return true;
}

int GUIStatePopDisplayIndex()
{
    if (s_DisplayStackTop < 0)
        return -1;
    return s_DisplayStack[s_DisplayStackTop--];
}

int GUIStateDisplayStackDepth()
{
    return s_DisplayStackTop + 1;
}

bool SetManagedEventForDisplay(int displayIndex, InputEvent* event)
{
    GUIState* state = GetSpecificGUIStatePtr(displayIndex);
    if (state == nullptr)
        return false;
    state->Internal_SetManagedEvent(event);
    return true;
}

namespace IMGUI
{
int GetEventType(const GUIState& state, const InputEvent& event)
{
    const int type = event.type;
    // Being disabled is decided before the clip area is looked at, so types 7, 8 and 12 pass
    // wherever the mouse is.
    if (state.enabled == 0)
        return type == 7 || type == 8 || type == 12 ? type : InputEvent::kIgnore;
    if (state.clipState.IsMouseInside())
        return type;
    // Reached only with the mouse outside the clip area. Types not listed, such as 3, still get
    // through there.
    switch (type)
    {
        case 0:
        case 1:
        case 9:
        case 10:
        case 16:
            return InputEvent::kIgnore;
        default:
            return type;
    }
}
} // namespace IMGUI
