#pragma once
// BaseRaycaster: the base of every raycaster; enabled ones are registered
// with RaycasterManager, the static list the event system casts through in
// registration order. Main thread.

#include "Scripts/UI/Events/EventData.h"
#include "Scripts/UI/Events/UIBehaviour.h"

namespace UIScripts
{
struct BaseRaycasterScript
{
    UIBehaviourScript base;
    static constexpr const char* kScriptClassName = "VorlaEngine.UI.BaseRaycaster";
};

constexpr int32_t kLowestPriority = INT32_MIN;

// The virtual operations, dispatched to the raycaster's own class.
void BaseRaycasterRaycast(BaseRaycasterScript* raycaster, PointerEventDataScript* eventData, DravikObject* resultAppendList);
VorlaEngineScripts::CameraScript* BaseRaycasterEventCamera(BaseRaycasterScript* raycaster);
int32_t BaseRaycasterSortOrderPriority(BaseRaycasterScript* raycaster);
int32_t BaseRaycasterRenderOrderPriority(BaseRaycasterScript* raycaster);

// The base bodies, for overrides that call them.
void BaseRaycasterOnEnable(BaseRaycasterScript* self);
void BaseRaycasterOnDisable(BaseRaycasterScript* self);

// RaycasterManager.
void RaycasterManagerAddRaycaster(BaseRaycasterScript* raycaster);
void RaycasterManagerRemoveRaycasters(BaseRaycasterScript* raycaster);
// The list itself (List<BaseRaycaster>), not a copy.
DravikObject* RaycasterManagerGetRaycasters();
} // namespace UIScripts
