/*
 * Tests boxes, spheres, rays, segments and triangles against each other by measuring distances
 * along box axes or plane normals, keeping no state between calls. The plane-set tests reject a
 * shape once it lies wholly behind one plane, so a shape just past a corner can still be accepted.
 * The optimized variants read planes that PrepareOptimizedPlanes has repacked, and they need its
 * return value, not the original plane count.
 */
#include "Runtime/Geometry/Intersection.h"

#include <algorithm>
#include <cmath>

bool IntersectAABBAABB(const AABB& a, const AABB& b)
{
    // The negated comparison makes a NaN centre or extent count as a miss; writing it as >= would
    // let NaN through as a hit.
    for (int i = 0; i < 3; ++i)
        if (!(std::fabs(b.m_Center[i] - a.m_Center[i]) < a.m_Extent[i] + b.m_Extent[i]))
            return false;
    return true;
}

bool IntersectAABBAABBInclusive(const AABB& a, const AABB& b)
{
    for (int i = 0; i < 3; ++i)
        if (!(std::fabs(b.m_Center[i] - a.m_Center[i]) <= a.m_Extent[i] + b.m_Extent[i]))
            return false;
    return true;
}

bool IntersectAABBAABB(const MinMaxAABB& a, const MinMaxAABB& b)
{
    // Here a NaN bound fails both comparisons and so does not separate the boxes, unlike in the
    // centre form.
    for (int i = 0; i < 3; ++i)
        if (a.m_Min[i] > b.m_Max[i] || a.m_Max[i] < b.m_Min[i])
            return false;
    return true;
}

bool IntersectionAABBAABB(const MinMaxAABB& a, const MinMaxAABB& b, MinMaxAABB& out)
{
    if (!IntersectAABBAABB(a, b))
        return false;
    out = MinMaxAABB(max(a.m_Min, b.m_Min), min(a.m_Max, b.m_Max));
    return true;
}

bool IntersectAABBSphere(const AABB& aabb, const Sphere& sphere)
{
    // The strict comparison means a sphere of radius 0 hits nothing, even with its centre inside
    // the box.
    return CalculateSqrDistance(sphere.m_Center, aabb) < sphere.m_Radius * sphere.m_Radius;
}

bool IntersectTransformedAABBSphere(const AABB& aabb, const Matrix4x4f& m, TransformType type, const Sphere& sphere)
{
    const float r = sphere.m_Radius;
    if (type & kNonUniformScaleTransform)
    {
        // If the sphere holds the box's centre they surely overlap, which skips the axis work
        // below.
        const Vector3f delta = sphere.m_Center - m.MultiplyPoint3(aabb.m_Center);
        if (SqrMagnitude(delta) < r * r)
            return true;

        const Vector3f columns[3] = {m.GetAxisX(), m.GetAxisY(), m.GetAxisZ()};
        Vector3f axes[3];
        float lengths[3];
        for (int k = 0; k < 3; ++k)
        {
            lengths[k] = Magnitude(columns[k]);
            // A column scaled to zero stays a zero vector instead of being divided by zero; it
            // then yields no excess and cannot reject the sphere.
            axes[k] = lengths[k] > 0.0f ? columns[k] / lengths[k] : columns[k];
        }
        float skew = 0.0f;
        for (int k = 0; k < 3; ++k)
            skew = std::max(skew, std::fabs(Dot(axes[k], axes[(k + 1) % 3])));
        // Non-uniform scale under a rotated parent can shear the box, so the axes are checked for
        // right angles and not assumed to have them.
        const bool orthogonal = !(skew > 1e-4f);

        if (!orthogonal)
        {
            // Skewed axes: measure along the face normals (the inverse transpose).
            Matrix4x4f basis, inverse;
            basis.SetBasis(axes[0], axes[1], axes[2]);
            InvertMatrix4x4_General3D(basis, inverse);
            inverse.Transpose();
            for (int k = 0; k < 3; ++k)
            {
                const Vector3f n(inverse.Get(0, k), inverse.Get(1, k), inverse.Get(2, k));
                const float length = Magnitude(n);
                // A vanishing normal becomes zero, so its excess below is 0 and that axis never
                // rejects.
                axes[k] = length <= 1e-5f ? Vector3f::zero : n / length;
            }
        }

        float excess[3];
        for (int k = 0; k < 3; ++k)
        {
            // The half thickness between opposite faces: the scaled extent for a right-angled box,
            // or its projection on the face normal for a skewed one.
            const float half = orthogonal ? aabb.m_Extent[k] * lengths[k] : aabb.m_Extent[k] * Dot(columns[k], axes[k]);
            excess[k] = std::max(std::fabs(Dot(delta, axes[k])) - std::fabs(half), 0.0f);
        }
        // Right-angled excesses combine into a true distance. With excesses 3, 4, 0 and r = 4.5,
        // 25 < 20.25 fails, so it is a miss.
        if (orthogonal)
            return excess[0] * excess[0] + excess[1] * excess[1] + excess[2] * excess[2] < r * r;
        // Skewed normals are not perpendicular, so squares cannot be summed. The largest excess
        // never overstates the distance, so this may accept a near miss but does not drop a real
        // hit: 3, 4, 0 with r = 4.5 passes.
        return std::max(excess[0], std::max(excess[1], excess[2])) < r;
    }

    // No or uniform scale: take the sphere into box space.
    const float sigma = type != kNoScaleTransform ? 1.0f / Magnitude(m.GetAxisX()) : 1.0f;
    const Vector3f v = sphere.m_Center - m.GetPosition();
    // These dot products apply the transpose, which leaves a factor of scale that sigma squared
    // removes. At scale 2 an offset of 6 along x gives 12, then 12 * 0.25 = 3, the box-space
    // offset.
    const Vector3f local(Dot(m.GetAxisX(), v), Dot(m.GetAxisY(), v), Dot(m.GetAxisZ(), v));
    const float localRadius = sigma * r;
    return CalculateSqrDistance(local * (sigma * sigma), aabb) < localRadius * localRadius;
}

