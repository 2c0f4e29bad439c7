/*
 * Finds barycentric weights as ratios of signed areas, after flattening the triangle and the point
 * onto one coordinate plane.
 */
#include "Runtime/Graphics/LightProbeUtils.h"

#include <cmath>

namespace LightProbeUtils
{
Vector3f BarycentricCoordinates3DTriangle(const Vector3f p[3], const Vector3f& q)
{
    const Vector3f n = Cross(p[1] - p[0], p[2] - p[0]);
    const float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
    // The two axes kept: drop x, else y, else z.
    int u = 1, v = 2;
    if (!(ax >= ay && ax >= az))
    {
        if (ay >= az)
            u = 2, v = 0;
        else
            u = 0, v = 1;
    }
    auto area = [u, v](const Vector3f& a, const Vector3f& b, const Vector3f& c) {
        return (b[u] - a[u]) * (c[v] - a[v]) - (c[u] - a[u]) * (b[v] - a[v]);
    };
    // The winding's sign cancels in the divisions. For (0,0,0), (1,0,0), (0,1,0) and q
    // (0.25,0.5,0) the weights are 0.25, 0.25 and 0.5.
    const float whole = area(p[0], p[1], p[2]);
    const float w0 = area(q, p[1], p[2]) / whole;
    const float w1 = area(p[0], q, p[2]) / whole;
    return Vector3f(w0, w1, 1.0f - w0 - w1);
}
}
