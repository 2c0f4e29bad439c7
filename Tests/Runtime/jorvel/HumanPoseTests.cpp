/*
 * Pins down the arithmetic of human poses and the tables that name muscles and bones. The pose
 * tests start from SamplePose, whose values vary by index and side so that a swapped or skipped
 * entry shows. Blending follows a fixed order: begin resets the accumulator, each node adds its
 * weighted pose, and end takes the total weight, fills what is missing up to 1 with identity and
 * normalises rotations. Layers, masks and differences work directly on an output pose. The name
 * tables are static, so they must be initialised before reading and cleaned up afterwards.
 */
#include "Runtime/jorvel/human/HumanPose.h"
#include "Runtime/jorvel/human/HumanTrait.h"

#include <gtest/gtest.h>

using namespace jorvel::human;
using math::float4;
using math::trsX;

namespace
{
float4 Unit(float x, float y, float z, float w) { return math::normalize(float4(x, y, z, w)); }

// Muscles alternate in sign, 0.01, -0.02, 0.03 and so on, while left fingers are never negative
// and right fingers never positive. A wrong index, side or sign therefore changes a comparison.
HumanPose SamplePose()
{
    HumanPose pose;
    pose.m_RootX = trsX(float4(0.1f, 0.9f, -0.3f, 0.0f), Unit(0.1f, 0.3f, -0.2f, 0.9f), float4(1.0f, 1.0f, 1.0f, 1.0f));
    for (int g = 0; g < kGoalCount; ++g)
    {
        pose.m_Goals[g].m_X = trsX(float4(0.2f * g, -0.1f * g, 0.3f, 0.0f), Unit(0.1f * g, -0.2f, 0.3f, 0.8f), float4(1.0f));
        pose.m_Goals[g].m_PositionWeight = 0.1f * (g + 1);
        pose.m_Goals[g].m_HintWeight = 0.5f + g;
    }
    for (int m = 0; m < kMuscleCount; ++m)
        pose.m_Muscles[m] = 0.01f * (m + 1) * (m % 2 ? -1.0f : 1.0f);
    for (int i = 0; i < jorvel::hand::kFingerValueCount; ++i)
    {
        pose.m_LeftFingers.m_FingerValues[i] = 0.02f * i;
        pose.m_RightFingers.m_FingerValues[i] = -0.03f * i;
    }
    for (int i = 0; i < kTDoFCount; ++i)
        pose.m_TranslationDoFs[i] = float4(0.01f * i, -0.02f * i, 0.005f * i, 0.0f);
    // The w lane is nonzero so that the mirror test can see it survive.
    pose.m_LookAtPoint = float4(1.0f, 2.0f, 3.0f, 4.0f);
    return pose;
}

// A quaternion and its negation are the same rotation, so the absolute dot product is compared
// with 1. This holds for unit quaternions only, which means a missing normalisation fails too.
void ExpectSameRotation(const float4& a, const float4& b, float tolerance = 1e-6f)
{
    EXPECT_NEAR(std::fabs(math::dot(a, b)), 1.0f, tolerance);
}

// With the default tolerance of 0 the values must match exactly. Root, goals and look-at point are
// not compared, so tests that care about them check them separately.
void ExpectSameValues(const HumanPose& a, const HumanPose& b, float tolerance = 0.0f)
{
    for (int m = 0; m < kMuscleCount; ++m)
        EXPECT_NEAR(a.m_Muscles[m], b.m_Muscles[m], tolerance) << m;
    for (int i = 0; i < jorvel::hand::kFingerValueCount; ++i)
    {
        EXPECT_NEAR(a.m_LeftFingers.m_FingerValues[i], b.m_LeftFingers.m_FingerValues[i], tolerance);
        EXPECT_NEAR(a.m_RightFingers.m_FingerValues[i], b.m_RightFingers.m_FingerValues[i], tolerance);
    }
    for (int i = 0; i < kTDoFCount; ++i)
        EXPECT_NEAR(math::length(a.m_TranslationDoFs[i] - b.m_TranslationDoFs[i]), 0.0f, tolerance) << i;
}
} // namespace

