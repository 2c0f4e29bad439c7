/*
 * Tests the way from a HumanPose to a skeleton pose and the helpers around it. RetargetTo is
 * compared with the Python reference over bodies with various bones missing, and its handling of a
 * second pose and of foot goals is tested apart. The other tests cover the muscle values of absent
 * bones, mass centres and body root, goal orientation offsets and finger values. The HumanBody
 * fixture supplies the body, and random poses come from fixed seeds, so a failure can be repeated.
 * Where two runs should do the same arithmetic, results are compared bit for bit.
 */
#include "Runtime/jorvel/human/Human.h"
#include "Runtime/jorvel/skeleton/SkeletonDoF.h"
#include "Tests/Runtime/jorvel/human/HumanTestSupport.h"

#include <bit>
#include <gtest/gtest.h>

using namespace jorvel::human;
using namespace jorvel_test;
using math::float4;
using math::trsX;

namespace
{
// Text of one reference problem: the body, the placement x, pose a and, if given, pose b. The flag
// in the header and the presence of b both depend on the pointer, so they cannot disagree.
std::string Describe(const Human& human, const HumanPose& a, const HumanPose* b, const trsX& x)
{
    std::ostringstream out;
    out.precision(9);
    DescribeHuman(out, "retarget", human, b != nullptr);
    Write(out, x);
    Write(out, a);
    if (b != nullptr)
        Write(out, *b);
    return out.str();
}

struct RetargetCase
{
    const char* name;
    std::vector<int> absent;
    bool translationDoF;
    bool secondPose;
    // Scale of the goal transforms in both poses; a value other than 1 shows whether the goals'
    // scale is taken into account.
    float goalScale;
    // Clears the muscles of the first pose after it has been drawn, leaving its root and goals
    // random.
    bool zeroMuscles;
    // The avatar root's default rotation turns the measured body (each branch of the orientation's matrix conversion).
    float4 rootTurn;
};

const RetargetCase kRetargetCases[] = {
    {"every bone, pose A alone", {}, false, false, 1.0f, false, float4(0.0f, 0.0f, 0.0f, 1.0f)},
    {"all muscles 0, toes and jaw absent", {kLeftToes, kRightToes, kJaw}, false, false, 1.0f, true, float4(0.0f, 1.0f, 0.0f, 0.0f)},
    {"no neck, chest bones or shoulders, offsets, pose B", {kNeck, kChest, kUpperChest, kLeftShoulder, kRightShoulder}, true, true, 1.0f, false,
     Unit(0.0f, 0.0f, 1.0f, 0.2f)},
    {"no upper chest, eyes or jaw, pose B, goal scale 2", {kUpperChest, kLeftEye, kRightEye, kJaw}, true, true, 2.0f, false,
     Unit(1.0f, 0.0f, 0.0f, 0.3f)},
    {"turned a quarter about y", {}, true, false, 1.0f, false, Unit(0.0f, 0.8f, 0.0f, 0.6f)},
    {"upside down", {}, false, false, 1.0f, false, Unit(0.1f, 0.0f, 1.0f, 0.0f)},
};
} // namespace

TEST_F(HumanBody, RetargetToMatchesTheSciPyReference)
{
    const trsX x(float4(0.3f, -0.1f, 2.0f, 0.0f), Unit(0.1f, 0.4f, -0.05f, 1.0f), float4(1.5f, 1.5f, 1.5f, 1.0f));
    for (const RetargetCase& c : kRetargetCases)
    {
        // A fresh body per case.
        TearDown();
        // Rebuilding maps all bones again and gives a default pose without the root turn of the
        // previous case.
        SetUp();
        Unmap(c.absent);
        m_Human.m_HasTranslationDoF = c.translationDoF;
        // Has to follow SetUp, which creates a new default pose.
        m_Default->m_X[0].q = c.rootTurn;
        HumanPose a, b, out;
        // Different seeds keep the poses apart, so taking a part from the wrong one shows.
        RandomPose(a, 11, c.goalScale);
        RandomPose(b, 23, c.goalScale);
        if (c.zeroMuscles)
            std::fill(std::begin(a.m_Muscles), std::end(a.m_Muscles), 0.0f);
        const HumanPose* second = c.secondPose ? &b : nullptr;
        auto rows = RunReference("human/human_reference.py", Describe(m_Human, a, second, x));
        // The rows are the nodes, then the root and four goals, one row of muscles and four hint
        // positions. Muscles are therefore at kNodeCount + 5 and hints from kNodeCount + 6.
        ASSERT_EQ(rows.size(), size_t(kNodeCount + 5 + 1 + 4)) << c.name;

        RetargetTo(&m_Human, &a, second, x, &out, m_Local, m_Global);
        for (int i = 0; i < kNodeCount; ++i)
            ExpectSameTransform(m_Local->m_X[i], rows[i].data(), 2e-5, std::string(c.name) + ", node " + std::to_string(i));
        ExpectSameTransform(out.m_RootX, rows[kNodeCount].data(), 2e-5, std::string(c.name) + ", root");
        for (int g = 0; g < kGoalCount; ++g)
            ExpectSameTransform(out.m_Goals[g].m_X, rows[kNodeCount + 1 + g].data(), 2e-5, std::string(c.name) + ", goal " + std::to_string(g));
        for (int m = 0; m < kMuscleCount; ++m)
            EXPECT_NEAR(out.m_Muscles[m], rows[kNodeCount + 5][m], 1e-6) << c.name << ", muscle " << m;

        // The hint positions are read from the global pose, which has to match the final local
        // one.
        jorvel::skeleton::SkeletonPoseComputeGlobal(m_Skeleton, m_Local, m_Global);
        for (int g = 0; g < kGoalCount; ++g)
        {
            const float4 hint = HumanGetHintPosition(&m_Human, m_Global, g);
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(hint[k], rows[kNodeCount + 6 + g][k], 2e-5) << c.name << ", hint " << g;
        }
        // An unmapped node keeps its default rotation untouched.
        for (int bone : c.absent)
            EXPECT_EQ(std::memcmp(&m_Local->m_X[bone + 1].q, &m_Default->m_X[bone + 1].q, sizeof(float4)), 0) << c.name << ", bone " << bone;
    }
}

