#pragma once
// The writers that put an evaluated value array or pose into the properties
// the animator's bindings name. Unbound curves, null transforms and slots past
// the value array are skipped. Transform writes go in without notification,
// raising the given change bits; the caller queues the changes. Float, integer
// and object-reference writes reach components and scripts, so they run on the
// main thread; transform writes run in the write jobs, one hierarchy per job.

#include "Runtime/Math/Simd/trsX.h"
#include "Runtime/Transform/TransformHierarchy.h"
#include "Runtime/jorvel/skeleton/Skeleton.h"

#include <cstdint>

class Transform;

namespace jorvel
{
struct ValueArray;
namespace animation
{
struct AvatarConstant;
}
} // namespace jorvel

namespace VorlaEngine
{
namespace Animation
{
struct AnimatorGenericBindingConstant;
struct AvatarBindingConstant;

// Float value i into float curve i; each object that changed is told once,
// after its last write.
void SetGenericFloatPropertyValues(const AnimatorGenericBindingConstant& bindings, const jorvel::ValueArray& values);
// Integer value i, as a float, into integer curve i.
void SetGenericIntPropertyValues(const AnimatorGenericBindingConstant& bindings, const jorvel::ValueArray& values);
// Instance IDs follow the integer values: curve i reads integer slot
// (integer curve count + i).
void SetGenericPPtrPropertyValues(const AnimatorGenericBindingConstant& bindings, const jorvel::ValueArray& values);
// Positions, rotations (quaternion and Euler curves share the rotation slots)
// and scales in curve order; the excluded transform (may be null) is left alone.
void SetGenericTransformPropertyValues(const AnimatorGenericBindingConstant& bindings, const jorvel::ValueArray& values,
                                       const Transform* excluded, uint64_t changeMask);
// The pose's local position and rotation into every bound skeleton node from
// firstNode on.
void SetHumanTransformPropertyValues(const AvatarBindingConstant& binding, const jorvel::skeleton::SkeletonPose& pose, int32_t firstNode,
                                     uint64_t changeMask);
// Optimized hierarchy: each exposed transform takes its update node's global
// pose made local to the pose's root node.
void SetExposedSkeletonTransforms(const jorvel::animation::AvatarConstant& avatar, const AnimatorGenericBindingConstant& bindings,
                                  const jorvel::skeleton::SkeletonPose& localPose, const jorvel::skeleton::SkeletonPoseAffine& globalPose,
                                  const AvatarBindingConstant& binding, uint64_t changeMask);
// World position, rotation and lossy scale of a transform; any thread while
// nothing writes its hierarchy.
void GlobalXToTRS(TransformAccessReadOnly access, math::trsX& x);
} // namespace Animation
} // namespace VorlaEngine
