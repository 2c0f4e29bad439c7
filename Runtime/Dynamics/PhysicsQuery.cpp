/*
 * Runs ray casts and box overlaps against the PhysX scene and converts the hits into engine
 * records. Each query gives up if there is no scene, then syncs moved transforms, builds a filter
 * on the stack and starts the cast. PhysX calls back into that filter for candidate shapes, and
 * the hit type it returns decides whether a query stops at the nearest hit or gathers them all.
 * The all-hits cast works in arrays owned by the query object, so a second one overwrites the
 * results of the first.
 */
#include "Runtime/Dynamics/PhysicsQuery.h"

#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/PhysicsQueryFilters.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Geometry/Ray.h"

#include <limits>

using namespace physx;

namespace
{
// The kit takes no infinite distance; other values pass unchanged.
float KitDistance(float distance)
{
    // Only positive infinity is replaced, by the largest finite float, about 3.4e38.
    return distance == std::numeric_limits<float>::infinity() ? std::numeric_limits<float>::max() : distance;
}

PxHitFlags RayHitFlags()
{
    // PhysX fills in only the hit fields that are asked for, so position, normal, distance and UV
    // are all requested for the conversion. Triangles seen from behind count only when the
    // manager's setting adds the both-sides flag.
    const PxHitFlags flags = PxHitFlag::ePOSITION | PxHitFlag::eNORMAL | PxHitFlag::eDISTANCE | PxHitFlag::eUV;
    return GetPhysicsManager().GetQueriesHitBackfaces() ? (flags | PxHitFlag::eMESH_BOTH_SIDES) : flags;
}

// The two filter flags are what make PhysX call CastFilter; without them the mask, trigger and
// start-inside rules would have no effect.
constexpr PxQueryFlags kRayQueryFlags =
    PxQueryFlag::eSTATIC | PxQueryFlag::eDYNAMIC | PxQueryFlag::ePREFILTER | PxQueryFlag::ePOSTFILTER;

// Appends every batch of touches, converted, to the result array.
struct RaycastCallback : PxRaycastCallback
{
    // `buffer` is scratch space that PhysX fills between calls to processTouches. Both it and the
    // result array belong to the caller and must outlive the cast.
    RaycastCallback(PxRaycastHit* buffer, PxU32 count, dynamic_array<RaycastHit>& results)
        : PxRaycastCallback(buffer, count), m_Results(results)
    {
    }
    // PhysX calls this whenever the buffer is full and once more for the remainder. With room for
    // 128, a ray with 300 touches arrives as 128, 128 and 44. Returning false would end the cast
    // early.
    bool processTouches(const PxRaycastHit* buffer, PxU32 count) override
    {
        m_Results.reserve(m_Results.size() + count);
        for (PxU32 i = 0; i < count; ++i)
        {
            RaycastHit hit;
            PxLocationHitToRaycastHit(buffer[i], hit);
            // Copied separately because the shared conversion takes a PxLocationHit, which has no
            // texture coordinates.
            hit.uv = Vector2f(buffer[i].u, buffer[i].v);
            m_Results.push_back(hit);
        }
        return true;
    }
    dynamic_array<RaycastHit>& m_Results;
};
} // namespace

bool QueriesHitTriggers(QueryTriggerInteraction interaction)
{
    // The two explicit choices are settled first, so only the default case consults the physics
    // manager.
    if (interaction == kQueryTriggerInteractionCollide)
        return true;
    if (interaction == kQueryTriggerInteractionIgnore)
        return false;
    return GetPhysicsManager().GetQueriesHitTriggers();
}

// `hitType` is what an accepted shape counts as: eBLOCK for the closest-hit casts, eTOUCH for the
// all-hits cast. A null `skip` excludes no actor.
CastFilter::CastFilter(PxQueryHitType::Enum hitType, const PxRigidActor* skip, int layerMask, bool hitTriggers)
    : m_HitType(hitType), m_Skip(skip), m_LayerMask(layerMask), m_HitTriggers(hitTriggers)
{
}