TEST(HumanPoseAdjustForMissingBones, MovesTheValuesOfAbsentBonesToTheirNeighbours)
{
    struct Case
    {
        const char* name;
        std::vector<int> absent;
        // Pairs of muscle index and value. Input muscles not listed keep their default, and result
        // muscles not listed are not checked.
        std::vector<std::pair<int, float>> in, expected;
    };
    // The neck passes its value on in full, the upper chest by half, and a shoulder by 0.15 or
    // 0.28125 depending on the muscle. With both chest bones gone the upper chest's share goes on
    // through the chest to the spine: muscle 0 becomes 0.1 + 0.2 + 0.5 * 0.4 = 0.5. The source
    // muscles listed as 0 must be emptied, or their values would count twice.
    const Case cases[] = {
        {"neck", {kNeck}, {{12, 0.3f}, {9, 0.2f}}, {{12, 0.5f}, {9, 0.0f}}},
        {"both chest bones", {kChest, kUpperChest}, {{0, 0.1f}, {3, 0.2f}, {6, 0.4f}, {4, -0.3f}, {7, 0.5f}},
         {{0, 0.1f + 0.2f + 0.5f * 0.4f}, {1, -0.3f + 0.5f * 0.5f}, {3, 0.0f}, {6, 0.0f}, {4, 0.0f}}},
        {"upper chest", {kUpperChest}, {{3, 0.2f}, {8, 0.6f}, {0, 0.1f}}, {{3, 0.2f}, {5, 0.3f}, {8, 0.0f}, {0, 0.1f}}},
        {"shoulders", {kLeftShoulder, kRightShoulder}, {{37, 0.4f}, {38, -0.8f}, {39, 0.1f}, {40, 0.2f}, {46, 1.0f}, {47, 0.5f}},
         {{39, 0.1f + 0.15f * 0.4f}, {40, 0.2f - 0.28125f * 0.8f}, {37, 0.0f}, {38, 0.0f}, {48, 0.15f}, {49, 0.140625f}, {46, 0.0f}, {47, 0.0f}}},
        {"every bone present", {}, {{9, 0.2f}, {6, 0.4f}, {37, 0.4f}}, {{9, 0.2f}, {6, 0.4f}, {37, 0.4f}, {12, 0.0f}, {39, 0.0f}}},
    };
    for (const Case& c : cases)
    {
        // No skeleton is set: the bone indices are what tells the function which bones are absent.
        Human human;
        for (int b = 0; b < kBoneCount; ++b)
            human.m_BoneIndices[b] = b + 1;
        for (int b : c.absent)
            human.m_BoneIndices[b] = -1;
        HumanPose pose;
        for (auto [muscle, value] : c.in)
            pose.m_Muscles[muscle] = value;
        HumanPoseAdjustForMissingBones(&human, &pose);
        for (auto [muscle, value] : c.expected)
            EXPECT_FLOAT_EQ(pose.m_Muscles[muscle], value) << c.name << ", muscle " << muscle;
    }
}

