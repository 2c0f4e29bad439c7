/*
 * Checks overlap, plane, ray and segment tests against hand-worked cases or a slower reference.
 * For transformed boxes the reference is DistanceToTransformedBox, a double precision search; for
 * the grouped plane tests it is the plain test of one plane at a time. A plane's inner side is
 * where dot(normal, p) + d is positive. Several cases sit exactly at contact, because functions
 * differ in whether touching counts. The random cases use fixed seeds, and those with transformed
 * boxes skip near ties that rounding could decide.
 */
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Math/Quaternion.h"

#include <gtest/gtest.h>

#include <Eigen/Dense>

#include <cmath>
#include <random>

namespace
{
// Exact squared distance from a world point to a transformed box, by a
// projected-gradient search in double precision on the box parameters.
double DistanceToTransformedBox(const AABB& box, const Matrix4x4f& m, const Vector3f& p)
{
    // The search runs over box coordinates u and minimises |a * u + t - target|, so scale and
    // shear need no special case. The problem is convex, so it cannot settle in a wrong local
    // minimum.
    Eigen::Matrix3d a;
    Eigen::Vector3d t, c, e;
    for (int r = 0; r < 3; ++r)
    {
        for (int col = 0; col < 3; ++col)
            a(r, col) = m.Get(r, col);
        t(r) = m.Get(r, 3);
        c(r) = box.m_Center[r];
        e(r) = box.m_Extent[r];
    }
    const Eigen::Vector3d target(p.x, p.y, p.z);
    Eigen::Vector3d u = c;
    // The largest eigenvalue of the transposed matrix times itself bounds how fast the gradient
    // changes; one over it is a step that cannot diverge. The 3x3 part must not be all zero, or
    // the step is infinite.
    const double step = 1.0 / (a.transpose() * a).eigenvalues().real().maxCoeff();
    // Uneven scales slow the search: with 3 and 0.2 the curvatures differ by a factor of 225, and
    // the fixed count has to cover that.
    for (int i = 0; i < 20000; ++i)
    {
        const Eigen::Vector3d grad = a.transpose() * (a * u + t - target);
        u -= step * grad;
        // Clamping projects u back into the box after each step; without it the search would solve
        // for the target itself and give about zero everywhere.
        u = u.cwiseMax(c - e).cwiseMin(c + e);
    }
    // This is the plain distance, so callers compare it with a radius and not with its square.
    return (a * u + t - target).norm();
}

Plane MakePlane(const Vector3f& n, float d)
{
    return Plane(n, d);
}
} // namespace

