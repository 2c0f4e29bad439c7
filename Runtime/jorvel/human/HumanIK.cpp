/*
 * Turns a pose's look-at and limb goals into bone rotations. FullBodySolve builds a Solver over
 * the caller's local and global poses, clamps the look-at target, turns spine, head and eyes
 * towards it, pulls the limbs to goal positions and hints, then applies goal rotations. The steps
 * share one pattern: read global transforms, change a rotation, store it in local, and rebuild the
 * global chain with Recompute before a later step reads it. Limbs come after the look-at because a
 * turned spine carries the arms along.
 */
#include "Runtime/jorvel/human/HumanIK.h"

#include "Runtime/jorvel/human/HumanTwist.h"
#include "Runtime/jorvel/skeleton/SkeletonDoF.h"

namespace jorvel
{
namespace human
{
using math::float4;
using skeleton::SkeletonPose;

namespace
{
const float4 kUp(0.0f, 1.0f, 0.0f, 0.0f);
const float4 kEyeAxis(-1.0f, 0.0f, 0.0f, 0.0f);

// fmax returns its other argument when one is NaN, so a NaN weight becomes 0 and its step is
// skipped.
float Clamp01(float v) { return std::fmin(std::fmax(v, 0.0f), 1.0f); }

// Borrows its four pointers for one solve and owns nothing. Hips, spine and head must be present,
// as they are indexed without a test; chest, neck, eyes and limbs are checked first, because node
// -1 would index before the arrays.
struct Solver
{
    const Human* human;
    const skeleton::Skeleton* skeleton;
    SkeletonPose* local;
    SkeletonPose* global;

    int32_t Node(int32_t bone) const { return human->m_BoneIndices[bone]; }
    bool Has(int32_t bone) const { return human->m_BoneIndices[bone] != -1; }
    const math::trsX& X(int32_t bone) const { return global->m_X[Node(bone)]; }
    float4 P(int32_t bone) const { return X(bone).t; }

    float4 PostQ(int32_t node) const
    {
        const int32_t axes = skeleton->m_Node[node].m_AxesId;
        return axes == -1 ? math::quatIdentity() : skeleton->m_AxesArray[axes].m_PostQ;
    }
    // The global rotation of the bone's axes frame.
    float4 A(int32_t bone) const { return math::normalize(math::quatMul(X(bone).q, PostQ(Node(bone)))); }

    bool HasBothEyes() const { return Has(kLeftEye) && Has(kRightEye); }
    // Between the eyes as they sit in the default pose, carried by the head's current transform.
    float4 EyeMidpoint() const
    {
        const math::trsX* pose = human->m_DefaultPose->m_X.Get();
        const float4 m = (pose[Node(kLeftEye)].t + pose[Node(kRightEye)].t) * 0.5f;
        const math::trsX& head = X(kHead);
        return head.t + math::quatMulVec(head.q, head.s * m);
    }
    float4 HeadOrigin() const { return HasBothEyes() ? EyeMidpoint() : P(kHead); }

    // Rebuilds just the chain from fromBone down to toBone, so whatever lies above fromBone must
    // already be current in global.
    void Recompute(int32_t fromBone, int32_t toBone) { skeleton::SkeletonPoseComputeGlobal(skeleton, local, global, Node(toBone), Node(fromBone)); }

    // The delta is a global rotation, so it multiplies from the left. Only this bone's local
    // rotation is refreshed; its descendants stay stale in global until the caller runs Recompute.
    void LookAt(int32_t bone, const float4& origin, const float4& q, const float4& axis, const float4& target, float weight)
    {
        math::trsX& x = global->m_X[Node(bone)];
        const float4 delta = GetLookAtDeltaQ(x.t, origin, q, axis, target, weight);
        x.q = math::normalize(math::quatMul(delta, x.q));
        skeleton::SkeletonPoseComputeLocalQ(skeleton, global, local, Node(bone), Node(bone));
    }

