/*
 * Forwards ray casts to the physics manager's query object, and tests particles, four to a batch,
 * with swept spheres against scene shapes or the caller's colliders. Particle work narrows in
 * stages: one box around all batches limits the shapes, a packed box test drops batches that meet
 * none, and a box test per particle and shape comes before the costly sweep. Shapes and their
 * boxes sit in parallel lists, matched by index. FindParticleIntersections only records hits and
 * forces; bodies are pushed when its list is handed to ApplyParticleForces.
 */
#include "Runtime/Dynamics/PhysXRaycast.h"

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/PhysicsQuery.h"
#include "Runtime/Dynamics/PhysicsQueryFilters.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Geometry/Ray.h"

#include <algorithm>
#include <cmath>

using namespace physx;

namespace
{
PhysXRaycast* s_Instance = nullptr;

// Grows every world box a little, so that shapes just touching a particle's box count.
constexpr float kBoundsEpsilon = 1e-5f;
// The particle sweep uses a sphere 15.1% smaller than the particle and
// starts the measured distance that much later.
constexpr float kRadiusShrink = 0.151f;
// Four thirds of pi: times the radius cubed it gives a sphere's volume, about 0.524 for radius
// 0.5.
constexpr float kParticleVolume = 4.1887903f;

// Sorts accepted shapes into the front (others) and back (height fields) of
// a fixed list; keeps no hit of its own.
class CollectBroadphaseTerrain : public CastFilter
{
public:
    CollectBroadphaseTerrain(int layerMask, dynamic_array<PxShape*>& shapes)
        : CastFilter(PxQueryHitType::eTOUCH, nullptr, layerMask, false), m_Shapes(shapes), m_Back(shapes.size())
    {
    }
    PxQueryHitType::Enum preFilter(const PxFilterData& filterData, const PxShape* shape, const PxRigidActor* actor,
                                   PxHitFlags& queryFlags) override
    {
        // Once the two ends meet, further shapes are dropped. With a list of 4, two boxes take
        // slots 0 and 1, two height fields take 3 and 2, and a fifth shape finds m_Front and
        // m_Back both at 2.
        if (m_Front >= m_Back || CastFilter::preFilter(filterData, shape, actor, queryFlags) == PxQueryHitType::eNONE)
            return PxQueryHitType::eNONE;
        PxShape* kept = const_cast<PxShape*>(shape);
        if (shape->getGeometryType() == PxGeometryType::eHEIGHTFIELD)
            m_Shapes[--m_Back] = kept;
        else
            m_Shapes[m_Front++] = kept;
        // Refusing even the kept shapes means the query never records a hit of its own and goes on
        // to the remaining shapes.
        return PxQueryHitType::eNONE;
    }

private:
    dynamic_array<PxShape*>& m_Shapes;
    size_t m_Front = 0;
    size_t m_Back;
};

// Boxes are apart if one axis shows a gap. Touching counts: centres 0 and 3 with extents 1 and 2
// give 3 > 3, which is false.
bool BoxesTouch(const AABB& a, const AABB& b)
{
    for (int axis = 0; axis < 3; ++axis)
        if (std::fabs(a.m_Center[axis] - b.m_Center[axis]) > a.m_Extent[axis] + b.m_Extent[axis])
            return false;
    return true;
}

Vector3f Lane(const Vector4f& x, const Vector4f& y, const Vector4f& z, int lane)
{
    return Vector3f(x[lane], y[lane], z[lane]);
}

// The box around every start and end of the batches, grown by the largest
// radius and the bounds epsilon.
template <class Batch>
AABB BoxAroundBatches(const Batch* batches, size_t count)
{
    MinMaxAABB box;
    float radius = 0.0f;
    for (size_t b = 0; b < count; ++b)
        for (int lane = 0; lane < 4; ++lane)
        {
            const Batch& batch = batches[b];
            box.Encapsulate(Lane(batch.startX, batch.startY, batch.startZ, lane));
            box.Encapsulate(Lane(batch.endX, batch.endY, batch.endZ, lane));
            radius = std::max(radius, batch.radius[lane]);
        }
    const float grow = radius + kBoundsEpsilon;
    return AABB(box.GetCenter(), box.GetExtent() + Vector3f(grow, grow, grow));
}

// One batch's four particle boxes packed by axis, as IntersectAny takes them.
template <class Batch>
void PackParticleBoxes(const Batch& batch, Vector4f centres[3], Vector4f extents[3])
{
    // Results are indexed by axis first, then lane. A particle going from x = 6 to x = 2 with
    // radius 0.5 gets half -2, centre 4 and extent 2.5; Abs keeps the extent positive for backward
    // motion.
    for (int lane = 0; lane < 4; ++lane)
    {
        const Vector3f start = Lane(batch.startX, batch.startY, batch.startZ, lane);
        const Vector3f half = (Lane(batch.endX, batch.endY, batch.endZ, lane) - start) * 0.5f;
        const Vector3f centre = start + half;
        const Vector3f extent = Abs(half) + Vector3f(batch.radius[lane], batch.radius[lane], batch.radius[lane]);
        for (int axis = 0; axis < 3; ++axis)
        {
            centres[axis][lane] = centre[axis];
            extents[axis][lane] = extent[axis];
        }
    }
}

AABB ParticleBox(const Vector4f centres[3], const Vector4f extents[3], int lane)
{
    return AABB(Vector3f(centres[0][lane], centres[1][lane], centres[2][lane]),
                Vector3f(extents[0][lane], extents[1][lane], extents[2][lane]));
}

// The length is measured along the direction, so callers divide the segment by its length first.
// The shape must be attached to an actor, since getActor is dereferenced unchecked.
bool SweepSphere(const PxShape& shape, const Vector3f& start, const Vector3f& direction, float length, float radius,
                 PxHitFlags flags, PxSweepHit& hit)
{
    return PxShapeExt::sweep(shape, *shape.getActor(), PxVec3(direction.x, direction.y, direction.z), length,
                             PxSphereGeometry(radius), PxTransform(PxVec3(start.x, start.y, start.z)), hit, flags);
}
} // namespace

