#pragma once
// The scene queries: ray test, closest-hit and all-hits ray casts and the
// box overlap with a caller's collector, under the engine's rules (layer
// mask, triggers, ignored collider pairs, bodies that do not detect
// collisions). One query object lives in the physics manager. Main thread
// only; every query first brings moved transforms into the scene.

#include "Platform/Physics/PxPhysicsAPI.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Core/Modules/IPhysics.h"
#include "Runtime/Core/Modules/IRaycast.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"

struct Ray;

namespace Vorla
{
class PhysicsQuery
{
public:
    static constexpr uint32_t kBufferSize = 128;

    explicit PhysicsQuery(MemLabelId label);

    // The ray's direction is a unit vector in every query (callers normalise).
    bool RaycastTest(const Ray& ray, float maxDistance, int layerMask, QueryTriggerInteraction interaction);
    // The closest hit; false leaves `hit` untouched.
    bool Raycast(const Ray& ray, float maxDistance, RaycastHit& hit, int layerMask, QueryTriggerInteraction interaction);
    // Every hit, in the kit's order (not by distance). The array is the query
    // object's own and valid until the next all-hits cast.
    const dynamic_array<RaycastHit>& RaycastAll(const Ray& ray, float maxDistance, int layerMask,
                                                QueryTriggerInteraction interaction);
    void RaycastInternal(const Ray& ray, float maxDistance, int layerMask, QueryTriggerInteraction interaction,
                         physx::PxRaycastCallback& callback);
    // Hands every shape overlapping the box to the collector. The mask and the
    // trigger interaction reach the filter but restrict nothing: the overlap
    // asks for no pre-filter pass. Answers whether the kit kept a hit, which
    // it never does: the collector takes them all.
    bool OverlapBoxUserCollect(const Vector3f& center, const Vector3f& halfExtents, const Quaternionf& rotation,
                               int layerMask, QueryTriggerInteraction interaction, IPhysics::IUserCollect& collect);

private:
    dynamic_array<physx::PxSweepHit> m_SweepHits;
    dynamic_array<physx::PxRaycastHit> m_RaycastHits;
    dynamic_array<physx::PxOverlapHit> m_OverlapHits;
    dynamic_array<Collider*> m_Colliders;
    dynamic_array<RaycastHit> m_RaycastAllResults;
};
} // namespace Vorla

// Point, normal, face ID (the source mesh's triangle for a mesh hit, else all
// bits set), distance and collider of a kit hit; the texture coordinate stays.
void PxLocationHitToRaycastHit(const physx::PxLocationHit& hit, RaycastHit& out);

// Whether a query counts trigger shapes: 2 yes, 1 no, anything else the
// physics manager's setting.
bool QueriesHitTriggers(QueryTriggerInteraction interaction);

// The query object of the physics manager; the manager must exist.
Vorla::PhysicsQuery& GetPhysicsQuery();
