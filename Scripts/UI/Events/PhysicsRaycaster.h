#pragma once
// PhysicsRaycaster: lets pointer events reach 3D objects through their
// colliders, casting the pointer's ray from the camera of its game object;
// Physics2DRaycaster does the same against 2D colliders. Both reach physics
// only through the physics method cache, so without a physics module they
// report nothing. Main thread.

#include "Scripts/Engine/GeometryScripts.h"
#include "Scripts/Engine/RenderingScripts.h"
#include "Scripts/UI/Events/BaseRaycaster.h"

namespace UIScripts
{
struct PhysicsRaycasterScript
{
    BaseRaycasterScript base;
    VorlaEngineScripts::CameraScript* m_EventCamera;   // looked up on first use
    VorlaEngineScripts::LayerMaskScript m_EventMask;
    int32_t m_MaxRayIntersections;       // 0: all hits in a new array; N: a reused array of N
    int32_t m_LastMaxRayIntersections;   // the size the reused array was made for
    DravikArray* m_Hits;                 // RaycastHit[]
    static constexpr const char* kScriptClassName = "VorlaEngine.UI.PhysicsRaycaster";
};
static_assert(offsetof(PhysicsRaycasterScript, m_EventMask) == 32);
static_assert(offsetof(PhysicsRaycasterScript, m_Hits) == 48);

VorlaEngineScripts::CameraScript* PhysicsRaycasterEventCamera(PhysicsRaycasterScript* self);
// The integer part of the camera's depth, 16777215 without a camera; virtual.
int32_t PhysicsRaycasterDepth(PhysicsRaycasterScript* self);
// The camera's culling mask and the event mask, every layer without a camera.
int32_t PhysicsRaycasterFinalEventMask(PhysicsRaycasterScript* self);
// The pointer's ray from the camera and the cast length; needs the event camera.
void PhysicsRaycasterComputeRayAndDistance(PhysicsRaycasterScript* self, PointerEventDataScript* eventData, VorlaEngineScripts::RayScript& ray,
                                           float& distance);
void PhysicsRaycasterRaycast(PhysicsRaycasterScript* self, PointerEventDataScript* eventData, DravikObject* resultAppendList);
} // namespace UIScripts
