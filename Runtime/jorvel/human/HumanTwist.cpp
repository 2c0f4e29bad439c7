/*
 * Moves twist between neighbouring limb bones while the lower bone keeps its overall rotation.
 * HumanFixTwist leaves a share of a bone's twist in place and passes the rest to its child;
 * TwistSolve does this for both arms and legs. HumanFixEndDoF goes the other way and takes twist
 * out of an end bone into the middle one. Both record the lower bone's rotation in work first,
 * change the upper bone, then derive the lower bone's local rotation from the record.
 */
#include "Runtime/jorvel/human/HumanTwist.h"

#include "Runtime/jorvel/human/Human.h"
#include "Runtime/jorvel/skeleton/SkeletonDoF.h"

#include <cmath>

namespace jorvel
{
namespace human
{
using math::float4;
using skeleton::SkeletonPose;

namespace
{
const skeleton::Axes& NodeAxes(const skeleton::Skeleton* skeleton, int32_t node)
{
    // Static, so the returned reference stays valid for nodes without axes.
    static const skeleton::Axes kNone;
    int32_t axes = skeleton->m_Node[node].m_AxesId;
    return axes == -1 ? kNone : skeleton->m_AxesArray[axes];
}

// The chain's rotations relative to the top node's parent.
void ClearParentRotation(const skeleton::Skeleton* skeleton, SkeletonPose* work, int32_t top)
{
    int32_t parent = skeleton->m_Node[top].m_ParentId;
    // Overwrites the parent's entry in work, so work must be a separate scratch pose and not the
    // caller's live global pose.
    if (parent != -1)
        work->m_X[parent].q = math::quatIdentity();
}

float4 DivideByW(const float4& q)
{
    // Keeps the division finite near a half turn, where w approaches zero.
    float w = std::fabs(q.w) < 1e-6f ? 1e-6f : q.w;
    return float4(q.x / w, q.y / w, q.z / w, 0.0f);
}

// A damaged avatar may lack a limb bone; its node -1 would index before the pose.
bool BothPresent(const Human* human, int32_t bone, int32_t child)
{
    return human->m_BoneIndices[bone] != -1 && human->m_BoneIndices[child] != -1;
}
} // namespace

void HumanFixTwist(const Human* human, SkeletonPose* pose, SkeletonPose* work, int32_t bone, int32_t child, const float& share)
{
    if (!BothPresent(human, bone, child))
        return;
    const skeleton::Skeleton* skeleton = human->m_Skeleton.Get();
    const int32_t nK = human->m_BoneIndices[bone];
    const int32_t nI = human->m_BoneIndices[child];

    ClearParentRotation(skeleton, work, nK);
    skeleton::SkeletonPoseComputeGlobalQ(skeleton, pose, work, nI, nK);
    const float4 q0 = pose->m_X[nK].q;
    const float4 g = work->m_X[nI].q;

    float4 v = skeleton::SkeletonGetDoF(skeleton, pose, nK);
    // x is the twist, the only part scaled: with share 0.4, an x of 0.5 becomes 0.2. A share of 1
    // keeps it all.
    skeleton::SkeletonSetDoF(skeleton, pose, float4(share * v.x, v.y, v.z, 0.0f), nK);
    skeleton::SkeletonAlign(skeleton, q0, pose->m_X[nK].q, nK);

    skeleton::SkeletonPoseComputeGlobalQ(skeleton, pose, work, nI, nK);
    // Putting the recorded rotation back before computing the local one makes the child absorb
    // exactly what the bone gave up.
    work->m_X[nI].q = g;
    skeleton::SkeletonPoseComputeLocalQ(skeleton, work, pose, nI, nI);
}

// In each limb the lower bone goes first. The other way round, twist handed down by the upper bone
// would be partly passed on again to the hand or foot.
void TwistSolve(const Human* human, SkeletonPose* pose, SkeletonPose* work)
{
    HumanFixTwist(human, pose, work, kLeftLowerArm, kLeftHand, human->m_ForearmTwist);
    HumanFixTwist(human, pose, work, kLeftUpperArm, kLeftLowerArm, human->m_UpperArmTwist);
    HumanFixTwist(human, pose, work, kRightLowerArm, kRightHand, human->m_ForearmTwist);
    HumanFixTwist(human, pose, work, kRightUpperArm, kRightLowerArm, human->m_UpperArmTwist);
    HumanFixTwist(human, pose, work, kLeftLowerLeg, kLeftFoot, human->m_LowerLegTwist);
    HumanFixTwist(human, pose, work, kLeftUpperLeg, kLeftLowerLeg, human->m_UpperLegTwist);
    HumanFixTwist(human, pose, work, kRightLowerLeg, kRightFoot, human->m_LowerLegTwist);
    HumanFixTwist(human, pose, work, kRightUpperLeg, kRightLowerLeg, human->m_UpperLegTwist);
}

void HumanFixEndDoF(const Human* human, SkeletonPose* pose, SkeletonPose* work, int32_t middle, int32_t end, float threshold, int32_t iterations)
{
    if (!BothPresent(human, middle, end))
        return;
    const skeleton::Skeleton* skeleton = human->m_Skeleton.Get();
    const int32_t nM = human->m_BoneIndices[middle];
    const int32_t nE = human->m_BoneIndices[end];
    const skeleton::Axes& axesM = NodeAxes(skeleton, nM);
    const skeleton::Axes& axesE = NodeAxes(skeleton, nE);

    ClearParentRotation(skeleton, work, nM);
    skeleton::SkeletonPoseComputeGlobalQ(skeleton, pose, work, nE, nM);
    const float4 q0 = pose->m_X[nM].q;
    const float4 l = work->m_X[nE].q;

    float previous = 360.0f;
    for (int32_t i = 0; i < iterations; ++i)
    {
        float4 u = math::normalize(math::quatMul(math::quatMul(math::quatConj(axesE.m_PreQ), pose->m_X[nE].q), axesE.m_PostQ));
        float4 w = DivideByW(u);
        // For a rotation about x alone, w.x is the tangent of half the angle: 60 degrees gives
        // 0.577, and twice its arctangent is 60 again.
        float twist = std::fabs(2.0f * math::atan_fast(w.x)) * 57.29578f;
        // Stops once the twist left in the end bone is under threshold degrees, or when a later
        // pass has made it grow. If the first test already passes, the pose is untouched.
        if (twist < threshold || (i >= 2 && twist > previous))
            break;

        if (i == 0)
        {
            // The first pass starts both bones from their neutral rotation, where the axes frame
            // shows no turn. ReachGoalRotation asks for one iteration, so it uses this branch
            // alone.
            pose->m_X[nM].q = math::quatMul(axesM.m_PreQ, math::quatConj(axesM.m_PostQ));
            pose->m_X[nE].q = math::quatMul(axesE.m_PreQ, math::quatConj(axesE.m_PostQ));
            skeleton::SkeletonPoseComputeGlobalQ(skeleton, pose, work, nE, nM);
        }
        else
        {
            // U = S (x) T with T about x: keep the swing S alone.
            float t = w.x;
            float d = 1.0f + t * t;
            // Solves the product for S. With t = 1, w.y = 1 and w.z = 0, d is 2 and S is (0, 0.5,
            // 0.5, 1) before normalising; multiplying by T gives y = 1 and z = 0 again.
            float4 s = math::normalize(float4(0.0f, (w.y - t * w.z) / d, (w.z + t * w.y) / d, 1.0f));
            pose->m_X[nE].q = math::normalize(math::quatMul(math::quatMul(axesE.m_PreQ, s), math::quatConj(axesE.m_PostQ)));
            skeleton::SkeletonPoseComputeGlobalQ(skeleton, pose, work, nE, nE);
        }

        // Turns the middle bone so that the end bone, with its new local rotation, would land on
        // l.
        pose->m_X[nM].q = math::normalize(math::quatMul(math::quatMul(l, math::quatConj(work->m_X[nE].q)), pose->m_X[nM].q));
        skeleton::SkeletonAlign(skeleton, q0, pose->m_X[nM].q, nM);

        skeleton::SkeletonPoseComputeGlobalQ(skeleton, pose, work, nE, nM);
        // The end's local rotation is derived last, so it still reaches l whatever SkeletonAlign
        // made of the middle bone.
        work->m_X[nE].q = l;
        skeleton::SkeletonPoseComputeLocalQ(skeleton, work, pose, nE, nE);
        previous = twist;
    }
}

} // namespace human
} // namespace jorvel
