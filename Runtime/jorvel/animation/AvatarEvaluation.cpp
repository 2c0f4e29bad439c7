/*
 * Evaluates one animation step of a character in five stages that share the memory, workspace and
 * output. EvaluateAvatarDX pulls the step's root delta back towards the remembered foot pivot and
 * leaves the resulting body transform in the workspace; EvaluateAvatarX then commits the delta to
 * the remembered body transform. The retarget stage fills the human pose and its foot goals, and
 * the IK stage solves them on the workspace pose and remembers the goals for the next step. The
 * end stage carries that pose over to the avatar skeleton. The order matters, since a stage reads
 * what earlier ones left behind.
 */
#include "Runtime/jorvel/animation/Avatar.h"

#include "Runtime/Math/Simd/fast.h"
#include "Runtime/jorvel/human/Human.h"
#include "Runtime/jorvel/human/HumanIK.h"
#include "Runtime/jorvel/human/HumanTwist.h"

#include <cmath>

namespace jorvel
{
namespace animation
{
using math::float4;
using math::trsX;
using skeleton::SkeletonPose;

namespace
{
// The stages after the body transform need the human's skeleton and the
// workspace poses over it.
const human::Human* HumanOf(const AvatarConstant* constant, const AvatarWorkspace* workspace)
{
    if (!constant->IsHuman() || workspace->m_BodySkeletonPoseWs == nullptr)
        return nullptr;
    return constant->m_Human.Get();
}

// x followed by d, d's translation multiplied by scale first.
trsX Followed(const trsX& x, const trsX& d, float scale)
{
    // A delta of 0.5 under a human scale of 0.9 and a body scale of 2 moves the body by 0.9,
    // turned by x's rotation. The scale argument touches the translation alone.
    return trsX(x.t + math::quatMulVec(x.q, d.t * scale * x.s), math::quatMul(x.q, d.q), x.s * d.s);
}

// 2 atan(v / w) per axis, dividing by 1e-6 where |w| is below it.
float4 QuatToAngles(const float4& q)
{
    // Away from a half turn the ratio is the same for q and -q, so both signs of a rotation give
    // the same angles.
    float w = std::fabs(q.w) < 1e-6f ? 1e-6f : q.w;
    return float4(2.0f * math::atan_fast(q.x / w), 2.0f * math::atan_fast(q.y / w), 2.0f * math::atan_fast(q.z / w), 0.0f);
}

// Undoes QuatToAngles: the tangent of half an angle is that axis' x / w, so setting w to 1 and
// normalising gives the rotation back. An angle is first wrapped into -pi to pi; 3 pi / 2 becomes
// -pi / 2 and gives a tangent of -1.
float4 AnglesToQuat(const float4& angles)
{
    float4 t;
    for (int i = 0; i < 3; ++i)
    {
        float half = 0.5f * std::remainder(angles[i], 2.0f * math::kPi);
        t.v[i] = std::tan(std::fmin(std::fmax(half, -0.5f * math::kPi), 0.5f * math::kPi));
    }
    t.w = 1.0f;
    return math::normalize(t);
}

// D followed by the foot transform and the inverse of its velocity: where the
// planted point of the foot lands after the step.
float4 StablePoint(const trsX& d, const trsX& foot, const trsX& velocity)
{
    // The translation of the inverse velocity, in foot space; the rotations by foot.q and d.q
    // below bring it into the frame d starts from.
    float4 u = math::quatMulVec(math::quatConj(velocity.q), -velocity.t);
    float4 scale = math::abs(foot.s * d.s);
    for (int i = 0; i < 3; ++i)
        if (scale[i] < 1e-9f)
            u.v[i] = 0.0f;
    u.w = 0.0f;
    return d.t + math::quatMulVec(d.q, foot.t * d.s) + math::quatMulVec(math::quatMul(d.q, foot.q), u);
}

// Below the lower bound the body counts as still; above the upper the foot
// catches up twice as fast.
float Pace(float speed, float still, float fast) { return speed <= still ? 0.0f : speed > fast ? 2.0f * speed : speed; }

// Weights last for one step: retargeting clears them before foot IK sets the feet, and the IK
// stage clears them after the solve, so a goal nobody sets again has no pull.
void ClearIKWeights(human::HumanPose& pose)
{
    for (human::HumanPoseGoal& goal : pose.m_Goals)
    {
        goal.m_PositionWeight = 0.0f;
        goal.m_RotationWeight = 0.0f;
        goal.m_HintWeight = 0.0f;
    }
    pose.m_LookAtWeights = float4(0.0f);
}

bool IKActive(const human::HumanPose& pose)
{
    const float4& look = pose.m_LookAtWeights;
    bool active = look.x > 0.0f || look.y > 0.0f || look.z > 0.0f || look.w > 0.0f;
    for (const human::HumanPoseGoal& goal : pose.m_Goals)
        active = active || goal.m_PositionWeight > 0.0f || goal.m_RotationWeight > 0.0f || goal.m_HintWeight > 0.0f;
    return active;
}

// The whole pose, children before parents, in place.
void ComputeLocal(const skeleton::Skeleton* skeleton, SkeletonPose* pose)
{
    // A local transform needs its parent still in global space, so counting down relies on parents
    // having lower indices than their children.
    for (int32_t node = int32_t(skeleton->m_Count) - 1; node >= 0; --node)
        skeleton::SkeletonPoseComputeLocal(skeleton, pose, pose, node, node);
}
} // namespace

void EvaluateAvatarDX(const AvatarConstant* constant, const AvatarInput* input, AvatarMemory* memory, AvatarWorkspace* workspace,
                      AvatarOutput* output)
{
    const human::Human* human = HumanOf(constant, workspace);
    if (human == nullptr || output->m_MotionOutput == nullptr)
        return;
    MotionOutput& motion = *output->m_MotionOutput;
    trsX d = MotionOutputGetDeltaTransform(motion);
    const float dt = motion.m_DeltaTime;
    // With a delta time of 0 both speeds are 0, and the feet count as equally still.
    const float left = dt != 0.0f ? math::length3(motion.m_LeftFootDeltaX.t) / dt : 0.0f;
    const float right = dt != 0.0f ? math::length3(motion.m_RightFootDeltaX.t) / dt : 0.0f;

    // The first step has no remembered pivot to compare with. Later, the gap between that pivot
    // and its predicted place is the sliding that the delta has to take back.
    if (!memory->m_FirstEval)
    {
        float4 leftPoint = StablePoint(d, motion.m_LeftFootGoalX, motion.m_LeftFootDeltaX);
        float4 rightPoint = StablePoint(d, motion.m_RightFootGoalX, motion.m_RightFootDeltaX);
        float4 predicted = leftPoint + (rightPoint - leftPoint) * memory->m_PivotWeight;
        float4 drift = memory->m_Pivot - predicted;
        const float k = input->m_PivotFactor * motion.m_GravityWeight;
        // The vertical gap is dropped. A pivot factor of 1 with a gravity weight of 0.5 takes back
        // half of the horizontal one.
        drift = float4(drift.x * k, 0.0f, drift.z * k, 0.0f);
        d.t = d.t + math::quatMulVec(d.q, drift * d.s);
        // EvaluateAvatarX reads the delta from the motion output again, so without this write the
        // remembered body would miss the correction.
        MotionOutputSetDeltaPosition(motion, d.t);
    }

    // The pivot leans towards the slower foot. Speeds of 3 left and 1 right give 0.75 - 0.5 =
    // 0.25, and with a gravity weight of 1 a pivot weight of 0.75, three quarters of the way to
    // the right foot. Two still feet, or a gravity weight of 0, give the midpoint.
    float w = left + right > 0.0f ? std::fmin(std::fmax(left / (left + right), 0.0f), 1.0f) - 0.5f : 0.0f;
    // Replaced only after the prediction above has used the old weight, because the remembered
    // pivot was built with that one.
    memory->m_PivotWeight = w * motion.m_GravityWeight + 0.5f;
    const float4& leftFoot = motion.m_LeftFootGoalX.t;
    memory->m_Pivot = leftFoot + (motion.m_RightFootGoalX.t - leftFoot) * memory->m_PivotWeight;

    workspace->m_AvatarX = Followed(memory->m_AvatarX, d, human->m_Scale);
}

void EvaluateAvatarX(const AvatarConstant* constant, const AvatarInput*, AvatarOutput* output, AvatarMemory* memory, AvatarWorkspace*)
{
    if (output->m_MotionOutput == nullptr)
        return;
    const float scale = constant->IsHuman() ? constant->m_Human->m_Scale : 1.0f;
    memory->m_AvatarX = Followed(memory->m_AvatarX, MotionOutputGetDeltaTransform(*output->m_MotionOutput), scale);
}

void EvaluateAvatarRetarget(const AvatarConstant* constant, const AvatarInput* input, AvatarOutput* output, AvatarMemory* memory,
                            AvatarWorkspace* workspace, bool retargetFromTarget)
{
    const human::Human* human = HumanOf(constant, workspace);
    if (human == nullptr)
        return;
    human::HumanPose& source = *output->m_HumanPoseBaseOutput;
    human::HumanPose& target = *output->m_HumanPoseOutput;
    const trsX avatarX = memory->m_AvatarX;
    if (retargetFromTarget)
    {
        // The current target becomes the input. It is copied because RetargetTo writes target
        // while it works from source; the base pose is lost.
        source = target;
        human::RetargetTo(human, &source, nullptr, avatarX, &target, workspace->m_BodySkeletonPoseWs, workspace->m_BodySkeletonPoseWsA);
    }
    else
    {
        // Here target is both reference and result, so the reference has to be copied before it is
        // overwritten.
        const human::HumanPose reference = target;
        human::RetargetTo(human, &source, &reference, avatarX, &target, workspace->m_BodySkeletonPoseWs, workspace->m_BodySkeletonPoseWsA);
    }
    // Has to come before the foot goals, whose weights it would otherwise reset.
    ClearIKWeights(target);
    if (input->m_IKOnFeet)
    {
        SetIKOnFeet(true, constant, input, memory, workspace, output);
        SetIKOnFeet(false, constant, input, memory, workspace, output);
    }
}

void SetIKOnFeet(bool left, const AvatarConstant* constant, const AvatarInput* input, AvatarMemory* memory, AvatarWorkspace* workspace,
                 AvatarOutput* output)
{
    const human::Human* human = HumanOf(constant, workspace);
    if (human == nullptr)
        return;
    const trsX& body = memory->m_AvatarX;
    const trsX& candidate = workspace->m_AvatarX;
    // The turn from the remembered body transform to the one EvaluateAvatarDX worked out, in the
    // body's own frame.
    const float4 turn = QuatToAngles(math::quatMul(math::quatConj(body.q), candidate.q));

    human::HumanPoseGoal& goal = output->m_HumanPoseOutput->m_Goals[left ? human::kLeftFootGoal : human::kRightFootGoal];
    goal.m_PositionWeight = 1.0f;
    goal.m_RotationWeight = 1.0f;

    // The feet spacing shifts the goal the held foot moves towards. Shifted
    // after holding, the held foot (which the IK stage remembers) would step
    // sideways again on every frame the character stands still.
    const float side = (left ? -1.0f : 1.0f) * human->m_Scale * human->m_FeetSpacing;
    // Sideways is the goal's own z axis; dropping the vertical part keeps the spacing from raising
    // or lowering a tilted foot.
    const float4 v = math::quatMulVec(goal.m_X.q, float4(0.0f, 0.0f, side, 0.0f));
    goal.m_X.t = goal.m_X.t + body.s * float4(v.x, 0.0f, v.z, 0.0f);

    const float dt = input->m_DeltaTime;
    if (input->m_StabilizeFeet && !memory->m_FirstEval)
    {
        // A reference, so the moved foot is kept in the memory as well as in the goal.
        trsX& foot = left ? memory->m_LeftFootX : memory->m_RightFootX;
        // A paused step (delta 0) has no speed to divide by: the foot stays.
        if (dt != 0.0f)
        {
            const MotionOutput* motion = output->m_MotionOutput;
            const float releaseT = motion == nullptr ? 0.0f : left ? motion->m_LeftFootSpeedT : motion->m_RightFootSpeedT;
            const float releaseQ = motion == nullptr ? 0.0f : left ? motion->m_LeftFootSpeedQ : motion->m_RightFootSpeedQ;

            // The gap from the held foot to the goal in the foot's space; needT is the speed that
            // would close it within this step.
            float4 c = math::quatMulVec(math::quatConj(foot.q), goal.m_X.t - foot.t);
            const float needT = math::length3(c) / dt;
            if (needT > 0.0f)
            {
                // The foot closes the gap no faster than this pace. For a gap of 0.1 and a step of
                // 0.02, needT is 5; a speed of 0.5 lies between the bounds, so c shrinks to a
                // tenth and the foot moves 0.01. At 0.1 or less it stays planted.
                float v = math::length3(math::quatMulVec(math::quatConj(body.q), candidate.t - body.t)) / dt + releaseT;
                v = Pace(v, 0.1f, 1.0f);
                c = c * (std::fmin(v, needT) / needT);
            }

            // The same limit for the rotation, with angles in radians.
            float4 g = QuatToAngles(math::quatMul(math::quatConj(foot.q), goal.m_X.q));
            const float needQ = math::length3(g) / dt;
            if (needQ > 0.0f)
            {
                float o = math::length3(turn) / dt + releaseQ;
                o = Pace(o, 0.17453292f, 1.7453293f);
                g = g * (std::fmin(o, needQ) / needQ);
            }

            foot.t = foot.t + math::quatMulVec(foot.q, c * foot.s);
            foot.q = math::quatMul(foot.q, AnglesToQuat(g));
        }
        goal.m_X = foot;
    }

}

void EvaluateAvatarIK(const AvatarConstant* constant, const AvatarInput*, AvatarOutput* output, AvatarMemory* memory, AvatarWorkspace* workspace,
                      bool hints)
{
    const human::Human* human = HumanOf(constant, workspace);
    if (human == nullptr)
        return;
    human::HumanPose& pose = *output->m_HumanPoseOutput;
    const bool active = IKActive(pose);
    // The end stage builds on this pose too, so the retargeted root goes in even when no IK runs.
    workspace->m_BodySkeletonPoseWs->m_X[0] = pose.m_RootX;
    if (active || hints)
    {
        skeleton::SkeletonPoseComputeGlobal(human->m_Skeleton.Get(), workspace->m_BodySkeletonPoseWs, workspace->m_BodySkeletonPoseWsA);
        // Hints are taken before the solve, so they show the limbs as retargeted.
        if (hints)
            for (int32_t goal = 0; goal < human::kGoalCount; ++goal)
                pose.m_Goals[goal].m_HintPosition = human::HumanGetHintPosition(human, workspace->m_BodySkeletonPoseWsA, goal);
        if (active)
            human::FullBodySolve(human, &pose, workspace->m_BodySkeletonPoseWs, workspace->m_BodySkeletonPoseWsA, workspace->m_BodySkeletonPoseWsB);
    }
    // Stored even when no solve ran, so that SetIKOnFeet has feet to hold in the next step.
    memory->m_LeftFootX = pose.m_Goals[human::kLeftFootGoal].m_X;
    memory->m_RightFootX = pose.m_Goals[human::kRightFootGoal].m_X;
    ClearIKWeights(pose);
}

void EvaluateAvatarEnd(const AvatarConstant* constant, const AvatarInput*, AvatarOutput* output, AvatarMemory* memory, AvatarWorkspace* workspace)
{
    const human::Human* human = HumanOf(constant, workspace);
    if (human == nullptr || output->m_SkeletonPoseOutput == nullptr || constant->m_AvatarSkeletonPose.IsNull())
        return;
    const skeleton::Skeleton* humanSkeleton = human->m_Skeleton.Get();
    const skeleton::Skeleton* avatarSkeleton = constant->m_AvatarSkeleton.Get();
    SkeletonPose* body = workspace->m_BodySkeletonPoseWsA;
    SkeletonPose* out = output->m_SkeletonPoseOutput;

    skeleton::SkeletonPoseCopy(workspace->m_BodySkeletonPoseWs, body);
    human::TwistSolve(human, body, workspace->m_BodySkeletonPoseWsB);

    // Bones without a human counterpart keep this pose; the last copy overwrites the mapped ones.
    skeleton::SkeletonPoseCopy(constant->m_AvatarSkeletonPose.Get(), out);
    out->m_X[0] = memory->m_AvatarX;

    // A human root the avatar skeleton lacks has nowhere to hang the body.
    const int32_t h = constant->m_HumanSkeletonIndexArray[0];
    if (h == -1)
        return;
    // In global space, bone 0 of the body is swapped for the avatar's bone h before going back to
    // local. The bones below it become relative to h and keep their global place, whatever offsets
    // the avatar has between its root and h.
    skeleton::SkeletonPoseComputeGlobal(humanSkeleton, body, body);
    skeleton::SkeletonPoseComputeGlobal(avatarSkeleton, out, out, h, 0);
    body->m_X[0] = out->m_X[h];
    ComputeLocal(humanSkeleton, body);
    // Bone 0 of the body takes over h's local transform, so the copy below leaves h itself as it
    // was.
    skeleton::SkeletonPoseComputeLocal(avatarSkeleton, out, out, h, 0);
    body->m_X[0] = out->m_X[h];
    skeleton::SkeletonPoseCopy(body, out, constant->m_HumanSkeletonIndexCount, constant->m_HumanSkeletonIndexArray.Get());
}

} // namespace animation
} // namespace jorvel
