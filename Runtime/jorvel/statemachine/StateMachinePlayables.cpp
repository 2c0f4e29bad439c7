/*
 * Carries a state machine's decisions into the playables of one motion set: mixer weights, clip
 * settings and times, clip assignments and pose captures. Most functions work on one side, current
 * or next: they fetch its state mixer and leave everything alone when there is none. Clip inputs
 * come before the pose input, so work meant for clips stops at ClipInputCount. Weights gate the
 * timing: SetStateMixerClipTimes skips inputs of weight 0, so SetStateMixerLeaf has to give a clip
 * its weight before times can reach it.
 */
#include "Runtime/jorvel/statemachine/StateMachinePlayables.h"

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Director/AnimationClipPlayable.h"
#include "Runtime/Animation/Director/AnimationPosePlayable.h"
#include "Runtime/Animation/Director/AnimationStateMachineMixerPlayable.h"
#include "Runtime/jorvel/AnimationSet.h"
#include "Runtime/jorvel/animation/BlendTree.h"

namespace jorvel
{
namespace statemachine
{
namespace
{
// A state mixer's inputs are the state's clip playables, then its held-pose
// playable; the controller playable builds them so, and anything else at
// those inputs is left alone.
int ClipInputCount(const AnimationPlayable& state) { return state.GetInputCount() > 0 ? state.GetInputCount() - 1 : 0; }

// Null for an input out of range, for the last input, which is the pose's, and for a playable of
// another type. With 4 inputs, 0 to 2 can yield a clip and 3 gives null.
AnimationClipPlayable* ClipInput(const AnimationPlayable& state, int input)
{
    return input >= 0 && input < ClipInputCount(state) ? dynamic_cast<AnimationClipPlayable*>(state.GetInput(input).playable) : nullptr;
}

AnimationPosePlayable* PoseInput(const AnimationPlayable& state)
{
    return state.GetInputCount() > 0 ? dynamic_cast<AnimationPosePlayable*>(state.GetInput(state.GetInputCount() - 1).playable) : nullptr;
}
} // namespace

uint32_t GetStateMixerActiveInputCount(AnimationStateMachineMixerPlayable& mixer, bool current)
{
    const AnimationPlayable* state = mixer.GetStateMixerPlayable(current);
    uint32_t count = 0;
    // Runs over the full input count, not ClipInputCount, so a held pose counts too: weights 0.5,
    // 0 and a pose at 1 give 2.
    for (int i = 0; state != nullptr && i < state->GetInputCount(); ++i)
        count += state->GetInputWeight(i) != 0.0f ? 1 : 0;
    return count;
}

bool IsCurrentSideEmpty(const AnimationStateMachineMixerPlayable& mixer) { return mixer.GetCurrentSideEmpty(); }

void SetStateMachineMixerWeights(AnimationStateMachineMixerPlayable& mixer, float current, float next)
{
    // Both weights are written or neither, so a mixer still short of an input keeps what it had.
    if (mixer.GetInputCount() < 2)
        return;
    mixer.SetInputWeight(0, current);
    mixer.SetInputWeight(1, next);
}

void ClearStateMixerWeights(AnimationStateMachineMixerPlayable& mixer, bool current)
{
    AnimationPlayable* state = mixer.GetStateMixerPlayable(current);
    for (int i = 0; state != nullptr && i < state->GetInputCount(); ++i)
        state->SetInputWeight(i, 0.0f);
}

void SetStateMixerLeaf(AnimationStateMachineMixerPlayable& mixer, bool current, int32_t input, float weight, const StateClipInfo& info)
{
    AnimationPlayable* state = mixer.GetStateMixerPlayable(current);
    AnimationClipPlayable* clip = state != nullptr ? ClipInput(*state, input) : nullptr;
    if (clip == nullptr)
        return;
    // The weight belongs to the state mixer's input, while speed, mirroring and cycle offset
    // belong to the clip playable itself.
    state->SetInputWeight(input, weight);
    clip->SetClipSpeed(info.m_Speed);
    clip->SetMirror(info.m_Mirror);
    clip->SetCycleOffset(info.m_CycleOffset);
    // Read, changed and written back, so that the times, length and speeds stored by
    // SetStateMixerClipTimes survive this call.
    AnimatorStateInfo stateInfo = clip->GetStateInfo();
    stateInfo.m_Name = info.m_NameKey;
    stateInfo.m_Path = info.m_PathID;
    stateInfo.m_FullPath = info.m_FullPathKey;
    stateInfo.m_Tag = info.m_TagKey;
    stateInfo.m_Loop = info.m_Looping ? 1 : 0;
    clip->SetStateInfo(stateInfo);
}

void SetStateMixerHoldsPose(AnimationStateMachineMixerPlayable& mixer, bool current, bool hold)
{
    AnimationPlayable* state = mixer.GetStateMixerPlayable(current);
    AnimationPosePlayable* pose = state != nullptr ? PoseInput(*state) : nullptr;
    if (pose == nullptr)
        return;
    // The pose is the last input. Releasing it only takes its weight away; a capture already
    // pending is not cancelled here.
    state->SetInputWeight(state->GetInputCount() - 1, hold ? 1.0f : 0.0f);
    if (hold)
        pose->SetCapturePending(true);
}

bool SetStateMixerClipTimes(AnimationStateMachineMixerPlayable& mixer, bool current, const StateTimeInfo& info)
{
    AnimationPlayable* state = mixer.GetStateMixerPlayable(current);
    bool weighted = false;
    for (int i = 0; state != nullptr && i < ClipInputCount(*state); ++i)
    {
        const float weight = state->GetInputWeight(i);
        AnimationClipPlayable* clip = ClipInput(*state, i);
        if (weight == 0.0f || clip == nullptr || clip->GetClip() == nullptr)
            continue;
        // A negative weight still gets its times below but does not make the result true.
        weighted = weighted || weight > 0.0f;
        const float length = clip->GetClip()->GetLength();
        clip->SetFootIK(info.m_FootIK);
        if (info.m_ParameterTime < 0.0f)
            clip->SetParameterTimes(-1.0f, clip->GetParameterTime());
        else if (info.m_ParameterTime != clip->GetParameterPreviousTime())
            clip->SetParameterTimes(clip->GetParameterTime(), info.m_ParameterTime);
        // Normalized times become seconds of this clip: 1.25 on a clip of 2 seconds gives 2.5.
        // Nothing is wrapped here, so a looping state passes times beyond the clip's length.
        clip->SetTime(double(info.m_Time * length));
        clip->SetPreviousTime(info.m_PreviousTime * length);
        clip->SetStateMachineMemory(info.m_Memory);
        clip->SetWriteDefaults(info.m_WriteDefaults);
        // The names, path, tag and loop flag that SetStateMixerLeaf stored are kept; only the
        // timing fields change.
        AnimatorStateInfo stateInfo = clip->GetStateInfo();
        stateInfo.m_NormalizedTime = info.m_NormalizedTime;
        stateInfo.m_Length = info.m_Duration;
        stateInfo.m_Speed = info.m_StateSpeed;
        stateInfo.m_SpeedMultiplier = info.m_SpeedModifier;
        clip->SetStateInfo(stateInfo);
    }
    return weighted;
}

void AssignStateMixerClips(AnimationStateMachineMixerPlayable& mixer, bool current, const animation::BlendTreeConstant& tree,
                           const animation::AnimationSet* set)
{
    AnimationPlayable* state = mixer.GetStateMixerPlayable(current);
    if (state == nullptr)
        return;
    // Counts leaves, not nodes, because inputs are matched to leaves by order. Nodes with clip
    // indexes -1, 4, 2 put clip 4 on input 0 and clip 2 on input 1.
    int input = 0;
    for (uint32_t n = 0; n < tree.m_NodeCount && input < ClipInputCount(*state); ++n)
    {
        const animation::BlendTreeNodeConstant* node = tree.m_NodeArray[n].Get();
        if (node == nullptr || node->m_ClipIndex == -1)
            continue;
        // A leaf whose index lies outside the set, or that has no set, gets a null clip but still
        // uses up its input. Skipping it would shift the later leaves onto the wrong inputs.
        const bool known = set != nullptr && node->m_ClipIndex >= 0 && uint32_t(node->m_ClipIndex) < set->m_ClipCount;
        if (AnimationClipPlayable* clip = ClipInput(*state, input))
            clip->SetClip(known ? const_cast<AnimationClip*>(set->m_ClipConstant[node->m_ClipIndex].m_Clip) : nullptr);
        ++input;
    }
    // Inputs beyond the tree's leaves are emptied, or they would keep clips from an earlier
    // assignment.
    for (; input < ClipInputCount(*state); ++input)
        if (AnimationClipPlayable* clip = ClipInput(*state, input))
            clip->SetClip(nullptr);
}

void StartInterruptedTransition(AnimationStateMachineMixerPlayable& mixer, bool ikOnFeet, bool currentEmpty)
{
    mixer.StartInterruptedTransition(ikOnFeet, currentEmpty);
}

void EndTransition(AnimationStateMachineMixerPlayable& mixer) { mixer.EndTransition(); }

void CaptureInterruptedPose(AnimationStateMachineMixerPlayable& mixer)
{
    if (AnimationPosePlayable* pose = mixer.GetInterruptedPosePlayable())
        pose->SetCapturePending(true);
}

} // namespace statemachine
} // namespace jorvel
