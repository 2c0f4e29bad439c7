#pragma once
// Physics2DRaycaster: the physics raycaster against 2D colliders. Its hits
// keep the query's order and carry the sorting layer and order of the sprite
// renderer on the hit object. Main thread.

#include "Scripts/UI/Events/PhysicsRaycaster.h"

namespace UIScripts
{
struct Physics2DRaycasterScript
{
    PhysicsRaycasterScript base;
    DravikArray* m_Hits;   // RaycastHit2D[], its own
    static constexpr const char* kScriptClassName = "VorlaEngine.UI.Physics2DRaycaster";
};
static_assert(offsetof(Physics2DRaycasterScript, m_Hits) == 56);

void Physics2DRaycasterRaycast(Physics2DRaycasterScript* self, PointerEventDataScript* eventData, DravikObject* resultAppendList);
} // namespace UIScripts
