#include "Runtime/Animation/Director/AnimationMixerPlayable.h"

#include "Runtime/Animation/Director/AnimationPlayableEvaluation.h"
#include "Runtime/jorvel/AnimationNodeState.h"
#include "Runtime/jorvel/ValueArray.h"
#include "Runtime/jorvel/animation/MotionOutput.h"

using namespace jorvel;
using namespace jorvel::animation;

namespace
{
struct WeightedInput
{
    AnimationPlayable* playable;
    float weight;
};

// The inputs that take part in a pass, in input order.
dynamic_array<WeightedInput> CollectWeightedInputs(const AnimationPlayable& mixer)
{
    dynamic_array<WeightedInput> inputs(kMemTempAlloc);
    inputs.reserve(mixer.GetInputCount());
    for (int i = 0; i < mixer.GetInputCount(); ++i)
    {
        const float weight = mixer.GetInputWeight(i);
        if (!(weight > 0.0f))
            continue;
        AnimationPlayable* child = mixer.GetNextCompatibleDescendant(i);
        if (child != nullptr && !(child->GetDelay() > 0.0))
            inputs.push_back(WeightedInput{child, weight});
    }
    return inputs;
}

// What one blended pass needs besides the output: the state each input
// evaluates into and the weights gathered per value. Per pass, so that
// passes of several animators can run at once.
class BlendScratch
{
public:
    explicit BlendScratch(const AnimationPlayableEvaluationConstant& constant) : m_Allocator(kMemTempAlloc)
    {
        if (constant.m_ValuesConstant == nullptr)
            return;
        m_State = CreateAnimationNodeState(*constant.m_ValuesConstant, constant.m_GenericRootMotion, constant.m_IsHuman,
                                           constant.m_SingleHumanPose, m_Allocator);
        m_Weights = CreateValueArrayWeight(*constant.m_ValuesConstant, m_Allocator);
    }
    ~BlendScratch()
    {
        DestroyAnimationNodeState(m_State, m_Allocator);
        DestroyValueArrayWeight(m_Weights, m_Allocator);
    }
    BlendScratch(const BlendScratch&) = delete;
    BlendScratch& operator=(const BlendScratch&) = delete;

    bool IsValid() const { return m_State != nullptr && m_Weights != nullptr; }
    AnimationNodeState& State() { return *m_State; }
    ValueArrayWeight& Weights() { return *m_Weights; }

    // Each input starts from nothing written, so that an input that writes
    // nothing takes no values from the one before it.
    void Reset()
    {
        SetValueMask<false>(*m_State->m_Mask, false);
        ClearMotionOutput(*m_State);
        m_State->m_HasHumanPose = 0;
    }

private:
    JorvelAllocator m_Allocator;
    AnimationNodeState* m_State = nullptr;
    ValueArrayWeight* m_Weights = nullptr;
};

const human::HumanPoseMask& HumanMaskOf(const AnimationPlayableEvaluationInput& input)
{
    static const human::HumanPoseMask fullBody = human::FullBodyMask();
    return input.m_HumanMask != nullptr ? *input.m_HumanMask : fullBody;
}

// Null for an additive pass, which blends without filling up.
const ValueArray* BlendBaseValues(const AnimationPlayableEvaluationConstant& constant, const AnimationPlayableEvaluationInput& input)
{
    if (input.m_Additive)
        return nullptr;
    return input.m_BaseValues != nullptr ? input.m_BaseValues : constant.m_DefaultValues;
}

void RootTransformMask(const AnimationPlayableEvaluationConstant& constant, ValueArrayMask& mask, bool value)
{
    SetTransformValueMask(constant.m_RootPositionIndex, constant.m_RootRotationIndex, constant.m_RootScaleIndex, mask, value);
}
} // namespace

bool AnimationMixerPlayable::SetInputConnection(Playable* playable, int inputPort, int otherPort)
{
    const bool result = Playable::SetInputConnection(playable, inputPort, otherPort);
    SetConnectionChanged(true);
    return result;
}

