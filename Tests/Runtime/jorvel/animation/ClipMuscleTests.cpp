/*
 * Tests the steps that turn a muscle clip into a pose: mapping a time into the clip, reading slots
 * as transforms, the transform arithmetic for loops, and EvaluateHumanPose, which joins them.
 * MuscleClip supplies a clip constant with its current samples and its deltas. Simple cases carry
 * their expected numbers, while composed rotations are sent as a JSON request to a reference
 * program, whose replies are looked up by key.
 */
#include "Runtime/jorvel/animation/Clip.h"
#include "Runtime/jorvel/animation/ClipMuscle.h"
#include "Runtime/jorvel/animation/ClipMuscleTables.h"
#include "Runtime/jorvel/animation/MotionOutput.h"
#include "Tests/Runtime/jorvel/animation/MuscleClipBuilder.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace jorvel::animation;
using jorvel_test::ExpectX;
using jorvel_test::MakeX;
using jorvel_test::MuscleClip;
using math::float4;
using math::trsX;

namespace
{
// Compares exactly and without tolerance, since a missing curve has to give the identity itself.
// The w lanes of translation and scale are left out.
bool IsIdentity(const trsX& x)
{
    return x.t.x == 0.0f && x.t.y == 0.0f && x.t.z == 0.0f && x.q.x == 0.0f && x.q.y == 0.0f && x.q.z == 0.0f && x.q.w == 1.0f &&
           x.s.x == 1.0f && x.s.y == 1.0f && x.s.z == 1.0f;
}
} // namespace

TEST(ComputeClipTime, LoopCycleSignAndClampCases)
{
    const struct Case
    {
        float time, offset;
        bool loop;
        float speed;
        bool negative;
        float normalized, cycle;
    } kCases[] = {
        {1.3f, 0.0f, false, 1.0f, false, 1.0f, 0.0f},   {-0.2f, 0.0f, false, 1.0f, true, 0.0f, 0.0f},
        {0.3f, 0.5f, false, 1.0f, false, 0.3f, 0.0f},   {2.25f, 0.0f, true, 1.0f, false, 0.25f, 2.0f},
        {-0.25f, 0.0f, true, 1.0f, true, 0.75f, 0.0f},  {-1.25f, 0.0f, true, 1.0f, true, 0.75f, -1.0f},
        {2.25f, 0.0f, true, -1.0f, false, 0.75f, 2.0f}, {0.25f, 0.0f, true, -0.0f, false, 0.75f, 0.0f},
        {2.25f, 0.5f, true, 1.0f, false, 0.75f, 2.0f},  {1.3f, 0.0f, false, -2.0f, false, 0.0f, 0.0f},
        // A previous time below 0 under a current one above it: the flag is the
        // current time's, so the fraction stays negative.
        {-0.1f, 0.0f, true, 1.0f, false, -0.1f, 0.0f},
    };
    for (const Case& c : kCases)
    {
        float normalized = -1.0f, cycle = -1.0f;
        const float seconds = ComputeClipTime(c.time, 1.0f, 3.0f, c.offset, c.loop, c.speed, normalized, cycle, c.negative);
        EXPECT_FLOAT_EQ(normalized, c.normalized) << c.time << " offset " << c.offset << " loop " << c.loop << " speed " << c.speed;
        EXPECT_EQ(cycle, c.cycle) << c.time;
        // The seconds follow the fraction even outside the clip: -0.1 gives 0.8, before the clip's
        // start at 1.
        EXPECT_FLOAT_EQ(seconds, 1.0f + 2.0f * c.normalized) << c.time;
    }
}

