#pragma once
// The result of one playable's evaluation: values with the mask of those
// written, and, where the evaluation has them, root motion and humanoid
// poses. Made and freed by the playable that owns it.

#include "Runtime/jorvel/human/HumanPose.h"

namespace jorvel
{
struct ValueArray;
struct ValueArrayConstant;
struct ValueArrayMask;
namespace memory { class Allocator; }

namespace animation
{
struct MotionOutput;

struct AnimationNodeState
{
    ValueArray* m_Values = nullptr;
    ValueArrayMask* m_Mask = nullptr;
    // Null unless made with root motion or humanoid.
    MotionOutput* m_MotionOutput = nullptr;
    uint8_t m_HasRootMotion = 0;
    human::HumanPose* m_HumanPose = nullptr;
    // Null for a single-pose humanoid node and for a generic one.
    human::HumanPose* m_SecondHumanPose = nullptr;
    uint8_t m_HasHumanPose = 0;
};

// Null when an allocation fails (nothing is left allocated then).
AnimationNodeState* CreateAnimationNodeState(const ValueArrayConstant& constant, bool hasRootMotion, bool isHuman, bool singleHumanPose,
                                             memory::Allocator& allocator);
void DestroyAnimationNodeState(AnimationNodeState* state, memory::Allocator& allocator);

void CopyAnimationNodeState(const AnimationNodeState& source, AnimationNodeState& destination, bool hasRootMotion, bool isHuman,
                            const human::HumanPoseMask& mask);
void CopyMotionOutput(const AnimationNodeState& source, AnimationNodeState& destination, bool hasRootMotion, bool isHuman,
                      const human::HumanPoseMask& mask);
// The second pose only when the destination has one.
void CopyHumanPoses(const AnimationNodeState& source, AnimationNodeState& destination, const human::HumanPoseMask& mask);
void ClearMotionOutput(AnimationNodeState& state);
void ClearHumanPoses(AnimationNodeState& state);

} // namespace animation
} // namespace jorvel
