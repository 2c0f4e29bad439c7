#pragma once
// The real transforms behind an avatar skeleton's nodes (full hierarchy), or
// the transforms left below the root of an optimized hierarchy. The animator
// builds it with its bindings and reads it in its passes; transforms that die
// are cleared in place, so every reader tolerates null.

#include "Runtime/jorvel/skeleton/Skeleton.h"

#include <cstdint>

class Transform;

namespace VorlaEngine
{
namespace Animation
{
// One transform of the bound hierarchy.
struct BoundTransform
{
    uint32_t pathHash = 0;
    Transform* transform = nullptr;
    // The avatar skeleton node of the transform, -1 for none.
    int32_t skeletonIndex = -1;
};

struct ExposedTransform
{
    Transform* transform = nullptr;
    // The node whose pose drives the transform, and the one read when it is
    // updated (differs for a skinned mesh holder).
    int32_t skeletonIndex = -1;
    int32_t updateSkeletonIndex = -1;
};

struct AvatarBindingConstant
{
    // One per avatar skeleton node; null where the node has no transform.
    uint32_t skeletonBindingsCount = 0;
    Transform** skeletonBindings = nullptr;
    // Of the root transform's game object, 0 without one.
    int32_t transformRootInstanceID = 0;
    uint32_t exposedTransformCount = 0;
    ExposedTransform* exposedTransforms = nullptr;
    // The bound transforms' local positions and rotations at binding time;
    // null without skeleton nodes.
    jorvel::skeleton::SkeletonPose* skeletonPose = nullptr;
};
} // namespace Animation
} // namespace VorlaEngine