TEST(ClipMuscleSampling, MissingCurvesReadAsIdentityAndRotationsNormalise)
{
    MuscleClip clip;
    // A transform takes seven slots, three of translation and four of rotation, so offset 4 is the
    // rotation's y. Of the four numbers, the first is read back as the start, the second as the
    // stop and the fourth as the current sample.
    clip.Set(kClipMuscleGoalSlot + 4, {0.5f, 3.0f, 0.0f, 0.6f});
    // Nothing in the root slots: the identity.
    EXPECT_TRUE(IsIdentity(GetClipX(*clip.constant, clip.current.data(), kClipMuscleRootSlot)));
    EXPECT_TRUE(IsIdentity(GetClipStartX(*clip.constant, kClipMuscleRootSlot)));

    // Only the rotation's y has a curve: w reads 1, then the rotation is normalised.
    const struct
    {
        trsX x;
        float y;
    } kReads[] = {{GetClipX(*clip.constant, clip.current.data(), kClipMuscleGoalSlot), 0.6f},
                  {GetClipStartX(*clip.constant, kClipMuscleGoalSlot), 0.5f},
                  {GetClipStopX(*clip.constant, kClipMuscleGoalSlot), 3.0f}};
    for (const auto& read : kReads)
    {
        // With w at 1 the length is sqrt(1 + y * y). For the current sample 0.6 that is about
        // 1.166, giving y 0.514 and w 0.857.
        const float n = std::sqrt(1.0f + read.y * read.y);
        EXPECT_NEAR(read.x.q.y, read.y / n, 1e-6f);
        EXPECT_NEAR(read.x.q.w, 1.0f / n, 1e-6f);
        EXPECT_EQ(read.x.q.x, 0.0f);
        EXPECT_EQ(read.x.t.x, 0.0f);
        EXPECT_EQ(read.x.s.x, 1.0f);
    }
}

TEST(ClipMuscleSampling, HumanPoseReadsEverySlotInPlace)
{
    MuscleClip clip;
    // Gives each slot its own number as current sample and that number plus 0.5 as start, so a
    // value read from the wrong slot shows which one it came from.
    for (int32_t slot = kClipMuscleRootSlot; slot < kClipMuscleCurveSlotCount; ++slot)
        clip.Set(slot, {float(slot) + 0.5f, 0.0f, 0.0f, float(slot)});
    jorvel::human::HumanPose pose;
    // Set before the read, to show later that GetHumanPose leaves the goal weights alone.
    pose.m_Goals[2].m_PositionWeight = 0.25f;
    GetHumanPose(*clip.constant, clip.current.data(), pose);
    jorvel::human::HumanPose start;
    // Passing the deltas in place of the samples reads the start values, which is where the shift
    // of 0.5 below comes from.
    GetHumanPose(*clip.constant, clip.deltas.data(), start);

    for (const auto& [p, shift] : {std::pair<const jorvel::human::HumanPose*, float>{&pose, 0.0f}, {&start, 0.5f}})
    {
        // Translations must match exactly, but rotations are normalised on reading, so the
        // expected one is normalised as well.
        auto expectX = [&](const trsX& x, int32_t first) {
            for (int k = 0; k < 3; ++k)
                EXPECT_EQ(x.t[k], float(first + k) + shift) << "slot " << first + k;
            const float4 q = math::normalize(float4(first + 3 + shift, first + 4 + shift, first + 5 + shift, first + 6 + shift));
            for (int k = 0; k < 4; ++k)
                EXPECT_NEAR(x.q[k], q[k], 1e-6f) << "slot " << first + 3 + k;
        };
        expectX(p->m_RootX, kClipMuscleRootSlot);
        for (int g = 0; g < 4; ++g)
            expectX(p->m_Goals[g].m_X, kClipMuscleGoalSlot + 7 * g);
        for (int m = 0; m < 55; ++m)
            EXPECT_EQ(p->m_Muscles[m], float(kClipMuscleMuscleSlot + m) + shift);
        for (int i = 0; i < 20; ++i)
        {
            EXPECT_EQ(p->m_LeftFingers.m_FingerValues[i], float(kClipMuscleLeftHandSlot + i) + shift);
            EXPECT_EQ(p->m_RightFingers.m_FingerValues[i], float(kClipMuscleRightHandSlot + i) + shift);
        }
        // Each translation takes three slots, so its fourth lane has none and must be 0.
        for (int d = 0; d < 21; ++d)
            for (int k = 0; k < 4; ++k)
                EXPECT_EQ(p->m_TranslationDoFs[d][k], k == 3 ? 0.0f : float(kClipMuscleTDoFSlot + 3 * d + k) + shift);
    }
    // The goals' weights are not the clip's.
    EXPECT_EQ(pose.m_Goals[2].m_PositionWeight, 0.25f);
}

