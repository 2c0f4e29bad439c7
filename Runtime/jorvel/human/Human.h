#pragma once
// The humanoid definition an avatar carries, binding the 25 body bones to
// its skeleton's nodes, and the mapping between a skeleton-independent
// HumanPose and the avatar's skeleton pose. Free functions on caller-owned
// records: nothing allocates or reports errors.

#include "Runtime/jorvel/human/HandSkeleton.h"
#include "Runtime/jorvel/human/HumanPose.h"
#include "Runtime/jorvel/human/HumanTrait.h"
#include "Runtime/jorvel/skeleton/Skeleton.h"

namespace jorvel
{
namespace human
{
struct Human
{
    // Only its rotation is read.
    math::trsX m_ReferenceRootX;
    OffsetPtr<skeleton::Skeleton> m_Skeleton;
    // Local transforms, one per skeleton node.
    OffsetPtr<skeleton::SkeletonPose> m_DefaultPose;
    OffsetPtr<hand::Hand> m_LeftHand;
    OffsetPtr<hand::Hand> m_RightHand;
    // Skeleton node per body bone, -1 absent. Node 0 is the avatar root,
    // above the hips.
    int32_t m_BoneIndices[kBoneCount];
    // The present bones' masses sum to a positive value.
    float m_BoneMasses[kBoneCount];
    float m_Scale = 1.0f;
    float m_UpperArmTwist = 0.0f;
    float m_ForearmTwist = 0.0f;
    float m_UpperLegTwist = 0.0f;
    float m_LowerLegTwist = 0.0f;
    float m_ArmStretch = 0.0f;
    float m_LegStretch = 0.0f;
    // Sideways offset of each foot goal, in units of m_Scale.
    float m_FeetSpacing = 0.0f;
    uint8_t m_HasLeftHand = 0;
    uint8_t m_HasRightHand = 0;
    uint8_t m_HasTranslationDoF = 0;

    Human()
    {
        for (int i = 0; i < kBoneCount; ++i)
        {
            m_BoneIndices[i] = -1;
            m_BoneMasses[i] = 0.0f;
        }
    }
};

enum Bones
{
    kHips = 0,
    kLeftUpperLeg,
    kRightUpperLeg,
    kLeftLowerLeg,
    kRightLowerLeg,
    kLeftFoot,
    kRightFoot,
    kSpine,
    kChest,
    kUpperChest,
    kNeck,
    kHead,
    kLeftShoulder,
    kRightShoulder,
    kLeftUpperArm,
    kRightUpperArm,
    kLeftLowerArm,
    kRightLowerArm,
    kLeftHand,
    kRightHand,
    kLeftToes,
    kRightToes,
    kLeftEye,
    kRightEye,
    kJaw,
};

// The body bones, then 15 left and 15 right finger bones.
constexpr int kHumanBoneCount = kBoneCount + 2 * hand::kFingerCount * hand::kPhalangeCount;

// Muscle per body bone and table column (z, y, x axis values), -1 none.
extern const int32_t Bone2DoF[kBoneCount][3];
extern const int32_t BoneParent[kHumanBoneCount];

struct HumanGoalInfo
{
    int32_t m_GoalBone;
    int32_t m_TopBone;
    int32_t m_MiddleBone;
    int32_t m_EndBone;
};
extern const HumanGoalInfo s_HumanGoalInfo[kGoalCount];

// Sets one bone's local rotation from its muscles; nothing for an absent bone.
void Human2SkeletonPose(const Human* human, const HumanPose* pose, skeleton::SkeletonPose* local, int32_t bone);
// Bones 1..24 (never the hips), then the present hands.
void Human2SkeletonPose(const Human* human, const HumanPose* pose, skeleton::SkeletonPose* local);
// Moves the muscles of absent neck, chest and shoulder bones to their neighbours.
void HumanPoseAdjustForMissingBones(const Human* human, HumanPose* pose);
math::float4 HumanComputeBoneMassCenter(const Human* human, const skeleton::SkeletonPose* global, int32_t bone);
math::trsX HumanComputeRootXform(const Human* human, const skeleton::SkeletonPose* global);
math::float4 HumanComputeOrientation(const Human* human, const skeleton::SkeletonPose* global);
math::float4 HumanGetGoalOrientationOffset(int32_t goal);
// The elbow of a hand goal, a point below the knee of a foot goal.
math::float4 HumanGetHintPosition(const Human* human, const skeleton::SkeletonPose* global, int32_t goal);
// Adds the pose's bone translation offsets to the local pose; the global
// pose is scratch.
void RetargetToTDoF(const Human* human, const HumanPose* pose, skeleton::SkeletonPose* local, skeleton::SkeletonPose* global);
// Places the body from pose a and, when b is not null, poses it and its goals
// from b; writes out (the pose placed by x) and the local pose; global is
// scratch.
void RetargetTo(const Human* human, const HumanPose* a, const HumanPose* b, const math::trsX& x, HumanPose* out,
                skeleton::SkeletonPose* local, skeleton::SkeletonPose* global);

} // namespace human
} // namespace jorvel
