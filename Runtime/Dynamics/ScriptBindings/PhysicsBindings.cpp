/*
 * Bridges script calls to the physics queries and to BoxCollider. A ray query goes through
 * UnitRay, which refuses the direction or yields a unit ray, and then runs on GetPhysicsQuery().
 * On the way back, the native collider pointer in a hit is swapped for its script object in the
 * same field. Registration starts from a static object that names AddPhysicsInternalCalls, which
 * passes on RegisterPhysicsInternalCalls, and that enters the functions under their script names.
 */
#include "Runtime/Dynamics/ScriptBindings/PhysicsBindings.h"

#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/PhysicsQuery.h"
#include "Runtime/Geometry/Ray.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Scripting/InternalCalls.h"
#include "Runtime/Scripting/ModuleScriptingClasses.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/Scripting/ScriptingObjectOfType.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

#include <cmath>
#include <cstring>

namespace
{
constexpr float kMinDirectionLength = 1e-5f;

ScriptingClassPtr RaycastHitClass()
{
    return GetPhysicsScriptingClasses().raycastHit;
}

// The query's ray: the caller's origin, the direction divided by its length;
// false when the direction is too short to have one. The length is taken in
// double so that a long finite direction does not overflow into a zero one;
// an infinite or NaN component gives no direction at all.
bool UnitRay(const Vector3f& origin, const Vector3f& direction, Ray& ray)
{
    const double x = direction.x, y = direction.y, z = direction.z;
    // A component of 1e20 squares to 1e40, beyond float's limit of about 3.4e38 but well inside
    // double's. A direction of (0, 3, 4) has length 5 and leaves as (0, 0.6, 0.8).
    const double length = std::sqrt(x * x + y * y + z * z);
    // The negated comparison already refuses NaN, which compares false with everything. isfinite
    // is there for an infinite length, which would pass the first test and divide into zeros and
    // NaNs.
    if (!(length > kMinDirectionLength) || !std::isfinite(length))
        return false;
    ray = Ray(origin, Vector3f(static_cast<float>(x / length), static_cast<float>(y / length), static_cast<float>(z / length)));
    return true;
}

// Returns void* because the result is a script object, not a Collider; callers cast it only to fit
// the field's type.
void* ScriptColliderOf(Collider* collider)
{
    return collider != nullptr ? static_cast<void*>(Scripting::ScriptingWrapperFor(collider)) : nullptr;
}
} // namespace

ScriptingArrayPtr ConvertNativeRaycastHitsToManaged(const dynamic_array<RaycastHit>& hits)
{
    const uint32_t count = static_cast<uint32_t>(hits.size());
    ScriptingArrayPtr array = scripting_array_new(RaycastHitClass(), sizeof(RaycastHit), count);
    // An empty array has no element 0, so its address must not be asked for.
    if (count == 0)
        return array;
    // After this copy the slots still hold native pointers, so the loop must visit each one before
    // the array is returned.
    std::memcpy(scripting_array_element_ptr(array, 0, sizeof(RaycastHit)), hits.data(), count * sizeof(RaycastHit));
    for (uint32_t i = 0; i < count; ++i)
    {
        auto* hit = static_cast<RaycastHit*>(scripting_array_element_ptr(array, i, sizeof(RaycastHit)));
        // The slot holds a script reference from here on.
        hit->collider = static_cast<Collider*>(ScriptColliderOf(hit->collider));
    }
    return array;
}

// Run this once per hit: afterwards the field holds a script reference, and a second pass would
// take that reference for a native Collider.
void ConvertRayCastHitColliderToScripting(RaycastHit& hit)
{
    hit.collider = static_cast<Collider*>(ScriptColliderOf(hit.collider));
}

ScriptingArrayPtr Physics_CUSTOM_INTERNAL_CALL_RaycastAll(const Vector3f* origin, const Vector3f* direction, float maxDistance,
                                                          int32_t layerMask, QueryTriggerInteraction interaction)
{
    Ray ray;
    // A refused direction gives an empty array, not null, just as a query without hits does.
    if (!UnitRay(*origin, *direction, ray))
        return scripting_array_new(RaycastHitClass(), sizeof(RaycastHit), 0);
    return ConvertNativeRaycastHitsToManaged(GetPhysicsQuery().RaycastAll(ray, maxDistance, layerMask, interaction));
}