TEST(ClipMuscleSampling, SlotGroupsAnswerWhichPartsAClipAnimates)
{
    // Slots 0 to 6 are the motion, 7 to 13 the root, and from 14 on the human part. The
    // single-slot rows use the edges of these ranges and show that one curve is enough for a yes.
    const struct Case
    {
        std::vector<int32_t> slots;
        bool motion, root, human;
    } kCases[] = {
        {{}, false, false, false},
        {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}, true, true, false},
        {{6}, true, false, false},
        {{13}, false, true, false},
        {{14}, false, false, true},
        {{199}, false, false, true},
    };
    for (const Case& c : kCases)
    {
        MuscleClip clip;
        for (int32_t slot : c.slots)
            clip.Set(slot, {0, 0, 0, 0});
        // The samples are all 0, so the answers depend on a slot having a curve and not on its
        // value.
        EXPECT_EQ(HasMotionCurves(*clip.constant), c.motion) << c.slots.size();
        EXPECT_EQ(HasRootCurves(*clip.constant), c.root) << c.slots.size();
        EXPECT_EQ(HasHumanCurves(*clip.constant), c.human) << c.slots.size();
    }
}

TEST(ClipMuscleSampling, CurveCountSumsTheClipsThreeParts)
{
    struct Blob
    {
        ClipMuscleConstant constant;
        Clip clip;
    } blob;
    // A constant with no clip set counts as having no curves.
    EXPECT_EQ(GetClipCurveCount(blob.constant), 0u);
    blob.clip.m_StreamedClip.m_CurveCount = 3;
    blob.clip.m_DenseClip.m_CurveCount = 4;
    blob.clip.m_ConstantClip.m_CurveCount = 5;
    blob.constant.m_Clip.Set(&blob.clip);
    EXPECT_EQ(GetClipCurveCount(blob.constant), 12u);
}

TEST(ClipMuscleAlgebra, PowerMatchesSciPyAndIsTheIdentityBelowOne)
{
    // The scale of 3 is there to be dropped: powers come back with scale 1, which is why the
    // request is sent with scale 1 too.
    const trsX x = MakeX(0.3f, -0.2f, 1.1f, float4(0.1f, 0.7f, -0.2f, 0.9f), 3.0f);
    // Zero and negative powers give the identity; a negative one does not apply the inverse.
    for (int32_t n : {0, -3})
        EXPECT_TRUE(IsIdentity(xformPrePow(x, n))) << n;
    for (int32_t n : {1, 2, 5, 12})
    {
        std::ostringstream request;
        request << "{\"cmd\":\"pow\",\"n\":" << n << ",\"x\":";
        jorvel_test::JsonX(request, trsX(x.t, x.q, float4(1.0f)));
        request << '}';
        const jorvel_test::ReferenceLines ref = jorvel_test::RunRootMotionReference(request.str());
        ASSERT_EQ(ref.count("x"), 1u);
        const trsX p = xformPrePow(x, n);
        ExpectX(p, ref.at("x"), 2e-5, "power");
        EXPECT_EQ(p.s.x, 1.0f);
    }
}

