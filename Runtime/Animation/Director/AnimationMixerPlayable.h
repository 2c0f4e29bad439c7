#pragma once
// Blends the poses of its inputs by their weights. The weights need not sum
// to 1: what they leave is filled from the base values. Inputs of weight 0,
// without an animation playable behind them or still delayed take no part.

#include "Runtime/Animation/Director/AnimationPlayable.h"

class AnimationMixerPlayable : public AnimationPlayable
{
public:
    ~AnimationMixerPlayable() override;

    ScriptingClassPtr GetType() const override;
    bool DerivesFrom(ScriptingClassPtr klass) const override;

    void ProcessRootMotion(const AnimationPlayableEvaluationConstant& constant, const AnimationPlayableEvaluationInput& input,
                           AnimationPlayableEvaluationOutput& output) override;
    void ProcessAnimation(const AnimationPlayableEvaluationConstant& constant, const AnimationPlayableEvaluationInput& input,
                          AnimationPlayableEvaluationOutput& output) override;
    void DeallocateBindings() override;

private:
    struct Scratch;
    // What a blended pass evaluates its inputs into, made by the first one
    // for the animator's value layout. A playable's passes never run at once.
    Scratch* GetScratch(const AnimationPlayableEvaluationConstant& constant);
    void FreeScratch();

    Scratch* m_Scratch = nullptr;
};
