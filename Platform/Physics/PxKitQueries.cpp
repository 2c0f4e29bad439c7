// The scene queries over Bullet. Each query visits the scene's actors and
// their query shapes one by one: a shape's world box culls, the pre-filter
// decides per shape before the exact test (Bullet's compound traversal
// would hide which child a mesh hit belongs to), the exact test is Bullet's
// single-shape ray test, pair test or convex sweep.
#include "Platform/Physics/PxKitInternal.h"

#include <BulletCollision/NarrowPhaseCollision/btGjkEpaPenetrationDepthSolver.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkPairDetector.h>
#include <BulletCollision/NarrowPhaseCollision/btPointCollector.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <BulletCollision/NarrowPhaseCollision/btVoronoiSimplexSolver.h>

#include <cmath>

namespace physx
{
namespace
{
// Uses the pose published by the last fetchResults or setGlobalPose, not the Bullet body's
// transform, so a query on any thread sees whole steps only. That pose is the actor's own frame,
// not its centre-of-mass frame, so the shape's local pose applies directly and cmassLocal plays no
// part.
btTransform ShapeWorldTransform(const PxShape& shape, const PxActorImpl& actor)
{
    return ToBt(actor.pose * shape.getLocalPose());
}

// Dynamic means having a Bullet rigid body, so a kinematic actor answers to eDYNAMIC, not eSTATIC.
// A query with neither flag visits no actor.
bool WantsActor(const PxActorImpl& actor, PxQueryFlags flags)
{
    return (flags & (actor.dynamic() ? PxQueryFlag::eDYNAMIC : PxQueryFlag::eSTATIC)) != 0;
}

// The stretch [t0, t1] of the ray's [0, distance] inside the box; false when none.
bool ClipRayToBox(const btVector3& origin, const btVector3& dir, PxReal distance, const btVector3& mn,
    const btVector3& mx, PxReal& t0, PxReal& t1)
{
    t0 = 0;
    t1 = distance;
    // Written as a negated test so that a NaN distance is turned away along with a negative one. A
    // distance of zero passes and tests the origin as a point.
    if (!(t1 >= 0))
        return false;
    for (int axis = 0; axis < 3; ++axis)
    {
        // A ray all but parallel to this pair of faces never crosses them, and dividing by such a
        // component would give huge or NaN bounds. The origin alone decides: between the faces the
        // axis sets no limit, outside them the ray misses.
        if (std::fabs(dir[axis]) < 1e-12f)
        {
            if (origin[axis] < mn[axis] || origin[axis] > mx[axis])
                return false;
            continue;
        }
        const PxReal inv = 1.0f / dir[axis];
        // Where the ray crosses the two faces of this axis; the swap puts the entry first when the
        // ray runs towards the negative side. Along x from 0 with distance 4, a box from 2 to 5
        // gives a = 2 and b = 5, so the stretch becomes [2, 4]. A start inside the box keeps t0 at
        // 0.
        PxReal a = (mn[axis] - origin[axis]) * inv, b = (mx[axis] - origin[axis]) * inv;
        if (a > b)
            std::swap(a, b);
        t0 = std::max(t0, a);
        t1 = std::min(t1, b);
        if (t0 > t1)
            return false;
    }
    return true;
}

// Keeps the closest hit of one shape's ray test together with its world normal and triangle. The
// caller must set basis to the shape's world rotation before the test, because some of Bullet's
// tests report normals in the shape's frame.
struct ShapeRayResult : btCollisionWorld::RayResultCallback
{
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& result, bool normalInWorldSpace) override
    {
        m_closestHitFraction = result.m_hitFraction;
        // hasHit() looks at this pointer, not at the fraction, so a hit that left it null would
        // count as a miss.
        m_collisionObject = result.m_collisionObject;
        normal = normalInWorldSpace ? result.m_hitNormalLocal : basis * result.m_hitNormalLocal;
        triangle = result.m_localShapeInfo ? result.m_localShapeInfo->m_triangleIndex : -1;
        // Returning the new fraction makes Bullet shorten the ray to it, so later triangles of the
        // same shape report only if they are nearer.
        return result.m_hitFraction;
    }
    btMatrix3x3 basis;
    btVector3 normal;
    int triangle = -1;
};

// Barycentric u and v of a point on triangle `index` of a triangle-mesh shape.
void TriangleBarycentrics(const btCollisionShape& shape, int index, const btVector3& localPoint, PxReal& u, PxReal& v)
{
    // Stays (0, 0) for other shapes, a negative index, a vertex or index format not handled below,
    // and a triangle without area.
    u = v = 0;
    if (shape.getShapeType() != TRIANGLE_MESH_SHAPE_PROXYTYPE || index < 0)
        return;
    const btStridingMeshInterface* mesh = ((const btBvhTriangleMeshShape&)shape).getMeshInterface();
    const unsigned char* vertices;
    const unsigned char* indices;
    int vertexCount, stride, triangleCount, indexStride;
    PHY_ScalarType vertexType, indexType;
    // Reads the mesh's first part only, and has to be paired with the unlock at the end, which is
    // why the checks below skip work instead of returning.
    mesh->getLockedReadOnlyVertexIndexBase(&vertices, vertexCount, vertexType, stride, &indices, indexStride,
        triangleCount, indexType, 0);
    if (index < triangleCount && vertexType == PHY_FLOAT && (indexType == PHY_INTEGER || indexType == PHY_SHORT))
    {
        btVector3 p[3];
        const unsigned char* tri = indices + size_t(index) * indexStride;
        for (int k = 0; k < 3; ++k)
        {
            // Short indices are read as unsigned: 40000 would otherwise turn negative and address
            // memory before the vertices.
            const int vi = indexType == PHY_INTEGER ? ((const int*)tri)[k] : ((const unsigned short*)tri)[k];
            const float* f = (const float*)(vertices + size_t(vi) * stride);
            // The local point lies in the scaled shape, while the stored vertices are unscaled, so
            // the mesh's scaling has to go in here.
            p[k] = btVector3(f[0], f[1], f[2]) * mesh->getScaling();
        }
        // Solve point = p0 + u (p1 - p0) + v (p2 - p0) in the triangle's plane.
        const btVector3 e1 = p[1] - p[0], e2 = p[2] - p[0], w = localPoint - p[0];
        const btScalar d11 = e1.dot(e1), d12 = e1.dot(e2), d22 = e2.dot(e2), w1 = w.dot(e1), w2 = w.dot(e2);
        // Zero for a triangle collapsed to a line or point, which has no unique answer. Worked
        // through: with e1 = (2, 0, 0), e2 = (0, 2, 0) and w = (1, 0.5, 0), d11 = d22 = 4, d12 =
        // 0, w1 = 2, w2 = 1 and det = 16, so u = 8 / 16 = 0.5 and v = 4 / 16 = 0.25.
        const btScalar det = d11 * d22 - d12 * d12;
        if (std::fabs(det) > 1e-20f)
        {
            u = (d22 * w1 - d12 * w2) / det;
            v = (d11 * w2 - d12 * w1) / det;
        }
    }
    mesh->unLockReadOnlyVertexBase(0);
}

// The ray's closest hit on one shape.
bool RayShape(const btVector3& origin, const btVector3& dir, PxReal t0, PxReal t1, PxShape& shape,
    PxActorImpl& actor, const btTransform& pose, PxHitFlags hitFlags, PxRaycastHit& hit)
{
    // Bullet's tests lose precision over long segments: start a little
    // before the shape's box and end a little after it.
    const PxReal pad = 0.01f + 1e-4f * (t1 - t0);
    // The start is never moved behind the ray's origin. The end may pass the query's distance by
    // the pad, so the caller has to compare the hit's distance with it again.
    const PxReal from = std::max(t0 - pad, 0.0f), to = t1 + pad;
    ShapeRayResult result;
    result.basis = pose.getBasis();
    const btCollisionShape* bulletShape = shape.impl()->shape;
    if (bulletShape->getShapeType() == BOX_SHAPE_PROXYTYPE)
    {
        // Boxes by Bullet's exact slab test in the box's frame (its normal
        // points into the box); a start inside gives fraction 0 and no normal.
        const btVector3 half = ((const btBoxShape*)bulletShape)->getHalfExtentsWithMargin();
        btScalar fraction = 1;
        btVector3 normal(0, 0, 0);
        if (!btRayAabb(pose.invXform(origin + dir * from), pose.invXform(origin + dir * to), -half, half, fraction,
                normal))
            return false;
        result.m_closestHitFraction = fraction;
        // Negated to face out of the box, then turned into world space. A start inside leaves it
        // zero, which the length test further down replaces with the reversed ray direction.
        result.normal = pose.getBasis() * -normal;
    }
    else
    {
        // Bullet's GJK cast is exact on thin convex shapes where its
        // sub-simplex cast misses.
        result.m_flags = btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
        // Triangles are one-sided by default: a ray meeting one from behind passes through unless
        // the caller, or the pre-filter for this shape, asks for both sides.
        if (!(hitFlags & PxHitFlag::eMESH_BOTH_SIDES))
            result.m_flags |= btTriangleRaycastCallback::kF_FilterBackfaces;
        const btTransform rayFrom(btQuaternion::getIdentity(), origin + dir * from);
        const btTransform rayTo(btQuaternion::getIdentity(), origin + dir * to);
        // The single child shape is tested under its own world pose; the actor's object goes along
        // as the owner that the result reports.
        btCollisionWorld::rayTestSingle(rayFrom, rayTo, actor.object, shape.impl()->shape, pose, result);
        if (!result.hasHit())
            return false;
    }
    hit.actor = actor.owner;
    hit.shape = &shape;
    hit.flags = hitFlags & (PxHitFlag::ePOSITION | PxHitFlag::eNORMAL | PxHitFlag::eDISTANCE | PxHitFlag::eUV);
    // The fraction counts along the padded segment, so it is turned back into a distance from the
    // ray's origin: from = 2, to = 6 and a fraction of 0.25 give 3.
    hit.distance = from + result.m_closestHitFraction * (to - from);
    hit.position = ToPx(origin + dir * hit.distance);
    const btScalar length = result.normal.length();
    hit.normal = ToPx(length > 0 ? result.normal / length : -dir);
    // 0xFFFFFFFF stands for no face. Only triangle meshes report an index, and only then can u and
    // v be filled in.
    hit.faceIndex = shape.getGeometryType() == PxGeometryType::eTRIANGLEMESH && result.triangle >= 0
                        ? PxU32(result.triangle) : 0xFFFFFFFFu;
    hit.u = hit.v = 0;
    if (hit.faceIndex != 0xFFFFFFFFu && (hitFlags & PxHitFlag::eUV))
        TriangleBarycentrics(*shape.impl()->shape, result.triangle, pose.invXform(origin + dir * hit.distance), hit.u,
            hit.v);
    return true;
}

// Every contact closer than zero between the query object and one shape.
struct OverlapResult : btCollisionWorld::ContactResultCallback
{
    btScalar addSingleResult(btManifoldPoint& point, const btCollisionObjectWrapper*, int, int,
        const btCollisionObjectWrapper*, int, int) override
    {
        // Shapes that just touch, at distance 0, count as overlapping.
        if (point.getDistance() <= 0)
            overlapping = true;
        return 0;
    }
    bool overlapping = false;
};

// Builds a temporary Bullet shape that the caller owns and frees with KitDelete. The result is
// null for any other geometry type, and also when the allocation fails.
btCollisionShape* CreateQueryShape(const PxGeometryHolder& geometry)
{
    switch (geometry.getType())
    {
        case PxGeometryType::eBOX: return KitNew<btBoxShape>(ToBt(geometry.box().halfExtents));
        case PxGeometryType::eSPHERE: return KitNew<btSphereShape>(geometry.sphere().radius);
        case PxGeometryType::eCAPSULE:
            // Bullet's capsule height runs between the centres of the two end spheres, so it is
            // twice the half height without the radius: halfHeight 0.5 and radius 0.2 pass 1.0,
            // for a total length of 1.4. The X variant lies along the same axis as the kit's
            // capsule.
            return KitNew<btCapsuleShapeX>(geometry.capsule().radius, geometry.capsule().halfHeight * 2.0f);
        default: return nullptr;
    }
}

// Hands the touches in the buffer to the callback; false when it stops the query.
template <class HitType>
bool FlushTouches(PxHitCallback<HitType>& callback)
{
    // The count is reset only when the query goes on. After a refusal the buffer stays as it was
    // handed over, and FinishQuery does not hand it over again.
    if (!callback.processTouches(callback.touches, callback.nbTouches))
        return false;
    callback.nbTouches = 0;
    return true;
}

// These overloads let FileHit serve both queries. All overlaps count as equally near, so the first
// blocking one found is kept.
PxReal HitDistance(const PxLocationHit& hit) { return hit.distance; }
PxReal HitDistance(const PxOverlapHit&) { return 0; }

// Files one accepted hit; false when the query ends here.
template <class HitType>
bool FileHit(PxHitCallback<HitType>& callback, const HitType& hit, PxQueryHitType::Enum type, PxQueryFlags flags,
    bool& any)
{
    // Under eNO_BLOCK every hit is a touch, so hasBlock stays false and a ray is never shortened
    // by a block.
    if (type == PxQueryHitType::eBLOCK && (flags & PxQueryFlag::eNO_BLOCK))
        type = PxQueryHitType::eTOUCH;
    if (type == PxQueryHitType::eTOUCH)
    {
        // Touches need a buffer to go to.
        if (callback.maxNbTouches == 0)
            return true;
        any = true;
        callback.touches[callback.nbTouches++] = hit;
        // The buffer is emptied as soon as it fills, so there is always room for the next touch.
        // With room for 4, the fourth touch hands over all 4 and the count returns to 0.
        return callback.nbTouches < callback.maxNbTouches || FlushTouches(callback);
    }
    any = true;
    // Actors are visited in scene order, not by distance, so a later block replaces the kept one
    // only when strictly nearer; on a tie the first stays.
    if (!callback.hasBlock || HitDistance(hit) < HitDistance(callback.block))
    {
        callback.block = hit;
        callback.hasBlock = true;
    }
    // Under eANY_HIT one block is answer enough and ends the walk, even if a nearer one might
    // follow. A touch does not end it this way.
    return (flags & PxQueryFlag::eANY_HIT) == 0;
}

// Touches still in the buffer are handed over only after a full walk. finalizeQuery runs either
// way, and last, when block and touches are settled.
template <class HitType>
void FinishQuery(PxHitCallback<HitType>& callback, bool stopped)
{
    if (!stopped && callback.nbTouches > 0)
        callback.processTouches(callback.touches, callback.nbTouches);
    callback.finalizeQuery();
}

// Visits every scene-query shape of the actors a query wants, while the
// visitor answers true; answers whether a visitor stopped the walk.
template <class Visit>
bool ForEachQueryShape(const KitVector<PxActorImpl*>& actors, PxQueryFlags flags, Visit&& visit)
{
    for (size_t a = 0; a < actors.size(); ++a)
    {
        PxActorImpl& actor = *actors[a];
        if (!WantsActor(actor, flags))
            continue;
        for (size_t s = 0; s < actor.shapes.size(); ++s)
        {
            PxShape& shape = *actor.shapes[s];
            if (!(shape.getFlags() & PxShapeFlag::eSCENE_QUERY_SHAPE))
                continue;
            // The two answers have opposite senses: a visitor returns true to go on, while this
            // function returns true when the walk was cut short.
            if (!visit(actor, shape))
                return true;
        }
    }
    return false;
}
} // namespace

