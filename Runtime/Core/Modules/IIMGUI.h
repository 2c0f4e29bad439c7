#pragma once
// The engine's interface to the immediate-mode GUI module, registered by that
// module, and the per-script record of the control IDs it keeps on each script
// component. Main thread.

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/ScriptingBackend/ScriptingTypes.h"
#include "Runtime/Utilities/LinkedList.h"

#include <cstdint>

class MonoBehaviour;

// The control IDs one script (or window) produced in its last OnGUI and the
// keyboard-focus neighbours found among them; -1 is none.
struct IDList
{
    int32_t firstKeyboardControl = -1;
    int32_t lastKeyboardControl = -1;
    int32_t previousKeyboardControl = -1;
    int32_t nextKeyboardControl = -1;
    bool hasKeyboardFocus = false;
    dynamic_array<int32_t> ids;

    // What every OnGUI starts with; the recorded IDs stay.
    void BeginOnGUI()
    {
        firstKeyboardControl = lastKeyboardControl = previousKeyboardControl = nextKeyboardControl = -1;
        hasKeyboardFocus = false;
    }
};

struct ObjectGUIState
{
    IDList idList;
};

class IIMGUI
{
public:
    // The script's OnGUI for one event; whether the event ended up used.
    virtual bool MonoBehaviourDoGUI(int displayIndex, ObjectGUIState& state, int layoutType, int skinMode, ScriptingMethodPtr onGUI,
                                    PPtr<MonoBehaviour> behaviour) = 0;
    virtual void AddGUIScript(ListNode<MonoBehaviour>& node) = 0;
    virtual ScriptingClassPtr GetGUIStyleScriptingClass() = 0;
    virtual void ClearDeveloperConsole() = 0;
    virtual void SetDeveloperConsoleVisible(bool visible) = 0;
    virtual bool IsDeveloperConsoleVisible() = 0;
    // The bit set of displays whose events the class's OnGUI hears; 1 by default.
    virtual int32_t QueryGUIDisplayTarget(ScriptingClassPtr klass) = 0;
    virtual ~IIMGUI() {}
};
