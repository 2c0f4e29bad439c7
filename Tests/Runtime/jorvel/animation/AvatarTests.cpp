/*
 * Runs the avatar evaluation stages on a humanoid, one by one and as whole steps, and checks them
 * against fixed values, bitwise copies and rows printed by reference scripts. The memory record
 * carries the pivot, the body transform and the feet from step to step, while the workspace holds
 * the body transform the current step proposes. A whole step runs DX, body, retarget, IK and end
 * in that order, then updates the first-eval flag. Stages overwrite their own inputs, so a test
 * copies old values and builds its reference command before the call. The remaining tests cover
 * how the records are created, filled and destroyed.
 */
#include "Runtime/jorvel/animation/Avatar.h"

#include "Runtime/Serialize/SafeBinaryRead.h"
#include "Tests/Runtime/jorvel/human/HumanTestSupport.h"

#include <Eigen/Geometry>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>

using namespace jorvel::animation;
using namespace jorvel_test;
using jorvel::human::HumanPoseGoal;
using math::float4;
using math::trsX;

namespace
{
// One inner vector per line the reference prints; callers check the row count and width before
// indexing columns.
typedef std::vector<std::vector<double>> Rows;

void Put(std::ostringstream& out, const float4& v, int lanes)
{
    // Each value brings its own leading space, so it can follow a command word or another value
    // directly. With 3 lanes the unused w of a position or scale is left out.
    for (int i = 0; i < lanes; ++i)
        out << " " << v[i];
}

void Put(std::ostringstream& out, const trsX& x)
{
    Put(out, x.t, 3);
    Put(out, x.q, 4);
}

void PutWithScale(std::ostringstream& out, const trsX& x)
{
    // Ten numbers in a fixed order: position, rotation as x y z w, then scale. The reference reads
    // by position, so the order may not change on one side alone.
    Put(out, x);
    Put(out, x.s, 3);
}

void ExpectNear3(const float4& v, const std::vector<double>& row, size_t at, double tolerance, const std::string& what)
{
    // The row holds several results side by side and at is the column of the x lane, so at = 7
    // compares columns 7, 8 and 9. The row must have at least at + 3 columns.
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(v[i], row[at + i], tolerance) << what << " lane " << i;
}

trsX X(float4 t, float4 q) { return trsX(t, q, float4(1.0f)); }

// A quaternion holds half the angle, with w last: 0.2 radians gives (0, sin 0.1, 0, cos 0.1),
// about (0, 0.0998, 0, 0.9950).
float4 AboutY(float radians) { return float4(0.0f, std::sin(0.5f * radians), 0.0f, std::cos(0.5f * radians)); }

// The humanoid body of the mapping tests as the avatar's own skeleton.
class AvatarStages : public HumanBody
{
protected:
    void SetUp() override
    {
        // The base must run first, because the constant is built from its skeleton, default pose
        // and human. The workspace and output are then sized from the constant.
        HumanBody::SetUp();
        JorvelAllocator& a = TestAllocator();
        m_Constant = CreateAvatarConstant(m_Skeleton, m_Default, nullptr, &m_Human, nullptr, -1, trsX(), a);
        m_Input = CreateAvatarInput(a);
        m_Memory = CreateAvatarMemory(a);
        m_Workspace = CreateAvatarWorkspace(m_Constant, a);
        // With the first flag true a humanoid gets a local pose and both human poses but no global
        // pose. The end stage test needs the global pose and makes its own output with false.
        m_Output = CreateAvatarOutput(m_Constant, true, true, a);
        // Creation leaves m_MotionOutput null; this call supplies it. Without it Motion() would
        // dereference null.
        AllocateAvatarOuputForBindings(m_Output, true, nullptr, a);
    }
    void TearDown() override
    {
        // Reverse order of SetUp. The base goes last, since the constant still refers to its
        // skeleton, pose and human.
        JorvelAllocator& a = TestAllocator();
        DestroyAvatarOutput(m_Output, a);
        DestroyAvatarWorkspace(m_Workspace, a);
        DestroyAvatarMemory(m_Memory, a);
        DestroyAvatarInput(m_Input, a);
        DestroyAvatarConstant(m_Constant, a);
        HumanBody::TearDown();
    }

    MotionOutput& Motion() { return *m_Output->m_MotionOutput; }
    // Goal 0 is the left foot and goal 1 the right. The reference points into the live output, so
    // a stage run later changes what it shows.
    HumanPoseGoal& Goal(int i) { return m_Output->m_HumanPoseOutput->m_Goals[i]; }

    // Feet with the given step lengths over dt, the delta a heading turn and
    // a step forward.
    void Step(float left, float right, float gravity, float dt)
    {
        MotionOutput& m = Motion();
        m.m_DeltaTime = dt;
        m.m_GravityWeight = gravity;
        // The rotation is a pure heading turn. Tests that need a tilted or plain delta have to
        // replace it after calling Step, or it is overwritten here.
        MotionOutputSetDeltaTransform(m, X(float4(0.05f, 0.01f, 0.3f, 0.0f), AboutY(0.2f)));
        m.m_LeftFootGoalX = X(float4(-0.12f, 0.02f, 0.1f, 0.0f), Unit(0.1f, 0.2f, 0.0f, 1.0f));
        m.m_RightFootGoalX = X(float4(0.13f, 0.0f, -0.2f, 0.0f), Unit(-0.1f, 0.1f, 0.05f, 1.0f));
        // The direction is normalised before scaling, so the distance the foot moves equals the
        // argument exactly as the cases state it, and 0 gives a foot that does not move.
        m.m_LeftFootDeltaX = X(math::normalize3(float4(0.2f, 0.1f, 1.0f, 0.0f)) * left, Unit(0.0f, 0.1f, 0.0f, 1.0f));
        m.m_RightFootDeltaX = X(math::normalize3(float4(-0.1f, 0.0f, 1.0f, 0.0f)) * right, Unit(0.05f, 0.0f, 0.1f, 1.0f));
    }

