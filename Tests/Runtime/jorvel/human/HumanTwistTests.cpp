#include "Runtime/jorvel/human/HumanTwist.h"

#include "Runtime/jorvel/human/Human.h"
#include "Runtime/jorvel/skeleton/SkeletonDoF.h"
#include "Tests/Runtime/jorvel/SkeletonTestSupport.h"

#include <Eigen/Geometry>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>

using namespace jorvel::human;
using namespace jorvel::skeleton;
using namespace jorvel_test;
using math::float4;
using math::trsX;

namespace
{
typedef std::vector<std::vector<double>> Rows;

std::string Q(const float4& q)
{
    std::ostringstream out;
    out.precision(9);
    out << " " << q.x << " " << q.y << " " << q.z << " " << q.w;
    return out.str();
}

float4 Row4(const std::vector<double>& row) { return float4(float(row[0]), float(row[1]), float(row[2]), float(row[3])); }

// Root, hips, then top, middle and end of each limb; every limb node has
// axes of its own.
class TwistLimbs : public ::testing::Test
{
protected:
    static constexpr int kNodes = 14;

    void SetUp() override { Build(1); }
    void TearDown() override { Free(); }

    // With a tilt, the left forearm and hand axes frames are their nodes' own
    // turned by about that many radians: at 0 the hand's twist axis is the
    // forearm's bone axis at rest.
    void Build(int32_t type, float tilt = -1.0f)
    {
        m_Skeleton = MakeSkeleton({-1, 0, 1, 2, 3, 1, 5, 6, 1, 8, 9, 1, 11, 12}, kNodes - 2);
        for (int n = 2; n < kNodes; ++n)
        {
            Axes& axes = m_Skeleton->m_AxesArray[n - 2];
            m_Skeleton->m_Node[n].m_AxesId = n - 2;
            axes.m_PreQ = Unit(0.1f * n, -0.2f, 0.3f, 1.0f);
            axes.m_PostQ = Unit(-0.2f, 0.05f * n, 0.1f, 1.0f);
            axes.m_Sgn = float4(1.0f, n % 2 ? -1.0f : 1.0f, 1.0f, 1.0f);
            axes.m_LimitMin = float4(-1.2f, -0.9f, -1.0f, 0.0f);
            axes.m_LimitMax = float4(1.3f, 0.8f, 1.1f, 0.0f);
            axes.m_Type = type;
            if (tilt >= 0.0f && (n == 9 || n == 10))
            {
                axes.m_PreQ = Unit(0.5f * tilt, -0.3f * tilt, 0.4f * tilt, 1.0f);
                axes.m_PostQ = Unit(-0.4f * tilt, 0.2f * tilt, 0.5f * tilt, 1.0f);
            }
        }
        m_Human.m_Skeleton.Set(m_Skeleton);
        const int32_t bones[] = {kHips,        kLeftUpperLeg,  kLeftLowerLeg, kLeftFoot, kRightUpperLeg, kRightLowerLeg, kRightFoot,
                                 kLeftUpperArm, kLeftLowerArm, kLeftHand,     kRightUpperArm, kRightLowerArm, kRightHand};
        for (int i = 0; i < 13; ++i)
            m_Human.m_BoneIndices[bones[i]] = i + 1;
        m_Pose = CreateSkeletonPose<trsX>(m_Skeleton, TestAllocator());
        m_Work = CreateSkeletonPose<trsX>(m_Skeleton, TestAllocator());
        m_Pose->m_X[0].q = Unit(0.3f, 0.2f, -0.1f, 1.0f);
        m_Pose->m_X[1].q = Unit(-0.1f, 0.4f, 0.2f, 1.0f);
        for (int n = 2; n < kNodes; ++n)
        {
            SkeletonSetDoF(m_Skeleton, m_Pose, float4(0.6f * std::sin(1.3f * n), 0.5f * std::cos(0.7f * n), 0.4f * std::sin(2.1f * n + 1.0f), 0.0f), n);
            // The work pose is scratch: its old content must not matter.
            m_Work->m_X[n].q = Unit(1.0f, 2.0f, 3.0f, 0.5f);
        }
        m_Work->m_X[1].q = Unit(-1.0f, 0.5f, 0.0f, 0.2f);
    }

