/*
 * Builds, copies, clears and frees the record that holds one playable's evaluation result. The
 * flags given to CreateAnimationNodeState decide which optional parts exist, and the other
 * functions learn this from null pointers, so a generic and a humanoid node can be passed to the
 * same calls. Values and mask are the exception: they are present in every record that creation
 * returns, and CopyAnimationNodeState dereferences them untested. The allocator used to create a
 * record must also be the one that destroys it.
 */
#include "Runtime/jorvel/AnimationNodeState.h"

#include "Runtime/jorvel/ValueArray.h"
#include "Runtime/jorvel/animation/MotionOutput.h"
#include "Runtime/jorvel/memory/Allocator.h"

namespace jorvel
{
namespace animation
{
AnimationNodeState* CreateAnimationNodeState(const ValueArrayConstant& constant, bool hasRootMotion, bool isHuman, bool singleHumanPose,
                                             memory::Allocator& allocator)
{
    AnimationNodeState* state = allocator.Construct<AnimationNodeState>();
    if (state == nullptr)
        return nullptr;
    state->m_Values = CreateValueArray(constant, allocator);
    state->m_Mask = CreateValueArrayMask(constant, allocator);
    // Failures are gathered in this flag instead of returning at once. Parts that could not be
    // made stay null, and the single exit below hands the partial record to
    // DestroyAnimationNodeState, which skips them.
    bool complete = state->m_Values != nullptr && state->m_Mask != nullptr;
    // A humanoid node gets a motion output even without root motion.
    if (hasRootMotion || isHuman)
    {
        state->m_MotionOutput = allocator.Construct<MotionOutput>();
        complete = complete && state->m_MotionOutput != nullptr;
    }
    if (isHuman)
    {
        state->m_HumanPose = allocator.Construct<human::HumanPose>();
        complete = complete && state->m_HumanPose != nullptr;
        if (!singleHumanPose)
        {
            state->m_SecondHumanPose = allocator.Construct<human::HumanPose>();
            complete = complete && state->m_SecondHumanPose != nullptr;
        }
    }
    if (!complete)
    {
        DestroyAnimationNodeState(state, allocator);
        return nullptr;
    }
    return state;
}

void DestroyAnimationNodeState(AnimationNodeState* state, memory::Allocator& allocator)
{
    if (state == nullptr)
        return;
    DestroyValueArray(state->m_Values, allocator);
    DestroyValueArrayMask(state->m_Mask, allocator);
    // These parts are released as raw memory, without a destructor call, so they must not come to
    // own anything themselves.
    for (void* part : {static_cast<void*>(state->m_MotionOutput), static_cast<void*>(state->m_HumanPose),
                       static_cast<void*>(state->m_SecondHumanPose)})
        if (part != nullptr)
            allocator.Deallocate(part);
    allocator.Deallocate(state);
}

void CopyAnimationNodeState(const AnimationNodeState& source, AnimationNodeState& destination, bool hasRootMotion, bool isHuman,
                            const human::HumanPoseMask& mask)
{
    // Arrays of different length are copied up to the shorter one. The m_HasRootMotion and
    // m_HasHumanPose flags are not part of the copy; the destination keeps its own.
    ValueArrayCopy<false>(*source.m_Values, *destination.m_Values);
    CopyValueMask<false>(*source.m_Mask, *destination.m_Mask);
    CopyMotionOutput(source, destination, hasRootMotion, isHuman, mask);
    if (isHuman)
        CopyHumanPoses(source, destination, mask);
}

void CopyMotionOutput(const AnimationNodeState& source, AnimationNodeState& destination, bool hasRootMotion, bool isHuman,
                      const human::HumanPoseMask& mask)
{
    // A node made without root motion or humanoid has no motion output to
    // copy from or into.
    if (source.m_MotionOutput != nullptr && destination.m_MotionOutput != nullptr)
        MotionOutputCopy(*destination.m_MotionOutput, *source.m_MotionOutput, hasRootMotion, isHuman, mask);
}

void CopyHumanPoses(const AnimationNodeState& source, AnimationNodeState& destination, const human::HumanPoseMask& mask)
{
    // The first pose is the condition for both: if either side lacks it, a second pose is not
    // copied either.
    if (source.m_HumanPose == nullptr || destination.m_HumanPose == nullptr)
        return;
    human::HumanPoseCopy(*destination.m_HumanPose, *source.m_HumanPose, mask);
    // A single-pose source has no second pose to give.
    if (destination.m_SecondHumanPose != nullptr && source.m_SecondHumanPose != nullptr)
        human::HumanPoseCopy(*destination.m_SecondHumanPose, *source.m_SecondHumanPose, mask);
}

void ClearMotionOutput(AnimationNodeState& state)
{
    if (state.m_MotionOutput != nullptr)
        MotionOutputClear(*state.m_MotionOutput);
    // The flag is reset even when the node has no motion output, so a reader of the flag alone
    // also sees that nothing was produced.
    state.m_HasRootMotion = 0;
}

void ClearHumanPoses(AnimationNodeState& state)
{
    for (human::HumanPose* pose : {state.m_HumanPose, state.m_SecondHumanPose})
        if (pose != nullptr)
            human::HumanPoseClear(*pose);
    state.m_HasHumanPose = 0;
}

} // namespace animation
} // namespace jorvel
