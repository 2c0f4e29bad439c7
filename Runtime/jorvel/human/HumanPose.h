#pragma once
// The skeleton-independent body pose the humanoid side passes around: root,
// four limb goals, look-at, 55 muscles, both hands' finger values and 21
// bone translation offsets, with its arithmetic. Caller-owned records; the
// output may be an input in every operation.

#include "Runtime/jorvel/bitset.h"
#include "Runtime/jorvel/human/Hand.h"

namespace jorvel
{
namespace human
{
constexpr int kMuscleCount = 55;
constexpr int kTDoFCount = 21;
constexpr int kGoalCount = 4;

enum Goal
{
    kLeftFootGoal = 0,
    kRightFootGoal,
    kLeftHandGoal,
    kRightHandGoal,
};

// Bit 0 root; 1..55 muscles; 56..59 goals; 60, 61 left, right hand; 62..82
// translation offsets.
typedef jorvel::bitset<83u> HumanPoseMask;
constexpr uint32_t kMaskRootIndex = 0;
constexpr uint32_t kMaskMuscleIndex = 1;
constexpr uint32_t kMaskGoalIndex = 56;
constexpr uint32_t kMaskLeftHandIndex = 60;
constexpr uint32_t kMaskRightHandIndex = 61;
constexpr uint32_t kMaskTDoFIndex = 62;

HumanPoseMask FullBodyMask();
inline bool MaskHasLeftFootGoal(const HumanPoseMask& mask) { return mask.test(kMaskGoalIndex + kLeftFootGoal); }
inline bool MaskHasRightFootGoal(const HumanPoseMask& mask) { return mask.test(kMaskGoalIndex + kRightFootGoal); }

// The humanoid bone of translation offset i, -1 outside 0..20.
int32_t BoneFromTDoF(int32_t i);

struct HumanPoseGoal
{
    math::trsX m_X;
    float m_PositionWeight = 0.0f;
    float m_RotationWeight = 0.0f;
    math::float4 m_HintPosition;
    float m_HintWeight = 0.0f;
};

struct HumanPose
{
    math::trsX m_RootX;
    math::float4 m_LookAtPoint;
    // x clamp, y body, z head, w eyes.
    math::float4 m_LookAtWeights;
    HumanPoseGoal m_Goals[kGoalCount];
    hand::HandPose m_LeftFingers;
    hand::HandPose m_RightFingers;
    float m_Muscles[kMuscleCount] = {};
    math::float4 m_TranslationDoFs[kTDoFCount];
};

void HumanPoseClear(HumanPose& pose);
void HumanPoseClear(HumanPose& pose, const HumanPoseMask& mask);
void HumanPoseCopy(HumanPose& destination, const HumanPose& source, bool valuesOnly = false);
void HumanPoseCopy(HumanPose& destination, const HumanPose& source, const HumanPoseMask& mask);
void HumanPoseAdd(HumanPose& out, const HumanPose& a, const HumanPose& b);
void HumanPoseSub(HumanPose& out, const HumanPose& a, const HumanPose& b);
void HumanPoseWeight(HumanPose& out, const HumanPose& in, float weight);
// Mirrors out in place; in is not read (every caller passes the same pose).
void HumanPoseMirror(HumanPose& out, const HumanPose& in);
void HumanPoseBlendBegin(HumanPose& accumulator);
void HumanPoseBlendNode(HumanPose& accumulator, const HumanPose& in, float weight);
void HumanPoseBlendEnd(HumanPose& accumulator, const float& sumWeight);
void HumanPoseAddOverrideLayer(HumanPose& out, const HumanPose& layer, float weight, const HumanPoseMask& mask);
void HumanPoseAddAdditiveLayer(HumanPose& out, const HumanPose& layer, float weight, const HumanPoseMask& mask);

} // namespace human
} // namespace jorvel