    std::string DXCommand() const
    {
        // Reads the pivot, its weight and the delta that EvaluateAvatarDX replaces, so it must be
        // called before that stage. Called afterwards, it would hand the reference the results as
        // inputs.
        const MotionOutput& m = *m_Output->m_MotionOutput;
        std::ostringstream c;
        // Nine significant digits are enough to restore any float exactly, so the reference starts
        // from the same values as the stage.
        c.precision(9);
        c << "dx";
        const trsX delta = MotionOutputGetDeltaTransform(m);
        // Five transforms of ten numbers each, then the pivot, five scalars, the body transform
        // and the human scale: 69 numbers after the command word.
        for (const trsX* x : {&delta, &m.m_LeftFootGoalX, &m.m_RightFootGoalX, &m.m_LeftFootDeltaX, &m.m_RightFootDeltaX})
            PutWithScale(c, *x);
        Put(c, m_Memory->m_Pivot, 3);
        // The flag is cast to int so that it prints as a digit even if it is stored in a
        // character-sized type.
        c << " " << m_Memory->m_PivotWeight << " " << m_Input->m_PivotFactor << " " << m.m_GravityWeight << " " << m.m_DeltaTime << " "
          << int(m_Memory->m_FirstEval);
        PutWithScale(c, m_Memory->m_AvatarX);
        c << " " << m_Human.m_Scale << "\n";
        return c.str();
    }

    AvatarConstant* m_Constant = nullptr;
    AvatarInput* m_Input = nullptr;
    AvatarMemory* m_Memory = nullptr;
    AvatarWorkspace* m_Workspace = nullptr;
    AvatarOutput* m_Output = nullptr;
};
} // namespace

TEST_F(AvatarStages, PivotWeightLeansTowardsTheStillerFootByTheGravityWeight)
{
    // The weight is the left foot's share of the total movement, blended from 0.5 by gravity.
    // Steps of 0.1 and 0.3 give 0.1 / 0.4 = 0.25; steps of 0.3 and 0 give 1, which gravity 0.4
    // pulls back to 0.5 + 0.5 * 0.4 = 0.7. When neither foot moves the share has no divisor, and
    // 0.5 is expected.
    struct Case
    {
        float left, right, gravity, weight;
    } cases[] = {
        {0.0f, 0.0f, 1.0f, 0.5f}, {0.3f, 0.0f, 1.0f, 1.0f}, {0.3f, 0.0f, 0.4f, 0.7f},
        {0.3f, 0.0f, 0.0f, 0.5f}, {0.1f, 0.3f, 1.0f, 0.25f}, {0.3f, 0.2f, 0.0f, 0.5f},
    };
    for (const Case& c : cases)
    {
        Step(c.left, c.right, c.gravity, 0.5f);
        EvaluateAvatarDX(m_Constant, m_Input, m_Memory, m_Workspace, m_Output);
        const std::string what = std::to_string(c.left) + " " + std::to_string(c.right) + " gravity " + std::to_string(c.gravity);
        EXPECT_FLOAT_EQ(m_Memory->m_PivotWeight, c.weight) << what;
        const float4 l = Motion().m_LeftFootGoalX.t, r = Motion().m_RightFootGoalX.t;
        // Weight 0 puts the pivot on the left foot and 1 on the right, so a moving left foot
        // leaves the pivot on the still right one.
        for (int i = 0; i < 3; ++i)
            EXPECT_FLOAT_EQ(m_Memory->m_Pivot[i], l[i] + (r[i] - l[i]) * c.weight) << what;
    }
}

// The foot drift against the remembered pivot, the pivot update and the
// candidate body transform, against the numpy reference, and the cases in
// which the delta stays as it was. Scaled: a foot flattened to zero along x
// and a body scaled unevenly.
TEST_F(AvatarStages, DriftCorrectionShiftsTheDeltaOnTheGround)
{
    // Three cases keep the delta, each for one reason: gravity weight 0, pivot factor 0, or a
    // first evaluation that has no earlier pivot to drift from. The pivot and its weight are still
    // checked in these cases.
    struct Case
    {
        float gravity, factor;
        bool heading, firstEval;
        bool deltaKept;
        bool scaled;
    } cases[] = {
        {0.7f, 0.8f, false, false, false, false}, {0.7f, 0.8f, true, false, false, false}, {0.0f, 1.0f, false, false, true, false},
        {1.0f, 0.0f, false, false, true, false},  {1.0f, 1.0f, false, true, true, false},   {0.7f, 0.8f, true, false, false, true},
    };
    for (const Case& c : cases)
    {
        // All remembered state is set again for each case, because the stages below write the
        // pivot, the weight and the body transform.
        m_Memory->m_FirstEval = c.firstEval;
        m_Memory->m_Pivot = float4(0.4f, 0.3f, -0.2f, 0.0f);
        // Differs from the weight this step yields, so mixing up old and new shows: steps of 0.2
        // and 0.05 give a share of 0.8, and gravity 0.7 makes it 0.5 + 0.3 * 0.7 = 0.71.
        m_Memory->m_PivotWeight = 0.3f;
        m_Memory->m_AvatarX = X(float4(1.0f, 0.0f, 2.0f, 0.0f), AboutY(0.7f));
        m_Input->m_PivotFactor = c.factor;
        Step(0.2f, 0.05f, c.gravity, 0.25f);
        // Replaces the heading turn set by Step with a tilted rotation. Under a tilt the
        // correction may gain a vertical part, so the height check below is limited to the heading
        // cases.
        if (!c.heading)
            MotionOutputSetDeltaRotation(Motion(), Unit(0.2f, 0.3f, -0.1f, 1.0f));
        if (c.scaled)
        {
            // The zero x scale has no reciprocal, so undoing the foot's scale by plain division
            // would give infinities. It is written after Step, which resets the goals to unit
            // scale.
            Motion().m_LeftFootGoalX.s = float4(0.0f, 1.0f, 1.0f, 1.0f);
            Motion().m_RightFootGoalX.s = float4(0.8f, 1.0f, 1.3f, 1.0f);
            m_Memory->m_AvatarX.s = float4(1.2f, 0.9f, 1.1f, 1.0f);
        }
        const trsX before = MotionOutputGetDeltaTransform(Motion());
        const std::string command = DXCommand();
        EvaluateAvatarDX(m_Constant, m_Input, m_Memory, m_Workspace, m_Output);
        const std::string what = "gravity " + std::to_string(c.gravity) + (c.heading ? " heading" : "") + (c.firstEval ? " first" : "") +
                                 (c.scaled ? " scaled" : "");

        const float4 delta = MotionOutputGetDeltaPosition(Motion());
        if (c.deltaKept)
        {
            // Compared by bytes, all four lanes: a skipped correction must leave the delta
            // untouched, not merely add something tiny to it.
            EXPECT_EQ(std::memcmp(&delta, &before.t, sizeof(float4)), 0) << what;
        }
        else
        {
            // Makes sure the case really corrects something; otherwise agreement with the
            // reference could come from a correction of zero.
            EXPECT_GT(math::length3(delta - before.t), 1e-3f) << what;
        }
        // A turn about the vertical keeps the correction on the ground.
        if (c.heading)
        {
            EXPECT_FLOAT_EQ(delta.y, before.t.y) << what;
        }

        Rows rows = RunReference("animation/avatar_reference.py", command);
        ASSERT_EQ(rows.size(), 1u) << "reference failed";
        // Columns: delta position 0-2, pivot weight 3, pivot 4-6, candidate position 7-9, rotation
        // 10-13, scale 14-16.
        ASSERT_EQ(rows[0].size(), 17u);
        ExpectNear3(delta, rows[0], 0, 1e-5, what);
        EXPECT_NEAR(m_Memory->m_PivotWeight, rows[0][3], 1e-6) << what;
        ExpectNear3(m_Memory->m_Pivot, rows[0], 4, 1e-6, what);
        // The candidate sits in the workspace at this point; the remembered body transform is
        // checked after the body stage has run.
        ExpectNear3(m_Workspace->m_AvatarX.t, rows[0], 7, 1e-5, what);
        EXPECT_NEAR(SameRotation(m_Workspace->m_AvatarX.q, &rows[0][10]), 1.0, 1e-6) << what;
        ExpectNear3(m_Workspace->m_AvatarX.s, rows[0], 14, 1e-6, what);

        // The body stage makes the candidate the body transform.
        EvaluateAvatarX(m_Constant, m_Input, m_Output, m_Memory, m_Workspace);
        ExpectNear3(m_Memory->m_AvatarX.t, rows[0], 7, 1e-5, what);
        EXPECT_NEAR(SameRotation(m_Memory->m_AvatarX.q, &rows[0][10]), 1.0, 1e-6) << what;
        ExpectNear3(m_Memory->m_AvatarX.s, rows[0], 14, 1e-6, what);
    }
}