TEST(HumanPose, MirrorTwiceRestoresAndLeavesWeightsInTheirSlots)
{
    HumanPose original = SamplePose();
    // Mirroring writes 0 to the w lanes of root translation and translation DoFs. Nonzero numbers
    // here make that visible, and the expected pose below has them zeroed.
    original.m_RootX.t.w = 5.0f;
    original.m_TranslationDoFs[3].w = 2.0f;
    HumanPose pose = original;
    // Source and destination are the same object, so a left-right exchange must not read a side it
    // has already overwritten.
    HumanPoseMirror(pose, pose);
    // Left and right leg exchanged, spine left-right negated.
    EXPECT_EQ(pose.m_Muscles[21], original.m_Muscles[29]);
    EXPECT_EQ(pose.m_Muscles[1], -original.m_Muscles[1]);
    // A centre muscle that is neither exchanged nor negated.
    EXPECT_EQ(pose.m_Muscles[15], original.m_Muscles[15]);
    EXPECT_EQ(pose.m_RightFingers.m_FingerValues[3], original.m_LeftFingers.m_FingerValues[3]);
    EXPECT_EQ(pose.m_Goals[kRightFootGoal].m_X.t.x, -original.m_Goals[kLeftFootGoal].m_X.t.x);
    // The right foot goal now holds the left foot's transform but keeps its own weight.
    EXPECT_EQ(pose.m_Goals[kRightFootGoal].m_PositionWeight, original.m_Goals[kRightFootGoal].m_PositionWeight);
    // Slots 5 and 9 are a left-right pair. The x of slot 5 is 0.05, so slot 9 receives -0.05.
    EXPECT_EQ(pose.m_TranslationDoFs[9].x, -original.m_TranslationDoFs[5].x);
    HumanPoseMirror(pose, pose);
    HumanPose expected = original;
    expected.m_RootX.t.w = 0.0f;
    expected.m_TranslationDoFs[3].w = 0.0f;
    ExpectSameValues(pose, expected);
    EXPECT_EQ(pose.m_RootX.t.w, 0.0f);
    // Negating a translation twice is exact, so no tolerance is needed. Rotations are compared up
    // to sign.
    EXPECT_EQ(math::length(pose.m_RootX.t - expected.m_RootX.t), 0.0f);
    ExpectSameRotation(pose.m_RootX.q, original.m_RootX.q);
    for (int g = 0; g < kGoalCount; ++g)
    {
        EXPECT_NEAR(math::length(pose.m_Goals[g].m_X.t - original.m_Goals[g].m_X.t), 0.0f, 1e-7f) << g;
        ExpectSameRotation(pose.m_Goals[g].m_X.q, original.m_Goals[g].m_X.q);
        EXPECT_EQ(pose.m_Goals[g].m_HintWeight, original.m_Goals[g].m_HintWeight);
    }
    EXPECT_EQ(pose.m_LookAtPoint.w, 4.0f);
}

TEST(HumanPose, BlendEndFillsTheMissingWeightWithIdentity)
{
    HumanPose acc;
    HumanPoseBlendBegin(acc);
    // With a total weight of 0, the rotations consist entirely of the identity fill, (0, 0, 0, 1).
    HumanPoseBlendEnd(acc, 0.0f);
    ExpectSameRotation(acc.m_RootX.q, math::quatIdentity(), 0.0f);
    EXPECT_EQ(acc.m_Goals[3].m_X.q.w, 1.0f);

    HumanPose in = SamplePose();
    // Every lane negative: each product with the zero accumulator is -0.
    in.m_RootX.q = -Unit(0.1f, 0.3f, 0.2f, 0.9f);
    HumanPose negated = in;
    negated.m_RootX.q = -in.m_RootX.q;
    HumanPose first;
    HumanPoseBlendBegin(first);
    // The dot product with the cleared accumulator is -0 here. It must not count as negative: a
    // check of the sign bit would flip the rotation and w would come out positive.
    HumanPoseBlendNode(first, in, 1.0f);
    EXPECT_EQ(first.m_RootX.q.w, in.m_RootX.q.w);
    HumanPoseBlendBegin(acc);
    // The first node never negates: the zero accumulator's dot product is 0.
    HumanPoseBlendNode(acc, negated, 0.6f);
    EXPECT_EQ(acc.m_RootX.q.w, -0.6f * in.m_RootX.q.w);
    // This rotation points against the accumulated -0.6q, so it is negated before adding: -0.6q -
    // 0.6q = -1.2q. Without that step the two would cancel to zero.
    HumanPoseBlendNode(acc, in, 0.6f);
    EXPECT_NEAR(math::length(acc.m_RootX.q + in.m_RootX.q * 1.2f), 0.0f, 1e-6f);
    // Muscles have no hemisphere and simply add up, 0.6 + 0.6 = 1.2 times the value.
    EXPECT_NEAR(acc.m_Muscles[4], 1.2f * in.m_Muscles[4], 1e-6f);
    HumanPoseBlendEnd(acc, 1.2f);
    // A sum of 1 or more only normalises.
    ExpectSameRotation(acc.m_RootX.q, in.m_RootX.q);
    // Translations are not divided by the total weight: 0.9 becomes 1.08.
    EXPECT_NEAR(acc.m_RootX.t.y, 1.2f * in.m_RootX.t.y, 1e-6f);

    HumanPoseBlendBegin(acc);
    HumanPoseBlendNode(acc, in, 0.5f);
    HumanPoseBlendEnd(acc, 0.5f);
    // The missing half is identity, whose only nonzero lane is w, so 0.5 is added there before
    // normalising.
    ExpectSameRotation(acc.m_Goals[1].m_X.q, math::normalize(in.m_Goals[1].m_X.q * 0.5f + float4(0.0f, 0.0f, 0.0f, 0.5f)));
}