namespace
{
// Projects the box onto the normal and tests its most forward point. With normal (1,0,0), distance
// 0, centre x = -3 and extent 2, -3 + 2 = -1, so it is outside; a box touching the plane is not.
// The normal need not be unit length, since both terms scale with it.
inline bool IsAABBOutsidePlane(const AABB& aabb, const Plane& p)
{
    const Vector3f& n = p.normal;
    const float dist = p.distance + Dot(n, aabb.m_Center);
    const float radius = std::fabs(n.x) * aabb.m_Extent.x + std::fabs(n.y) * aabb.m_Extent.y + std::fabs(n.z) * aabb.m_Extent.z;
    return dist + radius < 0.0f;
}
} // namespace

bool IntersectAABBFrustum(const AABB& aabb, const Plane* planes, uint32_t mask)
{
    // Shifting past bit 31 gives 0, and the bit != 0 check ends the loop there; without it, a mask
    // with bit 31 set would loop forever. The array must reach the highest set bit, and a mask of
    // 0 accepts any box.
    for (uint32_t i = 0, bit = 1; bit != 0 && bit <= mask; ++i, bit <<= 1)
        if ((mask & bit) && IsAABBOutsidePlane(aabb, planes[i]))
            return false;
    return true;
}

bool IntersectAABBPlaneBounds(const AABB& aabb, const Plane* planes, int count)
{
    for (int i = 0; i < count; ++i)
        if (IsAABBOutsidePlane(aabb, planes[i]))
            return false;
    return true;
}

bool IntersectAABBFrustumFull(const AABB& aabb, const Plane* planes)
{
    return IntersectAABBPlaneBounds(aabb, planes, 6);
}

int PrepareOptimizedPlanes(const Plane* planes, int count, Vector4f* out)
{
    if (count <= 0)
        return 0;
    // Rounds up to whole groups: 6 planes give 8, so lanes 6 and 7 repeat plane 5. Repeating a
    // plane cannot change a result, whereas unset lanes could.
    const int padded = (count + 3) & ~3;
    for (int g = 0; g < padded / 4; ++g)
        for (int lane = 0; lane < 4; ++lane)
        {
            const Plane& p = planes[std::min(g * 4 + lane, count - 1)];
            out[g * 4 + 0][lane] = p.normal.x;
            out[g * 4 + 1][lane] = p.normal.y;
            out[g * 4 + 2][lane] = p.normal.z;
            out[g * 4 + 3][lane] = p.distance;
        }
    return padded;
}

int PrepareOptimizedPlanes(const Plane* planes, int count, Vector4f* out, int)
{
    return PrepareOptimizedPlanes(planes, count, out);
}

bool IntersectAABBPlaneBoundsOptimized(const AABB& aabb, const Vector4f* groups, int count)
{
    const Vector3f& c = aabb.m_Center;
    const Vector3f& e = aabb.m_Extent;
    // Works in whole groups, so passing a raw count of 6 would test just the first four planes. A
    // count of 0 accepts the box.
    for (int g = 0; g < count / 4; ++g)
    {
        const Vector4f& nx = groups[g * 4 + 0];
        const Vector4f& ny = groups[g * 4 + 1];
        const Vector4f& nz = groups[g * 4 + 2];
        const Vector4f& d = groups[g * 4 + 3];
        for (int lane = 0; lane < 4; ++lane)
        {
            const float dist = d[lane] + nx[lane] * c.x + ny[lane] * c.y + nz[lane] * c.z;
            const float radius = std::fabs(nx[lane]) * e.x + std::fabs(ny[lane]) * e.y + std::fabs(nz[lane]) * e.z;
            if (dist + radius < 0.0f)
                return false;
        }
    }
    return true;
}

