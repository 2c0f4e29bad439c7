#pragma once
// The mixer of one state-machine motion set. Normal arrangement: input 0 the
// current state's mixer, 1 the next state's, 2 the interrupted-pose
// playable. While an interrupted transition runs: 0 the pose playable, 1 the
// next state's mixer, 2 the former current state's mixer at weight 0. The
// state machine rearranges it on the main thread; the graph keeps its
// topology through these edits.

#include "Runtime/Animation/Director/AnimationMixerPlayable.h"

class AnimationPosePlayable;

class AnimationStateMachineMixerPlayable : public AnimationMixerPlayable
{
public:
    // Input 0 for the current side, 1 for the next side. While interrupted,
    // input 0 is the pose playable, so the answer is only an animation playable.
    AnimationPlayable* GetStateMixerPlayable(bool current) const;
    AnimationPosePlayable* GetInterruptedPosePlayable() const;

    void StartInterruptedTransition(bool ikPass, bool currentEmpty);
    void EndTransition();
    void ArrangePlayables(bool inInterruptedTransition, bool ikPass);

    int32_t GetInterruptedInputIndex() const { return m_InterruptedInputIndex; }
    bool GetCurrentSideEmpty() const { return m_CurrentSideEmpty; }

private:
    int32_t m_InterruptedInputIndex = 2;
    // The current state had no active input when the interruption started.
    bool m_CurrentSideEmpty = false;
};
