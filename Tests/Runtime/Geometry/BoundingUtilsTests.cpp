/*
 * Exercises frustum corners, projected hull bounds, polygon clipping, the focused light hull,
 * bounding spheres and spot light bounds. Corner order ties much of it together: GetFrustumPoints
 * yields the order of kCubeCorners, and the slicing, sphere and light hull tests index into that
 * same order. The hull bounds tests pass a flat vertex array plus one vertex count per polygon,
 * which BoxPolygons can build from a box. Expected values come from hand arithmetic, from GLM or
 * from a second call.
 */
#include "Runtime/Geometry/BoundingUtils.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Math/Quaternion.h"

#include <gtest/gtest.h>

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <cmath>
#include <limits>

namespace
{
void ExpectNearVec(const Vector3f& e, const Vector3f& a, float tol)
{
    EXPECT_NEAR(e.x, a.x, tol);
    EXPECT_NEAR(e.y, a.y, tol);
    EXPECT_NEAR(e.z, a.z, tol);
}

// GLM indexes column first, g[c][r], while Get takes the row first, so the indices swap but the
// matrix is not transposed.
Matrix4x4f FromGlm(const glm::mat4& g)
{
    Matrix4x4f m;
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            m.Get(r, c) = g[c][r];
    return m;
}

// The six faces of a box as quads (outward order does not matter here).
void BoxPolygons(const Vector3f& mn, const Vector3f& mx, Vector3f out[24], uint8_t counts[6])
{
    const AABB box((mn + mx) * 0.5f, (mx - mn) * 0.5f);
    Vector3f v[8];
    box.CalculateVertices(v);
    // Each row walks round the rim of one face. In CalculateVertices order, 2 is (min x, max y)
    // and 3 is (max x, max y), hence 0, 1, 3, 2; a plain 0, 1, 2, 3 would cross over itself.
    static const int kFaces[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
    for (int f = 0; f < 6; ++f)
    {
        counts[f] = 4;
        for (int i = 0; i < 4; ++i)
            out[f * 4 + i] = v[kFaces[f][i]];
    }
}

// Runs round the z = -1 square, then the z = 1 square, so corners i and i + 4 differ in z alone.
// CalculateVertices swaps 2 with 3 and 6 with 7, so the two orders are not interchangeable.
const Vector3f kCubeCorners[8] = {
    {-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1}, {-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1},
};
} // namespace

TEST(BoundingUtils, FrustumPointsOfIdentityAreTheCubeInOrder)
{
    Vector3f points[8];
    GetFrustumPoints(Matrix4x4f::identity, points);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(kCubeCorners[i], points[i]) << i;

    Matrix4x4f degenerate = Matrix4x4f::identity;
    // Zero here gives the transformed corners w = 0, which cannot be divided by; the expected
    // answer is the zero vector, not infinity.
    degenerate.Get(3, 3) = 0.0f;
    GetFrustumPoints(degenerate, points);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(Vector3f::zero, points[i]);
}

TEST(BoundingUtils, FrustumPointsFromClipToWorld)
{
    // Camera at (1, 2, 3) looking down -z, 90 degree vertical view, aspect 2.
    Matrix4x4f proj, view, viewProj, clipToWorld;
    proj.SetPerspective(90.0f, 2.0f, 1.0f, 10.0f);
    // The view shifts the world by the negated camera position; looking down -z needs no rotation.
    view.SetTranslate(Vector3f(-1, -2, -3));
    viewProj = proj;
    viewProj *= view;
    ASSERT_TRUE(InvertMatrix4x4_Full(viewProj, clipToWorld));
    Vector3f points[8];
    GetFrustumPoints(clipToWorld, points);
    // At 90 degrees the half-height equals the distance, and aspect 2 doubles the half-width: 2 by
    // 1 at distance 1, 20 by 10 at distance 10. Corner 5 is right, bottom, far, so (21, -8, -7).
    ExpectNearVec(Vector3f(1 - 2, 2 - 1, 3 - 1), points[0], 1e-4f);
    ExpectNearVec(Vector3f(1 + 2, 2 + 1, 3 - 1), points[2], 1e-4f);
    ExpectNearVec(Vector3f(1 + 20, 2 - 10, 3 - 10), points[5], 2e-3f);
    ExpectNearVec(Vector3f(1 - 20, 2 + 10, 3 - 10), points[7], 2e-3f);

    Vector3f slice[8];
    // Fractions run along the edge from corner i (0) to corner i + 4 (1). The midpoint starts this
    // slice and ends the 0 to 0.5 slice below, so slice[1] must equal the later points[5]. Working
    // in place requires reading both ends of an edge before writing either.
    GetFrustumPortion(points, 0.5f, 1.0f, slice);
    ExpectNearVec((points[1] + points[5]) * 0.5f, slice[1], 1e-4f);
    ExpectNearVec(points[6], slice[6], 1e-5f);
    // Output may be the input array.
    GetFrustumPortion(points, 0.0f, 0.5f, points);
    ExpectNearVec(slice[1], points[5], 1e-4f);
}

TEST(BoundingUtils, HullBoundsOfBoxInFrontMatchesProjectedCorners)
{
    const glm::mat4 g = glm::perspective(glm::radians(60.0f), 1.5f, 0.5f, 50.0f);
    const Matrix4x4f proj = FromGlm(g);
    const Vector3f mn(-1, -0.5f, -8), mx(0.5f, 1, -4);
    Vector3f verts[24];
    uint8_t counts[6];
    BoxPolygons(mn, mx, verts, counts);
    MinMaxAABB bounds;
    CalcHullBounds(verts, counts, 6, proj, bounds);

    // The box lies wholly inside the view, so nothing is clipped and dividing each corner by w is
    // a complete reference.
    MinMaxAABB expected;
    for (const Vector3f& v : verts)
    {
        const glm::vec4 c = g * glm::vec4(v.x, v.y, v.z, 1.0f);
        expected.Encapsulate(Vector3f(c.x / c.w, c.y / c.w, c.z / c.w));
    }
    ExpectNearVec(expected.m_Min, bounds.m_Min, 1e-5f);
    ExpectNearVec(expected.m_Max, bounds.m_Max, 1e-5f);
}

TEST(BoundingUtils, HullBoundsClipsNearPlaneAndBehind)
{
    Matrix4x4f proj;
    proj.SetPerspective(60.0f, 1.0f, 1.0f, 100.0f);
    Vector3f verts[24];
    uint8_t counts[6];

    // Entirely behind the camera: nothing survives, min stays above max.
    BoxPolygons(Vector3f(-1, -1, 2), Vector3f(1, 1, 4), verts, counts);
    MinMaxAABB behind;
    CalcHullBounds(verts, counts, 6, proj, behind);
    EXPECT_EQ(std::numeric_limits<float>::infinity(), behind.m_Min.x);
    EXPECT_EQ(-std::numeric_limits<float>::infinity(), behind.m_Max.z);

    // Through the near plane and wider than the view: clamped, near depth -1.
    BoxPolygons(Vector3f(-50, -0.1f, -20), Vector3f(50, 0.1f, 5), verts, counts);
    MinMaxAABB straddling;
    CalcHullBounds(verts, counts, 6, proj, straddling);
    // At z = -20 the view's half-width is about 11.5, well under 50, so x reaches both limits and
    // is compared exactly. The largest y occurs at the near plane: 0.1 / 0.577, about 0.17.
    EXPECT_EQ(-1.0f, straddling.m_Min.x);
    EXPECT_EQ(1.0f, straddling.m_Max.x);
    EXPECT_NEAR(-1.0f, straddling.m_Min.z, 1e-5f);
    EXPECT_LT(straddling.m_Max.y, 1.0f);
    EXPECT_GT(straddling.m_Max.y, 0.0f);

    // The bounds passed in are extended, not reset.
    BoxPolygons(Vector3f(-0.1f, -0.1f, -10), Vector3f(0.1f, 0.1f, -9), verts, counts);
    // These limits all lie below the new box, which straddles the view axis, so min has to stay
    // and max has to grow.
    MinMaxAABB extended(Vector3f(-0.9f, -0.9f, -0.9f), Vector3f(-0.8f, -0.8f, -0.8f));
    CalcHullBounds(verts, counts, 6, proj, extended);
    EXPECT_EQ(-0.9f, extended.m_Min.x);
    EXPECT_GT(extended.m_Max.x, 0.0f);
}

TEST(BoundingUtils, HullBoundsUsesAtMostEightPolygons)
{
    Vector3f verts[27];
    uint8_t counts[9];
    for (int p = 0; p < 9; ++p)
    {
        // At z = -10 the view reaches about 5.8 to each side, so x = -30 would pull the minimum to
        // -1 if it counted.
        const float x = p < 8 ? 0.0f : -30.0f; // only the ninth lies far left
        counts[p] = 3;
        verts[p * 3 + 0] = Vector3f(x, 0, -10);
        verts[p * 3 + 1] = Vector3f(x + 0.1f, 0, -10);
        verts[p * 3 + 2] = Vector3f(x, 0.1f, -10);
    }
    Matrix4x4f proj;
    proj.SetPerspective(60.0f, 1.0f, 1.0f, 100.0f);
    MinMaxAABB bounds;
    CalcHullBounds(verts, counts, 9, proj, bounds);
    EXPECT_NEAR(0.0f, bounds.m_Min.x, 1e-6f);
    MinMaxAABB all;
    // The ninth polygon alone, read from vertex 24 and count 8, does reach -1. That shows the
    // result above comes from the limit and not from clipping.
    CalcHullBounds(verts + 24, counts + 8, 1, proj, all);
    EXPECT_EQ(-1.0f, all.m_Min.x);
}

TEST(BoundingUtils, HullBoundsUsesAtMostSixtyFourVertices)
{
    // Seven polygons of ten vertices: vertices 64 and later are dropped.
    Vector3f verts[70];
    uint8_t counts[7];
    for (int p = 0; p < 7; ++p)
        counts[p] = 10;
    for (int i = 0; i < 70; ++i)
        verts[i] = Vector3f(0.01f * (i % 3), 0.01f * (i % 5), -10.0f);
    // Polygon 6 owns vertices 60 to 69 and is cut short, so 65 must have no effect. Vertex 63 is
    // the last that counts; the same point copied there moves the minimum to -1.
    verts[65] = Vector3f(-30.0f, 0.0f, -10.0f);
    Matrix4x4f proj;
    proj.SetPerspective(60.0f, 1.0f, 1.0f, 100.0f);
    MinMaxAABB bounds;
    CalcHullBounds(verts, counts, 7, proj, bounds);
    EXPECT_NEAR(0.0f, bounds.m_Min.x, 1e-6f);
    verts[63] = verts[65];
    MinMaxAABB withLast;
    CalcHullBounds(verts, counts, 7, proj, withLast);
    EXPECT_EQ(-1.0f, withLast.m_Min.x);
}

TEST(BoundingUtils, ClipPolysByPlaneOrderAndCaps)
{
    const Vector3f square[4] = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}};
    const Plane keepRight(Vector3f(1, 0, 0), -1); // x >= 1
    Vector3f out[8], cap[8];
    // outCount is pure output and its old value is ignored, while capCount is read as well: it
    // says where to append.
    uint8_t outCount = 99, capCount = 1;
    cap[0] = Vector3f(7, 7, 7);
    ASSERT_TRUE(ClipPolysByPlane(4, square, keepRight, outCount, out, capCount, cap));
    ASSERT_EQ(4, outCount);
    // The order fits a walk over edges 0-1, 1-2, 2-3, 3-0 in which an edge adds its crossing
    // point, then its end point if that is inside. The same walk explains why an unclipped polygon
    // starts at its second vertex.
    EXPECT_EQ(Vector3f(1, 0, 0), out[0]);
    EXPECT_EQ(Vector3f(2, 0, 0), out[1]);
    EXPECT_EQ(Vector3f(2, 2, 0), out[2]);
    EXPECT_EQ(Vector3f(1, 2, 0), out[3]);
    ASSERT_EQ(3, capCount); // appended after what was there
    EXPECT_EQ(Vector3f(7, 7, 7), cap[0]);
    EXPECT_EQ(Vector3f(1, 0, 0), cap[1]);
    EXPECT_EQ(Vector3f(1, 2, 0), cap[2]);

    // All inside: the polygon comes back starting at its second vertex.
    capCount = 0;
    ASSERT_TRUE(ClipPolysByPlane(4, square, Plane(Vector3f(1, 0, 0), 5), outCount, out, capCount, cap));
    EXPECT_EQ(4, outCount);
    EXPECT_EQ(square[1], out[0]);
    EXPECT_EQ(square[0], out[3]);
    EXPECT_EQ(0, capCount);

    EXPECT_FALSE(ClipPolysByPlane(4, square, Plane(Vector3f(1, 0, 0), -5), outCount, out, capCount, cap));
    EXPECT_EQ(0, outCount);
    outCount = 5;
    // These two points straddle the plane, so the call fails for having too few vertices, and
    // outCount must still be reset.
    EXPECT_FALSE(ClipPolysByPlane(2, square, keepRight, outCount, out, capCount, cap));
    EXPECT_EQ(0, outCount);
}

