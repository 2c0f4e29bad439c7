#pragma once
// The raycast module interface (physics installs it with SetRaycastInterface).
// Its query operations come with the physics module; the box overlap test
// that they share lives here.

#include "Runtime/Math/Vector4.h"

#include <cstddef>

struct AABB;

class IRaycast
{
public:
    virtual ~IRaycast() {}

    // Four boxes packed by axis: centres[0] holds the x of all four, centres[1]
    // the y, centres[2] the z; extents likewise. True as soon as one box of the
    // list overlaps one of the four on all three axes; false for an empty list.
    static bool IntersectAny(const Vector4f centres[3], const Vector4f extents[3], const AABB* boxes, size_t count);
};