    void Free()
    {
        DestroySkeletonPose(m_Work, TestAllocator());
        DestroySkeletonPose(m_Pose, TestAllocator());
        DestroySkeleton(m_Skeleton, TestAllocator());
    }

    const Axes& AxesOf(int node) const { return m_Skeleton->m_AxesArray[m_Skeleton->m_Node[node].m_AxesId]; }

    // SciPy's global rotations of every node.
    std::string GlobalsCommand(const SkeletonPose* pose) const
    {
        std::string c = "globals " + std::to_string(kNodes) + "\n";
        for (int n = 0; n < kNodes; ++n)
            c += std::to_string(m_Skeleton->m_Node[n].m_ParentId) + Q(pose->m_X[n].q) + "\n";
        return c;
    }
    // The bone's axis of a node whose global rotation is g (Eigen).
    Eigen::Vector3d Axis(const std::vector<double>& g, int node) const
    {
        const float4& post = AxesOf(node).m_PostQ;
        return (Eigen::Quaterniond(g[3], g[0], g[1], g[2]) * Eigen::Quaterniond(post.w, post.x, post.y, post.z)) * Eigen::Vector3d::UnitX();
    }
    std::string TwistCommand(int node) const { return "twist" + Q(AxesOf(node).m_PreQ) + Q(AxesOf(node).m_PostQ) + Q(m_Pose->m_X[node].q) + "\n"; }
    std::string ShareCommand(int node, const float4& q, float share) const
    {
        std::ostringstream s;
        s << share;
        return "share" + Q(AxesOf(node).m_PreQ) + Q(AxesOf(node).m_PostQ) + Q(q) + " " + s.str() + "\n";
    }

    Skeleton* m_Skeleton = nullptr;
    Human m_Human;
    SkeletonPose* m_Pose = nullptr;
    SkeletonPose* m_Work = nullptr;
};

void ExpectSameRotation(const float4& q, const float4& expected, float tolerance, const std::string& what)
{
    EXPECT_NEAR(std::fabs(math::dot(q, expected)), 1.0f, tolerance) << what;
}

void ExpectSameDirection(const Eigen::Vector3d& a, const Eigen::Vector3d& b, const std::string& what)
{
    EXPECT_NEAR(a.normalized().dot(b.normalized()), 1.0, 1e-5) << what;
}
} // namespace

// For every axes type: the child's global rotation and the bone's axis stay;
// a share of 1 keeps the pose.
TEST_F(TwistLimbs, ChildKeepsItsGlobalRotationForEveryTypeAndShare)
{
    const int bone = 9, child = 10;
    for (int32_t type : {0, 1, 2, 3})
        for (float share : {1.0f, 0.0f, 0.5f})
        {
            Free();
            Build(type);
            const std::string what = "type " + std::to_string(type) + " share " + std::to_string(share);
            const std::vector<trsX> before(m_Pose->m_X.Get(), m_Pose->m_X.Get() + kNodes);
            std::string commands = GlobalsCommand(m_Pose);
            HumanFixTwist(&m_Human, m_Pose, m_Work, kLeftLowerArm, kLeftHand, share);
            commands += GlobalsCommand(m_Pose);
            Rows rows = RunReference("human/twist_reference.py", commands);
            ASSERT_EQ(rows.size(), size_t(2 * kNodes)) << "reference failed";
            ExpectSameRotation(Row4(rows[kNodes + child]), Row4(rows[child]), 1e-5f, what);
            ExpectSameDirection(Axis(rows[bone], bone), Axis(rows[kNodes + bone], bone), what);
            if (share == 1.0f)
            {
                for (int n : {bone, child})
                    ExpectSameRotation(m_Pose->m_X[n].q, before[n].q, 1e-5f, what);
            }
            // Only the two rotations change.
            for (int n = 0; n < kNodes; ++n)
            {
                EXPECT_EQ(std::memcmp(&m_Pose->m_X[n].t, &before[n].t, sizeof(float4)), 0) << what;
                EXPECT_EQ(std::memcmp(&m_Pose->m_X[n].s, &before[n].s, sizeof(float4)), 0) << what;
                if (n != bone && n != child)
                {
                    EXPECT_EQ(std::memcmp(&m_Pose->m_X[n].q, &before[n].q, sizeof(float4)), 0) << what;
                }
            }
        }
}

