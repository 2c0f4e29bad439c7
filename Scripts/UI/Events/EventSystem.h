#pragma once
// EventSystem: runs UI input once per frame. The first enabled event system
// is current; it keeps the selected object and sends select and deselect
// events when it changes, and casts a pointer through every enabled
// raycaster, ordering the hits so that the first is the object under the
// pointer. Main thread.

#include "Scripts/UI/Events/BaseRaycaster.h"

namespace UIScripts
{
struct BaseInputModuleScript;

struct EventSystemScript
{
    UIBehaviourScript base;
    DravikObject* m_SystemInputModules;   // List<BaseInputModule>
    BaseInputModuleScript* m_CurrentInputModule;
    VorlaEngineScripts::GameObjectScript* m_FirstSelected;
    bool m_sendNavigationEvents;
    int32_t m_DragThreshold;
    VorlaEngineScripts::GameObjectScript* m_CurrentSelected;
    bool m_HasFocus;
    bool m_SelectionGuard;
    BaseEventDataScript* m_DummyData;
    static constexpr const char* kScriptClassName = "VorlaEngine.UI.EventSystem";
};
static_assert(offsetof(EventSystemScript, m_SystemInputModules) == 24);
static_assert(offsetof(EventSystemScript, m_DragThreshold) == 52);

// The first of the enabled event systems, or null.
EventSystemScript* EventSystemCurrent();
// Moves a listed event system to the front; others change nothing.
void EventSystemSetCurrent(EventSystemScript* eventSystem);

BaseInputModuleScript* EventSystemCurrentInputModule(EventSystemScript* self);
VorlaEngineScripts::GameObjectScript* EventSystemCurrentSelectedGameObject(EventSystemScript* self);
BaseEventDataScript* EventSystemBaseEventDataCache(EventSystemScript* self);
// A select or deselect handler that selects again is logged and refused.
void EventSystemSetSelectedGameObject(EventSystemScript* self, VorlaEngineScripts::GameObjectScript* selected, BaseEventDataScript* pointer);
void EventSystemSetSelectedGameObject(EventSystemScript* self, VorlaEngineScripts::GameObjectScript* selected);

// Rebuilds the list of active modules on the object, in component order.
void EventSystemUpdateModules(EventSystemScript* self);
// The frame's step: only the current system ticks, chooses and runs a module.
void EventSystemUpdate(EventSystemScript* self);
bool EventSystemIsPointerOverGameObject(EventSystemScript* self, int32_t pointerId);

// Fills the List<RaycastResult> with every enabled raycaster's hits, ordered.
void EventSystemRaycastAll(EventSystemScript* self, PointerEventDataScript* eventData, DravikObject* raycastResults);
// The result ordering: negative when lhs comes first.
int32_t RaycastComparer(const RaycastResultScript& lhs, const RaycastResultScript& rhs);
} // namespace UIScripts
