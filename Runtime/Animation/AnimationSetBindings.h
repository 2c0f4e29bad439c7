#pragma once
// The shared slot table of one set of clips: every distinct property any clip
// animates gets one slot, transforms that some clip moves first, and each
// clip learns which of its curves feeds which slot (written into the Jorvel
// animation set). Built once per clip set, immutable afterwards.

#include "Runtime/Animation/GenericBinding.h"

#include <cstddef>
#include <cstdint>

class AnimationClip;

namespace jorvel
{
namespace memory { class Allocator; }
namespace animation { struct AnimationSet; }
} // namespace jorvel

namespace VorlaEngine
{
namespace Animation
{
struct TransformBinding
{
    uint32_t pathHash = 0;
    uint32_t attribute = 0;
};

// Every array is owned and comes from the allocator given to the builder;
// an empty list has a null array.
struct AnimationSetBindings
{
    uint32_t floatBindingsCount = 0;
    GenericBinding* floatBindings = nullptr;
    uint32_t intBindingsCount = 0;
    GenericBinding* intBindings = nullptr;
    uint32_t pptrBindingsCount = 0;
    GenericBinding* pptrBindings = nullptr;

    // The leading transform bindings that vary in some clip; the others are
    // constant in every clip that has them.
    uint32_t animatedTransformCount = 0;
    uint32_t transformBindingsCount = 0;
    TransformBinding* transformBindings = nullptr;
    // The constant transforms' values in binding order, each its curve count of floats.
    uint32_t constantTransformValueCount = 0;
    float* constantTransformValues = nullptr;

    jorvel::animation::AnimationSet* animationSet = nullptr;
};

// What the builder learns about one distinct binding.
struct BoundIndex
{
    enum ConstantState : uint32_t
    {
        kUnseen = 0,
        kConstant = 2,
        kVarying = 3
    };
    // 10 (no slot) or a jorvel value type: float, integer, position, rotation, scale.
    enum { kNoValueType = 10 };

    uint32_t valueType = kNoValueType;
    int32_t valueIndex = -1;
    uint32_t constantState = kUnseen;
    float constantValue[4] = {0.0f, 0.0f, 0.0f, 0.0f};
};

// Clips may be null; clips without valid runtime data keep only their clip
// pointer in the set. Returns null only when the allocator gives nothing.
// Main thread: script bindings are resolved to compare their classes.
AnimationSetBindings* CreateAnimationSetBindings(AnimationClip* const* clips, size_t clipCount, jorvel::memory::Allocator& allocator);
// Null is ignored.
void DestroyAnimationSetBindings(AnimationSetBindings* bindings, jorvel::memory::Allocator& allocator);

struct BoundBinding
{
    const GenericBinding* binding = nullptr;
    BoundIndex* index = nullptr;
};

// Varying bindings first, then by operator<.
struct BindingSort
{
    bool operator()(const BoundBinding& a, const BoundBinding& b) const
    {
        if (a.index->constantState != b.index->constantState)
            return a.index->constantState > b.index->constantState;
        return *a.binding < *b.binding;
    }
};

} // namespace Animation
} // namespace VorlaEngine