TEST(BoundingUtils, FocusedLightHullInsideSceneKeepsFacesWithExitPoints)
{
    const MinMaxAABB scene(Vector3f(-10, -10, -10), Vector3f(10, 10, 10));
    dynamic_array<Vector3f> out(kMemTempAlloc);
    CalculateFocusedLightHull(kCubeCorners, Vector3f(0, -1, 0), scene, out);
    // Six faces of four vertices, each vertex followed by its exit point: 6 * 4 * 2. An assert
    // stops the test before the indexing below could run past a shorter array.
    ASSERT_EQ(48u, out.size());
    // Six unclipping passes turn each quad by six places: face (0, 1, 2, 3) starts at 2.
    EXPECT_EQ(kCubeCorners[2], out[0]);
    EXPECT_EQ(Vector3f(1, 10, -1), out[1]); // straight up to the top of the scene
    EXPECT_EQ(kCubeCorners[3], out[2]);
    EXPECT_EQ(kCubeCorners[0], out[4]);
    for (size_t i = 0; i < out.size(); i += 2)
    {
        // Even slots hold hull points, odd slots the point reached by going against the light
        // direction. With light straight down, x stays the same and y ends at the scene top.
        EXPECT_EQ(10.0f, out[i + 1].y);
        EXPECT_EQ(out[i].x, out[i + 1].x);
    }
}

