#pragma once
// A test stand-in of the 3D physics queries, registered under the physics
// class's name with the query signatures the UI binds: it answers the hits
// the test set, in the order set, and records what it was asked. No 2D
// physics class is registered, so the 2D queries stay unbound.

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
    // Added to the count the filling query answers, as a faulty query might.
    int32_t extraCount = 0;
};
PhysicsTestState& PhysicsTest();

// Registers the classes once and makes the cache look its queries up again.
void EnsurePhysicsTestClasses();
// A hit on the game object of the component (any component stands in for its collider).
VorlaEngineScripts::RaycastHitScript TestHit(VorlaEngineScripts::ComponentScript* collider, float distance);
} // namespace UITests