TEST(ClipMuscleAlgebra, CycleMovesByWholeCyclesInTheSignedDirection)
{
    // From the identity to 1 along z, one cycle moves by 1, so the result is 0.25 + n * direction.
    // For -2 and -1 both signs cancel and z is 2.25.
    const trsX start;
    const trsX stop = MakeX(0.0f, 0.0f, 1.0f, float4(0, 0, 0, 1));
    const trsX x = MakeX(0.5f, 0.0f, 0.25f, float4(0, 0, 0, 1), 2.0f);
    const struct
    {
        float n, direction, z;
    } kCases[] = {{2.0f, 1.0f, 2.25f}, {-2.0f, 1.0f, -1.75f}, {-2.0f, -1.0f, 2.25f}, {2.0f, -1.0f, -1.75f}, {0.0f, -1.0f, 0.25f}};
    for (const auto& c : kCases)
    {
        const trsX moved = GetCycleX(x, start, stop, c.n, c.direction);
        EXPECT_NEAR(moved.t.z, c.z, 1e-6f) << c.n << " " << c.direction;
        // The offset in x and the scale of 2 belong to x itself and must come through the cycles
        // unchanged.
        EXPECT_EQ(moved.t.x, 0.5f);
        EXPECT_EQ(moved.s.x, 2.0f);
    }

    // Turned start and stop: the reference composes stop ∘ start⁻¹ n times.
    const trsX turnedStart = MakeX(1.0f, 0.0f, -0.5f, float4(0.0f, 0.3f, 0.0f, 1.0f));
    const trsX turnedStop = MakeX(2.0f, 0.2f, 1.5f, float4(0.1f, -0.6f, 0.05f, 1.0f));
    const trsX y = MakeX(0.3f, 0.1f, -0.4f, float4(0.2f, 0.1f, 0.3f, 1.0f));
    // The negative count goes through the inverse of a cycle, which the unturned cases above test
    // for translation only.
    for (float n : {3.0f, -2.0f})
    {
        std::ostringstream request;
        request << "{\"cmd\":\"cycle\",\"n\":" << n << ",\"direction\":1,\"x\":";
        jorvel_test::JsonX(request, y);
        request << ",\"start\":";
        jorvel_test::JsonX(request, turnedStart);
        request << ",\"stop\":";
        jorvel_test::JsonX(request, turnedStop);
        request << '}';
        const jorvel_test::ReferenceLines ref = jorvel_test::RunRootMotionReference(request.str());
        ASSERT_EQ(ref.count("x"), 1u);
        ExpectX(GetCycleX(y, turnedStart, turnedStop, n, 1.0f), ref.at("x"), 5e-5, "cycle");
    }
}

TEST(ClipMuscleAlgebra, LoopXOffsetsThenPinsToTheReference)
{
    // With no rotation in x, the offset alone gives translation (1.5, 2.25, 2) and rotation
    // offsetQ. The flags then replace parts by the reference: orientation the rotation, height the
    // y, and horizontal both x and z.
    const trsX x = MakeX(1.0f, 2.0f, 3.0f, float4(0, 0, 0, 1));
    const trsX ref = MakeX(-5.0f, -6.0f, -7.0f, float4(1, 0, 0, 1));
    const float4 offsetT(0.5f, 0.25f, -1.0f, 0.0f);
    const float4 offsetQ = math::normalize(float4(0, 1, 0, 1));
    const struct
    {
        bool orientation, height, horizontal;
        float4 t;
        float4 q;
    } kCases[] = {
        {false, false, false, float4(1.5f, 2.25f, 2.0f, 0.0f), offsetQ},
        {false, false, true, float4(-5.0f, 2.25f, -7.0f, 0.0f), offsetQ},
        {false, true, true, float4(-5.0f, -6.0f, -7.0f, 0.0f), offsetQ},
        {true, false, false, float4(1.5f, 2.25f, 2.0f, 0.0f), ref.q},
    };
    for (const auto& c : kCases)
    {
        // LoopX changes its argument, so each case starts from a fresh copy.
        trsX moved = x;
        LoopX(moved, offsetT, offsetQ, ref, c.orientation, c.height, c.horizontal);
        for (int k = 0; k < 4; ++k)
        {
            EXPECT_FLOAT_EQ(moved.t[k], c.t[k]) << c.orientation << c.height << c.horizontal << " t" << k;
            EXPECT_NEAR(moved.q[k], c.q[k], 1e-6f) << c.orientation << c.height << c.horizontal << " q" << k;
        }
    }
    // The reference is read after the offset: pinning x to itself changes nothing more.
    trsX self = x;
    LoopX(self, offsetT, offsetQ, self, true, true, true);
    EXPECT_FLOAT_EQ(self.t.x, 1.5f);
    EXPECT_FLOAT_EQ(self.t.z, 2.0f);
    EXPECT_NEAR(self.q.y, offsetQ.y, 1e-6f);
}

