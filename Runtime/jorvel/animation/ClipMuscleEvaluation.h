#pragma once
// The evaluation of one muscle clip into the values, root motion and human
// pose of a node state: what a clip playable runs in its passes. Temporary
// arrays and poses come from the allocator given and are freed before each
// call returns. Animation job threads; only the outputs given are written.

#include "Runtime/jorvel/animation/ClipMuscle.h"
#include "Runtime/jorvel/skeleton/Skeleton.h"

namespace jorvel
{
struct ValueArray;
struct ValueArrayConstant;
namespace memory { class Allocator; }

namespace animation
{
struct AnimationNodeState;
struct AvatarConstant;
struct ClipBindings;
struct ClipMemory;
struct ClipOutput;
struct SkeletonTQSMap;

// Samples the clip at the input's time; returns the normalized time within the cycle.
float EvaluateClip(const ClipMuscleConstant& constant, const ClipMuscleInput& input, ClipMemory& memory, ClipOutput& output);

// Turns the values extracted from the clip into what the node state holds:
// root motion taken out of the animated transforms, additive values made
// relative to the clip's reference, loop pose corrected at clipTime.
void EvaluateValues(const ClipMuscleConstant& constant, const ValueArrayConstant& valuesConstant, const ClipBindings& bindings,
                    const AvatarConstant* avatar, const SkeletonTQSMap* map, AnimationNodeState& state, bool genericRootMotion,
                    float clipTime, bool additive, bool loopPose, memory::Allocator& allocator);
// The same for the root transform's three values only.
void EvaluateTransformValues(const ClipMuscleConstant& constant, const ClipBindings& bindings, int32_t positionIndex, int32_t rotationIndex,
                             int32_t scaleIndex, AnimationNodeState& state, float clipTime, bool additive, bool loopPose);
// The same for the float values only.
void EvaluateFloatValues(const ClipMuscleConstant& constant, const ValueArrayConstant& valuesConstant, const ClipBindings& bindings,
                         AnimationNodeState& state, float clipTime, bool additive, bool loopPose, memory::Allocator& allocator);

// Makes the transforms in values (and in start and stop for a loop pose)
// relative to the root motion held in motion.
void ComputeRootMotionValues(const AvatarConstant& avatar, const SkeletonTQSMap* map, const MotionOutput& motion, ValueArray& values,
                             ValueArray* start, ValueArray* stop, bool loopPose, memory::Allocator& allocator);
// The values below the root expressed under rootX, the nodes above the
// root-motion bone at the avatar's default pose, the root node at identity.
void AdjustPoseForMotion(const AvatarConstant& avatar, const SkeletonTQSMap* map, const math::trsX& rootX, ValueArray& values,
                         skeleton::SkeletonPose& pose, skeleton::SkeletonPose& globalPose);

// The clip's human pose into the node state's pose (and its second pose
// when it has one); additive: relative to the clip's reference pose.
void EvaluateHuman(const ClipMuscleConstant& constant, const ClipMuscleInput& input, const ClipOutput& output, AnimationNodeState& state,
                   bool additive);

} // namespace animation
} // namespace jorvel