TEST_F(HumanBody, BodyRootCountsOnlyPresentBonesAndTheLeftLowerArmCentreSkipsItsOwnNode)
{
    jorvel::skeleton::SkeletonPoseCopy(m_Default, m_Local);
    jorvel::skeleton::SkeletonPoseComputeGlobal(m_Skeleton, m_Local, m_Global);
    // Reads m_Global at the time of the call and needs a mapped bone.
    const auto p = [&](int bone) { return m_Global->m_X[NodeOf(bone)].t; };
    const float4 left = HumanComputeBoneMassCenter(&m_Human, m_Global, kLeftLowerArm);
    const float4 right = HumanComputeBoneMassCenter(&m_Human, m_Global, kRightLowerArm);
    for (int k = 0; k < 3; ++k)
    {
        // The two sides differ: the left centre lies halfway between upper arm and hand, the right
        // one between lower arm and hand. One shared formula for both would fail here.
        EXPECT_FLOAT_EQ(left[k], 0.5f * (p(kLeftUpperArm)[k] + p(kLeftHand)[k]));
        EXPECT_FLOAT_EQ(right[k], 0.5f * (p(kRightLowerArm)[k] + p(kRightHand)[k]));
    }

    // An absent bone's node may be anywhere and its mass anything.
    Unmap({kJaw, kLeftToes});
    // Taken after the bones are unmapped, so the two results differ just by what is then done to
    // the absent bones.
    const trsX root = HumanComputeRootXform(&m_Human, m_Global);
    m_Human.m_BoneMasses[kJaw] = 100.0f;
    // NodeOf would give -1 here, so the nodes are addressed directly.
    m_Global->m_X[kJaw + 1].t = float4(50.0f, -3.0f, 7.0f, 0.0f);
    m_Global->m_X[kLeftToes + 1].t = float4(-20.0f, 0.0f, 1.0f, 0.0f);
    const trsX moved = HumanComputeRootXform(&m_Human, m_Global);
    EXPECT_EQ(std::memcmp(&root, &moved, sizeof(trsX)), 0);
    EXPECT_EQ(root.s.x, 1.0f);
}

TEST_F(HumanBody, SecondPosePosesTheBodyThatTheFirstPlaces)
{
    const trsX x(float4(1.0f, 0.0f, -2.0f, 0.0f), Unit(0.0f, 0.3f, 0.0f, 1.0f), float4(1.0f));
    HumanPose a, b, out, fromA, fromB;
    RandomPose(a, 5, 1.0f);
    RandomPose(b, 6, 1.0f);
    RetargetTo(&m_Human, &a, nullptr, x, &fromA, m_Local, m_Global);
    // Saved now, because the third call writes its result into m_Local again.
    const trsX hipsA = m_Local->m_X[NodeOf(kHips)];
    const trsX rootA = m_Local->m_X[0];
    // Goes to m_Work so that the second pose's rotations are still there for the comparison;
    // m_Global is overwritten by each call.
    RetargetTo(&m_Human, &b, nullptr, x, &fromB, m_Work, m_Global);
    RetargetTo(&m_Human, &a, &b, x, &out, m_Local, m_Global);

    // Hips, avatar root and body root have to come from the first pose, goals, other bone
    // rotations and muscles from the second.
    EXPECT_EQ(std::memcmp(&m_Local->m_X[NodeOf(kHips)], &hipsA, sizeof(trsX)), 0);
    EXPECT_EQ(std::memcmp(&m_Local->m_X[0], &rootA, sizeof(trsX)), 0);
    EXPECT_EQ(std::memcmp(&out.m_RootX, &fromA.m_RootX, sizeof(trsX)), 0);
    for (int g = 0; g < kGoalCount; ++g)
        EXPECT_EQ(std::memcmp(&out.m_Goals[g].m_X, &fromB.m_Goals[g].m_X, sizeof(trsX)), 0) << g;
    // Starts at 1, as the hips were compared with the first pose above.
    for (int bone = 1; bone < kBoneCount; ++bone)
        EXPECT_EQ(std::memcmp(&m_Local->m_X[NodeOf(bone)].q, &m_Work->m_X[NodeOf(bone)].q, sizeof(float4)), 0) << bone;
    for (int m = 0; m < kMuscleCount; ++m)
        EXPECT_EQ(out.m_Muscles[m], fromB.m_Muscles[m]) << m;
}

