#include "Runtime/Animation/Director/AnimationLayerMixerPlayable.h"

#include "Runtime/Animation/Director/AnimationPlayableEvaluation.h"
#include "Runtime/jorvel/AnimationNodeState.h"
#include "Runtime/jorvel/ValueArray.h"
#include "Runtime/jorvel/animation/Avatar.h"
#include "Runtime/jorvel/animation/MotionOutput.h"
#include "Runtime/jorvel/human/Human.h"
#include "Runtime/jorvel/skeleton/Skeleton.h"

using namespace jorvel;
using namespace jorvel::animation;

namespace
{
bool HasElements(const skeleton::SkeletonMask* mask)
{
    return mask != nullptr && mask->m_Count > 0;
}

// Whether a weighted element of the mask names key; every weighted element
// matches key 0.
bool MaskHolds(const skeleton::SkeletonMask& mask, uint32_t key)
{
    for (uint32_t i = 0; i < mask.m_Count; ++i)
    {
        const skeleton::SkeletonMaskElement& element = mask.m_Data.Get()[i];
        if (element.m_Weight > 0.0f && (key == 0 || element.m_PathHash == key))
            return true;
    }
    return false;
}

// The flag of one value in its kind's mask array; null for kinds without flags.
uint8_t* ValueFlag(ValueArrayMask& mask, const ValueConstant& value)
{
    auto at = [&](OffsetPtr<uint8_t>& flags, uint32_t count) { return value.m_Index < count ? flags.Get() + value.m_Index : nullptr; };
    switch (value.m_Type)
    {
        case kPositionType: return at(mask.m_PositionValues, mask.m_PositionCount);
        case kQuaternionType: return at(mask.m_QuaternionValues, mask.m_QuaternionCount);
        case kScaleType: return at(mask.m_ScaleValues, mask.m_ScaleCount);
        case kInt32Type: return at(mask.m_IntValues, mask.m_IntCount);
        default: return nullptr;
    }
}

ValueArrayMask* CreateLayerValueMask(const ValueArrayConstant& constant, const skeleton::SkeletonMask* skeletonMask, memory::Allocator& allocator)
{
    ValueArrayMask* mask = CreateValueArrayMask(constant, allocator);
    if (mask == nullptr)
        return nullptr;
    SetValueMask<false>(*mask, true);
    if (!HasElements(skeletonMask))
        return mask;
    // Floats stay on: they are curves and parameters, not bones.
    for (uint32_t i = 0; i < constant.m_Count; ++i)
    {
        const ValueConstant& value = constant.m_ValueArray.Get()[i];
        if (uint8_t* flag = ValueFlag(*mask, value))
            *flag = MaskHolds(*skeletonMask, value.m_ID) ? 1 : 0;
    }
    return mask;
}

bool LayerKeepsRootMotion(int layer, const skeleton::SkeletonMask* skeletonMask, const AvatarConstant* avatar)
{
    if (layer == 0 || !HasElements(skeletonMask))
        return true;
    if (avatar == nullptr || avatar->m_RootMotionBoneIndex < 0 || avatar->m_AvatarSkeleton.IsNull())
        return false;
    const skeleton::Skeleton& avatarSkeleton = *avatar->m_AvatarSkeleton.Get();
    if (static_cast<uint32_t>(avatar->m_RootMotionBoneIndex) >= avatarSkeleton.m_Count)
        return false;
    const uint32_t key = avatarSkeleton.m_ID.Get()[avatar->m_RootMotionBoneIndex];
    for (uint32_t i = 0; i < skeletonMask->m_Count; ++i)
    {
        const skeleton::SkeletonMaskElement& element = skeletonMask->m_Data.Get()[i];
        if (element.m_Weight > 0.0f && element.m_PathHash == key)
            return true;
    }
    return false;
}

// The body parts a layer may give the humanoid: the hands only where the
// avatar has them.
human::HumanPoseMask LayerHumanMask(const human::HumanPoseMask& layerMask, const AvatarConstant* avatar)
{
    human::HumanPoseMask mask = layerMask;
    const human::Human* human = avatar != nullptr && !avatar->m_Human.IsNull() ? avatar->m_Human.Get() : nullptr;
    if (human == nullptr || !human->m_HasLeftHand)
        mask.set(human::kMaskLeftHandIndex, false);
    if (human == nullptr || !human->m_HasRightHand)
        mask.set(human::kMaskRightHandIndex, false);
    return mask;
}

const ValueArray& BaseValues(const AnimationPlayableEvaluationConstant& constant, const AnimationPlayableEvaluationInput& input)
{
    return input.m_BaseValues != nullptr ? *input.m_BaseValues : *constant.m_DefaultValues;
}

void RootTransformValuesCopy(const AnimationPlayableEvaluationConstant& constant, const AnimationNodeState& source, AnimationNodeState& destination)
{
    const int32_t position = constant.m_RootPositionIndex, rotation = constant.m_RootRotationIndex, scale = constant.m_RootScaleIndex;
    TransformValueArrayCopy(position, rotation, scale, *source.m_Values, *destination.m_Values);
    CopyTransformValueMask(position, rotation, scale, *source.m_Mask, *destination.m_Mask);
}

} // namespace

