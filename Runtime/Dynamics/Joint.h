#pragma once
// The joint component base. No joint component can be created in this
// player; what remains is the kit joint and the force read the joint-break
// report uses.

#include "Runtime/Math/Vector3.h"

namespace physx
{
class PxJoint;
}

namespace Vorla
{
class Joint
{
public:
    // The force and torque of the kit joint's constraint in the last step;
    // both zero without a kit joint.
    void GetCurrentForces(Vector3f& force, Vector3f& torque) const;

    // Null when the joint has none.
    physx::PxJoint* GetPxJoint() const { return m_Joint; }
    void SetPxJoint(physx::PxJoint* joint) { m_Joint = joint; }

private:
    physx::PxJoint* m_Joint = nullptr;
};
} // namespace Vorla
