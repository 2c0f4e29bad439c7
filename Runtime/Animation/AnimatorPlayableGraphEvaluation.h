#pragma once
// One evaluation pass over the weighted playables of an animator job: the
// root-motion pass (first pass) and the pose pass (second pass) share the
// walk and differ in their four callbacks. Job threads; the playables write
// only their own memory and the node states given to them.

#include "Runtime/Animation/Animator.h"

namespace jorvel { namespace animation { struct AvatarOutput; } }

struct AnimatorEvaluationCallbacks
{
    typedef void PreProcess(AnimationPlayable& playable, const AnimationPlayableEvaluationConstant& constant);
    typedef void Begin(const AnimationPlayableEvaluationConstant& constant, const AnimationPlayableEvaluationInput& input,
                       jorvel::animation::AnimationNodeState& state);
    // Blends one playable's result (a temporary state it may re-mask) into
    // the final state with its weight.
    typedef void Mix(const AnimationPlayableEvaluationConstant& constant, const AnimationPlayableEvaluationInput& input,
                     jorvel::animation::AnimationNodeState& state, jorvel::animation::AnimationNodeState& final, float weight);
    // Fills what no playable wrote with the default values.
    typedef void End(const AnimationPlayableEvaluationConstant& constant, const AnimationPlayableEvaluationInput& input,
                     jorvel::animation::AnimationNodeState& state);

    PreProcess* preProcess;
    Begin* begin;
    Mix* mix;
    End* end;
};

extern const AnimatorEvaluationCallbacks kAnimatorRootMotionCallbacks;
extern const AnimatorEvaluationCallbacks kAnimatorPoseCallbacks;

typedef void (AnimationPlayable::*AnimationPlayableOperation)(const AnimationPlayableEvaluationConstant& constant,
                                                              const AnimationPlayableEvaluationInput& input,
                                                              AnimationPlayableEvaluationOutput& output);

// A single playable of weight 1 evaluates straight into output; several mix
// through a temporary node state. output.m_HumanIKPass gathers the playables' requests.
void ProcessPlayableGraph(Animator::AnimatorJob& job, const AnimationPlayableEvaluationConstant& constant,
                          AnimationPlayableEvaluationInput& input, AnimationPlayableEvaluationOutput& output,
                          const AnimatorEvaluationCallbacks& callbacks, AnimationPlayableOperation operation);

// The node state a pass evaluates into: the avatar output's values, mask and
// motion, and for a humanoid its target pose (and base pose unless one pose serves).
jorvel::animation::AnimationNodeState AvatarOutputNodeState(const AnimationPlayableEvaluationConstant& constant,
                                                            jorvel::animation::AvatarOutput& avatarOutput);