TEST_F(AvatarStages, BodyStageScalesTheDeltaOnlyForAHumanoid)
{
    Step(0.0f, 0.0f, 1.0f, 0.5f);
    // One unit straight ahead without a turn, so the expected position can be read off directly.
    // DX is not called, so the body stage has to work from the delta itself: from a body at the
    // origin, z becomes 1 * m_Scale.
    MotionOutputSetDeltaTransform(Motion(), X(float4(0.0f, 0.0f, 1.0f, 0.0f), math::quatIdentity()));
    EvaluateAvatarX(m_Constant, m_Input, m_Output, m_Memory, m_Workspace);
    EXPECT_FLOAT_EQ(m_Memory->m_AvatarX.t.z, m_Human.m_Scale);

    // A generic character: no human, the delta as it is; the other stages do nothing.
    AvatarConstant* generic = CreateAvatarConstant(m_Skeleton, m_Default, nullptr, nullptr, nullptr, -1, trsX(), TestAllocator());
    AvatarWorkspace* workspace = CreateAvatarWorkspace(generic, TestAllocator());
    EXPECT_EQ(workspace->m_BodySkeletonPoseWs, nullptr);
    // Undoes the move of the humanoid half above, so the generic body also starts from the origin
    // and ends at exactly 1.
    m_Memory->m_AvatarX = trsX();
    const AvatarMemory before = *m_Memory;
    EvaluateAvatarDX(generic, m_Input, m_Memory, workspace, m_Output);
    // For a constant without a human, DX must leave the whole memory record as it is, pivot and
    // weight included.
    EXPECT_EQ(std::memcmp(&before, m_Memory, sizeof(AvatarMemory)), 0);
    EvaluateAvatarX(generic, m_Input, m_Output, m_Memory, workspace);
    EXPECT_FLOAT_EQ(m_Memory->m_AvatarX.t.z, 1.0f);
    DestroyAvatarWorkspace(workspace, TestAllocator());
    DestroyAvatarConstant(generic, TestAllocator());
}

