#pragma once
// The bridges between skeleton poses (one transform per bone) and the
// position, rotation and scale values of a value array, through a per-bone
// map of value slots.

#include "Runtime/jorvel/ValueArray.h"
#include "Runtime/jorvel/skeleton/Skeleton.h"

#include <cstdint>

namespace jorvel
{
namespace animation
{
constexpr uint32_t kNoValue = 0xFFFFFFFFu;

// A bone's position, rotation and scale slots; kNoValue where the bone has none.
struct SkeletonTQSMap
{
    uint32_t m_TIndex = kNoValue;
    uint32_t m_QIndex = kNoValue;
    uint32_t m_SIndex = kNoValue;
};

// Bones firstBone.. not driven by the humanoid (humanIndex null or its entry
// -1) take each part from the value their map names, else from defaultPose.
// A slot past the value array counts as none.
void SkeletonPoseFromValue(const skeleton::Skeleton* skeleton, const skeleton::SkeletonPose* defaultPose, const ValueArray& values,
                           const SkeletonTQSMap* map, skeleton::SkeletonPose* pose, const int32_t* humanIndex, int32_t firstBone);
// The chain from bone up to (not including) stopBone or a root, parents
// first; bone b reads map record index[b] and default bone index[b].
void SkeletonPoseFromValueRecursive(const skeleton::Skeleton* skeleton, const skeleton::SkeletonPose* defaultPose,
                                    const ValueArray& values, const SkeletonTQSMap* map, const int32_t* index,
                                    skeleton::SkeletonPose* pose, int32_t bone, int32_t stopBone);

// Every bone's parts into the values its map names.
void ValueFromSkeletonPose(const skeleton::Skeleton* skeleton, const skeleton::SkeletonPose* pose, const SkeletonTQSMap* map,
                           ValueArray& values);
void ValueFromSkeletonPoseRecursive(const skeleton::Skeleton* skeleton, const skeleton::SkeletonPose* pose, const SkeletonTQSMap* map,
                                    const int32_t* index, ValueArray& values, int32_t bone, int32_t stopBone);
} // namespace animation
} // namespace jorvel
