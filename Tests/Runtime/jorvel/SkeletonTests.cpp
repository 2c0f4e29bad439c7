/*
 * Checks how skeleton poses turn from local to global transforms and back, with SciPy, Eigen and
 * the passes' own inverses as references. The fixture builds a small branching skeleton, a filled
 * local pose and a global pose that stays empty until a test computes it; tests then change single
 * transforms and compare what moved and what did not. The last two tests do without the fixture
 * and check ID lookups, index maps and masks. Memory comes from one shared test allocator, and a
 * pose, skeleton or mask that a test creates for itself must be destroyed before that test ends.
 */
#include "Runtime/jorvel/skeleton/Skeleton.h"
#include "Tests/Runtime/jorvel/SkeletonTestSupport.h"

#include <Eigen/Geometry>
#include <gtest/gtest.h>

using namespace jorvel::skeleton;
using namespace jorvel_test;
using math::float4;
using math::trsX;

namespace
{
// Node 2 hangs beside the chain 4 - 3 - 1 - 0, so a chain pass that writes more than its chain
// shows up there. Parents have lower numbers than their children, which the loops that build a
// reference in index order rely on.
class SkeletonPoses : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // 0 - 1 - 2, 1 - 3 - 4
        m_Skeleton = MakeSkeleton({-1, 0, 1, 1, 3});
        m_Local = CreateSkeletonPose<trsX>(m_Skeleton, TestAllocator());
        m_Global = CreateSkeletonPose<trsX>(m_Skeleton, TestAllocator());
        // The scales are uniform because the SciPy comparison hands over s.x alone; a test that
        // needs uneven or negative scales sets them itself. Unit is needed since the components as
        // typed need not have length 1: the first rotation has squared length 0.01 + 0.04 + 0.09 +
        // 0.81 = 0.95.
        const trsX locals[] = {
            trsX(float4(0.5f, 1.0f, -2.0f, 0.0f), Unit(0.1f, 0.2f, 0.3f, 0.9f), float4(2.0f, 2.0f, 2.0f, 1.0f)),
            trsX(float4(1.0f, 0.0f, 0.0f, 0.0f), Unit(-0.4f, 0.1f, 0.2f, 0.8f), float4(0.5f, 0.5f, 0.5f, 1.0f)),
            trsX(float4(0.0f, 1.5f, 0.3f, 0.0f), Unit(0.3f, -0.3f, 0.1f, 0.7f), float4(1.0f, 1.0f, 1.0f, 1.0f)),
            trsX(float4(-0.7f, 0.2f, 1.1f, 0.0f), Unit(0.0f, 0.6f, 0.0f, 0.8f), float4(3.0f, 3.0f, 3.0f, 1.0f)),
            trsX(float4(0.2f, -0.9f, 0.4f, 0.0f), Unit(0.5f, 0.5f, -0.5f, 0.5f), float4(1.5f, 1.5f, 1.5f, 1.0f)),
        };
        for (uint32_t i = 0; i < m_Skeleton->m_Count; ++i)
            m_Local->m_X[i] = locals[i];
    }
    // gtest also runs this after a failed ASSERT has left the test body, so the fixture's own
    // objects are released either way.
    void TearDown() override
    {
        DestroySkeletonPose(m_Local, TestAllocator());
        DestroySkeletonPose(m_Global, TestAllocator());
        DestroySkeleton(m_Skeleton, TestAllocator());
    }

    Skeleton* m_Skeleton = nullptr;
    SkeletonPose* m_Local = nullptr;
    SkeletonPose* m_Global = nullptr;
};

// Compares x, y and z of translation and scale, not their fourth lane. The rotation test takes
// |dot|, so q and -q count as equal. Near 1 the dot changes with the square of the angle: 1e-5
// lets through about 0.009 radians. Tolerance 0 asks for exact translation and scale, as for a
// transform that must not have been written, but the rotation keeps at least 1e-6, because the dot
// of a rounded unit quaternion with itself may miss 1.
void ExpectSameX(const trsX& a, const trsX& b, float tolerance = 1e-5f)
{
    EXPECT_NEAR(math::length3(a.t - b.t), 0.0f, tolerance);
    EXPECT_NEAR(std::fabs(math::dot(a.q, b.q)), 1.0f, std::fmax(tolerance, 1e-6f));
    EXPECT_NEAR(math::length3(a.s - b.s), 0.0f, tolerance);
}
} // namespace