// The remembered foot moves towards the goal (shifted sideways by the feet
// spacing) only as fast as the body moves or turns: speeds at or below 0.1
// units/s and 10 degrees/s count as still, speeds above 1 units/s and 100
// degrees/s double. Scaled: an unevenly scaled foot and body.
TEST_F(AvatarStages, StabilisedFootFollowsTheGoalOnlyAsFastAsTheBody)
{
    // Body steps are per frame of 0.02 s. "still" moves 0.001 / 0.02 = 0.05 units/s and turns
    // 0.025 rad/s, about 1.4 degrees/s, both below the bounds. "slow walk" moves 0.5 units/s, and
    // "run and turn" about 3.2 units/s and 286 degrees/s, which is in the doubled range.
    struct Case
    {
        const char* name;
        float4 bodyStep;
        float bodyTurn;
        // Speeds the motion itself allows the foot, in units/s and radians/s. The bounds case uses
        // exactly 0.1 and 10 degrees (0.17453292 radians) to pin down that a speed equal to the
        // bound still counts as still.
        float releaseT, releaseQ;
        bool left;
        bool footStays;
        bool scaled;
    } cases[] = {
        {"still", float4(0.001f, 0.0f, 0.0f, 0.0f), 0.0005f, 0.04f, 0.0f, true, true, false},
        {"release at the bounds", float4(0.0f), 0.0f, 0.1f, 0.17453292f, true, true, false},
        {"slow walk", float4(0.0f, 0.0f, 0.01f, 0.0f), 0.002f, 0.0f, 0.1f, true, false, false},
        {"released", float4(0.0f), 0.0f, 0.5f, 0.5f, false, false, false},
        {"run and turn", float4(0.05f, 0.0f, 0.04f, 0.0f), 0.1f, 0.0f, 0.0f, false, false, false},
        {"scaled", float4(0.05f, 0.0f, 0.04f, 0.0f), 0.1f, 0.0f, 0.0f, true, false, true},
    };
    // Set after SetUp has built the constant, so the test relies on the constant referring to
    // m_Human and seeing later changes.
    m_Human.m_FeetSpacing = 0.05f;
    const float dt = 0.02f;
    for (const Case& c : cases)
    {
        m_Memory->m_FirstEval = 0;
        m_Input->m_StabilizeFeet = 1;
        m_Input->m_DeltaTime = dt;
        m_Memory->m_AvatarX = X(float4(1.0f, 0.0f, 2.0f, 0.0f), AboutY(0.7f));
        // Memory holds the body before the step and the workspace the body after it; the stage
        // takes the body's speed from the difference divided by dt.
        m_Workspace->m_AvatarX = X(m_Memory->m_AvatarX.t + c.bodyStep, math::quatMul(m_Memory->m_AvatarX.q, AboutY(c.bodyTurn)));
        // A reference into the memory record, so the assignment below sets up the remembered foot
        // and the later checks read what the stage wrote there.
        trsX& foot = c.left ? m_Memory->m_LeftFootX : m_Memory->m_RightFootX;
        foot = X(float4(0.9f, 0.05f, 2.1f, 0.0f), Unit(0.05f, 0.6f, 0.02f, 1.0f));
        HumanPoseGoal& goal = Goal(c.left ? 0 : 1);
        goal.m_X = X(float4(0.95f, 0.04f, 2.3f, 0.0f), Unit(0.1f, 0.5f, -0.05f, 1.0f));
        if (c.scaled)
        {
            foot.s = float4(1.2f, 0.8f, 1.1f, 1.0f);
            m_Memory->m_AvatarX.s = float4(0.9f, 1.0f, 1.2f, 1.0f);
        }
        (c.left ? Motion().m_LeftFootSpeedT : Motion().m_RightFootSpeedT) = c.releaseT;
        (c.left ? Motion().m_LeftFootSpeedQ : Motion().m_RightFootSpeedQ) = c.releaseQ;

        std::ostringstream command;
        command.precision(9);
        command << "foot";
        for (const trsX* x : {&foot, &goal.m_X, &m_Memory->m_AvatarX, &m_Workspace->m_AvatarX})
            PutWithScale(command, *x);
        // The last number is the signed sideways shift: negative for the left foot, positive for
        // the right, scaled by the size of the human.
        command << " " << dt << " " << c.releaseT << " " << c.releaseQ << " " << (c.left ? -1.0f : 1.0f) * m_Human.m_Scale * m_Human.m_FeetSpacing
                << "\n";
        const trsX before = foot;
        SetIKOnFeet(c.left, m_Constant, m_Input, m_Memory, m_Workspace, m_Output);

        // Both weights must be full even when the foot stays put, or the solve would let the foot
        // slide with the animation.
        EXPECT_EQ(goal.m_PositionWeight, 1.0f) << c.name;
        EXPECT_EQ(goal.m_RotationWeight, 1.0f) << c.name;
        if (c.footStays)
        {
            EXPECT_EQ(std::memcmp(&foot, &before, sizeof(trsX)), 0) << c.name;
        }
        Rows rows = RunReference("animation/avatar_reference.py", command.str());
        ASSERT_EQ(rows.size(), 1u) << "reference failed";
        ASSERT_EQ(rows[0].size(), 10u);
        ExpectNear3(foot.t, rows[0], 0, 1e-5, c.name);
        EXPECT_NEAR(SameRotation(foot.q, &rows[0][3]), 1.0, 1e-6) << c.name;
        ExpectNear3(goal.m_X.t, rows[0], 7, 1e-5, c.name);
        // Uses the same columns as the foot's rotation: the goal takes over the rotation of the
        // held foot. Its position has its own columns, 7-9.
        EXPECT_NEAR(SameRotation(goal.m_X.q, &rows[0][3]), 1.0, 1e-6) << c.name;
        // A foot that is meant to move must move noticeably. For a foot that stays the limit is
        // -1, which a sum of lengths always exceeds, so the byte comparison above is the real
        // check.
        EXPECT_GT(math::length3(foot.t - before.t) + math::length3(foot.q - before.q), c.footStays ? -1.0f : 1e-4f) << c.name;
    }
}

// A paused step after a moving one has no speed to divide by; the remembered
// foot and the goal it gives stay where they were.
TEST_F(AvatarStages, PausedStepKeepsTheRememberedFoot)
{
    m_Memory->m_FirstEval = 0;
    m_Input->m_StabilizeFeet = 1;
    m_Memory->m_LeftFootX = X(float4(0.9f, 0.05f, 2.1f, 0.0f), Unit(0.05f, 0.6f, 0.02f, 1.0f));
    m_Memory->m_AvatarX = X(float4(1.0f, 0.0f, 2.0f, 0.0f), AboutY(0.7f));
    Goal(0).m_X = X(float4(0.95f, 0.04f, 2.3f, 0.0f), Unit(0.1f, 0.5f, -0.05f, 1.0f));

    m_Input->m_DeltaTime = 0.02f;
    // 0.05 units in 0.02 s is 2.5 units/s, fast enough to move the foot, so the value remembered
    // before the pause differs from the starting one.
    m_Workspace->m_AvatarX = X(m_Memory->m_AvatarX.t + float4(0.0f, 0.0f, 0.05f, 0.0f), m_Memory->m_AvatarX.q);
    SetIKOnFeet(true, m_Constant, m_Input, m_Memory, m_Workspace, m_Output);
    const trsX moved = m_Memory->m_LeftFootX;

    m_Input->m_DeltaTime = 0.0f;
    // Takes over the new body transform as the body stage would, so the paused call sees a body
    // that did not move. Its speed would then be 0 / 0, which is NaN.
    m_Memory->m_AvatarX = m_Workspace->m_AvatarX;
    // A clearly different goal, so a pause that let the foot follow it would be noticed. The call
    // is expected to replace this goal with the remembered foot.
    Goal(0).m_X = X(float4(1.2f, 0.0f, 2.5f, 0.0f), Unit(0.0f, 0.4f, 0.0f, 1.0f));
    SetIKOnFeet(true, m_Constant, m_Input, m_Memory, m_Workspace, m_Output);
    for (const float4* v : {&m_Memory->m_LeftFootX.t, &m_Memory->m_LeftFootX.q, &Goal(0).m_X.t, &Goal(0).m_X.q})
        for (int i = 0; i < 4; ++i)
            EXPECT_TRUE(std::isfinite((*v)[i]));
    EXPECT_EQ(std::memcmp(&m_Memory->m_LeftFootX, &moved, sizeof(trsX)), 0);
    EXPECT_EQ(std::memcmp(&Goal(0).m_X, &moved, sizeof(trsX)), 0);
}

