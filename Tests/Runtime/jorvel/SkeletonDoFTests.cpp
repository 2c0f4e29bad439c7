/*
 * Checks that joint angles are turned into a node's rotation and read back correctly, and that a
 * bone can be aligned to a reference. The fixture holds a skeleton whose node 1 has the only axes
 * entry; Use rewrites that entry's type, signs and limits, so it has to run before angles are set
 * or read. Expected rotations come from a reference run that is fed text commands, or from
 * quaternion identities. One test covers a node without axes.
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
struct DoFCase
{
    int32_t type;
    float4 sign, minimum, maximum, values;
};

// Two different rotations, neither of them the identity, so that swapping them or leaving out a
// conjugate changes the result.
const float4 kPre = Unit(0.2f, -0.1f, 0.4f, 0.9f);
const float4 kPost = Unit(-0.3f, 0.5f, 0.1f, 0.8f);

class OneNodeWithAxes : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Skeleton = MakeSkeleton({-1, 0}, 1);
        // The id is an index into m_AxesArray and is what connects node 1 to the entry set up
        // below.
        m_Skeleton->m_Node[1].m_AxesId = 0;
        // This points into the skeleton's own array, so it is not released separately and is valid
        // only until TearDown.
        m_Axes = &m_Skeleton->m_AxesArray[0];
        m_Axes->m_PreQ = kPre;
        m_Axes->m_PostQ = kPost;
        m_Pose = CreateSkeletonPose<trsX>(m_Skeleton, TestAllocator());
    }
    void TearDown() override
    {
        DestroySkeletonPose(m_Pose, TestAllocator());
        DestroySkeleton(m_Skeleton, TestAllocator());
    }
    // The case's values are not applied here; the tests pass them to SkeletonSetDoF themselves.
    void Use(const DoFCase& c)
    {
        m_Axes->m_Type = c.type;
        m_Axes->m_Sgn = c.sign;
        m_Axes->m_LimitMin = c.minimum;
        m_Axes->m_LimitMax = c.maximum;
    }

    Skeleton* m_Skeleton = nullptr;
    Axes* m_Axes = nullptr;
    SkeletonPose* m_Pose = nullptr;
};

std::string Command(const DoFCase& c)
{
    std::ostringstream out;
    // Nine significant digits are enough to bring a float back unchanged from text, so the
    // reference works on the same inputs.
    out.precision(9);
    out << "setdof " << c.type;
    for (const float4* v : {&kPre, &kPost})
        out << " " << v->x << " " << v->y << " " << v->z << " " << v->w;
    // These vectors are written with three components, while the two quaternions above have four;
    // the reader of the command depends on this order and count.
    for (const float4* v : {&c.sign, &c.minimum, &c.maximum, &c.values})
        out << " " << v->x << " " << v->y << " " << v->z;
    return out.str() + "\n";
}

// Each minimum is negative and each maximum positive, so an angle of 0 lies inside the range; the
// last two cases replace one of the limits to leave that situation.
const float4 kMin(-0.8f, -1.2f, -0.5f, 0.0f);
const float4 kMax(1.1f, 0.6f, 1.4f, 0.0f);
const float4 kPlus(1.0f, 1.0f, 1.0f, 1.0f);
const float4 kFlip(-1.0f, 1.0f, -1.0f, 1.0f);
// Round trips need angles inside the wrap range and the pole clamp.
const DoFCase kCases[] = {
    {0, kPlus, kMin, kMax, float4(0.3f, -0.6f, 0.9f, 0.0f)},
    {1, kPlus, kMin, kMax, float4(-0.7f, 0.4f, -0.2f, 0.0f)},
    {2, kFlip, kMin, kMax, float4(0.5f, 0.8f, -0.9f, 0.0f)},
    {3, kFlip, kMin, kMax, float4(0.6f, -0.3f, 0.7f, 0.0f)},
    {1, kFlip, kMin, kMax, float4(0.0f, 0.0f, 0.0f, 0.0f)},
    // A maximum of 0 makes a positive value the angle 0; a negative maximum the value itself.
    {0, kPlus, kMin, float4(0.0f, -2.0f, 0.0f, 0.0f), float4(1.0f, 1.0f, 0.0f, 0.0f)},
    // A positive minimum takes a negative value as the angle; a zero minimum as 0.
    {2, kPlus, float4(0.5f, 0.0f, -0.5f, 0.0f), kMax, float4(-0.4f, -1.0f, -1.0f, 0.0f)},
};
} // namespace

TEST_F(OneNodeWithAxes, SetDoFMatchesSciPyAndGetDoFInvertsIt)
{
    std::string commands;
    for (const DoFCase& c : kCases)
        commands += Command(c);
    // All cases go to the reference in one run, which must answer with one row of four quaternion
    // components per case, in the same order.
    auto rows = RunSkeletonReference(commands);
    ASSERT_EQ(rows.size(), std::size(kCases));
    for (size_t i = 0; i < std::size(kCases); ++i)
    {
        const DoFCase& c = kCases[i];
        Use(c);
        // The translation is set beforehand to show that setting the angles changes only the
        // rotation.
        m_Pose->m_X[1].t = float4(1.0f, 2.0f, 3.0f, 0.0f);
        SkeletonSetDoF(m_Skeleton, m_Pose, c.values, 1);
        ASSERT_EQ(rows[i].size(), 4u);
        EXPECT_NEAR(SameRotation(m_Pose->m_X[1].q, rows[i].data()), 1.0, 2e-6) << i;
        EXPECT_EQ(m_Pose->m_X[1].t.y, 2.0f);
        // The last two cases lose information and cannot be inverted: with a maximum of 0, for
        // example, the value 1 becomes the angle 0.
        if (i >= 5)
            continue;
        float4 back = SkeletonGetDoF(m_Skeleton, m_Pose, 1);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(back[k], c.values[k], 2e-5f) << i << " " << k;
    }
}

TEST_F(OneNodeWithAxes, ZeroValuesGivePreTimesConjugatePost)
{
    for (int32_t type : {0, 1, 2, 3})
    {
        Use({type, kFlip, kMin, kMax, float4(0.0f)});
        SkeletonSetDoF(m_Skeleton, m_Pose, float4(0.0f), 1);
        // With all angles 0, neither type, signs nor limits have an effect, and only the two fixed
        // rotations remain.
        float4 expected = math::normalize(math::quatMul(kPre, math::quatConj(kPost)));
        EXPECT_NEAR(std::fabs(math::dot(m_Pose->m_X[1].q, expected)), 1.0f, 1e-6f) << type;
    }
}

TEST_F(OneNodeWithAxes, HalvingTwistOfTypeOneKeepsTheSwings)
{
    Use({1, kPlus, kMin, kMax, float4(0.0f)});
    SkeletonSetDoF(m_Skeleton, m_Pose, float4(0.8f, -0.5f, 0.6f, 0.0f), 1);
    float4 values = SkeletonGetDoF(m_Skeleton, m_Pose, 1);
    // Only x is halved, from 0.8 to 0.4; y and z are written back as read and must return as -0.5
    // and 0.6, so the twist does not leak into the swings.
    SkeletonSetDoF(m_Skeleton, m_Pose, float4(0.5f * values.x, values.y, values.z, 0.0f), 1);
    float4 after = SkeletonGetDoF(m_Skeleton, m_Pose, 1);
    EXPECT_NEAR(after.x, 0.4f, 2e-5f);
    EXPECT_NEAR(after.y, -0.5f, 2e-5f);
    EXPECT_NEAR(after.z, 0.6f, 2e-5f);
}

TEST(SkeletonDoF, NodesWithoutAxesUseTheRotationsVectorPart)
{
    Skeleton* skeleton = MakeSkeleton({-1});
    SkeletonPose* pose = CreateSkeletonPose<trsX>(skeleton, TestAllocator());
    SkeletonSetDoF(skeleton, pose, float4(0.2f, -0.4f, 0.1f, 0.0f), 0);
    float4 values = SkeletonGetDoF(skeleton, pose, 0);
    EXPECT_NEAR(values.x, 0.2f, 1e-6f);
    EXPECT_NEAR(values.y, -0.4f, 1e-6f);
    EXPECT_NEAR(values.z, 0.1f, 1e-6f);
    pose->m_X[0].q = float4(1.0f, 0.0f, 0.0f, 0.0f);
    // The rotation has w = 0. The expected 1e6 is what 1 divided by a w held at 1e-6 gives, a
    // large but finite value.
    EXPECT_NEAR(SkeletonGetDoF(skeleton, pose, 0).x, 1e6f, 1.0f);
    float4 rotation = Unit(0.3f, 0.1f, 0.2f, 0.9f);
    float4 before = rotation;
    SkeletonAlign(skeleton, math::quatIdentity(), rotation, 0);
    // Without axes there is no bone direction to align, so the rotation must stay exactly as it
    // was.
    EXPECT_EQ(math::dot(rotation, before), math::dot(before, before));
    DestroySkeletonPose(pose, TestAllocator());
    DestroySkeleton(skeleton, TestAllocator());
}

TEST_F(OneNodeWithAxes, AlignTurnsTheBoneAxisOntoTheReferencesByTheShortestArc)
{
    const float4 x(1.0f, 0.0f, 0.0f, 0.0f);
    const float4 reference = Unit(-0.4f, 0.2f, 0.7f, 0.5f);
    const float4 before = Unit(0.3f, 0.1f, -0.2f, 0.9f);
    float4 rotation = before;
    SkeletonAlign(m_Skeleton, reference, rotation, 1);
    // The bone axis is x carried through the node's rotation and then kPost, so both directions
    // are built with the same product.
    const float4 wanted = math::quatMulVec(math::quatMul(reference, kPost), x);
    const float4 current = math::quatMulVec(math::quatMul(before, kPost), x);
    EXPECT_NEAR(math::dot3(math::quatMulVec(math::quatMul(rotation, kPost), x), wanted), 1.0f, 1e-6f);
    // The turn from before to the result is about the normal of the two axes.
    const float4 turn = math::quatMul(rotation, math::quatConj(before));
    // The vector part of the turn is its axis scaled. Being perpendicular to both bone directions,
    // it holds no extra twist about either one.
    EXPECT_NEAR(math::dot3(turn, current), 0.0f, 1e-6f);
    EXPECT_NEAR(math::dot3(turn, wanted), 0.0f, 1e-6f);
    EXPECT_NEAR(math::length(rotation), 1.0f, 1e-6f);
}
