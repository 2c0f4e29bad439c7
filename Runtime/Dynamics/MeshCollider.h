#pragma once
// A mesh collider's record. Its components cannot be created in this
// system (no factory is registered); only the operations other physics code
// calls exist. Main thread only.

#include "Runtime/Dynamics/Collider.h"

class MeshCollider : public Collider
{
    VORLA_DECLARE_OBJECT(MeshCollider, Collider)
public:
    // The shared mesh's instance ID, 0 for none.
    int32_t GetSharedMesh() const { return m_SharedMesh.GetInstanceID(); }

protected:
    PPtr<Object> m_SharedMesh;
};
