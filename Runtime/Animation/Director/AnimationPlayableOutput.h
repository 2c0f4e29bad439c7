#pragma once
// The graph output that hands a branch of a graph to an Animator, which runs
// its two passes from the output's stages. Its binding to the animator
// follows its source playable and its target: every change of either is an
// unbind, the change and a bind. Main thread.

#include "Runtime/Director/Core/PlayableOutput.h"

class Animator;

class AnimationPlayableOutput : public PlayableOutput
{
public:
    AnimationPlayableOutput(uint32_t nameHash, PlayableGraph* graph);

    ScriptingClassPtr GetType() const override;
    bool DerivesFrom(ScriptingClassPtr klass) const override;
    DirectorPlayerType GetPlayerType() const override;
    // The FK pass, then the IK pass, in the stages the target's update mode
    // and the world's play state choose.
    void GetStages(dynamic_array<StageDescription>& stages) const override;
    bool SetSourcePlayable(Playable* playable) override;
    // A destroyed target leaves the output without one.
    void OnPlayerDestroyed(Object* object) override;
    void SetSourceInputPort(int port) override;
    void OnConnectionHashChange() override;
    void Destroy() override;

    // May be null.
    void SetTargetAnimator(Animator* animator);
    Animator* GetTargetAnimator() const { return m_TargetAnimator; }

private:
    void Bind();
    void Unbind();

    Animator* m_TargetAnimator;
};
