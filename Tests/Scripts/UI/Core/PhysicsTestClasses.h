#pragma once
// A test stand-in of the native 3D physics queries under the engine's
// VorlaEngine.Physics script class: its ray-cast internal calls answer the
// hits the test set, in the order set, and record what they were asked. The
// physics class has no array-filling query and Physics2D no queries at all,
// so those bindings of the UI stay empty.

#include "Scripts/Engine/PhysicsScripts.h"
#include "Scripts/Engine/GeometryScripts.h"

#include <vector>

namespace UITests
{
struct PhysicsTestState
{
    std::vector<VorlaEngineScripts::RaycastHitScript> hits;
    float lastDistance = 0.0f;
    int32_t lastMask = 0;
    VorlaEngineScripts::RayScript lastRay{};
    int calls = 0;
};
PhysicsTestState& PhysicsTest();

// Registers the stand-in calls once and clears the recorded state.
void EnsurePhysicsTestClasses();
// A hit on the game object of the component (any component stands in for its collider).
VorlaEngineScripts::RaycastHitScript TestHit(VorlaEngineScripts::ComponentScript* collider, float distance);
} // namespace UITests