TEST(EvaluateHumanPose, GoalsFollowTheScaledRootAndLoopDeltaAndMirrorApply)
{
    MuscleClip clip;
    const trsX goals[4] = {MakeX(0.1f, 0.0f, 0.2f, float4(0.5f, -0.5f, 0.5f, 0.5f)), MakeX(-0.1f, 0.0f, 0.2f, float4(0, 0.2f, 0, 1)),
                           MakeX(0.4f, 1.2f, 0.1f, float4(0.3f, 0, 0.1f, 1)), MakeX(-0.4f, 1.1f, 0.3f, float4(0, 0, 0.4f, 1))};
    for (int g = 0; g < 4; ++g)
        clip.SetX(kClipMuscleGoalSlot + 7 * g, goals[g]);
    // Differs from the motion's root below, so a pose that took its root from the clip would fail
    // the comparison.
    clip.SetX(kClipMuscleRootSlot, MakeX(3.0f, 4.0f, 5.0f, float4(0, 1, 0, 1)));
    clip.Set(kClipMuscleMuscleSlot + 37, {0, 0, 0, 0.3f}); // left shoulder down-up
    clip.Set(kClipMuscleMuscleSlot + 1, {0, 0, 0, 0.2f});  // spine left-right
    clip.constant->m_LoopDeltaPose.m_Muscles[37] = 0.4f;
    clip.constant->m_LoopDeltaPose.m_Muscles[1] = -0.1f;

    MotionOutput motion;
    // The scale of 2 makes the test cover goals that are scaled along with the root.
    motion.m_RootX = MakeX(1.0f, -2.0f, 0.5f, float4(0.2f, 0.9f, -0.1f, 0.8f), 2.0f);
    std::ostringstream request;
    request << "{\"cmd\":\"goals\",\"root\":";
    jorvel_test::JsonX(request, motion.m_RootX);
    request << ",\"goals\":[";
    for (int g = 0; g < 4; ++g)
    {
        request << (g ? "," : "");
        jorvel_test::JsonX(request, goals[g]);
    }
    request << "]}";
    const jorvel_test::ReferenceLines ref = jorvel_test::RunRootMotionReference(request.str());
    ASSERT_EQ(ref.size(), 4u);

    // In the blended row the shoulder is 0.3 + 0.25 * 0.4 = 0.4 and the spine 0.2 - 0.25 * 0.1 =
    // 0.175. In the last row the clip's mirror flag and the input's cancel out, so the values are
    // those of the first row.
    const struct
    {
        bool loopBlend, constantMirror, inputMirror;
        float time;
        float shoulder, spine;
    } kCases[] = {
        {false, false, false, 0.25f, 0.3f, 0.2f},
        // Looping with loop blend at normalized time 0.25: a quarter of the delta pose.
        {true, false, false, 2.25f, 0.3f + 0.25f * 0.4f, 0.2f - 0.25f * 0.1f},
        {false, true, true, 0.25f, 0.3f, 0.2f},
    };
    for (const auto& c : kCases)
    {
        clip.constant->m_LoopTime = 1;
        clip.constant->m_LoopBlend = c.loopBlend;
        clip.constant->m_Mirror = c.constantMirror;
        ClipMuscleInput input;
        input.m_Time = c.time;
        input.m_Mirror = c.inputMirror;
        jorvel::human::HumanPose pose;
        EvaluateHumanPose(*clip.constant, input, clip.current.data(), motion, pose);
        EXPECT_NEAR(pose.m_Muscles[37], c.shoulder, 1e-6f);
        EXPECT_NEAR(pose.m_Muscles[1], c.spine, 1e-6f);
        // The motion's root must arrive bit for bit, without being normalised or composed again.
        EXPECT_EQ(std::memcmp(&pose.m_RootX, &motion.m_RootX, sizeof(trsX)), 0);
        for (int g = 0; g < 4; ++g)
            ExpectX(pose.m_Goals[g].m_X, ref.at("goal" + std::to_string(g)), 2e-5, "goal");
    }

    // One mirror flag alone mirrors: the left shoulder's value moves to the right shoulder's.
    clip.constant->m_LoopBlend = 0;
    clip.constant->m_Mirror = 1;
    ClipMuscleInput input;
    jorvel::human::HumanPose mirrored;
    EvaluateHumanPose(*clip.constant, input, clip.current.data(), motion, mirrored);
    // The two shoulder muscles are nine places apart, 37 on the left and 46 on the right. Muscle
    // 37 takes the right side's value, which has no curve and is 0, and the spine's sideways bend
    // stays at its index with its sign reversed.
    EXPECT_NEAR(mirrored.m_Muscles[46], 0.3f, 1e-6f);
    EXPECT_EQ(mirrored.m_Muscles[37], 0.0f);
    EXPECT_NEAR(mirrored.m_Muscles[1], -0.2f, 1e-6f);
}
