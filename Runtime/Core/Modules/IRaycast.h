#pragma once
// The raycast module interface (physics installs it with SetRaycastInterface).
// The box overlap test that its queries share lives here.

#include "Runtime/Math/Vector4.h"

#include <cstddef>
#include <cstdint>

struct AABB;
struct Ray;

class IRaycast
{
public:
    virtual ~IRaycast() {}

    // The instance ID of the game object of the nearest collider that a ray
    // (unit direction) hits within distance on the layers of mask; 0 for none.
    virtual int32_t Raycast(const Ray& ray, float distance, uint32_t mask) = 0;

    // Four boxes packed by axis: centres[0] holds the x of all four, centres[1]
    // the y, centres[2] the z; extents likewise. True as soon as one box of the
    // list overlaps one of the four on all three axes; false for an empty list.
    static bool IntersectAny(const Vector4f centres[3], const Vector4f extents[3], const AABB* boxes, size_t count);
};
