#pragma once
// The kit query filters of the scene queries (PhysicsQuery.h) and of the
// particle queries (PhysXRaycast.h). Main thread.

#include "Platform/Physics/PxPhysicsAPI.h"
#include "Runtime/Core/Modules/IPhysics.h"

// Accepts a shape with the hit kind when its layer is in the mask, it is no
// trigger unless triggers count, its body detects collisions and it is not
// ignored by the query's own collider; rejects hits that start inside.
class CastFilter : public physx::PxQueryFilterCallback
{
public:
    CastFilter(physx::PxQueryHitType::Enum hitType, const physx::PxRigidActor* skip, int layerMask, bool hitTriggers);
    physx::PxQueryHitType::Enum preFilter(const physx::PxFilterData& filterData, const physx::PxShape* shape,
                                          const physx::PxRigidActor* actor, physx::PxHitFlags& queryFlags) override;
    physx::PxQueryHitType::Enum postFilter(const physx::PxFilterData& filterData, const physx::PxQueryHit& hit) override;

protected:
    physx::PxQueryHitType::Enum m_HitType;
    const physx::PxRigidActor* m_Skip;
    int m_LayerMask;
    bool m_HitTriggers;
};

// Hands each hit's collider and the kit hit to the collector in the
// post-filter and keeps nothing.
class PostFilteredUserCollector : public CastFilter
{
public:
    PostFilteredUserCollector(int layerMask, bool hitTriggers, IPhysics::IUserCollect& collect)
        : CastFilter(physx::PxQueryHitType::eTOUCH, nullptr, layerMask, hitTriggers), m_Collect(collect)
    {
    }
    physx::PxQueryHitType::Enum postFilter(const physx::PxFilterData& filterData, const physx::PxQueryHit& hit) override;

private:
    IPhysics::IUserCollect& m_Collect;
};