TEST_F(SkeletonPoses, WholeSkeletonGlobalMatchesMatrixProducts)
{
    SkeletonPoseComputeGlobal(m_Skeleton, m_Local, m_Global);
    std::ostringstream commands;
    // Nine significant digits are enough for a float to survive the trip through decimal text.
    commands.precision(9);
    commands << "global " << m_Skeleton->m_Count << "\n";
    for (uint32_t i = 0; i < m_Skeleton->m_Count; ++i)
    {
        // One line for each node: parent, translation, rotation as x y z w, and a single scale.
        const trsX& x = m_Local->m_X[i];
        commands << m_Skeleton->m_Node[i].m_ParentId << " " << x.t.x << " " << x.t.y << " " << x.t.z << " " << x.q.x << " " << x.q.y << " "
                 << x.q.z << " " << x.q.w << " " << x.s.x << "\n";
    }
    auto rows = RunSkeletonReference(commands.str());
    // RunReference returns no rows when it cannot make its temporary file, so this has to stop the
    // test before rows is indexed.
    ASSERT_EQ(rows.size(), m_Skeleton->m_Count);
    for (uint32_t i = 0; i < m_Skeleton->m_Count; ++i)
    {
        // Three numbers of translation and four of rotation; SameRotation reads the four that
        // start at index 3. The global scale is not compared.
        ASSERT_EQ(rows[i].size(), 7u);
        const trsX& g = m_Global->m_X[i];
        EXPECT_NEAR(g.t.x, rows[i][0], 1e-5) << i;
        EXPECT_NEAR(g.t.y, rows[i][1], 1e-5) << i;
        EXPECT_NEAR(g.t.z, rows[i][2], 1e-5) << i;
        EXPECT_NEAR(SameRotation(g.q, &rows[i][3]), 1.0, 1e-6) << i;
    }
}

TEST_F(SkeletonPoses, AffineGlobalMatchesEigenEvenWithUnevenScales)
{
    // Nodes 2 and 3 turn below this uneven scale, which gives a shear that translation, rotation
    // and scale cannot express. The affine pose can hold it, as it keeps a full 3x3 part. The
    // change has to come before the copy into the affine pose.
    m_Local->m_X[1].s = float4(0.5f, 2.0f, 1.0f, 1.0f);
    SkeletonPoseAffine* local = CreateSkeletonPose<math::affineX>(m_Skeleton, TestAllocator());
    SkeletonPoseAffine* global = CreateSkeletonPose<math::affineX>(m_Skeleton, TestAllocator());
    SkeletonPoseCopy(m_Local, local);
    SkeletonPoseComputeGlobal(m_Skeleton, local, global);
    std::vector<Eigen::Affine3f> ref;
    for (uint32_t i = 0; i < m_Skeleton->m_Count; ++i)
    {
        const trsX& x = m_Local->m_X[i];
        // Eigen's quaternion constructor takes w first, while float4 stores it last.
        Eigen::Affine3f m = Eigen::Translation3f(x.t.x, x.t.y, x.t.z) * Eigen::Quaternionf(x.q.w, x.q.x, x.q.y, x.q.z) *
                            Eigen::Scaling(x.s.x, x.s.y, x.s.z);
        // The root has parent -1 and must not index ref. Any other node finds its parent's matrix
        // already pushed, because parents come first.
        ref.push_back(i == 0 ? m : ref[m_Skeleton->m_Node[i].m_ParentId] * m);
        // rs is indexed column first, Eigen's matrix row first, hence the swapped c and r.
        for (int c = 0; c < 3; ++c)
            for (int r = 0; r < 3; ++r)
                EXPECT_NEAR(global->m_X[i].rs[c][r], ref[i].linear()(r, c), 1e-5f) << i;
        for (int r = 0; r < 3; ++r)
            EXPECT_NEAR(global->m_X[i].t[r], ref[i].translation()[r], 1e-5f) << i;
    }
    DestroySkeletonPose(local, TestAllocator());
    DestroySkeletonPose(global, TestAllocator());
}