// Runs before the exact intersection test, so a shape rejected here costs little. A shape must
// pass every check: the skipped actor, triggers, the body's collision detection, ignored pairs
// and, last, the layer mask.
PxQueryHitType::Enum CastFilter::preFilter(const PxFilterData& filterData, const PxShape* shape,
                                           const PxRigidActor* actor, PxHitFlags&)
{
    if (actor == m_Skip)
        return PxQueryHitType::eNONE;
    if ((shape->getFlags() & PxShapeFlag::eTRIGGER_SHAPE) != 0 && !m_HitTriggers)
        return PxQueryHitType::eNONE;
    // Only bodies set an actor's user data.
    if (const Rigidbody* body = static_cast<const Rigidbody*>(actor->userData); body != nullptr && !body->GetDetectCollisions())
        return PxQueryHitType::eNONE;
    const PxFilterData shapeData = shape->getQueryFilterData();
    if (GetPhysicsManager().GetIgnoreCollision(filterData, shapeData))
        return PxQueryHitType::eNONE;
    // The layer number sits in the low-level filter word and selects one bit of the mask. Layer 8
    // gives 1 << 8 = 256, so a mask of 256 accepts the shape and a mask of 1 rejects it. The `&
    // 31` keeps the shift within the 32 bits, and the unsigned types keep layer 31 well defined.
    const uint32_t layer = shapeData.word0 & kFilterLayerMask;
    return (uint32_t(m_LayerMask) & (1u << (layer & 31))) != 0 ? m_HitType : PxQueryHitType::eNONE;
}

PxQueryHitType::Enum CastFilter::postFilter(const PxFilterData&, const PxQueryHit& hit)
{
    // Only ray casts and sweeps ask for the post-filter here; a hit at 0 or
    // less starts inside the shape.
    return static_cast<const PxLocationHit&>(hit).distance <= 0.0f ? PxQueryHitType::eNONE : m_HitType;
}

// Passing the hit on and then answering eNONE makes PhysX discard it and carry on, so the number
// of overlaps is not limited by a hit buffer.
PxQueryHitType::Enum PostFilteredUserCollector::postFilter(const PxFilterData&, const PxQueryHit& hit)
{
    m_Collect.Collect(static_cast<Collider*>(hit.shape->userData), hit);
    return PxQueryHitType::eNONE;
}

void PxLocationHitToRaycastHit(const PxLocationHit& hit, RaycastHit& out)
{
    // Relies on each shape's user data holding its Collider.
    out.collider = static_cast<Collider*>(hit.shape->userData);
    out.point = Vector3f(hit.position.x, hit.position.y, hit.position.z);
    out.normal = Vector3f(hit.normal.x, hit.normal.y, hit.normal.z);
    out.distance = hit.distance;
    // Only a triangle mesh hit has a face index that refers to a triangle, so other geometry gets
    // the all-ones marker, convex meshes included.
    out.faceID = hit.shape->getGeometryType() == PxGeometryType::eTRIANGLEMESH ? hit.faceIndex : 0xFFFFFFFFu;
}