TEST(BoundingUtils, FocusedLightHullClipsAndAddsCap)
{
    // Only y >= 0 of the cube is in the scene.
    const MinMaxAABB scene(Vector3f(-10, 0, -10), Vector3f(10, 10, 10));
    dynamic_array<Vector3f> out(kMemTempAlloc);
    CalculateFocusedLightHull(kCubeCorners, Normalize(Vector3f(0.3f, -1, 0.2f)), scene, out);
    // Five faces of four vertices and the cap of eight crossing points, each with its exit point.
    ASSERT_EQ(2u * (5 * 4 + 8), out.size());
    // The bottom face is dropped whole, and the four side faces are cut at y = 0 with two crossing
    // points each, which also form the cap.
    int onCap = 0;
    for (size_t i = 0; i < out.size(); i += 2)
    {
        EXPECT_GE(out[i].y, 0.0f);
        onCap += out[i].y == 0.0f;
        // The way back toward the light climbs, so the scene's bottom is not among the accepted
        // exits.
        EXPECT_TRUE(std::fabs(out[i + 1].x) == 10.0f || out[i + 1].y == 10.0f || std::fabs(out[i + 1].z) == 10.0f);
    }
    EXPECT_EQ(4 * 2 + 8, onCap); // two per clipped side face, plus the cap

    // Entirely outside the scene: output unchanged.
    dynamic_array<Vector3f> untouched(kMemTempAlloc);
    untouched.push_back(Vector3f(5, 5, 5));
    CalculateFocusedLightHull(kCubeCorners, Vector3f(0, -1, 0), MinMaxAABB(Vector3f(3, 3, 3), Vector3f(4, 4, 4)), untouched);
    ASSERT_EQ(1u, untouched.size());
    EXPECT_EQ(Vector3f(5, 5, 5), untouched[0]);
}

