#pragma once
// A mesh collider's record. Its components cannot be created in this
// system (no factory is registered); only the operations other physics code
// calls exist. Main thread only.

#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Utilities/LinkedList.h"

class MeshCollider : public Collider
{
    VORLA_DECLARE_OBJECT(MeshCollider, Collider)
public:
    // The shared mesh's instance ID, 0 for none.
    int32_t GetSharedMesh() const { return m_SharedMesh.GetInstanceID(); }
    // Links the collider into the attached mesh colliders of the body that
    // carries its shape.
    ListNode<MeshCollider>& GetAttachedBodyNode() { return m_AttachedBodyNode; }

protected:
    PPtr<Object> m_SharedMesh;
    ListNode<MeshCollider> m_AttachedBodyNode{this};
};