bool PxScene::raycast(const PxVec3& origin, const PxVec3& unitDir, PxReal distance, PxRaycastCallback& hitCall,
    PxHitFlags hitFlags, const PxQueryFilterData& filterData, PxQueryFilterCallback* filterCall) const
{
    const btVector3 o = ToBt(origin), d = ToBt(unitDir);
    const PxQueryFlags flags = filterData.flags;
    PxQueryFilterCallback* pre = (flags & PxQueryFlag::ePREFILTER) ? filterCall : nullptr;
    PxQueryFilterCallback* post = (flags & PxQueryFlag::ePOSTFILTER) ? filterCall : nullptr;
    hitCall.hasBlock = false;
    hitCall.nbTouches = 0;
    bool any = false;
    const bool stopped = ForEachQueryShape(m_Impl->actors, flags, [&](PxActorImpl& actor, PxShape& shape) {
        const btTransform pose = ShapeWorldTransform(shape, actor);
        btVector3 mn, mx;
        shape.impl()->shape->getAabb(pose, mn, mx);
        // Nothing beyond the closest block can count.
        const PxReal limit = hitCall.hasBlock ? std::min(distance, hitCall.block.distance) : distance;
        PxReal t0, t1;
        if (!ClipRayToBox(o, d, limit, mn, mx, t0, t1))
            return true;
        PxQueryHitType::Enum type = PxQueryHitType::eBLOCK;
        // A fresh copy for each shape, since the pre-filter may change the flags: a change then
        // affects this shape's test and not the next one's.
        PxHitFlags shapeFlags = hitFlags;
        // Runs after the box cull, so the filter is not asked about shapes the ray cannot reach,
        // and before the costly exact test. Without a filter every hit blocks.
        if (pre && (type = pre->preFilter(filterData.data, &shape, actor.owner, shapeFlags)) == PxQueryHitType::eNONE)
            return true;
        PxRaycastHit hit;
        if (!RayShape(o, d, t0, t1, shape, actor, pose, shapeFlags, hit) || hit.distance > distance)
            return true;
        // The post-filter sees the finished hit, and its verdict replaces the one from the
        // pre-filter.
        if (post && (type = post->postFilter(filterData.data, hit)) == PxQueryHitType::eNONE)
            return true;
        return FileHit(hitCall, hit, type, flags, any);
    });
    // Needed because a touch may have been filed before a nearer block was found. With a block at
    // 3, buffered touches at 2 and 3 stay and one at 5 goes; the rest close up in place, in their
    // order.
    if (hitCall.hasBlock)
    {
        // Touches beyond the closest block are hidden by it.
        PxU32 kept = 0;
        for (PxU32 i = 0; i < hitCall.nbTouches; ++i)
            if (hitCall.touches[i].distance <= hitCall.block.distance)
                hitCall.touches[kept++] = hitCall.touches[i];
        hitCall.nbTouches = kept;
    }
    FinishQuery(hitCall, stopped);
    return any;
}

