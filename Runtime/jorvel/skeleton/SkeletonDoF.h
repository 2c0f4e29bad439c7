#pragma once
// A node's local rotation as three muscle values through its axes record,
// and the three steps of the two-bone limb solver.

#include "Runtime/jorvel/skeleton/Skeleton.h"

namespace jorvel
{
namespace skeleton
{
// Translation and scale are untouched; values in x, y, z.
void SkeletonSetDoF(const Skeleton* skeleton, SkeletonPose* local, const math::float4& values, int32_t node);
math::float4 SkeletonGetDoF(const Skeleton* skeleton, const SkeletonPose* local, int32_t node);
void SkeletonAlign(const Skeleton* skeleton, const math::float4& reference, math::float4& rotation, int32_t node);

// The global pose must hold the globals of the top node, its parent and, for
// the length and hint steps, the middle and end nodes.
void Skeleton2BoneAdjustLength(const Skeleton* skeleton, int32_t top, int32_t middle, int32_t end, const math::float4& goal, float stretch,
                               SkeletonPose* local, SkeletonPose* global);
void Skeleton2BoneIK(const Skeleton* skeleton, int32_t top, int32_t middle, int32_t end, const math::float4& goal, float weight,
                     SkeletonPose* local, SkeletonPose* global);
void Skeleton2BoneAdjustHint(const Skeleton* skeleton, int32_t top, int32_t middle, int32_t end, const math::float4& hint, float weight,
                             SkeletonPose* local, SkeletonPose* global, float threshold);

} // namespace skeleton
} // namespace jorvel
