#pragma once
// The immediate-mode GUI's dispatcher: the script components that have
// OnGUI, the per-display copies of the newest input event and keyboard
// state, and the dispatch of one event to the scripts (and the windows) of
// its display in depth order. Main thread only.

#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/Input/InputEvent.h"
#include "Runtime/Utilities/LinkedList.h"

#include <cstdint>

class MonoBehaviour;
class Object;

// Layout types passed to a script's OnGUI call.
enum GUILayoutType
{
    kGUINoLayout = 0,
    kGUIAutoLayout = 1,
    kGUIEditorWindowLayout = 2,
};

// The handle of one script for a dispatch.
struct GUIObjectWrapper
{
    Object* object = nullptr;
    int32_t instanceID = 0;
    bool (*doGUI)(Object* object, int layoutType, int skinMode, int displayIndex) = nullptr;
    ObjectGUIState& (*getGUIState)(Object* object) = nullptr;

    // False without calling when the object was destroyed since.
    bool DoGUI(int layoutType, int skinMode, int displayIndex) const;
    ObjectGUIState& GetGUIState() const { return getGUIState(object); }
};
GUIObjectWrapper WrapGUIScript(MonoBehaviour& behaviour);

struct SortedScript
{
    // The state's depth right after the script's layout call.
    int32_t depth;
    GUIObjectWrapper wrapper;
};
// The dispatch order: ascending depth (lower is in front); used with a stable sort.
bool OldSortScript(const SortedScript& a, const SortedScript& b);

class GUIManager
{
public:
    // The player-loop steps, the manager, the domain-reload callbacks and the
    // 8 display states.
    static void InitGUIManager();
    static void CleanupGUIManager();

    // Unlinks the node from any list and appends it; the list head itself is ignored.
    static void AddGUIScript(ListNode<MonoBehaviour>& node);
    // The PreUpdate step: every queued event but MouseMove, oldest first; the
    // used ones leave the queue.
    static void SendQueuedEvents();
    // The frame-rendering step: one repaint of the display.
    static void Repaint(int displayIndex);

    // An event of a display outside 0 to 7 is refused unchanged.
    void DoGUIEvent(InputEvent& event, bool isInputEvent);

    bool GetLastMouseUsed() const { return m_LastMouseUsed; }
    const InputEvent& GetLastEvent(int displayIndex) const { return m_LastEvent[displayIndex]; }
    GUIKeyboardState& GetKeyboardState(int displayIndex) { return m_KeyboardState[displayIndex]; }
    int GetGUIScriptCount() const { return m_GUIScripts.size(); }

private:
    List<ListNode<MonoBehaviour>> m_GUIScripts;
    bool m_LastMouseUsed = false;
    dynamic_array<SortedScript> m_SortedScripts;
    InputEvent m_LastEvent[kGUIDisplayCount];
    GUIKeyboardState m_KeyboardState[kGUIDisplayCount];
};

// Null outside the module's life.
GUIManager* GetGUIManagerPtr();
