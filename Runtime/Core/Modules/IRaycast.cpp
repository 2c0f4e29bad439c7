/*
 * Tests four axis-packed boxes against a list, pair by pair, and stops at the first overlap.
 */
#include "Runtime/Core/Modules/IRaycast.h"

#include "Runtime/Geometry/AABB.h"

#include <cmath>

bool IRaycast::IntersectAny(const Vector4f centres[3], const Vector4f extents[3], const AABB* boxes, size_t count)
{
    for (size_t b = 0; b < count; ++b)
    {
        const AABB& box = boxes[b];
        for (int lane = 0; lane < 4; ++lane)
        {
            bool overlaps = true;
            for (int axis = 0; axis < 3 && overlaps; ++axis)
            {
                // Touching counts: centres 0 and 3 with extents 1 and 2 give d = 3 <= 3, an
                // overlap.
                const float d = std::fabs(centres[axis][lane] - box.m_Center[axis]);
                overlaps = d <= extents[axis][lane] + box.m_Extent[axis];
            }
            if (overlaps)
                return true;
        }
    }
    return false;
}
