#pragma once
// A raycast interface for tests of the modules that call it: the particle
// queries and the all-hits cast find nothing; a test supplies the single
// cast and the hit's game object.

#include "Runtime/Core/Modules/IRaycast.h"

struct RaycastStub : IRaycast
{
    void FindParticleIntersections(float, const dynamic_array<BatchedRaycasts>&, int, const BatchedRaycastParameters&,
                                   dynamic_array<BatchedRaycastResult>&, dynamic_array<BatchedColliderResult>&) override
    {
    }
    void ApplyParticleForces(const dynamic_array<BatchedColliderResult>&) override {}
    void FindParticleOverlaps(dynamic_array<BatchedOverlaps>&, Collider* const*, int) override {}
    void RaycastAll(const Ray&, float, int, QueryTriggerInteraction, dynamic_array<RaycastHit>&) override {}
    GameObject* GetGameObjectForRaycastHit(const RaycastHit&) override { return hitObject; }

    // What every hit answers for its game object.
    GameObject* hitObject = nullptr;
};
