#pragma once
// The clips of a controller with the bindings that map each clip's curves
// onto the controller's bound values. Made with its clip count and filled by
// the animation-set bindings; it owns the bindings and the value constant,
// never the clips.

#include "Runtime/jorvel/animation/ClipBindings.h"

#include <cstdint>

class AnimationClip;

namespace jorvel
{
struct ValueArrayConstant;
namespace memory { class Allocator; }

namespace animation
{
struct ClipMuscleConstant;

struct AnimationSet
{
    struct Clip
    {
        const AnimationClip* m_Clip = nullptr;
        uint32_t m_TotalUsedOptimizedCurveCount = 0;
        ClipBindings m_Bindings;
    };

    uint32_t m_ClipCount = 0;
    Clip* m_ClipConstant = nullptr;
    ValueArrayConstant* m_DynamicFullValuesConstant = nullptr;
    // The float value keyed "GravityWeight", -1 when nothing binds one.
    int32_t m_GravityWeightIndex = -1;
    // Bytes between the reference integers that clip value extraction reads.
    int32_t m_ObjectCurveStride = -1;
    int32_t m_RootMotionFlag = 0;
};

// Null when an allocation fails.
AnimationSet* CreateAnimationSet(uint32_t clipCount, memory::Allocator& allocator);
void DestroyAnimationSet(AnimationSet* set, memory::Allocator& allocator);

// The clip's muscle constant through its runtime asset; null for a missing
// clip or one without runtime data. Defined beside the engine clip.
const ClipMuscleConstant* GetClipMuscleConstant(const AnimationClip* clip);

} // namespace animation
} // namespace jorvel