bool IntersectSpherePlaneBoundsOptimized(const Vector4f& sphere, const Vector4f* groups, int count)
{
    for (int g = 0; g < count / 4; ++g)
        for (int lane = 0; lane < 4; ++lane)
        {
            const float dist = groups[g * 4 + 0][lane] * sphere.x + groups[g * 4 + 1][lane] * sphere.y +
                               groups[g * 4 + 2][lane] * sphere.z + groups[g * 4 + 3][lane];
            // The radius is compared directly with the plane value, so the packed normals must
            // have unit length, unlike in the box test.
            if (dist < -sphere.w)
                return false;
        }
    return true;
}

bool IntersectRayPlaneOriented(const Ray& ray, const Plane& plane, float* t)
{
    const float k = Dot(ray.m_Direction, plane.normal);
    // A positive k means the ray moves along the normal, towards the kept side; near-zero k is
    // parallel and would make the division blow up.
    if (k > 0.0f || std::fabs(k) <= 1e-6f)
        return false;
    *t = (-Dot(plane.normal, ray.m_Origin) - plane.distance) / k;
    return *t > 0.0f;
}

float RayDistanceToFrustumOriented(const Ray& ray, const Plane* planes, int count, int& outIndex)
{
    float best = -1.0f;
    outIndex = -1;
    for (int i = 0; i < count; ++i)
    {
        float t;
        // outIndex doubles as the "nothing found yet" flag, since best starts below any valid t.
        // On equal distances the lower index stays.
        if (IntersectRayPlaneOriented(ray, planes[i], &t) && (outIndex == -1 || t < best))
        {
            best = t;
            outIndex = i;
        }
    }
    return best;
}

float PointDistanceToFrustum(const Vector4f& point, const Plane* planes, int count)
{
    const Vector3f p(point.x, point.y, point.z);
    float nearest = 0.0f;
    bool outside = false;
    for (int i = 0; i < count; ++i)
    {
        const float d = planes[i].GetDistanceToPoint(p);
        // Distances are negative here, so the greater one is nearer: -5 and -2 return 2. The
        // outside flag is needed because no negative distance exceeds the initial 0.
        if (d < 0.0f && (!outside || d > nearest))
        {
            nearest = d;
            outside = true;
        }
    }
    return outside ? -nearest : 0.0f;
}

bool IntersectSegmentPlane(const Vector3f& a, const Vector3f& b, const Plane& plane, Vector3f* outPoint)
{
    const Vector3f ab = b - a;
    const float k = Dot(ab, plane.normal);
    if (std::fabs(k) <= 1e-6f)
        return false;
    const float t = (-Dot(plane.normal, a) - plane.distance) / k;
    // Both end points count as hits, from either side of the plane; outPoint is written only after
    // this check.
    if (t < 0.0f || t > 1.0f)
        return false;
    *outPoint = a + ab * t;
    return true;
}

bool IntersectRayTriangle(const Ray& ray, const Vector3f& a, const Vector3f& b, const Vector3f& c, float* outT)
{
    const Vector3f e1 = b - a;
    const Vector3f e2 = c - a;
    const Vector3f p = Cross(ray.m_Direction, e2);
    // Near zero when the ray runs parallel to the triangle or the triangle has no area. Its sign
    // depends on the winding, and dividing by the signed value below makes both sides work.
    const float det = Dot(e1, p);
    if (std::fabs(det) < 1e-6f)
        return false;
    const Vector3f s = ray.m_Origin - a;
    const float u = Dot(s, p) / det;
    if (u < 0.0f || u > 1.0f)
        return false;
    const Vector3f q = Cross(s, e1);
    const float v = Dot(ray.m_Direction, q) / det;
    // u and v weight the edges e1 and e2, so the hit is a + e1 * u + e2 * v; points on an edge or
    // corner are accepted.
    if (v < 0.0f || u + v > 1.0f)
        return false;
    const float t = Dot(e2, q) / det;
    if (t < 0.0f)
        return false;
    if (outT != nullptr)
        *outT = t;
    return true;
}

bool IntersectRayTriangle(const Ray& ray, const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
    return IntersectRayTriangle(ray, a, b, c, nullptr);
}
