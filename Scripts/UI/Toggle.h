#pragma once
// Toggle: the on/off widget. A click or submit flips its value, a check
// graphic fades in or out to show it, and a value-changed event carries the
// final value. ToggleGroup makes its enabled toggles exclusive and, unless
// switching off is allowed, keeps one of them on. Main thread.

#include "Scripts/Engine/EventScripts.h"
#include "Scripts/UI/Selectable.h"

namespace UIScripts
{
struct ToggleGroupScript;

enum ToggleTransition : int32_t
{
    kToggleTransitionNone = 0,
    kToggleTransitionFade = 1,
};

struct ToggleScript
{
    SelectableScript base;
    int32_t toggleTransition;
    GraphicScript* graphic;   // the check mark, may be null
    ToggleGroupScript* m_Group;
    VorlaEngineScripts::VorlaEventScript* onValueChanged;   // Toggle/ToggleEvent
    bool m_IsOn;
    static constexpr const char* kScriptClassName = "VorlaEngine.UI.Toggle";
};
static_assert(offsetof(ToggleScript, toggleTransition) == 216);
static_assert(offsetof(ToggleScript, m_IsOn) == 248);

struct ToggleGroupScript
{
    UIBehaviourScript base;
    bool m_AllowSwitchOff;
    DravikObject* m_Toggles;   // List<Toggle>, in registration order
    static constexpr const char* kScriptClassName = "VorlaEngine.UI.ToggleGroup";
};

// isOn's setter: the value with its event.
void ToggleSetIsOn(ToggleScript* self, bool value);
void ToggleSetGroup(ToggleScript* self, ToggleGroupScript* group);
void ToggleOnPointerClick(ToggleScript* self, PointerEventDataScript* eventData);
void ToggleOnSubmit(ToggleScript* self, BaseEventDataScript* eventData);

void ToggleGroupRegisterToggle(ToggleGroupScript* self, ToggleScript* toggle);
void ToggleGroupUnregisterToggle(ToggleGroupScript* self, ToggleScript* toggle);
// Raises an argument error for a toggle that is not registered.
void ToggleGroupNotifyToggleOn(ToggleGroupScript* self, ToggleScript* toggle);
bool ToggleGroupAnyTogglesOn(ToggleGroupScript* self);
void ToggleGroupSetAllTogglesOff(ToggleGroupScript* self);
} // namespace UIScripts