void PhysXRaycast::InitializeClass()
{
    s_Instance = VORLA_NEW(PhysXRaycast, kMemPhysics)();
    SetRaycastInterface(s_Instance);
}

void PhysXRaycast::CleanupClass()
{
    // Unregistered before the delete, so that the interface never points at freed memory.
    SetRaycastInterface(nullptr);
    VORLA_DELETE(s_Instance, kMemPhysics);
    s_Instance = nullptr;
}

// The interface is installed at engine start, before the global managers
// (and the query object inside the physics manager) load.
bool PhysXRaycast::Raycast(const Ray& ray, float maxDistance, int layerMask, QueryTriggerInteraction interaction,
                           RaycastHit& hit)
{
    PhysicsManager* manager = GetPhysicsManagerPtr();
    return manager != nullptr && manager->GetPhysicsQuery().Raycast(ray, maxDistance, hit, layerMask, interaction);
}

void PhysXRaycast::RaycastAll(const Ray& ray, float maxDistance, int layerMask, QueryTriggerInteraction interaction,
                              dynamic_array<RaycastHit>& hits)
{
    PhysicsManager* manager = GetPhysicsManagerPtr();
    if (manager == nullptr)
        return;
    const dynamic_array<RaycastHit>& found =
        manager->GetPhysicsQuery().RaycastAll(ray, maxDistance, layerMask, interaction);
    hits.insert(hits.end(), found.begin(), found.end());
}

GameObject* PhysXRaycast::GetGameObjectForRaycastHit(const RaycastHit& hit)
{
    if (hit.collider == nullptr)
        return nullptr;
    if (Rigidbody* body = hit.collider->GetRigidbody())
        return &body->GetGameObject();
    return &hit.collider->GetGameObject();
}

void PhysXRaycast::GetShapes(const AABB& box, int layerMask, bool includeDynamic, int maxShapes,
                             dynamic_array<PxShape*>& shapes)
{
    shapes.clear();
    PxScene* scene = GetDynamicsScene();
    // The list is already empty here, so callers see no shapes. A negative maximum must stop here
    // too, as the cast below would turn it into a huge size.
    if (scene == nullptr || maxShapes <= 0)
        return;
    // Sized before the filter is built, because the filter takes its back index from the list's
    // length; null marks the slots left unused.
    shapes.resize_initialized(size_t(maxShapes), nullptr);
    CollectBroadphaseTerrain filter(layerMask, shapes);
    // The buffer stays empty: the filter collects the shapes as a side effect, which needs
    // ePREFILTER set.
    PxOverlapBuffer unused;
    const PxQueryFlags flags =
        PxQueryFlags(PxQueryFlag::eSTATIC | PxQueryFlag::ePREFILTER) | (includeDynamic ? PxQueryFlags(PxQueryFlag::eDYNAMIC) : 0u);
    const Vector3f& c = box.m_Center;
    const Vector3f& e = box.m_Extent;
    scene->overlap(PxBoxGeometry(e.x, e.y, e.z), PxTransform(PxVec3(c.x, c.y, c.z)), unused,
                   PxQueryFilterData(PxFilterData(), flags), &filter);
}

AABB PhysXRaycast::GetAABB(const PxShape& shape)
{
    // An inflation factor of 1 keeps the kit from scaling the box, so the fixed epsilon is the
    // only growth.
    const PxBounds3 bounds = PxShapeExt::getWorldBounds(shape, *shape.getActor(), 1.0f);
    const PxVec3 c = bounds.getCenter(), e = bounds.getExtents();
    return AABB(Vector3f(c.x, c.y, c.z),
                Vector3f(e.x + kBoundsEpsilon, e.y + kBoundsEpsilon, e.z + kBoundsEpsilon));
}

