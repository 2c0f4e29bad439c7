/*
 * Tests the two-bone solver, the length adjustment and the hint adjustment on a small limb. The
 * fixture keeps a local pose, which the functions under test change, and a global pose computed
 * from it, from which positions are read. After a change to the local pose, Recompute has to run
 * before the next position is read or the next function is called. Solve does so itself after the
 * solver; the other tests call it where they need it.
 */
#include "Runtime/jorvel/skeleton/SkeletonDoF.h"
#include "Tests/Runtime/jorvel/SkeletonTestSupport.h"

#include <gtest/gtest.h>

using namespace jorvel::skeleton;
using namespace jorvel_test;
using math::float4;
using math::trsX;

namespace
{
// root 0 -> top 1 -> middle 2 -> end 3: upper and lower bones of length 1
// along x, the middle bent 60 degrees about z.
class Limb : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Skeleton = MakeSkeleton({-1, 0, 1, 2});
        m_Local = CreateSkeletonPose<trsX>(m_Skeleton, TestAllocator());
        m_Global = CreateSkeletonPose<trsX>(m_Skeleton, TestAllocator());
        // The root is lifted and the top joint tilted, so a solver that took the goal relative to
        // the origin or ignored the parent's rotation would miss.
        m_Local->m_X[0].t = float4(0.0f, 2.0f, 0.0f, 0.0f);
        m_Local->m_X[1].q = Unit(0.1f, 0.0f, 0.05f, 1.0f);
        m_Local->m_X[2].t = float4(1.0f, 0.0f, 0.0f, 0.0f);
        m_Local->m_X[2].q = math::quatAxisAngle(float4(0.0f, 0.0f, 1.0f, 0.0f), 1.0471976f);
        m_Local->m_X[3].t = float4(1.0f, 0.0f, 0.0f, 0.0f);
        // With the 60 degree bend, top and end are 2 * cos(30), about 1.73, apart, so the limb can
        // both fold and extend.
        SkeletonPoseComputeGlobal(m_Skeleton, m_Local, m_Global);
    }
    void TearDown() override
    {
        // The poses are released before the skeleton they were created from, all through the
        // allocator that made them.
        DestroySkeletonPose(m_Local, TestAllocator());
        DestroySkeletonPose(m_Global, TestAllocator());
        DestroySkeleton(m_Skeleton, TestAllocator());
    }
    float4 Position(int node) const { return m_Global->m_X[node].t; }
    void Recompute() { SkeletonPoseComputeGlobal(m_Skeleton, m_Local, m_Global); }
    void Solve(const float4& goal, float weight)
    {
        Skeleton2BoneIK(m_Skeleton, 1, 2, 3, goal, weight, m_Local, m_Global);
        Recompute();
    }

    Skeleton* m_Skeleton = nullptr;
    SkeletonPose* m_Local = nullptr;
    SkeletonPose* m_Global = nullptr;
};
} // namespace

TEST_F(Limb, ReachableGoalIsReachedWithFullWeight)
{
    // The goal lies sqrt(0.09 + 1.44 + 0.36), about 1.37, from the top joint, within the reach of
    // 2.
    const float4 goal = Position(1) + float4(0.3f, -1.2f, 0.6f, 0.0f);
    Solve(goal, 1.0f);
    EXPECT_NEAR(math::length3(Position(3) - goal), 0.0f, 1e-4f);
    // The solver may only rotate; the upper bone must keep its length of 1.
    EXPECT_NEAR(math::length3(Position(2) - Position(1)), 1.0f, 1e-5f);
}

TEST_F(Limb, FarGoalStraightensTheLimbTowardsIt)
{
    const float4 top = Position(1);
    // The goal is about 3.74 away, beyond the reach of 2, so the end stops at 2 on the line to it
    // and the middle must lie on that line too.
    const float4 goal = top + float4(-2.0f, 3.0f, 1.0f, 0.0f);
    Solve(goal, 1.0f);
    float4 direction = math::normalize3(goal - top);
    EXPECT_NEAR(math::length3(Position(3) - top), 2.0f, 1e-4f);
    EXPECT_NEAR(math::dot3(math::normalize3(Position(3) - top), direction), 1.0f, 1e-5f);
    EXPECT_NEAR(math::dot3(math::normalize3(Position(2) - top), direction), 1.0f, 1e-4f);
}

TEST_F(Limb, ZeroWeightKeepsBothRotations)
{
    const float4 top = m_Local->m_X[1].q, middle = m_Local->m_X[2].q;
    Solve(Position(1) + float4(0.5f, 0.5f, 0.5f, 0.0f), 0.0f);
    EXPECT_NEAR(std::fabs(math::dot(m_Local->m_X[1].q, top)), 1.0f, 1e-6f);
    EXPECT_NEAR(std::fabs(math::dot(m_Local->m_X[2].q, middle)), 1.0f, 1e-6f);
}

TEST_F(Limb, StretchGrowsByTheSquaredShareOfTheMissingLength)
{
    const float m = 0.2f;
    // The bent limb's length along its bones is 2.
    struct Case
    {
        // The expected factors fit 1 + m * s * s, where s rises from 0 at distance 2 * (1 - m) to
        // 1 at 2 * (1 + m) and stays within that range. For m = 0.2 the distances 2.4, 2, 1.6, 1
        // and 9 give 1.2, 1.05, 1, 1 and 1.2.
        float distance;
        float factor;
    } cases[] = {{2.0f * (1.0f + m), 1.0f + m}, {2.0f, 1.0f + m / 4.0f}, {2.0f * (1.0f - m), 1.0f}, {1.0f, 1.0f}, {9.0f, 1.0f + m}};
    for (const Case& c : cases)
    {
        // The stretch is written into the local translations, so each case needs a new limb whose
        // bones are 1 long again.
        SetUp();
        const float4 goal = Position(1) + float4(0.0f, c.distance, 0.0f, 0.0f);
        Skeleton2BoneAdjustLength(m_Skeleton, 1, 2, 3, goal, m, m_Local, m_Global);
        EXPECT_NEAR(m_Local->m_X[2].t.x, c.factor, 1e-6f) << c.distance;
        EXPECT_NEAR(m_Local->m_X[3].t.x, c.factor, 1e-6f) << c.distance;
        TearDown();
    }
    // The framework calls TearDown once more after the body, and it needs live objects to destroy.
    SetUp();
}

