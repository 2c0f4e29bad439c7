/*
 * Holds a private node state that a pre-process walk fills and the two evaluation passes copy out.
 * AllocateBindings creates it, PreProcessAnimation copies the offered state into it once per
 * request, and ProcessRootMotion and ProcessAnimation then write its parts to the output. Until
 * the node state exists, the passes leave the output untouched and a capture request stays
 * pending.
 */
#include "Runtime/Animation/Director/AnimationPosePlayable.h"

#include "Runtime/Animation/Director/AnimationPlayableEvaluation.h"
#include "Runtime/jorvel/AnimationNodeState.h"
#include "Runtime/jorvel/ValueArray.h"
#include "Runtime/jorvel/animation/MotionOutput.h"

using namespace jorvel;
using namespace jorvel::animation;

AnimationPosePlayable::~AnimationPosePlayable()
{
    DeallocateBindings();
}

void AnimationPosePlayable::AllocateBindings(const AnimationPlayableEvaluationConstant& constant)
{
    // A second allocation would overwrite m_NodeState and leak the state it points to.
    if (GetBindingsAllocated())
        return;
    if (constant.m_ValuesConstant != nullptr)
        m_NodeState = CreateAnimationNodeState(*constant.m_ValuesConstant, constant.m_GenericRootMotion, constant.m_IsHuman,
                                               constant.m_SingleHumanPose, GetAllocator());
    SetBindingsAllocated(true);
}

void AnimationPosePlayable::DeallocateBindings()
{
    DestroyAnimationNodeState(m_NodeState, GetAllocator());
    // Cleared because the destructor calls this again after an earlier release and must not free
    // the same state twice.
    m_NodeState = nullptr;
    AnimationPlayable::DeallocateBindings();
}

void AnimationPosePlayable::PreProcessAnimation(const AnimationPlayableEvaluationConstant& constant, AnimationNodeState* state)
{
    if (m_CapturePending && state != nullptr && m_NodeState != nullptr)
    {
        // Captured with the full body mask; the human mask of the current layer is applied later,
        // when the passes copy the pose out.
        CopyAnimationNodeState(*state, *m_NodeState, constant.m_GenericRootMotion, constant.m_IsHuman, human::FullBodyMask());
        // The root transform is played back by the root-motion pass even
        // where the captured pass had not written it.
        if (constant.m_HasRootTransformValues)
            SetTransformValueMask(constant.m_RootPositionIndex, constant.m_RootRotationIndex, constant.m_RootScaleIndex, *m_NodeState->m_Mask,
                                  true);
        m_CapturePending = false;
    }
    AnimationPlayable::PreProcessAnimation(constant, state);
}

void AnimationPosePlayable::ProcessRootMotion(const AnimationPlayableEvaluationConstant& constant, const AnimationPlayableEvaluationInput& input,
                                              AnimationPlayableEvaluationOutput& output)
{
    if (m_NodeState == nullptr)
        return;
    AnimationNodeState& out = *output.m_NodeState;
    CopyMotionOutput(*m_NodeState, out, constant.m_GenericRootMotion, constant.m_IsHuman, GetHumanMask(input));
    const int32_t position = constant.m_RootPositionIndex, rotation = constant.m_RootRotationIndex, scale = constant.m_RootScaleIndex;
    if (constant.m_HasRootTransformValues)
    {
        CopyTransformValueMask(position, rotation, scale, *m_NodeState->m_Mask, *out.m_Mask);
        TransformValueArrayCopy(position, rotation, scale, *m_NodeState->m_Values, *out.m_Values);
    }
    if (input.m_PassesExtraValues)
    {
        OrValueMask<true>(*m_NodeState->m_Mask, *out.m_Mask);
        ValueArrayCopy<true>(*m_NodeState->m_Values, *out.m_Values, *m_NodeState->m_Mask);
    }
    out.m_HasRootMotion = constant.m_GenericRootMotion;
}

void AnimationPosePlayable::ProcessAnimation(const AnimationPlayableEvaluationConstant& constant, const AnimationPlayableEvaluationInput& input,
                                             AnimationPlayableEvaluationOutput& output)
{
    if (m_NodeState == nullptr)
        return;
    AnimationNodeState& out = *output.m_NodeState;
    OrValueMask<false>(*m_NodeState->m_Mask, *out.m_Mask);
    // The root transform belongs to ProcessRootMotion, so its entries are cleared before the copy
    // below, which takes the output mask as its guide.
    if (constant.m_HasRootTransformValues)
        SetTransformValueMask(constant.m_RootPositionIndex, constant.m_RootRotationIndex, constant.m_RootScaleIndex, *out.m_Mask, false);
    ValueArrayCopy<false>(*m_NodeState->m_Values, *out.m_Values, *out.m_Mask);
    if (constant.m_IsHuman)
    {
        CopyHumanPoses(*m_NodeState, out, GetHumanMask(input));
        out.m_HasHumanPose = 1;
        // Passes on the flag stored by SetIKPass, so a pose frozen by an interruption can go on
        // asking for the IK pass.
        output.m_HumanIKPass = m_IKPass;
    }
}