Collider* PhysXRaycast::ParticleIntersect(const Vector3f& start, const Vector3f& direction, const AABB& particleBox,
                                          const dynamic_array<PxShape*>& shapes, const dynamic_array<AABB>& boxes,
                                          BatchedRaycastResult& result, float length, float radius)
{
    // Head-on example with radius 1: shrink is 0.151 and the swept radius 0.849. A wall 5 units
    // from the start is met after 4.151, and taking off shrink gives 4, where the full sphere
    // would touch. The sweep runs longer by shrink so that contacts at the segment's end are still
    // found.
    const float shrink = kRadiusShrink * radius;
    // The floor keeps a particle of radius 0 usable, since the kit needs a sphere with a positive
    // radius.
    const float sweepRadius = std::max(radius - shrink, 1e-6f);
    // With eMTD, a sweep that begins in overlap reports the penetration as a negative distance,
    // with a normal to push along.
    const PxHitFlags flags = PxHitFlag::eNORMAL | PxHitFlag::eDISTANCE | PxHitFlag::eMTD;
    Collider* answer = nullptr;
    float nearest = 0.0f;
    for (size_t i = 0; i < shapes.size(); ++i)
    {
        if (!BoxesTouch(boxes[i], particleBox))
            continue;
        Collider* collider = static_cast<Collider*>(shapes[i]->userData);
        if (collider == nullptr || collider->GetIsTrigger())
            continue;
        PxSweepHit hit;
        if (!SweepSphere(*shapes[i], start, direction, length + shrink, sweepRadius, flags, hit))
            continue;
        const float distance = hit.distance - shrink;
        const bool startsInside = hit.distance <= 0.0f;
        // A tie keeps the earlier shape. A starting overlap replaces whatever hit was found before
        // and ends the search, so the first overlapping shape in the list wins.
        if (answer != nullptr && !startsInside && distance >= nearest)
            continue;
        answer = collider;
        nearest = distance;
        Rigidbody* body = collider->GetRigidbody();
        result.colliderInstanceID = collider->GetInstanceID();
        result.bodyInstanceID = body != nullptr ? body->GetInstanceID() : collider->GetInstanceID();
        result.start = start;
        result.direction = direction;
        const Vector3f normal(hit.normal.x, hit.normal.y, hit.normal.z);
        // The distance is negative here, so subtracting normal times distance moves outward:
        // radius 1 and a depth of 0.2 give -0.351, and the position lies 0.351 along the normal.
        if (startsInside)
        {
            // The sphere starts inside: push the particle out and let it leave.
            result.position = start - normal * distance;
            result.normal = -normal;
            break;
        }
        result.normal = normal;
        result.position = start + direction * distance;
    }
    return answer;
}

bool PhysXRaycast::ParticleOverlap(const Vector3f& start, const Vector3f& direction, const AABB& particleBox,
                                   const dynamic_array<PxShape*>& shapes, const dynamic_array<AABB>& boxes,
                                   float length, float radius)
{
    // Unlike ParticleIntersect, this sweeps the full radius, does not skip triggers and asks for
    // no hit details, as one contact settles the answer.
    for (size_t i = 0; i < shapes.size(); ++i)
    {
        PxSweepHit hit;
        if (BoxesTouch(boxes[i], particleBox) && SweepSphere(*shapes[i], start, direction, length, radius, 0, hit))
            return true;
    }
    return false;
}

