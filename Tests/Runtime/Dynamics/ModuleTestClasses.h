#pragma once
// Classes the physics module and cooking tests make: the mesh, and sphere,
// capsule and mesh colliders with test type IDs (their classes have no
// factory in the player) whose fields the tests set directly. Registered
// with the player's test classes before the physics ones.
#include "Runtime/Dynamics/CapsuleCollider.h"
#include "Runtime/Dynamics/MeshCollider.h"
#include "Runtime/Dynamics/SphereCollider.h"

class TestSphereCollider : public SphereCollider
{
    VORLA_DECLARE_OBJECT(TestSphereCollider, SphereCollider)
public:
    void Create(const Rigidbody*) override {}
    void SetRadius(float radius) { m_Radius = radius; }
};

class TestCapsuleCollider : public CapsuleCollider
{
    VORLA_DECLARE_OBJECT(TestCapsuleCollider, CapsuleCollider)
public:
    void Create(const Rigidbody*) override {}
    void Set(float radius, float height, int direction)
    {
        m_Radius = radius;
        m_Height = height;
        m_Direction = direction;
    }
};

class TestMeshCollider : public MeshCollider
{
    VORLA_DECLARE_OBJECT(TestMeshCollider, MeshCollider)
public:
    void Create(const Rigidbody*) override {}
    void SetSharedMesh(int32_t instanceID) { m_SharedMesh = PPtr<Object>(instanceID); }
};