// Until the first step with time, the foot is not held: the goal stays the
// retargeted one.
TEST_F(AvatarStages, FirstEvalLastsUntilTheFirstStepWithTime)
{
    // The two leading zero steps keep the flag set, the 0.016 step clears it, and the later zero
    // step must not set it again.
    const float deltas[] = {0.0f, 0.0f, 0.016f, 0.0f, 0.02f};
    const bool flags[] = {true, true, false, false, false};
    for (int i = 0; i < 5; ++i)
    {
        UpdateAvatarMemoryFirstEvalFlag(*m_Memory, deltas[i]);
        EXPECT_EQ(bool(m_Memory->m_FirstEval), flags[i]) << i;
    }

    AvatarMemory* fresh = CreateAvatarMemory(TestAllocator());
    m_Input->m_StabilizeFeet = 1;
    m_Input->m_DeltaTime = 0.02f;
    // Put far from the goal on purpose: if the stage held this foot, the goal would be pulled
    // towards x = 5. Neither the goal nor the foot may change while the flag is set.
    fresh->m_LeftFootX = X(float4(5.0f, 0.0f, 0.0f, 0.0f), math::quatIdentity());
    const trsX goal = X(float4(0.95f, 0.04f, 2.3f, 0.0f), Unit(0.1f, 0.5f, -0.05f, 1.0f));
    Goal(0).m_X = goal;
    SetIKOnFeet(true, m_Constant, m_Input, fresh, m_Workspace, m_Output);
    EXPECT_EQ(std::memcmp(&Goal(0).m_X, &goal, sizeof(trsX)), 0);
    EXPECT_EQ(fresh->m_LeftFootX.t.x, 5.0f);
    DestroyAvatarMemory(fresh, TestAllocator());
}

// Retarget with foot IK, IK and end over a few steps, the second one paused:
// the feet goals drive the solve, the remembered feet are the goals, every
// weight is cleared for the next step, and nothing turns non-finite.
TEST_F(AvatarStages, StagesCarryTheFeetFromStepToStepThroughAPause)
{
    // These three flags switch on the foot goals, the holding of the feet and the solve. The other
    // tests leave m_IKOnFeet and m_IKPass at 0.
    m_Input->m_IKOnFeet = 1;
    m_Input->m_StabilizeFeet = 1;
    m_Workspace->m_IKPass = 1;
    RandomPose(*m_Output->m_HumanPoseBaseOutput, 11, 1.0f);
    // Non-zero weights on the source pose show whether retargeting clears them; the expected
    // weights after it are 1 for the two feet and 0 for everything else.
    for (HumanPoseGoal& goal : m_Output->m_HumanPoseBaseOutput->m_Goals)
        goal.m_HintWeight = goal.m_RotationWeight = 0.5f;
    m_Output->m_HumanPoseBaseOutput->m_LookAtWeights = float4(0.5f);
    // The flag is cleared at the end of step 0, so the paused step 1 already holds the feet and
    // must give back those of step 0.
    const float deltas[] = {0.02f, 0.0f, 0.02f};
    trsX remembered;
    for (int step = 0; step < 3; ++step)
    {
        const std::string what = "step " + std::to_string(step);
        Step(0.01f, 0.0f, 1.0f, deltas[step]);
        m_Input->m_DeltaTime = deltas[step];
        EvaluateAvatarDX(m_Constant, m_Input, m_Memory, m_Workspace, m_Output);
        EvaluateAvatarX(m_Constant, m_Input, m_Output, m_Memory, m_Workspace);
        EvaluateAvatarRetarget(m_Constant, m_Input, m_Output, m_Memory, m_Workspace, false);
        // A reference, not a copy: the check after the IK and end stages reads the same pose again
        // and expects its weights cleared.
        const jorvel::human::HumanPose& ik = *m_Output->m_HumanPoseOutput;
        for (int g = 0; g < 4; ++g)
        {
            const float expected = g < 2 ? 1.0f : 0.0f;
            EXPECT_EQ(ik.m_Goals[g].m_PositionWeight, expected) << what << " goal " << g;
            EXPECT_EQ(ik.m_Goals[g].m_RotationWeight, expected) << what << " goal " << g;
            EXPECT_EQ(ik.m_Goals[g].m_HintWeight, 0.0f) << what << " goal " << g;
        }
        EXPECT_EQ(ik.m_LookAtWeights.x + ik.m_LookAtWeights.y + ik.m_LookAtWeights.z + ik.m_LookAtWeights.w, 0.0f) << what;
        // Copied here because the solve and end stages may change the pose; the foot remembered
        // after them must equal this goal to the byte.
        const trsX leftGoal = ik.m_Goals[0].m_X;

        EvaluateAvatarIK(m_Constant, m_Input, m_Output, m_Memory, m_Workspace, true);
        EvaluateAvatarEnd(m_Constant, m_Input, m_Output, m_Memory, m_Workspace);
        // Must come after the stages. Run before them, it would clear the flag in step 0 and the
        // feet would be held at positions no step has set.
        UpdateAvatarMemoryFirstEvalFlag(*m_Memory, deltas[step]);

        EXPECT_EQ(std::memcmp(&m_Memory->m_LeftFootX, &leftGoal, sizeof(trsX)), 0) << what;
        EXPECT_EQ(ik.m_Goals[0].m_PositionWeight, 0.0f) << what;
        if (step == 1)
        {
            // The paused step must return exactly the foot of step 0, although its own animation
            // pose would place it elsewhere.
            EXPECT_EQ(std::memcmp(&m_Memory->m_LeftFootX, &remembered, sizeof(trsX)), 0) << what;
        }
        remembered = m_Memory->m_LeftFootX;
        for (uint32_t n = 0; n < m_Output->m_SkeletonPoseOutput->m_Count; ++n)
            for (const float4* v : {&m_Output->m_SkeletonPoseOutput->m_X[n].t, &m_Output->m_SkeletonPoseOutput->m_X[n].q})
                for (int i = 0; i < 4; ++i)
                    ASSERT_TRUE(std::isfinite((*v)[i])) << what << " node " << n;
        for (const float4* v : {&m_Memory->m_LeftFootX.t, &m_Memory->m_RightFootX.t, &m_Memory->m_AvatarX.t, &m_Memory->m_Pivot})
            for (int i = 0; i < 4; ++i)
                EXPECT_TRUE(std::isfinite((*v)[i])) << what;
    }
}