TEST(BoundingUtils, BoundingSpheres)
{
    // Four points on a known sphere.
    const Vector3f c(1, 2, 3);
    // The last offset also has length 2 (1.2, 1.6, 2 is a right triangle). The four points must
    // not share a plane, or the sphere would not be unique.
    const Vector3f onSphere[4] = {c + Vector3f(2, 0, 0), c + Vector3f(0, 2, 0), c + Vector3f(0, 0, -2), c + Vector3f(-1.2f, -1.6f, 0)};
    Vector3f center;
    float radius;
    CalculateSphereFrom4Points(onSphere, center, radius);
    ExpectNearVec(c, center, 1e-4f);
    EXPECT_NEAR(2.0f, radius, 1e-4f);
    const Vector3f coplanar[4] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
    CalculateSphereFrom4Points(coplanar, center, radius);
    // There is no error result; a caller has to check for a non-finite centre or radius.
    EXPECT_FALSE(std::isfinite(center.x) && std::isfinite(radius));

    // Wide perspective frustum: the far diagonal's sphere holds the near corners.
    Matrix4x4f proj, inv;
    proj.SetPerspective(120.0f, 1.0f, 0.3f, 20.0f);
    ASSERT_TRUE(InvertMatrix4x4_Full(proj, inv));
    Vector3f points[8];
    GetFrustumPoints(inv, points);
    CalculateBoundingSphereFromFrustumPoints(points, center, radius);
    // The far rectangle's half-diagonal is about 49, while the near corners are less than 20 from
    // its centre.
    ExpectNearVec((points[5] + points[7]) * 0.5f, center, 1e-4f);
    EXPECT_NEAR(Magnitude(points[5] - points[7]) * 0.5f, radius, 1e-4f);

    // A long box: neither diagonal sphere holds the other end; all four points lie on the sphere.
    Vector3f box[8];
    // Each end has a half-diagonal of about 1.4, but the ends lie 20 apart. Corners 0, 3, 5 and 7
    // are not coplanar, so they fix one sphere, of radius sqrt(102), about 10.1.
    for (int i = 0; i < 8; ++i)
        box[i] = Vector3f(kCubeCorners[i].x, kCubeCorners[i].y, kCubeCorners[i].z * 10);
    CalculateBoundingSphereFromFrustumPoints(box, center, radius);
    for (int i : {0, 3, 5, 7})
        EXPECT_NEAR(radius, Magnitude(box[i] - center), 1e-3f) << i;
}

TEST(BoundingUtils, SpotLightBounds)
{
    Matrix4x4f m;
    m.SetTR(Vector3f(1, 2, 3), Quaternionf(0, 0.70710678f, 0, 0.70710678f)); // z turned to +x
    SpotLightBounds b;
    CalculateSpotLightBounds(10.0f, 2.0f, m, b);
    ExpectNearVec(Vector3f(1, 2, 3), b.points[0], 1e-6f);
    // Range 10 with second argument 2 gives a base half-width of 5. The turn takes z to +x and x
    // to -z, so local (-5, -5, 10) becomes (10, -5, 5), and the translation makes it (11, -3, 8).
    ExpectNearVec(m.MultiplyPoint3(Vector3f(-5, -5, 10)), b.points[1], 1e-6f);
    ExpectNearVec(Vector3f(11, 2 - 5, 3 + 5), b.points[1], 1e-4f);
    ExpectNearVec(m.MultiplyPoint3(Vector3f(5, 5, 10)), b.points[3], 1e-6f);
    ExpectNearVec(m.MultiplyPoint3(Vector3f(-5, 5, 10)), b.points[4], 1e-6f);
}
