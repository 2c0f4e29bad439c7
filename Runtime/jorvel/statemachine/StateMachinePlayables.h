#pragma once
// What the state machine writes into the playables of one motion set: the
// state-machine mixer, its current and next state mixers (clip inputs, then
// the held-pose playable) and their clip playables. Every call takes a
// mixer that exists; the machine skips motion sets without one.

#include <cstdint>

class AnimationStateMachineMixerPlayable;

namespace jorvel
{
namespace animation
{
struct AnimationSet;
struct BlendTreeConstant;
} // namespace animation

namespace statemachine
{
struct StateMachineMemory;

// What a clip playable of a playing state is told, for sampling and for its
// event reports.
struct StateClipInfo
{
    float m_Speed = 1.0f;
    bool m_Mirror = false;
    float m_CycleOffset = 0.0f;
    uint32_t m_NameKey = 0;
    uint32_t m_PathID = 0;
    uint32_t m_FullPathKey = 0;
    uint32_t m_TagKey = 0;
    bool m_Looping = false;
};

struct StateTimeInfo
{
    bool m_FootIK = false;
    // Normalized; negative: the state has no time parameter.
    float m_ParameterTime = -1.0f;
    // Normalized: the sampling times (the time parameter when one drives
    // the state) and the state's own time.
    float m_Time = 0.0f;
    float m_PreviousTime = 0.0f;
    float m_NormalizedTime = 0.0f;
    StateMachineMemory* m_Memory = nullptr;
    bool m_WriteDefaults = false;
    float m_Duration = 0.0f;
    float m_StateSpeed = 1.0f;
    float m_SpeedModifier = 1.0f;
};

// Inputs of non-zero weight among the clip inputs and the pose of one side.
uint32_t GetStateMixerActiveInputCount(AnimationStateMachineMixerPlayable& mixer, bool current);
bool IsCurrentSideEmpty(const AnimationStateMachineMixerPlayable& mixer);
void SetStateMachineMixerWeights(AnimationStateMachineMixerPlayable& mixer, float current, float next);
// Every input of the side's state mixer, the pose included, to weight 0.
void ClearStateMixerWeights(AnimationStateMachineMixerPlayable& mixer, bool current);
void SetStateMixerLeaf(AnimationStateMachineMixerPlayable& mixer, bool current, int32_t input, float weight, const StateClipInfo& info);
// Gives the side's pose input weight 1 and asks it to capture, or weight 0.
void SetStateMixerHoldsPose(AnimationStateMachineMixerPlayable& mixer, bool current, bool hold);
// Times and state information into each clip input of non-zero weight;
// whether one of them has positive weight.
bool SetStateMixerClipTimes(AnimationStateMachineMixerPlayable& mixer, bool current, const StateTimeInfo& info);
// The clips of the tree's leaves, in node order, into the side's clip
// inputs; the rest lose theirs.
void AssignStateMixerClips(AnimationStateMachineMixerPlayable& mixer, bool current, const animation::BlendTreeConstant& tree,
                           const animation::AnimationSet* set);
void StartInterruptedTransition(AnimationStateMachineMixerPlayable& mixer, bool ikOnFeet, bool currentEmpty);
void EndTransition(AnimationStateMachineMixerPlayable& mixer);
void CaptureInterruptedPose(AnimationStateMachineMixerPlayable& mixer);

} // namespace statemachine
} // namespace jorvel
