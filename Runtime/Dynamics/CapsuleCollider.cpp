/*
 * Works out a capsule's world-space size and centre from the transform and pushes a changed height
 * to the PhysX shape.
 */
#include "Runtime/Dynamics/CapsuleCollider.h"

#include "Platform/Physics/PxPhysicsAPI.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Transform/Transform.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float kMinimumExtent = 1e-5f;
}

CapsuleCollider::CapsuleCollider(MemLabelId label, ObjectCreationMode mode) : Super(label, mode)
{
}

CapsuleCollider::~CapsuleCollider()
{
}

Vector3f CapsuleCollider::GetGlobalCenter() const
{
    GameObject* go = GetGameObjectPtr();
    Transform* transform = go != nullptr ? go->QueryComponent<Transform>() : nullptr;
    return transform != nullptr ? transform->TransformPoint(m_Center) : m_Center;
}

Vector2f CapsuleCollider::GetGlobalExtents(const Vector3f& scale) const
{
    Vector3f s = scale;
    GameObject* go = GetGameObjectPtr();
    if (Transform* transform = go != nullptr ? go->QueryComponent<Transform>() : nullptr)
    {
        const Vector3f lossy = transform->GetWorldScaleLossy();
        s = Vector3f(lossy.x * scale.x, lossy.y * scale.y, lossy.z * scale.z);
    }
    // The height scales along the capsule's axis, the radius by the larger of the other two
    // scales. Height 2, radius 0.5 and axis 1 under scale (1, 3, 2) give h = 6 and r = 1, hence a
    // cylinder height of 6 - 2 = 4.
    const int axis = m_Direction;
    const float h = std::max(std::fabs(m_Height * s[axis]), kMinimumExtent);
    const float r = m_Radius * std::max(std::fabs(s[(axis + 1) % 3]), std::fabs(s[(axis + 2) % 3]));
    const float radius = std::max(r, kMinimumExtent);
    const float height = std::max(h - 2.0f * r, kMinimumExtent);
    return Vector2f(radius, height);
}

void CapsuleCollider::SetHeight(float height)
{
    if (height != m_Height)
        m_Height = height;
    if (m_Shape == nullptr)
        return;
    physx::PxCapsuleGeometry capsule;
    // Fails when the shape is not a capsule.
    if (!m_Shape->getCapsuleGeometry(capsule))
        return;
    // PhysX's halfHeight leaves out the caps, as y does.
    capsule.halfHeight = GetGlobalExtents(Vector3f(1, 1, 1)).y * 0.5f;
    m_Shape->setGeometry(capsule);
    RigidbodyMassDistributionChanged();
}
