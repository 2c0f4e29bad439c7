/*
 * Adds up the wind that the listed zones of one mode make on a box, giving zero when none reaches
 * it.
 */
#include "Modules/Wind/Public/WindManager.h"

#include "Runtime/Utilities/RuntimeStatic.h"

namespace
{
RuntimeStatic<WindManager> s_WindManager("WindManager", "Wind", kMemWind, 16, kRuntimeStaticCreateOnInitialize, 0);
}

WindManager& WindManager::GetInstance()
{
    return *s_WindManager;
}

Vector3f WindManager::ComputeWindVector(const AABB& bounds, WindZone::WindZoneMode mode) const
{
    Vector3f sum(0, 0, 0);
    for (ListNode<WindZone>& node : m_Zones)
    {
        const WindZone& zone = *node;
        Vector4f wind;
        // Strength travels in w: 2 along +x and 3 along -x sum to -1 on x.
        if (zone.GetMode() == mode && zone.ComputeWindVector(bounds, wind))
            sum += Vector3f(wind.x, wind.y, wind.z) * wind.w;
    }
    return sum;
}
