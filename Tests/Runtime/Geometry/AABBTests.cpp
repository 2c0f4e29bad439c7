/*
 * Checks the box types against values worked out by hand: vertex order, point distance, transforms
 * and containment. The tests share no state. Small round numbers allow exact comparison, while
 * results that pass through a rotation go to ExpectNearVec with a tolerance.
 */
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
void ExpectNearVec(const Vector3f& e, const Vector3f& a, float tol)
{
    EXPECT_NEAR(e.x, a.x, tol);
    EXPECT_NEAR(e.y, a.y, tol);
    EXPECT_NEAR(e.z, a.z, tol);
}
} // namespace

TEST(AABB, VerticesInXYZOrderMinusFirst)
{
    // Centre and half-size, so the box spans (0.5, 1, 1) to (1.5, 3, 5). Bit 0 of a vertex index
    // picks max x, bit 1 max y and bit 2 max z: index 3 is 0b011, hence (1.5, 3, 1).
    const AABB box(Vector3f(1, 2, 3), Vector3f(0.5f, 1, 2));
    Vector3f v[8];
    box.CalculateVertices(v);
    EXPECT_EQ(Vector3f(0.5f, 1, 1), v[0]);
    EXPECT_EQ(Vector3f(1.5f, 1, 1), v[1]);
    EXPECT_EQ(Vector3f(0.5f, 3, 1), v[2]);
    EXPECT_EQ(Vector3f(1.5f, 3, 1), v[3]);
    EXPECT_EQ(Vector3f(0.5f, 1, 5), v[4]);
    EXPECT_EQ(Vector3f(1.5f, 3, 5), v[7]);
    EXPECT_EQ(Vector3f(0, 0, 0), AABB::zero.m_Extent);
}

TEST(AABB, SqrDistanceIsZeroInsideAndPerAxisOutside)
{
    const AABB box(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    EXPECT_EQ(0.0f, CalculateSqrDistance(Vector3f(0.5f, -1, 1), box));
    EXPECT_EQ(4.0f, CalculateSqrDistance(Vector3f(3, 0, 0), box));
    // The excess per axis is 2, 1 and 3; the squares are summed, with no root taken.
    EXPECT_EQ(4.0f + 1.0f + 9.0f, CalculateSqrDistance(Vector3f(-3, 2, 4), box));
}

TEST(AABB, TransformFastAndSlowAgreeForAffine)
{
    Matrix4x4f m;
    m.SetTRS(Vector3f(3, -1, 2), Normalize(Quaternionf(0.2f, 0.5f, -0.1f, 0.8f)), Vector3f(2, 0.5f, 3));
    const AABB box(Vector3f(1, 2, -1), Vector3f(0.5f, 1, 2));
    AABB fast, slow;
    TransformAABB(box, m, fast);
    TransformAABBSlow(box, m, slow);
    ExpectNearVec(fast.m_Center, slow.m_Center, 1e-5f);
    ExpectNearVec(fast.m_Extent, slow.m_Extent, 1e-5f);
    ExpectNearVec(m.MultiplyPoint3(box.m_Center), fast.m_Center, 1e-6f);

    MinMaxAABB mm;
    // The min/max overload must agree with the centre/extent one, so a caller may hold either
    // form.
    TransformAABBSlow(MinMaxAABB(box), m, mm);
    ExpectNearVec(slow.GetMin(), mm.m_Min, 1e-5f);
    ExpectNearVec(slow.GetMax(), mm.m_Max, 1e-5f);
}

TEST(AABB, ContainmentCountsBoundaries)
{
    const MinMaxAABB outer(Vector3f(0, 0, 0), Vector3f(2, 2, 2));
    EXPECT_TRUE(IsContainedInAABB(MinMaxAABB(Vector3f(0, 0, 0), Vector3f(2, 2, 2)), outer));
    EXPECT_TRUE(IsContainedInAABB(MinMaxAABB(Vector3f(0.5f, 0, 1), Vector3f(1, 2, 1.5f)), outer));
    EXPECT_FALSE(IsContainedInAABB(MinMaxAABB(Vector3f(0.5f, 0, 1), Vector3f(1, 2.01f, 1.5f)), outer));
    EXPECT_FALSE(IsContainedInAABB(MinMaxAABB(Vector3f(-0.01f, 0, 1), Vector3f(1, 1, 1)), outer));

    // A default box is inverted, so the first point encapsulated sets both limits.
    const MinMaxAABB empty;
    EXPECT_FALSE(empty.IsValid());
    EXPECT_TRUE(std::isinf(empty.m_Min.x) && empty.m_Min.x > 0);
}