TEST(HumanPose, PartialBlendOfANegativeWRotationTakesTheShortWay)
{
    // 40 degrees about z stored with w < 0: half of it is 20 degrees.
    const float4 z(0.0f, 0.0f, 1.0f, 0.0f);
    HumanPose in = SamplePose();
    // The stored w is about -0.94. At half weight that is -0.47, and a plain +0.5 of identity
    // would leave 0.03, a turn of about 160 degrees. The fill has to match the sign of the
    // accumulated w.
    in.m_RootX.q = -math::quatAxisAngle(z, 0.6981317f);
    HumanPose acc;
    HumanPoseBlendBegin(acc);
    HumanPoseBlendNode(acc, in, 0.5f);
    HumanPoseBlendEnd(acc, 0.5f);
    ExpectSameRotation(acc.m_RootX.q, math::quatAxisAngle(z, 0.3490659f));
}

TEST(HumanPose, OverrideLayerCopiesAtFullWeightAndBlendsBelow)
{
    const HumanPose layer = SamplePose();
    HumanPose unnormalised = layer;
    // Deliberately not of unit length: the -2 survives only if full weight copies instead of
    // blending and normalising.
    unnormalised.m_RootX.q = float4(0.0f, 0.0f, 0.0f, -2.0f);
    HumanPose out;
    HumanPoseAddOverrideLayer(out, unnormalised, 1.0f, FullBodyMask());
    EXPECT_EQ(out.m_RootX.q.w, -2.0f);
    ExpectSameValues(out, layer);

    HumanPose half;
    // The output's w is positive and the layer's is -2. Without the negation the larger layer term
    // would win and the result would be -1 instead of 1.
    HumanPoseAddOverrideLayer(half, unnormalised, 0.5f, FullBodyMask());
    // The layer's rotation is negated to the output's hemisphere, then normalised.
    EXPECT_FLOAT_EQ(half.m_RootX.q.w, 1.0f);
    EXPECT_FLOAT_EQ(half.m_Muscles[2], 0.5f * layer.m_Muscles[2]);

    HumanPoseMask noLeftHand = FullBodyMask();
    // A part outside the mask is left as it was in the output, here the zero of a fresh pose,
    // while the other hand is copied.
    noLeftHand.set(kMaskLeftHandIndex, false);
    HumanPose masked;
    HumanPoseAddOverrideLayer(masked, layer, 1.0f, noLeftHand);
    EXPECT_EQ(masked.m_LeftFingers.m_FingerValues[5], 0.0f);
    EXPECT_EQ(masked.m_RightFingers.m_FingerValues[5], layer.m_RightFingers.m_FingerValues[5]);
}

TEST(HumanPose, LayersWithoutWeightChangeNothing)
{
    const HumanPose layer = SamplePose();
    // NaN compares false with everything, so a guard must ask whether the weight is greater than
    // 0. Asking whether it is at most 0 would let NaN through into the pose.
    for (float w : {0.0f, -0.5f, std::nanf("")})
    {
        HumanPose out = SamplePose();
        // Output and layer are otherwise the same pose, so an override would go unnoticed without
        // this difference.
        out.m_Muscles[0] = 7.0f;
        HumanPose before = out;
        HumanPoseAddOverrideLayer(out, layer, w, FullBodyMask());
        HumanPoseAddAdditiveLayer(out, layer, w, FullBodyMask());
        ExpectSameValues(out, before);
        EXPECT_EQ(math::length(out.m_RootX.q - before.m_RootX.q), 0.0f);
    }
}