TEST_F(SkeletonPoses, ChainGlobalStopsAtTheStopNode)
{
    SkeletonPoseComputeGlobal(m_Skeleton, m_Local, m_Global);
    // Taken by value after a full pass, so it still holds node 3's old global once the locals of
    // nodes 3 and 4 change below.
    const trsX parentBefore = m_Global->m_X[3];
    m_Local->m_X[3].t = float4(9.0f, 9.0f, 9.0f, 0.0f);
    m_Local->m_X[4].t = float4(-1.0f, 2.0f, 0.5f, 0.0f);
    // Node = stop: only node 4 from its parent's current (stale) global.
    SkeletonPoseComputeGlobal(m_Skeleton, m_Local, m_Global, 4, 4);
    // Tolerance 0: the call with node and stop both 4 must leave the parent's global exactly as it
    // was, although the parent's local has moved to (9, 9, 9).
    ExpectSameX(m_Global->m_X[3], parentBefore, 0.0f);
    ExpectSameX(m_Global->m_X[4], math::mul(parentBefore, m_Local->m_X[4]));
    // To the root, the chain follows the change of node 3 too.
    SkeletonPoseComputeGlobal(m_Skeleton, m_Local, m_Global, 4, -1);
    SkeletonPose* whole = CreateSkeletonPose<trsX>(m_Skeleton, TestAllocator());
    SkeletonPoseComputeGlobal(m_Skeleton, m_Local, whole);
    // The nodes from 4 up to the root; node 2 is not part of what the chain call is asked for.
    for (int i : {0, 1, 3, 4})
        ExpectSameX(m_Global->m_X[i], whole->m_X[i]);
    DestroySkeletonPose(whole, TestAllocator());
}

TEST_F(SkeletonPoses, ChainLocalInvertsChainGlobal)
{
    SkeletonPoseComputeGlobal(m_Skeleton, m_Local, m_Global);
    // A fresh pose holds identity transforms, so a node that the chain pass leaves alone still
    // equals trsX() afterwards.
    SkeletonPose* local = CreateSkeletonPose<trsX>(m_Skeleton, TestAllocator());
    SkeletonPoseComputeLocal(m_Skeleton, m_Global, local, 4, -1);
    for (int i : {0, 1, 3, 4})
        ExpectSameX(local->m_X[i], m_Local->m_X[i]);
    // Node 2 is not on the chain.
    ExpectSameX(local->m_X[2], trsX(), 0.0f);

    SkeletonPose* globalQ = CreateSkeletonPose<trsX>(m_Skeleton, TestAllocator());
    // The Q form computes rotations alone: node 4's rotation agrees with the full pass, while its
    // translation stays at the zero it was created with.
    SkeletonPoseComputeGlobalQ(m_Skeleton, m_Local, globalQ, 4, -1);
    EXPECT_NEAR(std::fabs(math::dot(globalQ->m_X[4].q, m_Global->m_X[4].q)), 1.0f, 1e-6f);
    EXPECT_EQ(globalQ->m_X[4].t.x, 0.0f);
    SkeletonPose* localQ = CreateSkeletonPose<trsX>(m_Skeleton, TestAllocator());
    // With stop node 1 the pass does not reach the root. Node 0's real local rotation has w = 0.9
    // / sqrt(0.95), about 0.92, so an exact 1 below means that its identity was not overwritten.
    SkeletonPoseComputeLocalQ(m_Skeleton, m_Global, localQ, 4, 1);
    EXPECT_NEAR(std::fabs(math::dot(localQ->m_X[3].q, m_Local->m_X[3].q)), 1.0f, 1e-6f);
    EXPECT_EQ(localQ->m_X[0].q.w, 1.0f);
    DestroySkeletonPose(local, TestAllocator());
    DestroySkeletonPose(globalQ, TestAllocator());
    DestroySkeletonPose(localQ, TestAllocator());
}

