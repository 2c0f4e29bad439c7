/*
 * Answers the engine's ray-cast internal calls from a list of hits the test fills in.
 * EnsurePhysicsTestClasses() binds the two static functions to their script call names and resets
 * gState, so a test sets its hits after that call or loses them. A cast from script then lands in
 * Raycast or RaycastAll, which both store their arguments through Record before answering from the
 * same state. Only the latest call's arguments are kept, next to a running count.
 */
#include "Tests/Scripts/UI/Core/PhysicsTestClasses.h"

#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Scripts/UI/UIScriptClasses.h"
#include "Tests/Scripts/UI/UITestSupport.h"

#include <algorithm>

namespace UITests
{
namespace
{
using namespace VorlaEngineScripts;

PhysicsTestState gState;

void Record(const Vector3Script* origin, const Vector3Script* direction, float distance, int32_t mask)
{
    gState.lastRay = {*origin, *direction};
    gState.lastDistance = distance;
    gState.lastMask = mask;
    ++gState.calls;
}

// Gives the first hit in the list, not the nearest one. With no hits it returns false and leaves
// *hit as the caller had it, but the call is still recorded.
bool Raycast(const Vector3Script* origin, const Vector3Script* direction, RaycastHitScript* hit, float distance, int32_t mask, int32_t)
{
    Record(origin, direction, distance, mask);
    if (gState.hits.empty())
        return false;
    *hit = gState.hits.front();
    return true;
}

DravikArray* RaycastAll(const Vector3Script* origin, const Vector3Script* direction, float distance, int32_t mask, int32_t)
{
    Record(origin, direction, distance, mask);
    DravikArray* array = dravik_array_new(ScriptClassOf<RaycastHitScript>(), static_cast<uint32_t>(gState.hits.size()));
    std::copy(gState.hits.begin(), gState.hits.end(), dravik_array_data<RaycastHitScript>(array));
    return array;
}
} // namespace

PhysicsTestState& PhysicsTest()
{
    return gState;
}

void EnsurePhysicsTestClasses()
{
    EnsureUIClasses();
    // The static initialiser runs once per process, so later tests skip the registration while the
    // reset below still happens for each of them.
    static const bool registered = [] {
        scripting_add_internal_call<&Raycast>("VorlaEngine.Physics::INTERNAL_CALL_Internal_Raycast");
        scripting_add_internal_call<&RaycastAll>("VorlaEngine.Physics::INTERNAL_CALL_RaycastAll");
        return true;
    }();
    (void)registered;
    gState = PhysicsTestState{};
}

RaycastHitScript TestHit(ComponentScript* collider, float distance)
{
    RaycastHitScript hit{};
    hit.m_Point = {0.0f, 0.0f, distance};
    hit.m_Normal = {0.0f, 0.0f, -1.0f};
    hit.m_Distance = distance;
    hit.m_Collider = reinterpret_cast<ColliderScript*>(collider);
    return hit;
}
} // namespace UITests