// An avatar skeleton with a root and an armature node above the human's
// bones: the end stage keeps the avatar's own nodes, puts the body transform
// on node 0 and places every human bone where the IK pose has it in the
// world (SciPy, with the twist shares at 1 so the twist solve keeps it).
TEST_F(AvatarStages, EndPlacesTheHumanBonesWhereThePoseHasThem)
{
    // Avatar node = human bone + 2, because the root and the armature come first: human bone 3 is
    // node 5, and parent indices shift by the same 2. Human bone 0 has no parent of its own and
    // hangs on the armature, node 1.
    const uint32_t humanCount = m_Skeleton->m_Count;
    std::vector<int32_t> parents = {-1, 0};
    for (uint32_t i = 0; i < humanCount; ++i)
        parents.push_back(i == 0 ? 1 : m_Skeleton->m_Node[i].m_ParentId + 2);
    Skeleton* avatar = MakeSkeleton(parents);
    avatar->m_ID[0] = 5000;
    avatar->m_ID[1] = 5001;
    // Bones are matched by ID, so the human bones keep theirs, while 5000 and 5001 belong to nodes
    // the human skeleton does not have.
    for (uint32_t i = 0; i < humanCount; ++i)
        avatar->m_ID[i + 2] = m_Skeleton->m_ID[i];
    SkeletonPose* defaults = jorvel::skeleton::CreateSkeletonPose<trsX>(avatar, TestAllocator());
    defaults->m_X[1] = trsX(float4(0.0f, 0.1f, -0.2f, 0.0f), Unit(0.0f, 0.3f, 0.0f, 1.0f), float4(1.0f));
    for (uint32_t i = 0; i < humanCount; ++i)
        defaults->m_X[i + 2] = m_Default->m_X[i];
    // Gives the human root an offset of its own. The bones below it must then make up for both
    // this and the armature's transform to land where the pose has them.
    defaults->m_X[2].t = float4(0.0f, 0.9f, 0.0f, 0.0f);

    m_Human.m_UpperArmTwist = m_Human.m_ForearmTwist = m_Human.m_UpperLegTwist = m_Human.m_LowerLegTwist = 1.0f;
    JorvelAllocator& a = TestAllocator();
    AvatarConstant* constant = CreateAvatarConstant(avatar, defaults, nullptr, &m_Human, nullptr, -1, trsX(), a);
    ASSERT_EQ(constant->m_HumanSkeletonIndexCount, humanCount);
    EXPECT_EQ(constant->m_HumanSkeletonIndexArray[0], 2);
    // -1 marks an avatar node without a human bone.
    EXPECT_EQ(constant->m_HumanSkeletonReverseIndexArray[1], -1);
    EXPECT_EQ(constant->m_HumanSkeletonReverseIndexArray[5], 3);
    AvatarWorkspace* workspace = CreateAvatarWorkspace(constant, a);
    AvatarOutput* output = CreateAvatarOutput(constant, false, false, a);
    ASSERT_NE(output->m_SkeletonPoseGlobalOutput, nullptr);

    TestRandom random(3);
    SkeletonPose* body = workspace->m_BodySkeletonPoseWs;
    body->m_X[0] = trsX(float4(0.5f, 0.0f, 1.5f, 0.0f), Unit(0.0f, 0.4f, 0.0f, 1.0f), float4(1.0f));
    for (uint32_t i = 1; i < humanCount; ++i)
        body->m_X[i] = trsX(m_Default->m_X[i].t + random.Vector(0.02f), random.Rotation(0.4f), float4(1.0f));
    // Equal to the root of the body pose, so both skeletons are compared from the same place in
    // the world.
    m_Memory->m_AvatarX = trsX(float4(0.5f, 0.0f, 1.5f, 0.0f), Unit(0.0f, 0.4f, 0.0f, 1.0f), float4(1.0f));

    EvaluateAvatarEnd(constant, m_Input, output, m_Memory, workspace);
    const SkeletonPose* out = output->m_SkeletonPoseOutput;
    EXPECT_EQ(std::memcmp(&out->m_X[0], &m_Memory->m_AvatarX, sizeof(trsX)), 0);
    // The armature and the human root keep their defaults (through a global
    // and back).
    for (int node : {1, 2})
        for (const float4 trsX::*part : {&trsX::t, &trsX::q, &trsX::s})
            for (int k = 0; k < 4; ++k)
                EXPECT_NEAR((out->m_X[node].*part)[k], (defaults->m_X[node].*part)[k], 1e-6f) << "node " << node;

    auto globalCommand = [](const Skeleton* skeleton, const SkeletonPose* pose) {
        std::ostringstream c;
        c.precision(9);
        c << "global " << skeleton->m_Count << "\n";
        for (uint32_t i = 0; i < skeleton->m_Count; ++i)
        {
            c << skeleton->m_Node[i].m_ParentId;
            Put(c, pose->m_X[i]);
            c << " 1\n";
        }
        return c.str();
    };
    // Both skeletons go in one command string, so the rows come back joined: first the human
    // bones, then the avatar nodes.
    Rows rows = RunSkeletonReference(globalCommand(m_Skeleton, body) + globalCommand(avatar, out));
    ASSERT_EQ(rows.size(), humanCount + avatar->m_Count) << "reference failed";
    for (uint32_t i = 1; i < humanCount; ++i)
    {
        const std::vector<double>& expected = rows[i];
        // Skips the human rows and the two extra nodes. Bone 0 is left out of the loop because the
        // human root keeps its default rather than following the pose.
        const std::vector<double>& got = rows[humanCount + i + 2];
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(got[k], expected[k], 1e-5) << "bone " << i;
        const float4 q = float4(float(got[3]), float(got[4]), float(got[5]), float(got[6]));
        EXPECT_NEAR(SameRotation(q, &expected[3]), 1.0, 1e-5) << "bone " << i;
    }

    // A human root the avatar skeleton lacks leaves the default pose under
    // the body transform.
    avatar->m_ID[2] = 7777;
    AvatarConstant* rootless = CreateAvatarConstant(avatar, defaults, nullptr, &m_Human, nullptr, -1, trsX(), a);
    EXPECT_EQ(rootless->m_HumanSkeletonIndexArray[0], -1);
    EvaluateAvatarEnd(rootless, m_Input, output, m_Memory, workspace);
    EXPECT_EQ(std::memcmp(&out->m_X[0], &m_Memory->m_AvatarX, sizeof(trsX)), 0);
    // One comparison from node 1 to the end: node 0 holds the body transform and the rest must
    // equal the defaults bit for bit.
    EXPECT_EQ(std::memcmp(&out->m_X[1], &defaults->m_X[1], (avatar->m_Count - 1) * sizeof(trsX)), 0);
    DestroyAvatarConstant(rootless, a);

    // The constants do not own the skeleton and the default pose, so these are destroyed by the
    // test, after everything built on them.
    DestroyAvatarOutput(output, a);
    DestroyAvatarWorkspace(workspace, a);
    DestroyAvatarConstant(constant, a);
    jorvel::skeleton::DestroySkeletonPose(defaults, a);
    jorvel::skeleton::DestroySkeleton(avatar, a);
}

