#pragma once
// What an animator binds its hierarchy into: the avatar binding (the real
// transforms behind the avatar skeleton's nodes, or the exposed transforms of
// an optimized hierarchy) and the generic bindings (one bound curve per
// transform, float, integer and object-reference slot of the set bindings,
// plus the value array evaluation writes into). The animator builds both and
// reads them in its passes; objects that die are cleared in place, so every
// reader tolerates null transforms and unbound curves.

#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Core/Modules/IAnimationBinding.h"
#include "Runtime/jorvel/human/SkeletonValues.h"
#include "Runtime/jorvel/skeleton/Skeleton.h"

#include <cstdint>

class Transform;

namespace jorvel
{
struct ValueArray;
struct ValueArrayConstant;
namespace animation
{
struct AnimationSet;

// The value array the animator's evaluation writes into.
struct ControllerBindingConstant
{
    ValueArrayConstant* m_DynamicValuesConstant = nullptr;
    // The scene's values at binding time.
    ValueArray* m_DynamicValuesDefault = nullptr;
    // One entry per avatar skeleton node; null without a skeleton.
    SkeletonTQSMap* m_SkeletonTQSMap = nullptr;
    AnimationSet* m_AnimationSet = nullptr;
};
} // namespace animation
} // namespace jorvel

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

// A transform left below the root of an optimized hierarchy.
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

struct AnimatorGenericBindingConstant
{
    // bindKind holds the transform attribute (1 position, 2 rotation,
    // 3 scale, 4 Euler rotation) and boundObject the Transform.
    uint32_t transformBindingsCount = 0;
    BoundCurve* transformBindings = nullptr;
    uint32_t genericBindingsCount = 0;
    BoundCurve* genericBindings = nullptr;
    uint32_t genericIntBindingsCount = 0;
    BoundCurve* genericIntBindings = nullptr;
    uint32_t genericPPtrBindingsCount = 0;
    BoundCurve* genericPPtrBindings = nullptr;
    // One per exposed transform, 1 when a clip scales its node; optimized
    // hierarchy only, null otherwise.
    uint8_t* exposedTransformScales = nullptr;
    jorvel::animation::ControllerBindingConstant* controllerBindingConstant = nullptr;
    bool constantTransformsMatch = false;
    // The slots of the root transform itself, -1 for none.
    int32_t rootPositionIndex = -1;
    int32_t rootRotationIndex = -1;
    int32_t rootScaleIndex = -1;
};
} // namespace Animation
} // namespace VorlaEngine

namespace jorvel
{
namespace animation
{
struct AvatarConstant;
}
} // namespace jorvel

class Animator;

namespace VorlaEngine
{
namespace Animation
{
struct AnimationSetBindings;

// Path hashes: the running CRC-32 register of a slash-joined path. A name
// appended to the start register gets no "/" before it; the hash compared is
// the register's complement (0 for the empty path).
constexpr uint32_t kPathHashStart = 0xFFFFFFFFu;
uint32_t AppendPathToHash(uint32_t crcRegister, const char* name);
inline uint32_t PathHashOf(uint32_t crcRegister) { return ~crcRegister; }

// The transform (its own path register given) and then its children, depth
// first, in child order. With useSkeletonPaths a transform's skeleton index
// is the avatar node of its path hash, else the first entry of the avatar's
// name hashes equal to it.
void GenerateTransformBindingMapRecursive(Transform& transform, uint32_t pathRegister, dynamic_array<BoundTransform>& out,
                                          const jorvel::animation::AvatarConstant* avatar, bool useSkeletonPaths);

// Both null on failure. The animator (may be null in tests) owns the result
// and destroys it with Animator::DestroyAnimatorGenericBindings.
AnimatorGenericBindingConstant* CreateAnimatorGenericBindings(const AnimationSetBindings& setBindings, Transform& root,
                                                              const jorvel::animation::AvatarConstant* avatar,
                                                              bool allowConstantOptimization, jorvel::memory::Allocator& allocator,
                                                              Animator* animator);
AnimatorGenericBindingConstant* CreateAnimatorGenericBindingsOpt(const AnimationSetBindings& setBindings, Transform& root,
                                                                 const jorvel::animation::AvatarConstant* avatar,
                                                                 const AvatarBindingConstant* avatarBinding,
                                                                 bool allowConstantOptimization, jorvel::memory::Allocator& allocator,
                                                                 Animator* animator);

// The number of leading transform bindings that must be written: those after
// the last constant one that differs from the scene (beyond 1e-5, Euler
// angles in degrees) already hold their value. transformIndices (one per
// binding, -1 unmapped) is read with the hierarchy flag, the avatar's
// default pose without it.
uint32_t CalculateTransformBindingSizeBasedOnConstantOptimization(const AnimationSetBindings& setBindings,
                                                                  const dynamic_array<BoundTransform>& transforms,
                                                                  const int32_t* transformIndices,
                                                                  const jorvel::animation::AvatarConstant* avatar, bool hasTransformHierarchy);

jorvel::animation::ControllerBindingConstant* CreateControllerBindingConstant(jorvel::animation::AnimationSet* animationSet,
                                                                               const jorvel::ValueArrayConstant* valuesConstant,
                                                                               uint32_t valueCount,
                                                                               const jorvel::animation::AvatarConstant* avatar,
                                                                               jorvel::memory::Allocator& allocator);
// Null is ignored.
void DestroyControllerBindingConstant(jorvel::animation::ControllerBindingConstant* constant, jorvel::memory::Allocator& allocator);

void BindControllerTQSMap(const AnimationSetBindings& setBindings, const jorvel::skeleton::Skeleton* skeleton, uint32_t count,
                          const int32_t* transformIndices, const dynamic_array<BoundTransform>& transforms, bool hasTransformHierarchy,
                          jorvel::animation::SkeletonTQSMap* map);

// The scene's current values into the controller binding constant's default values.
void InitializeDefaultValues(AnimatorGenericBindingConstant& bindings, const jorvel::animation::AvatarConstant* avatar,
                             bool hasTransformHierarchy);

void RegisterGenericBindingObjects(AnimatorGenericBindingConstant& bindings);
void UnregisterGenericBindingObjects(AnimatorGenericBindingConstant& bindings);
void UnregisterBoundCurveArray(BoundCurve* curves, uint32_t count, AnimatorGenericBindingConstant& bindings);
} // namespace Animation
} // namespace VorlaEngine
