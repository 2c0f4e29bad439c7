#pragma once
// A hand's finger bones in a skeleton and how its finger pose turns into
// their rotations.

#include "Runtime/jorvel/human/Hand.h"
#include "Runtime/jorvel/skeleton/Skeleton.h"

namespace jorvel
{
namespace hand
{
// Skeleton bone per finger and phalange (3 f + p, proximal first); -1 none.
struct Hand
{
    int32_t m_HandBoneIndex[kFingerCount * kPhalangeCount];

    Hand()
    {
        for (int32_t& bone : m_HandBoneIndex)
            bone = -1;
    }
};

// The finger values of each phalange: proximal stretch and spread,
// intermediate and distal one stretch each (-1: none).
extern const int32_t Phalange2DoF[kPhalangeCount][3];

// Sets each present finger bone's rotation from (0, spread, stretch); only
// proximal phalanges spread.
void Hand2SkeletonPose(const Hand& hand, const skeleton::Skeleton* skeleton, const HandPose& handPose, skeleton::SkeletonPose* pose);
} // namespace hand
} // namespace jorvel
