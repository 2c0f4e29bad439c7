#pragma once
// What a script's window call does during OnGUI, for tests: the display's
// window state is made on first use, the window with the ID is found (or
// made, behind the others), filled from the GUI state in force and marked
// declared for this layout pass. A modal declaration replaces a modal window
// of another ID.

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIWindow.h"

#include <cstdint>

namespace guiwindows
{
struct Declaration
{
    int32_t id = 0;
    Rectf position{0, 0, 0, 0};
    const char* title = "";
    // VorlaEngine.GUI/WindowFunction, VorlaEngine.GUISkin, VorlaEngine.GUIStyle; each may be null.
    ScriptingObjectPtr function = nullptr;
    ScriptingObjectPtr skin = nullptr;
    ScriptingObjectPtr style = nullptr;
    bool forceRect = false;
    bool modal = false;
};

inline void HoldStrong(ScriptingGCHandle& handle, ScriptingObjectPtr object)
{
    handle.ReleaseAndClear();
    if (object != nullptr)
        handle.AcquireStrong(object);
}

// A window the layout moved keeps the layout's rectangle once.
inline IMGUI::GUIWindow& DeclareWindow(GUIState& state, int32_t instanceID, const Declaration& declaration)
{
    if (state.windowState == nullptr)
        state.windowState = VORLA_NEW(IMGUI::GUIWindowState, kMemManager)();
    IMGUI::GUIWindowState& windows = *state.windowState;

    IMGUI::GUIWindow* window = nullptr;
    bool fresh = false;
    if (declaration.modal)
    {
        if (windows.modalWindow != nullptr && windows.modalWindow->id != declaration.id)
            VORLA_DELETE(windows.modalWindow, kMemManager);
        fresh = windows.modalWindow == nullptr;
        if (fresh)
            windows.modalWindow = VORLA_NEW(IMGUI::GUIWindow, kMemManager)();
        window = windows.modalWindow;
    }
    else
    {
        for (IMGUI::GUIWindow* candidate : windows.windows)
        {
            if (candidate->id == declaration.id)
                window = candidate;
        }
        fresh = window == nullptr;
        if (fresh)
        {
            window = VORLA_NEW(IMGUI::GUIWindow, kMemManager)();
            window->depth = static_cast<int32_t>(windows.windows.size());
            windows.windows.push_back(window);
            windows.needsSorting = true;
        }
    }

    window->id = declaration.id;
    window->instanceID = instanceID;
    if (fresh || !window->moved)
        window->position = declaration.position;
    window->moved = false;
    window->title.SetText(declaration.title);
    window->forceRect = declaration.forceRect;
    HoldStrong(window->windowFunction, declaration.function);
    HoldStrong(window->skin, declaration.skin);
    HoldStrong(window->style, declaration.style);
    window->color = state.color;
    window->backgroundColor = state.backgroundColor;
    window->contentColor = state.contentColor;
    window->matrix = state.clipState.GetUserMatrix();
    window->enabled = state.enabled != 0;
    window->used = true;
    return *window;
}
} // namespace guiwindows