TEST_F(Limb, HintOnTheTopToEndAxisChangesNothing)
{
    const float4 before = m_Local->m_X[1].q;
    // A hint on this line has no part perpendicular to it and so gives no direction to swing
    // towards. The comparison is exact, without a tolerance.
    const float4 onAxis = Position(1) + (Position(3) - Position(1)) * 3.0f;
    Skeleton2BoneAdjustHint(m_Skeleton, 1, 2, 3, onAxis, 1.0f, m_Local, m_Global, 0.05f);
    EXPECT_EQ(math::dot(m_Local->m_X[1].q, before), math::dot(before, before));
}

TEST_F(Limb, HintSwingsTheMiddleTowardsIt)
{
    // The axis is taken before the hint is applied, to show that the swing turns about the line
    // from top to end and leaves the direction of the end alone.
    const float4 axis = math::normalize3(Position(3) - Position(1));
    const float4 hint = Position(1) + float4(0.0f, 0.0f, 2.0f, 0.0f);
    Skeleton2BoneAdjustHint(m_Skeleton, 1, 2, 3, hint, 1.0f, m_Local, m_Global, 0.05f);
    Recompute();
    // Removing the part along the axis leaves the side on which a point lies; middle and hint must
    // agree in that.
    auto perpendicular = [&](const float4& v) { return math::normalize3(v - axis * math::dot3(v, axis)); };
    float4 newAxis = math::normalize3(Position(3) - Position(1));
    EXPECT_NEAR(math::dot3(newAxis, axis), 1.0f, 1e-5f);
    EXPECT_NEAR(math::dot3(perpendicular(Position(2) - Position(1)), perpendicular(hint - Position(1))), 1.0f, 1e-4f);
}

TEST_F(Limb, StraightLimbIsAimedWithoutNonFiniteRotations)
{
    // A straight limb has no bending plane, and a goal straight behind it no
    // single shortest arc: both steps are skipped rather than normalising 0.
    m_Local->m_X[2].q = math::quatIdentity();
    m_Local->m_X[1].q = math::quatIdentity();
    Recompute();
    const float4 top = Position(1);
    for (const float4& offset : {float4(0.5f, 1.0f, 0.0f, 0.0f), float4(-1.0f, 0.0f, 0.0f, 0.0f)})
    {
        Solve(top + offset, 1.0f);
        for (int node : {1, 2})
            for (int k = 0; k < 4; ++k)
                EXPECT_TRUE(std::isfinite(m_Local->m_X[node].q[k])) << node;
    }
    // At distance 3 the limb only has to be aimed, which needs no bending plane.
    Solve(top + float4(0.0f, 3.0f, 0.0f, 0.0f), 1.0f);
    EXPECT_NEAR(math::dot3(math::normalize3(Position(3) - top), float4(0.0f, 1.0f, 0.0f, 0.0f)), 1.0f, 1e-5f);
}

TEST_F(Limb, GoalStraightBehindAStraightLimbTurnsItRound)
{
    m_Local->m_X[1].q = math::quatIdentity();
    m_Local->m_X[2].q = math::quatIdentity();
    Recompute();
    const float4 top = Position(1);
    // Limb and goal point along +x and -x, whose cross product is zero, so the half turn needs an
    // axis chosen some other way. The end stops at the reach of 2.
    Solve(top + float4(-3.0f, 0.0f, 0.0f, 0.0f), 1.0f);
    EXPECT_NEAR(math::length3(Position(3) - (top + float4(-2.0f, 0.0f, 0.0f, 0.0f))), 0.0f, 1e-5f);
    EXPECT_NEAR(math::length3(Position(2) - (top + float4(-1.0f, 0.0f, 0.0f, 0.0f))), 0.0f, 1e-5f);
}

TEST_F(Limb, HintStraightOppositeTheBendSwingsItHalfWayRound)
{
    // Top to end along x, the middle bent towards +y; the hint at -y.
    m_Local->m_X[1].q = math::quatIdentity();
    m_Local->m_X[2].q = math::quatIdentity();
    // The bend comes from the translations here: relative to the top, the middle is at (1, 1) and
    // the end at (2, 0). Half a turn about x takes the middle to (1, -1) and leaves the end in
    // place.
    m_Local->m_X[2].t = float4(1.0f, 1.0f, 0.0f, 0.0f);
    m_Local->m_X[3].t = float4(1.0f, -1.0f, 0.0f, 0.0f);
    Recompute();
    const float4 top = Position(1), end = Position(3);
    Skeleton2BoneAdjustHint(m_Skeleton, 1, 2, 3, top + float4(0.5f, -3.0f, 0.0f, 0.0f), 1.0f, m_Local, m_Global, 0.05f);
    Recompute();
    for (int k = 0; k < 4; ++k)
        ASSERT_TRUE(std::isfinite(m_Local->m_X[1].q[k]));
    EXPECT_NEAR(math::length3(Position(2) - (top + float4(1.0f, -1.0f, 0.0f, 0.0f))), 0.0f, 1e-5f);
    EXPECT_NEAR(math::length3(Position(3) - end), 0.0f, 1e-5f);
}