TEST_F(SkeletonPoses, ZeroScaleGivesChildrenZeroLocalTranslation)
{
    // The zero passes down through the products of scales, so the global x scale of nodes 3 and 4
    // is 0 as well.
    m_Local->m_X[3].s = float4(0.0f, 1.0f, 1.0f, 1.0f);
    SkeletonPoseComputeGlobal(m_Skeleton, m_Local, m_Global);
    // Moves node 4 to where its flattened parent could not have put it. Going back to local would
    // then divide a nonzero x by 0; the expected answer is 0, with y and z finite.
    m_Global->m_X[4].t += float4(0.3f, 0.3f, 0.3f, 0.0f);
    // Writes node 4 alone, back into the pose the globals came from.
    SkeletonPoseComputeLocal(m_Skeleton, m_Global, m_Local, 4, 4);
    EXPECT_EQ(m_Local->m_X[4].t.x, 0.0f);
    EXPECT_TRUE(std::isfinite(m_Local->m_X[4].t.y) && std::isfinite(m_Local->m_X[4].t.z));
    // Here the division would be 0 / 0, and the result has to be 0 rather than NaN.
    EXPECT_EQ(m_Local->m_X[4].s.x, 0.0f);
}

TEST_F(SkeletonPoses, NegativeScaleMirrorsOnlyTheGlobalRotationQuery)
{
    m_Local->m_X[1].s = float4(-0.5f, 0.5f, 0.5f, 1.0f);
    SkeletonPoseComputeGlobal(m_Skeleton, m_Local, m_Global);
    const float4 q0 = m_Local->m_X[0].q, q1 = m_Local->m_X[1].q, q2 = m_Local->m_X[2].q;
    // The pass multiplies plain rotations.
    EXPECT_NEAR(std::fabs(math::dot(m_Global->m_X[2].q, math::quatMul(q0, math::quatMul(q1, q2)))), 1.0f, 1e-6f);
    // The query conjugates the child's rotation by the mirror diag(-1, 1, 1).
    Eigen::Matrix3f mirror = Eigen::Vector3f(-1.0f, 1.0f, 1.0f).asDiagonal();
    // Mirroring on both sides gives determinant (-1) * 1 * (-1) = 1, so the product is still a
    // rotation and can be turned into a quaternion.
    Eigen::Quaternionf mirrored(mirror * Eigen::Quaternionf(q2.w, q2.x, q2.y, q2.z).toRotationMatrix() * mirror);
    Eigen::Quaternionf ref = Eigen::Quaternionf(q0.w, q0.x, q0.y, q0.z) * Eigen::Quaternionf(q1.w, q1.x, q1.y, q1.z) * mirrored;
    // Node 1's negative x scale acts on its child's rotation, so node 2 is the one asked about.
    float4 q = SkeletonGetGlobalRotation(m_Skeleton, m_Local, 2);
    EXPECT_NEAR(std::fabs(q.x * ref.x() + q.y * ref.y() + q.z * ref.z() + q.w * ref.w()), 1.0f, 1e-6f);
    // Positive scales: the plain product.
    m_Local->m_X[1].s = float4(0.5f, 0.5f, 0.5f, 1.0f);
    // m_Global still comes from the negative scale. It serves as reference all the same, because
    // the pass leaves the sign of the scale out of its rotations.
    float4 plain = SkeletonGetGlobalRotation(m_Skeleton, m_Local, 2);
    EXPECT_NEAR(std::fabs(math::dot(plain, m_Global->m_X[2].q)), 1.0f, 1e-6f);
}

