/*
 * Blends several weighted inputs into one output, in two passes of the same shape, one for root
 * motion and one for the pose. Each pass fetches scratch storage, lists the inputs that take part,
 * then goes one of three ways: it clears output when the list is empty, hands the output straight
 * to a lone input of weight 1, or blends. Blending evaluates the inputs one after another into a
 * single shared scratch state and mixes each into the output between a begin and an end step. The
 * scratch is kept between passes until the value layout or its flags change, or the bindings are
 * deallocated.
 */
#include "Runtime/Animation/Director/AnimationMixerPlayable.h"

#include "Runtime/Animation/Director/AnimationPlayableEvaluation.h"
#include "Runtime/jorvel/AnimationNodeState.h"
#include "Runtime/jorvel/ValueArray.h"
#include "Runtime/jorvel/animation/MotionOutput.h"

#include <new>

using namespace jorvel;
using namespace jorvel::animation;

namespace
{
// The playable is borrowed. The list is refilled at the start of each pass, so a pointer is used
// only within the pass that collected it.
struct WeightedInput
{
    AnimationPlayable* playable;
    float weight;
};

typedef dynamic_array<WeightedInput> WeightedInputs;

// The inputs that take part in a pass, in input order.
void CollectWeightedInputs(const AnimationPlayable& mixer, WeightedInputs& inputs)
{
    inputs.resize_uninitialized(0);
    for (int i = 0; i < mixer.GetInputCount(); ++i)
    {
        const float weight = mixer.GetInputWeight(i);
        // The negated test skips a NaN weight along with zero and negative ones: weights of 0,
        // 0.25 and NaN leave just the 0.25 input.
        if (!(weight > 0.0f))
            continue;
        AnimationPlayable* child = mixer.GetNextCompatibleDescendant(i);
        if (child != nullptr && !(child->GetDelay() > 0.0))
            inputs.push_back(WeightedInput{child, weight});
    }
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

// What a blended pass needs besides the output: the state each input
// evaluates into, the weights gathered per value and the inputs taking part.
struct AnimationMixerPlayable::Scratch
{
    // In the initializers the name constant means the parameter, while the member of that name
    // keeps just its layout pointer. Either creation may give null, which GetScratch checks
    // afterwards.
    Scratch(const AnimationPlayableEvaluationConstant& constant, memory::Allocator& allocator)
        : constant(constant.m_ValuesConstant)
        , genericRootMotion(constant.m_GenericRootMotion)
        , isHuman(constant.m_IsHuman)
        , singleHumanPose(constant.m_SingleHumanPose)
        , state(CreateAnimationNodeState(*constant.m_ValuesConstant, genericRootMotion, isHuman, singleHumanPose, allocator))
        , weights(CreateValueArrayWeight(*constant.m_ValuesConstant, allocator))
    {
    }
    // Releases only the state and the weights. The inputs list is left to the destructor, so
    // FreeScratch has to run both.
    void Destroy(memory::Allocator& allocator)
    {
        DestroyAnimationNodeState(state, allocator);
        DestroyValueArrayWeight(weights, allocator);
    }
    bool Matches(const AnimationPlayableEvaluationConstant& other) const
    {
        // Layouts are compared by address, not by content. The flags count too because the state
        // was created with them, so a state made for a generic rig is not reused for a human one.
        return constant == other.m_ValuesConstant && genericRootMotion == other.m_GenericRootMotion && isHuman == other.m_IsHuman &&
               singleHumanPose == other.m_SingleHumanPose;
    }
    // Each input starts from nothing written, so that an input that writes
    // nothing takes no values from the one before it. Only the root-motion
    // pass blends the motion output.
    void Reset(bool rootMotionPass)
    {
        SetValueMask<false>(*state->m_Mask, false);
        if (rootMotionPass)
            ClearMotionOutput(*state);
        state->m_HasHumanPose = 0;
    }

    const ValueArrayConstant* constant;
    // Members are initialized in declaration order, and the initializer of state reads these
    // flags, so they must stay declared above it.
    bool genericRootMotion, isHuman, singleHumanPose;
    AnimationNodeState* state;
    ValueArrayWeight* weights;
    WeightedInputs inputs{kMemAnimation};
};

// The base destructor does not call DeallocateBindings, so scratch that is still held is freed
// here. After an earlier DeallocateBindings this does nothing.
AnimationMixerPlayable::~AnimationMixerPlayable()
{
    FreeScratch();
}

void AnimationMixerPlayable::DeallocateBindings()
{
    FreeScratch();
    AnimationPlayable::DeallocateBindings();
}

void AnimationMixerPlayable::FreeScratch()
{
    if (m_Scratch == nullptr)
        return;
    // The order matters: Destroy needs the pointers inside the object, the destructor then ends
    // the object made by placement new, and only then can its block go back to the allocator.
    m_Scratch->Destroy(GetAllocator());
    m_Scratch->~Scratch();
    GetAllocator().Deallocate(m_Scratch);
    m_Scratch = nullptr;
}

AnimationMixerPlayable::Scratch* AnimationMixerPlayable::GetScratch(const AnimationPlayableEvaluationConstant& constant)
{
    if (m_Scratch != nullptr && m_Scratch->Matches(constant))
        return m_Scratch;
    // Runs ahead of the null check, so a call without a value layout also drops the scratch of the
    // previous one.
    FreeScratch();
    if (constant.m_ValuesConstant == nullptr)
        return nullptr;
    void* block = GetAllocator().Allocate(sizeof(Scratch), alignof(Scratch));
    if (block == nullptr)
        return nullptr;
    m_Scratch = new (block) Scratch(constant, GetAllocator());
    // A half-built scratch is freed at once. FreeScratch resets m_Scratch, so the return below
    // gives null and the next pass tries again.
    if (m_Scratch->state == nullptr || m_Scratch->weights == nullptr)
        FreeScratch();
    return m_Scratch;
}

void AnimationMixerPlayable::ProcessRootMotion(const AnimationPlayableEvaluationConstant& constant, const AnimationPlayableEvaluationInput& input,
                                               AnimationPlayableEvaluationOutput& output)
{
    AnimationNodeState& out = *output.m_NodeState;
    Scratch* scratch = GetScratch(constant);
    if (scratch == nullptr)
        return;
    const WeightedInputs& inputs = scratch->inputs;
    CollectWeightedInputs(*this, scratch->inputs);
    // With nothing to evaluate, the masks of the values this pass handles are cleared, so that
    // stale values in the output do not count as written.
    if (inputs.empty())
    {
        if (constant.m_HasRootTransformValues)
            RootTransformMask(constant, *out.m_Mask, false);
        if (input.m_PassesExtraValues)
            SetValueMask<true>(*out.m_Mask, false);
        ClearMotionOutput(out);
        return;
    }
    // A lone input of full weight needs no blend and writes into the caller's output directly. One
    // of weight 0.5 takes the blended way, because the other half has to come from the base
    // values.
    if (inputs.size() == 1 && inputs[0].weight == 1.0f)
    {
        inputs[0].playable->ProcessRootMotion(constant, input, output);
        return;
    }
    const int32_t position = constant.m_RootPositionIndex, rotation = constant.m_RootRotationIndex, scale = constant.m_RootScaleIndex;
    // Decides begin, node and end alike, so the motion blend is either run in full or left out in
    // full.
    const bool blendMotion = (constant.m_GenericRootMotion || constant.m_IsHuman) && out.m_MotionOutput != nullptr;
    const human::HumanPoseMask& humanMask = GetHumanMask(input);
    if (blendMotion)
        MotionOutputBlendBegin(*out.m_MotionOutput, constant.m_GenericRootMotion, constant.m_IsHuman);
    if (constant.m_HasRootTransformValues)
        TransformValueArrayBlendBegin(position, rotation, scale, *out.m_Mask);
    if (input.m_PassesExtraValues)
        ValueArrayBlendBegin<true>(*out.m_Mask);

    AnimationNodeState& state = *scratch->state;
    float weightSum = 0.0f;
    for (const WeightedInput& each : inputs)
    {
        scratch->Reset(true);
        // The child writes into the scratch state, never into the output, which already holds the
        // mix of the inputs before it.
        AnimationPlayableEvaluationOutput childOutput{&state, false};
        each.playable->ProcessRootMotion(constant, input, childOutput);
        // One input with root motion is enough to set the flag for the whole mix.
        out.m_HasRootMotion |= state.m_HasRootMotion;
        if (blendMotion && state.m_MotionOutput != nullptr)
            MotionOutputBlendNode(*out.m_MotionOutput, *state.m_MotionOutput, each.weight, constant.m_GenericRootMotion, constant.m_IsHuman,
                                  humanMask);
        if (constant.m_HasRootTransformValues)
            TransformValueArrayBlendNode(position, rotation, scale, *state.m_Values, *state.m_Mask, *out.m_Values, *out.m_Mask,
                                         *scratch->weights, each.weight);
        if (input.m_PassesExtraValues)
            ValueArrayBlendNode<true>(*state.m_Values, *state.m_Mask, *out.m_Values, *out.m_Mask, *scratch->weights, each.weight);
        // Counts each input that takes part, even one that wrote nothing. Weights of 0.25 and 0.5
        // give 0.75.
        weightSum += each.weight;
    }

    // The value blends end with the weights gathered per value, as inputs may write different
    // values, whereas the motion output ends with the one total.
    const ValueArray* base = BlendBaseValues(constant, input);
    if (constant.m_HasRootTransformValues)
        TransformValueArrayBlendEnd(position, rotation, scale, base, *out.m_Mask, *scratch->weights, *out.m_Values);
    if (input.m_PassesExtraValues)
        ValueArrayBlendEnd<true>(base, *out.m_Mask, *scratch->weights, *out.m_Values);
    if (blendMotion)
        MotionOutputBlendEnd(*out.m_MotionOutput, constant.m_GenericRootMotion, constant.m_IsHuman, humanMask, weightSum);
}

void AnimationMixerPlayable::ProcessAnimation(const AnimationPlayableEvaluationConstant& constant, const AnimationPlayableEvaluationInput& input,
                                              AnimationPlayableEvaluationOutput& output)
{
    AnimationNodeState& out = *output.m_NodeState;
    Scratch* scratch = GetScratch(constant);
    if (scratch == nullptr)
        return;
    const WeightedInputs& inputs = scratch->inputs;
    CollectWeightedInputs(*this, scratch->inputs);
    if (inputs.empty())
    {
        // Clearing the mask and the human poses keeps the result of an earlier evaluation from
        // passing as this one's.
        SetValueMask<false>(*out.m_Mask, false);
        ClearHumanPoses(out);
        return;
    }
    if (inputs.size() == 1 && inputs[0].weight == 1.0f)
    {
        inputs[0].playable->ProcessAnimation(constant, input, output);
        return;
    }
    const bool human = constant.m_IsHuman && out.m_HumanPose != nullptr;
    ValueArrayBlendBegin<false>(*out.m_Mask);
    if (human)
    {
        human::HumanPoseBlendBegin(*out.m_HumanPose);
        if (out.m_SecondHumanPose != nullptr)
            human::HumanPoseBlendBegin(*out.m_SecondHumanPose);
    }

    AnimationNodeState& state = *scratch->state;
    float weightSum = 0.0f;
    for (const WeightedInput& each : inputs)
    {
        // This pass does not blend the motion output, so it is left uncleared.
        scratch->Reset(false);
        AnimationPlayableEvaluationOutput childOutput{&state, false};
        each.playable->ProcessAnimation(constant, input, childOutput);
        ValueArrayBlendNode<false>(*state.m_Values, *state.m_Mask, *out.m_Values, *out.m_Mask, *scratch->weights, each.weight);
        // childOutput is local to this round, so an input's request for the IK pass is lost unless
        // it is merged into the caller's output.
        output.m_HumanIKPass |= childOutput.m_HumanIKPass;
        out.m_HasHumanPose |= state.m_HasHumanPose;
        if (human && state.m_HumanPose != nullptr)
        {
            human::HumanPoseBlendNode(*out.m_HumanPose, *state.m_HumanPose, each.weight);
            // The second pose is blended only where both sides have one; the first does not depend
            // on it.
            if (out.m_SecondHumanPose != nullptr && state.m_SecondHumanPose != nullptr)
                human::HumanPoseBlendNode(*out.m_SecondHumanPose, *state.m_SecondHumanPose, each.weight);
        }
        weightSum += each.weight;
    }

    ValueArrayBlendEnd<false>(BlendBaseValues(constant, input), *out.m_Mask, *scratch->weights, *out.m_Values);
    if (human)
    {
        // Both poses end with the same total, so weights of 0.25 and 0.5 close each of them with
        // 0.75.
        human::HumanPoseBlendEnd(*out.m_HumanPose, weightSum);
        if (out.m_SecondHumanPose != nullptr)
            human::HumanPoseBlendEnd(*out.m_SecondHumanPose, weightSum);
    }
}
