/*
 * Checks EvaluateRootMotion on clips whose curve values are set by hand. A test fills a
 * MuscleClip, makes its input with Times, and calls Evaluate, which passes the clip's previous and
 * current values on and returns the MotionOutput. The smaller tests compare that output with
 * numbers worked out by hand, for looping, zero delta time, baking and headings. The last one also
 * sends the same clip and input to the reference script and compares the two results field by
 * field.
 */
#include "Runtime/jorvel/animation/ClipMuscleTables.h"
#include "Runtime/jorvel/animation/MotionOutput.h"
#include "Runtime/jorvel/animation/RootMotion.h"
#include "Tests/Runtime/jorvel/animation/MuscleClipBuilder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace jorvel::animation;
using jorvel_test::ExpectX;
using jorvel_test::MakeX;
using jorvel_test::MuscleClip;
using math::float4;
using math::trsX;

namespace
{
// A looping root clip moving one unit along +z per one-second cycle.
MuscleClip ForwardRootClip(float previousZ, float currentZ)
{
    // The caller picks z to fit the times: time 1.1 wraps to 0.1, so z there is 0.1. Returning the
    // clip keeps its delta address valid, as a moved vector keeps its buffer.
    MuscleClip clip;
    clip.Set(kClipMuscleRootSlot + 2, {0.0f, 1.0f, previousZ, currentZ});
    clip.constant->m_LoopTime = 1;
    return clip;
}

MotionOutput Evaluate(const MuscleClip& clip, const ClipMuscleInput& input, bool isHuman = false)
{
    MotionOutput output;
    // A float that EvaluateRootMotion leaves unwritten would hold about 3.4e38, so it cannot pass
    // for a zero.
    std::memset(static_cast<void*>(&output), 0x7F, sizeof(output));
    EvaluateRootMotion(*clip.constant, input, clip.previous.data(), clip.current.data(), output, isHuman);
    return output;
}

// The previous time comes first. Speed, offsets and flags keep the defaults of ClipMuscleInput
// until a test sets them.
ClipMuscleInput Times(float previous, float current)
{
    ClipMuscleInput input;
    input.m_PreviousTime = previous;
    input.m_Time = current;
    return input;
}

void ExpectVector(const float4& v, const std::vector<double>& ref, double tolerance, const std::string& what)
{
    ASSERT_EQ(ref.size(), 3u) << what;
    // The margin grows with the reference value: with tolerance 2e-4, a component of 9 may be off
    // by 2e-3. The fourth component is not compared.
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(v[k], ref[k], tolerance * (1.0 + std::fabs(ref[k]))) << what << k;
}
} // namespace

TEST(EvaluateRootMotion, ClipWithoutMotionOrRootCurvesLeavesTheClearedOutput)
{
    MuscleClip clip;
    // The clip does have a curve, but in a muscle slot, which must not count as root or motion.
    clip.Set(kClipMuscleMuscleSlot, {1.0f, 2.0f, 3.0f, 4.0f});
    MotionOutput cleared;
    // The same fill as in Evaluate, so bytes that MotionOutputClear does not write also agree in
    // the memcmp.
    std::memset(static_cast<void*>(&cleared), 0x7F, sizeof(cleared));
    MotionOutputClear(cleared);
    const MotionOutput output = Evaluate(clip, Times(0.2f, 0.6f));
    EXPECT_EQ(std::memcmp(&output, &cleared, sizeof(output)), 0);
}