TEST(AvatarConstant, EarlierSkeletonNamesAreAccepted)
{
    // Registers the renames, so it has to run before the lookup. The lookup uses the current name
    // and returns the set of old names accepted for it.
    AvatarConstant::InitializeClass();
    const std::pair<const char*, const char*> renames[] = {{"m_AvatarSkeleton", "m_Skeleton"}, {"m_AvatarSkeletonPose", "m_SkeletonPose"}};
    for (const auto& r : renames)
    {
        const AllowNameConversions::OldNames* names =
            SafeBinaryRead::GetAllowNameConversions(SafeBinaryRead::GetGlobalAllowNameConversions(), "AvatarConstant", r.first);
        ASSERT_NE(names, nullptr) << r.first;
        EXPECT_EQ(names->count(r.second), 1u) << r.first;
    }
}

// Which poses an output gets: a character without its transform hierarchy
// needs local and global poses of any skeleton; with it only a humanoid
// needs the local pose; a humanoid always gets its two human poses.
TEST_F(AvatarStages, OutputCreatesThePosesItsCharacterNeeds)
{
    JorvelAllocator& a = TestAllocator();
    AvatarConstant* generic = CreateAvatarConstant(m_Skeleton, m_Default, nullptr, nullptr, nullptr, -1, trsX(), a);
    // A constant with no skeleton at all: its output must still be created, with every pose left
    // null.
    AvatarConstant* empty = CreateAvatarConstant(nullptr, nullptr, nullptr, nullptr, nullptr, -1, trsX(), a);
    struct Case
    {
        const char* name;
        const AvatarConstant* constant;
        bool full;
        bool local, global, human;
    } cases[] = {
        {"humanoid", m_Constant, false, true, true, true}, {"humanoid, hierarchy", m_Constant, true, true, false, true},
        {"generic", generic, false, true, true, false},   {"generic, hierarchy", generic, true, false, false, false},
        {"empty", empty, false, false, false, false},
    };
    for (const Case& c : cases)
    {
        AvatarOutput* output = CreateAvatarOutput(c.constant, c.full, true, a);
        ASSERT_NE(output, nullptr) << c.name;
        EXPECT_EQ(output->m_SkeletonPoseOutput != nullptr, c.local) << c.name;
        EXPECT_EQ(output->m_SkeletonPoseGlobalOutput != nullptr, c.global) << c.name;
        EXPECT_EQ(output->m_HumanPoseOutput != nullptr && output->m_HumanPoseBaseOutput != nullptr, c.human) << c.name;
        // The motion output does not depend on the character; it stays null until the bindings are
        // allocated, and destroying the output must cope with that.
        EXPECT_EQ(output->m_MotionOutput, nullptr) << c.name;
        if (c.local)
        {
            EXPECT_EQ(output->m_SkeletonPoseOutput->m_Count, m_Skeleton->m_Count) << c.name;
        }
        DestroyAvatarOutput(output, a);
    }
    DestroyAvatarConstant(empty, a);
    DestroyAvatarConstant(generic, a);
}

TEST_F(AvatarStages, RecordsStartFromTheirInitialValues)
{
    EXPECT_EQ(m_Input->m_DeltaTime, 0.0f);
    EXPECT_EQ(m_Input->m_TargetIndex, -1);
    EXPECT_EQ(m_Input->m_TargetTime, 1.0f);
    EXPECT_EQ(m_Input->m_PivotFactor, 1.0f);
    EXPECT_EQ(m_Input->m_StabilizeFeet + m_Input->m_RetargetPose + m_Input->m_LinearVelocityBlending + m_Input->m_IKOnFeet, 0);
    EXPECT_EQ(m_Memory->m_PivotWeight, 0.5f);
    EXPECT_EQ(m_Memory->m_FirstEval, 1);
    EXPECT_EQ(m_Memory->m_SkeletonPoseOutputReady, 0);
    EXPECT_EQ(m_Memory->m_LeftFootX.q.w, 1.0f);
    EXPECT_EQ(math::length3(m_Memory->m_Pivot), 0.0f);
    // The human skeleton's poses, identity at first.
    for (const SkeletonPose* pose : {m_Workspace->m_BodySkeletonPoseWs, m_Workspace->m_BodySkeletonPoseWsA, m_Workspace->m_BodySkeletonPoseWsB})
    {
        ASSERT_NE(pose, nullptr);
        EXPECT_EQ(pose->m_Count, m_Skeleton->m_Count);
    }
    EXPECT_EQ(m_Workspace->m_IKHints + m_Workspace->m_IKPass, 0);
    // The motion output comes with the bindings, as cleared.
    MotionOutput cleared;
    MotionOutputClear(cleared);
    // The whole record is compared with one cleared on the spot, so a field that allocation leaves
    // unset would show.
    EXPECT_EQ(std::memcmp(m_Output->m_MotionOutput, &cleared, sizeof(MotionOutput)), 0);
    // TearDown later destroys this output without a motion output. The destroy calls below it
    // accept null as well.
    DeallocateAvatarOuputForBindings(m_Output, TestAllocator());
    EXPECT_EQ(m_Output->m_MotionOutput, nullptr);
    DestroyAvatarInput(nullptr, TestAllocator());
    DestroyAvatarConstant(nullptr, TestAllocator());
}

