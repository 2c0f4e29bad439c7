#pragma once
// A capsule collider's record. Its components cannot be created in this
// system (no factory is registered); only the operations other physics code
// calls exist. Main thread only.

#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Math/Vector2.h"

class CapsuleCollider : public Collider
{
    VORLA_DECLARE_OBJECT(CapsuleCollider, Collider)
public:
    // Transform point of the centre.
    Vector3f GetGlobalCenter() const;
    // (radius, cylinder height) under the lossy world scale times `scale`,
    // each at least 1e-5.
    Vector2f GetGlobalExtents(const Vector3f& scale) const;
    void SetHeight(float height);

    float GetRadius() const { return m_Radius; }
    float GetHeight() const { return m_Height; }
    int GetDirection() const { return m_Direction; }

protected:
    float m_Radius = 0.5f;
    float m_Height = 2.0f;
    // 0 x, 1 y, 2 z.
    int m_Direction = 1;
    Vector3f m_Center{0.0f, 0.0f, 0.0f};
};