namespace Vorla
{
PhysicsQuery::PhysicsQuery(MemLabelId label)
    : m_SweepHits(label), m_RaycastHits(label), m_OverlapHits(label), m_Colliders(label), m_RaycastAllResults(label)
{
    // The hit buffers are given their full size because PhysX writes into them directly. The two
    // arrays below are only reserved, as their elements are appended.
    m_SweepHits.resize_initialized(kBufferSize);
    m_RaycastHits.resize_initialized(kBufferSize);
    m_OverlapHits.resize_initialized(kBufferSize);
    m_Colliders.reserve(kBufferSize);
    m_RaycastAllResults.reserve(kBufferSize);
}

bool PhysicsQuery::RaycastTest(const Ray& ray, float maxDistance, int layerMask, QueryTriggerInteraction interaction)
{
    PxScene* scene = GetDynamicsScene();
    if (scene == nullptr)
        return false;
    GetPhysicsManager().AutoSyncTransforms();
    // Any accepted shape answers the question, so eANY_HIT lets PhysX stop at the first one it
    // finds instead of looking for the nearest.
    CastFilter filter(PxQueryHitType::eBLOCK, nullptr, layerMask, QueriesHitTriggers(interaction));
    PxRaycastBuffer buffer;
    const Vector3f& o = ray.m_Origin;
    const Vector3f& d = ray.m_Direction;
    scene->raycast(PxVec3(o.x, o.y, o.z), PxVec3(d.x, d.y, d.z), KitDistance(maxDistance), buffer, 0,
                   PxQueryFilterData(PxFilterData(), kRayQueryFlags | PxQueryFlag::eANY_HIT), &filter);
    return buffer.hasBlock;
}

bool PhysicsQuery::Raycast(const Ray& ray, float maxDistance, RaycastHit& hit, int layerMask,
                           QueryTriggerInteraction interaction)
{
    PxScene* scene = GetDynamicsScene();
    if (scene == nullptr)
        return false;
    GetPhysicsManager().AutoSyncTransforms();
    // With eBLOCK, each accepted hit shortens the ray, so what remains at the end is the nearest
    // one.
    CastFilter filter(PxQueryHitType::eBLOCK, nullptr, layerMask, QueriesHitTriggers(interaction));
    PxRaycastBuffer buffer;
    const Vector3f& o = ray.m_Origin;
    const Vector3f& d = ray.m_Direction;
    scene->raycast(PxVec3(o.x, o.y, o.z), PxVec3(d.x, d.y, d.z), KitDistance(maxDistance), buffer, RayHitFlags(),
                   PxQueryFilterData(PxFilterData(), kRayQueryFlags), &filter);
    if (!buffer.hasBlock)
        return false;
    PxLocationHitToRaycastHit(buffer.block, hit);
    hit.uv = Vector2f(buffer.block.u, buffer.block.v);
    return true;
}

const dynamic_array<RaycastHit>& PhysicsQuery::RaycastAll(const Ray& ray, float maxDistance, int layerMask,
                                                         QueryTriggerInteraction interaction)
{
    // The callback only appends, so hits from the previous cast must go first. This also means
    // that a call without a scene returns an empty array.
    m_RaycastAllResults.clear();
    RaycastCallback callback(m_RaycastHits.data(), kBufferSize, m_RaycastAllResults);
    RaycastInternal(ray, maxDistance, layerMask, interaction, callback);
    return m_RaycastAllResults;
}

void PhysicsQuery::RaycastInternal(const Ray& ray, float maxDistance, int layerMask,
                                   QueryTriggerInteraction interaction, PxRaycastCallback& callback)
{
    PxScene* scene = GetDynamicsScene();
    if (scene == nullptr)
        return;
    GetPhysicsManager().AutoSyncTransforms();
    // A touch does not shorten the ray, so shapes behind the first hit are reported too.
    CastFilter filter(PxQueryHitType::eTOUCH, nullptr, layerMask, QueriesHitTriggers(interaction));
    const Vector3f& o = ray.m_Origin;
    const Vector3f& d = ray.m_Direction;
    scene->raycast(PxVec3(o.x, o.y, o.z), PxVec3(d.x, d.y, d.z), KitDistance(maxDistance), callback, RayHitFlags(),
                   PxQueryFilterData(PxFilterData(), kRayQueryFlags), &filter);
}

bool PhysicsQuery::OverlapBoxUserCollect(const Vector3f& center, const Vector3f& halfExtents,
                                         const Quaternionf& rotation, int layerMask,
                                         QueryTriggerInteraction interaction, IPhysics::IUserCollect& collect)
{
    PxScene* scene = GetDynamicsScene();
    if (scene == nullptr)
        return false;
    GetPhysicsManager().AutoSyncTransforms();
    PostFilteredUserCollector filter(layerMask, QueriesHitTriggers(interaction), collect);
    // Has no room for touches and needs none, as the filter has already delivered each hit to the
    // collector.
    PxOverlapBuffer unused;
    const PxTransform pose(PxVec3(center.x, center.y, center.z), PxQuat(rotation.x, rotation.y, rotation.z, rotation.w));
    // PhysX boxes also take half extents, so the values pass unscaled: (1, 2, 3) covers 2 by 4 by
    // 6 units.
    return scene->overlap(PxBoxGeometry(halfExtents.x, halfExtents.y, halfExtents.z), pose, unused,
                          PxQueryFilterData(PxFilterData(), PxQueryFlag::eSTATIC | PxQueryFlag::eDYNAMIC |
                                                                PxQueryFlag::ePOSTFILTER),
                          &filter);
}
} // namespace Vorla

Vorla::PhysicsQuery& GetPhysicsQuery()
{
    return GetPhysicsManager().GetPhysicsQuery();
}