    float4 ClampedTarget(const float4& point, float clamp) const
    {
        const float4 apex = HeadOrigin();
        const float4 v = math::xyz0(point - apex);
        const float d = math::length3(v);
        // The point straight ahead of the head at the target's distance: the head looks along
        // minus y of its axes frame, which is why GetLookAtDeltaQ subtracts its axis too.
        const float4 u = math::quatMulVec(A(kHead), float4(0.0f, -d, 0.0f, 0.0f));
        const float4 arc = math::quatArcRotate(u, v);
        // A point at the apex has no direction to clamp.
        if (!(math::dot(arc, arc) > 0.0f))
            return point;
        float4 q = math::normalize(arc);
        // The allowed angle is (1 - clamp) * 180 degrees and c is the cosine of half of it,
        // directly comparable with |q.w|. A clamp of 0.5 allows 90 degrees, so c is about 0.707.
        const float c = math::cos_fast((1.0f - clamp) * 180.0f * 0.017453292f * 0.5f);
        const float w = std::fabs(q.w);
        if (w < c)
        {
            // Past the limit the target swings back towards straight ahead instead of stopping at
            // the edge. At w = c, t is 0 and q is unchanged, so nothing jumps; almost directly
            // behind, t nears 1 and q nears identity. The sign of q.w moves into xyz because the
            // new w is positive.
            const float t = (c - w) / c;
            const float4 xyz = math::xyz0(q) * (std::copysign(1.0f, q.w) * (1.0f - t));
            q = float4(xyz.x, xyz.y, xyz.z, c + (1.0f - c) * t);
        }
        // The rotation formula on q as it is: the clamped q is not unit.
        const float4 k = math::cross(q, u) * 2.0f;
        return apex + u + k * q.w + math::cross(q, k);
    }

    // Each bone works on what the ones below it left over, so the last one present gets the full
    // weight. With weight 0.8, a full spine uses 0.4, 0.4 and 0.8; without an upper chest it is
    // 0.4 and 0.8; a lone spine uses 0.8.
    void Body(const float4& target, float weight)
    {
        const bool chest = Has(kChest);
        const bool upperChest = chest && Has(kUpperChest);
        LookAt(kSpine, P(kHead), A(kHead), kUp, target, chest ? 0.5f * weight : weight);
        Recompute(kSpine, kHead);
        if (!chest)
            return;
        LookAt(kChest, P(kHead), A(kHead), kUp, target, Has(kUpperChest) ? 0.5f * weight : weight);
        Recompute(kChest, kHead);
        if (!upperChest)
            return;
        LookAt(kUpperChest, P(kHead), A(kHead), kUp, target, weight);
        Recompute(kSpine, kHead);
    }

    void Head(const float4& target, float weight)
    {
        Recompute(kSpine, kHead);
        if (Has(kNeck))
            LookAt(kNeck, HeadOrigin(), A(kHead), kUp, target, 0.5f * weight);
        // The first pass still sees the head as it was before the neck turned.
        for (int pass = 0; pass < 3; ++pass)
        {
            // Turning the head also moves the point between the eyes, so the aim is measured
            // afresh in each pass. The weight is squared because the passes add up: 0.5 gives each
            // pass 0.25.
            LookAt(kHead, HeadOrigin(), A(kHead), kUp, target, weight * weight);
            Recompute(kHead, kHead);
        }
    }

    void Eyes(const float4& target, float weight)
    {
        for (int32_t eye : {kLeftEye, kRightEye})
        {
            if (!Has(eye))
                continue;
            Recompute(kSpine, eye);
            LookAt(eye, P(eye), A(eye), kEyeAxis, target, weight);
        }
    }

    bool HasLimb(const HumanGoalInfo& info) const { return Has(info.m_TopBone) && Has(info.m_MiddleBone) && Has(info.m_EndBone); }