TEST_F(HumanBody, FootGoalsMoveBackByTheFootLengthTimesTheirScale)
{
    // An identity placement leaves the body scale and the shift along the foot as the changes to
    // expect.
    const trsX identity;
    HumanPose pose, out;
    RandomPose(pose, 9, 2.0f);
    RetargetTo(&m_Human, &pose, nullptr, identity, &out, m_Local, m_Global);
    // The same numbers as the m_Length values that SetUp gives the feet.
    const float lengths[2] = {0.07f, 0.08f};
    for (int g = 0; g < 2; ++g)
    {
        const trsX& source = pose.m_Goals[g].m_X;
        // The shift runs along the goal's own negative x axis by goal scale times foot length, 2 *
        // 0.07 = 0.14 for the first foot. It is added after the translation has been multiplied by
        // m_Scale, so 1.2 does not apply to it.
        const float4 back = math::quatMulVec(source.q, float4(-2.0f * lengths[g], 0.0f, 0.0f, 0.0f));
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(out.m_Goals[g].m_X.t[k], m_Human.m_Scale * source.t[k] + back[k], 1e-6) << g;
    }
    // The hands' goals are only placed.
    for (int k = 0; k < 3; ++k)
        EXPECT_FLOAT_EQ(out.m_Goals[kLeftHandGoal].m_X.t[k], m_Human.m_Scale * pose.m_Goals[kLeftHandGoal].m_X.t[k]);
}

TEST(HumanGetGoalOrientationOffset, HandOffsetsUseTheStoredHalfRootOfTwo)
{
    // The stored value is four float steps above 0x3F3504F3, the float nearest to the square root
    // of one half. EXPECT_FLOAT_EQ accepts a difference of 4 ULPs and would not tell them apart,
    // so the bits are compared.
    EXPECT_EQ(std::bit_cast<uint32_t>(HumanGetGoalOrientationOffset(kLeftHandGoal).x), 0x3F3504F7u);
    EXPECT_EQ(std::bit_cast<uint32_t>(HumanGetGoalOrientationOffset(kRightHandGoal).w), 0x3F3504F7u);
    const float4 foot = HumanGetGoalOrientationOffset(kRightFootGoal);
    EXPECT_EQ(foot.y, -0.5f);
    EXPECT_EQ(foot.w, 0.5f);
}

TEST_F(HumanBody, PresentHandsGetTheirFingerValues)
{
    // Unmapped body nodes stand in for the thumbs' proximal phalanges.
    Unmap({kLeftToes, kRightToes});
    // m_Human refers to these locals, so it must not be used with them after the test body ends.
    jorvel::hand::Hand left, right;
    // The toes are unmapped and so not posed as body bones, which means that a change of their
    // nodes comes from the finger values.
    left.m_HandBoneIndex[0] = kLeftToes + 1;
    right.m_HandBoneIndex[0] = kRightToes + 1;
    m_Human.m_LeftHand.Set(&left);
    m_Human.m_RightHand.Set(&right);
    HumanPose pose;
    pose.m_LeftFingers.m_FingerValues[0] = 0.5f;
    pose.m_LeftFingers.m_FingerValues[1] = -0.3f;
    pose.m_RightFingers.m_FingerValues[0] = -0.7f;
    const auto expected = [&](int node, float stretch, float spread) {
        // Starts from the default pose each time, so an earlier call leaves nothing behind in the
        // result.
        jorvel::skeleton::SkeletonPoseCopy(m_Default, m_Work);
        jorvel::skeleton::SkeletonSetDoF(m_Skeleton, m_Work, float4(0.0f, spread, stretch, 0.0f), node);
        return m_Work->m_X[node].q;
    };
    // The right hand's spread was not set above and stays 0.
    const float4 leftThumb = expected(kLeftToes + 1, 0.5f, -0.3f), rightThumb = expected(kRightToes + 1, -0.7f, 0.0f);

    struct Case
    {
        uint8_t hasLeft, hasRight;
    };
    for (const Case& c : {Case{1, 0}, Case{0, 1}, Case{1, 1}})
    {
        m_Human.m_HasLeftHand = c.hasLeft;
        m_Human.m_HasRightHand = c.hasRight;
        // Resetting the pose lets a hand that is switched off show the default rotation instead of
        // the previous case's result.
        jorvel::skeleton::SkeletonPoseCopy(m_Default, m_Local);
        Human2SkeletonPose(&m_Human, &pose, m_Local);
        const float4& l = m_Local->m_X[kLeftToes + 1].q;
        const float4& r = m_Local->m_X[kRightToes + 1].q;
        // A hand whose flag is 0 must leave its thumb alone even though the hand is set and has
        // finger values.
        EXPECT_EQ(std::memcmp(&l, c.hasLeft ? &leftThumb : &m_Default->m_X[kLeftToes + 1].q, sizeof(float4)), 0) << int(c.hasLeft);
        EXPECT_EQ(std::memcmp(&r, c.hasRight ? &rightThumb : &m_Default->m_X[kRightToes + 1].q, sizeof(float4)), 0) << int(c.hasRight);
    }
}
