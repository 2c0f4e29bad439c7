/*
 * Poses the finger bones of one hand by picking each phalange's values from the hand pose and
 * setting them as a bone rotation.
 */
#include "Runtime/jorvel/human/HandSkeleton.h"

#include "Runtime/jorvel/skeleton/SkeletonDoF.h"

namespace jorvel
{
namespace hand
{
const int32_t Phalange2DoF[kPhalangeCount][3] = {{0, 1, -1}, {2, -1, -1}, {3, -1, -1}};

void Hand2SkeletonPose(const Hand& hand, const skeleton::Skeleton* skeleton, const HandPose& handPose, skeleton::SkeletonPose* pose)
{
    for (int f = 0; f < kFingerCount; ++f)
        for (int p = 0; p < kPhalangeCount; ++p)
        {
            const int32_t bone = hand.m_HandBoneIndex[f * kPhalangeCount + p];
            if (bone < 0 || uint32_t(bone) >= skeleton->m_Count || uint32_t(bone) >= pose->m_Count)
                continue;
            // For finger 1 the proximal phalange reads stretch from value 4 and spread from value
            // 5, the intermediate one value 6 and the distal one value 7.
            const float stretch = handPose.m_FingerValues[kFingerDoFCount * f + Phalange2DoF[p][0]];
            const float spread = p == 0 ? handPose.m_FingerValues[kFingerDoFCount * f + 1] : 0.0f;
            skeleton::SkeletonSetDoF(skeleton, pose, math::float4(0.0f, spread, stretch, 0.0f), bone);
        }
}
} // namespace hand
} // namespace jorvel