    void GoalPosition(int32_t g, const HumanPoseGoal& goal)
    {
        const HumanGoalInfo& info = s_HumanGoalInfo[g];
        const int32_t top = Node(info.m_TopBone), middle = Node(info.m_MiddleBone), end = Node(info.m_EndBone);
        if (goal.m_PositionWeight > 0.0f)
        {
            const float weight = std::fmin(goal.m_PositionWeight, 1.0f);
            // Starts at the hips because the look-at may have turned the spine above an arm since
            // this limb was last computed.
            Recompute(kHips, info.m_EndBone);
            // Stretching aims at the weighted point, while the two-bone solve below takes the full
            // goal and the weight separately. The chain is recomputed between them because the
            // stretch changes bone lengths.
            const float4 target = P(info.m_EndBone) + (goal.m_X.t - P(info.m_EndBone)) * weight;
            const float stretch = weight * (g == kLeftFootGoal || g == kRightFootGoal ? human->m_LegStretch : human->m_ArmStretch);
            skeleton::Skeleton2BoneAdjustLength(skeleton, top, middle, end, target, stretch, local, global);
            Recompute(info.m_TopBone, info.m_EndBone);
            skeleton::Skeleton2BoneIK(skeleton, top, middle, end, goal.m_X.t, weight, local, global);
        }
        if (goal.m_HintWeight > 0.0f)
        {
            Recompute(info.m_TopBone, info.m_EndBone);
            skeleton::Skeleton2BoneAdjustHint(skeleton, top, middle, end, goal.m_HintPosition, std::fmin(goal.m_HintWeight, 1.0f), local, global, 0.05f);
        }
    }
};
} // namespace

float4 GetLookAtDeltaQ(const float4& pivot, const float4& origin, const float4& q, const float4& v, const float4& target, float weight)
{
    const float d = math::length3(target - origin);
    const float4 current = math::xyz0(origin - math::quatMulVec(q, v * d) - pivot);
    const float4 wanted = math::xyz0(target - pivot);
    const float4 arc = math::quatArcRotate(current, wanted);
    // A target at the pivot, or a look point there or straight opposite the
    // target, has no shortest arc; the bone stays rather than turning NaN.
    if (!(math::dot(arc, arc) > 0.0f))
        return math::quatIdentity();
    return math::quatWeight(math::normalize(arc), weight);
}

void ReachGoalRotation(const Human* human, const float4& rotation, int32_t goal, SkeletonPose* local, SkeletonPose* global, SkeletonPose* work)
{
    const HumanGoalInfo& info = s_HumanGoalInfo[goal];
    const skeleton::Skeleton* skeleton = human->m_Skeleton.Get();
    const int32_t node = human->m_BoneIndices[info.m_GoalBone];
    if (node == -1)
        return;
    const int32_t parent = skeleton->m_Node[node].m_ParentId;
    const float4 parentQ = parent == -1 ? math::quatIdentity() : global->m_X[parent].q;
    // Dividing out the parent's global rotation needs that parent to be current in global, so
    // callers run Recompute on the chain first.
    local->m_X[node].q = math::normalize(math::quatMul(math::quatConj(parentQ), rotation));
    HumanFixEndDoF(human, local, work, info.m_MiddleBone, info.m_EndBone, 0.05f, 1);
}

void FullBodySolve(const Human* human, const HumanPose* pose, SkeletonPose* local, SkeletonPose* global, SkeletonPose* work)
{
    Solver solver{human, human->m_Skeleton.Get(), local, global};
    const float4 weights(Clamp01(pose->m_LookAtWeights.x), Clamp01(pose->m_LookAtWeights.y), Clamp01(pose->m_LookAtWeights.z),
                         Clamp01(pose->m_LookAtWeights.w));

    float4 target = pose->m_LookAtPoint;
    // Clamped before any bone turns, so the limit is measured from the incoming head direction.
    if (weights.x > 0.0f)
        target = solver.ClampedTarget(pose->m_LookAtPoint, weights.x);
    if (weights.y > 0.0f)
        solver.Body(target, weights.y);
    if (weights.z > 0.0f)
        solver.Head(target, weights.z);
    if (weights.w > 0.0f)
        solver.Eyes(target, weights.w);

    for (int32_t g = 0; g < kGoalCount; ++g)
        if (solver.HasLimb(s_HumanGoalInfo[g]))
            solver.GoalPosition(g, pose->m_Goals[g]);

    // Rotations follow positions because the two-bone solve moves the parents of the end bone and
    // would turn it again.
    for (int32_t g = 0; g < kGoalCount; ++g)
    {
        const HumanPoseGoal& goal = pose->m_Goals[g];
        const HumanGoalInfo& info = s_HumanGoalInfo[g];
        if (!(goal.m_RotationWeight > 0.0f) || !solver.HasLimb(info))
            continue;
        const float weight = std::fmin(goal.m_RotationWeight, 1.0f);
        solver.Recompute(kHips, info.m_EndBone);
        const float4 p = solver.PostQ(solver.Node(info.m_EndBone));
        // Goal rotations are given in the axes frame, so the current one is brought there with p
        // for the blend, and p is removed again before the result is handed on.
        const float4 current = math::quatMul(solver.X(info.m_EndBone).q, p);
        const float4 blended = math::normalize(math::lerp(current, math::quatAlign(current, goal.m_X.q), weight));
        ReachGoalRotation(human, math::quatMul(blended, math::quatConj(p)), g, local, global, work);
    }
}

} // namespace human
} // namespace jorvel
