/*
 * Checks how MotionOutput values are blended, copied, layered, cleared and turned into deltas. The
 * blending tests accumulate into one MotionOutput: Begin where it is called, one Node call per
 * input with its weight, then End with the sum of those weights. The same flags and mask go to
 * each call of a sequence, since they select which fields take part. SampleOutput supplies the
 * usual input, so expected numbers in the tests trace back to it.
 */
#include "Runtime/jorvel/animation/MotionOutput.h"

#include <gtest/gtest.h>

using namespace jorvel::animation;
using jorvel::human::FullBodyMask;
using jorvel::human::HumanPoseMask;
using math::float4;
using math::trsX;

namespace
{
// The fields set here are non-zero and differ between left and right foot, so a field that is
// skipped or taken from the wrong side shows up. The rest keep what the constructor gives them.
MotionOutput SampleOutput()
{
    MotionOutput m;
    m.m_DeltaTime = 0.5f;
    m.m_Velocity = float4(1.0f, -2.0f, 0.5f, 0.0f);
    m.m_AngularVelocity = float4(0.1f, 0.2f, -0.3f, 0.0f);
    m.m_MotionX = trsX(float4(2.0f, 0.0f, -4.0f, 0.0f), math::normalize(float4(0.2f, 0.5f, 0.1f, 0.8f)), float4(1.0f));
    m.m_RootX = trsX(float4(0.0f, 1.0f, 0.0f, 0.0f), math::normalize(float4(-0.3f, 0.1f, 0.0f, 0.9f)), float4(1.0f));
    m.m_LeftFootGoalX.t = float4(0.4f, 0.0f, 0.0f, 0.0f);
    m.m_LeftFootSpeedT = 3.0f;
    m.m_RightFootSpeedQ = 2.0f;
    m.m_GravityWeight = 0.8f;
    m.m_FootPivotWeight = 1.0f;
    return m;
}
} // namespace

TEST(MotionOutput, EmptyBlendGivesIdentityAndZeroWeights)
{
    // Starting from sample values means the zeros checked below must come from Begin and End. The
    // total weight of 0 must not reach a division or the normalising of a zero quaternion. The
    // delta time is expected to survive.
    MotionOutput acc = SampleOutput();
    MotionOutputBlendBegin(acc, true, true);
    MotionOutputBlendEnd(acc, true, true, FullBodyMask(), 0.0f);
    EXPECT_EQ(acc.m_DeltaTime, 0.5f);
    for (const trsX* x : {&acc.m_RootX, &acc.m_MotionX, &acc.m_MotionStartX, &acc.m_TargetX, &acc.m_LeftFootGoalX, &acc.m_RightFootDeltaX})
    {
        EXPECT_EQ(math::length(x->q - math::quatIdentity()), 0.0f);
        EXPECT_EQ(math::length(x->t), 0.0f);
    }
    EXPECT_EQ(math::length(acc.m_Velocity), 0.0f);
    EXPECT_EQ(acc.m_GravityWeight, 0.0f);
    EXPECT_EQ(acc.m_FootPivotWeight, 0.0f);
}

TEST(MotionOutput, HalfWeightFillsWithIdentityAndHalvesTranslations)
{
    const MotionOutput in = SampleOutput();
    MotionOutput acc;
    MotionOutputBlendBegin(acc, true, true);
    MotionOutputBlendNode(acc, in, 0.5f, true, true, FullBodyMask());
    MotionOutputBlendEnd(acc, true, true, FullBodyMask(), 0.5f);
    // The half of the weight that no node supplied goes to the identity, hence the added w of 0.5
    // before normalising. Translations shrink instead: (2, 0, -4) becomes (1, 0, -2).
    float4 expected = math::normalize(in.m_MotionX.q * 0.5f + float4(0.0f, 0.0f, 0.0f, 0.5f));
    EXPECT_NEAR(math::length(acc.m_MotionX.q - expected), 0.0f, 1e-6f);
    EXPECT_NEAR(math::length(acc.m_MotionX.t - in.m_MotionX.t * 0.5f), 0.0f, 1e-7f);
    EXPECT_NEAR(math::length(acc.m_Velocity - in.m_Velocity * 0.5f), 0.0f, 1e-7f);
    // Unlike the translations, these weights come back whole: 0.8 stays 0.8 although the total is
    // only 0.5.
    EXPECT_FLOAT_EQ(acc.m_GravityWeight, in.m_GravityWeight);
    EXPECT_FLOAT_EQ(acc.m_FootPivotWeight, in.m_FootPivotWeight);
    // Speeds take the larger value, whatever the weight.
    EXPECT_EQ(acc.m_LeftFootSpeedT, 3.0f);
}

