#pragma once
// A sphere collider's record. Its components cannot be created in this
// system (no factory is registered); only the operations other physics code
// calls exist. Main thread only.

#include "Runtime/Dynamics/Collider.h"

class SphereCollider : public Collider
{
    VORLA_DECLARE_OBJECT(SphereCollider, Collider)
public:
    Vector3f GetGlobalCenter() const;
    float GetRadius() const { return m_Radius; }

protected:
    float m_Radius = 0.5f;
    Vector3f m_Center{0.0f, 0.0f, 0.0f};
};