// Type-1 axes are swing after twist, so scaling the twist leaves the swing
// values as they were: SciPy's swing-twist split gives the expected rotation.
TEST_F(TwistLimbs, TypeOneScalesTheTwistValueAndKeepsTheSwingValues)
{
    const int bone = 9;
    for (float share : {0.5f, 0.0f})
    {
        Free();
        Build(1);
        const std::string what = "share " + std::to_string(share);
        const float4 before = SkeletonGetDoF(m_Skeleton, m_Pose, bone);
        const std::string commands = ShareCommand(bone, m_Pose->m_X[bone].q, share);
        HumanFixTwist(&m_Human, m_Pose, m_Work, kLeftLowerArm, kLeftHand, share);
        const float4 after = SkeletonGetDoF(m_Skeleton, m_Pose, bone);
        EXPECT_NEAR(after.x, share * before.x, 1e-6f) << what;
        EXPECT_FLOAT_EQ(after.y, before.y) << what;
        EXPECT_FLOAT_EQ(after.z, before.z) << what;
        Rows rows = RunReference("human/twist_reference.py", commands);
        ASSERT_EQ(rows.size(), 1u) << "reference failed";
        ExpectSameRotation(m_Pose->m_X[bone].q, Row4(rows[0]), 1e-5f, what);
    }
}

// Each limb from its lower segment up, each with its own share: the upper
// segment keeps its share of twist, the lower one ends where its own share
// put it (the upper's step keeps its global rotation), the end keeps its
// global rotation.
TEST_F(TwistLimbs, SolveGivesEachSegmentItsShareFromTheLowerOneUp)
{
    m_Human.m_UpperArmTwist = 0.2f;
    m_Human.m_ForearmTwist = 0.4f;
    m_Human.m_UpperLegTwist = 0.6f;
    m_Human.m_LowerLegTwist = 0.8f;
    struct Limb
    {
        int top, middle, end;
        float upperShare, lowerShare;
    } limbs[] = {{2, 3, 4, 0.6f, 0.8f}, {5, 6, 7, 0.6f, 0.8f}, {8, 9, 10, 0.2f, 0.4f}, {11, 12, 13, 0.2f, 0.4f}};

    std::string commands = GlobalsCommand(m_Pose);
    float4 topValues[4];
    for (int i = 0; i < 4; ++i)
    {
        topValues[i] = SkeletonGetDoF(m_Skeleton, m_Pose, limbs[i].top);
        commands += ShareCommand(limbs[i].middle, m_Pose->m_X[limbs[i].middle].q, limbs[i].lowerShare);
    }
    TwistSolve(&m_Human, m_Pose, m_Work);
    commands += GlobalsCommand(m_Pose);
    Rows rows = RunReference("human/twist_reference.py", commands);
    ASSERT_EQ(rows.size(), size_t(2 * kNodes + 4)) << "reference failed";

    for (int i = 0; i < 4; ++i)
    {
        const Limb& l = limbs[i];
        const std::string what = "limb " + std::to_string(i);
        EXPECT_NEAR(SkeletonGetDoF(m_Skeleton, m_Pose, l.top).x, l.upperShare * topValues[i].x, 1e-5f) << what;
        ExpectSameRotation(Row4(rows[kNodes + 4 + l.end]), Row4(rows[l.end]), 1e-5f, what);
        // The middle's global: its parent's old global times its own share step.
        const float4 expected = math::quatMul(Row4(rows[l.top]), Row4(rows[kNodes + i]));
        ExpectSameRotation(Row4(rows[kNodes + 4 + l.middle]), expected, 1e-5f, what);
    }
}