AnimationLayerMixerPlayable::AnimationLayerMixerPlayable()
    : m_LayerNodeStates(kMemAnimation)
    , m_LayerMasks(kMemAnimation)
    , m_LayerRootMotion(kMemAnimation)
    , m_LayerParameters(kMemDynamicArray)
{
}

AnimationLayerMixerPlayable::~AnimationLayerMixerPlayable()
{
    for (LayerParameters& layer : m_LayerParameters)
        skeleton::DestroySkeletonMask(layer.m_SkeletonMask, GetAllocator());
    DeallocateBindings();
}

void AnimationLayerMixerPlayable::UpdateLayerParameters()
{
    const size_t count = static_cast<size_t>(GetInputCount());
    if (m_LayerParameters.size() == count)
        return;
    for (size_t i = count; i < m_LayerParameters.size(); ++i)
        skeleton::DestroySkeletonMask(m_LayerParameters[i].m_SkeletonMask, GetAllocator());
    LayerParameters defaults;
    defaults.m_BodyMask = human::FullBodyMask();
    m_LayerParameters.resize_initialized(count, defaults);
    RequestAllocateBindings();
}

void AnimationLayerMixerPlayable::SetInputCount(int count)
{
    Playable::SetInputCount(count);
    UpdateLayerParameters();
}

bool AnimationLayerMixerPlayable::SetInputConnection(Playable* playable, int inputPort, int otherPort)
{
    const bool connected = AnimationPlayable::SetInputConnection(playable, inputPort, otherPort);
    if (connected)
        UpdateLayerParameters();
    return connected;
}

void AnimationLayerMixerPlayable::SetInputWeight(int index, float weight)
{
    UpdateLayerParameters();
    Playable::SetInputWeight(index, weight);
    UpdateLayerParameters();
    if (LayerParameters* layer = GetLayerParameters(index))
        layer->m_Weight = weight;
}

AnimationLayerMixerPlayable::LayerParameters* AnimationLayerMixerPlayable::GetLayerParameters(int index)
{
    UpdateLayerParameters();
    return index >= 0 && static_cast<size_t>(index) < m_LayerParameters.size() ? &m_LayerParameters[index] : nullptr;
}

const AnimationLayerMixerPlayable::LayerParameters* AnimationLayerMixerPlayable::GetLayerParameters(int index) const
{
    return index >= 0 && static_cast<size_t>(index) < m_LayerParameters.size() ? &m_LayerParameters[index] : nullptr;
}

void AnimationLayerMixerPlayable::SetLayerWeight(int index, float weight)
{
    if (LayerParameters* layer = GetLayerParameters(index))
        layer->m_Weight = weight;
}

void AnimationLayerMixerPlayable::SetLayerAdditive(int index, bool additive)
{
    if (LayerParameters* layer = GetLayerParameters(index))
        layer->m_Additive = additive;
}

float AnimationLayerMixerPlayable::GetLayerWeight(int index)
{
    const LayerParameters* layer = GetLayerParameters(index);
    return layer != nullptr ? layer->m_Weight : 0.0f;
}

void AnimationLayerMixerPlayable::SetLayerMaskCopy(int index, const jorvel::bitset<83u>& humanMask, const skeleton::SkeletonMask* skeletonMask)
{
    LayerParameters* layer = GetLayerParameters(index);
    if (layer == nullptr)
        return;
    layer->m_BodyMask = humanMask;
    skeleton::DestroySkeletonMask(layer->m_SkeletonMask, GetAllocator());
    layer->m_SkeletonMask = skeletonMask != nullptr ? skeleton::CreateSkeletonMask(skeletonMask->m_Count, skeletonMask->m_Data.Get(), GetAllocator())
                                                    : nullptr;
    RequestAllocateBindings();
}