bool PxScene::overlap(const PxGeometry& geometry, const PxTransform& pose, PxOverlapCallback& hitCall,
    const PxQueryFilterData& filterData, PxQueryFilterCallback* filterCall) const
{
    hitCall.hasBlock = false;
    hitCall.nbTouches = 0;
    PxGeometryHolder holder;
    btCollisionShape* queryShape = holder.storeAny(geometry) ? CreateQueryShape(holder) : nullptr;
    if (!queryShape)
    {
        KitError(PxErrorCode::eINVALID_PARAMETER, "PxScene::overlap(): this kit overlaps box, sphere and capsule geometry only");
        return false;
    }
    // This object and the target made for each shape live on the stack and never join the world.
    // They only give the pair test a shape and a pose, so the scene's own objects and pairs are
    // left alone.
    btCollisionObject query;
    query.setCollisionShape(queryShape);
    query.setWorldTransform(ToBt(pose));
    btVector3 qmn, qmx;
    queryShape->getAabb(query.getWorldTransform(), qmn, qmx);

    const PxQueryFlags flags = filterData.flags;
    PxQueryFilterCallback* pre = (flags & PxQueryFlag::ePREFILTER) ? filterCall : nullptr;
    PxQueryFilterCallback* post = (flags & PxQueryFlag::ePOSTFILTER) ? filterCall : nullptr;
    bool any = false;
    const bool stopped = ForEachQueryShape(m_Impl->actors, flags, [&](PxActorImpl& actor, PxShape& shape) {
        btCollisionObject target;
        target.setCollisionShape(shape.impl()->shape);
        target.setWorldTransform(ShapeWorldTransform(shape, actor));
        btVector3 mn, mx;
        shape.impl()->shape->getAabb(target.getWorldTransform(), mn, mx);
        // Compares world boxes first, which spares both the filter call and the pair test for
        // shapes that are far apart.
        if (!TestAabbAgainstAabb2(qmn, qmx, mn, mx))
            return true;
        PxQueryHitType::Enum type = PxQueryHitType::eBLOCK;
        // An overlap has no hit flags, but the pre-filter's signature asks for some; whatever it
        // writes here is ignored.
        PxHitFlags unusedFlags = 0;
        if (pre && (type = pre->preFilter(filterData.data, &shape, actor.owner, unusedFlags)) == PxQueryHitType::eNONE)
            return true;
        OverlapResult result;
        m_Impl->world->contactPairTest(&query, &target, result);
        if (!result.overlapping)
            return true;
        PxOverlapHit hit;
        hit.actor = actor.owner;
        hit.shape = &shape;
        if (post && (type = post->postFilter(filterData.data, hit)) == PxQueryHitType::eNONE)
            return true;
        return FileHit(hitCall, hit, type, flags, any);
    });
    FinishQuery(hitCall, stopped);
    // Has to follow the walk, as every pair test uses this shape. The hits point to scene shapes
    // only, so none of them refers to it afterwards.
    KitDelete(queryShape);
    return any;
}