void AnimationMixerPlayable::ProcessRootMotion(const AnimationPlayableEvaluationConstant& constant, const AnimationPlayableEvaluationInput& input,
                                               AnimationPlayableEvaluationOutput& output)
{
    AnimationNodeState& out = *output.m_NodeState;
    const dynamic_array<WeightedInput> inputs = CollectWeightedInputs(*this);
    if (inputs.empty())
    {
        if (constant.m_HasRootTransformValues)
            RootTransformMask(constant, *out.m_Mask, false);
        if (input.m_PassesExtraValues)
            SetValueMask<true>(*out.m_Mask, false);
        ClearMotionOutput(out);
        return;
    }
    if (inputs.size() == 1 && inputs[0].weight == 1.0f)
    {
        inputs[0].playable->ProcessRootMotion(constant, input, output);
        return;
    }
    BlendScratch scratch(constant);
    if (!scratch.IsValid())
        return;
    const int32_t position = constant.m_RootPositionIndex, rotation = constant.m_RootRotationIndex, scale = constant.m_RootScaleIndex;
    const bool blendMotion = (constant.m_GenericRootMotion || constant.m_IsHuman) && out.m_MotionOutput != nullptr;
    const human::HumanPoseMask& humanMask = HumanMaskOf(input);
    if (blendMotion)
        MotionOutputBlendBegin(*out.m_MotionOutput, constant.m_GenericRootMotion, constant.m_IsHuman);
    if (constant.m_HasRootTransformValues)
        TransformValueArrayBlendBegin(position, rotation, scale, *out.m_Mask);
    if (input.m_PassesExtraValues)
        ValueArrayBlendBegin<true>(*out.m_Mask);

    AnimationNodeState& state = scratch.State();
    float weightSum = 0.0f;
    for (const WeightedInput& each : inputs)
    {
        scratch.Reset();
        AnimationPlayableEvaluationOutput childOutput{&state, false};
        each.playable->ProcessRootMotion(constant, input, childOutput);
        out.m_HasRootMotion |= state.m_HasRootMotion;
        if (blendMotion && state.m_MotionOutput != nullptr)
            MotionOutputBlendNode(*out.m_MotionOutput, *state.m_MotionOutput, each.weight, constant.m_GenericRootMotion, constant.m_IsHuman,
                                  humanMask);
        if (constant.m_HasRootTransformValues)
            TransformValueArrayBlendNode(position, rotation, scale, *state.m_Values, *state.m_Mask, *out.m_Values, *out.m_Mask,
                                         scratch.Weights(), each.weight);
        if (input.m_PassesExtraValues)
            ValueArrayBlendNode<true>(*state.m_Values, *state.m_Mask, *out.m_Values, *out.m_Mask, scratch.Weights(), each.weight);
        weightSum += each.weight;
    }

    const ValueArray* base = BlendBaseValues(constant, input);
    if (constant.m_HasRootTransformValues)
        TransformValueArrayBlendEnd(position, rotation, scale, base, *out.m_Mask, scratch.Weights(), *out.m_Values);
    if (input.m_PassesExtraValues)
        ValueArrayBlendEnd<true>(base, *out.m_Mask, scratch.Weights(), *out.m_Values);
    if (blendMotion)
        MotionOutputBlendEnd(*out.m_MotionOutput, constant.m_GenericRootMotion, constant.m_IsHuman, humanMask, weightSum);
}

void AnimationMixerPlayable::ProcessAnimation(const AnimationPlayableEvaluationConstant& constant, const AnimationPlayableEvaluationInput& input,
                                              AnimationPlayableEvaluationOutput& output)
{
    AnimationNodeState& out = *output.m_NodeState;
    const dynamic_array<WeightedInput> inputs = CollectWeightedInputs(*this);
    if (inputs.empty())
    {
        SetValueMask<false>(*out.m_Mask, false);
        ClearHumanPoses(out);
        return;
    }
    if (inputs.size() == 1 && inputs[0].weight == 1.0f)
    {
        inputs[0].playable->ProcessAnimation(constant, input, output);
        return;
    }
    BlendScratch scratch(constant);
    if (!scratch.IsValid())
        return;
    const bool human = constant.m_IsHuman && out.m_HumanPose != nullptr;
    ValueArrayBlendBegin<false>(*out.m_Mask);
    if (human)
    {
        human::HumanPoseBlendBegin(*out.m_HumanPose);
        if (out.m_SecondHumanPose != nullptr)
            human::HumanPoseBlendBegin(*out.m_SecondHumanPose);
    }

    AnimationNodeState& state = scratch.State();
    float weightSum = 0.0f;
    for (const WeightedInput& each : inputs)
    {
        scratch.Reset();
        AnimationPlayableEvaluationOutput childOutput{&state, false};
        each.playable->ProcessAnimation(constant, input, childOutput);
        ValueArrayBlendNode<false>(*state.m_Values, *state.m_Mask, *out.m_Values, *out.m_Mask, scratch.Weights(), each.weight);
        output.m_HumanIKPass |= childOutput.m_HumanIKPass;
        out.m_HasHumanPose |= state.m_HasHumanPose;
        if (human && state.m_HumanPose != nullptr)
        {
            human::HumanPoseBlendNode(*out.m_HumanPose, *state.m_HumanPose, each.weight);
            if (out.m_SecondHumanPose != nullptr && state.m_SecondHumanPose != nullptr)
                human::HumanPoseBlendNode(*out.m_SecondHumanPose, *state.m_SecondHumanPose, each.weight);
        }
        weightSum += each.weight;
    }

    ValueArrayBlendEnd<false>(BlendBaseValues(constant, input), *out.m_Mask, scratch.Weights(), *out.m_Values);
    if (human)
    {
        human::HumanPoseBlendEnd(*out.m_HumanPose, weightSum);
        if (out.m_SecondHumanPose != nullptr)
            human::HumanPoseBlendEnd(*out.m_SecondHumanPose, weightSum);
    }
}