void AnimationLayerMixerPlayable::AllocateBindings(const AnimationPlayableEvaluationConstant& constant)
{
    if (GetBindingsAllocated())
        return;
    UpdateLayerParameters();
    if (constant.m_ValuesConstant == nullptr || constant.m_DefaultValues == nullptr)
    {
        SetBindingsAllocated(true);
        return;
    }
    const size_t count = m_LayerParameters.size();
    if (m_LayerNodeStates.size() != count)
    {
        for (AnimationNodeState* state : m_LayerNodeStates)
            DestroyAnimationNodeState(state, GetAllocator());
        m_LayerNodeStates.clear();
        m_LayerNodeStates.resize_initialized(count, nullptr);
        for (AnimationNodeState*& state : m_LayerNodeStates)
            state = CreateAnimationNodeState(*constant.m_ValuesConstant, constant.m_GenericRootMotion, constant.m_IsHuman,
                                             constant.m_SingleHumanPose, GetAllocator());
    }
    for (ValueArrayMask* mask : m_LayerMasks)
        DestroyValueArrayMask(mask, GetAllocator());
    m_LayerMasks.clear();
    m_LayerMasks.resize_initialized(count, nullptr);
    m_LayerRootMotion.resize_initialized(count, false);
    for (size_t j = 0; j < count; ++j)
    {
        if (m_LayerNodeStates[j] != nullptr)
            ValueArrayCopy<false>(*constant.m_DefaultValues, *m_LayerNodeStates[j]->m_Values);
        const skeleton::SkeletonMask* skeletonMask = m_LayerParameters[j].m_SkeletonMask;
        m_LayerMasks[j] = CreateLayerValueMask(*constant.m_ValuesConstant, skeletonMask, GetAllocator());
        m_LayerRootMotion[j] = LayerKeepsRootMotion(static_cast<int>(j), skeletonMask, constant.m_AvatarConstant);
    }
    SetBindingsAllocated(true);
}

void AnimationLayerMixerPlayable::DeallocateBindings()
{
    for (ValueArrayMask* mask : m_LayerMasks)
        DestroyValueArrayMask(mask, GetAllocator());
    m_LayerMasks.clear();
    m_LayerRootMotion.clear();
    for (AnimationNodeState* state : m_LayerNodeStates)
        DestroyAnimationNodeState(state, GetAllocator());
    m_LayerNodeStates.clear();
    AnimationPlayable::DeallocateBindings();
}

void AnimationLayerMixerPlayable::DeallocateResources()
{
    for (LayerParameters& layer : m_LayerParameters)
    {
        skeleton::DestroySkeletonMask(layer.m_SkeletonMask, GetAllocator());
        layer.m_SkeletonMask = nullptr;
    }
    DeallocateBindings();
    Playable::DeallocateResources();
}

void AnimationLayerMixerPlayable::ClearBindings()
{
    DeallocateResources();
}

const ValueArrayMask* AnimationLayerMixerPlayable::GetLayerValueMask(int index) const
{
    return index >= 0 && static_cast<size_t>(index) < m_LayerMasks.size() ? m_LayerMasks[index] : nullptr;
}

bool AnimationLayerMixerPlayable::GetLayerRootMotion(int index) const
{
    return index >= 0 && static_cast<size_t>(index) < m_LayerRootMotion.size() && m_LayerRootMotion[index];
}

void AnimationLayerMixerPlayable::PrepareAnimationEvents(float weight, AnimationClipEventInfoArray& events)
{
    for (int i = 0; i < GetInputCount(); ++i)
    {
        const LayerParameters* layer = GetLayerParameters(i);
        if (layer == nullptr || !(layer->m_Weight > 0.0f))
            continue;
        if (AnimationPlayable* child = GetNextCompatibleDescendant(i))
            child->PrepareAnimationEvents(weight * GetInputWeight(i), events);
    }
}

bool AnimationLayerMixerPlayable::LayersReady(const AnimationPlayableEvaluationConstant& constant) const
{
    if (constant.m_ValuesConstant == nullptr || constant.m_DefaultValues == nullptr)
        return false;
    const size_t count = m_LayerParameters.size();
    if (!GetBindingsAllocated() || count != static_cast<size_t>(GetInputCount()) || m_LayerNodeStates.size() != count ||
        m_LayerMasks.size() != count)
        return false;
    for (size_t j = 0; j < count; ++j)
        if (m_LayerNodeStates[j] == nullptr || m_LayerMasks[j] == nullptr)
            return false;
    return true;
}

