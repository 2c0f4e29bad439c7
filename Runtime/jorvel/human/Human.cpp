/*
 * Turns muscle values into a skeleton pose and measures where the body is. RetargetTo drives the
 * rest: it poses the default skeleton from the muscles, computes the global pose, takes the mass
 * centre and orientation from it, and stores the hips relative to that root before node 0 receives
 * the placed root. The steps share the caller's local and global poses, and the translation
 * offsets overwrite parts of the global one, so it must be computed again before it is measured.
 * Hips, upper legs and upper arms are read without a presence check and must exist.
 */
#include "Runtime/jorvel/human/Human.h"

#include "Runtime/jorvel/skeleton/SkeletonDoF.h"

#include <bit>

namespace jorvel
{
namespace human
{
using math::float4;
using math::trsX;

// Rows follow the Bones order. Each muscle from 0 to 54 appears exactly once, so no two bones
// share one; the hips have none because the body root places them.
const int32_t Bone2DoF[kBoneCount][3] = {
    {-1, -1, -1}, {21, 22, 23}, {29, 30, 31}, {24, -1, 25}, {32, -1, 33}, {26, 27, -1}, {34, 35, -1}, {0, 1, 2}, {3, 4, 5},
    {6, 7, 8},    {9, 10, 11},  {12, 13, 14}, {37, 38, -1}, {46, 47, -1}, {39, 40, 41}, {48, 49, 50}, {42, -1, 43}, {51, -1, 52},
    {44, 45, -1}, {53, 54, -1}, {28, -1, -1}, {36, -1, -1}, {15, 16, -1}, {17, 18, -1}, {19, 20, -1},
};

// A parent is named whether or not the avatar has that bone, so users of the table must check both
// ends. Every parent has a lower index than its child.
const int32_t BoneParent[kHumanBoneCount] = {
    -1, 0, 0, 1, 2, 3, 4, 0, 7, 8, 9, 10, 9, 9, 12, 13, 14, 15, 16, 17, 5, 6, 11, 11, 11,
    // Left fingers: each proximal phalange on the hand, each further one on the previous.
    kLeftHand, 25, 26, kLeftHand, 28, 29, kLeftHand, 31, 32, kLeftHand, 34, 35, kLeftHand, 37, 38,
    kRightHand, 40, 41, kRightHand, 43, 44, kRightHand, 46, 47, kRightHand, 49, 50, kRightHand, 52, 53,
};

const HumanGoalInfo s_HumanGoalInfo[kGoalCount] = {
    {kLeftFoot, kLeftUpperLeg, kLeftLowerLeg, kLeftFoot},
    {kRightFoot, kRightUpperLeg, kRightLowerLeg, kRightFoot},
    {kLeftHand, kLeftUpperArm, kLeftLowerArm, kLeftHand},
    {kRightHand, kRightUpperArm, kRightLowerArm, kRightHand},
};

namespace
{
const float4 kOne(1.0f, 1.0f, 1.0f, 1.0f);

const float4 kGoalOrientationOffset[kGoalCount] = {
    float4(0.5f, -0.5f, 0.5f, 0.5f),
    float4(0.5f, -0.5f, 0.5f, 0.5f),
    float4(std::bit_cast<float>(0x3F3504F7u), 0.0f, std::bit_cast<float>(0x3F3504F7u), 0.0f),
    float4(0.0f, std::bit_cast<float>(0x3F3504F7u), 0.0f, std::bit_cast<float>(0x3F3504F7u)),
};

int32_t Node(const Human* human, int32_t bone) { return human->m_BoneIndices[bone]; }
bool Has(const Human* human, int32_t bone) { return human->m_BoneIndices[bone] != -1; }

// Indexes the pose directly, so the bone must be present: an absent one would give index -1.
float4 P(const Human* human, const skeleton::SkeletonPose* global, int32_t bone) { return global->m_X[Node(human, bone)].t; }

float4 Mid(const float4& a, const float4& b) { return (a + b) * 0.5f; }

const skeleton::Axes* NodeAxes(const skeleton::Skeleton* skeleton, int32_t node)
{
    int32_t axes = skeleton->m_Node[node].m_AxesId;
    return axes == -1 ? nullptr : &skeleton->m_AxesArray[axes];
}

float4 PostQ(const skeleton::Skeleton* skeleton, int32_t node)
{
    const skeleton::Axes* axes = NodeAxes(skeleton, node);
    // A node without axes gets the identity, which leaves the products built on it unchanged.
    return axes == nullptr ? math::quatIdentity() : axes->m_PostQ;
}

// X applied to a pose transform whose translation is in units of the avatar scale.
trsX Place(const trsX& x, float scale, const trsX& source)
{
    return trsX(x.t + math::quatMulVec(x.q, x.s * (source.t * scale)), math::quatMul(x.q, source.q), x.s * source.s);
}

// Moves rather than copies: the source muscles end at zero, so a later pass over the same pose
// adds nothing more.
void AddMuscles(HumanPose* pose, int32_t to, int32_t from, int32_t count, float share)
{
    for (int32_t i = 0; i < count; ++i)
    {
        pose->m_Muscles[to + i] += share * pose->m_Muscles[from + i];
        pose->m_Muscles[from + i] = 0.0f;
    }
}

void AdjustShoulder(HumanPose* pose, int32_t shoulder, int32_t arm)
{
    pose->m_Muscles[arm] += 0.15f * pose->m_Muscles[shoulder];
    pose->m_Muscles[arm + 1] += 0.28125f * pose->m_Muscles[shoulder + 1];
    pose->m_Muscles[shoulder] = 0.0f;
    pose->m_Muscles[shoulder + 1] = 0.0f;
}
} // namespace

void Human2SkeletonPose(const Human* human, const HumanPose* pose, skeleton::SkeletonPose* local, int32_t bone)
{
    const int32_t node = Node(human, bone);
    if (node == -1)
        return;
    float values[3];
    for (int c = 0; c < 3; ++c)
    {
        const int32_t muscle = Bone2DoF[bone][c];
        values[c] = muscle == -1 ? 0.0f : pose->m_Muscles[muscle];
    }
    // The table's columns run z, y, x, so the values go in reversed: the left lower leg's row 24,
    // -1, 25 gives x from muscle 25, y zero and z from muscle 24.
    skeleton::SkeletonSetDoF(human->m_Skeleton.Get(), local, float4(values[2], values[1], values[0], 0.0f), node);
}

void Human2SkeletonPose(const Human* human, const HumanPose* pose, skeleton::SkeletonPose* local)
{
    // Starting after the hips matters to RetargetTo, whose second pass must keep the hips
    // transform it has already worked out.
    for (int32_t bone = 1; bone < kBoneCount; ++bone)
        Human2SkeletonPose(human, pose, local, bone);
    if (human->m_HasLeftHand && !human->m_LeftHand.IsNull())
        hand::Hand2SkeletonPose(*human->m_LeftHand, human->m_Skeleton.Get(), pose->m_LeftFingers, local);
    if (human->m_HasRightHand && !human->m_RightHand.IsNull())
        hand::Hand2SkeletonPose(*human->m_RightHand, human->m_Skeleton.Get(), pose->m_RightFingers, local);
}

void HumanPoseAdjustForMissingBones(const Human* human, HumanPose* pose)
{
    if (!Has(human, kNeck))
        AddMuscles(pose, 12, 9, 3, 1.0f);
    // Must run before the chest's turn, so that a share landing on an absent chest still reaches
    // the spine. With both absent and values of 0.4 upper chest, 0.2 chest and 0.1 spine, the
    // chest becomes 0.4 and the spine 0.5.
    if (!Has(human, kUpperChest))
        AddMuscles(pose, 3, 6, 3, 0.5f);
    if (!Has(human, kChest))
        AddMuscles(pose, 0, 3, 3, 1.0f);
    if (!Has(human, kLeftShoulder))
        AdjustShoulder(pose, 37, 39);
    if (!Has(human, kRightShoulder))
        AdjustShoulder(pose, 46, 48);
}

float4 HumanComputeBoneMassCenter(const Human* human, const skeleton::SkeletonPose* global, int32_t bone)
{
    auto p = [&](int32_t b) { return P(human, global, b); };
    const bool neckAndShoulders = Has(human, kNeck) && Has(human, kLeftShoulder) && Has(human, kRightShoulder);
    switch (bone)
    {
        case kHips:
            return (p(kLeftUpperLeg) + p(kRightUpperLeg) + p(kSpine)) * 0.33333334f;
        case kLeftUpperLeg:
        case kRightUpperLeg:
            // Left and right alternate in Bones, so adding 2 gives the next joint on the same
            // side: upper leg 1 leads to lower leg 3, and 2 to 4.
            return Mid(p(bone), p(bone + 2));
        case kLeftLowerLeg:
        case kRightLowerLeg:
            return Mid(p(bone), p(bone + 2));
        case kSpine:
            if (Has(human, kChest))
                return Mid(p(kSpine), p(kChest));
            // Without a chest the centre leans on the upper arms; the weights 0.1 and twice 0.45
            // still add up to 1.
            return p(kSpine) * 0.1f + (p(kLeftUpperArm) + p(kRightUpperArm)) * 0.45f;
        case kChest:
            if (Has(human, kUpperChest))
                return Mid(p(kChest), p(kUpperChest));
            if (neckAndShoulders)
                return (p(kChest) + p(kNeck) + p(kLeftShoulder) + p(kRightShoulder)) * 0.25f;
            return (p(kChest) + p(kLeftUpperArm) + p(kRightUpperArm)) * 0.33333334f;
        case kUpperChest:
            if (neckAndShoulders)
                return (p(kUpperChest) + p(kNeck) + p(kLeftShoulder) + p(kRightShoulder)) * 0.25f;
            return (p(kUpperChest) + p(kLeftUpperArm) + p(kRightUpperArm)) * 0.33333334f;
        case kNeck:
            return Mid(p(kNeck), p(kHead));
        case kLeftShoulder:
        case kRightShoulder:
        case kLeftUpperArm:
        case kRightUpperArm:
            return Mid(p(bone), p(bone + 2));
        // The left side skips its own lower arm; a mirrored pose does not give a mirrored root.
        case kLeftLowerArm:
            return Mid(p(kLeftUpperArm), p(kLeftHand));
        case kRightLowerArm:
            return Mid(p(kRightLowerArm), p(kRightHand));
        default:
            // Feet, head, hands, toes, eyes and jaw count at their own joint.
            return p(bone);
    }
}

trsX HumanComputeRootXform(const Human* human, const skeleton::SkeletonPose* global)
{
    float4 sum(0.0f);
    float mass = 0.0f;
    for (int32_t bone = 0; bone < kBoneCount; ++bone)
    {
        if (!Has(human, bone))
            continue;
        sum = sum + HumanComputeBoneMassCenter(human, global, bone) * human->m_BoneMasses[bone];
        mass += human->m_BoneMasses[bone];
    }
    // A mean weighted by mass. Absent bones add neither position nor mass, and the division relies
    // on the present masses having a positive sum.
    return trsX(sum / mass, HumanComputeOrientation(human, global), kOne);
}

float4 HumanComputeOrientation(const Human* human, const skeleton::SkeletonPose* global)
{
    const float4 leftLeg = P(human, global, kLeftUpperLeg);
    const float4 rightLeg = P(human, global, kRightUpperLeg);
    const float4 leftArm = P(human, global, kLeftUpperArm);
    const float4 rightArm = P(human, global, kRightUpperArm);
    const float4 up = math::normalize3(Mid(leftArm, rightArm) - Mid(leftLeg, rightLeg));
    const float4 right = math::normalize3((rightLeg - leftLeg) + (rightArm - leftArm));
    const float4 forward = math::cross(right, up);
    // The averaged right direction need not be perpendicular to up. This second cross product
    // drops its part along up, so the three axes are at right angles.
    const float4 side = math::cross(up, forward);

    // Columns side, up, forward; mij is row i, column j.
    const float m00 = side.x, m10 = side.y, m20 = side.z;
    const float m01 = up.x, m11 = up.y, m21 = up.z;
    const float m02 = forward.x, m12 = forward.y, m22 = forward.z;
    float4 q;
    // Each case builds its quaternion around a diagonal sum that is at least 1, so the
    // normalization below never works on a vanishing value. With identity axes the first case
    // gives (0, 0, 0, 4), which normalizes to (0, 0, 0, 1); a half turn about y gives (0, 4, 0, 0)
    // in the third.
    if (m00 >= 0.0f)
        q = m11 + m22 >= 0.0f ? float4(m21 - m12, m02 - m20, m10 - m01, 1.0f + m00 + m11 + m22)
                              : float4(1.0f + m00 - m11 - m22, m01 + m10, m02 + m20, m21 - m12);
    else
        q = m11 - m22 >= 0.0f ? float4(m01 + m10, 1.0f + m11 - m00 - m22, m12 + m21, m02 - m20)
                              : float4(m02 + m20, m12 + m21, 1.0f + m22 - m00 - m11, m10 - m01);
    q = math::normalize(q);
    // Measured against the reference rotation: a body standing exactly as the reference yields the
    // identity.
    return math::normalize(math::quatMul(q, math::quatConj(human->m_ReferenceRootX.q)));
}

float4 HumanGetGoalOrientationOffset(int32_t goal) { return kGoalOrientationOffset[goal]; }

float4 HumanGetHintPosition(const Human* human, const skeleton::SkeletonPose* global, int32_t goal)
{
    const HumanGoalInfo& info = s_HumanGoalInfo[goal];
    const float4 middle = P(human, global, info.m_MiddleBone);
    if (goal == kLeftHandGoal || goal == kRightHandGoal)
        return middle;
    const int32_t foot = Node(human, info.m_EndBone);
    const float4 qf = math::quatMul(global->m_X[foot].q, PostQ(human->m_Skeleton.Get(), foot));
    // A foot's hint lies a quarter of the avatar scale from the knee, against the y axis of the
    // foot's axes frame, so it follows the foot's rotation. The foot must be present.
    return middle - math::quatMulVec(qf, float4(0.0f, 1.0f, 0.0f, 0.0f)) * (0.25f * human->m_Scale);
}

void RetargetToTDoF(const Human* human, const HumanPose* pose, skeleton::SkeletonPose* local, skeleton::SkeletonPose* global)
{
    const skeleton::Skeleton* skeleton = human->m_Skeleton.Get();
    for (int32_t i = 0; i < kTDoFCount; ++i)
    {
        const int32_t a = BoneFromTDoF(i);
        const int32_t na = Node(human, a);
        const int32_t nb = Node(human, BoneParent[a]);
        if (na == -1 || nb == -1)
            continue;
        // An identity above the parent bone lets the chain be computed without its ancestors. That
        // suffices because the result goes back to a local transform, but it leaves the global
        // pose unusable as a whole.
        const int32_t parent = skeleton->m_Node[nb].m_ParentId;
        if (parent != -1)
            global->m_X[parent] = trsX();
        skeleton::SkeletonPoseComputeGlobal(skeleton, local, global, na, nb);
        const trsX& gb = global->m_X[nb];
        const float4 frame = math::normalize(math::quatMul(gb.q, PostQ(skeleton, nb)));
        // The offset is given in the parent bone's axes frame and in units of the avatar scale, so
        // it is rotated and scaled before it is added.
        global->m_X[na].t = global->m_X[na].t + math::quatMulVec(frame, gb.s * pose->m_TranslationDoFs[i] * human->m_Scale);
        skeleton::SkeletonPoseComputeLocal(skeleton, global, local, na, na);
    }
}

void RetargetTo(const Human* human, const HumanPose* a, const HumanPose* b, const trsX& x, HumanPose* out,
                skeleton::SkeletonPose* local, skeleton::SkeletonPose* global)
{
    const skeleton::Skeleton* skeleton = human->m_Skeleton.Get();
    const float scale = human->m_Scale;

    HumanPoseCopy(*out, *a, false);
    out->m_RootX = Place(x, scale, a->m_RootX);
    const HumanPose* goals = b != nullptr ? b : a;
    for (int32_t g = 0; g < kGoalCount; ++g)
    {
        trsX& goal = out->m_Goals[g].m_X;
        goal = Place(x, scale, goals->m_Goals[g].m_X);
        if (g != kLeftFootGoal && g != kRightFootGoal)
            continue;
        // The goal names the foot's ankle end; the foot bone's length takes it back.
        const int32_t foot = Node(human, s_HumanGoalInfo[g].m_EndBone);
        const skeleton::Axes* axes = foot == -1 ? nullptr : NodeAxes(skeleton, foot);
        const float length = axes == nullptr ? 0.0f : axes->m_Length;
        // With a length of 0.1 and a goal scale of 1, the goal moves 0.1 against its own x axis. A
        // foot that is absent or has no axes leaves it in place.
        goal.t = goal.t + math::quatMulVec(goal.q, float4(-length * goal.s.x, 0.0f, 0.0f, 0.0f));
    }

    skeleton::SkeletonPoseCopy(human->m_DefaultPose.Get(), local);
    // Has to precede the posing, which skips absent bones and would lose their muscles. The
    // muscles in out therefore come back adjusted.
    HumanPoseAdjustForMissingBones(human, out);
    Human2SkeletonPose(human, out, local);
    if (human->m_HasTranslationDoF)
        RetargetToTDoF(human, out, local, global);

    // Computes every node again, since the translation offsets may have left identities in the
    // global pose.
    skeleton::SkeletonPoseComputeGlobal(skeleton, local, global);
    const trsX root = HumanComputeRootXform(human, global);
    const int32_t hips = Node(human, kHips);
    const trsX& gh = global->m_X[hips];
    const float4 inverse = math::quatConj(root.q);
    // Stores the hips relative to the body root, so that moving node 0 moves the mass centre.
    // Without rotation, hips at height 1.0 and a root at 1.1 give a local height of -0.1.
    local->m_X[hips] = trsX(math::quatMulVec(inverse, gh.t - root.t), math::quatMul(inverse, gh.q), gh.s);

    // Pose b replaces the muscles only after the hips are fixed, so the body's placement still
    // comes from the mass centre of pose a.
    if (b != nullptr)
    {
        HumanPoseCopy(*out, *b, true);
        HumanPoseAdjustForMissingBones(human, out);
        Human2SkeletonPose(human, out, local);
        if (human->m_HasTranslationDoF)
            RetargetToTDoF(human, out, local, global);
    }
    // Set last because the root above was measured with node 0 still at its default transform; the
    // hips, being relative to that root, now follow the placed one.
    local->m_X[0] = out->m_RootX;
}

} // namespace human
} // namespace jorvel
