#pragma once
// The physics internal calls: the three ray queries of VorlaEngine.Physics
// and BoxCollider's centre and size setters. A direction no longer than 1e-5,
// or with an infinite or NaN component, runs no query; other directions are
// normalised before the query. Hit colliders reach scripts as their script
// objects. Main thread.

#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Core/Modules/IRaycast.h"
#include "Runtime/ScriptingBackend/ScriptingTypes.h"

struct Vector3f;

ScriptingArrayPtr Physics_CUSTOM_INTERNAL_CALL_RaycastAll(const Vector3f* origin, const Vector3f* direction, float maxDistance,
                                                          int32_t layerMask, QueryTriggerInteraction interaction);
// The hit's collider is cleared first, so a miss leaves it null.
bool Physics_CUSTOM_INTERNAL_CALL_Internal_Raycast(const Vector3f* origin, const Vector3f* direction, RaycastHit* hit,
                                                   float maxDistance, int32_t layerMask, QueryTriggerInteraction interaction);
bool Physics_CUSTOM_INTERNAL_CALL_Internal_RaycastTest(const Vector3f* origin, const Vector3f* direction, float maxDistance,
                                                       int32_t layerMask, QueryTriggerInteraction interaction);
// A null or destroyed collider raises System.NullReferenceException.
void BoxCollider_CUSTOM_INTERNAL_set_center(ScriptingObjectPtr self, const Vector3f* value);
void BoxCollider_CUSTOM_INTERNAL_set_size(ScriptingObjectPtr self, const Vector3f* value);

void Register_VorlaEngine_Physics_INTERNAL_CALL_RaycastAll();
void Register_VorlaEngine_Physics_INTERNAL_CALL_Internal_Raycast();
void Register_VorlaEngine_Physics_INTERNAL_CALL_Internal_RaycastTest();
void Register_VorlaEngine_BoxCollider_INTERNAL_set_center();
void Register_VorlaEngine_BoxCollider_INTERNAL_set_size();

// A script RaycastHit[] of the hits, copied byte for byte, each collider
// replaced by its script object.
ScriptingArrayPtr ConvertNativeRaycastHitsToManaged(const dynamic_array<RaycastHit>& hits);
// The collider of one hit replaced by its script object (null stays null).
void ConvertRayCastHitColliderToScripting(RaycastHit& hit);

// Enters the five calls before the runtime starts.
void AddPhysicsInternalCalls(void*);
// The module's entry in the module manager's internal-call list; it does
// nothing, the calls having been entered above.
void RegisterModuleICalls_Physics();