template<class Pass, class Mix>
void AnimationLayerMixerPlayable::ProcessLayers(const AnimationPlayableEvaluationConstant& constant, const AnimationPlayableEvaluationInput& input,
                                                AnimationPlayableEvaluationOutput& output, Pass pass, Mix mix)
{
    AnimationNodeState& out = *output.m_NodeState;
    JorvelAllocator scratchAllocator(kMemTempAlloc);
    ValueArray* below = CreateValueArray(*constant.m_ValuesConstant, scratchAllocator);
    if (below == nullptr)
        return;
    ValueArrayCopy<false>(*out.m_Values, *below);
    for (int j = 0; j < GetInputCount(); ++j)
    {
        const float weight = GetInputWeight(j);
        AnimationPlayable* child = GetNextCompatibleDescendant(j);
        if (!(weight > 0.0f) || child == nullptr || child->GetDelay() > 0.0)
            continue;
        LayerParameters& layer = m_LayerParameters[j];
        // What the layers below have written is what this one refers to.
        ValueArrayCopy<false>(*out.m_Values, *below, *out.m_Mask);
        AnimationPlayableEvaluationInput layerInput = input;
        layerInput.m_Additive = layer.m_Additive;
        layerInput.m_HumanMask = &layer.m_BodyMask;
        layerInput.m_ReferenceValues = below;
        AnimationPlayableEvaluationOutput layerOutput{m_LayerNodeStates[j], false};
        pass(*child, layerInput, layerOutput);
        mix(j, weight, layerOutput);
    }
    DestroyValueArray(below, scratchAllocator);
}

void AnimationLayerMixerPlayable::ProcessRootMotion(const AnimationPlayableEvaluationConstant& constant, const AnimationPlayableEvaluationInput& input,
                                                    AnimationPlayableEvaluationOutput& output)
{
    if (!LayersReady(constant))
        return;
    AnimationNodeState& out = *output.m_NodeState;
    const int32_t position = constant.m_RootPositionIndex, rotation = constant.m_RootRotationIndex, scale = constant.m_RootScaleIndex;
    const bool maskValues = constant.m_HasRootTransformValues || input.m_PassesExtraValues;
    if (GetInputCount() == 1 && !m_LayerParameters[0].m_Additive)
    {
        AnimationPlayable* child = GetNextCompatibleDescendant(0);
        if (child == nullptr)
            return;
        AnimationNodeState& layerState = *m_LayerNodeStates[0];
        AnimationPlayableEvaluationInput layerInput = input;
        layerInput.m_Additive = false;
        layerInput.m_HumanMask = &m_LayerParameters[0].m_BodyMask;
        layerInput.m_ReferenceValues = layerState.m_Values;
        child->ProcessRootMotion(constant, layerInput, output);
        CopyMotionOutput(out, layerState, constant.m_GenericRootMotion, constant.m_IsHuman, m_LayerParameters[0].m_BodyMask);
        if (maskValues)
            AndValueMask(*m_LayerMasks[0], *out.m_Mask);
        if (constant.m_HasRootTransformValues)
            RootTransformValuesCopy(constant, out, layerState);
        if (input.m_PassesExtraValues)
        {
            ValueArrayCopy<false>(*out.m_Values, *layerState.m_Values);
            CopyValueMask<true>(*out.m_Mask, *layerState.m_Mask);
        }
        return;
    }

    ClearMotionOutput(out);
    SetValueMask<false>(*out.m_Mask, false);
    const ValueArray& base = BaseValues(constant, input);
    ProcessLayers(
        constant, input, output,
        [&](AnimationPlayable& child, const AnimationPlayableEvaluationInput& layerInput, AnimationPlayableEvaluationOutput& layerOutput) {
            child.ProcessRootMotion(constant, layerInput, layerOutput);
        },
        [&](int j, float w, AnimationPlayableEvaluationOutput& layerOutput) {
            const LayerParameters& layer = m_LayerParameters[j];
            AnimationNodeState& layerState = *layerOutput.m_NodeState;
            if (maskValues)
                AndValueMask(*m_LayerMasks[j], *layerState.m_Mask);
            if (constant.m_HasRootTransformValues)
                TransformValueArrayAdd(position, rotation, scale, base, *layerState.m_Values, *layerState.m_Mask, w, layer.m_Additive,
                                       *out.m_Values, *out.m_Mask);
            if (input.m_PassesExtraValues)
                ValueArrayAdd<true>(base, *layerState.m_Values, *layerState.m_Mask, w, layer.m_Additive, *out.m_Values, *out.m_Mask);
            // An additive layer adds no root motion.
            if (!layerState.m_HasRootMotion || layer.m_Additive)
                return;
            if ((constant.m_GenericRootMotion || constant.m_IsHuman) && out.m_MotionOutput != nullptr && layerState.m_MotionOutput != nullptr)
                MotionAddOverrideLayer(*out.m_MotionOutput, *layerState.m_MotionOutput, w, constant.m_GenericRootMotion && m_LayerRootMotion[j],
                                       constant.m_IsHuman, layer.m_BodyMask);
            out.m_HasRootMotion |= layerState.m_HasRootMotion;
        });
}

