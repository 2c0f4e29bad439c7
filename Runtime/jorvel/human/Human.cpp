#include "Runtime/jorvel/human/Human.h"

#include "Runtime/jorvel/skeleton/SkeletonDoF.h"

namespace jorvel
{
namespace human
{
using math::float4;
using math::trsX;

const int32_t Bone2DoF[kBoneCount][3] = {
    {-1, -1, -1}, {21, 22, 23}, {29, 30, 31}, {24, -1, 25}, {32, -1, 33}, {26, 27, -1}, {34, 35, -1}, {0, 1, 2}, {3, 4, 5},
    {6, 7, 8},    {9, 10, 11},  {12, 13, 14}, {37, 38, -1}, {46, 47, -1}, {39, 40, 41}, {48, 49, 50}, {42, -1, 43}, {51, -1, 52},
    {44, 45, -1}, {53, 54, -1}, {28, -1, -1}, {36, -1, -1}, {15, 16, -1}, {17, 18, -1}, {19, 20, -1},
};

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

} // namespace human
} // namespace jorvel
