#pragma once
// Ties the avatar skeleton's nodes to the animator's hierarchy: finds the
// transform that plays the avatar's root and builds the avatar binding, for a
// full hierarchy (the human bones' transforms) or an optimized one (the
// exposed transforms left below the root). Main thread.

#include "Runtime/Animation/AnimatorGenericBindings.h"

class Object;

namespace VorlaEngine
{
namespace Animation
{
// Below and including the transform, depth first, parents before children.
void BuildTransformList(Transform& transform, dynamic_array<Transform*>& out);
// The child whose path hash continued from parentRegister is nodeID, searched
// from startIndex and wrapping round once; its register goes to outRegister.
Transform* FindChildWithID(Transform& transform, uint32_t parentRegister, uint32_t nodeID, uint32_t& outRegister, int startIndex);
// How many skeleton nodes below node the hierarchy below transform matches.
int HiearchyMatches(Transform& transform, const jorvel::skeleton::Skeleton& skeleton, int32_t node, uint32_t pathRegister);
// Optimized hierarchy: direct children whose name hash is one of the name IDs.
int HiearchyMatchesOpt(Transform& transform, const uint32_t* nameIDs, uint32_t nameIDCount);
// The first transform of the best score; null when nothing scores.
Transform* FindAvatarRoot(const jorvel::skeleton::Skeleton& skeleton, const uint32_t* nameIDs, uint32_t nameIDCount, Transform& transform,
                          bool useFullPaths);

// Null on failure; destroyed with Animator::DestroyAvatarBindingConstant.
AvatarBindingConstant* CreateAvatarBindingConstant(Transform& root, const jorvel::animation::AvatarConstant* avatar,
                                                   jorvel::memory::Allocator& allocator);
AvatarBindingConstant* CreateAvatarBindingConstantOpt(Transform& root, const jorvel::animation::AvatarConstant* avatar,
                                                      jorvel::memory::Allocator& allocator);

// Every bound skeleton transform's local position and rotation into its node.
void GetHumanTransformPropertyValues(const AvatarBindingConstant& binding, jorvel::skeleton::SkeletonPose& pose);

void RegisterAvatarBindingObjects(AvatarBindingConstant& binding);
void UnregisterAvatarBindingObjects(AvatarBindingConstant& binding);
void InvalidateAvatarBindingObject(AvatarBindingConstant& binding, const Object* object);
void AvatarBindingCallback(void* userData, Object* sender, int eventKind);
} // namespace Animation
} // namespace VorlaEngine
