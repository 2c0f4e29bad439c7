// Root motion and target matching follow with their real body; until then
// the animator moves nothing.
#include "Runtime/Animation/Animator.h"

void Animator::ProcessRootMotionStep(AnimatorJob&) {}
void Animator::ApplyOnAnimatorMove(AnimatorJob&) {}
void Animator::ApplyBuiltinRootMotion() {}
void Animator::TargetMatch(AnimatorJob&) {}
bool Animator::IsInMatchTargetState() const
{
    return false;
}
bool Animator::ShouldInterruptMatchTarget() const
{
    return false;
}