void PhysXRaycast::FindParticleIntersections(float timeStep, const dynamic_array<BatchedRaycasts>& batches,
                                             int particleCountLimit, const BatchedRaycastParameters& parameters,
                                             dynamic_array<BatchedRaycastResult>& results,
                                             dynamic_array<BatchedColliderResult>& colliderResults)
{
    // Nothing is written on these exits; both output lists are only appended to, never cleared.
    if (parameters.maxShapes <= 0 || batches.empty() || GetDynamicsScene() == nullptr)
        return;
    dynamic_array<PxShape*> gathered(kMemTempAlloc);
    GetShapes(BoxAroundBatches(batches.data(), batches.size()), parameters.layerMask,
              parameters.includeDynamicColliders, parameters.maxShapes, gathered);
    dynamic_array<PxShape*> shapes(kMemTempAlloc);
    dynamic_array<AABB> boxes(kMemTempAlloc);
    // Closes the gap of null slots and computes each shape's box once for all batches. Both lists
    // must grow together to keep their indices matched.
    for (PxShape* shape : gathered)
        if (shape != nullptr)
        {
            shapes.push_back(shape);
            boxes.push_back(GetAABB(*shape));
        }
    if (shapes.empty())
        return;

    const bool playing = IsWorldPlaying();
    for (const BatchedRaycasts& batch : batches)
    {
        Vector4f centres[3], extents[3];
        PackParticleBoxes(batch, centres, extents);
        if (!IntersectAny(centres, extents, boxes.data(), boxes.size()))
            continue;
        for (int lane = 0; lane < 4; ++lane)
        {
            if (batch.particleIndices[lane] >= particleCountLimit)
                continue;
            const Vector3f start = Lane(batch.startX, batch.startY, batch.startZ, lane);
            const Vector3f d = Lane(batch.endX, batch.endY, batch.endZ, lane) - start;
            const float length = Magnitude(d);
            const Vector3f direction = length > 1e-6f ? d / length : Vector3f(0, 0, 0);
            const float radius = batch.radius[lane];
            BatchedRaycastResult result;
            result.particleIndex = batch.particleIndices[lane];
            Collider* collider = ParticleIntersect(start, direction, ParticleBox(centres, extents, lane), shapes, boxes,
                                                   result, length, radius);
            if (collider == nullptr)
                continue;
            // Recorded before the force checks, so a hit on static geometry is reported although
            // it pushes nothing.
            results.push_back(result);

            Rigidbody* body = collider->GetRigidbody();
            if (!playing || body == nullptr || body->GetIsKinematic() || !(parameters.forceScale > 0.0f))
                continue;
            // A step of no time gives no speed: dividing by it would hand the
            // body a force of NaN.
            const Vector3f velocity = timeStep > 0.0f ? d / timeStep : Vector3f(0, 0, 0);
            const float speed = Magnitude(velocity);
            const Vector3f n = speed > 0.0f ? velocity / speed : Vector3f(0, 0, 0);
            // With d = (0, -0.2, 0), a step of 0.02 and a surface normal of (0, 1, 0), speed is 10
            // and n points straight down. A forceScale of 2 with all three options on and radius
            // 0.5 gives 2 * 1 * 10 * 0.524, about 10.5, along n.
            float force = parameters.forceScale;
            if (parameters.scaleForceByAngle)
                force *= std::max(0.0f, -Dot(n, result.normal));
            if (parameters.scaleForceBySpeed)
                force *= speed;
            if (parameters.scaleForceByVolume)
                force *= kParticleVolume * radius * radius * radius;
            colliderResults.push_back(BatchedColliderResult{n * force, result.position, body});
        }
    }
}

// Takes the list FindParticleIntersections filled. The bodies are raw pointers used without a
// check, so none may be destroyed in between.
void PhysXRaycast::ApplyParticleForces(const dynamic_array<BatchedColliderResult>& colliderResults)
{
    for (const BatchedColliderResult& result : colliderResults)
        result.body->AddForceAtPosition(result.force, result.position, 0);
}

// A lane's answer is written only if its batch passes the box test; on the early exits and for
// skipped batches it keeps the value the caller put there.
void PhysXRaycast::FindParticleOverlaps(dynamic_array<BatchedOverlaps>& batches, Collider* const* colliders,
                                        int colliderCount)
{
    if (batches.empty() || GetDynamicsScene() == nullptr)
        return;
    const AABB around = BoxAroundBatches(batches.data(), batches.size());
    dynamic_array<PxShape*> shapes(kMemTempAlloc);
    dynamic_array<AABB> boxes(kMemTempAlloc);
    for (int i = 0; i < colliderCount; ++i)
    {
        Collider* collider = colliders[i];
        if (collider == nullptr || collider->GetShape() == nullptr || !collider->GetGameObject().IsActive())
            continue;
        const AABB box = GetAABB(*collider->GetShape());
        // A collider outside the box around all batches can meet none of the particles, so it is
        // dropped once here instead of per batch.
        if (!BoxesTouch(box, around))
            continue;
        shapes.push_back(collider->GetShape());
        boxes.push_back(box);
    }
    if (shapes.empty())
        return;
    for (BatchedOverlaps& batch : batches)
    {
        Vector4f centres[3], extents[3];
        PackParticleBoxes(batch, centres, extents);
        if (!IntersectAny(centres, extents, boxes.data(), boxes.size()))
            continue;
        for (int lane = 0; lane < 4; ++lane)
        {
            const Vector3f start = Lane(batch.startX, batch.startY, batch.startZ, lane);
            const Vector3f d = Lane(batch.endX, batch.endY, batch.endZ, lane) - start;
            const float length = Magnitude(d);
            // A particle that did not move still needs a unit direction for the sweep; which one
            // hardly matters, as the length is then practically 0.
            const Vector3f direction = length >= 1e-15f ? d / length : Vector3f(0, 1, 0);
            batch.answers[lane] = ParticleOverlap(start, direction, ParticleBox(centres, extents, lane), shapes, boxes,
                                                  length, batch.radius[lane]);
        }
    }
}
