#pragma once
// The ray casts and particle queries that other engine modules reach
// through IRaycast; one instance is registered from the physics manager's
// class initialisation to its clean-up. Main thread only.

#include "Runtime/Core/Modules/IRaycast.h"
#include "Runtime/Geometry/AABB.h"

namespace physx
{
class PxShape;
}

class PhysXRaycast : public IRaycast
{
public:
    static void InitializeClass();
    static void CleanupClass();

    void FindParticleIntersections(float timeStep, const dynamic_array<BatchedRaycasts>& batches,
                                   int particleCountLimit, const BatchedRaycastParameters& parameters,
                                   dynamic_array<BatchedRaycastResult>& results,
                                   dynamic_array<BatchedColliderResult>& colliderResults) override;
    void ApplyParticleForces(const dynamic_array<BatchedColliderResult>& colliderResults) override;
    void FindParticleOverlaps(dynamic_array<BatchedOverlaps>& batches, Collider* const* colliders,
                              int colliderCount) override;
    bool Raycast(const Ray& ray, float maxDistance, int layerMask, QueryTriggerInteraction interaction,
                 RaycastHit& hit) override;
    void RaycastAll(const Ray& ray, float maxDistance, int layerMask, QueryTriggerInteraction interaction,
                    dynamic_array<RaycastHit>& hits) override;
    GameObject* GetGameObjectForRaycastHit(const RaycastHit& hit) override;

    // The query shapes whose boxes meet `box`, on the mask's layers, at most
    // `maxShapes`: other shapes from the front of the list, height fields from
    // its back (the list is sized maxShapes; entries between stay null).
    static void GetShapes(const AABB& box, int layerMask, bool includeDynamic, int maxShapes,
                          dynamic_array<physx::PxShape*>& shapes);
    // The shape's world box, grown by the bounds epsilon.
    static AABB GetAABB(const physx::PxShape& shape);
    // The collider a sphere of the particle's radius (less 15.1%) meets
    // first along the segment, or null; fills `result` when there is one.
    static Collider* ParticleIntersect(const Vector3f& start, const Vector3f& direction, const AABB& particleBox,
                                       const dynamic_array<physx::PxShape*>& shapes, const dynamic_array<AABB>& boxes,
                                       BatchedRaycastResult& result, float length, float radius);
    // Whether a sphere of the radius swept along the segment meets one of the shapes.
    static bool ParticleOverlap(const Vector3f& start, const Vector3f& direction, const AABB& particleBox,
                                const dynamic_array<physx::PxShape*>& shapes, const dynamic_array<AABB>& boxes,
                                float length, float radius);
};