TEST(Intersection, TouchingBoxes)
{
    const AABB a(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    const AABB b(Vector3f(3, 0.5f, 0), Vector3f(2, 1, 1));
    // The boxes share just the plane x = 1. The centre/extent test calls that a miss, the
    // inclusive one and the min/max overload a hit, so changing the box type changes the answer at
    // contact.
    EXPECT_FALSE(IntersectAABBAABB(a, b));
    EXPECT_TRUE(IntersectAABBAABBInclusive(a, b));
    EXPECT_TRUE(IntersectAABBAABB(MinMaxAABB(a), MinMaxAABB(b)));
    MinMaxAABB overlap(Vector3f(9, 9, 9), Vector3f(9, 9, 9));
    EXPECT_TRUE(IntersectionAABBAABB(MinMaxAABB(a), MinMaxAABB(b), overlap));
    // The largest of the minima and the smallest of the maxima: b spans (1, -0.5, -1) to (5, 1.5,
    // 1), so the overlap is a sheet with no thickness in x.
    EXPECT_EQ(Vector3f(1, -0.5f, -1), overlap.m_Min);
    EXPECT_EQ(Vector3f(1, 1, 1), overlap.m_Max);

    const MinMaxAABB apart(Vector3f(1.1f, 0, 0), Vector3f(2, 1, 1));
    // The nines are markers: after a miss the output must still hold them.
    MinMaxAABB untouched(Vector3f(9, 9, 9), Vector3f(9, 9, 9));
    EXPECT_FALSE(IntersectionAABBAABB(MinMaxAABB(a), apart, untouched));
    EXPECT_EQ(Vector3f(9, 9, 9), untouched.m_Min);
}

TEST(Intersection, AABBSphereIsStrict)
{
    const AABB box(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    // The nearest box point is (1, 0, 0), exactly 2 away, and equality is a miss.
    EXPECT_FALSE(IntersectAABBSphere(box, Sphere(Vector3f(3, 0, 0), 2.0f)));
    EXPECT_TRUE(IntersectAABBSphere(box, Sphere(Vector3f(3, 0, 0), 2.001f)));
}

TEST(Intersection, TransformedBoxSphereUniformPathIsExact)
{
    std::mt19937 rng(61);
    std::uniform_real_distribution<float> d(-4.0f, 4.0f), s(0.2f, 3.0f);
    std::normal_distribution<float> n;
    const AABB box(Vector3f(0.5f, -0.2f, 0.1f), Vector3f(1.0f, 0.5f, 2.0f));
    int checked = 0;
    for (int i = 0; i < 400; ++i)
    {
        // Even rounds keep scale 1 and odd rounds draw one scale for all axes, so rigid and
        // uniformly scaled matrices are both covered.
        const float scale = i % 2 ? s(rng) : 1.0f;
        Matrix4x4f m;
        m.SetTRS(Vector3f(d(rng), d(rng), d(rng)), Normalize(Quaternionf(n(rng), n(rng), n(rng), n(rng))), Vector3f(scale, scale, scale));
        const TransformType type = ComputeTransformType(m, 1e-5f);
        // If rounding made the type non-uniform, the call below would take the other path and say
        // nothing about this one.
        ASSERT_FALSE(type & kNonUniformScaleTransform);
        const Sphere sphere(Vector3f(d(rng), d(rng), d(rng)), s(rng));
        const double distance = DistanceToTransformedBox(box, m, sphere.m_Center);
        if (std::fabs(distance - sphere.m_Radius) < 1e-3)
            continue;
        EXPECT_EQ(distance < sphere.m_Radius, IntersectTransformedAABBSphere(box, m, type, sphere)) << i;
        ++checked;
    }
    // Ensures the skip above did not drop so many rounds that the loop checked hardly anything.
    EXPECT_GT(checked, 300);
}

TEST(Intersection, TransformedBoxSphereNonUniformPaths)
{
    std::mt19937 rng(67);
    std::uniform_real_distribution<float> d(-4.0f, 4.0f), s(0.2f, 3.0f);
    std::normal_distribution<float> n;
    const AABB box(Vector3f(0.2f, 0.3f, -0.4f), Vector3f(1.0f, 0.5f, 1.5f));
    for (int i = 0; i < 400; ++i)
    {
        Matrix4x4f m;
        m.SetTRS(Vector3f(d(rng), d(rng), d(rng)), Normalize(Quaternionf(n(rng), n(rng), n(rng), n(rng))), Vector3f(s(rng), s(rng), s(rng)));
        const bool skewed = i % 2 == 1;
        if (skewed)
        {
            // Multiplied on the right, the shear acts before scale and rotation, so the box axes
            // stop being perpendicular and distances measured per axis no longer combine exactly.
            Matrix4x4f shear = Matrix4x4f::identity;
            shear.Get(0, 1) = 0.7f;
            shear.Get(2, 0) = -0.4f;
            m *= shear;
        }
        const Sphere sphere(Vector3f(d(rng), d(rng), d(rng)), s(rng));
        const double distance = DistanceToTransformedBox(box, m, sphere.m_Center);
        if (std::fabs(distance - sphere.m_Radius) < 1e-3)
            continue;
        // The type is passed outright instead of computed, so this path runs whatever scales were
        // drawn.
        const bool result = IntersectTransformedAABBSphere(box, m, kNonUniformScaleTransform, sphere);
        if (skewed)
        {
            // Conservative: never misses a sphere that touches the box.
            if (distance < sphere.m_Radius)
            {
                EXPECT_TRUE(result) << i;
            }
        }
        else
        {
            // Without shear the axes stay perpendicular and squared per-axis distances add up, so
            // an exact answer is demanded.
            EXPECT_EQ(distance < sphere.m_Radius, result) << i;
        }
    }

    // A sphere around the world-space centre counts before any axis is looked at,
    // even with a degenerate (zero) axis.
    Matrix4x4f flat;
    // The y axis collapses to length zero and cannot be normalised. The centre (0.2, 0.3, -0.4)
    // maps to (0.2, 0, -0.4), where the sphere sits.
    flat.SetScale(Vector3f(1, 0, 1));
    EXPECT_TRUE(IntersectTransformedAABBSphere(box, flat, kNonUniformScaleTransform, Sphere(flat.MultiplyPoint3(box.m_Center), 0.01f)));

    // Skewed and far away: rejected by the face-normal distances.
    Matrix4x4f shear = Matrix4x4f::identity;
    shear.Get(0, 1) = 1.0f;
    // This shear leaves y alone, so the top face stays at y = 1: a centre at 5 is 4 away from it,
    // one at 1.9 just 0.9, against radius 1.
    EXPECT_FALSE(IntersectTransformedAABBSphere(AABB(Vector3f::zero, Vector3f::one), shear, kNonUniformScaleTransform, Sphere(Vector3f(0, 5, 0), 1.0f)));
    EXPECT_TRUE(IntersectTransformedAABBSphere(AABB(Vector3f::zero, Vector3f::one), shear, kNonUniformScaleTransform, Sphere(Vector3f(0, 1.9f, 0), 1.0f)));
}

TEST(Intersection, BoxAgainstPlanesAndMasks)
{
    // Unit cube frustum: six inward planes.
    const Plane planes[6] = {
        MakePlane({1, 0, 0}, 1), MakePlane({-1, 0, 0}, 1), MakePlane({0, 1, 0}, 1),
        MakePlane({0, -1, 0}, 1), MakePlane({0, 0, 1}, 1), MakePlane({0, 0, -1}, 1),
    };
    const AABB inside(Vector3f(0, 0, 0), Vector3f(0.5f, 0.5f, 0.5f));
    const AABB belowY(Vector3f(0, -3, 0), Vector3f(0.5f, 0.5f, 0.5f));
    // The top of this box lies exactly at y = -1; the plane tests count contact as inside.
    const AABB touching(Vector3f(0, -1.5f, 0), Vector3f(0.5f, 0.5f, 0.5f));
    EXPECT_TRUE(IntersectAABBFrustumFull(inside, planes));
    EXPECT_FALSE(IntersectAABBFrustumFull(belowY, planes));
    EXPECT_TRUE(IntersectAABBFrustumFull(touching, planes));
    // The third argument is a plane count. Zero tests nothing and 2 stops after the x planes, so
    // the box passes although it lies below the cube.
    EXPECT_TRUE(IntersectAABBPlaneBounds(belowY, planes, 0));
    EXPECT_TRUE(IntersectAABBPlaneBounds(belowY, planes, 2));

    // Mask 0b100 tests plane 2 (y >= -1) only; mask 0 tests nothing.
    EXPECT_FALSE(IntersectAABBFrustum(belowY, planes, 0b100));
    // Bits 0, 1 and 3 pick both x planes and y <= 1, all of which this box meets; only the absent
    // bit 2 would reject it.
    EXPECT_TRUE(IntersectAABBFrustum(belowY, planes, 0b1011));
    EXPECT_TRUE(IntersectAABBFrustum(belowY, planes, 0));
    EXPECT_TRUE(IntersectAABBFrustum(AABB(Vector3f(0, 3, 0), Vector3f(0.5f, 0.5f, 0.5f)), planes, 0b100));
}

TEST(Intersection, OptimizedPlanesPadWithTheLastPlane)
{
    Plane planes[6];
    for (int i = 0; i < 6; ++i)
        planes[i] = MakePlane(Vector3f((float)i, 10.0f + i, 20.0f + i), 30.0f + i);
    Vector4f groups[8];
    // Four planes become four vectors: all x, all y, all z, all d. Six planes need two such
    // groups, so the 8 returned counts vectors, and the buffer must be sized for the plane count
    // rounded up to a multiple of four.
    EXPECT_EQ(8, PrepareOptimizedPlanes(planes, 6, groups));
    EXPECT_EQ(Vector4f(0, 1, 2, 3), groups[0]);
    EXPECT_EQ(Vector4f(30, 31, 32, 33), groups[3]);
    // Repeating a plane fills the spare lanes without changing a result, since testing it twice
    // rejects nothing new.
    EXPECT_EQ(Vector4f(4, 5, 5, 5), groups[4]);
    EXPECT_EQ(Vector4f(14, 15, 15, 15), groups[5]);
    EXPECT_EQ(Vector4f(24, 25, 25, 25), groups[6]);
    EXPECT_EQ(Vector4f(34, 35, 35, 35), groups[7]);
    EXPECT_EQ(4, PrepareOptimizedPlanes(planes, 4, groups, 123));
    EXPECT_EQ(4, PrepareOptimizedPlanes(planes, 1, groups));
    EXPECT_EQ(Vector4f(30, 30, 30, 30), groups[3]);
}

TEST(Intersection, OptimizedTestsMatchPlainTests)
{
    const Plane planes[6] = {
        MakePlane(Normalize(Vector3f(1, 0.2f, 0)), 1), MakePlane({-1, 0, 0}, 1), MakePlane({0, 1, 0}, 1),
        MakePlane({0, -1, 0}, 2), MakePlane(Normalize(Vector3f(0, 0.3f, 1)), 1), MakePlane({0, 0, -1}, 1),
    };
    Vector4f groups[8];
    const int count = PrepareOptimizedPlanes(planes, 6, groups);
    std::mt19937 rng(71);
    std::uniform_real_distribution<float> d(-3, 3), e(0.05f, 1);
    for (int i = 0; i < 300; ++i)
    {
        const AABB box(Vector3f(d(rng), d(rng), d(rng)), Vector3f(e(rng), e(rng), e(rng)));
        // The plain test takes the number of planes, 6, the grouped one the number of vectors, 8.
        EXPECT_EQ(IntersectAABBPlaneBounds(box, planes, 6), IntersectAABBPlaneBoundsOptimized(box, groups, count));
        const Vector4f sphere(d(rng), d(rng), d(rng), e(rng));
        // A sphere is out once its centre lies more than its radius, held in w, behind some plane.
        bool expected = true;
        for (const Plane& p : planes)
            expected &= !(p.GetDistanceToPoint(Vector3f(sphere.x, sphere.y, sphere.z)) < -sphere.w);
        EXPECT_EQ(expected, IntersectSpherePlaneBoundsOptimized(sphere, groups, count));
    }
    // At x = 99 plane 1 would reject both shapes; they pass because a count of zero or less tests
    // no group.
    EXPECT_TRUE(IntersectAABBPlaneBoundsOptimized(AABB(Vector3f(99, 0, 0), Vector3f::one), groups, 0));
    EXPECT_TRUE(IntersectSpherePlaneBoundsOptimized(Vector4f(99, 0, 0, 1), groups, -4));
}

TEST(Intersection, RayPlaneAndFrustumDistances)
{
    const Ray ray(Vector3f(0, 0, 0), Vector3f(0, 0, 1));
    float t = -7.0f;
    // Facing the ray (normal against the direction): hit at 5.
    EXPECT_TRUE(IntersectRayPlaneOriented(ray, MakePlane({0, 0, -1}, 5), &t));
    EXPECT_FLOAT_EQ(5.0f, t);
    // Same plane with the normal along the ray: crossed, but rejected.
    t = -7.0f;
    EXPECT_FALSE(IntersectRayPlaneOriented(ray, MakePlane({0, 0, 1}, -5), &t));
    EXPECT_EQ(-7.0f, t);
    // Parallel.
    EXPECT_FALSE(IntersectRayPlaneOriented(ray, MakePlane({1, 0, 0}, 1), &t));
    // Behind the origin: t is written but negative.
    EXPECT_FALSE(IntersectRayPlaneOriented(ray, MakePlane({0, 0, -1}, -2), &t));
    // The return value decides, not t: this miss overwrites t, while the back-facing plane above
    // left it alone.
    EXPECT_FLOAT_EQ(-2.0f, t);

    // Along the ray these lie at 8, at a plane facing the wrong way that is ignored, and at 3
    // twice. The nearest wins, and a later tie does not replace it.
    const Plane planes[4] = {MakePlane({0, 0, -1}, 8), MakePlane({0, 0, 1}, 1), MakePlane({0, 0, -1}, 3), MakePlane({0, 0, -1}, 3)};
    int index = 99;
    EXPECT_FLOAT_EQ(3.0f, RayDistanceToFrustumOriented(ray, planes, 4, index));
    EXPECT_EQ(2, index); // first of the tied planes
    // A miss is signalled by distance -1 together with index -1, so check before using the index
    // on the array.
    EXPECT_EQ(-1.0f, RayDistanceToFrustumOriented(ray, planes + 1, 1, index));
    EXPECT_EQ(-1, index);
    EXPECT_EQ(-1.0f, RayDistanceToFrustumOriented(ray, planes, 0, index));

    const Plane box[2] = {MakePlane({1, 0, 0}, 1), MakePlane({0, 1, 0}, 1)};
    // Zero means inside all planes; the 123 in w has no influence.
    EXPECT_EQ(0.0f, PointDistanceToFrustum(Vector4f(0, 0, 0, 123), box, 2));
    EXPECT_FLOAT_EQ(2.0f, PointDistanceToFrustum(Vector4f(-3, 0, 0, 0), box, 2));
    EXPECT_FLOAT_EQ(1.0f, PointDistanceToFrustum(Vector4f(-3, -2, 0, 0), box, 2)); // the nearer of two
    EXPECT_EQ(0.0f, PointDistanceToFrustum(Vector4f(-3, -2, 0, 0), box, 0));
}

TEST(Intersection, SegmentPlane)
{
    const Plane p = MakePlane({0, 1, 0}, -1);
    Vector3f hit(9, 9, 9);
    EXPECT_TRUE(IntersectSegmentPlane(Vector3f(0, 0, 0), Vector3f(2, 4, 0), p, &hit));
    // y rises by 4 over the segment and the plane is y = 1, so t = 0.25 and x = 0.5.
    EXPECT_EQ(Vector3f(0.5f, 1, 0), hit);
    EXPECT_FALSE(IntersectSegmentPlane(Vector3f(0, 0, 0), Vector3f(2, 0.5f, 0), p, &hit)); // t > 1
    EXPECT_FALSE(IntersectSegmentPlane(Vector3f(0, 2, 0), Vector3f(0, 4, 0), p, &hit));    // t < 0
    EXPECT_FALSE(IntersectSegmentPlane(Vector3f(0, 0, 0), Vector3f(5, 0, 0), p, &hit));    // parallel
    EXPECT_TRUE(IntersectSegmentPlane(Vector3f(0, 3, 0), Vector3f(0, 1, 0), p, &hit));     // t = 1 counts
}

TEST(Intersection, RayTriangle)
{
    const Vector3f a(0, 0, 5), b(1, 0, 5), c(0, 1, 5);
    float t = -1.0f;
    EXPECT_TRUE(IntersectRayTriangle(Ray(Vector3f(0.25f, 0.25f, 0), Vector3f(0, 0, 1)), a, b, c, &t));
    EXPECT_FLOAT_EQ(5.0f, t);
    // Exactly at vertex A (u = v = 0), and from behind (two-sided).
    EXPECT_TRUE(IntersectRayTriangle(Ray(Vector3f(0, 0, 0), Vector3f(0, 0, 1)), a, b, c));
    EXPECT_TRUE(IntersectRayTriangle(Ray(Vector3f(0.25f, 0.25f, 10), Vector3f(0, 0, -1)), a, b, c));
    // Parallel, outside, behind the origin: misses, t untouched.
    t = -1.0f;
    EXPECT_FALSE(IntersectRayTriangle(Ray(Vector3f(0, 0, 0), Vector3f(1, 0, 0)), a, b, c, &t));
    // Here u + v = 1.6, beyond the edge from b to c; the next ray starts one unit past the
    // triangle, at t = -1.
    EXPECT_FALSE(IntersectRayTriangle(Ray(Vector3f(0.8f, 0.8f, 0), Vector3f(0, 0, 1)), a, b, c, &t));
    EXPECT_FALSE(IntersectRayTriangle(Ray(Vector3f(0.25f, 0.25f, 6), Vector3f(0, 0, 1)), a, b, c, &t));
    EXPECT_EQ(-1.0f, t);
}
