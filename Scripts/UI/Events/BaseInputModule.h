#pragma once
// BaseInputModule: the base of every input module. It reads input through a
// BaseInput, keeps reusable event data, turns an axis vector into a move
// direction and sends pointer-enter and pointer-exit when the object under a
// pointer changes. Main thread.

#include "Scripts/UI/Events/BaseInput.h"
#include "Scripts/UI/Events/EventData.h"

namespace UIScripts
{
struct BaseInputModuleScript
{
    UIBehaviourScript base;
    DravikObject* m_RaycastResultCache;   // List<RaycastResult>
    AxisEventDataScript* m_AxisEventData;
    EventSystemScript* m_EventSystem;
    BaseEventDataScript* m_BaseEventData;
    BaseInputScript* m_DefaultInput;
    static constexpr const char* kScriptClassName = "VorlaEngine.UI.BaseInputModule";
};
static_assert(offsetof(BaseInputModuleScript, m_DefaultInput) == 56);

constexpr float kDefaultDeadZone = 0.6f;

// The input source: the first component of exactly BaseInput, else a new one.
BaseInputScript* ModuleInput(BaseInputModuleScript* module);
// The first hit whose object is not null, else an empty record.
RaycastResultScript FindFirstRaycast(DravikObject* candidates);
int32_t DetermineMoveDirection(float x, float y, float deadZone = kDefaultDeadZone);
VorlaEngineScripts::GameObjectScript* FindCommonRoot(VorlaEngineScripts::GameObjectScript* a, VorlaEngineScripts::GameObjectScript* b);
void HandlePointerExitAndEnter(BaseInputModuleScript* module, PointerEventDataScript* eventData,
                               VorlaEngineScripts::GameObjectScript* newEnterTarget);

// The virtual operations, dispatched to the module's own class.
void ModuleProcess(BaseInputModuleScript* module);
AxisEventDataScript* ModuleGetAxisEventData(BaseInputModuleScript* module, float x, float y, float deadZone);
BaseEventDataScript* ModuleGetBaseEventData(BaseInputModuleScript* module);
bool ModuleIsPointerOverGameObject(BaseInputModuleScript* module, int32_t pointerId);
bool ModuleShouldActivate(BaseInputModuleScript* module);
void ModuleDeactivate(BaseInputModuleScript* module);
void ModuleActivate(BaseInputModuleScript* module);
void ModuleUpdate(BaseInputModuleScript* module);
bool ModuleIsSupported(BaseInputModuleScript* module);
DravikString* ModuleToString(BaseInputModuleScript* module);

// The base bodies, for overrides that call them.
bool BaseInputModuleShouldActivate(BaseInputModuleScript* self);
void ConstructBaseInputModule(BaseInputModuleScript* self);
} // namespace UIScripts