TEST(HumanPose, AdditiveLayerComposesInTheOutputsFrame)
{
    HumanPose out = SamplePose();
    HumanPose layer;
    layer.m_RootX.t = float4(1.0f, 0.0f, 0.0f, 0.0f);
    layer.m_RootX.q = math::quatAxisAngle(float4(0.0f, 1.0f, 0.0f, 0.0f), 0.4f);
    layer.m_Muscles[7] = 0.5f;
    const HumanPose before = out;
    HumanPoseAddAdditiveLayer(out, layer, 0.5f, FullBodyMask());
    // The layer's offset is first scaled from 1 to 0.5, then turned by the output's rotation as it
    // was before the call, and only then added.
    float4 moved = before.m_RootX.t + math::quatMulVec(before.m_RootX.q, float4(0.5f, 0.0f, 0.0f, 0.0f));
    EXPECT_NEAR(math::length3(out.m_RootX.t - moved), 0.0f, 1e-6f);
    // The weighted layer rotation stands on the right of the product. The reverse order would
    // apply it in the parent frame.
    ExpectSameRotation(out.m_RootX.q, math::quatMul(before.m_RootX.q, math::quatWeight(layer.m_RootX.q, 0.5f)));
    // Muscles add directly: 0.5 times 0.5 gives 0.25, which takes -0.08 to 0.17.
    EXPECT_FLOAT_EQ(out.m_Muscles[7], before.m_Muscles[7] + 0.25f);
}

TEST(HumanPose, MaskedCopyAndClearResetWhatTheMaskExcludes)
{
    const HumanPose source = SamplePose();
    HumanPose full;
    HumanPoseCopy(full, source, FullBodyMask());
    ExpectSameValues(full, source);
    EXPECT_EQ(math::length(full.m_Goals[2].m_X.t - source.m_Goals[2].m_X.t), 0.0f);
    // Copy leaves the weights; only transforms and values travel.
    EXPECT_EQ(full.m_Goals[2].m_PositionWeight, 0.0f);

    HumanPoseMask mask = FullBodyMask();
    mask.set(kMaskMuscleIndex + 10, false);
    mask.set(kMaskGoalIndex + kRightHandGoal, false);
    HumanPose partial = source;
    // The 3 shows that an excluded muscle is reset to 0 by the copy, not kept from the
    // destination.
    partial.m_Muscles[10] = 3.0f;
    HumanPoseCopy(partial, source, mask);
    EXPECT_EQ(partial.m_Muscles[10], 0.0f);
    EXPECT_EQ(partial.m_Muscles[11], source.m_Muscles[11]);
    // An excluded goal goes back to the identity rotation, so its w is 1 rather than 0.
    EXPECT_EQ(partial.m_Goals[kRightHandGoal].m_X.q.w, 1.0f);

    HumanPose cleared = source;
    // The mask names what to keep: excluded parts are cleared and included ones stay.
    HumanPoseClear(cleared, mask);
    EXPECT_EQ(cleared.m_Muscles[10], 0.0f);
    EXPECT_EQ(cleared.m_Muscles[11], source.m_Muscles[11]);
    HumanPoseClear(cleared);
    ExpectSameValues(cleared, HumanPose());
}

TEST(HumanPose, SubThenAddRestoresThePose)
{
    const HumanPose a = SamplePose();
    HumanPose b = SamplePose();
    // Only the root of b differs from a, so its rotation and translation carry the test and the
    // muscle differences are zero.
    b.m_RootX.q = Unit(-0.4f, 0.1f, 0.2f, 0.7f);
    b.m_RootX.t = float4(-1.0f, 0.5f, 2.0f, 0.0f);
    HumanPose delta, back;
    HumanPoseSub(delta, a, b);
    // The order matters, since rotations do not commute: the delta is applied on top of b, the
    // pose that was subtracted.
    HumanPoseAdd(back, b, delta);
    EXPECT_NEAR(math::length3(back.m_RootX.t - a.m_RootX.t), 0.0f, 1e-6f);
    ExpectSameRotation(back.m_RootX.q, a.m_RootX.q);
    ExpectSameValues(back, a, 1e-6f);
    HumanPose weighted;
    HumanPoseWeight(weighted, a, 0.25f);
    EXPECT_FLOAT_EQ(weighted.m_Muscles[3], 0.25f * a.m_Muscles[3]);
    EXPECT_FLOAT_EQ(weighted.m_RootX.t.y, 0.25f * a.m_RootX.t.y);
}

