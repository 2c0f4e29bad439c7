/*
 * Reads back the load on a joint's constraint, giving zeros when there is none to read.
 */
#include "Runtime/Dynamics/Joint.h"

#include "Platform/Physics/PxPhysicsAPI.h"

namespace Vorla
{
void Joint::GetCurrentForces(Vector3f& force, Vector3f& torque) const
{
    physx::PxConstraint* constraint = m_Joint ? m_Joint->getConstraint() : nullptr;
    // A kit joint without a constraint gets the same zero answer.
    if (!constraint)
    {
        force = Vector3f(0, 0, 0);
        torque = Vector3f(0, 0, 0);
        return;
    }
    physx::PxVec3 linear, angular;
    constraint->getForce(linear, angular);
    force = Vector3f(linear.x, linear.y, linear.z);
    torque = Vector3f(angular.x, angular.y, angular.z);
}
} // namespace Vorla