// Index arrays: a humanoid maps its bones both ways, a generic character
// with a root-motion bone maps the root-motion skeleton; an allocator that
// runs out gives no constant.
TEST_F(AvatarStages, ConstantBuildsItsIndexArrays)
{
    // The avatar and human skeletons are the same here, so both maps are the identity.
    for (uint32_t i = 0; i < m_Skeleton->m_Count; ++i)
    {
        EXPECT_EQ(m_Constant->m_HumanSkeletonIndexArray[i], int32_t(i));
        EXPECT_EQ(m_Constant->m_HumanSkeletonReverseIndexArray[i], int32_t(i));
    }
    EXPECT_EQ(m_Constant->m_RootMotionSkeletonIndexCount, 0u);

    Skeleton* rootMotion = MakeSkeleton({-1, 0});
    rootMotion->m_ID[0] = m_Skeleton->m_ID[0];
    // Node 1 shares its ID with avatar node 4, so entry 1 of the index array must be 4. The
    // position in the small skeleton and the one in the avatar differ, which shows the match goes
    // by ID.
    rootMotion->m_ID[1] = m_Skeleton->m_ID[4];
    const trsX boneX(float4(0.0f, 1.0f, 0.0f, 0.0f), math::quatIdentity(), float4(1.0f));
    AvatarConstant* generic = CreateAvatarConstant(m_Skeleton, m_Default, nullptr, nullptr, rootMotion, 4, boneX, TestAllocator());
    ASSERT_EQ(generic->m_RootMotionSkeletonIndexCount, 2u);
    EXPECT_EQ(generic->m_RootMotionSkeletonIndexArray[1], 4);
    EXPECT_EQ(generic->m_RootMotionBoneIndex, 4);
    EXPECT_EQ(generic->m_RootMotionBoneX.t.y, 1.0f);
    EXPECT_EQ(generic->m_HumanSkeletonIndexCount, 0u);
    // The constant points to the very skeleton passed in and does not own it; the test destroys it
    // after the constant.
    EXPECT_EQ(generic->m_RootMotionSkeleton.Get(), rootMotion);
    DestroyAvatarConstant(generic, TestAllocator());

    // The block exceeds the record by 64 bytes, so the allocator runs out on what follows it. The
    // call must then return null rather than a partly built constant.
    alignas(16) uint8_t block[sizeof(AvatarConstant) + 64];
    jorvel::memory::InPlaceAllocator small(block, sizeof(block));
    EXPECT_EQ(CreateAvatarConstant(m_Skeleton, m_Default, nullptr, &m_Human, nullptr, -1, trsX(), small), nullptr);
    jorvel::skeleton::DestroySkeleton(rootMotion, TestAllocator());
}

// The sideways feet spacing goes into the goal the held foot moves towards,
// not onto the held foot: shifted after holding, the foot the IK stage
// remembers would step sideways again on every frame a character stands.
TEST_F(AvatarStages, StandingCharacterKeepsItsFeetWithAFeetSpacing)
{
    m_Human.m_FeetSpacing = 0.1f;
    m_Input->m_StabilizeFeet = 1;
    m_Input->m_DeltaTime = 0.02f;
    m_Memory->m_FirstEval = 0;
    m_Memory->m_AvatarX = X(float4(1.0f, 0.0f, 2.0f, 0.0f), AboutY(0.7f));
    // Equal before and after, so the body's speed is 0. The motion output is still as cleared, so
    // no release speed lets the foot go either.
    m_Workspace->m_AvatarX = m_Memory->m_AvatarX;
    m_Memory->m_LeftFootX = X(float4(0.9f, 0.05f, 2.1f, 0.0f), Unit(0.05f, 0.6f, 0.02f, 1.0f));
    const trsX held = m_Memory->m_LeftFootX;
    for (int step = 0; step < 3; ++step)
    {
        // Set again on every pass, because the stage replaces the goal with the held foot; a
        // retarget stage would supply it anew each frame.
        Goal(0).m_X = X(float4(0.95f, 0.04f, 2.3f, 0.0f), Unit(0.1f, 0.5f, -0.05f, 1.0f));
        SetIKOnFeet(true, m_Constant, m_Input, m_Memory, m_Workspace, m_Output);
        EvaluateAvatarIK(m_Constant, m_Input, m_Output, m_Memory, m_Workspace, false);
        EXPECT_EQ(std::memcmp(&m_Memory->m_LeftFootX, &held, sizeof(trsX)), 0) << "step " << step;
    }
    // Not held, the goal is the retargeted one shifted sideways along its own z.
    m_Input->m_StabilizeFeet = 0;
    const float4 q = Unit(0.1f, 0.5f, -0.05f, 1.0f);
    Goal(0).m_X = X(float4(0.95f, 0.04f, 2.3f, 0.0f), q);
    SetIKOnFeet(true, m_Constant, m_Input, m_Memory, m_Workspace, m_Output);
    // The Eigen constructor takes w first, unlike float4. The left foot shifts along its negative
    // z axis, by 0.1 times the human scale.
    Eigen::Vector3f side = Eigen::Quaternionf(q.w, q.x, q.y, q.z) * Eigen::Vector3f(0.0f, 0.0f, -0.1f * m_Human.m_Scale);
    EXPECT_NEAR(Goal(0).m_X.t.x, 0.95f + side.x(), 1e-6f);
    // The foot is tilted, so its rotated z axis has a vertical part. That part is dropped: the
    // height must stay exactly 0.04 while x and z take the shift.
    EXPECT_EQ(Goal(0).m_X.t.y, 0.04f);
    EXPECT_NEAR(Goal(0).m_X.t.z, 2.3f + side.z(), 1e-6f);
}
