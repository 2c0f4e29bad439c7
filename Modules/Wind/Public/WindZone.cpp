/*
 * Computes the wind of one zone as a direction in x, y, z and a strength in w, and links the zone
 * into the manager's list. Spherical zones blow away from their position within a radius; others
 * blow along their transform's z axis, whatever the box.
 */
#include "Modules/Wind/Public/WindZone.h"

#include "Modules/Wind/Public/WindManager.h"
#include "Runtime/Transform/Transform.h"

namespace
{
// A zero vector stays zero instead of becoming NaN.
Vector3f NormalizeOrZero(const Vector3f& v)
{
    const float length = Magnitude(v);
    return length > 0.0f ? v / length : Vector3f(0, 0, 0);
}
} // namespace

void WindZone::AddToManager()
{
    WindManager::GetInstance().GetZones().push_back(m_Node);
}

void WindZone::RemoveFromManager()
{
    m_Node.RemoveFromList();
}

bool WindZone::ComputeWindVector(const AABB& bounds, Vector4f& wind) const
{
    Vector3f direction;
    if (m_Mode == kSpherical)
    {
        const Vector3f position = m_Transform->GetPosition();
        // With radius 10, a squared distance of 64 leaves 0.36 and passes, while 100 leaves 0 and
        // is out of reach. The negated test below also rejects the NaN of 0 / 0.
        const float sqrDistance = CalculateSqrDistance(position, bounds);
        // Reach only: inside the radius the strength is not attenuated.
        if (!(1.0f - sqrDistance / (m_Radius * m_Radius) > 0.0f))
            return false;
        // Aims above the centre: centre y 2 with extent y 4 gives 4.
        const Vector3f target(bounds.m_Center.x, bounds.m_Center.y + 0.5f * bounds.m_Extent.y, bounds.m_Center.z);
        direction = NormalizeOrZero(target - position);
    }
    else
    {
        direction = NormalizeOrZero(m_Transform->TransformDirection(Vector3f(0, 0, 1)));
    }
    wind = Vector4f(direction.x, direction.y, direction.z, m_WindMain);
    return true;
}