TEST(MotionOutput, PartialBlendOfANegativeWRotationTakesTheShortWay)
{
    // 40 degrees about z stored with w < 0: half of it is 20 degrees.
    const float4 z(0.0f, 0.0f, 1.0f, 0.0f);
    MotionOutput in = SampleOutput();
    // Adding the identity without matching signs would give about (0, 0, -0.171, 0.030), a turn of
    // 160 degrees instead of 20.
    in.m_MotionX.q = -math::quatAxisAngle(z, 0.6981317f);
    in.m_LeftFootDeltaX.q = in.m_MotionX.q;
    MotionOutput acc;
    MotionOutputBlendBegin(acc, true, true);
    MotionOutputBlendNode(acc, in, 0.5f, true, true, FullBodyMask());
    MotionOutputBlendEnd(acc, true, true, FullBodyMask(), 0.5f);
    const float4 half = math::quatAxisAngle(z, 0.3490659f);
    // A quaternion and its negative are the same rotation, so the absolute dot product is
    // compared.
    EXPECT_NEAR(std::fabs(math::dot(acc.m_MotionX.q, half)), 1.0f, 1e-6f);
    EXPECT_NEAR(std::fabs(math::dot(acc.m_LeftFootDeltaX.q, half)), 1.0f, 1e-6f);
}

TEST(MotionOutput, OppositeQuaternionsBlendToTheFirst)
{
    MotionOutput a = SampleOutput(), b = SampleOutput();
    // Summed as they are, q and -q at equal weights cancel to zero and leave nothing to normalise.
    // The second has to be flipped to the sign of the first, so the plain difference from a is
    // checked, sign included.
    b.m_MotionX.q = -a.m_MotionX.q;
    MotionOutput acc;
    MotionOutputBlendBegin(acc, true, false);
    MotionOutputBlendNode(acc, a, 0.5f, true, false, HumanPoseMask());
    MotionOutputBlendNode(acc, b, 0.5f, true, false, HumanPoseMask());
    MotionOutputBlendEnd(acc, true, false, HumanPoseMask(), 1.0f);
    EXPECT_NEAR(math::length(acc.m_MotionX.q - a.m_MotionX.q), 0.0f, 1e-6f);
}

TEST(MotionOutput, FeetStayUnlessHumanAndMasked)
{
    const MotionOutput in = SampleOutput();
    HumanPoseMask noLeftFoot = FullBodyMask();
    // Clearing index 56 holds back the left foot's fields alone; the second case expects the right
    // foot to change still.
    noLeftFoot.set(56, false);
    struct Case
    {
        bool isHuman;
        HumanPoseMask mask;
        bool leftChanges, rightChanges;
    } cases[] = {{false, FullBodyMask(), false, false}, {true, noLeftFoot, false, true}, {true, FullBodyMask(), true, true}};
    for (const Case& c : cases)
    {
        MotionOutput copy, blended, overridden;
        MotionOutputCopy(copy, in, true, c.isHuman, c.mask);
        // A layer weight above 1 acts as 1: the velocity checked below is 1, not 2.
        MotionAddOverrideLayer(overridden, in, 2.0f, true, c.isHuman, c.mask);
        // No Begin comes first here; the node goes into a newly constructed accumulator.
        MotionOutputBlendNode(blended, in, 1.0f, true, c.isHuman, c.mask);
        MotionOutputBlendEnd(blended, true, c.isHuman, c.mask, 1.0f);
        for (const MotionOutput* m : {&copy, &overridden})
        {
            EXPECT_EQ(m->m_LeftFootSpeedT, c.leftChanges ? 3.0f : 0.0f) << c.isHuman;
            EXPECT_EQ(m->m_RightFootSpeedQ, c.rightChanges ? 2.0f : 0.0f) << c.isHuman;
            // The pivot weight follows the human flag only. With the left foot masked out it is
            // still taken over.
            EXPECT_EQ(m->m_FootPivotWeight, c.isHuman ? 1.0f : 0.0f);
            EXPECT_EQ(m->m_Velocity.x, 1.0f);
            // The input's delta time is 0.5, but neither a copy nor an override layer carries it
            // across.
            EXPECT_EQ(m->m_DeltaTime, 0.0f);
        }
        EXPECT_EQ(blended.m_LeftFootGoalX.t.x, c.leftChanges ? 0.4f : 0.0f);
        EXPECT_EQ(blended.m_FootPivotWeight, c.isHuman ? 1.0f : 0.0f);
    }
    MotionOutput untouched = in;
    // With both flags false nothing is selected, so copying a default value leaves the velocity at
    // 1.
    MotionOutputCopy(untouched, MotionOutput(), false, false, FullBodyMask());
    EXPECT_EQ(untouched.m_Velocity.x, 1.0f);
}

