#pragma once
// Script side of the animator, as far as widget transitions drive it.
// Incomplete: until the animation module gives it its native component, an
// animator is attached as a script component, and its three members are
// internal calls that nothing in the player registers yet. Main thread.

#include "Scripts/Engine/GameObjectScripts.h"

#include <span>

namespace VorlaEngineScripts
{
struct AnimatorScript
{
    MonoBehaviourScript base;
    static constexpr const char* kScriptClassName = "VorlaEngine.Animator";
};

void AnimatorSetTrigger(AnimatorScript* self, DravikString* name);
void AnimatorResetTrigger(AnimatorScript* self, DravikString* name);
bool AnimatorHasBoundPlayables(AnimatorScript* self);

std::span<const DravikClassDefinition> GetAnimatorScriptClasses();
} // namespace VorlaEngineScripts
