/*
 * Maps the sphere's local centre through its game object's transform; a collider without an object
 * or a transform gives the local centre back unchanged.
 */
#include "Runtime/Dynamics/SphereCollider.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Transform/Transform.h"

SphereCollider::SphereCollider(MemLabelId label, ObjectCreationMode mode) : Super(label, mode)
{
}

SphereCollider::~SphereCollider()
{
}

Vector3f SphereCollider::GetGlobalCenter() const
{
    GameObject* go = GetGameObjectPtr();
    Transform* transform = go != nullptr ? go->QueryComponent<Transform>() : nullptr;
    return transform != nullptr ? transform->TransformPoint(m_Center) : m_Center;
}
