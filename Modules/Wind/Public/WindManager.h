#pragma once
// Every wind zone of the scene, in the order they were added, and the wind
// they make on a box. A process-wide singleton made at runtime start-up.
// Main thread only.

#include "Modules/Wind/Public/WindZone.h"
#include "Runtime/Math/Vector3.h"

class WindManager
{
public:
    static WindManager& GetInstance();

    typedef List<ListNode<WindZone>> ZoneList;
    ZoneList& GetZones() { return m_Zones; }

    // The sum of direction x strength over the zones of the mode that reach
    // the box; zones of the other mode are ignored.
    Vector3f ComputeWindVector(const AABB& bounds, WindZone::WindZoneMode mode) const;

private:
    mutable ZoneList m_Zones;
};
