#pragma once
// Captures one pose (the node state handed to its next pre-process walk once
// capturePending is set) and plays it back until captured again: the held
// pose of a state machine and the frozen side of an interrupted transition.

#include "Runtime/Animation/Director/AnimationPlayable.h"

class AnimationPosePlayable : public AnimationPlayable
{
public:
    ~AnimationPosePlayable() override;

    void AllocateBindings(const AnimationPlayableEvaluationConstant& constant) override;
    void DeallocateBindings() override;
    void PreProcessAnimation(const AnimationPlayableEvaluationConstant& constant, jorvel::animation::AnimationNodeState* state) override;
    void ProcessRootMotion(const AnimationPlayableEvaluationConstant& constant, const AnimationPlayableEvaluationInput& input,
                           AnimationPlayableEvaluationOutput& output) override;
    void ProcessAnimation(const AnimationPlayableEvaluationConstant& constant, const AnimationPlayableEvaluationInput& input,
                          AnimationPlayableEvaluationOutput& output) override;

    bool GetCapturePending() const { return m_CapturePending; }
    void SetCapturePending(bool pending) { m_CapturePending = pending; }
    bool GetIKPass() const { return m_IKPass; }
    void SetIKPass(bool ikPass) { m_IKPass = ikPass; }
    // Null until bindings are allocated.
    const jorvel::animation::AnimationNodeState* GetNodeState() const { return m_NodeState; }

private:
    jorvel::animation::AnimationNodeState* m_NodeState = nullptr;
    bool m_CapturePending = false;
    bool m_IKPass = false;
};