PxBounds3 PxShapeExt::getWorldBounds(const PxShape& shape, const PxRigidActor& actor, PxReal inflation)
{
    btVector3 mn, mx;
    shape.impl()->shape->getAabb(ShapeWorldTransform(shape, *actor.impl()), mn, mx);
    // Inflation scales the half extents about the centre, so 1 leaves the box unchanged. A box
    // from 0 to 2 with inflation 1.5 has centre 1 and half extent 1.5, giving -0.5 to 2.5.
    const PxVec3 c = ToPx((mn + mx) * 0.5f), e = ToPx((mx - mn) * 0.5f) * inflation;
    return PxBounds3(c - e, c + e);
}

bool PxShapeExt::sweep(const PxShape& shape, const PxRigidActor& actor, const PxVec3& unitDir, PxReal distance,
    const PxGeometry& otherGeom, const PxTransform& otherPose, PxSweepHit& sweepHit, PxHitFlags hitFlags)
{
    if (otherGeom.getType() != PxGeometryType::eSPHERE)
    {
        KitError(PxErrorCode::eINVALID_PARAMETER, "PxShapeExt::sweep(): this kit sweeps spheres only");
        return false;
    }
    PxActorImpl& impl = *actor.impl();
    btSphereShape sphere(((const PxSphereGeometry&)otherGeom).radius);
    const btTransform target = ShapeWorldTransform(shape, impl);
    // A sphere looks the same however it is turned, so only the position of otherPose matters.
    const btTransform from(btQuaternion::getIdentity(), ToBt(otherPose.p));
    const btVector3 d = ToBt(unitDir);
    btCollisionShape* targetShape = shape.impl()->shape;
    // Reset before any test, so on a miss the result holds no old distance or normal, though
    // actor, shape and flags are already filled in.
    sweepHit = PxSweepHit();
    sweepHit.actor = const_cast<PxRigidActor*>(&actor);
    sweepHit.shape = const_cast<PxShape*>(&shape);
    sweepHit.flags = hitFlags & (PxHitFlag::ePOSITION | PxHitFlag::eNORMAL | PxHitFlag::eDISTANCE);

    // A sphere overlapping the shape at the start: distance 0, or the
    // penetration depth when asked for.
    if (targetShape->isConvex())
    {
        btVoronoiSimplexSolver simplex;
        btGjkEpaPenetrationDepthSolver penetration;
        btGjkPairDetector detector(&sphere, (const btConvexShape*)targetShape, &simplex, &penetration);
        btDiscreteCollisionDetectorInterface::ClosestPointInput input;
        input.m_transformA = from;
        input.m_transformB = target;
        btPointCollector closest;
        detector.getClosestPoints(input, closest, nullptr);
        // The detector also reports the closest points of shapes that are apart, so having a
        // result is not enough: only a negative distance means overlap.
        if (closest.m_hasResult && closest.m_distance < 0)
        {
            const bool depth = (hitFlags & PxHitFlag::eMTD) != 0;
            // With eMTD the distance is the negative depth, -0.25 for a sphere sunk in by 0.25,
            // and the normal points from the shape towards the sphere, the way to push it out.
            // Without it the sphere counts as stopped at once, facing against the sweep.
            sweepHit.distance = depth ? closest.m_distance : 0.0f;
            sweepHit.normal = depth ? ToPx(closest.m_normalOnBInWorld) : ToPx(-d);
            sweepHit.position = ToPx(closest.m_pointInWorld);
            return true;
        }
    }

    const btTransform to(btQuaternion::getIdentity(), from.getOrigin() + d * distance);
    btCollisionWorld::ClosestConvexResultCallback result(from.getOrigin(), to.getOrigin());
    btCollisionWorld::objectQuerySingle(&sphere, from, to, impl.object, targetShape, target, result, 0);
    if (!result.hasHit())
        return false;
    // The fraction covers the whole sweep from the sphere's starting centre: 0.25 of a distance of
    // 8 is 2, the length the centre travels before contact.
    sweepHit.distance = result.m_closestHitFraction * distance;
    const btScalar length = result.m_hitNormalWorld.length();
    sweepHit.normal = ToPx(length > 0 ? result.m_hitNormalWorld / length : -d);
    sweepHit.position = ToPx(result.m_hitPointWorld);
    return true;
}
} // namespace physx
