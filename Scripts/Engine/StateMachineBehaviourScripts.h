#pragma once
// Script side of state-machine behaviours: the base class whose seven
// messages a behaviour overrides. They receive the animator's state info
// (AnimatorScripts). The animator calls them on the main thread.

#include "Scripts/Engine/AnimationPlayableScripts.h"
#include "Scripts/Engine/AnimatorScripts.h"

#include <span>

namespace VorlaEngineScripts
{
struct StateMachineBehaviourScript
{
    ScriptableObjectScript base;
    static constexpr const char* kScriptClassName = "VorlaEngine.StateMachineBehaviour";
};

std::span<const DravikClassDefinition> GetStateMachineBehaviourScriptClasses();
} // namespace VorlaEngineScripts