TEST_F(SkeletonPoses, CopiesTakeTheCommonCountOrTheIndexMap)
{
    Skeleton* small = MakeSkeleton({-1, 0});
    SkeletonPose* two = CreateSkeletonPose<trsX>(small, TestAllocator());
    SkeletonPoseCopy(m_Local, two);
    ExpectSameX(two->m_X[0], m_Local->m_X[0], 0.0f);
    ExpectSameX(two->m_X[1], m_Local->m_X[1], 0.0f);
    SkeletonPose* five = CreateSkeletonPose<trsX>(m_Skeleton, TestAllocator());
    // Two transforms into five: nodes 2 to 4 keep their identity.
    SkeletonPoseCopy(two, five);
    ExpectSameX(five->m_X[2], trsX(), 0.0f);
    // The position in the map is the source node and the value is the destination: source 0 goes
    // to node 4, source 1 to node 2.
    const int32_t index[] = {4, 2};
    SkeletonPoseCopy(two, five, 2, index);
    ExpectSameX(five->m_X[4], m_Local->m_X[0], 0.0f);
    ExpectSameX(five->m_X[2], m_Local->m_X[1], 0.0f);
    // A bone the destination skeleton lacks (-1) is skipped, not written before the pose.
    trsX storage[3];
    // A view into the middle of a stack array, so a write at index -1 would land in storage[0],
    // where the check below sees it. The view owns nothing and is not destroyed.
    SkeletonPose view;
    view.m_Count = 2;
    view.m_X.Set(&storage[1]);
    // Source 1 goes to entry 1 of the view, which is storage[2].
    const int32_t partial[] = {-1, 1};
    SkeletonPoseCopy(two, &view, 2, partial);
    ExpectSameX(storage[0], trsX(), 0.0f);
    ExpectSameX(storage[2], m_Local->m_X[1], 0.0f);
    DestroySkeletonPose(two, TestAllocator());
    DestroySkeletonPose(five, TestAllocator());
    DestroySkeleton(small, TestAllocator());
    // Destroying a null pose must be accepted. The type is spelled out because it cannot be
    // deduced from nullptr.
    DestroySkeletonPose<trsX>(nullptr, TestAllocator());
}

TEST(Skeleton, LookupsFindTheFirstMatchingID)
{
    Skeleton* a = MakeSkeleton({-1, 0, 1, 1});
    Skeleton* b = MakeSkeleton({-1, 0, 0});
    // Both skeletons repeat an ID, so the maps have to choose: 9 stands at nodes 1 and 2 of a, 7
    // at nodes 1 and 2 of b.
    a->m_ID[0] = 7, a->m_ID[1] = 9, a->m_ID[2] = 9, a->m_ID[3] = 11;
    b->m_ID[0] = 9, b->m_ID[1] = 7, b->m_ID[2] = 7;
    EXPECT_EQ(SkeletonFindNode(a, 9), 1);
    EXPECT_EQ(SkeletonFindNode(a, 12), -1);
    // The forward map needs one entry for each node of a, the reverse map one for each node of b.
    int32_t index[4], reverse[3];
    // ID 7 is first found at node 1 of b, both 9s at node 0, and 11 nowhere, which gives 1, 0, 0,
    // -1.
    SkeletonBuildIndexArray(index, a, b);
    EXPECT_EQ(std::vector<int32_t>(index, index + 4), (std::vector<int32_t>{1, 0, 0, -1}));
    // Turns that map around: nodes 1 and 2 of a both point to entry 0, node 0 points to entry 1,
    // and entry 2, which nothing points to, gets -1.
    SkeletonBuildReverseIndexArray(reverse, index, a, b);
    // The last source node mapped to an entry wins.
    EXPECT_EQ(std::vector<int32_t>(reverse, reverse + 3), (std::vector<int32_t>{2, 0, -1}));
    DestroySkeleton(a, TestAllocator());
    DestroySkeleton(b, TestAllocator());
}

TEST(Skeleton, MaskHoldsACopyOfItsElements)
{
    SkeletonMaskElement elements[2] = {{0x1234u, 0.25f}, {0xFFFFFFFFu, -1.0f}};
    SkeletonMask* mask = CreateSkeletonMask(2, elements, TestAllocator());
    // Changed after creation: the mask must still read 0.25, which it could not if it pointed at
    // the caller's array.
    elements[0].m_Weight = 9.0f;
    ASSERT_EQ(mask->m_Count, 2u);
    EXPECT_EQ(mask->m_Data[0].m_PathHash, 0x1234u);
    EXPECT_EQ(mask->m_Data[0].m_Weight, 0.25f);
    EXPECT_EQ(mask->m_Data[1].m_PathHash, 0xFFFFFFFFu);
    DestroySkeletonMask(mask, TestAllocator());
    // Count 0 with null elements still gives a mask object that has to be destroyed; just its data
    // pointer is null.
    SkeletonMask* empty = CreateSkeletonMask(0, nullptr, TestAllocator());
    EXPECT_TRUE(empty->m_Data.IsNull());
    DestroySkeletonMask(empty, TestAllocator());
    DestroySkeletonMask(nullptr, TestAllocator());
}
