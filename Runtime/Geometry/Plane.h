#pragma once
// Plane n.p + d = 0; a point is on the kept side when n.p + d >= 0.
// Frustum planes point inwards.

#include "Runtime/Math/Vector3.h"

struct Plane
{
    Vector3f normal;
    float distance;

    Plane() = default;
    constexpr Plane(const Vector3f& n, float d) : normal(n), distance(d) {}

    float GetDistanceToPoint(const Vector3f& p) const { return Dot(normal, p) + distance; }
};