void AnimationLayerMixerPlayable::ProcessAnimation(const AnimationPlayableEvaluationConstant& constant, const AnimationPlayableEvaluationInput& input,
                                                   AnimationPlayableEvaluationOutput& output)
{
    if (!LayersReady(constant))
        return;
    AnimationNodeState& out = *output.m_NodeState;
    const bool human = constant.m_IsHuman && out.m_HumanPose != nullptr;
    if (GetInputCount() == 1 && !m_LayerParameters[0].m_Additive)
    {
        AnimationPlayable* child = GetNextCompatibleDescendant(0);
        if (child == nullptr)
            return;
        AnimationNodeState& layerState = *m_LayerNodeStates[0];
        const human::HumanPoseMask& bodyMask = m_LayerParameters[0].m_BodyMask;
        AnimationPlayableEvaluationInput layerInput = input;
        layerInput.m_Additive = false;
        layerInput.m_HumanMask = &m_LayerParameters[0].m_BodyMask;
        layerInput.m_ReferenceValues = layerState.m_Values;
        child->ProcessAnimation(constant, layerInput, output);
        AndValueMask(*m_LayerMasks[0], *out.m_Mask);
        ValueArrayCopy<false>(*out.m_Values, *layerState.m_Values, *out.m_Mask);
        OrValueMask<false>(*out.m_Mask, *layerState.m_Mask);
        if (human)
        {
            human::HumanPoseClear(*out.m_HumanPose, bodyMask);
            if (out.m_SecondHumanPose != nullptr)
                human::HumanPoseClear(*out.m_SecondHumanPose, bodyMask);
            CopyHumanPoses(out, layerState, human::FullBodyMask());
        }
        return;
    }

    SetValueMask<false>(*out.m_Mask, false);
    ClearHumanPoses(out);
    const ValueArray& base = BaseValues(constant, input);
    ProcessLayers(
        constant, input, output,
        [&](AnimationPlayable& child, const AnimationPlayableEvaluationInput& layerInput, AnimationPlayableEvaluationOutput& layerOutput) {
            child.ProcessAnimation(constant, layerInput, layerOutput);
        },
        [&](int j, float w, AnimationPlayableEvaluationOutput& layerOutput) {
            const LayerParameters& layer = m_LayerParameters[j];
            AnimationNodeState& layerState = *layerOutput.m_NodeState;
            AndValueMask(*m_LayerMasks[j], *layerState.m_Mask);
            ValueArrayAdd<false>(base, *layerState.m_Values, *layerState.m_Mask, w, layer.m_Additive, *out.m_Values, *out.m_Mask);
            if (!human || !layerState.m_HasHumanPose || layerState.m_HumanPose == nullptr)
                return;
            output.m_HumanIKPass |= layerOutput.m_HumanIKPass;
            const human::HumanPoseMask mask = LayerHumanMask(layer.m_BodyMask, constant.m_AvatarConstant);
            auto add = layer.m_Additive ? human::HumanPoseAddAdditiveLayer : human::HumanPoseAddOverrideLayer;
            add(*out.m_HumanPose, *layerState.m_HumanPose, w, mask);
            if (out.m_SecondHumanPose != nullptr && layerState.m_SecondHumanPose != nullptr && mask.test(human::kMaskRootIndex))
                add(*out.m_SecondHumanPose, *layerState.m_SecondHumanPose, w, mask);
            out.m_HasHumanPose |= layerState.m_HasHumanPose;
        });
}