TEST(EvaluateRootMotion, LoopingClipCarriesTheDeltaAcrossTheCycleEnd)
{
    // From 0.9 to 1.1 the curve falls from 0.9 to 0.1, and adding the cycle's one unit gives 0.1 +
    // 1 - 0.9 = 0.2. Backward it is 0.9 - 1 - 0.1 = -0.2. Accumulating cycles changes only the
    // motion's own z, from 0.1 to 1.1, and leaves the delta alone.
    const struct Case
    {
        float previous, current, previousZ, currentZ;
        bool accumulate;
        float deltaTime, motionZ;
    } kCases[] = {
        {0.9f, 1.1f, 0.9f, 0.1f, false, 0.2f, 0.1f},
        {0.9f, 1.1f, 0.9f, 0.1f, true, 0.2f, 1.1f},
        {1.1f, 0.9f, 0.1f, 0.9f, false, -0.2f, 0.9f},
    };
    for (const Case& c : kCases)
    {
        const MuscleClip clip = ForwardRootClip(c.previousZ, c.currentZ);
        ClipMuscleInput input = Times(c.previous, c.current);
        input.m_AccumulateCycles = c.accumulate;
        const MotionOutput output = Evaluate(clip, input);
        EXPECT_NEAR(output.m_DeltaTime, c.deltaTime, 1e-6f) << c.previous << " to " << c.current;
        // The clip covers one unit per second, so the z delta equals the delta time, sign
        // included.
        EXPECT_NEAR(MotionOutputGetDeltaPosition(output).z, c.deltaTime, 1e-5f) << c.previous << " to " << c.current;
        // Backward play still gives +1, because -0.2 units are divided by -0.2 seconds.
        EXPECT_NEAR(output.m_Velocity.z, 1.0f, 1e-4f) << c.previous << " to " << c.current;
        EXPECT_EQ(output.m_Velocity.x, 0.0f);
        EXPECT_NEAR(output.m_MotionX.t.z, c.motionZ, 1e-5f) << c.accumulate;
        EXPECT_EQ(output.m_FootPivotWeight, 1.0f);
    }
}

TEST(EvaluateRootMotion, EqualTimesOrSpeedZeroGiveNoVelocity)
{
    MuscleClip clip;
    // The pose differs between the two times even for the input whose times are equal, so dividing
    // by a zero delta time would show up as an infinite velocity.
    clip.Set(kClipMuscleRootSlot + 2, {0.0f, 1.0f, 0.3f, 0.7f});
    clip.Set(kClipMuscleRootSlot + 4, {0.0f, 0.5f, 0.1f, 0.4f});
    ClipMuscleInput still = Times(0.5f, 0.5f);
    ClipMuscleInput stopped = Times(0.3f, 0.7f);
    // Here the times do differ, and the zero speed alone must bring the delta time to 0.
    stopped.m_Speed = 0.0f;
    for (const ClipMuscleInput& input : {still, stopped})
    {
        const MotionOutput output = Evaluate(clip, input);
        EXPECT_EQ(output.m_DeltaTime, 0.0f);
        for (int k = 0; k < 4; ++k)
        {
            EXPECT_EQ(output.m_Velocity[k], 0.0f);
            EXPECT_EQ(output.m_AngularVelocity[k], 0.0f);
        }
    }
}

TEST(EvaluateRootMotion, BakedPartsStayAtTheStart)
{
    MuscleClip clip;
    // Walks along +x while turning about y and bobbing.
    clip.Set(kClipMuscleRootSlot + 0, {0.0f, 2.0f, 0.4f, 1.2f});
    clip.Set(kClipMuscleRootSlot + 1, {1.0f, 1.0f, 1.1f, 0.9f});
    clip.Set(kClipMuscleRootSlot + 4, {0.0f, 0.6f, 0.2f, 0.4f});
    // The first two cases bake one part each and expect the other to keep moving; the last bakes
    // neither. The pivot weight drops to 0 only where XZ is baked.
    const struct
    {
        bool orientation, xz;
        float pivot;
    } kCases[] = {{true, false, 1.0f}, {false, true, 0.0f}, {false, false, 1.0f}};
    for (const auto& c : kCases)
    {
        // Both flags are written in each round, since the clip is shared and would otherwise carry
        // over the previous case.
        clip.constant->m_BakeRootOrientation = c.orientation;
        clip.constant->m_BakeRootPositionXZ = c.xz;
        const MotionOutput output = Evaluate(clip, Times(0.2f, 0.6f));
        EXPECT_EQ(output.m_FootPivotWeight, c.pivot);
        const float4 dq = MotionOutputGetDeltaRotation(output);
        const float4 dt = MotionOutputGetDeltaPosition(output);
        if (c.orientation)
        {
            // Exact zero: a baked heading must give no turn at all, not merely a small one.
            EXPECT_EQ(output.m_AngularVelocity.y, 0.0f);
            // Stop and current carry the start's heading (relative to the start: none).
            EXPECT_NEAR(output.m_MotionStopX.q.w, 1.0f, 1e-6f);
            EXPECT_NEAR(output.m_MotionX.q.w, 1.0f, 1e-6f);
        }
        else
        {
            EXPECT_GT(std::fabs(dq.y), 0.01f);
        }
        if (c.xz)
        {
            EXPECT_EQ(dt.x, 0.0f);
            EXPECT_EQ(dt.z, 0.0f);
        }
        else
        {
            // Summing both axes keeps the check valid however the turn splits the walk between x
            // and z.
            EXPECT_GT(std::fabs(dt.x) + std::fabs(dt.z), 0.1f);
        }
    }

    // Motion curves give the motion; their clip leaves the pivot weight cleared.
    MuscleClip motion;
    motion.Set(kClipMuscleMotionSlot, {0.0f, 1.0f, 0.2f, 0.6f});
    EXPECT_EQ(Evaluate(motion, Times(0.2f, 0.6f)).m_FootPivotWeight, 0.0f);
}

