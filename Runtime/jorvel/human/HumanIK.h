#pragma once
// The humanoid's full-body IK: look-at through spine, neck, head and eyes,
// then each limb towards its goal position, hint and rotation, as a fixed
// sequence of one-bone and two-bone steps. Keeps no state; nothing allocates.

#include "Runtime/jorvel/human/Human.h"

namespace jorvel
{
namespace human
{
// On entry global holds the global form of local; both are written along the
// chains each step touches, work by the twist fixing.
void FullBodySolve(const Human* human, const HumanPose* pose, skeleton::SkeletonPose* local, skeleton::SkeletonPose* global,
                   skeleton::SkeletonPose* work);

// The share weight of the rotation about pivot that turns the point of
// origin looking along axis v through rotation q towards target.
math::float4 GetLookAtDeltaQ(const math::float4& pivot, const math::float4& origin, const math::float4& q, const math::float4& v,
                             const math::float4& target, float weight);

// Gives the goal's end bone the global rotation, then moves its twist into
// the middle bone.
void ReachGoalRotation(const Human* human, const math::float4& rotation, int32_t goal, skeleton::SkeletonPose* local,
                       skeleton::SkeletonPose* global, skeleton::SkeletonPose* work);

} // namespace human
} // namespace jorvel
