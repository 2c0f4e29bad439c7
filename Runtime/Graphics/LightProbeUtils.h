#pragma once
// Geometry helpers of the light-probe lookups.

#include "Runtime/Math/Vector3.h"

namespace LightProbeUtils
{
// The weights of p[0], p[1], p[2] for q, summing to 1. Computed in the
// coordinate plane the triangle's normal faces most, so q off the plane is
// projected with the triangle. A degenerate triangle gives non-finite weights.
Vector3f BarycentricCoordinates3DTriangle(const Vector3f p[3], const Vector3f& q);
}