TEST(EvaluateRootMotion, HeadingOffsetWrapsToJustUnderHalfATurn)
{
    // Each half is the signed half angle in radians that the quaternion should hold. -200 degrees
    // wraps to 160, so half is 80 degrees or 1.3962634; 540 wraps like 180, which lands just
    // inside -180.
    const struct
    {
        float degrees, half;
    } kCases[] = {{180.0f, -1.5707954f}, {-200.0f, 1.3962634f}, {90.0f, 0.7853982f}, {0.0f, 0.0f}, {540.0f, -1.5707954f}};
    for (const auto& c : kCases)
    {
        MuscleClip clip;
        // A curve of zeros adds no motion, but without any root or motion curve the output would
        // stay cleared and the offset would not show.
        clip.Set(kClipMuscleRootSlot, {0.0f, 0.0f, 0.0f, 0.0f});
        clip.constant->m_OrientationOffsetY = c.degrees;
        ClipMuscleInput input = Times(0.0f, 0.5f);
        // Asks for the motion not relative to the start, so that the offset can be read from
        // m_MotionX itself.
        input.m_MotionRelativeToStart = 0;
        const float4 q = Evaluate(clip, input).m_MotionX.q;
        EXPECT_NEAR(q.y, std::sin(double(c.half)), 2e-7) << c.degrees;
        // For 180 degrees w is about 9e-7, so a tolerance of 2e-7 still tells it from the 0 of an
        // exact half turn.
        EXPECT_NEAR(q.w, std::cos(double(c.half)), 2e-7) << c.degrees;
        EXPECT_EQ(q.x, 0.0f);
        EXPECT_EQ(q.z, 0.0f);
    }
}

TEST(EvaluateRootMotion, UpAxisTurnedStraightDownHasNoHeading)
{
    MuscleClip clip;
    // A half turn about x sends +y to -y. Its y and w are both 0, so a turn about y taken from
    // them has zero length and cannot be normalized; the result must be the identity, not NaN.
    // SetX gives start, stop and both times this same pose.
    clip.SetX(kClipMuscleRootSlot, MakeX(0.0f, 1.0f, 0.0f, float4(1, 0, 0, 0)));
    ClipMuscleInput input = Times(0.0f, 0.5f);
    input.m_MotionRelativeToStart = 0;
    const MotionOutput output = Evaluate(clip, input);
    for (const trsX* x : {&output.m_MotionX, &output.m_MotionStartX, &output.m_MotionStopX})
    {
        EXPECT_EQ(x->q.x, 0.0f);
        EXPECT_EQ(x->q.y, 0.0f);
        EXPECT_EQ(x->q.z, 0.0f);
        EXPECT_EQ(x->q.w, 1.0f);
    }
}