TEST(MotionOutput, OverrideBelowOneInterpolates)
{
    const MotionOutput layer = SampleOutput();
    MotionOutput out;
    MotionAddOverrideLayer(out, layer, 0.25f, true, false, HumanPoseMask());
    // A quarter of the way from the default 0 to the layer's value: -2 gives -0.5, and the gravity
    // weight 0.8 gives 0.2.
    EXPECT_FLOAT_EQ(out.m_Velocity.y, -0.5f);
    EXPECT_FLOAT_EQ(out.m_GravityWeight, 0.2f);
    float4 expected = math::normalize(math::quatIdentity() + (layer.m_MotionX.q - math::quatIdentity()) * 0.25f);
    EXPECT_NEAR(math::length(out.m_MotionX.q - expected), 0.0f, 1e-6f);
}

TEST(MotionOutput, DeltasRoundTripThroughRates)
{
    MotionOutput m;
    m.m_DeltaTime = 0.25f;
    const float4 p(0.3f, -0.2f, 1.0f, 0.0f);
    const float4 q = math::quatAxisAngle(math::normalize3(float4(1.0f, 2.0f, -0.5f, 0.0f)), 0.7f);
    // The rotation is passed negated to show that its sign does not matter. The rate must be 0.7 /
    // 0.25 = 2.8, not the long way round, (2 pi - 0.7) / 0.25, about 22.3.
    MotionOutputSetDeltaTransform(m, trsX(p, -q, float4(1.0f)));
    EXPECT_NEAR(math::length(MotionOutputGetDeltaPosition(m) - p), 0.0f, 1e-6f);
    EXPECT_NEAR(std::fabs(math::dot(MotionOutputGetDeltaRotation(m), q)), 1.0f, 1e-6f);
    EXPECT_NEAR(math::length3(m.m_AngularVelocity), 0.7f / 0.25f, 1e-5f);
    // With no time step there is no rate to form, so the deltas must read back as exactly zero and
    // identity, not as infinity or NaN.
    m.m_DeltaTime = 0.0f;
    MotionOutputSetDeltaTransform(m, trsX(p, q, float4(1.0f)));
    EXPECT_EQ(math::length(MotionOutputGetDeltaPosition(m)), 0.0f);
    EXPECT_EQ(math::length(MotionOutputGetDeltaRotation(m) - math::quatIdentity()), 0.0f);

    MotionOutput layer = SampleOutput();
    // This clear resets the foot goal and the delta time but keeps the gravity weight and the
    // motion transform; the full clear below resets the motion transform and the pivot weight too.
    MotionOutputClearAdditiveLayer(layer);
    EXPECT_EQ(layer.m_GravityWeight, 0.8f);
    EXPECT_EQ(layer.m_MotionX.t.x, 2.0f);
    EXPECT_EQ(layer.m_LeftFootGoalX.t.x, 0.0f);
    EXPECT_EQ(layer.m_DeltaTime, 0.0f);
    MotionOutputClear(layer);
    EXPECT_EQ(layer.m_MotionX.t.x, 0.0f);
    EXPECT_EQ(layer.m_FootPivotWeight, 0.0f);
}