// The end's twist is measured before each pass: at 10 degrees a threshold
// of 10.1 stops before the first pass, 9.9 runs it.
TEST_F(TwistLimbs, EndDoFRunsItsFirstPassOnlyAboveTheThreshold)
{
    const int end = 10;
    const float half = 5.0f * math::kPi / 180.0f;
    const float4 twist(std::sin(half), 0.0f, 0.0f, std::cos(half));
    for (float threshold : {10.1f, 9.9f})
    {
        Free();
        Build(1, 0.0f);
        const Axes& axes = AxesOf(end);
        m_Pose->m_X[end].q = math::normalize(math::quatMul(math::quatMul(axes.m_PreQ, twist), math::quatConj(axes.m_PostQ)));
        const std::vector<trsX> before(m_Pose->m_X.Get(), m_Pose->m_X.Get() + kNodes);
        std::string commands = TwistCommand(end) + GlobalsCommand(m_Pose);
        HumanFixEndDoF(&m_Human, m_Pose, m_Work, kLeftLowerArm, kLeftHand, threshold, 1);
        const std::string what = "threshold " + std::to_string(threshold);
        if (threshold > 10.0f)
        {
            EXPECT_EQ(std::memcmp(m_Pose->m_X.Get(), before.data(), kNodes * sizeof(trsX)), 0) << what;
            continue;
        }
        commands += TwistCommand(end) + GlobalsCommand(m_Pose);
        Rows rows = RunReference("human/twist_reference.py", commands);
        ASSERT_EQ(rows.size(), size_t(2 + 2 * kNodes)) << "reference failed";
        EXPECT_NEAR(rows[0][0], 10.0, 1e-3);
        // Axes frames that are the nodes' own: one pass moves the whole twist.
        EXPECT_LT(rows[1 + kNodes][0], 1e-3) << what;
        ExpectSameRotation(Row4(rows[2 + kNodes + end]), Row4(rows[1 + end]), 1e-5f, what);
    }
}

// More passes leave less twist on the end, always with the end's global
// rotation and the middle's axis where they were.
TEST_F(TwistLimbs, EndDoFPassesKeepTheEndAndTheMiddleAxis)
{
    const int middle = 9, end = 10;
    double previous = 1e9;
    for (int32_t iterations : {1, 2, 4, 8})
    {
        Free();
        Build(0, 0.2f);
        std::string commands = GlobalsCommand(m_Pose);
        HumanFixEndDoF(&m_Human, m_Pose, m_Work, kLeftLowerArm, kLeftHand, 0.0f, iterations);
        commands += GlobalsCommand(m_Pose) + TwistCommand(end);
        Rows rows = RunReference("human/twist_reference.py", commands);
        ASSERT_EQ(rows.size(), size_t(2 * kNodes + 1)) << "reference failed";
        const std::string what = std::to_string(iterations) + " passes";
        ExpectSameRotation(Row4(rows[kNodes + end]), Row4(rows[end]), 1e-5f, what);
        ExpectSameDirection(Axis(rows[middle], middle), Axis(rows[kNodes + middle], middle), what);
        const double remaining = rows[2 * kNodes][0];
        // A slightly tilted hand keeps a little of its twist after one pass.
        if (iterations == 1)
        {
            EXPECT_GT(remaining, 0.05) << what;
        }
        EXPECT_LE(remaining, previous + 1e-4) << what;
        previous = remaining;
    }
    EXPECT_LT(previous, 1e-3);
}

// A damaged avatar without a limb bone: the segment is left as it is rather
// than indexing the pose with node -1.
TEST_F(TwistLimbs, AbsentBoneLeavesTheSegment)
{
    m_Human.m_BoneIndices[kLeftHand] = -1;
    const std::vector<trsX> before(m_Pose->m_X.Get(), m_Pose->m_X.Get() + kNodes);
    HumanFixTwist(&m_Human, m_Pose, m_Work, kLeftLowerArm, kLeftHand, 0.0f);
    HumanFixEndDoF(&m_Human, m_Pose, m_Work, kLeftLowerArm, kLeftHand, 0.0f, 4);
    EXPECT_EQ(std::memcmp(m_Pose->m_X.Get(), before.data(), kNodes * sizeof(trsX)), 0);
}