bool Physics_CUSTOM_INTERNAL_CALL_Internal_Raycast(const Vector3f* origin, const Vector3f* direction, RaycastHit* hit,
                                                   float maxDistance, int32_t layerMask, QueryTriggerInteraction interaction)
{
    // Done ahead of UnitRay so that the early return for a refused direction leaves no stale
    // collider either.
    hit->collider = nullptr;
    Ray ray;
    if (!UnitRay(*origin, *direction, ray))
        return false;
    if (!GetPhysicsQuery().Raycast(ray, maxDistance, *hit, layerMask, interaction))
        return false;
    ConvertRayCastHitColliderToScripting(*hit);
    return true;
}

// Fills in no hit, so nothing needs converting; false stands for a miss and for a refused
// direction alike.
bool Physics_CUSTOM_INTERNAL_CALL_Internal_RaycastTest(const Vector3f* origin, const Vector3f* direction, float maxDistance,
                                                       int32_t layerMask, QueryTriggerInteraction interaction)
{
    Ray ray;
    if (!UnitRay(*origin, *direction, ray))
        return false;
    return GetPhysicsQuery().RaycastTest(ray, maxDistance, layerMask, interaction);
}

void BoxCollider_CUSTOM_INTERNAL_set_center(ScriptingObjectPtr self, const Vector3f* value)
{
    ScriptingObjectOfType<BoxCollider>(self).GetReference()->SetCenter(*value);
}

void BoxCollider_CUSTOM_INTERNAL_set_size(ScriptingObjectPtr self, const Vector3f* value)
{
    ScriptingObjectOfType<BoxCollider>(self).GetReference()->SetSize(*value);
}

void Register_VorlaEngine_Physics_INTERNAL_CALL_RaycastAll()
{
    // The string is the key the call is entered under, class and method joined by two colons. It
    // differs from the C++ name, so renaming the function must not change it.
    scripting_add_internal_call<&Physics_CUSTOM_INTERNAL_CALL_RaycastAll>("VorlaEngine.Physics::INTERNAL_CALL_RaycastAll");
}

void Register_VorlaEngine_Physics_INTERNAL_CALL_Internal_Raycast()
{
    scripting_add_internal_call<&Physics_CUSTOM_INTERNAL_CALL_Internal_Raycast>("VorlaEngine.Physics::INTERNAL_CALL_Internal_Raycast");
}

void Register_VorlaEngine_Physics_INTERNAL_CALL_Internal_RaycastTest()
{
    scripting_add_internal_call<&Physics_CUSTOM_INTERNAL_CALL_Internal_RaycastTest>(
        "VorlaEngine.Physics::INTERNAL_CALL_Internal_RaycastTest");
}

void Register_VorlaEngine_BoxCollider_INTERNAL_set_center()
{
    scripting_add_internal_call<&BoxCollider_CUSTOM_INTERNAL_set_center>("VorlaEngine.BoxCollider::INTERNAL_set_center");
}

void Register_VorlaEngine_BoxCollider_INTERNAL_set_size()
{
    scripting_add_internal_call<&BoxCollider_CUSTOM_INTERNAL_set_size>("VorlaEngine.BoxCollider::INTERNAL_set_size");
}

namespace
{
// A new internal call needs a line here as well as its own Register function, or its name is never
// entered.
void RegisterPhysicsInternalCalls()
{
    Register_VorlaEngine_Physics_INTERNAL_CALL_RaycastAll();
    Register_VorlaEngine_Physics_INTERNAL_CALL_Internal_Raycast();
    Register_VorlaEngine_Physics_INTERNAL_CALL_Internal_RaycastTest();
    Register_VorlaEngine_BoxCollider_INTERNAL_set_center();
    Register_VorlaEngine_BoxCollider_INTERNAL_set_size();
}

// Constructing this object during static initialisation hands over AddPhysicsInternalCalls;
// nothing in this file calls that function directly.
RegisterRuntimeInitializeAndCleanup s_Registration(&AddPhysicsInternalCalls, nullptr, 0);
} // namespace

// Kept linked by the library's link options.
void AddPhysicsInternalCalls(void*)
{
    AddInternalCallRegistration(&RegisterPhysicsInternalCalls);
}

void RegisterModuleICalls_Physics()
{
}
