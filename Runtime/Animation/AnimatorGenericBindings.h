#pragma once
// The animator's generic bindings: every transform, float, integer and
// object-reference slot of its animation set tied to the property it drives
// (a BoundCurve each, in the set's order), with the controller binding
// constant that evaluation writes into. Header and arrays come from one
// allocation of the animator's allocator. Main thread.

#include "Runtime/Animation/AvatarBindingConstant.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Core/Modules/IAnimationBinding.h"
#include "Runtime/jorvel/animation/ControllerBindingConstant.h"

#include <cstdint>

namespace VorlaEngine
{
namespace Animation
{
struct AnimatorGenericBindingConstant
{
    // bindKind holds the transform attribute (1 to 4); boundObject the Transform.
    uint32_t transformBindingsCount = 0;
    BoundCurve* transformBindings = nullptr;
    uint32_t genericBindingsCount = 0;
    BoundCurve* genericBindings = nullptr;
    uint32_t genericIntBindingsCount = 0;
    BoundCurve* genericIntBindings = nullptr;
    uint32_t genericPPtrBindingsCount = 0;
    BoundCurve* genericPPtrBindings = nullptr;
    // One byte per exposed transform of an optimized hierarchy; null otherwise.
    uint8_t* exposedScaleFlags = nullptr;
    jorvel::animation::ControllerBindingConstant* controllerBindingConstant = nullptr;
    bool constantTransformsMatch = false;
    // The root transform's own slots; -1 for none.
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