TEST(HumanPose, BoneFromTDoFAndMasks)
{
    // Valid indices run from 0 to 20, and either side of that range yields -1.
    EXPECT_EQ(BoneFromTDoF(0), 7);
    EXPECT_EQ(BoneFromTDoF(20), 19);
    EXPECT_EQ(BoneFromTDoF(21), -1);
    EXPECT_EQ(BoneFromTDoF(-1), -1);
    HumanPoseMask mask = FullBodyMask();
    // The last word uses just its 19 low bits. The bits above them stay clear even in the full
    // mask.
    EXPECT_EQ(mask.m_Words[2], (1u << 19) - 1);
    // Bit 56 stands for the left foot goal. Clearing it must not affect the right foot.
    mask.set(56, false);
    EXPECT_FALSE(MaskHasLeftFootGoal(mask));
    EXPECT_TRUE(MaskHasRightFootGoal(mask));
}

TEST(HumanTrait, NameTablesJoinTheHandVocabulary)
{
    HumanTrait::InitializeMuscleName();
    HumanTrait::InitializeBoneName();
    HumanTrait::InitializeMonoIndicies();
    // 55 body muscles come first, then 20 per hand: left from 55 to 74, right from 75 to 94.
    ASSERT_EQ(HumanTrait::m_MuscleName->size(), 95u);
    // 25 body bones come first, then 15 per hand: left from 25 to 39, right from 40 to 54.
    ASSERT_EQ(HumanTrait::m_BoneName->size(), 55u);
    const auto& muscles = *HumanTrait::m_MuscleName;
    const auto& bones = *HumanTrait::m_BoneName;
    EXPECT_STREQ(muscles[0].c_str(), "Spine Front-Back");
    EXPECT_STREQ(muscles[54].c_str(), "Right Hand In-Out");
    EXPECT_STREQ(muscles[55].c_str(), "Left Thumb 1 Stretched");
    EXPECT_STREQ(muscles[74].c_str(), "Left Little 3 Stretched");
    EXPECT_STREQ(muscles[75].c_str(), "Right Thumb 1 Stretched");
    EXPECT_STREQ(muscles[94].c_str(), "Right Little 3 Stretched");
    EXPECT_STREQ(bones[24].c_str(), "Jaw");
    EXPECT_STREQ(bones[25].c_str(), "Left Thumb Proximal");
    EXPECT_STREQ(bones[39].c_str(), "Left Little Distal");
    EXPECT_STREQ(bones[40].c_str(), "Right Thumb Proximal");
    EXPECT_STREQ(bones[54].c_str(), "Right Little Distal");
    // The mono order moves UpperChest to the end. Bone 9 therefore maps to 54, and bone 10 moves
    // up to 9.
    EXPECT_STREQ((*HumanTrait::m_MonoBoneName)[9].c_str(), "Neck");
    EXPECT_STREQ((*HumanTrait::m_MonoBoneName)[54].c_str(), "UpperChest");
    EXPECT_EQ(HumanTrait::m_BoneIndexToMono[9], 54);
    EXPECT_EQ(HumanTrait::m_BoneIndexToMono[10], 9);
    // A hand has finger muscles 0 to 19. An index outside that range gives only the side prefix,
    // not a failure.
    EXPECT_STREQ(HumanTrait::GetFingerMuscleName(20, true).c_str(), "Left ");
    EXPECT_STREQ(HumanTrait::GetFingerMuscleName(-1, false).c_str(), "Right ");
    // Three bones per finger: 4 = 1 * 3 + 1 is the second finger's middle bone. Index 15 is one
    // past the end and gives the prefix alone.
    EXPECT_STREQ(HumanTrait::GetFingerName(4, true).c_str(), "Left Index Intermediate");
    EXPECT_STREQ(HumanTrait::GetFingerName(15, false).c_str(), "Right ");
    // The references muscles and bones point into these tables and must not be used after this
    // call.
    HumanTrait::CleanupClass();
    EXPECT_EQ(HumanTrait::m_MuscleName, nullptr);
    EXPECT_EQ(HumanTrait::m_BoneIndexToMono, nullptr);
}