// Whole evaluations against the SciPy reference: humanoid feet, loop
// correction, offsets, alignment, mirroring, motion curves and backward play.
TEST(EvaluateRootMotion, EvaluationsMatchTheSciPyReference)
{
    // The table fills this by position: the name, fourteen flags, then five floats. A new member
    // therefore has to be added at the same place in each row.
    struct Case
    {
        const char* name;
        bool isHuman, motionCurves, loopTime, loopBlend, mirror, accumulate, relative, heightFromFoot;
        bool bakeOrientation, bakeY, bakeXZ, alignOrientation, alignY, alignXZ;
        float offsetY, level, previous, current, speed;
    };
    // The generic root case bakes XZ along with the orientation, while the aligned humanoid bakes
    // only the height and turns on all three alignments.
    const Case kCases[] = {
        {"humanoid loop-blended mirrored", true, false, true, true, true, false, true, true, false, false, false, false, false, false, 30.0f,
         0.1f, 0.7f, 1.3f, 1.5f},
        {"humanoid aligned, height baked", true, false, false, false, false, false, false, false, false, true, false, true, true, true,
         -75.0f, 0.3f, 0.2f, 0.65f, 1.0f},
        {"humanoid backwards across cycles", true, false, true, false, false, true, true, false, false, false, false, false, false, false,
         0.0f, 0.0f, 2.6f, 1.2f, -0.5f},
        {"motion curves, looping", false, true, true, false, false, true, false, false, false, false, false, false, false, false, 45.0f, 0.5f,
         0.4f, 2.8f, 2.0f},
        {"generic root, orientation baked", false, false, false, false, false, false, true, false, true, false, true, false, false, false,
         10.0f, 0.0f, 0.1f, 0.9f, 1.0f},
        // Both times take the current time's negative flag: the previous
        // fraction stays below 0 and weighs the feet's loop correction so.
        {"humanoid loop-blended, previous time below 0", true, false, true, true, false, false, true, false, false, false, false, false, false,
         false, 0.0f, 0.0f, -0.3f, 0.2f, 1.0f},
    };
    for (const Case& c : kCases)
    {
        MuscleClip clip;
        ClipMuscleConstant& k = *clip.constant;
        // A range that starts at 0.5 and lasts 1.5 seconds makes both the start and the length
        // matter, unlike the default 0 to 1.
        k.m_StartTime = 0.5f;
        k.m_StopTime = 2.0f;
        k.m_CycleOffset = 0.1f;
        k.m_LoopTime = c.loopTime;
        k.m_LoopBlend = c.loopBlend;
        k.m_Mirror = c.mirror;
        k.m_HeightFromLowestFoot = c.heightFromFoot;
        k.m_BakeRootOrientation = c.bakeOrientation;
        k.m_BakeRootPositionY = c.bakeY;
        k.m_BakeRootPositionXZ = c.bakeXZ;
        k.m_AlignStartOrientation = c.alignOrientation;
        k.m_AlignStartPositionY = c.alignY;
        k.m_AlignStartPositionXZ = c.alignXZ;
        k.m_OrientationOffsetY = c.offsetY;
        k.m_Level = c.level;
        // These two poses repeat the start and stop columns of the body table below, so a change
        // to one belongs in the other. MakeX normalizes the rotations here, while the curves carry
        // them raw: the start rotation has length 1.021 there.
        k.m_BodyStartX = MakeX(0.1f, 1.0f, 0.0f, float4(0.05f, 0.2f, 0.0f, 1.0f));
        k.m_BodyStopX = MakeX(0.3f, 0.95f, 1.8f, float4(-0.05f, 0.5f, 0.02f, 1.0f));
        k.m_LeftFootStartX = MakeX(0.15f, -0.9f, 0.1f, float4(0.1f, 0.0f, 0.0f, 1.0f));
        k.m_RightFootStartX = MakeX(-0.15f, -0.95f, -0.1f, float4(0.0f, 0.1f, 0.0f, 1.0f));
        // The corrections differ between the feet, 0.02 against -0.03 in x, so swapping left and
        // right would change a loop-blended result.
        k.m_LoopDeltaPose.m_Goals[0].m_X = MakeX(0.02f, 0.01f, -0.05f, float4(0.0f, 0.05f, 0.0f, 1.0f));
        k.m_LoopDeltaPose.m_Goals[1].m_X = MakeX(-0.03f, 0.0f, 0.04f, float4(0.02f, 0.0f, 0.01f, 1.0f));

        // The same body values go to either the motion or the root slots, so the motion-curve case
        // has no root curves.
        const int32_t first = c.motionCurves ? kClipMuscleMotionSlot : kClipMuscleRootSlot;
        // Start, stop, previous and current value of each of the seven slots.
        const float body[7][4] = {{0.1f, 0.3f, 0.2f, 0.25f},  {1.0f, 0.95f, 0.9f, 1.05f}, {0.0f, 1.8f, 1.1f, 0.4f},
                                  {0.05f, -0.05f, 0.1f, 0.0f}, {0.2f, 0.5f, 0.35f, 0.1f}, {0.0f, 0.02f, -0.1f, 0.05f},
                                  {1.0f, 1.0f, 0.95f, 1.0f}};
        for (int s = 0; s < 7; ++s)
            clip.Set(first + s, {body[s][0], body[s][1], body[s][2], body[s][3]});
        if (c.isHuman)
        {
            // Rows hold start, stop, previous and current. The first seven are the left foot's
            // translation and rotation, the last seven the right foot's.
            const float feet[14][4] = {{0.1f, 0.1f, 0.12f, 0.08f},  {-0.9f, -0.9f, -0.85f, -0.95f}, {0.1f, 0.0f, 0.3f, -0.2f},
                                       {0.1f, 0.0f, 0.05f, 0.2f},   {0.0f, 0.1f, -0.1f, 0.3f},     {0.0f, 0.0f, 0.1f, -0.05f},
                                       {1.0f, 1.0f, 1.0f, 0.9f},    {-0.2f, -0.1f, -0.15f, -0.12f}, {-0.95f, -0.9f, -1.0f, -0.8f},
                                       {-0.1f, 0.2f, -0.3f, 0.25f}, {0.0f, 0.1f, 0.2f, -0.1f},     {0.1f, 0.0f, 0.0f, 0.2f},
                                       {0.0f, 0.05f, 0.1f, 0.0f},   {1.0f, 1.0f, 0.9f, 1.0f}};
            for (int s = 0; s < 14; ++s)
                clip.Set(kClipMuscleGoalSlot + s, {feet[s][0], feet[s][1], feet[s][2], feet[s][3]});
        }
        ClipMuscleInput input = Times(c.previous, c.current);
        input.m_Speed = c.speed;
        // Not zero, and different from the clip's own offset of 0.1, so each of the two has an
        // effect.
        input.m_CycleOffset = 0.05f;
        input.m_AccumulateCycles = c.accumulate;
        input.m_MotionRelativeToStart = c.relative;

        const jorvel_test::ReferenceLines ref = jorvel_test::RunRootMotionReference(jorvel_test::RootMotionRequest(clip, input, c.isHuman));
        // An empty result means the script could not be run or failed. Stopping here keeps the
        // ref.at calls below from throwing, and it also ends the test for the remaining cases.
        ASSERT_TRUE(ref.count("deltaTime")) << c.name;
        const MotionOutput out = Evaluate(clip, input, c.isHuman);
        const double tolerance = 2e-4;
        const std::string name = c.name;
        EXPECT_NEAR(out.m_DeltaTime, ref.at("deltaTime")[0], 1e-5) << name;
        ExpectVector(out.m_Velocity, ref.at("velocity"), tolerance, name + " velocity");
        ExpectVector(out.m_AngularVelocity, ref.at("angularVelocity"), tolerance, name + " angular velocity");
        ExpectX(out.m_RootX, ref.at("rootX"), tolerance, name + " root");
        ExpectX(out.m_MotionX, ref.at("motionX"), tolerance, name + " motion");
        ExpectX(out.m_MotionStartX, ref.at("motionStartX"), tolerance, name + " motion start");
        ExpectX(out.m_MotionStopX, ref.at("motionStopX"), tolerance, name + " motion stop");
        // Compared exactly, as the weight is a plain 0 or 1 in the hand-worked tests above.
        EXPECT_EQ(out.m_FootPivotWeight, ref.at("footPivotWeight")[0]) << name;
        EXPECT_EQ(out.m_GravityWeight, 0.0f);
        // The foot slots are filled only for humanoid cases, so the others end here.
        if (!c.isHuman)
            continue;
        ExpectX(out.m_LeftFootGoalX, ref.at("leftFootGoalX"), tolerance, name + " left foot");
        ExpectX(out.m_RightFootGoalX, ref.at("rightFootGoalX"), tolerance, name + " right foot");
        ExpectX(out.m_LeftFootDeltaX, ref.at("leftFootDeltaX"), tolerance, name + " left foot delta");
        ExpectX(out.m_RightFootDeltaX, ref.at("rightFootDeltaX"), tolerance, name + " right foot delta");
        // The foot speeds get a fixed margin of 1e-3, which unlike that of ExpectVector does not
        // grow with the value.
        EXPECT_NEAR(out.m_LeftFootSpeedT, ref.at("leftFootSpeedT")[0], 1e-3) << name;
        EXPECT_NEAR(out.m_RightFootSpeedT, ref.at("rightFootSpeedT")[0], 1e-3) << name;
        EXPECT_NEAR(out.m_LeftFootSpeedQ, ref.at("leftFootSpeedQ")[0], 1e-3) << name;
        EXPECT_NEAR(out.m_RightFootSpeedQ, ref.at("rightFootSpeedQ")[0], 1e-3) << name;
    }
}
