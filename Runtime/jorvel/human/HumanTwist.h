#pragma once
// Moving twist between neighbouring limb bones while the child keeps its
// global rotation. Each operation rewrites local rotations of the pose and
// uses the work pose's rotations along the chain as scratch (its translations
// and scales are not read). No allocation; any thread, on poses of its own.

#include "Runtime/jorvel/skeleton/Skeleton.h"

#include <cstdint>

namespace jorvel
{
namespace human
{
struct Human;

// Keeps share of the bone's twist and hands the rest to the child bone. Both
// bones (humanoid bone numbers) must be present.
void HumanFixTwist(const Human* human, skeleton::SkeletonPose* pose, skeleton::SkeletonPose* work, int32_t bone, int32_t child, const float& share);

// The eight limb segments with the human's twist shares, each limb from its
// lower segment upwards.
void TwistSolve(const Human* human, skeleton::SkeletonPose* pose, skeleton::SkeletonPose* work);

// Moves the end bone's twist into the middle bone (hand into forearm, foot
// into lower leg) until it is below threshold degrees, at most iterations
// passes.
void HumanFixEndDoF(const Human* human, skeleton::SkeletonPose* pose, skeleton::SkeletonPose* work, int32_t middle, int32_t end, float threshold,
                    int32_t iterations);

} // namespace human
} // namespace jorvel
